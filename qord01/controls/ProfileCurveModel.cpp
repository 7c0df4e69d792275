/*
 * Keeps a line (kind_ 0) and a parabola (kind_ 1) around a centre sample and edits the active one
 * from handle drags. Each has its own coefficient and constant, so changing kind_ loses neither.
 * While reset_ is set, Paint replaces both with a flat curve at the middle level; SetFactor
 * cancels that pending reset. Init sets the middle and half range that zoom_ scales.
 */
#include "qord01/ProfileCurveModel.h"

#include <algorithm>

namespace lumivex::dlg {

void ProfileCurveModel::Init(double levelMin, double levelMax) noexcept {
    mid_ = (levelMin + levelMax) / 2;
    halfRange_ = levelMax - mid_;
    zoom_ = 1.0;
}

void ProfileCurveModel::SetFactor(const double f[4]) noexcept {
    a_ = f[0], c_ = f[1], linearA_ = f[2], linearC_ = f[3];
    reset_ = false;
}

void ProfileCurveModel::GetFactor(double f[4]) const noexcept {
    f[0] = a_, f[1] = c_, f[2] = linearA_, f[3] = linearC_;
}

// For other kinds the outputs are left untouched and the result is false.
bool ProfileCurveModel::GetCurve(double& coefficient, double& constant) const noexcept {
    if (kind_ == 0) {
        coefficient = linearA_, constant = linearC_;
        return true;
    }
    if (kind_ == 1) {
        coefficient = a_, constant = c_;
        return true;
    }
    return false;
}

// Clearing reset_ makes this happen once, so later paints keep dragged values.
void ProfileCurveModel::Paint() noexcept {
    if (!reset_) return;
    a_ = 0, c_ = mid_, linearA_ = 0, linearC_ = mid_;
    reset_ = false;
}

double ProfileCurveModel::Value(double sample, double centreSample) const noexcept {
    const double d = sample - centreSample;
    // The constant is the value at the centre: with a 2, constant 10 and a distance of 3 the
    // result is 28.
    if (kind_ == 1) return d * a_ * d + c_;
    if (kind_ == 0) return d * linearA_ + linearC_;
    return 0.0;
}

void ProfileCurveModel::Drag(int handle, double value, double handleSample, double centreSample,
                             double centreValue) noexcept {
    // The centre handle moves only the constant; a side handle changes only the coefficient.
    if (kind_ != 0 && kind_ != 1) return;
    if (handle == kCentre) {
        (kind_ == 1 ? c_ : linearC_) = value;
        return;
    }
    // Distances from the centre, positive on the handle's own side.
    const double d = handle == kRight ? handleSample - centreSample : centreSample - handleSample;
    const double rise = value - centreValue;
    // Solves for the coefficient that gives the wanted rise: a rise of 8 at distance 2 makes a 2
    // for the parabola. For the line the sign depends on the side, as a rise on the left means a
    // falling slope. A handle on the centre sample gives a flat curve instead of a division by
    // zero.
    if (kind_ == 1)
        a_ = d == 0.0 ? 0.0 : rise / (d * d);
    else
        linearA_ = d == 0.0 ? 0.0 : (handle == kRight ? rise / d : -rise / d);
}

void ProfileCurveModel::ZoomUp() noexcept { zoom_ = std::clamp(zoom_ / kZoomStep, kZoomMin, kZoomMax); }

void ProfileCurveModel::ZoomDown() noexcept { zoom_ = std::clamp(zoom_ * kZoomStep, kZoomMin, kZoomMax); }

// With Init(0, 200) and zoom 0.5 this gives 50 to 150.
std::pair<double, double> ProfileCurveModel::Range() const noexcept {
    return {mid_ - zoom_ * halfRange_, mid_ + zoom_ * halfRange_};
}

}  // namespace lumivex::dlg
