// The defect and noise operations against numpy, scipy and OpenCV models
// (filter_misc_oracle.py) on both kinds of pixel store, whole and partial
// rectangles, one and fifteen threads; the pipelines against the models
// away from the borders; the history steps and the refusals as tables.
#include "ConvTestSupport.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorsys/QorSys.h"

#include "qorcim/EnumManager.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorreg/Registry.h"

#include <functional>
#include <limits>
#include <random>

#ifndef LUMIVEX_FILTER_MISC_ORACLE
// A definition given to the compiler takes precedence over this fallback. MiscOracle::Run passes
// the text to the Python interpreter as the script to execute.
#define LUMIVEX_FILTER_MISC_ORACLE ""
#endif

using convtest::ContextFor;
using convtest::J;
using convtest::Mismatch;
using levelstest::MakeImage;
using levelstest::Policy;
using lumivex::ImageProcExecuteContext;
using zyltest::Read;

namespace {

// NaN never compares equal to itself, so checks on pixels that may hold it go through std::isnan
// or compare bit patterns.
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// Batches model cases so that one Python process serves a whole test. Add writes the pixels to
// files at once and keeps a JSON line in text_; Run writes those lines out and starts the script;
// Expected and Tolerance then read the results by case id. They have nothing to read before Run
// has succeeded, and a case added after Run has no result until another Run.
class MiscOracle {
public:
    MiscOracle() : dir_(lumivex::test::MakeTempDir("misc")) {}
    // Stores raw floats in the machine's own byte order without a header, so the reader has to
    // take the shape from the case object. The stream is a temporary that closes at the semicolon,
    // which completes the file before its name is handed out. The name is relative to dir_.
    std::string File(const std::vector<float>& v) {
        const std::string name = "f" + std::to_string(files_++) + ".bin";
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
        return name;
    }
    // `extra` adds members to the case object (",\"map\":\"...\"").
    int Add(const std::string& op, int w, int h, int planes, const std::vector<float>& in,
            const std::vector<float>& init, const CRect& r, const std::vector<std::pair<double, double>>& levels,
            const std::string& params, const std::string& extra = "") {
        // The id is also the stem of the result files: case 0 is answered in 0.out and 0.tol.
        const int id = cases_++;
        std::ostringstream s;
        s << "{\"id\":" << id << ",\"op\":\"" << op << "\",\"w\":" << w << ",\"h\":" << h << ",\"planes\":" << planes
          << ",\"in\":\"" << File(in) << "\",\"init\":\"" << File(init) << "\",\"rect\":[" << r.left << "," << r.top
          << "," << r.right << "," << r.bottom << "],\"levels\":[";
        // Operations without levels pass an empty list, which gives an empty JSON array rather
        // than a missing member.
        for (std::size_t i = 0; i < levels.size(); ++i)
            s << (i ? "," : "") << "[" << J(levels[i].first) << "," << J(levels[i].second) << "]";
        // `params` must already be a JSON object and `extra` must bring its own leading comma,
        // since both are pasted in without a check.
        s << "],\"params\":" << params << extra << "}\n";
        text_ += s.str();
        return id;
    }
    bool Run() {
        // The temporary stream closes here, before the child starts; a stream still open could
        // leave the script with a truncated list of cases.
        std::ofstream(dir_ / "cases.txt") << text_;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_FILTER_MISC_ORACLE, dir_.string()});
        // ADD_FAILURE records the failure but does not return, so the outcome also goes back as a
        // bool for Verify to stop on before it looks for result files.
        if (r.exit_code != 0) ADD_FAILURE() << "filter_misc_oracle.py failed: " << r.out;
        return r.exit_code == 0;
    }
    std::vector<float> Expected(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".out"));
    }
    // The permitted deviations come from the script along with the expected values, so the model
    // decides case by case how closely a pixel has to agree.
    std::vector<float> Tolerance(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".tol"));
    }

private:
    std::filesystem::path dir_;
    std::string text_;
    // Files and cases are numbered apart because one case uses several files. If the first case
    // has a map, File(map) is evaluated as an argument before Add runs: the map becomes f0.bin,
    // the input f1.bin and the initial pixels f2.bin, while the case gets id 0.
    int files_ = 0, cases_ = 0;
};

// Keeps the pixels of one finished operation until the whole batch has been through the script;
// `id` ties them to the oracle's case and `what` names them in a failure message.
struct MiscRun {
    std::string what;
    int id;
    std::vector<float> got;
};

// ASSERT_TRUE returns from this helper only, so statements that a test places after its Verify
// call still run when the script has failed.
void Verify(MiscOracle& oracle, const std::vector<MiscRun>& runs) {
    ASSERT_TRUE(oracle.Run());
    for (const MiscRun& r : runs)
        EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

// A sky near 1000 with hot and cool pixels, a few zeros and ties (equal
// neighbours); NaN where asked.
std::vector<float> Sky(int w, int h, int planes, unsigned seed, bool nan = false) {
    // The generator is seeded from the argument alone, so tests can call Sky again inside a loop
    // and get the same pixels.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(1000.f, 30.f);
    std::uniform_int_distribution<int> pick(0, 99);
    // The layout is planar: pixel (x, y) of plane p lies at (p * h + y) * w + x. The cast comes
    // first so that the product is not formed in int.
    std::vector<float> v(std::size_t(w) * h * planes);
    for (float& x : v) {
        // Both draws are made for each value, even when the second one is overwritten. The random
        // sequence therefore does not depend on `nan`: images made with and without it differ only
        // where k is 12.
        const int k = pick(rng);
        x = noise(rng);
        // With k running from 0 to 99, about 4 % of the pixels become hot (near 3000), 4 % cool
        // (near 400), 1 % zero and 3 % exactly 1000. One more percent becomes NaN on request.
        if (k < 4)
            x *= 3.0f;  // hot
        else if (k < 8)
            x *= 0.4f;  // cool
        else if (k < 9)
            x = 0.0f;  // dead
        else if (k < 12)
            x = 1000.0f;  // ties
        else if (nan && k < 13)
            x = kNaN;
    }
    return v;
}

// The image rows `planes` x `h` x `w` of a full rectangle or a partial one.
CRect Whole(int w, int h) { return CRect{0, 0, w, h}; }

// Runs `apply` on a fresh destination (initial pixels `init`) with 15 and
// then 1 thread; the two must give the same bits. Returns the first.
template <class Apply>
std::vector<float> RunBoth(Policy policy, int w, int h, int planes, const std::vector<float>& init, Apply apply,
                           const std::string& what) {
    // The thread limit is set through static calls and not through `apply`, so it is saved here
    // and put back after both runs; otherwise later tests would go on with a single thread.
    const int saved = CParallel::GetMaxThreads();
    CParallel::SetMaxThreads(15);
    auto a = MakeImage<CImgFilterMisc>(policy, w, h, planes, init);
    // `apply` is called twice, on separate destinations, so it must not change anything that the
    // second call reads.
    apply(*a);
    CParallel::SetMaxThreads(1);
    auto b = MakeImage<CImgFilterMisc>(policy, w, h, planes, init);
    apply(*b);
    CParallel::SetMaxThreads(saved);
    const auto got = Read(*a);
    // Comparing bit patterns lets a NaN match the same NaN, which a comparison of floats would
    // report as a difference.
    EXPECT_EQ(zyltest::Bits(Read(*b)), zyltest::Bits(got)) << what << ": 1 and 15 threads differ";
    return got;
}

// The value -7 lies far below the pixels of the test images, so a destination pixel that an
// operation left alone can be told from one it wrote.
std::vector<float> Init(std::size_t n) { return std::vector<float>(n, -7.0f); }

std::string Name(Policy p) { return levelstest::PolicyName(p); }

std::vector<std::string> Lines(const CZylImage& image) { return lumivex::history_script_lines(image.HistoryNode()); }

// Every history line parses as Python.
void ExpectPythonLines(const std::vector<std::string>& lines) {
    // ast.parse checks the syntax only: nothing is executed, and names such as img1 need not
    // exist. The loop parses line by line, so a statement that spans two lines would fail.
    const auto dir = lumivex::test::MakeTempDir("misc-py");
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    std::ofstream(dir / "lines.txt") << all;
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << all;
}

// The settings of the Bayer pipelines for the scope of a test.
struct NoiseCutSettings {
    // Holds two registry values for the lifetime of the object. The texts are written as given,
    // which lets a test try several spellings of true and false.
    NoiseCutSettings(const char* slope, const char* qo8) {
        (void)lumivex::CRegistry::Write("Dialog\\NoiseCut", "CheckCoolSlope", slope);
        (void)lumivex::CRegistry::Write("Dialog\\NoiseCut", "QO8Compatible", qo8);
    }
    // The values are deleted, not set back to what they were before, so code that runs after the
    // scope finds neither of them.
    ~NoiseCutSettings() {
        (void)lumivex::CRegistry::DeleteValue("Dialog\\NoiseCut", "CheckCoolSlope");
        (void)lumivex::CRegistry::DeleteValue("Dialog\\NoiseCut", "QO8Compatible");
    }
};

}  // namespace

