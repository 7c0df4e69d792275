// The vector folds of the minimum and maximum (and the fold that reverses
// byte order on the way) against the serial loop, bit for bit: every pixel
// type, a table of widths around the vector steps and of starting offsets,
// NaN, infinities, signed zeros, ties, and the running values carried in.
#include "qorcim/StoredExtremes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using lumivex::cim::FoldExtremes;
using lumivex::cim::StoredExtremes;

template <class T>
std::uint64_t Bits(T v) {
    std::uint64_t b = 0;
    std::memcpy(&b, &v, sizeof v);
    return b;
}

template <class T>
T ByteReversed(T v) {
    unsigned char b[sizeof(T)];
    std::memcpy(b, &v, sizeof v);
    std::reverse(b, b + sizeof(T));
    std::memcpy(&v, b, sizeof v);
    return v;
}

// Values of T drawn from a pool that, for floating types, holds NaN, both
// infinities, both zeros and ties; `kind` picks the mix.
template <class T>
std::vector<T> Values(std::size_t n, int kind, std::mt19937& rng) {
    std::vector<T> pool;
    if constexpr (std::is_floating_point_v<T>) {
        const T nan = std::numeric_limits<T>::quiet_NaN(), inf = std::numeric_limits<T>::infinity();
        switch (kind) {
            case 0: pool = {T(1.5), T(-2.25), T(7), T(3), T(-2.25), nan}; break;
            case 1: pool = {T(0), T(-0.0), T(1), T(2), nan}; break;    // minimum a zero of either sign
            case 2: pool = {T(0), T(-0.0), T(-1), T(-3), nan}; break;  // maximum a zero
            case 3: pool = {nan}; break;                               // nothing comparable
            case 4: pool = {inf, -inf, nan, T(4)}; break;
            default: pool = {inf, nan}; break;  // the identity itself
        }
    } else {
        switch (kind) {
            case 0: pool = {std::numeric_limits<T>::lowest(), std::numeric_limits<T>::max(), T(0), T(1)}; break;
            case 1: pool = {T(5), T(9), T(5), T(100)}; break;
            default: pool = {T(3)}; break;
        }
    }
    std::vector<T> v(n);
    std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
    for (auto& x : v) x = pool[pick(rng)];
    if constexpr (!std::is_floating_point_v<T>)
        if (kind == 0)
            for (auto& x : v)
                if (rng() % 2) x = static_cast<T>(rng());
    return v;
}

template <class T>
void CheckType(const char* name) {
    constexpr int kinds = std::is_floating_point_v<T> ? 6 : 3;
    const std::size_t widths[] = {0, 1, 7, 31, 32, 33, 63, 64, 65, 127, 128, 129, 255, 257, 1000, 4099};
    std::mt19937 rng(11);
    for (int kind = 0; kind < kinds; ++kind)
        for (const std::size_t width : widths)
            for (const std::size_t offset : {0u, 1u, 3u}) {
                const std::vector<T> all = Values<T>(width + offset, kind, rng);
                const T* p = all.data() + offset;
                const std::string where = std::string(name) + " kind " + std::to_string(kind) + " width " +
                                          std::to_string(width) + " offset " + std::to_string(offset);
                // Running values: the identities, and values already seen
                // (a zero carried in must stay against a zero of the other sign).
                std::vector<std::pair<T, T>> starts = {
                    {std::numeric_limits<T>::max(), std::numeric_limits<T>::lowest()}, {T(3), T(3)}};
                if constexpr (std::is_floating_point_v<T>) {
                    starts.push_back({std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity()});
                    starts.push_back({T(-0.0), T(-0.0)});
                    starts.push_back({T(0), T(0)});
                }
                for (const auto& [lo0, hi0] : starts) {
                    T lo = lo0, hi = hi0, plo = lo0, phi = hi0;
                    FoldExtremes(p, std::int64_t(width), lo, hi);
                    lumivex::cim::plain::FoldExtremes(p, std::int64_t(width), plo, phi);
                    ASSERT_EQ(Bits(lo), Bits(plo)) << where;
                    ASSERT_EQ(Bits(hi), Bits(phi)) << where;
                }
                // The reversing fold gives the serial loop's extremes of the
                // reversed values and leaves exactly those values behind.
                if constexpr (sizeof(T) > 1) {
                    const bool isSigned = std::is_signed_v<T>;
                    const ImageDataType type = std::is_same_v<T, float>    ? DataTypeReal32
                                               : std::is_same_v<T, double> ? DataTypeReal64
                                               : sizeof(T) == 2            ? DataTypeInt16
                                                                           : DataTypeInt32;
                    std::vector<T> swapped(all.size());
                    std::transform(all.begin(), all.end(), swapped.begin(), ByteReversed<T>);
                    StoredExtremes fused(type, isSigned), twoPass(type, isSigned);
                    twoPass.Fold(p, std::int64_t(width));
                    if (fused.ReverseAndFold(swapped.data() + offset, std::int64_t(width))) {
                        for (std::size_t i = 0; i < all.size(); ++i)
                            ASSERT_EQ(Bits(swapped[i]), Bits(i < offset ? ByteReversed(all[i]) : all[i]))
                                << where << " at " << i;
                        const auto [a, b] = fused.Result();
                        const auto [c, d] = twoPass.Result();
                        ASSERT_EQ(Bits(a), Bits(c)) << where;
                        ASSERT_EQ(Bits(b), Bits(d)) << where;
                    } else {
                        ASSERT_FALSE(lumivex::cim::FoldExtremesVectorised()) << where;
                    }
                }
            }
}

TEST(StoredExtremes, VectorFoldsEqualTheSerialLoopBitForBit) {
    CheckType<std::uint8_t>("uint8");
    CheckType<std::int16_t>("int16");
    CheckType<std::uint16_t>("uint16");
    CheckType<std::int32_t>("int32");
    CheckType<std::uint32_t>("uint32");
    CheckType<float>("float");
    CheckType<double>("double");
}

// Pieces merged in scan order give the answer of one fold over the whole,
// zeros of either sign included; nothing comparable reports the type's
// highest and lowest finite values, as the image's statistics do.
TEST(StoredExtremes, PiecesMergeInScanOrderAndEmptyReportsTheTypeRange) {
    const std::vector<float> v = {2.f, -0.0f, 5.f, 0.f, std::nanf(""), 9.f, 0.f, -0.0f};
    for (std::size_t cut = 0; cut <= v.size(); ++cut) {
        StoredExtremes whole(DataTypeReal32, true), first(DataTypeReal32, true), second(DataTypeReal32, true);
        whole.Fold(v.data(), std::int64_t(v.size()));
        first.Fold(v.data(), std::int64_t(cut));
        second.Fold(v.data() + cut, std::int64_t(v.size() - cut));
        first.Merge(second);
        const auto [a, b] = whole.Result();
        const auto [c, d] = first.Result();
        EXPECT_TRUE(std::signbit(a)) << cut;  // the first zero seen is -0
        EXPECT_EQ(Bits(a), Bits(c)) << cut;
        EXPECT_EQ(Bits(b), Bits(d)) << cut;
    }
    const float nan = std::nanf("");
    StoredExtremes none(DataTypeReal32, true);
    none.Fold(&nan, 1);
    EXPECT_EQ(none.Result(), std::make_tuple(double(FLT_MAX), double(-FLT_MAX)));
    StoredExtremes u16(DataTypeInt16, false);
    EXPECT_EQ(u16.Result(), std::make_tuple(65535.0, 0.0));
    EXPECT_FALSE(StoredExtremes(ImageDataType(99), true).Valid());
}

}  // namespace
