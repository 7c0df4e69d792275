// The correction curve over the flattening dialog's brightness profile: a
// parabola A d² + C or a line LinearA d + LinearC, d the distance in
// profile samples from the centre handle; the three handles dragged
// vertically to shape it; the vertical zoom of the profile's range.
//
// Everything here is in profile samples and data values; the graph maps
// them to its client pixels.
#pragma once

#include "qord01_core/Export.h"

#include <utility>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ProfileCurveModel {
public:
    static constexpr double kZoomStep = 1.2;
    static constexpr double kZoomMin = 0.1;
    static constexpr double kZoomMax = 50.0;
    enum Handle { kLeft = 0, kCentre = 1, kRight = 2 };

    // The middle and half range from plane 0's display levels; zoom 1.
    void Init(double levelMin, double levelMax) noexcept;
    // 0 line, 1 parabola; other kinds have no curve.
    void SetFittingFunc(int kind) noexcept { kind_ = kind; }
    int GetFittingFunc() const noexcept { return kind_; }
    // A, C, LinearA, LinearC; restored factors survive the first paint.
    void SetFactor(const double factor[4]) noexcept;
    void GetFactor(double factor[4]) const noexcept;
    // The current kind's coefficient and constant; false for another kind.
    bool GetCurve(double& coefficient, double& constant) const noexcept;
    // The first paint flattens the curve at the middle unless factors were
    // restored before.
    void Paint() noexcept;
    // The curve's value at a profile sample; 0 for another kind.
    double Value(double sample, double centreSample) const noexcept;
    // A handle dragged to `value`: the centre sets the constant, an edge
    // the slope or curvature through the centre's drawn value; a zero
    // distance gives 0.
    void Drag(int handle, double value, double handleSample, double centreSample, double centreValue) noexcept;
    void ZoomUp() noexcept;
    void ZoomDown() noexcept;
    double Zoom() const noexcept { return zoom_; }
    // The vertical range shown: middle -/+ zoom x half range.
    std::pair<double, double> Range() const noexcept;

private:
    int kind_ = 1;
    bool reset_ = true;
    double a_ = 0, c_ = 0, linearA_ = 0, linearC_ = 0;
    double mid_ = 0, halfRange_ = 0, zoom_ = 1.0;
};

}  // namespace lumivex::dlg