// --- Hot and cool pixels ---

TEST(FilterMiscNoiseCut, GeneralPathEqualsScipysMedianRule) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    struct Case {
        // The thresholds are fractions of the window's median: with ht 0.5 and a median of 1000, a
        // pixel counts as hot above 1500. `cool` and `hot` switch the two sides on separately.
        double radius;
        int cool;
        double ct;
        int hot;
        double ht;
    } cases[] = {{1.0, 1, 0.3, 0, 0.0}, {1.0, 0, 0.0, 1, 0.5}, {1.5, 1, 0.2, 1, 0.4}, {2.0, 1, 0.3, 1, 0.3},
                 {3.0, 1, 0.1, 1, 0.1}, {0.5, 1, 0.0, 1, 0.0}, {1.0, 1, 0.3, 1, 0.5}};
    // The small shapes are narrower or lower than the windows, so nearly all their samples depend
    // on the treatment of the border. `rect` is read only when `whole` is false.
    struct Shape {
        int w, h;
        CRect rect;
        bool whole;
    } shapes[] = {{23, 17, {}, true}, {23, 17, {3, 2, 19, 15}, false},
                  {1, 1, {}, true},   {2, 2, {}, true},
                  {1, 5, {}, true},   {6, 2, {}, true}};
    for (bool nan : {false, true})
        for (const Case& c : cases)
            for (const Shape& s : shapes) {
                // Widths above 2 get three planes, so 23 x 17 and 6 x 2 are colour images while 1
                // x 1, 2 x 2 and 1 x 5 have one plane.
                const int planes = s.w > 2 ? 3 : 1;
                const auto in = Sky(s.w, s.h, planes, unsigned(s.w * 31 + s.h), nan);
                const auto init = Init(in.size());
                // The model is given explicit bounds even for the whole image, whereas the
                // operation is given a context built from a null rectangle.
                const CRect rect = s.whole ? Whole(s.w, s.h) : s.rect;
                std::ostringstream p;
                p << "{\"radius\":" << J(c.radius) << ",\"cool\":" << c.cool << ",\"ct\":" << J(c.ct)
                  << ",\"hot\":" << c.hot << ",\"ht\":" << J(c.ht) << "}";
                // Radius 1 with both sides on takes the pipeline on per-plane
                // images: the rule holds away from the border.
                for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                    // Of the rows above, only the last one has radius 1 with both sides on.
                    const bool pipeline = policy == Policy::PerPlane && c.radius == 1.0 && c.cool && c.hot;
                    auto src = MakeImage(policy, s.w, s.h, planes, in);
                    auto ctx = ContextFor(s.whole ? nullptr : &s.rect);
                    const std::string what = "r=" + J(c.radius) + " " + std::to_string(s.w) + "x" +
                                             std::to_string(s.h) + (s.whole ? "" : " part") + (nan ? " nan " : " ") +
                                             Name(policy);
                    // This runs before the NaN case is skipped below, so the comparison of 15
                    // threads with 1 also covers the pipeline on images with NaN.
                    auto got = RunBoth(
                        policy, s.w, s.h, planes, init,
                        [&](CImgFilterMisc& d) { d.NoiseCut(c.radius, c.cool, c.ct, c.hot, c.ht, src.get(), &ctx, 0); },
                        what);
                    // The pipeline's median has its own order for NaN.
                    if (pipeline && nan) continue;
                    // `params` ends with the closing brace, so inserting at size() - 1 puts the
                    // new member just inside the object: ...,"ht":0.5,"interior":1}.
                    std::string params = p.str();
                    if (pipeline) params.insert(params.size() - 1, ",\"interior\":1");
                    runs.push_back(
                        {what, oracle.Add("noisecut", s.w, s.h, planes, in, init, rect, {}, params), std::move(got)});
                }
            }
    // One child process answers 162 cases: 2 x 7 x 6 x 2 combinations less the 6 pipeline runs on
    // NaN images.
    Verify(oracle, runs);
}

