// qorimg's geometry kernels through its exported entries, dispatchers and
// runtime: copy, crop and paste bit-exact against numpy on sentinel-filled
// blocks with minimums other than 0; the sampling rules' worked values; the
// translations against numpy (and scipy) over random shifts and both
// schedules; coverage masks against their members; entry checks and bounds
// queries; thread counts.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "KernelErrorRecorder.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/KernelRuntime.h"

namespace {

namespace k = lumivex::kernels;
using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::GeometryOracle;
using lumivex::test::OracleF32;
using lumivex::test::OracleI32;
using lumivex::test::RandomFloats;
using lumivex::test::Sentinel;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

using Scalars = std::vector<std::pair<std::string, std::string>>;

struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

// Random samples in the region, NaN, infinities and both zeros among them.
void FillRandom(Block<float>& b, uint32_t seed) {
    std::vector<float> v =
        RandomFloats(size_t(b.width()) * b.height() * 4, seed, -1000.0f, 1000.0f, {kNaN, kInf, -kInf, 0.0f, -0.0f});
    size_t i = 0;
    b.Fill([&] { return v[i++]; });
}

template <typename T>
void FillCounting(Block<T>& b, uint32_t start) {
    uint32_t n = start;
    b.Fill([&] { return T(n++ * 2654435761u); });
}

struct Rect {
    int x0, y0, w, h;
};

// ---------------------------------------------------------------------------
// Copy, crop and paste

struct MoveCase {
    const char* kernel;
    Rect in, out;
    int a, b, c, d, e, f;  // the kernel's integer scalars in argument order
    int rc = 0;
};

// The kernel's scalars as the oracle names them.
Scalars ScalarsOf(const MoveCase& c) {
    const std::string kn = c.kernel;
    if (kn == "copy_float") return {};
    if (kn == "crop_float") return {{"offset_x", OracleI32(c.a)}, {"offset_y", OracleI32(c.b)}};
    Scalars s = {{"start_x", OracleI32(c.a)}, {"end_x", OracleI32(c.b)},   {"start_y", OracleI32(c.c)},
                 {"end_y", OracleI32(c.d)},   {"shift_x", OracleI32(c.e)}, {"shift_y", OracleI32(c.f)}};
    if (kn == "paste_with_fill_float") s.insert(s.begin(), {"fill", OracleF32(-0.0f)});
    return s;
}

int CallMove(const MoveCase& c, Block<float>& in, Block<float>& out) {
    const std::string kn = c.kernel;
    if (kn == "copy_float") return k::copy_float(in.get(), out.get());
    if (kn == "crop_float") return k::crop_float(in.get(), c.a, c.b, out.get());
    if (kn == "paste_float") return k::paste_float(in.get(), c.a, c.b, c.c, c.d, c.e, c.f, out.get());
    if (kn == "paste_rect_float") return k::paste_rect_float(in.get(), c.a, c.b, c.c, c.d, c.e, c.f, out.get());
    if (kn == "paste_with_fill_float")
        return k::paste_with_fill_float(in.get(), -0.0f, c.a, c.b, c.c, c.d, c.e, c.f, out.get());
    return -1;
}

// Every written pixel from numpy's slicing and every other element of the
// block (margins, unwritten pixels) still its sentinel.
TEST(CopyCropPaste, MatchNumpyAndWriteNothingElse) {
    const MoveCase cases[] = {
        // copy: both variants (31 and 32 wide), minimums other than 0
        {"copy_float", {0, 0, 31, 3}, {0, 0, 31, 3}},
        {"copy_float", {0, 0, 32, 3}, {0, 0, 32, 3}},
        {"copy_float", {-7, 5, 200, 40}, {10, 9, 100, 30}},
        {"copy_float", {0, 0, 33, 2}, {1, 0, 32, 2}},
        // crop: offset -3 on equal sizes, partly and wholly outside, a 32-wide
        // output of a 31-wide input, input with its own minimum
        {"crop_float", {0, 0, 100, 20}, {0, 0, 100, 20}, -3, 0},
        {"crop_float", {0, 0, 100, 20}, {0, 0, 100, 20}, 5, -7},
        {"crop_float", {0, 0, 100, 20}, {0, 0, 40, 10}, 500, 0},
        {"crop_float", {0, 0, 31, 6}, {0, 0, 32, 6}, 0, 0},
        {"crop_float", {20, -4, 90, 30}, {3, 2, 64, 20}, 30, -5},
        {"crop_float", {0, 0, 10, 10}, {0, 0, 5, 5}, -100, -100},
        // paste_float: the worked window, empty windows, a window at the
        // output's edges, buffers with their own minimums
        {"paste_float", {0, 0, 20, 10}, {0, 0, 40, 30}, 10, 14, 20, 22, 0, 0},
        {"paste_float", {0, 0, 20, 10}, {0, 0, 40, 30}, 5, 5, 0, 10, 0, 0},
        {"paste_float", {0, 0, 20, 10}, {0, 0, 40, 30}, 7, 3, 0, 10, 0, 0},
        {"paste_float", {-5, 3, 80, 40}, {100, 50, 70, 35}, 100, 170, 50, 85, -5, 3},
        {"paste_float", {0, 0, 80, 40}, {0, 0, 80, 40}, 3, 70, 1, 39, 5, 0},
        // paste_rect_float: the content lifted by five rows, clipping, an
        // empty rectangle, a rectangle off the output, minimums
        {"paste_rect_float", {0, 0, 100, 30}, {0, 0, 100, 30}, 0, 100, 0, 30, 0, 5},
        {"paste_rect_float", {0, 0, 100, 30}, {0, 0, 60, 20}, 10, 90, 5, 25, -20, 3},
        {"paste_rect_float", {0, 0, 100, 30}, {0, 0, 60, 20}, 10, 10, 5, 25, 0, 0},
        {"paste_rect_float", {0, 0, 100, 30}, {0, 0, 60, 20}, 10, 20, 5, 25, 500, 0},
        {"paste_rect_float", {-3, 7, 50, 20}, {4, 4, 40, 12}, 0, 30, 8, 20, -2, 5},
        {"paste_rect_float", {0, 0, 20, 5}, {0, 0, 20, 5}, 2, 17, 0, 5, 1, 0},
        // paste_with_fill_float: empty window (all fill), window, minimums
        {"paste_with_fill_float", {0, 0, 20, 10}, {0, 0, 40, 30}, 3, 3, 0, 0, 0, 0},
        {"paste_with_fill_float", {0, 0, 20, 10}, {0, 0, 40, 30}, 10, 30, 5, 15, 0, 0},
        {"paste_with_fill_float", {0, 0, 20, 10}, {0, 0, 31, 3}, 1, 21, 0, 3, 0, 7},
        {"paste_with_fill_float", {2, 2, 90, 40}, {-10, -5, 70, 33}, -10, 60, -5, 28, 2, 2},
    };
    GeometryOracle oracle;
    struct Done {
        std::string label;
        int id, rc, want;
        std::vector<float> got;
    };
    std::vector<Done> done;
    uint32_t seed = 1;
    for (const MoveCase& c : cases) {
        Block<float> in(c.in.x0, c.in.y0, c.in.w, c.in.h), out(c.out.x0, c.out.y0, c.out.w, c.out.h);
        FillRandom(in, seed++);
        // The oracle sees the block as it was before the call.
        const int id = oracle.Add(c.kernel, &in, out, ScalarsOf(c));
        const int rc = CallMove(c, in, out);
        done.push_back({std::string(c.kernel) + " case " + std::to_string(done.size()), id, rc, c.rc, out.data()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        EXPECT_EQ(d.rc, d.want) << d.label;
        EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id)), "") << d.label;
    }
}

