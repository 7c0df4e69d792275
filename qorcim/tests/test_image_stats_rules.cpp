// The rules of the statistics on small hand-made images, each checked with
// the planes held whole in memory and cut into blocks of lines: physical
// mapping, NaN and empty selections, bin layout, mode, fill conversions,
// and the failures (blocks that cannot be read back, a manager that is gone,
// an image without pixels, a policy changed after allocation).
#include "qorcim/Image.h"

#include "ImageStatistics.h"
#include "ImageTestSupport.h"
#include "VmManagerImpl.h"
#include "VmTestSupport.h"
#include "qordib/DibTypes.h"
#include "qordib/GlobalBlock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <functional>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

namespace {

using Policy = CVmManager::AllocationPolicy;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const Policy kPolicies[] = {Policy::PerPlane, Policy::FixedSize};

const char* Name(Policy p) { return p == Policy::FixedSize ? "blocks of lines" : "whole planes"; }

// Writes `values` (plane after plane, line after line) as stored samples.
void Store(CImage& image, const std::vector<double>& values) {
    CVmImage& vm = *image.GetVmImage();
    const int bpp = image.GetBytesPixel();
    std::size_t i = 0;
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            std::uint8_t* line = vm.GetImageAdr(0, y, p, false, false);
            for (int x = 0; x < image.GetWidth(); ++x, ++i) {
                const double v = values.at(i);
                std::uint8_t* at = line + std::size_t(x) * std::size_t(bpp);
                auto put = [&](auto s) { std::memcpy(at, &s, sizeof s); };
                switch (image.GetBitsPixel()) {
                    case DataTypeInt8: put(std::uint8_t(v)); break;
                    case DataTypeInt16: image.IsSigned() ? put(std::int16_t(v)) : put(std::uint16_t(v)); break;
                    case DataTypeInt32: image.IsSigned() ? put(std::int32_t(v)) : put(std::uint32_t(v)); break;
                    case DataTypeReal32: put(float(v)); break;
                    default: put(v); break;
                }
            }
        }
}

// Every stored sample as a double.
std::vector<double> Load(const CImage& image) {
    std::vector<double> out;
    CImage raw(image);
    raw.SetBscale(1.0);
    raw.SetBzero(0.0);
    for (int p = 0; p < raw.GetPlanes(); ++p)
        for (int y = 0; y < raw.GetHeight(); ++y)
            for (int x = 0; x < raw.GetWidth(); ++x) {
                // GetPixel reads 16-bit samples as unsigned; honour the flag.
                double v = raw.GetPixel(x, y, p);
                if (raw.GetBitsPixel() == DataTypeInt16 && raw.IsSigned() && v >= 32768) v -= 65536;
                out.push_back(v);
            }
    return out;
}

bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

class StatisticsRules : public imagetest::ImageMemory {
protected:
    // An image of the description holding `values`, allocated under `policy`.
    std::unique_ptr<CImage> Make(Policy policy, ImageDataType type, bool isSigned, int width, int height, int planes,
                                 const std::vector<double>& values, double bscale = 1.0, double bzero = 0.0) {
        manager->SetAllocationPolicy(policy);
        auto image = std::make_unique<CImage>(manager, type, width, height, planes, bscale, bzero, isSigned);
        Store(*image, values);
        return image;
    }
};

