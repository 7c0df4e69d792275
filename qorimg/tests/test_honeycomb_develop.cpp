// The honeycomb development against the numpy model of honeycomb_oracle.py
// (every code and direction, colour and brightness, cuts of 8 and smaller,
// widths that are and are not multiples of 4, the tone steps), uniform
// mosaics, the history record, the refusals, and the minimum decision and
// automatic gains on mosaics with known backgrounds.
#include "LevelsTestSupport.h"
#include "qorcim/Header.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorimg/ImgHoneyCombToRgb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>

#ifndef LUMIVEX_HONEYCOMB_ORACLE
// Keeps the file compiling when the build passes no path for the model script; Run hands this
// macro to the Python interpreter as the script to execute.
#define LUMIVEX_HONEYCOMB_ORACLE ""
#endif

namespace {

using namespace levelstest;
using zyltest::Read;

// Batches the cases so that one Python process computes a whole test's worth of them. The order of
// calls is fixed: Add for each case, then Run, then Floats with the ids that Add returned; before
// Run the output files do not exist.
class HoneycombOracle {
public:
    HoneycombOracle() : dir_(lumivex::test::MakeTempDir("honeycomb")) {}
    // Stores the mosaic as raw 32-bit floats, line after line, and appends one line of key=value
    // words to the case list. The returned id numbers the files, so the first case reads in0.bin
    // and writes out0.bin.
    int Add(const std::vector<float>& mosaic, int w, int h, const std::string& args) {
        const int id = cases_++;
        const auto in = dir_ / ("in" + std::to_string(id) + ".bin");
        // The stream is a temporary that closes at the end of this statement, so the data is
        // flushed long before Run starts the reader.
        std::ofstream(in, std::ios::binary)
            .write(reinterpret_cast<const char*>(mosaic.data()), std::streamsize(mosaic.size() * 4));
        text_ += "develop " + Out(id).string() + " in=" + in.string() + " w=" + std::to_string(w) +
                 " h=" + std::to_string(h) + " " + args + "\n";
        return id;
    }
    // Writes the collected lines and starts the model on them. False means the process ended with
    // a nonzero exit code, in which case the outputs must not be read as results.
    bool Run() {
        const auto list = dir_ / "cases.txt";
        // Again a temporary stream: the list has to be closed and complete on disk before the
        // child opens it on the next line.
        std::ofstream(list) << text_;
        return lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_HONEYCOMB_ORACLE, list.string()}).exit_code == 0;
    }
    // Valid after a successful Run, for an id that Add returned; the result is compared with the
    // development's pixels index by index.
    std::vector<float> Floats(int id) const { return ReadValues<float>(Out(id)); }

private:
    std::filesystem::path Out(int id) const { return dir_ / ("out" + std::to_string(id) + ".bin"); }
    std::filesystem::path dir_;
    std::string text_;
    int cases_ = 0;
};

// Joins n values with commas and none at the ends, for the int cuts, float minima and double gains
// alike. The cast to double is exact for these three types, so the model gets the same numbers.
template <class T>
std::string Csv(const T* v, int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + Num(double(v[i]));
    return s;
}

// The arguments as the model reads them.
std::string ModelArgs(const tagHoneyCombStruct& a, double lo, double hi) {
    // The levels are separate parameters because they belong to the image, not to the argument
    // block; callers must pass the same pair they gave to Mosaic, or the level cut and the curves
    // would be compared on different ranges.
    std::string s = "levels=" + Num(lo) + "," + Num(hi) + " cfa=" + std::to_string(int(a.cfa)) +
                    " bits=" + std::to_string(int(a.bits)) + " color_bits=" + std::to_string(int(a.color_bits)) +
                    " cut=" + Csv(a.cut_exterior, 4) + " brightness=" + std::to_string(a.brightness) +
                    " dynamic=" + std::to_string(a.dynamic_range) + " direction=" + std::to_string(int(a.direction)) +
                    " submin=" + std::to_string(a.subtract_min) + " cfa_min=" + Csv(a.cfa_min, 8) +
                    " gain=" + std::to_string(a.gain_correction) + " knee=" + std::to_string(a.manufacturer_curve) +
                    " correction=" + std::to_string(a.correction_curve) + " pre_gamma=" + Num(a.pre_gamma) +
                    " level_cut=" + std::to_string(a.level_cut) + " post=" + std::to_string(a.use_post_gamma) +
                    " post_gamma=" + Num(a.post_gamma);
    // The key is left out for a null pointer, since Csv would read eight doubles through it. The
    // gain array is read here, so it must still be alive and unchanged since the development.
    if (a.cfa_gain) s += " gains=" + Csv(a.cfa_gain, 8);
    return s;
}

