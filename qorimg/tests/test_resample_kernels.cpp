// qorimg's resampling kernels through its exported entries: rotation and its
// mask, resolution change, bin sums and the spline curve, against numpy
// (resample_oracle.py, the geometry oracle's samplers step by step) and
// scipy, their worked values, both schedules and the choice among four
// builds.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "KernelErrorRecorder.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/ResampleKernels.h"

namespace {

namespace k = lumivex::kernels;
using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using lumivex::test::GeometryOracle;
using lumivex::test::OracleF32;
using lumivex::test::OracleI32;
using lumivex::test::RandomFloats;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kOutside = -12345.5f;  // no sample of the test planes is this

using Scalars = std::vector<std::pair<std::string, std::string>>;

struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

std::string OracleF64(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "f64:%llx", (unsigned long long)std::bit_cast<uint64_t>(v));
    return text;
}

GeometryOracle ResampleOracle() { return GeometryOracle(LUMIVEX_RESAMPLE_ORACLE); }

void FillUniform(Block<float>& b, uint32_t seed, float lo = 0.0f, float hi = 1.0f) {
    std::vector<float> v = RandomFloats(size_t(b.width()) * size_t(b.height()), seed, lo, hi);
    size_t i = 0;
    b.Fill([&] { return v[i++]; });
}

uint32_t Bits(float v) { return std::bit_cast<uint32_t>(v); }

// ---------------------------------------------------------------------------
// Rotation

using RotateFn = int (*)(halide_buffer_t*, float, float, float, float, float, float, float, halide_buffer_t*);
struct RotateMember {
    const char* name;
    RotateFn call;
    int maxUlp;  // against numpy
};
const RotateMember kRotateMembers[] = {{"nearest", &k::rotate_nearest_float, 0},
                                       {"bilinear", &k::rotate_bilinear_float, 0},
                                       {"bicubic", &k::rotate_bicubic_float, 1},
                                       {"lanczos2", &k::rotate_lanczos2_float, 1},
                                       {"lanczos3", &k::rotate_lanczos3_float, 1}};

struct Turn {
    float sx, sy, cx, cy, c, s;
};

// A quarter turn about the middle of a square plane maps output (x, y) to
// input (y, n - 1 - x) exactly; on 5 x 5 (rows) and 96 x 96 (tiles).
TEST(Rotation, QuarterTurnIsExact) {
    for (int n : {5, 96}) {
        Block<float> in(0, 0, n, n);
        FillUniform(in, uint32_t(n), -50.0f, 50.0f);
        const float centre = float(n - 1) * 0.5f;
        for (const RotateMember& m : kRotateMembers) {
            if (std::string(m.name).rfind("lanczos", 0) == 0) continue;  // weights at whole distances not quite 0
            SCOPED_TRACE(std::string(m.name) + " " + std::to_string(n));
            Block<float> out(0, 0, n, n);
            ASSERT_EQ(m.call(in.get(), 0, 0, centre, centre, 0.0f, 1.0f, kOutside, out.get()), 0);
            for (int y = 0; y < n; ++y)
                for (int x = 0; x < n; ++x) ASSERT_EQ(Bits(out.at(x, y)), Bits(in.at(y, n - 1 - x))) << x << ", " << y;
        }
    }
}

// The identity turn with the centre on whole and half pixels: every member
// returns the input (Lanczos too, its neighbour weights being below 1e-16);
// with the shift (2, -1) output (x, y) is input (x + 2, y - 1), and row 0
// and the last two columns are outside.
TEST(Rotation, IdentityAndShift) {
    for (int w : {9, 80}) {
        const int h = w == 9 ? 6 : 40;
        Block<float> in(0, 0, w, h);
        FillUniform(in, uint32_t(w), 1.0f, 100.0f);
        for (const float cx : {float(w) * 0.5f, 3.0f})
            for (const RotateMember& m : kRotateMembers) {
                SCOPED_TRACE(std::string(m.name) + " " + std::to_string(w) + " centre " + std::to_string(cx));
                Block<float> same(0, 0, w, h), shifted(0, 0, w, h);
                ASSERT_EQ(m.call(in.get(), 0, 0, cx, float(h) * 0.5f, 1, 0, kOutside, same.get()), 0);
                ASSERT_EQ(m.call(in.get(), 2, -1, cx, float(h) * 0.5f, 1, 0, kOutside, shifted.get()), 0);
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        ASSERT_EQ(Bits(same.at(x, y)), Bits(in.at(x, y))) << x << ", " << y;
                        const bool covered = y >= 1 && x < w - 2;
                        ASSERT_EQ(Bits(shifted.at(x, y)), Bits(covered ? in.at(x + 2, y - 1) : kOutside))
                            << x << ", " << y;
                    }
            }
    }
}

