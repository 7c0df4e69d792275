// The level model of the channel palette's histogram control without a
// toolkit: a minimum, maximum, gamma and histogram range for each of the
// three planes of the image shown and one set for plane 0 of the mask, the
// conversions between slider positions and levels, the linked-channel
// carry, the zoom, and the levels written back into the images.
//
// The selected channel is the owner's: -1 the mask, 0 all channels linked,
// 1..3 red, green, blue. Every "target" operation works on the slot that
// channel selects.
#pragma once

#include "qord01_core/Export.h"

#include <array>
#include <memory>
#include <string>

class CZylImage;

namespace lumivex::dlg {

class QORD01_CORE_EXPORT HistogramLevelModel {
public:
    struct Slot {
        double min = 0.0;
        double max = 255.0;
        double gamma = 1.0;
        double hstMin = -30.6;
        double hstMax = 285.6;
    };
    using ImagePtr = std::shared_ptr<CZylImage>;

    HistogramLevelModel();

    // The control's client width (the positions run 0..width - 2).
    void SetClientWidth(int width) noexcept { width_ = width; }
    int GetHistogramWidth() const noexcept { return width_; }
    // The owner's channel; null means no target.
    void SetChannelPtr(const int* channel) noexcept { channel_ = channel; }
    // Whether a preview dialog runs on the document (its result image then
    // is shown) and whether it hides this histogram.
    void SetPreviewRunning(bool running, bool hidesHistogram = false) noexcept {
        previewRunning_ = running, previewHides_ = hidesHistogram;
    }
    void SetUnHistogramDraw(bool on) noexcept { noHistogram_ = on; }
    bool UnHistogramDraw() const noexcept { return noHistogram_; }

    void SetImage(ImagePtr document, ImagePtr mask, ImagePtr preview);
    // The image the histogram shows; null when it is missing or empty.
    CZylImage* GetTargetImage() const;
    // -1 without a target.
    int GetTargetNumber() const noexcept;
    const Slot& GetSlot(int i) const { return slots_.at(std::size_t(i)); }
    Slot& SlotRef(int i) { return slots_.at(std::size_t(i)); }

    void InitLevel();
    void SetLevel(bool resetRanges);

    double SetLevelPosMin(int pos, bool dragging);
    double SetLevelPosMax(int pos, bool dragging);
    void SetLevelMin(double value, bool dragging);
    void SetLevelMax(double value, bool dragging);
    void SetLevelGmm(double gamma);

    void Zoom(bool out);
    bool EnableZoomUp() const;
    bool EnableZoomDn() const;

    void GetTargetHistogramString(std::string& minText, std::string& maxText) const;
    void GetTargetLevel(double* min, double* max, double* gamma, int* posMin, int* posMax, double* gammaFraction) const;

    double PosToValue(int pos) const;
    int ValueToPos(double value) const;
    double Pos4ToValue(int pos) const;
    static double ValueToPos4(double gamma);
    double SliderGap() const;

    // The levels into the document, mask and preview images.
    void RunLevel() const;

    // --- The drawer's inputs ---
    // Anything changed since the last computation: another image, or any
    // slot's or the target's range.
    bool IsUpdateHistogram() const;
    void SaveState();
    // Whether only the background is drawn.
    bool BackgroundOnly() const;
    // The level arrays, positions and plane handed to the drawer.
    struct DrawInputs {
        double hstMin = 0.0, hstMax = 0.0;
        std::array<double, 3> levelMin{}, levelMax{};
        std::array<int, 3> posMin{}, posMax{};
        int plane = -1;
        bool outlines = false;
    };
    DrawInputs GetDrawInputs() const;

private:
    void AdjustLevel(bool minimum, double value, bool dragging);
    double Step() const;
    const Slot& TargetOrZero() const;

    int width_ = 258;
    const int* channel_ = nullptr;
    bool previewRunning_ = false, previewHides_ = false, noHistogram_ = false;
    std::array<ImagePtr, 3> images_;
    std::array<Slot, 4> slots_{};
    std::array<ImagePtr, 3> saved_;
    std::array<double, 4> savedHstMin_{}, savedHstMax_{};
    double savedTargetHstMin_ = 255.0, savedTargetHstMax_ = 0.0;
};

}  // namespace lumivex::dlg