std::unique_ptr<CImgHoneyCombToRgb> Mosaic(Policy policy, int w, int h, const std::vector<float>& v, double lo,
                                           double hi) {
    // One plane with lo and hi as its level range. The flag matters as much as the pixels:
    // GetSubMinCount, for one, returns 0 on an image without it.
    auto m = MakeImage<CImgHoneyCombToRgb>(policy, w, h, 1, v, lo, hi);
    m->SetHoneyCombImage(true);
    return m;
}

// Zero where a pixel holds no sample, as a honeycomb frame is stored.
std::vector<float> Samples(std::vector<float> v, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (((x + y) & 1) == 0) v[std::size_t(y) * w + x] = 0.f;
    return v;
}

// Largest absolute difference as a fraction of range. A size mismatch yields 1e9, far above the
// tolerances used here, so it is reported as a failed comparison instead of reading past the
// shorter vector.
double WorstRelative(const std::vector<float>& got, const std::vector<float>& want, double range) {
    if (got.size() != want.size()) return 1e9;
    double worst = 0.0;
    for (std::size_t i = 0; i < got.size(); ++i) {
        // NaN needs its own test: std::max(worst, NaN) compares false and returns worst, so a NaN
        // pixel would otherwise pass unnoticed.
        if (std::isnan(got[i]) || std::isnan(want[i])) return 1e9;
        worst = std::max(worst, std::abs(double(got[i]) - double(want[i])) / range);
    }
    return worst;
}

struct Size {
    int w, h;
};

// A finished development waiting for its model result. The pixels are stored by value because the
// image is gone by the time the model runs; range is the full scale that turns differences into
// relative errors.
struct Case {
    std::string what;
    int id;
    std::vector<float> got;
    double range;
};

// Runs the model once, then reports each case by its name. A failed ASSERT returns from this
// function and not from the calling test, so callers use it as their last statement.
void CheckAll(HoneycombOracle& oracle, const std::vector<Case>& runs, double tolerance) {
    ASSERT_TRUE(oracle.Run());
    for (const Case& r : runs) EXPECT_LE(WorstRelative(r.got, oracle.Floats(r.id), r.range), tolerance) << r.what;
}

}  // namespace

// Every code, direction and output, with the callers' cut of 8 and with
// small uneven cuts (whose edge pixels no band step reaches), on widths that
// are and are not multiples of 4, with and without the level cut; under
// block-wise and whole-image memory.
TEST(HoneycombDevelop, BandsMatchTheNumpyModel) {
    // 40 is a multiple of 4 and 43 is not, so the second size ends its lines in the middle of a
    // group of four columns.
    const Size sizes[] = {{40, 36}, {43, 37}};
    // Elements 0 and 2 come off the width, 1 and 3 off the height: {3, 1, 2, 0} leaves 38 x 36 of
    // a 43 x 37 mosaic.
    const std::int32_t cuts[][4] = {{8, 8, 8, 8}, {3, 1, 2, 0}, {1, 5, 0, 6}};
    HoneycombOracle oracle;
    std::vector<Case> runs;
    // Advances once per case, 144 in all, and also selects the memory policy and the level cut.
    // Adding a loop value or changing the start therefore shifts which cases get which setting.
    int seed = 1;
    for (const Size& s : sizes)
        for (int cfa = 11; cfa <= 14; ++cfa)
            for (int dir = 1; dir <= 3; ++dir)
                for (const auto& cut : cuts)
                    for (int grey = 0; grey < 2; ++grey) {
                        // The samples span 0 to 1000 while the image's levels are 100 to 900, so
                        // the level cut has values to clamp at both ends.
                        const auto pixels =
                            Samples(zyltest::RandomPlane(std::size_t(s.w) * s.h, ++seed, 0, 1000), s.w, s.h);
                        tagHoneyCombStruct a;
                        a.cfa = HoneycombCFA(cfa);
                        a.direction = eHONEYCOMB_DIRECT(dir);
                        std::copy(cut, cut + 4, a.cut_exterior);
                        a.brightness = grey;
                        a.level_cut = (seed % 3) == 0;
                        auto img =
                            Mosaic(seed % 2 ? Policy::FixedSize : Policy::WholeImage, s.w, s.h, pixels, 100, 900);
                        const std::string what = std::to_string(s.w) + "x" + std::to_string(s.h) + " cfa " +
                                                 std::to_string(cfa) + " dir " + std::to_string(dir) + " cut " +
                                                 Csv(cut, 4) + (grey ? " grey" : " colour") +
                                                 (a.level_cut ? " level cut" : "");
                        // ASSERT rather than EXPECT: a refused development leaves the mosaic at
                        // its old size, and the checks and the comparison that follow would mean
                        // nothing.
                        ASSERT_EQ(img->Do(a, 0), 1) << what;
                        EXPECT_EQ(img->GetWidth(), s.w - cut[0] - cut[2]) << what;
                        EXPECT_EQ(img->GetHeight(), s.h - cut[1] - cut[3]) << what;
                        EXPECT_EQ(img->GetPlanes(), grey ? 1 : 3) << what;
                        // Do works in place on an image that dies with this iteration, so its
                        // pixels are read now. The model gets the untouched input mosaic, not the
                        // developed one.
                        runs.push_back({what, oracle.Add(pixels, s.w, s.h, ModelArgs(a, 100, 900)), Read(*img), 1000});
                    }
    // With a range of 1000 this allows an absolute error of 0.001 per pixel.
    CheckAll(oracle, runs, 1e-6);
}

