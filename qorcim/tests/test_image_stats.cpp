// Statistics of every pixel type against numpy (image_stats_oracle.py), on
// random planes with the types' extreme values and NaN blanks, with the
// planes held whole in memory (typed kernels) and cut into swappable blocks
// (line by line), in a block memory small enough that the images swap.
#include "qorcim/Image.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qorcim/KernelRuntime.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Policy = CVmManager::AllocationPolicy;

// How the pixel values are drawn.
enum class Values {
    Spread,  // every plane centred on the same value, spread widening from plane
             // to plane; the last plane reaches the integer types' extremes
             // (floating types: outliers)
    Blanks,  // floating types: as Spread, plus NaN pixels in every plane and the
             // type's largest finite values; plane 1 all NaN
};

// One image to measure. A stored value v stands for the physical value v * bscale + bzero, so a
// negative bscale swaps the roles of minimum and maximum. The bin count also seeds the random
// pixels.
struct Case {
    const char* name;
    ImageDataType type;
    bool is_signed;
    int width, height, planes;
    double bscale, bzero;
    Values values;
    int bins;
};

// Sizes keep each image above the 1 MB memory limit of the swapped runs and
// each plane large enough for the line scans to run in parallel.
const Case kCases[] = {
    {"uint8", DataTypeInt8, true, 1001, 601, 3, 1.0, 0.0, Values::Spread, 256},
    {"uint8_inverse", DataTypeInt8, false, 997, 523, 3, -1.0, 255.0, Values::Spread, 97},
    {"int16", DataTypeInt16, true, 613, 457, 3, 2.0, -5.0, Values::Spread, 1000},
    {"uint16_inverse", DataTypeInt16, false, 640, 480, 2, -0.5, 40000.0, Values::Spread, 4096},
    {"int32", DataTypeInt32, true, 401, 333, 3, 1e-3, 7.0, Values::Spread, 255},
    {"uint32", DataTypeInt32, false, 389, 401, 2, 1.0, 0.0, Values::Spread, 64},
    {"float32", DataTypeReal32, false, 389, 311, 3, 1.0, 0.0, Values::Spread, 300},
    {"float32_blanks", DataTypeReal32, false, 389, 311, 3, 4.0, -1.0, Values::Blanks, 128},
    {"float64", DataTypeReal64, false, 301, 251, 3, 1.0, 0.0, Values::Spread, 200},
    {"float64_blanks", DataTypeReal64, false, 301, 251, 3, -2.0, 3.0, Values::Blanks, 50},
};

// GoogleTest finds this by argument lookup and prints the case name in messages instead of the raw
// bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// The runs of every case: the allocation policy and the memory limit.
struct PolicyRun {
    const char* name;
    Policy policy;
    int limit_mb;
};
// The 1 MB limit is smaller than each image in kCases and forces swapping; 64 MB holds the largest
// in one block. Raising the small limit or shrinking a case can turn a swapped run into one in
// memory.
const PolicyRun kRuns[] = {
    {"per-plane blocks, swapped", Policy::PerPlane, 1},
    {"fixed blocks, swapped", Policy::FixedSize, 1},
    {"one block", Policy::WholeImage, 64},
};

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale. The oracle thus works with exactly the bounds and scaling used here.
std::string Text(double v) {
    char buffer[64];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
    return std::string(buffer, r.ptr);
}

double Number(const std::string& s) {
    double v = 0;
    const char* b = s.data();
    // from_chars rejects a leading plus sign, so it is skipped first.
    if (*b == '+') ++b;
    const auto r = std::from_chars(b, s.data() + s.size(), v);
    // Reading must stop at the end of the word; something like "1.5x" fails here instead of
    // passing as 1.5.
    EXPECT_EQ(r.ptr, s.data() + s.size()) << "unreadable number " << s;
    return v;
}

// The oracle's answers: per selection, per statistic, the numbers.
using Answers = std::map<int, std::map<std::string, std::vector<double>>>;

// The codes name no byte order, so numpy takes the machine's own, which is how AskOracle writes
// the pixels. A type not listed falls through to f8, here meant for double.
template <class T>
const char* NumpyType() {
    if constexpr (std::is_same_v<T, std::uint8_t>) return "u1";
    if constexpr (std::is_same_v<T, std::int16_t>) return "i2";
    if constexpr (std::is_same_v<T, std::uint16_t>) return "u2";
    if constexpr (std::is_same_v<T, std::int32_t>) return "i4";
    if constexpr (std::is_same_v<T, std::uint32_t>) return "u4";
    if constexpr (std::is_same_v<T, float>) return "f4";
    return "f8";
}