// The integer pastes: uint32 values above 2^31 unchanged, uint16 and uint8
// planes, and interleaved pixels of four bytes of which the fourth is never
// touched.
TEST(CopyCropPaste, IntegerPastesMatchNumpy) {
    GeometryOracle oracle;
    std::vector<std::function<std::string()>> checks;
    const struct {
        Rect in, out;
        int sx, ex, sy, ey, shx, shy;
    } windows[] = {
        {{0, 0, 20, 5}, {0, 0, 40, 30}, 10, 30, 20, 25, 0, 0},  // the worked rectangle
        {{3, -2, 50, 9}, {-4, 6, 70, 12}, -4, 45, 8, 15, 4, -1},
        {{0, 0, 70, 3}, {0, 0, 70, 3}, 1, 66, 0, 3, 2, 0},
        {{0, 0, 8, 8}, {0, 0, 8, 8}, 4, 4, 0, 8, 0, 0},
    };
    int n = 0;
    auto scalars = [](const auto& w) {
        return Scalars{{"start_x", OracleI32(w.sx)}, {"end_x", OracleI32(w.ex)},    {"start_y", OracleI32(w.sy)},
                       {"end_y", OracleI32(w.ey)},   {"shift_x", OracleI32(w.shx)}, {"shift_y", OracleI32(w.shy)}};
    };
    for (const auto& w : windows) {
        {
            auto in = std::make_shared<Block<uint32_t>>(w.in.x0, w.in.y0, w.in.w, w.in.h);
            auto out = std::make_shared<Block<uint32_t>>(w.out.x0, w.out.y0, w.out.w, w.out.h);
            FillCounting(*in, 0x80000000u + uint32_t(n));
            const int id = oracle.Add("paste_uint32", in.get(), *out, scalars(w));
            const int rc = k::paste_uint32(in->get(), w.sx, w.ex, w.sy, w.ey, w.shx, w.shy, out->get());
            checks.push_back([=, &oracle] {
                return rc != 0 ? "rc " + std::to_string(rc)
                               : FirstBlockDifference(out->data(), oracle.Expected<uint32_t>(id));
            });
        }
        {
            auto in = std::make_shared<Block<uint16_t>>(w.in.x0, w.in.y0, w.in.w, w.in.h);
            auto out = std::make_shared<Block<uint16_t>>(w.out.x0, w.out.y0, w.out.w, w.out.h);
            FillCounting(*in, uint32_t(n) + 7);
            const int id = oracle.Add("paste_uint16", in.get(), *out, scalars(w));
            const int rc = k::paste_uint16(in->get(), w.sx, w.ex, w.sy, w.ey, w.shx, w.shy, out->get());
            checks.push_back([=, &oracle] {
                return rc != 0 ? "rc " + std::to_string(rc)
                               : FirstBlockDifference(out->data(), oracle.Expected<uint16_t>(id));
            });
        }
        {
            auto in = std::make_shared<Block<uint8_t>>(w.in.x0, w.in.y0, w.in.w, w.in.h);
            auto out = std::make_shared<Block<uint8_t>>(w.out.x0, w.out.y0, w.out.w, w.out.h);
            FillCounting(*in, uint32_t(n) + 3);
            const int id = oracle.Add("paste_uint8", in.get(), *out, scalars(w));
            const int rc = k::paste_uint8(in->get(), w.sx, w.ex, w.sy, w.ey, w.shx, w.shy, out->get());
            checks.push_back([=, &oracle] {
                return rc != 0 ? "rc " + std::to_string(rc)
                               : FirstBlockDifference(out->data(), oracle.Expected<uint8_t>(id));
            });
        }
        for (int inChannels : {3, 4}) {
            // Four bytes per pixel in the output: channel 3 keeps its sentinel.
            auto in = std::make_shared<Block<uint8_t>>(w.in.x0, w.in.y0, w.in.w, w.in.h, inChannels, inChannels);
            auto out = std::make_shared<Block<uint8_t>>(w.out.x0, w.out.y0, w.out.w, w.out.h, 4, 4);
            FillCounting(*in, uint32_t(n) + 11);
            const int id = oracle.Add("paste3d_uint8", in.get(), *out, scalars(w));
            const int rc = k::paste3d_uint8(in->get(), w.sx, w.ex, w.sy, w.ey, w.shx, w.shy, out->get());
            checks.push_back([=, &oracle] {
                return rc != 0 ? "rc " + std::to_string(rc)
                               : FirstBlockDifference(out->data(), oracle.Expected<uint8_t>(id));
            });
        }
        ++n;
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (size_t i = 0; i < checks.size(); ++i) EXPECT_EQ(checks[i](), "") << "check " << i;
}

// Refused calls: the code, one message naming the buffer, and the whole
// block (fill included) as it was.
TEST(CopyCropPaste, RefusedCallsWriteNothing) {
    const struct {
        const char* label;
        std::function<int(halide_buffer_t* in, halide_buffer_t* out)> call;
        int code;
        const char* named;
    } cases[] = {
        {"copy output one column beyond the input",
         [](auto* in, auto* out) {
             out->dim[0].extent = 61;
             return k::copy_float(in, out);
         },
         halide_error_code_access_out_of_bounds, "input"},
        {"crop of an input without columns",
         [](auto* in, auto* out) {
             in->dim[0].extent = 0;
             return k::crop_float(in, 0, 0, out);
         },
         halide_error_code_access_out_of_bounds, "input"},
        {"paste end one beyond the output",
         [](auto* in, auto* out) { return k::paste_float(in, 0, 41, 0, 5, 0, 0, out); },
         halide_error_code_access_out_of_bounds, "paste"},
        {"paste start before the output",
         [](auto* in, auto* out) { return k::paste_float(in, -1, 5, 0, 5, 0, 0, out); },
         halide_error_code_access_out_of_bounds, "paste"},
        {"empty paste whose source starts before the input",
         [](auto* in, auto* out) { return k::paste_float(in, 5, 5, 0, 5, -1, 0, out); },
         halide_error_code_access_out_of_bounds, "input"},
        {"paste source beyond the input",
         [](auto* in, auto* out) { return k::paste_float(in, 0, 10, 0, 5, 55, 0, out); },
         halide_error_code_access_out_of_bounds, "input"},
        {"paste with fill, window beyond the output",
         [](auto* in, auto* out) { return k::paste_with_fill_float(in, 9.0f, 0, 10, 0, 31, 0, 0, out); },
         halide_error_code_access_out_of_bounds, "paste"},
        {"paste with fill, stride 2",
         [](auto* in, auto* out) {
             in->dim[0].stride = 2;
             return k::paste_with_fill_float(in, 9.0f, 0, 10, 0, 5, 0, 0, out);
         },
         halide_error_code_constraint_violated, "input.stride.0"},
        {"empty paste_rect whose corner lies outside the input",
         [](auto* in, auto* out) { return k::paste_rect_float(in, 70, 70, 0, 5, 0, 0, out); },
         halide_error_code_access_out_of_bounds, "input"},
        {"copy of a uint32 buffer",
         [](auto* in, auto* out) {
             in->type = halide_type_t(halide_type_uint, 32);
             return k::copy_float(in, out);
         },
         halide_error_code_bad_type, "input"},
        {"paste with a null output", [](auto* in, auto*) { return k::paste_float(in, 0, 1, 0, 1, 0, 0, nullptr); },
         halide_error_code_buffer_argument_is_null, "paste"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ErrorRecorder recorder;
        Block<float> in(0, 0, 60, 40), out(0, 0, 40, 30);
        FillRandom(in, 5);
        const std::vector<float> before = out.data();
        EXPECT_EQ(c.call(in.get(), out.get()), c.code);
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
        ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
        EXPECT_NE(ErrorRecorder::Messages()[0].find(c.named), std::string::npos) << ErrorRecorder::Messages()[0];
    }
    // A uint16 buffer given to paste_uint8 is refused by type.
    ErrorRecorder recorder;
    Block<uint16_t> in16(0, 0, 8, 8);
    Block<uint8_t> out8(0, 0, 8, 8);
    EXPECT_EQ(k::paste_uint8(in16.get(), 0, 8, 0, 8, 0, 0, out8.get()), halide_error_code_bad_type);
    // An input whose origin was moved to the window's corner, called with
    // shifts 0, fails the bounds check.
    Block<uint8_t> moved(10, 20, 20, 5);
    Block<uint8_t> view(0, 0, 40, 30);
    const std::vector<uint8_t> before = view.data();
    EXPECT_EQ(k::paste_uint8(moved.get(), 10, 30, 20, 25, 0, 0, view.get()), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(FirstBlockDifference(view.data(), before), "");
}

// ---------------------------------------------------------------------------
// Sampling rules: the worked values

using Translate = int (*)(halide_buffer_t*, float, float, float, halide_buffer_t*);

struct Member {
    const char* name;  // the sampler's word
    Translate call;
    int maxUlp;  // against numpy
};

const Member kMembers[] = {
    {"nearest", &k::translate_floatshift_nearest_float, 0},   {"bilinear", &k::translate_floatshift_bilinear_float, 0},
    {"bicubic", &k::translate_floatshift_bicubic_float, 1},   {"lanczos2", &k::translate_floatshift_lanczos2_float, 1},
    {"lanczos3", &k::translate_floatshift_lanczos3_float, 1},
};

// One sample of a member at source position (px, py): output pixel (0, 0)
// with the shift -(px, py).
float SampleAt(Translate call, Block<float>& in, float px, float py) {
    Block<float> out(0, 0, 1, 1);
    EXPECT_EQ(call(in.get(), -px, -py, -99.0f, out.get()), 0);
    return out.at(0, 0);
}

TEST(Samplers, WorkedValues) {
    // Nearest rounds half up: 2.5 reads pixel 3, the float below 2.5 pixel 2;
    // W - 0.5 reads W - 1.
    Block<float> ramp(0, 0, 8, 1);
    for (int x = 0; x < 8; ++x) ramp.at(x, 0) = float(x * 10);
    const Translate nearest = &k::translate_floatshift_nearest_float;
    EXPECT_EQ(SampleAt(nearest, ramp, 2.5f, 0), 30.0f);
    EXPECT_EQ(SampleAt(nearest, ramp, std::nextafter(2.5f, 0.0f), 0), 20.0f);
    EXPECT_EQ(SampleAt(nearest, ramp, 7.5f - 1e-3f, 0), 70.0f);
    EXPECT_EQ(SampleAt(nearest, ramp, 0.0f, 0), 0.0f);

    // Bilinear on 0 1 / 2 3 at (0.25, 0.5) is 1.25; a whole-number position
    // returns the pixel although its neighbours are NaN and infinite.
    Block<float> square(0, 0, 2, 2);
    square.at(0, 0) = 0, square.at(1, 0) = 1, square.at(0, 1) = 2, square.at(1, 1) = 3;
    const Translate bilinear = &k::translate_floatshift_bilinear_float;
    EXPECT_EQ(SampleAt(bilinear, square, 0.25f, 0.5f), 1.25f);
    Block<float> poisoned(0, 0, 5, 5);
    poisoned.Fill([] { return kNaN; });
    poisoned.at(2, 3) = 7.5f;
    poisoned.at(3, 3) = kInf;
    EXPECT_EQ(SampleAt(bilinear, poisoned, 2.0f, 3.0f), 7.5f);
    EXPECT_EQ(SampleAt(&k::translate_floatshift_nearest_float, poisoned, 2.0f, 3.0f), 7.5f);
    // (W - 0.5, j): both columns clamp to W - 1.
    EXPECT_EQ(SampleAt(bilinear, ramp, 7.5f, 0.0f), 70.0f);

    // Bicubic a = -0.5 over the step 0 1 1 1 at fraction 0.5: 1.0625, not
    // clipped; whole positions give the pixel exactly.
    Block<float> step(0, 0, 6, 1);
    const float stepValues[6] = {0, 0, 1, 1, 1, 1};
    for (int x = 0; x < 6; ++x) step.at(x, 0) = stepValues[x];
    const Translate bicubic = &k::translate_floatshift_bicubic_float;
    EXPECT_EQ(SampleAt(bicubic, step, 2.5f, 0.0f), 1.0625f);
    Block<float> noise(0, 0, 9, 9);
    FillRandom(noise, 3);
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) noise.at(x, y) = std::isfinite(noise.at(x, y)) ? noise.at(x, y) : 1.0f;
    EXPECT_EQ(SampleAt(bicubic, noise, 4.0f, 5.0f), noise.at(4, 5));
    // One pixel: nearest gives it bit for bit anywhere.
    Block<float> one(0, 0, 1, 1);
    one.at(0, 0) = -0.0f;
    EXPECT_EQ(std::bit_cast<uint32_t>(SampleAt(nearest, one, 0.7f, 0.2f)), 0x80000000u);

    // Lanczos: each axis's weights are divided by their sum, so a flat plane
    // stays flat between pixels (unnormalised, the sums 1.01895 and
    // 0.99430 at fraction 0.5 would scale it by up to 1.038 and 0.989);
    // at fraction 0 it is exactly the pixel.
    Block<float> flat(0, 0, 20, 20);
    flat.Fill([] { return 1.0f; });
    for (const Translate lanczos : {&k::translate_floatshift_lanczos2_float, &k::translate_floatshift_lanczos3_float})
        for (const auto& [px, py] : {std::pair{5.5f, 5.5f}, std::pair{5.5f, 5.0f}, std::pair{0.25f, 18.75f}})
            EXPECT_NEAR(SampleAt(lanczos, flat, px, py), 1.0f, 1.2e-7f) << px << ", " << py;
    EXPECT_EQ(SampleAt(&k::translate_floatshift_lanczos2_float, flat, 5.0f, 5.0f), 1.0f);
    EXPECT_EQ(SampleAt(&k::translate_floatshift_lanczos3_float, flat, 0.0f, 19.0f), 1.0f);
}

// The one-axis Lanczos weights read off a delta: output column x samples
// position x + f, so the pixel of 1 at column 8 shows the weight of each tap
// in turn, divided by the sum of the axis's weights (Lanczos-2 at the half
// is -1/16, 9/16, 9/16, -1/16). Bit for bit against the weights from
// Python's math.sin (the oracle), and to the table's seven digits.
TEST(Samplers, LanczosWeightTable) {
    const struct {
        int a;
        float fraction;
        std::vector<double> weights;  // leftmost tap first
    } rows[] = {
        {2, 0.0f, {2.481653e-17, 1, 2.481653e-17, -1.519574e-33}},
        {2, 0.25f, {-0.08388007, 0.8686066, 0.2330002, -0.01772666}},
        {2, 0.5f, {-0.0625, 0.5625, 0.5625, -0.0625}},
        {3, 0.0f, {-1.611881e-17, 3.223762e-17, 1, 3.223762e-17, -1.611881e-17, 1.519574e-33}},
        {3, 0.25f, {0.03011229, -0.1332746, 0.8927708, 0.2710106, -0.06799726, 0.007378271}},
        {3, 0.5f, {0.02445652, -0.1358696, 0.6114131, 0.6114131, -0.1358696, 0.02445652}},
    };
    GeometryOracle oracle;
    struct Done {
        int id;
        std::vector<float> got;
    };
    std::vector<Done> done;
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "Lanczos-" << r.a << " at " << r.fraction);
        Block<float> delta(0, 0, 17, 1), out(0, 0, 17, 1);
        delta.Fill([] { return 0.0f; });
        delta.at(8, 0) = 1.0f;
        const Translate call =
            r.a == 2 ? &k::translate_floatshift_lanczos2_float : &k::translate_floatshift_lanczos3_float;
        const int id = oracle.Add(
            r.a == 2 ? "translate_floatshift_lanczos2_float" : "translate_floatshift_lanczos3_float", &delta, out,
            {{"shift_x", OracleF32(-r.fraction)}, {"shift_y", OracleF32(0)}, {"outside", OracleF32(-99)}});
        ASSERT_EQ(call(delta.get(), -r.fraction, 0.0f, -99.0f, out.get()), 0);
        for (int t = 0; t < 2 * r.a; ++t) {
            const float w = out.at(8 + (r.a - 1) - t, 0);
            const double want = r.weights[size_t(t)];
            EXPECT_NEAR(w, want, std::fabs(want) * 6e-7) << "tap " << t;
        }
        done.push_back({id, out.data()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id)), "");
}

