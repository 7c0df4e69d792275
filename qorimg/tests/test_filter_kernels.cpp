// qorimg's filter kernels through their exported entries: against numpy
// models that add every rounded tap in order (filter_oracle.py; bit for bit
// where the kernels fix the order), against scipy's correlate1d and OpenCV's
// sepFilter2D and filter2D (BORDER_REFLECT_101) in the interior, on worked
// values, on refused calls (one fault at a time, output untouched) and on the
// thread count.
#include "qorimg/FilterKernels.h"
#include "qorimg/KernelRuntime.h"

#include "FilterOracle.h"
#include "KernelErrorRecorder.h"
#include "KernelTestSupport.h"
#include "PlaneOracle.h"

#include <HalideBuffer.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <bit>
#include <cfloat>
#include <cmath>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace lumivex::test;
namespace lk = lumivex::kernels;
using HBuf = Halide::Runtime::Buffer<float>;

// Supplies the runtime to the base class, so a test that expects a refusal needs just a local
// `ErrorRecorder quiet;` in the scope of the call.
struct ErrorRecorder : KernelErrorRecorder {
    ErrorRecorder() : KernelErrorRecorder(lumivex::ImgKernelRuntime()) {}
};

// An input buffer: `plane` (W x H samples) placed with its first sample at
// (mx, my).
struct Input {
    // Samples lie row by row, with the sample at (mx + x, my + y) at index y * width + x.
    Plane plane;
    int mx = 0, my = 0;
    HBuf buffer() {
        // The Halide buffer wraps the vector's memory without owning it, so the Input must outlive
        // the buffer and its samples must not be resized while the buffer is in use.
        HBuf b(plane.samples.data(), plane.width, plane.height);
        // Moves the coordinates and not the data: with mx = 7, column 7 of the buffer is the first
        // stored sample and columns 0 to 6 do not exist.
        b.set_min(mx, my);
        return b;
    }
};

// A weight buffer of `taps` with its first tap at coordinate `min`.
struct Taps {
    // The kernels take a radius r beside this list and expect the taps at coordinates 0 to 2r,
    // with the centre at r. The fault tests break that rule through `min` and through a shorter
    // list.
    std::vector<float> w;
    int min = 0;
    HBuf buffer() {
        HBuf b(w.data(), int(w.size()));
        b.set_min(min);
        return b;
    }
};

// Positive taps with one zero (so that 0 * inf shows), neither symmetric nor
// normalised; r < 0 gives an empty list.
Taps AsymmetricTaps(int r, uint32_t seed) {
    // The tap count is 2r + 1, so r = 3 gives 7 taps and r = 0 gives one non-zero tap. With r = -1
    // the bound is -1 and the loop does not run. The fixed seed makes a failing case repeatable.
    Taps t;
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(0.05f, 0.6f);
    for (int k = 0; k < 2 * r + 1; ++k) t.w.push_back(u(rng));
    // Index r / 2 lies left of the centre for r > 0: index 1 of 7 taps for r = 3, index 0 of 3
    // taps for r = 1. The centre tap therefore stays positive.
    if (r > 0) t.w[size_t(r) / 2] = 0.0f;
    return t;
}

// A normalised Gaussian row as the program builds it.
Taps GaussianTaps(double sigma) {
    // Sigma 1 gives int(3.8) = 3, hence 7 taps; sigma 3 gives int(9.4) = 9, hence 19 taps. The
    // lower limit of 1 keeps a neighbour on both sides for small sigmas.
    const int r = std::max(1, int(2.8 * sigma + 1));
    Taps t;
    float sum = 0;
    for (int j = -r; j <= r; ++j) {
        // A sigma of 0 would divide by zero, so it yields a single 1 at j = 0 and leaves the image
        // unblurred.
        t.w.push_back(sigma > 0 ? float(std::exp(-(j * j) / (2 * sigma * sigma))) : (j == 0 ? 1.0f : 0.0f));
        sum += t.w.back();
    }
    // The sum and the quotients are rounded floats, so the taps add up to 1 only approximately.
    for (float& v : t.w) v /= sum;
    return t;
}

// Hands the oracle the same minimum and extent as buffer() gives the kernel, so that both sides
// place a sample at the same coordinates. The returned text is the argument for Add and can serve
// several cases.
std::string ArrayOf(FilterOracle& o, Input& in) {
    return o.Array(in.plane.samples, {in.mx, in.my}, {in.plane.width, in.plane.height});
}
// The one-dimensional form; the tap minimum goes along, as the input's minimum does above.
std::string ArrayOf(FilterOracle& o, Taps& t) { return o.Array(t.w, {t.min}, {int(t.w.size())}); }

// The output region in the kernel's own coordinates. It may start below 0 or end beyond the input,
// which is how the border rule gets exercised.
struct Window {
    int x0, y0, w, h;
};

// Collects kernel results with their oracle cases, and compares them after
// one run of the script.
class Checks {
public:
    // Public because tests register their arrays and cases here directly. The id that Add returns
    // links a case to the kernel result passed to Expect.
    FilterOracle oracle;

    // Queues a result without comparing it, so a test that leaves out Verify() checks nothing it
    // queued. With withTolerance set, the bounds come from the oracle per value and relTol is not
    // used.
    void Expect(int id, std::vector<float> got, int width, std::string label, double relTol = 0,
                bool withTolerance = false) {
        pending_.push_back({id, std::move(got), width, std::move(label), relTol, withTolerance});
    }
    // Call it once, after the last Expect. The ASSERT macros need a void function and leave just
    // this function on failure, so the code after Verify() in a test still runs.
    void Verify() {
        std::string error;
        // Expected and Tolerance are read after this run, so a failed run ends the comparison here
        // instead of reporting a difference per case.
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (const Pending& p : pending_) {
            const std::vector<float> want = oracle.Expected(p.id);
            if (p.withTolerance) {
                const std::vector<float> tol = oracle.Tolerance(p.id);
                // The sizes must agree before the loop indexes the kernel's result by the length
                // of the expected one.
                ASSERT_EQ(p.got.size(), want.size()) << p.label;
                for (size_t i = 0; i < want.size(); ++i) {
                    // An infinity or NaN from the kernel passes only through SameFloat. The finite
                    // test keeps such a value from being judged by a difference that has no
                    // meaning.
                    const bool ok = SameFloat(p.got[i], want[i]) ||
                                    (std::isfinite(p.got[i]) && std::fabs(double(p.got[i]) - want[i]) <= tol[i]);
                    // Index i turns back into column and row through the width: with width 64, i =
                    // 130 is column 2 of row 2. This failure ends Verify, while a case without
                    // tolerances reports its first difference and lets the next case run.
                    ASSERT_TRUE(ok) << p.label << " at " << i % size_t(p.width) << ", " << i / size_t(p.width)
                                    << ": got " << p.got[i] << " want " << want[i] << " tol " << tol[i];
                }
                continue;
            }
            EXPECT_EQ(FirstDifference(p.got, want, p.width, p.relTol), "") << p.label;
        }
    }

private:
    // Holds its own copy of the result, because the canvas it came from is gone by the time Verify
    // runs.
    struct Pending {
        int id;
        std::vector<float> got;
        int width;
        std::string label;
        double relTol;
        bool withTolerance;
    };
    std::vector<Pending> pending_;
};

