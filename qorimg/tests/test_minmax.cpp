// qorimg's minimum and maximum filters through its exported entries (its
// dispatchers and runtime): whole planes and output rectangles against
// OpenCV and scipy.ndimage, the NaN rule, refused buffers, the bounds query
// and the build the dispatchers took.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1;
// BuildChoice checks that the filters then really ran their SSE4.1 builds.
#include "KernelErrorRecorder.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/MinMaxKernels.h"
#include "MinMaxTestSupport.h"

#include "ChildProcess.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace {

using namespace minmax_test;
using lumivex::kernels::MaxFilterKernel;
using lumivex::kernels::MinFilterKernel;

KernelFn Filter(int r, bool isMax) { return isMax ? MaxFilterKernel(r) : MinFilterKernel(r); }
const char* KindName(bool isMax) { return isMax ? "max" : "min"; }

Rect Whole(const Plane& p) { return {0, 0, p.w, p.h}; }

// Every radius, both kinds, on whole planes of the shapes around the two
// schedule cases: 64 x 32 and larger go in strips of tiles (65 x 33 and
// 300 x 200 with a last strip and last tiles that overlap their
// neighbours), narrower or lower ones row by row.
TEST(MinMaxFilter, WholePlanesMatchOpenCvAtEveryRadius) {
    const struct {
        int w, h;
    } shapes[] = {{300, 200}, {1, 1}, {63, 31}, {64, 32}, {65, 33}, {63, 200}, {300, 31}, {2, 3}, {17, 64}};
    for (const auto& s : shapes) {
        const Plane in = RandomPlane(s.w, s.h, uint32_t(s.w * 1000 + s.h));
        for (int r = 1; r <= 10; ++r) {
            for (bool isMax : {false, true}) {
                const Plane want = OpenCvFilter(in, r, isMax);
                const FilterRun run = RunFilter(Filter(r, isMax), in, Whole(in));
                std::string first;
                ASSERT_EQ(run.rc, 0) << KindName(isMax) << " r " << r << " " << Describe(in, Whole(in));
                EXPECT_TRUE(run.guardIntact) << KindName(isMax) << " r " << r << " " << Describe(in, Whole(in));
                EXPECT_EQ(CountDifferences(run.out, want, Whole(in), &first), 0)
                    << KindName(isMax) << " r " << r << " " << Describe(in, Whole(in)) << ", first " << first;
            }
        }
    }
}

// An output rectangle reads the plane's real pixels around it, and gives the
// pixels of the same rectangle of a whole-plane output.
TEST(MinMaxFilter, OutputRectanglesGiveThePixelsOfTheWholePlane) {
    const Plane in = RandomPlane(300, 200, 7);
    const Rect rects[] = {
        {37, 11, 100, 50},    // tiled, away from every edge
        {10, 10, 64, 32},     // exactly one tile
        {1, 1, 65, 33},       // overlapping last tile and strip
        {200, 150, 100, 50},  // ends at the right and bottom edges
        {5, 190, 295, 10},    // row by row, along the bottom edge
        {120, 0, 40, 200},    // row by row, full height
        {299, 199, 1, 1},     // the last pixel
        {0, 0, 1, 1},         // the first pixel
    };
    for (int r = 1; r <= 10; ++r) {
        for (bool isMax : {false, true}) {
            const Plane want = OpenCvFilter(in, r, isMax);
            for (const Rect& rect : rects) {
                const FilterRun run = RunFilter(Filter(r, isMax), in, rect);
                std::string first;
                ASSERT_EQ(run.rc, 0) << KindName(isMax) << " r " << r << " " << Describe(in, rect);
                EXPECT_TRUE(run.guardIntact) << KindName(isMax) << " r " << r << " " << Describe(in, rect);
                EXPECT_EQ(CountDifferences(run.out, want, rect, &first), 0)
                    << KindName(isMax) << " r " << r << " " << Describe(in, rect) << ", first " << first;
            }
        }
    }
}

// Planes wider than a strip-wide scratch of samples could be (for r = 10
// that limit is 52,924 columns in strips of 32 rows and 1,693,599 columns in
// single rows): they are filtered whole.
TEST(MinMaxFilter, VeryWidePlanesAreFilteredWhole) {
    const struct {
        int w, h;
        bool isMax;
    } cases[] = {{53000, 33, false}, {1700000, 1, true}};
    for (const auto& c : cases) {
        const Plane in = RandomPlane(c.w, c.h, uint32_t(c.w + c.h));
        const Plane want = OpenCvFilter(in, 10, c.isMax);
        const FilterRun run = RunFilter(Filter(10, c.isMax), in, Whole(in));
        std::string first;
        ASSERT_EQ(run.rc, 0) << Describe(in, Whole(in));
        EXPECT_EQ(CountDifferences(run.out, want, Whole(in), &first), 0)
            << Describe(in, Whole(in)) << ", first " << first;
    }
}

