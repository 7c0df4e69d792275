// Background smoothing, user kernels, contours, the false-colour correction
// and the non-local-means operations against numpy and OpenCV models
// (filter_misc_ops_oracle.py) on both kinds of pixel store, whole and
// partial rectangles, one and fifteen threads; the engines against a direct
// model, their type checks and the pipelines' placement; records and
// refusals as tables.
#include "ConvTestSupport.h"
#include "../filter/NlMeansEngines.h"
#include "ProgressCountSink.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgSupport.h"
#include "qorsys/QorSys.h"

#include "qorcim/HistoryScriptLines.h"
#include "qorreg/Registry.h"

#include <functional>
#include <limits>
#include <random>

#ifndef LUMIVEX_FILTER_MISC_OPS_ORACLE
// Keeps the file compiling when the build defines no path; OpsOracle::Run hands the macro to the
// Python interpreter as the script to start.
#define LUMIVEX_FILTER_MISC_OPS_ORACLE ""
#endif

// The engines are the library's own; the tests reach them here.
struct ImgFilterMiscEngineAccess {
    static cv::Mat Grey(CImgFilterMisc& m, const cv::Mat& s, float h, int S, int T) {
        return lumivex::img::filter::fastNlMeansDenoising32F(m, s, h, S, T);
    }
    static cv::Mat Colour(CImgFilterMisc& m, const cv::Mat& s, float h, float hc, int S, int T) {
        return lumivex::img::filter::fastNlMeansDenoisingColored32F(m, s, h, hc, S, T);
    }
    // Takes the whole plane together with the area x, y, w, h and returns a matrix of the area's
    // size. The placement test relies on this: it compares the result with the same crop of a
    // whole-plane run.
    static cv::Mat Pipeline(CImgFilterMisc& m, const cv::Mat& plane, int x, int y, int w, int h, float hh, int S,
                            int T) {
        return lumivex::img::filter::fastNlMeansDenoising32FHalide(m, plane, x, y, w, h, hh, S, T);
    }
    // Reads its pixels from an image instead of a matrix. The caller passes the offset and the
    // span of the values as mn and rg: the placement test builds its image as plane * 200 + 10 and
    // passes 10 and 200.
    static cv::Mat Normalized(CImgFilterMisc& m, CZylImage* image, int x, int y, int w, int h, float mn, float rg,
                              float hh, int S, int T) {
        return lumivex::img::filter::fastNlMeansDenoising32FHalideWithNormalize(m, image, x, y, w, h, mn, rg, hh, S, T);
    }
};

using convtest::J;
using convtest::J3;
using convtest::Mismatch;
using levelstest::MakeImage;
using levelstest::Policy;
using zyltest::Read;
using Access = ImgFilterMiscEngineAccess;

namespace {

// Collects the cases of one test and has a single Python process compute the models for the whole
// batch. The order of calls matters: Add for the cases, then Run once, then Expected and Tolerance
// with the ids that Add returned. The result files exist only after Run, and a case added later
// would not be in the list the script has read.
class OpsOracle {
public:
    OpsOracle() : dir_(lumivex::test::MakeTempDir("misc-ops")) {}
    template <class T>
    std::string File(const std::vector<T>& v) {
        // The counter gives each array a file of its own within the directory. The bare name is
        // returned because the script receives the directory as its argument and the case line
        // needs only the name.
        const std::string name = "f" + std::to_string(files_++) + ".bin";
        // The temporary stream closes at the end of this statement, so the values are on disk
        // before the script can start. They are raw values in the machine's own byte order,
        // without a header; the shape travels in the case line.
        std::ofstream(dir_ / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size() * sizeof(T)));
        return name;
    }
    // Here params must already be a complete JSON object, while extra is pasted in behind it and
    // so has to bring its own leading comma, as in ,"kernel":"f3.bin". The levels carry one pair
    // for each plane in most tests; a filter that needs the levels of both images passes the
    // second set inside params.
    int Add(const std::string& op, int w, int h, int planes, const std::vector<float>& in,
            const std::vector<float>& init, const CRect& r, const std::vector<std::pair<double, double>>& levels,
            const std::string& params, const std::string& extra = "") {
        // The ids count up from 0 and name the result files too: case 4 is read back from 4.out
        // and 4.tol.
        const int id = cases_++;
        std::ostringstream s;
        // The rectangle goes out as left, top, right, bottom with the last two exclusive: the
        // tests write a whole w by h image as 0, 0, w, h.
        s << "{\"id\":" << id << ",\"op\":\"" << op << "\",\"w\":" << w << ",\"h\":" << h << ",\"planes\":" << planes
          << ",\"in\":\"" << File(in) << "\",\"init\":\"" << File(init) << "\",\"rect\":[" << r.left << "," << r.top
          << "," << r.right << "," << r.bottom << "],\"levels\":[";
        for (std::size_t i = 0; i < levels.size(); ++i)
            s << (i ? "," : "") << "[" << J(levels[i].first) << "," << J(levels[i].second) << "]";
        // The newline ends the record, so cases.txt holds one JSON object on each line.
        s << "],\"params\":" << params << extra << "}\n";
        text_ += s.str();
        return id;
    }
    bool Run() {
        // This stream is a temporary as well and is closed before RunChild starts the script; with
        // a named stream still open, the end of the list could be missing from the file.
        std::ofstream(dir_ / "cases.txt") << text_;
        const auto r = lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_FILTER_MISC_OPS_ORACLE, dir_.string()});
        // The child's output goes into the failure message, since a Python traceback is the
        // quickest way to the cause. The returned flag lets Verify stop before it looks for result
        // files that were not written.
        if (r.exit_code != 0) ADD_FAILURE() << "filter_misc_ops_oracle.py failed: " << r.out;
        return r.exit_code == 0;
    }
    std::vector<float> Expected(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".out"));
    }
    // The tolerances are stored value by value beside the expected pixels, so the model can allow
    // more at one pixel than at another.
    std::vector<float> Tolerance(int id) const {
        return levelstest::ReadValues<float>(dir_ / (std::to_string(id) + ".tol"));
    }

private:
    std::filesystem::path dir_;
    std::string text_;
    int files_ = 0, cases_ = 0;
};

// One finished run of the library that waits for its model: the pixels are computed while the
// cases are being gathered, and id ties them to the oracle's answer later.
struct OpsRun {
    std::string what;
    int id;
    std::vector<float> got;
};

// ASSERT_TRUE leaves only this function and not the test that called it, so the callers make
// Verify their last statement. The comparisons use EXPECT, so one wrong case does not hide the
// others.
void Verify(OpsOracle& oracle, const std::vector<OpsRun>& runs) {
    ASSERT_TRUE(oracle.Run());
    for (const OpsRun& r : runs)
        EXPECT_EQ(Mismatch(r.got, oracle.Expected(r.id), oracle.Tolerance(r.id)), "") << r.what;
}

// A sky near 1000 with noise and a few stars up to 5000.
std::vector<float> Sky(int w, int h, int planes, unsigned seed) {
    // A fixed seed gives the same image in each pass of a test's loops, so results for different
    // stores and rectangles start from equal pixels. The model reads the very same values from a
    // file, so nothing depends on how a standard library implements the distributions.
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(1000.f, 40.f);
    std::uniform_int_distribution<int> pick(0, 99);
    std::vector<float> v(std::size_t(w) * h * planes);
    // A draw from 0 to 99 is below 5 for five values in a hundred, and those pixels become stars.
    // A second draw sets the brightness: 0 gives 2000, 33 gives 2000 + 3000 * 33 / 99 = 3000, and
    // 99 gives 5000.
    for (float& x : v) x = pick(rng) < 5 ? 2000.0f + 3000.0f * float(pick(rng)) / 99.0f : noise(rng);
    return v;
}

// A smooth field on 0..1 with mild noise (for the non-local means).
std::vector<float> Smooth(int w, int h, int planes, unsigned seed, float noise = 0.05f) {
    // Before the noise is added, the values lie between 0.2 and 0.8. The plane number is added to
    // x, so each plane is the same wave moved by one pixel and a mix-up of planes shows in the
    // result.
    std::mt19937 rng(seed);
    std::normal_distribution<float> n(0.f, noise);
    std::vector<float> v;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                v.push_back(0.5f + 0.3f * std::sin(0.2f * float(x + p)) * std::cos(0.15f * float(y)) + n(rng));
    return v;
}

