/*
 * Fits an image into a client area with a one-pixel margin, converts points between the client,
 * the held image and the original, and renders the fitted picture. SetImage and SetClientSize
 * supply the sizes, Make derives the scale and reduced size, and Draw then sets the offsets that
 * ImageRect adds. ratio_ is the held image's size relative to the original. Until Make has
 * succeeded the conversions answer with a centre point, and MakeThumbnailCanvas returns an empty
 * block.
 */
#include "qord01/ThumbnailGeometry.h"

#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ZylImage.h"

#include <new>
#include <vector>

namespace lumivex::dlg {

void ThumbnailGeometry::SetImage(int imageWidth, int imageHeight, double ratio) {
    imageWidth_ = imageWidth;
    imageHeight_ = imageHeight;
    ratio_ = ratio;
}

// Only stores the size; the scale and thumbnail size stay as they were until Make runs again.
void ThumbnailGeometry::SetClientSize(int clientWidth, int clientHeight) {
    clientWidth_ = clientWidth;
    clientHeight_ = clientHeight;
}

// A failed call returns before writing anything, so the results of an earlier Make stay in force.
bool ThumbnailGeometry::Make() {
    if (!HasImage()) return false;
    const int tw = clientWidth_ - 2, th = clientHeight_ - 2;
    if (tw < 1 || th < 1) return false;
    thumbWidth_ = tw;
    thumbHeight_ = th;
    // A later candidate replaces the scale only when strictly smaller, so
    // equal ratios keep the width's.
    double scale = 1.0;
    // A 400 by 100 image in a 102 by 102 client has ratios 0.25 and 1.0, so the scale is 0.25 and
    // the reduced size 100 by 25. Starting from 1.0 means small images are never enlarged.
    const double sx = double(tw) / imageWidth_, sy = double(th) / imageHeight_;
    if (sx < scale) scale = sx;
    if (sy < scale) scale = sy;
    scale_ = scale;
    if (scale == 1.0) {
        reducedWidth_ = imageWidth_;
        reducedHeight_ = imageHeight_;
    } else {
        reducedWidth_ = int(imageWidth_ * scale);
        reducedHeight_ = int(imageHeight_ * scale);
    }
    made_ = true;
    return true;
}

void ThumbnailGeometry::Draw() {
    offsetX_ = (clientWidth_ - thumbWidth_) / 2;
    offsetY_ = (clientHeight_ - thumbHeight_) / 2;
}

// In the 400 by 100 example the offsets are 1, giving left 1, top 37 + 1 = 38, right 101 and
// bottom 63.
Rect ThumbnailGeometry::ImageRect() const {
    const int left = (thumbWidth_ - reducedWidth_) / 2 + offsetX_;
    const int top = (thumbHeight_ - reducedHeight_) / 2 + offsetY_;
    return {left, top, left + reducedWidth_, top + reducedHeight_};
}

bool ThumbnailGeometry::ClientToImage(Point p, Point& out) const {
    if (!HasImage()) return false;
    if (!made_) {
        out = {imageWidth_ / 2, imageHeight_ / 2};
        return true;
    }
    const Rect r = ImageRect();
    // The right and bottom edges count as inside here. On a miss the output is left untouched.
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) return false;
    out = {int((p.x - r.left) / scale_), int((p.y - r.top) / scale_)};
    return true;
}

bool ThumbnailGeometry::ClientToOriginal(Point p, Point& out) const {
    if (!HasImage()) return false;
    if (!made_) {
        // The held image's centre, as the conversion to the held image gives.
        out = {imageWidth_ / 2, imageHeight_ / 2};
        return true;
    }
    const Rect r = ImageRect();
    if (p.x < r.left || p.x > r.right || p.y < r.top || p.y > r.bottom) return false;
    // Dividing by the scale gives held coordinates and dividing by the ratio gives original ones:
    // 50 pixels into the picture at scale 0.25 and ratio 0.5 is 200, then 400.
    out = {int((p.x - r.left) / scale_ / ratio_), int((p.y - r.top) / scale_ / ratio_)};
    return true;
}

