// Digital development, star sharpening, star enhancement and the basic
// fixed-neighbourhood filters: the preparation's worked values, the passes
// and the sharpening against float32 numpy models (special_oracle.py) on
// both kinds of pixel store, whole and partial rectangles, one and fifteen
// threads; the pipelines against the models away from the borders; the
// starry mask's rings and the nebula smoother against their own models;
// the enhancement's record, weight 0, mask display and stores; the basic
// filters' edge rules on images of one to seven pixels.
#include "ConvTestSupport.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgRotational.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorsys/QorSys.h"

#include "qorcim/EnumManager.h"
#include "qorcim/HistoryScriptLines.h"

#include <functional>
#include <limits>
#include <random>

#ifndef LUMIVEX_SPECIAL_ORACLE
#define LUMIVEX_SPECIAL_ORACLE ""
#endif

using convtest::ContextFor;
using convtest::J;
using convtest::Mismatch;
using levelstest::MakeImage;
using levelstest::Policy;
using zyltest::Read;

namespace {

// Collects cases and hands them to the Python model in one batch. Add and File write pixel data to
// a temporary directory straight away but keep the case lines in memory; Run writes those lines
// and starts the model; Expected and Tolerance read what it left behind. So the order is Add for
// every case, one Run, then the reads. Starting one child process per test instead of one per case
// keeps a table of dozens of runs cheap.
class SpecialOracle {
public:
    using Levels = std::vector<std::pair<double, double>>;
    SpecialOracle() : dir_(lumivex::test::MakeTempDir("special")) {}
    // Stores the floats as raw bytes in the machine's own order, without a header, so the reader
    // has to know the shape from the case line. The stream is a temporary that closes at the end
    // of its statement, which means the file is complete before the name is returned. The name is
    // relative to the directory the model receives as its argument.
    std::string File(const std::vector<float>& v) {
        const std::string name = "f" + std::to_string(files_++) + ".bin";
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
        return name;
    }
    // Describes one run as a single line of JSON and returns the id under which the model's answer
    // is later read. The caller keeps that id next to the pixels it computed. Input and initial
    // pixels both go along, since the model needs the initial ones to predict what stays outside
    // the rectangle.
    int Add(const std::string& op, int w, int h, int planes, const std::vector<float>& in,
            const std::vector<float>& init, const CRect& r, const std::vector<std::pair<double, double>>& levels,
            const std::string& params) {
        const int id = cases_++;
        std::ostringstream s;
        // File is called twice inside this expression. The names it returns are embedded in the
        // line itself, so it makes no difference which of the two files gets the lower number.
        s << "{\"id\":" << id << ",\"op\":\"" << op << "\",\"w\":" << w << ",\"h\":" << h << ",\"planes\":" << planes
          << ",\"in\":\"" << File(in) << "\",\"init\":\"" << File(init) << "\",\"rect\":[" << r.left << "," << r.top
          << "," << r.right << "," << r.bottom << "],\"levels\":[";
        // The comma goes before each pair but the first, so one pair gives [[a,b]] and no pairs
        // give []. Callers pass one pair per source plane, except the one-plane helper tests,
        // which pass a dummy (0, 1).
        for (std::size_t i = 0; i < levels.size(); ++i)
            s << (i ? "," : "") << "[" << J(levels[i].first) << "," << J(levels[i].second) << "]";
        // The parameters are spliced in as they are, so the caller must pass a complete JSON
        // object with its own braces. The newline ends the record, therefore a parameter string
        // must not contain one.
        s << "],\"params\":" << params << "}\n";
        text_ += s.str();
        return id;
    }
    // Rewrites cases.txt from the whole text collected so far and waits for the child to end. A
    // non-zero exit code is reported together with the child's output, so a Python traceback
    // appears in the test log, and the false result lets Verify stop before it looks for result
    // files.
    bool Run() {
        std::ofstream(dir_ / "cases.txt") << text_;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SPECIAL_ORACLE, dir_.string()});
        if (r.exit_code != 0) ADD_FAILURE() << "special_oracle.py failed: " << r.out;
        return r.exit_code == 0;
    }
    // Reads the pixels the model wrote for this id. Valid after Run has succeeded; the file is
    // read again on each call and nothing is cached.
    std::vector<float> Expected(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".out"));
    }
    // The tolerances come from the model too, in a file next to the result. That lets each
    // operation state how far its float32 arithmetic may drift, instead of one limit for the whole
    // test program.
    std::vector<float> Tolerance(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".tol"));
    }

private:
    std::filesystem::path dir_;
    std::string text_;
    // Two separate counters, because files outnumber cases: Add writes two files per case, and the
    // star separation and development work image tests call File for a third.
    int files_ = 0, cases_ = 0;
};

// What was computed and which model case it belongs to. The pixels are copied here because the
// images are gone by the time the model runs, and the text is the label printed when a comparison
// fails.
struct CaseRun {
    std::string what;
    int id;
    std::vector<float> got;
};

