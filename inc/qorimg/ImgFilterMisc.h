// Defect and noise operations: hot and cool pixels (by a disc median, or on
// raw mosaics by the same-colour neighbours and an area test), the rank
// filter, pixel mapping from a defect map, the guide-error canceller, the
// brightness-dependent and colour noise cuts, background smoothing, user
// kernels, contours, the false-colour correction and non-local-means
// denoising.
//
// Rules all of them share:
// - The object is the destination: the caller gives it the source's width,
//   height and plane count; the operations never size it. A missing or
//   pixel-less source or destination, non-float pixels, or a destination of
//   another width, height or plane count than the source: nothing is written
//   and nothing recorded. A source that is the destination is read from a
//   copy.
// - The processed rectangle is the context's partial rectangle clipped to
//   the image (the whole image without one); right and bottom exclusive.
//   Pixels outside it are not written, except that the colour-filter forms
//   start at the cell origin (even column; even row, or a multiple of 4 for
//   honeycomb), up to one column and three rows before the rectangle.
// - Window blocks mirror rows without repeating the edge row and clamp
//   columns (qorimg/FilterBlock.h); every read stays inside the plane, also
//   on one- and two-pixel images. Sorted windows put NaN after every number.
// - Images whose planes each lie in one block take the compiled pipelines
//   where there is one; they have their own edge rule, so the two paths
//   agree only away from the borders. A pipeline that fails hands its plane
//   to the general path.
// - Parallel loops run the rows of one plane (or one colour site) in a
//   static OpenMP schedule; results do not depend on the thread count.
//   Progress is one step per finished row; ESC does not stop an operation.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include "qorcim/CFAPattern.h"