// Random turns against numpy on both schedules, outputs larger and smaller
// than the input and with minimums other than 0 (nearest and bilinear bit
// for bit, bicubic and Lanczos within 1 ulp); and the bilinear member
// against scipy's affine_transform where the source lies inside the frame.
TEST(Rotation, MembersMatchNumpyAndScipy) {
    struct Shape {
        int inW, inH, outX0, outY0, outW, outH;
    };
    const Shape shapes[] = {{70, 40, 0, 0, 90, 60}, {70, 40, 3, 5, 40, 20},   {30, 20, 0, 0, 100, 40},
                            {17, 9, -2, 1, 23, 11}, {130, 70, 0, 0, 129, 65}, {64, 32, 0, 0, 64, 32}};
    std::mt19937 rng(31);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), shift(-6.0f, 6.0f);
    GeometryOracle oracle = ResampleOracle();
    struct Done {
        std::string label;
        int id, maxUlp, rc;
        std::vector<float> got;
        bool scipy;
    };
    std::vector<Done> done;
    uint32_t seed = 300;
    for (const Shape& sh : shapes)
        for (int turn = 0; turn < 2; ++turn) {
            Block<float> in(0, 0, sh.inW, sh.inH);
            FillUniform(in, seed++);
            const float a = turn == 0 ? 0.30194196f : angle(rng);  // 17.3 degrees, then any
            const Turn t{shift(rng), shift(rng), float(sh.inW) * 0.5f, float(sh.inH) * 0.5f, std::cos(a), std::sin(a)};
            const Scalars s = {{"shift_x", OracleF32(t.sx)},    {"shift_y", OracleF32(t.sy)},
                               {"center_x", OracleF32(t.cx)},   {"center_y", OracleF32(t.cy)},
                               {"cosR", OracleF32(t.c)},        {"sinR", OracleF32(t.s)},
                               {"outside", OracleF32(kOutside)}};
            for (const RotateMember& m : kRotateMembers) {
                Block<float> out(sh.outX0, sh.outY0, sh.outW, sh.outH);
                const int id = oracle.Add(std::string("rotate_") + m.name + "_float", &in, out, s);
                const int rc = m.call(in.get(), t.sx, t.sy, t.cx, t.cy, t.c, t.s, kOutside, out.get());
                char label[160];
                std::snprintf(label, sizeof label, "%s in %dx%d out %dx%d+%d+%d angle %.7g", m.name, sh.inW, sh.inH,
                              sh.outW, sh.outH, sh.outX0, sh.outY0, double(a));
                done.push_back({label, id, m.maxUlp, rc, out.data(), false});
                if (m.call == &k::rotate_bilinear_float && sh.outX0 >= 0 && sh.outY0 >= 0) {
                    const int sid = oracle.Add("scipy_rotate_bilinear", &in, out, s);
                    done.push_back({std::string("scipy ") + label, sid, 0, rc, out.data(), true});
                }
            }
        }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        ASSERT_EQ(d.rc, 0) << d.label;
        const std::vector<float> want = oracle.Expected<float>(d.id);
        if (!d.scipy) {
            EXPECT_EQ(FirstBlockDifference(d.got, want, d.maxUlp), "") << d.label;
            continue;
        }
        int compared = 0;
        for (size_t i = 0; i < want.size(); ++i) {
            if (std::isnan(want[i])) continue;
            ++compared;
            ASSERT_NEAR(d.got[i], want[i], 2e-5) << d.label << " element " << i;
        }
        EXPECT_GT(compared, 50) << d.label;
    }
}

// The mask is 1 exactly where each member samples, for many random turns,
// on every pairing of schedules: members on rows or tiles (their input
// below or above 64 x 32) against the mask on rows or tiles (its output).
TEST(Rotation, MaskIsEveryMembersCoverage) {
    struct Shape {
        int inW, inH, outW, outH;
    };
    const Shape shapes[] = {{100, 80, 120, 90}, {50, 30, 120, 90}, {100, 80, 50, 20}, {20, 20, 30, 25}};
    std::mt19937 rng(77);
    std::uniform_real_distribution<float> angle(-3.2f, 3.2f), shift(-20.0f, 20.0f), centre(-3.0f, 60.0f);
    int turns = 0;
    for (const Shape& sh : shapes) {
        Block<float> in(0, 0, sh.inW, sh.inH);
        FillUniform(in, uint32_t(sh.inW + sh.outW));
        for (int i = 0; i < 12; ++i, ++turns) {
            const float a = angle(rng);
            // Half of the turns on half-pixel centres and whole angles' sines,
            // where positions fall exactly on the frame's edges.
            const bool edgy = i % 2 == 0;
            const Turn t{edgy ? float(int(shift(rng))) : shift(rng),
                         edgy ? float(int(shift(rng))) + 0.5f : shift(rng),
                         edgy ? float(sh.inW) * 0.5f : centre(rng),
                         edgy ? float(sh.inH) * 0.5f : centre(rng),
                         edgy ? std::cos(float(i) * 0.7853982f) : std::cos(a),
                         edgy ? std::sin(float(i) * 0.7853982f) : std::sin(a)};
            Block<int32_t> mask(0, 0, sh.outW, sh.outH);
            ASSERT_EQ(k::rotate_mask(sh.inW, sh.inH, t.sx, t.sy, t.cx, t.cy, t.c, t.s, mask.get()), 0);
            for (const RotateMember& m : kRotateMembers) {
                Block<float> out(0, 0, sh.outW, sh.outH);
                ASSERT_EQ(m.call(in.get(), t.sx, t.sy, t.cx, t.cy, t.c, t.s, kOutside, out.get()), 0);
                for (int y = 0; y < sh.outH; ++y)
                    for (int x = 0; x < sh.outW; ++x)
                        ASSERT_EQ(mask.at(x, y) == 1, Bits(out.at(x, y)) != Bits(kOutside))
                            << m.name << " turn " << i << " in " << sh.inW << "x" << sh.inH << " at " << x << ", " << y;
            }
        }
    }
    EXPECT_EQ(turns, 48);
}

