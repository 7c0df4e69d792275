// qorimg's colour kernels through its exported entries: the colour matrix
// and the Lab planes bit for bit against numpy in float64 (math.pow), the
// CMY planes bit for bit against numpy in float32, the LRGB composite within
// 4 ulp of a numpy float32 model (the float pow may differ in its last bit);
// worked values, regions with non-zero minimums, sizes around the vector and
// tile widths, and refused calls that leave the outputs untouched.
#include <HalideRuntime.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "KernelTestSupport.h"
#include "PlaneOracle.h"
#include "TestSupport.h"
#include "qorimg/ColorKernels.h"

#ifndef LUMIVEX_PYTHON
// Fallback interpreter for the oracle script when the build passes no path. It must have numpy,
// because ColorOracle::Run treats a nonzero exit code of the script as a test failure.
#define LUMIVEX_PYTHON "/usr/bin/python3"
#endif

namespace {

using namespace lumivex::test;
namespace k = lumivex::kernels;

// A rectangle in plane coordinates, with (x0, y0) its minimum. Cases use it for output regions,
// and the two output canvases and the oracle line built from one Region must agree; the CMY table
// also uses it for a bare input size.
struct Region {
    int x0 = 0, y0 = 0, width = 0, height = 0;
};

// The cases of one test, run through color_oracle.py at once.
class ColorOracle {
public:
    // The folder carries the whole exchange with the script: planes and the case list go in,
    // result files come back. Run names it when the script fails, so the files of a failed run can
    // be found.
    ColorOracle() : folder_(MakeTempDir("color")) {}

    // Stores the samples in a new file and returns the token by which a case line refers to it: a
    // 7 x 9 plane written second becomes "p1.f32:7:9". The token can be given to several Add
    // calls, so kernels that share inputs share the file. The stream closes on return, before Run
    // starts the reader.
    std::string AddPlane(const Plane& p) {
        std::string file = std::string("p").append(std::to_string(planes_++)).append(".f32");
        std::ofstream f(folder_ / file, std::ios::binary);
        // Raw float32 in host byte order without a header; the bit patterns of NaN and infinity
        // survive, and the shape travels in the returned token instead.
        f.write(reinterpret_cast<const char*>(p.samples.data()), std::streamsize(p.samples.size() * sizeof(float)));
        return file.append(":").append(std::to_string(p.width)).append(":").append(std::to_string(p.height));
    }

    // Queues one kernel call for the model as a line of five fields: id, kernel, scalars, inputs,
    // regions. Spaces part the fields and commas the items within one, so no name or value may
    // hold either. The red CMY kernel on 7 x 2 planes gives "0 cmy2rgb_red_float -
    // cyan=p0.f32:7:2,magenta=p1.f32:7:2,yellow=p2.f32:7:2 0:0:7:2". The returned id is the key
    // for Out.
    int Add(const std::string& kernel, const std::vector<std::pair<std::string, std::string>>& scalars,
            const std::vector<std::pair<std::string, std::string>>& inputs, const std::vector<Region>& outputs) {
        const int id = cases_++;
        std::string line = std::to_string(id).append(" ").append(kernel).append(" ");
        std::string list;
        for (const auto& [n, v] : scalars) list.append(list.empty() ? "" : ",").append(n).append("=").append(v);
        // An empty list is written as "-", so that the line keeps its number of space-separated
        // fields; the CMY kernels, which take no scalars, rely on this.
        line.append(list.empty() ? "-" : list).append(" ");
        list.clear();
        for (const auto& [n, v] : inputs) list.append(list.empty() ? "" : ",").append(n).append("=").append(v);
        line.append(list.empty() ? "-" : list).append(" ");
        list.clear();
        // The order of the regions fixes the output numbers: the region at index 2 is read back
        // with Out(id, 2).
        for (const Region& r : outputs) {
            list.append(list.empty() ? "" : ",")
                .append(std::to_string(r.x0))
                .append(":")
                .append(std::to_string(r.y0))
                .append(":")
                .append(std::to_string(r.width))
                .append(":")
                .append(std::to_string(r.height));
        }
        text_.append(line).append(list).append("\n");
        return id;
    }

    // Call it once, after the last Add and before the first Out: the queued text is written here
    // and one child process works through it. The function has to return void for ASSERT_EQ, and a
    // failed assertion leaves this function, not the test that called it.
    void Run() {
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before the child process opens it.
        std::ofstream(folder_ / "cases.txt") << text_;
        const ChildResult r = RunChild({LUMIVEX_PYTHON, LUMIVEX_COLOR_ORACLE, folder_.string()});
        ASSERT_EQ(r.exit_code, 0) << "color_oracle.py failed in " << folder_.string();
    }

    // Reads result "<id>.<output>.out" as raw float32, for example "4.1.out" for the second output
    // of case 4. A file that cannot be opened yields an empty vector, which differs in size from
    // any non-empty kernel result.
    std::vector<float> Out(int id, int output) const {
        std::ifstream f(folder_ / std::to_string(id).append(".").append(std::to_string(output)).append(".out"),
                        std::ios::binary);
        // The extra parentheses around the first iterator keep this from being parsed as a
        // function declaration.
        std::vector<char> bytes((std::istreambuf_iterator<char>(f)), {});
        std::vector<float> v(bytes.size() / sizeof(float));
        // Copying bytes rather than casting the pointer keeps the exact bits and avoids alignment
        // and aliasing trouble.
        std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
        return v;
    }

private:
    std::filesystem::path folder_;
    std::string text_;
    int planes_ = 0, cases_ = 0;
};

// A whole input plane as a buffer with minimum (0, 0).
struct Input {
    // Declared before view because members are initialised in declaration order, and view takes
    // its pointer from the samples held here.
    Plane plane;
    PlaneView view;
    // Takes the plane by value, so each Input owns its samples and later changes to the caller's
    // plane do not reach the kernel. The last argument equals the width: rows follow each other
    // without padding. The tests build their Input arrays in place, so the pointer given to view
    // keeps matching this object.
    explicit Input(Plane p)
        : plane(std::move(p)), view(plane.samples.data(), 0, 0, plane.width, plane.height, plane.width) {}
    halide_buffer_t* get() { return view.get(); }
};

// Steps of the float32 number line between a and b (0 for equal bits or two
// NaNs; huge for a NaN against a number).
int64_t UlpDistance(float a, float b) {
    // NaNs have to be settled first, as their bit patterns would otherwise yield an ordinary
    // distance; the sign and payload of two NaNs are ignored.
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b) ? 0 : INT64_MAX;
    // Maps float bits to integers that rise with the value. Negative floats have the sign bit set
    // and grow in magnitude as their bits grow, so they are mirrored: -0.0f has the bits INT32_MIN
    // and becomes 0, the same key as +0.0f, and the smallest negative denormal becomes -1.
    // Neighbouring floats thus differ by 1, also across zero.
    auto key = [](float v) {
        const int32_t i = std::bit_cast<int32_t>(v);
        return i < 0 ? int64_t(INT32_MIN) - int64_t(i) : int64_t(i);
    };
    // The keys are 64 bits wide because the distance between a large negative and a large positive
    // float does not fit in 32.
    return std::llabs(key(a) - key(b));
}

