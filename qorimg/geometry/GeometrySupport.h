// What the geometric operations share: the choice of path, the canvas
// change, the history setting and head reset, pinned source rows, and the
// whole-plane bindings to the geometry kernels.
#pragma once

#include "qorcim/PlateSolution.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <initializer_list>
#include <memory>
#include <vector>

namespace lumivex {
class ImageHistoryNode;
}

namespace lumivex::img::geometry {

// Both images hold pixels and keep every plane in one block.
bool WholePlanes(const CZylImage* a, const CZylImage* b);

// The destination's size change with a sink on its progress window captioned
// "サイズ変更処理中..." when `progress` is set.
bool ChangeCanvas(CZylImage& dst, int width, int height, int progress);

// "Simplify" of section "History"; on when missing.
bool ReadSimplify();

// Makes the node the head of the image's history (nothing without one).
void ResetHead(CZylImage& image, const std::shared_ptr<lumivex::ImageHistoryNode>& node);

// The plate solution of the source's header, moved with the pixels into the
// destination's: its pixel (x, y) shows the source at m (x, y) + t in image
// coordinates (line 0 first). Called once the pixels have moved, so that a
// failed move leaves the cards as they were.
void FollowPixels(CZylImage& dst, const CZylImage& src, const lumivex::wcs::PixelMap& map, const char* operation);
lumivex::wcs::PixelMap Map(double m00, double m01, double m10, double m11, double tx, double ty);
// Where CZylImage's shifted, turned and scaled reads of `source` take
// destination pixel (x, y) from: shift (dx, dy), a turn by `rotate` degrees
// and the scale about the standard centre (use_center) or the middle.
lumivex::wcs::PixelMap PlacedRead(const CZylImage& source, double dx, double dy, double rotate, double scale,
                                  int use_center);
// The destination of a composite takes the plate solution of the first of
// the placed sources that has one, moved by its placement; with none the
// destination's solution goes, for no source of its pixels has one.
struct Placed {
    const CZylImage* source;
    lumivex::wcs::PixelMap map;
};
void FollowFirstSolved(CZylImage& dst, std::initializer_list<Placed> sources, const char* operation);
// For moves that no solution can follow: the destination's solution goes,
// with a HISTORY card that gives the reason.
void DropSolution(CZylImage& dst, const CZylImage& src, const char* operation, const char* reason);
// Whether the operation that made `result` from `source` moved the source's
// plate solution (a source without one tells nothing).
bool SolutionMoved(const CZylImage& result, const CZylImage& source);
// After a blend that gave part of the result back the source's pixels, in
// their places: when the operation had moved the solution, the result holds
// pixels of two placements that no one solution describes, and it goes.
void DropPartlyMovedSolution(CZylImage& result, const CZylImage& source);
// The same for a mosaic's pattern: a blend that holds samples of the moved
// pattern and of the source's forms no one pattern (see FollowMosaic); one
// that gave back the source's pixels only (`unmoved`) has the source's.
void DropPartlyMovedMosaic(CZylImage& result, const CZylImage& source, bool unmoved);

// The colour-filter pattern of a one-plane mosaic, moved with its samples
// into the destination: the header's pattern, its shooting gains and every
// card that states a pattern (see qorcim/CfaMove.h). A map that is no move
// by whole pixels resamples the mosaic, which is then left as it is. A move
// in pieces (a roll) lists each piece; when the moved samples form no one
// pattern the destination is no longer a mosaic: its flags, its pattern and
// the pattern cards go, with a HISTORY card that says so. Called once the
// pixels have moved.
void FollowMosaic(CZylImage& dst, const CZylImage& src, std::initializer_list<lumivex::wcs::PixelMap> pieces,
                  const char* operation);
inline void FollowMosaic(CZylImage& dst, const CZylImage& src, const lumivex::wcs::PixelMap& map,
                         const char* operation) {
    FollowMosaic(dst, src, {map}, operation);
}

// Read-only rows of one image pinned until the object ends; repeated requests
// for the same row give the same address.
class PinnedRows {
public:
    explicit PinnedRows(const CZylImage* image) : image_(image) {}
    const float* Row(int y, int plane);

private:
    struct Entry {
        int y, plane;
        const float* row;
        std::unique_ptr<CVmImage::AutoReleaseHandle> pin;
    };
    const CZylImage* image_;
    std::vector<Entry> rows_;
};

// --- Whole-plane bindings (planes contiguous, line after line) ---
// Each returns false when its kernel did not run; the caller then takes its
// line path, which computes the same rule.

// dst(x, y) = src(x + left, y + top) over the whole dst.
bool CopyRectPlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, int left, int top);
// dst(x, y) = src(x - x0 + shiftX, y - y0 + shiftY) for x0 <= x < x1,
// y0 <= y < y1, fill elsewhere.
bool PasteWithFillPlane(const float* src, int srcWidth, int srcHeight, float* dst, int width, int height, float fill,
                        int x0, int x1, int y0, int y1, int shiftX, int shiftY);
// The source resampled to width x height by the method.
bool ResolutionPlane(CInterp::Method method, const float* src, int srcWidth, int srcHeight, float* dst, int width,
                     int height);

}  // namespace lumivex::img::geometry