TEST_F(StatisticsRules, PhysicalValuesMapStoredOnes) {
    for (Policy policy : kPolicies) {
        SCOPED_TRACE(Name(policy));
        // A negative BSCALE turns the stored minimum into the physical maximum.
        auto inverted = Make(policy, DataTypeInt8, false, 2, 1, 1, {10, 200}, -1.0, 255.0);
        EXPECT_EQ(inverted->GetMinMaxRaw(0), std::make_tuple(10.0, 200.0));
        EXPECT_EQ(inverted->GetMinMax(0), std::make_tuple(55.0, 245.0));
        EXPECT_EQ(inverted->GetMinMaxAvr(0), std::make_tuple(55.0, 245.0, 150.0));

        // Population deviation, scaled by |BSCALE|.
        auto four = Make(policy, DataTypeInt16, true, 2, 2, 1, {1, 2, 3, 4}, 2.0, 5.0);
        EXPECT_DOUBLE_EQ(four->GetStdDevRaw(0), std::sqrt(1.25));
        EXPECT_DOUBLE_EQ(four->GetStdDev(0), std::sqrt(1.25) * 2);
        EXPECT_DOUBLE_EQ(four->GetAverage(0), 2.5 * 2 + 5);
        EXPECT_TRUE(std::isnan(four->GetStdDevRaw(0, 100.0))) << "mean of squares below m^2";

        // All planes: means and deviations of the planes averaged.
        std::vector<double> v;
        for (double m : {10.0, 20.0, 60.0})
            for (double d : {-1.0, 1.0, -1.0, 1.0}) v.push_back(m + d * (m / 10));
        auto three = Make(policy, DataTypeReal32, false, 2, 2, 3, v);
        EXPECT_NEAR(three->GetAverageRaw(-1), 30.0, 1e-12);
        EXPECT_NEAR(three->GetAverageRaw(1), 20.0, 1e-12);
        EXPECT_TRUE(std::isnan(three->GetStdDevRaw(-1))) << "plane 0's mean square is below 30^2";
        EXPECT_NEAR(
            three->GetStdDevRaw(-1, 5.0),
            [] {
                double e = 0;
                for (double m : {10.0, 20.0, 60.0}) e += std::sqrt(m * m * 1.01 - 25.0) / 3;
                return e;
            }(),
            1e-12);

        // Unsigned 32-bit samples stay unsigned.
        auto wide = Make(policy, DataTypeInt32, false, 2, 1, 1, {4294967295.0, 1});
        EXPECT_EQ(wide->GetMinMaxRaw(0), std::make_tuple(1.0, 4294967295.0));
    }
}

TEST_F(StatisticsRules, NaNNeverEntersAnExtremeButSpreadsIntoSums) {
    for (Policy policy : kPolicies) {
        SCOPED_TRACE(Name(policy));
        for (ImageDataType type : {DataTypeReal32, DataTypeReal64}) {
            // NaN first, in the middle and last: positions where a careless
            // comparison chain lets it replace a running extreme.
            auto image = Make(policy, type, false, 4, 1, 2, {kNaN, 1, kNaN, 5, kNaN, kNaN, kNaN, kNaN});
            EXPECT_EQ(image->GetMinMaxRaw(0), std::make_tuple(1.0, 5.0));
            EXPECT_EQ(image->GetMinMaxRaw(-1), std::make_tuple(1.0, 5.0));
            const auto [lo, hi, avg] = image->GetMinMaxAvrRaw(0);
            EXPECT_EQ(lo, 1.0);
            EXPECT_EQ(hi, 5.0);
            EXPECT_TRUE(std::isnan(avg));
            EXPECT_TRUE(std::isnan(image->GetAverageRaw(0)));
            EXPECT_TRUE(std::isnan(image->GetStdDevRaw(0)));

            // A plane of NaN only has no extremes: the type's finite limits.
            const double big = type == DataTypeReal32 ? double(FLT_MAX) : DBL_MAX;
            EXPECT_EQ(image->GetMinMaxRaw(1), std::make_tuple(big, -big));
            EXPECT_EQ(std::get<0>(image->GetMinMaxAvrRaw(1)), big);
            EXPECT_EQ(image->GetMinMaxMode(1, 4, 4),
                      std::make_tuple(DBL_MAX, -DBL_MAX, -std::numeric_limits<double>::infinity()));

            // Infinities are values.
            auto inf = Make(policy, type, false, 3, 1, 1, {-INFINITY, kNaN, -INFINITY});
            EXPECT_EQ(inf->GetMinMaxRaw(0), std::make_tuple(-INFINITY, -INFINITY));
        }
    }
}

