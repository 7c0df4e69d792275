// The statistics routines behind CImage's statistics, for the image class
// library's own use (the pixel-type conversions call the min/max ones).
//
// Two families with the same arguments and the same answers:
// - Mem*: planes that lie whole in memory, each handed to one typed kernel.
//   They give their default result for an image without a pixel store or
//   under allocation policy 0. A plane that is not held in one block, or
//   that a kernel refuses, is measured line by line instead.
// - Vm*: line by line through the block memory, under every policy; the
//   sums and extremes in parallel (one OpenMP region per plane), histograms,
//   the mode and fills serially. A line that cannot be had raises
//   lumivex::CVmMemoryAllocationError (also out of a parallel region).
//
// Plane selection as in CImage (negative: all planes). Pixel counts are
// 64-bit; an empty selection gives an average and a deviation of 0. Bounds
// of the raw histograms are stored values.
#pragma once

// Not part of qorcim's interface: exported (QORCIM_EXPORT) only because the
// tests drive these internals directly, and a test reaches only what the
// library exports.
#include "qorcim/Export.h"

#include "qorcim/Image.h"

#include <tuple>
#include <vector>

// Defaults without a pixel store or for an unknown pixel type: (0, 0).
QORCIM_EXPORT std::tuple<double, double> MemGetMinMaxRaw(const CImage& image, int plane);
// Average: sum over planes of (plane mean / planes). Defaults: (0, 0, 0).
QORCIM_EXPORT std::tuple<double, double, double> MemGetMinMaxAvrRaw(const CImage& image, int plane);
QORCIM_EXPORT double MemGetAverageRaw(const CImage& image, int plane);
QORCIM_EXPORT double MemGetStdDevRaw(const CImage& image, int plane, double mean);
// `bins` zeros without a store; a negative count throws std::length_error.
QORCIM_EXPORT std::vector<int> MemHistogramRaw(const CImage& image, int plane, double lower, double upper, int bins);
// False without a store, for an unknown type, or when a plane cannot be
// brought into memory (earlier planes stay filled).
QORCIM_EXPORT bool MemFill(CImage& image, int plane, double value);

// Defaults without a pixel store or for an unknown pixel type: (0, 0).
QORCIM_EXPORT std::tuple<double, double> VmGetMinMaxRaw(const CImage& image, int plane);
// Average: total / pixel count. Defaults: (1.7976931348623157e308,
// -1.7976931348623157e308, 0).
QORCIM_EXPORT std::tuple<double, double, double> VmGetMinMaxAvrRaw(const CImage& image, int plane);
QORCIM_EXPORT double VmGetAverageRaw(const CImage& image, int plane);
QORCIM_EXPORT double VmGetStdDevRaw(const CImage& image, int plane, double mean);
// Physical extremes; (1.7976931348623157e308, -1.7976931348623157e308) when
// no comparable pixel was seen.
QORCIM_EXPORT std::tuple<double, double> VmGetMinMax(const CImage& image, int plane);
// Physical minimum, maximum and mode (CImage::GetMinMaxMode).
QORCIM_EXPORT std::tuple<double, double, double> VmGetMinMaxMode(const CImage& image, int plane, int coarseBins,
                                                                 int fineBins);
// Throws lumivex::CVmMemoryAllocationError without a pixel store.
QORCIM_EXPORT std::vector<int> VmHistogramRaw(const CImage& image, int plane, double lower, double upper, int bins);
// False for an unknown type or without a store; a line that cannot be had
// raises lumivex::CVmMemoryAllocationError.
QORCIM_EXPORT bool VmFill(CImage& image, int plane, double value);