// The steps before and after the bands: minima, 12-to-16-bit widening (with
// and without the dynamic range), gains with the knee and correction curves
// (with and without the level cut), the post gamma.
TEST(HoneycombDevelop, ToneStepsMatchTheNumpyModel) {
    // One row of switches for the steps around the bands. Here cut means the level cut; the
    // exterior cut is 8 on each side for all rows. The initialisers are positional, so a new
    // member must be added to every row in the same place.
    struct Tone {
        const char* what;
        int bits12, dynamic, submin, gain, knee, correction, cut, post;
        double pre, post_gamma;
    };
    const Tone tones[] = {
        {"minima", 0, 0, 1, 0, 0, 0, 0, 0, 1.0, 1.0},
        {"gains", 0, 0, 0, 1, 0, 0, 0, 0, 1.0, 1.0},
        {"gains cut", 0, 0, 0, 1, 0, 0, 1, 0, 1.0, 1.0},
        {"knee", 0, 0, 0, 1, 1, 0, 0, 0, 1.0, 1.0},
        {"knee cut correction", 0, 0, 0, 1, 1, 1, 1, 0, 1.78, 1.0},
        {"knee correction", 0, 0, 0, 1, 1, 1, 0, 0, 1.78, 1.0},
        {"dynamic", 0, 1, 1, 1, 1, 0, 1, 0, 1.0, 1.0},
        {"12 bits", 1, 0, 0, 0, 0, 0, 0, 0, 1.0, 1.0},
        {"12 bits dynamic cut", 1, 1, 0, 1, 0, 0, 1, 0, 1.0, 1.0},
        {"12 bits gamma", 1, 0, 1, 1, 1, 1, 0, 1, 1.5, 2.2},
        {"post gamma", 0, 0, 0, 0, 0, 0, 0, 1, 1.0, 2.2},
        {"post gamma grey", 0, 0, 0, 1, 0, 0, 1, 1, 1.0, 0.6},
    };
    HoneycombOracle oracle;
    std::vector<Case> runs;
    // The argument block stores a pointer to this array, so it has to outlive both the development
    // and the call of ModelArgs.
    double gains[8] = {1.9, 1.0, 1.4, 1.05, 1.6, 0.95, 2.1, 1.1};
    int seed = 100;
    for (const Tone& t : tones)
        for (int cfa : {11, 14}) {
            const int w = 36, h = 34;
            // 4095 is 2^12 - 1, the largest 12-bit value. The samples are held as floats either
            // way; just their span changes.
            const float top = t.bits12 ? 4095.f : 1000.f;
            const auto pixels = Samples(zyltest::RandomPlane(std::size_t(w) * h, ++seed, 0, top), w, h);
            tagHoneyCombStruct a;
            a.cfa = HoneycombCFA(cfa);
            for (auto& m : a.cut_exterior) m = 8;
            // The two types are set as a pair because either one alone is refused, as
            // RefusalsChangeNothing checks.
            if (t.bits12) a.bits = SourceTypeInt12, a.color_bits = SourceTypeInt16;
            a.dynamic_range = t.dynamic;
            a.subtract_min = t.submin;
            // Minima 10, 17, 24 up to 59, all different, so a minimum applied at the wrong colour
            // index shows up as a difference of at least 7.
            for (int i = 0; i < 8; ++i) a.cfa_min[i] = float(10 + 7 * i);
            a.gain_correction = t.gain;
            // The pointer follows the switch: gain correction without an array is refused, and a
            // null pointer keeps the gains out of the model's arguments.
            a.cfa_gain = t.gain ? gains : nullptr;
            a.manufacturer_curve = t.knee, a.correction_curve = t.correction, a.pre_gamma = t.pre;
            a.level_cut = t.cut;
            a.use_post_gamma = t.post, a.post_gamma = t.post_gamma;
            // The row's name decides the output: a name containing "grey" develops to brightness,
            // so renaming a row can change what it tests.
            a.brightness = std::string(t.what).find("grey") != std::string::npos;
            auto img = Mosaic(Policy::PerPlane, w, h, pixels, 50, 950);
            const std::string what = std::string(t.what) + " cfa " + std::to_string(cfa);
            ASSERT_EQ(img->Do(a, 0), 1) << what;
            // Cases widened to 16 bits are measured against 65535, where the tolerance of 2e-6
            // allows about 0.13; the others are measured against 1000 and may differ by 0.002.
            runs.push_back(
                {what, oracle.Add(pixels, w, h, ModelArgs(a, 50, 950)), Read(*img), t.bits12 ? 65535 : 1000});
        }
    CheckAll(oracle, runs, 2e-6);
}