TEST_F(StatisticsRules, BinsAreARangeOverTheirCountWithOutliersAtTheEnds) {
    struct Row {
        const char* what;
        std::vector<double> values;
        double lower, upper, bscale;
        int bins;
        std::vector<int> counts;
    };
    const Row rows[] = {
        {"width 10 / 3", {0, 5, 10}, 0, 10, 1.0, 3, {1, 1, 1}},
        {"width 2.5: a bin holds its lower edge", {0, 2.4, 2.5, 5, 9.99, 10}, 0, 10, 1.0, 4, {2, 1, 1, 2}},
        {"outside and NaN", {-7, kNaN, 0.5, 99, 1e30, -INFINITY}, 0, 1, 1.0, 4, {3, 0, 1, 2}},
        {"inverse: bins from the top", {-7, kNaN, 0.3, 99, 0}, 0, 1, -1.0, 4, {2, 0, 1, 2}},
        {"one bin takes everything", {-7, kNaN, 3, 99}, 0, 1, 1.0, 1, {4}},
        {"zero width", {3, 3, 2, 4}, 3, 3, 1.0, 3, {3, 0, 1}},
        {"no bins", {1, 2}, 0, 255, 1.0, 0, {}},
    };
    for (Policy policy : kPolicies)
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(Name(policy)) + ": " + r.what);
            auto image = Make(policy, DataTypeReal64, false, int(r.values.size()), 1, 1, r.values, r.bscale, 0.0);
            EXPECT_EQ(image->HistogramRaw(0, r.lower, r.upper, r.bins), r.counts);
        }

    for (Policy policy : kPolicies) {
        SCOPED_TRACE(Name(policy));
        // Between the selection's own extremes: the maximum in the last bin;
        // under a negative BSCALE the highest stored values in bin 0.
        auto image = Make(policy, DataTypeInt16, false, 5, 1, 1, {0, 1, 2, 3, 4});
        EXPECT_EQ(image->HistogramRaw(0, 4), (std::vector<int>{1, 1, 1, 2}));
        image->SetBscale(-1.0);
        EXPECT_EQ(image->HistogramRaw(0, 4), (std::vector<int>{2, 1, 1, 1}));
        EXPECT_EQ(image->Histogram(0, 4), (std::vector<int>{2, 1, 1, 1}));

        // All planes add up; a constant plane lies in bin 0.
        auto planes = Make(policy, DataTypeInt8, false, 2, 1, 3, {7, 7, 0, 255, 7, 200});
        EXPECT_EQ(planes->Histogram(0, 8), (std::vector<int>{2, 0, 0, 0, 0, 0, 0, 0}));
        EXPECT_EQ(planes->HistogramRaw(-1, 0, 256, 4), (std::vector<int>{4, 0, 0, 2}));

        EXPECT_THROW(planes->HistogramRaw(0, 0, 255, -1), std::length_error);
        EXPECT_THROW(planes->Histogram(0, -3), std::length_error);
    }
}

TEST_F(StatisticsRules, ModeIsTheCentreOfTheFullestFineBinOfTheFullestCoarseBin) {
    struct Row {
        const char* what;
        std::vector<double> values;
        int coarse, fine;
        double mode;
    };
    const Row rows[] = {
        {"100 falls in the last bins", {0, 1, 1, 50, 100}, 2, 5, 5.0},
        {"ties go to the lower bin", {0, 100}, 2, 1, 25.0},
        {"fine bins refine the coarse winner", {0, 10, 80, 81, 82, 100}, 2, 10, 82.5},
        {"a constant plane", {7, 7, 7}, 16, 8, 7.0},
        {"counts below 1 count as 1", {0, 3, 10}, 0, -4, 5.0},
    };
    for (Policy policy : kPolicies)
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(Name(policy)) + ": " + r.what);
            auto image = Make(policy, DataTypeReal32, false, int(r.values.size()), 1, 1, r.values);
            const auto [lo, hi, mode] = image->GetMinMaxMode(0, r.coarse, r.fine);
            EXPECT_EQ(lo, *std::min_element(r.values.begin(), r.values.end()));
            EXPECT_EQ(hi, *std::max_element(r.values.begin(), r.values.end()));
            EXPECT_DOUBLE_EQ(mode, r.mode);
        }

    // Physical values: BSCALE 2 and BZERO 10 over stored 0 and 1.
    auto scaled = Make(Policy::FixedSize, DataTypeInt8, false, 3, 1, 1, {0, 1, 1}, 2.0, 10.0);
    EXPECT_EQ(scaled->GetMinMaxMode(0, 2, 2), std::make_tuple(10.0, 12.0, 11.75));
}