// Fills destinations with -7, a marker for pixels a filter did not write. The model starts from
// the same values, so pixels outside a partial rectangle are compared too, and the refusal tests
// look for an untouched -7 throughout.
std::vector<float> Init(std::size_t n) { return std::vector<float>(n, -7.0f); }
std::string Name(Policy p) { return levelstest::PolicyName(p); }
std::vector<std::string> Lines(const CZylImage& image) { return lumivex::history_script_lines(image.HistoryNode()); }

// Runs `apply` with 15 and then 1 thread on fresh destinations; the two must
// give the same bits. Returns the first.
template <class Apply>
std::vector<float> RunBoth(Policy policy, int w, int h, int planes, const std::vector<float>& init, Apply apply,
                           const std::string& what) {
    // The thread limit is shared by the whole process, so it is saved here and put back before the
    // results are compared. Since apply runs twice, it must leave its source and captured
    // variables as it found them; otherwise the second run would begin from other input. Comparing
    // bit patterns also lets a NaN match the same NaN, which a float comparison would reject.
    const int saved = CParallel::GetMaxThreads();
    CParallel::SetMaxThreads(15);
    auto a = MakeImage<CImgFilterMisc>(policy, w, h, planes, init);
    apply(*a);
    CParallel::SetMaxThreads(1);
    auto b = MakeImage<CImgFilterMisc>(policy, w, h, planes, init);
    apply(*b);
    CParallel::SetMaxThreads(saved);
    const auto got = Read(*a);
    EXPECT_EQ(zyltest::Bits(Read(*b)), zyltest::Bits(got)) << what << ": 1 and 15 threads differ";
    return got;
}

// Checks that the recorded lines are valid Python syntax. ast.parse reads a line without executing
// it, so the child needs no lumivex module. Lines are parsed one by one, so a record must be a
// complete statement on a single line.
void ExpectPythonLines(const std::vector<std::string>& lines) {
    const auto dir = lumivex::test::MakeTempDir("misc-ops-py");
    std::string all;
    for (const auto& l : lines) all += l + "\n";
    std::ofstream(dir / "lines.txt") << all;
    const auto r =
        lumivex::test::RunChild({LUMIVEX_PYTHON, "-c", "import ast,sys\nfor l in open(sys.argv[1]): ast.parse(l)",
                                 (dir / "lines.txt").string()});
    EXPECT_EQ(r.exit_code, 0) << all;
}

// The "Halide" setting for the scope of a test (removed afterwards: the
// default is on).
struct HalideSetting {
    // The value lasts as long as the object, so a test has to give it a name: an unnamed temporary
    // would delete the setting again before the filter runs.
    explicit HalideSetting(const char* v) { (void)lumivex::CRegistry::Write("Dialog\\NlMeansDenoise", "Halide", v); }
    ~HalideSetting() { (void)lumivex::CRegistry::DeleteValue("Dialog\\NlMeansDenoise", "Halide"); }
};

// Reads the levels back from the image, so the model works with what the image really holds and
// not with what the test asked for.
std::vector<std::pair<double, double>> Levels(const CZylImage& image) {
    std::vector<std::pair<double, double>> l;
    for (int p = 0; p < image.GetPlanes(); ++p) l.emplace_back(image.GetLevelMin(p), image.GetLevelMax(p));
    return l;
}

// Expects at least one pair for each plane of the image, as the list is indexed by the plane
// number.
void SetLevels(CZylImage& image, const std::vector<std::pair<double, double>>& l) {
    for (int p = 0; p < image.GetPlanes(); ++p)
        (void)image.SetLevel(p, l[std::size_t(p)].first, l[std::size_t(p)].second);
}

cv::Mat RandomMat(int rows, int cols, int type, unsigned seed) {
    cv::Mat m(rows, cols, type);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0.0, 1.0);
    return m;
}

// OpenCV interleaves the channels, whereas the images and the model want whole planes. Two pixels
// (1, 2, 3) and (4, 5, 6) come out as 1, 4, 2, 5, 3, 6. Copying row by row makes no assumption
// that the rows lie next to each other in memory.
std::vector<float> MatValues(const cv::Mat& m) {
    // Plane after plane, as the oracle's images.
    std::vector<cv::Mat> ch;
    cv::split(m, ch);
    std::vector<float> v;
    for (const cv::Mat& c : ch)
        for (int r = 0; r < c.rows; ++r) v.insert(v.end(), c.ptr<float>(r), c.ptr<float>(r) + c.cols);
    return v;
}

}  // namespace

// --- Background smoothing ---

TEST(FilterMiscBkgSmooth, AgainstNumpyBelowTheLimit) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    // Strength, limit and buffer are given for each plane, so the second case can tell whether a
    // filter uses plane 0's settings for the others. Strength 0 and buffer 0 are the edge cases:
    // no smoothing, and a limit without a transition.
    struct Case {
        const char* what;
        int type;
        double strength[3], max[3], buffer[3], weight;
    } cases[] = {
        {"gauss 1.5", 0, {1.5, 1.5, 1.5}, {1200, 1200, 1200}, {10, 10, 10}, 0},
        {"gauss per plane", 0, {0.8, 2.0, 3.0}, {1100, 1500, 3000}, {5, 30, 0}, 0},
        {"gauss 0 is identity", 0, {0, 0, 0}, {1200, 1200, 1200}, {10, 10, 10}, 0},
        {"hard cut", 0, {2.0, 2.0, 2.0}, {1050, 1050, 1050}, {0, 0, 0}, 0},
        {"disc mean", 1, {2.0, 1.5, 3.0}, {1300, 1300, 1300}, {20, 20, 20}, 0.5},
    };
    const int w = 41, h = 33;
    for (const Case& c : cases)
        for (bool partial : {false, true})
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                const auto in = Sky(w, h, 3, 7);
                const auto init = Init(in.size());
                // The partial rectangle covers 25 x 26 pixels and touches no edge of the image, so
                // smoothing near its border has source pixels on the far side. The whole image
                // tests the real edges instead.
                const CRect rect = partial ? CRect{5, 3, 30, 29} : CRect{0, 0, w, h};
                auto src = MakeImage(policy, w, h, 3, in, 0, 2000);
                const auto got = RunBoth(
                    policy, w, h, 3, init,
                    [&](CImgFilterMisc& d) {
                        // The destination's levels differ from the source's 0 to 2000 and from
                        // plane to plane. The same three pairs are passed to oracle.Add below; the
                        // two lists must be changed together.
                        SetLevels(d, {{0, 2000}, {100, 1900}, {-50, 4000}});
                        auto ctx = convtest::ContextFor(partial ? &rect : nullptr);
                        d.BkgSmooth(c.max, c.buffer, c.type, c.strength, c.weight, src.get(), &ctx, 0);
                    },
                    c.what);
                std::ostringstream p;
                p << "{\"type\":" << c.type << ",\"strength\":" << J3(c.strength) << ",\"max\":" << J3(c.max)
                  << ",\"buffer\":" << J3(c.buffer) << ",\"weight\":" << J(c.weight) << "}";
                runs.push_back(
                    {std::string(c.what) + " " + Name(policy) + (partial ? " partial" : ""),
                     oracle.Add("bkg", w, h, 3, in, init, rect, {{0, 2000}, {100, 1900}, {-50, 4000}}, p.str()), got});
            }
    Verify(oracle, runs);
}

