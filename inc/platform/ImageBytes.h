// The checked byte size of an image that a file or memory block declares.
//
// Validate what a file declares before allocating for it. Every reader of
// outside data (image files, shared memory from another process, bitmaps in
// memory blocks) calls CheckedImageBytes with the sizes the data claims and
// with what the data actually holds, and allocates only when the answer
// fits(). The sizes come straight from the file: no caller needs
// to sort out negative values or guard the products beforehand.
//
//   const lumivex::ImageBytes size =
//       lumivex::CheckedImageBytes(naxis1, naxis2, naxis3, bytesPerPixel, fileBytes - dataStart);
//   if (!size.fits()) return FitsResult::kReadError;  // before any memory is taken
//
// The contract:
// - kNegative: a factor is negative; elements and bytes are 0.
// - kOverflow: the product of the factors that are not zero exceeds
//   INT64_MAX; elements and bytes are 0. A shape is refused even where another
//   factor is zero, so that after any other answer every partial product of
//   the four factors (row bytes, plane bytes, line counts) fits in int64_t
//   and needs no check of its own.
// - kExceedsSource: the product fits, but the source holds fewer than `bytes`
//   bytes; elements and bytes are set, for a caller that reads only part of
//   the data (a part rectangle: it checks its own reach against `available`)
//   or whose data is compressed and decodes to `bytes`. sized() is true.
// - kFits: elements = width x height x planes, bytes = elements x
//   bytesPerElement, and bytes <= available.
// Rows padded to an alignment pass the padded row bytes as `width` and 1 as
// `bytesPerElement`. An empty image (a zero factor) fits with 0 bytes;
// whether a reader accepts one is its own rule. A negative `available` counts
// as nothing held. Pass kUnknownSourceBytes where the source cannot tell its
// size (a pipe) or the sizes come from this process itself; the overflow
// checks still apply.
// The bytes fit in int64_t, and so in off_t, std::streamoff and (on the
// 64-bit targets we build) std::size_t.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>

namespace lumivex {

enum class ImageBytesStatus { kFits, kNegative, kOverflow, kExceedsSource };

struct ImageBytes {
    ImageBytesStatus status = ImageBytesStatus::kNegative;
    std::int64_t elements = 0;  // width x height x planes
    std::int64_t bytes = 0;     // elements x bytesPerElement

    [[nodiscard]] constexpr bool fits() const noexcept { return status == ImageBytesStatus::kFits; }
    // Whether the sizes themselves are sound, whatever the source holds.
    [[nodiscard]] constexpr bool sized() const noexcept {
        return status == ImageBytesStatus::kFits || status == ImageBytesStatus::kExceedsSource;
    }
};

inline constexpr std::int64_t kUnknownSourceBytes = std::numeric_limits<std::int64_t>::max();

[[nodiscard]] constexpr ImageBytes CheckedImageBytes(std::int64_t width, std::int64_t height, std::int64_t planes,
                                                     std::int64_t bytesPerElement, std::int64_t available) noexcept {
    ImageBytes r;
    if (width < 0 || height < 0 || planes < 0 || bytesPerElement < 0) return r;  // kNegative
    // The product of the non-zero factors, in their order: each step's
    // result bounds every earlier one, so one check per step covers all the
    // partial products.
    std::int64_t nonZero = 1;
    for (const std::int64_t f : {width, height, planes, bytesPerElement}) {
        if (f != 0 && __builtin_mul_overflow(nonZero, f, &nonZero)) {
            r.status = ImageBytesStatus::kOverflow;
            return r;
        }
    }
    const bool empty = width == 0 || height == 0 || planes == 0;
    r.elements = empty ? 0 : width * height * planes;
    r.bytes = r.elements * bytesPerElement;
    r.status = r.bytes <= (available < 0 ? 0 : available) ? ImageBytesStatus::kFits : ImageBytesStatus::kExceedsSource;
    return r;
}

}  // namespace lumivex