// Pixel values of a case, plane after plane.
template <class T>
std::vector<T> MakePixels(const Case& c) {
    // The fixed seed makes failures repeatable. Another standard library may draw other values
    // from it, which does no harm because the oracle measures the same pixels.
    std::mt19937_64 rng(0x5eed0000u + static_cast<unsigned>(c.bins));
    const std::size_t per_plane = std::size_t(c.width) * std::size_t(c.height);
    std::vector<T> v(per_plane * std::size_t(c.planes));
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    for (int p = 0; p < c.planes; ++p) {
        // With 3 planes the shares are 1/3, 2/3 and 1. For 8-bit samples the middle is 127.5 and
        // the full half width 127.5, so plane 0 spans 85 to 170 and plane 2 the whole type.
        const double share = double(p + 1) / c.planes;
        T* plane = v.data() + per_plane * std::size_t(p);
        for (std::size_t i = 0; i < per_plane; ++i) {
            if constexpr (std::is_integral_v<T>) {
                const double lo = double(std::numeric_limits<T>::lowest());
                const double hi = double(std::numeric_limits<T>::max());
                const double mid = (lo + hi) / 2, half = (hi - lo) / 2 * share;
                // Clamping comes before the conversion, since a value rounded past the end of the
                // type would wrap to the opposite extreme.
                plane[i] = static_cast<T>(std::llround(std::clamp(mid + unit(rng) * half, lo, hi)));
            } else {
                plane[i] = static_cast<T>(1000.0 + 400.0 * share * unit(rng));
            }
        }
    }
    // The extremes of the type in the last plane.
    T* last = v.data() + per_plane * std::size_t(c.planes - 1);
    // First and last pixel of the plane are the places a scan with a wrong start or end would
    // miss.
    last[0] = std::numeric_limits<T>::lowest();
    last[per_plane - 1] = std::numeric_limits<T>::max();
    if constexpr (std::is_floating_point_v<T>) {
        if (c.values == Values::Spread) {
            // Outliers small enough that sums keep the small values' digits.
            last[0] = T(-1e4);
            last[per_plane - 1] = T(3e4);
        } else {
            const T nan = std::numeric_limits<T>::quiet_NaN();
            for (int p = 0; p < c.planes; ++p) {
                T* plane = v.data() + per_plane * std::size_t(p);
                // The start moves by one pixel per plane, so blanks lie at different places in
                // each plane, about one pixel in 97.
                for (std::size_t i = 17 + std::size_t(p); i < per_plane; i += 97) plane[i] = nan;
                plane[5] = nan;  // a NaN at the start of a line's scan
            }
            // Needs at least two planes, and plane 1 must not be the last or the extremes set
            // above would be lost; both Blanks cases have three.
            std::fill(v.data() + per_plane, v.data() + 2 * per_plane, nan);
        }
    }
    return v;
}

// Hands the pixels over in a raw file and everything else as arguments, whose order is a contract
// with the script. The answer comes back as text: a line "sel 1" opens a selection, and each
// following line holds a statistic's name and its numbers until the next "sel". Selection -1 means
// all planes together.
template <class T>
Answers AskOracle(const Case& c, const std::vector<T>& pixels, double lower, double upper, double about, int coarse,
                  int fine) {
    const auto dir = lumivex::test::MakeTempDir("stats");
    const auto file = dir / "pixels.raw";
    {
        // The inner scope closes the file, and so flushes it, before the child process opens it.
        std::ofstream out(file, std::ios::binary);
        out.write(reinterpret_cast<const char*>(pixels.data()), std::streamsize(pixels.size() * sizeof(T)));
    }
    const std::vector<std::string> argv{LUMIVEX_PYTHON,
                                        IMAGE_STATS_ORACLE,
                                        file.string(),
                                        NumpyType<T>(),
                                        std::to_string(c.planes),
                                        std::to_string(c.height),
                                        std::to_string(c.width),
                                        Text(c.bscale),
                                        Text(c.bzero),
                                        std::to_string(c.bins),
                                        Text(lower),
                                        Text(upper),
                                        Text(about),
                                        std::to_string(coarse),
                                        std::to_string(fine)};
    const auto r = lumivex::test::RunChild(argv);
    // ASSERT cannot be used in a function that returns a value. After a failure the answers come
    // back incomplete, and the caller's count of selections stops the test.
    EXPECT_EQ(r.exit_code, 0) << "oracle failed";
    Answers answers;
    int sel = 0;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        std::string name;
        in >> name;
        std::vector<double> values;
        for (std::string word; in >> word;) values.push_back(Number(word));
        if (name == "sel")
            sel = int(values.at(0));
        else
            answers[sel][name] = values;
    }
    return answers;
}