// Runs the model once and then compares the collected results. The assertion returns from this
// function alone, so a test that has further checks after Verify still performs them. The
// comparison uses EXPECT, so one bad case doesn't hide the others. Mismatch returns an empty
// string on agreement and otherwise text that ends up in the failure message.
void Verify(SpecialOracle& oracle, const std::vector<CaseRun>& runs) {
    ASSERT_TRUE(oracle.Run());
    for (const CaseRun& r : runs)
        EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

// A sky near 1000 with stars (bright Gaussian spots), hot pixels and ties.
std::vector<float> Sky(int w, int h, int planes, unsigned seed) {
    // A fixed seed per case makes a failing picture repeatable. The distributions may give other
    // numbers with another standard library, which does no harm: the filter and the model both get
    // the pixels generated here, and no expected value is stored for them.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(1000.f, 30.f);
    // The integer ranges include both ends, so star centres can fall on the first and last row or
    // column. That puts strong gradients where the filters have to apply their edge rules.
    std::uniform_int_distribution<int> pick(0, 99), px(0, w - 1), py(0, h - 1);
    std::vector<float> v(std::size_t(w) * h * planes);
    // Planes lie one after the other, each row by row, so a sample is at (p * h + y) * w + x. The
    // tests below use the same formula when they index the source vector directly.
    for (int p = 0; p < planes; ++p) {
        float* plane = v.data() + std::size_t(p) * w * h;
        for (int i = 0; i < w * h; ++i) {
            // Out of a hundred draws, 0 to 2 give a hot pixel of 3000 and 3 to 5 give exactly
            // 1000, the equal values that test how the rank filters treat ties. The rest is noise,
            // raised by 20 per plane, so the averages near 1000, 1020 and 1040 show when a filter
            // reads the wrong plane.
            const int k = pick(rng);
            plane[i] = k < 3 ? 3000.0f : k < 6 ? 1000.0f : noise(rng) + 20.0f * p;
        }
        // Four stars per plane, placed independently in each plane and added to what is there. A
        // star adds 4000 at its centre, 4000 * exp(-1), about 1472, two pixels away and about 73
        // four pixels away. Overlapping stars add up, so peaks can rise well above 7000.
        for (int s = 0; s < 4; ++s) {
            const int cx = px(rng), cy = py(rng);
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x)
                    plane[y * w + x] += 4000.0f * std::exp(-float((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 4.0f);
        }
    }
    return v;
}

// The value -7 lies far below anything Sky produces in practice, so a pixel that was not written
// is recognisable. The model gets the same fill and has to reproduce it outside the rectangle.
std::vector<float> Init(std::size_t n) { return std::vector<float>(n, -7.0f); }

// Formats numbers as a JSON array. The default of three reads three elements whatever the image's
// plane count, so the arrays passed for grey images must also hold three; the tests zero the
// unused entries or set them in their tables. Integers pass through double on the way.
template <class T>
std::string JArr(const T* v, int n = 3) {
    std::string s = "[";
    for (int i = 0; i < n; ++i) s += (i ? "," : "") + J(double(v[i]));
    return s + "]";
}

// Runs `apply` on a fresh destination with 15 and with 1 thread; both must
// give the same bits. Returns the pixels.
template <class Image, class Apply>
std::vector<float> RunBoth(Policy policy, int w, int h, int planes, double lo, double hi, Apply apply,
                           const std::string& what) {
    // The thread limit outlives this call, so the old value is kept and put back below. Without
    // that, the tests that follow would run with the limit of 1 left by the second round.
    const int saved = CParallel::GetMaxThreads();
    std::vector<float> result[2];
    for (int k = 0; k < 2; ++k) {
        // Fifteen threads come first, one thread second. Each round gets a new destination, so
        // pixels left by the first can't stand in for pixels the second failed to write. Because
        // `apply` runs twice, whatever it stores in captured variables is from the one-thread
        // round, while the returned pixels are those of the fifteen-thread round.
        CParallel::SetMaxThreads(k == 0 ? 15 : 1);
        auto d = MakeImage<Image>(policy, w, h, planes, Init(std::size_t(w) * h * planes), lo, hi);
        apply(*d);
        result[k] = Read(*d);
    }
    CParallel::SetMaxThreads(saved);
    // Comparing bit patterns is stricter than comparing floats: it tells -0 from 0 and lets equal
    // NaN patterns match. A filter passes only if splitting the rows among threads changes neither
    // the order nor the precision of its sums.
    EXPECT_EQ(zyltest::Bits(result[1]), zyltest::Bits(result[0])) << what << ": 1 and 15 threads differ";
    return result[0];
}

// ---------------------------------------------------------------------------
// Digital development: preparation

TEST(DigitalDevelopPrep, CurveRadiusAndWorkedRanges) {
    // The second argument is the exponent itself: 1000 * (250 / 1000) ^ 0.5 = 500. A value under
    // the minimum would mean a root of a negative number, so it has to come back unchanged, as -5
    // does in the next check.
    EXPECT_FLOAT_EQ(CImgFilterSpecial::DigitalDvlpGamma(250.f, 0.5f, 0.f, 1000.f), 500.f);
    EXPECT_EQ(CImgFilterSpecial::DigitalDvlpGamma(-5.f, 0.5f, 0.f, 1000.f), -5.f);
    // Small, negative and NaN inputs all have to end at 1. The NaN row matters because converting
    // NaN to int is undefined in C++, so the helper must settle that case before it converts.
    const std::pair<double, int> radii[] = {{0.4, 1}, {1.9, 2}, {2.5, 4}, {-3, 1}, {std::nan(""), 1}};
    for (const auto& [e, n] : radii) EXPECT_EQ(CImgFilterSpecial::GetDigitalDvlp_Mean_nR(e), n) << e;

    // Source plane 0 from 5 to 95 (and 50 to 1000 for the grey rows).
    struct Row {
        int planes, levelType;
        float min[3], max[3], range[3];
    };
    // For three planes, the later rows scale plane 0's extremes to the other planes' levels. Plane
    // 0 runs from 5 to 95 on levels 0 to 100, the fractions 0.05 and 0.95. On plane 1, from 10
    // over 200, these give 10 + 10 = 20 and 10 + 190 = 200; on plane 2, from 20 over 50, they give
    // 22.5 and 67.5. Types 0 and 3 keep the level minimum and take the maximum from the pixels.
    // The range is maximum less minimum.
    const Row rows[] = {
        {1, 0, {0, 0, 0}, {1000, 0, 0}, {1000, 0, 0}},
        {1, 1, {50, 0, 0}, {1000, 0, 0}, {950, 0, 0}},
        {1, 2, {50, 0, 0}, {4000, 0, 0}, {3950, 0, 0}},
        {3, 1, {5, 20, 22.5f}, {95, 200, 67.5f}, {90, 180, 45}},
        {3, 0, {0, 10, 20}, {95, 200, 67.5f}, {95, 190, 47.5f}},
        {3, 3, {0, 10, 20}, {95, 200, 67.5f}, {95, 190, 47.5f}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.planes << " planes, level type " << r.levelType);
        const int n = 9 * 9;
        // The fill is constant and the next line sets the extremes in plane 0 alone. Planes 1 and
        // 2 stay at 50 throughout, so a range measured on their own pixels would be empty and
        // couldn't match the expected rows.
        std::vector<float> v(std::size_t(n) * r.planes, r.planes == 1 ? 500.0f : 50.0f);
        v[0] = r.planes == 1 ? 50.0f : 5.0f, v[1] = r.planes == 1 ? 1000.0f : 95.0f;
        auto src = MakeImage(Policy::WholeImage, 9, 9, r.planes, v, 0.0, 4000.0);
        auto dst = MakeImage<CImgFilterSpecial>(Policy::WholeImage, 9, 9, r.planes, v);
        const double lmin[3] = {0, 10, 20}, lrange[3] = {100, 200, 50};
        // The colour rows need different levels per plane, which MakeImage can't give, as it takes
        // a single pair. The levels are set on the destination; the source keeps 0 to 4000, which
        // is where the 4000 of type 2 comes from.
        if (r.planes == 3)
            for (int p = 0; p < 3; ++p) (void)dst->SetLevel(p, lmin[p], lmin[p] + lrange[p]);
        float mn[3] = {0, 0, 0}, mx[3] = {0, 0, 0}, rg[3] = {0, 0, 0};
        dst->DigitalDvlpGetMinMax(r.levelType, src.get(), mn, mx, rg);
        for (int p = 0; p < r.planes; ++p) {
            EXPECT_FLOAT_EQ(mn[p], r.min[p]) << p;
            EXPECT_FLOAT_EQ(mx[p], r.max[p]) << p;
            EXPECT_FLOAT_EQ(rg[p], r.range[p]) << p;
        }
    }
}

TEST(DigitalDevelopPrep, LevelsThroughTheCurve) {
    std::vector<float> v(81, 500.0f);
    // These two pixels fix the source range at 0 to 1000, the span over which the curve is
    // normalised in the rows below.
    v[0] = 0.0f, v[1] = 1000.0f;
    auto src = MakeImage(Policy::WholeImage, 9, 9, 1, v);
    auto dst = MakeImage<CImgFilterSpecial>(Policy::WholeImage, 9, 9, 1, v);
    struct Row {
        double gamma, lo, hi, wantLo, wantHi;
    };
    // With a gamma of 2 the exponent is 1/2, so 100 goes to 1000 * sqrt(0.1), about 316.2, and 900
    // to about 948.7. A lower level under the source minimum stays while the upper one is still
    // curved. An upper level above the source maximum leaves both as they were. A gamma of 1, 0 or
    // below changes nothing.
    const Row rows[] = {{2.0, 100, 900, 1000 * std::sqrt(0.1), 1000 * std::sqrt(0.9)},
                        {2.0, -10, 900, -10, 1000 * std::sqrt(0.9)},
                        {2.0, 100, 1200, 100, 1200},
                        {1.0, 100, 900, 100, 900},
                        {0.0, 100, 900, 100, 900},  // no curve for a gamma of 0
                        {-2.0, 100, 900, 100, 900}};
    for (const Row& r : rows) {
        const double gamma[3] = {r.gamma, r.gamma, r.gamma};
        // Both arrays are input and output, so they are rebuilt for each row; otherwise one row's
        // curved levels would feed the next.
        double lo[3] = {r.lo, 0, 0}, hi[3] = {r.hi, 0, 0};
        dst->DigitalDvlpGetLevel(gamma, 1, src.get(), lo, hi);
        EXPECT_NEAR(lo[0], r.wantLo, 1e-3) << r.gamma << " " << r.lo;
        EXPECT_NEAR(hi[0], r.wantHi, 1e-3) << r.gamma << " " << r.hi;
    }
}

TEST(DigitalDevelopPrep, OffsetAndMultiplierFromPlaneZero) {
    // Median 100 of plane 0; levels (0, 1000).
    std::vector<float> v(81 * 3);
    // Forty pixels of 50, one of 100 and forty of 700: the 41st of the 81 sorted values is 100.
    // The mean would be about 371, and the other planes hold 333, so neither an average nor
    // another plane's median can pass for it.
    for (int i = 0; i < 81; ++i) v[std::size_t(i)] = i < 40 ? 50.0f : i == 40 ? 100.0f : 700.0f;
    for (int i = 81; i < 243; ++i) v[std::size_t(i)] = 333.0f;
    auto src = MakeImage(Policy::WholeImage, 9, 9, 3, v);
    auto dst = MakeImage<CImgFilterSpecial>(Policy::WholeImage, 9, 9, 3, v);
    const double edge[3] = {1, 1, 1}, one[3] = {1, 1, 1}, two[3] = {4, 1, 1};
    float mn[3], rg[3], A = -1, mul[3];
    EXPECT_FLOAT_EQ(CImgFilterSpecial::DigitalDvlpMedian(src.get()), 100.0f);
    // With levels 0 to 1000, the offset is 500 on the 0 to 255 scale: 500 / 1000 * 255 = 127.5.
    // The multiplier is the median on that scale plus the offset: 25.5 + 127.5 = 153. It is the
    // same for the three planes, although planes 1 and 2 have another median.
    dst->DigitalDvlp1(500.0, 0, edge, 1.0, one, 0, src.get(), mn, rg, A, mul, 0);
    EXPECT_FLOAT_EQ(A, 127.5f);
    for (float m : mul) EXPECT_FLOAT_EQ(m, 153.0f);
    // The preparation also leaves the blur kernel in the destination object. The passes use it
    // later, which is why DigitalDvlp1 or DigitalDvlpPrepareBlur has to run on the same object
    // first.
    EXPECT_FALSE(dst->GetFilterProc(0).IsEmpty());
    // Gamma 4 before the division curves both over plane 0's range 0..700.
    dst->DigitalDvlp1(500.0, 1, edge, 0.5, two, 0, src.get(), mn, rg, A, mul, 0);
    // Gamma 4 means the exponent 0.25. The 500 becomes about 643.5 and the median of 100 about
    // 430.4, so the offset is about 164.1 and the multiplier about 109.7 + 164.1 = 273.8. Plane 2
    // has a gamma of 1 in this table, yet its multiplier must follow plane 0's curve.
    const float h = 700.0f * std::pow(500.0f / 700.0f, 0.25f), m = 700.0f * std::pow(100.0f / 700.0f, 0.25f);
    EXPECT_NEAR(A, h / 1000.0f * 255.0f, 1e-3f);
    EXPECT_NEAR(mul[2], m / 1000.0f * 255.0f + A, 1e-3f);
    // After the division: neither is curved.
    dst->DigitalDvlp1(500.0, 1, edge, 0.5, two, 0, src.get(), mn, rg, A, mul, 1);
    EXPECT_FLOAT_EQ(A, 127.5f);
    // Another blur kind leaves every output as it was.
    float keep[3] = {9, 9, 9}, A2 = 9;
    // One array stands in for three outputs here, so a write to the first element through any of
    // them would show in the check below.
    dst->DigitalDvlp1(500.0, 2, edge, 0.5, one, 0, src.get(), keep, keep, A2, keep, 0);
    EXPECT_EQ(A2, 9.0f);
    EXPECT_EQ(keep[0], 9.0f);
}

// ---------------------------------------------------------------------------
// Digital development: passes

TEST(DigitalDevelopPass, WorkedPixel) {
    // Levels (0, 1000), A 127.5, M 153: a pixel of 400 whose blur is 300
    // (the blur prepared by an identity kernel from a plane of 300).
    std::vector<float> v(25, 400.0f);
    // Source pixels are 400 and the blur is prepared from a separate plane of 300. With two
    // different constants the result shows which of them a pass used where, and a constant plane
    // keeps the border from mattering.
    auto src = MakeImage(Policy::WholeImage, 5, 5, 1, v);
    auto sky = MakeImage(Policy::WholeImage, 5, 5, 1, std::vector<float>(25, 300.0f));
    const double edge[3] = {0, 0, 0}, one[3] = {1, 1, 1}, two[3] = {2, 2, 2};
    const int ch[3] = {0, 0, 0};
    const float mul[3] = {153, 153, 153}, mn[3] = {0, 0, 0}, rg[3] = {1000, 1000, 1000};
    const float A = 127.5f;
    // Builds a new destination per check, prepares its blur and then runs the pass, in that order
    // because the pass depends on the blur held by the object. The centre pixel is read back; the
    // source is a whole-image store and the destination a fixed-size one, so the two kinds are
    // mixed as well.
    const auto at = [&](auto&& pass) {
        auto d = MakeImage<CImgFilterSpecial>(Policy::FixedSize, 5, 5, 1, v);
        EXPECT_EQ(d->DigitalDvlpPrepareBlur(0, edge, 1.0, sky.get()), 1);
        pass(*d);
        return d->GetPixelGrayRaw(2, 2, 0);
    };
    // On the 0 to 255 scale the pixel is 102 and the blur 76.5. Multiplier times pixel over blur
    // plus offset gives 153 * 102 / (76.5 + 127.5) = 76.5, which is 300 on the levels.
    EXPECT_FLOAT_EQ(
        at([&](CImgFilterSpecial& d) { d.DigitalDvlp2(1, one, src.get(), ch, mn, rg, A, mul, nullptr, 0); }), 300.0f);
    // Strength 0.5 lands halfway between the source's 400 and the developed 300.
    EXPECT_FLOAT_EQ(
        at([&](CImgFilterSpecial& d) { d.DigitalDvlpOnly(1, src.get(), 0.5, ch, mn, rg, A, mul, nullptr, 0); }),
        350.0f);
    // Here the curve follows the division: 300 of 1000 with gamma 2 gives 1000 * sqrt(0.3), about
    // 547.72. Curving the source first would give another number, so the order of the two steps is
    // pinned.
    EXPECT_NEAR(
        at([&](CImgFilterSpecial& d) { d.DigitalDvlpGmAftrDdp(1, two, src.get(), ch, mn, rg, A, mul, nullptr, 0); }),
        547.72f, 1e-2f);
    // develop 0: a copy, or the curve alone before the division.
    EXPECT_FLOAT_EQ(
        at([&](CImgFilterSpecial& d) { d.DigitalDvlp2(0, one, src.get(), ch, mn, rg, A, mul, nullptr, 0); }), 400.0f);
    // Without development this pass still applies its curve, to about 632.46. The check after it
    // shows the difference to the pass that curves last: there the gamma of 2 is ignored and 400
    // comes back.
    EXPECT_NEAR(at([&](CImgFilterSpecial& d) { d.DigitalDvlp2(0, two, src.get(), ch, mn, rg, A, mul, nullptr, 0); }),
                1000.0f * std::sqrt(0.4f), 1e-2f);
    EXPECT_FLOAT_EQ(
        at([&](CImgFilterSpecial& d) { d.DigitalDvlpGmAftrDdp(0, two, src.get(), ch, mn, rg, A, mul, nullptr, 0); }),
        400.0f);
}

TEST(DigitalDevelopPass, AgainstNumpyModel) {
    constexpr int w = 23, h = 17;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        const char* pass;
        int planes, develop, blur;
        double gamma[3];
        int channel[3];
        double strength;
        bool rect;
    };
    // The table crosses the three passes with both blur kinds, grey and colour, whole image and
    // rectangle. Channel entries equal to the plane number, shared by the planes, and beyond the
    // last plane (3 and 5) are all present, since they select different paths in the model's
    // parameters.
    const Row rows[] = {
        {"dvlp2", 1, 1, 0, {1, 1, 1}, {0, 0, 0}, 0, false},       {"dvlp2", 3, 1, 0, {2, 0.5, 1}, {0, 1, 2}, 0, true},
        {"dvlp2", 3, 1, 1, {1.5, 1.5, 1.5}, {3, 3, 3}, 0, false}, {"dvlp2", 3, 0, 0, {2, 1, 1}, {0, 0, 0}, 0, false},
        {"gmaftr", 3, 1, 0, {2, 1, 0.7}, {0, 0, 0}, 0, false},    {"gmaftr", 1, 1, 1, {1, 1, 1}, {5, 0, 0}, 0, true},
        {"gmaftr", 3, 0, 0, {2, 2, 2}, {0, 1, 2}, 0, false},      {"only", 3, 1, 0, {1, 1, 1}, {1, 1, 1}, 0.7, false},
        {"only", 3, 1, 1, {1, 1, 1}, {0, 1, 2}, 0.5, true},       {"only", 1, 1, 0, {1, 1, 1}, {0, 0, 0}, 1.0, false},
    };
    const CRect part{3, 2, 15, 11};
    unsigned seed = 1;
    for (const Row& r : rows)
        for (Policy policy : {Policy::WholeImage, Policy::FixedSize}) {
            // The seed moves on for each store as well, so the two stores see different skies.
            // They are compared with the model, not with each other.
            const auto in = Sky(w, h, r.planes, seed++);
            auto src = MakeImage(policy, w, h, r.planes, in, 0.0, 4000.0);
            const std::vector<std::pair<double, double>> levels = {{100, 4100}, {-50, 5000}, {200, 3000}};
            const double edge[3] = {1.3, 2.0, 0.7};
            // Filled by the preparation inside `run` and read afterwards for the model's
            // parameters. They are zeroed because a grey image fills one entry while JArr prints
            // three.
            float mn[3] = {0, 0, 0}, rg[3] = {0, 0, 0}, A = 0, mul[3] = {0, 0, 0};
            std::vector<std::vector<float>> taps(3);
            // The levels have to be set before the preparation, which reads them to derive
            // minimum, range, offset and multiplier; the pass then consumes those values. Calling
            // the steps in another order would develop with figures from other levels.
            const auto run = [&](CImgFilterSpecial& d) {
                for (int p = 0; p < r.planes; ++p)
                    (void)d.SetLevel(p, levels[std::size_t(p)].first, levels[std::size_t(p)].second);
                d.DigitalDvlp1(2500.0, r.blur, edge, 0.6, r.gamma, 1, src.get(), mn, rg, A, mul, 0);
                for (int p = 0; p < r.planes; ++p) {
                    // The kernel belongs to the destination, which is destroyed when RunBoth
                    // finishes its round, so the taps are copied out here. There are 2 * R + 1 of
                    // them, the centre and R on either side.
                    const CFilterProc& proc = d.GetFilterProc(p);
                    taps[std::size_t(p)].assign(proc.GetFilter(), proc.GetFilter() + 2 * proc.GetR() + 1);
                }
                // The three passes take their rectangle in different forms: two want a pointer to
                // it and the third a context built from it. A null pointer means the whole image
                // in both forms.
                auto ctx = ContextFor(r.rect ? &part : nullptr);
                const std::string pass = r.pass;
                if (pass == "dvlp2")
                    d.DigitalDvlp2(r.develop, r.gamma, src.get(), r.channel, mn, rg, A, mul, r.rect ? &part : nullptr,
                                   0);
                else if (pass == "gmaftr")
                    d.DigitalDvlpGmAftrDdp(r.develop, r.gamma, src.get(), r.channel, mn, rg, A, mul,
                                           r.rect ? &part : nullptr, 0);
                else
                    d.DigitalDvlpOnly(r.develop, src.get(), r.strength, r.channel, mn, rg, A, mul, &ctx, 0);
            };
            const std::string what = std::string(r.pass) + " " + std::to_string(r.planes) + " planes, " +
                                     levelstest::PolicyName(policy) + (r.rect ? ", rectangle" : "");
            // This call must precede the building of the parameters, because the values captured
            // by `run` are still zero before it.
            auto got = RunBoth<CImgFilterSpecial>(policy, w, h, r.planes, 0, 1, run, what);
            std::string taps3 = "[";
            for (int p = 0; p < r.planes; ++p)
                taps3 += (p ? "," : "") + JArr(taps[std::size_t(p)].data(), int(taps[std::size_t(p)].size()));
            taps3 += "]";
            // Tells the model which of two calculation routes to expect. The flag is set for the
            // strength pass on a whole-image store when each plane uses its own channel, so the
            // row that uses channel 1 for three planes stays on the other route even there.
            bool pipeline = std::string(r.pass) == "only" && policy != Policy::FixedSize;
            for (int p = 0; p < r.planes; ++p) pipeline = pipeline && r.channel[p] == p;
            const std::string params = "{\"gamma\":" + JArr(r.gamma) + ",\"min\":" + JArr(mn) +
                                       ",\"range\":" + JArr(rg) + ",\"A\":" + J(A) + ",\"mul\":" + JArr(mul) +
                                       ",\"develop\":" + std::to_string(r.develop) + ",\"channel\":" + JArr(r.channel) +
                                       ",\"strength\":" + J(r.strength) +
                                       ",\"pipeline\":" + (pipeline ? "true" : "false") + ",\"taps\":" + taps3 + "}";
            // The level table has three entries; a grey case passes on just the first, matching
            // the planes it has.
            const std::vector<std::pair<double, double>> used(levels.begin(), levels.begin() + r.planes);
            runs.push_back({what,
                            oracle.Add(r.pass, w, h, r.planes, in, Init(in.size()), r.rect ? part : CRect{0, 0, w, h},
                                       used, params),
                            got});
        }
    Verify(oracle, runs);
}

TEST(DigitalDevelopPass, OnlyTheRectangleChanges) {
    const auto in = Sky(12, 10, 3, 5);
    auto src = MakeImage(Policy::WholeImage, 12, 10, 3, in);
    auto d = MakeImage<CImgFilterSpecial>(Policy::WholeImage, 12, 10, 3, Init(in.size()));
    const double edge[3] = {1, 1, 1}, gamma[3] = {1, 1, 1};
    const int ch[3] = {0, 1, 2};
    float mn[3], rg[3], A, mul[3];
    d->DigitalDvlp1(1500.0, 0, edge, 1.0, gamma, 1, src.get(), mn, rg, A, mul, 0);
    // Left and top are inside, right and bottom are not: this rectangle covers x from 2 to 6 and y
    // from 3 to 7. The checks below use the same half-open test.
    const CRect part{2, 3, 7, 8};
    // No pixel is reset between the preparation and this pass, so the check outside the rectangle
    // also shows that the preparation writes no pixels into the destination.
    d->DigitalDvlp2(1, gamma, src.get(), ch, mn, rg, A, mul, &part, 0);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 2 && x < 7 && y >= 3 && y < 8;
            for (int p = 0; p < 3; ++p)
                if (inside)
                    EXPECT_NE(d->GetPixelGrayRaw(x, y, p), -7.0f) << x << "," << y;
                else
                    EXPECT_EQ(d->GetPixelGrayRaw(x, y, p), -7.0f) << x << "," << y;
        }
}

