// Tests of qorimg's Bayer noise-cut kernels shared by the program that calls
// them through qorimg's entries and the program that calls both builds
// directly (the kernels' archives with a runtime of its own): all eight
// members against the numpy model (noisecut_oracle.py), the rule's edge
// cases, refused calls. Each test runs once per door of NoiseCutDoors().
#pragma once

#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "KernelErrorRecorder.h"
#include "platform/KernelRuntime.h"

// X(pipeline, rggb, qo8, coolSlope) for every member, in one order for the
// members' table and each program's doors.
#define LUMIVEX_NOISECUT_MEMBERS(X)                                                \
    X(noisecut_bayer_RGGB_float, true, false, false)                               \
    X(noisecut_bayer_GRBG_float, false, false, false)                              \
    X(noisecut_bayer_RGGB_check_cool_slope_float, true, false, true)               \
    X(noisecut_bayer_GRBG_check_cool_slope_float, false, false, true)              \
    X(noisecut_bayer_qo8_compatible_RGGB_float, true, true, false)                 \
    X(noisecut_bayer_qo8_compatible_GRBG_float, false, true, false)                \
    X(noisecut_bayer_qo8_compatible_RGGB_check_cool_slope_float, true, true, true) \
    X(noisecut_bayer_qo8_compatible_GRBG_check_cool_slope_float, false, true, true)

namespace noisecut_cases {

using B = halide_buffer_t*;
using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;

using Fn = int (*)(B, bool, float, bool, float, B);

struct Member {
    const char* name;
    bool rggb, qo8, coolSlope;
};
#define LUMIVEX_NOISECUT_MEMBER_ROW(n, r, q, s) {#n, r, q, s},
inline const Member kMembers[] = {LUMIVEX_NOISECUT_MEMBERS(LUMIVEX_NOISECUT_MEMBER_ROW)};
#undef LUMIVEX_NOISECUT_MEMBER_ROW
constexpr size_t kMemberCount = std::size(kMembers);

// One way in: a function per member, in kMembers' order.
struct Door {
    const char* name;
    Fn fn[kMemberCount];
    // The library runtime the calls report to; nullptr for direct builds,
    // which report to the program's own (silenced).
    lumivex::KernelRuntime* runtime;
    Fn Of(const Member& m) const { return fn[&m - kMembers]; }
};

// Every door of this program (defined by each program).
const std::vector<Door>& NoiseCutDoors();

class NoiseCutOracle {
public:
    NoiseCutOracle() : folder_(lumivex::test::MakeTempDir("noisecut-oracle")) {}

    int Add(const Member& m, const Block<float>& in, const Block<float>& out, bool hot, float ht, bool cool, float ct) {
        const int id = next_++;
        char tail[80];
        std::snprintf(tail, sizeof tail, " %d %x %d %x", int(hot), std::bit_cast<uint32_t>(ht), int(cool),
                      std::bit_cast<uint32_t>(ct));
        cases_ +=
            std::to_string(id) + " " + m.name + " " + Write(in, id, "in") + " " + Write(out, id, "out") + tail + "\n";
        return id;
    }
    void Run() {
        std::ofstream(folder_ / "cases.txt") << cases_;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_NOISECUT_ORACLE, folder_.string()});
        ASSERT_EQ(r.exit_code, 0) << "noisecut_oracle.py failed in " << folder_ << "\n" << r.out;
    }
    std::vector<float> Expected(int id) const {
        std::ifstream f(folder_ / (std::to_string(id) + ".out"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<float> v(bytes.size() / sizeof(float));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
        return v;
    }

private:
    std::string Write(const Block<float>& b, int id, const char* what) {
        const std::string file = std::to_string(id) + "." + what;
        std::ofstream f(folder_ / file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data().data()), std::streamsize(b.data().size() * sizeof(float)));
        return file + ":f32:" + b.Layout();
    }
    std::filesystem::path folder_;
    std::string cases_;
    int next_ = 0;
};

