// The checked size of a declared image: the answers every reader relies on
// before it allocates.
#include "platform/ImageBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

using lumivex::CheckedImageBytes;
using lumivex::ImageBytesStatus;
using lumivex::kUnknownSourceBytes;

constexpr std::int64_t kMax = INT64_MAX;
// Chosen for their products: k31 * k31 is 2^62 and still fits, while one more doubling, like k62 *
// 2, gives 2^63, one more than kMax.
constexpr std::int64_t k31 = std::int64_t{1} << 31;
constexpr std::int64_t k62 = std::int64_t{1} << 62;

// Usable where a size must be known at compile time.
static_assert(CheckedImageBytes(4, 3, 2, 8, 192).fits());
// 4 * 3 * 2 elements of 8 bytes make 192, exactly what is declared as available.
static_assert(CheckedImageBytes(4, 3, 2, 8, 192).bytes == 192);

TEST(ImageBytes, DeclaredSizesAgainstWhatTheSourceHolds) {
    struct Case {
        const char* what;
        std::int64_t width, height, planes, bytesPerElement, available;
        ImageBytesStatus status;
        // Elements are width * height * planes, and bytes are that times the element size. Both
        // are 0 when the size is refused as negative or overflowing, but both are filled in when
        // the source is merely too short.
        std::int64_t elements, bytes;
    };
    const ImageBytesStatus fits = ImageBytesStatus::kFits, negative = ImageBytesStatus::kNegative,
                           overflow = ImageBytesStatus::kOverflow, exceeds = ImageBytesStatus::kExceedsSource;
    // Three rules show in the rows. A negative factor is reported even beside a zero. Overflow is
    // judged over the factors that are not zero, so 0 x 2^62 x 4 is refused although its product
    // is 0. A negative available count holds nothing: an empty image fits, one byte does not. In
    // the row that wraps, 2^32 * 2^32 would be 0 in 64 bits, so testing the wrapped product would
    // miss it.
    const Case cases[] = {
        {"exactly fits", 7, 5, 3, 2, 210, fits, 105, 210},
        {"one byte short", 7, 5, 3, 2, 209, exceeds, 105, 210},
        {"much more held", 7, 5, 3, 2, 1 << 20, fits, 105, 210},
        {"no source limit", 1 << 20, 1 << 20, 1 << 10, 8, kUnknownSourceBytes, fits, std::int64_t{1} << 50,
         std::int64_t{1} << 53},
        {"zero width", 0, 10, 3, 4, 0, fits, 0, 0},
        {"zero height", 10, 0, 3, 4, 0, fits, 0, 0},
        {"zero planes", 10, 10, 0, 4, 0, fits, 0, 0},
        {"zero bytes per element", 10, 10, 3, 0, 0, fits, 300, 0},
        {"empty image, negative available", 0, 0, 0, 0, -1, fits, 0, 0},
        {"one byte, negative available", 1, 1, 1, 1, -5, exceeds, 1, 1},
        {"negative width", -1, 10, 1, 1, kMax, negative, 0, 0},
        {"negative height", 10, -1, 1, 1, kMax, negative, 0, 0},
        {"negative planes", 10, 10, -1, 1, kMax, negative, 0, 0},
        {"negative bytes per element", 10, 10, 1, -2, kMax, negative, 0, 0},
        {"negative beside a zero", 0, -1, 1, 1, kMax, negative, 0, 0},
        {"most negative width", INT64_MIN, 1, 1, 1, kMax, negative, 0, 0},
        {"width x height overflows", k62, 2, 1, 1, kMax, overflow, 0, 0},
        {"x planes overflows", k31, k31, 2, 1, kMax, overflow, 0, 0},
        {"x bytes per element overflows", k31, k31, 1, 2, kMax, overflow, 0, 0},
        {"wraps to a small 64-bit value", std::int64_t{1} << 32, std::int64_t{1} << 32, 1, 1, kMax, overflow, 0, 0},
        {"32-bit wrap is no overflow here", 65536, 65537, 1, 4, kMax, fits, 4295032832, 17180131328},
        {"overflow beside a zero width", 0, k62, 4, 1, kMax, overflow, 0, 0},
        {"overflow beside zero bytes per element", k62, 2, 1, 0, kMax, overflow, 0, 0},
        {"the largest size", kMax, 1, 1, 1, kMax, fits, kMax, kMax},
        {"the largest size, one byte short", kMax, 1, 1, 1, kMax - 1, exceeds, kMax, kMax},
        {"largest product of three factors", 3, 3074457345618258602, 1, 1, kMax, fits, 9223372036854775806,
         9223372036854775806},
    };
    for (const Case& c : cases) {
        const lumivex::ImageBytes r = CheckedImageBytes(c.width, c.height, c.planes, c.bytesPerElement, c.available);
        EXPECT_EQ(r.status, c.status) << c.what;
        EXPECT_EQ(r.elements, c.elements) << c.what;
        EXPECT_EQ(r.bytes, c.bytes) << c.what;
        EXPECT_EQ(r.fits(), c.status == fits) << c.what;
        // A size counts as known in two states, when it fits and when the source is too short for
        // it. Only the first makes fits() true, so the two answers differ for kExceedsSource.
        EXPECT_EQ(r.sized(), c.status == fits || c.status == exceeds) << c.what;
    }
}

