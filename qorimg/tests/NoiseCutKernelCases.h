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
// of plane and region, windows at odd origins and partly outside.
inline const Case kCases[] = {
    {257, 131, 0, 0, 257, 131}, {33, 7, 0, 0, 33, 7},      {31, 20, 0, 0, 31, 20},    {32, 20, 0, 0, 32, 20},
    {100, 60, 13, 7, 31, 21},   {100, 60, 13, 7, 32, 21},  {100, 60, -3, -2, 70, 30}, {100, 60, 77, 45, 35, 25},
    {90, 50, 1, 1, 65, 33},     {1, 1, -2, -2, 5, 5},      {40, 1, 0, 0, 40, 1},      {1, 30, 0, 0, 1, 30},
    {2, 17, -1, 0, 4, 17},      {64, 40, -70, 3, 140, 20}, {120, 50, 0, 0, 120, 50},  {31, 50, 0, 0, 31, 50}};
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
            for (const char* what : {"null input", "null output", "int input", "input x stride 2", "input min 1"}) {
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