// Positive mosaic values around 100 (within 10 %), with about one pixel in
// 40 made hot (x 3 .. 10) and one in 40 cool (x 0.05 .. 0.3), and a few
// small bright clusters so that the ring slope decides some hot tests.
inline std::unique_ptr<Block<float>> Mosaic(int w, int h, uint32_t seed, bool withNaN = false) {
    auto b = std::make_unique<Block<float>>(0, 0, w, h);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> base(95.0f, 105.0f), up(3.0f, 10.0f), down(0.05f, 0.3f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = base(rng) * ((x + y) % 2 ? 1.0f : 1.6f);
            const uint32_t r = rng() % 40;
            if (r == 0) v *= up(rng);
            if (r == 1) v *= down(rng);
            b->at(x, y) = v;
        }
    for (int k = 0; k < w * h / 400; ++k) {
        const int cx = int(rng() % uint32_t(w)), cy = int(rng() % uint32_t(h));
        for (int y = cy - 1; y <= cy + 1; ++y)
            for (int x = cx - 1; x <= cx + 1; ++x)
                if (x >= 0 && y >= 0 && x < w && y < h) b->at(x, y) *= 2.5f;
        b->at(cx, cy) *= 4.0f;
    }
    // Not-a-number pixels test the order of the lo and hi chains (the later
    // value is taken when a comparison fails).
    if (withNaN)
        for (int k = 0; k < w * h / 50; ++k)
            b->at(int(rng() % uint32_t(w)), int(rng() % uint32_t(h))) = std::numeric_limits<float>::quiet_NaN();
    return b;
}

struct Case {
    int pw, ph;        // plane
    int x0, y0, w, h;  // output region
};
// Whole planes (wide and narrow, one pixel high or wide), widths 31 and 32
// of plane and region, windows at odd origins and partly outside, empty
// windows (nothing is written).
inline const Case kCases[] = {{257, 131, 0, 0, 257, 131}, {33, 7, 0, 0, 33, 7},      {31, 20, 0, 0, 31, 20},
                              {32, 20, 0, 0, 32, 20},     {100, 60, 13, 7, 31, 21},  {100, 60, 13, 7, 32, 21},
                              {100, 60, -3, -2, 70, 30},  {100, 60, 77, 45, 35, 25}, {90, 50, 1, 1, 65, 33},
                              {1, 1, -2, -2, 5, 5},       {40, 1, 0, 0, 40, 1},      {1, 30, 0, 0, 1, 30},
                              {2, 17, -1, 0, 4, 17},      {64, 40, -70, 3, 140, 20}, {40, 20, 3, 4, 0, 10},
                              {40, 20, 3, 4, 10, 0},      {120, 50, 0, 0, 120, 50},  {31, 50, 0, 0, 31, 50}};
// The cases whose plane holds not-a-number pixels.
inline bool WithNaN(size_t c) { return c >= std::size(kCases) - 2; }

TEST(NoiseCutKernels, EveryMemberMatchesTheModel) {
    NoiseCutOracle oracle;
    struct Run {
        const Member* m;
        const Door* door;
        int id;
        std::unique_ptr<Block<float>> out;
        size_t c;
        int sw;
    };
    std::vector<Run> runs;
    std::vector<std::unique_ptr<Block<float>>> planes;
    const bool switches[4][2] = {{true, true}, {true, false}, {false, true}, {false, false}};
    for (size_t ci = 0; ci < std::size(kCases); ++ci) {
        const Case& k = kCases[ci];
        planes.push_back(Mosaic(k.pw, k.ph, uint32_t(11 + ci), WithNaN(ci)));
        const Block<float>& in = *planes.back();
        for (const Member& m : kMembers) {
            for (int sw = 0; sw < 4; ++sw) {
                const bool hot = switches[sw][0], cool = switches[sw][1];
                const float ht = sw % 2 ? 0.3f : 0.45f, ct = 0.3f;
                int id = -1;
                for (const Door& d : NoiseCutDoors()) {
                    auto out = std::make_unique<Block<float>>(k.x0, k.y0, k.w, k.h);
                    if (id < 0) id = oracle.Add(m, in, *out, hot, ht, cool, ct);
                    ASSERT_EQ(d.Of(m)(planes.back()->get(), hot, ht, cool, ct, out->get()), 0)
                        << m.name << " " << d.name << " case " << ci;
                    runs.push_back({&m, &d, id, std::move(out), ci, sw});
                }
            }
        }
    }
    oracle.Run();
    for (Run& r : runs) {
        EXPECT_EQ(FirstBlockDifference(r.out->data(), oracle.Expected(r.id)), "")
            << r.m->name << " " << r.door->name << " case " << r.c << " switches " << r.sw;
    }
}