TEST(FilterMiscNoiseCut, ReplacementRuleTable) {
    // One pixel at the centre of a 5 x 5 plane whose other pixels are
    // `around`; the radius-1 window holds the pixel and four copies of it.
    struct Case {
        // `around` fills the plane, `centre` replaces its middle pixel and `want` is the value
        // expected there afterwards.
        const char* what;
        float around, centre;
        int cool, hot;
        float want;
    } cases[] = {
        {"hot replaced", 100, 200, 1, 1, 100},
        {"hot kept when hot is off", 100, 200, 1, 0, 200},
        {"cool replaced", 100, 50, 1, 1, 100},
        {"cool kept when cool is off", 100, 50, 0, 1, 50},
        {"zero under a positive median is cool", 100, 0, 1, 0, 100},
        {"zero under a zero median is kept", 0, 0, 1, 1, 0},
        {"equal to its median is kept", 100, 100, 1, 1, 100},
        {"just below the threshold is kept", 100, 129, 1, 1, 129},
        {"NaN centre is kept", 100, kNaN, 1, 1, kNaN},
    };
    for (const Case& c : cases)
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            // Index 12 is 2 * 5 + 2, the pixel (2, 2). It lies two pixels from the edges, so the
            // radius-1 window stays inside the plane and no border rule takes part.
            std::vector<float> v(25, c.around);
            v[12] = c.centre;
            auto src = MakeImage(policy, 5, 5, 1, v);
            auto dst = MakeImage<CImgFilterMisc>(policy, 5, 5, 1, std::vector<float>(25, -1.0f));
            // Both thresholds are 0.3, so a median of 100 puts the limits at 70 and 130. A centre
            // of 200 gives the samples 100, 100, 100, 100, 200 with median 100 and is replaced; 50
            // is replaced from the other side; 129 stays.
            dst->NoiseCut(1.0, c.cool, 0.3, c.hot, 0.3, src.get(), nullptr, 0);
            const float got = dst->GetPixelGrayRaw(2, 2, 0);
            // Equality alone would fail the row that expects NaN. The destination started at -1,
            // which no row wants, so a kept pixel must have been copied from the source.
            EXPECT_TRUE(got == c.want || (std::isnan(got) && std::isnan(c.want)))
                << c.what << " " << Name(policy) << ": " << got;
        }
}

TEST(FilterMiscNoiseCut, CfaFormsEqualTheSiteModels) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    const int w = 22, h = 19;
    const auto in = Sky(w, h, 1, 5);
    const auto init = Init(in.size());
    std::vector<float> map(in.size(), 0.0f);
    // Marks fall on every seventh pixel, and a third of them are negative: index 7 gets 1, index
    // 14 gets 1, index 21 gets -1.
    for (std::size_t i = 0; i < map.size(); i += 7) map[i] = i % 3 ? 1.0f : -1.0f;  // negatives are not defects
    // Replaces the -1 that the loop put at index 0, so the corner carries a mark that is positive
    // but below one.
    map[0] = 0.5f;
    // The numbers are cast to CFAPattern for the operation and sent unchanged to the script, so
    // both sides have to number the patterns alike.
    const int patterns[] = {1, 2, 3, 4, 11, 12, 13, 14};
    // One partial rectangle starts at odd coordinates and the other at even ones, so a mosaic
    // phase counted from the rectangle instead of the image would show.
    const struct {
        bool whole;
        CRect rect;
    } rects[] = {{true, {}}, {false, {5, 3, 17, 14}}, {false, {4, 4, 21, 18}}};
    for (int cfa : patterns)
        for (const auto& rc : rects) {
            const CRect rect = rc.whole ? Whole(w, h) : rc.rect;
            auto ctx = ContextFor(rc.whole ? nullptr : &rc.rect);
            auto src = MakeImage(Policy::FixedSize, w, h, 1, in);
            auto mapImage = MakeImage(Policy::FixedSize, w, h, 1, map);
            const std::string what = "cfa " + std::to_string(cfa) + (rc.whole ? " whole" : " part");
            auto cut = RunBoth(
                Policy::FixedSize, w, h, 1, init,
                [&](CImgFilterMisc& d) { d.CFANoiseCut(CFAPattern(cfa), 1, 0.3, 1, 0.3, src.get(), &ctx, 0); }, what);
            // The noise cut and the mapping read the same source but become separate cases, since
            // their parameters differ and only the mapping has a map file.
            runs.push_back(
                {what + " noise cut",
                 oracle.Add("cfanoisecut", w, h, 1, in, init, rect, {},
                            "{\"cfa\":" + std::to_string(cfa) + ",\"cool\":1,\"ct\":0.3,\"hot\":1,\"ht\":0.3}"),
                 std::move(cut)});
            // The map goes to the operation as an image and to the script as a file made from the
            // same vector.
            auto mapped = RunBoth(
                Policy::FixedSize, w, h, 1, init,
                [&](CImgFilterMisc& d) { d.PixelMapping(mapImage.get(), CFAPattern(cfa), src.get(), &ctx, 0); }, what);
            runs.push_back(
                {what + " mapping",
                 oracle.Add("pixelmap_cfa", w, h, 1, in, init, rect, {}, "{\"cfa\":" + std::to_string(cfa) + "}",
                            ",\"map\":\"" + oracle.File(map) + "\""),
                 std::move(mapped)});
        }
    Verify(oracle, runs);
}

TEST(FilterMiscNoiseCut, BayerPipelinesOfEverySettingEqualTheirModelsInside) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    const int w = 40, h = 30;
    const auto in = Sky(w, h, 1, 9);
    const auto init = Init(in.size());
    // The four rows cover the combinations of the two switches, with a different spelling in each
    // place. `s` and `q` are the truth values that the model receives for `slope` and `qo8`.
    const struct {
        const char *slope, *qo8;
        int s, q;
    } settings[] = {{"YES", "on", 1, 1}, {"off", "TRUE", 0, 1}, {"1", "NO", 1, 0}, {"0", "false", 0, 0}};
    const struct {
        bool whole;
        CRect rect;
    } rects[] = {{true, {}}, {false, {5, 3, 33, 26}}};
    for (const auto& st : settings) {
        // The object has to live across the calls below, which run under these settings. It is
        // destroyed at the end of each pass, before the next pair is written.
        NoiseCutSettings hive(st.slope, st.qo8);
        for (int cfa : {1, 2, 3, 4})
            for (const auto& rc : rects) {
                auto src = MakeImage(Policy::PerPlane, w, h, 1, in);
                auto ctx = ContextFor(rc.whole ? nullptr : &rc.rect);
                auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, w, h, 1, init);
                // The cool and hot thresholds differ, 0.25 and 0.35, so an exchange of the two
                // would show against the model. The call runs once, at the current thread limit.
                dst->CFANoiseCut(CFAPattern(cfa), 1, 0.25, 1, 0.35, src.get(), &ctx, 0);
                std::ostringstream p;
                p << "{\"cfa\":" << cfa << ",\"cool\":1,\"ct\":0.25,\"hot\":1,\"ht\":0.35,\"slope\":" << st.s
                  << ",\"qo8\":" << st.q << ",\"interior\":1}";
                // The pipeline keeps the rectangle exactly: the model's
                // cell-aligned start lies outside the compared region here
                // only for the whole image.
                const CRect rect = rc.whole ? Whole(w, h) : rc.rect;
                runs.push_back({std::string("pipeline slope=") + st.slope + " qo8=" + st.qo8 + " cfa " +
                                    std::to_string(cfa) + (rc.whole ? " whole" : " part"),
                                oracle.Add("cfanoisecut", w, h, 1, in, init, rect, {}, p.str()), Read(*dst)});
                // This check is exact and needs neither the model nor its tolerances.
                if (!rc.whole) {
                    // Outside the rectangle nothing is written.
                    const auto got = Read(*dst);
                    // The rectangle is half open: columns 5 to 32 and rows 3 to 25 belong to it,
                    // while column 33 and row 26 must still hold -7.
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x)
                            if (x < rc.rect.left || x >= rc.rect.right || y < rc.rect.top || y >= rc.rect.bottom) {
                                // A failure here returns from the test itself, so the script is
                                // then not started for the cases collected so far.
                                ASSERT_EQ(got[std::size_t(y) * w + x], -7.0f) << x << "," << y;
                            }
                }
            }
    }
    Verify(oracle, runs);
}

