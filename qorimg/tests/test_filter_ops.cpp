// The blur and sharpening operations: the threshold rule as a table, every
// filter and form against a numpy model of its rule (conv_oracle.py) on
// both kinds of pixel store with whole and partial rectangles, the same
// bits for 1 and 15 threads, and the history steps they leave.
#include "ConvTestSupport.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ThresholdBand.h"
#include "qorsys/QorSys.h"

#include "qorcim/HistoryScriptLines.h"

#include <cstring>
#include <functional>
#include <limits>

using namespace convtest;
using lumivex::ImageProcExecuteContext;

namespace {

// Thresholds that differ by plane: off; both on with buffers; a hard dark
// cut; a negative dark buffer with a highlight below the dark threshold.
struct Thresholds {
    // Labels the setting in failure messages, by way of the loops that append it to each form's
    // label.
    const char* name;
    // The three entries of each array belong to the three planes. ThresholdJson below shows the
    // mapping: ud, d and db are the dark switch, threshold and buffer, uh, hh and hb the highlight
    // ones, ub and b the brighter switch and limit. Thresholds and buffers are in grey levels of 0
    // to 255, not in pixel units.
    int ud[3];
    double d[3], db[3];
    int uh[3];
    double hh[3], hb[3];
    int ub[3];
    double b[3];
};
// In "crossed", plane 0 has a dark floor of 80 + 10 = 90 and a highlight ceiling of 60 + 30 = 90,
// so the range open to filtering shrinks to one level, while planes 1 and 2 keep 60 to 90. "hard"
// mixes switches between planes and gives plane 1 a brighter limit of -5, so a negative limit is
// covered too.
const Thresholds kThresholds[] = {
    {"off", {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {255, 255, 255}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}},
    {"both",
     {1, 1, 1},
     {51, 60, 40},
     {25.5, 10, 30},
     {1, 1, 1},
     {200, 190, 210},
     {20, 30, 10},
     {1, 0, 1},
     {100, 50, 150}},
    {"hard", {1, 0, 1}, {100, 0, 90}, {0, 0, 0}, {0, 1, 0}, {0, 180, 0}, {0, 0, 0}, {1, 1, 1}, {30, -5, 60}},
    {"crossed", {1, 1, 1}, {80, 80, 80}, {-10, 20, 20}, {1, 1, 1}, {60, 60, 60}, {30, 30, 30}, {0, 0, 0}, {0, 0, 0}},
};

// Returns a run of JSON members without braces, so a caller must put a comma before it and close
// the object after it. The brighter members go into the blur cases as well, although no blur call
// takes such a limit; they count only for the sharpening models.
std::string ThresholdJson(const Thresholds& t) {
    return "\"use_dark\":" + J3(t.ud) + ",\"dark\":" + J3(t.d) + ",\"dark_buffer\":" + J3(t.db) +
           ",\"use_high\":" + J3(t.uh) + ",\"high\":" + J3(t.hh) + ",\"high_buffer\":" + J3(t.hb) +
           ",\"use_brighter\":" + J3(t.ub) + ",\"brighter\":" + J3(t.b);
}

// When whole is set, rect stays empty and unread: Queue hands the filter a null rectangle and
// gives the oracle the full image bounds instead.
struct Rects {
    const char* name;
    bool whole;
    CRect rect;
};
// Whole; a partial rectangle of at least 64 x 32 (the kernels' size); a
// small one (the engines, and for the guarded Gaussian its rows on the
// processor).
const Rects kRects[] = {{"whole", true, {}}, {"large", false, {5, 7, 90, 50}}, {"small", false, {3, 2, 40, 20}}};

// One finished filter result waiting for its model. The id is the oracle's handle for the case;
// expected pixels exist only after Verify has run the whole batch, so the result has to be kept
// until then.
struct OpRun {
    std::string what;
    int id;
    std::vector<float> got;
};

// The callback makes exactly one filter call on the destination it is given. Queue invokes it
// twice for each store and rectangle, so it must not carry state from one call to the next.
template <class Op>
using Apply = std::function<void(Op& dst, CZylImage* src, ImageProcExecuteContext* context)>;

// Runs one form on every store and rectangle (and once more with one
// thread, which must give the same bits), queueing the oracle's case.
template <class Op>
void Queue(Oracle& oracle, std::vector<OpRun>& runs, const std::string& op, const std::string& params, int w, int h,
           const Apply<Op>& apply, const std::string& label) {
    // The cast on the first factor makes the whole product a std::size_t rather than an int.
    const std::size_t n = std::size_t(w) * h * 3;
    // The second argument depends on the width, and the destination's start below uses a fixed 77.
    // A width of 46 would make the two calls identical, and then a filter that wrote nothing could
    // look like one that copied its source.
    const auto pixels = RandomPlane(n, 31 + w);
    // The destination starts from pixels unlike the source. The oracle receives them too, so it
    // can tell what must remain outside a partial rectangle.
    const auto init = RandomPlane(n, 77);
    for (Policy policy : kPolicies)
        for (const Rects& r : kRects) {
            // Right and bottom are exclusive, as {0, 0, w, h} shows; "large" is thus 85 x 43. On
            // the 37 x 23 median images both partial rectangles reach beyond the right edge and
            // the large one beyond the bottom, so those cases also exercise rectangles that
            // overhang the image.
            const CRect rect = r.whole ? CRect{0, 0, w, h} : r.rect;
            auto src = MakeImage(policy, w, h, 3, pixels);
            // The context gets a pointer into the static kRects table, which outlives both calls
            // below.
            auto ctx = ContextFor(r.whole ? nullptr : &r.rect);
            // The thread limit is process-wide, so it is saved here and put back before anything
            // is checked. A failed ASSERT inside the callback leaves only the callback, and the
            // restore is still reached.
            const int saved = CParallel::GetMaxThreads();
            CParallel::SetMaxThreads(15);
            auto dst = MakeImage<Op>(policy, w, h, 3, init);
            apply(*dst, src.get(), &ctx);
            CParallel::SetMaxThreads(1);
            // A second destination with the same start is needed, since the first already holds a
            // result; both runs read the same source.
            auto one = MakeImage<Op>(policy, w, h, 3, init);
            apply(*one, src.get(), &ctx);
            CParallel::SetMaxThreads(saved);
            const std::string what = label + " " + levelstest::PolicyName(policy) + " " + r.name;
            // Comparing bit patterns is stricter than comparing floats: 0.0 and -0.0 count as
            // different, and equal NaN patterns as the same.
            EXPECT_EQ(zyltest::Bits(Read(*one)), zyltest::Bits(Read(*dst))) << what << ": 1 and 15 threads differ";
            // The Gaussian and the bands mirror the edges as their kernels do
            // on every store and rectangle, whichever path runs.
            std::string model = op;
            std::string p = params;
            if (op == "gaussian") model = "gaussian_kernel";
            // The text goes in just before the last character, so params must end in its closing
            // brace and already hold a member: {"a":1} becomes {"a":1,"kernel_edges":1}.
            if (op == "multiband") p.insert(p.size() - 1, ",\"kernel_edges\":1");
            // Only the 15-thread result is stored. The single-thread one was compared with it bit
            // by bit, so one comparison with the model covers both. The three {0, 1000} pairs give
            // one value range per plane, against which the model turns grey levels into pixel
            // values.
            runs.push_back({what, oracle.Add(model, w, h, 3, pixels, init, rect, {{0, 1000}, {0, 1000}, {0, 1000}}, p),
                            Read(*dst)});
        }
}

// Runs all queued cases in one go, then compares them one by one with the tolerance the oracle
// gives for each. Mismatch returns a description, empty on agreement, so a failure prints what
// differs. If the oracle fails to run, the ASSERT stops here, before any missing result is asked
// for.
void Verify(Oracle& oracle, const std::vector<OpRun>& runs) {
    ASSERT_TRUE(oracle.Run());
    for (const OpRun& r : runs) EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

// Turns the history that ends at the image's current node into script lines, oldest first, so that
// back() is the latest step.
std::vector<std::string> Lines(const CZylImage& image) { return lumivex::history_script_lines(image.HistoryNode()); }

// Checks syntax only: the child parses each line on its own and runs none, so neither the lumivex
// module nor the img variables need exist. A statement spread over two lines would fail.
void ExpectPython(const std::vector<std::string>& lines) {
    const auto dir = lumivex::test::MakeTempDir("conv-py");
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    // The stream is a temporary, destroyed at the end of this statement, which flushes and closes
    // the file before the child opens it.
    std::ofstream(dir / "lines.txt") << all;
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    // Prints every line on failure, since the exit code alone doesn't tell which one failed to
    // parse.
    EXPECT_EQ(r.exit_code, 0) << all;
}

}  // namespace

// Checks the two halves of the rule apart from any filter: MakeThresholdBand turns grey levels
// into pixel limits for one plane, and BlendThreshold mixes a source value m with a filtered value
// w by where m lies between those limits.
TEST(FilterThreshold, BandAndBlendTable) {
    // The range 0 to 1000 makes the conversion easy to follow: a level counts 1000 / 255, so 51
    // becomes 200, 25.5 becomes 100 and 102 becomes 400.
    auto image = MakeImage(Policy::PerPlane, 2, 2, 1, {0, 0, 0, 0}, 0.0, 1000.0);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    struct Case {
        const char* what;
        int ud;
        double d, db;
        int uh;
        double h, hb;
        float m, w, want;
    };
    // "Halfway": threshold 200 and buffer 100 put the floor at 100, so m = 150 gets half of the
    // filtered value, 150 + (50 - 150) x 0.5 = 100. A buffer of -25.5 raises the floor to 300,
    // where 250 is kept and 350 is fully filtered. In "crossed" each side alone gives a half, and
    // the result is 150, not the 75 that multiplying both halves would give.
    const Case cases[] = {
        {"off: finite filtered", 0, 0, 0, 0, 0, 0, 123.f, 7.f, 7.f},
        {"off: NaN kept", 0, 0, 0, 0, 0, 0, nan, 7.f, nan},
        {"off: -inf kept", 0, 0, 0, 0, 0, 0, -inf, 7.f, -inf},
        {"off: +inf kept", 0, 0, 0, 0, 0, 0, inf, 7.f, inf},
        {"dark zone halfway", 1, 51, 25.5, 0, 0, 0, 150.f, 50.f, 100.f},
        {"below the floor", 1, 51, 25.5, 0, 0, 0, 99.f, 50.f, 99.f},
        {"at the threshold", 1, 51, 25.5, 0, 0, 0, 200.f, 50.f, 50.f},
        {"at the floor", 1, 51, 25.5, 0, 0, 0, 100.f, 50.f, 100.f},
        {"hard cut below", 1, 51, 0, 0, 0, 0, 199.99f, 50.f, 199.99f},
        {"hard cut at", 1, 51, 0, 0, 0, 0, 200.f, 50.f, 50.f},
        {"negative buffer above the floor", 1, 51, -25.5, 0, 0, 0, 350.f, 50.f, 50.f},
        {"negative buffer below the floor", 1, 51, -25.5, 0, 0, 0, 250.f, 50.f, 250.f},
        {"highlight zone", 0, 0, 0, 1, 102, 25.5, 450.f, 0.f, 225.f},
        {"above the ceiling", 0, 0, 0, 1, 102, 25.5, 501.f, 0.f, 501.f},
        {"crossed thresholds blend", 1, 102, 51, 1, 51, 51, 300.f, 0.f, 150.f},
        {"NaN with limits", 1, 51, 25.5, 1, 200, 20, nan, 7.f, nan},
    };
    // The band is built afresh for each row, always for plane 0, the only plane of the image.
    for (const Case& c : cases) {
        const tagThresholdBand b = lumivex::filter::MakeThresholdBand(*image, 0, c.ud, c.d, c.db, c.uh, c.h, c.hb);
        const float got = lumivex::filter::BlendThreshold(b, c.m, c.w);
        // NaN compares unequal to itself, so the rows that want NaN need a test of their own.
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(got)) << c.what;
        else
            EXPECT_FLOAT_EQ(got, c.want) << c.what;
    }
    // The nines must have no effect while the switches are 0. The limits then open to the whole
    // finite float range, which is why the "off" rows filter every finite value yet keep the
    // infinities.
    const tagThresholdBand off = lumivex::filter::MakeThresholdBand(*image, 0, 0, 9, 9, 0, 9, 9);
    EXPECT_EQ(off.fDarkThresholdMin, std::numeric_limits<float>::lowest());
    EXPECT_EQ(off.fHighlightThresholdMax, std::numeric_limits<float>::max());
    EXPECT_EQ(off.fDarkBuffer, 0.0f);
    const tagThresholdBand on = lumivex::filter::MakeThresholdBand(*image, 0, 1, 51, 25.5, 1, 200, 20);
    EXPECT_EQ(on.fDarkThreshold, 200.0f);
    EXPECT_EQ(on.fDarkThresholdMin, 100.0f);
    // The buffer is expected to be the exact difference of the two stored limits, not a separate
    // conversion of the buffer's levels, which could round differently. The highlight side below
    // follows the same rule with 200 and 20.
    EXPECT_EQ(on.fDarkBuffer, on.fDarkThreshold - on.fDarkThresholdMin);
    EXPECT_EQ(on.fHighlightBuffer, on.fHighlightThresholdMax - on.fHighlightThreshold);
}