// Every weight set adds up to 1: a mosaic of one value develops to that
// value everywhere the callers' cut of 8 leaves, in every direction and
// output; the level cut clamps it to the range.
TEST(HoneycombDevelop, UniformMosaicStaysUniform) {
    for (int cfa = 11; cfa <= 14; ++cfa)
        for (int dir = 1; dir <= 3; ++dir)
            for (int grey = 0; grey < 2; ++grey) {
                // The cut of 8 on each side leaves 32 x 24 result pixels per plane.
                const int w = 48, h = 40;
                auto img = Mosaic(Policy::FixedSize, w, h, Samples(std::vector<float>(w * h, 321.f), w, h), 0, 1000);
                tagHoneyCombStruct a;
                a.cfa = HoneycombCFA(cfa), a.direction = eHONEYCOMB_DIRECT(dir), a.brightness = grey;
                for (auto& m : a.cut_exterior) m = 8;
                ASSERT_EQ(img->Do(a, 0), 1);
                // The tolerance is a relative 1e-5 of the value, 0.00321, enough for the rounding
                // of weights that add up to 1 in float arithmetic but not for a wrong weight.
                for (float v : Read(*img)) ASSERT_NEAR(v, 321.f, 321e-5) << cfa << " " << dir << " " << grey;
            }
    // Clamped into [0, 200] by the level cut; the brightness is not clamped.
    for (int grey = 0; grey < 2; ++grey) {
        // The range ends at 200, below the mosaic's 321, so a clamped pixel reads 200 and an
        // unclamped one still reads 321. The 1600 values are 40 x 40.
        auto img = Mosaic(Policy::PerPlane, 40, 40, Samples(std::vector<float>(1600, 321.f), 40, 40), 0, 200);
        tagHoneyCombStruct a;
        a.level_cut = 1, a.brightness = grey;
        for (auto& m : a.cut_exterior) m = 8;
        ASSERT_EQ(img->Do(a, 0), 1);
        for (float v : Read(*img)) ASSERT_NEAR(v, grey ? 321.f : 200.f, 1e-2) << grey;
    }
}

// BOTH lies between the two single directions (the mean of their
// luminance and of their colour planes, so each result pixel is their mean
// up to the green step's linear mix).
TEST(HoneycombDevelop, BothIsTheMeanOfTheDirectionsInBrightness) {
    const int w = 40, h = 36;
    const auto pixels = Samples(zyltest::RandomPlane(std::size_t(w) * h, 77, 0, 1000), w, h);
    // Indexed by the direction's number, 1 to 3, so entry 0 stays empty; entry 3 is BOTH. The same
    // mosaic and cut give all three results the same size, which the pixel-by-pixel comparison
    // needs.
    std::vector<float> out[4];
    for (int dir = 1; dir <= 3; ++dir) {
        auto img = Mosaic(Policy::PerPlane, w, h, pixels, 0, 1000);
        tagHoneyCombStruct a;
        a.direction = eHONEYCOMB_DIRECT(dir), a.brightness = 1;
        for (auto& m : a.cut_exterior) m = 8;
        ASSERT_EQ(img->Do(a, 0), 1);
        out[dir] = Read(*img);
    }
    for (std::size_t i = 0; i < out[3].size(); ++i)
        ASSERT_NEAR(out[3][i], (double(out[1][i]) + double(out[2][i])) / 2.0, 1e-3) << i;
}