TEST(FilterMiscNoiseCut, WhatIsNeitherWrittenNorRecorded) {
    const auto in = Sky(12, 10, 3, 3);
    struct Case {
        const char* what;
        // The arguments are the destination, the source and the map; a case ignores those it has
        // no use for.
        std::function<void(CImgFilterMisc&, CZylImage*, CZylImage*)> run;
        int planes;
    } cases[] = {
        {"cfa noise cut on three planes",
         [](CImgFilterMisc& d, CZylImage* s, CZylImage*) {
             EXPECT_FALSE(d.CFANoiseCut(CFAPattern::RGGB, 1, 0.3, 1, 0.3, s, nullptr, 0));
         },
         3},
        {"cfa noise cut GMYC",
         [](CImgFilterMisc& d, CZylImage* s, CZylImage*) {
             EXPECT_FALSE(d.CFANoiseCut(CFAPattern::GMYC, 1, 0.3, 1, 0.3, s, nullptr, 0));
         },
         1},
        {"cfa noise cut NONE",
         [](CImgFilterMisc& d, CZylImage* s, CZylImage*) {
             EXPECT_FALSE(d.CFANoiseCut(CFAPattern::NONE, 1, 0.3, 1, 0.3, s, nullptr, 0));
         },
         1},
        {"cfa mapping on three planes",
         [](CImgFilterMisc& d, CZylImage* s, CZylImage* m) { d.PixelMapping(m, CFAPattern::RGGB, s, nullptr, 0); }, 3},
        {"cfa mapping GMYC",
         [](CImgFilterMisc& d, CZylImage* s, CZylImage* m) { d.PixelMapping(m, CFAPattern::GMYC, s, nullptr, 0); }, 1},
        {"null source",
         [](CImgFilterMisc& d, CZylImage*, CZylImage*) {
             EXPECT_FALSE(d.NoiseCut(1, 1, 0.3, 1, 0.3, nullptr, nullptr, 0));
         },
         1},
        {"colour noise cut on one plane",
         [](CImgFilterMisc& d, CZylImage* s, CZylImage*) { d.ColorNoiseCut(50, 0, 1, s, nullptr, 0); }, 1},
    };
    for (const Case& c : cases)
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            // One plane of 12 x 10 has 120 values. As the layout is planar, taking the first 120 *
            // planes of them yields whole planes.
            std::vector<float> pixels(in.begin(), in.begin() + std::ptrdiff_t(120 * c.planes));
            auto src = MakeImage(policy, 12, 10, c.planes, pixels);
            auto map = MakeImage(policy, 12, 10, c.planes, std::vector<float>(std::size_t(120 * c.planes), 1.0f));
            auto dst = MakeImage<CImgFilterMisc>(policy, 12, 10, c.planes, Init(pixels.size()));
            // Taken before the call, so that an unchanged node afterwards shows that no step was
            // added to the history.
            const auto head = dst->HistoryNode();
            c.run(*dst, src.get(), map.get());
            EXPECT_EQ(Read(*dst), Init(pixels.size())) << c.what << " " << Name(policy);
            EXPECT_EQ(dst->HistoryNode(), head) << c.what << " " << Name(policy);
        }
    // Shapes that differ from the destination's.
    auto dst = MakeImage<CImgFilterMisc>(Policy::FixedSize, 12, 10, 1, Init(120));
    // The refused calls below share one destination and are checked together at the end, so a
    // failure does not say which of them wrote.
    const auto head = dst->HistoryNode();
    auto wider = MakeImage(Policy::FixedSize, 13, 10, 1, std::vector<float>(130, 1.0f));
    auto colour = MakeImage(Policy::FixedSize, 12, 10, 3, std::vector<float>(360, 1.0f));
    // The map is one row short while the source `fine` fits, so only the map can be the reason for
    // the refusal.
    auto smallMap = MakeImage(Policy::FixedSize, 12, 9, 1, std::vector<float>(108, 1.0f));
    auto fine = MakeImage(Policy::FixedSize, 12, 10, 1, std::vector<float>(120, 1.0f));
    const double r3[3] = {1, 1, 1};
    const int i3[3] = {0, 0, 0};
    EXPECT_FALSE(dst->NoiseCut(2.0, 1, 0.1, 1, 0.1, wider.get(), nullptr, 0));
    dst->MinMaxFilter(r3, i3, colour.get(), nullptr, 0);
    dst->GuideErrorCanceller(2, 90, 1.5, 1, wider.get(), nullptr, 0);
    dst->NoiseCutWithBrightness(100, 1, 1, 1, colour.get(), nullptr, 0);
    dst->PixelMapping(smallMap.get(), fine.get(), nullptr, 0);
    dst->PixelMapping(nullptr, fine.get(), nullptr, 0);
    EXPECT_EQ(Read(*dst), Init(120));
    EXPECT_EQ(dst->HistoryNode(), head);
    // Both forms say when they ran.
    EXPECT_TRUE(dst->NoiseCut(2.0, 1, 0.1, 1, 0.1, fine.get(), nullptr, 0));
    EXPECT_TRUE(dst->CFANoiseCut(CFAPattern::RGGB, 1, 0.1, 1, 0.1, fine.get(), nullptr, 0));
}