// Makes 20 Queue calls, four plain forms and four threshold forms under four settings, and
// compares them in a single oracle run at the end.
TEST(FilterBlur, EveryFormMatchesItsNumpyModel) {
    Oracle oracle;
    std::vector<OpRun> runs;
    // The values differ by plane so that a parameter taken from the wrong plane changes the
    // result.
    const double radius[3] = {1.2, 2.0, 0.7}, weight[3] = {1.0, 0.4, 2.5};
    // A fragment without braces, shared by both mean filters in their plain and threshold forms.
    const std::string rw = "\"radius\":" + J3(radius) + ",\"weight\":" + J3(weight);
    Queue<CImgFilterBlur>(
        oracle, runs, "mean_plain", "{" + rw + "}", 101, 67,
        [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) {
            // ASSERT_EQ returns from the lambda alone. Queue carries on and still stores the
            // destination, so a refused call can also show up later as a mismatch with the model.
            ASSERT_EQ(d.MeanFilter(radius, weight, s, c, 0), 1);
        },
        "plain mean");
    Queue<CImgFilterBlur>(
        oracle, runs, "mean_without_edge_plain", "{" + rw + "}", 101, 67,
        [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) {
            d.MeanWithoutEdgeFilter(radius, weight, s, c, 0);
        },
        "plain mean without edge");
    // The plain and the threshold Gaussian use the same model; leaving out the threshold members
    // selects the plain rule. The mean and the median instead have separate "_plain" models.
    const double sigma[3] = {0.8, 2.5, 5.0};
    Queue<CImgFilterBlur>(
        oracle, runs, "gaussian", "{\"radius\":" + J3(sigma) + "}", 101, 67,
        [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) { d.GaussianFilter(sigma, s, c, 0); },
        "plain gaussian");
    const double medianRadius[3] = {1.0, 1.5, 2.0};
    Queue<CImgFilterBlur>(
        oracle, runs, "median_plain", "{\"radius\":" + J3(medianRadius) + "}", 37, 23,
        [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) { d.MedianFilter(medianRadius, s, c, 0); },
        "plain median");
    // The lambdas in this loop capture t and the arrays by reference. That holds because Queue
    // calls them before it returns and stores only pixels, not the callback.
    for (const Thresholds& t : kThresholds) {
        const std::string th = ThresholdJson(t);
        const std::string name = std::string(" thresholds ") + t.name;
        // With thresholds "off" this is still a different filter from the plain mean: at radius 1
        // it averages five pixels where the plain form averages nine.
        Queue<CImgFilterBlur>(
            oracle, runs, "mean", "{" + rw + "," + th + "}", 101, 67,
            [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) {
                ASSERT_EQ(d.MeanFilter(radius, weight, t.ud, t.d, t.db, t.uh, t.hh, t.hb, s, c, 0), 1);
            },
            "mean" + name);
        Queue<CImgFilterBlur>(
            oracle, runs, "mean_without_edge", "{" + rw + "," + th + "}", 101, 67,
            [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) {
                d.MeanWithoutEdgeFilter(radius, weight, t.ud, t.d, t.db, t.uh, t.hh, t.hb, s, c, 0);
            },
            "mean without edge" + name);
        Queue<CImgFilterBlur>(
            oracle, runs, "gaussian", "{\"radius\":" + J3(sigma) + "," + th + "}", 101, 67,
            [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) {
                d.GaussianFilter(sigma, t.ud, t.d, t.db, t.uh, t.hh, t.hb, s, c, 0);
            },
            "gaussian" + name);
        Queue<CImgFilterBlur>(
            oracle, runs, "median", "{\"radius\":" + J3(medianRadius) + "," + th + "}", 37, 23,
            [&](CImgFilterBlur& d, CZylImage* s, ImageProcExecuteContext* c) {
                d.MedianFilter(medianRadius, t.ud, t.d, t.db, t.uh, t.hh, t.hb, s, c, 0);
            },
            "median" + name);
    }
    Verify(oracle, runs);
}