// The first element farther than `ulps` float32 steps and also farther than
// relTol x (|want| + scale) from the expected one.
std::string FirstFarDifference(const std::vector<float>& got, const std::vector<float>& want, int width, int64_t ulps,
                               double relTol, double scale) {
    // A length mismatch is reported before the loop, which indexes both vectors by got's size. It
    // also catches a result file that is absent or cut short.
    if (got.size() != want.size()) return "size " + std::to_string(got.size()) + " vs " + std::to_string(want.size());
    for (size_t i = 0; i < got.size(); ++i) {
        if (UlpDistance(got[i], want[i]) <= ulps) continue;
        // An infinite sample makes the conversion non-finite; which of inf
        // and NaN comes out rests on the float pow's rules for infinities.
        if (!std::isfinite(got[i]) && !std::isfinite(want[i])) continue;
        // Both must be finite before the tolerance applies: an infinite expected value would make
        // the limit infinite too and let any finite result through. A finite value against inf or
        // NaN is therefore reported.
        const bool finite = std::isfinite(got[i]) && std::isfinite(want[i]);
        // The scale term keeps the limit useful where the expected value is near zero. With relTol
        // 1e-3, scale 900 and an expected 550, a difference of up to 1.45 passes; with scale 1 and
        // an expected 0, up to 0.001.
        if (finite && std::fabs(double(got[i]) - double(want[i])) <= relTol * (std::fabs(double(want[i])) + scale))
            continue;
        // Turns the flat index into column and row, counted from the corner of the output region
        // and not from the plane's origin. With width 33, index 70 is reported as "4, 2".
        return FirstDifference({got[i]}, {want[i]}, 1) + " at " + std::to_string(i % size_t(width)) + ", " +
               std::to_string(i / size_t(width));
    }
    return "";
}

// Handed to RandomPlane next to the value range by the bit-for-bit tests. For the Lab range of
// -0.2 to 1.3, the entries -0.25 and 100 lie outside it, and 1e-8 and 3e-7 sit very close to zero.
const std::vector<float> kSpecials{1.0f, 0.5f, -0.25f, 1e-8f, 3e-7f, 100.0f};

// ---------------------------------------------------------------------------
// Colour matrix

struct Matrix {
    // Row by row: a[3 * row + column], so a[5] is the scalar named fA23.
    double a[9];
    // Read by the blending form alone; color_correct1_float has no such parameter.
    double strength;
    double levels[12];  // in min, range of R, G, B; then out
};

// Spreads a Matrix over the long argument list of either form, color_correct_float when blend is
// set and color_correct1_float otherwise. in and out each point to three planes in the order red,
// green, blue. Returns the kernel's code, 0 for success. The scalars are positional, so a change
// in order here would compile unnoticed; MatrixScalars passes the same numbers by name.
int CallColorCorrect(bool blend, Input* in, const Matrix& m, OutputCanvas* out) {
    const double* a = m.a;
    const double* l = m.levels;
    if (blend)
        return k::color_correct_float(in[0].get(), in[1].get(), in[2].get(), a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                                      a[7], a[8], m.strength, l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8],
                                      l[9], l[10], l[11], out[0].buffer(), out[1].buffer(), out[2].buffer());
    return k::color_correct1_float(in[0].get(), in[1].get(), in[2].get(), a[0], a[1], a[2], a[3], a[4], a[5], a[6],
                                   a[7], a[8], l[0], l[1], l[2], l[3], l[4], l[5], l[6], l[7], l[8], l[9], l[10], l[11],
                                   out[0].buffer(), out[1].buffer(), out[2].buffer());
}

// Names the scalars of CallColorCorrect for the oracle. Both read the same Matrix, so the kernel
// and the model get equal values, and strength is left out for the form that does not take it.
std::vector<std::pair<std::string, std::string>> MatrixScalars(bool blend, const Matrix& m) {
    std::vector<std::pair<std::string, std::string>> s;
    for (int i = 0; i < 9; ++i)
        s.push_back({"fA" + std::to_string(i / 3 + 1) + std::to_string(i % 3 + 1), F64(m.a[i])});
    if (blend) s.push_back({"fStrength", F64(m.strength)});
    const char* names[3] = {"Red", "Green", "Blue"};
    for (int io = 0; io < 2; ++io)
        for (int c = 0; c < 3; ++c) {
            const std::string suffix = io == 0 ? "Input" : "Output";
            // Index io * 6 + 2 * c picks a level pair: for the blue output, io = 1 and c = 2 give
            // levels[10] as fBlueLevelMinOutput and levels[11] as its range.
            s.push_back({std::string("f") + names[c] + "LevelMin" + suffix, F64(m.levels[io * 6 + 2 * c])});
            s.push_back({std::string("f") + names[c] + "LevelRange" + suffix, F64(m.levels[io * 6 + 2 * c + 1])});
        }
    return s;
}

