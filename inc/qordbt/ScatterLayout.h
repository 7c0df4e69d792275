// The layout of the pixel-mapping analysis graph, without a user interface:
// the median across and the standard deviation up, over a control of w x h
// pixels. Margins: 45 left, 5 right, 30 top, 35 bottom; the value 0 lies 20
// pixels right of the vertical axis and 20 above the horizontal one, and
// the largest median (at scale 1) on the horizontal axis' end.
//
// A logarithmic axis divides log10 of a value by log10 of the axis maximum,
// which is defined only when that maximum is above 1; otherwise the axis is
// drawn linear. Points whose position is not finite are not drawn and are
// never picked.
#pragma once

#include "qordbt_core/Export.h"

#include "qordbt/PixelMapAnalysis.h"

#include <functional>
#include <string>
#include <vector>

namespace lumivex::bt {

class QORDBT_CORE_EXPORT ScatterLayout {
public:
    // The graph position of a point that is not drawn.
    static constexpr int kNoPosition = -0x7fffffff;
    static constexpr int kLeft = 45, kRight = 5, kTop = 30, kBottom = 35, kOffsetX = 20, kOffsetY = -20;

    ScatterLayout(int width, int height) : w_(width), h_(height) {}

    int GetGraphX(double u, double scale) const;
    int GetGraphY(double v) const;

    // Takes the largest median and deviation of the records; the horizontal
    // axis is logarithmic when asked and defined, the vertical one whenever
    // defined.
    void Measure(const std::vector<PixelAnalysisRecord>& records, bool logHorizontal);
    bool LogHorizontal() const noexcept { return logX_; }
    bool LogVertical() const noexcept { return logY_; }
    double MedianMax() const noexcept { return dMax_; }
    double DeviationMax() const noexcept { return sMax_; }

    // The point of a record; false when it is not drawn.
    bool Place(const PixelAnalysisRecord& r, double scale, int& x, int& y) const;
    // Writes every record's graph position (kNoPosition when not drawn);
    // `stop`, asked at every index it names true for, ends the loop early.
    // The defects among the placed records.
    int PlaceAll(std::vector<PixelAnalysisRecord>& records, double scale,
                 const std::function<bool(int index)>& stop = {}) const;

    struct Tick {
        int at;  // x of a horizontal tick, y of a vertical one
        std::string label;
    };
    std::vector<Tick> HorizontalTicks(double scale) const;
    std::vector<Tick> VerticalTicks() const;

    // The record indices (ascending) whose graph position lies in the
    // rectangle of the two corners, edges included, in either order.
    static std::vector<int> Pick(const std::vector<PixelAnalysisRecord>& records, int x0, int y0, int x1, int y1);

private:
    int w_, h_;
    double dMax_ = 0, sMax_ = 0, gx_ = 0, gy_ = 0;
    bool logX_ = false, logY_ = false;
};

}  // namespace lumivex::bt