// The first result line: bands start at N = 4 floor(top / 4) + r0, so the
// codes beginning with green (r0 = 1) deliver image line top + 1 first when
// top is a multiple of 4. Shown on a mosaic whose lines differ by value.
TEST(HoneycombDevelop, GreenFirstCodesStartOneLineLower) {
    // With top = 8 the bands start at 4 * 2 + 0 = 8 or at 4 * 2 + 1 = 9. On a ramp of 100 per line
    // the first result line is then near 800 or near 900.
    const int w = 40, h = 36;
    std::vector<float> ramp(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) ramp[std::size_t(y) * w + x] = float(100 * y);
    float first[2];
    for (int i = 0; i < 2; ++i) {
        // The levels enclose the ramp, whose last line is 35 * 100 = 3500.
        auto img = Mosaic(Policy::PerPlane, w, h, Samples(ramp, w, h), 0, 4000);
        tagHoneyCombStruct a;
        a.cfa = i ? HoneycombCFA::GBGR : HoneycombCFA::BGRG, a.brightness = 1;
        for (auto& m : a.cut_exterior) m = 8;
        ASSERT_EQ(img->Do(a, 0), 1);
        // Column 10 of the first result line is image column 18 after the cut of 8, well away from
        // the sides.
        first[i] = img->GetPixelGrayRaw(10, 0, 0);
    }
    // The luminance follows the ramp (up to the weights' small offset).
    EXPECT_NEAR(first[0], 800.f, 20.f);
    // The weights' offset is nearly the same in both results and cancels in the difference, so the
    // one-line shift can be checked to 1 where the value itself needs 20.
    EXPECT_NEAR(first[1] - first[0], 100.f, 1.f);
}

// The record: keys in the table's order with their conditions, parsable.
TEST(HoneycombDevelop, HistoryKeys) {
    const int w = 32, h = 32;
    const auto pixels = Samples(zyltest::RandomPlane(std::size_t(w) * h, 5, 0, 1000), w, h);
    double gains[8] = {1.5, 1, 1.25, 1, 2, 1, 1.5, 1};
    // params is the expected text between the source image's name and the closing bracket. The
    // block is copied with its gain pointer, not the gains, so the gains array must live until the
    // last row has run.
    struct Row {
        const char* what;
        tagHoneyCombStruct a;
        const char* params;
    };
    std::vector<Row> rows;
    tagHoneyCombStruct a;
    // Shows the keys that are written even for an untouched block; the other keys appear when
    // their setting is in use.
    rows.push_back({"defaults", a,
                    "cfa=lumivex.CFAPattern.HC_BGRG, dynamic_range=False, gain_correction=False, "
                    "manufacturer_curve=False, correction_curve=False, direction=lumivex.HoneycombDirection.BOTH"});
    // Back to the defaults, so nothing of the previous row leaks into the next expected text.
    a = {};
    a.cfa = HoneycombCFA::GRGB;
    a.bits = SourceTypeInt12, a.color_bits = SourceTypeInt16;
    for (auto& m : a.cut_exterior) m = 8;
    a.brightness = 1, a.dynamic_range = 1, a.direction = HONEYCOMB_DIRECT_HORZONTAL;
    a.subtract_min = 1;
    for (int i = 0; i < 8; ++i) a.cfa_min[i] = float(i) * 0.5f;
    a.gain_correction = 1, a.manufacturer_curve = 1, a.cfa_gain = gains, a.correction_curve = 1;
    a.pre_gamma = 1.78, a.level_cut = 1, a.use_post_gamma = 1, a.post_gamma = 2.2;
    rows.push_back({"everything", a,
                    "cfa=lumivex.CFAPattern.HC_GRGB, bits=lumivex.SourceType.INT12, "
                    "color_bits=lumivex.SourceType.INT16, cut_exterior=[8, 8, 8, 8], brightness=True, "
                    "dynamic_range=True, gain_correction=True, manufacturer_curve=True, correction_curve=True, "
                    "pre_gamma=1.78, cfa_gain=[1.5, 1.0, 1.25, 1.0, 2.0, 1.0, 1.5, 1.0], post_gamma=2.2, "
                    "level_cut=True, subtract_min=True, cfa_min=[0.0, 0.5, 1.0, 1.5, 2.0, 2.5, 3.0, 3.5], "
                    "direction=lumivex.HoneycombDirection.HORIZONTAL"});
    a = {};
    // A post gamma of 1 changes nothing and gets no key although its switch is on, whereas the
    // minima are written out even when all eight are zero, because subtract_min alone decides.
    a.use_post_gamma = 1, a.post_gamma = 1.0, a.subtract_min = 1, a.direction = HONEYCOMB_DIRECT_VERTICAL;
    rows.push_back({"gamma 1, zero minima", a,
                    "cfa=lumivex.CFAPattern.HC_BGRG, dynamic_range=False, gain_correction=False, "
                    "manufacturer_curve=False, correction_curve=False, subtract_min=True, "
                    "cfa_min=[0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 0.0], "
                    "direction=lumivex.HoneycombDirection.VERTICAL"});
    std::vector<std::string> all;
    for (const Row& r : rows) {
        auto src = Mosaic(Policy::FixedSize, w, h, pixels, 0, 1000);
        CImgHoneyCombToRgb dst;
        // This form takes a separate source: dst receives the result and src stays as img1, which
        // is why the recorded call assigns img2.
        ASSERT_EQ(dst.Do(r.a, src.get(), 0), 1) << r.what;
        const auto lines = lumivex::history_script_lines(dst.HistoryNode());
        ASSERT_FALSE(lines.empty()) << r.what;
        // The last line is the step under test; the lines before it belong to the source's own
        // history. The comparison is exact, so key order and number format count too.
        EXPECT_EQ(lines.back(), std::string("img2 = lumivex.processing.honeycomb_to_rgb(img1, ") + r.params + ")")
            << r.what;
        all.insert(all.end(), lines.begin(), lines.end());
    }
    // A refused development after the copy still records the step.
    auto src = Mosaic(Policy::FixedSize, w, h, pixels, 0, 1000);
    tagHoneyCombStruct bad;
    bad.direction = HONEYCOMB_DIRECT_DEFAULT;
    CImgHoneyCombToRgb dst;
    // Unlike the in-place form, where a refusal leaves the history as it was, the destination here
    // already carries the copy and its record when the direction is rejected.
    EXPECT_EQ(dst.Do(bad, src.get(), 0), 0);
    const auto lines = lumivex::history_script_lines(dst.HistoryNode());
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("direction=lumivex.HoneycombDirection.DEFAULT"), std::string::npos) << lines.back();
    const auto dir = lumivex::test::MakeTempDir("honeycomb-py");
    {
        // The inner block closes the stream, so the lines are on disk before the child process
        // reads them.
        std::ofstream out(dir / "lines.txt");
        for (const auto& s : all) out << s << "\n";
    }
    // ast.parse checks syntax without running anything, so the module need not be importable.
    // Parsing line by line also proves that each line is a statement of its own. With -c the file
    // path arrives as sys.argv[1].
    EXPECT_EQ(lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                       (dir / "lines.txt").string()})
                  .exit_code,
              0);
}