// ---------------------------------------------------------------------------
// Translations against numpy

struct ShiftCase {
    Rect in, out;
    float sx, sy;
};

std::vector<ShiftCase> RandomShiftCases() {
    std::vector<ShiftCase> cases = {
        // row schedule just below the tile size, tiled at it, both sides
        {{0, 0, 64, 32}, {0, 0, 63, 32}, 0.375f, -0.75f},
        {{0, 0, 64, 32}, {0, 0, 64, 32}, 0.375f, -0.75f},
        {{0, 0, 64, 32}, {0, 0, 64, 31}, 0.375f, -0.75f},
        {{0, 0, 100, 70}, {0, 0, 100, 70}, 3.0f, -2.0f},  // whole-number shift
        {{0, 0, 100, 70}, {0, 0, 100, 70}, 0.5f, 0.5f},
        {{0, 0, 10, 9}, {0, 0, 12, 11}, -0.5f, 0.5f},  // covered columns 0..9
        {{0, 0, 130, 75}, {5, -3, 150, 90}, 12.8125f, -4.4f},
        {{0, 0, 40, 40}, {0, 0, 40, 40}, 500.0f, 0.0f},  // nothing covered
    };
    std::mt19937 rng(42);
    std::uniform_real_distribution<float> shift(-20.0f, 20.0f);
    for (int i = 0; i < 6; ++i) cases.push_back({{0, 0, 97, 66}, {0, 0, 101, 67}, shift(rng), shift(rng)});
    return cases;
}