// ---------------------------------------------------------------------------
// Star sharpening

TEST(StarSharp, AgainstNumpyModel) {
    constexpr int w = 19, h = 14;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        double radius[3], rank[3], threshold[3];
        int leave;
        bool rect;
    };
    // Ranks count from 0 within a disc of samples. Radii 1.5 and 2 cover 9 and 13 samples, so
    // ranks 4 and 6 are their medians; radius 2.5 covers 21, and 10.25 lies a quarter of the way
    // past its median. In the third row 12 is the last valid rank of 13, while 30 and -3 fall off
    // either end. Radius 0.5 covers the pixel alone.
    const Row rows[] = {
        {{1, 1, 1}, {1.5, 1.5, 1.5}, {0.2, 0.2, 0.2}, 0, false},
        {{1.5, 2, 2.5}, {4, 6, 10.25}, {0, 0, 0}, 0, false},  // median and fractional rank filters
        {{2, 2, 2}, {12, 30, -3}, {0.05, 0.05, 0}, 1, true},  // ranks beyond the window clamped
        {{0.5, 3, 1}, {0, 20.7, 2}, {0.1, 0.3, 0.9}, 1, false},
    };
    unsigned seed = 40;
    for (const Row& r : rows)
        for (Policy policy : {Policy::WholeImage, Policy::FixedSize}) {
            const auto in = Sky(w, h, 3, seed++);
            auto src = MakeImage(policy, w, h, 3, in, 0.0, 4000.0);
            const CRect part{2, 3, 13, 12};
            // The context is created inside the closure, so each of the two thread rounds starts
            // with its own.
            const auto run = [&](CImgFilterSpecial& d) {
                auto ctx = ContextFor(r.rect ? &part : nullptr);
                d.StarSharpFilter(r.radius, r.rank, r.threshold, r.leave, src.get(), &ctx, 0);
            };
            const std::string what = std::string("star sharp ") + levelstest::PolicyName(policy) + " radius " +
                                     J(r.radius[0]) + (r.rect ? ", rectangle" : "");
            auto got = RunBoth<CImgFilterSpecial>(policy, w, h, 3, 0, 4000, run, what);
            const std::string params = "{\"radius\":" + JArr(r.radius) + ",\"rank\":" + JArr(r.rank) +
                                       ",\"threshold\":" + JArr(r.threshold) + ",\"leave\":" + std::to_string(r.leave) +
                                       "}";
            runs.push_back({what,
                            oracle.Add("starsharp", w, h, 3, in, Init(in.size()), r.rect ? part : CRect{0, 0, w, h},
                                       {{0, 4000}, {0, 4000}, {0, 4000}}, params),
                            got});
        }
    Verify(oracle, runs);
    // The count is the number of whole-pixel offsets no further away than the radius. Radius 1
    // gives the centre and four neighbours, 5; at 1.5 the diagonals at 1.414 join, 9; at 2 the
    // four pixels two steps along the axes make 13.
    const std::pair<double, int> counts[] = {{1, 5}, {1.5, 9}, {2, 13}, {0.5, 1}};
    for (const auto& [radius, n] : counts) EXPECT_EQ(CImgFilterSpecial::GetStarSharpFilterNum(radius), n) << radius;
}

