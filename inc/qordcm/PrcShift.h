// The moving object's motion across the frames of a batch, in pixels per
// second along the image's X and Y axes, as Metcalf stacking uses it.
//
// This build answers the rate that SetParamPerSec last set for the
// process (0, 0 until then): the motion model over the optics settings
// and the object's coordinates is not part of it yet, so an alignment by
// motion adds no motion unless a caller sets a rate. The rate is process
// wide and not locked; it is set before a run, on the run's thread.
#pragma once

#include "qordcm_core/Export.h"

class QORDCM_CORE_EXPORT CPrcShift {
public:
    CPrcShift() = default;
    CPrcShift(const CPrcShift&) = default;
    CPrcShift& operator=(const CPrcShift&) = default;
    virtual ~CPrcShift();

    // Both pointers must be valid; writes the rate in pixels per second.
    void GetParamPerSec(double* x_per_sec, double* y_per_sec) const;

    // The rate every CPrcShift answers from now on.
    static void SetParamPerSec(double x_per_sec, double y_per_sec);
};