TEST_F(StatisticsRules, FillTruncatesAndWrapsIntoTheType) {
    struct Row {
        ImageDataType type;
        bool is_signed;
        double value, stored;
    };
    const Row rows[] = {
        {DataTypeInt8, false, 300.7, 44},
        {DataTypeInt8, false, -1, 255},
        {DataTypeInt16, true, -1.5, -1},
        {DataTypeInt16, true, 40000, -25536},
        {DataTypeInt16, false, -1, 65535},
        {DataTypeInt32, true, -7.9, -7},
        // Beyond the intermediate integer, and NaN: its lowest value.
        {DataTypeInt32, true, 1e20, -2147483648.0},
        {DataTypeInt32, true, kNaN, -2147483648.0},
        {DataTypeInt8, false, kNaN, 0},
        {DataTypeInt32, false, 4294967295.0, 4294967295.0},
        {DataTypeInt32, false, -1, 4294967295.0},
        {DataTypeReal32, false, 0.1, double(0.1f)},
        {DataTypeReal64, false, 0.1, 0.1},
    };
    for (Policy policy : kPolicies)
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(Name(policy)) + ": type " + std::to_string(r.type) + " value " +
                         std::to_string(r.value));
            auto image = Make(policy, r.type, r.is_signed, 70, 9, 2, std::vector<double>(70 * 9 * 2, 3.0));
            EXPECT_TRUE(image->Fill(1, r.value));
            const std::vector<double> v = Load(*image);
            EXPECT_EQ(std::count(v.begin(), v.begin() + 630, 3.0), 630) << "plane 0 untouched";
            EXPECT_EQ(std::count_if(v.begin() + 630, v.end(), [&](double s) { return Same(s, r.stored); }), 630);
        }

    for (Policy policy : kPolicies) {
        auto image = Make(policy, DataTypeReal32, false, 3, 2, 3, std::vector<double>(18, 0.0));
        EXPECT_TRUE(image->Fill(-1, 5));
        EXPECT_EQ(Load(*image), std::vector<double>(18, 5.0)) << Name(policy);
    }
}

// A policy changed after allocation does not change an image's blocks: the
// planes of an image cut into blocks of lines must not be read as whole.
TEST_F(StatisticsRules, PlanesCutIntoBlocksAreNeverReadWhole) {
    manager->SetAllocationPolicy(Policy::FixedSize);
    CImage image(manager, DataTypeReal64, 1000, 40, 2, 1.0, 0.0, false);  // 5 blocks per plane
    ASSERT_GT(image.GetBlockCount(), 2);
    std::vector<double> v(80000);
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = double(i % 40000);
    Store(image, v);
    manager->SetAllocationPolicy(Policy::PerPlane);
    EXPECT_EQ(image.GetMinMaxRaw(1), std::make_tuple(0.0, 39999.0));
    EXPECT_DOUBLE_EQ(image.GetAverageRaw(-1), 19999.5);
    EXPECT_EQ(image.HistogramRaw(0, 0, 40000, 2), (std::vector<int>{20000, 20000}));
    EXPECT_TRUE(image.Fill(0, 1.0));
    EXPECT_EQ(image.GetMinMaxAvrRaw(0), std::make_tuple(1.0, 1.0, 1.0));
}

TEST_F(StatisticsRules, WithoutPixels) {
    CImage image;
    image.SetBitsPixel(DataTypeInt16);
    EXPECT_EQ(image.GetMinMaxRaw(-1), std::make_tuple(0.0, 0.0));
    EXPECT_EQ(image.GetAverageRaw(0), 0.0);
    EXPECT_EQ(image.GetStdDevRaw(0), 0.0);
    EXPECT_FALSE(image.Fill(0, 1.0));
    EXPECT_THROW(image.HistogramRaw(0, 0, 1, 4), lumivex::CVmMemoryAllocationError);
    EXPECT_EQ(MemHistogramRaw(image, 0, 0, 1, 4), std::vector<int>(4, 0));
    EXPECT_EQ(MemGetMinMaxAvrRaw(image, 0), std::make_tuple(0.0, 0.0, 0.0));
    EXPECT_FALSE(MemFill(image, 0, 1.0));
}

TEST_F(StatisticsRules, WholePlaneRoutinesStayOutOfBlocksOfLines) {
    auto image = Make(Policy::FixedSize, DataTypeInt8, false, 2, 1, 1, {3, 9});
    EXPECT_EQ(MemGetMinMaxRaw(*image, 0), std::make_tuple(0.0, 0.0));
    EXPECT_EQ(MemGetAverageRaw(*image, 0), 0.0);
    EXPECT_FALSE(MemFill(*image, 0, 1.0));
    EXPECT_EQ(VmGetMinMaxRaw(*image, 0), std::make_tuple(3.0, 9.0));
}