// ---------------------------------------------------------------------------
// Star enhancement

std::string LastRecord(const CZylImage& image) {
    // Turns the image's history into script lines and returns the last, which is the operation
    // just performed. An image without history gives an empty string, so a search in the result
    // fails cleanly instead of reading past the list.
    const auto lines = lumivex::history_script_lines(image.HistoryNode());
    return lines.empty() ? std::string() : lines.back();
}

TEST(StarEnhance, RecordWeightZeroMaskAndStores) {
    constexpr int w = 30, h = 24;
    const auto in = Sky(w, h, 3, 77);
    struct Row {
        double radius[3], weight[3], threshold[3];
        const char* record;
    };
    // Thresholds go in as fractions and are recorded as percentages, 0.1 as 10.0. Three equal
    // values shrink to one number in the record; as soon as one differs the list of three is
    // written, which the second row provokes with 0.2.
    const Row rows[] = {{{2, 2, 2}, {1.5, 1.5, 1.5}, {0.1, 0.1, 0.1}, "radius=2.0, weight=1.5, threshold=10.0"},
                        {{2, 2, 2}, {1.5, 1.5, 1.5}, {0.1, 0.1, 0.2}, "threshold=[10.0, 10.0, 20.0]"}};
    for (const Row& r : rows) {
        auto src = MakeImage(Policy::WholeImage, w, h, 3, in, 0.0, 4000.0);
        auto d = MakeImage<CImgFilterSpecial>(Policy::WholeImage, w, h, 3, Init(in.size()));
        d->StarEnhanceFilter2(r.radius, r.weight, r.threshold, 0, src.get(), nullptr, 0);
        EXPECT_NE(LastRecord(*d).find("star_enhance"), std::string::npos) << LastRecord(*d);
        EXPECT_NE(LastRecord(*d).find(r.record), std::string::npos) << LastRecord(*d);
    }
    // Different values per plane, with radii on both sides of 1, so that a filter using plane 0's
    // settings for the others would give visibly different planes.
    const double radius[3] = {1.2, 2, 0.3}, zero[3] = {0, 0, 0}, weight[3] = {2, 1, 3}, thr[3] = {0.02, 0.05, 0.01};
    const CRect part{4, 5, 21, 17};
    for (Policy policy : {Policy::WholeImage, Policy::FixedSize}) {
        SCOPED_TRACE(levelstest::PolicyName(policy));
        auto src = MakeImage(policy, w, h, 3, in, 100.0, 4000.0);
        for (int mask = 0; mask < 2; ++mask) {
            auto d = MakeImage<CImgFilterSpecial>(policy, w, h, 3, Init(in.size()));
            d->StarEnhanceFilter2(radius, zero, thr, mask, src.get(), nullptr, 0);
            const auto got = Read(*d);
            // With weight 0 there is nothing to add: the normal output must equal the source
            // exactly, and the mask display must be at the source's display minimum, 100, in each
            // pixel.
            for (std::size_t i = 0; i < got.size(); ++i)
                ASSERT_EQ(got[i], mask ? 100.0f : in[i]) << "weight 0, mask " << mask << " at " << i;
        }
        // The same pixels whatever the store; a rectangle changes only its
        // pixels, and inside it gives the whole image's values.
        auto whole = MakeImage<CImgFilterSpecial>(Policy::WholeImage, w, h, 3, Init(in.size()));
        auto wsrc = MakeImage(Policy::WholeImage, w, h, 3, in, 100.0, 4000.0);
        // The reference for the two comparisons below: whole image, whole-image store, weights in
        // force. Both are exact, so the filter may not calculate differently depending on the
        // store or on the rectangle it is given.
        whole->StarEnhanceFilter2(radius, weight, thr, 0, wsrc.get(), nullptr, 0);
        auto d = MakeImage<CImgFilterSpecial>(policy, w, h, 3, Init(in.size()));
        d->StarEnhanceFilter2(radius, weight, thr, 0, src.get(), nullptr, 0);
        EXPECT_EQ(zyltest::Bits(Read(*d)), zyltest::Bits(Read(*whole)));
        auto p = MakeImage<CImgFilterSpecial>(policy, w, h, 3, Init(in.size()));
        auto ctx = ContextFor(&part);
        p->StarEnhanceFilter2(radius, weight, thr, 0, src.get(), &ctx, 0);
        int changed = 0;
        for (int pl = 0; pl < 3; ++pl)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
                    const float got = p->GetPixelGrayRaw(x, y, pl);
                    if (!inside) ASSERT_EQ(got, -7.0f) << x << "," << y;
                    // Equality right up to the rectangle's rim needs neighbours from outside it,
                    // so the filter has to read the source beyond the rectangle. Treating the rim
                    // as an image border would fail here.
                    if (inside) ASSERT_EQ(got, whole->GetPixelGrayRaw(x, y, pl)) << x << "," << y;
                    // Counts inside pixels that differ from the source. Without this count a
                    // filter that merely copies its input would satisfy the comparisons above.
                    changed += inside && got != in[std::size_t((pl * h + y) * w + x)];
                }
        EXPECT_GT(changed, 20);  // the stars were enhanced
    }
    const std::pair<double, int> margins[] = {{0.3, 5}, {1, 7}, {2, 10}};
    for (const auto& [r, n] : margins) EXPECT_EQ(CImgFilterSpecial::StarEnhanceFilter2_nR(r), n) << r;
}

// ---------------------------------------------------------------------------
// Starry mask and nebula smoother

std::string MatrixJ(const CFilterMatrix& m) { return JArr(m.GetValues(), m.GetCount()); }

TEST(StaryMask, RingsAgainstNumpyModelAndPipelineInTheInterior) {
    constexpr int w = 40, h = 30;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        double radius, multiplier, threshold;
        int blend;
        bool rect;
    };
    // Radii run from 0.3 to 2, with both blend settings and a multiplier of 0 in the last row. The
    // table runs on both stores, and the model is told which one through the pipeline flag.
    const Row rows[] = {
        {1.0, 3.0, 0.05, 0, false}, {0.3, 2.0, 0.02, 1, true}, {2.0, 1.5, 0.2, 0, true}, {1.5, 0.0, 0.01, 1, false}};
    const CRect part{5, 4, 31, 23};
    unsigned seed = 200;
    for (const Row& r : rows)
        for (Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
            const auto in = Sky(w, h, 3, seed++);
            auto src = MakeImage(policy, w, h, 3, in, 500.0, 4500.0);
            const auto run = [&](CImgFilterSpecial& d) {
                auto ctx = ContextFor(r.rect ? &part : nullptr);
                d.StaryMask(r.radius, r.multiplier, r.threshold, r.blend, src.get(), &ctx, 0);
            };
            const std::string what = std::string("starry mask ") + levelstest::PolicyName(policy) + " radius " +
                                     J(r.radius) + (r.rect ? ", rectangle" : "");
            auto got = RunBoth<CImgFilterSpecial>(policy, w, h, 3, 0, 1, run, what);
            // The model receives the Gaussian matrices built by the library itself. The test
            // therefore checks how the mask uses them; an error in the matrices would reach both
            // sides alike and not show up here.
            CFilterMatrix g1, ga;
            (void)g1.MakeGaussian(1.0);
            (void)ga.MakeGaussian(r.radius);
            const std::string params = "{\"multiplier\":" + J(r.multiplier) + ",\"threshold\":" + J(r.threshold) +
                                       ",\"blend\":" + std::to_string(r.blend) + ",\"g1\":" + MatrixJ(g1) +
                                       ",\"ga\":" + MatrixJ(ga) +
                                       ",\"pipeline\":" + (policy == Policy::FixedSize ? "false" : "true") + "}";
            runs.push_back({what,
                            oracle.Add("starymask", w, h, 3, in, Init(in.size()), r.rect ? part : CRect{0, 0, w, h},
                                       {{500, 4500}, {500, 4500}, {500, 4500}}, params),
                            got});
        }
    Verify(oracle, runs);

    // The record; a threshold above every high-pass gives the minimum.
    const auto in = Sky(16, 12, 1, 9);
    auto src = MakeImage(Policy::FixedSize, 16, 12, 1, in, 500.0, 4500.0);
    auto d = MakeImage<CImgFilterSpecial>(Policy::FixedSize, 16, 12, 1, Init(in.size()));
    // The record is checked on one plane with the threshold given as 0.05 and written as 5.0. The
    // same destination is used again for the next call, which overwrites the pixels.
    d->StaryMask(2.0, 3.0, 0.05, 0, src.get(), nullptr, 0);
    EXPECT_NE(LastRecord(*d).find("starry_mask(img1, radius=2.0, multiplier=3.0, threshold=5.0)"), std::string::npos)
        << LastRecord(*d);
    d->StaryMask(2.0, 3.0, 100.0, 1, src.get(), nullptr, 0);
    const auto got = Read(*d);
    // With no pixel above the threshold the mask sits at the minimum, 500, and blending adds half
    // the source: 1000 stays 1000 and 3000 becomes 2000. Halving a float of this size is exact, so
    // one rounding remains in the sum and exact equality can be asked for.
    for (std::size_t i = 0; i < got.size(); ++i) ASSERT_EQ(got[i], in[i] * 0.5f + 500.0f) << i;
}

