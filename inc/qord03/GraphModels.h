// The profile ("2Dグラフ") and surface ("3Dグラフ") graph windows without a
// toolkit: magnification edits and spins, roll and pitch, the scroll bars'
// ranges and the graph shifts they give, the coordinate texts and the
// settings of "Dialog\Graph2D" and "Dialog\Graph3D".
#pragma once

#include "qord03_core/Export.h"

#include <array>
#include <string>

namespace lumivex::graph {

struct ScrollBar {
    bool enabled = true;
    int min = 0, max = 100, page = 5, pos = 0;
};

enum class ScrollRequest { LineLess, LineMore, PageLess, PageMore, Thumb, Other };

// The position a request asks for, clamped to the bar's range.
QORD03_CORE_EXPORT int ScrollTarget(const ScrollBar& bar, ScrollRequest request, int thumb);

struct GraphPoint {
    int x = 0, y = 0;
};

struct GraphRect {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// "%s [ %s ]": the window's own caption and the document's title.
QORD03_CORE_EXPORT std::string GraphCaption(const std::string& caption, const std::string& title);

class QORD03_CORE_EXPORT ProfileGraphModel {
public:
    static constexpr double kMaxMagnification = 50.0;
    static constexpr double kMinMagnification = 0.01;

    // The line's ends; a magnification of 0 becomes 1.
    void Show(GraphPoint first, GraphPoint second);
    std::string CoordinatesText() const;

    // The edit's value: 0 changes nothing (false), above 50 becomes 50.
    bool EditMagnification(double value);
    // Up adds 0.1 (0.01 below 0.1), down takes 0.1 (0.01 at 0.1 or less),
    // kept within 0.01..50.
    void SpinMagnification(bool up);
    double Magnification() const noexcept { return magnification_; }

    // The profile's sample count after a graph update; a magnification
    // changed since the last one rebuilds the scroll range.
    void SetSampleCount(int samples);
    // The scroll bar for a graph of `width` pixels; returns the shift.
    int DoUpdate(int width);
    // True when the position changed; Shift() then follows it.
    bool Scroll(ScrollRequest request, int thumb = 0);
    int Shift() const noexcept { return shift_; }
    const ScrollBar& Bar() const noexcept { return bar_; }

    // The six scale texts (1344, 1345, 1346, 1349, 1348, 1347): with fewer
    // than three planes or grey only the first maximum and minimum.
    std::array<std::string, 6> ScaleTexts(int planes, const std::array<double, 3>& minima,
                                          const std::array<double, 3>& maxima) const;

    int vscale = 1;
    bool grey = false;
    std::array<double, 3> minima{0.0, 0.0, 0.0};
    std::array<double, 3> maxima{1000.0, 1000.0, 1000.0};

    void ReadSettings();
    void WriteSettings() const;

private:
    GraphPoint first_, second_;
    double magnification_ = 0.0;
    double applied_ = 0.0;
    bool rescroll_ = true;
    int samples_ = 0;
    int kept_ = 0;
    int shift_ = 0;
    ScrollBar bar_;
};

class QORD03_CORE_EXPORT SurfaceGraphModel {
public:
    static constexpr double kMaxMagnification = 10.0;
    static constexpr double kMinMagnification = 0.1;
    enum class Turn { Up, Down, Left, Right };

    // The region's corners; magnifications of 0 become 1.
    void Show(GraphPoint first, GraphPoint second);
    // "(%d, %d) - (%d, %d)", on two lines when longer than 23 characters.
    std::string CoordinatesText() const;

    // 5 degrees a press; the roll is brought into 0..360 at each update.
    void TurnView(Turn turn);
    void UpdateAngles();
    double Roll() const noexcept { return roll_; }
    double Pitch() const noexcept { return pitch_; }

    bool EditMagnification(double value) { return Edit(magnification_, value); }
    bool EditVerticalMagnification(double value) { return Edit(verticalMagnification_, value); }
    void SpinMagnification(bool up) { Spin(magnification_, up); }
    void SpinVerticalMagnification(bool up) { Spin(verticalMagnification_, up); }
    double Magnification() const noexcept { return magnification_; }
    double VerticalMagnification() const noexcept { return verticalMagnification_; }

    // The scroll bars for the window's client rectangle and the drawn
    // surface's extent; the shifts the graph takes.
    void DoUpdate(const GraphRect& client, const GraphRect& extent);
    bool Scroll(bool horizontal, ScrollRequest request, int thumb, const GraphRect& client, const GraphRect& extent);
    const ScrollBar& HorizontalBar() const noexcept { return hbar_; }
    const ScrollBar& VerticalBar() const noexcept { return vbar_; }
    int ShiftX() const noexcept { return shiftX_; }
    int ShiftY() const noexcept { return shiftY_; }

    // The settings dialog's radios for the level and value modes, and back.
    static int LevelToRadio(int level);
    static int RadioToLevel(int radio);
    static int ValueToRadio(int value);
    static int RadioToValue(int radio);

    int level = 0;
    int value = 2;
    double minimum = 0.0, maximum = 1000.0;

    void ReadSettings();
    void WriteSettings() const;

private:
    static bool Edit(double& field, double value);
    static void Spin(double& field, bool up);

    GraphPoint first_, second_;
    double magnification_ = 1.0, verticalMagnification_ = 1.0;
    double roll_ = 45.0, pitch_ = 45.0;
    int hoffset_ = 0, voffset_ = 0;
    int shiftX_ = 0, shiftY_ = 0;
    ScrollBar hbar_, vbar_;
};

}  // namespace lumivex::graph
