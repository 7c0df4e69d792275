// qorimg's Bayer development kernels and tograyraw_float through its
// exported entries: every member against the numpy model (bayer_oracle.py)
// over a table of plane and window shapes, the worked values of the rules,
// bounds queries and refused calls.
//
// ctest runs this program a second time with LUMIVEX_HALIDE_FORCE_SSE41=1.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "GeometryTestSupport.h"
#include "KernelErrorRecorder.h"
#include "qorimg/BayerKernels.h"
#include "qorimg/KernelRuntime.h"

namespace {

namespace k = lumivex::kernels;
using B = halide_buffer_t*;
using lumivex::test::Block;
using lumivex::test::FirstBlockDifference;
using Blocks = std::vector<std::unique_ptr<Block<float>>>;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

using RgbFn = int (*)(B, B, B, B);
using RgbCutFn = int (*)(B, float, float, B, B, B);
using GrayFn = int (*)(B, B);
using GrayCutFn = int (*)(B, float, float, B);

struct Pattern {
    const char* name;
    RgbFn rgb;
    RgbCutFn rgbCut;
    GrayFn gray;
    GrayCutFn grayCut;
};
#define LUMIVEX_BAYER_PATTERN(p)                                                                                 \
    Pattern {                                                                                                    \
#p, &k::bayer_to_rgb_##p##_float, &k::bayer_to_rgb_level_cut_##p##_float, &k::bayer_to_gray_##p##_float, \
            &k::bayer_to_gray_level_cut_##p##_float                                                              \
    }
const Pattern kPatterns[] = {LUMIVEX_BAYER_PATTERN(RGGB), LUMIVEX_BAYER_PATTERN(GRBG), LUMIVEX_BAYER_PATTERN(BGGR),
                             LUMIVEX_BAYER_PATTERN(GBRG)};
#undef LUMIVEX_BAYER_PATTERN

enum class Kind { Rgb, RgbCut, Gray, GrayCut };
const char* KindName(Kind kind) {
    switch (kind) {
        case Kind::Rgb: return "bayer_to_rgb_";
        case Kind::RgbCut: return "bayer_to_rgb_level_cut_";
        case Kind::Gray: return "bayer_to_gray_";
        case Kind::GrayCut: return "bayer_to_gray_level_cut_";
    }
    return "";
}
bool IsRgb(Kind kind) { return kind == Kind::Rgb || kind == Kind::RgbCut; }
bool IsCut(Kind kind) { return kind == Kind::RgbCut || kind == Kind::GrayCut; }

int Develop(const Pattern& p, Kind kind, B in, const Blocks& out, float fMin = 0, float fMax = 0) {
    switch (kind) {
        case Kind::Rgb: return p.rgb(in, out[0]->get(), out[1]->get(), out[2]->get());
        case Kind::RgbCut: return p.rgbCut(in, fMin, fMax, out[0]->get(), out[1]->get(), out[2]->get());
        case Kind::Gray: return p.gray(in, out[0]->get());
        case Kind::GrayCut: return p.grayCut(in, fMin, fMax, out[0]->get());
    }
    return -1;
}

std::string Hex(double v) {
    char text[24];
    std::snprintf(text, sizeof text, "%llx", static_cast<unsigned long long>(std::bit_cast<uint64_t>(v)));
    return text;
}

// Cases for bayer_oracle.py; Run() computes them all in one process.
class BayerOracle {
public:
    BayerOracle() : folder_(lumivex::test::MakeTempDir("bayer-oracle")) {}

