// qorcim's typed kernels through its dispatchers: the pipelines' defining
// examples and edge cases, the refusals of their entry checks, planes of any
// height for histograms, and the plane helpers (type choice, refusals, band
// splitting, fill value conversion, in-place conversion).
//
// Every pipeline's values over random planes are checked against numpy models
// by check_typed_kernels.py; ctest runs this program a second time with the
// SSE4.1 build forced.
#include "qorcim/TypedKernels.h"
#include "CimTypedKernelsInternal.h"
#include "qorcim/KernelRuntime.h"

#include <HalideBuffer.h>
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>
#include <vector>

namespace {

namespace k = lumivex::kernels::cim;
using Halide::Runtime::Buffer;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Refused calls are part of these tests; keep their messages off stderr.
class QuietKernelErrors : public ::testing::Environment {
public:
    void SetUp() override { lumivex::SetKernelErrorHandler(&lumivex::IgnoreKernelError); }
    void TearDown() override { lumivex::SetKernelErrorHandler(nullptr); }
};
const auto* const kQuiet = ::testing::AddGlobalTestEnvironment(new QuietKernelErrors);

template <typename T>
Buffer<T> Row(std::vector<T> values) {
    Buffer<T> b(int(values.size()), 1);
    for (size_t i = 0; i < values.size(); ++i) b(int(i), 0) = values[i];
    return b;
}

// ---------------------------------------------------------------------------
// Statistics

TEST(TypedStatistics, AverageOfRectangles) {
    Buffer<int32_t> in = Row<int32_t>({1, 2, 40});
    auto avg = Buffer<double>::make_scalar();
    const struct {
        int sx, ex, sy, ey;
        double want;
    } cases[] = {{0, 2, 0, 1, 1.5}, {0, 0, 0, 1, 0.0}, {2, 1, 0, 1, 0.0}, {0, 3, 0, 0, 0.0}, {2, 3, 0, 1, 40.0}};
    for (const auto& c : cases) {
        avg() = -1;
        ASSERT_EQ(k::average_int32(in, c.sx, c.ex, c.sy, c.ey, avg), 0);
        EXPECT_EQ(avg(), c.want) << c.sx << ".." << c.ex << " x " << c.sy << ".." << c.ey;
    }
}

TEST(TypedStatistics, MinMaxOfEmptyArraysAreTheStartingValues) {
    // Empty buffers over real memory: a buffer without host memory would be a
    // bounds query, which computes nothing.
    double none[1] = {};
    Buffer<double> d(none, 0, 3);
    auto dmin = Buffer<double>::make_scalar(), dmax = Buffer<double>::make_scalar();
    ASSERT_EQ(k::getminmax_double(d, dmin, dmax), 0);
    EXPECT_EQ(dmin(), kInf);
    EXPECT_EQ(dmax(), -kInf);

    uint16_t noneU[1] = {};
    Buffer<uint16_t> u(noneU, 4, 0);
    auto umin = Buffer<uint16_t>::make_scalar(), umax = Buffer<uint16_t>::make_scalar();
    ASSERT_EQ(k::getminmax_uint16(u, umin, umax), 0);
    EXPECT_EQ(umin(), 65535);
    EXPECT_EQ(umax(), 0);
}

// NaN never enters a minimum or a maximum, wherever it stands; with no number
// at all the result is that of an empty array.
TEST(TypedStatistics, MinMaxIgnoreNaN) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        std::vector<float> values;
        float lo, hi;
        double mean;  // NaN enters the mean
    } cases[] = {
        {{1, nan, 5}, 1, 5, kNaN}, {{nan, 1, 5}, 1, 5, kNaN},
        {{1, 5, nan}, 1, 5, kNaN}, {{nan, nan}, float(kInf), -float(kInf), kNaN},
        {{-2, 4}, -2, 4, 1.0},
    };
    for (const auto& c : cases) {
        Buffer<float> in = Row(c.values);
        auto lo = Buffer<float>::make_scalar(), hi = Buffer<float>::make_scalar();
        ASSERT_EQ(k::getminmax_float(in, lo, hi), 0);
        EXPECT_EQ(lo(), c.lo);
        EXPECT_EQ(hi(), c.hi);
        auto lo2 = Buffer<float>::make_scalar(), hi2 = Buffer<float>::make_scalar();
        auto mean = Buffer<double>::make_scalar();
        ASSERT_EQ(k::getminmaxavr_float(in, lo2, hi2, mean), 0);
        EXPECT_EQ(lo2(), c.lo);
        EXPECT_EQ(hi2(), c.hi);
        if (std::isnan(c.mean)) {
            EXPECT_TRUE(std::isnan(mean()));
        } else {
            EXPECT_EQ(mean(), c.mean);
        }
    }
}

