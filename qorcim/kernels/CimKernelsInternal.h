// The splitting behind CopyBytes2D and ReverseByteOrder, with the largest
// number of bytes per pipeline call and the pipeline as parameters (tests use
// small limits and pipelines that check or fail).
#pragma once

// Not part of qorcim's interface: exported (QORCIM_EXPORT) only because the
// tests drive these internals directly, and a test reaches only what the
// library exports.
#include "qorcim/Export.h"

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels::detail {

// Buffers of the pipelines count extents and strides in 32 bits: every
// extent x stride and the product of the extents stay below 2^31.
constexpr int64_t kMaxKernelBytes = INT32_MAX;

using ByteKernel = int (*)(halide_buffer_t* input, halide_buffer_t* output);

// `copy` has the arguments of copy_uint8, `reverse` those of the
// reverse_byte_order pipeline for groupBytes.
QORCIM_EXPORT int CopyBytes2D(const uint8_t* src, uint8_t* dst, int64_t bytesPerLine, int64_t lines,
                              int64_t maxCallBytes, ByteKernel copy);
QORCIM_EXPORT int ReverseByteOrder(const void* src, void* dst, int64_t bytes, int groupBytes, int64_t maxCallBytes,
                                   ByteKernel reverse);

}  // namespace lumivex::kernels::detail
