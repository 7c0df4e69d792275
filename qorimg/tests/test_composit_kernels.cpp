// The compositing family through qorimg's exported entries: every member
// against composit_oracle.py (numpy float32 placement, samplers and mode
// formulas), on tiled and row-path sizes with regions away from (0, 0); the
// placements' worked values; the rotation at the identity against the shift;
// the row path against the tiled one; the default members' copy; and the
// library's exports against the member table.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "GeometryTestSupport.h"
#include "KernelErrorRecorder.h"
#include "qorimg/CompositKernels.h"
#include "qorimg/GeometryKernels.h"
#include "qorimg/KernelRuntime.h"
#include "qorimg/ResampleKernels.h"

// Each member's metadata, exported next to its dispatcher.
namespace lumivex::kernels {
#include "composit_member_metadata.inc"
}

namespace {

using lumivex::test::Block;
using lumivex::test::ChildResult;
using lumivex::test::FirstBlockDifference;
using lumivex::test::MakeTempDir;
using lumivex::test::OracleF32;
using lumivex::test::OracleI32;
using lumivex::test::RandomFloats;
using lumivex::test::RunChild;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Every scalar any member takes; each member's call picks its own.
struct CompositScalars {
    int32_t ishift_x = 0, ishift_y = 0;
    float shift_x = 0, shift_y = 0, center_x = 0, center_y = 0, cosR = 1, sinR = 0, scale = 1;
    float outside = 0, weight = 0.5f;
    float level_min_a = 0, level_range_a = 255, level_min_b = 0, level_range_b = 255;
};

using MemberCall = int (*)(const CompositScalars&, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
struct Member {
    const char* name;
    MemberCall call;
    const halide_filter_metadata_t* (*metadata)();
    const char* arguments;  // the member's argument names in order, blank-separated
};

const Member kMembers[] = {
#include "composit_member_calls.inc"
};

const Member& FindMember(const std::string& name) {
    for (const Member& m : kMembers)
        if (name == m.name) return m;
    throw std::runtime_error("no member " + name);
}

const std::vector<std::string> kModes = {"average", "add",      "sub",    "sub_cutminus", "mult",  "div",
                                         "diff",    "brighter", "darker", "default",      "weight"};
const std::vector<std::string> kSamplers = {"nearest", "bilinear", "bicubic", "lanczos2", "lanczos3"};

// A family of members that share one placement: kind, variant word ("" or
// "_with_scale") and sampler ("" for the whole-pixel kind).
struct Group {
    std::string kind, scaleWord, sampler;
    int maxUlp;  // of the sample against numpy's
    std::string Name(const std::string& variant, const std::string& mode) const {
        return "composit_" + kind + variant + (sampler.empty() ? "" : "_" + sampler) + "_" + mode + "_float";
    }
};

std::vector<Group> Groups() {
    std::vector<Group> g{{"intshift", "", "", 0}};
    for (const char* kind : {"floatshift", "rotate"})
        for (const std::string& s : kSamplers)
            for (const char* scale : {"", "_with_scale"})
                g.push_back({kind, scale, s, s == "bicubic" || s.rfind("lanczos", 0) == 0 ? 1 : 0});
    return g;
}

std::vector<std::pair<std::string, std::string>> OracleScalars(const CompositScalars& s, bool intshift) {
    std::vector<std::pair<std::string, std::string>> v;
    if (intshift) {
        v = {{"shift_x", OracleI32(s.ishift_x)}, {"shift_y", OracleI32(s.ishift_y)}};
    } else {
        v = {{"shift_x", OracleF32(s.shift_x)}, {"shift_y", OracleF32(s.shift_y)}};
    }
    const std::pair<const char*, float> rest[] = {{"center_x", s.center_x},
                                                  {"center_y", s.center_y},
                                                  {"cosR", s.cosR},
                                                  {"sinR", s.sinR},
                                                  {"scale", s.scale},
                                                  {"outside", s.outside},
                                                  {"weight", s.weight},
                                                  {"level_min_a", s.level_min_a},
                                                  {"level_range_a", s.level_range_a},
                                                  {"level_min_b", s.level_min_b},
                                                  {"level_range_b", s.level_range_b}};
    for (const auto& [name, value] : rest) v.emplace_back(name, OracleF32(value));
    return v;
}

// Cases for composit_oracle.py; Run() computes them all in one process.
class CompositOracle {
public:
    CompositOracle() : folder_(MakeTempDir("composit-oracle")) {}

    int Add(const std::string& member, const Block<float>& a, const Block<float>& b, const Block<float>& out,
            const CompositScalars& s, const Block<float>* sample) {
        const int id = next_++;
        std::string list;
        for (const auto& [name, value] : OracleScalars(s, member.rfind("composit_intshift", 0) == 0))
            list += (list.empty() ? "" : ",") + name + "=" + value;
        cases_ += std::to_string(id) + " " + member + " " + Write(a, id, "a") + " " + Write(b, id, "b") + " " +
                  Write(out, id, "out") + " " + list + " " + (sample ? Write(*sample, id, "smp") : "-") + "\n";
        return id;
    }

    bool Run(std::string* error) {
        std::ofstream(folder_ / "cases.txt") << cases_;
        const ChildResult r = RunChild({LUMIVEX_PYTHON, LUMIVEX_COMPOSIT_ORACLE, folder_.string()});
        if (r.exit_code == 0) return true;
        *error = "composit_oracle.py failed with exit code " + std::to_string(r.exit_code) + " in " + folder_.string();
        return false;
    }

    std::vector<float> Expected(int id) const {
        std::ifstream f(folder_ / (std::to_string(id) + ".out"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<float> v(bytes.size() / sizeof(float));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
        return v;
    }

private:
    // Blocks shared by many cases (a, b) are written once.
    std::string Write(const Block<float>& blk, int id, const char* what) {
        const auto key = reinterpret_cast<const void*>(&blk);
        const bool shared = std::string(what) == "a" || std::string(what) == "b";
        if (shared) {
            for (const auto& [k, spec] : written_)
                if (k == key) return spec;
        }
        const std::string file = std::to_string(id) + "." + what;
        std::ofstream f(folder_ / file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(blk.data().data()), std::streamsize(blk.data().size() * sizeof(float)));
        if (!f) throw std::runtime_error("cannot write " + file);
        const std::string spec = file + ":f32:" + blk.Layout();
        if (shared) written_.emplace_back(key, spec);
        return spec;
    }

    std::filesystem::path folder_;
    std::string cases_;
    std::vector<std::pair<const void*, std::string>> written_;
    int next_ = 0;
};

struct Rect {
    int x0, y0, w, h;
};

// One geometry with its scalars. `b` has its region at (0, 0) unless the
// scenario is for the whole-pixel kind only.
struct Scenario {
    const char* label;
    Rect a, b, out;
    CompositScalars s;
    bool intshiftOnly;
};

std::unique_ptr<Block<float>> MakeBlock(const Rect& r) { return std::make_unique<Block<float>>(r.x0, r.y0, r.w, r.h); }

void FillValues(Block<float>& blk, uint32_t seed, float lo, float hi, const std::vector<float>& specials) {
    const std::vector<float> v = RandomFloats(size_t(blk.width()) * size_t(blk.height()), seed, lo, hi, specials, 9);
    size_t i = 0;
    blk.Fill([&] { return v[i++]; });
}

CompositScalars Scalars(float sx, float sy, int isx, int isy, float cx, float cy, float degrees, float scale,
                        float outside, float weight) {
    CompositScalars s;
    s.shift_x = sx;
    s.shift_y = sy;
    s.ishift_x = isx;
    s.ishift_y = isy;
    s.center_x = cx;
    s.center_y = cy;
    const double r = double(degrees) * 3.141592653589793 / 180.0;
    s.cosR = float(std::cos(r));
    s.sinR = float(std::sin(r));
    s.scale = scale;
    s.outside = outside;
    s.weight = weight;
    // Display levels that put part of each plane below 0 and above 255 on
    // the level scale, and some of b within 0.001 of 0.
    s.level_min_a = 10.0f;
    s.level_range_a = 200.0f;
    s.level_min_b = -5.0f;
    s.level_range_b = 300.0f;
    return s;
}

// Every member of every group on a scenario: the group's add member on an
// `a` of -0 gives the placed sample itself (P + -0 is P), which is checked
// against numpy's sampler within the group's ulps; every member is then
// checked bit for bit against the formulas, given numpy's own sample for the
// exact samplers and the member's sample for the others.
TEST(CompositKernels, EveryMemberAgainstNumpy) {
    const Scenario scenarios[] = {
        // Tiled: both planes at least 64 x 32; output a sub-rectangle of a
        // away from (0, 0), with a partial last tile (two whole vectors, then
        // single pixels) and a partial last strip.
        {"tiled",
         {5, 3, 110, 60},
         {0, 0, 80, 40},
         {9, 7, 97, 45},
         Scalars(20.25f, 10.5f, 20, -3, 40.0f, 20.0f, 17.3f, 0.8f, 0.0f, 0.3f),
         false},
        // Row path: b below 64 x 32; outside 255 as the callers pass for
        // mult and div; weight 1.
        {"row",
         {-4, 2, 90, 50},
         {0, 0, 40, 20},
         {0, 4, 70, 40},
         Scalars(3.5f, -2.25f, 3, -2, 20.0f, 10.0f, -33.0f, 1.7f, 255.0f, 1.0f),
         false},
        // Tiled at the smallest sizes; a negative zero outside value (a zero
        // divisor of the other sign) and weight 0.
        {"edge",
         {0, 0, 64, 32},
         {0, 0, 64, 32},
         {0, 0, 64, 32},
         Scalars(-0.5f, 0.75f, -1, 1, 31.5f, 16.0f, 90.0f, 2.0f, -0.0f, 0.0f),
         false},
        // The whole-pixel kind tests and reads against b's own region.
        {"offset b",
         {0, 0, 80, 50},
         {-4, 7, 70, 40},
         {2, 1, 75, 45},
         Scalars(0, 0, 3, -2, 0, 0, 0, 1, 0.0f, 0.3f),
         true},
    };
    for (const Scenario& sc : scenarios) {
        SCOPED_TRACE(sc.label);
        auto a = MakeBlock(sc.a), b = MakeBlock(sc.b), zero = MakeBlock(sc.a);
        // b spans the level clamps (below 0, within 0.001 of 0, above 255 on
        // its scale) and holds zeros of both signs; a spans its own window.
        FillValues(*a, 11, -30.0f, 280.0f, {0.0f, -0.0f, 10.0f, 210.0f});
        FillValues(*b, 12, -60.0f, 340.0f, {0.0f, -0.0f, -5.0f, -4.9999f, 295.0f, 400.0f});
        zero->Fill([] { return -0.0f; });
        // Where the whole-pixel placement puts b on a, some samples equal
        // the base value (brighter and darker keep a).
        for (int y = sc.b.y0; y < sc.b.y0 + 6; ++y)
            for (int x = sc.b.x0; x < sc.b.x0 + 20; ++x) {
                const int ax = x + sc.s.ishift_x, ay = y + sc.s.ishift_y;
                if (ax >= sc.a.x0 && ax < sc.a.x0 + sc.a.w && ay >= sc.a.y0 && ay < sc.a.y0 + sc.a.h)
                    b->at(x, y) = a->at(ax, ay);
            }

        CompositOracle oracle;
        struct Check {
            std::string name;
            int id, maxUlp;
            std::unique_ptr<Block<float>> out;
        };
        std::vector<Check> checks;
        for (const Group& g : Groups()) {
            if (sc.intshiftOnly && g.kind != "intshift") continue;
            // Each output block goes to the oracle before the call, with its
            // sentinels, so that the comparison also sees what the member
            // must not touch.
            const std::string probe = g.Name(g.scaleWord, "add");
            auto smp = MakeBlock(sc.out);
            const int pid = oracle.Add(probe, *zero, *b, *smp, sc.s, nullptr);
            ASSERT_EQ(FindMember(probe).call(sc.s, zero->get(), b->get(), smp->get()), 0) << probe;
            const Block<float>* given = g.maxUlp > 0 ? smp.get() : nullptr;
            std::vector<std::string> names;
            if (g.scaleWord.empty()) {
                for (const char* variant : {"", "_level"})
                    for (const std::string& m : kModes) names.push_back(g.Name(variant, m));
            } else {
                names.push_back(probe);
            }
            for (const std::string& name : names) {
                auto out = MakeBlock(sc.out);
                const int id = oracle.Add(name, *a, *b, *out, sc.s, given);
                ASSERT_EQ(FindMember(name).call(sc.s, a->get(), b->get(), out->get()), 0) << name;
                checks.push_back({name, id, 0, std::move(out)});
            }
            checks.push_back({probe + " (sample)", pid, g.maxUlp, std::move(smp)});
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        int failures = 0;
        for (const Check& c : checks) {
            const std::string diff = FirstBlockDifference(c.out->data(), oracle.Expected(c.id), c.maxUlp);
            if (!diff.empty() && ++failures <= 10) ADD_FAILURE() << c.name << ": " << diff;
        }
        EXPECT_EQ(failures, 0);
    }
}

// A plane whose every pixel names its own coordinates, to see where a
// placement reads.
std::unique_ptr<Block<float>> CoordinatePlane(int w, int h) {
    auto b = std::make_unique<Block<float>>(0, 0, w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) b->at(x, y) = float(1000 * y + x);
    return b;
}

// The placements' worked values, on the nearest add members with a = -0
// (the output is the placed sample) and outside -1.
TEST(CompositKernels, WorkedPlacements) {
    struct Row {
        const char* label;
        const char* member;
        CompositScalars s;
        int x, y;
        float want;
    };
    auto shift = [](float sx, float sy) {
        CompositScalars s;
        s.shift_x = sx;
        s.shift_y = sy;
        s.outside = -1.0f;
        return s;
    };
    CompositScalars turn = shift(4.0f, 2.0f);
    turn.center_x = 10.0f;
    turn.center_y = 8.0f;
    turn.cosR = 0.0f;
    turn.sinR = 1.0f;
    CompositScalars scaled = turn;
    scaled.cosR = 1.0f;
    scaled.sinR = 0.0f;
    scaled.scale = 2.0f;
    const Row rows[] = {
        {"shift 0.25, column 0 is outside", "composit_floatshift_nearest_add_float", shift(0.25f, 0), 0, 5, -1.0f},
        {"shift 0.25, column 1 reads 0.75", "composit_floatshift_nearest_add_float", shift(0.25f, 0), 1, 5, 5001.0f},
        {"shift 2.5, column 2 is outside", "composit_floatshift_nearest_add_float", shift(2.5f, 0), 2, 3, -1.0f},
        {"shift 2.5, column 3 reads 0.5 as 1", "composit_floatshift_nearest_add_float", shift(2.5f, 0), 3, 3, 3001.0f},
        {"shift 2.5, column 12 reads 9.5 as 9", "composit_floatshift_nearest_add_float", shift(2.5f, 0), 12, 3,
         3009.0f},
        {"shift 2.5, column 13 is outside", "composit_floatshift_nearest_add_float", shift(2.5f, 0), 13, 3, -1.0f},
        {"position exactly W is outside", "composit_floatshift_bilinear_add_float", shift(-1.0f, 0), 9, 0, -1.0f},
        {"position exactly 0 is inside", "composit_floatshift_bilinear_add_float", shift(1.0f, 0), 1, 0, 0.0f},
        {"position -0.25 is outside", "composit_floatshift_nearest_add_float", shift(0.25f, 0.25f), 0, 0, -1.0f},
        {"quarter turn: dx 1 reads (cx, cy - 1)", "composit_rotate_nearest_add_float", turn, 15, 10, 7010.0f},
        {"scale 2: dx 1 reads (cx + 2, cy)", "composit_floatshift_with_scale_nearest_add_float", scaled, 15, 10,
         8012.0f},
        {"rotate scale 2: dx 1 reads (cx + 2, cy)", "composit_rotate_with_scale_nearest_add_float", scaled, 15, 10,
         8012.0f},
    };
    // W = 10 for the shifts, 16 x 12 for the turn and the scales (the rows
    // with a centre).
    auto b10 = CoordinatePlane(10, 12), b16 = CoordinatePlane(16, 12);
    Block<float> a(0, 0, 20, 14), out(0, 0, 20, 14);
    a.Fill([] { return -0.0f; });
    for (const Row& r : rows) {
        Block<float>& b = r.s.center_x == 0.0f ? *b10 : *b16;
        ASSERT_EQ(FindMember(r.member).call(r.s, a.get(), b.get(), out.get()), 0) << r.label;
        EXPECT_EQ(out.at(r.x, r.y), r.want) << r.label;
    }
    // Whole pixels (3, -2): (x, y) shows b(x - 3, y + 2) for 3 <= x < W + 3
    // and -2 <= y < H - 2.
    CompositScalars is;
    is.ishift_x = 3;
    is.ishift_y = -2;
    is.outside = -1.0f;
    Block<float> wide(-3, -4, 20, 20), wout(-3, -4, 20, 20);
    wide.Fill([] { return -0.0f; });
    ASSERT_EQ(lumivex::kernels::composit_intshift_add_float(wide.get(), b10->get(), 3, -2, -1.0f, wout.get()), 0);
    for (int y = -4; y < 16; ++y)
        for (int x = -3; x < 17; ++x) {
            const bool inside = x >= 3 && x < 13 && y >= -2 && y < 10;
            ASSERT_EQ(wout.at(x, y), inside ? b10->at(x - 3, y + 2) : -1.0f) << x << "," << y;
        }
}

// At cosR 1, sinR 0 (and scale 1) the rotating and scaling placements are
// the shift's, bit for bit where every step is exact.
TEST(CompositKernels, RotateAtIdentityEqualsFloatshift) {
    Block<float> a(2, 1, 90, 50), b(0, 0, 80, 40);
    FillValues(a, 21, -10.0f, 300.0f, {});
    FillValues(b, 22, -10.0f, 300.0f, {0.0f});
    CompositScalars s = Scalars(6.25f, -3.5f, 0, 0, 33.0f, 17.0f, 0.0f, 1.0f, 0.0f, 0.3f);
    s.cosR = 1.0f;
    s.sinR = 0.0f;
    for (const std::string& sampler : kSamplers) {
        const std::string pairs[][2] = {
            {"composit_floatshift_" + sampler + "_add_float", "composit_rotate_" + sampler + "_add_float"},
            {"composit_floatshift_level_" + sampler + "_weight_float",
             "composit_rotate_level_" + sampler + "_weight_float"},
            {"composit_floatshift_" + sampler + "_add_float", "composit_rotate_with_scale_" + sampler + "_add_float"},
            {"composit_floatshift_" + sampler + "_add_float",
             "composit_floatshift_with_scale_" + sampler + "_add_float"},
        };
        for (const auto& [shiftName, otherName] : pairs) {
            Block<float> want(4, 2, 85, 45), got(4, 2, 85, 45);
            ASSERT_EQ(FindMember(shiftName).call(s, a.get(), b.get(), want.get()), 0) << shiftName;
            ASSERT_EQ(FindMember(otherName).call(s, a.get(), b.get(), got.get()), 0) << otherName;
            EXPECT_EQ(FirstBlockDifference(got.data(), want.data()), "") << otherName;
        }
    }
}

// Where the shift places b, the shift member's sample is the fractional
// translation kernel's value for b with the same shift (a of -0 leaves the
// sample as it is).
TEST(CompositKernels, FloatshiftSampleIsTheTranslation) {
    using Translation = int (*)(halide_buffer_t*, float, float, float, halide_buffer_t*);
    const std::pair<const char*, Translation> samplers[] = {
        {"nearest", lumivex::kernels::translate_floatshift_nearest_float},
        {"bilinear", lumivex::kernels::translate_floatshift_bilinear_float},
        {"bicubic", lumivex::kernels::translate_floatshift_bicubic_float},
        {"lanczos2", lumivex::kernels::translate_floatshift_lanczos2_float},
        {"lanczos3", lumivex::kernels::translate_floatshift_lanczos3_float},
    };
    Block<float> zero(-3, 2, 100, 60), b(0, 0, 80, 40);
    zero.Fill([] { return -0.0f; });
    FillValues(b, 23, -10.0f, 300.0f, {0.0f, -0.0f});
    const CompositScalars s = Scalars(7.3f, 4.6f, 0, 0, 0, 0, 0, 1, 1.5f, 0);
    for (const auto& [sampler, translate] : samplers) {
        Block<float> want(-3, 2, 100, 60), got(-3, 2, 100, 60);
        ASSERT_EQ(translate(b.get(), s.shift_x, s.shift_y, s.outside, want.get()), 0) << sampler;
        const std::string name = std::string("composit_floatshift_") + sampler + "_add_float";
        ASSERT_EQ(FindMember(name).call(s, zero.get(), b.get(), got.get()), 0) << name;
        EXPECT_EQ(FirstBlockDifference(got.data(), want.data()), "") << name;
    }
}

// The row path (here: a narrower than one tile) computes what the tiled
// path computes for the same pixels.
TEST(CompositKernels, RowPathEqualsTiledPath) {
    Block<float> big(0, 0, 160, 96), b(0, 0, 120, 70);
    FillValues(big, 31, -20.0f, 280.0f, {0.0f});
    FillValues(b, 32, -20.0f, 280.0f, {0.0f, -0.0f});
    const Rect win{37, 21, 45, 29};  // below 64 x 32
    Block<float> narrow(win.x0, win.y0, win.w, win.h);
    for (int y = win.y0; y < win.y0 + win.h; ++y)
        for (int x = win.x0; x < win.x0 + win.w; ++x) narrow.at(x, y) = big.at(x, y);
    const CompositScalars s = Scalars(7.3f, -4.6f, 7, -4, 55.5f, 33.25f, 23.0f, 1.2f, 0.0f, 0.4f);
    int checked = 0;
    for (const Member& m : kMembers) {
        const std::string name = m.name;
        const bool pick = name.find("_add_") != std::string::npos || name.find("_level_") != std::string::npos ||
                          name.find("_div_") != std::string::npos;
        if (!pick) continue;
        Block<float> tiled(win.x0, win.y0, win.w, win.h), rows(win.x0, win.y0, win.w, win.h);
        ASSERT_EQ(m.call(s, big.get(), b.get(), tiled.get()), 0) << name;
        ASSERT_EQ(m.call(s, narrow.get(), b.get(), rows.get()), 0) << name;
        EXPECT_EQ(FirstBlockDifference(rows.data(), tiled.data()), "") << name;
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

// A plain default member copies a bit for bit whatever b and the scalars
// hold; a level default member depends on a and its own levels alone.
TEST(CompositKernels, DefaultIgnoresB) {
    Block<float> a(3, 2, 100, 40), nanB(0, 0, 70, 36), otherB(0, 0, 70, 36);
    FillValues(a, 41, -1e6f, 1e6f,
               {kNaN, kInf, -kInf, -0.0f, std::bit_cast<float>(0x7fc01234u), std::bit_cast<float>(0x00000003u)});
    nanB.Fill([] { return std::numeric_limits<float>::quiet_NaN(); });
    FillValues(otherB, 42, -5.0f, 5.0f, {});
    CompositScalars odd = Scalars(std::numeric_limits<float>::quiet_NaN(), 1e30f, 7, -9, -3.0f, 1e9f, 41.0f, 0.0f,
                                  std::numeric_limits<float>::quiet_NaN(), 7.0f);
    CompositScalars plain = Scalars(1.5f, 2.5f, 1, 2, 10.0f, 10.0f, 10.0f, 1.0f, 0.0f, 0.5f);
    plain.level_min_b = 1e20f;
    plain.level_range_b = 0.0f;
    int plainCount = 0, levelCount = 0;
    for (const Member& m : kMembers) {
        const std::string name = m.name;
        if (name.find("_default_") == std::string::npos) continue;
        Block<float> first(5, 4, 90, 33), second(5, 4, 90, 33);
        ASSERT_EQ(m.call(odd, a.get(), nanB.get(), first.get()), 0) << name;
        ASSERT_EQ(m.call(plain, a.get(), otherB.get(), second.get()), 0) << name;
        if (name.find("_level_") == std::string::npos) {
            ++plainCount;
            for (int y = 4; y < 37; ++y)
                for (int x = 5; x < 95; ++x)
                    ASSERT_EQ(std::bit_cast<uint32_t>(first.at(x, y)), std::bit_cast<uint32_t>(a.at(x, y)))
                        << name << " at " << x << "," << y;
        } else {
            ++levelCount;
            EXPECT_EQ(FirstBlockDifference(first.data(), second.data()), "") << name;
        }
    }
    EXPECT_EQ(plainCount, 11);
    EXPECT_EQ(levelCount, 11);
}

// The modes' edge cases on whole-pixel members, with b covering the
// left half of the output only.
TEST(CompositKernels, ModeEdgeCases) {
    Block<float> a(0, 0, 8, 1), b(0, 0, 4, 1);
    const float av[8] = {100.0f, 100.0f, 50.0f, 7.0f, 100.0f, 40.0f, -3.0f, 0.0f};
    const float bv[4] = {0.0f, -0.0f, 80.0f, 7.0f};
    for (int x = 0; x < 8; ++x) a.at(x, 0) = av[x];
    for (int x = 0; x < 4; ++x) b.at(x, 0) = bv[x];
    auto run = [&](auto fn, float outside) {
        Block<float> out(0, 0, 8, 1);
        EXPECT_EQ(fn(a.get(), b.get(), 0, 0, outside, out.get()), 0);
        std::vector<float> v(8);
        for (int x = 0; x < 8; ++x) v[size_t(x)] = out.at(x, 0);
        return v;
    };
    using namespace lumivex::kernels;
    // div: zero samples of both signs give a; outside 0 gives a, 255 a / 255.
    auto d0 = run(composit_intshift_div_float, 0.0f), d255 = run(composit_intshift_div_float, 255.0f);
    EXPECT_EQ(d0[0], 100.0f);
    EXPECT_EQ(d0[1], 100.0f);
    EXPECT_EQ(d0[2], 50.0f / 80.0f);
    EXPECT_EQ(d0[5], 40.0f);
    EXPECT_EQ(d255[5], 40.0f / 255.0f);
    // average with outside 0 halves a where b does not cover.
    auto avg = run(composit_intshift_average_float, 0.0f);
    EXPECT_EQ(avg[4], 50.0f);
    EXPECT_EQ(avg[2], 65.0f);
    // sub_cutminus cuts at 0 where the sample exceeds a.
    auto cut = run(composit_intshift_sub_cutminus_float, 0.0f);
    EXPECT_EQ(cut[2], 0.0f);
    EXPECT_EQ(cut[0], 100.0f);
    EXPECT_EQ(cut[6], 0.0f);  // -3 - 0
    // mult with outside 255 gives 255 a where b does not cover.
    auto mul = run(composit_intshift_mult_float, 255.0f);
    EXPECT_EQ(mul[5], 40.0f * 255.0f);
    // brighter / darker where the sample equals a keep a.
    EXPECT_EQ(run(composit_intshift_brighter_float, 0.0f)[3], 7.0f);
    EXPECT_EQ(run(composit_intshift_darker_float, 0.0f)[3], 7.0f);

    // Level members with levels (0, 255) on both planes; sub_cutminus floors
    // at level_min_a, level div at B' near 0 divides by 0.001 c.
    auto level = [&](auto fn, float outside, float lma) {
        Block<float> out(0, 0, 8, 1);
        EXPECT_EQ(fn(a.get(), b.get(), 0, 0, outside, lma, 255.0f, 0.0f, 255.0f, out.get()), 0);
        return out.at(2, 0);
    };
    EXPECT_EQ(level(composit_intshift_level_sub_cutminus_float, 0.0f, 1.0f), 1.0f);
    const float c = std::bit_cast<float>(0x3B808081u);
    Block<float> tiny(0, 0, 1, 1), one(0, 0, 1, 1), out(0, 0, 1, 1);
    tiny.at(0, 0) = 0.0f;
    one.at(0, 0) = 100.0f;
    ASSERT_EQ(
        composit_intshift_level_div_float(one.get(), tiny.get(), 0, 0, 255.0f, 0.0f, 255.0f, 0.0f, 255.0f, out.get()),
        0);
    const float floorDiv = std::bit_cast<float>(0x3A83126Fu) * c;
    EXPECT_EQ(out.at(0, 0), ((255.0f * 100.0f) * c) / floorDiv);
    EXPECT_GT(out.at(0, 0), 255.0f);
}

struct ErrorRecorder : lumivex::test::KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

// Refused calls: the code, one message naming the buffer as declared (the
// output "composit", never "composit$1", whichever build runs), and the
// output block as it was.
TEST(CompositKernels, RefusedCallsWriteNothing) {
    const struct {
        const char* label;
        const char* member;
        std::function<void(halide_buffer_t* a, halide_buffer_t* b, halide_buffer_t* out)> spoil;
        int code;
        const char* named;
    } cases[] = {
        {"output one column beyond a", "composit_rotate_level_bicubic_weight_float",
         [](auto*, auto*, auto* out) { out->dim[0].extent = 81; }, halide_error_code_access_out_of_bounds,
         "Input buffer a"},
        {"b of uint32", "composit_floatshift_lanczos3_add_float",
         [](auto*, auto* b, auto*) { b->type = halide_type_t(halide_type_uint, 32); }, halide_error_code_bad_type,
         "Input buffer b"},
        {"b of three dimensions", "composit_intshift_div_float", [](auto*, auto* b, auto*) { b->dimensions = 3; },
         halide_error_code_bad_dimensions, "Input buffer b"},
        {"output with stride 2", "composit_floatshift_level_nearest_mult_float",
         [](auto*, auto*, auto* out) { out->dim[0].stride = 2; }, halide_error_code_constraint_violated,
         "composit.stride.0 "},
        {"output of three dimensions", "composit_rotate_lanczos2_div_float",
         [](auto*, auto*, auto* out) { out->dimensions = 3; }, halide_error_code_bad_dimensions,
         "Output buffer composit "},
        {"a with stride 2", "composit_floatshift_bicubic_default_float",
         [](auto* a, auto*, auto*) { a->dim[0].stride = 2; }, halide_error_code_constraint_violated, "a.stride.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ErrorRecorder recorder;
        Block<float> a(0, 0, 80, 40), b(0, 0, 70, 36), out(0, 0, 80, 40);
        FillValues(a, 51, 0.0f, 10.0f, {});
        FillValues(b, 52, 0.0f, 10.0f, {});
        const std::vector<float> before = out.data();
        c.spoil(a.get(), b.get(), out.get());
        const CompositScalars s = Scalars(1.5f, 2.5f, 1, 2, 30.0f, 15.0f, 12.0f, 1.0f, 0.0f, 0.5f);
        EXPECT_EQ(FindMember(c.member).call(s, a.get(), b.get(), out.get()), c.code);
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
        ASSERT_EQ(ErrorRecorder::Messages().size(), 1u);
        EXPECT_NE(ErrorRecorder::Messages()[0].find(c.named), std::string::npos) << ErrorRecorder::Messages()[0];
        EXPECT_EQ(ErrorRecorder::Messages()[0].find('$'), std::string::npos) << ErrorRecorder::Messages()[0];
    }
}

// Bounds queries: a is asked for the output's region, b for the box of the
// pixels the placed samples read (after clamping into b), and a default
// member asks of b only its own region.
TEST(CompositKernels, BoundsQueries) {
    // Output columns 10 .. 39, rows 6 .. 25; b is 70 x 36 at (0, 0). The
    // shift (20.5, 12.25) or (20, 12) places them at b's -10.5 .. 18.5 and
    // -6.25 .. 12.75: nearest reads columns up to 19 and rows up to 13,
    // Lanczos-3 two taps before and three after.
    const struct {
        const char* member;
        int x0, w, y0, h;
    } rows[] = {
        {"composit_floatshift_nearest_add_float", 0, 20, 0, 14},
        {"composit_rotate_lanczos3_sub_float", 0, 22, 0, 16},
        {"composit_intshift_level_diff_float", 0, 20, 0, 14},
        {"composit_rotate_nearest_default_float", 0, 70, 0, 36},
        {"composit_floatshift_level_bilinear_default_float", 0, 70, 0, 36},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.member);
        Block<float> out(10, 6, 30, 20);
        halide_dimension_t adim[2] = {{0, 0, 1}, {0, 0, 0}}, bdim[2] = {{0, 70, 1}, {0, 36, 70}};
        halide_buffer_t a{}, b{};
        a.type = b.type = halide_type_t(halide_type_float, 32);
        a.dimensions = b.dimensions = 2;
        a.dim = adim;
        b.dim = bdim;
        const CompositScalars s = Scalars(20.5f, 12.25f, 20, 12, 10.0f, 5.0f, 0.0f, 1.0f, 0.0f, 0.5f);
        ASSERT_EQ(FindMember(r.member).call(s, &a, &b, out.get()), 0);
        EXPECT_EQ(adim[0].min, 10);
        EXPECT_EQ(adim[0].extent, 30);
        EXPECT_EQ(adim[1].min, 6);
        EXPECT_EQ(adim[1].extent, 20);
        EXPECT_EQ(bdim[0].min, r.x0);
        EXPECT_EQ(bdim[0].extent, r.w);
        EXPECT_EQ(bdim[1].min, r.y0);
        EXPECT_EQ(bdim[1].extent, r.h);
    }
}

// Every member's metadata names its arguments in the table's order, with
// the types the table gives: two float32 planes in, the scalars, the float32
// plane out last.
TEST(CompositKernels, MetadataNamesTheArguments) {
    for (const Member& m : kMembers) {
        SCOPED_TRACE(m.name);
        const halide_filter_metadata_t* md = m.metadata();
        std::vector<std::string> want;
        std::istringstream words(m.arguments);
        for (std::string w; words >> w;) want.push_back(w);
        ASSERT_EQ(md->num_arguments, int(want.size()));
        for (int i = 0; i < md->num_arguments; ++i) {
            const halide_filter_argument_t& arg = md->arguments[i];
            // Callers look the buffers up by these names: the output's too.
            EXPECT_EQ(std::string(arg.name), want[size_t(i)]);
            const bool buffer = i < 2 || i == md->num_arguments - 1;
            EXPECT_EQ(arg.kind, i == md->num_arguments - 1 ? halide_argument_kind_output_buffer
                                : buffer                   ? halide_argument_kind_input_buffer
                                                           : halide_argument_kind_input_scalar);
            EXPECT_EQ(arg.dimensions, buffer ? 2 : 0);
            const bool wholePixel = std::string(m.name).rfind("composit_intshift", 0) == 0 && (i == 2 || i == 3);
            EXPECT_EQ(arg.type.code, wholePixel ? halide_type_int : halide_type_float);
            EXPECT_EQ(arg.type.bits, 32);
        }
    }
}

// A flat plane stays flat, to one unit in the last place, through every
// kernel that samples with Lanczos weights: each axis's weights are divided
// by their sum (unnormalised, a flat plane would come out up to 3.8 %
// brighter through Lanczos-2 and 1.1 % darker through Lanczos-3). The
// compositing members add the sample onto a zero plane, so the sum is the
// sample itself; pixels that take `outside` are skipped.
TEST(LanczosKernels, FlatPlaneStaysFlatThroughEveryPlacement) {
    constexpr float kLevel = 1234.5f, kOutside = -1.0f;
    const float ulp = std::nextafter(kLevel, 2e4f) - kLevel;
    using Run = std::function<int(halide_buffer_t * in, halide_buffer_t * out)>;
    namespace k = lumivex::kernels;
    const auto composit = [](const char* member, float sx, float sy, float degrees, float scale) {
        return Run([=](halide_buffer_t* in, halide_buffer_t* out) {
            Block<float> zero(0, 0, 53, 37);
            zero.Fill([] { return 0.0f; });
            const CompositScalars s = Scalars(sx, sy, 0, 0, 26.0f, 18.5f, degrees, scale, kOutside, 0.5f);
            return FindMember(member).call(s, zero.get(), in, out);
        });
    };
    const auto turn = [](auto call, float degrees) {
        return Run([=](halide_buffer_t* in, halide_buffer_t* out) {
            const double r = double(degrees) * 3.141592653589793 / 180.0;
            return call(in, 0.25f, -0.5f, 26.0f, 18.5f, float(std::cos(r)), float(std::sin(r)), kOutside, out);
        });
    };
    const auto shift = [](auto call, float sx, float sy) {
        return Run([=](halide_buffer_t* in, halide_buffer_t* out) { return call(in, sx, sy, kOutside, out); });
    };
    const struct {
        const char* label;
        Run run;
        int outW, outH;  // the output's extents (the input is 53 x 37)
    } cases[] = {
        {"composit shift L2", composit("composit_floatshift_lanczos2_add_float", 0.5f, 0.5f, 0, 1), 53, 37},
        {"composit shift L3", composit("composit_floatshift_lanczos3_add_float", 2.3f, -1.7f, 0, 1), 53, 37},
        {"composit turn L2", composit("composit_rotate_lanczos2_add_float", 0.25f, 0.75f, 17.0f, 1), 53, 37},
        {"composit turn L3", composit("composit_rotate_lanczos3_add_float", -1.5f, 0.5f, -101.0f, 1), 53, 37},
        {"composit scaled shift L3",
         composit("composit_floatshift_with_scale_lanczos3_add_float", 0.3f, 0.6f, 0, 1.37f), 53, 37},
        {"composit scaled turn L2", composit("composit_rotate_with_scale_lanczos2_add_float", 0.3f, 0.6f, 30.0f, 0.8f),
         53, 37},
        {"translate L2", shift(&k::translate_floatshift_lanczos2_float, 0.5f, -0.5f), 53, 37},
        {"translate L3", shift(&k::translate_floatshift_lanczos3_float, -3.125f, 7.75f), 53, 37},
        {"rotate L2", turn(&k::rotate_lanczos2_float, 30.0f), 53, 37},
        {"rotate L3", turn(&k::rotate_lanczos3_float, 17.25f), 53, 37},
        {"resolution L2",
         Run([](halide_buffer_t* in, halide_buffer_t* out) { return k::resolution_lanczos2_float(in, 80, 61, out); }),
         80, 61},
        {"resolution L3",
         Run([](halide_buffer_t* in, halide_buffer_t* out) { return k::resolution_lanczos3_float(in, 31, 23, out); }),
         31, 23},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        Block<float> flat(0, 0, 53, 37), out(0, 0, c.outW, c.outH);
        flat.Fill([] { return kLevel; });
        ASSERT_EQ(c.run(flat.get(), out.get()), 0);
        int covered = 0, bad = 0;
        for (int y = 0; y < c.outH; ++y)
            for (int x = 0; x < c.outW; ++x) {
                const float v = out.at(x, y);
                if (v == kOutside) continue;
                ++covered;
                if (!(std::fabs(v - kLevel) <= ulp) && ++bad <= 3) ADD_FAILURE() << "at " << x << "," << y << ": " << v;
            }
        EXPECT_GT(covered, c.outW * c.outH / 2);
    }
}

// qorimg exports exactly the members of the table, under lumivex::kernels.
TEST(CompositKernels, LibraryExportsExactlyTheMembers) {
    const ChildResult r = RunChild({"/usr/bin/nm", "-D", "--defined-only", "-C", LUMIVEX_QORIMG_LIBRARY});
    ASSERT_EQ(r.exit_code, 0);
    std::map<std::string, int> exported;  // entry, argv entry and metadata
    std::istringstream lines(r.out);
    std::string line;
    const std::string prefix = "lumivex::kernels::composit_";
    while (std::getline(lines, line)) {
        const size_t at = line.find(prefix);
        if (at == std::string::npos) continue;
        std::string name = line.substr(at + prefix.size() - std::string("composit_").size());
        name = name.substr(0, name.find('('));
        // Each dispatcher comes with its argv entry and its metadata.
        for (const std::string suffix : {"_argv", "_metadata"})
            if (name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
                name.resize(name.size() - suffix.size());
        ++exported[name];
    }
    std::map<std::string, int> table;
    for (const Member& m : kMembers) table[m.name] = 3;
    EXPECT_EQ(table.size(), 252u);
    EXPECT_EQ(exported, table);
}

}  // namespace