// Makes 19 Queue calls: three plain forms, then four forms under each of the four threshold
// settings, the multi-band mask only in its threshold form.
TEST(FilterSharp, EveryFormMatchesItsNumpyModel) {
    Oracle oracle;
    std::vector<OpRun> runs;
    const double radius[3] = {1.0, 2.9, 0.5}, weight[3] = {0.8, 1.5, 3.0};
    const std::string rw = "\"radius\":" + J3(radius) + ",\"weight\":" + J3(weight);
    Queue<CImgFilterSharp>(
        oracle, runs, "sharp", "{" + rw + "}", 101, 67,
        [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) { d.SharpFilter(radius, weight, s, c, 0); },
        "plain sharp");
    Queue<CImgFilterSharp>(
        oracle, runs, "sharp_edge", "{" + rw + "}", 101, 67,
        [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) {
            d.SharpEdgeFilter(radius, weight, s, c, 0);
        },
        "plain sharp edge");
    // A sigma of 0 on plane 0 covers the case without a blur, where the mask has nothing to add
    // and the source must come through.
    const double sigma[3] = {0.0, 1.5, 3.0}, threshold[3] = {0.0, 0.05, 0.3};
    Queue<CImgFilterSharp>(
        oracle, runs, "unsharp_plain",
        "{\"radius\":" + J3(sigma) + ",\"weight\":" + J3(weight) + ",\"threshold\":" + J3(threshold) + "}", 101, 67,
        [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) {
            d.UnSharpMask(sigma, weight, threshold, s, c, 0);
        },
        "plain unsharp");
    // Each plane meets another mix of bands. Plane 0 uses all three; plane 1 has a negative second
    // weight and a zero third one; plane 2 has no weight in the first band and radius 0 in the
    // second, which leaves the third to do the work.
    const double r1[3] = {0.7, 1.0, 2.0}, r2[3] = {1.5, 2.0, 0.0}, r3[3] = {3.0, 0.5, 1.0};
    // The zero array stands for both radius and weight of bands 4 to 6, which the call and the
    // model still require.
    const double w1[3] = {6.0, 1.0, 0.0}, w2[3] = {2.0, -1.0, 3.0}, w3[3] = {1.0, 0.0, 2.0}, zero[3] = {0, 0, 0};
    for (const Thresholds& t : kThresholds) {
        const std::string th = ThresholdJson(t);
        const std::string name = std::string(" thresholds ") + t.name;
        Queue<CImgFilterSharp>(
            oracle, runs, "sharp", "{" + rw + "," + th + "}", 101, 67,
            [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) {
                d.SharpFilter(radius, weight, t.ud, t.d, t.db, t.uh, t.hh, t.hb, t.ub, t.b, s, c, 0);
            },
            "sharp" + name);
        Queue<CImgFilterSharp>(
            oracle, runs, "sharp_edge", "{" + rw + "," + th + "}", 101, 67,
            [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) {
                d.SharpEdgeFilter(radius, weight, t.ud, t.d, t.db, t.uh, t.hh, t.hb, t.ub, t.b, s, c, 0);
            },
            "sharp edge" + name);
        Queue<CImgFilterSharp>(
            oracle, runs, "unsharp", "{\"radius\":" + J3(sigma) + ",\"weight\":" + J3(weight) + "," + th + "}", 101, 67,
            [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) {
                d.UnSharpMask(sigma, weight, t.ud, t.d, t.db, t.uh, t.hh, t.hb, t.ub, t.b, s, c, 0);
            },
            "unsharp" + name);
        Queue<CImgFilterSharp>(
            oracle, runs, "multiband",
            "{\"radius1\":" + J3(r1) + ",\"weight1\":" + J3(w1) + ",\"radius2\":" + J3(r2) + ",\"weight2\":" + J3(w2) +
                ",\"radius3\":" + J3(r3) + ",\"weight3\":" + J3(w3) + ",\"radius4\":" + J3(zero) +
                ",\"weight4\":" + J3(zero) + ",\"radius5\":" + J3(zero) + ",\"weight5\":" + J3(zero) +
                ",\"radius6\":" + J3(zero) + ",\"weight6\":" + J3(zero) + "," + th + "}",
            101, 67,
            [&](CImgFilterSharp& d, CZylImage* s, ImageProcExecuteContext* c) {
                // Radius and weight alternate for the six bands, then follow the threshold
                // arguments in the same order as in the other sharpening calls.
                d.SubBandUnSharpMask(r1, w1, r2, w2, r3, w3, zero, zero, zero, zero, zero, zero, t.ud, t.d, t.db, t.uh,
                                     t.hh, t.hb, t.ub, t.b, s, c, 0);
            },
            "multiband" + name);
    }
    Verify(oracle, runs);
}