// Every fractional member on every case against numpy (nearest and
// bilinear bit for bit, bicubic and Lanczos within 1 ulp), and the
// float mask equal to where the member sampled.
TEST(Translation, FractionalMembersMatchNumpyAndTheirMask) {
    const float outside = -12345.5f;  // no sample of the inputs is this
    GeometryOracle oracle;
    struct Done {
        std::string label;
        int id, maxUlp, rc;
        std::vector<float> got;
        std::string maskDiff;
    };
    std::vector<Done> done;
    uint32_t seed = 100;
    for (const ShiftCase& c : RandomShiftCases()) {
        Block<float> in(c.in.x0, c.in.y0, c.in.w, c.in.h);
        FillRandom(in, seed++);
        Block<int32_t> mask(c.out.x0, c.out.y0, c.out.w, c.out.h);
        ASSERT_EQ(k::translate_floatshift_mask(c.in.w, c.in.h, c.sx, c.sy, mask.get()), 0);
        for (const Member& m : kMembers) {
            Block<float> out(c.out.x0, c.out.y0, c.out.w, c.out.h);
            const int id = oracle.Add(
                std::string("translate_floatshift_") + m.name + "_float", &in, out,
                {{"shift_x", OracleF32(c.sx)}, {"shift_y", OracleF32(c.sy)}, {"outside", OracleF32(outside)}});
            const int rc = m.call(in.get(), c.sx, c.sy, outside, out.get());
            std::string maskDiff;
            for (int y = c.out.y0; y < c.out.y0 + c.out.h && maskDiff.empty(); ++y)
                for (int x = c.out.x0; x < c.out.x0 + c.out.w && maskDiff.empty(); ++x)
                    if ((mask.at(x, y) == 1) !=
                        (std::bit_cast<uint32_t>(out.at(x, y)) != std::bit_cast<uint32_t>(outside)))
                        maskDiff = "mask differs at " + std::to_string(x) + ", " + std::to_string(y);
            char label[160];
            std::snprintf(label, sizeof label, "%s %dx%d+%d+%d shift (%.9g, %.9g)", m.name, c.out.w, c.out.h, c.out.x0,
                          c.out.y0, double(c.sx), double(c.sy));
            done.push_back({label, id, m.maxUlp, rc, out.data(), maskDiff});
        }
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        EXPECT_EQ(d.rc, 0) << d.label;
        EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id), d.maxUlp), "") << d.label;
        EXPECT_EQ(d.maskDiff, "") << d.label;
    }
}

