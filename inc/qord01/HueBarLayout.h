// The hue bar without a toolkit: Lab hue angles of colours and of the
// eyedropper's samples, the bar's columns from -180 degrees at the left
// edge through the centre hue to +180 at the right edge, the five numbered
// markers, the pointer's hue line and the lazy redraw of the bar.
#pragma once

#include "qord01_core/Export.h"

#include <array>
#include <cstdint>

class CPrcSpuit;
class CZylImage;

namespace lumivex::dlg {

// An angle in degrees reduced into (-180, 180] (lumivex::degmal gives
// [0, 360)); not finite: unchanged.
QORD01_CORE_EXPORT double degmal180(double deg);

class QORD01_CORE_EXPORT HueBarLayout {
public:
    static constexpr int kMarkers = 5;
    // The eyedropper slot that the view's "色相に設定" fills.
    static constexpr int kHueSlot = 10;
    // A drawn centre that no hue equals: after Init, after a marker change
    // or a new drawing surface.
    static constexpr double kNeverDrawn = -10000.0;
    static constexpr double kMarkersChanged = -9999.0;

    struct Rgb8 {
        std::uint8_t r = 0, g = 0, b = 0;
        bool operator==(const Rgb8&) const = default;
    };

    // The Lab hue in [0, 360) of a colour whose channels are on the 0..255
    // scale; a* = b* = 0 gives 0.
    static double CalcHue(double r, double g, double b);
    // The hue of an eyedropper sample in image units: each channel is first
    // mapped through its plane's display levels onto 0..255, so a 16-bit
    // pixel gives the hue its 8-bit counterpart gives. Without an image (or
    // with fewer than three planes) the values are taken as 0..255.
    static double SampleHue(float red, float green, float blue, const CZylImage* levels);
    // The colour of a bar column showing the hue: LabToRgb of L* 100 and
    // chroma 60, each channel times 128 cut toward zero, low 8 bits.
    static Rgb8 ColumnColour(double hue);

    void Init();
    // A new drawing surface of this size; the bar is drawn again.
    void Resize(int width, int height);
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }
    double CentreHue() const noexcept { return centre_; }

    // The column of a hue: w * degmal(hue + 180 - centre) / 360 cut toward
    // zero.
    int HueToX(double hue) const;
    // The hue shown in column x.
    double ColumnHue(int x) const;

    // The markers from the store's slots 0..4; null leaves them.
    void SetSpuit(const CPrcSpuit* spuit, const CZylImage* levels);
    // The hue of slot 10; false (hue untouched) when it is empty.
    static bool GetSpuitHue(const CPrcSpuit* spuit, const CZylImage* levels, double* hue);
    void SetMarker(int slot, double hue);
    void ResetMarker(int slot);
    bool MarkerOn(int slot) const;
    double MarkerHue(int slot) const;

    // Each answers whether the control must be repainted.
    bool DrawPixelInfo(double hue);
    bool ErasePixelInfo();
    bool PixelOn() const noexcept { return pixelOn_; }
    double PixelHue() const noexcept { return pixelHue_; }

    // The bar is drawn again only at the next paint after a change.
    bool NeedsBar() const noexcept { return drawn_ != centre_; }
    void BarDrawn() noexcept { drawn_ = centre_; }

private:
    int width_ = 0;
    int height_ = 0;
    double centre_ = 0.0;
    double drawn_ = kNeverDrawn;
    std::array<double, kMarkers> markerHue_{};
    std::array<bool, kMarkers> markerOn_{};
    double pixelHue_ = 0.0;
    bool pixelOn_ = false;
};

}  // namespace lumivex::dlg