// Uses inputs small enough to check by hand, or pairs of calls that must agree, so these cases
// hold without the numpy models.
TEST(FilterOps, WorkedExamplesAndRefusals) {
    // A bright pixel of 9 in a zero field: the plain mean spreads it over
    // its 3 x 3 neighbourhood, the threshold mean over the pixel and its
    // four axis neighbours.
    std::vector<float> spot(9 * 7, 0.0f);
    // Row 3, column 4 of a 9-wide image: the centre, far enough from every border that edge
    // handling plays no part.
    spot[3 * 9 + 4] = 9.0f;
    for (Policy policy : kPolicies) {
        auto src = MakeImage(policy, 9, 7, 1, spot);
        auto plain = MakeImage<CImgFilterBlur>(policy, 9, 7, 1, spot);
        // A null context stands for the whole image here and in the calls below.
        ASSERT_EQ(plain->MeanFilter(1.0, 1.0, src.get(), nullptr, 0), 1);
        auto disc = MakeImage<CImgFilterBlur>(policy, 9, 7, 1, spot);
        // The zeros after radius and weight switch off both thresholds; 255 is the unused
        // highlight level.
        ASSERT_EQ(disc->MeanFilter(1.0, 1.0, 0, 0, 0, 0, 255, 0, src.get(), nullptr, 0), 1);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 9; ++x) {
                const int dx = std::abs(x - 4), dy = std::abs(y - 3);
                // Nine pixels share the 9, so each gets 9 / 9 = 1.
                EXPECT_NEAR(plain->GetPixelGrayRaw(x, y, 0), dx <= 1 && dy <= 1 ? 1.0f : 0.0f, 1e-6) << x << "," << y;
                // Five pixels share it, 9 / 5 = 1.8. The corners at dx = dy = 1 have dx + dy = 2
                // and stay 0.
                EXPECT_NEAR(disc->GetPixelGrayRaw(x, y, 0), dx + dy <= 1 ? 1.8f : 0.0f, 1e-6) << x << "," << y;
            }
    }

    // The threshold mean refuses a window of the image's width before any
    // plane is written, and records nothing.
    auto wide = MakeImage(Policy::PerPlane, 20, 30, 3, RandomPlane(20 * 30 * 3, 2));
    auto dst = MakeImage<CImgFilterBlur>(Policy::PerPlane, 20, 30, 3, RandomPlane(20 * 30 * 3, 3));
    const auto before = Read(*dst);
    const auto head = dst->HistoryNode();
    // Only the middle plane's radius is too large. Plane 0 would pass by itself, so unchanged
    // pixels show that all planes are checked before the first is written.
    const double radii[3] = {1.0, 10.0, 1.0}, weights[3] = {1, 1, 1};
    const int off[3] = {0, 0, 0};
    const double zeros[3] = {0, 0, 0}, top[3] = {255, 255, 255};
    EXPECT_EQ(dst->MeanFilter(radii, weights, off, zeros, zeros, off, top, zeros, wide.get(), nullptr, 0), 0);
    EXPECT_EQ(dst->MeanFilter(10.0, 1.0, 0, 0, 0, 0, 255, 0, wide.get(), nullptr, 0), 0);
    EXPECT_EQ(zyltest::Bits(Read(*dst)), zyltest::Bits(before));
    EXPECT_EQ(dst->HistoryNode(), head);
    // At width 20 a radius of 10 is refused and 9.5 is accepted, which pins the limit between
    // them. The accepted call must also move the history on, so the equality above is not just a
    // history that stands still.
    EXPECT_EQ(dst->MeanFilter(9.5, 1.0, 0, 0, 0, 0, 255, 0, wide.get(), nullptr, 0), 1);
    EXPECT_NE(dst->HistoryNode(), head);

    // A source that does not cover the destination is refused.
    auto narrow = MakeImage(Policy::PerPlane, 19, 30, 3, RandomPlane(19 * 30 * 3, 4));
    // Read again, because the accepted mean filter above has changed the destination since the
    // first snapshot.
    const auto kept = Read(*dst);
    // No return value is checked for the plain form; the comparison of pixels below is what shows
    // that it wrote nothing. The threshold form reports its refusal as 0.
    dst->GaussianFilter(2.0, narrow.get(), nullptr, 0);
    EXPECT_EQ(dst->GaussianFilter(2.0, 0, 0, 0, 0, 255, 0, narrow.get(), nullptr, 0), 0);
    EXPECT_EQ(zyltest::Bits(Read(*dst)), zyltest::Bits(kept));

    // A source that is the destination is read from a copy: the same result
    // as from a separate source.
    for (Policy policy : kPolicies) {
        // Without the copy, rows already sharpened would feed into the neighbourhoods of later
        // pixels, and the two results would part.
        const auto pixels = RandomPlane(30 * 20, 5);
        auto self = MakeImage<CImgFilterSharp>(policy, 30, 20, 1, pixels);
        auto other = MakeImage<CImgFilterSharp>(policy, 30, 20, 1, pixels);
        auto src = MakeImage(policy, 30, 20, 1, pixels);
        self->SharpFilter(2.0, 1.0, self.get(), nullptr, 0);
        other->SharpFilter(2.0, 1.0, src.get(), nullptr, 0);
        EXPECT_EQ(zyltest::Bits(Read(*self)), zyltest::Bits(Read(*other)));
    }

    // Edge sharpening of radius 0.5 has an identity kernel and no edge
    // response: the source stays; so does it under a radius-0 unsharp mask.
    const auto flat = RandomPlane(30 * 20, 6);
    auto edgeSrc = MakeImage(Policy::FixedSize, 30, 20, 1, flat);
    // Starts from other pixels than the source, so equality proves that the filter wrote its
    // result and did not merely leave the destination alone.
    auto edge = MakeImage<CImgFilterSharp>(Policy::FixedSize, 30, 20, 1, RandomPlane(30 * 20, 8));
    edge->SharpEdgeFilter(0.5, 2.0, edgeSrc.get(), nullptr, 0);
    EXPECT_EQ(zyltest::Bits(Read(*edge)), zyltest::Bits(flat));
    auto usm = MakeImage<CImgFilterSharp>(Policy::PerPlane, 30, 20, 1, RandomPlane(30 * 20, 7));
    auto usmSrc = MakeImage(Policy::PerPlane, 30, 20, 1, flat);
    // Both thresholds and the brighter limit are on. With radius 0 the sharpened value equals the
    // source, and blending or limiting two equal values gives that value back, so exact bits can
    // be asked for.
    usm->UnSharpMask(0.0, 5.0, 1, 50, 10, 1, 200, 10, 1, 50, usmSrc.get(), nullptr, 0);
    EXPECT_EQ(zyltest::Bits(Read(*usm)), zyltest::Bits(flat));

    // Brighter 100: no pixel darker than its source (150 acts as 100).
    for (double brighter : {100.0, 150.0}) {
        auto b = MakeImage<CImgFilterSharp>(Policy::FixedSize, 30, 20, 1, flat);
        // Limits are off except brighter. The source is the image from the block above, which that
        // call left unchanged.
        b->UnSharpMask(2.0, 3.0, 0, 0, 0, 0, 255, 0, 1, brighter, usmSrc.get(), nullptr, 0);
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 30; ++x) {
                // F + (m - F) x 1 may round one step (of the larger F) below m.
                const float m = usmSrc->GetPixelGrayRaw(x, y, 0);
                // The allowance suits the step of a float, about 1.2e-4 between 1024 and 2048,
                // where a sharpened value can land.
                ASSERT_GE(b->GetPixelGrayRaw(x, y, 0), m - 2e-4f);
            }
    }

    // One band of weight 6 equals the unsharp mask of weight 1 inside the
    // reach of the blur (R = 6 for sigma 2). At the edges the band mirrors
    // the image as its kernel does on either memory layout, while the
    // unsharp mask repeats the edge columns.
    for (Policy policy : kPolicies) {
        auto src = MakeImage(policy, 30, 20, 1, flat);
        auto band = MakeImage<CImgFilterSharp>(policy, 30, 20, 1, flat);
        // Bands 2 to 6 have radius 1 but weight 0, so they add nothing. The agreement with weight
        // 1 below means that a band's weight of 6 acts as 6 / 6.
        band->SubBandUnSharpMask(2.0, 6.0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 0, 0, 0, 0, 255, 0, 0, 0, src.get(), nullptr,
                                 0);
        auto one = MakeImage<CImgFilterSharp>(policy, 30, 20, 1, flat);
        one->UnSharpMask(2.0, 1.0, 0, 0, 0, 0, 255, 0, 0, 0, src.get(), nullptr, 0);
        // Leaves out 6 pixels on every side, so rows 6 to 13 and columns 6 to 23 are compared,
        // where neither blur reaches past the border.
        for (int y = 6; y < 20 - 6; ++y)
            for (int x = 6; x < 30 - 6; ++x)
                EXPECT_NEAR(band->GetPixelGrayRaw(x, y, 0), one->GetPixelGrayRaw(x, y, 0), 2e-3) << x << "," << y;
    }
}

