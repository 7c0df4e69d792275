// qorimg's float-plane kernels through its dispatchers and runtime: every
// kernel against numpy (plane_oracle.py) over a table of shapes and scalar
// sets, outputs cut out of larger planes, entry checks, and the runtime of
// qorimg apart from qorcim's.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1;
// BuildChoice checks that the dispatchers then really took the SSE4.1 build.
#include "KernelErrorRecorder.h"
#include "qorcim/KernelRuntime.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/Kernels.h"
#include "KernelTestSupport.h"
#include "PlaneOracle.h"

#include <HalideRuntime.h>
#include <gtest/gtest.h>
#include <omp.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <latch>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

namespace k = lumivex::kernels;
using lumivex::test::F32;
using lumivex::test::F64;
using lumivex::test::I32;
using lumivex::test::kInf;
using lumivex::test::kNaN;
using lumivex::test::OracleCase;
using lumivex::test::OraclePlane;
using lumivex::test::OutputCanvas;
using lumivex::test::Plane;
using lumivex::test::PlaneOracle;
using lumivex::test::PlaneView;
using lumivex::test::RandomPlane;
using lumivex::test::ScalarResult;

// Every input is cut out of a plane of this size.
constexpr int kPlaneWidth = 1030;
constexpr int kPlaneHeight = 72;

// Output regions. A whole-plane shape gives the kernel inputs of exactly the
// output's size (the schedules choose by the inputs' sizes); the others are
// rectangles of the full plane with their own minimum.
struct Shape {
    int x0, y0, width, height;
    bool whole;
};

const Shape kShapes[] = {
    {0, 0, 1, 1, true},      {0, 0, 2, 2, true},     {0, 0, 3, 1, true},      {0, 0, 1, 3, true},
    {0, 0, 7, 5, true},      {0, 0, 9, 3, true},     {0, 0, 31, 4, true},     {0, 0, 32, 3, true},
    {0, 0, 33, 2, true},     {0, 0, 63, 32, true},   {0, 0, 64, 31, true},    {0, 0, 64, 32, true},
    {0, 0, 65, 33, true},    {0, 0, 1025, 33, true}, {0, 0, 1000, 70, true},  {5, 3, 1000, 64, false},
    {64, 32, 65, 33, false}, {1, 1, 7, 1, false},    {1029, 71, 1, 1, false}, {0, 0, kPlaneWidth, kPlaneHeight, false},
};

std::string ShapeName(const Shape& s) {
    return std::to_string(s.width) + "x" + std::to_string(s.height) + "+" + std::to_string(s.x0) + "+" +
           std::to_string(s.y0) + (s.whole ? " (whole)" : "");
}

using ElementwiseCall = std::function<int(const std::vector<halide_buffer_t*>& planes, const std::vector<float>& s,
                                          halide_buffer_t* output)>;

struct ElementwiseKernel {
    const char* name;
    std::vector<std::string> planes;   // input planes, in argument order
    std::vector<std::string> scalars;  // float32 scalars, in argument order
    bool inPlace;                      // output read and written
    ElementwiseCall call;
    float lo, hi;  // range of the random input samples
    std::vector<std::vector<float>> scalarSets;
    double relTol = 0;  // 0: bit-exact
};

#define LUMIVEX_CALL(expr)                                                                        \
    [](const std::vector<halide_buffer_t*>& p, const std::vector<float>& s, halide_buffer_t* o) { \
        (void)p;                                                                                  \
        (void)s;                                                                                  \
        return expr;                                                                              \
    }