// Runs `call` on a guarded output canvas of window `w`; the region written,
// and a failure when the call fails or writes outside the window.
std::vector<float> RunOn(const Window& w, const std::function<int(halide_buffer_t*)>& call, const std::string& label) {
    // The canvas surrounds the window with a margin, so a kernel that rounds its work up to whole
    // vectors or tiles and stores past the window is noticed.
    OutputCanvas out(w.x0, w.y0, w.w, w.h);
    const int rc = call(out.buffer());
    // EXPECT rather than ASSERT, since a function that returns a value cannot use the macros that
    // return early. After a failure the caller still gets a region to work with.
    EXPECT_EQ(rc, 0) << label;
    EXPECT_TRUE(out.MarginIntact()) << label;
    return out.Region();
}

// The code of a refused call, and whether the output stayed untouched.
int RefusedCode(const Window& w, const std::function<int(halide_buffer_t*)>& call, const std::string& label) {
    // Declared before the call so that it exists while the kernel runs and reports its refusal.
    ErrorRecorder quiet;
    OutputCanvas out(w.x0, w.y0, w.w, w.h);
    // Takes the whole storage, margin included, so a write outside the window counts as well as
    // one inside it.
    const std::vector<float> before = out.storage();
    const int rc = call(out.buffer());
    const std::vector<float> after = out.storage();
    // Compares bit patterns because a float comparison would call an untouched NaN different and
    // would miss +0 overwritten by -0.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), after.begin(),
                           [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }))
        << label << ": output written";
    return rc;
}

// Huge samples expose the order of the additions: in float, (1e30 + 500) - 1e30 gives 0, while
// (1e30 - 1e30) + 500 gives 500. A kernel that groups its taps differently from the model
// therefore shows a clear difference instead of one in the last bit.
const std::vector<float> kSpecials = {1e30f, -1e30f, 1e-30f};

// ---------------------------------------------------------------------------
// Separable blur, its thresholded form and the digital development

struct SeparableCase {
    // One row of the table gives a plane size, a radius and an output window, and is run through
    // the plain filter, the threshold settings and the development.
    const char* name;
    int W, H, nR;
    Window win;
};

// The sizes step around 64 columns and 32 rows, one less and one more, where whole tiles give way
// to remainders. The small planes need repeated mirroring: with 3 columns and radius 4 the taps
// reach columns -4 to 6, which fold with period 4, so column 6 reads column 2 and column -4 reads
// column 0.
const SeparableCase kSeparableCases[] = {
    {"one 64x32 tile", 100, 70, 3, {10, 12, 64, 32}},
    {"63 columns", 100, 70, 3, {10, 12, 63, 32}},
    {"31 rows", 100, 70, 3, {10, 12, 64, 31}},
    {"65x33", 100, 70, 3, {1, 2, 65, 33}},
    {"whole plane, two tiles of columns", 300, 90, 5, {0, 0, 300, 90}},
    {"three strips, the last short", 70, 300, 2, {0, 0, 70, 300}},
    {"beyond every edge", 40, 30, 4, {-7, -5, 60, 45}},
    {"one pixel at the corner", 50, 40, 2, {49, 39, 1, 1}},
    {"one-column plane", 1, 37, 3, {-2, 0, 5, 37}},
    {"one-row plane", 45, 1, 3, {0, -1, 45, 3}},
    {"plane narrower than the kernel", 3, 20, 4, {0, 0, 3, 20}},
    {"radius 0", 33, 17, 0, {0, 0, 33, 17}},
    {"radius at the extent", 20, 9, 9, {-3, -3, 26, 15}},
};

TEST(SeparableFilterKernels, MatchSequentialTapModels) {
    Checks checks;
    struct Thresholds {
        const char* name;
        float dThr, dMin, hThr, hMax;
    };
    // The dark ramp widths dThr - dMin are 0, 60, 0, -50 and 100, so the list covers no ramp, a
    // proper one, a zero width and a negative one. In the last entry the highlight band, 200 to
    // 400, lies wholly below the dark band, 600 to 700, which makes the order of the two rules
    // matter.
    const Thresholds kThresholds[] = {
        {"off", -FLT_MAX, -FLT_MAX, FLT_MAX, FLT_MAX},         {"both ramps", 100.0f, 40.0f, 600.0f, 800.0f},
        {"hard dark cut", 300.0f, 300.0f, FLT_MAX, FLT_MAX},   {"reversed pairs", 200.0f, 250.0f, 700.0f, 650.0f},
        {"overlapping bands", 700.0f, 600.0f, 200.0f, 400.0f},
    };
    // Advances with each plane and each tap list, so the cases get different data and a rerun gets
    // the same data.
    uint32_t seed = 1;
    for (const SeparableCase& c : kSeparableCases) {
        // The range starts below 0 so that negative samples pass through the filter, the
        // thresholds and the development too.
        Input in{RandomPlane(c.W, c.H, seed++, -50.0f, 1000.0f, kSpecials)};
        Taps t = AsymmetricTaps(c.nR, seed++);
        const std::string inArg = ArrayOf(checks.oracle, in), wArg = ArrayOf(checks.oracle, t);
        // Both buffers point into `in` and `t`, which stay unchanged for the whole case, so the
        // kernels below all read what the oracle was given.
        HBuf inB = in.buffer(), wB = t.buffer();
        // The oracle takes the minimums first and then the extents, in the same axis order as the
        // kernel's buffer.
        const std::vector<int> out = {c.win.x0, c.win.y0, c.win.w, c.win.h};
        const std::string label = c.name;

        // Kept beyond its own check: the run with the thresholds off is compared with it below.
        auto got = RunOn(
            c.win,
            [&](halide_buffer_t* o) { return lk::apply_filter_float(inB.raw_buffer(), wB.raw_buffer(), c.nR, o); },
            label);
        checks.Expect(checks.oracle.Add("apply_filter", out, {{"input", inArg}, {"weight", wArg}, {"nR", I32(c.nR)}}),
                      got, c.win.w, label + " apply_filter");

        for (const Thresholds& th : kThresholds) {
            // Same input, taps and window as the plain filter, so a difference between the two
            // results comes from the threshold rule alone.
            auto g = RunOn(
                c.win,
                [&](halide_buffer_t* o) {
                    return lk::apply_filter_with_threshold_float(inB.raw_buffer(), wB.raw_buffer(), c.nR, th.dThr,
                                                                 th.dMin, th.hThr, th.hMax, o);
                },
                label);
            const int id = checks.oracle.Add("apply_filter_with_threshold", out,
                                             {{"input", inArg},
                                              {"weight", wArg},
                                              {"nR", I32(c.nR)},
                                              {"fDarkThreshold", F32(th.dThr)},
                                              {"fDarkThresholdMin", F32(th.dMin)},
                                              {"fHighlightThreshold", F32(th.hThr)},
                                              {"fHighlightThresholdMax", F32(th.hMax)}});
            checks.Expect(id, g, c.win.w, label + " thresholds " + th.name);
            // Thresholds off: the plain filter wherever the source is finite.
            if (th.dMin == -FLT_MAX) {
                // Compares two kernel results directly, without the oracle, so this rule holds
                // even if the models changed together.
                for (size_t i = 0; i < g.size(); ++i) {
                    const int x = c.win.x0 + int(i % size_t(c.win.w)), y = c.win.y0 + int(i / size_t(c.win.w));
                    // Mirrors without repeating the edge sample, with period 2(n - 1). For n = 40
                    // the period is 78: column -7 becomes 71 and then 78 - 71 = 7, and column 45
                    // becomes 33. One sample would give period 0 and a division by zero, hence the
                    // early return.
                    auto fold = [](int v, int n) {
                        if (n == 1) return 0;
                        const int p = 2 * (n - 1);
                        int m = ((v % p) + p) % p;
                        return m >= n ? p - m : m;
                    };
                    const float src = *in.plane.at(fold(x, c.W), fold(y, c.H));
                    // An infinite source compares beyond ±FLT_MAX, so for such a pixel these
                    // limits do not switch the rule off and the plain filter is not the reference.
                    if (std::isfinite(src)) ASSERT_TRUE(SameFloat(g[i], got[i])) << label << " at " << i;
                }
            }
        }

        // These parameters are doubles, unlike the float thresholds, and go to the oracle through
        // F64 so that they are not rounded to float on one side.
        struct Dev {
            const char* name;
            double fMin, fRange, fStrength, fA, fMul;
        };
        for (const Dev& d : {Dev{"curve", -10.0, 1000.0, 0.7, 20.0, 150.0}, Dev{"no range", 0.0, 0.0, 1.0, 3.0, 9.0},
                             Dev{"denominator at or below 0", 0.0, 1000.0, 0.5, -400.0, 50.0}}) {
            // The pixel itself is read unfolded: the window must lie in the plane.
            const Window w{std::max(c.win.x0, 0), std::max(c.win.y0, 0),
                           std::min(c.win.x0 + c.win.w, c.W) - std::max(c.win.x0, 0),
                           std::min(c.win.y0 + c.win.h, c.H) - std::max(c.win.y0, 0)};
            auto g = RunOn(
                w,
                [&](halide_buffer_t* o) {
                    return lk::digital_developing_simple_float(inB.raw_buffer(), wB.raw_buffer(), c.nR, d.fMin,
                                                               d.fRange, d.fStrength, d.fA, d.fMul, o);
                },
                label);
            const int id = checks.oracle.Add("digital_developing_simple", {w.x0, w.y0, w.w, w.h},
                                             {{"input", inArg},
                                              {"weight", wArg},
                                              {"nR", I32(c.nR)},
                                              {"fMin", F64(d.fMin)},
                                              {"fRange", F64(d.fRange)},
                                              {"fStrength", F64(d.fStrength)},
                                              {"fA", F64(d.fA)},
                                              {"fMul", F64(d.fMul)}});
            // The clipped width w.w goes along here, not c.win.w, or the reported column and row
            // would be wrong.
            checks.Expect(id, g, w.w, label + " development " + d.name);
        }
    }
    checks.Verify();
}

