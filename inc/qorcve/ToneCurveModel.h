// The tone-curve control without a toolkit: a table of N outputs for the
// inputs i / (N - 1), built from 2 to 64 control points by a natural cubic
// spline (a straight line for two points), constant before the first and
// after the last point and clipped to 0..1; the histograms drawn behind it,
// the marker of a picked input and the mouse rules that edit the points.
//
// The widget (qorcve/qt/ToneCurveWidget.h) keeps one model and paints it; a
// replay builds its tables on a model of its own, so no window is needed.
#pragma once

#include "qorcve_core/Export.h"

#include "qorcve/ToneCurveControl.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumivex::dlg {

class QORCVE_CORE_EXPORT ToneCurveModel : public IToneCurveControl {
public:
    static constexpr int kNumberOfData = 32638;
    static constexpr int kMaxPoints = 64;
    static constexpr int kSizeOfToneCurve = kNumberOfData + 1 + 2 * kMaxPoints;
    static constexpr int kHistogramBins = 1024;
    static constexpr int kDefaultOverlapCap = 158;
    // A left click this far from the curve (in the unit square) adds no point.
    static constexpr double kAddDistance = 0.1;
    // The exchange array as a settings value: little-endian floats.
    static constexpr int kValueBytes = kSizeOfToneCurve * 4;

    ToneCurveModel();

    // True when the exchange array's count is a whole number 2..64 and its
    // points, once sorted by X, are usable (CurveInterpolation.h). Curves
    // from outside that fail it are taken as the identity.
    static bool UsableCurve(const float* curve);

    int GetNumberOfData() const override { return kNumberOfData; }
    int GetSizeOfToneCurve() const override { return kSizeOfToneCurve; }
    int GetFootIndex() const override;
    int GetShoulderIndex() const override;
    void SetPlanes(int planes) override { planes_ = planes; }
    void SetToneCurve(const float* curve) override;
    void GetToneCurve(float* curve) const override;
    void ModifyHistogram(const float* data, int plane) override;
    void InitializeToneCurve(float* curve) const override;
    void ModifyToneCurve(const float* curve, bool refit) override;
    void ModifyHistogramRGB(const float* r, const float* g, const float* b) override;
    void DrawPixelInfo(float x) override;
    void ErasePixelInfo() override { marker_.reset(); }
    void SetClickPoint(float x) override;

    // The curve array as the binary value `name` of `section`, then
    // "ToneCurve\Version" = "1". False when the store refuses it.
    static bool WriteToneCurve(const std::string& section, const std::string& name, const float* curve);
    // The identity array, replaced by the stored value when "Version" is 1
    // and the value holds exactly kValueBytes bytes of a usable curve.
    static void ReadToneCurve(const std::string& section, const std::string& name, float* curve);

    // The point list: AddPoint stops at 64 points, SetPoint and RemovePoint
    // refuse indices outside the list, RemovePoint the two ends too.
    void AddPoint(float x, float y);
    void SetPoint(int i, float x, float y);
    bool RemovePoint(int i);
    void ResetPoints();
    void SortPoints();
    void RecomputeCurve();

    // Hits within the square from 5 pixels left/above to 4 right/below of a
    // table sample (drawn at i / N) or of a point; the first point hit.
    bool HitCurve(int px, int py, int width, int height) const;
    int HitPoint(int px, int py, int width, int height) const;
    // The table sample (j / N, table[j]) nearest to (x, y), none beyond 0.1.
    std::optional<std::pair<float, float>> FindNearestCurveSample(double x, double y) const;

    // Called after every change of the points made by the user or by
    // SetClickPoint (never by the setters of the dialog).
    void SetChangedHandler(std::function<void()> handler) { changed_ = std::move(handler); }

    const std::vector<float>& Table() const noexcept { return table_; }
    int PointCount() const noexcept { return count_; }
    float PointX(int i) const { return x_[std::size_t(i)]; }
    float PointY(int i) const { return y_[std::size_t(i)]; }
    int Planes() const noexcept { return planes_; }
    // -1: the three colour histograms together (grey off) or brightness.
    int HistogramPlane() const noexcept { return histPlane_; }
    bool HistogramGrey() const noexcept { return grey_; }
    const std::array<float, kHistogramBins>& Histogram(int slot) const { return hist_[std::size_t(slot)]; }
    std::optional<float> Marker() const noexcept { return marker_; }
    int OverlapCap() const noexcept { return overlapCap_; }
    void SetOverlapCap(int cap) noexcept { overlapCap_ = cap; }
    // "ToneCurveHistgramOverlapColor" of "Dialog\Histgram", 158 when missing.
    static int ReadOverlapCap();

    // Mouse editing in client pixels of a width x height area (input x to
    // the right, output y upward). True when the points changed. The
    // changed handler runs once per accepted drag step and at every left
    // release after a press on the curve, and when a right click removes a
    // point.
    bool LeftPress(int px, int py, int width, int height);
    bool Move(int px, int py, int width, int height);
    void LeftRelease();
    void RightPress() { pressed_ = true; }
    bool RightRelease(int px, int py, int width, int height);

    // Client point of a value: (trunc(x w), h - trunc(y h)), y kept in 1..h-2.
    static void ValueToClient(double x, double y, int width, int height, int& px, int& py);
    static void ClientToValue(int px, int py, int width, int height, double& x, double& y);

private:
    void Changed();

    std::vector<float> table_;
    std::array<float, kMaxPoints> x_{};
    std::array<float, kMaxPoints> y_{};
    int count_ = 2;
    std::array<std::array<float, kHistogramBins>, 3> hist_{};
    int planes_ = 3;
    int histPlane_ = -1;
    bool grey_ = false;
    int overlapCap_ = kDefaultOverlapCap;
    std::optional<float> marker_;
    bool pressed_ = false;
    bool grabbed_ = false;
    int selected_ = -1;
    std::function<void()> changed_;
};

}  // namespace lumivex::dlg