// The bilinear member against scipy.ndimage.map_coordinates (order 1, edges
// repeated) on positive planes, within about 1e-5.
TEST(Translation, BilinearMatchesScipy) {
    GeometryOracle oracle;
    struct Done {
        int id;
        std::vector<float> got;
    };
    std::vector<Done> done;
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> shift(-9.0f, 9.0f);
    for (int i = 0; i < 4; ++i) {
        Block<float> in(0, 0, 90, 50), out(0, 0, 95, 52);
        std::vector<float> v = RandomFloats(size_t(90 * 50), uint32_t(i + 1), 1.0f, 1000.0f);
        size_t j = 0;
        in.Fill([&] { return v[j++]; });
        const float sx = shift(rng), sy = shift(rng);
        const int id = oracle.Add("scipy_bilinear", &in, out,
                                  {{"shift_x", OracleF32(sx)}, {"shift_y", OracleF32(sy)}, {"outside", OracleF32(0)}});
        ASSERT_EQ(k::translate_floatshift_bilinear_float(in.get(), sx, sy, 0.0f, out.get()), 0);
        done.push_back({id, out.data()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id), 100), "");
}

// The whole-pixel member and its mask: numpy over minimums other than 0,
// outputs larger than the input, shifts off the input and at the int32
// limits; the mask is 1 exactly where the member copied.
TEST(Translation, WholePixelMemberAndMaskMatchNumpy) {
    const struct {
        Rect in, out;
        int sx, sy;
    } cases[] = {
        {{0, 0, 100, 80}, {0, 0, 100, 80}, 3, -2},
        {{0, 0, 100, 80}, {0, 0, 100, 80}, 0, 0},
        {{0, 0, 64, 32}, {0, 0, 64, 32}, -3, 5},
        {{0, 0, 64, 32}, {0, 0, 63, 32}, -3, 5},
        {{0, 0, 50, 40}, {0, 0, 90, 70}, 7, 11},
        {{0, 0, 50, 40}, {0, 0, 50, 40}, 0, 40},
        {{0, 0, 50, 40}, {0, 0, 50, 40}, 0, -40},
        {{-6, 9, 77, 45}, {2, 3, 120, 64}, 13, 20},
        {{0, 0, 50, 40}, {0, 0, 70, 40}, INT_MAX, INT_MIN},
        {{0, 0, 50, 40}, {0, 0, 70, 40}, INT_MIN, 3},
        {{0, 0, 300, 40}, {0, 0, 300, 40}, -150, 1},
    };
    const float outside = -0.0f;
    GeometryOracle oracle;
    struct Done {
        std::string label;
        int id, maskId, rc, maskRc;
        std::vector<float> got;
        std::vector<int32_t> mask;
    };
    std::vector<Done> done;
    uint32_t seed = 200;
    for (const auto& c : cases) {
        Block<float> in(c.in.x0, c.in.y0, c.in.w, c.in.h), out(c.out.x0, c.out.y0, c.out.w, c.out.h);
        FillRandom(in, seed++);
        Block<int32_t> mask(c.out.x0, c.out.y0, c.out.w, c.out.h);
        const int id =
            oracle.Add("translate_intshift_float", &in, out,
                       {{"shift_x", OracleI32(c.sx)}, {"shift_y", OracleI32(c.sy)}, {"outside", OracleF32(outside)}});
        const int maskId = oracle.Add<float, int32_t>("translate_intshift_mask", nullptr, mask,
                                                      {{"width", OracleI32(c.in.w)},
                                                       {"height", OracleI32(c.in.h)},
                                                       {"shift_x", OracleI32(c.sx)},
                                                       {"shift_y", OracleI32(c.sy)}});
        const int rc = k::translate_intshift_float(in.get(), c.sx, c.sy, outside, out.get());
        const int maskRc = k::translate_intshift_mask(c.in.w, c.in.h, c.sx, c.sy, mask.get());
        done.push_back({std::to_string(c.out.w) + "x" + std::to_string(c.out.h) + " shift " + std::to_string(c.sx) +
                            "," + std::to_string(c.sy),
                        id, maskId, rc, maskRc, out.data(), mask.data()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        EXPECT_EQ(d.rc, 0) << d.label;
        EXPECT_EQ(d.maskRc, 0) << d.label;
        EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id)), "") << d.label;
        EXPECT_EQ(FirstBlockDifference(d.mask, oracle.Expected<int32_t>(d.maskId)), "") << d.label;
    }
}