// Worked values of the threshold rule: one row, taps (1, 0, 0), so that the
// filtered value at x is the source at x - 1.
TEST(SeparableFilterKernels, ThresholdRuleWorkedValues) {
    // The plane is one row high, so the vertical pass reads row 0 for all three taps and
    // multiplies by 1 + 0 + 0. What remains is the horizontal shift by one column.
    Input in{Plane{10, 1, {30, 15, 90, 110, 200, 5, 40, 130, 77, 50}}};
    Taps t{{1.0f, 0.0f, 0.0f}};
    HBuf inB = in.buffer(), wB = t.buffer();
    auto got = RunOn(
        {0, 0, 10, 1},
        [&](halide_buffer_t* o) {
            // The order is dark threshold 20, dark minimum 10, highlight threshold 100, highlight
            // maximum 120, so the ramps run from 10 to 20 and from 100 to 120.
            return lk::apply_filter_with_threshold_float(inB.raw_buffer(), wB.raw_buffer(), 1, 20.0f, 10.0f, 100.0f,
                                                         120.0f, o);
        },
        "worked");
    // r = (15 - 10) / (20 - 10) = 0.5, and 0.5 * 30 + 0.5 * 15 = 22.5. The expected numbers are
    // exact in float, so plain equality is enough.
    EXPECT_EQ(got[1], 22.5f);   // t 15, f 30: r = 0.5 on the dark ramp
    // r = (120 - 110) / (120 - 100) = 0.5, and 0.5 * 90 + 0.5 * 110 = 100.
    EXPECT_EQ(got[3], 100.0f);  // t 110, f 90: r = 0.5 on the highlight ramp
    EXPECT_EQ(got[5], 5.0f);    // below the dark minimum
    EXPECT_EQ(got[7], 130.0f);  // above the highlight maximum
    EXPECT_EQ(got[9], 77.0f);   // t 50: filtered
    EXPECT_EQ(got[4], 200.0f);  // above the highlight maximum
    // Column 0 also pins the mirror rule: repeating the edge sample would give 30 here instead of
    // 15.
    EXPECT_EQ(got[0], 15.0f);   // t 30, f 15 (column -1 reads column 1): filtered
}