TEST(NebulaSmoother, AgainstNumpyModel) {
    constexpr int w = 18, h = 13;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        double radius[3], threshold[3], mask[3];
        int show;
        bool rect;
    };
    // Each plane gets its own radius, threshold and mask size in two of the rows. The second row
    // also turns on the display option and sets one threshold to 0, the case in which the whole
    // plane counts as stars.
    const Row rows[] = {
        {{1.0, 1.0, 1.0}, {0.05, 0.05, 0.05}, {1.5, 1.5, 1.5}, 0, false},
        {{0.6, 1.4, 0.3}, {0.02, 0.2, 0.0}, {1.0, 3.0, 0.5}, 1, false},
        {{1.2, 0.8, 1.0}, {0.1, 0.03, 0.05}, {4.0, 2.0, 1.0}, 0, true},  // discs beyond the Gaussian
    };
    const CRect part{2, 1, 15, 11};
    unsigned seed = 300;
    for (const Row& r : rows)
        for (Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
            const auto in = Sky(w, h, 3, seed++);
            auto src = MakeImage(policy, w, h, 3, in, 500.0, 4500.0);
            const auto run = [&](CImgFilterSpecial& d) {
                d.NebularSmootherFilter(r.radius, r.threshold, r.mask, r.show, src.get(), r.rect ? &part : nullptr, 0);
            };
            const std::string what = std::string("nebula ") + levelstest::PolicyName(policy) + " radius " +
                                     J(r.radius[0]) + (r.rect ? ", rectangle" : "");
            // Source levels are 500 to 4500 and destination levels 100 to 1100. Both pairs are
            // sent to the model, so scaling a threshold or an output with the wrong image's levels
            // shows as a mismatch.
            auto d = MakeImage<CImgFilterSpecial>(policy, w, h, 3, Init(in.size()), 100.0, 1100.0);
            run(*d);
            std::string g3 = "[";
            for (int p = 0; p < 3; ++p) {
                CFilterMatrix g;
                (void)g.MakeGaussian(r.radius[p]);
                // One Gaussian per plane, since the radius may differ between planes, collected as
                // an array of matrices in plane order.
                g3 += (p ? "," : "") + MatrixJ(g);
            }
            g3 += "]";
            const std::string params = "{\"threshold\":" + JArr(r.threshold) + ",\"mask\":" + JArr(r.mask) +
                                       ",\"show\":" + std::to_string(r.show) + ",\"g\":" + g3 +
                                       ",\"srclevels\":[[500,4500],[500,4500],[500,4500]]" +
                                       ",\"dstlevels\":[[100,1100],[100,1100],[100,1100]]}";
            runs.push_back({what,
                            oracle.Add("nebula", w, h, 3, in, Init(in.size()), r.rect ? part : CRect{0, 0, w, h},
                                       {{100, 1100}, {100, 1100}, {100, 1100}}, params),
                            Read(*d)});
        }
    Verify(oracle, runs);

    // Threshold 0: every pixel is a star pixel and keeps its value.
    const auto in = Sky(9, 7, 1, 4);
    auto src = MakeImage(Policy::FixedSize, 9, 7, 1, in);
    auto d = MakeImage<CImgFilterSpecial>(Policy::FixedSize, 9, 7, 1, Init(in.size()));
    const double one[3] = {1, 1, 1}, zero[3] = {0, 0, 0};
    d->NebularSmootherFilter(one, zero, one, 0, src.get(), nullptr, 0);
    EXPECT_EQ(zyltest::Bits(Read(*d)), zyltest::Bits(in));
}

// ---------------------------------------------------------------------------
// Rotational filters

TEST(Rotational, AgainstFloat64Model) {
    constexpr int w = 21, h = 17;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        const char* op;
        double angle, c, cx, cy, radius;
        int step, mask;
        bool plain, rect;
    };
    // The third and fourth rows carry the same numbers but go through the short and the long
    // overload, so both are held to the model. The unsharp rows include steps of 0 and -1 and a
    // centre on the last pixel, (20, 16) in an image of 21 by 17, which sends most rotated
    // positions outside the picture.
    const Row rows[] = {
        {"rgrad", 10, 1.1, 10.3, 8.7, 3, 0, 0, false, false}, {"rgrad", 25, 0, 4, 12, 0, 0, 0, false, true},
        {"rgrad", 0, 2, 10, 8, 0, 0, 0, true, false},         {"rgrad", 0, 2, 10, 8, 0, 0, 0, false, false},
        {"rusm", 15, 1.1, 10.3, 8.7, 2, 3, 0, false, false},  {"rusm", 30, 0.6, 3, 2, 0, 1, 0, false, true},
        {"rusm", 40, 2.0, 10.5, 8.5, 1, 0, 1, false, false},  {"rusm", 40, 2.0, 10.5, 8.5, 1, -1, 0, false, false},
        {"rusm", 60, 1.6, 20.0, 16.0, 0, 5, 0, false, false},
    };
    const CRect part{3, 2, 17, 14};
    unsigned seed = 400;
    for (const Row& r : rows)
        for (Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
            const auto in = Sky(w, h, 3, seed++);
            auto src = MakeImage(policy, w, h, 3, in, 0.0, 9000.0);
            auto ctx = ContextFor(r.rect ? &part : nullptr);
            const std::string what = std::string(r.op) + " " + levelstest::PolicyName(policy) + " angle " + J(r.angle) +
                                     (r.plain ? " plain" : "") + (r.rect ? ", rectangle" : "");
            std::vector<float> got;
            // The gradient runs once with the current thread limit; the unsharp mask goes through
            // RunBoth and is checked for equal bits with 15 and 1 threads too.
            if (std::string(r.op) == "rgrad") {
                auto d = MakeImage<CImgRttnGrdnt>(policy, w, h, 3, Init(in.size()));
                // The short overload has no radius argument, so the plain row keeps a radius of 0
                // in the table, and the model sees the same figure.
                if (r.plain)
                    d->Do(r.angle, r.c, r.cx, r.cy, src.get(), &ctx, 0);
                else
                    d->Do(r.angle, r.c, r.cx, r.cy, r.radius, 0, 0, 0, 0, 0, 0, 0, 0, 0, src.get(), &ctx, 0);
                got = Read(*d);
            } else {
                got = RunBoth<CImgRUsm>(
                    policy, w, h, 3, 0, 1,
                    [&](CImgRUsm& d) {
                        d.Do(r.angle, r.c, r.step, 0, r.cx, r.cy, r.radius, 0, 0, 0, 0, 0, 0, 0, 0, 0, r.mask,
                             src.get(), &ctx, 0);
                    },
                    what);
            }
            // One parameter set serves both operations. Step and mask are sent for the gradient as
            // well, where the table leaves them at 0.
            const std::string params = "{\"angle\":" + J(r.angle) + ",\"c\":" + J(r.c) + ",\"cx\":" + J(r.cx) +
                                       ",\"cy\":" + J(r.cy) + ",\"radius\":" + J(r.radius) +
                                       ",\"step\":" + std::to_string(r.step) + ",\"mask\":" + std::to_string(r.mask) +
                                       ",\"plain\":" + (r.plain ? "true" : "false") + "}";
            runs.push_back({what,
                            oracle.Add(r.op, w, h, 3, in, Init(in.size()), r.rect ? part : CRect{0, 0, w, h},
                                       {{0, 9000}, {0, 9000}, {0, 9000}}, params),
                            got});
        }
    Verify(oracle, runs);
}

TEST(Rotational, RecordsMarkerBrighterAndLuminance) {
    constexpr int w = 16, h = 12;
    const auto in = Sky(w, h, 3, 9);
    auto src = MakeImage(Policy::WholeImage, w, h, 3, in, 0.0, 9000.0);
    auto g = MakeImage<CImgRttnGrdnt>(Policy::WholeImage, w, h, 3, Init(in.size()), 100.0, 1100.0);
    // The destination's levels, 100 to 1100, are unlike the source's 0 to 9000, so the marker's
    // colours reveal whose levels it uses. Note the record below: the 1.1 passed as the second
    // argument is written as a strength of 2.0.
    g->Do(10, 1.1, 7.5, 5.2, 2, 0, 0, 0, 0, 0, 0, 1, 100.0, 1, src.get(), nullptr, 0);
    EXPECT_NE(LastRecord(*g).find("rotational_gradient(img1, angle=10.0, strength=2.0, center_x=7.5, center_y=5.2, "
                                  "radius=2.0, brighter=100.0)"),
              std::string::npos)
        << LastRecord(*g);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const float v = g->GetPixelGrayRaw(x, y, p), s = in[std::size_t((p * h + y) * w + x)];
                // The cross runs through column 7 and row 5, the centre (7.5, 5.2) without its
                // fractions, and in plane 0 alone. Even positions along a line have the
                // destination's maximum, odd ones its minimum. Where the lines meet, the column
                // decides: y = 5 is odd, so that pixel is 100.
                if (p == 0 && (x == 7 || y == 5))  // the dashed cross
                    EXPECT_EQ(v, (x == 7 ? y : x) % 2 == 0 ? 1100.0f : 100.0f) << x << "," << y;
                else
                    EXPECT_GE(v, s - 1e-6f * s)
                        << x << "," << y << "," << p;  // brighter 100: nothing darker (but rounding)
            }
    // The unsharp mask through luminance keeps the three planes, whereas the same call with the
    // mask option turned on, further down, reduces a destination created with three planes to one.
    auto u = MakeImage<CImgRUsm>(Policy::WholeImage, w, h, 3, Init(in.size()));
    u->Do(30, 1.1, 2, 1, 7.5, 5.2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, src.get(), nullptr, 0);
    EXPECT_EQ(u->GetPlanes(), 3);
    EXPECT_NE(LastRecord(*u).find("rotational_unsharp_masking(img1, angle=30.0, strength=2.0, step=2, lrgb=True, "
                                  "center_x=7.5, center_y=5.2, radius=2.0)"),
              std::string::npos)
        << LastRecord(*u);
    auto m = MakeImage<CImgRUsm>(Policy::WholeImage, w, h, 3, Init(in.size()));
    m->Do(30, 1.1, 2, 1, 7.5, 5.2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, src.get(), nullptr, 0);
    EXPECT_EQ(m->GetPlanes(), 1);  // the mask of the luminance
}