TEST(FilterMiscNoiseCut, CompareAreaTable) {
    // A flat plane of 100 with the ring around (2, 2) raised to `inner`.
    auto make = [](float inner) {
        // In the 7 x 7 plane the eight neighbours of (3, 3), which is index 24, take `inner`. That
        // pixel itself and the two outer rings stay at 100.
        std::vector<float> v(49, 100.0f);
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx || dy) v[std::size_t((3 + dy) * 7 + 3 + dx)] = inner;
        return MakeImage(Policy::FixedSize, 7, 7, 1, v);
    };
    // A default-constructed object is enough here, because the pixels to examine come from the
    // image passed to CompareArea.
    CImgFilterMisc op;
    struct Case {
        // `hot` chooses between the hot test (1) and the cool test (0). A `want` of 1 means that
        // the surroundings let the pixel count as an isolated defect.
        float inner;
        CFAPattern cfa;
        int hot;
        double threshold;
        int want;
    } cases[] = {
        {100, CFAPattern::RGGB, 1, 0.3, 1},  // flat ring: an isolated hot pixel
        {200, CFAPattern::RGGB, 1, 0.3, 0},  // bright ring: a star, kept
        {100, CFAPattern::RGGB, 0, 0.3, 0},  // flat ring: no cool slope
        {40, CFAPattern::RGGB, 0, 0.3, 1},   // dark ring: cool
        {200, CFAPattern::HC_BGRG, 1, 0.3, 0}, {100, CFAPattern::HC_BGRG, 1, 0.3, 1},
    };
    for (const Case& c : cases) {
        auto img = make(c.inner);
        EXPECT_EQ(op.CompareArea(img.get(), 3, 3, c.cfa, c.hot, c.threshold), c.want)
            << c.inner << " " << int(c.cfa) << " " << c.hot;
    }
    // A zero background gives NaN: the hot test passes, the cool one fails.
    auto zero = MakeImage(Policy::FixedSize, 7, 7, 1, std::vector<float>(49, 0.0f));
    EXPECT_EQ(op.CompareArea(zero.get(), 3, 3, CFAPattern::RGGB, 1, 0.3), 1);
    EXPECT_EQ(op.CompareArea(zero.get(), 3, 3, CFAPattern::RGGB, 0, 0.3), 0);
    // Near the edges offsets are reflected about the edge pixel (-1 reads
    // 1, -2 reads 2): the test at a corner equals the test at the centre of
    // the plane reflected out by hand, over a sweep of thresholds.
    const int w = 7, h = 6;
    const auto plane = Sky(w, h, 1, 21);
    // With size 7 the indices 7 and 8 map to 5 and 4, and -1 and -2 map to 1 and 2. One reflection
    // is enough because the reach is 2 and both sides of the plane are longer than that.
    auto refl = [](int v, int size) { return v < 0 ? -v : v > size - 1 ? 2 * (size - 1) - v : v; };
    // The positions are the first and last corner and two edge pixels one step from a corner,
    // where only some of the offsets leave the plane.
    for (const auto& at : {std::pair{0, 0}, std::pair{w - 1, h - 1}, std::pair{1, 0}, std::pair{0, h - 2}}) {
        std::vector<float> out(25);
        // Builds the 5 x 5 neighbourhood of the position with its centre at (2, 2), so CompareArea
        // can look two pixels away there without any reflection.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                out[std::size_t((dy + 2) * 5 + dx + 2)] =
                    plane[std::size_t(refl(at.second + dy, h) * w + refl(at.first + dx, w))];
        auto original = MakeImage(Policy::FixedSize, w, h, 1, plane);
        auto mirrored = MakeImage(Policy::FixedSize, 5, 5, 1, out);
        // CompareArea answers only 0 or 1, so a single threshold would hide small differences.
        // Agreement at 101 steps from 0 to 1 means that both answers flip within the same step.
        for (int t = 0; t <= 100; ++t)
            for (int hot : {0, 1})
                for (CFAPattern cfa : {CFAPattern::RGGB, CFAPattern::HC_GRGB})
                    ASSERT_EQ(op.CompareArea(original.get(), at.first, at.second, cfa, hot, t / 100.0),
                              op.CompareArea(mirrored.get(), 2, 2, cfa, hot, t / 100.0))
                        << at.first << "," << at.second << " t=" << t << " hot=" << hot;
    }
    // One- and two-pixel planes: every read stays inside.
    for (int tw : {1, 2})
        for (int th : {1, 2}) {
            // One reflection by the rule above is not enough at these sizes: for size 1, -1 maps
            // to 1, and for size 2, -2 maps to 2, both outside the plane. The plane is flat, so
            // the hot test must give 1 as it does for the flat ring.
            auto tiny = MakeImage(Policy::FixedSize, tw, th, 1, std::vector<float>(std::size_t(tw * th), 5.0f));
            for (int y = 0; y < th; ++y)
                for (int x = 0; x < tw; ++x) EXPECT_EQ(op.CompareArea(tiny.get(), x, y, CFAPattern::RGGB, 1, 0.3), 1);
        }
}

// --- Rank filter ---

TEST(FilterMiscRank, EqualsScipyAndOpenCvWithTheDisc) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    const int w = 31, h = 24;
    struct Case {
        // Radius and rank are given per plane, and the rank counts from 0. A disc of radius 2 has
        // 13 elements, so 0 is the minimum, 6 the median and 12 the maximum; "mixed ranks" takes a
        // median of 5, a minimum of 13 and a maximum of 29.
        const char* what;
        double radius[3];
        int index[3];
    } cases[] = {
        {"minimum r2", {2, 2, 2}, {0, 0, 0}},
        {"maximum r2", {2, 2, 2}, {12, 12, 12}},
        {"median r2", {2, 2, 2}, {6, 6, 6}},
        {"minimum r1.5", {1.5, 1.5, 1.5}, {0, 0, 0}},
        {"maximum per plane", {1, 2.5, 5}, {4, 20, 80}},
        {"minimum r12", {12, 12, 12}, {0, 0, 0}},
        {"mixed ranks", {1, 2, 3}, {2, 0, 28}},
        {"rank out of range and negative", {1, 1, 2}, {5, -1, 3}},
    };
    const struct {
        bool whole;
        CRect rect;
    } rects[] = {{true, {}}, {false, {4, 3, 27, 20}}};
    for (const Case& c : cases)
        for (const auto& rc : rects)
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                const auto in = Sky(w, h, 3, 17);
                const auto init = Init(in.size());
                auto src = MakeImage(policy, w, h, 3, in);
                auto ctx = ContextFor(rc.whole ? nullptr : &rc.rect);
                const std::string what = std::string(c.what) + " " + Name(policy) + (rc.whole ? " whole" : " part");
                auto got = RunBoth(
                    policy, w, h, 3, init,
                    [&](CImgFilterMisc& d) { d.MinMaxFilter(c.radius, c.index, src.get(), &ctx, 0); }, what);
                // A pipeline case needs the extreme rank in all three planes. "maximum per plane"
                // qualifies because 4, 20 and 80 are the last ranks for 5, 21 and 81 elements;
                // "minimum r12" fails only on the size limit.
                bool minimum = true, maximum = true;
                for (int p = 0; p < 3; ++p) {
                    minimum = minimum && c.index[p] == 0;
                    maximum = maximum && c.index[p] == CImgFilterMisc::GetMinMaxFilterNmax(c.radius[p]) - 1;
                }
                // Per-plane images take the pipelines (disc of ceil(r), own
                // edges) for the all-minimum and all-maximum cases up to
                // half-size 10; the general path elsewhere.
                const bool pipeline = policy == Policy::PerPlane && (minimum || maximum) && c.radius[0] <= 10;
                // Pipeline results are checked against two models, scipy and OpenCV. General
                // results go to the first one only, as the OpenCV pass is skipped for them.
                for (bool viaCv : {false, true}) {
                    if (viaCv && !pipeline) continue;
                    std::ostringstream p;
                    p << "{\"radius\":" << convtest::J3(c.radius) << ",\"index\":" << convtest::J3(c.index)
                      << (pipeline ? ",\"pipeline\":1" : "") << (viaCv ? ",\"cv\":1" : "") << "}";
                    // `got` is copied here and not moved, since the second pass of the loop may
                    // need it again.
                    runs.push_back(
                        {what + (viaCv ? " (OpenCV)" : " (scipy)"),
                         oracle.Add("rank", w, h, 3, in, init, rc.whole ? Whole(w, h) : rc.rect, {}, p.str()), got});
                }
            }
    Verify(oracle, runs);
}

