// The plain-memory helpers over qorcim's byte kernels (the pipelines are
// their dispatchers).
#include "qorcim/Kernels.h"

#include "CimKernelsInternal.h"

#include <HalideBuffer.h>
#include <HalideRuntime.h>

#include <algorithm>
#include <cstring>

#include "qorcim_pipelines.h"

namespace lumivex::kernels {

namespace {

void KeepFirstError(int& first, int rc) {
    if (first == 0) first = rc;
}

template <typename U>
void ReverseGroups(const uint8_t* src, uint8_t* dst, int64_t groups) {
    for (int64_t k = 0; k < groups; ++k) {
        U v;
        std::memcpy(&v, src + k * int64_t{sizeof(U)}, sizeof(U));
        if constexpr (sizeof(U) == 2) v = __builtin_bswap16(v);
        if constexpr (sizeof(U) == 4) v = __builtin_bswap32(v);
        if constexpr (sizeof(U) == 8) v = __builtin_bswap64(v);
        std::memcpy(dst + k * int64_t{sizeof(U)}, &v, sizeof(U));
    }
}

// The plain loop that stands in for the pipeline (also in place).
void ReverseGroupsLoop(const uint8_t* src, uint8_t* dst, int64_t bytes, int groupBytes) {
    switch (groupBytes) {
        case 2: ReverseGroups<uint16_t>(src, dst, bytes / 2); break;
        case 4: ReverseGroups<uint32_t>(src, dst, bytes / 4); break;
        default: ReverseGroups<uint64_t>(src, dst, bytes / 8); break;
    }
}

// The pipeline over `bytes` bytes of `src` and `dst` as one-dimensional
// buffers of U, the pipeline's element.
template <typename U>
int ReverseElements(detail::ByteKernel kernel, const uint8_t* src, uint8_t* dst, int64_t bytes) {
    Halide::Runtime::Buffer<U> in(reinterpret_cast<U*>(const_cast<uint8_t*>(src)), int(bytes / int64_t{sizeof(U)}));
    Halide::Runtime::Buffer<U> out(reinterpret_cast<U*>(dst), int(bytes / int64_t{sizeof(U)}));
    return kernel(in.raw_buffer(), out.raw_buffer());
}

int ReverseByKernel(detail::ByteKernel kernel, const uint8_t* src, uint8_t* dst, int64_t bytes, int groupBytes) {
    switch (groupBytes) {
        case 2: return ReverseElements<uint16_t>(kernel, src, dst, bytes);
        case 4: return ReverseElements<uint32_t>(kernel, src, dst, bytes);
        default: return ReverseElements<uint64_t>(kernel, src, dst, bytes);
    }
}

detail::ByteKernel ReverseKernel(int groupBytes) {
    switch (groupBytes) {
        case 2: return &reverse_byte_order_uint16;
        case 4: return &reverse_byte_order_uint32;
        default: return &reverse_byte_order_uint64;
    }
}

}  // namespace

namespace detail {

int CopyBytes2D(const uint8_t* src, uint8_t* dst, int64_t bytesPerLine, int64_t lines, int64_t maxCallBytes,
                ByteKernel copyKernel) {
    if (bytesPerLine < 0 || lines < 0) return halide_error_code_buffer_extents_negative;
    if (bytesPerLine == 0 || lines == 0) return 0;
    if (!src || !dst) return halide_error_code_host_is_null;
    maxCallBytes = std::max<int64_t>(maxCallBytes, 1);
    int64_t total = 0;
    if (__builtin_mul_overflow(bytesPerLine, lines, &total)) return halide_error_code_buffer_extents_too_large;

    int first = 0;
    auto copy = [&](int64_t offset, int64_t width, int64_t height) {
        Halide::Runtime::Buffer<uint8_t> in(const_cast<uint8_t*>(src + offset), int(width), int(height));
        Halide::Runtime::Buffer<uint8_t> out(dst + offset, int(width), int(height));
        const int rc = copyKernel(in.raw_buffer(), out.raw_buffer());
        if (rc != 0) {
            KeepFirstError(first, rc);
            std::memcpy(dst + offset, src + offset, size_t(width * height));
        }
    };
    if (bytesPerLine <= maxCallBytes) {
        // Whole lines, as many per call as the limit allows.
        const int64_t linesPerCall = maxCallBytes / bytesPerLine;
        for (int64_t y = 0; y < lines; y += linesPerCall) {
            copy(y * bytesPerLine, bytesPerLine, std::min(linesPerCall, lines - y));
        }
    } else {
        // Lines too long for one call: the lines are contiguous, so the block
        // is one run of bytes, copied in single-line pieces.
        for (int64_t off = 0; off < total; off += maxCallBytes) {
            copy(off, std::min(maxCallBytes, total - off), 1);
        }
    }
    return first;
}

int ReverseByteOrder(const void* src, void* dst, int64_t bytes, int groupBytes, int64_t maxCallBytes,
                     ByteKernel reverseKernel) {
    if (groupBytes != 2 && groupBytes != 4 && groupBytes != 8) return halide_error_code_generic_error;
    if (bytes < 0) return halide_error_code_buffer_extents_negative;
    if (bytes == 0) return 0;
    if (!src || !dst) return halide_error_code_host_is_null;
    const auto* in = static_cast<const uint8_t*>(src);
    auto* out = static_cast<uint8_t*>(dst);
    const int64_t whole = bytes - bytes % groupBytes;
    if (whole < bytes && in != out) std::memcpy(out + whole, in + whole, size_t(bytes - whole));

    if (in == out) {
        // The pipelines' last vector moves back over elements a neighbouring
        // vector has already written: in place only the plain loop is correct.
        ReverseGroupsLoop(in, out, whole, groupBytes);
        return 0;
    }
    // Whole groups per call, so that every call's groups start at its index 0.
    const int64_t perCall = std::max<int64_t>(groupBytes, maxCallBytes - maxCallBytes % groupBytes);
    int first = 0;
    for (int64_t off = 0; off < whole; off += perCall) {
        const int64_t n = std::min(perCall, whole - off);
        // The pipelines load whole elements of the buffers they are given and
        // nothing around them, so a piece may start or end at an unmapped page.
        const int rc = ReverseByKernel(reverseKernel, in + off, out + off, n, groupBytes);
        if (rc != 0) {
            KeepFirstError(first, rc);
            ReverseGroupsLoop(in + off, out + off, n, groupBytes);
        }
    }
    return first;
}

}  // namespace detail

int CopyBytes2D(const uint8_t* src, uint8_t* dst, int64_t bytesPerLine, int64_t lines) {
    return detail::CopyBytes2D(src, dst, bytesPerLine, lines, detail::kMaxKernelBytes, &copy_uint8);
}

int ReverseByteOrder(const void* src, void* dst, int64_t bytes, int groupBytes) {
    return detail::ReverseByteOrder(src, dst, bytes, groupBytes, detail::kMaxKernelBytes, ReverseKernel(groupBytes));
}

}  // namespace lumivex::kernels
