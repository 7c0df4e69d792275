// The non-local-means engines behind CImgFilterMisc's denoising. The own
// ones take exactly the area (padded by reflection) and report one progress
// step per row to `progress`; the pipeline ones take the whole plane and the
// area's rectangle in it. They work on OpenCV matrices, which stay out of
// the library's public headers.
#pragma once

#include "qorimg/Export.h"

#include <opencv2/core.hpp>

class CZylImage;

namespace lumivex::img::filter {

QORIMG_EXPORT cv::Mat fastNlMeansDenoising32F(CZylImage& progress, const cv::Mat& src, float h, int searchWindowSize,
                                              int templateWindowSize);
QORIMG_EXPORT cv::Mat fastNlMeansDenoisingColored32F(CZylImage& progress, const cv::Mat& src, float h, float hColor,
                                                     int searchWindowSize, int templateWindowSize);
QORIMG_EXPORT cv::Mat fastNlMeansDenoising32FHalide(CZylImage& progress, const cv::Mat& plane, int x, int y, int width,
                                                    int height, float h, int searchWindowSize, int templateWindowSize);
QORIMG_EXPORT cv::Mat fastNlMeansDenoising32FHalideWithNormalize(CZylImage& progress, CZylImage* image, int x, int y,
                                                                 int width, int height, float fMin, float fRange,
                                                                 float h, int searchWindowSize, int templateWindowSize);

}  // namespace lumivex::img::filter