// Compares both forms with the model in two phases: the kernels run first and their results are
// kept, then one oracle process computes every queued case, then the bits are compared. Widths 31,
// 32, 33 and 65 leave different remainders at the end of a row.
TEST(ColorCorrectKernels, MatchNumpyOverSizesRegionsAndBothForms) {
    const Matrix m{
        {1.2, -0.1, -0.1, 0.05, 0.9, 0.05, -0.2, 0.3, 0.9}, 0.625, {10, 200, -5, 150, 0, 255, 3, 97, 0.5, -40, 1, 1e4}};
    // The red input range is 0 here, so the kernel has to reproduce whatever float64 result the
    // model gets for a degenerate level pair.
    const Matrix zeroRange{{1, 0.5, 0, 0, 1, 0, 0.25, 0, 1}, 0.3, {0, 0, 1, 2, 0, 1, 0, 1, 0, 1, 0, 1}};
    struct Case {
        // Points at one of the two matrices above, which have to outlive the table.
        const Matrix* m;
        int w, h;                 // inputs
        std::vector<Region> out;  // three output regions
    };
    const std::vector<Case> cases{
        {&m, 31, 3, {{0, 0, 31, 3}, {0, 0, 31, 3}, {0, 0, 31, 3}}},
        {&m, 32, 2, {{0, 0, 32, 2}, {0, 0, 32, 2}, {0, 0, 32, 2}}},
        {&m, 33, 2, {{0, 0, 33, 2}, {0, 0, 33, 2}, {0, 0, 33, 2}}},
        {&m, 65, 3, {{0, 0, 65, 3}, {0, 0, 65, 3}, {0, 0, 65, 3}}},
        {&m, 80, 9, {{5, 2, 33, 4}, {5, 2, 33, 4}, {5, 2, 33, 4}}},   // a rectangle: read at its own coordinates
        {&m, 70, 6, {{0, 0, 70, 6}, {1, 1, 31, 5}, {37, 0, 33, 2}}},  // three regions, three paths
        {&zeroRange, 40, 2, {{0, 0, 40, 2}, {0, 0, 40, 2}, {0, 0, 40, 2}}},
    };
    ColorOracle oracle;
    // What has to survive a loop round until the oracle has run: the case id, the results, the
    // width of each output for locating a difference, and whether the canvas margins were left
    // alone.
    struct Run {
        int id;
        std::vector<std::vector<float>> got;
        int width[3];
        bool intact;
    };
    std::vector<Run> runs;
    // Fixed seeds make the inputs repeatable. Each case uses three in a row, 1 to 3 and then 4 to
    // 6, so no two planes of the test share one.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        Input in[3] = {Input(RandomPlane(c.w, c.h, seed, -20, 300, kSpecials)),
                       Input(RandomPlane(c.w, c.h, seed + 1, -20, 300, kSpecials)),
                       Input(RandomPlane(c.w, c.h, seed + 2, -20, 300, kSpecials))};
        seed += 3;
        // The planes are written once per case and shared by both forms. The names are the keys
        // the oracle uses for its inputs, so they must match the script.
        std::vector<std::pair<std::string, std::string>> planes{{"red_input", oracle.AddPlane(in[0].plane)},
                                                                {"green_input", oracle.AddPlane(in[1].plane)},
                                                                {"blue_input", oracle.AddPlane(in[2].plane)}};
        // New canvases for each form, so samples left by the first cannot pass for output of the
        // second.
        for (bool blend : {true, false}) {
            OutputCanvas out[3] = {OutputCanvas(c.out[0].x0, c.out[0].y0, c.out[0].width, c.out[0].height),
                                   OutputCanvas(c.out[1].x0, c.out[1].y0, c.out[1].width, c.out[1].height),
                                   OutputCanvas(c.out[2].x0, c.out[2].y0, c.out[2].width, c.out[2].height)};
            ASSERT_EQ(CallColorCorrect(blend, in, *c.m, out), 0);
            // Braced initialisers are evaluated from left to right. The results are taken out here
            // because the canvases end with this loop round, long before the comparison.
            Run r{oracle.Add(blend ? "color_correct_float" : "color_correct1_float", MatrixScalars(blend, *c.m), planes,
                             c.out),
                  {out[0].Region(), out[1].Region(), out[2].Region()},
                  {c.out[0].width, c.out[1].width, c.out[2].width},
                  out[0].MarginIntact() && out[1].MarginIntact() && out[2].MarginIntact()};
            runs.push_back(std::move(r));
        }
    }
    // Has to come after the loop: the case list is complete only now, and no result file exists
    // until this returns.
    oracle.Run();
    for (const Run& r : runs) {
        EXPECT_TRUE(r.intact) << "case " << r.id;
        for (int o = 0; o < 3; ++o)
            EXPECT_EQ(FirstDifference(r.got[size_t(o)], oracle.Out(r.id, o), r.width[o]), "")
                << "case " << r.id << " output " << o;
    }
}

TEST(ColorCorrectKernels, IdentityStrengthZeroAndExtrapolation) {
    // Identity matrix, level pairs (0, 1): values pass through, beyond [0, 1]
    // too; strength 0 returns the input; strength 1 equals the full form.
    const Plane p{3, 1, {1.5f, -0.25f, 0.7f}};
    // Three equal planes and an identity matrix, so one expected vector serves every output.
    Input in[3] = {Input(p), Input(p), Input(p)};
    Matrix m{{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.0, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}};
    // With an identity matrix the two ends of the blend are the same value, so 0.4 must return the
    // input as well. The form without a strength gives the same answer on every round.
    for (double strength : {0.0, 1.0, 0.4}) {
        m.strength = strength;
        for (bool blend : {true, false}) {
            OutputCanvas out[3] = {OutputCanvas(0, 0, 3, 1), OutputCanvas(0, 0, 3, 1), OutputCanvas(0, 0, 3, 1)};
            ASSERT_EQ(CallColorCorrect(blend, in, m, out), 0);
            for (auto& o : out) EXPECT_EQ(FirstDifference(o.Region(), p.samples, 3), "") << strength << blend;
        }
    }
    // Inputs at their minima give the output minima exactly.
    const Matrix shift{{0.3, 0.2, 0.5, 2, -1, 0.1, 0, 0, 1}, 0.7, {10, 5, 20, 7, -3, 2, 0.25, 9, 1.5, 3, -7, 2}};
    // Red 10, green 20 and blue -3 are the three input minima of shift. Each normalises to 0,
    // every matrix row then sums to 0, and the output ranges 9, 3 and 2 multiply nothing. What is
    // left is 0.25, 1.5 and -7, which float32 holds exactly, so the test can ask for equality.
    Input mins[3] = {Input(Plane{1, 1, {10}}), Input(Plane{1, 1, {20}}), Input(Plane{1, 1, {-3}})};
    OutputCanvas out[3] = {OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1)};
    ASSERT_EQ(CallColorCorrect(false, mins, shift, out), 0);
    EXPECT_EQ(out[0].Region()[0], 0.25f);
    EXPECT_EQ(out[1].Region()[0], 1.5f);
    EXPECT_EQ(out[2].Region()[0], -7.0f);
}

// ---------------------------------------------------------------------------
// Lab planes

int CallToLab(bool lOnly, Input* in, bool floor0, OutputCanvas* out) {
    // The L-only entry writes out[0] and never receives the other two canvases, so callers must
    // not read results from them.
    if (lOnly) return k::tolab_l_float(in[0].get(), in[1].get(), in[2].get(), floor0, out[0].buffer());
    return k::tolab_float(in[0].get(), in[1].get(), in[2].get(), floor0, out[0].buffer(), out[1].buffer(),
                          out[2].buffer());
}