    int Add(const std::string& kernel, const std::vector<const Block<float>*>& inputs, const Blocks& outputs,
            const std::vector<double>& params) {
        const int id = next_++;
        std::string line = std::to_string(id) + " " + kernel + " ";
        for (size_t i = 0; i < inputs.size(); ++i)
            line += (i ? "," : "") + Write(*inputs[i], id, "in" + std::to_string(i));
        line += " ";
        for (size_t i = 0; i < outputs.size(); ++i)
            line += (i ? "," : "") + Write(*outputs[i], id, "out" + std::to_string(i));
        line += " ";
        for (size_t i = 0; i < params.size(); ++i) line += (i ? "," : "") + Hex(params[i]);
        line += params.empty() ? "-" : "";
        cases_ += line + "\n";
        return id;
    }
    void Run() {
        std::ofstream(folder_ / "cases.txt") << cases_;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_BAYER_ORACLE, folder_.string()});
        ASSERT_EQ(r.exit_code, 0) << "bayer_oracle.py failed in " << folder_ << "\n" << r.out;
    }
    std::vector<float> Expected(int id, size_t output) const {
        std::ifstream f(folder_ / (std::to_string(id) + "." + std::to_string(output) + ".out"), std::ios::binary);
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<float> v(bytes.size() / sizeof(float));
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
        return v;
    }

private:
    std::string Write(const Block<float>& b, int id, const std::string& what) {
        const std::string file = std::to_string(id) + "." + what;
        std::ofstream f(folder_ / file, std::ios::binary);
        f.write(reinterpret_cast<const char*>(b.data().data()), std::streamsize(b.data().size() * sizeof(float)));
        return file + ":f32:" + b.Layout();
    }
    std::filesystem::path folder_;
    std::string cases_;
    int next_ = 0;
};

struct Window {
    int x0, y0, w, h;
};
std::unique_ptr<Block<float>> MakeBlock(const Window& r) {
    return std::make_unique<Block<float>>(r.x0, r.y0, r.w, r.h);
}

// Samples in [-20, 1000] (negative ones pass through the arithmetic as
// they are), with NaN at a few pixels when asked.
std::unique_ptr<Block<float>> Mosaic(const Window& r, uint32_t seed, bool withNaN) {
    auto b = MakeBlock(r);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> v(-20.0f, 1000.0f);
    b->Fill([&] { return v(rng); });
    if (withNaN)
        for (int n = 0; n < 3; ++n) b->at(r.x0 + int(rng() % uint32_t(r.w)), r.y0 + int(rng() % uint32_t(r.h))) = kNaN;
    return b;
}

struct DevCase {
    Window in;
    Window out[3];  // red, green, blue (the grey members take the first)
    bool withNaN;
};
// Whole planes (tiles moved back at the right and bottom edges), the small
// outputs every size must give (1 x 1, 2 x 2, 7 x 9, 63 x 63), windows at odd
// origins, partly or wholly outside the input, inputs whose minimum is not
// 0, inputs one and two pixels wide or high, three different colour windows.
const DevCase kDevCases[] = {
    {{0, 0, 150, 100}, {{0, 0, 150, 100}, {0, 0, 150, 100}, {0, 0, 150, 100}}, false},
    {{0, 0, 64, 64}, {{0, 0, 64, 64}, {0, 0, 64, 64}, {0, 0, 64, 64}}, true},
    {{0, 0, 20, 20}, {{0, 0, 1, 1}, {5, 5, 1, 1}, {19, 19, 1, 1}}, false},
    {{0, 0, 20, 20}, {{0, 0, 2, 2}, {3, 1, 2, 2}, {18, 18, 2, 2}}, false},
    {{0, 0, 30, 30}, {{3, 5, 7, 9}, {0, 0, 7, 9}, {22, 20, 7, 9}}, false},
    {{0, 0, 80, 70}, {{1, 1, 63, 63}, {0, 0, 63, 63}, {16, 6, 63, 63}}, true},
    {{0, 0, 120, 90}, {{1, 3, 65, 70}, {7, 0, 100, 89}, {1, 3, 65, 70}}, false},
    {{5, 3, 60, 50}, {{0, 0, 70, 60}, {-4, -3, 9, 5}, {70, 60, 66, 64}}, false},
    {{1, 1, 40, 40}, {{-10, -10, 64, 64}, {-1, -1, 3, 3}, {41, 0, 10, 70}}, false},
    {{0, 0, 1, 40}, {{-3, 0, 7, 40}, {0, 0, 1, 40}, {-70, 0, 64, 64}}, false},
    {{3, 0, 2, 40}, {{0, 0, 8, 40}, {3, 0, 2, 40}, {0, 0, 64, 64}}, false},
    {{0, 7, 40, 1}, {{0, 0, 40, 9}, {0, 7, 40, 1}, {0, 0, 66, 65}}, false},
    {{0, 0, 1, 1}, {{-2, -2, 5, 5}, {0, 0, 1, 1}, {0, 0, 1, 1}}, false},
};