// The filter object builds its band kernels on first use and goes on using them, whatever radius a
// later call passes. A caller that changes radii on the same object must call ClearFilterProc in
// between.
TEST(FilterOps, BandObjectsKeepTheirKernelsUntilCleared) {
    for (Policy policy : kPolicies) {
        const auto pixels = RandomPlane(40 * 30, 12);
        auto src = MakeImage(policy, 40, 30, 1, pixels);
        // Gives a new object without kernels from earlier calls, with the same starting pixels
        // each time.
        auto fresh = [&] { return MakeImage<CImgFilterSharp>(policy, 40, 30, 1, pixels); };
        auto run = [&](CImgFilterSharp& d, double r) {
            // Reads from the separate src, not from the destination, so a second run does not
            // build on the first one's output and can be compared with a single run. Only the
            // first band has a weight.
            d.SubBandUnSharpMask(r, 3.0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 255, 0, 0, 0, src.get(), nullptr, 0);
        };
        auto a = fresh(), b = fresh(), kept = fresh(), cleared = fresh();
        // These two objects are used once each and give the reference results for radius 1 and
        // radius 3.
        run(*a, 1.0);
        run(*b, 3.0);
        run(*kept, 1.0);
        run(*kept, 3.0);  // a second call without clearing uses the first radius
        EXPECT_EQ(zyltest::Bits(Read(*kept)), zyltest::Bits(Read(*a)));
        run(*cleared, 1.0);
        // Drops the kernels of radius 1, so the next call builds them for radius 3 and matches the
        // object that ran only that.
        cleared->ClearFilterProc();
        run(*cleared, 3.0);
        EXPECT_EQ(zyltest::Bits(Read(*cleared)), zyltest::Bits(Read(*b)));
    }
}