// Runs every size with and without the floor and through both entries. Regions that are equal for
// the three outputs and regions that differ are both present, because the kernel may pick its
// schedule by them.
TEST(LabKernels, MatchNumpyBitForBitAroundTileSizes) {
    struct Case {
        int w, h;
        std::vector<Region> out;
    };
    const std::vector<Case> cases{
        {7, 9, {{0, 0, 7, 9}, {0, 0, 7, 9}, {0, 0, 7, 9}}},
        {63, 33, {{0, 0, 63, 33}, {0, 0, 63, 33}, {0, 0, 63, 33}}},      // rows
        {64, 31, {{0, 0, 64, 31}, {0, 0, 64, 31}, {0, 0, 64, 31}}},      // rows
        {64, 32, {{0, 0, 64, 32}, {0, 0, 64, 32}, {0, 0, 64, 32}}},      // one tile
        {65, 33, {{0, 0, 65, 33}, {0, 0, 65, 33}, {0, 0, 65, 33}}},      // tails in both
        {140, 70, {{3, 2, 131, 65}, {3, 2, 131, 65}, {3, 2, 131, 65}}},  // a rectangle, tiled
        {140, 70, {{0, 0, 140, 70}, {9, 4, 65, 33}, {70, 37, 64, 32}}},  // regions differ: rows
    };
    ColorOracle oracle;
    struct Run {
        int id;
        // Kept for the failure message: a bare case id would not tell the two entries apart, since
        // both are queued under one kernel name.
        bool lOnly;
        std::vector<std::vector<float>> got;
        int width[3];
        bool intact;
    };
    std::vector<Run> runs;
    uint32_t seed = 100;
    for (const Case& c : cases) {
        Input in[3] = {Input(RandomPlane(c.w, c.h, seed, -0.2f, 1.3f, kSpecials)),
                       Input(RandomPlane(c.w, c.h, seed + 1, -0.2f, 1.3f, kSpecials)),
                       Input(RandomPlane(c.w, c.h, seed + 2, -0.2f, 1.3f, kSpecials))};
        seed += 3;
        std::vector<std::pair<std::string, std::string>> planes{{"red", oracle.AddPlane(in[0].plane)},
                                                                {"green", oracle.AddPlane(in[1].plane)},
                                                                {"blue", oracle.AddPlane(in[2].plane)}};
        for (bool lOnly : {false, true})
            for (bool floor0 : {true, false}) {
                OutputCanvas out[3] = {OutputCanvas(c.out[0].x0, c.out[0].y0, c.out[0].width, c.out[0].height),
                                       OutputCanvas(c.out[1].x0, c.out[1].y0, c.out[1].width, c.out[1].height),
                                       OutputCanvas(c.out[2].x0, c.out[2].y0, c.out[2].width, c.out[2].height)};
                ASSERT_EQ(CallToLab(lOnly, in, floor0, out), 0);
                const int outputs = lOnly ? 1 : 3;
                // The L-only run is queued as tolab_float with three regions too. The model then
                // writes three outputs, of which the comparison reads the first.
                Run r{oracle.Add("tolab_float", {{"with_floor0", I32(floor0 ? 1 : 0)}}, planes, c.out),
                      lOnly,
                      {},
                      {c.out[0].width, c.out[1].width, c.out[2].width},
                      true};
                // Collects one or three results. The size of got later drives the comparison loop,
                // so canvases the L-only entry never saw are not compared.
                for (int o = 0; o < outputs; ++o) {
                    r.got.push_back(out[o].Region());
                    r.intact = r.intact && out[o].MarginIntact();
                }
                runs.push_back(std::move(r));
            }
    }
    oracle.Run();
    for (const Run& r : runs) {
        EXPECT_TRUE(r.intact) << "case " << r.id;
        // tolab_l_float's L is tolab_float's L: both against the same model.
        for (size_t o = 0; o < r.got.size(); ++o)
            EXPECT_EQ(FirstDifference(r.got[o], oracle.Out(r.id, int(o)), r.width[o]), "")
                << "case " << r.id << " output " << o << (r.lOnly ? " (L only)" : "");
    }
}

// Reference numbers that do not depend on the oracle. The grey rows agree with L = 116 *
// cbrt(v^2.2) - 16: 0.5^2.2 is 0.21764, its cube root 0.60151, and L comes to 53.775. The same sum
// for 2 gives 176.847, so L is not capped at 100. The NaN row repeats the expected values of the
// floored -0.5 row: the floor must treat both alike.
TEST(LabKernels, WorkedValues) {
    struct Case {
        float r, g, b;
        bool floor0;
        float L, a, bb;
    };
    const std::vector<Case> cases{
        {1, 1, 1, true, 100.0f, 0, 0},
        {0, 0, 0, true, 0, 0, 0},
        {0.5f, 0.5f, 0.5f, true, 53.775f, 0, 0},
        {2, 2, 2, true, 176.847f, 0, 0},
        {1, 0, 0, true, 25.967f, 73.120f, 44.770f},
        {0, 1, 0, true, 53.748f, -82.581f, 88.506f},
        {0, 0, 1, true, 2.571f, 108.388f, -96.433f},
        {-0.5f, 0.2f, 0.3f, true, 15.113f, -13.004f, -11.668f},
        {-0.5f, 0.2f, 0.3f, false, 33.390f, -622.394f, -48.582f},
        {kNaN, 0.2f, 0.3f, true, 15.113f, -13.004f, -11.668f},
    };
    for (const Case& c : cases) {
        Input in[3] = {Input(Plane{1, 1, {c.r}}), Input(Plane{1, 1, {c.g}}), Input(Plane{1, 1, {c.b}})};
        OutputCanvas out[3] = {OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1)};
        ASSERT_EQ(CallToLab(false, in, c.floor0, out), 0);
        // The table carries three decimals, hence the tolerance of 1e-3 in place of a bit
        // comparison.
        EXPECT_NEAR(out[0].Region()[0], c.L, 1e-3) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(out[1].Region()[0], c.a, 1e-3) << c.r << " " << c.g << " " << c.b;
        EXPECT_NEAR(out[2].Region()[0], c.bb, 1e-3) << c.r << " " << c.g << " " << c.b;
    }
    // Without the floor a NaN reaches every output.
    Input in[3] = {Input(Plane{1, 1, {kNaN}}), Input(Plane{1, 1, {0.2f}}), Input(Plane{1, 1, {0.3f}})};
    OutputCanvas out[3] = {OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1)};
    ASSERT_EQ(CallToLab(false, in, false, out), 0);
    // Checks L, a and b separately: NaN sits in red alone, and each output depends on red.
    for (auto& o : out) EXPECT_TRUE(std::isnan(o.Region()[0]));
}

// ---------------------------------------------------------------------------
// CMY to RGB