TEST(FilterMiscRank, ElementCountsAndHistoryForms) {
    // The counts are the grid points with dx * dx + dy * dy at most r * r. For r = 2.5 the limit
    // is 6.25, which admits the sums 0, 1, 2, 4 and 5 with 1 + 4 + 4 + 4 + 8 = 21 points.
    const struct {
        double r;
        int c;
    } counts[] = {{0.5, 1}, {1, 5}, {1.5, 9}, {2, 13}, {2.5, 21}, {3, 29}, {4, 49}, {5, 81}, {10, 317}, {0, 1}};
    for (const auto& c : counts) EXPECT_EQ(CImgFilterMisc::GetMinMaxFilterNmax(c.r), c.c) << c.r;

    auto src = MakeImage(Policy::PerPlane, 16, 12, 3, Sky(16, 12, 3, 1));
    struct Step {
        std::function<void(CImgFilterMisc&)> run;
        // The call as the history writes it, in other units than the arguments: thresholds become
        // percent (0.3 is 30.0), ranks count from 1 and `brighter` loses its 1 (1.5 is 0.5). Left
        // out are a defect side that is off and, for the defect correction, a radius of 1.
        std::string want;
    } steps[] = {
        {[&](CImgFilterMisc& d) {
             // Equal values in the three planes are recorded as one number each, not as lists, and
             // rank 0 is written as index 1.
             const double r[3] = {2, 2, 2};
             const int i[3] = {0, 0, 0};
             d.MinMaxFilter(r, i, src.get(), nullptr, 0);
         },
         "lumivex.processing.rank_filter(img1, radius=2.0, index=1)"},
        {[&](CImgFilterMisc& d) {
             // Here the planes differ in both radius and rank, so both are written as lists; ranks
             // 4, 12, 12 appear as 5, 13, 13.
             const double r[3] = {1, 2, 2};
             const int i[3] = {4, 12, 12};
             d.MinMaxFilter(r, i, src.get(), nullptr, 0);
         },
         "lumivex.processing.rank_filter(img1, radius=[1.0, 2.0, 2.0], index=[5, 13, 13])"},
        {[&](CImgFilterMisc& d) { d.NoiseCut(1.0, 1, 0.3, 1, 0.5, src.get(), nullptr, 0); },
         "lumivex.processing.defective_pixel_correction(img1, cool_threshold=30.0, hot_threshold=50.0)"},
        {[&](CImgFilterMisc& d) { d.NoiseCut(2.0, 0, 0.3, 1, 0.25, src.get(), nullptr, 0); },
         "lumivex.processing.defective_pixel_correction(img1, radius=2.0, hot_threshold=25.0)"},
        {[&](CImgFilterMisc& d) { d.GuideErrorCanceller(2.5, 30.0, 1.5, 0.75, src.get(), nullptr, 0); },
         "lumivex.processing.guide_error_correction(img1, radius=2.5, angle=30.0, brighter=0.5, strength=0.75)"},
    };
    std::vector<std::string> all;
    for (const Step& s : steps) {
        // A fresh destination per step keeps the names stable: the source is img1 and the
        // destination img2 in each expected line.
        auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, 16, 12, 3, Init(16 * 12 * 3));
        s.run(*dst);
        const auto lines = Lines(*dst);
        // Has to stop the test on an empty history, because back() on an empty vector is
        // undefined.
        ASSERT_FALSE(lines.empty()) << s.want;
        EXPECT_EQ(lines.back(), "img2 = " + s.want);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    // The mosaic forms name their pattern; pixel mapping has two sources.
    auto mono = MakeImage(Policy::PerPlane, 16, 12, 1, Sky(16, 12, 1, 2));
    // No pixel is marked in this map, yet the mapping below must still appear in the history.
    auto map = MakeImage(Policy::PerPlane, 16, 12, 1, std::vector<float>(192, 0.0f));
    auto cfa = MakeImage<CImgFilterMisc>(Policy::PerPlane, 16, 12, 1, Init(192));
    // The hot side is off, so the expected line carries cool_threshold alone.
    cfa->CFANoiseCut(CFAPattern::GBRG, 1, 0.2, 0, 0.0, mono.get(), nullptr, 0);
    ASSERT_FALSE(Lines(*cfa).empty());
    EXPECT_EQ(Lines(*cfa).back(),
              "img2 = lumivex.processing.defective_pixel_correction(img1, cfa=lumivex.CFAPattern.GBRG, "
              "cool_threshold=20.0)");
    auto mapped = MakeImage<CImgFilterMisc>(Policy::PerPlane, 16, 12, 1, Init(192));
    mapped->PixelMapping(map.get(), CFAPattern::HC_RGBG, mono.get(), nullptr, 0);
    // Only the name of the call and the pattern are compared; the way the two sources are written
    // is left to the syntax check below.
    const auto ml = Lines(*mapped);
    ASSERT_FALSE(ml.empty());
    EXPECT_NE(ml.back().find("pixel_mapping("), std::string::npos) << ml.back();
    EXPECT_NE(ml.back().find("cfa=lumivex.CFAPattern.HC_RGBG"), std::string::npos) << ml.back();
    all.insert(all.end(), ml.begin(), ml.end());
    ExpectPythonLines(all);
}

// --- Pixel mapping ---