// scipy.ndimage as a second, independent oracle (its own disk and its own
// edge rule, mode 'nearest'), on a tiled and a row-by-row plane.
TEST(MinMaxFilter, WholePlanesMatchScipyAtEveryRadius) {
    for (const auto& s : {std::pair{300, 200}, std::pair{63, 31}}) {
        const Plane in = RandomPlane(s.first, s.second, 99);
        const std::filesystem::path dir = lumivex::test::MakeTempDir("minmax");
        const std::filesystem::path planeFile = dir / "plane.f32";
        {
            std::ofstream f(planeFile, std::ios::binary);
            f.write(reinterpret_cast<const char*>(in.px.data()), std::streamsize(in.px.size() * sizeof(float)));
            ASSERT_TRUE(f.good());
        }
        const lumivex::test::ChildResult child =
            lumivex::test::RunChild({LUMIVEX_PYTHON, MINMAX_ORACLE_SCRIPT, planeFile.string(), std::to_string(in.w),
                                     std::to_string(in.h), dir.string()});
        ASSERT_EQ(child.exit_code, 0) << child.out;
        for (int r = 1; r <= 10; ++r) {
            for (bool isMax : {false, true}) {
                Plane want(in.w, in.h);
                std::ifstream f(dir / (std::string(KindName(isMax)) + "_" + std::to_string(r) + ".f32"),
                                std::ios::binary);
                f.read(reinterpret_cast<char*>(want.px.data()), std::streamsize(want.px.size() * sizeof(float)));
                ASSERT_TRUE(f.good()) << KindName(isMax) << " r " << r;
                const FilterRun run = RunFilter(Filter(r, isMax), in, Whole(in));
                std::string first;
                ASSERT_EQ(run.rc, 0);
                EXPECT_EQ(CountDifferences(run.out, want, Whole(in), &first), 0)
                    << KindName(isMax) << " r " << r << " " << Describe(in, Whole(in)) << ", first " << first;
            }
        }
    }
}

// A single bright pixel on a dark plane becomes, under the maximum, exactly
// the disk (5, 13, 29, ... 317 pixels); the minimum removes it.
TEST(MinMaxFilter, BrightPixelBecomesTheDisk) {
    const int kDiskSize[] = {5, 13, 29, 49, 81, 113, 149, 197, 253, 317};
    for (const auto& s : {std::pair{70, 50}, std::pair{25, 25}}) {  // tiled, and row by row
        Plane in(s.first, s.second, -3.0f);
        const int cx = s.first / 2, cy = s.second / 2;
        in.at(cx, cy) = 8.0f;
        for (int r = 1; r <= 10; ++r) {
            const FilterRun dilated = RunFilter(Filter(r, true), in, Whole(in));
            const FilterRun eroded = RunFilter(Filter(r, false), in, Whole(in));
            ASSERT_EQ(dilated.rc, 0);
            ASSERT_EQ(eroded.rc, 0);
            int bright = 0;
            bool shaped = true;
            for (int y = 0; y < in.h; ++y) {
                for (int x = 0; x < in.w; ++x) {
                    const bool inDisk = (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
                    const float v = dilated.out.at(x, y);
                    bright += v == 8.0f;
                    shaped = shaped && v == (inDisk ? 8.0f : -3.0f);
                    EXPECT_EQ(eroded.out.at(x, y), -3.0f) << "r " << r << " at " << x << ", " << y;
                }
            }
            EXPECT_EQ(bright, kDiskSize[r - 1]) << "r " << r;
            EXPECT_TRUE(shaped) << "r " << r;
        }
        // r = 2: the corners of the 5 x 5 square stay dark
        const FilterRun d2 = RunFilter(Filter(2, true), in, Whole(in));
        for (const auto& o : {std::pair{2, 1}, std::pair{1, 2}, std::pair{2, 2}, std::pair{-2, 1}, std::pair{-1, -2},
                              std::pair{-2, -2}, std::pair{2, -1}, std::pair{-2, 2}})
            EXPECT_EQ(d2.out.at(cx + o.first, cy + o.second), -3.0f) << o.first << ", " << o.second;
    }
}

// The samples of the 3 x 3 disk at (1, 1) are folded in the order (1, 0),
// (0, 1), (1, 1), (2, 1), (1, 2); with acc < s ? acc : s a NaN sample takes
// the accumulator's place and the next sample takes the place of a NaN.
TEST(MinMaxFilter, NaNSamplesFollowTheFoldOrder) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        const char* what;
        float top, left, centre, right, bottom;
        float wantMin, wantMax;
    } cases[] = {
        {"no NaN", 4, 2, 5, 1, 3, 1, 5},
        {"NaN first", nan, 2, 5, 1, 3, 1, 5},
        {"NaN in the middle", 4, 2, nan, 6, 3, 3, 6},
        {"NaN last", 4, 2, 5, 1, nan, nan, nan},
        {"NaN next to last", 4, 0, 5, nan, 3, 3, 3},
        {"all NaN", nan, nan, nan, nan, nan, nan, nan},
    };
    for (const auto& c : cases) {
        Plane in(3, 3, 100.0f);  // the corners are outside the disk of (1, 1)
        in.at(1, 0) = c.top;
        in.at(0, 1) = c.left;
        in.at(1, 1) = c.centre;
        in.at(2, 1) = c.right;
        in.at(1, 2) = c.bottom;
        const Rect centre{1, 1, 1, 1};
        const FilterRun mn = RunFilter(Filter(1, false), in, centre);
        const FilterRun mx = RunFilter(Filter(1, true), in, centre);
        ASSERT_EQ(mn.rc, 0);
        ASSERT_EQ(mx.rc, 0);
        const auto same = [](float a, float b) { return (std::isnan(a) && std::isnan(b)) || a == b; };
        EXPECT_TRUE(same(mn.out.at(0, 0), c.wantMin)) << c.what << ": min " << mn.out.at(0, 0);
        EXPECT_TRUE(same(mx.out.at(0, 0), c.wantMax)) << c.what << ": max " << mx.out.at(0, 0);
    }
}