using CmyEntry = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
// Ties an exported entry to the name the oracle knows it by. All three share one signature: three
// inputs in the order cyan, magenta, yellow, then one output.
struct CmyKernel {
    const char* name;
    CmyEntry entry;
};
// The order red, green, blue matters: WorkedValues uses the index to pick the expected column.
const CmyKernel kCmyKernels[3] = {{"cmy2rgb_red_float", k::cmy2rgb_red_float},
                                  {"cmy2rgb_green_float", k::cmy2rgb_green_float},
                                  {"cmy2rgb_blue_float", k::cmy2rgb_blue_float}};

// Each kernel yields a single plane, so a case here is one kernel on one size. The sizes step
// across 8, 32 and 64 columns and 32 rows, and the last case reads a 129 x 65 rectangle from
// inside a larger plane.
TEST(CmyKernels, MatchNumpyBitForBitAroundVectorAndTileSizes) {
    const std::vector<std::pair<Region, Region>> cases{
        // input size (x0, y0 unused), output region
        {{0, 0, 7, 2}, {0, 0, 7, 2}},     {{0, 0, 8, 2}, {0, 0, 8, 2}},       {{0, 0, 9, 2}, {0, 0, 9, 2}},
        {{0, 0, 31, 3}, {0, 0, 31, 3}},   {{0, 0, 32, 3}, {0, 0, 32, 3}},     {{0, 0, 33, 3}, {0, 0, 33, 3}},
        {{0, 0, 63, 32}, {0, 0, 63, 32}}, {{0, 0, 64, 31}, {0, 0, 64, 31}},   {{0, 0, 64, 32}, {0, 0, 64, 32}},
        {{0, 0, 65, 33}, {0, 0, 65, 33}}, {{0, 0, 200, 70}, {7, 5, 129, 65}},
    };
    ColorOracle oracle;
    struct Run {
        int id, width;
        std::vector<float> got;
        bool intact;
    };
    std::vector<Run> runs;
    uint32_t seed = 300;
    for (const auto& [size, region] : cases) {
        Input in[3] = {Input(RandomPlane(size.width, size.height, seed, -2, 5, kSpecials)),
                       Input(RandomPlane(size.width, size.height, seed + 1, -2, 5, kSpecials)),
                       Input(RandomPlane(size.width, size.height, seed + 2, -2, 5, kSpecials))};
        seed += 3;
        // Written once and shared by the three kernels of this size.
        std::vector<std::pair<std::string, std::string>> planes{{"cyan", oracle.AddPlane(in[0].plane)},
                                                                {"magenta", oracle.AddPlane(in[1].plane)},
                                                                {"yellow", oracle.AddPlane(in[2].plane)}};
        for (const CmyKernel& kernel : kCmyKernels) {
            OutputCanvas out(region.x0, region.y0, region.width, region.height);
            ASSERT_EQ(kernel.entry(in[0].get(), in[1].get(), in[2].get(), out.buffer()), 0);
            // Add is called while the entry is built, so the stored id and the stored result
            // belong to the same call.
            runs.push_back(
                {oracle.Add(kernel.name, {}, planes, {region}), region.width, out.Region(), out.MarginIntact()});
        }
    }
    oracle.Run();
    for (const Run& r : runs) {
        EXPECT_TRUE(r.intact) << "case " << r.id;
        EXPECT_EQ(FirstDifference(r.got, oracle.Out(r.id, 0), r.width), "") << "case " << r.id;
    }
}

// The rows agree with R = M + Y - C, G = C + Y - M and B = C + M - Y. For (1, 0, 0) that is -1, 1,
// 1 and for (0, 1, 1) it is 2, 0, 0. Grey comes out exact because 0.3f + 0.3f is a plain doubling
// in float32, and equality can be asked for.
TEST(CmyKernels, WorkedValues) {
    // (C, M, Y) -> (R, G, B): grey stays grey, and nothing is clamped.
    const float cases[][6] = {{0.3f, 0.3f, 0.3f, 0.3f, 0.3f, 0.3f}, {1, 0, 0, -1, 1, 1}, {0, 1, 1, 2, 0, 0}};
    for (const auto& c : cases) {
        Input in[3] = {Input(Plane{1, 1, {c[0]}}), Input(Plane{1, 1, {c[1]}}), Input(Plane{1, 1, {c[2]}})};
        for (int i = 0; i < 3; ++i) {
            OutputCanvas out(0, 0, 1, 1);
            ASSERT_EQ(kCmyKernels[i].entry(in[0].get(), in[1].get(), in[2].get(), out.buffer()), 0);
            // Columns 0 to 2 hold the inputs, columns 3 to 5 the expected red, green and blue.
            EXPECT_EQ(out.Region()[0], c[3 + i]) << kCmyKernels[i].name;
        }
    }
}

// ---------------------------------------------------------------------------
// LRGB composite

struct Geometry {
    // The defaults describe a frame without shift or rotation and centred at (0, 0), with the
    // level pairs (0, 1). The L plane has its own set of values; a and b share the second set,
    // which alone has a scale. A rotation is given as cosine and sine, and nothing here checks
    // that the two belong together.
    float sxl = 0, syl = 0, cxl = 0, cyl = 0, cosl = 1, sinl = 0;
    float sxab = 0, syab = 0, cxab = 0, cyab = 0, cosab = 1, sinab = 0, scale = 1;
    float outside = 0;
    // Minimum and range by turns, for R, G and B.
    float levels[6] = {0, 1, 0, 1, 0, 1};
};

// Unpacks a Geometry into the positional arguments. in holds L, a, b and out holds red, green,
// blue. The parameters are nearly all floats, so a swapped pair would compile; LrgbScalars must
// name the same fields.
int CallLrgb(Input* in, const Geometry& g, OutputCanvas* out) {
    const float* l = g.levels;
    return k::lrgb_composit_float(in[0].get(), in[1].get(), in[2].get(), g.sxl, g.syl, g.cxl, g.cyl, g.cosl, g.sinl,
                                  g.sxab, g.syab, g.cxab, g.cyab, g.cosab, g.sinab, g.scale, g.outside, l[0], l[1],
                                  l[2], l[3], l[4], l[5], out[0].buffer(), out[1].buffer(), out[2].buffer());
}

std::vector<std::pair<std::string, std::string>> LrgbScalars(const Geometry& g) {
    // The values go out as float32, the type the kernel receives, so the model starts from the
    // same rounded cosines and shifts.
    return {{"shift_x_l", F32(g.sxl)},          {"shift_y_l", F32(g.syl)},         {"center_x_l", F32(g.cxl)},
            {"center_y_l", F32(g.cyl)},         {"cosR_l", F32(g.cosl)},           {"sinR_l", F32(g.sinl)},
            {"shift_x_ab", F32(g.sxab)},        {"shift_y_ab", F32(g.syab)},       {"center_x_ab", F32(g.cxab)},
            {"center_y_ab", F32(g.cyab)},       {"cosR_ab", F32(g.cosab)},         {"sinR_ab", F32(g.sinab)},
            {"scale_ab", F32(g.scale)},         {"outside", F32(g.outside)},       {"fLevelMinR", F32(g.levels[0])},
            {"fLevelRangeR", F32(g.levels[1])}, {"fLevelMinG", F32(g.levels[2])},  {"fLevelRangeG", F32(g.levels[3])},
            {"fLevelMinB", F32(g.levels[4])},   {"fLevelRangeB", F32(g.levels[5])}};
}