TEST(FilterMiscBkgSmooth, LimitHoldsNextToStarsAndSigmaZeroKeepsPixels) {
    // A star on a flat sky: the sky beside it takes at most the limit.
    const int w = 21, h = 15;
    std::vector<float> in(std::size_t(w * h), 1000.0f);
    // The star sits at column 10, row 7, index 7 * 21 + 10 = 157, in the middle of the image.
    in[std::size_t(7 * w + 10)] = 60000.0f;
    auto src = MakeImage(Policy::PerPlane, w, h, 1, in, 0, 2000);
    auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, w, h, 1, Init(in.size()), 0, 2000);
    // With a limit of 1010 and no buffer, the star lies far above the limit and must keep its
    // 60000. Plain smoothing with strength 2 would lift the pixel beside it by roughly 2000, so
    // the exact 1010 expected there comes from the limit and not from the blur.
    const double mx[3] = {1010, 1010, 1010}, buf[3] = {0, 0, 0}, s[3] = {2, 2, 2};
    dst->BkgSmooth(mx, buf, 0, s, 0, src.get(), nullptr, 0);
    const auto got = Read(*dst);
    EXPECT_EQ(got[std::size_t(7 * w + 10)], 60000.0f);
    EXPECT_EQ(got[std::size_t(7 * w + 11)], 1010.0f);
    // The corner is about 12 pixels from the star, six times the strength. What a Gaussian would
    // bring over that distance is smaller than a float near 1000 can show, so the sky value must
    // be exact.
    EXPECT_EQ(got[0], 1000.0f);
    const double zero[3] = {0, 0, 0};
    // This destination uses the other kind of pixel store than its source, so the identity is also
    // checked across a mixed pair.
    auto same = MakeImage<CImgFilterMisc>(Policy::FixedSize, w, h, 1, Init(in.size()), 0, 2000);
    same->BkgSmooth(mx, buf, 0, zero, 0, src.get(), nullptr, 0);
    EXPECT_EQ(Read(*same), in);
}

// --- Custom kernels ---

namespace {

// A kernel of radius n has 2n + 1 values on a side, stored row after row: radius 0 is a single
// factor and radius 3 holds 49 values.
struct Kernel {
    int radius;
    std::vector<double> values;
};

// The value is free in spite of the name: Ones(1, 1.0 / 9) is a 3 x 3 mean, and Ones(3, 0.0) is 49
// zeros for Centre7 to fill.
Kernel Ones(int n, double v) { return {n, std::vector<double>(std::size_t((2 * n + 1) * (2 * n + 1)), v)}; }

// The weights run from -0.2 to 0.5 and are not normalised, so a kernel has negative entries and
// changes the overall brightness as well.
Kernel RandomKernel(int n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-0.2, 0.5);
    Kernel k{n, {}};
    for (int i = 0; i < (2 * n + 1) * (2 * n + 1); ++i) k.values.push_back(u(rng));
    return k;
}

// A 7 x 7 kernel that is zero but for its central 3 x 3.
Kernel Centre7() {
    Kernel k = Ones(3, 0.0);
    const double c[9] = {0.05, 0.1, 0.05, 0.1, 0.4, 0.1, 0.05, 0.1, 0.05};
    // The offset of 2 centres a 3 x 3 block in seven columns: i = j = 1 lands on 3 * 7 + 3 = 24,
    // the middle of 49 values. The nine weights add up to 1.
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) k.values[std::size_t((j + 2) * 7 + i + 2)] = c[j * 3 + i];
    return k;
}

}  // namespace

TEST(FilterMiscCustom, AgainstNumpyInTheBand) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    // The arrays below follow the order of Custom's arguments, with one entry for each plane.
    // RecordsOfEachOperation passes the same arguments and shows the names they get in the
    // history.
    struct Case {
        const char* what;
        Kernel k[3];
        int ud[3];
        double d[3], db[3];
        int uh[3];
        double hi[3], hb[3];
        int ub[3];
        double br[3];
    } cases[] = {
        {"mean 3x3",
         {Ones(1, 1.0 / 9), Ones(1, 1.0 / 9), Ones(1, 1.0 / 9)},
         {0, 0, 0},
         {},
         {},
         {0, 0, 0},
         {},
         {},
         {0, 0, 0},
         {}},
        {"sum 3x3", {Ones(1, 1), Ones(1, 1), Ones(1, 1)}, {0, 0, 0}, {}, {}, {0, 0, 0}, {}, {}, {0, 0, 0}, {}},
        {"radii 0 1 2 with bands",
         {Kernel{0, {1.5}}, RandomKernel(1, 3), RandomKernel(2, 4)},
         {1, 1, 0},
         {120, 130, 0},
         {10, 0, 0},
         {1, 0, 1},
         {140, 0, 150},
         {20, 0, 5},
         {0, 0, 0},
         {}},
        {"brighter",
         {RandomKernel(2, 5), RandomKernel(2, 6), Centre7()},
         {0, 0, 0},
         {},
         {},
         {0, 0, 0},
         {},
         {},
         {1, 1, 1},
         {100, 150, 40}},
        {"bands and brighter",
         {RandomKernel(1, 8), Ones(2, 0.04), RandomKernel(3, 9)},
         {1, 1, 1},
         {125, 125, 125},
         {5, 5, 5},
         {1, 1, 1},
         {135, 135, 135},
         {10, 10, 10},
         {1, 0, 1},
         {50, 50, -10}},
    };
    const int w = 29, h = 23;
    for (const Case& c : cases)
        for (bool partial : {false, true})
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                const auto in = Sky(w, h, 3, 11);
                const auto init = Init(in.size());
                const CRect rect = partial ? CRect{2, 4, 25, 20} : CRect{0, 0, w, h};
                auto src = MakeImage(policy, w, h, 3, in, 0, 2000);
                int radius[3];
                double* kernel[3];
                std::vector<double> all;
                // Custom takes pointers to non-const values and the table is const, so the kernels
                // are copied. The pointers are collected in a second loop, once this vector has
                // stopped growing.
                std::vector<std::vector<double>> copies;
                for (int p = 0; p < 3; ++p) {
                    radius[p] = c.k[p].radius;
                    copies.push_back(c.k[p].values);
                    // The oracle gets the three kernels end to end in one file and finds their
                    // limits from the radii. Radii 0, 1 and 2 give 1 + 9 + 25 = 35 values, with
                    // the kernels starting at 0, 1 and 10.
                    all.insert(all.end(), c.k[p].values.begin(), c.k[p].values.end());
                }
                for (int p = 0; p < 3; ++p) kernel[p] = copies[std::size_t(p)].data();
                const auto got = RunBoth(
                    policy, w, h, 3, init,
                    [&](CImgFilterMisc& d) {
                        auto ctx = convtest::ContextFor(partial ? &rect : nullptr);
                        d.Custom(radius, kernel, c.ud, c.d, c.db, c.uh, c.hi, c.hb, c.ub, c.br, src.get(), &ctx, 0);
                    },
                    c.what);
                std::ostringstream p;
                p << "{\"radius\":[" << radius[0] << "," << radius[1] << "," << radius[2] << "],\"ud\":" << J3(c.ud)
                  << ",\"d\":" << J3(c.d) << ",\"db\":" << J3(c.db) << ",\"uh\":" << J3(c.uh) << ",\"h\":" << J3(c.hi)
                  << ",\"hb\":" << J3(c.hb) << ",\"ub\":" << J3(c.ub) << ",\"br\":" << J3(c.br) << "}";
                runs.push_back({std::string(c.what) + " " + Name(policy) + (partial ? " partial" : ""),
                                oracle.Add("custom", w, h, 3, in, init, rect, {{0, 2000}, {0, 2000}, {0, 2000}},
                                           p.str(), ",\"kernel\":\"" + oracle.File(all) + "\""),
                                got});
                // Plane follows plane in the result, so the first w * h * 2 values are planes 0
                // and 1. Partial runs are left out because their pixels outside the rectangle hold
                // -7, far below the source.
                if (std::string(c.what) == "brighter" && !partial) {
                    // Brighter 100 (and 150, clamped) keeps every pixel of
                    // planes 0 and 1 at least as bright as its source.
                    for (int i = 0; i < w * h * 2; ++i) EXPECT_GE(got[std::size_t(i)], in[std::size_t(i)]) << i;
                }
            }
    Verify(oracle, runs);
}

