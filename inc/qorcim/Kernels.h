// Byte kernels of the image class library: block copy and byte-order reversal.
//
// Two levels:
// - the pipelines themselves (`copy_uint8`, `reverse_byte_order_uint16/32/64`),
//   called through qorcim's dispatchers with Halide buffer descriptors; they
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

// reversed(i) = input(i XOR (G - 1)) with G = 2, 4 or 8: the bytes of every
// G-byte group (groups start at index 0) in reverse order. Both are
// one-dimensional uint8 buffers; `input` must cover the output's range
// rounded out to whole groups and must not share memory with `reversed`.
// The pipelines' vector loads can reach up to G - 1 bytes before and after
// the input's range, so the memory around it must be readable; callers with
// plain memory (which may border an unmapped page) use ReverseByteOrder.
QORCIM_EXPORT int reverse_byte_order_uint16(halide_buffer_t* input, halide_buffer_t* reversed);
QORCIM_EXPORT int reverse_byte_order_uint32(halide_buffer_t* input, halide_buffer_t* reversed);
QORCIM_EXPORT int reverse_byte_order_uint64(halide_buffer_t* input, halide_buffer_t* reversed);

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