// Halide's float pow is its own approximation, not the math library's powf
// that numpy's float32 power calls; the elimination that solves for the
// channels cancels heavily and turns a last-bit difference in a cube root
// into some 1e-6 of a channel, so the channels are compared at 4 ulp or,
// failing that, within this share of (|expected| + |level range|). A wrong
// tap or position moves L, a or b by whole units and shows far beyond it.
constexpr double kChannelTol = 1e-3;

// Lab-like planes: L in [0, 110], a and b in [-60, 60], no specials.
Plane LabPlane(int w, int h, uint32_t seed, float lo, float hi) { return RandomPlane(w, h, seed, lo, hi, {}, true); }

// Runs each geometry through the kernel, then the whole list through the model, and compares with
// FirstFarDifference instead of bit for bit. L and the a and b planes may differ in size, and an
// output region may be larger than the inputs.
TEST(LrgbCompositKernel, MatchesNumpyModelOverGeometriesRegionsAndSchedules) {
    struct Case {
        const char* what;
        int lw, lh, abw, abh;
        Geometry g;
        std::vector<Region> out;
        bool infinities = false;  // +-inf and NaN pixels in the inputs
    };
    // Puts each centre at half the size of its plane. Odd sizes give halves, such as 4.5 for a
    // height of 9, which float32 holds exactly.
    auto centred = [](int lw, int lh, int abw, int abh) {
        Geometry g;
        g.cxl = float(lw) / 2;
        g.cyl = float(lh) / 2;
        g.cxab = float(abw) / 2;
        g.cyab = float(abh) / 2;
        return g;
    };
    // Cosine and sine of 30 degrees, given in radians as pi / 6.
    const float c30 = float(std::cos(0.5235987755982988)), s30 = float(std::sin(0.5235987755982988));
    std::vector<Case> cases;
    cases.push_back(
        {"identity, rows", 20, 9, 20, 9, centred(20, 9, 20, 9), {{0, 0, 20, 9}, {0, 0, 20, 9}, {0, 0, 20, 9}}});
    cases.push_back({"identity, tiles",
                     100,
                     33,
                     100,
                     33,
                     centred(100, 33, 100, 33),
                     {{0, 0, 100, 33}, {0, 0, 100, 33}, {0, 0, 100, 33}}});
    {
        Geometry g = centred(64, 32, 50, 40);
        g.sxl = 2.25f;
        g.syl = -1.5f;
        g.sxab = -3.75f;
        g.syab = 0.5f;
        g.levels[0] = 100;
        g.levels[1] = 900;
        g.levels[2] = -5;
        g.levels[3] = 2;
        g.levels[4] = 7;
        // A negative range turns the blue channel around; this is why the comparison takes the
        // absolute value of the range for its scale.
        g.levels[5] = -3;
        cases.push_back({"shifts, levels", 64, 32, 50, 40, g, {{0, 0, 64, 32}, {0, 0, 64, 32}, {0, 0, 64, 32}}});
    }
    {
        Geometry g = centred(65, 33, 65, 33);
        g.cosl = c30;
        g.sinl = s30;
        // Cosine 0.5 with sine -0.866 is a turn of -60 degrees, so the a and b planes are rotated
        // differently from L, and a mix-up of the two sets of values would show.
        g.cosab = s30;
        g.sinab = -c30;
        g.scale = 1.3f;
        // A nonzero value, so that use of the outside parameter can be told from a plain zero.
        g.outside = -7;
        cases.push_back(
            {"rotations, scale, outside", 65, 33, 65, 33, g, {{0, 0, 65, 33}, {0, 0, 65, 33}, {0, 0, 65, 33}}});
    }
    {
        Geometry g = centred(40, 40, 40, 40);
        g.scale = 2;
        cases.push_back({"scale 2", 40, 40, 40, 40, g, {{0, 0, 40, 40}, {0, 0, 40, 40}, {0, 0, 40, 40}}});
    }
    {
        // Fractional shifts that put positions in (-1, 0), exactly at W and
        // in [W - 1, W), with infinite and NaN pixels around.
        Geometry g = centred(64, 32, 64, 32);
        g.sxl = -0.5f;
        g.syl = 0.25f;
        g.sxab = 0.5f;
        g.syab = -0.75f;
        // The region is one column and one row larger than the 64 x 32 inputs; the call still has
        // to succeed.
        cases.push_back(
            {"edges and infinities", 64, 32, 64, 32, g, {{0, 0, 65, 33}, {0, 0, 65, 33}, {0, 0, 65, 33}}, true});
    }
    {
        // Whole shifts keep positions on samples. A neighbour of weight 0 that is infinite would
        // give 0 * inf = NaN, and the comparison reports a NaN where the model has a finite value.
        Geometry g = centred(64, 32, 64, 32);
        g.sxl = 1;
        g.syab = -1;
        cases.push_back(
            {"whole shifts, infinities", 64, 32, 64, 32, g, {{0, 0, 64, 32}, {0, 0, 64, 32}, {0, 0, 64, 32}}, true});
    }
    {
        Geometry g = centred(63, 32, 63, 32);
        g.cosl = c30;
        g.sinl = s30;
        cases.push_back({"rotation, rows", 63, 32, 63, 32, g, {{0, 0, 63, 32}, {0, 0, 63, 32}, {0, 0, 63, 32}}});
        cases.push_back({"rotation, rows (64 x 31)",
                         64,
                         31,
                         64,
                         31,
                         centred(64, 31, 64, 31),
                         {{0, 0, 64, 31}, {0, 0, 64, 31}, {0, 0, 64, 31}}});
    }
    {
        Geometry g = centred(90, 50, 90, 50);
        // 0.99498744 is the square root of 1 - 0.1 * 0.1, so the pair remains a true rotation.
        g.sinl = 0.1f;
        g.cosl = 0.99498744f;
        cases.push_back({"different regions", 90, 50, 90, 50, g, {{3, 2, 70, 33}, {40, 10, 50, 40}, {0, 45, 9, 5}}});
    }
    ColorOracle oracle;
    struct Run {
        std::string what;
        int id;
        std::vector<std::vector<float>> got;
        int width[3];
        bool intact;
        // The level range of each output, kept because the tolerance is scaled by it.
        float range[3];
    };
    std::vector<Run> runs;
    uint32_t seed = 500;
    for (const Case& c : cases) {
        // L runs from -5 to 115, so lightness below 0 and above 100 is covered as well.
        Plane l = LabPlane(c.lw, c.lh, seed, -5, 115), a = LabPlane(c.abw, c.abh, seed + 1, -60, 60),
              b = LabPlane(c.abw, c.abh, seed + 2, -60, 60);
        seed += 3;
        // Has to happen before the Inputs are built, as they copy the planes; the oracle then gets
        // its files from those same copies.
        if (c.infinities) {
            for (int i = 0; i < 40; ++i) {
                const float v = i % 3 == 0 ? kInf : i % 3 == 1 ? -kInf : kNaN;
                // The steps 53, 71 and 37 are odd and these cases have 64 * 32 = 2048 samples, so
                // each plane gets 40 distinct positions. For i = 1 the sample at 53 of L becomes
                // -inf. The offsets 5 and 11 start the other planes elsewhere, so a pixel may be
                // bad in one plane and finite in another.
                l.samples[size_t(i * 53) % l.samples.size()] = v;
                a.samples[size_t(i * 71 + 5) % a.samples.size()] = v;
                b.samples[size_t(i * 37 + 11) % b.samples.size()] = v;
            }
        }
        Input in[3] = {Input(l), Input(a), Input(b)};
        OutputCanvas out[3] = {OutputCanvas(c.out[0].x0, c.out[0].y0, c.out[0].width, c.out[0].height),
                               OutputCanvas(c.out[1].x0, c.out[1].y0, c.out[1].width, c.out[1].height),
                               OutputCanvas(c.out[2].x0, c.out[2].y0, c.out[2].width, c.out[2].height)};
        ASSERT_EQ(CallLrgb(in, c.g, out), 0) << c.what;
        std::vector<std::pair<std::string, std::string>> planes{{"inputL", oracle.AddPlane(in[0].plane)},
                                                                {"inputA", oracle.AddPlane(in[1].plane)},
                                                                {"inputB", oracle.AddPlane(in[2].plane)}};
        runs.push_back({c.what,
                        oracle.Add("lrgb_composit_float", LrgbScalars(c.g), planes, c.out),
                        {out[0].Region(), out[1].Region(), out[2].Region()},
                        {c.out[0].width, c.out[1].width, c.out[2].width},
                        out[0].MarginIntact() && out[1].MarginIntact() && out[2].MarginIntact(),
                        {c.g.levels[1], c.g.levels[3], c.g.levels[5]}});
    }
    oracle.Run();
    // A result passes within 4 float32 steps or, failing that, within kChannelTol of the expected
    // value plus the size of the level range.
    for (const Run& r : runs) {
        EXPECT_TRUE(r.intact) << r.what;
        for (int o = 0; o < 3; ++o)
            EXPECT_EQ(FirstFarDifference(r.got[size_t(o)], oracle.Out(r.id, o), r.width[o], 4, kChannelTol,
                                         std::fabs(double(r.range[o]))),
                      "")
                << r.what << ", output " << o;
    }
}

