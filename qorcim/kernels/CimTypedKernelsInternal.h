// The plane helpers of CimTypedKernels.h with the largest number of elements
// per pipeline call as a parameter (tests use small limits to reach the
// band splitting).
#pragma once

#include "qorcim/TypedKernels.h"

#include <cstdint>

namespace lumivex::kernels::cim::detail {

// Halide buffers count extents and strides in 32 bits: every extent x stride
// and the product of the extents stay below 2^31.
constexpr int64_t kMaxKernelElements = INT32_MAX;

int PlaneMinMax(const ConstPlane& plane, double* minimum, double* maximum, int64_t maxElements);
int PlaneMinMaxMean(const ConstPlane& plane, double* minimum, double* maximum, double* mean, int64_t maxElements);
int PlaneAverage(const ConstPlane& plane, double* mean, int64_t maxElements);
int PlaneDeviation(const ConstPlane& plane, double average, double* deviation, int64_t maxElements);
int PlaneHistogram(const ConstPlane& plane, double fMin, double fMax, int32_t nBins, bool inverse, int32_t* counts,
                   int64_t maxElements);
int FillPlane(const MutablePlane& plane, double value, int64_t maxElements);
int NormalizeMapping(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double minimum,
                     double maximum, int64_t maxElements);
int ShiftClamp(const ConstPlane& in, const MutablePlane& out, double bscale, double bzero, double shift,
               int64_t maxElements);
int StaticCast(const ConstPlane& in, const MutablePlane& out, int64_t maxElements);

}  // namespace lumivex::kernels::cim::detail
