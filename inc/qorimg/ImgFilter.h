// The basic filters with small fixed neighbourhoods read straight from the
// image's rows: edge detection by three Laplacians, the neighbourhood mean
// and median of one pixel that the retouch pen takes (raw, less the display
// minimum, or on the 0 .. 255 display scale), the old rectangle unsharp mask,
// median and rank filters, and the bordered work images of the filters and
// of digital development.
//
// Neighbourhood types: 0 the pixel and its four axis neighbours (5
// samples, radius 1), 1 the 3 x 3 block (9, radius 1), 2 the 5 x 5 block
// without its corners (21, radius 2), any other the pixel alone (radius 0).
//
// Edges: rows above the image mirror without repeating the edge (row -k
// reads row k), rows below it repeat the edge (row h - 1 + k reads row
// h - k); a neighbour column k beyond a side reads the column k on the other
// side of the pixel. A row or column that these rules would still take
// outside the image (images of one or two pixels) is clamped into it. Sorts
// are ascending in double precision with NaN last.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <cstdint>
#include <memory>

namespace lumivex {
class ImageProcExecuteContext;
}

// "EdgeFilterType": 0 -1 0 / -1 4 -1 / 0 -1 0; -1 -1 -1 / -1 8 -1 / -1 -1 -1;
// 1 -2 1 / -2 4 -2 / 1 -2 1.
enum class EdgeFilterType : std::int32_t { LAPLACIAN1 = 0, LAPLACIAN2 = 1, LAPLACIAN3 = 2 };

class QORIMG_EXPORT CImgFilter : public CZylImage {
public:
    using CZylImage::CZylImage;
    CImgFilter() = default;
    CImgFilter(const CImgFilter& other) : CZylImage(other, ProgressPtr{}) {}
    CImgFilter& operator=(const CImgFilter& other) = default;
    ~CImgFilter() override = default;

    // 1 for types 0 and 1, 2 for type 2, 0 otherwise.
    static int GetMinMaxR(int type);

    // (weight S + p) / (weight n + 1), S the sum of the pixel p's n
    // neighbours; the plain mean (S + p) / (n + 1) into `plainMean` when
    // given. The pixel itself for another type.
    static float GetMeanRaw(const CZylImage& image, int x, int y, int type, double weight, int plane,
                            double* plainMean = nullptr);
    // The median (the middle of the 5, 9 or 21 sorted samples).
    static float GetMedianRaw(const CZylImage& image, int x, int y, int type, int plane);
    // The sample of that rank (0 the smallest; clamped into the samples).
    static float GetMinMaxRaw(const CZylImage& image, int x, int y, int type, int rank, int plane);
    // |kernel response| + the image's minimum display level of `levelPlane`
    // (0 for a type outside the three).
    static float GetLaplacianRaw(const CZylImage& image, int x, int y, EdgeFilterType type, int plane, int levelPlane);
    // |8 p - the eight neighbours|, neighbours clamped into the image.
    static float HighPassRaw(const CZylImage& image, int x, int y, int plane);

    // The raw results less the plane's minimum display level (the plain
    // mean, when asked for, stays raw). The Laplacian's levels are those of
    // its own plane.
    static float GetMeanGray(const CZylImage& image, int x, int y, int type, double weight, int plane,
                             double* plainMean = nullptr);
    static float GetMedianGray(const CZylImage& image, int x, int y, int type, int plane);
    static float GetLaplacianGray(const CZylImage& image, int x, int y, EdgeFilterType type, int plane);
    // The raw results on the plane's display scale: (raw - minimum) / range
    // x 255.
    static float GetMean256f(const CZylImage& image, int x, int y, int type, double weight, int plane,
                             double* plainMean = nullptr);
    static float GetMedian256f(const CZylImage& image, int x, int y, int type, int plane);
    static float GetLaplacian256f(const CZylImage& image, int x, int y, EdgeFilterType type, int plane);

    // Edge detection over the context's partial rectangle: every plane
    // gets the response on it plus the source's plane-0 minimum display
    // level; records "edge_detection". A type outside the three writes and
    // records nothing.
    void LaplacianFilter(EdgeFilterType type, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                         int showProgress);
    // Over the rectangle (none: the whole image), every plane or one:
    // p + (p - weighted mean) amount where |plain mean / p - 1| >= threshold.
    void UnSharpMask(double amount, int type, double weight, double threshold, CZylImage* source, const CRect* rect,
                     int showProgress);
    void UnSharpMask(double amount, int type, double weight, double threshold, CZylImage* source, int plane,
                     const CRect* rect, int showProgress);
    void MedianFilter(int type, CZylImage* source, const CRect* rect, int showProgress);
    void MinMaxFilter(int type, int rank, CZylImage* source, const CRect* rect, int showProgress);

    // A float image larger by `margin` (0: 2) on every side with this image
    // in the middle; the border mirrors without the edge at the top and
    // left and with it at the bottom and right (clamped into the image).
    // Null without memory.
    std::unique_ptr<CZylImage> MakeFilterWork(int margin, int showProgress) const;
    // The same border for digital development. A colour image (more than
    // two axes, three planes) gets a fourth plane: the mean of its three
    // planes on plane 0's display scale (each mapped to 0 .. 255 through the
    // work image's plane-0 minimum and range, averaged, mapped back), with
    // plane 0's display levels. Any other image keeps its planes.
    std::unique_ptr<CZylImage> MakeDDWork(int margin, int showProgress) const;

protected:
    // Where this image is narrower or lower than the source: the offsets
    // that centre it on the source, dx = (source width - width) / 2 and dy
    // = (source height - height) / 2 (both, in integers); otherwise dx and
    // dy are left as they are. The int is not read.
    void CalcShift(int& dx, int& dy, int unused, const CZylImage* source) const;

private:
    std::unique_ptr<CZylImage> MakeWork(int margin, int showProgress, int caption, bool meanPlane) const;
};