TEST(StatisticsFailures, UnreadableBlocksRaiseAndFillReportsFalse) {
    for (Policy policy : kPolicies) {
        SCOPED_TRACE(Name(policy));
        auto system = std::make_shared<vmtest::FakeSystem>();
        auto manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(1, 64), system);
        manager->SetAllocationPolicy(policy);
        // 3 planes of 512 KB: at most one plane's blocks stay in memory.
        CImage image(manager, DataTypeReal64, 256, 256, 3, 1.0, 0.0, false);
        Store(image, std::vector<double>(256 * 256 * 3, 1.0));
        ASSERT_FALSE(image.IsOnMemory());
        system->swap->fail_reads = true;
        EXPECT_THROW(image.GetAverageRaw(-1), lumivex::CVmMemoryAllocationError);
        EXPECT_THROW(image.GetMinMaxRaw(-1), lumivex::CVmMemoryAllocationError);
        EXPECT_THROW(image.GetStdDevRaw(-1, 1.0), lumivex::CVmMemoryAllocationError);
        EXPECT_THROW(image.GetMinMaxMode(-1, 4, 4), lumivex::CVmMemoryAllocationError);
        EXPECT_THROW(image.HistogramRaw(-1, 0, 1, 4), lumivex::CVmMemoryAllocationError);
        EXPECT_FALSE(image.Fill(-1, 2.0));

        // Readable again: nothing stayed locked by the failed calls.
        system->swap->fail_reads = false;
        EXPECT_DOUBLE_EQ(image.GetStdDevRaw(-1, 0.0), 1.0);
        image.UnlockAll();
    }
}