// Refused blocks leave the image, its planes and its history as they were.
TEST(HoneycombDevelop, RefusalsChangeNothing) {
    struct Refusal {
        const char* name;
        int w, h;
        tagHoneyCombStruct a;
    };
    std::vector<Refusal> refusals;
    // Each case starts from a default block and lets f spoil it, so a refusal can be traced to the
    // settings named in that case.
    auto add = [&](const char* name, int w, int h, auto f) {
        tagHoneyCombStruct a;
        f(a);
        refusals.push_back({name, w, h, a});
    };
    add("direction 0", 32, 32, [](auto& a) { a.direction = HONEYCOMB_DIRECT_DEFAULT; });
    add("direction 4", 32, 32, [](auto& a) { a.direction = eHONEYCOMB_DIRECT(4); });
    add("12 bits to float", 32, 32, [](auto& a) { a.bits = SourceTypeInt12; });
    add("float to 16 bits", 32, 32, [](auto& a) { a.color_bits = SourceTypeInt16; });
    // With a minimum of 5 switched on, checking the code after the subtraction could leave altered
    // pixels, which the comparison below would catch.
    add("Bayer code", 32, 32, [](auto& a) {
        a.cfa = HoneycombCFA(1);
        a.subtract_min = 1;
        a.cfa_min[0] = 5;
    });
    add("code 15", 32, 32, [](auto& a) { a.cfa = HoneycombCFA(15); });
    add("9 wide", 9, 32, [](auto&) {});
    add("9 tall", 32, 9, [](auto&) {});
    add("negative cut", 32, 32, [](auto& a) { a.cut_exterior[2] = -1; });
    // 16 + 16 takes all 32 columns, the smallest symmetric cut that leaves none.
    add("cut leaves nothing", 32, 32, [](auto& a) { a.cut_exterior[0] = a.cut_exterior[2] = 16; });
    // The cut leaves 12 - 8 = 4 lines, so the remaining size is still positive; the refusal comes
    // from the bands, none of which fits there.
    add("no band", 32, 12, [](auto& a) { a.cut_exterior[1] = 8, a.cut_exterior[3] = 0; });
    add("gains without gains", 32, 32, [](auto& a) { a.gain_correction = 1; });
    for (const Refusal& f : refusals) {
        auto img = Mosaic(Policy::PerPlane, f.w, f.h, zyltest::RandomPlane(std::size_t(f.w) * f.h, 4), 0, 1000);
        const auto before = Read(*img);
        // Taken before the call, so a record added by a refused development makes the last
        // comparison fail.
        const auto head = img->HistoryNode();
        EXPECT_EQ(img->Do(f.a, 0), 0) << f.name;
        EXPECT_EQ(Read(*img), before) << f.name;
        EXPECT_EQ(img->GetPlanes(), 1) << f.name;
        EXPECT_EQ(img->GetWidth(), f.w) << f.name;
        EXPECT_TRUE(img->IsHoneyCombImage()) << f.name;
        EXPECT_EQ(img->HistoryNode(), head) << f.name;
    }
}

