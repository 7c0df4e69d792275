// Automatic choice of a sky (background) rectangle: a square block no
// brighter and no noisier than the typical block of the image, away from
// the image's edges and its centre. Many small blocks first give the median
// block mean and deviation; then blocks of 128, 64, 32 and 16 pixels are
// searched for the first that is at most both.
//
// A block's mean is the mean over the image's planes of the planes' means
// over the block; its deviation is the mean over the planes of the noise
// about the plane fitted to the block (least squares, the residual sum of
// squares over n - 3): the sky's slope is not noise, and so measured every
// block size estimates the same noise on the same sky.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <vector>

// One candidate block: its top-left point, its size (both sides the block
// size), and the block's mean and deviation once measured.
class QORIMG_EXPORT CSelectRegionItem {
public:
    CSelectRegionItem() = default;
    CSelectRegionItem(CPoint point, CSize size) : m_Point(point), m_Size(size) {}
    virtual ~CSelectRegionItem() = default;
    CSelectRegionItem(const CSelectRegionItem&) = default;
    CSelectRegionItem& operator=(const CSelectRegionItem&) = default;

    CPoint m_Point{};
    CSize m_Size{};
    double m_dMean = 0.0;
    double m_dStddev = 0.0;
};

class QORIMG_EXPORT CImgSkySelect : public CZylImage {
public:
    CImgSkySelect() = default;
    CImgSkySelect(const CImgSkySelect& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgSkySelect() override = default;
    CImgSkySelect& operator=(const CImgSkySelect& other) = default;

    // Search area: the image without its outer eighths; excluded: the
    // central quarter of each axis. 8 x 8 blocks give the medians, then
    // block sizes 128, 64, 32, 16 are tried in turn: 1 with the rectangle
    // written, else 0 (rect untouched).
    [[nodiscard]] int AutoSelect(CRect* rect, int progress) { return AutoSelect(*this, rect, progress); }
    // The first block in grid order (rows from the top, each from the left;
    // grid pitch size x max(1, max(W, H) / 2048)) whose mean is at most
    // `maxMean` and whose deviation at most `maxStddev`: 1 with `rect`
    // written, else 0.
    [[nodiscard]] int Do(int size, CRect* area, CRect* exclude, double maxStddev, double maxMean, CRect* rect,
                         int progress) {
        return Do(*this, size, area, exclude, maxStddev, maxMean, rect, progress);
    }
    // The median (upper middle) block deviation and mean over a grid of
    // pitch size x 2 (x 2 max(W, H) / 2048 on images of 4096 and more): 1,
    // or 0 with the outputs untouched when no block fits.
    int CalcStddevMedian(int size, CRect* area, CRect* exclude, double* stddev, double* mean, int progress) {
        return CalcStddevMedian(*this, size, area, exclude, stddev, mean, progress);
    }

    [[nodiscard]] static int AutoSelect(CZylImage& image, CRect* rect, int progress);
    [[nodiscard]] static int Do(CZylImage& image, int size, CRect* area, CRect* exclude, double maxStddev,
                                double maxMean, CRect* rect, int progress);
    static int CalcStddevMedian(CZylImage& image, int size, CRect* area, CRect* exclude, double* stddev, double* mean,
                                int progress);
    // Blocks of `size` with top-left corners on a grid of pitch size x step
    // from the area's top-left corner, each fitting with room to spare
    // (corner + pitch below the area's far edge); a corner inside the
    // excluded area (half-open) is skipped, so a block may still overlap it.
    // Returns the number placed.
    static int PrepareRegion(int size, const CRect* area, const CRect* exclude, unsigned step,
                             std::vector<CSelectRegionItem>& items);
};
