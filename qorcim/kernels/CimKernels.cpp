// The plain-memory helpers over qorcim's byte kernels (the pipelines are
// their dispatchers).
#include "qorcim/Kernels.h"

#include "CimKernelsInternal.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <cstring>

#include "qorcim_pipelines.h"

namespace lumivex::kernels {

namespace {

// A uint8 buffer descriptor over caller memory: `width` bytes (one
// dimension) or `width` x `lines` bytes with the lines contiguous (two).
class ByteBuffer {
public:
    ByteBuffer(const uint8_t* host, int32_t width, int32_t lines, int dimensions) {
        dim_[0] = halide_dimension_t(0, width, 1);
        dim_[1] = halide_dimension_t(0, lines, width);
        buf_.host = const_cast<uint8_t*>(host);
        buf_.type = halide_type_t(halide_type_uint, 8);
        buf_.dimensions = dimensions;
        buf_.dim = dim_;
    }
    ByteBuffer(const ByteBuffer&) = delete;  // buf_ points into the object itself
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    halide_buffer_t* get() { return &buf_; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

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
        ByteBuffer in(src + offset, int32_t(width), int32_t(height), 2);
        ByteBuffer out(dst + offset, int32_t(width), int32_t(height), 2);
        const int rc = copyKernel(in.get(), out.get());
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
        // The pipelines read bytes that a neighbouring vector or chunk has
        // already written: in place only the plain loop is correct.
        ReverseGroupsLoop(in, out, whole, groupBytes);
        return 0;
    }
    // Whole groups per call, so that every call's groups start at its index 0.
    const int64_t perCall = std::max<int64_t>(groupBytes, maxCallBytes - maxCallBytes % groupBytes);
    int first = 0;
    for (int64_t off = 0; off < whole; off += perCall) {
        const int64_t n = std::min(perCall, whole - off);
        // The pipelines' vector loads reach up to a group's width before and
        // after the bytes they reverse. The first and the last group of each
        // piece are therefore done here, and the pipeline gets the interior,
        // so that its loads stay inside the caller's memory (a line can start
        // or end at an unmapped page).
        const int64_t g = groupBytes;
        if (n < 3 * g) {
            ReverseGroupsLoop(in + off, out + off, n, groupBytes);
            continue;
        }
        ReverseGroupsLoop(in + off, out + off, g, groupBytes);
        ReverseGroupsLoop(in + off + n - g, out + off + n - g, g, groupBytes);
        ByteBuffer a(in + off + g, int32_t(n - 2 * g), 0, 1);
        ByteBuffer b(out + off + g, int32_t(n - 2 * g), 0, 1);
        const int rc = reverseKernel(a.get(), b.get());
        if (rc != 0) {
            KeepFirstError(first, rc);
            ReverseGroupsLoop(in + off + g, out + off + g, n - 2 * g, groupBytes);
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