// Every member of every pattern against the model, bit for bit: the
// kernels' sums are formed in the order the model writes out (the open
// groupings are fixed the same way on both sides), and float32 operations
// round alike. Level-cut members get a range that cuts both ways.
TEST(BayerKernels, EveryMemberMatchesTheModel) {
    BayerOracle oracle;
    struct Run {
        std::string what;
        int id;
        Blocks out;
    };
    std::vector<Run> runs;
    Blocks planes;
    for (size_t ci = 0; ci < std::size(kDevCases); ++ci) {
        const DevCase& c = kDevCases[ci];
        planes.push_back(Mosaic(c.in, uint32_t(100 + ci), c.withNaN));
        for (const Pattern& p : kPatterns) {
            for (Kind kind : {Kind::Rgb, Kind::RgbCut, Kind::Gray, Kind::GrayCut}) {
                Blocks out;
                for (int i = 0; i < (IsRgb(kind) ? 3 : 1); ++i) out.push_back(MakeBlock(c.out[i]));
                const float fMin = 100.0f, fMax = 700.0f;
                const std::string name = std::string(KindName(kind)) + p.name + "_float";
                std::vector<double> params;
                if (IsCut(kind)) params = {fMin, fMax};
                const int id = oracle.Add(name, {planes.back().get()}, out, params);
                ASSERT_EQ(Develop(p, kind, planes.back()->get(), out, fMin, fMax), 0) << name << " case " << ci;
                runs.push_back({name + " case " + std::to_string(ci), id, std::move(out)});
            }
        }
    }
    oracle.Run();
    for (Run& r : runs)
        for (size_t i = 0; i < r.out.size(); ++i)
            EXPECT_EQ(FirstBlockDifference(r.out[i]->data(), oracle.Expected(r.id, i)), "")
                << r.what << " output " << i;
}

// A plane of zeros with `v` at (cx, cy).
std::unique_ptr<Block<float>> Spike(int w, int h, int cx, int cy, float v) {
    auto b = MakeBlock({0, 0, w, h});
    b->Fill([] { return 0.0f; });
    b->at(cx, cy) = v;
    return b;
}

