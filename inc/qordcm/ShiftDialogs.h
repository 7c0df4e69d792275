// The dialogs of the object-motion shift and the optics settings, as the
// classes without a user interface reach them.
//
// CPrcShift and CPrcOptics ask the installed ShiftDialogHost (qordcm's Qt
// part installs its dialogs; tests install a scripted one). Without a host
// nothing is shown and the answer is 0. A host returns the dialog's result
// (1 OK, 2 Cancel) and writes the values back only for OK.
#pragma once

#include "qordcm_core/Export.h"

#include <cstdint>
#include <string>

class CSmallBody;

namespace lumivex {

// What CDlgCalcAngle edits.
struct CalcAngleValues {
    int pixelMode = -1;             // 0 the camera from the list, 1 the pixel size entered
    double focalLength = 0;         // mm
    double pixelW = 0, pixelH = 0;  // µm
    int vendor = -1, camera = -1;   // list positions
};

// The motion amounts of CDlgShift and CDlgShiftMotion (the units of
// CPrcShift).
struct ShiftMotionValues {
    int unitTime = -1;
    double motionRa = 0, motionDc = 0;
    int unitRa = -1, unitDc = -1;
    double posDc = 0;
    double imageAngle = 0;
    int imageFlip = -1;
};

// The object chooser CDlgShiftObject: the two element sets (not owned),
// the kind (0 comet, 1 minor planet) and the object's identifier.
struct ShiftObjectValues {
    const CSmallBody* comets = nullptr;
    const CSmallBody* minorPlanets = nullptr;
    int objtype = -1;
    std::string object;
};

class QORDCM_CORE_EXPORT ShiftDialogHost {
public:
    virtual ~ShiftDialogHost();
    virtual std::int64_t CalcAngle(CalcAngleValues& values) = 0;
    virtual std::int64_t Shift(ShiftMotionValues& values) = 0;
    virtual std::int64_t ShiftMotion(ShiftMotionValues& values) = 0;
    virtual std::int64_t ShiftObject(ShiftObjectValues& values) = 0;
};

// The installed host (null: none); it must outlive its installation.
QORDCM_CORE_EXPORT void SetShiftDialogHost(ShiftDialogHost* host);
QORDCM_CORE_EXPORT ShiftDialogHost* GetShiftDialogHost();

}  // namespace lumivex