// The float mask's limits: inclusive below, strict above; empty sizes; the
// worked columns.
TEST(Translation, FloatMaskLimits) {
    auto row = [](int width, float sx, int outWidth) {
        Block<int32_t> m(0, 0, outWidth, 1);
        EXPECT_EQ(k::translate_floatshift_mask(width, 1, sx, 0.0f, m.get()), 0);
        std::string s;
        for (int x = 0; x < outWidth; ++x) s += char('0' + m.at(x, 0));
        return s;
    };
    EXPECT_EQ(row(10, 0.5f, 12), "011111111110");
    EXPECT_EQ(row(10, -0.5f, 12), "111111111100");
    EXPECT_EQ(row(10, 2.0f, 13), "0011111111110");  // X == shift inside, X == W + shift outside
    EXPECT_EQ(row(0, 0.0f, 4), "0000");
    EXPECT_EQ(row(-5, 0.0f, 4), "0000");
    EXPECT_EQ(row(10, kNaN, 4), "0000");
}

// Positions that are no numbers or beyond int32 never read outside the
// plane (the sentinel margins of a plane cut out of a block would show it
// under a sanitizer; here: no crash, every pixel written) and are never kept:
// the whole output is `outside`.
TEST(Translation, NonFiniteAndHugeShiftsGiveOutsideEverywhere) {
    Block<float> in(0, 0, 70, 40);
    FillRandom(in, 9);
    for (const Member& m : kMembers) {
        for (const auto& [sx, sy] : std::vector<std::pair<float, float>>{
                 {kNaN, 0}, {0, kNaN}, {kInf, 0}, {-kInf, 0}, {0, -kInf}, {3e10f, 0}, {-3e10f, 2}, {0, 1e38f}}) {
            SCOPED_TRACE(testing::Message() << m.name << " " << sx << ", " << sy);
            for (const Rect& r : {Rect{0, 0, 70, 40}, Rect{0, 0, 20, 5}}) {
                Block<float> out(r.x0, r.y0, r.w, r.h);
                ASSERT_EQ(m.call(in.get(), sx, sy, 4.0f, out.get()), 0);
                for (int y = 0; y < r.h; ++y)
                    for (int x = 0; x < r.w; ++x) ASSERT_EQ(out.at(x, y), 4.0f) << x << ", " << y;
            }
            Block<int32_t> mask(0, 0, 70, 40);
            ASSERT_EQ(k::translate_floatshift_mask(70, 40, sx, sy, mask.get()), 0);
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 70; ++x) ASSERT_EQ(mask.at(x, y), 0);
        }
    }
}

// The stacking store's band convention: a band of 32 output rows from row 0
// with shift_y reduced by the band's first stacking row equals those rows of
// the whole placement; row and tiled schedules agree in their common pixels.
TEST(Translation, BandConventionAndSchedulesAgree) {
    Block<float> in(0, 0, 120, 160);
    FillRandom(in, 21);
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        Block<float> whole(0, 0, 120, 140), band(0, 0, 120, 32);
        ASSERT_EQ(m.call(in.get(), 1.5f, 2.25f, 0.0f, whole.get()), 0);
        ASSERT_EQ(m.call(in.get(), 1.5f, 2.25f - 100.0f, 0.0f, band.get()), 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 120; ++x)
                ASSERT_EQ(std::bit_cast<uint32_t>(band.at(x, y)), std::bit_cast<uint32_t>(whole.at(x, y + 100)))
                    << x << ", " << y;
        // 64 x 32 (tiles) against 63 x 32 and 64 x 31 (rows) of the same input.
        Block<float> small(0, 0, 64, 32);
        FillRandom(small, 22);
        Block<float> tiled(0, 0, 64, 32), narrow(0, 0, 63, 32), low(0, 0, 64, 31);
        ASSERT_EQ(m.call(small.get(), 0.3f, -1.7f, 0.0f, tiled.get()), 0);
        ASSERT_EQ(m.call(small.get(), 0.3f, -1.7f, 0.0f, narrow.get()), 0);
        ASSERT_EQ(m.call(small.get(), 0.3f, -1.7f, 0.0f, low.get()), 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 64; ++x) {
                if (x < 63) {
                    ASSERT_EQ(FirstBlockDifference<float>({narrow.at(x, y)}, {tiled.at(x, y)}, m.maxUlp), "")
                        << x << ", " << y;
                }
                if (y < 31) {
                    ASSERT_EQ(FirstBlockDifference<float>({low.at(x, y)}, {tiled.at(x, y)}, m.maxUlp), "")
                        << x << ", " << y;
                }
            }
    }
}

