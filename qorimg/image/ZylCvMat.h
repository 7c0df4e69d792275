// The processing image as OpenCV matrices (blue, green, red channel order),
// for the filters of this library that run on OpenCV. They live here rather
// than in the public headers so that no user of the library needs OpenCV.
#pragma once

#include "qorimg/Export.h"

#include <opencv2/core.hpp>

class CZylImage;

namespace lumivex::img {

// (v - min) / range x 255 clamped and truncated; CV_8UC1 or CV_8UC3.
QORIMG_EXPORT cv::Mat ToCvMat8U(const CZylImage& image);
// (v - min) / range, not clamped; CV_32FC1 or CV_32FC3.
QORIMG_EXPORT cv::Mat ToCvMat32F(const CZylImage& image);
// Writes the matrix into target through the level windows of `levels`.
// Nothing for a null target, a matrix larger than it, another element type,
// or a channel count other than the target's planes.
QORIMG_EXPORT void FromCvMat8U(const CZylImage& levels, const cv::Mat& matrix, CZylImage* target);
QORIMG_EXPORT void FromCvMat32F(const CZylImage& levels, const cv::Mat& matrix, CZylImage* target);

}  // namespace lumivex::img
