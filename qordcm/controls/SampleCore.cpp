/*
 * Cuts a window out of an image, at most as large as a display area, and works out how to show it.
 * SetArea comes first because InitSample sizes the sample from it and centres the window on the
 * selection. Scroll then moves only the position, and MakeSampleImage copies the pixels found
 * there into the sample, its working clone and a new bitmap. FillSampleBitmap turns float samples
 * into bitmap pixels, and PaintPlan gives the source and target rectangles for drawing.
 */
#include "qordcm/SampleCore.h"

#include "qorimg/Dib.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <new>

namespace lumivex {

// A line step moves 1 pixel and a page step 5; an unknown code keeps the position. The result is
// clamped, so from 3 with min 0 a page up gives 0. A max below min counts as min, which keeps the
// bounds valid for std::clamp.
int SampleScrollPos(int code, int pos, int thumb, int min, int max) noexcept {
    int p = pos;
    switch (code) {
        case kScrollLineUp: p = pos - 1; break;
        case kScrollLineDown: p = pos + 1; break;
        case kScrollPageUp: p = pos - 5; break;
        case kScrollPageDown: p = pos + 5; break;
        case kScrollThumbPosition:
        case kScrollThumbTrack: p = thumb; break;
        case kScrollTop: p = min; break;
        case kScrollBottom: p = std::max(max, min); break;
        default: break;
    }
    return std::clamp(p, min, std::max(max, min));
}

// Maps min..max linearly to 0..255 and drops the fraction: with min 0, max 100 and range 100, a
// value of 50 gives 127.5 and so 127.
std::uint8_t SampleToByte(float v, float min, float max, float range) noexcept {
    if (!(v > min)) return 0;  // NaN too
    if (v >= max) return 255;
    const float t = (v - min) * 255.0f / range;
    // The range comes separately from min and max, so t can pass 255 even for v below max;
    // converting such a float to a byte would be undefined.
    return t >= 255.0f ? 255 : std::uint8_t(t);
}

// Sample and bitmap share one coordinate system: pixel (x, y) of one goes to (x, y) of the other.
// The optional rectangle limits the work to a part and is cut to both images, so it may reach
// outside them.
void FillSampleBitmap(const CZylImage& sample, CBaseDIB& bitmap, const CRect* rect) {
    if (bitmap.IsEmpty() || sample.IsEmpty()) return;
    CRect r{0, 0, bitmap.GetWidth(), bitmap.GetHeight()};
    if (rect) {
        r.left = std::max(rect->left, 0);
        r.top = std::max(rect->top, 0);
        r.right = std::min(rect->right, bitmap.GetWidth());
        r.bottom = std::min(rect->bottom, bitmap.GetHeight());
    }
    r.right = std::min(r.right, sample.GetWidth());
    r.bottom = std::min(r.bottom, sample.GetHeight());
    // With fewer than three planes only plane 0 is read, and its value serves for all three
    // colours.
    const bool colour = sample.GetPlanes() >= 3;
    const int planes = colour ? 3 : 1;
    float lo[3], hi[3], range[3];
    for (int c = 0; c < planes; ++c) {
        lo[c] = float(sample.GetLevelMin(c));
        hi[c] = float(sample.GetLevelMax(c));
        range[c] = float(sample.GetLevelRange(c));
    }
    const int bits = bitmap.GetBitCount();
    for (int y = r.top; y < r.bottom; ++y) {
        const float* row[3] = {};
        for (int c = 0; c < planes; ++c) row[c] = sample.GetImageAdr(0, y, c, CZylImage::ModeRead, nullptr);
        for (int x = r.left; x < r.right; ++x) {
            std::uint8_t v[3];
            for (int c = 0; c < planes; ++c) v[c] = SampleToByte(row[c][x], lo[c], hi[c], range[c]);
            if (!colour) v[1] = v[2] = v[0];
            switch (bits) {
                case 8: *bitmap.GetImageAdr8(x, y) = colour ? PackColour8(v[0], v[1], v[2]) : v[0]; break;
                case 16:
                    CBaseDIB::SetPixel16(reinterpret_cast<std::uint16_t*>(bitmap.GetImageAdr16(x, y)), x, y, v[0], v[1],
                                         v[2]);
                    break;
                case 24:
                case 32: {
                    std::uint8_t* p = bits == 24 ? bitmap.GetImageAdr24(x, y) : bitmap.GetImageAdr32(x, y);
                    // The bytes lie in the order blue, green, red. At 32 bits the fourth byte is
                    // left as it was.
                    p[0] = v[2], p[1] = v[1], p[2] = v[0];
                    break;
                }
                default: break;
            }
        }
    }
}

SampleCore::SampleCore() = default;
SampleCore::~SampleCore() = default;

// area_ keeps its place for PaintPlan, while sampleRect_ starts at 0,0 and serves the size and
// scroll sums.
void SampleCore::SetArea(const CRect& area) noexcept {
    area_ = area;
    sampleRect_ = CRect{0, 0, area.Width(), area.Height()};
}

void SampleCore::InitSample() {
    // Without an image the earlier sample and position stay as they are.
    if (!current_ || current_->IsEmpty()) return;
    imageW_ = current_->GetWidth();
    imageH_ = current_->GetHeight();
    const int aw = sampleRect_.Width(), ah = sampleRect_.Height();
    fitsH_ = aw >= imageW_;
    fitsV_ = ah >= imageH_;
    sampleW_ = std::min(aw, imageW_);
    sampleH_ = std::min(ah, imageH_);
    // The old buffers go before the new ones are made, so that both sets are not held at once.
    sample_.reset();
    working_.reset();
    valid_ = 0;
    try {
        const auto manager = current_->VmManager();
        sample_ =
            std::make_unique<CZylImage>(manager, current_->GetBitsPixel(), sampleW_, sampleH_, current_->GetPlanes(),
                                        current_->GetBscale(), current_->GetBzero(), current_->IsSigned() ? 1 : 0);
        working_ =
            std::make_unique<CZylImage>(manager, current_->GetBitsPixel(), sampleW_, sampleH_, current_->GetPlanes(),
                                        current_->GetBscale(), current_->GetBzero(), current_->IsSigned() ? 1 : 0);
        // An image that comes back empty is treated like a failed allocation. Both pointers then
        // end up null, and MakeSampleImage does nothing.
        if (sample_->IsEmpty() || working_->IsEmpty()) throw std::bad_alloc();
    } catch (...) {
        sample_.reset();
        working_.reset();
        return;
    }
    // A selection may have been dragged in either direction, so a copy is put in order first. One
    // without width or height counts as none, and the image centre is used.
    CRect sel = selection_;
    if (sel.left > sel.right) std::swap(sel.left, sel.right);
    if (sel.top > sel.bottom) std::swap(sel.top, sel.bottom);
    const bool empty = sel.Width() == 0 || sel.Height() == 0;
    const int cx = empty ? imageW_ / 2 : (sel.left + sel.right) / 2;
    const int cy = empty ? imageH_ / 2 : (sel.top + sel.bottom) / 2;
    // For an image 1000 wide, an area of 200 and a centre of 950, the left edge would be 850 and
    // is clamped to 800, the last place where the window is full.
    posX_ = fitsH_ ? 0 : std::clamp(cx - aw / 2, 0, imageW_ - aw);
    posY_ = fitsV_ ? 0 : std::clamp(cy - ah / 2, 0, imageH_ - ah);
}

// Gives the highest scroll position, or -1 for an axis that fits and cannot scroll. An image of
// 1000 in an area of 200 gives 800.
int SampleCore::ScrollMax(bool vertical) const noexcept {
    if (vertical) return fitsV_ ? -1 : imageH_ - sampleRect_.Height();
    return fitsH_ ? -1 : imageW_ - sampleRect_.Width();
}

void SampleCore::MakeSampleImage(const std::shared_ptr<CVmManager>& manager) {
    if (!sample_ || !current_) return;
    // Stays 0 unless every step down to the bitmap succeeds.
    valid_ = 0;
    for (int c = 0; c < sample_->GetPlanes(); ++c) {
        for (int y = 0; y < sampleH_; ++y) {
            const float* src = current_->GetImageAdr(posX_, posY_ + y, c, CZylImage::ModeRead, nullptr);
            float* dst = sample_->GetImageAdr(0, y, c, CZylImage::ModeWrite, nullptr);
            std::copy(src, src + sampleW_, dst);
        }
        (void)sample_->SetLevel(c, current_->GetLevelMin(c), current_->GetLevelMax(c));
    }
    try {
        // The clone has its own pixels, so work on it leaves sample_ as cut from the image.
        working_ = sample_->Clone();
    } catch (...) {
        working_.reset();
    }
    if (!working_) return;
    bitmap_ = std::make_unique<CVmDIB>(manager);
    valid_ = bitmap_->CreateBits(manager, sampleW_, sampleH_, 24) ? 1 : 0;
}

// Returns true only when the position changed. The sample still holds the old pixels until
// MakeSampleImage runs again.
bool SampleCore::Scroll(bool vertical, int code, int thumb) {
    const int max = ScrollMax(vertical);
    if (max < 0) return false;
    int& pos = vertical ? posY_ : posX_;
    const int next = SampleScrollPos(code, pos, thumb, 0, max);
    if (next == pos) return false;
    pos = next;
    return true;
}

SampleCore::Stretch SampleCore::PaintPlan() const noexcept {
    Stretch s;
    const int aw = area_.Width(), ah = area_.Height();
    int dw, dh, sx, sy, sw, sh;
    if (mag_ == 1.0) {
        sw = dw = sampleW_, sh = dh = sampleH_;
        sx = sy = 0;
        s.fill = sampleW_ < aw || sampleH_ < ah;
    } else {
        // At magnification 2, a sample of 200 in an area of 200 fills the area from its middle 100
        // pixels, starting at 50. At 0.5 the whole sample is drawn 100 wide.
        auto axis = [&](int sample, int area, int& d, int& src, int& srcLen) {
            if (sample * mag_ >= area) {
                d = area;
                srcLen = int(area / mag_);
                src = (sample - srcLen) / 2;
            } else {
                d = int(sample * mag_);
                srcLen = sample;
                src = 0;
            }
        };
        axis(sampleW_, aw, dw, sx, sw);
        axis(sampleH_, ah, dh, sy, sh);
        // Set when the picture leaves part of the area uncovered on either axis.
        s.fill = dw < aw || dh < ah;
    }
    const int dx = area_.left + (aw - dw) / 2, dy = area_.top + (ah - dh) / 2;
    s.dst = CRect{dx, dy, dx + dw, dy + dh};
    s.src = CRect{sx, sy, sx + sw, sy + sh};
    return s;
}

}  // namespace lumivex