// The Lanczos members clamp their taps into the input's declared region,
// the other fractional members into 0..W-1 x 0..H-1: an input declared from
// (4, 2) serves the former (against numpy) and is refused by the latter.
TEST(Translation, LanczosTapsClampToTheDeclaredRegion) {
    GeometryOracle oracle;
    struct Done {
        const char* name;
        int id, rc;
        std::vector<float> got;
    };
    std::vector<Done> done;
    Block<float> in(4, 2, 90, 45);
    FillRandom(in, 77);
    for (const Member& m : kMembers) {
        ErrorRecorder recorder;
        Block<float> out(0, 0, 100, 50);
        const int id =
            oracle.Add(std::string("translate_floatshift_") + m.name + "_float", &in, out,
                       {{"shift_x", OracleF32(1.25f)}, {"shift_y", OracleF32(-0.5f)}, {"outside", OracleF32(-1)}});
        done.push_back({m.name, id, m.call(in.get(), 1.25f, -0.5f, -1.0f, out.get()), out.data()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        if (std::string(d.name).rfind("lanczos", 0) == 0) {
            EXPECT_EQ(d.rc, 0) << d.name;
            EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id), 4), "") << d.name;
        } else {
            EXPECT_EQ(d.rc, halide_error_code_access_out_of_bounds) << d.name;
            EXPECT_EQ(FirstBlockDifference(d.got, std::vector<float>(d.got.size(), Sentinel<float>())), "") << d.name;
        }
    }
}

// Outputs without columns or without rows: every kernel returns 0 and
// writes nothing.
TEST(EntryChecks, EmptyOutputsWriteNothing) {
    Block<float> in(0, 0, 80, 40);
    FillRandom(in, 8);
    for (const Rect& r : {Rect{0, 0, 0, 5}, Rect{0, 0, 70, 0}}) {
        SCOPED_TRACE(testing::Message() << r.w << "x" << r.h);
        Block<float> out(r.x0, r.y0, r.w, r.h);
        Block<int32_t> mask(r.x0, r.y0, r.w, r.h);
        for (const Member& m : kMembers) EXPECT_EQ(m.call(in.get(), 0.5f, 0.5f, 0.0f, out.get()), 0) << m.name;
        EXPECT_EQ(k::translate_intshift_float(in.get(), 1, 1, 0.0f, out.get()), 0);
        EXPECT_EQ(k::copy_float(in.get(), out.get()), 0);
        EXPECT_EQ(k::crop_float(in.get(), 3, 3, out.get()), 0);
        EXPECT_EQ(k::paste_rect_float(in.get(), 0, 80, 0, 40, 0, 0, out.get()), 0);
        EXPECT_EQ(k::paste_with_fill_float(in.get(), 1.0f, 0, 0, 0, 0, 0, 0, out.get()), 0);
        EXPECT_EQ(k::translate_intshift_mask(10, 10, 0, 0, mask.get()), 0);
        EXPECT_EQ(k::translate_floatshift_mask(10, 10, 0, 0, mask.get()), 0);
        EXPECT_EQ(FirstBlockDifference(out.data(), std::vector<float>(out.data().size(), Sentinel<float>())), "");
        EXPECT_EQ(FirstBlockDifference(mask.data(), std::vector<int32_t>(mask.data().size(), Sentinel<int32_t>())), "");
    }
}

// ---------------------------------------------------------------------------
// Entry behaviour

// A query descriptor over nothing: the region the kernel fills in.
struct Query {
    halide_dimension_t dim[2] = {};
    halide_buffer_t buf{};
    explicit Query(halide_type_t t) {
        buf.type = t;
        buf.dimensions = 2;
        buf.dim = dim;
    }
    std::string Region() const {
        return std::to_string(dim[0].min) + ".." + std::to_string(dim[0].min + dim[0].extent - 1) + " x " +
               std::to_string(dim[1].min) + ".." + std::to_string(dim[1].min + dim[1].extent - 1);
    }
};

TEST(EntryChecks, BoundsQueriesReportTheRegionsRead) {
    // Output columns 0..99 (rows 0..9), shift_x 10.5, an input of 200 x 50.
    const struct {
        Translate call;
        const char* columns;
    } members[] = {
        {&k::translate_floatshift_nearest_float, "0..89"},  {&k::translate_floatshift_bilinear_float, "0..89"},
        {&k::translate_floatshift_bicubic_float, "0..90"},  {&k::translate_floatshift_lanczos2_float, "0..90"},
        {&k::translate_floatshift_lanczos3_float, "0..91"},
    };
    for (const auto& m : members) {
        Query q(halide_type_t(halide_type_float, 32));
        q.dim[0] = {0, 200, 1};
        q.dim[1] = {0, 50, 200};
        Block<float> out(0, 0, 100, 10);
        const std::vector<float> before = out.data();
        ASSERT_EQ(m.call(&q.buf, 10.5f, 0.0f, 0.0f, out.get()), 0);
        EXPECT_EQ(q.Region().substr(0, q.Region().find(' ')), m.columns);
        EXPECT_EQ(q.dim[0].stride, 1);
        EXPECT_EQ(q.dim[1].stride, q.dim[0].extent);
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
    }
    {
        // Whole-pixel shift: the shifted window clamped into the input.
        Query q(halide_type_t(halide_type_float, 32));
        q.dim[0] = {5, 50, 1};
        q.dim[1] = {0, 40, 50};
        Block<float> out(0, 0, 30, 20);
        ASSERT_EQ(k::translate_intshift_float(&q.buf, -10, 3, 0.0f, out.get()), 0);
        EXPECT_EQ(q.Region(), "10..39 x 0..16");
    }
    {
        // paste_float: the source window; its output query holds its own
        // region and the window.
        Query q(halide_type_t(halide_type_float, 32));
        Block<float> out(0, 0, 40, 30);
        ASSERT_EQ(k::paste_float(&q.buf, 10, 14, 20, 22, 3, 4, out.get()), 0);
        EXPECT_EQ(q.Region(), "3..6 x 4..5");
        Block<float> in(0, 0, 40, 30);
        Query o(halide_type_t(halide_type_float, 32));
        o.dim[0] = {0, 8, 1};
        o.dim[1] = {0, 8, 8};
        ASSERT_EQ(k::paste_float(in.get(), 10, 14, 20, 22, 3, 4, &o.buf), 0);
        EXPECT_EQ(o.Region(), "0..13 x 0..21");
    }
    {
        // crop_float: the output's range moved by the offsets, clamped.
        Query q(halide_type_t(halide_type_float, 32));
        q.dim[0] = {0, 50, 1};
        q.dim[1] = {0, 40, 50};
        Block<float> out(0, 0, 30, 20);
        ASSERT_EQ(k::crop_float(&q.buf, 30, -5, out.get()), 0);
        EXPECT_EQ(q.Region(), "30..49 x 0..14");
    }
}

