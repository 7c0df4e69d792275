// Byte kernels of the image class library: block copy and byte-order reversal.
//
// Two levels:
// - the pipelines themselves (`copy_uint8`, `reverse_byte_order_uint16/32/64`),
//   whose dispatchers qorcim exports, with Halide buffer descriptors; they
//   return 0 or the runtime's negative error code and write nothing on error;
// - plain-memory helpers (`CopyBytes2D`, `ReverseByteOrder`) that split any
//   size into pieces the pipelines accept and finish the work with a plain
//   loop when a pipeline refuses, so that the result is always complete.
#pragma once

#include "qorcim/Export.h"

#include <cstdint>

struct halide_buffer_t;

namespace lumivex::kernels {

// output(x, y) = input(x, y) over the region of `output`, which `input` must
// cover. Both are two-dimensional uint8 buffers with stride 1 in x.
QORCIM_EXPORT int copy_uint8(halide_buffer_t* input, halide_buffer_t* output);

// reversed(i) = input(i) with the bytes of the element in reverse order, for
// elements of 16, 32 or 64 bits: both are one-dimensional buffers of uint16,
// uint32 or uint64 (the pipeline's element) with stride 1, `input` must
// cover the output's range and must not share memory with `reversed`.
// Every load stays inside the input's range and every store inside the
// output's, so memory around them may be unmapped. Callers with plain
// memory use ReverseByteOrder.
int reverse_byte_order_uint16(halide_buffer_t* input, halide_buffer_t* reversed);
int reverse_byte_order_uint32(halide_buffer_t* input, halide_buffer_t* reversed);
int reverse_byte_order_uint64(halide_buffer_t* input, halide_buffer_t* reversed);

// Copies `lines` lines of `bytesPerLine` bytes from `src` to `dst` (lines
// contiguous in both, the two ranges disjoint). Blocks beyond the pipeline's
// 32-bit limits are copied in several calls. When a call fails, its part is
// copied with memcpy.
// Returns 0 when the pipeline copied everything, else the first error code it
// returned (the copy is complete all the same). Negative sizes copy nothing
// and return halide_error_code_buffer_extents_negative, null pointers
// halide_error_code_host_is_null.
QORCIM_EXPORT int CopyBytes2D(const uint8_t* src, uint8_t* dst, int64_t bytesPerLine, int64_t lines);

// Reverses the byte order of each `groupBytes`-byte value (2, 4 or 8) of
// `src` into `dst`; `src` == `dst` works in place, other overlaps are not
// allowed. Bytes after the last whole group are copied unchanged.
// Returns 0 unless a pipeline call failed, else the first error code it
// returned (a plain loop then did that part). A `groupBytes` other than 2, 4
// or 8, a negative size or a null pointer does nothing and returns
// halide_error_code_generic_error, halide_error_code_buffer_extents_negative
// or halide_error_code_host_is_null.
QORCIM_EXPORT int ReverseByteOrder(const void* src, void* dst, int64_t bytes, int groupBytes);

}  // namespace lumivex::kernels
