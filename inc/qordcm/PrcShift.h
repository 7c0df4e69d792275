// The moving object's motion for Metcalf stacking: how fast a comet or
// minor planet moves across the sky (entered, or computed from its orbital
// elements), where it stands and how the image is oriented, turned into a
// shift in image pixels per second through the optics settings. Settings
// section "PrcShift"; every instance loads them when made.
//
// The orbits come from the planetarium product's element files, found
// through its installation: its uninstall identifiers and control ProgIDs
// are settings of the section "PrcShift\Planetarium" (empty by default, so
// that by default the product counts as not installed and the object
// chooser falls back to entering the motion).
#pragma once

#include "platform/Astro.h"
#include "qordcm_core/Export.h"

#include <cstdint>
#include <string>

class CSmallBody;

class QORDCM_CORE_EXPORT CPrcShift {
public:
    static constexpr const char* kSection = "PrcShift";
    static constexpr const char* kPlanetariumSection = "PrcShift\\Planetarium";

    // The defaults, then Load.
    CPrcShift();
    CPrcShift(const CPrcShift&) = default;
    CPrcShift& operator=(const CPrcShift&) = default;
    virtual ~CPrcShift();

    void Load();
    void Save() const;

    int IsObject() const noexcept { return m_nShiftType == 0 && !m_strObject.empty() ? 1 : 0; }
    int IsMotion() const noexcept { return m_nShiftType == 1 ? 1 : 0; }
    void GetRaDc(double* ra, double* dec) const;
    // Sets the position angle of the image's up direction; clears a flip.
    void SetImageAngle(double angle) noexcept;

    // The motion dialog; on OK the amounts are taken and saved.
    std::int64_t Dialog();
    // The object chooser when the planetarium's catalogue and element files
    // are found, else (after a message) the motion dialog.
    std::int64_t DialogObject();

    // The shift in image pixels per second; a time unit outside 0 to 3
    // leaves the outputs untouched.
    void GetParamPerSec(double* dx, double* dy) const;
    // The motion of the chosen object at the Julian date `jd` (UTC): 1 on
    // success or when the motion is entered, 0 after a warning. Not saved.
    int CalcMotionSec(double jd);
    // "-----" without an object, else the kind's name, a blank and the
    // object's identifier.
    std::string GetObjectName() const;

    // The file below the user's local data folder ($XDG_DATA_HOME, else
    // ~/.local/share) and `subfolder`, or "" when that folder does not
    // exist.
    static std::string GetLocalAppDataFile(const std::string& subfolder, const std::string& file);

    // The element sets read once per process (for the object chooser and
    // the tests); ResetElements forgets them so the next use rereads.
    static const CSmallBody& Comets();
    static const CSmallBody& MinorPlanets();
    static void ResetElements();

    int m_nShiftType = 1;  // 0 from the object's orbit, 1 entered
    int m_nObjtype = 0;    // 0 comet, 1 minor planet, -1 none
    std::string m_strObject;
    int m_nUnitTime = 2;  // 0 per day, 1 per hour, 2 per minute, 3 per second
    double m_dMotionRa = 0.0;
    double m_dMotionDc = 0.0;
    double m_dPosRa = 0.0;
    double m_dPosDc = 0.0;
    int m_nUnitRa = 1;  // 0 hours, 1 minutes, 2 seconds of time
    int m_nUnitDc = 1;  // 0 degrees, 1 arc minutes, 2 arc seconds
    double m_dImageAngle = 0.0;
    int m_nImageFlip = 0;  // 0 none, 1 left-right, 2 up-down

private:
    static int CalcObjectPosition(double jd, const tagOBS* site, const tagCOMETELM* element, tagCOMETPOS* out);
    static int CheckCatalog();
    static int ReadElements();
};