// The stacking store's bands: rows 40 .. 71 of a turned frame, computed into
// a band buffer from row 0 with the band's first row folded into shift_y,
// are the same bits as those rows of the whole output, for every member and
// the mask.
TEST(Rotation, BandsFoldTheirFirstRowIntoTheShift) {
    Block<float> in(0, 0, 90, 70);
    FillUniform(in, 41);
    const Turn t{-3.25f, 1.5f, 45.0f, 35.0f, std::cos(0.4f), std::sin(0.4f)};
    Block<int32_t> wholeMask(0, 0, 100, 90), bandMask(0, 0, 100, 32);
    ASSERT_EQ(k::rotate_mask(90, 70, t.sx, t.sy, t.cx, t.cy, t.c, t.s, wholeMask.get()), 0);
    ASSERT_EQ(k::rotate_mask(90, 70, t.sx, t.sy + 40.0f, t.cx, t.cy, t.c, t.s, bandMask.get()), 0);
    for (const RotateMember& m : kRotateMembers) {
        Block<float> whole(0, 0, 100, 90), band(0, 0, 100, 32);
        ASSERT_EQ(m.call(in.get(), t.sx, t.sy, t.cx, t.cy, t.c, t.s, 0.0f, whole.get()), 0);
        ASSERT_EQ(m.call(in.get(), t.sx, t.sy + 40.0f, t.cx, t.cy, t.c, t.s, 0.0f, band.get()), 0);
        for (int y = 0; y < 32; ++y)
            for (int x = 0; x < 100; ++x) {
                ASSERT_EQ(Bits(band.at(x, y)), Bits(whole.at(x, y + 40))) << m.name << " at " << x << ", " << y;
                ASSERT_EQ(bandMask.at(x, y), wholeMask.at(x, y + 40)) << x << ", " << y;
            }
    }
}

// The mask's own limits: the identity over the frame is all ones, an output
// larger than the frame is 0 beyond it, a frame of width 0 and a position
// that is not a number give no coverage, and an output off (0, 0) is tested
// at its absolute coordinates (against numpy).
TEST(Rotation, MaskLimits) {
    Block<int32_t> ones(0, 0, 70, 40), larger(0, 0, 80, 45), none(0, 0, 70, 40), nan(0, 0, 10, 10);
    ASSERT_EQ(k::rotate_mask(70, 40, 0, 0, 35, 20, 1, 0, ones.get()), 0);
    ASSERT_EQ(k::rotate_mask(70, 40, 0, 0, 35, 20, 1, 0, larger.get()), 0);
    ASSERT_EQ(k::rotate_mask(0, 40, 0, 0, 35, 20, 1, 0, none.get()), 0);
    ASSERT_EQ(k::rotate_mask(10, 10, kNaN, 0, 5, 5, 1, 0, nan.get()), 0);
    for (int y = 0; y < 45; ++y)
        for (int x = 0; x < 80; ++x) {
            if (x < 70 && y < 40) {
                ASSERT_EQ(ones.at(x, y), 1);
                ASSERT_EQ(none.at(x, y), 0);
            }
            ASSERT_EQ(larger.at(x, y), x < 70 && y < 40 ? 1 : 0) << x << ", " << y;
            if (x < 10 && y < 10) ASSERT_EQ(nan.at(x, y), 0);
        }
    // A position that is not a number takes `outside` in the members too.
    Block<float> in(0, 0, 10, 10), out(0, 0, 10, 10);
    FillUniform(in, 5);
    ASSERT_EQ(k::rotate_bilinear_float(in.get(), kNaN, 0, 5, 5, 1, 0, kOutside, out.get()), 0);
    EXPECT_EQ(out.at(3, 3), kOutside);

    GeometryOracle oracle = ResampleOracle();
    Block<int32_t> away(7, -3, 90, 40);
    const Scalars s = {{"width", OracleI32(60)},        {"height", OracleI32(30)},      {"shift_x", OracleF32(-4.25f)},
                       {"shift_y", OracleF32(2.0f)},    {"center_x", OracleF32(30.0f)}, {"center_y", OracleF32(15.0f)},
                       {"cosR", OracleF32(0.8660254f)}, {"sinR", OracleF32(-0.5f)}};
    const int id = oracle.Add<float, int32_t>("rotate_mask", nullptr, away, s);
    ASSERT_EQ(k::rotate_mask(60, 30, -4.25f, 2.0f, 30.0f, 15.0f, 0.8660254f, -0.5f, away.get()), 0);
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    EXPECT_EQ(FirstBlockDifference(away.data(), oracle.Expected<int32_t>(id)), "");
}