// Tests the short overload without thresholds on one plane. Each result is filed twice: once for
// the model with the cv flag and once for the numpy model, which also judges the edge pixels.
TEST(FilterMiscCustom, PlainFormMatchesFilter2DInside) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    const int w = 31, h = 19;
    const Kernel kernels[] = {Ones(1, 1.0 / 9), RandomKernel(2, 21), Centre7(), Kernel{0, {2.0}}};
    for (const Kernel& k : kernels)
        for (bool partial : {false, true})
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                const auto in = Sky(w, h, 1, 23);
                const auto init = Init(in.size());
                CRect rect = partial ? CRect{3, 2, 27, 17} : CRect{0, 0, w, h};
                auto src = MakeImage(policy, w, h, 1, in);
                auto dst = MakeImage<CImgFilterMisc>(policy, w, h, 1, init);
                std::vector<double> values = k.values;
                dst->Custom(k.radius, values.data(), src.get(), partial ? &rect : nullptr, 0);
                const std::string p = "{\"radius\":[" + std::to_string(k.radius) + "],\"plain\":1,\"cv\":1}";
                runs.push_back({"plain r" + std::to_string(k.radius) + " " + Name(policy),
                                oracle.Add("custom", w, h, 1, in, init, rect, {{0, 1000}}, p,
                                           ",\"kernel\":\"" + oracle.File(values) + "\""),
                                Read(*dst)});
                // Every pixel (also at the edges) against numpy's pads.
                runs.push_back({"plain numpy r" + std::to_string(k.radius) + " " + Name(policy),
                                oracle.Add("custom", w, h, 1, in, init, rect, {{0, 1000}},
                                           "{\"radius\":[" + std::to_string(k.radius) + "],\"plain\":1}",
                                           ",\"kernel\":\"" + oracle.File(values) + "\""),
                                Read(*dst)});
            }
    Verify(oracle, runs);
}

// The reduction strips outer rings while they are entirely zero and stops at the first ring
// holding something else, or at radius 0.
TEST(FilterMiscCustom, ReductionTable) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> ring5(25, 0.0);
    // In a 5 x 5 kernel index 6 is row 1, column 1, and index 12 is the centre. Once the zero ring
    // is gone, they move to indices 0 and 4 of the 3 x 3 result.
    ring5[6] = 0.3;  // the centre 3 x 3's top-left corner
    ring5[12] = 1.0;
    // With nothing but zeros the rings go one after another until the centre alone is left, so the
    // result is one 0.0 and not an empty kernel.
    std::vector<double> zeros7(49, 0.0);
    std::vector<double> nanRing(25, 0.0);
    // Index 4 is the top right corner, in the outer ring. A NaN does not compare equal to zero, so
    // this ring has to count as occupied and the kernel keeps its size.
    nanRing[4] = nan;
    const Kernel c7 = Centre7();
    struct Case {
        const char* what;
        int radius;
        std::vector<double> in;
        int want;
        std::vector<double> wantValues;
    } cases[] = {
        {"radius 0", 0, {2.5}, 0, {2.5}},
        {"5x5 to 3x3", 2, ring5, 1, {0.3, 0, 0, 0, 1.0, 0, 0, 0, 0}},
        {"all zero", 3, zeros7, 0, {0.0}},
        {"NaN ring stays", 2, nanRing, 2, nanRing},
        {"7x7 centre", 3, c7.values, 1, {0.05, 0.1, 0.05, 0.1, 0.4, 0.1, 0.05, 0.1, 0.05}},
        {"full 3x3", 1, Ones(1, 1).values, 1, Ones(1, 1).values},
    };
    for (const Case& c : cases) {
        const auto [n, v] = CImgFilterMisc::ReductionCustomFilter(c.radius, c.in.data());
        EXPECT_EQ(n, c.want) << c.what;
        // The sizes have to match before the loop below indexes the expected values, so this check
        // ends the test. The loop needs its isnan branch because a NaN is not equal to itself.
        ASSERT_EQ(v.size(), c.wantValues.size()) << c.what;
        for (std::size_t i = 0; i < v.size(); ++i)
            EXPECT_TRUE(v[i] == c.wantValues[i] || (std::isnan(v[i]) && std::isnan(c.wantValues[i])))
                << c.what << " " << i;
    }
    // Unusable input yields an answer and no crash: a negative radius gives radius 0, and a null
    // kernel gives an empty list of values.
    EXPECT_EQ(std::get<0>(CImgFilterMisc::ReductionCustomFilter(-1, ring5.data())), 0);
    EXPECT_TRUE(std::get<1>(CImgFilterMisc::ReductionCustomFilter(1, nullptr)).empty());
}

// --- Progress ---

TEST(FilterMiscOpsHistory, ProgressStepsPerRow) {
    // 100 rows: the largest percentage posted is the number of steps.
    const int w = 12, h = 100;
    std::vector<double> k9(9, 1.0 / 9);
    // The last argument in each call switches progress on or off; the final case passes 0 and so
    // expects no start at all. The contour appears twice since its route depends on the pixel
    // store: it steps by rows on the fixed-size store and posts nothing in between on the
    // per-plane store.
    struct Case {
        const char* what;
        Policy policy;
        int planes;
        std::function<void(CImgFilterMisc&, CZylImage*)> run;
        long long steps;  // -1: none between start and end
        int begins;
    } cases[] = {
        {"custom", Policy::FixedSize, 1,
         [&](CImgFilterMisc& d, CZylImage* s) { d.Custom(1, k9.data(), 0, 0, 0, 0, 0, 0, 0, 0, s, nullptr, 1); }, 100,
         1},
        {"plain custom", Policy::PerPlane, 1,
         [&](CImgFilterMisc& d, CZylImage* s) { d.Custom(1, k9.data(), s, nullptr, 1); }, 100, 1},
        {"background", Policy::FixedSize, 1,
         [](CImgFilterMisc& d, CZylImage* s) {
             const double m[3] = {1100, 1100, 1100}, b[3] = {5, 5, 5}, st[3] = {1, 1, 1};
             d.BkgSmooth(m, b, 0, st, 0, s, nullptr, 1);
         },
         100, 1},
        {"contour by rows", Policy::FixedSize, 1,
         [](CImgFilterMisc& d, CZylImage* s) { d.ContourFilter(10, 0, s, nullptr, 1); }, 100, 1},
        {"contour in memory", Policy::PerPlane, 1,
         [](CImgFilterMisc& d, CZylImage* s) { d.ContourFilter(10, 0, s, nullptr, 1); }, -1, 1},
        {"false colour", Policy::PerPlane, 3,
         [](CImgFilterMisc& d, CZylImage* s) { d.FalseColorCut(1, 1, 1, 0.5, 1, s, nullptr, 1); }, 100, 1},
        {"lab own engine", Policy::PerPlane, 1,
         [](CImgFilterMisc& d, CZylImage* s) { d.LabDenoise(300, 0, 0, 100, s, nullptr, nullptr, 1); }, 100, 1},
        {"denoise starts none", Policy::PerPlane, 1,
         [](CImgFilterMisc& d, CZylImage* s) { d.NlMeansDenoise(0.1, 50, 1, 1, 0, s, nullptr, 0); }, -1, 0},
    };
    // Turns the pipelines off, so that the Lab case runs through the library's own engine, whose
    // steps per row are counted here.
    HalideSetting setting("off");
    for (const Case& c : cases) {
        auto src = MakeImage(c.policy, w, h, c.planes, Sky(w, h, c.planes, 2), 0, 2000);
        auto dst = MakeImage<CImgFilterMisc>(c.policy, w, h, c.planes, Init(std::size_t(w * h * c.planes)), 0, 2000);
        // The sink is attached after the destination has been built and before the operation runs,
        // so it counts just that operation.
        zyltest::ProgressCountSink sink;
        sink.Attach(*dst);
        c.run(*dst, src.get());
        const long long counted = sink.Highest();
        EXPECT_EQ(sink.begins, c.begins) << c.what;
        // Where no steps are expected, a highest value of 0 or below passes. Otherwise both 100
        // and 99 pass, which allows for a last step that is not posted separately from the end.
        if (c.steps < 0)
            EXPECT_LE(counted, 0) << c.what;
        else
            EXPECT_TRUE(counted == c.steps || counted == c.steps - 1) << c.what << ": " << counted;
    }
}

// --- Records and captions ---

TEST(FilterMiscOpsHistory, ProgressCaptionsInTheStringTable) {
    const struct {
        int id;
        const char* text;
    } captions[] = {{6123, "バックグウンドスムース処理中..."},
                    {6171, "等光度曲線検出中..."},
                    {6175, "カスタムフィルター処理中..."},
                    {6193, "青ハロ・偽色除去処理中..."},
                    {6206, "輝度/カラーノイズ低減処理中..."}};
    // The comparison is exact, so a change to one of these texts in the string table has to be
    // made here as well.
    for (const auto& c : captions) EXPECT_EQ(lumivex::img::LoadString(c.id), c.text) << c.id;
}