TEST(BayerKernels, WorkedValues) {
    for (const Pattern& p : kPatterns) {
        SCOPED_TRACE(p.name);
        // A constant plane gives exactly its value in every colour output
        // (the smoothing adds the brightness's last-bit error back); 1 also
        // in the grey output.
        for (float v : {1.0f, 3.7f, -250.5f, 65535.0f}) {
            auto in = MakeBlock({0, 0, 70, 66});
            in->Fill([v] { return v; });
            Blocks out;
            for (int i = 0; i < 3; ++i) out.push_back(MakeBlock({0, 0, 70, 66}));
            ASSERT_EQ(p.rgb(in->get(), out[0]->get(), out[1]->get(), out[2]->get()), 0);
            for (int i = 0; i < 3; ++i)
                for (int y = 0; y < 66; ++y)
                    for (int x = 0; x < 70; ++x)
                        ASSERT_EQ(out[i]->at(x, y), v) << "output " << i << " at " << x << "," << y;
            if (v == 1.0f) {
                Blocks grey;
                grey.push_back(MakeBlock({0, 0, 70, 66}));
                ASSERT_EQ(p.gray(in->get(), grey[0]->get()), 0);
                EXPECT_EQ(grey[0]->at(0, 0), 1.0f);
                EXPECT_EQ(grey[0]->at(69, 65), 1.0f);
                EXPECT_EQ(grey[0]->at(33, 31), 1.0f);
            }
        }
        // One NaN sample spreads to colour outputs up to three pixels away
        // and no further.
        auto nanPlane = Spike(40, 40, 20, 21, kNaN);
        Blocks out;
        for (int i = 0; i < 3; ++i) out.push_back(MakeBlock({0, 0, 40, 40}));
        ASSERT_EQ(p.rgb(nanPlane->get(), out[0]->get(), out[1]->get(), out[2]->get()), 0);
        for (int i = 0; i < 3; ++i)
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    if (std::abs(x - 20) > 3 || std::abs(y - 21) > 3) ASSERT_FALSE(std::isnan(out[i]->at(x, y)));
        for (int i = 0; i < 3; ++i) EXPECT_TRUE(std::isnan(out[i]->at(20, 21)));
    }
    // A single 1 at a red site of an RGGB plane of zeros: about 0.6481 in
    // red at that pixel, -1/27 in green and blue two columns to either side.
    auto spike = Spike(80, 80, 40, 40, 1.0f);
    Blocks out;
    for (int i = 0; i < 3; ++i) out.push_back(MakeBlock({0, 0, 80, 80}));
    ASSERT_EQ(k::bayer_to_rgb_RGGB_float(spike->get(), out[0]->get(), out[1]->get(), out[2]->get()), 0);
    EXPECT_NEAR(out[0]->at(40, 40), 0.6481f, 1e-4f);
    for (int i : {1, 2})
        for (int x : {38, 42}) EXPECT_NEAR(out[size_t(i)]->at(x, 40), -1.0f / 27.0f, 1e-6f) << i << " " << x;
    // The grey corner of a whole RGGB plane from (0, 0): a red site whose
    // mirrored neighbours give G = (in(1,0) + in(0,1)) / 2 and B = in(1, 1).
    auto corner = MakeBlock({0, 0, 64, 64});
    corner->Fill([] { return 0.0f; });
    corner->at(1, 0) = 8.0f, corner->at(0, 1) = 4.0f, corner->at(1, 1) = 3.0f, corner->at(0, 0) = 6.0f;
    Blocks grey;
    grey.push_back(MakeBlock({0, 0, 64, 64}));
    ASSERT_EQ(k::bayer_to_gray_RGGB_float(corner->get(), grey[0]->get()), 0);
    EXPECT_EQ(grey[0]->at(0, 0), (3.0f + (6.0f + 6.0f)) * float(1.0 / 3.0));
}

TEST(BayerKernels, LevelCut) {
    // Values of the worked example (fMin 0, fMax 100) and the two orderings
    // of the bounds, on a constant plane whose every output equals it.
    struct Row {
        float v, fMin, fMax, want;
    };
    const Row rows[] = {{100.5f, 0, 100, 100}, {-0.25f, 0, 100, 0}, {12.5f, 0, 100, 12.5f},
                        {50, 80, 20, 80},      {5, 7, 7, 7},        {kNaN, 0, 100, 100},
                        {kNaN, 200, 100, 200}, {kNaN, 7, 7, 7},     {-0.0f, 0, 100, 0}};
    for (const Pattern& p : kPatterns) {
        for (const Row& r : rows) {
            SCOPED_TRACE(std::string(p.name) + " v " + std::to_string(r.v) + " cut " + std::to_string(r.fMin) + ".." +
                         std::to_string(r.fMax));
            for (Kind kind : {Kind::RgbCut, Kind::GrayCut}) {
                auto in = MakeBlock({0, 0, 100, 9});
                in->Fill([&] { return r.v; });
                Blocks out;
                for (int i = 0; i < (IsRgb(kind) ? 3 : 1); ++i) out.push_back(MakeBlock({0, 0, 100, 9}));
                ASSERT_EQ(Develop(p, kind, in->get(), out, r.fMin, r.fMax), 0);
                for (const auto& o : out)
                    for (int x : {0, 57, 95, 96, 99})
                        EXPECT_EQ(std::bit_cast<uint32_t>(o->at(x, 8)), std::bit_cast<uint32_t>(r.want)) << x;
            }
        }
    }
}