// Independent cross-checks: OpenCV's sepFilter2D (a correlation, taps in
// order, BORDER_REFLECT_101) and scipy's correlate1d (mode 'mirror') on
// Gaussian taps, within 1e-6 (their sums are grouped differently).
TEST(SeparableFilterKernels, AgreeWithOpenCvAndScipy) {
    Checks checks;
    // Gives a 7-tap and a 19-tap kernel, so a short and a long row are both compared.
    for (double sigma : {1.0, 3.0}) {
        // Leaves out the extreme samples, because libraries that group their sums differently
        // cannot agree to 1e-6 once a term of 1e30 takes part.
        Input in{RandomPlane(203, 151, uint32_t(sigma * 10), 0.0f, 65535.0f, {}, true)};
        Taps t = GaussianTaps(sigma);
        // Recovers the radius from the odd tap count: 7 / 2 = 3 and 19 / 2 = 9.
        const int r = int(t.w.size() / 2);
        HBuf inB = in.buffer(), wB = t.buffer();
        const Window all{0, 0, 203, 151};
        auto got = RunOn(
            all, [&](halide_buffer_t* o) { return lk::apply_filter_float(inB.raw_buffer(), wB.raw_buffer(), r, o); },
            "sepFilter2D");
        // The Mat header shares the plane's memory and takes rows before columns, the reverse of
        // the Halide buffer's order.
        const cv::Mat src(151, 203, CV_32F, in.plane.samples.data());
        const cv::Mat k(1, int(t.w.size()), CV_32F, t.w.data());
        cv::Mat dst;
        // The same taps serve both directions, and the anchor (-1, -1) stands for the kernel's
        // centre, which matches tap r at the output pixel.
        cv::sepFilter2D(src, dst, CV_32F, k, k, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
        // The iterators walk the image row by row, which gives the layout that the canvas region
        // has.
        std::vector<float> want(dst.begin<float>(), dst.end<float>());
        EXPECT_EQ(FirstDifference(got, want, 203, 1e-6), "") << "sigma " << sigma;
        // Scipy checks the result already held in `got`, so both libraries judge the same kernel
        // run.
        checks.Expect(
            checks.oracle.Add(
                "scipy_separable", {0, 0, 203, 151},
                {{"input", ArrayOf(checks.oracle, in)}, {"weight", ArrayOf(checks.oracle, t)}, {"nR", I32(r)}}),
            got, 203, "scipy sigma " + std::to_string(sigma), 1e-6);
    }
    checks.Verify();
}

// ---------------------------------------------------------------------------
// Sub-band unsharp mask

TEST(SubBandUnsharpMaskKernel, MatchesStripOrderModel) {
    Checks checks;
    struct Case {
        const char* name;
        int W, H;
        Window win;
        // Entry k of fW and nR belongs to weight list k: the band's strength and the radius of its
        // blur.
        float fW[6];
        int nR[6];
        float dThr, dMin, hThr, hMax;
        bool brighter;
        float bPrm;
    };
    const float nan = kNaN;
    // The cases vary which bands take part, the two fades, the brighter limit and the size of the
    // plane against the radii. A band drops out with a strength of 0, a negative one or NaN. The
    // last case keeps strength 1 throughout but adds a radius of 0 and one of -1.
    const Case kCases[] = {
        {"all bands, no protection",
         300,
         80,
         {0, 0, 300, 80},
         {0.5f, 1, 1.5f, 2, 0.3f, 0.8f},
         {1, 2, 3, 4, 5, 6},
         -FLT_MAX,
         -FLT_MAX,
         FLT_MAX,
         FLT_MAX,
         false,
         0},
        {"disabled bands (0, negative, NaN)",
         100,
         70,
         {3, 4, 64, 32},
         {1.5f, 0, -1, nan, 2, 0},
         {2, 3, 1, 4, 5, 2},
         -FLT_MAX,
         -FLT_MAX,
         FLT_MAX,
         FLT_MAX,
         false,
         0},
        {"every band disabled",
         40,
         40,
         {0, 0, 40, 40},
         {0, 0, 0, 0, 0, 0},
         {1, 1, 1, 1, 1, 1},
         -FLT_MAX,
         -FLT_MAX,
         FLT_MAX,
         FLT_MAX,
         false,
         0},
        {"brighter limit",
         100,
         70,
         {10, 10, 63, 32},
         {2, 2, 2, 2, 2, 2},
         {1, 2, 3, 1, 2, 3},
         -FLT_MAX,
         -FLT_MAX,
         FLT_MAX,
         FLT_MAX,
         true,
         0.75f},
        {"both fades", 100, 70, {0, 0, 100, 70}, {3, 1, 0, 2, 0, 1}, {3, 2, 1, 3, 2, 1}, 200, 100, 600, 800, false, 0},
        {"bands overlap, brighter off",
         90,
         33,
         {-3, -2, 96, 37},
         {1, 1, 1, 1, 1, 1},
         {2, 2, 2, 2, 2, 2},
         700,
         500,
         300,
         350,
         false,
         1.0f},
        {"31 rows, one-column input",
         1,
         31,
         {0, 0, 1, 31},
         {1, 2, 0, 0, 0, 0},
         {3, 1, 1, 1, 1, 1},
         -FLT_MAX,
         -FLT_MAX,
         FLT_MAX,
         FLT_MAX,
         true,
         1.0f},
        {"radius beyond the extent",
         5,
         4,
         {0, 0, 5, 4},
         {1, 1, 1, 1, 1, 1},
         {7, 6, 5, 9, 0, -1},
         -FLT_MAX,
         -FLT_MAX,
         FLT_MAX,
         FLT_MAX,
         false,
         0},
    };
    uint32_t seed = 100;
    for (const Case& c : kCases) {
        Input in{RandomPlane(c.W, c.H, seed++, 0.0f, 1000.0f, kSpecials)};
        // The six lists live in this array until the call has returned, because the buffers made
        // from them below point into it. Their order fixes the names weights0 to weights5 in the
        // oracle's arguments.
        Taps t[6];
        std::vector<std::pair<std::string, std::string>> args = {{"input", ArrayOf(checks.oracle, in)}};
        for (int k = 0; k < 6; ++k) {
            t[k] = AsymmetricTaps(c.nR[k], seed++);
            if (t[k].w.empty()) t[k].w.push_back(0.0f);  // a buffer for the negative radius, never read
            args.push_back({"weights" + std::to_string(k), ArrayOf(checks.oracle, t[k])});
            args.push_back({"fW" + std::to_string(k), F32(c.fW[k])});
            args.push_back({"nR" + std::to_string(k), I32(c.nR[k])});
        }
        // The kernel takes the ramp widths as arguments of their own. Computing them once here
        // gives kernel and model the same rounded value: 100 and 200 for "both fades", and 0 for
        // limits at ±FLT_MAX.
        const float dBuf = c.dThr - c.dMin, hBuf = c.hMax - c.hThr;
        // std::pair turns the string literals into const char*, so names of different lengths
        // still form a list of one type.
        for (auto [n, v] : {std::pair{"fDarkThreshold", c.dThr}, std::pair{"fDarkThresholdMin", c.dMin},
                            std::pair{"fDarkThresholdBuf", dBuf}, std::pair{"fHighlightThreshold", c.hThr},
                            std::pair{"fHighlightThresholdMax", c.hMax}, std::pair{"fHighlightThresholdBuf", hBuf},
                            std::pair{"fBPrm", c.bPrm}})
            args.push_back({n, F32(v)});
        args.push_back({"bBrighter", Bool(c.brighter)});
        // The buffers are named locals because the lambda takes their raw pointers when it is
        // called, so they must still exist then.
        HBuf inB = in.buffer(), w0 = t[0].buffer(), w1 = t[1].buffer(), w2 = t[2].buffer(), w3 = t[3].buffer(),
             w4 = t[4].buffer(), w5 = t[5].buffer();
        auto got = RunOn(
            c.win,
            [&](halide_buffer_t* o) {
                // The arguments come in groups: six weight lists, six strengths, six radii, then
                // each threshold pair followed by its ramp width. Many neighbours share a type, so
                // a swap would compile and show up only as a difference from the model.
                return lk::sub_band_unsharp_mask_float(
                    inB.raw_buffer(), w0.raw_buffer(), w1.raw_buffer(), w2.raw_buffer(), w3.raw_buffer(),
                    w4.raw_buffer(), w5.raw_buffer(), c.fW[0], c.fW[1], c.fW[2], c.fW[3], c.fW[4], c.fW[5], c.nR[0],
                    c.nR[1], c.nR[2], c.nR[3], c.nR[4], c.nR[5], c.dThr, c.dMin, dBuf, c.hThr, c.hMax, hBuf, c.brighter,
                    c.bPrm, o);
            },
            c.name);
        checks.Expect(checks.oracle.Add("sub_band_unsharp_mask", {c.win.x0, c.win.y0, c.win.w, c.win.h}, args), got,
                      c.win.w, c.name);
    }
    checks.Verify();
}

// ---------------------------------------------------------------------------
// Star enhancement, its mask and the starry masks

struct StarCase {
    const char* name;
    int W, H, mx, my;  // the input plane and its minimum (starry masks only)
    Window win;
    // Radii of the first and the last blur. With the high-pass step between them, which reaches
    // one pixel, an output pixel depends on samples up to R1 + 1 + R2 away.
    int R1, R2;
};

// With radii 3 and 5 the reach is 9 columns: the window from column 20 starts reading at 11 and
// stays inside the plane, while the one from column 5 starts at -4 and needs the mirror. Later
// cases have widths of 15 and 16 columns and planes that are smaller than the kernel.
const StarCase kStarCases[] = {
    {"interior window", 100, 80, 0, 0, {20, 20, 40, 30}, 3, 5},
    {"window reaching the left edge", 100, 80, 0, 0, {5, 20, 40, 30}, 3, 5},
    {"whole plane, 16 columns", 16, 40, 0, 0, {0, 0, 16, 40}, 3, 2},
    {"15 columns", 15, 40, 0, 0, {0, 0, 15, 40}, 3, 2},
    {"64x32 and beyond the plane", 70, 40, 0, 0, {-4, -3, 78, 46}, 1, 2},
    {"one-column input", 1, 20, 0, 0, {-1, 0, 3, 20}, 3, 1},
    {"one-row input", 30, 1, 0, 0, {0, 0, 30, 1}, 2, 3},
    {"radii at the extent", 6, 5, 0, 0, {0, 0, 6, 5}, 6, 7},
    {"radius 0 and a negative radius", 30, 20, 0, 0, {0, 0, 30, 20}, 0, -1},
    {"moved input (starry masks)", 50, 45, 7, -4, {9, -2, 40, 35}, 2, 3},
};

TEST(StarKernels, MatchModels) {
    Checks checks;
    uint32_t seed = 300;
    for (const StarCase& c : kStarCases) {
        Input in{RandomPlane(c.W, c.H, seed++, 0.0f, 1000.0f, kSpecials)};
        Taps g1 = AsymmetricTaps(c.R1, seed++), g2 = AsymmetricTaps(c.R2, seed++);
        if (g1.w.empty()) g1.w.push_back(0.0f);
        // R2 is -1 in one case, which leaves the list empty. The single 0 gives the buffer real
        // memory to point to.
        if (g2.w.empty()) g2.w.push_back(0.0f);
        const std::string g1a = ArrayOf(checks.oracle, g1), g2a = ArrayOf(checks.oracle, g2);
        HBuf g1B = g1.buffer(), g2B = g2.buffer();
        const std::vector<int> out = {c.win.x0, c.win.y0, c.win.w, c.win.h};
        const std::string label = c.name;
        const float thr = 150.0f, mag = 0.8f, levelMin = 12.5f;

        // The star kernels mirror about coordinate 0, so they run here on planes that start there.
        // The last case, with its minimum at (7, -4), skips this block and goes to the starry
        // masks alone.
        if (c.mx == 0 && c.my == 0) {
            const std::string ina = ArrayOf(checks.oracle, in);
            HBuf inB = in.buffer();
            // The two entries share one signature and one argument list; the flag selects the
            // function and the matching model.
            for (bool mask : {false, true}) {
                auto got = RunOn(
                    c.win,
                    [&](halide_buffer_t* o) {
                        auto k = mask ? lk::star_enhance_show_mask_float : lk::star_enhance_float;
                        return k(inB.raw_buffer(), g1B.raw_buffer(), c.R1, g2B.raw_buffer(), c.R2, mag, thr, levelMin,
                                 o);
                    },
                    label);
                const int id = checks.oracle.Add(mask ? "star_enhance_show_mask" : "star_enhance", out,
                                                 {{"input", ina},
                                                  {"firstGaussian", g1a},
                                                  {"nFirstGaussianR", I32(c.R1)},
                                                  {"lastGaussian", g2a},
                                                  {"nLastGaussianR", I32(c.R2)},
                                                  {"fMag", F32(mag)},
                                                  {"fThresholdHp", F32(thr)},
                                                  {"fLevelMin", F32(levelMin)}});
                checks.Expect(id, got, c.win.w, label + (mask ? " mask" : " enhance"));
            }
        }

        // A copy with samples of its own. The minimum has to be set before ArrayOf and buffer()
        // are called, since both read it at that moment.
        Input moved = in;
        moved.mx = c.mx;
        moved.my = c.my;
        const std::string ina = ArrayOf(checks.oracle, moved);
        HBuf inB = moved.buffer();
        for (bool blend : {false, true}) {
            // The blend reads the input at the output position itself.
            Window w = c.win;
            // x0 and y0 are moved first because the extents below are measured from them. {-4, -3,
            // 78, 46} on the 70 x 40 plane becomes {0, 0, 70, 40}; the moved case already lies
            // inside its input and stays as it is.
            if (blend) {
                w.x0 = std::max(w.x0, c.mx);
                w.y0 = std::max(w.y0, c.my);
                w.w = std::min(c.win.x0 + c.win.w, c.mx + c.W) - w.x0;
                w.h = std::min(c.win.y0 + c.win.h, c.my + c.H) - w.y0;
            }
            // Both limits lie inside the sample range of 0 to 1000, so ordinary pixels fall below,
            // between and above them.
            const float fMin = 20.0f, fMax = 900.0f, prm = 1.7f;
            auto got = RunOn(
                w,
                [&](halide_buffer_t* o) {
                    auto k = blend ? lk::stary_mask_blend_float : lk::stary_mask_float;
                    return k(inB.raw_buffer(), g1B.raw_buffer(), c.R1, fMin, fMax, thr, g2B.raw_buffer(), c.R2, prm, o);
                },
                label);
            const int id = checks.oracle.Add(blend ? "stary_mask_blend" : "stary_mask", {w.x0, w.y0, w.w, w.h},
                                             {{"input", ina},
                                              {"gauss_first", g1a},
                                              {"nR_first", I32(c.R1)},
                                              {"fMin", F32(fMin)},
                                              {"fMax", F32(fMax)},
                                              {"fThresholdHipass", F32(thr)},
                                              {"gauss_last", g2a},
                                              {"nR_last", I32(c.R2)},
                                              {"fPrm", F32(prm)}});
            // The width of the clipped window, so that a reported position fits the region that
            // was run.
            checks.Expect(id, got, w.w, label + (blend ? " starry blend" : " starry"));
        }
    }
    checks.Verify();
}

// The high-pass stages against OpenCV's 8-neighbour Laplacian: with one-tap
// blurs of weight 1, no cut and positive samples, the star mask is
// |Laplacian| and the starry mask fMin + |Laplacian|.
TEST(StarKernels, HighPassAgreesWithOpenCvLaplacian) {
    Input in{RandomPlane(97, 61, 7, 1.0f, 5000.0f, {}, true)};
    // One tap of 1 at radius 0 makes a blur return its input unchanged, which leaves the high-pass
    // step as the whole calculation.
    Taps one{{1.0f}};
    HBuf inB = in.buffer(), oneB = one.buffer();
    const cv::Mat src(61, 97, CV_32F, in.plane.samples.data());
    // The coefficients add up to 0, so a flat area gives 0, and the kernel is symmetric, so
    // correlation and convolution agree.
    const cv::Mat lap = (cv::Mat_<float>(3, 3) << -1, -1, -1, -1, 8, -1, -1, -1, -1);
    cv::Mat dst;
    cv::filter2D(src, dst, CV_32F, lap, cv::Point(-1, -1), 0, cv::BORDER_REFLECT_101);
    dst = cv::abs(dst);
    const Window all{0, 0, 97, 61};
    auto mask = RunOn(
        all,
        [&](halide_buffer_t* o) {
            // Radius 0 for both blurs, magnitude 1, and 0 for the threshold and the minimum level,
            // so that neither scaling nor a cut changes the Laplacian.
            return lk::star_enhance_show_mask_float(inB.raw_buffer(), oneB.raw_buffer(), 0, oneB.raw_buffer(), 0, 1.0f,
                                                    0.0f, 0.0f, o);
        },
        "mask");
    // The starry mask has no boundary rule of its own after the first blur:
    // compare its interior only.
    auto starry = RunOn(
        all,
        [&](halide_buffer_t* o) {
            // With fMin = 0 the offset disappears, so the same expected image serves for both
            // masks.
            return lk::stary_mask_float(inB.raw_buffer(), oneB.raw_buffer(), 0, 0.0f, FLT_MAX, 0.0f, oneB.raw_buffer(),
                                        0, 1.0f, o);
        },
        "starry");
    for (int y = 0; y < 61; ++y)
        for (int x = 0; x < 97; ++x) {
            const float want = dst.at<float>(y, x), m = mask[size_t(y) * 97 + size_t(x)],
                        s = starry[size_t(y) * 97 + size_t(x)];
            // Equals 0.04. Eight times a sample of 5000 is 40000, where neighbouring floats are
            // about 0.004 apart, so a result near 0 keeps the rounding of its large terms and a
            // relative bound on the result would be too strict.
            const double tol = 1e-6 * 8 * 5000.0;  // the scale of the terms, for sums near 0
            ASSERT_NEAR(m, want, tol) << x << ", " << y;
            ASSERT_NEAR(s, want, tol) << x << ", " << y;
        }
}

// ---------------------------------------------------------------------------
// Spectra

// An interleaved spectrum of nx x ny complex values.
struct Spectrum {
    // The real part of (x, y) is at index 2 * (y * nx + x) and the imaginary part follows it.
    int nx, ny;
    std::vector<float> v;
    // Dimension 0 selects the real or imaginary part and has extent 2. The buffer points into `v`,
    // which therefore must outlive it.
    HBuf buffer() { return HBuf(v.data(), 2, nx, ny); }
};

Spectrum RandomSpectrum(int nx, int ny, uint32_t seed, float lo, float hi) {
    Spectrum s{nx, ny, std::vector<float>(size_t(2 * nx * ny))};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> u(lo, hi);
    for (float& v : s.v) v = u(rng);
    return s;
}

TEST(SpectrumKernels, LogToneWithinTwoUlpOfNumpyAndInPlace) {
    Checks checks;
    // Covers a positive, a zero and a negative remin. For 0 the random values still start at -3,
    // so real parts below remin may occur too.
    for (float remin : {0.5f, 0.0f, -3.0f}) {
        Spectrum s = RandomSpectrum(37, 11, 5, remin > 0 ? remin : -3.0f, 500.0f);
        s.v[0] = remin > 0 ? 0.0f : remin;  // the minimum maps to 0
        s.v[2] = 1.7182817f;
        // Has to come before the call, because the kernel works in place and overwrites s.v.
        const std::string init = checks.oracle.Array(s.v, {0, 0, 0}, {2, 37, 11});
        // A separate copy for the check of the imaginary parts; the buffer below is made on `s`
        // itself.
        Spectrum before = s;
        HBuf b = s.buffer();
        ASSERT_EQ(lk::log_tone_float(remin, b.raw_buffer()), 0);
        // Odd indices are the imaginary parts, which the kernel must leave as they were.
        for (size_t i = 1; i < s.v.size(); i += 2) ASSERT_TRUE(SameFloat(s.v[i], before.v[i])) << "imaginary " << i;
        if (remin <= 0) EXPECT_EQ(s.v[0], 0.0f);
        // The output is given as three minimums and then three extents. A width of 2 makes a
        // reported column 0 the real part and the row the number of the complex value. The
        // tolerance is slightly above two float steps at 1, 2 * 1.19e-7.
        checks.Expect(checks.oracle.Add("log_tone", {0, 0, 0, 2, 37, 11}, {{"initial", init}, {"remin", F32(remin)}}),
                      s.v, 2, "remin " + std::to_string(remin), 2.5e-7);
    }
    checks.Verify();
    // Dimension 0 must hold the real part.
    ErrorRecorder quiet;
    Spectrum s = RandomSpectrum(4, 3, 9, 0.0f, 1.0f);
    const std::vector<float> before = s.v;
    // With extent 1 and, after the next line, minimum 1, dimension 0 holds coordinate 1 alone, so
    // coordinate 0 with the real part is out of range.
    HBuf b(s.v.data(), 1, 4, 3);
    b.set_min(1, 0, 0);
    // -4 is Halide's code for an access out of bounds. The comparison after it shows that the
    // refusal came before the first write.
    EXPECT_EQ(lk::log_tone_float(0.0f, b.raw_buffer()), -4);
    EXPECT_EQ(s.v, before);
}

TEST(SpectrumKernels, LogPolarMatchesModel) {
    Checks checks;
    struct Case {
        const char* name;
        int W, H, outW, outH;
        // Rows step through rho, the logarithm of the radius, and columns step through the angle
        // theta.
        float rhoStart, dRho, thetaStart, dTheta;
    };
    const float pi = 3.14159265f;
    // In the first case row 0 has radius 2, and the step would reach 47.5 at row 96, one past the
    // last; column 128 would likewise repeat column 0. In the last case rho ends at 1 + 29 * 0.2 =
    // 6.8, a radius near 898 and far outside a 40 x 30 plane.
    const Case kCases[] = {
        {"full turn, strip schedule", 128, 96, 128, 96, std::log(2.0f), (std::log(47.5f) - std::log(2.0f)) / 96, 0,
         2 * pi / 128},
        {"narrow output", 64, 64, 20, 50, 0.5f, 0.05f, 0.3f, 0.05f},
        {"radii beyond the plane", 40, 30, 40, 30, 1.0f, 0.2f, -1.0f, 0.17f},
    };
    for (const Case& c : kCases) {
        Spectrum in = RandomSpectrum(c.W, c.H, 11, -100.0f, 100.0f);
        const std::string ina = checks.oracle.Array(in.v, {0, 0, 0}, {2, c.W, c.H});
        HBuf inB = in.buffer();
        // Filled with 7 so that an element the kernel fails to write cannot pass for a result.
        Spectrum out{c.outW, c.outH, std::vector<float>(size_t(2 * c.outW * c.outH), 7.0f)};
        HBuf outB = out.buffer();
        ASSERT_EQ(
            lk::to_log_polar_float(inB.raw_buffer(), c.rhoStart, c.dRho, c.thetaStart, c.dTheta, outB.raw_buffer()), 0);
        // Demands +0 bit for bit; an ordinary comparison would accept -0 as well.
        for (size_t i = 1; i < out.v.size(); i += 2) ASSERT_EQ(std::bit_cast<uint32_t>(out.v[i]), 0u) << c.name;
        // A row holds 2 * outW floats, so a reported column of 2x is the real part of output
        // column x. The bound for each value comes from the model.
        checks.Expect(checks.oracle.Add("to_log_polar", {0, 0, 0, 2, c.outW, c.outH},
                                        {{"input", ina},
                                         {"fRhoStart", F32(c.rhoStart)},
                                         {"fDeltaRho", F32(c.dRho)},
                                         {"fThetaStart", F32(c.thetaStart)},
                                         {"fDeltaTheta", F32(c.dTheta)}}),
                      out.v, 2 * c.outW, c.name, 0, true);
    }
    checks.Verify();
}

// Exact positions read one pixel even between infinite neighbours: the pole
// (radius 0), and radius 1 at angle 0 (one column right of the pole).
TEST(SpectrumKernels, LogPolarExactPositionsIgnoreInfiniteNeighbours) {
    // With infinity all around, a neighbour read with weight 0 would still spoil the result,
    // because 0 * inf is NaN.
    Spectrum in{8, 6, std::vector<float>(2 * 8 * 6, kInf)};
    // Returns a reference into in.v, so the samples can be set by column and row. The pole of this
    // 8 x 6 plane is (4, 3), half of each extent.
    auto re = [&](int x, int y) -> float& { return in.v[size_t(2 * (y * 8 + x))]; };
    re(4, 3) = 11.0f;
    re(5, 3) = 13.0f;
    // An infinity of the opposite sign below the pole: added to one of the positive ones it gives
    // NaN, so a mix of neighbours cannot pass as a plain infinity.
    re(4, 4) = -kInf;
    HBuf inB = in.buffer();
    Spectrum out{3, 2, std::vector<float>(2 * 3 * 2, 7.0f)};
    HBuf outB = out.buffer();
    // Row 0: rho -200 (r = 0, the pole); row 1: rho 0 (r = 1). Column 0 at
    // angle 0.
    ASSERT_EQ(lk::to_log_polar_float(inB.raw_buffer(), -200.0f, 200.0f, 0.0f, 0.7f, outB.raw_buffer()), 0);
    EXPECT_EQ(out.v[0], 11.0f);
    // At radius 0 the angle has no effect, so column 1 at angle 0.7 reads the pole as well.
    EXPECT_EQ(out.v[2], 11.0f);
    // Index 6 is the real part at row 1, column 0, since a row of 3 complex values takes 6 floats.
    // The other columns of that row fall between pixels and are not checked for their real part.
    EXPECT_EQ(out.v[6], 13.0f);
    // The input's imaginary parts are infinite, so these zeros show that the kernel writes 0
    // itself instead of sampling them.
    for (size_t i = 1; i < out.v.size(); i += 2) EXPECT_EQ(out.v[i], 0.0f);
    // Positions at -0.5 and beyond give 0: a radius of 4.6 at angle pi
    // reaches column -0.6.
    Spectrum edge{1, 1, {7.0f, 7.0f}};
    HBuf edgeB = edge.buffer();
    // The pole is at column 4, and 4 - 4.6 = -0.6. Both steps are 0 because the output is a single
    // pixel.
    ASSERT_EQ(lk::to_log_polar_float(inB.raw_buffer(), std::log(4.6f), 0.0f, 3.14159265f, 0.0f, edgeB.raw_buffer()), 0);
    EXPECT_EQ(edge.v[0], 0.0f);
}

// ---------------------------------------------------------------------------
// Refused calls: one fault at a time, with its code; the output untouched.

TEST(FilterKernelFaults, OneFaultAtATime) {
    Input plane{RandomPlane(100, 70, 21, 0.0f, 100.0f, {}, true)};
    Taps t3 = AsymmetricTaps(3, 22);
    HBuf wB = t3.buffer();
    // Six taps cover coordinates 0 to 5, while radius 3 needs 0 to 6.
    Taps shortTaps{std::vector<float>(t3.w.begin(), t3.w.end() - 1)};
    // All seven taps, but at coordinates 1 to 7, so tap 0 is the missing one.
    Taps movedTaps{t3.w, 1};
    HBuf shortB = shortTaps.buffer(), movedB = movedTaps.buffer();
    const Window interior{20, 20, 40, 30};

    // The region an interior window reads with radius 3: columns 17 .. 62
    // and rows 17 .. 52. The input's extents set the mirror range from 0, so
    // a moved input that holds the region (and whose range from 0 does too)
    // computes what the whole plane gives; one without column 17 is refused.
    auto cut = [&](int x0, int y0, int x1, int y1) {
        Input c;
        c.plane = Plane{x1 - x0 + 1, y1 - y0 + 1, {}};
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) c.plane.samples.push_back(*plane.plane.at(x, y));
        c.mx = x0;
        c.my = y0;
        return c;
    };
    HBuf whole = plane.buffer();
    // The returned callable refers to the buffers and does not copy them, so they must stay alive
    // as long as the callable, including those kept in the fault table.
    auto filter = [&](HBuf& in, HBuf& w) {
        return [&](halide_buffer_t* o) { return lk::apply_filter_float(in.raw_buffer(), w.raw_buffer(), 3, o); };
    };
    const auto reference = RunOn(interior, filter(whole, wB), "whole plane");
    {
        // Its 95 columns set the mirror range to 0 to 94 and its data covers 5 to 99; the widest
        // read below, columns 13 to 66 of the star kernel, lies within both.
        Input exact = cut(5, 4, 99, 69);
        HBuf b = exact.buffer();
        EXPECT_EQ(RunOn(interior, filter(b, wB), "exact region"), reference);
        // The same for the other kernels that mirror about 0: star
        // enhancement reads columns 13 .. 66 (radii 3 and 3), the unsharp
        // mask and the development 17 .. 62.
        auto star = [&](HBuf& in) {
            return [&](halide_buffer_t* o) {
                return lk::star_enhance_float(in.raw_buffer(), wB.raw_buffer(), 3, wB.raw_buffer(), 3, 0.5f, 1.0f, 0,
                                              o);
            };
        };
        EXPECT_EQ(RunOn(interior, star(b), "star, exact"), RunOn(interior, star(whole), "star"));
        auto unsharp = [&](HBuf& in) {
            return [&](halide_buffer_t* o) {
                // The strengths alternate between 1 and 0, so enabled and disabled bands are both
                // run on the moved input.
                return lk::sub_band_unsharp_mask_float(in.raw_buffer(), wB.raw_buffer(), wB.raw_buffer(),
                                                       wB.raw_buffer(), wB.raw_buffer(), wB.raw_buffer(),
                                                       wB.raw_buffer(), 1, 0, 1, 0, 1, 0, 3, 3, 3, 3, 3, 3, -FLT_MAX,
                                                       -FLT_MAX, 0, FLT_MAX, FLT_MAX, 0, false, 0, o);
            };
        };
        EXPECT_EQ(RunOn(interior, unsharp(b), "unsharp, exact"), RunOn(interior, unsharp(whole), "unsharp"));
        auto develop = [&](HBuf& in) {
            return [&](halide_buffer_t* o) {
                return lk::digital_developing_simple_float(in.raw_buffer(), wB.raw_buffer(), 3, 0, 100, 0.5, 10, 30, o);
            };
        };
        EXPECT_EQ(RunOn(interior, develop(b), "develop, exact"), RunOn(interior, develop(whole), "develop"));
        // A window whose reach crosses column 0 reads the whole range from 0,
        // which a moved input does not hold.
        EXPECT_EQ(RefusedCode({1, 20, 40, 30}, develop(b), "develop, edge"), -4);
        EXPECT_EQ(RefusedCode({1, 20, 40, 30}, star(b), "star, edge"), -4);
    }
    struct Fault {
        const char* name;
        std::function<int(halide_buffer_t*)> call;
        int code;
    };
    // Starts at column 18, one to the right of the first column that radius 3 reads for this
    // window.
    Input tooSmall = cut(18, 4, 99, 69);
    HBuf tooSmallB = tooSmall.buffer();
    float dummy = 0;
    // Extent 0 with a valid address, so the refusal comes from the missing columns and not from a
    // null pointer.
    HBuf emptyB(&dummy, 0, 70);
    // A valid weight list for radius 0, which leaves the empty input as the single fault in the
    // cases that use it.
    Taps one{{1.0f}};
    HBuf oneB = one.buffer();
    const Fault kFaults[] = {
        {"weights without tap 6", filter(whole, shortB), -4},
        {"weights from coordinate 1", filter(whole, movedB), -4},
        {"input one column short", filter(tooSmallB, wB), -4},
        {"empty input, window not empty", filter(emptyB, wB), -4},
        {"star: weights without tap 6",
         [&](halide_buffer_t* o) {
             // The first list is complete and the last one is short, so the check has to cover the
             // second blur's weights too.
             return lk::star_enhance_float(whole.raw_buffer(), wB.raw_buffer(), 3, shortB.raw_buffer(), 3, 1, 0, 0, o);
         },
         -4},
        {"star: empty input",
         [&](halide_buffer_t* o) {
             return lk::star_enhance_float(emptyB.raw_buffer(), oneB.raw_buffer(), 0, oneB.raw_buffer(), 0, 1, 0, 0, o);
         },
         -4},
        {"starry: empty input",
         [&](halide_buffer_t* o) {
             return lk::stary_mask_float(emptyB.raw_buffer(), oneB.raw_buffer(), 0, 0, 1, 0, oneB.raw_buffer(), 0, 1,
                                         o);
         },
         -4},
        {"starry blend: window outside the input",
         [&](halide_buffer_t* o) {
             // The blend reads its own pixel as well as the neighbourhood, and column 10 of its
             // window is not in an input that starts at 18.
             return lk::stary_mask_blend_float(tooSmallB.raw_buffer(), wB.raw_buffer(), 3, 0, 100, 0, wB.raw_buffer(),
                                               3, 1, o);
         },
         -4},
        {"sub-band: disabled band's weights short",
         [&](halide_buffer_t* o) {
             // Weight list 3 is the short one and strength 3 is 0: the call is refused although
             // that band would add nothing, so callers must supply full lists for disabled bands
             // as well.
             return lk::sub_band_unsharp_mask_float(whole.raw_buffer(), wB.raw_buffer(), wB.raw_buffer(),
                                                    wB.raw_buffer(), shortB.raw_buffer(), wB.raw_buffer(),
                                                    wB.raw_buffer(), 1, 1, 1, 0, 1, 1, 3, 3, 3, 3, 3, 3, -FLT_MAX,
                                                    -FLT_MAX, 0, FLT_MAX, FLT_MAX, 0, false, 0, o);
         },
         -4},
        {"sub-band: empty input",
         [&](halide_buffer_t* o) {
             return lk::sub_band_unsharp_mask_float(emptyB.raw_buffer(), wB.raw_buffer(), wB.raw_buffer(),
                                                    wB.raw_buffer(), wB.raw_buffer(), wB.raw_buffer(), wB.raw_buffer(),
                                                    1, 1, 1, 1, 1, 1, 3, 3, 3, 3, 3, 3, -FLT_MAX, -FLT_MAX, 0, FLT_MAX,
                                                    FLT_MAX, 0, false, 0, o);
         },
         -4},
    };
    const Window blendWindow{10, 10, 30, 30};  // outside tooSmall's columns 18 ..
    for (const Fault& f : kFaults) {
        // The window is picked by the word "blend" in the entry's name, so renaming an entry or
        // adding one with that word changes the window it runs on.
        const Window& w = std::string(f.name).find("blend") != std::string::npos ? blendWindow : interior;
        EXPECT_EQ(RefusedCode(w, f.call, f.name), f.code) << f.name;
    }
    // Empty windows need nothing, not even a pixel of an empty input.
    OutputCanvas none(0, 0, 0, 5);
    // The same empty input was refused above for a window with pixels; here the width is 0, no
    // sample is needed and the call returns 0.
    EXPECT_EQ(lk::apply_filter_float(emptyB.raw_buffer(), wB.raw_buffer(), 3, none.buffer()), 0);
}