TEST(FilterMiscOpsHistory, RecordsOfEachOperation) {
    auto src = MakeImage(Policy::PerPlane, 16, 12, 3, Sky(16, 12, 3, 1));
    Kernel c7 = Centre7();
    Kernel k3 = Ones(1, 0.5);
    // The expected text leaves out the "img2 = " that is added at the comparison. In the first
    // step the thresholds are passed with their flags at 0 and must be missing from the record,
    // and the 7 x 7 kernel must be recorded in its reduced 3 x 3 form.
    struct Step {
        std::function<void(CImgFilterMisc&)> run;
        std::string want;
    } steps[] = {
        {[&](CImgFilterMisc& d) { d.Custom(3, c7.values.data(), 0, 10, 5, 0, 200, 5, 0, 50, src.get(), nullptr, 0); },
         "lumivex.processing.custom_filter(img1, radius=1, filter=[0.05, 0.1, 0.05, 0.1, 0.4, 0.1, 0.05, 0.1, "
         "0.05])"},
        {[&](CImgFilterMisc& d) { d.Custom(1, k3.values.data(), 1, 10, 5, 1, 200, 6, 1, 50, src.get(), nullptr, 0); },
         "lumivex.processing.custom_filter(img1, radius=1, filter=[0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5], "
         "dark_threshold=10.0, dark_buffer=5.0, highlight_threshold=200.0, highlight_buffer=6.0, brighter=50.0)"},
        {[&](CImgFilterMisc& d) {
             // The radii 3, 1 and 0 show the reduction working plane by plane: only the first
             // kernel shrinks, from 3 to 1. Unlike the form for all planes, this record lists
             // thresholds whose flags are off, with the flags beside them.
             const int r[3] = {3, 1, 0};
             // This is the whole kernel of the third plane: radius 0 needs one value, here 0.25.
             double zero = 0.25;
             double* k[3] = {c7.values.data(), k3.values.data(), &zero};
             const int ud[3] = {1, 0, 0}, uh[3] = {0, 1, 0}, ub[3] = {0, 0, 1};
             const double d3[3] = {10, 20, 30}, db[3] = {1, 2, 3}, h3[3] = {200, 210, 220}, hb[3] = {4, 5, 6},
                          br[3] = {7, 8, 9};
             d.Custom(r, k, ud, d3, db, uh, h3, hb, ub, br, src.get(), nullptr, 0);
         },
         "lumivex.processing.custom_filter(img1, radius_r=1, filter_r=[0.05, 0.1, 0.05, 0.1, 0.4, 0.1, 0.05, 0.1, "
         "0.05], radius_g=1, filter_g=[0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.5], radius_b=0, filter_b=[0.25], "
         "use_dark_threshold=[True, False, False], dark_threshold=[10.0, 20.0, 30.0], dark_buffer=[1.0, 2.0, 3.0], "
         "use_highlight_threshold=[False, True, False], highlight_threshold=[200.0, 210.0, 220.0], "
         "highlight_buffer=[4.0, 5.0, 6.0], use_brighter=[False, False, True], brighter=[7.0, 8.0, 9.0])"},
        {[&](CImgFilterMisc& d) { d.ContourFilter(1, 1, src.get(), nullptr, 0); },
         "lumivex.processing.contour(img1, step=1, proc_outside_of_level=True)"},
        {[&](CImgFilterMisc& d) { d.FalseColorCut(80, 120, 255, 0.2, 0.5, src.get(), nullptr, 0); },
         "lumivex.processing.false_color_correction(img1, r=80, g=120, b=255, threshold=20.0, weight=0.5)"},
    };
    std::vector<std::string> all;
    for (const Step& s : steps) {
        auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, 16, 12, 3, Init(16 * 12 * 3));
        // A fresh image may already have history lines, so the count is taken first; the operation
        // must then add exactly one.
        const std::size_t before = Lines(*dst).size();
        s.run(*dst);
        const auto lines = Lines(*dst);
        ASSERT_EQ(lines.size(), before + 1) << s.want;
        EXPECT_EQ(lines.back(), "img2 = " + s.want);
        all.insert(all.end(), lines.begin(), lines.end());
    }
    ExpectPythonLines(all);
    // The smoothing and the denoises leave the recording to their callers.
    auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, 16, 12, 3, Init(16 * 12 * 3));
    // An unchanged history node after the three calls shows that they recorded nothing. A caller
    // that wants the step in the history has to write it.
    const auto head = dst->HistoryNode();
    const double t3[3] = {1000, 1000, 1000}, b3[3] = {5, 5, 5}, s3[3] = {1, 1, 1};
    dst->BkgSmooth(t3, b3, 0, s3, 0, src.get(), nullptr, 0);
    dst->NlMeansDenoise(0.1, 50, 1, 1, 0, src.get(), nullptr, 0);
    dst->LabDenoise(0, 10, 0, 100, src.get(), nullptr, nullptr, 0);
    EXPECT_EQ(dst->HistoryNode(), head);
}

TEST(FilterMiscOpsHistory, RefusalsWriteAndRecordNothing) {
    const auto in3 = Sky(12, 10, 3, 5);
    std::vector<double> k9(9, 0.1);
    // Goes with radius 1 << 20 below, which announces 2097153 values on a side, about 4.4 million
    // million in all. Only one exists, so the refusal must come before the kernel is read or
    // copied.
    std::vector<double> huge(1, 1.0);
    struct Case {
        const char* what;
        std::function<void(CImgFilterMisc&, CZylImage*)> run;
        int planes;
    } cases[] = {
        {"kernel type 2",
         [](CImgFilterMisc& d, CZylImage* s) {
             // The limits of 1e9 lie above all the pixels, so they cannot be what keeps the filter
             // from writing; the kernel type alone has to cause the refusal.
             const double a[3] = {1e9, 1e9, 1e9}, b[3] = {0, 0, 0}, st[3] = {1, 1, 1};
             d.BkgSmooth(a, b, 2, st, 0, s, nullptr, 0);
         },
         3},
        {"negative radius",
         [&](CImgFilterMisc& d, CZylImage* s) { d.Custom(-1, k9.data(), 0, 0, 0, 0, 0, 0, 0, 0, s, nullptr, 0); }, 3},
        {"missing kernel",
         [&](CImgFilterMisc& d, CZylImage* s) { d.Custom(1, nullptr, 0, 0, 0, 0, 0, 0, 0, 0, s, nullptr, 0); }, 1},
        {"plain negative radius", [&](CImgFilterMisc& d, CZylImage* s) { d.Custom(-2, k9.data(), s, nullptr, 0); }, 1},
        {"kernel too large to make",
         [&](CImgFilterMisc& d, CZylImage* s) { d.Custom(1 << 20, huge.data(), s, nullptr, 0); }, 1},
        {"false colour on one plane",
         [](CImgFilterMisc& d, CZylImage* s) { d.FalseColorCut(1, 1, 2, 0.5, 1, s, nullptr, 0); }, 1},
        {"null source contour", [](CImgFilterMisc& d, CZylImage*) { d.ContourFilter(4, 0, nullptr, nullptr, 0); }, 1},
        {"null source denoise",
         [](CImgFilterMisc& d, CZylImage*) { d.NlMeansDenoise(0.1, 100, 1, 0, 0, nullptr, nullptr, 0); }, 1},
        {"null source lab",
         [](CImgFilterMisc& d, CZylImage*) { d.LabDenoise(10, 10, 0, 100, nullptr, nullptr, nullptr, 0); }, 3},
    };
    for (const Case& c : cases)
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            // A plane has 12 * 10 = 120 values, so this takes the first one or three planes of the
            // shared image.
            std::vector<float> pixels(in3.begin(), in3.begin() + std::ptrdiff_t(120 * c.planes));
            auto src = MakeImage(policy, 12, 10, c.planes, pixels);
            auto dst = MakeImage<CImgFilterMisc>(policy, 12, 10, c.planes, Init(pixels.size()));
            const auto head = dst->HistoryNode();
            c.run(*dst, src.get());
            // Checks for exactly -7 in all pixels: a call that is refused must not have started
            // writing. The history node is compared for the same reason.
            EXPECT_EQ(Read(*dst), Init(pixels.size())) << c.what << " " << Name(policy);
            EXPECT_EQ(dst->HistoryNode(), head) << c.what << " " << Name(policy);
        }
    // Shapes other than the destination's.
    auto dst = MakeImage<CImgFilterMisc>(Policy::FixedSize, 12, 10, 3, Init(360));
    // Taken once for the seven calls below, so one of them adding a record is enough to fail the
    // test.
    const auto head = dst->HistoryNode();
    auto wider = MakeImage(Policy::FixedSize, 13, 10, 3, std::vector<float>(390, 1.0f));
    auto grey = MakeImage(Policy::FixedSize, 12, 10, 1, std::vector<float>(120, 1.0f));
    const double a[3] = {1e9, 1e9, 1e9}, b[3] = {0, 0, 0}, st[3] = {1, 1, 1};
    dst->BkgSmooth(a, b, 0, st, 0, wider.get(), nullptr, 0);
    dst->Custom(1, k9.data(), 0, 0, 0, 0, 0, 0, 0, 0, grey.get(), nullptr, 0);
    dst->ContourFilter(3, 0, wider.get(), nullptr, 0);
    dst->FalseColorCut(1, 1, 2, 0.5, 1, grey.get(), nullptr, 0);
    dst->NlMeansDenoise(0.1, 100, 1, 0, 0, wider.get(), nullptr, 0);
    dst->LabDenoise(10, 10, 0, 100, grey.get(), nullptr, nullptr, 0);
    // The source fits here and the Lab plane is one row short (9 rows instead of 10), so
    // LabDenoise has to check that argument too.
    auto smallLab = MakeImage(Policy::FixedSize, 12, 9, 3, std::vector<float>(324, 1.0f));
    auto fine = MakeImage(Policy::FixedSize, 12, 10, 3, std::vector<float>(360, 1.0f));
    dst->LabDenoise(10, 10, 0, 100, fine.get(), smallLab.get(), nullptr, 0);
    EXPECT_EQ(Read(*dst), Init(360));
    EXPECT_EQ(dst->HistoryNode(), head);
}

