// The plane helpers of CimTypedKernels.h with the largest number of elements
// per pipeline call as a parameter (tests use small limits to reach the
// band splitting).
#pragma once

// Not part of qorcim's interface: exported (QORCIM_EXPORT) only because the
// tests drive these internals directly, and a test reaches only what the
// library exports.
#include "qorcim/Export.h"

#include "qorcim/TypedKernels.h"

#include <cstdint>

namespace lumivex::kernels::cim::detail {

// Halide buffers count extents and strides in 32 bits: every extent x stride
// and the product of the extents stay below 2^31.
constexpr int64_t kMaxKernelElements = INT32_MAX;

QORCIM_EXPORT int PlaneMinMax(const ConstPlane& plane, double* minimum, double* maximum, int64_t maxElements);
QORCIM_EXPORT int PlaneMinMaxMean(const ConstPlane& plane, double* minimum, double* maximum, double* mean,
                                  int64_t maxElements);
QORCIM_EXPORT int PlaneAverage(const ConstPlane& plane, double* mean, int64_t maxElements);
QORCIM_EXPORT int PlaneDeviation(const ConstPlane& plane, double average, double* deviation, int64_t maxElements);
QORCIM_EXPORT int PlaneHistogram(const ConstPlane& plane, double fMin, double fMax, int32_t nBins, bool inverse,
                                 int32_t* counts, int64_t maxElements);
QORCIM_EXPORT int FillPlane(const MutablePlane& plane, double value, int64_t maxElements);
QORCIM_EXPORT int NormalizeMapping(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero,
                                   double minimum, double maximum, int64_t maxElements);
QORCIM_EXPORT int ShiftClamp(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double shift,
                             int64_t maxElements);
QORCIM_EXPORT int StaticCast(const ConstPlane& in, const MutablePlane& out, int64_t maxElements);

}  // namespace lumivex::kernels::cim::detail