// The same bits whatever the thread count.
TEST(FilterKernelThreads, OneThreadAndManyAgree) {
    // Large enough for several 64 x 32 tiles in both directions, so there is work to divide among
    // threads, and the extreme samples make a changed order of additions visible.
    Input in{RandomPlane(300, 150, 31, 0.0f, 1000.0f, kSpecials)};
    Taps t = AsymmetricTaps(4, 32), g = AsymmetricTaps(2, 33);
    HBuf inB = in.buffer(), wB = t.buffer(), gB = g.buffer();
    const Window all{0, 0, 300, 150};
    // Runs the three kernels in a fixed order, so that entry k of two runs is the same kernel: 0
    // the filter, 1 the star enhancement, 2 the starry mask.
    auto runAll = [&] {
        std::vector<std::vector<float>> r;
        r.push_back(RunOn(
            all, [&](halide_buffer_t* o) { return lk::apply_filter_float(inB.raw_buffer(), wB.raw_buffer(), 4, o); },
            "filter"));
        r.push_back(RunOn(
            all,
            [&](halide_buffer_t* o) {
                return lk::star_enhance_float(inB.raw_buffer(), gB.raw_buffer(), 2, wB.raw_buffer(), 4, 0.5f, 10.0f, 0,
                                              o);
            },
            "star"));
        r.push_back(RunOn(
            all,
            [&](halide_buffer_t* o) {
                return lk::stary_mask_float(inB.raw_buffer(), gB.raw_buffer(), 2, 0, 900, 10, wB.raw_buffer(), 4, 1, o);
            },
            "starry"));
        return r;
    };
    // SetThreadCount returns the earlier setting, which is kept so that the shared runtime can be
    // put back for the tests that follow.
    const int previous = lumivex::ImgKernelRuntime().SetThreadCount(1);
    const auto single = runAll();
    lumivex::ImgKernelRuntime().SetThreadCount(8);
    const auto many = runAll();
    // Restored before the comparisons. The checks inside runAll are EXPECTs, which do not return
    // early, so a failed check does not skip this line.
    lumivex::ImgKernelRuntime().SetThreadCount(previous);
    // The single-thread run is the reference, and a failure prints k to name the kernel.
    for (size_t k = 0; k < single.size(); ++k) EXPECT_EQ(FirstDifference(many[k], single[k], 300), "") << k;
}

}  // namespace