// Compares the script line of each form with the exact text wanted. Scalar forms leave out limits
// that are off; the mean and unsharp array forms write all limits with their switches.
TEST(FilterOps, HistoryStepsOfEveryForm) {
    const auto pixels = RandomPlane(30 * 20, 14);
    auto src = MakeImage(Policy::PerPlane, 30, 20, 1, pixels);
    // Three entries although the image has one plane: the array forms record all three.
    const double r3[3] = {1.5, 2.0, 2.5}, w3[3] = {0.5, 1.0, 0.0};
    const int on3[3] = {1, 0, 1}, off3[3] = {0, 0, 0};
    const double d3[3] = {10, 20, 30}, db3[3] = {5, 6, 7}, h3[3] = {200, 210, 220}, hb3[3] = {1, 2, 3};
    const double b3[3] = {40, 50, 60};
    struct Step {
        // Takes one object of each class so that a single table can hold both kinds of step; a
        // step uses just one of them.
        std::function<void(CImgFilterBlur&, CImgFilterSharp&)> run;
        // Must name the class that run really uses, since it selects the object whose history is
        // checked.
        bool sharp;
        std::string want;  // empty: nothing recorded
    };
    // Shared by the mean and unsharp lines, which agree up to here. After it the names differ:
    // dark_threshold_buffer for the mean, dark_buffer for the unsharp mask.
    const std::string arrays = "use_dark_threshold=[True, False, True], dark_threshold=[10.0, 20.0, 30.0], ";
    const std::vector<Step> steps = {
        {[&](CImgFilterBlur& b, CImgFilterSharp&) {
             (void)b.MeanFilter(r3, w3, on3, d3, db3, off3, h3, hb3, src.get(), nullptr, 0);
         },
         false,
         "lumivex.processing.mean_filter(img1, radius=[1.5, 2.0, 2.5], weight=[0.5, 1.0, 0.0], " + arrays +
             "dark_threshold_buffer=[5.0, 6.0, 7.0], use_highlight_threshold=[False, False, False], "
             "highlight_threshold=[200.0, 210.0, 220.0], highlight_threshold_buffer=[1.0, 2.0, 3.0])"},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) {
             (void)b.MeanFilter(2.0, 0.5, 1, 10, 5, 0, 200, 1, src.get(), nullptr, 0);
         },
         false,
         "lumivex.processing.mean_filter(img1, radius=2.0, weight=0.5, dark_threshold=10.0, "
         "dark_threshold_buffer=5.0)"},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) { b.MedianFilter(1.5, 0, 0, 0, 1, 200, 3, src.get(), nullptr, 0); },
         false,
         "lumivex.processing.median_filter(img1, radius=1.5, highlight_threshold=200.0, "
         "highlight_threshold_buffer=3.0)"},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) { b.GaussianFilter(2.0, 0, 0, 0, 0, 255, 0, src.get(), nullptr, 0); },
         false, "lumivex.processing.gaussian_filter(img1, radius=2.0)"},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) {
             b.MeanWithoutEdgeFilter(1.0, 1.0, 0, 0, 0, 0, 255, 0, src.get(), nullptr, 0);
         },
         false, "lumivex.processing.mean_without_edge_filter(img1, radius=1.0, weight=1.0)"},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) { b.GaussianFilter(2.0, src.get(), nullptr, 0); }, false, ""},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) { (void)b.MeanFilter(2.0, 1.0, src.get(), nullptr, 0); }, false, ""},
        {[&](CImgFilterBlur& b, CImgFilterSharp&) { b.MedianFilter(2.0, src.get(), nullptr, 0); }, false, ""},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) {
             s.UnSharpMask(r3, w3, on3, d3, db3, off3, h3, hb3, on3, b3, src.get(), nullptr, 0);
         },
         true,
         "lumivex.processing.unsharp_masking(img1, radius=[1.5, 2.0, 2.5], weight=[0.5, 1.0, 0.0], " + arrays +
             "dark_buffer=[5.0, 6.0, 7.0], use_highlight_threshold=[False, False, False], "
             "highlight_threshold=[200.0, 210.0, 220.0], highlight_buffer=[1.0, 2.0, 3.0], "
             "use_brighter=[True, False, True], brighter=[40.0, 50.0, 60.0])"},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) {
             s.UnSharpMask(2.0, 1.0, 0, 0, 0, 0, 255, 0, 0, 0, src.get(), nullptr, 0);
         },
         true, "lumivex.processing.unsharp_masking(img1, radius=2.0, weight=1.0)"},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) {
             s.SharpFilter(2.0, 1.0, 0, 0, 0, 0, 255, 0, 1, 30, src.get(), nullptr, 0);
         },
         true, "lumivex.processing.sharp_filter(img1, radius=2.0, weight=1.0, brighter=30.0)"},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) {
             s.SharpEdgeFilter(2.0, 1.0, 1, 10, 5, 1, 200, 2, 0, 0, src.get(), nullptr, 0);
         },
         true,
         "lumivex.processing.sharp_edge_filter(img1, radius=2.0, weight=1.0, dark_threshold=10.0, dark_buffer=5.0, "
         "highlight_threshold=200.0, highlight_buffer=2.0)"},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) { s.UnSharpMask(2.0, 1.0, 0.05, src.get(), nullptr, 0); }, true,
         "lumivex.processing.unsharp_masking(img1, radius=2.0, weight=1.0, threshold=0.05)"},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) { s.SharpFilter(2.0, 1.0, src.get(), nullptr, 0); }, true, ""},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) { s.SharpEdgeFilter(2.0, 1.0, src.get(), nullptr, 0); }, true, ""},
        // The multi-band mask: a band only when a weight is non-zero (the
        // third entry counts on a one-plane image), limits only when on.
        {[&](CImgFilterBlur&, CImgFilterSharp& s) {
             // wb is zero for the image's only plane and non-zero in the third entry, yet band 2
             // must be recorded, so the test for a used band looks at all three entries.
             const double z[3] = {0, 0, 0}, wb[3] = {0, 0, 2}, r[3] = {1, 2, 3};
             // Unlike the array forms above, this one omits the dark and brighter arrays
             // altogether when their switches are all 0.
             s.SubBandUnSharpMask(r, z, r, wb, r, z, r, z, r, z, r, z, off3, d3, db3, on3, h3, hb3, off3, b3, src.get(),
                                  nullptr, 0);
         },
         true,
         "lumivex.processing.multiband_sharp(img1, radius2=[1.0, 2.0, 3.0], weight2=[0.0, 0.0, 2.0], "
         "use_highlight_threshold=[True, False, True], highlight_threshold=[200.0, 210.0, 220.0], "
         "highlight_buffer=[1.0, 2.0, 3.0])"},
        {[&](CImgFilterBlur&, CImgFilterSharp& s) {
             // Radii are given for all six bands, but only band 3 has a weight, and -1 counts as
             // non-zero. The other five leave no trace in the line.
             s.SubBandUnSharpMask(1, 0, 2, 0, 3, -1, 4, 0, 5, 0, 6, 0, 0, 0, 0, 0, 255, 0, 1, 20, src.get(), nullptr,
                                  0);
         },
         true, "lumivex.processing.multiband_sharp(img1, radius3=3.0, weight3=-1.0, brighter=20.0)"},
    };
    std::vector<std::string> all;
    for (const Step& step : steps) {
        // New objects for every step keep each history to the source and one operation, so the
        // result is img2 each time and the expected text needs no running number.
        auto blur = MakeImage<CImgFilterBlur>(Policy::PerPlane, 30, 20, 1, pixels);
        auto sharp = MakeImage<CImgFilterSharp>(Policy::PerPlane, 30, 20, 1, pixels);
        const auto blurHead = blur->HistoryNode(), sharpHead = sharp->HistoryNode();
        step.run(*blur, *sharp);
        // The casts to the common base give both branches of the conditional one type.
        const CZylImage& target = step.sharp ? static_cast<CZylImage&>(*sharp) : static_cast<CZylImage&>(*blur);
        const auto head = step.sharp ? sharpHead : blurHead;
        // Covers the plain mean, median, Gaussian, sharp and sharp edge forms. The plain unsharp
        // mask is an exception and does record a step, with its threshold.
        if (step.want.empty()) {
            EXPECT_EQ(target.HistoryNode(), head) << "a plain form recorded a step";
            continue;
        }
        const auto lines = Lines(target);
        // Needed before back(), which is undefined on an empty vector.
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "img2 = " + step.want);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    // Parses the lines of all steps in one child process.
    ExpectPython(all);
}

