// The tone-curve control as the dialogs see it: one member per property or
// method of the control, implemented by the bare model (replays, tests) and
// by the widget (the dialog window). A curve travels as one float array of
// GetSizeOfToneCurve() elements: the table of GetNumberOfData() entries,
// the point count as a float, then P X and P Y with P = (size - N - 1) / 2.
// Callers derive N, the size and P from the control, never from constants.
#pragma once

namespace lumivex::dlg {

class IToneCurveControl {
public:
    virtual ~IToneCurveControl() = default;

    virtual int GetNumberOfData() const = 0;
    virtual int GetSizeOfToneCurve() const = 0;
    // The first point's X x N and the last point's X x (N - 1), cut toward
    // zero.
    virtual int GetFootIndex() const = 0;
    virtual int GetShoulderIndex() const = 0;
    // 3 draws the histograms in colour, anything else one grey histogram.
    virtual void SetPlanes(int planes) = 0;
    // Takes the point count and points and rebuilds the table from them.
    virtual void SetToneCurve(const float* curve) = 0;
    // Writes the table (clipped to 0..1), the point count and the points.
    virtual void GetToneCurve(float* curve) const = 0;
    // 1024 bars; plane -1 brightness, 0..2 red, green, blue.
    virtual void ModifyHistogram(const float* data, int plane) = 0;
    // The identity curve with the points (0, 0) and (1, 1) into the caller's
    // array; the control itself is unchanged.
    virtual void InitializeToneCurve(float* curve) const = 0;
    // Takes the array's table as it stands; without refit every point's Y
    // moves onto the new table, with refit the points become the two ends.
    virtual void ModifyToneCurve(const float* curve, bool refit) = 0;
    virtual void ModifyHistogramRGB(const float* r, const float* g, const float* b) = 0;
    virtual void DrawPixelInfo(float x) = 0;
    virtual void ErasePixelInfo() = 0;
    // Adds a point on the curve at input x and reports the change.
    virtual void SetClickPoint(float x) = 0;
};

}  // namespace lumivex::dlg
