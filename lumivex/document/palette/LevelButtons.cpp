/*
 * Keeps the stored settings of the level buttons complete and reads their captions.
 * PrepareLevelButtonSettings gives each button its own registry section and writes defaults for
 * what is missing, or for everything on a reset. LevelButtonCaption falls back to the same table
 * of defaults, so it works before any settings are written.
 */
#include "lumivex/LevelButtons.h"

#include "qordcm/PrcAutoLevel.h"
#include "qorreg/Registry.h"

#include <cstdio>

namespace lumivex {

namespace {

// Presence flags, not the values themselves: zero means the value is not stored.
struct Stored {
    int low = 0, high = 0, plane = 0, levelColor = 0;
};

// Which values of the method the section holds.
Stored Existing(CPrcAutoLevel& p, int method) {
    Stored s;
    switch (method) {
        case CImgAutoLevel::MEAN: p.IsRegByMean(&s.low, &s.high, &s.plane); break;
        case CImgAutoLevel::MEDIAN: p.IsRegByMedian(&s.low, &s.high, &s.plane); break;
        case CImgAutoLevel::HISTOGRAM: p.IsRegByHistogram(&s.low, &s.high, &s.plane, &s.levelColor); break;
        default: p.IsRegByNormal(&s.low, &s.high, &s.plane); break;
    }
    if (method != CImgAutoLevel::HISTOGRAM) s.levelColor = 1;  // not a value of these methods
    return s;
}

}  // namespace

std::string LevelButtonSection(int button) {
    char text[64];
    std::snprintf(text, sizeof text, kLevelButtonSectionFormat, button);
    return text;
}

void PrepareLevelButtonSettings(bool reset) {
    for (int i = 0; i < kLevelButtonCount; ++i) {
        const LevelButtonDefault& d = kLevelButtonDefaults[i];
        const std::string section = LevelButtonSection(i);
        CPrcAutoLevel p;
        p.SetRegKey(section);
        int method = d.method;
        const bool hasMethod = !reset && CRegistry::Read0(section, "Method", d.method, &method, CRegistry::TYPE_INT);
        // The method has to be settled before Existing runs, because it decides which stored
        // values are looked for.
        if (!hasMethod) method = d.method;
        Stored has;
        if (!reset) has = Existing(p, method);
        // One missing value causes the whole set to be written again, with the values that do
        // exist carried over below.
        if (reset || !hasMethod || !has.low || !has.high || !has.plane || !has.levelColor) {
            double low = d.low, high = d.high;
            int plane = d.plane, levelColor = d.levelColor;
            if (!reset) {
                double storedLow = 0.0, storedHigh = 0.0;
                int storedPlane = 0, storedColor = 0;
                p.ReadReg(&storedLow, &storedHigh, &storedPlane, &storedColor, method);
                if (has.low) low = storedLow;
                if (has.high) high = storedHigh;
                if (has.plane) plane = storedPlane;
                // For the other methods the flag is forced to 1 without a stored value behind it,
                // so the default stays.
                if (method == CImgAutoLevel::HISTOGRAM && has.levelColor) levelColor = storedColor;
            }
            (void)p.WriteReg(low, high, plane, levelColor, method);
        }
        std::string title;
        // A title that can be read is left alone unless this is a reset.
        if (reset || !CRegistry::Read(section, kLevelButtonTitle, std::string(), title))
            (void)CRegistry::Write(section, kLevelButtonTitle, std::string(d.title));
    }
}

std::string LevelButtonCaption(int button) {
    // Checked first, as the button number indexes the table of defaults.
    if (button < 0 || button >= kLevelButtonCount) return std::string();
    std::string title;
    (void)CRegistry::Read(LevelButtonSection(button), kLevelButtonTitle,
                          std::string(kLevelButtonDefaults[button].title), title);
    return title;
}

}  // namespace lumivex