// A flat field of `background` with values planted at given pixels; the
// output pixel at (cx, cy) of `member` with the given switches.
struct Plant {
    int dx, dy;
    float v;
};
inline float Centre(const Member& m, const Door& d, int w, float background, const std::vector<Plant>& plants, bool hot,
                    float ht, bool cool, float ct, int h = 21) {
    Block<float> in(0, 0, w, h);
    in.Fill([background] { return background; });
    const int cx = w / 2 & ~1, cy = 10 < h ? 10 : 0;  // an even site
    for (const Plant& p : plants) in.at(cx + p.dx, cy + p.dy) = p.v;
    Block<float> out(0, 0, w, h);
    EXPECT_EQ(d.Of(m)(in.get(), hot, ht, cool, ct, out.get()), 0);
    return out.at(cx, cy);
}

inline std::vector<Plant> Ring(int d, float v) {
    std::vector<Plant> r;
    for (int dy = -d; dy <= d; ++dy)
        for (int dx = -d; dx <= d; ++dx)
            if (std::max(std::abs(dx), std::abs(dy)) == d) r.push_back({dx, dy, v});
    return r;
}

// Inputs whose minimum is not 0 serve windows whose band of two pixels lies
// inside the frame and inside the buffer: the frame stays 0 .. W - 1, and
// absolute column c is memory element c - min.
TEST(NoiseCutKernels, InputsAtOtherMinimumsServeInnerWindows) {
    struct Shifted {
        int mx, my;        // input minimum (extent 100 x 60)
        int x0, y0, w, h;  // output region
    };
    const Shifted cases[] = {{5, 3, 10, 8, 20, 15}, {5, 3, 7, 5, 40, 52}, {-4, 2, 2, 4, 33, 31}, {0, 7, 2, 9, 96, 20}};
    NoiseCutOracle oracle;
    struct Run {
        const Member* m;
        int id;
        std::unique_ptr<Block<float>> out;
        size_t c;
    };
    std::vector<Run> runs;
    std::vector<std::unique_ptr<Block<float>>> planes;
    for (size_t ci = 0; ci < std::size(cases); ++ci) {
        const Shifted& k = cases[ci];
        auto plain = Mosaic(100, 60, uint32_t(70 + ci));
        planes.push_back(std::make_unique<Block<float>>(k.mx, k.my, 100, 60));
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < 100; ++x) planes.back()->at(k.mx + x, k.my + y) = plain->at(x, y);
        for (const Member& m : kMembers) {
            for (const Door& d : NoiseCutDoors()) {
                auto out = std::make_unique<Block<float>>(k.x0, k.y0, k.w, k.h);
                const int id = oracle.Add(m, *planes.back(), *out, true, 0.3f, true, 0.3f);
                ASSERT_EQ(d.Of(m)(planes.back()->get(), true, 0.3f, true, 0.3f, out->get()), 0)
                    << m.name << " " << d.name << " case " << ci;
                runs.push_back({&m, id, std::move(out), ci});
            }
        }
    }
    oracle.Run();
    for (Run& r : runs)
        EXPECT_EQ(FirstBlockDifference(r.out->data(), oracle.Expected(r.id)), "") << r.m->name << " case " << r.c;
}