TEST(FilterOps, KernelAndRowPathsGiveTheSamePixelsEdgesIncluded) {
    // The same operation on a block-wise image (rows computed on the
    // processor) and on one whose planes lie in one block (separable
    // kernels) gives the same bits, at the edges as inside: a step replays
    // as it ran whichever layout holds the image.
    const int w = 96, h = 64;
    // Every destination and both sources start from this one vector, so a difference in the
    // results can come only from the path taken.
    const auto pixels = RandomPlane(std::size_t(w) * h * 3, 41);
    auto engineSrc = MakeImage(Policy::FixedSize, w, h, 3, pixels);
    auto kernelSrc = MakeImage(Policy::PerPlane, w, h, 3, pixels);
    const double sigma[3] = {1.0, 2.5, 4.0};
    const int on[3] = {1, 1, 1};
    const double d[3] = {40, 50, 60}, db[3] = {20, 20, 20}, hh[3] = {220, 210, 200}, hb[3] = {10, 20, 30};
    struct Case {
        const char* what;
        std::function<void(CImgFilterBlur&, CImgFilterSharp&, CZylImage*)> run;
        bool sharp;
    };
    const Case cases[] = {
        {"gaussian", [&](CImgFilterBlur& b, CImgFilterSharp&, CZylImage* s) { b.GaussianFilter(sigma, s, nullptr, 0); },
         false},
        {"threshold gaussian",
         [&](CImgFilterBlur& b, CImgFilterSharp&, CZylImage* s) {
             b.GaussianFilter(sigma, on, d, db, on, hh, hb, s, nullptr, 0);
         },
         false},
        {"multiband",
         [&](CImgFilterBlur&, CImgFilterSharp& m, CZylImage* s) {
             // The bands include a negative weight (-1.0), a zero weight with a radius, and a
             // radius of 5, with both thresholds and the brighter limit on, so the paths must also
             // agree on how bands add up and limits apply.
             m.SubBandUnSharpMask(0.8, 1.0, 1.6, 2.0, 3.2, 1.5, 0.5, -1.0, 2.0, 0.0, 5.0, 0.5, 1, 30, 10, 1, 230, 10, 1,
                                  40, s, nullptr, 0);
         },
         true},
    };
    for (const Case& c : cases) {
        // All four destinations are made for each case, but c.sharp decides which pair is read
        // back.
        auto eb = MakeImage<CImgFilterBlur>(Policy::FixedSize, w, h, 3, pixels);
        auto es = MakeImage<CImgFilterSharp>(Policy::FixedSize, w, h, 3, pixels);
        auto kb = MakeImage<CImgFilterBlur>(Policy::PerPlane, w, h, 3, pixels);
        auto ks = MakeImage<CImgFilterSharp>(Policy::PerPlane, w, h, 3, pixels);
        c.run(*eb, *es, engineSrc.get());
        c.run(*kb, *ks, kernelSrc.get());
        const auto engine = Read(c.sharp ? static_cast<CZylImage&>(*es) : static_cast<CZylImage&>(*eb));
        const auto kernel = Read(c.sharp ? static_cast<CZylImage&>(*ks) : static_cast<CZylImage&>(*kb));
        int differ = 0;
        for (std::size_t i = 0; i < engine.size(); ++i) {
            // Compares bytes, so a difference in the last bit or in the sign of zero counts, and
            // identical NaNs do not.
            const bool same = std::memcmp(&engine[i], &kernel[i], sizeof(float)) == 0;
            // The increment runs for every differing pixel, because it is evaluated whenever same
            // is false; only the first five are reported in detail, and differ still ends as the
            // full count.
            if (!same && differ++ < 5) {
                // Pixels lie plane after plane, row after row. With 96 x 64 a plane has 6144
                // values, so i = 6242 is plane 1, row 6242 / 96 % 64 = 1, column 6242 % 96 = 2.
                const std::size_t p = i / (std::size_t(w) * h), y = i / std::size_t(w) % std::size_t(h),
                                  x = i % std::size_t(w);
                ADD_FAILURE() << c.what << " plane " << p << " at " << x << "," << y << ": " << engine[i]
                              << " on blocks, " << kernel[i] << " on planes";
            }
        }
        EXPECT_EQ(differ, 0) << c.what;
    }
}