// The same rule in the vector paths: planes with NaN in both schedule cases
// against the plain fold, bit for bit (the NaN passed through included).
TEST(MinMaxFilter, PlanesWithNaNMatchThePlainFold) {
    for (const auto& s : {std::pair{130, 70}, std::pair{45, 20}}) {
        Plane in = RandomPlane(s.first, s.second, 5);
        SprinkleNaN(in, 40, 6);
        for (int r : {1, 2, 5, 10}) {
            for (bool isMax : {false, true}) {
                const Plane want = FoldFilter(in, r, isMax);
                const FilterRun run = RunFilter(Filter(r, isMax), in, Whole(in));
                std::string first;
                ASSERT_EQ(run.rc, 0);
                EXPECT_EQ(CountDifferences(run.out, want, Whole(in), &first), 0)
                    << KindName(isMax) << " r " << r << " " << Describe(in, Whole(in)) << ", first " << first;
            }
        }
    }
}

TEST(MinMaxFilter, LookupByRadius) {
    EXPECT_EQ(MinFilterKernel(1), &lumivex::kernels::min_filter_3x3_float);
    EXPECT_EQ(MinFilterKernel(10), &lumivex::kernels::min_filter_21x21_float);
    EXPECT_EQ(MaxFilterKernel(5), &lumivex::kernels::max_filter_11x11_float);
    for (int r : {0, -1, 11}) {
        EXPECT_EQ(MinFilterKernel(r), nullptr) << r;
        EXPECT_EQ(MaxFilterKernel(r), nullptr) << r;
    }
}

// ---------------------------------------------------------------------------

// Collects the runtime's messages while a test runs.
struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

enum class Defect { InputType, OutputType, InputDims, InputStride, OutputStride, InputNotAtOrigin, InputEmpty };