// Constant groups have their value as mode and no spread below it, so each
// group's floor is its value: the minima land at the group's indexes, and
// the log lines read byte for byte.
TEST(HoneycombMinimum, PerColourGroupsLandAtTheirIndexes) {
    // green, first and second list the colour indexes of the three groups; a and b are the letters
    // the log uses for first and second, in the order in which it reports them after green.
    struct Expect {
        HoneycombCFA cfa;
        int green[4];
        int first[2], second[2];
        const char *a, *b;
    };
    const Expect cases[] = {
        {HoneycombCFA::BGRG, {1, 3, 5, 7}, {0, 6}, {2, 4}, "B", "R"},
        {HoneycombCFA::RGBG, {1, 3, 5, 7}, {0, 6}, {2, 4}, "R", "B"},
        {HoneycombCFA::GBGR, {0, 2, 4, 6}, {1, 7}, {3, 5}, "B", "R"},
        {HoneycombCFA::GRGB, {0, 2, 4, 6}, {1, 7}, {3, 5}, "R", "B"},
    };
    const int w = 42, h = 38;
    for (const Expect& c : cases) {
        // Values by index: green 300, first group 200, second group 100.
        float value[8];
        // The three lists of a case together cover 0 to 7, so these loops set every entry of
        // value.
        for (int k : c.green) value[k] = 300.f;
        for (int k : c.first) value[k] = 200.f;
        for (int k : c.second) value[k] = 100.f;
        std::vector<float> v(std::size_t(w) * h, 0.f);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                if (((x + y) & 1) == 0) continue;
                // The first sample is in column 1 on even lines and column 0 on odd ones. At (3,
                // 2), 3 - 1 = 2 is not a multiple of 4, giving index 4 + 2 = 6; at (5, 2) the
                // offset is 4, giving index 2.
                const int first = (y & 1) ? 0 : 1;
                v[std::size_t(y) * w + x] = value[(x - first) % 4 == 0 ? y % 4 : 4 + y % 4];
            }
        auto img = Mosaic(Policy::FixedSize, w, h, v, 0, 1000);
        float mins[8];
        std::vector<std::string> log;
        // BY_WHITE_BALANCE is resolved by the argument after the code: 0 leads to the minimum per
        // colour, 1 to the common one, as the next test shows. A return of 1 means that there are
        // minima to subtract.
        EXPECT_EQ(img->GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE, c.cfa, 0, 2.6, mins, &log), 1);
        for (int k = 0; k < 8; ++k) EXPECT_FLOAT_EQ(mins[k], value[k]) << int(c.cfa) << " index " << k;
        const std::vector<std::string> want = {
            "最小値減算方法は\"" +
                CImgRawToRgbBase::GetStringSubMinCountMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE) +
                "\"が選択されたので、\"" +
                CImgRawToRgbBase::GetStringSubMinCountMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD::PER_COLOR) +
                "\"に決定しました。",
            "最小値(G)：300.000000(画像／最小値：300.000000, 最頻値以下2.6σ：300.000000)",
            std::string("最小値(") + c.a + ")：200.000000(画像／最小値：200.000000, 最頻値以下2.6σ：200.000000)",
            std::string("最小値(") + c.b + ")：100.000000(画像／最小値：100.000000, 最頻値以下2.6σ：100.000000)",
        };
        EXPECT_EQ(log, want) << int(c.cfa);
    }
}