// The input region a call needs, as a bounds query reports it: the window
// widened by 2 where that band lies inside the frame, else the whole frame
// (0 .. 0 for an empty input); the output keeps its own window.
TEST(NoiseCutKernels, BoundsQueryReportsTheEntryRegion) {
    struct Row {
        int n;         // input extent in the dimension tried
        int a, count;  // output range a .. a + count - 1
        int lo, hi;    // region wanted
    };
    const Row rows[] = {{100, 10, 20, 8, 31}, {100, 61, 37, 59, 99}, {100, 1, 50, 0, 99}, {100, 60, 40, 0, 99},
                        {40, 5, 10, 3, 16},   {40, 1, 10, 0, 39},    {40, 2, 35, 0, 38},  {40, 50, 5, 0, 39},
                        {40, -3, 8, 0, 39},   {0, 4, 3, 0, 0},       {1, 0, 1, 0, 0},     {50, 3, 40, 1, 44}};
    for (const Member& m : kMembers) {
        for (const Door& d : NoiseCutDoors()) {
            for (const Row& r : rows) {
                for (int dim = 0; dim < 2; ++dim) {
                    SCOPED_TRACE(std::string(m.name) + " " + d.name + " dim " + std::to_string(dim) + " n " +
                                 std::to_string(r.n) + " output " + std::to_string(r.a) + "+" +
                                 std::to_string(r.count));
                    // The other dimension: input 30 at 0, output rows 4 .. 20.
                    halide_dimension_t inDim[2] = {{0, 30, 0}, {0, 30, 0}};
                    halide_dimension_t outDim[2] = {{4, 17, 0}, {4, 17, 0}};
                    inDim[dim] = {0, r.n, 0};
                    outDim[dim] = {r.a, r.count, 0};
                    halide_buffer_t in{}, out{};
                    in.type = out.type = halide_type_t(halide_type_float, 32);
                    in.dimensions = out.dimensions = 2;
                    in.dim = inDim;
                    out.dim = outDim;
                    ASSERT_EQ(d.Of(m)(&in, true, 0.3f, true, 0.3f, &out), 0);
                    EXPECT_EQ(inDim[dim].min, r.lo);
                    EXPECT_EQ(inDim[dim].min + inDim[dim].extent - 1, r.hi);
                    EXPECT_EQ(inDim[1 - dim].min, 2);
                    EXPECT_EQ(inDim[1 - dim].extent, 21);
                    EXPECT_EQ(inDim[0].stride, 1);
                    EXPECT_EQ(inDim[1].stride, inDim[0].extent);
                    EXPECT_EQ(outDim[dim].min, r.a);
                    EXPECT_EQ(outDim[dim].extent, r.count);
                    EXPECT_EQ(outDim[1].stride, outDim[0].extent);
                }
            }
        }
    }
}