// A colour bitmap three times the size of the memory limit, taken in and
// measured, when one plane fits the memory and two do not. Work that goes
// plane after plane moves each block to and from the swap file about once
// per pass over the image; going row by row across the planes would swap
// whole planes for every row. Both policies give the same pixels and
// statistics, which are also counted here from the bitmap.
TEST(StatisticsSwapTraffic, ABitmapLargerThanMemoryIsTakenInAndMeasuredInAboutOnePass) {
    constexpr int kWidth = 1200, kHeight = 1500;  // planes of 1.8 MB; the limit is 2 MB
    constexpr std::size_t kPixels = std::size_t{kWidth} * kHeight;
    const std::size_t stride = std::size_t(lumivex::dib::RowStride(kWidth, 24));
    HDIB dib = HDIB::Allocate(sizeof(BITMAPINFOHEADER) + stride * kHeight);
    std::vector<std::vector<std::uint8_t>> want(3, std::vector<std::uint8_t>(kPixels));
    {
        lumivex::BlockLock lock(dib);
        ASSERT_NE(lock.data(), nullptr);
        BITMAPINFOHEADER h{};
        h.biSize = 40;
        h.biWidth = kWidth;
        h.biHeight = kHeight;  // bottom-up: image line i is stored row kHeight - 1 - i
        h.biPlanes = 1;
        h.biBitCount = 24;
        std::memcpy(lock.data(), &h, sizeof h);
        std::uint8_t* rows = lock.data() + sizeof h;
        for (int r = 0; r < kHeight; ++r)
            for (int x = 0; x < kWidth; ++x) {
                std::uint8_t* bgr = rows + std::size_t(r) * stride + std::size_t(x) * 3;
                const std::size_t at = std::size_t(kHeight - 1 - r) * kWidth + std::size_t(x);
                for (int c = 0; c < 3; ++c) bgr[c] = vmtest::PatternByte(7, at * 3 + std::size_t(c));
                for (int p = 0; p < 3; ++p) want[std::size_t(p)][at] = bgr[2 - p];
            }
    }
    // Counted from the bitmap: per plane the extremes and the exact sum, and
    // one histogram of every value over all planes.
    std::vector<int> counts(256, 0);
    double low = 255, high = 0, sum = 0;
    std::vector<double> squares;  // exact: integers below 2^53
    for (const auto& plane : want) {
        squares.push_back(0.0);
        for (const std::uint8_t v : plane) {
            ++counts[v];
            low = std::min(low, double(v));
            high = std::max(high, double(v));
            sum += v;
            squares.back() += double(v) * double(v);
        }
    }
    const double mean = sum / double(3 * kPixels);
    double deviation = 0.0;  // the mean of the planes' deviations about `mean`
    for (const double q : squares) deviation += std::sqrt(q / double(kPixels) - mean * mean) / 3.0;

    struct Measured {
        std::tuple<double, double> minmax;
        std::tuple<double, double, double> minmaxavr;
        double average = 0, deviation = 0;
        std::vector<int> histogram;
        std::tuple<double, double, double> mode;
    };
    std::vector<Measured> results;
    for (const Policy policy : kPolicies) {
        SCOPED_TRACE(Name(policy));
        const auto system = std::make_shared<vmtest::FakeSystem>();
        const auto manager = CVmManagerImpl::Create(vmtest::TinyConfiguration(2, 64), system);
        manager->SetAllocationPolicy(policy);
        CImage image;
        auto traffic = manager->GetSwapTraffic();
        ASSERT_TRUE(image.AttachDIB(manager, dib));
        ASSERT_EQ(image.GetPlanes(), 3);
        ASSERT_FALSE(image.IsOnMemory());
        const auto& handle = image.GetVmImage()->GetVmHandle();
        const std::int64_t pass = handle->GetBlockSize() * handle->GetBlockCount();
        ASSERT_LT(manager->GetMemoryInfo().limit, std::int64_t{2 * kPixels}) << "two planes must not fit";

        // The bytes read and written by `work` stay near `passes` passes
        // over the image's blocks: an eighth more, for blocks of lines that
        // two threads share at the ends of their runs.
        const auto within = [&](const char* what, int passes, const std::function<void()>& work) {
            const auto before = manager->GetSwapTraffic();
            work();
            const auto after = manager->GetSwapTraffic();
            const std::int64_t most = passes * pass + passes * pass / 8;
            EXPECT_LE(after.bytes_read - before.bytes_read, most) << what;
            EXPECT_LE(after.bytes_written - before.bytes_written, most) << what;
        };
        {
            const auto after = manager->GetSwapTraffic();
            EXPECT_LE(after.bytes_read - traffic.bytes_read, pass) << "AttachDIB";
            EXPECT_LE(after.bytes_written - traffic.bytes_written, pass) << "AttachDIB";
            EXPECT_GT(after.writes, traffic.writes) << "the planes did not swap";
        }
        Measured m;
        within("GetMinMaxRaw", 1, [&] { m.minmax = image.GetMinMaxRaw(-1); });
        within("GetMinMaxAvrRaw", 1, [&] { m.minmaxavr = image.GetMinMaxAvrRaw(-1); });
        within("GetAverageRaw", 1, [&] { m.average = image.GetAverageRaw(-1); });
        within("GetStdDevRaw", 1, [&] { m.deviation = image.GetStdDevRaw(-1, mean); });
        within("HistogramRaw", 1, [&] { m.histogram = image.HistogramRaw(-1, 0.0, 256.0, 256); });
        within("GetMinMaxMode", 2, [&] { m.mode = image.GetMinMaxMode(-1, 16, 16); });
        within("reading the planes back", 1, [&] {
            for (int p = 0; p < 3; ++p) {
                std::vector<std::uint8_t> got(kPixels);
                for (int y = 0; y < kHeight; ++y)
                    std::memcpy(got.data() + std::size_t(y) * kWidth,
                                image.GetVmImage()->GetImageAdr(0, y, p, true, false), kWidth);
                EXPECT_TRUE(got == want[std::size_t(p)]) << "plane " << p;
            }
        });
        traffic = manager->GetSwapTraffic();
        const std::string key = policy == Policy::PerPlane ? "per_plane" : "fixed_size";
        ::testing::Test::RecordProperty(key + "_swap_reads", std::to_string(traffic.reads));
        ::testing::Test::RecordProperty(key + "_swap_writes", std::to_string(traffic.writes));

        EXPECT_EQ(m.minmax, std::make_tuple(low, high));
        EXPECT_EQ(std::get<0>(m.minmaxavr), low);
        EXPECT_EQ(std::get<1>(m.minmaxavr), high);
        // All planes: the planes' means averaged.
        EXPECT_NEAR(std::get<2>(m.minmaxavr), mean, mean * 1e-14);
        EXPECT_NEAR(m.average, mean, mean * 1e-14);
        EXPECT_NEAR(m.deviation, deviation, deviation * 1e-12);
        EXPECT_EQ(m.histogram, counts);
        results.push_back(m);
    }
    ASSERT_EQ(results.size(), 2u);
    EXPECT_EQ(results[0].mode, results[1].mode);
}

TEST(StatisticsFailures, ManagerGoneRaises) {
    auto manager = CVmManager::Create();
    CImage image(manager, DataTypeInt8, 4, 4, 1, 1.0, 0.0, false);
    manager.reset();
    EXPECT_THROW(image.GetMinMaxRaw(0), lumivex::CVmManagerHandleDeletedError);
    EXPECT_THROW((void)image.Fill(0, 1.0), lumivex::CVmManagerHandleDeletedError);
}

}  // namespace