// ---------------------------------------------------------------------------
// Resolution change

using ResolutionFn = int (*)(halide_buffer_t*, int32_t, int32_t, halide_buffer_t*);
struct ResolutionMember {
    const char* name;
    ResolutionFn call;
    int maxUlp;
};
const ResolutionMember kResolutionMembers[] = {{"nearest", &k::resolution_nearest_float, 0},
                                               {"bilinear", &k::resolution_bilinear_float, 0},
                                               {"bicubic", &k::resolution_bicubic_float, 1},
                                               {"lanczos2", &k::resolution_lanczos2_float, 1},
                                               {"lanczos3", &k::resolution_lanczos3_float, 1}};

std::vector<float> ResizeRow(ResolutionFn f, const std::vector<float>& row, int newWidth) {
    Block<float> in(0, 0, int(row.size()), 1), out(0, 0, newWidth, 1);
    for (size_t i = 0; i < row.size(); ++i) in.at(int(i), 0) = row[i];
    EXPECT_EQ(f(in.get(), newWidth, 1, out.get()), 0);
    std::vector<float> v;
    for (int x = 0; x < newWidth; ++x) v.push_back(out.at(x, 0));
    return v;
}

// The worked rows: positions x * (W / new_width) with no half-pixel offset,
// bicubic with a = -0.1, and the scale rounded to float32 (3 -> 10 gives
// 0.3 rounded up: column 3 samples 0.90000004, column 5 exactly 1.5).
TEST(Resolution, WorkedRows) {
    const std::vector<float> four = {0, 10, 20, 30};
    EXPECT_EQ(ResizeRow(&k::resolution_nearest_float, four, 8), (std::vector<float>{0, 10, 10, 20, 20, 30, 30, 30}));
    EXPECT_EQ(ResizeRow(&k::resolution_bilinear_float, four, 8), (std::vector<float>{0, 5, 10, 15, 20, 25, 30, 30}));
    const std::vector<float> cubic = ResizeRow(&k::resolution_bicubic_float, four, 8);
    const float cubicWant[] = {0, 4.875f, 10, 15, 20, 25.125f, 30, 30.125f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(cubic[size_t(i)], cubicWant[i], 2e-5) << i;

    const std::vector<float> ten = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(ResizeRow(&k::resolution_nearest_float, ten, 4), (std::vector<float>{0, 3, 5, 8}));
    EXPECT_EQ(ResizeRow(&k::resolution_bilinear_float, ten, 4), (std::vector<float>{0, 2.5f, 5, 7.5f}));

    // Across the step 0, 1, 1, 1 at position 1.5: 1.0125 with a = -0.1.
    EXPECT_NEAR(ResizeRow(&k::resolution_bicubic_float, {0, 1, 1, 1}, 8)[3], 1.0125f, 1e-6);

    const std::vector<float> three = ResizeRow(&k::resolution_bilinear_float, {0, 1, 2}, 10);
    EXPECT_EQ(Bits(three[3]), Bits(0.90000004f));
    EXPECT_EQ(three[5], 1.5f);
    EXPECT_EQ(float(9) * (3.0f / 10.0f), 2.70000005f);  // column 9's position, past the last column
    EXPECT_EQ(three[9], 2.0f);

    // A constant plane of 1 enlarged 4 x 4 -> 8 x 8 stays 1 to one ulp
    // (whole, half in one axis, half in both): the Lanczos weights are
    // divided by their sum, without which the halves would come out 1.019 /
    // 1.038 (Lanczos-2) and 0.994 / 0.989 (Lanczos-3).
    Block<float> ones(0, 0, 4, 4), big(0, 0, 8, 8);
    ones.Fill([] { return 1.0f; });
    for (const ResolutionMember& m : kResolutionMembers) {
        ASSERT_EQ(m.call(ones.get(), 8, 8, big.get()), 0);
        EXPECT_NEAR(big.at(2, 2), 1.0f, 1.2e-7f) << m.name;
        EXPECT_NEAR(big.at(3, 2), 1.0f, 1.2e-7f) << m.name;
        EXPECT_NEAR(big.at(3, 3), 1.0f, 1.2e-7f) << m.name;
    }
}

// Every member against numpy: growing, shrinking, rows (small planes) and
// tiles with overlapping last strips and tiles; and an output that begins
// at (2, 0) holds columns 2 onward of the full result.
TEST(Resolution, MembersMatchNumpyAndWindows) {
    struct Shape {
        int inW, inH, newW, newH;
    };
    const Shape shapes[] = {{50, 20, 100, 40}, {130, 70, 100, 10}, {100, 60, 257, 131}, {8, 8, 4, 4},
                            {4, 1, 8, 1},      {300, 33, 149, 66}, {64, 4, 64, 4}};
    GeometryOracle oracle = ResampleOracle();
    struct Done {
        std::string label;
        int id, maxUlp, rc;
        std::vector<float> got;
    };
    std::vector<Done> done;
    uint32_t seed = 500;
    for (const Shape& sh : shapes) {
        Block<float> in(0, 0, sh.inW, sh.inH);
        FillUniform(in, seed++, -100.0f, 100.0f);
        for (const ResolutionMember& m : kResolutionMembers) {
            Block<float> out(0, 0, sh.newW, sh.newH);
            const int id = oracle.Add(std::string("resolution_") + m.name + "_float", &in, out,
                                      {{"new_width", OracleI32(sh.newW)}, {"new_height", OracleI32(sh.newH)}});
            const int rc = m.call(in.get(), sh.newW, sh.newH, out.get());
            char label[128];
            std::snprintf(label, sizeof label, "%s %dx%d -> %dx%d", m.name, sh.inW, sh.inH, sh.newW, sh.newH);
            done.push_back({label, id, m.maxUlp, rc, out.data()});
            // The window from (2, 0) against the full plane, bit for bit.
            if (sh.newW > 4) {
                Block<float> window(2, 0, sh.newW - 2, sh.newH);
                ASSERT_EQ(m.call(in.get(), sh.newW, sh.newH, window.get()), 0) << label;
                for (int y = 0; y < sh.newH; ++y)
                    for (int x = 2; x < sh.newW; ++x)
                        ASSERT_EQ(Bits(window.at(x, y)), Bits(out.at(x, y))) << label << " at " << x << ", " << y;
            }
        }
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        ASSERT_EQ(d.rc, 0) << d.label;
        EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id), d.maxUlp), "") << d.label;
    }
}