bool ThumbnailGeometry::OriginalToClient(Point q, Point& out) const {
    if (!HasImage()) return false;
    if (!made_) {
        out = {clientWidth_ / 2, clientHeight_ / 2};
        return true;
    }
    const Rect r = ImageRect();
    // There is no bounds test, so a point outside the original maps outside the picture's
    // rectangle and the call still returns true.
    out = {r.left + int(q.x * ratio_ * scale_), r.top + int(q.y * ratio_ * scale_)};
    return true;
}

ContourRunner DefaultContourRunner() {
    return [](CZylImage& destination, int levels, int outside, CZylImage* canvas, ImageProcExecuteContext* context) {
        CImgFilterMisc contour;
        // ContourFilter is run on a CImgFilterMisc, so the picture is assigned into its CZylImage
        // part and the result is assigned back afterwards.
        static_cast<CZylImage&>(contour) = destination;
        contour.ContourFilter(levels, outside, canvas, context, 0);
        destination = static_cast<CZylImage&>(contour);
    };
}

// Returns a 24-bit block of the thumbnail size, without the one-pixel margin. The contour may be
// null or an empty function, in which case the plain canvas is returned.
GlobalBlock MakeThumbnailCanvas(const CZylImage& image, const ThumbnailGeometry& geometry, const ContourRunner* contour,
                                int levels, int outside) {
    if (!geometry.Made() || image.IsEmpty() || image.GetWidth() < 1 || image.GetHeight() < 1) return {};
    try {
        // The resize steps take a non-const source pointer.
        auto& held = const_cast<CZylImage&>(image);
        const int planes = image.GetPlanes();
        // The resize takes its fill on the 0..255 display scale.
        std::vector<float> fill(std::size_t(planes > 3 ? planes : 3));
        // Converts the raw background value per plane: with minimum 0 and range 1023, 64 becomes
        // about 15.95.
        for (int p = 0; p < planes; ++p)
            fill[std::size_t(p)] =
                float((double(ThumbnailGeometry::kBackground) - image.GetLevelMin(p)) / image.GetLevelRange(p) * 255.0);
        const int tw = geometry.ThumbWidth(), th = geometry.ThumbHeight();
        CImgResize canvas;
        // The exact comparison is sound because Make starts from the literal 1.0 and replaces it
        // only with something smaller.
        if (geometry.Scale() == 1.0) {
            static_cast<CZylImage&>(canvas) = image;
            if (!canvas.Do(tw, th, CImgResize::CENTER_CENTER, fill.data(), &held, 0)) return {};
        } else {
            CImgResolution reduced;
            static_cast<CZylImage&>(reduced) = image;
            // Shrinks first, then the canvas step below pads the reduced picture to the thumbnail
            // size around its centre.
            if (!reduced.Do(&held, geometry.ReducedWidth(), geometry.ReducedHeight(), 1)) return {};
            static_cast<CZylImage&>(canvas) = static_cast<CZylImage&>(reduced);
            if (!canvas.Do(tw, th, CImgResize::CENTER_CENTER, fill.data(), &reduced, 1)) return {};
        }
        // The trip through the display scale need not come back to 64 in
        // float; the canvas is put right so that it is exactly the value.
        const int x0 = (tw - geometry.ReducedWidth()) / 2, y0 = (th - geometry.ReducedHeight()) / 2;
        const int x1 = x0 + geometry.ReducedWidth(), y1 = y0 + geometry.ReducedHeight();
        for (int p = 0; p < canvas.GetPlanes(); ++p)
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x)
                    if (x < x0 || x >= x1 || y < y0 || y >= y1)
                        canvas.SetPixelGrayRaw(x, y, ThumbnailGeometry::kBackground, p);
        if (contour && *contour) {
            // The filter writes into a copy, as it also receives the canvas as a separate
            // argument.
            CZylImage picture(static_cast<const CZylImage&>(canvas));
            // The context is built from the whole client area, not the smaller thumbnail.
            const CRect client{0, 0, geometry.ClientWidth(), geometry.ClientHeight()};
            auto context = ImageProcExecuteContext::make_partial_context(&client);
            (*contour)(picture, levels, outside, &canvas, &context);
            return picture.GetDib(24);
        }
        return canvas.GetDib(24);
    } catch (const std::bad_alloc&) {
        // Running out of memory looks the same to the caller as an unusable image; other
        // exceptions pass through.
        return {};
    }
}

}  // namespace lumivex::dlg