// The common floor, the methods that subtract nothing, and an image that is
// not flagged honeycomb.
TEST(HoneycombMinimum, CommonNoneAndRefusals) {
    const int w = 40, h = 40;
    std::vector<float> v(std::size_t(w) * h, 0.f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) & 1) v[std::size_t(y) * w + x] = float(50 + (x * 7 + y * 3) % 5);
    // The samples take the values 50 to 54 and the empty positions hold 0.
    auto img = Mosaic(Policy::PerPlane, w, h, v, 0, 1000);
    float mins[8];
    std::vector<std::string> log;
    using M = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    // The common method logs its decision and a single minimum, hence two lines, and repeats that
    // minimum at all eight indexes.
    EXPECT_EQ(img->GetSubMinCount(M::BY_WHITE_BALANCE, HoneycombCFA::BGRG, 1, 2.6, mins, &log), 1);
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].find("最小値減算方法は\""), 0u);
    EXPECT_EQ(log[1].rfind("最小値：", 0), 0u) << log[1];
    for (int k = 1; k < 8; ++k) EXPECT_EQ(mins[k], mins[0]);
    EXPECT_GE(mins[0], 0.f);
    log.clear();
    // The log is cleared before each call, so the expected counts and positions refer to that call
    // alone.
    EXPECT_EQ(img->GetSubMinCount(M::NONE, HoneycombCFA::BGRG, 0, 2.6, mins, &log), 0);
    EXPECT_EQ(log.size(), 1u);
    log.clear();
    EXPECT_EQ(img->GetSubMinCount(M(9), HoneycombCFA::BGRG, 0, 2.6, mins, &log), 0);
    EXPECT_EQ(log.back(), "最小値の計算方法が不正のため最小値減算処理をオフにします。");
    log.clear();
    // An unknown code does not switch the subtraction off, as an unknown method does; it falls
    // back to the common minimum and still returns 1.
    EXPECT_EQ(img->GetSubMinCount(M::PER_COLOR, HoneycombCFA(3), 0, 2.6, mins, &log), 1);
    EXPECT_EQ(log[1], "CFAパターン(3)が正しくないため最小値減算方法を\"色別\"から\"共通\"に変更しました。");
    img->SetHoneyCombImage(false);
    log.clear();
    // A nonzero marker: without it the last check could not tell a cleared array from one that was
    // never written.
    mins[0] = 9.f;
    EXPECT_EQ(img->GetSubMinCount(M::PER_COLOR, HoneycombCFA::BGRG, 0, 2.6, mins, &log), 0);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(mins[0], 0.f);
}

// The samples' extremes skip the positions without a sample, and of a
// "finepixs2pro" frame its border; gains are max(median) / median, 1 where
// the median after the minimum is below 1.
TEST(HoneycombMinimum, SampleExtremesAndAutomaticGains) {
    const int w = 120, h = 80;
    // A value below all samples, so a scan that included the empty positions would report -5 as
    // the minimum instead of 200.
    std::vector<float> v(std::size_t(w) * h, -5.f);  // the places between samples
    const float level[8] = {400, 200, 800, 200, 800, 200, 400, 200.5f};
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if ((x + y) & 1) {
                const int first = (y & 1) ? 0 : 1;
                v[std::size_t(y) * w + x] = level[(x - first) % 4 == 0 ? y % 4 : 4 + y % 4];
            }
    // This sample has colour index 0, where it is one of 600, so the median stays 400 and the
    // gains are unaffected while the maximum becomes 5000.
    v[1] = 5000.f;  // line 0, column 1: a sample on the border
    auto img = Mosaic(Policy::FixedSize, w, h, v, 0, 1000);
    double gains[8];
    const float mins[8] = {0, 0, 0, 0, 0, 0, 0, 200};
    ASSERT_EQ(img->GetWBGainAuto(HoneycombCFA::BGRG, mins, gains), 1);
    // After the minima the medians are 400, 200, 800, 200, 800, 200, 400 and 0.5. The largest is
    // 800, so 800 / 400 = 2 and 800 / 200 = 4; the last would give 1600 but is below 1 and gets
    // gain 1.
    const double want[8] = {2, 4, 1, 4, 1, 4, 2, 1};
    for (int k = 0; k < 8; ++k) EXPECT_NEAR(gains[k], want[k], 1e-9) << k;
    double lo = 0, hi = 0;
    CImgHoneyCombToRgb::GetMinMax(img.get(), 0, &lo, &hi);
    EXPECT_EQ(lo, 200.0);
    EXPECT_EQ(hi, 5000.0);
    img->GetHeader()->SetCameraModel("FinePixS2Pro");
    CImgHoneyCombToRgb::GetMinMax(img.get(), 0, &lo, &hi);
    EXPECT_EQ(hi, 5000.0) << "the model as stored: the case counts";
    // The lower-case name is found inside a longer model string, and the border sample of 5000
    // drops out, leaving 800 as the maximum.
    img->GetHeader()->SetCameraModel("fujifilm finepixs2pro");
    CImgHoneyCombToRgb::GetMinMax(img.get(), 0, &lo, &hi);
    EXPECT_EQ(hi, 800.0);

    EXPECT_EQ(img->GetWBGainAuto(HoneycombCFA::BGRG, nullptr, nullptr), 0);
}