// The nearest and Lanczos members choose among four builds, once each: the
// AVX2 build on a processor with AVX2, the SSE4.1 build when it is forced
// (the AVX build is then refused too), and a later call keeps the choice.
// Each choice counts once, for the build taken: the tests a dispatcher makes
// on the way are no choices.
TEST(Resolution, FourBuildChoiceIsCountedPerBuild) {
    lumivex::KernelRuntime& rt = lumivex::ImgKernelRuntime();
    Block<float> in(0, 0, 70, 10), out(0, 0, 35, 5);
    FillUniform(in, 9);
    auto callAll = [&] {
        ASSERT_EQ(k::resolution_nearest_float(in.get(), 35, 5, out.get()), 0);
        ASSERT_EQ(k::resolution_lanczos2_float(in.get(), 35, 5, out.get()), 0);
        ASSERT_EQ(k::resolution_lanczos3_float(in.get(), 35, 5, out.get()), 0);
    };
    const lumivex::KernelBuildChoices before = rt.BuildChoices();
    const bool fresh = before.avx + before.sse41 + before.avx2 + before.plain == 0;
    callAll();
    const lumivex::KernelBuildChoices c = rt.BuildChoices();
    callAll();
    const lumivex::KernelBuildChoices again = rt.BuildChoices();
    EXPECT_EQ(again.avx2, c.avx2);
    EXPECT_EQ(again.avx, c.avx);
    EXPECT_EQ(again.sse41, c.sse41);
    EXPECT_EQ(again.plain, c.plain);
    // The three first calls (when the process had made no choice before).
    const std::uint64_t made[4] = {c.avx2 - before.avx2, c.avx - before.avx, c.sse41 - before.sse41,
                                   c.plain - before.plain};
    int taken = 3;  // plain x86-64
    if (rt.IsSse41BuildForced()) {
        EXPECT_EQ(rt.CurrentFourBuild(), lumivex::KernelBuild::Sse41);
        taken = 2;
    } else if (__builtin_cpu_supports("avx2")) {
        EXPECT_EQ(rt.CurrentFourBuild(), lumivex::KernelBuild::Avx2);
        taken = 0;
    } else if (__builtin_cpu_supports("avx")) {
        taken = 1;
    } else if (__builtin_cpu_supports("sse4.1")) {
        taken = 2;
    }
    for (int b = 0; b < 4; ++b) {
        if (b != taken) EXPECT_EQ(made[b], 0u) << "build " << b;
    }
    EXPECT_LE(made[taken], 3u);
    if (fresh) EXPECT_EQ(made[taken], 3u);
}