// --- Contours ---

TEST(FilterMiscContour, AgainstNumpyWithTheExactSamplePositions) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    // 105 rows: the third sample row falls one row early at 5, 100 and others.
    const int w = 37, h = 105;
    // Steps 0 and 1 are expected to act as 2. Source and destination levels are set separately, so
    // a filter that reads the wrong image's levels gives other values.
    struct Case {
        const char* what;
        int planes, step, outside;
        std::vector<std::pair<double, double>> src, dst;
    } cases[] = {
        {"grey step 10", 1, 10, 0, {{0, 1000}}, {{0, 1000}}},
        {"grey step 1 as 2, outside", 1, 1, 1, {{200, 800}}, {{-100, 2000}}},
        {"grey step 0 as 2", 1, 0, 0, {{0, 1000}}, {{0, 1000}}},
        {"colour step 7", 3, 7, 0, {{0, 1000}, {100, 900}, {0, 1200}}, {{0, 1000}, {50, 500}, {10, 20}}},
        {"colour outside", 3, 12, 1, {{0, 600}, {0, 600}, {0, 600}}, {{0, 1000}, {0, 1000}, {0, 1000}}},
        {"colour narrow plane", 3, 9, 0, {{0, 1000}, {500, 501}, {0, 1000}}, {{0, 1000}, {0, 1000}, {0, 1000}}},
    };
    for (const Case& c : cases)
        for (bool partial : {false, true})
            for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
                std::vector<float> in;
                std::mt19937 rng(3);
                std::normal_distribution<float> n(0.f, 15.f);
                // The ramp rises by 20 per column and 6 per row, up to 36 * 20 + 104 * 6 = 1344 in
                // plane 0 before noise. It passes the upper levels used in the table, so there are
                // pixels outside the level range for the outside flag to act on.
                for (int p = 0; p < c.planes; ++p)
                    for (int y = 0; y < h; ++y)
                        for (int x = 0; x < w; ++x) in.push_back(float(x * 20 + y * 6) + n(rng) + 100.0f * float(p));
                const auto init = Init(in.size());
                // The partial rectangle spans rows 40 to 101 and so still contains row 100, one of
                // the early sample rows named above.
                const CRect rect = partial ? CRect{3, 40, 30, 102} : CRect{0, 0, w, h};
                auto src = MakeImage(policy, w, h, c.planes, in);
                SetLevels(*src, c.src);
                const auto got = RunBoth(
                    policy, w, h, c.planes, init,
                    [&](CImgFilterMisc& d) {
                        SetLevels(d, c.dst);
                        auto ctx = convtest::ContextFor(partial ? &rect : nullptr);
                        d.ContourFilter(c.step, c.outside, src.get(), &ctx, 0);
                    },
                    c.what);
                std::ostringstream p;
                // A bool prints as 0 or 1 here, which is valid JSON. The destination levels travel
                // in params as dlevels, because the levels slot of Add carries those of the
                // source.
                p << "{\"step\":" << c.step << ",\"outside\":" << c.outside << ",\"colour\":" << (c.planes == 3)
                  << ",\"dlevels\":[";
                for (std::size_t i = 0; i < c.dst.size(); ++i)
                    p << (i ? "," : "") << "[" << J(c.dst[i].first) << "," << J(c.dst[i].second) << "]";
                p << "]}";
                runs.push_back({std::string(c.what) + " " + Name(policy) + (partial ? " partial" : ""),
                                oracle.Add("contour", w, h, c.planes, in, init, rect, Levels(*src), p.str()), got});
            }
    Verify(oracle, runs);
}

TEST(FilterMiscContour, ConstantImageIsBlack) {
    auto src = MakeImage(Policy::PerPlane, 9, 7, 1, std::vector<float>(63, 500.0f), 0, 1000);
    auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, 9, 7, 1, Init(63), -20, 1000);
    dst->ContourFilter(10, 0, src.get(), nullptr, 0);
    // No contour crosses a flat image, so the pixels take the destination's lower level, -20, and
    // not 0.
    EXPECT_EQ(Read(*dst), std::vector<float>(63, -20.0f));
}

// --- False colour ---

