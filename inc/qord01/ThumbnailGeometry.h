// The geometry of a reduced-image control without a toolkit: how an image
// (the held image, itself possibly a reduced working copy of an original)
// is scaled and centred in a control's client area, and the conversions of
// points between the client area, the held image and the original.
//
// Client coordinates are the control's pixels with the origin at its top
// left; the thumbnail bitmap is the client area less one pixel on every
// side, and the reduced image sits centred in it. Held coordinate =
// original coordinate x ratio. Every conversion cuts toward zero.
//
// MakeThumbnailCanvas builds the picture the control shows: the image
// reduced by CImgResolution and centred by CImgResize on a canvas of 64.0
// (in the image's own units, so it shows through its display levels), as a
// packed 24-bit bitmap (CZylImage::GetDib). Working copies live only inside
// the call; a memory failure gives the null block.
#pragma once

#include "qord01_core/Export.h"

#include "platform/WinTypes.h"
#include "qordib/GlobalBlock.h"

#include <functional>

class CZylImage;

namespace lumivex {
class ImageProcExecuteContext;
}

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ThumbnailGeometry {
public:
    // The value every plane of the canvas holds around the reduced image.
    static constexpr float kBackground = 64.0f;

    // The held image's size and its ratio to the original. The geometry of
    // the last make stays in force until the next Make.
    void SetImage(int imageWidth, int imageHeight, double ratio);
    // The client size the conversions use before the first make and that
    // Draw centres the bitmap in.
    void SetClientSize(int clientWidth, int clientHeight);

    // Thumbnail size, scale and reduced size for the current client size.
    // False (nothing changed) without an image or for an image of zero width
    // or height, whose scale would be infinite.
    bool Make();
    // The bitmap's position in the client area, as placed at painting.
    void Draw();

    // Client point to held-image point; the accepted area is the reduced
    // image's rectangle with one more pixel on the right and bottom. Outside
    // it false and `out` untouched.
    [[nodiscard]] bool ClientToImage(Point p, Point& out) const;
    [[nodiscard]] bool ClientToOriginal(Point p, Point& out) const;
    // Always true once an image of positive size is held.
    [[nodiscard]] bool OriginalToClient(Point q, Point& out) const;

    // The reduced image's rectangle in client coordinates (right and bottom
    // exclusive).
    Rect ImageRect() const;

    bool HasImage() const noexcept { return imageWidth_ > 0 && imageHeight_ > 0; }
    bool Made() const noexcept { return made_; }
    int ImageWidth() const noexcept { return imageWidth_; }
    int ImageHeight() const noexcept { return imageHeight_; }
    double Ratio() const noexcept { return ratio_; }
    int ClientWidth() const noexcept { return clientWidth_; }
    int ClientHeight() const noexcept { return clientHeight_; }
    int ThumbWidth() const noexcept { return thumbWidth_; }
    int ThumbHeight() const noexcept { return thumbHeight_; }
    int ReducedWidth() const noexcept { return reducedWidth_; }
    int ReducedHeight() const noexcept { return reducedHeight_; }
    int OffsetX() const noexcept { return offsetX_; }
    int OffsetY() const noexcept { return offsetY_; }
    double Scale() const noexcept { return scale_; }

private:
    int imageWidth_ = 0, imageHeight_ = 0;
    double ratio_ = 1.0;
    int clientWidth_ = 0, clientHeight_ = 0;
    bool made_ = false;
    int thumbWidth_ = 0, thumbHeight_ = 0;
    int reducedWidth_ = 0, reducedHeight_ = 0;
    int offsetX_ = 0, offsetY_ = 0;
    double scale_ = 1.0;
};

// Turns the canvas image into the contour picture in `destination` (a copy
// of the canvas): levels, the outside setting, the canvas as source and the
// context restricted to the client rectangle.
using ContourRunner = std::function<void(CZylImage& destination, int levels, int outside, CZylImage* canvas,
                                         ImageProcExecuteContext* context)>;

// CImgFilterMisc::ContourFilter with progress off.
QORD01_CORE_EXPORT ContourRunner DefaultContourRunner();

// The packed 24-bit bitmap of the thumbnail of `image` for a geometry that
// has been made (Make true). With a contour runner the canvas passes through
// it first, its context restricted to the client rectangle. The null block
// when the geometry was not made or memory cannot be had.
QORD01_CORE_EXPORT GlobalBlock MakeThumbnailCanvas(const CZylImage& image, const ThumbnailGeometry& geometry,
                                                   const ContourRunner* contour = nullptr, int levels = 10,
                                                   int outside = 0);

}  // namespace lumivex::dlg