TEST(FilterMiscPixelMapping, PlainFormEqualsTheFiveSampleMedian) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    const int w = 19, h = 13;
    const auto in = Sky(w, h, 3, 12, true);
    const auto init = Init(in.size());
    std::vector<float> map3(in.size(), 0.0f);
    // Marks fall on every fifth value and a quarter of them are negative: index 0 gets -3, indices
    // 5, 10 and 15 get 2, index 20 gets -3 again.
    for (std::size_t i = 0; i < map3.size(); i += 5) map3[i] = (i / 5) % 4 ? 2.0f : -3.0f;
    // The first plane of the larger map. With it, one map plane has to serve the three planes of
    // the image.
    const std::vector<float> map1(map3.begin(), map3.begin() + w * h);
    // The partial rectangle touches the left and the bottom edge of the image, so marked pixels
    // there have neighbours outside the image.
    const struct {
        bool whole;
        CRect rect;
    } rects[] = {{true, {}}, {false, {0, 2, 11, 13}}};
    for (const std::vector<float>* map : std::array<const std::vector<float>*, 2>{&map3, &map1})
        for (const auto& rc : rects)
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                // The comparison is of addresses, not of contents: it tells which of the two
                // vectors the loop is on.
                const int mp = map == &map3 ? 3 : 1;
                auto src = MakeImage(policy, w, h, 3, in);
                auto mapImage = MakeImage(policy, w, h, mp, *map);
                auto ctx = ContextFor(rc.whole ? nullptr : &rc.rect);
                const std::string what =
                    std::to_string(mp) + "-plane map " + Name(policy) + (rc.whole ? " whole" : " part");
                auto got = RunBoth(
                    policy, w, h, 3, init,
                    [&](CImgFilterMisc& d) { d.PixelMapping(mapImage.get(), CFAPattern::NONE, src.get(), &ctx, 0); },
                    what);
                runs.push_back({what,
                                oracle.Add("pixelmap", w, h, 3, in, init, rc.whole ? Whole(w, h) : rc.rect, {}, "{}",
                                           ",\"map\":\"" + oracle.File(*map) + "\""),
                                std::move(got)});
            }
    Verify(oracle, runs);

    // The worked example: neighbours 10, 20, 30, 40 and a hot 1000 give 30,
    // a dead 0 gives 20; an unmarked pixel is copied.
    for (const auto& [centre, want] : {std::pair{1000.0f, 30.0f}, std::pair{0.0f, 20.0f}}) {
        // The corners are 500 to show that they do not count. With all nine pixels the medians
        // would be 500 and 40, instead of the 30 and 20 that the centre and its four direct
        // neighbours give.
        std::vector<float> v(9, 500.0f);
        v[1] = 10, v[3] = 20, v[5] = 30, v[7] = 40, v[4] = centre;
        std::vector<float> m(9, 0.0f);
        m[4] = 1.0f;
        auto src = MakeImage(Policy::FixedSize, 3, 3, 1, v);
        auto mapImage = MakeImage(Policy::FixedSize, 3, 3, 1, m);
        auto dst = MakeImage<CImgFilterMisc>(Policy::FixedSize, 3, 3, 1, Init(9));
        dst->PixelMapping(mapImage.get(), src.get(), nullptr, 0);
        EXPECT_EQ(dst->GetPixelGrayRaw(1, 1, 0), want) << centre;
        // The corner has no mark, so it must hold the source's 500 and not the initial -7.
        EXPECT_EQ(dst->GetPixelGrayRaw(0, 0, 0), 500.0f);
    }
}

// --- Guide-error canceller ---

TEST(FilterMiscGuideError, EqualsTheCorrelationWithItsKernelOnBothStores) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    const int w = 26, h = 21;
    const auto in = Sky(w, h, 3, 33);
    const auto init = Init(in.size());
    struct Case {
        // The rows include a radius below one pixel and, in the fourth row, a strength of 0, which
        // has an exact check of its own below.
        double radius, angle, brighter, strength;
    } cases[] = {{0.4, 90, 1.5, 1.0}, {2.5, 90, 1.2, 0.7}, {3, 30, 2.0, 0.5}, {2, 0, 1.5, 0.0}, {1, 135, 3, 1}};
    const struct {
        bool whole;
        CRect rect;
    } rects[] = {{true, {}}, {false, {2, 5, 20, 19}}};
    for (const Case& c : cases)
        for (const auto& rc : rects) {
            CFilterMatrix kernel;
            // The half-size is the radius rounded up and at least 1: 0.4 gives 1, 2.5 gives 3, 3
            // gives 3.
            const int nR = std::max(1, int(std::ceil(c.radius)));
            // The model receives the kernel built here, so the test covers how a kernel is applied
            // and blended, not whether its coefficients are right.
            ASSERT_EQ(kernel.MakeGuideErrorCanceller(nR, c.radius, c.angle, c.brighter), 1);
            // The values are copied into a vector because that is the form File takes; the count
            // is the square of the side.
            const std::vector<float> k(kernel.GetValues(), kernel.GetValues() + kernel.GetSide() * kernel.GetSide());
            auto ctx = ContextFor(rc.whole ? nullptr : &rc.rect);
            std::vector<float> byPolicy[2];
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                auto src = MakeImage(policy, w, h, 3, in);
                const std::string what = "r=" + J(c.radius) + " a=" + J(c.angle) + " s=" + J(c.strength) + " " +
                                         Name(policy) + (rc.whole ? " whole" : " part");
                auto got = RunBoth(
                    policy, w, h, 3, init,
                    [&](CImgFilterMisc& d) {
                        d.GuideErrorCanceller(c.radius, c.angle, c.brighter, c.strength, src.get(), &ctx, 0);
                    },
                    what);
                // This copy has to come before the move into `runs` below, which leaves `got`
                // without its pixels.
                byPolicy[policy == Policy::PerPlane] = got;
                runs.push_back(
                    {what,
                     oracle.Add("guide", w, h, 3, in, init, rc.whole ? Whole(w, h) : rc.rect, {},
                                "{\"strength\":" + J(c.strength) + "}", ",\"kernel\":\"" + oracle.File(k) + "\""),
                     std::move(got)});
            }
            // Beyond agreeing with the model within its tolerance, the two kinds of store must
            // match each other bit for bit.
            EXPECT_EQ(zyltest::Bits(byPolicy[0]), zyltest::Bits(byPolicy[1])) << "the two stores differ";
            // At strength 0 the filter must return the source exactly. The loop looks at the first
            // plane of the fixed-size result; the comparison above ties the other store to it.
            if (c.strength == 0.0)
                for (int y = 0; y < h; ++y)
                    for (int x = 0; x < w; ++x) {
                        const std::size_t i = std::size_t(y) * w + x;
                        // One branch of the conditional is a temporary, so the result is one too;
                        // binding it to a const reference keeps it alive for the rest of the
                        // block.
                        const CRect& r = rc.whole ? Whole(w, h) : rc.rect;
                        if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) {
                            ASSERT_EQ(byPolicy[0][i], in[i]);
                        }
                    }
        }
    Verify(oracle, runs);
}