// Halide's bounds query: the outputs report their own windows, the input
// its own window (an extent of 0 becoming 1), dense strides.
TEST(BayerKernels, BoundsQueryReportsTheWindows) {
    for (const Pattern& p : kPatterns) {
        for (Kind kind : {Kind::Rgb, Kind::RgbCut, Kind::Gray, Kind::GrayCut}) {
            SCOPED_TRACE(std::string(KindName(kind)) + p.name);
            halide_dimension_t inDim[2] = {{4, 0, 1}, {-3, 11, 0}};
            halide_buffer_t in{};
            in.type = halide_type_t(halide_type_float, 32);
            in.dimensions = 2;
            in.dim = inDim;
            const Window w[3] = {{3, 5, 7, 9}, {-1, 2, 1, 1}, {10, 11, 2, 3}};
            halide_dimension_t outDim[3][2];
            halide_buffer_t outs[3] = {};
            for (int i = 0; i < 3; ++i) {
                outDim[i][0] = {w[i].x0, w[i].w, 0};
                outDim[i][1] = {w[i].y0, w[i].h, 0};
                outs[i].type = in.type;
                outs[i].dimensions = 2;
                outs[i].dim = outDim[i];
            }
            int rc = -1;
            switch (kind) {
                case Kind::Rgb: rc = p.rgb(&in, &outs[0], &outs[1], &outs[2]); break;
                case Kind::RgbCut: rc = p.rgbCut(&in, 0, 1, &outs[0], &outs[1], &outs[2]); break;
                case Kind::Gray: rc = p.gray(&in, &outs[0]); break;
                case Kind::GrayCut: rc = p.grayCut(&in, 0, 1, &outs[0]); break;
            }
            ASSERT_EQ(rc, 0);
            EXPECT_EQ(inDim[0].min, 4);
            EXPECT_EQ(inDim[0].extent, 1);
            EXPECT_EQ(inDim[1].min, -3);
            EXPECT_EQ(inDim[1].extent, 11);
            for (int i = 0; i < (IsRgb(kind) ? 3 : 1); ++i) {
                EXPECT_EQ(outDim[i][0].min, w[i].x0) << i;
                EXPECT_EQ(outDim[i][0].extent, w[i].w) << i;
                EXPECT_EQ(outDim[i][0].stride, 1) << i;
                EXPECT_EQ(outDim[i][1].min, w[i].y0) << i;
                EXPECT_EQ(outDim[i][1].extent, w[i].h) << i;
                EXPECT_EQ(outDim[i][1].stride, w[i].w) << i;
            }
        }
    }
}

// One fault at a time; the runtime reports it once and no output pixel is
// written.
TEST(BayerKernels, RefusedCallsWriteNothing) {
    lumivex::test::KernelErrorRecorder recorder(lumivex::ImgKernelRuntime());
    const char* faults[] = {"null input",  "null output",           "int input", "3-d output", "input x stride 2",
                            "empty input", "negative output extent"};
    for (const Pattern& p : kPatterns) {
        for (Kind kind : {Kind::Rgb, Kind::RgbCut, Kind::Gray, Kind::GrayCut}) {
            for (const std::string what : faults) {
                SCOPED_TRACE(std::string(KindName(kind)) + p.name + ": " + what);
                auto in = MakeBlock({0, 0, 70, 70});
                in->Fill([] { return 1.0f; });
                Blocks out;
                for (int i = 0; i < (IsRgb(kind) ? 3 : 1); ++i) out.push_back(MakeBlock({0, 0, 70, 70}));
                std::vector<std::vector<float>> before;
                for (const auto& o : out) before.push_back(o->data());
                B ib = in->get();
                B victim = out.back()->get();
                halide_dimension_t strided[2] = {{0, 35, 2}, {0, 70, 76}};
                int want = halide_error_code_buffer_argument_is_null;
                if (what == "null input") ib = nullptr;
                if (what == "int input") {
                    ib->type = halide_type_t(halide_type_int, 32);
                    want = halide_error_code_bad_type;
                }
                if (what == "3-d output") {
                    victim->dimensions = 3;
                    want = halide_error_code_bad_dimensions;
                }
                if (what == "input x stride 2") {
                    ib->dim = strided;
                    want = halide_error_code_constraint_violated;
                }
                if (what == "empty input") {
                    ib->dim[0].extent = 0;
                    want = halide_error_code_access_out_of_bounds;
                }
                if (what == "negative output extent") {
                    victim->dim[1].extent = -2;
                    want = halide_error_code_buffer_extents_negative;
                }
                int rc;
                lumivex::test::KernelErrorRecorder::Messages().clear();
                if (what == "null output") {
                    rc = IsRgb(kind) ? (kind == Kind::Rgb ? p.rgb(ib, out[0]->get(), nullptr, out[2]->get())
                                                          : p.rgbCut(ib, 0, 1, out[0]->get(), nullptr, out[2]->get()))
                                     : (kind == Kind::Gray ? p.gray(ib, nullptr) : p.grayCut(ib, 0, 1, nullptr));
                } else {
                    rc = Develop(p, kind, ib, out, 0, 1);
                }
                EXPECT_EQ(rc, want);
                EXPECT_EQ(lumivex::test::KernelErrorRecorder::Messages().size(), 1u);
                for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(FirstBlockDifference(out[i]->data(), before[i]), "");
            }
        }
    }
}

