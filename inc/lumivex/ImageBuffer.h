// CImageBuffer: an image view's display bitmap and the builder that renders
// a float CZylImage into it through the image's display levels, display
// gamma, the shown channel and the inversion flag.
//
// The bitmap is one contiguous store, rows top to bottom, pixels side by
// side, no row padding, at the screen's bit count: 8 bits one byte (the grey
// level, or the colour palette index (B & 0xC0) | (G >> 5) << 3 | R >> 5),
// 16 bits one 5-5-5 word (red in bits 14-10, bit 15 zero, +4 dithering where
// x + y is even in absolute coordinates), 24 and 32 bits three bytes blue,
// green, red. Other bit counts get a bitmap into which nothing is rendered.
//
// Paths: images whose planes each lie in one block (allocation policy 1 or 2)
// are converted by the display kernels; images in blocks of lines (policy 0)
// row by row, four pixels per step where the processor has SSE, else pixel
// by pixel. A failed kernel call renders its region by the row path. Each
// path keeps its own gamma rule (the kernels take the power in single
// precision, the row paths look up the gamma set's tables); with the gamma
// switch off all paths write the same bytes, except that the kernels take a
// value equal to the minimum of a level range of 0 as 255. NaN renders as
// level 255 everywhere.
//
// A bitmap holds one rectangle of a grid over the image: at step k grid
// pixel (X, Y) is the image pixel (X k, Y k), so a view zoomed out keeps
// about two samples per screen pixel and no more, and a view keeps only the
// part it shows with a margin around it. Grid coordinates are absolute
// (the 5-5-5 dithering follows them), so a pixel renders the same in any
// rectangle that holds it; at step 1 they are the image's coordinates.
//
// Buffers share their bitmap: assignment makes both refer to one store,
// which lives as long as either does. Everything runs on the user-interface
// thread; a render has no state outside its buffer.
#pragma once

#include "lumivex_view_core/Export.h"
#include "platform/WinTypes.h"

#include <cstdint>
#include <memory>
#include <vector>

class CZylImage;
class CGamma;
struct halide_buffer_t;

namespace lumivex {

class CViewInfo;

// Where a bitmap lies: the rectangle of the step's grid it holds, and the
// size of the image the grid was laid over.
struct DisplayArea {
    Rect area{};
    int step = 1;
    int imageWidth = 0;
    int imageHeight = 0;

    bool operator==(const DisplayArea& o) const noexcept {
        return area == o.area && step == o.step && imageWidth == o.imageWidth && imageHeight == o.imageHeight;
    }
};

struct DisplayBitmap {
    int width = 0;
    int height = 0;
    int bits = 0;
    DisplayArea where;
    std::vector<std::uint8_t> store;

    int BytesPerPixel() const noexcept { return bits == 8 ? 1 : bits == 16 ? 2 : (bits == 24 || bits == 32) ? 3 : 0; }
    std::size_t Stride() const noexcept { return std::size_t(width) * std::size_t(BytesPerPixel()); }
    std::uint8_t* Row(int y) noexcept { return store.data() + std::size_t(y) * Stride(); }
    // The source rectangle in this bitmap of an image rectangle, so that the
    // centre of every grid pixel lands on the centre of the image pixel it
    // samples.
    void SourceOf(const Rect& image, double& x, double& y, double& w, double& h) const noexcept {
        const double k = where.step;
        x = (image.left - 0.5 + 0.5 * k) / k - where.area.left;
        y = (image.top - 0.5 + 0.5 * k) / k - where.area.top;
        w = image.Width() / k;
        h = image.Height() / k;
    }
};

// The grid step of a zoom code: 1 down to a third, then the largest whole
// step that leaves at least two samples per screen pixel.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT int DisplayStep(int zoomCode) noexcept;

// The bitmap a view wants for what it shows: the visible source with a
// margin of a quarter of its extent on every side, on the zoom's grid,
// limited to an image of the given size.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT DisplayArea PlanDisplayArea(const CViewInfo& view, int imageWidth,
                                                                   int imageHeight) noexcept;

// Whether a bitmap still serves the view: laid over an image of this size at
// the zoom's step, holding the visible source and one grid pixel around it
// (the smooth scaling reads a neighbour on each side).
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT bool CoversView(const DisplayBitmap& bitmap, const CViewInfo& view,
                                                       int imageWidth, int imageHeight) noexcept;

class LUMIVEX_VIEW_CORE_EXPORT CImageBuffer {
public:
    // The conversion a render takes; Auto follows the image's allocation
    // policy and the processor.
    enum class Path { Auto, Kernel, RowFour, RowSingle };

    CImageBuffer();
    ~CImageBuffer();
    // Member-wise: both buffers then show one bitmap.
    CImageBuffer(const CImageBuffer&) = default;
    CImageBuffer& operator=(const CImageBuffer&) = default;

    // A new bitmap of the image's size at the bit count (its pixels are
    // undefined until the first render); 0 when the store cannot be had.
    [[nodiscard]] int Create(int width, int height, int bits);
    // A new bitmap of the area (a rectangle of the step's grid, limited to
    // the image the grid lies over); 0 as above.
    [[nodiscard]] int Create(const DisplayArea& where, int bits);

    // Renders the region (image coordinates, exclusive; null: the whole
    // bitmap), limited to the bitmap: every grid pixel whose image pixel
    // lies in the region. channel: -1 and 0 colour, 1..3 one
    // plane alone, any other value plane 0. Returns 1, or 0 when neither the
    // kernel nor the row path could read the image (the bitmap may then be
    // partly written).
    [[nodiscard]] int Render(const std::shared_ptr<CZylImage>& image, int channel, int invert, const Rect* region,
                             int progress);

    void SetPath(Path path) noexcept { path_ = path; }
    // The path that the last render of a non-empty region took.
    Path LastPath() const noexcept { return lastPath_; }

    const std::shared_ptr<DisplayBitmap>& Bitmap() const noexcept { return bitmap_; }
    int GetWidth() const noexcept { return bitmap_ ? bitmap_->width : 0; }
    int GetHeight() const noexcept { return bitmap_ ? bitmap_->height : 0; }
    int GetBitCount() const noexcept { return bitmap_ ? bitmap_->bits : 0; }
    const std::shared_ptr<CZylImage>& GetImage() const noexcept { return image_; }
    // In grid coordinates.
    Rect LastRegion() const noexcept { return {left_, top_, right_, bottom_}; }

    // The settings of the last render.
    int m_nChannel = 0;
    int m_bInvert = 0;
    int m_bGammaOn = 0;
    int m_bShowProgress = 0;
    float m_fLevelMin[3] = {};
    float m_fLevelMax[3] = {};
    float m_fLevelScale[3] = {};
    float m_fGrayMax = 0.f;
    float m_fGrayMin = 0.f;
    float m_fGrayScale = 0.f;

private:
    bool RenderKernel(CZylImage& image, bool colour, int plane);
    bool RunKernel(CZylImage& image, bool colour, int plane, halide_buffer_t* const* in, halide_buffer_t* out);
    bool RenderRows(CZylImage& image, bool colour, int plane, bool fourWide);

    std::shared_ptr<DisplayBitmap> bitmap_;
    std::shared_ptr<CZylImage> image_;
    const CGamma* gamma_ = nullptr;
    int top_ = 0, bottom_ = 0, left_ = 0, right_ = 0;
    // The span of the render in the whole grid (the four-wide groups follow it).
    int ruleLeft_ = 0, ruleRight_ = 0;
    Path path_ = Path::Auto;
    Path lastPath_ = Path::Auto;
};

}  // namespace lumivex