// The minimum and maximum as one scan in increasing y and x takes them:
// lo = (lo < v) ? lo : v, NaN skipped. Of values that compare equal the
// last one stays, which decides between -0 and +0.
template <typename T>
std::pair<T, T> SerialMinMax(const Buffer<T>& in) {
    T lo = std::numeric_limits<T>::infinity(), hi = -std::numeric_limits<T>::infinity();
    for (int y = 0; y < in.height(); ++y)
        for (int x = 0; x < in.width(); ++x) {
            const T v = in(x, y);
            if (std::isnan(v)) continue;
            lo = (lo < v) ? lo : v;
            hi = (hi > v) ? hi : v;
        }
    return {lo, hi};
}

template <typename T>
bool SameBits(T a, T b) {
    return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// Planes of NaN, both zeros and other values, split over rows and vector
// lanes by any number of threads: the same bits as the serial scan, also
// where the extreme is a zero whose sign only the order of the scan decides.
template <typename T, typename Kernel>
void CheckMinMaxAgainstSerialScan(Kernel kernel) {
    std::mt19937 rng(11);
    const struct { int width, height; } shapes[] = {{1, 1}, {3, 1}, {17, 5}, {1000, 37}, {4099, 301}};
    // 0: values around 0 of both signs; 1: nothing below zero (the minimum
    // is a zero); 2: nothing above zero (the maximum is a zero).
    for (const int threads : {1, 15}) {
        lumivex::CimKernelRuntime().SetThreadCount(threads);
        for (const auto& shape : shapes)
            for (int sign = 0; sign < 3; ++sign)
                for (int trial = 0; trial < 4; ++trial) {
                    Buffer<T> in(shape.width, shape.height);
                    in.for_each_value([&](T& v) {
                        const unsigned pick = rng() % 8;
                        v = pick == 0   ? std::numeric_limits<T>::quiet_NaN()
                            : pick == 1 ? T(0)
                            : pick == 2 ? -T(0)
                                        : T(int(rng() % 2001) - 1000) / T(8);
                        if (sign == 1) v = std::fabs(v);
                        if (sign == 2) v = -std::fabs(v);
                    });
                    if (trial == 3) in.fill(std::numeric_limits<T>::quiet_NaN());
                    if (trial == 2 && shape.width * shape.height > 2) {
                        // A single zero of each sign, the later one far from the end.
                        in.for_each_value([&](T& v) { v = sign == 2 ? T(-1) : T(1); });
                        in(0, 0) = T(0);
                        in(shape.width / 2, shape.height / 2) = -T(0);
                    }
                    auto lo = Buffer<T>::make_scalar(), hi = Buffer<T>::make_scalar();
                    ASSERT_EQ(kernel(in, lo, hi), 0);
                    const auto [wantLo, wantHi] = SerialMinMax(in);
                    EXPECT_TRUE(SameBits(lo(), wantLo))
                        << shape.width << "x" << shape.height << " sign " << sign << " trial " << trial << " threads "
                        << threads << ": " << lo() << " " << wantLo;
                    EXPECT_TRUE(SameBits(hi(), wantHi))
                        << shape.width << "x" << shape.height << " sign " << sign << " trial " << trial << " threads "
                        << threads << ": " << hi() << " " << wantHi;
                }
    }
    EXPECT_EQ(lumivex::CimKernelRuntime().SetThreadCount(0), 15) << "the thread count did not take";
}

TEST(TypedStatistics, MinMaxEqualsTheSerialScanForAnyThreadCount) {
    CheckMinMaxAgainstSerialScan<float>([](auto& in, auto& lo, auto& hi) { return k::getminmax_float(in, lo, hi); });
    CheckMinMaxAgainstSerialScan<double>([](auto& in, auto& lo, auto& hi) { return k::getminmax_double(in, lo, hi); });
}

TEST(TypedStatistics, MinMaxMeanAndDeviationExamples) {
    Buffer<uint8_t> in(2, 2);
    in(0, 0) = 0, in(1, 0) = 255, in(0, 1) = 10, in(1, 1) = 20;
    auto lo = Buffer<uint8_t>::make_scalar(), hi = Buffer<uint8_t>::make_scalar();
    auto mean = Buffer<double>::make_scalar();
    ASSERT_EQ(k::getminmaxavr_uint8(in, lo, hi, mean), 0);
    EXPECT_EQ(lo(), 0);
    EXPECT_EQ(hi(), 255);
    EXPECT_EQ(mean(), 71.25);

    Buffer<int32_t> two = Row<int32_t>({1, 3});
    auto dev = Buffer<double>::make_scalar();
    ASSERT_EQ(k::getdev_int32(two, 2.0, dev), 0);
    EXPECT_EQ(dev(), 1.0);
    // About a value away from the mean the difference goes negative: NaN.
    ASSERT_EQ(k::getdev_int32(two, 4.0, dev), 0);
    EXPECT_TRUE(std::isnan(dev()));
}

// ---------------------------------------------------------------------------
// Histograms

std::vector<int32_t> Histogram(bool inverse, Buffer<float> in, double fMin, double fMax, int nBins) {
    std::vector<int32_t> counts(size_t(std::max(nBins, 0)), -7);
    Buffer<int32_t> out(counts.data(), int(counts.size()));
    const int rc = inverse ? k::histogram_inverse_float(in, fMin, fMax, nBins, out)
                           : k::histogram_float(in, fMin, fMax, nBins, out);
    EXPECT_EQ(rc, 0);
    return counts;
}

TEST(TypedHistograms, BinOfSingleValues) {
    const struct {
        float value;
        int bin, inverseBin;
    } cases[] = {
        {0.3f, 1, 2},
        {1.0f, 3, 0},
        {7.5f, 3, 0},
        {-2.0f, 0, 3},
        {std::numeric_limits<float>::quiet_NaN(), 0, 0},
        {1e30f, 3, 0},
        {0.0f, 0, 3},
        {float(kInf), 3, 0},
        {-float(kInf), 0, 3},
    };
    for (const auto& c : cases) {
        std::vector<int32_t> want(4, 0);
        want[size_t(c.bin)] = 1;
        EXPECT_EQ(Histogram(false, Row<float>({c.value}), 0, 1, 4), want) << c.value;
        want.assign(4, 0);
        want[size_t(c.inverseBin)] = 1;
        EXPECT_EQ(Histogram(true, Row<float>({c.value}), 0, 1, 4), want) << c.value;
    }
}

TEST(TypedHistograms, Uint8BinsAtTheEdges) {
    std::vector<uint8_t> all(256);
    for (int v = 0; v < 256; ++v) all[size_t(v)] = uint8_t(v);
    Buffer<uint8_t> in(all.data(), 16, 16);
    std::vector<int32_t> counts(256);
    Buffer<int32_t> out(counts.data(), 256);
    ASSERT_EQ(k::histogram_uint8(in, 0, 256, 256, out), 0);
    EXPECT_EQ(counts, std::vector<int32_t>(256, 1));  // value k in bin k
    // With fMax 255 the bins are 255/256 wide: 254 -> 254, 255 -> 255.
    ASSERT_EQ(k::histogram_uint8(in, 0, 255, 256, out), 0);
    EXPECT_EQ(counts[254], 1);
    EXPECT_EQ(counts[255], 1);
}

TEST(TypedHistograms, EqualBoundsAndFewBins) {
    Buffer<float> in = Row<float>({1, 2, 2, 3, std::numeric_limits<float>::quiet_NaN()});
    // Equal bounds: above the bound -> last bin; at it, below it and NaN -> 0.
    EXPECT_EQ(Histogram(false, in, 2, 2, 3), (std::vector<int32_t>{4, 0, 1}));
    EXPECT_EQ(Histogram(true, in, 2, 2, 3), (std::vector<int32_t>{2, 0, 3}));
    // One bin holds every value; no bins count nothing.
    EXPECT_EQ(Histogram(false, in, 0, 10, 1), (std::vector<int32_t>{5}));
    std::vector<int32_t> counts(3, -7);
    Buffer<int32_t> out(counts.data(), 3);
    ASSERT_EQ(k::histogram_float(in, 0, 10, 0, out), 0);
    EXPECT_EQ(counts, (std::vector<int32_t>{0, 0, 0}));
}

// 65536 bins of a 16-bit plane 8192 rows high: one row of bins per row would
// need 2 GiB; the strips keep the counting within bounds, and the counts
// equal a plain count.
TEST(TypedHistograms, TallPlanesAreCounted) {
    const int w = 3, h = 8192;
    std::vector<uint16_t> pixels(size_t(w) * h);
    std::mt19937 rng(7);
    std::vector<int32_t> want(65536, 0);
    for (auto& p : pixels) {
        p = uint16_t(rng());
        ++want[p];
    }
    Buffer<uint16_t> in(pixels.data(), w, h);
    std::vector<int32_t> counts(65536, -1);
    Buffer<int32_t> out(counts.data(), 65536);
    ASSERT_EQ(k::histogram_uint16(in, 0, 65536, 65536, out), 0);
    EXPECT_EQ(counts, want);
    std::vector<int32_t> inverse(65536, -1);
    Buffer<int32_t> outInverse(inverse.data(), 65536);
    ASSERT_EQ(k::histogram_inverse_uint16(in, 0, 65536, 65536, outInverse), 0);
    for (int b = 0; b < 65536; ++b) ASSERT_EQ(inverse[size_t(b)], want[size_t(65535 - b)]) << b;

    // More rows than strips, each row a single pixel.
    std::vector<uint8_t> column(300001);
    for (size_t i = 0; i < column.size(); ++i) column[i] = uint8_t(i % 251);
    Buffer<uint8_t> tall(column.data(), 1, int(column.size()));
    std::vector<int32_t> c8(256);
    Buffer<int32_t> out8(c8.data(), 256);
    ASSERT_EQ(k::histogram_uint8(tall, 0, 256, 256, out8), 0);
    for (int b = 0; b < 256; ++b)
        ASSERT_EQ(c8[size_t(b)], b < 56 ? 1196 : b < 251 ? 1195 : 0) << b;  // 300001 = 251 x 1195 + 56
}

// A partial histogram of 2^29 bins passes the runtime's allocation limit: the
// call fails and the counts stay as they were.
TEST(TypedHistograms, TooManyBinsFailCleanly) {
    Buffer<float> in = Row<float>({0.5f, 2.0f});
    std::vector<int32_t> counts(4, -7);
    Buffer<int32_t> out(counts.data(), 4);
    EXPECT_EQ(k::histogram_float(in, 0, 1, 1 << 29, out), halide_error_code_buffer_allocation_too_large);
    EXPECT_EQ(counts, std::vector<int32_t>(4, -7));
}

// ---------------------------------------------------------------------------
// Fill

TEST(TypedFill, EveryPixelOfAnyShape) {
    const struct {
        int w, h, minX, minY;
    } shapes[] = {{100, 40, 0, 0}, {63, 1000, 0, 0}, {1, 1, 0, 0}, {65, 33, -3, 17}, {200, 1, 0, 0}};
    for (const auto& s : shapes) {
        std::vector<double> mem(size_t(s.w) * size_t(s.h) + 8, -1.0);
        Buffer<double> out(mem.data(), s.w, s.h);
        out.set_min(s.minX, s.minY);
        ASSERT_EQ(k::fill_double(2.5, out), 0);
        for (size_t i = 0; i < mem.size(); ++i) ASSERT_EQ(mem[i], i < mem.size() - 8 ? 2.5 : -1.0) << s.w << "x" << s.h;
    }
}

// ---------------------------------------------------------------------------
// Conversions (the pipelines' examples, through the plane helpers)

struct ConversionCase {
    double in;
    double want;
};

template <typename S, typename D, typename Convert>
void CheckConversion(k::KernelType st, k::KernelType dt, const std::vector<ConversionCase>& cases, Convert convert) {
    std::vector<S> in;
    for (const auto& c : cases) in.push_back(S(c.in));
    std::vector<D> out(in.size(), D(7));
    ASSERT_EQ(convert(k::ConstPlane{in.data(), st, int64_t(in.size()), 1},
                      k::MutablePlane{out.data(), dt, int64_t(out.size()), 1}),
              0);
    for (size_t i = 0; i < cases.size(); ++i) {
        if (std::isnan(cases[i].want)) {
            EXPECT_TRUE(std::isnan(double(out[i]))) << cases[i].in;
        } else {
            EXPECT_EQ(double(out[i]), cases[i].want) << cases[i].in;
        }
    }
}

TEST(TypedConversions, NormalizeMapping) {
    using KT = k::KernelType;
    auto window = [](double lo, double hi) {
        return
            [=](const k::ConstPlane& i, const k::MutablePlane& o) { return k::NormalizeMapping(i, o, 1, 0, lo, hi); };
    };
    CheckConversion<float, uint8_t>(KT::Float, KT::UInt8, {{254.9, 254}, {255, 255}, {300, 255}, {-5, 0}, {kNaN, 255}},
                                    window(0, 255));
    CheckConversion<float, int16_t>(KT::Float, KT::Int16, {{0, -32768}, {1, 32767}, {0.5, 0}}, window(0, 1));
    // A zero range: above and at the bound the top, below it the bottom.
    CheckConversion<double, uint16_t>(KT::Double, KT::UInt16, {{6, 65535}, {5, 65535}, {4, 0}, {kNaN, 65535}},
                                      window(5, 5));
    CheckConversion<uint32_t, int32_t>(KT::UInt32, KT::Int32, {{0, -2147483648.0}, {4294967295.0, 2147483647.0}},
                                       window(0, 4294967295.0));
    // Physical values: stored x bscale + bzero.
    CheckConversion<int16_t, uint8_t>(
        KT::Int16, KT::UInt8, {{-10, 0}, {0, 127}, {10, 255}},
        [](const k::ConstPlane& i, const k::MutablePlane& o) { return k::NormalizeMapping(i, o, 2, 20, 0, 40); });
}

TEST(TypedConversions, ShiftClampAndStaticCast) {
    using KT = k::KernelType;
    auto shift = [](double s) {
        return [=](const k::ConstPlane& i, const k::MutablePlane& o) { return k::ShiftClamp(i, o, 1, 0, s); };
    };
    CheckConversion<double, uint16_t>(KT::Double, KT::UInt16,
                                      {{-3.7, 0}, {1.9, 1}, {65535.9, 65535}, {70000, 65535}, {kNaN, 65535}}, shift(0));
    CheckConversion<uint8_t, int16_t>(KT::UInt8, KT::Int16, {{0, -128}, {255, 127}}, shift(-128));
    CheckConversion<float, int32_t>(KT::Float, KT::Int32, {{-2.5, -2}, {kInf, 2147483647.0}, {-kInf, -2147483648.0}},
                                    shift(0));
    auto cast = [](const k::ConstPlane& i, const k::MutablePlane& o) { return k::StaticCast(i, o); };
    CheckConversion<int32_t, float>(KT::Int32, KT::Float, {{16777217, 16777216}, {-7, -7}}, cast);
    CheckConversion<double, float>(KT::Double, KT::Float, {{1e40, kInf}, {-1e40, -kInf}, {kNaN, kNaN}}, cast);
    CheckConversion<uint32_t, double>(KT::UInt32, KT::Double, {{4294967295.0, 4294967295.0}}, cast);
}

// Rows narrower than, equal to and wider than a vector: every pixel written.
TEST(TypedConversions, EveryWidthIsWrittenWhole) {
    for (int w : {1, 10, 31, 32, 33, 65, 1000}) {
        std::vector<float> in(size_t(w) * 3);
        for (size_t i = 0; i < in.size(); ++i) in[i] = float(i % 200);
        std::vector<uint16_t> out(in.size() + 4, 0xBEEF);
        Buffer<float> a(in.data(), w, 3);
        Buffer<uint16_t> b(out.data(), w, 3);
        ASSERT_EQ(k::changebits_shift_clamp_float_to_uint16(a, 1, 0, 1, b), 0);
        for (size_t i = 0; i < out.size(); ++i)
            ASSERT_EQ(out[i], i < in.size() ? uint16_t(in[i] + 1) : 0xBEEF) << "width " << w << " index " << i;
    }
}

// Same-size types convert in place (each pixel read once, then written).
TEST(TypedConversions, InPlaceBetweenTypesOfOneSize) {
    const int w = 1000, h = 7;
    std::vector<int16_t> mem(size_t(w) * h);
    for (size_t i = 0; i < mem.size(); ++i) mem[i] = int16_t(int(i * 37 % 65536) - 32768);
    std::vector<uint16_t> want(mem.size());
    ASSERT_EQ(k::ShiftClamp({mem.data(), k::KernelType::Int16, w, h}, {want.data(), k::KernelType::UInt16, w, h}, 1, 0,
                            32768),
              0);
    ASSERT_EQ(
        k::ShiftClamp({mem.data(), k::KernelType::Int16, w, h}, {mem.data(), k::KernelType::UInt16, w, h}, 1, 0, 32768),
        0);
    EXPECT_EQ(0, std::memcmp(mem.data(), want.data(), want.size() * sizeof(uint16_t)));
}

// ---------------------------------------------------------------------------
// Entry checks: refused buffers leave every output unwritten.

// The planes are held in vectors: Halide's own fill, copy and
// for_each_value step a pointer by a stride it never set once it merges the
// dimensions of a dense buffer (undefined, and caught by the sanitizer).
TEST(TypedEntryChecks, RefusedBuffersWriteNothing) {
    std::vector<float> pixels(8 * 4, 1.0f), shiftedPixels = pixels;
    Buffer<float> plane(pixels.data(), 8, 4);
    auto lo = Buffer<float>::make_scalar(), hi = Buffer<float>::make_scalar();
    lo() = hi() = -9;

    // Whole-array statistics read columns and rows from 0: other mins are
    // refused.
    Buffer<float> shifted(shiftedPixels.data(), 8, 4);
    shifted.set_min(1, 0);
    EXPECT_EQ(k::getminmax_float(shifted, lo, hi), halide_error_code_access_out_of_bounds);
    std::vector<int32_t> counts(4, -7);
    Buffer<int32_t> hist(counts.data(), 4);
    shifted.set_min(0, -2);
    EXPECT_EQ(k::histogram_float(shifted, 0, 1, 4, hist), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(counts, std::vector<int32_t>(4, -7));

    // A plane of another element type.
    Buffer<double> doubles(8, 4);
    EXPECT_EQ(k::getminmax_float(doubles.raw_buffer(), lo, hi), halide_error_code_bad_type);
    EXPECT_EQ(lo(), -9);
    EXPECT_EQ(hi(), -9);

    // A rectangle outside the plane.
    auto avg = Buffer<double>::make_scalar();
    avg() = -9;
    EXPECT_EQ(k::average_float(plane, 0, 9, 0, 4, avg), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(avg(), -9);

    // An input that does not cover the output's region.
    std::vector<uint8_t> outPixels(8 * 5, 3);
    Buffer<uint8_t> out(outPixels.data(), 8, 5);
    EXPECT_EQ(k::changebits_shift_clamp_float_to_uint8(plane, 1, 0, 0, out), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(outPixels, std::vector<uint8_t>(8 * 5, 3));
}

// ---------------------------------------------------------------------------
// Build choice: the dispatchers take the build the processor and the
// environment allow (ctest runs the program again with the SSE4.1 build
// forced).

TEST(TypedBuildChoice, DispatchersTakeTheAllowedBuild) {
    Buffer<float> in = Row<float>({1, 2, 3});
    auto lo = Buffer<float>::make_scalar(), hi = Buffer<float>::make_scalar();
    ASSERT_EQ(k::getminmax_float(in, lo, hi), 0);
    const lumivex::KernelBuildChoices choices = lumivex::GetKernelBuildChoices();
    if (lumivex::IsSse41KernelBuildForced()) {
        EXPECT_EQ(choices.avx, 0u);
        EXPECT_GT(choices.sse41, 0u);
    } else if (__builtin_cpu_supports("avx")) {
        EXPECT_GT(choices.avx, 0u);
        EXPECT_EQ(choices.sse41, 0u);
    }
}

// ---------------------------------------------------------------------------
// Plane helpers

TEST(TypedPlaneHelpers, ElementTypeOfPixelTypes) {
    using KT = k::KernelType;
    const struct {
        int bits;
        bool isSigned;
        bool known;
        KT type;
        int bytes;
        const char* name;
    } cases[] = {
        {8, false, true, KT::UInt8, 1, "uint8"},   {8, true, true, KT::UInt8, 1, "uint8"},
        {16, true, true, KT::Int16, 2, "int16"},   {16, false, true, KT::UInt16, 2, "uint16"},
        {32, true, true, KT::Int32, 4, "int32"},   {32, false, true, KT::UInt32, 4, "uint32"},
        {-32, true, true, KT::Float, 4, "float"},  {-64, false, true, KT::Double, 8, "double"},
        {64, false, false, KT::UInt8, 0, nullptr}, {-16, true, false, KT::UInt8, 0, nullptr},
        {0, false, false, KT::UInt8, 0, nullptr},
    };
    for (const auto& c : cases) {
        KT t = KT::UInt8;
        ASSERT_EQ(k::KernelTypeOf(c.bits, c.isSigned, &t), c.known) << c.bits;
        if (!c.known) continue;
        EXPECT_EQ(t, c.type) << c.bits;
        EXPECT_EQ(k::KernelTypeBytes(t), c.bytes);
        EXPECT_STREQ(k::KernelTypeName(t), c.name);
    }
}

TEST(TypedPlaneHelpers, RefusalsBeforeAnyCall) {
    using KT = k::KernelType;
    std::vector<float> px(16, 1.0f);
    std::vector<uint8_t> bytes(16, 9);
    const struct {
        k::ConstPlane plane;
        int code;
    } cases[] = {
        {{px.data(), KT::Float, -1, 4}, halide_error_code_buffer_extents_negative},
        {{px.data(), KT::Float, 4, -1}, halide_error_code_buffer_extents_negative},
        {{px.data(), KT::Float, int64_t(1) << 31, 1}, halide_error_code_buffer_extents_too_large},
        {{nullptr, KT::Float, 4, 4}, halide_error_code_host_is_null},
        {{px.data(), KT(99), 4, 4}, halide_error_code_bad_type},
    };
    for (const auto& c : cases) {
        double a = -9, b = -9, m = -9;
        int32_t counts[2] = {-9, -9};
        EXPECT_EQ(k::PlaneMinMax(c.plane, &a, &b), c.code);
        EXPECT_EQ(k::PlaneMinMaxMean(c.plane, &a, &b, &m), c.code);
        EXPECT_EQ(k::PlaneAverage(c.plane, &m), c.code);
        EXPECT_EQ(k::PlaneDeviation(c.plane, 0, &m), c.code);
        EXPECT_EQ(k::PlaneHistogram(c.plane, 0, 1, 2, false, counts), c.code);
        EXPECT_EQ(k::FillPlane({const_cast<void*>(c.plane.data), c.plane.type, c.plane.width, c.plane.height}, 1),
                  c.code);
        EXPECT_EQ(a, -9);
        EXPECT_EQ(b, -9);
        EXPECT_EQ(m, -9);
        EXPECT_EQ(counts[0], -9);
    }
    // Conversions: shapes must match, and the type pair must have a member.
    const k::ConstPlane in{px.data(), KT::Float, 4, 4};
    EXPECT_EQ(k::ShiftClamp(in, {bytes.data(), KT::UInt8, 4, 3}, 1, 0, 0), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(k::NormalizeMapping(in, {bytes.data(), KT::UInt8, 2, 8}, 1, 0, 0, 1),
              halide_error_code_access_out_of_bounds);
    EXPECT_EQ(k::NormalizeMapping(in, {px.data(), KT::Float, 4, 4}, 1, 0, 0, 1), halide_error_code_bad_type);
    EXPECT_EQ(k::StaticCast({bytes.data(), KT::UInt8, 4, 4}, {bytes.data(), KT::UInt8, 4, 4}),
              halide_error_code_bad_type);
    EXPECT_EQ(k::StaticCast({bytes.data(), KT::UInt8, 4, 4}, {px.data(), KT::UInt16, 4, 2}),
              halide_error_code_bad_type);
    EXPECT_EQ(bytes, std::vector<uint8_t>(16, 9));
}

TEST(TypedPlaneHelpers, EmptyPlanes) {
    double lo = 0, hi = 0, mean = -1;
    ASSERT_EQ(k::PlaneMinMaxMean({nullptr, k::KernelType::Float, 0, 5}, &lo, &hi, &mean), 0);
    EXPECT_EQ(lo, kInf);
    EXPECT_EQ(hi, -kInf);
    EXPECT_EQ(mean, 0.0);
    ASSERT_EQ(k::PlaneMinMax({nullptr, k::KernelType::UInt8, 0, 0}, &lo, &hi), 0);
    EXPECT_EQ(lo, 255.0);
    EXPECT_EQ(hi, 0.0);
    ASSERT_EQ(k::PlaneAverage({nullptr, k::KernelType::Int16, 7, 0}, &mean), 0);
    EXPECT_EQ(mean, 0.0);
    int32_t counts[3] = {-1, -1, -1};
    ASSERT_EQ(k::PlaneHistogram({nullptr, k::KernelType::Double, 7, 0}, 0, 1, 3, true, counts), 0);
    EXPECT_EQ(counts[0] + counts[1] + counts[2], 0);
    ASSERT_EQ(k::FillPlane({nullptr, k::KernelType::UInt32, 0, 3}, 1.0), 0);
}

// Planes split into bands of rows give the results of one call: exactly for
// minima, maxima, counts, fills and conversions, closely for means and
// deviations.
TEST(TypedPlaneHelpers, BandsCombineToTheWholePlane) {
    const int64_t w = 37, h = 23;
    std::mt19937 rng(11);
    std::normal_distribution<float> dist(50, 20);
    std::vector<float> px(size_t(w * h));
    for (auto& v : px) v = dist(rng);
    px[100] = std::numeric_limits<float>::quiet_NaN();
    std::vector<float> finite = px;
    finite[100] = 1;
    const k::ConstPlane withNaN{px.data(), k::KernelType::Float, w, h};
    const k::ConstPlane plane{finite.data(), k::KernelType::Float, w, h};
    const int64_t whole = k::detail::kMaxKernelElements;

    for (int64_t limit : {int64_t(1), w - 1, w, 2 * w + 5, w * h - 1}) {
        SCOPED_TRACE(limit);
        double lo1, hi1, lo2, hi2, m1, m2, d1, d2;
        ASSERT_EQ(k::detail::PlaneMinMax(withNaN, &lo1, &hi1, whole), 0);
        ASSERT_EQ(k::detail::PlaneMinMax(withNaN, &lo2, &hi2, limit), 0);
        EXPECT_EQ(lo1, lo2);
        EXPECT_EQ(hi1, hi2);
        ASSERT_EQ(k::detail::PlaneMinMaxMean(withNaN, &lo2, &hi2, &m2, limit), 0);
        EXPECT_EQ(lo1, lo2);
        EXPECT_EQ(hi1, hi2);
        EXPECT_TRUE(std::isnan(m2));

        ASSERT_EQ(k::detail::PlaneMinMaxMean(plane, &lo1, &hi1, &m1, whole), 0);
        ASSERT_EQ(k::detail::PlaneMinMaxMean(plane, &lo2, &hi2, &m2, limit), 0);
        EXPECT_NEAR(m1, m2, 1e-12 * std::abs(m1));
        ASSERT_EQ(k::detail::PlaneAverage(plane, &m2, limit), 0);
        EXPECT_NEAR(m1, m2, 1e-12 * std::abs(m1));
        ASSERT_EQ(k::detail::PlaneDeviation(plane, m1, &d1, whole), 0);
        ASSERT_EQ(k::detail::PlaneDeviation(plane, m1, &d2, limit), 0);
        EXPECT_NEAR(d1, d2, 1e-9 * d1);
        EXPECT_GT(d1, 10.0);

        std::vector<int32_t> c1(50), c2(50, -1);
        ASSERT_EQ(k::detail::PlaneHistogram(withNaN, 0, 100, 50, true, c1.data(), whole), 0);
        ASSERT_EQ(k::detail::PlaneHistogram(withNaN, 0, 100, 50, true, c2.data(), limit), 0);
        EXPECT_EQ(c1, c2);

        std::vector<uint16_t> u1(px.size()), u2(px.size());
        ASSERT_EQ(k::detail::NormalizeMapping(withNaN, {u1.data(), k::KernelType::UInt16, w, h}, 1, 0, 0, 100, whole),
                  0);
        ASSERT_EQ(k::detail::NormalizeMapping(withNaN, {u2.data(), k::KernelType::UInt16, w, h}, 1, 0, 0, 100, limit),
                  0);
        EXPECT_EQ(u1, u2);
        std::vector<double> f(px.size(), 0);
        ASSERT_EQ(k::detail::FillPlane({f.data(), k::KernelType::Double, w, h}, -4.5, limit), 0);
        EXPECT_EQ(f, std::vector<double>(px.size(), -4.5));
    }
}

TEST(TypedPlaneHelpers, FillValueConversionWrapsWithoutClamping) {
    using KT = k::KernelType;
    auto floatBits = [](float f) {
        uint32_t b;
        std::memcpy(&b, &f, 4);
        return uint64_t(b);
    };
    const struct {
        KT type;
        double value;
        uint64_t bits;
    } cases[] = {
        {KT::UInt8, 300.7, 44},
        {KT::UInt8, 255.99, 255},
        {KT::UInt8, -0.9, 0},
        {KT::UInt8, -1, 255},
        {KT::UInt8, kNaN, 0},  // lowest int32: low byte 0
        {KT::UInt16, -1, 65535},
        {KT::Int16, 40000, 0x9C40},
        {KT::Int16, -2.5, 0xFFFE},
        {KT::Int32, 2147483648.0, 0x80000000},  // beyond int32: its lowest value
        {KT::Int32, -2147483648.9, 0x80000000},
        {KT::Int32, 2147483647.9, 0x7FFFFFFF},
        {KT::UInt32, -1, 0xFFFFFFFF},
        {KT::UInt32, 4294967296.0 + 7, 7},
        {KT::UInt32, kNaN, 0},
        {KT::Float, 0.1, floatBits(0.1f)},
        {KT::Float, 1e40, floatBits(std::numeric_limits<float>::infinity())},
        {KT::Float, 3.4028235e38, floatBits(std::numeric_limits<float>::max())},
        {KT::Double, -0.0, 0x8000000000000000u},
    };
    for (const auto& c : cases)
        EXPECT_EQ(k::FillValueBits(c.type, c.value), c.bits) << k::KernelTypeName(c.type) << " " << c.value;

    std::vector<uint8_t> mem(130, 1);
    ASSERT_EQ(k::FillPlane({mem.data(), KT::UInt8, 13, 10}, 300.7), 0);
    EXPECT_EQ(mem, std::vector<uint8_t>(130, 44));
}

}  // namespace