// ---------------------------------------------------------------------------
// tograyraw_float

struct Levels {
    double rMin, rRange, gMin, gRange, bMin, bRange, yMin, yRange;
};
int ToGrayRaw(const std::vector<std::unique_ptr<Block<float>>>& in, Block<float>& out, const Levels& l) {
    return k::tograyraw_float(in[0]->get(), in[1]->get(), in[2]->get(), l.rMin, l.rRange, l.gMin, l.gRange, l.bMin,
                              l.bRange, l.yMin, l.yRange, out.get());
}

// Against the float64 model bit for bit, on the strip path (windows of at
// least 64 x 32, last strip and vector moved back) and the row path, with
// inputs larger than the window and at their own minimums.
TEST(ToGrayRaw, MatchesTheModel) {
    struct Case {
        Window in, out;
        Levels l;
    };
    const Levels typical{0, 65535, 100, 60000, -5, 1000, 0, 65535};
    const Levels odd{12.5, 3.25, -7, 0.001, 1e6, -300, -1, 2.5e-3};
    const Case cases[] = {{{0, 0, 100, 40}, {0, 0, 100, 40}, typical}, {{0, 0, 300, 97}, {0, 0, 300, 97}, odd},
                          {{0, 0, 63, 31}, {0, 0, 63, 31}, typical},   {{-3, 2, 80, 50}, {-1, 5, 70, 33}, typical},
                          {{0, 0, 1, 1}, {0, 0, 1, 1}, odd},           {{0, 0, 13, 70}, {2, 1, 11, 68}, odd}};
    BayerOracle oracle;
    struct Run {
        int id;
        Blocks out;
    };
    std::vector<Run> runs;
    std::vector<Blocks> inputs;
    uint32_t seed = 7;
    for (const Case& c : cases) {
        Blocks in;
        for (int i = 0; i < 3; ++i) {
            in.push_back(MakeBlock(c.in));
            std::mt19937 rng(seed++);
            std::uniform_real_distribution<float> v(-100.0f, 70000.0f);
            in.back()->Fill([&] { return v(rng); });
        }
        Blocks out;
        out.push_back(MakeBlock(c.out));
        const Levels& l = c.l;
        const int id = oracle.Add("tograyraw_float", {in[0].get(), in[1].get(), in[2].get()}, out,
                                  {l.rMin, l.rRange, l.gMin, l.gRange, l.bMin, l.bRange, l.yMin, l.yRange});
        ASSERT_EQ(ToGrayRaw(in, *out[0], l), 0);
        runs.push_back({id, std::move(out)});
        inputs.push_back(std::move(in));
    }
    oracle.Run();
    for (size_t i = 0; i < runs.size(); ++i)
        EXPECT_EQ(FirstBlockDifference(runs[i].out[0]->data(), oracle.Expected(runs[i].id, 0)), "") << "case " << i;
}

