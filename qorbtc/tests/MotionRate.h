// The object motion of Metcalf alignment, set through its settings: an
// entered rate per second in seconds of time and arc seconds with the
// optics' pixel angle, so that CPrcShift answers (dx, dy) pixels a second.
#pragma once

#include "qordcm/PrcOptics.h"
#include "qordcm/PrcShift.h"
#include "qorreg/Registry.h"

#include <cstdio>
#include <string>

namespace lumivex::test {

// All digits: the typed writer keeps seven, the reader takes any text.
inline void WriteExact(const char* section, const char* name, double v) {
    char text[40];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string t(text);
    for (char& c : t)
        if (c == ',') c = '.';  // a comma locale's decimal point
    (void)lumivex::CRegistry::Write(section, name, t);
}

inline void SetMotionRate(double dx, double dy) {
    using lumivex::CRegistry;
    // No camera from the list: the pixel size below holds.
    (void)CRegistry::Write(CPrcOptics::kSection, "VendorList", -1, CRegistry::TYPE_INT);
    (void)CRegistry::Write(CPrcOptics::kSection, "FocLen", 1000.0);
    (void)CRegistry::Write(CPrcOptics::kSection, "PixelW", 9.0);
    (void)CRegistry::Write(CPrcOptics::kSection, "PixelH", 9.0);
    double pw = 0.0, ph = 0.0;
    CPrcOptics().GetPixelArcSec(&pw, &ph);
    const char* s = CPrcShift::kSection;
    (void)CRegistry::Write(s, "ShiftType", 1, CRegistry::TYPE_INT);
    (void)CRegistry::Write(s, "UnitTime", 3, CRegistry::TYPE_INT);
    (void)CRegistry::Write(s, "UnitRa", 2, CRegistry::TYPE_INT);
    (void)CRegistry::Write(s, "UnitDc", 2, CRegistry::TYPE_INT);
    (void)CRegistry::Write(s, "PosDc", 0.0);
    (void)CRegistry::Write(s, "ImageAngle", 0.0);
    (void)CRegistry::Write(s, "ImageFlip", 0, CRegistry::TYPE_INT);
    WriteExact(s, "MotionRa", dx * pw / 15.0);
    WriteExact(s, "MotionDc", -dy * ph);
}

}  // namespace lumivex::test