template <class T>
void WritePixels(CImage& image, const std::vector<T>& pixels) {
    CVmImage& vm = *image.GetVmImage();
    const std::size_t w = std::size_t(image.GetWidth());
    for (int p = 0; p < image.GetPlanes(); ++p)
        for (int y = 0; y < image.GetHeight(); ++y) {
            std::uint8_t* line = vm.GetImageAdr(0, y, p, false, false);
            std::memcpy(line, pixels.data() + (std::size_t(p) * std::size_t(image.GetHeight()) + std::size_t(y)) * w,
                        w * sizeof(T));
        }
}

// Equal, or both NaN.
::testing::AssertionResult Same(double got, double want) {
    // NaN compares unequal to itself, so two NaN results need their own test.
    if ((std::isnan(got) && std::isnan(want)) || got == want) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(got) << " != " << Text(want);
}

// Within `rel` of the magnitude `scale`, or both NaN, or equal infinities.
::testing::AssertionResult Near(double got, double want, double rel, double scale) {
    // Equal infinities must be accepted here, because their difference in the next test would be
    // NaN and fail.
    if ((std::isnan(got) && std::isnan(want)) || got == want) return ::testing::AssertionSuccess();
    // The scale keeps the tolerance useful when the expected value is close to zero: with rel
    // 1e-12 and scale 1000 a difference of 1e-9 passes even for 0. A scale of 0 makes the test
    // purely relative. If just one side is NaN the comparison is false and the check fails.
    if (std::fabs(got - want) <= rel * std::max(std::fabs(want), std::fabs(scale)))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << Text(got) << " vs " << Text(want) << " (rel " << rel << ")";
}

// The oracle's numbers are doubles; each int count converts exactly, so the histograms can be
// compared for equality.
std::vector<double> Counts(const std::vector<int>& h) { return {h.begin(), h.end()}; }

// Reports the first kernel call that fails while it lives: a refused call
// is measured again line by line, which would hide a broken kernel.
class KernelFailures {
public:
    // Keeps the handler that was installed before, so the destructor can put it back.
    KernelFailures() : previous_(lumivex::SetKernelErrorHandler(&Count)) { count_ = 0; }
    ~KernelFailures() { lumivex::SetKernelErrorHandler(previous_); }
    // A copy would restore the previous handler twice, the first time while the original is still
    // watching.
    KernelFailures(const KernelFailures&) = delete;
    KernelFailures& operator=(const KernelFailures&) = delete;

private:
    static void Count(void*, const char* message) {
        // Later failures are counted but not reported, so one broken kernel doesn't flood the
        // output.
        if (count_++ == 0) ADD_FAILURE() << "kernel error: " << message;
    }
    // Static because the handler is a plain function without an object, so two guards alive
    // together would share the count. Atomic so that calls from several threads still yield a
    // single first one.
    static inline std::atomic<int> count_{0};
    lumivex::KernelErrorHandler previous_;
};

class ImageStatistics : public imagetest::ImageMemory, public ::testing::WithParamInterface<Case> {
protected:
    template <class T>
    void Check();
};

