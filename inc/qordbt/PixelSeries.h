// The pixel check dialog's model without a user interface: the picked
// pixels with their statistics and check marks, each pixel's values over
// the frames once read, and the layout of its time-series graph (the value
// range, the point positions and the grid). Also the rubber-band selection
// of the analysis graph.
#pragma once

#include "qordbt_core/Export.h"

#include <cstdint>
#include <string>
#include <vector>

namespace lumivex::bt {

struct PixelSeriesRow {
    int index = 0, x = 0, y = 0;
    float minimum = 0, maximum = 0, mean = 0, median = 0, deviation = 0;
    std::vector<float> series;  // empty until read
    int check = 0;
};

class QORDBT_CORE_EXPORT PixelSeriesModel {
public:
    void AddPixel(int index, int x, int y, float minimum, float maximum, float mean, float median, float deviation,
                  int check);
    std::vector<PixelSeriesRow>& Rows() noexcept { return rows_; }
    const std::vector<PixelSeriesRow>& Rows() const noexcept { return rows_; }
    int CheckedCount() const;

    // "最小:%d  最大:%d  平均:%.1f 中央値:%.1f 標準偏差:%.1f".
    static std::string StatisticsText(const PixelSeriesRow& row);
    // "%d / %d": checked rows and rows.
    static std::string CountText(int checked, int rows);
    // "%d, %d": the row's coordinates.
    static std::string ItemText(const PixelSeriesRow& row);

private:
    std::vector<PixelSeriesRow> rows_;
};

// The time-series graph of one row over an area of w x h pixels.
class QORDBT_CORE_EXPORT SeriesLayout {
public:
    // The value range of the row: its minimum and maximum; equal ones are
    // widened (-10 to 10 around 0, else by the factor 1.05 each way).
    SeriesLayout(const PixelSeriesRow& row, int width, int height);

    double Low() const noexcept { return lo_; }
    double High() const noexcept { return hi_; }
    // Margins: left and top grow to fit the range labels.
    void SetMargins(int left, int top, int bottom) noexcept {
        left_ = left;
        top_ = top;
        bottom_ = bottom;
    }
    int Left() const noexcept { return left_; }

    // x of frame i of n; a single frame lies at the left margin.
    int GetSeriesX(int i, int n) const;
    int GetSeriesY(double v) const;
    // The values of the grid's lines: lo + k for k = 0, step, ... below the
    // range's integer part.
    std::vector<double> GridValues() const;

private:
    double lo_, hi_;
    int w_, h_;
    int left_ = 10, top_ = 10, bottom_ = 10;
};

// The rubber band of the analysis graph in the control's client
// coordinates: a press inside the control starts it, moves with the button
// held follow it (clamped to the control), the release ends the drag and
// leaves the selection for the owner to take.
class QORDBT_CORE_EXPORT RubberBand {
public:
    void SetSize(int width, int height) noexcept {
        w_ = width;
        h_ = height;
    }
    void Press(int x, int y);
    // True when the band moved (the control repaints).
    bool Move(int x, int y);
    void Release() noexcept { dragging_ = false; }
    bool HasSelection() const noexcept { return selected_; }
    void ClearSelection() noexcept { selected_ = false; }
    bool Dragging() const noexcept { return dragging_; }
    int StartX() const noexcept { return x0_; }
    int StartY() const noexcept { return y0_; }
    int EndX() const noexcept { return x1_; }
    int EndY() const noexcept { return y1_; }

private:
    int w_ = 0, h_ = 0;
    int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0;
    bool selected_ = false, dragging_ = false;
};

}  // namespace lumivex::bt