TEST(FilterMiscFalseColor, WorkedCasesAndNumpy) {
    // In the first row green is 1.5 times red, just as 120 / 80, and blue is 3.2 times red against
    // 255 / 80 = 3.1875. The dominant colour, blue, is replaced by the mean of the other two, (100
    // + 150) / 2 = 125. Weight 0.5 goes half the way from 320 to 125, which is 222.5, and weight 0
    // keeps 320. A threshold of 0.003 is narrower than the gap of 0.0125, so the pixel stays as it
    // is.
    struct Case {
        int r, g, b;
        double threshold, weight;
        float in[3], want[3];
    } cases[] = {
        {80, 120, 255, 0.2, 1.0, {100, 150, 320}, {100, 150, 125}},
        {80, 120, 255, 0.2, 0.5, {100, 150, 320}, {100, 150, 222.5f}},
        {80, 120, 255, 0.2, 0.0, {100, 150, 320}, {100, 150, 320}},
        {80, 120, 255, 0.003, 1.0, {100, 150, 320}, {100, 150, 320}},  // outside the blue window
        {100, 100, 50, 0.1, 1.0, {200, 200, 100}, {150, 200, 100}},    // red wins the tie
        {100, 200, 50, 0.1, 1.0, {100, 200, 50}, {100, 75, 50}},       // green dominant
        {80, 120, 255, 0.2, 1.0, {0, 150, 320}, {0, 150, 320}},        // red 0: ratios infinite
    };
    for (const auto& c : cases) {
        // One pixel is enough, as the correction looks at no neighbours.
        auto src = MakeImage(Policy::PerPlane, 1, 1, 3, {c.in[0], c.in[1], c.in[2]});
        auto dst = MakeImage<CImgFilterMisc>(Policy::PerPlane, 1, 1, 3, Init(3));
        dst->FalseColorCut(c.r, c.g, c.b, c.threshold, c.weight, src.get(), nullptr, 0);
        EXPECT_EQ(Read(*dst), std::vector<float>(c.want, c.want + 3))
            << c.r << " " << c.g << " " << c.b << " " << c.threshold << " " << c.weight;
    }
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    const int w = 23, h = 17;
    std::vector<float> in;
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> u(0.f, 400.f);
    // Red must be complete first, since green and blue are multiples of it. Green runs from 1.2 to
    // about 1.71 times red and blue from 2.5 to 3.7 times, around the sought ratios 1.5 and
    // 3.1875. Some pixels therefore fall inside the window and others outside.
    for (int i = 0; i < w * h; ++i) in.push_back(u(rng));
    for (int i = 0; i < w * h; ++i) in.push_back(in[std::size_t(i)] * (1.2f + 0.6f * float(i % 7) / 7.0f));
    for (int i = 0; i < w * h; ++i) in.push_back(in[std::size_t(i)] * (2.5f + 1.5f * float(i % 5) / 5.0f));
    for (bool partial : {false, true})
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            const CRect rect = partial ? CRect{4, 2, 19, 16} : CRect{0, 0, w, h};
            auto src = MakeImage(policy, w, h, 3, in);
            const auto got = RunBoth(
                policy, w, h, 3, Init(in.size()),
                [&](CImgFilterMisc& d) {
                    auto ctx = convtest::ContextFor(partial ? &rect : nullptr);
                    d.FalseColorCut(80, 120, 255, 0.15, 0.7, src.get(), &ctx, 0);
                },
                "false colour");
            runs.push_back({"numpy " + Name(policy),
                            oracle.Add("falsecolor", w, h, 3, in, Init(in.size()), rect, {{0, 1000}},
                                       "{\"r\":80,\"g\":120,\"b\":255,\"threshold\":0.15,\"weight\":0.7}"),
                            got});
        }
    Verify(oracle, runs);
}

// --- Non-local-means engines ---

TEST(FilterMiscNlmEngines, OwnEnginesAgainstDirectModel) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    struct Case {
        const char* what;
        int rows, cols, channels;
        float h, hc;
        int S, T;
        bool constant;
    } cases[] = {
        {"grey 7/21", 9, 7, 1, 0.3f, 0, 7, 21, false},
        {"grey 21/7", 13, 11, 1, 0.3f, 0, 21, 7, false},
        {"grey odd 5/3", 5, 17, 1, 1.0f, 0, 5, 3, false},
        {"grey h 0", 8, 9, 1, 0.0f, 0, 7, 21, false},
        {"grey S 1", 6, 5, 1, 0.3f, 0, 1, 21, false},
        {"grey constant", 7, 6, 1, 0.3f, 0, 7, 21, true},
        {"colour 7/21", 8, 9, 3, 0.3f, 0.5f, 7, 21, false},
        {"colour 21/7", 11, 7, 3, 0.4f, 0.3f, 21, 7, false},
        {"colour strong colour", 6, 7, 3, 0.3f, 100.f, 5, 5, false},
        {"colour S 1", 5, 6, 3, 0.3f, 0.3f, 1, 7, false},
    };
    for (const Case& c : cases) {
        cv::Mat src = c.constant ? cv::Mat(c.rows, c.cols, CV_MAKETYPE(CV_32F, c.channels), cv::Scalar::all(0.25))
                                 : RandomMat(c.rows, c.cols, CV_MAKETYPE(CV_32F, c.channels), unsigned(c.rows * 7));
        std::vector<float> results[2];
        for (int threads : {15, 1}) {
            const int saved = CParallel::GetMaxThreads();
            CParallel::SetMaxThreads(threads);
            // The engine object holds no image: these engines take their input as a matrix and
            // return a new one.
            CImgFilterMisc engine;
            const cv::Mat out = c.channels == 1 ? Access::Grey(engine, src, c.h, c.S, c.T)
                                                : Access::Colour(engine, src, c.h, c.hc, c.S, c.T);
            CParallel::SetMaxThreads(saved);
            // Checked before MatValues, which reads the result as floats and would misread another
            // type.
            ASSERT_EQ(out.type(), src.type()) << c.what;
            // The comparison serves as the index: the run with 15 threads goes to 0 and the run
            // with one thread to 1.
            results[threads == 1] = MatValues(out);
        }
        EXPECT_EQ(zyltest::Bits(results[0]), zyltest::Bits(results[1])) << c.what << ": 1 and 15 threads differ";
        const auto in = MatValues(src);
        // These inputs must come back exactly, with no tolerance: averaging equal values may not
        // introduce rounding, and neither may the case with S 1.
        if (c.constant || c.S == 1) EXPECT_EQ(results[0], in) << c.what;
        std::ostringstream p;
        // The model receives columns before rows in the Add call below, since it takes width and
        // height in that order.
        p << "{\"h\":" << J(c.h) << ",\"hc\":" << J(c.hc) << ",\"S\":" << c.S << ",\"T\":" << c.T << "}";
        runs.push_back({c.what,
                        oracle.Add("engine", c.cols, c.rows, c.channels, in, Init(in.size()),
                                   CRect{0, 0, c.cols, c.rows}, {{0, 1}}, p.str()),
                        results[0]});
    }
    Verify(oracle, runs);
}

TEST(FilterMiscNlmEngines, WrongTypesRaiseTheAssertion) {
    CImgFilterMisc engine;
    // The type of an OpenCV matrix includes its channel count. The three-channel float matrix must
    // therefore fail the grey check although its depth is right, and the one-channel one must fail
    // the colour check.
    struct Case {
        const char* what;
        int type;
        bool colour;
        const char* text;
        const char* func;
    } cases[] = {
        {"16-bit to grey", CV_16U, false, "src.type() == CV_32F", "CImgFilterMisc::fastNlMeansDenoising32F"},
        {"8-bit to grey", CV_8U, false, "src.type() == CV_32F", "CImgFilterMisc::fastNlMeansDenoising32F"},
        {"colour to grey", CV_32FC3, false, "src.type() == CV_32F", "CImgFilterMisc::fastNlMeansDenoising32F"},
        {"grey to colour", CV_32F, true, "src.type() == CV_32FC3", "CImgFilterMisc::fastNlMeansDenoisingColored32F"},
        {"8-bit colour", CV_8UC3, true, "src.type() == CV_32FC3", "CImgFilterMisc::fastNlMeansDenoisingColored32F"},
    };
    for (const Case& c : cases) {
        const cv::Mat m(4, 4, c.type, cv::Scalar::all(1));
        try {
            if (c.colour)
                (void)Access::Colour(engine, m, 1, 1, 3, 3);
            else
                (void)Access::Grey(engine, m, 1, 3, 3);
            // Reached only when the engine accepted the wrong type, because the exception jumps
            // over this line.
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const cv::Exception& e) {
            // -215 is OpenCV's code for a failed assertion. Text, function and file are compared
            // as well, so the wording of the check in the engine and its name are part of what is
            // tested.
            EXPECT_EQ(e.code, -215) << c.what;
            EXPECT_EQ(e.err, c.text) << c.what;
            EXPECT_EQ(e.func, c.func) << c.what;
            EXPECT_EQ(e.file, "ImgFilterMisc") << c.what;
        }
    }
}