template <class T>
void ImageStatistics::Check() {
    const Case& c = GetParam();
    // Pixels and answers are made once and serve all three runs, which therefore are held to the
    // same numbers and not merely to each other.
    const std::vector<T> pixels = MakePixels<T>(c);
    // A cut through the middle of the values (bounds in stored units), a mean
    // to measure deviations about, and the mode's bins.
    const double centre = std::is_integral_v<T>
                              ? (double(std::numeric_limits<T>::lowest()) + double(std::numeric_limits<T>::max())) / 2
                              : 1000.0;
    const double spread = std::is_integral_v<T>
                              ? (double(std::numeric_limits<T>::max()) - double(std::numeric_limits<T>::lowest())) / 4
                              : 150.0;
    // For 8-bit samples this gives lower 63.75, upper 175.3125 and about 31.875; for floating
    // types 850, 1112.5 and 250. The cut is lopsided and leaves values outside on both sides. The
    // deviation is the root of the mean square minus about squared, so about lies close to zero to
    // keep that difference positive.
    const double lower = centre - spread, upper = centre + spread * 0.75, about = centre * 0.25;
    const int coarse = 64, fine = 16;
    const Answers want = AskOracle<T>(c, pixels, lower, upper, about, coarse, fine);
    // One selection per plane plus the one for all planes. Stopping here keeps want.at from
    // throwing below when the oracle failed.
    ASSERT_EQ(want.size(), std::size_t(c.planes) + 1);

    for (const PolicyRun& run : kRuns) {
        SCOPED_TRACE(run.name);
        UseManager(run.limit_mb, 64);
        // Must come before the image is built: its blocks are laid out at allocation and a later
        // change of policy doesn't touch them.
        manager->SetAllocationPolicy(run.policy);
        // Lives for one run, so each policy reports its own first kernel error.
        const KernelFailures failures;
        CImage image(manager, c.type, c.width, c.height, c.planes, c.bscale, c.bzero, c.is_signed);
        WritePixels(image, pixels);
        // The smallest image, uint16_inverse, has 640 * 480 * 2 * 2 = 1228800 bytes, above the
        // limit of 1048576. Without this check a run could pass without having swapped.
        if (run.limit_mb == 1) {
            EXPECT_FALSE(image.IsOnMemory()) << "the image should be partly swapped out";
        }

        for (int sel = -1; sel < c.planes; ++sel) {
            SCOPED_TRACE("plane " + std::to_string(sel));
            const auto& w = want.at(sel);
            const double scale = w.at("scale")[0];
            // An upper bound for the mapped magnitude: with scale 65535, bscale -0.5 and bzero
            // 40000 it is 72767.5. It is used for the averages in physical units.
            const double pscale = scale * std::fabs(c.bscale) + std::fabs(c.bzero);

            // Extremes are picked and not summed, so they must match exactly on each path.
            const auto [lo, hi] = image.GetMinMaxRaw(sel);
            EXPECT_TRUE(Same(lo, w.at("minmax_raw")[0]));
            EXPECT_TRUE(Same(hi, w.at("minmax_raw")[1]));
            const auto [plo, phi] = image.GetMinMax(sel);
            EXPECT_TRUE(Same(plo, w.at("minmax")[0]));
            EXPECT_TRUE(Same(phi, w.at("minmax")[1]));

            const auto [alo, ahi, avg] = image.GetMinMaxAvrRaw(sel);
            EXPECT_TRUE(Same(alo, w.at("minmax_raw")[0]));
            EXPECT_TRUE(Same(ahi, w.at("minmax_raw")[1]));
            // The rounding of a sum depends on the order of adding, which differs between the
            // paths. The tolerance follows the scale because the mean of signed samples can lie
            // near zero while the samples are huge.
            EXPECT_TRUE(Near(avg, w.at("avg_raw")[0], 1e-12, scale));
            const auto [qlo, qhi, pavg] = image.GetMinMaxAvr(sel);
            EXPECT_TRUE(Same(qlo, w.at("minmax")[0]));
            EXPECT_TRUE(Same(qhi, w.at("minmax")[1]));
            EXPECT_TRUE(Near(pavg, w.at("avg")[0], 1e-12, pscale));
            EXPECT_TRUE(Near(image.GetAverageRaw(sel), w.at("avg_raw")[0], 1e-12, scale));
            EXPECT_TRUE(Near(image.GetAverage(sel), w.at("avg")[0], 1e-12, pscale));

            // Looser than the averages, since subtracting a squared mean from a mean square
            // cancels digits. Scale 0 ties the tolerance to the deviation itself.
            EXPECT_TRUE(Near(image.GetStdDevRaw(sel), w.at("dev_raw")[0], 1e-9, 0));
            EXPECT_TRUE(Near(image.GetStdDevRaw(sel, about), w.at("dev_about")[0], 1e-9, 0));
            EXPECT_TRUE(Near(image.GetStdDev(sel), w.at("dev")[0], 1e-9, 0));

            EXPECT_EQ(Counts(image.HistogramRaw(sel, c.bins)), w.at("hist_raw"));
            EXPECT_EQ(Counts(image.Histogram(sel, c.bins)), w.at("hist"));
            // The bounds are in stored units, and values outside them are counted in the end bins,
            // not dropped.
            EXPECT_EQ(Counts(image.HistogramRaw(sel, lower, upper, c.bins)), w.at("hist_cut"));

            // The fullest of 64 coarse bins is divided into 16 fine ones, and the centre of the
            // fullest of these is the mode. It is compared exactly, so the choice between equally
            // full bins has to agree with the oracle.
            const auto [mlo, mhi, mode] = image.GetMinMaxMode(sel, coarse, fine);
            EXPECT_TRUE(Same(mlo, w.at("mode")[0]));
            EXPECT_TRUE(Same(mhi, w.at("mode")[1]));
            EXPECT_TRUE(Same(mode, w.at("mode")[2]));
        }
    }
}

// Turns the run-time type into the sample type that Check needs at compile time.
TEST_P(ImageStatistics, MatchNumpyOnEveryPath) {
    switch (GetParam().type) {
        // The sign flag is ignored for 8 bits: the case uint8 sets it and is still measured as
        // unsigned.
        case DataTypeInt8: Check<std::uint8_t>(); break;
        case DataTypeInt16: GetParam().is_signed ? Check<std::int16_t>() : Check<std::uint16_t>(); break;
        case DataTypeInt32: GetParam().is_signed ? Check<std::int32_t>() : Check<std::uint32_t>(); break;
        case DataTypeReal32: Check<float>(); break;
        default: Check<double>(); break;
    }
}

// The case names become part of the test names, so each must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Types, ImageStatistics, ::testing::ValuesIn(kCases),
                         [](const auto& param) { return std::string(param.param.name); });

}  // namespace
