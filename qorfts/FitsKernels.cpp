// Row thinning and byte-order reversal through qorfts's kernels.
#include "qorfts/Fits.h"

#include "FitsInternal.h"

#include <HalideBuffer.h>

#include <algorithm>
#include <array>
#include <cstring>

#include "reverse_byte_order_uint16.h"
#include "reverse_byte_order_uint32.h"
#include "reverse_byte_order_uint64.h"
#include "thin_out_1d_uint16.h"
#include "thin_out_1d_uint32.h"
#include "thin_out_1d_uint64.h"
#include "thin_out_1d_uint8.h"

namespace {

// The in-place reversal hands the kernel whole multiples of this only (the
// pipeline is safe in place on multiples of its vector width), the rest goes
// through a scratch.
constexpr std::int64_t kInPlaceChunk = 8192;
// Bytes of one kernel call: a multiple of the chunk that keeps extents in
// 32 bits.
constexpr std::int64_t kMaxCallBytes = std::int64_t{1} << 30;

// `extent` unsigned integers of `bits` bits each of caller memory, one
// dimension.
template <typename Void>
Halide::Runtime::Buffer<Void, 1> Buffer1D(Void* host, std::int64_t extent, int bits) {
    return Halide::Runtime::Buffer<Void, 1>(halide_type_t(halide_type_uint, static_cast<uint8_t>(bits)), host,
                                            static_cast<int32_t>(extent));
}

using ReverseKernel = int (*)(halide_buffer_t*, halide_buffer_t*);

ReverseKernel KernelFor(int groupBytes) noexcept {
    switch (groupBytes) {
        case 2: return &::reverse_byte_order_uint16;
        case 4: return &::reverse_byte_order_uint32;
        case 8: return &::reverse_byte_order_uint64;
        default: return nullptr;
    }
}

// The plain loop that finishes a piece the kernel refused (also in place).
void ReverseLoop(const std::uint8_t* src, std::uint8_t* dst, std::int64_t bytes, int groupBytes) {
    for (std::int64_t k = 0; k + groupBytes <= bytes; k += groupBytes) {
        std::uint8_t v[8];
        std::memcpy(v, src + k, static_cast<std::size_t>(groupBytes));
        for (int b = 0; b < groupBytes; ++b) dst[k + b] = v[groupBytes - 1 - b];
    }
}

// Bytes reversed from `src` to `dst` by the kernel, in calls of at most
// kMaxCallBytes whole elements; in place only for multiples of
// kInPlaceChunk.
void ReverseByKernel(const std::uint8_t* src, std::uint8_t* dst, std::int64_t bytes, int groupBytes) {
    const ReverseKernel kernel = KernelFor(groupBytes);
    for (std::int64_t off = 0; off < bytes; off += kMaxCallBytes) {
        const std::int64_t n = std::min(kMaxCallBytes, bytes - off);
        auto in = Buffer1D<const void>(src + off, n / groupBytes, 8 * groupBytes);
        auto out = Buffer1D<void>(dst + off, n / groupBytes, 8 * groupBytes);
        if (kernel(in.raw_buffer(), out.raw_buffer()) != 0) ReverseLoop(src + off, dst + off, n, groupBytes);
    }
}

}  // namespace

namespace lumivex::fits {

int SwapBytes(ImageDataType type) noexcept {
    switch (type) {
        case DataTypeInt16: return 2;
        case DataTypeInt32:
        case DataTypeReal32: return 4;
        case DataTypeReal64: return 8;
        default: return 0;
    }
}

}  // namespace lumivex::fits

void CFits::ReverseByteOrderBuffer(std::uint8_t* buffer, ImageDataType type, std::int64_t count) {
    const int size = lumivex::fits::SwapBytes(type);
    if (size == 0 || !buffer || count <= 0) return;
    const std::int64_t bytes = count * size;
    const std::int64_t bulk = bytes - bytes % kInPlaceChunk;
    ReverseByKernel(buffer, buffer, bulk, size);
    const std::int64_t rest = bytes - bulk;
    if (rest > 0) {
        std::array<std::uint8_t, kInPlaceChunk> scratch{};
        ReverseByKernel(buffer + bulk, scratch.data(), rest, size);
        std::memcpy(buffer + bulk, scratch.data(), static_cast<std::size_t>(rest));
    }
}

void CFits::ReverseByteOrderBuffer(std::uint8_t* destination, const std::uint8_t* source, ImageDataType type,
                                   std::int64_t count) {
    const int size = lumivex::fits::SwapBytes(type);
    if (size == 0 || !destination || !source || count <= 0) return;
    ReverseByKernel(source, destination, count * size, size);
}

void CFits::ReverseByteOrderLine(CImage* image, int line, int plane) {
    CVmImage* store = image ? image->GetVmImage() : nullptr;
    if (!store || lumivex::fits::SwapBytes(image->GetBitsPixel()) == 0) return;
    CVmImage::AutoReleaseHandle pin = store->ScopedHandle();
    std::uint8_t* address = store->GetImageAdr(0, line, plane, false, true, pin);
    ReverseByteOrderBuffer(address, image->GetBitsPixel(), image->GetWidth());
}

void CFits::ReverseByteOrderPage(CImage* image) {
    if (!image || !image->GetVmImage()) return;
    for (int plane = 0; plane < image->GetPlanes(); ++plane)
        for (int line = 0; line < image->GetHeight(); ++line) ReverseByteOrderLine(image, line, plane);
}

void CFits::ByteSwap(std::uint8_t* a, std::uint8_t* b) noexcept { std::swap(*a, *b); }

void CFits::ReadThin(std::uint8_t* destination, int destinationCount, const std::uint8_t* source, int sourceCount,
                     ImageDataType type, int ratio) {
    if (!destination || !source || destinationCount <= 0 || sourceCount <= 0) return;
    int bits = 0;
    int (*kernel)(halide_buffer_t*, int32_t, halide_buffer_t*) = nullptr;
    switch (type) {
        case DataTypeInt8: bits = 8, kernel = &::thin_out_1d_uint8; break;
        case DataTypeInt16: bits = 16, kernel = &::thin_out_1d_uint16; break;
        case DataTypeInt32:
        case DataTypeReal32: bits = 32, kernel = &::thin_out_1d_uint32; break;
        case DataTypeReal64: bits = 64, kernel = &::thin_out_1d_uint64; break;
        default: return;
    }
    auto in = Buffer1D<const void>(source, sourceCount, bits);
    auto out = Buffer1D<void>(destination, destinationCount, bits);
    // A source too short for the ratio makes the kernel refuse before it
    // writes anything; that is the whole answer to such a call.
    (void)kernel(in.raw_buffer(), ratio, out.raw_buffer());
}