// --- Noise cuts ---

TEST(FilterMiscDenoise, BlockPathEqualsTheModelAndThePipelineItsInterior) {
    MiscOracle oracle;
    std::vector<MiscRun> runs;
    const int w = 30, h = 22;
    // A dark sky with structure: the weights vary across the image.
    std::vector<float> in(std::size_t(w) * h * 3);
    // This image is built by hand instead of with Sky: a ramp of 25 per column takes the first
    // plane from about 100 to 825, so brightness varies far more than the noise does.
    std::mt19937 rng(8);
    std::normal_distribution<float> noise(0.f, 20.f);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                in[(std::size_t(p) * h + y) * w + x] = 100.f + 25.f * float(x) + 10.f * p + noise(rng);
    const auto init = Init(in.size());
    struct Case {
        double threshold, radius, weight;
        int lap;
    } cases[] = {{100, 1, 1, 1}, {-10, 1.5, 1, 2},  {0, 2, 0.6, 3},   {200, 1, 0.5, 1}, {255, 2, 1, 1},
                 {300, 1, 1, 1}, {60, 2.7, 0.8, 0}, {120, 2, 0.7, 1}, {150, 2.5, 1, 1}};
    const struct {
        bool whole;
        CRect rect;
    } rects[] = {{true, {}}, {false, {3, 2, 25, 20}}};
    // The pairs are the low level and the width, not low and high: {50, 800} becomes SetLevel(1,
    // 50, 850) and {-200, 400} covers -200 to 200.
    const std::vector<std::pair<double, double>> levels = {{0, 1000}, {50, 800}, {-200, 400}};
    for (const Case& c : cases)
        for (const auto& rc : rects)
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                auto src = MakeImage(policy, w, h, 3, in);
                auto ctx = ContextFor(rc.whole ? nullptr : &rc.rect);
                auto dst = MakeImage<CImgFilterMisc>(policy, w, h, 3, init);
                // The levels are set on the destination, and before the call, because the model is
                // told that they apply to it.
                for (int p = 0; p < 3; ++p)
                    (void)dst->SetLevel(p, levels[std::size_t(p)].first,
                                        levels[std::size_t(p)].first + levels[std::size_t(p)].second);
                dst->NoiseCutWithBrightness(c.threshold, c.radius, c.weight, c.lap, src.get(), &ctx, 0);
                const auto got = Read(*dst);
                const std::string what = "t=" + J(c.threshold) + " r=" + J(c.radius) + " lap=" + std::to_string(c.lap) +
                                         " " + Name(policy) + (rc.whole ? " whole" : " part");
                // Placed before the skip below, so results that have no model to compare with are
                // still checked for NaN and infinity.
                for (float v : got) ASSERT_TRUE(std::isfinite(v)) << what;
                // The pipeline's Laplacian is the eight-neighbour one: compared
                // where the block path takes the same (the elements within
                // distance sqrt(radius) and reach 1, radius 2 to below 3).
                const bool pipeline = policy == Policy::PerPlane;
                // Three of the nine rows pass for the pipeline: radius 2 with thresholds 255 and
                // 120, and radius 2.5 with threshold 150. The block path is compared for all nine.
                if (pipeline && !(c.radius >= 2.0 && c.radius < 3.0 && c.lap == 1)) continue;
                std::ostringstream p;
                p << "{\"threshold\":" << J(c.threshold) << ",\"radius\":" << J(c.radius)
                  << ",\"weight\":" << J(c.weight) << ",\"laplacian_radius\":" << c.lap
                  << (pipeline ? ",\"interior\":1" : "") << "}";
                runs.push_back({what,
                                oracle.Add("nwb", w, h, 3, in, init, rc.whole ? Whole(w, h) : rc.rect, levels, p.str()),
                                got});
            }
    Verify(oracle, runs);

    // In these rows `nlap` is the radius rounded up, and `want` is the larger of `blur` and `lap`:
    // radius 1.5 with lap 4 gives max(2, 4) = 4, and radius 3.5 with lap 1 gives max(6, 1) = 6.
    const struct {
        double radius;
        int lap, want, blur, nlap;
    } reach[] = {{1.5, 4, 4, 2, 2}, {0.2, 0, 1, 1, 1}, {2, 3, 4, 4, 2}, {3.5, 1, 6, 6, 4}, {1, 0, 2, 2, 1}};
    for (const auto& r : reach) {
        // Starting from -1, which no row expects, shows an output that was never written. The last
        // call of the loop passes null for both outputs, which must be accepted and leave the
        // result the same.
        int b = -1, l = -1;
        EXPECT_EQ(CImgFilterMisc::GetNoiseCutWithBrightness_nR(r.radius, r.lap, &b, &l), r.want) << r.radius;
        EXPECT_EQ(b, r.blur) << r.radius;
        EXPECT_EQ(l, r.nlap) << r.radius;
        EXPECT_EQ(CImgFilterMisc::GetNoiseCutWithBrightness_nR(r.radius, r.lap, nullptr, nullptr), r.want);
    }
}

TEST(FilterMiscDenoise, ColourNoiseCutWorkedExamples) {
    // A case is one pixel: its three source values and the three values wanted after the cut.
    struct Case {
        float r, g, b;
        float want[3];
    } cases[] = {
        {10, 20, 30, {18.156f, 18.156f, 18.156f}},  // 0.2989 x 10 + 0.5866 x 20 + 0.1145 x 30
        {60, 55, 70, {60, 55, 70}},                 // at or above 50 in every plane
        {10, 10, 10, {10, 10, 10}},                 // grey already
    };
    for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
        // Three pixels in one row, stored plane by plane: 10, 60, 10, then 20, 55, 10, then 30,
        // 70, 10.
        std::vector<float> v;
        for (const Case& c : cases) v.push_back(c.r);
        for (const Case& c : cases) v.push_back(c.g);
        for (const Case& c : cases) v.push_back(c.b);
        auto src = MakeImage(policy, 3, 1, 3, v, 0.0, 255.0);
        auto dst = MakeImage<CImgFilterMisc>(policy, 3, 1, 3, Init(9), 0.0, 255.0);
        // The first two arguments, 30 and 20, add up to the limit of 50 named in the table. The
        // third, a strength of 1, replaces the dark pixel wholly by its grey value: 2.989 + 11.732
        // + 3.435 = 18.156.
        dst->ColorNoiseCut(30.0, 20.0, 1.0, src.get(), nullptr, 0);
        for (int i = 0; i < 3; ++i)
            for (int p = 0; p < 3; ++p)
                EXPECT_NEAR(dst->GetPixelGrayRaw(i, 0, p), cases[i].want[p], 2e-3) << i << " plane " << p;
    }
    EXPECT_EQ(CImgFilterMisc::GetColorNoiseCut_nR(), 1);
}