#include <tuple>
#include <vector>

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgFilterMisc : public CZylImage {
public:
    using CZylImage::CZylImage;
    CImgFilterMisc() = default;
    CImgFilterMisc(const CImgFilterMisc& other) : CZylImage(other, ProgressPtr{}) {}
    CImgFilterMisc& operator=(const CImgFilterMisc& other) = default;
    ~CImgFilterMisc() override = default;

    // --- Hot and cool pixels ("defective_pixel_correction") ---

    // Each pixel p against the median m of the disc of `radius` (half-size
    // max(1, ceil(radius)), the element at index count / 2): it becomes m
    // when m > p (cool) or m < p (hot) and |m / p - 1| (quotient in single
    // precision) exceeds that side's threshold (a fraction). Radius 1 with
    // both sides on takes the 3 x 3 pipeline. Records "radius" when it is
    // not exactly 1 and each enabled threshold in percent. False, with
    // nothing written or recorded, when the source does not match.
    bool NoiseCut(double radius, int bCool, double coolThreshold, int bHot, double hotThreshold, CZylImage* source,
                  lumivex::ImageProcExecuteContext* context, int showProgress);
    // One-plane mosaics only (other plane counts, NONE, GMYC and unknown
    // patterns: nothing written or recorded). Each pixel against the
    // smallest (cool) and largest (hot) of its four same-colour neighbours,
    // confirmed by CompareArea. Bayer patterns on whole-block planes take the
    // pipelines chosen by the settings "CheckCoolSlope" and "QO8Compatible"
    // of "Dialog\NoiseCut" (read at every call, default on); honeycomb
    // positions with even x + y are left as they are. False when nothing was
    // written or recorded.
    bool CFANoiseCut(CFAPattern cfa, int bCool, double coolThreshold, int bHot, double hotThreshold, CZylImage* source,
                     lumivex::ImageProcExecuteContext* context, int showProgress);
    // The area test of plane 0 at (x, y): r = |inner ring mean / outer ring
    // mean - 1|. Hot (hot != 0): 1 when r <= 1 - threshold or r is NaN; cool:
    // 1 when r > threshold. Coordinates outside are reflected about the edge
    // pixel, then clamped into the plane. 0 for a missing image.
    int CompareArea(CZylImage* image, int x, int y, CFAPattern cfa, int hot, double threshold);

    // --- Rank filter ("rank_filter") ---

    // Plane p becomes the value at rank index[p] (0 the smallest) of the disc
    // of radius[p]; a rank below 0 or at or above the disc's count gives 0.
    // All-minimum or all-maximum calls on whole-block planes take the
    // min/max pipelines (disc of ceil(radius), half-sizes up to 10).
    // Records scalars when all three radii and all three ranks are equal,
    // arrays of three otherwise; "index" is rank + 1.
    void MinMaxFilter(const double radius[3], const int index[3], CZylImage* source,
                      lumivex::ImageProcExecuteContext* context, int showProgress);
    // The element count of the disc of `radius` (5 for 1, 13 for 2, 1 for
    // 0.5). Half-sizes are capped at 1024.
    static int GetMinMaxFilterNmax(double radius);

    // --- Pixel mapping ("pixel_mapping", binary: source, then map) ---

    // Where the map (same width and height; a map with fewer planes gives
    // its plane 0 to every plane) is above 0, the pixel becomes the median
    // of itself and its four edge neighbours.
    void PixelMapping(CZylImage* map, CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress);
    // NONE: the form above. Otherwise one-plane mosaics only: a mapped pixel
    // becomes the largest of its four same-colour neighbours (itself not
    // among them); records "cfa".
    void PixelMapping(CZylImage* map, CFAPattern cfa, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                      int showProgress);

    // --- Guide-error canceller ("guide_error_correction") ---

    // (1 - s) v + s c, with c the convolution by the line kernel of half-size
    // max(1, ceil(radius)) turned to `angle` with centre strength
    // `brighter`; records "brighter" as brighter - 1.
    void GuideErrorCanceller(double radius, double angle, double brighter, double strength, CZylImage* source,
                             lumivex::ImageProcExecuteContext* context, int showProgress);

    // --- Noise cuts (no history of their own) ---

    // Blends every pixel toward its blur by the disc mean's centre row,
    // fully where the blur and the Laplacian response (0..255 over the
    // destination's display levels) are at or below `threshold`, less
    // above. A threshold of 255 or more blends fully; a plane of display
    // range 0 keeps its source pixels.
    void NoiseCutWithBrightness(double threshold, double radius, double weight, int laplacian_radius, CZylImage* source,
                                lumivex::ImageProcExecuteContext* context, int showProgress);
    // nBlur = max(1, 2 trunc(radius)), nLap = ceil(radius); the largest of
    // them and laplacian_radius. The outputs may be null.
    static int GetNoiseCutWithBrightness_nR(double radius, int laplacian_radius, int* nBlur, int* nLap);
    // Moves dark pixels of a colour image toward their grey by `strength`
    // where a channel lies below (threshold + margin) on the 0..255 scale.
    // Fewer than three planes: nothing is done.
    void ColorNoiseCut(double threshold, double margin, double strength, CZylImage* source, CRect* rect,
                       int showProgress);
    static int GetColorNoiseCut_nR() { return 1; }

    // --- Background smoothing (recorded by its callers) ---

    // Pixels at or below max[p] take the plane's normalised convolution
    // (kernel type 0: the Gaussian of sigma strength[p]; 1: the disc mean of
    // radius strength[p], half-size max(1, 2 trunc(strength[p])), with
    // `weight` off centre), never above max[p]; the `buffer` (0..255 of the
    // destination's display range) below the limit fades back to the
    // source. Other kernel types change nothing.
    void BkgSmooth(const double max[3], const double buffer[3], int kernelType, const double strength[3], double weight,
                   CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress);

    // --- Custom kernels ("custom_filter") ---

    // Plane p convolved with kernel[p] ((2 radius[p] + 1)^2 values row by
    // row, used as given, not normalised) inside the threshold band; with
    // use_brighter[p] the fraction brighter[p] / 100 (clamped to 0..1) of
    // any darkening is given back. Records the reduced kernels. A negative
    // radius, a missing kernel or one too large to make: nothing is done.
    void Custom(const int radius[3], double* const kernel[3], const int use_dark_threshold[3],
                const double dark_threshold[3], const double dark_buffer[3], const int use_highlight_threshold[3],
                const double highlight_threshold[3], const double highlight_buffer[3], const int use_brighter[3],
                const double brighter[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                int showProgress);
    // One kernel and one setting for every plane; records only the active
    // limits and the brighter value when it is on.
    void Custom(int radius, double* kernel, int use_dark_threshold, double dark_threshold, double dark_buffer,
                int use_highlight_threshold, double highlight_threshold, double highlight_buffer, int use_brighter,
                double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context, int showProgress);
    // The plain convolution over rect (null: the whole image) on the calling
    // thread: no band, no brighter step, no history.
    void Custom(int radius, double* kernel, CZylImage* source, CRect* rect, int showProgress);
    // The kernel with every all-zero outer ring removed (NaN counts as
    // non-zero): its radius and values row by row. A negative radius or a
    // missing kernel gives (0, {}).
    static std::tuple<int, std::vector<double>> ReductionCustomFilter(int radius, const double* kernel);

    // --- Contours ("contour") and false colour ("false_color_correction") ---

    // The display brightness cut into max(2, step) levels; every pixel gets
    // the level changes of its 4 x 4 neighbourhood, 0..4 display ranges
    // above the destination's black point. With procOutsideOfLevel the
    // levels are not clamped to the display range.
    void ContourFilter(int step, int procOutsideOfLevel, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                       int showProgress);
    // Pixels whose G / R and B / R lie strictly within `threshold` (a
    // fraction) of the reference's get the reference's dominant channel
    // replaced by the mean of the other two, blended by `weight`. Fewer than
    // three planes: nothing is done.
    void FalseColorCut(int r, int g, int b, double threshold, double weight, CZylImage* source,
                       lumivex::ImageProcExecuteContext* context, int showProgress);

    // --- Non-local means (recorded by their callers) ---

    // The dark parts (luminance below threshold percent of the display
    // range) denoised with strength `strength` on the 0..1 display scale, the
    // mask softened by a Gaussian of sigma `radius`. showMask writes the
    // softened mask instead (blendMask: 0.6 image + 0.4 mask). Pixels
    // outside rect come back as the source's. The setting "Halide" of
    // "Dialog\NlMeansDenoise" (default on) picks the pipeline for grey
    // images.
    void NlMeansDenoise(double strength, double threshold, double radius, int showMask, int blendMask,
                        CZylImage* source, CRect* rect, int unused);
    // L denoised by non-local means normalised by the trimmed L range, a and
    // b blurred by a Gaussian of sigma ab_blur_radius / 10, in the program's
    // Lab. lab may be null (converted here). An L range that is not above 0
    // skips the L denoise.
    void LabDenoise(double l_blur_radius, double ab_blur_radius, double l_min_trimmed, double l_max_trimmed,
                    CZylImage* source, CZylImage* lab, lumivex::ImageProcExecuteContext* context, int showProgress);
};