// ---------------------------------------------------------------------------
// Bin sums

// The worked cases on a 5 x 5 plane of ones: whole bins only in float64,
// partial edge bins in float32, negative coordinates and a bin size of 0.
TEST(Binning, WorkedSums) {
    Block<float> ones(0, 0, 5, 5);
    ones.Fill([] { return 1.0f; });
    Block<double> whole(0, 0, 3, 3), zero(0, 0, 2, 2);
    ASSERT_EQ(k::binning_float(ones.get(), 2, whole.get()), 0);
    ASSERT_EQ(k::binning_float(ones.get(), 0, zero.get()), 0);
    Block<float> partial(-1, 0, 4, 3), three(0, 0, 2, 5), none(0, 0, 3, 3);
    ASSERT_EQ(k::binning2f_float(ones.get(), 2, 2, partial.get()), 0);
    ASSERT_EQ(k::binning2f_float(ones.get(), 3, 1, three.get()), 0);
    ASSERT_EQ(k::binning2f_float(ones.get(), 0, 2, none.get()), 0);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(whole.at(x, y), x < 2 && y < 2 ? 4.0 : 0.0) << x << ", " << y;
            const float want = float((x < 2 ? 2 : 1) * (y < 2 ? 2 : 1));
            EXPECT_EQ(partial.at(x, y), want) << x << ", " << y;
            EXPECT_EQ(partial.at(-1, y), 0.0f);
            EXPECT_EQ(none.at(x, y), 0.0f);
        }
    for (int y = 0; y < 5; ++y) {
        EXPECT_EQ(three.at(0, y), 3.0f);
        EXPECT_EQ(three.at(1, y), 2.0f);
    }
    EXPECT_EQ(zero.at(0, 0) + zero.at(1, 1), 0.0);
}

// Both pipelines against numpy's reshape-sums over bin sizes, partial edges,
// rows and columns of one bin and outputs beyond the grid (float64 within
// 1e-12 relative, float32 within 4 ulp: the order of the sum is open).
TEST(Binning, MatchNumpyReshapeSums) {
    struct Case {
        int inW, inH, bx, by, outX0, outY0, outW, outH;
    };
    const Case cases[] = {{64, 48, 2, 2, 0, 0, 32, 24},   {67, 41, 3, 3, 0, 0, 23, 14}, {67, 41, 4, 1, 0, 0, 18, 42},
                          {67, 41, 1, 5, -2, -1, 70, 10}, {9, 7, 7, 7, 0, 0, 3, 3},     {203, 5, 16, 2, 0, 0, 14, 3},
                          {33, 33, 5, 2, 2, 3, 5, 12}};
    GeometryOracle oracle = ResampleOracle();
    struct Done {
        std::string label;
        int id64, id32, rc64, rc32;
        std::vector<double> got64;
        std::vector<float> got32;
    };
    std::vector<Done> done;
    uint32_t seed = 700;
    for (const Case& c : cases) {
        Block<float> in(0, 0, c.inW, c.inH);
        FillUniform(in, seed++, -10.0f, 100.0f);
        Block<double> out64(c.outX0, c.outY0, c.outW, c.outH);
        Block<float> out32(c.outX0, c.outY0, c.outW, c.outH);
        const Scalars s = {{"bx", OracleI32(c.bx)}, {"by", OracleI32(c.by)}};
        const int id64 = c.bx == c.by ? oracle.Add("binning_float", &in, out64, s) : -1;
        const int id32 = oracle.Add("binning2f_float", &in, out32, s);
        const int rc64 = c.bx == c.by ? k::binning_float(in.get(), c.bx, out64.get()) : 0;
        const int rc32 = k::binning2f_float(in.get(), c.bx, c.by, out32.get());
        char label[128];
        std::snprintf(label, sizeof label, "%dx%d bins %dx%d out %dx%d+%d+%d", c.inW, c.inH, c.bx, c.by, c.outW, c.outH,
                      c.outX0, c.outY0);
        done.push_back({label, id64, id32, rc64, rc32, out64.data(), out32.data()});
    }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        ASSERT_EQ(d.rc32, 0) << d.label;
        EXPECT_EQ(FirstBlockDifference(d.got32, oracle.Expected<float>(d.id32), 4), "") << d.label;
        if (d.id64 < 0) continue;
        ASSERT_EQ(d.rc64, 0) << d.label;
        const std::vector<double> want = oracle.Expected<double>(d.id64);
        ASSERT_EQ(want.size(), d.got64.size());
        for (size_t i = 0; i < want.size(); ++i) {
            if (std::isnan(want[i])) {  // a margin's sentinel bits
                ASSERT_EQ(std::bit_cast<uint64_t>(d.got64[i]), std::bit_cast<uint64_t>(want[i])) << d.label << " " << i;
                continue;
            }
            ASSERT_NEAR(d.got64[i], want[i], 1e-12 * std::fabs(want[i])) << d.label << " element " << i;
        }
    }
}