// A refused call returns the runtime's code, names the buffer and writes
// nothing. (Halide 14 names the output of a build made after the first of
// a multi-target compilation "output$1", so a stride refusal reads
// "output$1.stride.0" there.)
TEST(MinMaxFilterEntry, DefectiveBuffersAreRefusedAndNothingIsWritten) {
    const struct {
        Defect defect;
        int code;
        const char* named;
        const char* detail;
    } cases[] = {
        {Defect::InputType, halide_error_code_bad_type, "input", ""},
        {Defect::OutputType, halide_error_code_bad_type, "output", ""},
        {Defect::InputDims, halide_error_code_bad_dimensions, "input", ""},
        {Defect::InputStride, halide_error_code_constraint_violated, "input", ".stride.0"},
        {Defect::OutputStride, halide_error_code_constraint_violated, "output", ".stride.0"},
        {Defect::InputNotAtOrigin, halide_error_code_access_out_of_bounds, "input", ""},
        {Defect::InputEmpty, halide_error_code_access_out_of_bounds, "input", ""},
    };
    for (const auto& c : cases) {
        for (bool tiled : {true, false}) {
            SCOPED_TRACE(testing::Message() << "defect " << int(c.defect) << (tiled ? " tiled" : " by rows"));
            ErrorRecorder recorder;
            const int w = tiled ? 100 : 40, h = 40;
            std::vector<float> in(size_t(w) * size_t(h) * 2, 1.0f);
            std::vector<uint32_t> out(size_t(w) * size_t(h) * 2, kSentinelBits);
            halide_dimension_t inDim[3] = {{0, w, 1}, {0, h, w}, {0, 1, w * h}};
            halide_dimension_t outDim[2] = {{0, w, 1}, {0, h, w}};
            halide_buffer_t a{}, b{};
            a.host = reinterpret_cast<uint8_t*>(in.data());
            b.host = reinterpret_cast<uint8_t*>(out.data());
            a.type = b.type = halide_type_t(halide_type_float, 32);
            a.dimensions = b.dimensions = 2;
            a.dim = inDim;
            b.dim = outDim;
            switch (c.defect) {
                case Defect::InputType: a.type = halide_type_t(halide_type_float, 64); break;
                case Defect::OutputType: b.type = halide_type_t(halide_type_int, 32); break;
                case Defect::InputDims: a.dimensions = 3; break;
                case Defect::InputStride:
                    inDim[0].stride = 2;
                    inDim[1].stride = 2 * w;
                    break;
                case Defect::OutputStride:
                    outDim[0].stride = 2;
                    outDim[1].stride = 2 * w;
                    break;
                case Defect::InputNotAtOrigin: inDim[0].min = 1; break;  // (0, y) lies outside it
                case Defect::InputEmpty: inDim[0].extent = 0; break;
            }
            EXPECT_EQ(Filter(3, false)(&a, &b), c.code);
            EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](uint32_t v) { return v == kSentinelBits; }));
            ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
            const std::string& message = ErrorRecorder::Messages()[0];
            EXPECT_NE(message.find(c.named), std::string::npos) << message;
            EXPECT_NE(message.find(c.detail), std::string::npos) << message;
        }
    }
}

// A bounds query (an input without memory) reports the region of the plane
// that the output's clamped samples read, and computes nothing.
TEST(MinMaxFilterEntry, BoundsQueryReportsTheClampedInputRegion) {
    const struct {
        int r;
        Rect out;
        Rect wantInput;
    } cases[] = {
        {3, {10, 5, 20, 10}, {7, 2, 26, 16}},
        {3, {0, 0, 5, 5}, {0, 0, 8, 8}},              // clamped at the top left
        {10, {290, 195, 10, 5}, {280, 185, 20, 15}},  // clamped at the bottom right
        {1, {0, 0, 300, 200}, {0, 0, 300, 200}},
    };
    for (const auto& c : cases) {
        std::vector<float> out(size_t(c.out.w) * size_t(c.out.h), 0.0f);
        halide_dimension_t inDim[2] = {{0, 300, 1}, {0, 200, 300}};
        halide_dimension_t outDim[2] = {{c.out.x, c.out.w, 1}, {c.out.y, c.out.h, c.out.w}};
        halide_buffer_t a{}, b{};
        a.type = b.type = halide_type_t(halide_type_float, 32);
        a.dimensions = b.dimensions = 2;
        a.dim = inDim;
        b.dim = outDim;
        b.host = reinterpret_cast<uint8_t*>(out.data());
        EXPECT_EQ(Filter(c.r, true)(&a, &b), 0);
        EXPECT_EQ(inDim[0].min, c.wantInput.x) << "r " << c.r;
        EXPECT_EQ(inDim[1].min, c.wantInput.y) << "r " << c.r;
        EXPECT_EQ(inDim[0].extent, c.wantInput.w) << "r " << c.r;
        EXPECT_EQ(inDim[1].extent, c.wantInput.h) << "r " << c.r;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
    }
}

// ---------------------------------------------------------------------------

bool EnvironmentForcesSse41() {
    const char* v = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    return v && std::string(v) == "1";
}

TEST(BuildChoice, FiltersRunTheBuildTheProcessorAndTheEnvironmentAllow) {
    const Plane in = RandomPlane(70, 40, 3);
    for (int r = 1; r <= 10; ++r)
        for (bool isMax : {false, true}) ASSERT_EQ(RunFilter(Filter(r, isMax), in, Whole(in)).rc, 0);
    lumivex::KernelRuntime& rt = lumivex::ImgKernelRuntime();
    const lumivex::KernelBuildChoices choices = rt.BuildChoices();
    if (EnvironmentForcesSse41()) {
        EXPECT_TRUE(rt.IsSse41BuildForced());
        EXPECT_EQ(choices.avx, 0u);
        EXPECT_GE(choices.sse41, 20u);
    } else {
        const bool avx = __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1");
        EXPECT_EQ(rt.CurrentBuild(), avx ? lumivex::KernelBuild::Avx : lumivex::KernelBuild::Sse41);
        EXPECT_GE(avx ? choices.avx : choices.sse41, 20u);
        EXPECT_EQ(avx ? choices.sse41 : choices.avx, 0u);
    }
}

}  // namespace