// clang-format off
std::vector<ElementwiseKernel> ElementwiseKernels() {
    const std::vector<std::vector<float>> thresholds = {{500.0f, -1.0f}, {kNaN, 7.0f}, {0.0f, 42.0f}, {-kInf, 3.0f}};
    return {
        {"add_scalar_float", {"lhs"}, {"rhs"}, false,
         LUMIVEX_CALL(k::add_scalar_float(p[0], s[0], o)), -1000, 1000, {{1.5f}, {0.0f}, {-3.25e5f}}},
        {"sub_scalar_float", {"lhs"}, {"rhs"}, false,
         LUMIVEX_CALL(k::sub_scalar_float(p[0], s[0], o)), -1000, 1000, {{1.5f}, {0.0f}}},
        {"mul_scalar_float", {"lhs"}, {"rhs"}, false,
         LUMIVEX_CALL(k::mul_scalar_float(p[0], s[0], o)), -1000, 1000, {{1.0f}, {-0.37f}}},
        {"sub0_scalar_float", {"lhs"}, {"rhs"}, false,
         LUMIVEX_CALL(k::sub0_scalar_float(p[0], s[0], o)), -1000, 1000, {{10.0f}, {kNaN}, {0.0f}}},
        {"sub0_float", {"lhs", "rhs"}, {}, false,
         LUMIVEX_CALL(k::sub0_float(p[0], p[1], o)), -1000, 1000, {{}}},
        {"bright_float", {"input"}, {"fLevelMin", "fLevelRange", "fAverage", "fBright", "fContrast"}, false,
         LUMIVEX_CALL(k::bright_float(p[0], s[0], s[1], s[2], s[3], s[4], o)), -100, 1200,
         {{100, 900, 127.5f, 20, 64}, {0, 1, 50, 0, -256}, {5, 0, 10, 10, 10}, {100, 900, 80, 255, 0}}},
        {"cut_out_of_zero_level_float", {"input"}, {"fMin", "fRange", "fRangeR"}, false,
         LUMIVEX_CALL(k::cut_out_of_zero_level_float(p[0], s[0], s[1], s[2], o)), -100, 1200,
         {{100, 800, 1000}, {-5, 0, 300}, {100, 800, 800}}},
        {"invert_float", {"input"}, {"fInputLevelMin", "fInputLevelRange", "fOutputLevelMin", "fOutputLevelRange"},
         false, LUMIVEX_CALL(k::invert_float(p[0], s[0], s[1], s[2], s[3], o)), -100, 1200,
         {{100, 800, 0, 65535}, {7, 0, 10, 20}}},
        {"mask_add_float", {"imageA", "imageB", "mask"}, {"fMaskLevelMin", "fMaskLevelRange"}, false,
         LUMIVEX_CALL(k::mask_add_float(p[0], p[1], p[2], s[0], s[1], o)), -100, 1200, {{200, 600}, {300, 0}}},
        {"threshold_lt_float", {"input"}, {"threshold", "value"}, false,
         LUMIVEX_CALL(k::threshold_lt_float(p[0], s[0], s[1], o)), -1000, 1000, thresholds},
        {"threshold_leq_float", {"input"}, {"threshold", "value"}, false,
         LUMIVEX_CALL(k::threshold_leq_float(p[0], s[0], s[1], o)), -1000, 1000, thresholds},
        {"threshold_gt_float", {"input"}, {"threshold", "value"}, false,
         LUMIVEX_CALL(k::threshold_gt_float(p[0], s[0], s[1], o)), -1000, 1000, thresholds},
        {"threshold_geq_float", {"input"}, {"threshold", "value"}, false,
         LUMIVEX_CALL(k::threshold_geq_float(p[0], s[0], s[1], o)), -1000, 1000, thresholds},
        {"threshold_eq_float", {"input"}, {"threshold", "value"}, false,
         LUMIVEX_CALL(k::threshold_eq_float(p[0], s[0], s[1], o)), -1000, 1000, thresholds},
        {"threshold_neq_float", {"input"}, {"threshold", "value"}, false,
         LUMIVEX_CALL(k::threshold_neq_float(p[0], s[0], s[1], o)), -1000, 1000, thresholds},
        {"dark_float", {"dark"}, {}, true,
         LUMIVEX_CALL(k::dark_float(p[0], o)), -100, 1200, {{}}},
        {"dark_zero_round_float", {"dark"}, {}, true,
         LUMIVEX_CALL(k::dark_zero_round_float(p[0], o)), -100, 1200, {{}}},
        {"flat_float", {"flat"}, {"fAverage"}, true,
         LUMIVEX_CALL(k::flat_float(p[0], s[0], o)), -0.2f, 2.0f, {{1000}, {0.5f}}},
        // The flat's minimum and maximum 0.8 and 1.2 as the caller would pass
        // them; samples from 0 give n from -0.5 (negative n) to 1.375.
        {"flat_with_gamma_float", {"flat"}, {"fFlatMax", "fFlatGm0", "fGamma", "fOffset", "fAverage"}, true,
         LUMIVEX_CALL(k::flat_with_gamma_float(p[0], s[0], s[1], s[2], s[3], s[4], o)), 0.0f, 1.5f,
         {{1.2f, 0.4f, 2.2f, 0.05f, 0.9f}, {1.2f, 0.4f, 0.0f, 0.0f, 1.0f}, {1.2f, 0.4f, 3.0f, 0.0f, 1.0f},
          {1.2f, 0.4f, 1.0f, 0.1f, 1.0f}},
         // Halide's polynomial exp and log against a correctly rounded power
         // (seen: 3.8e-7, one in ten samples off by a few units in the last place).
         1e-6},
    };
}
// clang-format on

struct ElementwiseResult {
    std::string label;
    int id;
    int rc;
    bool marginIntact;
    int width;
    std::vector<float> got;
    double relTol;
};