// ---------------------------------------------------------------------------
// Star removal, star separation and dust repair

TEST(StarRemoval, AgainstTheSameOpenCvCallsInPython) {
    constexpr int w = 40, h = 30;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    const CRect part{6, 4, 33, 25};
    // Levels differ from plane to plane, so the thresholds, which are given relative to them, fall
    // on different raw values in each plane.
    const std::vector<std::pair<double, double>> lv3 = {{500, 9000}, {400, 8000}, {300, 9500}};
    struct Row {
        int planes, edge, bright, size, mthr;
        double inpaint;
        int show, blend;
        bool rect;
    };
    // The rows vary the thresholds from 0 to 100, the size from 0 to 3 and the inpainting radius,
    // with the display and blend options switched on in turn, for grey and colour and with and
    // without the rectangle.
    const Row rows[] = {
        {3, 30, 40, 2, 100, 3.0, 0, 0, false},  {1, 10, 30, 1, 0, 2.0, 0, 0, true},
        {3, 0, 90, 0, 100, 3.0, 1, 0, false},   {3, 50, 20, 3, 100, 5.0, 1, 1, true},
        {1, 100, 100, 2, 50, 1.5, 0, 0, false},
    };
    unsigned seed = 500;
    for (const Row& r : rows) {
        const auto in = Sky(w, h, r.planes, seed++);
        auto src = MakeImage(Policy::FixedSize, w, h, r.planes, in);
        // MakeImage applies one pair of levels to the whole image, so the individual ones are set
        // afterwards and before the filter reads them.
        for (int p = 0; p < r.planes; ++p)
            (void)src->SetLevel(p, lv3[std::size_t(p)].first, lv3[std::size_t(p)].second);
        auto d = MakeImage<CImgStarRemoval>(Policy::FixedSize, w, h, r.planes, Init(in.size()));
        auto ctx = ContextFor(r.rect ? &part : nullptr);
        d->RemoveStars(r.edge, r.bright, r.size, r.mthr, r.inpaint, r.show, r.blend, src.get(), &ctx);
        const std::string params = "{\"edge\":" + std::to_string(r.edge) +
                                   ",\"brightness\":" + std::to_string(r.bright) +
                                   ",\"size\":" + std::to_string(r.size) + ",\"mthreshold\":" + std::to_string(r.mthr) +
                                   ",\"inpaint\":" + J(r.inpaint) + ",\"show\":" + std::to_string(r.show) +
                                   ",\"blend\":" + std::to_string(r.blend) + "}";
        const std::vector<std::pair<double, double>> used(lv3.begin(), lv3.begin() + r.planes);
        runs.push_back({"star removal " + std::to_string(r.planes) + " planes edge " + std::to_string(r.edge),
                        oracle.Add("starremoval", w, h, r.planes, in, Init(in.size()),
                                   r.rect ? part : CRect{0, 0, w, h}, used, params),
                        Read(*d)});
        EXPECT_NE(LastRecord(*d).find("star_removal(img1, edge_detection=" + std::to_string(r.edge)), std::string::npos)
            << LastRecord(*d);
    }
    // Method 0 works on the whole image and method 1 on the rectangle, so each way of separating
    // stars is tied to one kind of region in this loop.
    for (int method = 0; method < 2; ++method)
        for (int planes : {1, 3}) {
            // The picture and its starless partner come from different seeds and are unrelated.
            // That is enough for the arithmetic, and it makes differences of both signs likely.
            const auto a = Sky(w, h, planes, seed++), b = Sky(w, h, planes, seed++);
            auto image = MakeImage(Policy::WholeImage, w, h, planes, a, 200.0, 9000.0);
            auto removed = MakeImage(Policy::WholeImage, w, h, planes, b, 100.0, 7000.0);
            auto d = MakeImage<CImgStarRemoval>(Policy::WholeImage, w, h, planes, Init(a.size()), 0.0, 1.0);
            auto ctx = ContextFor(method ? &part : nullptr);
            d->CreateStars(CImgStarRemoval::StarSeparationMethod(method), image.get(), removed.get(), &ctx);
            // The destination starts with levels 0 to 1 and has to come out with those of the
            // first image, not the 100 of the second.
            EXPECT_EQ(d->GetLevelMin(0), 200.0);  // the image's levels
            EXPECT_NE(LastRecord(*d).find(method ? "lumivex.StarSeparationMethod.UNSCREEN"
                                                 : "lumivex.StarSeparationMethod.SUBTRACT"),
                      std::string::npos)
                << LastRecord(*d);
            // Parentheses matter: this makes `planes` copies of the pair. The second image's
            // levels below are listed three times even for a grey image.
            SpecialOracle::Levels lv(std::size_t(planes), {200.0, 9000.0});
            const std::string params = "{\"method\":" + std::to_string(method) + ",\"second\":\"" + oracle.File(b) +
                                       "\",\"levels2\":[[100,7000],[100,7000],[100,7000]]}";
            runs.push_back({"stars method " + std::to_string(method) + ", " + std::to_string(planes) + " planes",
                            oracle.Add("createstars", w, h, planes, a, Init(a.size()),
                                       method ? part : CRect{0, 0, w, h}, lv, params),
                            Read(*d)});
        }
    struct Dust {
        int planes;
        double radius, blur, weight;
        CRect rect;
    };
    // The second rectangle touches the left edge and the fourth fills the lower right corner of
    // the 40 by 30 image, so repairs without surroundings on one or two sides are covered. The
    // third row has a radius of 0 with a blur, and the fourth a weight of 0.
    const Dust dusts[] = {{3, 3.0, 0.0, 1.0, {10, 8, 18, 15}},
                          {1, 2.5, 1.5, 3.0, {0, 5, 7, 12}},
                          {3, 0.0, 2.0, 1.0, {20, 10, 26, 16}},
                          {1, 4.0, 2.0, 0.0, {30, 20, 40, 30}}};
    for (const Dust& u : dusts) {
        const auto in = Sky(w, h, u.planes, seed++);
        auto src = MakeImage(Policy::FixedSize, w, h, u.planes, in, 300.0, 9000.0);
        auto d = MakeImage<CImgStarRemoval>(Policy::FixedSize, w, h, u.planes, Init(in.size()));
        // For the dust repair the rectangle is the area to be repaired, so these cases have no
        // whole-image variant.
        auto ctx = ContextFor(&u.rect);
        d->RemoveDusts(u.radius, u.blur, u.weight, 1, src.get(), &ctx);
        SpecialOracle::Levels lv(std::size_t(u.planes), {300.0, 9000.0});
        const std::string params =
            "{\"radius\":" + J(u.radius) + ",\"blur\":" + J(u.blur) + ",\"weight\":" + J(u.weight) + "}";
        runs.push_back({"dust radius " + J(u.radius),
                        oracle.Add("dust", w, h, u.planes, in, Init(in.size()), u.rect, lv, params), Read(*d)});
        EXPECT_NE(LastRecord(*d).find("inpaint(img1, radius="), std::string::npos) << LastRecord(*d);
    }
    // Star removal, separation and dust repair share this one model run, so a failure in the
    // Python script stops the comparison of all three.
    Verify(oracle, runs);
}

TEST(StarRemoval, RefusalsAndCopies) {
    const auto in = Sky(12, 10, 3, 3);
    auto src = MakeImage(Policy::WholeImage, 12, 10, 3, in);
    auto small = MakeImage(Policy::WholeImage, 11, 10, 3, Sky(11, 10, 3, 4));
    auto d = MakeImage<CImgStarRemoval>(Policy::WholeImage, 12, 10, 3, Init(in.size()));
    // First a method number outside the two that exist, then a second image one column narrower
    // than the first. Both calls must leave the destination's fill in place and add nothing to the
    // history.
    d->CreateStars(CImgStarRemoval::StarSeparationMethod(2), src.get(), src.get(), nullptr);
    d->CreateStars(CImgStarRemoval::StarSeparationMethod::SUBTRACT, src.get(), small.get(), nullptr);
    for (float v : Read(*d)) ASSERT_EQ(v, -7.0f);
    EXPECT_TRUE(LastRecord(*d).empty() || LastRecord(*d).find("star_separation") == std::string::npos);
    // No rectangle to repair, or repair 0: the source, nothing recorded.
    for (int repair : {1, 0}) {
        auto e = MakeImage<CImgStarRemoval>(Policy::WholeImage, 12, 10, 3, Init(in.size()));
        const CRect r{2, 2, 6, 6};
        auto ctx = ContextFor(repair ? nullptr : &r);
        e->RemoveDusts(2.0, 0.0, 1.0, repair, src.get(), &ctx);
        const auto got = Read(*e);
        for (std::size_t i = 0; i < got.size(); ++i) ASSERT_NEAR(got[i], in[i], 1e-3f * std::fabs(in[i])) << i;
        EXPECT_EQ(LastRecord(*e).find("inpaint"), std::string::npos);
    }
}

// ---------------------------------------------------------------------------
// Basic filters