TEST(FilterMiscNlmEngines, PipelinesPlaceTheAreaInTheWholePlane) {
    const int W = 40, H = 30;
    const cv::Mat plane = RandomMat(H, W, CV_32F, 5);
    CImgFilterMisc engine;
    // The reference for the loop below. An area computed on its own must equal this result cropped
    // to the area, exactly; that works only if pixels beyond the area's border come from the plane
    // and are not padded.
    const cv::Mat whole = Access::Pipeline(engine, plane, 0, 0, W, H, 0.3f, 7, 21);
    auto image = MakeImage(Policy::PerPlane, W, H, 1, MatValues(plane * 200.0 + 10.0));
    auto blocks = MakeImage(Policy::FixedSize, W, H, 1, MatValues(plane * 200.0 + 10.0));
    const cv::Mat nWhole = Access::Normalized(engine, image.get(), 0, 0, W, H, 10.f, 200.f, 0.2f, 21, 7);
    // The whole plane, an area inside it, the very last pixel alone, and a band of full width that
    // touches the left and right edges but not the top or bottom.
    const struct { int x, y, w, h; } areas[] = {{0, 0, W, H}, {5, 3, 17, 11}, {39, 29, 1, 1}, {0, 10, 40, 7}};
    for (const auto& a : areas) {
        const cv::Rect r(a.x, a.y, a.w, a.h);
        const cv::Mat part = Access::Pipeline(engine, plane, a.x, a.y, a.w, a.h, 0.3f, 7, 21);
        ASSERT_EQ(part.size(), r.size());
        EXPECT_EQ(MatValues(part), MatValues(whole(r))) << a.x << "," << a.y;
        // The reference came from the per-plane image, so for the other one this also shows that
        // the pixel store makes no difference.
        for (CZylImage* img : {image.get(), blocks.get()}) {
            const cv::Mat np = Access::Normalized(engine, img, a.x, a.y, a.w, a.h, 10.f, 200.f, 0.2f, 21, 7);
            EXPECT_EQ(MatValues(np), MatValues(nWhole(r))) << a.x << "," << a.y;
        }
    }
}

// --- Non-local-means denoise and Lab denoise ---

TEST(FilterMiscNlmDenoise, AgainstOpenCVModel) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    const int w = 34, h = 28;
    // The setting is given in several spellings, in upper and lower case, to test how it is read
    // as well as which engine runs.
    struct Case {
        const char* what;
        int planes;
        double strength, threshold, radius;
        int show, blend;
        const char* halide;
        bool partial;
    } cases[] = {
        {"grey own", 1, 0.3, 55, 1.5, 0, 0, "OFF", false},
        {"grey own partial", 1, 0.3, 55, 1.5, 0, 0, "no", true},
        {"grey pipeline", 1, 0.3, 55, 1.5, 0, 0, "", false},
        {"grey pipeline partial", 1, 0.25, 60, 2.5, 0, 0, "yes", true},
        {"grey threshold 0", 1, 0.3, 0, 1.0, 0, 0, "ON", false},
        {"grey everything", 1, 0.3, 150, 1.0, 0, 0, "0", true},
        {"grey mask", 1, 0.3, 50, 2.0, 1, 0, "", false},
        {"colour mask blended", 3, 0.3, 50, 2.0, 1, 1, "", true},
        {"colour", 3, 0.3, 55, 1.2, 0, 0, "", false},
        {"colour partial", 3, 0.3, 55, 1.2, 0, 0, "1", true},
    };
    for (const Case& c : cases)
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            // Created anew in each pass, so the value is gone before the next case writes its own.
            HalideSetting setting(c.halide);
            std::vector<float> in = Smooth(w, h, c.planes, 4, 0.05f);
            // Moves the field from 0..1 to about 260 to 740 before noise, inside the source levels
            // 50 to 950. A denoiser that skips the scaling by levels would give clearly different
            // results.
            for (float& v : in) v = v * 800.0f + 100.0f;
            const auto init = Init(in.size());
            const CRect rect = c.partial ? CRect{4, 3, 29, 25} : CRect{0, 0, w, h};
            auto src = MakeImage(policy, w, h, c.planes, in, 50, 950);
            CRect r = rect;
            const auto got = RunBoth(
                policy, w, h, c.planes, init,
                [&](CImgFilterMisc& d) {
                    d.NlMeansDenoise(c.strength, c.threshold, c.radius, c.show, c.blend, src.get(),
                                     c.partial ? &r : nullptr, 0);
                },
                c.what);
            // The test works out for itself which engine the setting selects and tells the model,
            // as the two engines are modelled separately. A new spelling for off in the table must
            // be added here too.
            const bool on =
                std::string(c.halide) != "OFF" && std::string(c.halide) != "no" && std::string(c.halide) != "0";
            std::ostringstream p;
            p << "{\"strength\":" << J(c.strength) << ",\"threshold\":" << J(c.threshold)
              << ",\"radius\":" << J(c.radius) << ",\"show\":" << c.show << ",\"blend\":" << c.blend
              << ",\"halide\":" << on << "}";
            runs.push_back({std::string(c.what) + " " + Name(policy),
                            oracle.Add("nlmdenoise", w, h, c.planes, in, init, rect, Levels(*src), p.str()), got});
        }
    Verify(oracle, runs);
}

TEST(FilterMiscNlmDenoise, LabDenoiseAgainstFloat64Model) {
    OpsOracle oracle;
    std::vector<OpsRun> runs;
    const int w = 31, h = 27;
    // Zero strengths leave just the conversion to Lab and back, and equal limits of 50 give an
    // empty L range that must not end in a division by zero.
    struct Case {
        const char* what;
        int planes;
        double l, ab, lmin, lmax;
        bool withLab;
        const char* halide;
        bool partial;
    } cases[] = {
        {"colour pipeline", 3, 400, 15, 20, 80, true, "", false},
        {"colour pipeline partial", 3, 400, 15, 20, 80, true, "on", true},
        {"colour own", 3, 400, 15, 20, 80, true, "off", false},
        {"colour own no lab", 3, 300, 25, 20, 80, false, "off", true},
        {"colour pipeline no lab", 3, 300, 25, 20, 80, false, "", false},
        {"round trip", 3, 0, 0, 20, 80, false, "", true},
        {"zero L range", 3, 300, 10, 50, 50, true, "", false},
        {"grey own", 1, 400, 20, 20, 80, false, "off", false},
        {"grey own with lab", 1, 400, 20, 20, 80, true, "off", true},
    };
    for (const Case& c : cases)
        for (Policy policy : {Policy::FixedSize, Policy::PerPlane}) {
            HalideSetting setting(c.halide);
            std::vector<float> in = Smooth(w, h, c.planes, 8, 0.03f);
            // Lowers every eleventh value by 0.1. A plane has 31 * 27 = 837 values, one more than
            // a multiple of 11, so the dips hit different pixels in each plane and add colour
            // noise as well as brightness noise.
            for (std::size_t i = 0; i < in.size(); ++i) in[i] = in[i] * 0.8f + (i % 11 == 0 ? -0.1f : 0.0f);
            const auto init = Init(in.size());
            const CRect rect = c.partial ? CRect{3, 2, 27, 24} : CRect{0, 0, w, h};
            auto src = MakeImage(policy, w, h, c.planes, in, 0, 1);
            // There are three ways to supply the Lab plane. With withLab the filter and the model
            // get the same one. Without it, when the pipelines are on and L is denoised, the test
            // makes one for the model alone under the name made. Otherwise neither gets one.
            std::unique_ptr<CZylImage> lab;
            std::string extra;
            if (c.withLab) {
                lab = src->MakeLabPlane2();
                // Ends the test when no plane was made, since the next line dereferences the
                // pointer.
                ASSERT_TRUE(lab);
                extra = ",\"lab\":\"" + oracle.File(Read(*lab)) + "\"";
            } else if (std::string(c.halide) != "off" && c.l > 0) {
                auto made = src->MakeLabPlane2();
                ASSERT_TRUE(made);
                extra = ",\"made\":\"" + oracle.File(Read(*made)) + "\"";
            }
            const auto got = RunBoth(
                policy, w, h, c.planes, init,
                [&](CImgFilterMisc& d) {
                    auto ctx = convtest::ContextFor(c.partial ? &rect : nullptr);
                    // lab.get() is null when the case supplies no plane, which is a permitted
                    // call. The plane is owned by the loop body and so outlives both runs.
                    d.LabDenoise(c.l, c.ab, c.lmin, c.lmax, src.get(), lab.get(), &ctx, 0);
                },
                c.what);
            std::ostringstream p;
            p << "{\"l\":" << J(c.l) << ",\"ab\":" << J(c.ab) << ",\"lmin\":" << J(c.lmin) << ",\"lmax\":" << J(c.lmax)
              << ",\"halide\":" << (std::string(c.halide) != "off") << "}";
            runs.push_back({std::string(c.what) + " " + Name(policy),
                            oracle.Add("labdenoise", w, h, c.planes, in, init, rect, Levels(*src), p.str(), extra),
                            got});
        }
    Verify(oracle, runs);
}