// Every elementwise kernel, every scalar set, every shape: the output region
// equals numpy's, bit for bit, and nothing around it is written.
TEST(ElementwiseKernels, MatchNumpyOverShapesAndScalarSets) {
    PlaneOracle oracle;
    std::vector<ElementwiseResult> results;
    uint32_t seed = 1;
    for (const ElementwiseKernel& kernel : ElementwiseKernels()) {
        for (size_t set = 0; set < kernel.scalarSets.size(); ++set) {
            const std::vector<float>& s = kernel.scalarSets[set];
            // The scalars themselves (and the ends of level ranges) appear as
            // samples, so that every equality case of the rules occurs.
            std::vector<float> specials = s;
            for (size_t i = 0; i + 1 < s.size(); ++i) specials.push_back(s[i] + s[i + 1]);
            std::vector<Plane> planes;
            std::vector<OraclePlane> files;
            for (size_t i = 0; i < kernel.planes.size(); ++i) {
                planes.push_back(RandomPlane(kPlaneWidth, kPlaneHeight, seed++, kernel.lo, kernel.hi, specials));
                files.push_back(oracle.AddPlane(planes.back().samples, kPlaneWidth, kPlaneHeight));
            }
            Plane image = RandomPlane(kPlaneWidth, kPlaneHeight, seed++, -1000, 5000, {});
            const OraclePlane imageFile =
                kernel.inPlace ? oracle.AddPlane(image.samples, kPlaneWidth, kPlaneHeight) : OraclePlane{};
            for (const Shape& shape : kShapes) {
                OracleCase c{kernel.name, shape.x0, shape.y0, shape.width, shape.height};
                for (size_t i = 0; i < s.size(); ++i) c.scalars.emplace_back(kernel.scalars[i], F32(s[i]));
                for (size_t i = 0; i < planes.size(); ++i) c.inputs.emplace_back(kernel.planes[i], files[i]);
                if (kernel.inPlace) c.initial = &imageFile;

                std::vector<std::unique_ptr<PlaneView>> views;
                std::vector<halide_buffer_t*> buffers;
                for (Plane& p : planes) {
                    views.push_back(
                        shape.whole
                            ? std::make_unique<PlaneView>(p.at(0, 0), 0, 0, shape.width, shape.height, kPlaneWidth)
                            : std::make_unique<PlaneView>(p.at(0, 0), 0, 0, kPlaneWidth, kPlaneHeight, kPlaneWidth));
                    buffers.push_back(views.back()->get());
                }
                OutputCanvas out(shape.x0, shape.y0, shape.width, shape.height, kernel.inPlace ? &image : nullptr);
                const int rc = kernel.call(buffers, s, out.buffer());
                results.push_back({std::string(kernel.name) + " set " + std::to_string(set) + " " + ShapeName(shape),
                                   oracle.Add(c), rc, out.MarginIntact(), shape.width, out.Region(), kernel.relTol});
            }
        }
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const ElementwiseResult& r : results) {
        EXPECT_EQ(r.rc, 0) << r.label;
        EXPECT_TRUE(r.marginIntact) << "wrote outside the output: " << r.label;
        const std::string diff = lumivex::test::FirstDifference(r.got, oracle.ExpectedRegion(r.id), r.width, r.relTol);
        EXPECT_EQ(diff, "") << r.label;
    }
}

// Pure kernels may write over their own input (each pixel is read before it
// is written, and none twice): the strip schedule, the 32-sample row vectors
// with their last partial step, and the plain rows.
TEST(ElementwiseKernels, InPlaceCallsEqualSeparateOutputs) {
    const struct {
        const char* name;
        std::function<int(halide_buffer_t*, halide_buffer_t*)> call;
    } kernels[] = {
        {"add_scalar_float", [](auto* in, auto* out) { return k::add_scalar_float(in, 2.5f, out); }},
        {"threshold_gt_float", [](auto* in, auto* out) { return k::threshold_gt_float(in, 0.0f, 1e6f, out); }},
        {"bright_float", [](auto* in, auto* out) { return k::bright_float(in, 0, 100, 50, 10, 128, out); }},
    };
    for (const auto& kernel : kernels) {
        for (const auto& [w, h] : {std::pair{1000, 70}, {65, 33}, {33, 3}, {63, 2}, {5, 5}}) {
            SCOPED_TRACE(testing::Message() << kernel.name << " " << w << "x" << h);
            Plane p = RandomPlane(w, h, uint32_t(w * h), -500, 500, {});
            std::vector<float> separate(p.samples.size());
            PlaneView in(p.at(0, 0), 0, 0, w, h, w), out(separate.data(), 0, 0, w, h, w);
            ASSERT_EQ(kernel.call(in.get(), out.get()), 0);
            PlaneView same(p.at(0, 0), 0, 0, w, h, w);
            ASSERT_EQ(kernel.call(same.get(), same.get()), 0);
            EXPECT_EQ(lumivex::test::FirstDifference(p.samples, separate, w), "");
        }
    }
}

// ---------------------------------------------------------------------------

struct FillCase {
    Shape region;
    int sx, ex, sy, ey;
};