TEST(BasicFilters, NeighbourhoodsAgainstNumpyModelOnSmallImages) {
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    // On a 1 by 1 image the whole neighbourhood except the centre lies outside; with two pixels in
    // a row one side has a neighbour and the other has none. The 7 by 5 image adds a real
    // interior, so the edge rules and the ordinary case run through the same loop.
    const std::pair<int, int> sizes[] = {{1, 1}, {2, 1}, {1, 2}, {2, 2}, {3, 1}, {3, 3}, {7, 5}};
    unsigned seed = 90;
    for (const auto& [w, h] : sizes) {
        const auto in = Sky(w, h, 1, seed++);
        auto image = MakeImage(Policy::FixedSize, w, h, 1, in);
        for (int type = 0; type <= 3; ++type) {
            const std::string what = std::to_string(w) + "x" + std::to_string(h) + " type " + std::to_string(type);
            std::vector<float> mean(in.size()), median(in.size()), rank(in.size());
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = std::size_t(y * w + x);
                    // The helpers return a value for one position, so the loop builds the image of
                    // results itself, pixel by pixel.
                    mean[i] = CImgFilter::GetMeanRaw(*image, x, y, type, 0.7, 0);
                    median[i] = CImgFilter::GetMedianRaw(*image, x, y, type, 0);
                    rank[i] = CImgFilter::GetMinMaxRaw(*image, x, y, type, 3, 0);
                }
            const CRect all{0, 0, w, h};
            const std::string t = "\"type\":" + std::to_string(type);
            // The input is also passed as the initial fill. The rectangle covers the whole image,
            // so no initial pixel should remain in the model's answer.
            runs.push_back({what + " mean",
                            oracle.Add("mean", w, h, 1, in, in, all, {{0, 1}}, "{" + t + ",\"weight\":0.7}"), mean});
            runs.push_back(
                {what + " median", oracle.Add("median", w, h, 1, in, in, all, {{0, 1}}, "{" + t + "}"), median});
            runs.push_back(
                {what + " rank", oracle.Add("minmax", w, h, 1, in, in, all, {{0, 1}}, "{" + t + ",\"rank\":3}"), rank});
        }
    }
    Verify(oracle, runs);
    // The worked cases: weight 1 gives the plain mean, weight 0 the pixel.
    std::vector<float> v = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    auto im = MakeImage(Policy::WholeImage, 3, 3, 1, v);
    double plain = 0;
    EXPECT_FLOAT_EQ(CImgFilter::GetMeanRaw(*im, 1, 1, 0, 1.0, 0, &plain), 5.0f);
    EXPECT_DOUBLE_EQ(plain, 5.0);
    EXPECT_FLOAT_EQ(CImgFilter::GetMeanRaw(*im, 0, 0, 1, 0.0, 0), 1.0f);
    EXPECT_FLOAT_EQ(CImgFilter::GetMedianRaw(*im, 1, 1, 1, 0), 5.0f);
}

TEST(BasicFilters, OperationsAgainstNumpyModel) {
    constexpr int w = 13, h = 9;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    const CRect part{1, 2, 10, 8};
    unsigned seed = 120;
    // Two stores, three types and two regions make 12 combinations with four filters each, 48
    // model cases in one batch. The edge filter takes a context and is also compared between
    // thread counts; the other three take a rectangle pointer and run once.
    for (Policy policy : {Policy::WholeImage, Policy::FixedSize})
        for (int type = 0; type <= 2; ++type)
            for (bool rect : {false, true}) {
                const auto in = Sky(w, h, 3, seed++);
                // A display minimum of 37 instead of 0 separates results measured from the minimum
                // from those measured from zero.
                auto src = MakeImage(policy, w, h, 3, in, 37.0, 4000.0);
                const CRect r = rect ? part : CRect{0, 0, w, h};
                const std::string what = std::string(levelstest::PolicyName(policy)) + " type " + std::to_string(type) +
                                         (rect ? ", rectangle" : "");
                const std::vector<std::pair<double, double>> lv = {{37, 4000}, {37, 4000}, {37, 4000}};
                const std::string t = "\"type\":" + std::to_string(type);
                auto edge = RunBoth<CImgFilter>(
                    policy, w, h, 3, 0, 1,
                    [&](CImgFilter& d) {
                        auto ctx = ContextFor(rect ? &part : nullptr);
                        d.LaplacianFilter(EdgeFilterType(type), src.get(), &ctx, 0);
                    },
                    what);
                runs.push_back({what + " edge",
                                oracle.Add("laplacian", w, h, 3, in, Init(in.size()), r, lv, "{" + t + "}"), edge});
                auto d = MakeImage<CImgFilter>(policy, w, h, 3, Init(in.size()));
                d->MedianFilter(type, src.get(), rect ? &part : nullptr, 0);
                runs.push_back({what + " median",
                                oracle.Add("median", w, h, 3, in, Init(in.size()), r, lv, "{" + t + "}"), Read(*d)});
                // Assigning a new image gives the next filter an untouched fill. Reusing the
                // previous result could hide pixels it failed to write.
                d = MakeImage<CImgFilter>(policy, w, h, 3, Init(in.size()));
                d->MinMaxFilter(type, 2, src.get(), rect ? &part : nullptr, 0);
                runs.push_back({what + " rank",
                                oracle.Add("minmax", w, h, 3, in, Init(in.size()), r, lv, "{" + t + ",\"rank\":2}"),
                                Read(*d)});
                d = MakeImage<CImgFilter>(policy, w, h, 3, Init(in.size()));
                d->UnSharpMask(1.5, type, 0.8, 0.05, src.get(), rect ? &part : nullptr, 0);
                runs.push_back({what + " unsharp",
                                oracle.Add("unsharp", w, h, 3, in, Init(in.size()), r, lv,
                                           "{" + t + ",\"weight\":0.8,\"amount\":1.5,\"threshold\":0.05}"),
                                Read(*d)});
            }
    Verify(oracle, runs);
}

TEST(BasicFilters, EdgeRecordRefusalAndWorkImage) {
    const std::vector<float> flat(4 * 3 * 3, 500.0f);
    auto src = MakeImage(Policy::WholeImage, 4, 3, 3, flat, 20.0, 900.0);
    auto d = MakeImage<CImgFilter>(Policy::WholeImage, 4, 3, 3, Init(flat.size()));
    d->LaplacianFilter(EdgeFilterType::LAPLACIAN1, src.get(), nullptr, 0);
    // A flat image has no edges, so the Laplacian is 0 and the output is that plus the display
    // minimum, 20. This has to hold at the borders too, where a wrong edge rule would leave a
    // residue.
    for (float v : Read(*d)) EXPECT_EQ(v, 20.0f);
    EXPECT_NE(LastRecord(*d).find("edge_detection"), std::string::npos);
    EXPECT_NE(LastRecord(*d).find("lumivex.EdgeFilterType.LAPLACIAN1"), std::string::npos) << LastRecord(*d);
    auto e = MakeImage<CImgFilter>(Policy::WholeImage, 4, 3, 3, Init(flat.size()));
    // Type 3 is outside the three kinds used above. The call must be refused as a whole, with the
    // fill kept and no entry in the history.
    e->LaplacianFilter(EdgeFilterType(3), src.get(), nullptr, 0);
    for (float v : Read(*e)) EXPECT_EQ(v, -7.0f);
    EXPECT_EQ(LastRecord(*e).find("edge_detection"), std::string::npos);

    // The work image: margin 3 around a 4 x 3 plane.
    std::vector<float> v(12);
    // Each pixel holds its own index, so a wrong value in the work image tells at once which
    // source pixel was copied by mistake.
    for (int i = 0; i < 12; ++i) v[std::size_t(i)] = float(i);
    auto im = MakeImage<CImgFilter>(Policy::FixedSize, 4, 3, 1, v);
    const auto work = im->MakeFilterWork(3, 0);
    ASSERT_TRUE(work);
    ASSERT_EQ(work->GetWidth(), 10);
    ASSERT_EQ(work->GetHeight(), 9);
    // The two ends are mirrored differently. On the left the edge pixel isn't repeated: -1 takes
    // 1. On the right it is: for a width of 4, position 4 takes 2 * 4 - 1 - 4 = 3. In a height of
    // 3, position -3 first becomes 3, lies beyond the end, and becomes 2. The clamp catches images
    // smaller than the margin.
    const auto mirror = [](int i, int n) {
        if (i < 0) i = -i;
        if (i > n - 1) i = 2 * n - 1 - i;
        return std::clamp(i, 0, n - 1);
    };
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 10; ++x)
            EXPECT_EQ(work->GetPixelGrayRaw(x, y, 0), v[std::size_t(mirror(y - 3, 3) * 4 + mirror(x - 3, 4))])
                << x << "," << y;
    // A margin of 0 stands for 2: the width is 4 + 2 * 2 = 8.
    EXPECT_EQ(im->MakeFilterWork(0, 0)->GetWidth(), 8);
}