// Against exact 128-bit products over every combination of edge values:
// refused exactly when the factors that are not zero multiply beyond
// INT64_MAX, and otherwise every partial product fits (so callers may form
// row and plane sizes from the factors unchecked).
TEST(ImageBytes, OverflowMatchesExactProducts) {
    // 3037000499 and 3037000500 are either side of the square root of INT64_MAX.
    const std::vector<std::int64_t> values{
        0,          1,          2,       3,   65535,        65536, k31 - 1, k31, k31 + 1, std::int64_t{1} << 32,
        3037000499, 3037000500, k62 - 1, k62, kMax / 2 + 1, kMax};
    // The 128-bit type is a compiler extension; __extension__ keeps pedantic builds from warning
    // about it.
    __extension__ typedef unsigned __int128 u128;
    constexpr u128 kLimit = u128(kMax);
    // Sixteen entries in four nested loops make 65,536 combinations.
    for (std::int64_t w : values)
        for (std::int64_t h : values)
            for (std::int64_t p : values)
                for (std::int64_t b : values) {
                    u128 exact = 1;  // saturated just past the limit, so it never wraps
                    // Zeros are skipped, which is the same rule as in the table above. The running
                    // product is at most 2^63 before each step and a factor is below 2^63, so the
                    // multiplication stays under 2^126 and is exact before it is capped.
                    for (std::int64_t f : {w, h, p, b})
                        if (f != 0) exact = std::min(exact * u128(f), kLimit + 1);
                    // Without a source limit only overflow and fitting remain as answers, since
                    // the values hold no negative number.
                    const lumivex::ImageBytes r = CheckedImageBytes(w, h, p, b, kUnknownSourceBytes);
                    // Names the four factors when an assertion fails; the first failing
                    // combination ends the test.
                    SCOPED_TRACE(::testing::Message() << w << " x " << h << " x " << p << " x " << b);
                    if (exact > kLimit) {
                        ASSERT_EQ(r.status, ImageBytesStatus::kOverflow);
                        // A refused size has no products to compare.
                        continue;
                    }
                    ASSERT_EQ(r.status, ImageBytesStatus::kFits);
                    // These products cannot wrap either: the factors that are not zero were just
                    // shown to stay within the limit, and a zero makes the result 0.
                    ASSERT_EQ(u128(r.elements), u128(w) * u128(h) * u128(p));
                    ASSERT_EQ(u128(r.bytes), u128(r.elements) * u128(b));
                }
}

}  // namespace