TEST(NoiseCutKernels, EdgeCasesOfTheRule) {
    for (const Member& m : kMembers) {
        for (const Door& d : NoiseCutDoors()) {
            for (int w : {31, 32, 80, 300}) {
                SCOPED_TRACE(std::string(m.name) + " " + d.name + " width " + std::to_string(w));
                // A lone hot pixel on a flat field: replaced at 0.5, kept at 0.95.
                EXPECT_EQ(Centre(m, d, w, 100.0f, {{0, 0, 1000.0f}}, true, 0.5f, false, 0.5f), 100.0f);
                EXPECT_EQ(Centre(m, d, w, 100.0f, {{0, 0, 1000.0f}}, true, 0.95f, false, 0.5f), 1000.0f);
                // A bright inner ring (slope 2) blocks the hot replacement.
                auto bright = Ring(1, 300.0f);
                bright.push_back({0, 0, 1000.0f});
                EXPECT_EQ(Centre(m, d, w, 100.0f, bright, true, 0.0f, false, 0.5f), 1000.0f);
                // A zero centre among 50s: cool by an infinite deviation; the
                // slope test of the cool-slope members keeps it on a flat field.
                EXPECT_EQ(Centre(m, d, w, 50.0f, {{0, 0, 0.0f}}, false, 0.5f, true, 0.9f), m.coolSlope ? 0.0f : 50.0f);
                EXPECT_EQ(Centre(m, d, w, 50.0f, {{0, 0, 0.0f}}, true, 0.5f, false, 0.9f), 0.0f);
                // Equalities keep the pixel: dHot exactly 0.5.
                EXPECT_EQ(Centre(m, d, w, 1.0f, {{0, 0, 2.0f}}, true, 0.5f, false, 0.5f), 2.0f);
                EXPECT_EQ(Centre(m, d, w, 1.0f, {{0, 0, 2.0f}}, true, 0.4999f, false, 0.5f), 1.0f);
                // Both rings zero: the slope is not a number and passes the
                // hot slope limit in every width (hi = 0, deviation 1).
                EXPECT_EQ(Centre(m, d, w, 0.0f, {{0, 0, 5.0f}}, true, 0.5f, false, 0.5f), 0.0f);
                EXPECT_EQ(Centre(m, d, w, 0.0f, {{0, 0, 5.0f}}, true, 1.0f, false, 0.5f), 5.0f);
                // Precision of the deviation: 1 - 1e-7 against 1 - 2^-23.
                const float tiny = std::ldexp(1.0f, -13);
                EXPECT_EQ(Centre(m, d, w, tiny, {{0, 0, 1e7f * tiny}}, true, 0.99999988f, false, 0.5f),
                          m.qo8 ? tiny : 1e7f * tiny);
                // Both switches clear: a copy, bit for bit.
                EXPECT_EQ(std::bit_cast<uint32_t>(Centre(m, d, w, 1.0f, {{0, 0, -0.0f}}, false, 0.1f, false, 0.1f)),
                          0x80000000u);
                // Red site 400 among cross neighbours 100, 110, 105, 95 (a
                // diagonal-set member sees the field of 100); a bright inner
                // ring (mean ratio about 1.99) keeps it.
                const std::vector<Plant> cross = {{2, 0, 100.0f}, {0, 2, 110.0f}, {-2, 0, 105.0f}, {0, -2, 95.0f}};
                auto hotCross = cross;
                hotCross.push_back({0, 0, 400.0f});
                EXPECT_EQ(Centre(m, d, w, 100.0f, hotCross, true, 0.3f, false, 0.3f), m.rggb ? 110.0f : 100.0f);
                auto steep = Ring(1, 200.0f);
                steep.insert(steep.end(), hotCross.begin(), hotCross.end());
                EXPECT_EQ(Centre(m, d, w, 100.0f, steep, true, 0.3f, false, 0.3f), 400.0f);
                // Slope 0.5 (inner ring 5, outer 10) around a zero centre:
                // the cool-slope members replace it only for a threshold
                // below 0.5; lo is the outer ring's 10 for a cross set and
                // the inner ring's 5 for a diagonal one.
                auto dip = Ring(1, 5.0f);
                dip.push_back({0, 0, 0.0f});
                const float lo = m.rggb ? 10.0f : 5.0f;
                EXPECT_EQ(Centre(m, d, w, 10.0f, dip, false, 0.3f, true, 0.4f), lo);
                EXPECT_EQ(Centre(m, d, w, 10.0f, dip, false, 0.3f, true, 0.5f), m.coolSlope ? 0.0f : lo);
                // Slope 0.6 (inner 16, outer 10) around a bright 100: the hot
                // slope limit passes at 0.3 (0.9) and fails at 0.5 (1.1).
                auto peak = Ring(1, 16.0f);
                peak.push_back({0, 0, 100.0f});
                EXPECT_EQ(Centre(m, d, w, 10.0f, peak, true, 0.3f, false, 0.3f), m.rggb ? 10.0f : 16.0f);
                EXPECT_EQ(Centre(m, d, w, 10.0f, peak, true, 0.5f, false, 0.3f), 100.0f);
                // -1 on an all-zero area: cool (deviation 1); the slope is not
                // a number, which fails the cool slope test.
                EXPECT_EQ(Centre(m, d, w, 0.0f, {{0, 0, -1.0f}}, false, 0.3f, true, 0.5f), m.coolSlope ? -1.0f : 0.0f);
                // A deviation equal to the threshold in float32 but above it
                // in double: only the compatible members replace.
                EXPECT_EQ(Centre(m, d, w, 100.0f, {{0, 0, 250.001f}}, true, 0.6000015735626221f, false, 0.3f),
                          m.qo8 ? 100.0f : 250.001f);
                // A NaN centre comes back with its bits whatever the switches.
                const float nan = std::bit_cast<float>(0x7fc01234u);
                for (int sw = 0; sw < 4; ++sw)
                    EXPECT_EQ(std::bit_cast<uint32_t>(
                                  Centre(m, d, w, 100.0f, {{0, 0, nan}}, sw & 1, 0.3f, (sw & 2) != 0, 0.3f)),
                              0x7fc01234u);
                // One row: a cross-set site has the centre in its set and is
                // never replaced; a diagonal-set site compares with its two
                // row neighbours (its rings hold the centre: slope 0.53).
                const float row = Centre(m, d, w, 100.0f, {{0, 0, 1000.0f}}, true, 0.4f, false, 0.5f, 1);
                EXPECT_EQ(row, m.rggb ? 1000.0f : 100.0f);
            }
        }
    }
}

