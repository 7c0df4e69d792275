// The sample of a sample dialog: where the part of the image shown in the
// dialog's sample area starts, how its scroll bars move it, and how its
// float pixels become the display bitmap's 8-, 16-, 24- or 32-bit pixels.
// No toolkit; the dialog (qt/QorSampleDialog.h) paints what this computes.
#pragma once

#include "qordcm_core/Export.h"

#include "qorimg/ZylColor.h"

#include <cstdint>
#include <memory>

class CBaseDIB;
class CVmManager;
class CVmDIB;
class CZylImage;

namespace lumivex {

// Scroll-bar request codes as the bars deliver them.
enum SampleScrollCode : int {
    kScrollLineUp = 0,
    kScrollLineDown = 1,
    kScrollPageUp = 2,
    kScrollPageDown = 3,
    kScrollThumbPosition = 4,
    kScrollThumbTrack = 5,
    kScrollTop = 6,
    kScrollBottom = 7,
    kScrollEnd = 8,
};

// The new position of a bar with range [min, max] after a request; `thumb`
// is the dragged position of the thumb codes.
[[nodiscard]] QORDCM_CORE_EXPORT int SampleScrollPos(int code, int pos, int thumb, int min, int max) noexcept;

// One value on the display scale: 0 at or below min, 255 at or above max,
// else the integer part of (v - min) * 255 / range in single precision.
[[nodiscard]] QORDCM_CORE_EXPORT std::uint8_t SampleToByte(float v, float min, float max, float range) noexcept;
// An 8-bit colour pixel: blue's top two bits, green's top three, red's top
// three, from the highest bit down.
[[nodiscard]] constexpr std::uint8_t PackColour8(std::uint8_t r, std::uint8_t g, std::uint8_t b) noexcept {
    return std::uint8_t((b & 0xC0) | ((g & 0xE0) >> 2) | (r >> 5));
}

// The bitmap's pixels inside `rect` (clipped; the whole bitmap when null)
// from the sample image: grey from plane 0 below 3 planes, else red, green
// and blue from planes 0, 1 and 2, each on its own display levels.
QORDCM_CORE_EXPORT void FillSampleBitmap(const CZylImage& sample, CBaseDIB& bitmap, const CRect* rect);

// Where the sample is cut from the image and how it is shown. One object
// per sample dialog; the dialog owns the images through it.
class QORDCM_CORE_EXPORT SampleCore {
public:
    SampleCore();
    ~SampleCore();
    SampleCore(const SampleCore&) = delete;
    SampleCore& operator=(const SampleCore&) = delete;

    void SetArea(const CRect& area) noexcept;
    void SetCurrentImage(CZylImage* image) noexcept { current_ = image; }
    void SetSelectionRect(const CRect& rect) noexcept { selection_ = rect; }
    void SetMag(double mag) noexcept { mag_ = mag; }

    // Size, fit flags, sample images and the start position.
    void InitSample();
    // Copies the block at the position into the sample and its working copy
    // and makes the display bitmap; `manager` makes the bitmap.
    void MakeSampleImage(const std::shared_ptr<CVmManager>& manager);
    // A bar's request: true when the position changed (the sample is then
    // rebuilt by the caller). `vertical` picks the bar.
    bool Scroll(bool vertical, int code, int thumb);

    // The rectangle of the area the sample's bitmap is drawn on and the part
    // of the bitmap drawn there; `fill` tells the area needs the background
    // first.
    struct Stretch {
        CRect dst;
        CRect src;
        bool fill = false;
    };
    [[nodiscard]] Stretch PaintPlan() const noexcept;

    const CRect& Area() const noexcept { return area_; }
    const CRect& SampleRect() const noexcept { return sampleRect_; }
    double Mag() const noexcept { return mag_; }
    int ImageWidth() const noexcept { return imageW_; }
    int ImageHeight() const noexcept { return imageH_; }
    int SampleWidth() const noexcept { return sampleW_; }
    int SampleHeight() const noexcept { return sampleH_; }
    int FitsH() const noexcept { return fitsH_; }
    int FitsV() const noexcept { return fitsV_; }
    int PosX() const noexcept { return posX_; }
    int PosY() const noexcept { return posY_; }
    // The bar's range [0, max]; max < 0 when the axis fits (no bar).
    int ScrollMax(bool vertical) const noexcept;
    int Valid() const noexcept { return valid_; }
    CZylImage* CurrentImage() const noexcept { return current_; }
    CZylImage* SampleImage() const noexcept { return sample_.get(); }
    CZylImage* WorkingSample() const noexcept { return working_.get(); }
    CVmDIB* DisplayBitmap() const noexcept { return bitmap_.get(); }

private:
    CRect area_{};
    CRect sampleRect_{};
    double mag_ = 1.0;
    int imageH_ = 0, imageW_ = 0;
    int sampleH_ = 0, sampleW_ = 0;
    int fitsH_ = 0, fitsV_ = 0;
    CRect selection_{};
    int posY_ = 0, posX_ = 0;
    int valid_ = 0;
    CZylImage* current_ = nullptr;
    std::unique_ptr<CZylImage> sample_;
    std::unique_ptr<CZylImage> working_;
    std::unique_ptr<CVmDIB> bitmap_;
};

}  // namespace lumivex
