// The sharpening operations: the unsharp mask, the sharpening kernel, edge
// sharpening and the six-band unsharp mask.
//
// The frame is that of the blur operations (qorimg/ImgFilterBlur.h): the
// object is the destination, the rectangle is the context's partial
// rectangle or the whole image, per-plane forms take arrays of three, a
// source that is the destination is read from a copy, a refused source
// writes and records nothing.
//
// The threshold forms share one rule per plane: with the band of the
// source's display levels (qorimg/ThresholdBand.h) and b = brighter clamped
// to [0, 100] / 100, a pixel m outside the floor and the ceiling keeps its
// value; otherwise the filtered F is first raised to F + (m - F) b where
// use brighter is on and F < m, then taken between the thresholds and
// blended (1 - J) m + J F in the buffer zones. The unsharp mask carries J in
// its weight instead. They record "unsharp_masking", "sharp_filter",
// "sharp_edge_filter" and "multiband_sharp" (per-plane forms: every key as
// an array of three, "use_" keys as booleans; single-value forms: doubles,
// the threshold pairs and "brighter" only when on); the plain unsharp mask
// records "radius", "weight" and "threshold"; the plain sharpening kernels
// record nothing. The threshold forms run the rows of a plane in a static
// OpenMP loop; the plain forms on the calling thread.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

namespace lumivex {
class ImageProcExecuteContext;
}

class QORIMG_EXPORT CImgFilterSharp : public CZylImage {
public:
    using CZylImage::CZylImage;
    CImgFilterSharp() = default;
    CImgFilterSharp(const CImgFilterSharp& other) : CZylImage(other, ProgressPtr{}) {}
    CImgFilterSharp& operator=(const CImgFilterSharp& other) = default;
    ~CImgFilterSharp() override = default;

    // m + w (m - B), B the Gaussian blur of sigma `radius` by the
    // destination's convolution objects (rebuilt for every plane).
    void UnSharpMask(const double radius[3], const double weight[3], const int useDark[3],
                     const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                     const double highlightThreshold[3], const double highlightBuffer[3], const int useBrighter[3],
                     const double brighter[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                     int progress);
    void UnSharpMask(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                     int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
                     double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    // Plain: a pixel whose |B / m - 1| is at least `threshold` becomes
    // m + (m - B) weight (in double), others keep their value.
    void UnSharpMask(const double radius[3], const double weight[3], const double threshold[3], CZylImage* source,
                     lumivex::ImageProcExecuteContext* context, int progress);
    void UnSharpMask(double radius, double weight, double threshold, CZylImage* source,
                     lumivex::ImageProcExecuteContext* context, int progress);

    // The source convolved with the sharpening kernel of disc radius r =
    // max(1, trunc(radius)) by the window block.
    void SharpFilter(const double radius[3], const double weight[3], const int useDark[3],
                     const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                     const double highlightThreshold[3], const double highlightBuffer[3], const int useBrighter[3],
                     const double brighter[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                     int progress);
    void SharpFilter(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                     int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
                     double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    void SharpFilter(const double radius[3], const double weight[3], CZylImage* source,
                     lumivex::ImageProcExecuteContext* context, int progress);
    void SharpFilter(double radius, double weight, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                     int progress);

    // (1 - k) m + k s, s the sharpened value, k the squared Laplacian
    // response over the destination's display range clamped to [0, 1]; a
    // plane of display range 0 keeps the source.
    void SharpEdgeFilter(const double radius[3], const double weight[3], const int useDark[3],
                         const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                         const double highlightThreshold[3], const double highlightBuffer[3], const int useBrighter[3],
                         const double brighter[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                         int progress);
    void SharpEdgeFilter(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                         int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
                         double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    void SharpEdgeFilter(const double radius[3], const double weight[3], CZylImage* source,
                         lumivex::ImageProcExecuteContext* context, int progress);
    void SharpEdgeFilter(double radius, double weight, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                         int progress);

    // The mean of six unsharp masks (bands with a weight not above 0 count
    // as the source; always divided by 6), then the threshold rule. The
    // band kernels live in the destination's six extended convolution
    // objects, built only while empty: a second call with other radii and
    // no ClearFilterProc in between uses the first kernels. Planes that lie
    // in one block go to the six-band kernel; other planes (and a plane
    // whose kernel fails) have the bands computed as the kernel computes
    // them, edges mirrored: the same pixels whichever path runs.
    void SubBandUnSharpMask(const double radius1[3], const double weight1[3], const double radius2[3],
                            const double weight2[3], const double radius3[3], const double weight3[3],
                            const double radius4[3], const double weight4[3], const double radius5[3],
                            const double weight5[3], const double radius6[3], const double weight6[3],
                            const int useDark[3], const double darkThreshold[3], const double darkBuffer[3],
                            const int useHighlight[3], const double highlightThreshold[3],
                            const double highlightBuffer[3], const int useBrighter[3], const double brighter[3],
                            CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    void SubBandUnSharpMask(double radius1, double weight1, double radius2, double weight2, double radius3,
                            double weight3, double radius4, double weight4, double radius5, double weight5,
                            double radius6, double weight6, int useDark, double darkThreshold, double darkBuffer,
                            int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
                            double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                            int progress);
};