TEST(LrgbCompositKernel, IdentityGeometryKeepsPixelsAndRowsMatchTiles) {
    // Centred, unrotated frames place every pixel on itself: with a = b = 0
    // the three channels of a pixel are one function of its L alone, so the
    // tiled (64 x 32) and the row (63 x 32) call agree where they overlap.
    auto run = [](int w, int h, std::vector<float>* red) {
        Plane l{w, h, std::vector<float>(size_t(w) * size_t(h))};
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) *l.at(x, y) = float((x * 7 + y * 13) % 101);
        Input in[3] = {Input(l), Input(Plane{w, h, std::vector<float>(l.samples.size(), 0.0f)}),
                       Input(Plane{w, h, std::vector<float>(l.samples.size(), 0.0f)})};
        Geometry g;
        // For a width of 63 the centre is 31.5, exact in float32, so subtracting and adding it
        // again leaves positions whole.
        g.cxl = g.cxab = float(w) / 2;
        g.cyl = g.cyab = float(h) / 2;
        OutputCanvas out[3] = {OutputCanvas(0, 0, w, h), OutputCanvas(0, 0, w, h), OutputCanvas(0, 0, w, h)};
        ASSERT_EQ(CallLrgb(in, g, out), 0);
        *red = out[0].Region();
    };
    // Each buffer has its own row length, so the same pixel is at y * 64 + x in one and at y * 63
    // + x in the other. Column 63 exists in the wide one alone and is left out.
    std::vector<float> tiled, rows;
    run(64, 32, &tiled);
    run(63, 32, &rows);
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 63; ++x)
            ASSERT_TRUE(SameFloat(tiled[size_t(y * 64 + x)], rows[size_t(y * 63 + x)])) << x << ", " << y;
}

TEST(LrgbCompositKernel, WorkedValues) {
    struct Case {
        float L, a, b;
        // Channels before the level scaling; the loop below undoes the scaling before it compares.
        float r, g, bl, tol;
    };
    const std::vector<Case> cases{
        {0, 0, 0, 0, 0, 0, 0},
        {100, 0, 0, 1.0000027f, 0.9999987f, 0.9999995f, 2e-6f},
        {50, 0, 0, 0.46347f, 0.46347f, 0.46347f, 2e-5f},
        {120, 0, 0, 1.2422f, 1.2422f, 1.2422f, 1e-4f},
        {-3, 0, 0, 0, 0, 0, 0},
        {0, 50, 0, 0.3796f, 0, 0.00084f, 1e-4f},
        {0.0001f, 0, 0, 0.0007f, 0.0007f, 0.0007f, 5e-5f},
    };
    for (const Case& c : cases) {
        Input in[3] = {Input(Plane{1, 1, {c.L}}), Input(Plane{1, 1, {c.a}}), Input(Plane{1, 1, {c.b}})};
        Geometry g;  // centre (0, 0): pixel (0, 0) sits on itself
        // Minimum 10 and range 2 for each channel, so a channel of 0 appears as 10 and one of 1 as
        // 12.
        g.levels[0] = g.levels[2] = g.levels[4] = 10;
        g.levels[1] = g.levels[3] = g.levels[5] = 2;
        OutputCanvas out[3] = {OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1)};
        ASSERT_EQ(CallLrgb(in, g, out), 0);
        const float want[3] = {c.r, c.g, c.bl};
        for (int o = 0; o < 3; ++o)
            EXPECT_NEAR((out[o].Region()[0] - 10.0f) / 2.0f, want[o], c.tol + 1e-6f) << "L " << c.L << " output " << o;
        // Picks the row with L = 0 and a = 50. Its green must be exactly the level minimum, not
        // merely close to it.
        if (c.g == 0 && c.a == 50) {
            EXPECT_EQ(out[1].Region()[0], 10.0f);  // floored before the factor
        }
    }
    // Below the factor's threshold the channels keep their linear values.
    Input in[3] = {Input(Plane{1, 1, {0.00008f}}), Input(Plane{1, 1, {0.0f}}), Input(Plane{1, 1, {0.0f}})};
    OutputCanvas out[3] = {OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1), OutputCanvas(0, 0, 1, 1)};
    ASSERT_EQ(CallLrgb(in, Geometry{}, out), 0);
    // L = 0.00008 gives about 0.00008 / 903.3 = 8.9e-8 as a linear value, just under the bound of
    // 1.1e-7. The power 1 / 2.2 would lift it to about 6e-4, so these limits show which branch was
    // taken. The L = 0.0001 row above, at 1.107e-7, lies on the other side.
    for (auto& o : out) {
        EXPECT_GT(o.Region()[0], 0.0f);
        EXPECT_LE(o.Region()[0], 1.1e-7f);
    }
}