// The rectangle is set, every other pixel keeps its value, whatever the
// output's width (also below one vector).
TEST(FillAreaKernel, FillsTheRectangleAndNothingElse) {
    const FillCase cases[] = {
        {{0, 0, 1030, 72, false}, 0, 1030, 0, 72},   // touching all four edges
        {{0, 0, 1030, 72, false}, 5, 5, 0, 72},      // no columns
        {{0, 0, 1030, 72, false}, 0, 1030, 9, 9},    // no rows
        {{0, 0, 1030, 72, false}, 9, 3, 0, 72},      // end before start
        {{0, 0, 1030, 72, false}, 100, 109, 4, 60},  // nine columns: a vector and one more
        {{0, 0, 1030, 72, false}, 7, 8, 0, 1},       // one pixel
        {{5, 3, 40, 20, false}, 5, 45, 3, 23},       // the whole of a region with its own minimum
        {{5, 3, 40, 20, false}, 20, 31, 10, 11},    {{0, 0, 3, 2, false}, 0, 3, 0, 2},  // narrower than a vector
        {{0, 0, 3, 2, false}, 1, 2, 1, 2},          {{0, 0, 7, 1, false}, 0, 7, 0, 1},
    };
    PlaneOracle oracle;
    Plane image = RandomPlane(kPlaneWidth, kPlaneHeight, 77, -1000, 1000, {});
    const OraclePlane imageFile = oracle.AddPlane(image.samples, kPlaneWidth, kPlaneHeight);
    struct Done {
        std::string label;
        int id, rc;
        bool margin;
        int width;
        std::vector<float> got;
    };
    std::vector<Done> done;
    for (const FillCase& c : cases) {
        const Shape& r = c.region;
        OutputCanvas out(r.x0, r.y0, r.width, r.height, &image);
        const float value = -0.0f;  // a value whose sign shows
        const int rc = k::fill_area_float(value, c.sx, c.ex, c.sy, c.ey, out.buffer());
        OracleCase oc{"fill_area_float", r.x0, r.y0, r.width, r.height};
        oc.scalars = {{"value", F32(value)},
                      {"nStartX", I32(c.sx)},
                      {"nEndX", I32(c.ex)},
                      {"nStartY", I32(c.sy)},
                      {"nEndY", I32(c.ey)}};
        oc.initial = &imageFile;
        done.push_back({ShapeName(r) + " fill " + std::to_string(c.sx) + ".." + std::to_string(c.ex) + " x " +
                            std::to_string(c.sy) + ".." + std::to_string(c.ey),
                        oracle.Add(oc), rc, out.MarginIntact(), r.width, out.Region()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        EXPECT_EQ(d.rc, 0) << d.label;
        EXPECT_TRUE(d.margin) << d.label;
        EXPECT_EQ(lumivex::test::FirstDifference(d.got, oracle.ExpectedRegion(d.id), d.width), "") << d.label;
    }
}

// ---------------------------------------------------------------------------

struct AverageCase {
    int sx, ex, sy, ey;
};

// The three means against numpy's float64 sums of the same terms, within
// 1e-12 of the sum of the terms' magnitudes; empty rectangles give 0.
TEST(AverageKernels, MatchNumpyOverRectangles) {
    const AverageCase rects[] = {
        {0, kPlaneWidth, 0, kPlaneHeight},
        {5, 1000, 3, 67},
        {7, 8, 9, 10},
        {0, kPlaneWidth, 71, 72},
        {1029, 1030, 0, 72},
        {3, 3, 0, 72},
        {0, kPlaneWidth, 4, 4},
        {10, 3, 0, 5},
        {kPlaneWidth, kPlaneWidth, kPlaneHeight, kPlaneHeight},
        {-5, -5, 100, 100},
    };
    PlaneOracle oracle;
    // Plain values for the plain mean; NaN (which counts 0) among the others.
    Plane plain = RandomPlane(kPlaneWidth, kPlaneHeight, 5, -1000, 3000, {}, true);
    Plane red = RandomPlane(kPlaneWidth, kPlaneHeight, 6, -100, 1200, {kNaN, 100.0f}, true);
    Plane green = RandomPlane(kPlaneWidth, kPlaneHeight, 7, -100, 1200, {kNaN, 50.0f}, true);
    Plane blue = RandomPlane(kPlaneWidth, kPlaneHeight, 8, -100, 1200, {kNaN, 0.0f}, true);
    const OraclePlane plainFile = oracle.AddPlane(plain.samples, kPlaneWidth, kPlaneHeight);
    const OraclePlane redFile = oracle.AddPlane(red.samples, kPlaneWidth, kPlaneHeight);
    const OraclePlane greenFile = oracle.AddPlane(green.samples, kPlaneWidth, kPlaneHeight);
    const OraclePlane blueFile = oracle.AddPlane(blue.samples, kPlaneWidth, kPlaneHeight);
    PlaneView plainView(plain.at(0, 0), 0, 0, kPlaneWidth, kPlaneHeight, kPlaneWidth);
    PlaneView redView(red.at(0, 0), 0, 0, kPlaneWidth, kPlaneHeight, kPlaneWidth);
    PlaneView greenView(green.at(0, 0), 0, 0, kPlaneWidth, kPlaneHeight, kPlaneWidth);
    PlaneView blueView(blue.at(0, 0), 0, 0, kPlaneWidth, kPlaneHeight, kPlaneWidth);
    struct Done {
        std::string label;
        int id, rc;
        double got;
    };
    std::vector<Done> done;
    for (const AverageCase& r : rects) {
        const std::string where = std::to_string(r.sx) + ".." + std::to_string(r.ex) + " x " + std::to_string(r.sy) +
                                  ".." + std::to_string(r.ey);
        const std::vector<std::pair<std::string, std::string>> ends = {
            {"start_x", I32(r.sx)}, {"end_x", I32(r.ex)}, {"start_y", I32(r.sy)}, {"end_y", I32(r.ey)}};
        {
            ScalarResult avg(-1);
            const int rc = k::average_float(plainView.get(), r.sx, r.ex, r.sy, r.ey, avg.get());
            OracleCase c{"average_float"};
            c.scalars = ends;
            c.inputs = {{"input", plainFile}};
            done.push_back({"average_float " + where, oracle.Add(c), rc, avg.value()});
        }
        {
            ScalarResult avg(-1);
            const int rc =
                k::average256_floor_zero_float(redView.get(), 100.0f, 800.0f, r.sx, r.ex, r.sy, r.ey, avg.get());
            OracleCase c{"average256_floor_zero_float"};
            c.scalars = {{"fLevelMin", F32(100)}, {"fLevelRange", F32(800)}};
            c.scalars.insert(c.scalars.end(), ends.begin(), ends.end());
            c.inputs = {{"input", redFile}};
            done.push_back({"average256_floor_zero_float " + where, oracle.Add(c), rc, avg.value()});
        }
        {
            ScalarResult avg(-1);
            const int rc = k::average_gray256_floor_zero_float(redView.get(), greenView.get(), blueView.get(), 100, 800,
                                                               50, 900, 0, 1000, r.sx, r.ex, r.sy, r.ey, avg.get());
            OracleCase c{"average_gray256_floor_zero_float"};
            c.scalars = {{"fRedLevelMin", F64(100)},     {"fRedLevelRange", F64(800)}, {"fGreenLevelMin", F64(50)},
                         {"fGreenLevelRange", F64(900)}, {"fBlueLevelMin", F64(0)},    {"fBlueLevelRange", F64(1000)}};
            c.scalars.insert(c.scalars.end(), ends.begin(), ends.end());
            c.inputs = {{"red", redFile}, {"green", greenFile}, {"blue", blueFile}};
            done.push_back({"average_gray256_floor_zero_float " + where, oracle.Add(c), rc, avg.value()});
        }
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        EXPECT_EQ(d.rc, 0) << d.label;
        const auto [want, scale] = oracle.ExpectedMean(d.id);
        if (scale == 0) {
            EXPECT_EQ(d.got, 0.0) << d.label;
        } else {
            EXPECT_NEAR(d.got, want, 1e-12 * scale) << d.label;
        }
    }
}

// Values that follow from the formulas by hand.
TEST(AverageKernels, KnownValues) {
    // One pixel of 1 in all three planes, levels 0 and 1: the float64 sum
    // 255.0000019 narrows to exactly 255 in float32.
    float one[3] = {1, 1, 1};
    PlaneView r(&one[0], 0, 0, 1, 1, 1), g(&one[1], 0, 0, 1, 1, 1), b(&one[2], 0, 0, 1, 1, 1);
    ScalarResult gray(0);
    ASSERT_EQ(k::average_gray256_floor_zero_float(r.get(), g.get(), b.get(), 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, gray.get()),
              0);
    EXPECT_EQ(gray.value(), 255.0);

    // No clamp at 255: a pixel of 2 with levels 0 and 1 contributes 510 / N;
    // below the level minimum and NaN contribute 0.
    float four[4] = {2, -5, kNaN, 2};
    PlaneView p(four, 0, 0, 4, 1, 4);
    ScalarResult a256(0);
    ASSERT_EQ(k::average256_floor_zero_float(p.get(), 0, 1, 0, 4, 0, 1, a256.get()), 0);
    EXPECT_EQ(a256.value(), 255.0);

    // A constant plane gives the constant; a buffer with its own minimum is
    // addressed in its own coordinates.
    std::vector<float> c(50 * 40, 0.1f);
    PlaneView cv(c.data(), 10, 20, 50, 40, 50);
    ScalarResult mean(0);
    ASSERT_EQ(k::average_float(cv.get(), 10, 60, 20, 60, mean.get()), 0);
    EXPECT_NEAR(mean.value(), double(0.1f), 1e-15);
}

// ---------------------------------------------------------------------------

// Collects the runtime's messages while a test runs.
struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

enum class Defect { Float64Plane, Stride2, TooSmall, ThreeDims, RectOutside };

struct RefusalCase {
    const char* kernel;
    const char* argument;  // the plane given the defect
    Defect defect;
    int code;
    const char* named;  // in the runtime's message
};

int CallWithDefect(const RefusalCase& c, halide_buffer_t* bad, halide_buffer_t* good, halide_buffer_t* good2,
                   halide_buffer_t* out) {
    const std::string k_(c.kernel), arg(c.argument);
    auto pick = [&](const char* name) { return arg == name ? bad : good; };
    const bool rectOutside = c.defect == Defect::RectOutside;
    if (k_ == "add_scalar_float") return k::add_scalar_float(pick("lhs"), 1.0f, arg == "output" ? bad : out);
    if (k_ == "sub0_float") return k::sub0_float(pick("lhs"), arg == "rhs" ? bad : good2, out);
    if (k_ == "bright_float") return k::bright_float(pick("input"), 0, 1, 0, 0, 0, arg == "output" ? bad : out);
    if (k_ == "threshold_lt_float") return k::threshold_lt_float(pick("input"), 0, 0, out);
    if (k_ == "mask_add_float") return k::mask_add_float(good, good2, pick("mask"), 0, 1, out);
    if (k_ == "dark_float") return k::dark_float(pick("dark"), out);
    if (k_ == "flat_float") return k::flat_float(pick("flat"), 1, out);
    if (k_ == "fill_area_float") return k::fill_area_float(1, rectOutside ? -1 : 0, 10, 0, 10, out);
    if (k_ == "cut_out_of_zero_level_float") return k::cut_out_of_zero_level_float(pick("input"), 0, 1, 1, out);
    if (k_ == "average_float") {
        ScalarResult avg(0);
        return k::average_float(good, 0, rectOutside ? 101 : 10, 0, 10, avg.get());
    }
    return -1;
}

// A defective call is refused before anything is written, with the runtime's
// code and one message naming the buffer.
TEST(KernelEntryChecks, DefectiveBuffersAreRefusedAndNothingIsWritten) {
    const RefusalCase cases[] = {
        {"add_scalar_float", "lhs", Defect::Float64Plane, halide_error_code_bad_type, "lhs"},
        {"add_scalar_float", "output", Defect::ThreeDims, halide_error_code_bad_dimensions, "output"},
        {"sub0_float", "rhs", Defect::Stride2, halide_error_code_constraint_violated, "rhs.stride.0"},
        {"bright_float", "input", Defect::TooSmall, halide_error_code_access_out_of_bounds, "input"},
        {"threshold_lt_float", "input", Defect::TooSmall, halide_error_code_access_out_of_bounds, "Input buffer input"},
        {"threshold_lt_float", "input", Defect::Stride2, halide_error_code_constraint_violated, "input.stride.0"},
        {"mask_add_float", "mask", Defect::Float64Plane, halide_error_code_bad_type, "mask"},
        {"dark_float", "dark", Defect::TooSmall, halide_error_code_access_out_of_bounds, "dark"},
        {"flat_float", "flat", Defect::Float64Plane, halide_error_code_bad_type, "flat"},
        {"fill_area_float", "output", Defect::RectOutside, halide_error_code_access_out_of_bounds, "output"},
        {"cut_out_of_zero_level_float", "input", Defect::ThreeDims, halide_error_code_bad_dimensions, "input"},
        {"average_float", "input", Defect::RectOutside, halide_error_code_access_out_of_bounds, "input"},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.kernel << " " << c.argument);
        ErrorRecorder recorder;
        // 100 x 40 planes: wide enough for every vector path.
        constexpr int w = 100, h = 40;
        Plane a = RandomPlane(w, h, 1, 0, 10, {}), b = RandomPlane(w, h, 2, 0, 10, {});
        std::vector<double> wide(size_t(2 * w * h));
        PlaneView good(a.at(0, 0), 0, 0, w, h, w), good2(b.at(0, 0), 0, 0, w, h, w);
        PlaneView bad(a.at(0, 0), 0, 0, w, h, w);
        halide_dimension_t dims3[3] = {{0, w, 1}, {0, h, w}, {0, 1, w * h}};
        switch (c.defect) {
            case Defect::Float64Plane:
                bad.get()->type = halide_type_t(halide_type_float, 64);
                bad.get()->host = reinterpret_cast<uint8_t*>(wide.data());
                break;
            case Defect::Stride2:
                bad.get()->dim[0].stride = 2;
                bad.get()->dim[1].stride = 2 * w;
                bad.get()->dim[0].extent = w / 2;
                bad.get()->dim[1].extent = h / 2;
                break;
            case Defect::TooSmall: bad.get()->dim[0].extent = w - 1; break;
            case Defect::ThreeDims:
                bad.get()->dimensions = 3;
                bad.get()->dim = dims3;
                break;
            case Defect::RectOutside: break;
        }
        const Plane image = RandomPlane(w, h, 3, 0, 10, {});
        OutputCanvas out(0, 0, c.defect == Defect::Stride2 ? w / 2 : w, c.defect == Defect::Stride2 ? h / 2 : h,
                         &image);
        const std::vector<float> before = out.storage();
        EXPECT_EQ(CallWithDefect(c, bad.get(), good.get(), good2.get(), out.buffer()), c.code);
        EXPECT_EQ(lumivex::test::FirstDifference(out.storage(), before, 1), "");
        ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
        EXPECT_NE(ErrorRecorder::Messages()[0].find(c.named), std::string::npos) << ErrorRecorder::Messages()[0];
    }
}

// A rectangle reaching outside the input is refused and the previous mean
// stays in `average`.
TEST(AverageKernels, RectangleOutsideTheInputIsRefused) {
    ErrorRecorder recorder;
    std::vector<float> v(20 * 10, 1.0f);
    PlaneView p(v.data(), 0, 0, 20, 10, 20);
    const struct { int sx, ex, sy, ey; } rects[] = {{0, 21, 0, 10}, {-1, 5, 0, 10}, {0, 20, 0, 11}, {0, 20, -1, 3}};
    for (const auto& r : rects) {
        ScalarResult a(42), a256(42), gray(42);
        EXPECT_EQ(k::average_float(p.get(), r.sx, r.ex, r.sy, r.ey, a.get()), halide_error_code_access_out_of_bounds);
        EXPECT_EQ(k::average256_floor_zero_float(p.get(), 0, 1, r.sx, r.ex, r.sy, r.ey, a256.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(k::average_gray256_floor_zero_float(p.get(), p.get(), p.get(), 0, 1, 0, 1, 0, 1, r.sx, r.ex, r.sy,
                                                      r.ey, gray.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(a.value(), 42.0);
        EXPECT_EQ(a256.value(), 42.0);
        EXPECT_EQ(gray.value(), 42.0);
    }
    EXPECT_EQ(ErrorRecorder::Messages().size(), 12u);
}

// ---------------------------------------------------------------------------

// A failing call through qorimg's dispatcher, for the runtime tests.
int FailingCall() {
    float in[4] = {}, out[8] = {};
    PlaneView a(in, 0, 0, 4, 1, 4), b(out, 0, 0, 8, 1, 8);  // output wider than the input
    return k::add_scalar_float(a.get(), 1.0f, b.get());
}

// qorimg reports on stderr under its own name and returns the code; its
// handler is its own, apart from qorcim's.
TEST(KernelErrors, DefaultHandlerReportsOnStderrUnderTheLibrarysName) {
    lumivex::KernelRuntime& img = lumivex::ImgKernelRuntime();
    img.SetErrorHandler(nullptr);
    testing::internal::CaptureStderr();
    const int rc = FailingCall();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(rc, halide_error_code_access_out_of_bounds);
    EXPECT_EQ(err.rfind("qorimg kernel error: ", 0), 0u) << err;
    EXPECT_NE(err.find("lhs"), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;

    EXPECT_NE(img.DefaultErrorHandler(), lumivex::CimKernelRuntime().DefaultErrorHandler());
    EXPECT_EQ(img.SetErrorHandler(&lumivex::IgnoreKernelError), img.DefaultErrorHandler());
    EXPECT_EQ(lumivex::CimKernelRuntime().SetErrorHandler(nullptr), &lumivex::ReportKernelErrorToStderr)
        << "qorimg's handler reached qorcim's runtime";
    testing::internal::CaptureStderr();
    EXPECT_EQ(FailingCall(), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    img.SetErrorHandler(nullptr);
}

bool EnvironmentForcesSse41() {
    const char* v = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
    return v && std::string(v) == "1";
}

// Calls a few pipelines once each (three dispatchers).
void CallSomeKernels() {
    Plane p = RandomPlane(200, 50, 9, -10, 10, {});
    std::vector<float> out(p.samples.size());
    PlaneView in(p.at(0, 0), 0, 0, 200, 50, 200), o(out.data(), 0, 0, 200, 50, 200);
    ASSERT_EQ(k::add_scalar_float(in.get(), 1, o.get()), 0);
    ASSERT_EQ(k::threshold_gt_float(in.get(), 0, 0, o.get()), 0);
    ASSERT_EQ(k::dark_float(in.get(), o.get()), 0);
}

TEST(BuildChoice, DispatchersTakeTheBuildTheProcessorAndTheEnvironmentAllow) {
    const lumivex::KernelBuildChoices cimBefore = lumivex::CimKernelRuntime().BuildChoices();
    CallSomeKernels();
    lumivex::KernelRuntime& img = lumivex::ImgKernelRuntime();
    const lumivex::KernelBuildChoices choices = img.BuildChoices();
    if (EnvironmentForcesSse41()) {
        EXPECT_TRUE(img.IsSse41BuildForced());
        EXPECT_EQ(img.CurrentBuild(), lumivex::KernelBuild::Sse41);
        EXPECT_EQ(choices.avx, 0u);
        EXPECT_GE(choices.sse41, 3u);
    } else {
        const bool avx = __builtin_cpu_supports("avx") && __builtin_cpu_supports("sse4.1");
        EXPECT_FALSE(img.IsSse41BuildForced());
        EXPECT_EQ(img.CurrentBuild(), avx ? lumivex::KernelBuild::Avx : lumivex::KernelBuild::Sse41);
        EXPECT_GE(avx ? choices.avx : choices.sse41, 3u);
        EXPECT_EQ(avx ? choices.sse41 : choices.avx, 0u);
    }
    // qorimg's dispatchers asked qorimg's runtime, not qorcim's.
    const lumivex::KernelBuildChoices cimAfter = lumivex::CimKernelRuntime().BuildChoices();
    EXPECT_EQ(cimAfter.avx, cimBefore.avx);
    EXPECT_EQ(cimAfter.sse41, cimBefore.sse41);
}

// Threads making the first calls together each get correct results, and the
// dispatchers settle on one build.
TEST(BuildChoice, FirstCallsFromSeveralThreadsAtOnce) {
    constexpr int kThreads = 8;
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            start.arrive_and_wait();
            CallSomeKernels();
        });
    }
    for (auto& th : threads) th.join();
    const lumivex::KernelBuildChoices after = lumivex::ImgKernelRuntime().BuildChoices();
    EXPECT_GE(after.avx + after.sse41, 3u);
    EXPECT_TRUE(after.avx == 0 || after.sse41 == 0) << after.avx << " " << after.sse41;
}

int ThreadCount() {
    int n = 0;
    for ([[maybe_unused]] const auto& e : std::filesystem::directory_iterator("/proc/self/task")) ++n;
    return n;
}

void WaitForThreadCount(int n) {
    // Joined workers' /proc entries may lag an instant behind.
    for (int i = 0; i < 5000 && ThreadCount() != n; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

// qorimg's shutdown stops the pool its kernels run on (qorcim's does not),
// and the pool comes back on the next call.
TEST(KernelThreadPool, ShutdownStopsQorimgsWorkersOnly) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: no worker threads";
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    lumivex::CimKernelRuntime().ShutdownThreadPool();
    const int base = ThreadCount();
    CallSomeKernels();
    const int running = ThreadCount();
    EXPECT_GT(running, base);
    lumivex::CimKernelRuntime().ShutdownThreadPool();
    EXPECT_EQ(ThreadCount(), running);
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    WaitForThreadCount(base);
    EXPECT_EQ(ThreadCount(), base);
    CallSomeKernels();
}

// Kernels called from the threads of an OpenMP team run their parallel loops
// on the calling threads: the library's pool does not start beside the team
// (two pools on the same cores), and every result is that of a call from
// outside, where the pool takes the loop.
TEST(KernelThreadPool, KernelsCalledInsideAnOpenMpTeamRunOnTheCallingThreads) {
    if (std::thread::hardware_concurrency() < 2) GTEST_SKIP() << "one processor: no worker threads";
    constexpr int kTeam = 4;
    const std::pair<int, int> shapes[] = {{640, 480}, {37, 1}, {1, 301}, {1023, 77}};
    std::vector<Plane> planes;
    std::vector<std::vector<float>> want;
    for (const auto& [w, h] : shapes) {
        planes.push_back(RandomPlane(w, h, 21, -10, 10, {}));
        Plane& p = planes.back();
        want.emplace_back(p.samples.size());
        PlaneView in(p.at(0, 0), 0, 0, w, h, w), o(want.back().data(), 0, 0, w, h, w);
        ASSERT_EQ(k::add_scalar_float(in.get(), 1.5f, o.get()), 0);
    }
    lumivex::KernelRuntime& img = lumivex::ImgKernelRuntime();
    img.ShutdownThreadPool();
    // The team's threads exist, and the stopped workers' entries are gone,
    // before the threads are counted.
    int members = 0;
#pragma omp parallel num_threads(kTeam) reduction(+ : members)
    members += 1;
    ASSERT_EQ(members, kTeam);
    int base = ThreadCount();
    for (int i = 0; i < 500; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const int now = ThreadCount();
        if (now == base) break;
        base = now;
    }
    const std::uint64_t before = img.LoopsRunOnCaller();
    std::vector<std::vector<std::vector<float>>> got(kTeam);
    int failures = 0;
#pragma omp parallel num_threads(kTeam) reduction(+ : failures)
    {
        auto& mine = got[std::size_t(omp_get_thread_num())];
        for (std::size_t i = 0; i < planes.size(); ++i) {
            Plane& p = planes[i];
            mine.emplace_back(p.samples.size());
            PlaneView in(p.at(0, 0), 0, 0, p.width, p.height, p.width),
                o(mine.back().data(), 0, 0, p.width, p.height, p.width);
            failures += k::add_scalar_float(in.get(), 1.5f, o.get()) != 0;
        }
    }
    EXPECT_EQ(failures, 0);
    EXPECT_EQ(ThreadCount(), base) << "the library's pool started inside the team";
    EXPECT_GE(img.LoopsRunOnCaller() - before, std::uint64_t{kTeam}) << "no loop ran on a calling thread";
    // Bit for bit, NaN included.
    for (int t = 0; t < kTeam; ++t)
        for (std::size_t i = 0; i < planes.size(); ++i)
            EXPECT_EQ(std::memcmp(got[std::size_t(t)][i].data(), want[i].data(), want[i].size() * sizeof(float)), 0)
                << "thread " << t << ", plane " << planes[i].width << " x " << planes[i].height;
}

}  // namespace