TEST(NoiseCutKernels, RefusedCallsWriteNothing) {
    // A door into a library's runtime reports each refusal there once.
    lumivex::KernelRuntime* runtime = nullptr;
    for (const Door& d : NoiseCutDoors())
        if (d.runtime) runtime = d.runtime;
    std::optional<lumivex::test::KernelErrorRecorder> recorder;
    if (runtime) recorder.emplace(*runtime);
    for (const Member& m : kMembers) {
        for (const Door& d : NoiseCutDoors()) {
            for (const char* what :
                 {"null input", "null output", "int input", "input x stride 2", "input min 1", "3-d input",
                  "double output", "output x stride 2", "negative input extent", "negative output extent",
                  "empty input", "input min 5, window at the edge", "device dirty", "no host"}) {
                Block<float> in(0, 0, 40, 20), out(0, 0, 40, 20);
                in.Fill([] { return 1.0f; });
                const std::vector<float> before = out.data();
                halide_dimension_t strided[2] = {{0, 20, 2}, {0, 20, 46}};
                B ib = in.get(), ob = out.get();
                const std::string w = what;
                int want = halide_error_code_buffer_argument_is_null;
                if (w == "null input") ib = nullptr;
                if (w == "null output") ob = nullptr;
                if (w == "int input") {
                    ib->type = halide_type_t(halide_type_int, 32);
                    want = halide_error_code_bad_type;
                }
                if (w == "input x stride 2") {
                    ib->dim = strided;
                    want = halide_error_code_constraint_violated;
                }
                if (w == "input min 1") {
                    // The frame 0..W-1 is read, which this buffer does not hold.
                    ib->dim[0].min = 1;
                    want = halide_error_code_access_out_of_bounds;
                }
                if (w == "3-d input") {
                    ib->dimensions = 3;
                    want = halide_error_code_bad_dimensions;
                }
                if (w == "double output") {
                    ob->type = halide_type_t(halide_type_float, 64);
                    want = halide_error_code_bad_type;
                }
                if (w == "output x stride 2") {
                    ob->dim = strided;
                    want = halide_error_code_constraint_violated;
                }
                if (w == "negative input extent") {
                    // Its frame is then 0 .. 0, which it does not hold.
                    ib->dim[1].extent = -3;
                    want = halide_error_code_access_out_of_bounds;
                }
                if (w == "negative output extent") {
                    ob->dim[1].extent = -3;
                    want = halide_error_code_buffer_extents_negative;
                }
                if (w == "empty input") {
                    ib->dim[0].extent = 0;
                    want = halide_error_code_access_out_of_bounds;
                }
                if (w == "input min 5, window at the edge") {
                    // The window 1 .. 20 needs the whole frame 0 .. 39.
                    ib->dim[0].min = 5;
                    ob->dim[0].min = 1;
                    ob->dim[0].extent = 20;
                    want = halide_error_code_access_out_of_bounds;
                }
                if (w == "device dirty") {
                    ib->flags |= halide_buffer_flag_device_dirty;
                    want = halide_error_code_device_dirty_with_no_device_support;
                }
                if (w == "no host") {
                    ib->device = 1;
                    ib->host = nullptr;
                    want = halide_error_code_host_is_null;
                }
                lumivex::test::KernelErrorRecorder::Messages().clear();
                EXPECT_EQ(d.Of(m)(ib, true, 0.3f, true, 0.3f, ob), want) << m.name << " " << what;
                if (d.runtime) {
                    EXPECT_EQ(lumivex::test::KernelErrorRecorder::Messages().size(), 1u) << m.name << " " << what;
                }
                EXPECT_EQ(FirstBlockDifference(out.data(), before), "") << m.name << " " << what;
            }
        }
    }
}

}  // namespace noisecut_cases