// The grey and display-scale forms of the neighbourhood helpers: the raw
// result less the plane's display minimum, and that on the plane's 0 .. 255
// scale; the Laplacian's minimum is that of its own plane (the raw form's is
// plane 0's). Three planes of different levels, every type, the edges.
TEST(BasicFilters, GrayAndDisplayScaleFormsAgainstNumpyModel) {
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    // Minima that are positive, negative and close to the sky's brightness, with spans from 500 to
    // 9250. Subtracting or scaling with another plane's levels would be far outside the tolerance.
    const SpecialOracle::Levels lv = {{37, 4000}, {-250, 9000}, {900, 1400}};
    const std::pair<int, int> sizes[] = {{1, 1}, {3, 2}, {7, 5}};
    unsigned seed = 300;
    for (const auto& [w, h] : sizes) {
        const auto in = Sky(w, h, 3, seed++);
        auto image = MakeImage(Policy::FixedSize, w, h, 3, in);
        for (int p = 0; p < 3; ++p) (void)image->SetLevel(p, lv[std::size_t(p)].first, lv[std::size_t(p)].second);
        for (int type = 0; type <= 3; ++type)
            for (const char* form : {"gray", "256f"}) {
                const bool gray = std::string(form) == "gray";
                const std::size_t n = in.size();
                std::vector<float> mean(n), median(n), edge(n);
                double plainGot = 0.0, plainRaw = 0.0;
                for (int p = 0; p < 3; ++p)
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) {
                            const std::size_t i = std::size_t((p * h + y) * w + x);
                            // For a raw mean of 1000 in plane 0, with levels 37 to 4000, the grey
                            // form gives 963 and the display-scale form 963 / 3963 * 255, about
                            // 61.96.
                            mean[i] = gray ? CImgFilter::GetMeanGray(*image, x, y, type, 0.7, p, &plainGot)
                                           : CImgFilter::GetMean256f(*image, x, y, type, 0.7, p, &plainGot);
                            median[i] = gray ? CImgFilter::GetMedianGray(*image, x, y, type, p)
                                             : CImgFilter::GetMedian256f(*image, x, y, type, p);
                            // The edge helper has three types while mean and median have four. For
                            // type 3 the vector stays at zero and isn't sent to the model further
                            // down.
                            if (type <= 2)
                                edge[i] = gray ? CImgFilter::GetLaplacianGray(*image, x, y, EdgeFilterType(type), p)
                                               : CImgFilter::GetLaplacian256f(*image, x, y, EdgeFilterType(type), p);
                            (void)CImgFilter::GetMeanRaw(*image, x, y, type, 0.7, p, &plainRaw);
                            // The optional output must be free of offset and scale, so it has to
                            // equal the one from the raw form exactly, for the same pixel and
                            // plane.
                            if (type <= 2) ASSERT_EQ(plainGot, plainRaw) << "the plain mean stays raw";
                        }
                const std::string what =
                    std::to_string(w) + "x" + std::to_string(h) + " type " + std::to_string(type) + " " + form;
                const CRect all{0, 0, w, h};
                const std::string t = "\"type\":" + std::to_string(type);
                const std::string suffix = std::string("_") + form;
                runs.push_back({what + " mean",
                                oracle.Add("mean" + suffix, w, h, 3, in, in, all, lv, "{" + t + ",\"weight\":0.7}"),
                                mean});
                runs.push_back(
                    {what + " median", oracle.Add("median" + suffix, w, h, 3, in, in, all, lv, "{" + t + "}"), median});
                if (type <= 2)
                    runs.push_back({what + " edge",
                                    oracle.Add("laplacian" + suffix, w, h, 3, in, in, all, lv, "{" + t + "}"), edge});
            }
    }
    Verify(oracle, runs);
}

// The centring offsets of a smaller destination (a protected helper).
class ShiftProbe : public CImgFilter {
public:
    using CImgFilter::CalcShift;
    using CImgFilter::CImgFilter;
};

TEST(BasicFilters, CalcShiftCentresASmallerImage) {
    struct Row {
        int w, h, sw, sh, dx, dy;
    };
    // -1 marks outputs left as they were.
    const Row rows[] = {{10, 8, 10, 8, -1, -1}, {6, 8, 10, 8, 2, 0},   {10, 5, 10, 8, 0, 1},
                        {7, 3, 10, 8, 1, 2},    {12, 5, 10, 8, -1, 1}, {12, 9, 10, 8, -1, -1}};
    for (const Row& r : rows) {
        ShiftProbe d;
        // The probe is created empty and gets its size by assigning an image to its base part.
        // This avoids needing a suitable constructor in the class under test.
        static_cast<CZylImage&>(d) =
            CZylImage(levelstest::Manager(Policy::WholeImage), DataTypeReal32, r.w, r.h, 1, 1.0, 0.0, 1);
        auto src = MakeImage(Policy::WholeImage, r.sw, r.sh, 1, std::vector<float>(std::size_t(r.sw * r.sh)));
        int dx = -1, dy = -1;
        d.CalcShift(dx, dy, 12345, src.get());
        EXPECT_EQ(dx, r.dx) << r.w << "x" << r.h << " on " << r.sw << "x" << r.sh;
        EXPECT_EQ(dy, r.dy) << r.w << "x" << r.h << " on " << r.sw << "x" << r.sh;
    }
}

// The digital development's work image: the filter work image's border,
// and for a colour image a fourth plane, the grey of the three on plane 0's
// display scale, with plane 0's levels; a grey image keeps its one plane.
TEST(BasicFilters, DevelopmentWorkImageAgainstNumpyModel) {
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        int w, h, planes, margin;
        Policy policy;
    };
    // The third row is the extreme: a margin of 4 around 2 by 1 pixels. Vertically, position -4
    // mirrors to 4, then to 2 * 1 - 1 - 4 = -3, and has to be clamped to 0. The last row is the
    // grey image that must not gain a plane.
    const Row rows[] = {{5, 4, 3, 0, Policy::FixedSize},
                        {5, 4, 3, 3, Policy::WholeImage},
                        {2, 1, 3, 4, Policy::FixedSize},
                        {6, 3, 1, 2, Policy::WholeImage}};
    const SpecialOracle::Levels lv = {{100, 3000}, {-20, 5000}, {0, 1}};
    unsigned seed = 320;
    for (const Row& r : rows) {
        const auto in = Sky(r.w, r.h, r.planes, seed++);
        auto im = MakeImage<CImgFilter>(r.policy, r.w, r.h, r.planes, in);
        for (int p = 0; p < r.planes; ++p) (void)im->SetLevel(p, lv[std::size_t(p)].first, lv[std::size_t(p)].second);
        const auto work = im->MakeDDWork(r.margin, 0);
        ASSERT_TRUE(work);
        // The same rule as for the filter work image, a margin of 0 meaning 2, so the first row's
        // 5 by 4 image becomes 9 by 8. The resolved margin goes to the model, which doesn't need
        // to know the rule.
        const int m = r.margin ? r.margin : 2, W = r.w + 2 * m, H = r.h + 2 * m;
        const int planes = r.planes == 3 ? 4 : r.planes;
        ASSERT_EQ(work->GetWidth(), W);
        ASSERT_EQ(work->GetHeight(), H);
        ASSERT_EQ(work->GetPlanes(), planes);
        for (int p = 0; p < planes; ++p) {
            // The added fourth plane has no levels of its own in the source, so plane 0's are
            // expected for it.
            const auto& want = lv[std::size_t(p < r.planes ? p : 0)];
            EXPECT_EQ(work->GetLevelMin(p), want.first) << "plane " << p;
            EXPECT_EQ(work->GetLevelMax(p), want.second) << "plane " << p;
        }
        // The case's own size is that of the enlarged image, so the source travels as an extra
        // file with its width and height in the parameters. The usual input and initial fill are
        // just blanks of the output's size.
        const std::string params = "{\"src\":\"" + oracle.File(in) + "\",\"sw\":" + std::to_string(r.w) +
                                   ",\"sh\":" + std::to_string(r.h) + ",\"planes\":" + std::to_string(r.planes) +
                                   ",\"margin\":" + std::to_string(m) + "}";
        const std::vector<float> blank(std::size_t(W) * H * planes, -7.0f);
        const SpecialOracle::Levels wl(lv.begin(), lv.begin() + r.planes);
        runs.push_back({std::to_string(r.w) + "x" + std::to_string(r.h) + "x" + std::to_string(r.planes) + " margin " +
                            std::to_string(r.margin),
                        oracle.Add("ddwork", W, H, planes, blank, blank, CRect{0, 0, W, H}, wl, params), Read(*work)});
    }
    Verify(oracle, runs);
}

// The line-ring star enhancement against its float32 model: radii below
// and above the 5 x 5 cut, the mask display, partial rectangles reaching
// the edges, both stores; a threshold above every high-pass leaves the
// image as it is, and the source may be the destination.
TEST(StarEnhance, RingFormAgainstNumpyModel) {
    constexpr int w = 23, h = 17;
    SpecialOracle oracle;
    std::vector<CaseRun> runs;
    struct Row {
        double radius, weight, threshold;
        int mask;
        CRect rect;
        bool whole;
    };
    // The first row passes no rectangle and the fourth a rectangle as large as the image; both
    // must cover all pixels. The others touch the left and bottom, the top and right, or no edge.
    // The last row combines radius 0 with threshold 0.
    const Row rows[] = {{0.5, 1.5, 0.02, 0, {0, 0, w, h}, true},
                        {2.0, 2.0, 0.05, 0, {3, 2, 20, 15}, false},
                        {1.0, 3.0, 0.01, 1, {0, 5, 9, h}, false},
                        {3.0, 0.7, 0.1, 1, {0, 0, w, h}, false},
                        {0.0, 1.0, 0.0, 0, {14, 0, w, 4}, false}};
    unsigned seed = 340;
    for (const Row& r : rows)
        for (Policy policy : {Policy::FixedSize, Policy::WholeImage}) {
            const auto in = Sky(w, h, 3, seed++);
            auto src = MakeImage(policy, w, h, 3, in, 600.0, 5200.0);
            auto d = MakeImage<CImgFilterSpecial>(policy, w, h, 3, Init(in.size()));
            // The filter gets a null pointer for the whole image, while the model is given the
            // full rectangle in the same case, so the two have to mean the same region.
            d->StarEnhanceFilter(r.radius, r.weight, r.threshold, r.mask, src.get(), r.whole ? nullptr : &r.rect, 0);
            // As in the starry mask test, the library's own matrices are handed to the model. The
            // second one is made with the two-argument form and doesn't depend on the row's
            // radius.
            CFilterMatrix K, g1;
            (void)K.MakeGaussian(r.radius);
            (void)g1.MakeGaussian(1, 1.0);
            const std::string params = "{\"weight\":" + J(r.weight) + ",\"threshold\":" + J(r.threshold) +
                                       ",\"mask\":" + std::to_string(r.mask) + ",\"K\":" + MatrixJ(K) +
                                       ",\"g1\":" + MatrixJ(g1) + "}";
            const std::string what = std::string("ring star enhancement ") + levelstest::PolicyName(policy) +
                                     " radius " + J(r.radius) + (r.mask ? ", mask" : "");
            runs.push_back({what,
                            oracle.Add("starenhance", w, h, 3, in, Init(in.size()), r.rect,
                                       {{600, 5200}, {600, 5200}, {600, 5200}}, params),
                            Read(*d)});
            EXPECT_EQ(LastRecord(*d).find("star_enhance"), std::string::npos) << "the ring form records nothing";
        }
    Verify(oracle, runs);

    const auto in = Sky(w, h, 1, 9);
    // Source and destination are one object. Because no pixel passes the threshold, the result
    // must be the input bit for bit, so writing in place may not disturb values still to be read.
    auto self = MakeImage<CImgFilterSpecial>(Policy::FixedSize, w, h, 1, in, 600.0, 5200.0);
    self->StarEnhanceFilter(1.0, 2.0, 1000.0, 0, self.get(), nullptr, 0);
    EXPECT_EQ(zyltest::Bits(Read(*self)), zyltest::Bits(in));
}

}  // namespace
