// The process-wide motion rate that CPrcShift answers until the motion
// model over the optics settings is in place.
#include "qordcm/PrcShift.h"

namespace {
double g_x_per_sec = 0.0;
double g_y_per_sec = 0.0;
}  // namespace

CPrcShift::~CPrcShift() = default;

void CPrcShift::GetParamPerSec(double* x_per_sec, double* y_per_sec) const {
    if (x_per_sec != nullptr) *x_per_sec = g_x_per_sec;
    if (y_per_sec != nullptr) *y_per_sec = g_y_per_sec;
}

void CPrcShift::SetParamPerSec(double x_per_sec, double y_per_sec) {
    g_x_per_sec = x_per_sec;
    g_y_per_sec = y_per_sec;
}