// An output of zero width and height is a valid call that returns 0, unlike the empty input in the
// last test, which is refused.
TEST(LrgbCompositKernel, EmptyBoxDoesNothing) {
    Input in[3] = {Input(LabPlane(8, 8, 1, 0, 100)), Input(LabPlane(8, 8, 2, -9, 9)), Input(LabPlane(8, 8, 3, -9, 9))};
    OutputCanvas out[3] = {OutputCanvas(2, 3, 0, 0), OutputCanvas(2, 3, 0, 0), OutputCanvas(2, 3, 0, 0)};
    EXPECT_EQ(CallLrgb(in, Geometry{}, out), 0);
    for (auto& o : out) EXPECT_TRUE(o.MarginIntact());
}

// ---------------------------------------------------------------------------
// Refused calls: an input that does not cover what the outputs need fails
// with halide_error_access_out_of_bounds before anything is written.

TEST(ColorKernels, TooSmallInputsAreRefusedBeforeAnyWrite) {
    const int w = 70, h = 40;
    auto full = [&](uint32_t seed) { return RandomPlane(w, h, seed, 0, 1, {}, true); };
    // Makes one of the three planes short at a time, so a bounds check that covers only some of
    // the inputs would be found.
    for (int narrow = 0; narrow < 3; ++narrow) {
        for (bool tall : {false, true}) {
            // One row too few gives 70 x 39, one column too few 69 x 40; the outputs still ask for
            // 70 x 40.
            const int iw = tall ? w : w - 1, ih = tall ? h - 1 : h;
            Plane p[3] = {full(1), full(2), full(3)};
            p[narrow] = RandomPlane(iw, ih, 9, 0, 1, {}, true);
            Input in[3] = {Input(p[0]), Input(p[1]), Input(p[2])};
            // The same canvases go to both forms of the call. Neither may write, so a single check
            // after the calls covers them.
            OutputCanvas cc[3] = {OutputCanvas(0, 0, w, h), OutputCanvas(0, 0, w, h), OutputCanvas(0, 0, w, h)};
            const Matrix m{{1, 0, 0, 0, 1, 0, 0, 0, 1}, 0.5, {0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}};
            EXPECT_EQ(CallColorCorrect(true, in, m, cc), halide_error_code_access_out_of_bounds);
            EXPECT_EQ(CallColorCorrect(false, in, m, cc), halide_error_code_access_out_of_bounds);
            OutputCanvas lab[3] = {OutputCanvas(0, 0, w, h), OutputCanvas(0, 0, w, h), OutputCanvas(0, 0, w, h)};
            EXPECT_EQ(CallToLab(false, in, true, lab), halide_error_code_access_out_of_bounds);
            EXPECT_EQ(CallToLab(true, in, true, lab), halide_error_code_access_out_of_bounds);
            OutputCanvas cmy(0, 0, w, h);
            for (const CmyKernel& kernel : kCmyKernels)
                EXPECT_EQ(kernel.entry(in[0].get(), in[1].get(), in[2].get(), cmy.buffer()),
                          halide_error_code_access_out_of_bounds);
            // Looks at every canvas of this round, margin and region alike. The untouched samples
            // are compared as bits, since a float comparison would fail for any pattern that is a
            // NaN.
            for (auto* o : {&cc[0], &cc[1], &cc[2], &lab[0], &lab[1], &lab[2], &cmy}) {
                const auto r = o->Region();
                EXPECT_TRUE(o->MarginIntact());
                EXPECT_TRUE(std::all_of(r.begin(), r.end(),
                                        [](float v) { return std::bit_cast<uint32_t>(v) == OutputCanvas::kSentinel; }))
                    << "input " << narrow;
            }
        }
    }
    // The composite reads its inputs from (0, 0): one with an empty extent
    // or a minimum that leaves samples out is refused.
    Plane l = LabPlane(16, 16, 4, 0, 100), a = LabPlane(16, 16, 5, -9, 9);
    // The a plane also stands in for b, as these calls are refused whatever the sample values are.
    Input good[3] = {Input(l), Input(a), Input(a)};
    Plane empty{0, 16, {0.0f}};  // host memory, so the call is not a bounds query
    PlaneView bad(empty.samples.data(), 0, 0, 0, 16, 1);
    // Starts at column 1 with 15 columns, so it ends where the plane ends but has no column 0.
    PlaneView shifted(l.samples.data(), 1, 0, 15, 16, 16);
    for (halide_buffer_t* b : {bad.get(), shifted.get()}) {
        OutputCanvas out[3] = {OutputCanvas(0, 0, 16, 16), OutputCanvas(0, 0, 16, 16), OutputCanvas(0, 0, 16, 16)};
        Geometry g;
        // The faulty buffer takes the place of L while a and b stay valid. The scalars spell out a
        // centred frame, (8, 8) for 16 x 16, without shift or rotation, so the error code can come
        // from the buffer alone.
        EXPECT_EQ(k::lrgb_composit_float(b, good[1].get(), good[2].get(), 0, 0, 8, 8, 1, 0, 0, 0, 8, 8, 1, 0, 1, 0, 0,
                                         1, 0, 1, 0, 1, out[0].buffer(), out[1].buffer(), out[2].buffer()),
                  halide_error_code_access_out_of_bounds);
        for (auto& o : out) {
            const auto r = o.Region();
            EXPECT_TRUE(std::all_of(r.begin(), r.end(),
                                    [](float v) { return std::bit_cast<uint32_t>(v) == OutputCanvas::kSentinel; }));
        }
        (void)g;
    }
}

}  // namespace
