// The blur operations: the weighted disc mean, the mean without edges, the
// disc median and the Gaussian.
//
// Rules all of them share:
// - The object is the destination: the caller gives it the source's size,
//   planes (1 or 3) and display levels; only pixels of the processed
//   rectangle (the context's partial rectangle clipped to the image, else
//   the whole image; right and bottom exclusive) are written, and
//   neighbourhoods still read source pixels outside it. The source is only
//   read; a source that is the destination itself is read from a copy.
// - Per-plane forms take arrays of three (element p serves plane p); the
//   single-value forms fill the arrays and run the per-plane form.
// - The threshold forms blend their filtered value by the dark and
//   highlight band of each plane (qorimg/ThresholdBand.h) and record one
//   history step: per-plane forms every parameter as an array of three
//   (the "use_" flags as booleans), single-value forms doubles without the
//   flags, a pair only when its limit is on. The plain forms record nothing.
// - r = max(1, trunc(radius)) is a plane's integer radius. A source that
//   does not cover the destination, has fewer planes or other than float
//   pixels is refused: nothing written or recorded (0 where a result is
//   returned).
// - The threshold forms of the mean, the mean without edges and the median
//   run the rows of one plane in a static OpenMP loop; the plain forms and
//   the Gaussian's convolution path run on the calling thread. Progress:
//   one step per finished row (the Gaussian's kernel path reports none);
//   ESC does not stop an operation.
// - The operations leave the destination's convolution objects built with
//   their kernels; the extended slot 0 (the mean without edges) keeps its
//   first kernel until ClearFilterProc.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgFilterBlur : public CZylImage {
public:
    static constexpr int FAST_MEAN_R_MIN = 1;
    static constexpr int FAST_MEAN_R_MAX = 50;
    static constexpr int FAST_MEDIAN_R_MIN = 1;
    static constexpr int FAST_MEDIAN_R_MAX = 7;

    using CZylImage::CZylImage;
    CImgFilterBlur() = default;
    CImgFilterBlur(const CImgFilterBlur& other) : CZylImage(other, ProgressPtr{}) {}
    CImgFilterBlur& operator=(const CImgFilterBlur& other) = default;
    ~CImgFilterBlur() override = default;

    // Plain mean: the separable square of 2 trunc(radius) + 1 taps (centre
    // 1, the others `weight`), normalised. 1; 0 for a refused source.
    [[nodiscard]] int MeanFilter(const double radius[3], const double weight[3], CZylImage* source,
                                 lumivex::ImageProcExecuteContext* context, int progress);
    [[nodiscard]] int MeanFilter(double radius, double weight, CZylImage* source,
                                 lumivex::ImageProcExecuteContext* context, int progress);
    // Whether the threshold mean's window of `radius` fits a width x height
    // image (2 r + 1 below both), the rule its refusal below follows.
    static bool MeanWindowFits(double radius, int width, int height) noexcept;
    // Threshold mean ("mean_filter"): the full disc of `radius` with the
    // window block. 0 with nothing written or recorded when 2 r + 1 reaches
    // the width or the height for any plane (checked before any pixel).
    [[nodiscard]] int MeanFilter(const double radius[3], const double weight[3], const int useDark[3],
                                 const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                                 const double highlightThreshold[3], const double highlightBuffer[3], CZylImage* source,
                                 lumivex::ImageProcExecuteContext* context, int progress);
    [[nodiscard]] int MeanFilter(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                                 int useHighlight, double highlightThreshold, double highlightBuffer, CZylImage* source,
                                 lumivex::ImageProcExecuteContext* context, int progress);

    // The mean pulled back toward the source by the squared edge response
    // (a Laplacian by the convolution engine, over the destination's display
    // range, clamped to [0, 1]); a plane of display range 0 keeps the source.
    void MeanWithoutEdgeFilter(const double radius[3], const double weight[3], CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress);
    void MeanWithoutEdgeFilter(double radius, double weight, CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress);
    void MeanWithoutEdgeFilter(const double radius[3], const double weight[3], const int useDark[3],
                               const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                               const double highlightThreshold[3], const double highlightBuffer[3], CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress);
    void MeanWithoutEdgeFilter(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                               int useHighlight, double highlightThreshold, double highlightBuffer, CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress);

    // The Gaussian of sigma `radius`, the image mirrored at its four edges
    // (-1 reads 1). Planes that each lie in one block go to the separable
    // kernels (for the threshold form when the rectangle is at least
    // 64 x 32), otherwise, or when a kernel fails, to rows computed as the
    // kernels compute them: the same pixels, edges included, whichever path
    // runs, so a step replays as it ran.
    void GaussianFilter(const double radius[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                        int progress);
    void GaussianFilter(double radius, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    void GaussianFilter(const double radius[3], const int useDark[3], const double darkThreshold[3],
                        const double darkBuffer[3], const int useHighlight[3], const double highlightThreshold[3],
                        const double highlightBuffer[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                        int progress);
    // 1; 0 (nothing written or recorded) for a refused source.
    int GaussianFilter(double radius, int useDark, double darkThreshold, double darkBuffer, int useHighlight,
                       double highlightThreshold, double highlightBuffer, CZylImage* source,
                       lumivex::ImageProcExecuteContext* context, int progress);

    // The median over the disc dx^2 + dy^2 <= radius^2; offsets outside the
    // image are left out; the value at index n / 2 of the n sorted samples
    // (NaN after every number).
    void MedianFilter(const double radius[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                      int progress);
    void MedianFilter(double radius, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    void MedianFilter(const double radius[3], const int useDark[3], const double darkThreshold[3],
                      const double darkBuffer[3], const int useHighlight[3], const double highlightThreshold[3],
                      const double highlightBuffer[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                      int progress);
    void MedianFilter(double radius, int useDark, double darkThreshold, double darkBuffer, int useHighlight,
                      double highlightThreshold, double highlightBuffer, CZylImage* source,
                      lumivex::ImageProcExecuteContext* context, int progress);
};