// One fault at a time: its code, one message naming the buffer, the output
// block untouched.
TEST(EntryChecks, FaultsAreRefusedWithTheirCode) {
    enum class Fault { Null, Type, Dims, Stride, Small };
    const struct {
        Fault fault;
        bool onOutput;
        int code;
        const char* named;
    } faults[] = {
        {Fault::Null, false, halide_error_code_buffer_argument_is_null, "input"},
        {Fault::Null, true, halide_error_code_buffer_argument_is_null, "composit"},
        {Fault::Type, false, halide_error_code_bad_type, "input"},
        {Fault::Type, true, halide_error_code_bad_type, "composit"},
        {Fault::Dims, false, halide_error_code_bad_dimensions, "input"},
        {Fault::Stride, false, halide_error_code_constraint_violated, "input.stride.0"},
        {Fault::Stride, true, halide_error_code_constraint_violated, "composit"},  // "composit$1" in the AVX build
        {Fault::Small, false, halide_error_code_access_out_of_bounds, "input"},
    };
    for (const Member& m : kMembers) {
        for (const auto& f : faults) {
            SCOPED_TRACE(testing::Message()
                         << m.name << " fault " << int(f.fault) << (f.onOutput ? " output" : " input"));
            ErrorRecorder recorder;
            Block<float> in(0, 0, 80, 40), out(0, 0, 80, 40);
            FillRandom(in, 4);
            halide_dimension_t three[3] = {{0, 80, 1}, {0, 40, 86}, {0, 1, 86 * 46}};
            halide_buffer_t* bad = f.onOutput ? out.get() : in.get();
            switch (f.fault) {
                case Fault::Null: break;
                case Fault::Type: bad->type = halide_type_t(halide_type_int, 32); break;
                case Fault::Dims:
                    bad->dimensions = 3;
                    bad->dim = three;
                    break;
                case Fault::Stride: bad->dim[0].stride = 2; break;
                case Fault::Small: bad->dim[0].extent = 0; break;
            }
            const std::vector<float> before = out.data();
            halide_buffer_t* inArg = f.fault == Fault::Null && !f.onOutput ? nullptr : in.get();
            halide_buffer_t* outArg = f.fault == Fault::Null && f.onOutput ? nullptr : out.get();
            EXPECT_EQ(m.call(inArg, 0.5f, 0.5f, 0.0f, outArg), f.code);
            EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
            ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
            EXPECT_NE(ErrorRecorder::Messages()[0].find(f.named), std::string::npos) << ErrorRecorder::Messages()[0];
        }
    }
    // The whole-pixel member refuses an input without rows.
    ErrorRecorder recorder;
    Block<float> in(0, 0, 80, 40), out(0, 0, 80, 40);
    in.get()->dim[1].extent = 0;
    const std::vector<float> before = out.data();
    EXPECT_EQ(k::translate_intshift_float(in.get(), 0, 0, 1.0f, out.get()), halide_error_code_access_out_of_bounds);
    EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
}

// One worker and many compute the same bits (the runtime reads
// HL_NUM_THREADS when its pool starts).
TEST(Threads, OneWorkerAndManyAgree) {
    Block<float> in(0, 0, 700, 300);
    FillRandom(in, 31);
    auto runAll = [&] {
        std::vector<std::vector<float>> r;
        for (const Member& m : kMembers) {
            Block<float> out(0, 0, 690, 290);
            EXPECT_EQ(m.call(in.get(), 2.3f, -5.6f, 0.0f, out.get()), 0);
            r.push_back(out.data());
        }
        Block<float> out(0, 0, 690, 290);
        EXPECT_EQ(k::translate_intshift_float(in.get(), 3, -4, 0.0f, out.get()), 0);
        r.push_back(out.data());
        EXPECT_EQ(k::crop_float(in.get(), 3, -4, out.get()), 0);
        r.push_back(out.data());
        EXPECT_EQ(k::copy_float(in.get(), out.get()), 0);
        r.push_back(out.data());
        return r;
    };
    const char* saved = std::getenv("HL_NUM_THREADS");
    const std::string savedValue = saved ? saved : "";
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    setenv("HL_NUM_THREADS", "1", 1);
    const auto one = runAll();
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    setenv("HL_NUM_THREADS", "8", 1);
    const auto many = runAll();
    lumivex::ImgKernelRuntime().ShutdownThreadPool();
    if (saved) {
        setenv("HL_NUM_THREADS", savedValue.c_str(), 1);
    } else {
        unsetenv("HL_NUM_THREADS");
    }
    ASSERT_EQ(one.size(), many.size());
    for (size_t i = 0; i < one.size(); ++i) EXPECT_EQ(FirstBlockDifference(one[i], many[i]), "") << "kernel " << i;
}

}  // namespace