TEST(ToGrayRaw, WorkedValues) {
    struct Row {
        float r, g, b;
        Levels l;
        float want;  // NaN: a NaN is wanted
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Row rows[] = {
        // At the channels' minima: the grey minimum exactly.
        {5, -2, 9, {5, 10, -2, 3, 9, 1, 17.25, 100}, 17.25f},
        // All ones over ranges of 1: 1.0000000074505806 before rounding.
        {1, 1, 1, {0, 1, 0, 1, 0, 1, 0, 1}, 1.0f},
        {1, 1, 1, {0, 1, 0, 1, 0, 1, 0, 65535}, 65535.0f},
        // Red alone: the float32 nearest 0.299.
        {1, 0, 0, {0, 1, 0, 1, 0, 1, 0, 1}, 0.299f},
        // Below its level minimum: below the grey minimum, not clamped.
        {-1, 0, 0, {0, 1, 0, 1, 0, 1, 0, 1}, float(0.0 + (1.0 * (-76.24499872326851)) * (1.0 / 255.0))},
        // A zero range: NaN at its minimum, an infinity elsewhere.
        {3, 0, 0, {3, 0, 0, 1, 0, 1, 0, 1}, kNaN},
        {4, 0, 0, {3, 0, 0, 1, 0, 1, 0, 1}, float(inf)},
    };
    for (const Row& r : rows) {
        for (Window w : {Window{0, 0, 3, 2}, Window{0, 0, 100, 40}}) {
            Blocks in;
            for (float v : {r.r, r.g, r.b}) {
                in.push_back(MakeBlock(w));
                in.back()->Fill([v] { return v; });
            }
            Block<float> out(w.x0, w.y0, w.w, w.h);
            ASSERT_EQ(ToGrayRaw(in, out, r.l), 0);
            for (int y : {0, w.h - 1})
                for (int x : {0, w.w - 1}) {
                    if (std::isnan(r.want))
                        EXPECT_TRUE(std::isnan(out.at(x, y)));
                    else
                        EXPECT_EQ(out.at(x, y), r.want) << r.r << " " << r.g << " " << r.b;
                }
        }
    }
}

TEST(ToGrayRaw, RefusedCallsWriteNothing) {
    lumivex::test::KernelErrorRecorder recorder(lumivex::ImgKernelRuntime());
    const Levels l{0, 1, 0, 1, 0, 1, 0, 1};
    // An input one pixel short of the window on each side in turn.
    const Window shortInputs[] = {{1, 0, 99, 40}, {0, 1, 100, 39}, {0, 0, 99, 40}, {0, 0, 100, 39}};
    for (int which = 0; which < 3; ++which) {
        for (const Window& s : shortInputs) {
            Blocks in;
            for (int i = 0; i < 3; ++i) {
                in.push_back(MakeBlock(i == which ? s : Window{0, 0, 100, 40}));
                in.back()->Fill([] { return 1.0f; });
            }
            Block<float> out(0, 0, 100, 40);
            const std::vector<float> before = out.data();
            lumivex::test::KernelErrorRecorder::Messages().clear();
            EXPECT_EQ(ToGrayRaw(in, out, l), halide_error_code_access_out_of_bounds) << which;
            EXPECT_EQ(lumivex::test::KernelErrorRecorder::Messages().size(), 1u);
            EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
        }
    }
    Blocks in;
    for (int i = 0; i < 3; ++i) in.push_back(MakeBlock({0, 0, 10, 10}));
    EXPECT_EQ(k::tograyraw_float(in[0]->get(), in[1]->get(), in[2]->get(), 0, 1, 0, 1, 0, 1, 0, 1, nullptr),
              halide_error_code_buffer_argument_is_null);
    in[1]->get()->type = halide_type_t(halide_type_float, 64);
    Block<float> out(0, 0, 10, 10);
    EXPECT_EQ(ToGrayRaw(in, out, l), halide_error_code_bad_type);
}

}  // namespace
