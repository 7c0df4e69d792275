// The minimum and the maximum of stored pixel values, folded in as the pixels
// go by (a reader takes them while a piece is still in the cache, instead of
// a second pass over the plane), with the answers of CImage::GetMinMaxRaw:
// a NaN never enters, and of values that compare equal (0 and -0) the first
// one in scan order stays, as in the serial loop
//     lo = v < lo ? v : lo;  hi = v > hi ? v : hi;
// The folds run four vectors at a time on processors with AVX2 and fall back
// to that loop elsewhere; both give the same bits.
#pragma once

#include "qorcim/Image.h"

#include <cstdint>
#include <tuple>

namespace lumivex::cim {

// Folds p[0 .. n) into lo and hi (n <= 0 leaves them).
QORCIM_EXPORT void FoldExtremes(const std::uint8_t* p, std::int64_t n, std::uint8_t& lo, std::uint8_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::int16_t* p, std::int64_t n, std::int16_t& lo, std::int16_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::uint16_t* p, std::int64_t n, std::uint16_t& lo, std::uint16_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::int32_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::uint32_t* p, std::int64_t n, std::uint32_t& lo, std::uint32_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const float* p, std::int64_t n, float& lo, float& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const double* p, std::int64_t n, double& lo, double& hi) noexcept;

// The serial loop alone (what the vector folds are checked against), and
// whether FoldExtremes takes the vector path on this processor.
namespace plain {
QORCIM_EXPORT void FoldExtremes(const std::uint8_t* p, std::int64_t n, std::uint8_t& lo, std::uint8_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::int16_t* p, std::int64_t n, std::int16_t& lo, std::int16_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::uint16_t* p, std::int64_t n, std::uint16_t& lo, std::uint16_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::int32_t* p, std::int64_t n, std::int32_t& lo, std::int32_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const std::uint32_t* p, std::int64_t n, std::uint32_t& lo, std::uint32_t& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const float* p, std::int64_t n, float& lo, float& hi) noexcept;
QORCIM_EXPORT void FoldExtremes(const double* p, std::int64_t n, double& lo, double& hi) noexcept;
}  // namespace plain
QORCIM_EXPORT bool FoldExtremesVectorised() noexcept;

// The extremes of one plane of stored values of `type` (integers of 16 and
// 32 bits signed or not by `isSigned`, as the image's statistics read them),
// folded piece by piece in scan order.
class QORCIM_EXPORT StoredExtremes {
public:
    StoredExtremes(ImageDataType type, bool isSigned) noexcept;
    // False for a type the statistics do not measure: Result() then means
    // nothing.
    bool Valid() const noexcept { return kind_ != Kind::None; }
    // Folds `count` stored elements at `p` (any alignment the type's own
    // loads accept: the reader's lines are element-aligned).
    void Fold(const void* p, std::int64_t count) noexcept;
    // Reverses the byte order of each of the `count` elements at `p` in place
    // and folds them, in one pass over the memory. False, with nothing done,
    // where that pass is not vectorised (no AVX2, or 8-bit elements): the
    // caller then reverses and folds by itself.
    bool ReverseAndFold(void* p, std::int64_t count) noexcept;
    // Merges the extremes of pixels that come after this object's in scan
    // order.
    void Merge(const StoredExtremes& later) noexcept;
    // As CImage::GetMinMaxRaw of the plane: the type's highest and lowest
    // finite values when no comparable value went by.
    std::tuple<double, double> Result() const noexcept;

private:
    enum class Kind { None, U8, I16, U16, I32, U32, F32, F64 };
    Kind kind_ = Kind::None;
    // Every element converts to double exactly (the sign of a zero kept).
    double lo_ = 0.0;
    double hi_ = 0.0;
};

}  // namespace lumivex::cim