// ---------------------------------------------------------------------------
// Spline curve

struct Curve {
    double x[4], y[4], b, c, d;
};

// The solver's table: column i holds point i (x, value, and its three
// coefficients; the cubic reads b from column 1, c and d from column 2).
void FillCurveTable(Block<double>& t, const Curve& k) {
    const int rows = t.height();
    for (int i = 0; i < 4; ++i) {
        t.at(i, 0) = k.x[i];
        t.at(i, 1) = k.y[i];
        for (int r = 2; r < rows; ++r) t.at(i, r) = 1000.0 + i + 10 * r;  // entries the kernel must not read
    }
    t.at(1, 2) = k.b;
    if (rows > 4) {
        t.at(2, 3) = k.c;
        t.at(2, 4) = k.d;
    }
}

const Curve kCurve = {{0, 0.25, 0.75, 1}, {0, 0.1, 0.9, 1}, 0.4, 2.0, -1.5};

// Worked values: the straight segments, a pixel on a point taking the
// point's value exactly, the ends limited to the level range, NaN passing
// through; and a table of 4 rows refused.
TEST(Spline, WorkedValuesKnotsAndEnds) {
    Block<float> in(0, 0, 9, 1), out(0, 0, 9, 1);
    const float values[] = {10, 90, 25, 75, 0, 100, 150, -20, kNaN};
    for (int i = 0; i < 9; ++i) in.at(i, 0) = values[i];
    Block<double> table(0, 0, 4, 5);
    FillCurveTable(table, kCurve);
    ASSERT_EQ(k::spline_interpolation_4x5_float(in.get(), table.get(), 0.0, 100.0, out.get()), 0);
    const float want[] = {4, 96, 10, 90, 0, 100, 100, 0};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(out.at(i, 0), want[i], 2e-6f) << "input " << values[i];
    EXPECT_EQ(out.at(2, 0), 10.0f);  // exactly the point's value
    EXPECT_EQ(out.at(3, 0), 90.0f);
    EXPECT_TRUE(std::isnan(out.at(8, 0)));
    // A level minimum other than 0: an input equal to it maps to it.
    Block<float> low(0, 0, 1, 1), lowOut(0, 0, 1, 1);
    low.at(0, 0) = -7.5f;
    ASSERT_EQ(k::spline_interpolation_4x5_float(low.get(), table.get(), -7.5, 3.0, lowOut.get()), 0);
    EXPECT_EQ(lowOut.at(0, 0), -7.5f);

    ErrorRecorder errors;
    Block<double> short_(0, 0, 4, 4);
    FillCurveTable(short_, kCurve);
    Block<float> untouched(0, 0, 9, 1);
    const std::vector<float> before = untouched.data();
    EXPECT_LT(k::spline_interpolation_4x5_float(in.get(), short_.get(), 0.0, 100.0, untouched.get()), 0);
    EXPECT_EQ(FirstBlockDifference(untouched.data(), before), "");
}

// Random planes against numpy in float64 (exact) on the tiled and the row
// variant (63 wide, 31 high), the cubic segment included.
TEST(Spline, MatchesNumpy) {
    GeometryOracle oracle = ResampleOracle();
    const Curve curves[] = {kCurve, {{0.1, 0.3, 0.6, 0.95}, {0.05, 0.2, 0.7, 0.9}, 1.3, -0.8, 2.5}};
    struct Done {
        int id, rc;
        std::vector<float> got;
    };
    std::vector<Done> done;
    uint32_t seed = 900;
    for (const Curve& cv : curves)
        for (const auto& [w, h] : {std::pair{130, 70}, {63, 40}, {80, 31}}) {
            Block<float> in(0, 0, w, h), out(0, 0, w, h);
            FillUniform(in, seed++, -30.0f, 230.0f);
            Block<double> table(0, 0, 4, 5);
            FillCurveTable(table, cv);
            Scalars s = {{"b", OracleF64(cv.b)},
                         {"c", OracleF64(cv.c)},
                         {"d", OracleF64(cv.d)},
                         {"fMin", OracleF64(-20.0)},
                         {"fRange", OracleF64(230.0)}};
            for (int i = 0; i < 4; ++i) {
                s.push_back({"x" + std::to_string(i), OracleF64(cv.x[i])});
                s.push_back({"y" + std::to_string(i), OracleF64(cv.y[i])});
            }
            // Some pixels exactly on the points.
            for (int i = 0; i < 4; ++i) in.at(i, 0) = float(-20.0 + 230.0 * cv.x[i]);
            const int id = oracle.Add("spline_interpolation_4x5_float", &in, out, s);
            const int rc = k::spline_interpolation_4x5_float(in.get(), table.get(), -20.0, 230.0, out.get());
            done.push_back({id, rc, out.data()});
        }
    std::string error;
    ASSERT_TRUE(oracle.Run(&error)) << error;
    for (const Done& d : done) {
        ASSERT_EQ(d.rc, 0);
        EXPECT_EQ(FirstBlockDifference(d.got, oracle.Expected<float>(d.id)), "") << "case " << d.id;
    }
}

// ---------------------------------------------------------------------------
// Entry checks and bounds queries

// A buffer descriptor without memory: the call reports the region it reads.
struct Query {
    halide_dimension_t dim[2];
    halide_buffer_t buf{};
    Query(halide_type_t type, int x0, int w, int y0, int h) {
        dim[0] = halide_dimension_t(x0, w, 1);
        dim[1] = halide_dimension_t(y0, h, w);
        buf.type = type;
        buf.dimensions = 2;
        buf.dim = dim;
    }
};

TEST(ResampleEntry, BoundsQueriesReportTheRegionsRead) {
    const halide_type_t f32(halide_type_float, 32), f64(halide_type_float, 64);
    {  // Bilinear resolution change, sx = 2.5: columns trunc(10 sx) .. trunc(19 sx) + 1.
        Query in(f32, 0, 100, 0, 4);
        Block<float> out(10, 0, 10, 1);
        ASSERT_EQ(k::resolution_bilinear_float(&in.buf, 40, 4, out.get()), 0);
        EXPECT_EQ(in.dim[0].min, 25);
        EXPECT_EQ(in.dim[0].extent, 24);
    }
    {  // Bins of 3 x 1 for output columns 1 and 2: input columns 3 .. 8.
        Query in(f32, 0, 50, 0, 3);
        Block<float> out(1, 0, 2, 3);
        ASSERT_EQ(k::binning2f_float(&in.buf, 3, 1, out.get()), 0);
        EXPECT_EQ(in.dim[0].min, 3);
        EXPECT_EQ(in.dim[0].extent, 6);
        EXPECT_EQ(in.dim[1].extent, 3);
    }
    {  // The spline table: 4 x 5 from (0, 0).
        Block<float> in(0, 0, 8, 8), out(0, 0, 8, 8);
        Query table(f64, 3, 1, 3, 1);
        ASSERT_EQ(k::spline_interpolation_4x5_float(in.get(), &table.buf, 0.0, 1.0, out.get()), 0);
        EXPECT_EQ(table.dim[0].min, 0);
        EXPECT_EQ(table.dim[0].extent, 4);
        EXPECT_EQ(table.dim[1].min, 0);
        EXPECT_EQ(table.dim[1].extent, 5);
    }
}

// Refused calls return a negative code and write nothing: an input without
// columns (every member), an input that begins at column 5 for the members
// that clamp into 0..W-1 (the Lanczos members clamp into the declared region
// and compute), an input that does not hold the bins read.
TEST(ResampleEntry, FaultsAreRefusedAndWriteNothing) {
    ErrorRecorder errors;
    Block<float> empty(0, 0, 0, 8), offset(5, 0, 40, 8);
    FillUniform(offset, 3);
    for (const RotateMember& m : kRotateMembers) {
        Block<float> out(0, 0, 20, 8);
        const std::vector<float> before = out.data();
        EXPECT_LT(m.call(empty.get(), 0, 0, 1, 1, 1, 0, 0, out.get()), 0) << m.name;
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "") << m.name;
    }
    for (const ResolutionMember& m : kResolutionMembers) {
        Block<float> out(0, 0, 20, 8);
        const std::vector<float> before = out.data();
        EXPECT_LT(m.call(empty.get(), 20, 8, out.get()), 0) << m.name;
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "") << m.name;
        const bool lanczos = m.call == &k::resolution_lanczos2_float || m.call == &k::resolution_lanczos3_float;
        const int rc = m.call(offset.get(), 20, 8, out.get());
        if (lanczos) {
            EXPECT_EQ(rc, 0) << m.name;
        } else {
            EXPECT_LT(rc, 0) << m.name;
            EXPECT_EQ(FirstBlockDifference(out.data(), before), "") << m.name;
        }
    }
    Block<float> late(2, 0, 10, 4), binned(0, 0, 2, 2);
    FillUniform(late, 4);
    const std::vector<float> before = binned.data();
    EXPECT_LT(k::binning2f_float(late.get(), 2, 2, binned.get()), 0);
    EXPECT_EQ(FirstBlockDifference(binned.data(), before), "");
}

}  // namespace
