// Tests of the statistics and tone kernels shared by the program that calls
// them through qorimg and the program that calls both builds directly: each
// test runs once per entry of ToneKernelSets(), against the numpy oracle
// with that build's dither seeds, on sentinel-filled buffers.
#pragma once

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include "ToneTestSupport.h"

namespace tone_cases {

using lumivex::test::Block;
using lumivex::test::F32;
using lumivex::test::F64;
using lumivex::test::FirstBlockDifference;
using lumivex::test::I32;
using lumivex::test::RandomFloats;
using lumivex::test::Scalar;
using lumivex::test::Sentinel;
using lumivex::test::ToneKernels;
using lumivex::test::ToneOracle;
using lumivex::test::Vec;

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// Draws four values for each element of the region up front, and the lambda hands them out by
// index without a bounds check, so Fill may call it at most 4 * width * height times. The cast
// comes first so that the product is formed in size_t and not in int.
inline void FillRandom(Block<float>& b, uint32_t seed, float lo, float hi, std::vector<float> specials = {}) {
    std::vector<float> v = RandomFloats(size_t(b.width()) * b.height() * 4, seed, lo, hi, specials);
    size_t i = 0;
    b.Fill([&] { return v[i++]; });
}

// Integer values lo .. hi: the coarse grid the dither spreads.
inline void FillIntegers(Block<float>& b, uint32_t seed, int lo, int hi) {
    // Multiplying by an odd constant modulo 2^32 maps different seeds to different starting
    // states, so planes given different seeds do not start alike. The + 1 keeps seed 0 from
    // starting at zero.
    uint32_t n = seed * 2654435761u + 1;
    b.Fill([&] {
        n = n * 1664525u + 1013904223u;
        // The low bits of a generator modulo a power of two repeat after short periods, so the
        // lowest eight are dropped before the remainder is taken. Both ends are included: lo = -5
        // and hi = 105 give 111 values, and a remainder of 110 gives 105. hi must not be less than
        // lo, or the divisor is wrong or zero.
        return float(lo + int((n >> 8) % uint32_t(hi - lo + 1)));
    });
}

// The trace object is declared in the if's initializer, so it lives through the else branch, which
// is the statement written after the macro; each failure inside then names its build. The
// condition is false so that this branch is the one taken. An ASSERT that fails in the body
// returns from the whole test, so the builds after it are not run.
#define FOR_EACH_BUILD(k)                                           \
    for (const ToneKernels& k : lumivex::test::ToneKernelSets())    \
        if (SCOPED_TRACE(std::string("build ") + k.build); false) { \
        } else

// ---------------------------------------------------------------------------
// Histograms

struct HistCase {
    int family;  // 0 grey, 1 rgb, 2 brightness
    bool inverse;
    // Smallest coordinate and size, not first and last: -5, 3, 90, 50 covers columns -5 to 84 and
    // rows 3 to 52. The three colour planes share this geometry.
    int px0, py0, pw, ph;  // the planes
    // Given in the planes' own coordinates and not as an offset from their corner: -2, 7, 61, 33
    // covers columns -2 to 58 and rows 7 to 39.
    int x0, y0, w, h;      // the rectangle
    // Together with nBins these set the scale s = nBins / (fMax - fMin), the bins per unit of
    // value: 200 bins over 10 to 410 give 0.5. It decides whether the kernels dither at all.
    double fMin, fMax;
    int nBins;
    // First bin index and number of entries, chosen apart from nBins: -3 and 210 cover -3 to 206
    // while 200 bins fill only 0 to 199, so the entries on both sides are compared with the model
    // too.
    int hmin, hext;  // the output region
    bool integers;   // integer-valued planes (the dither's grid)
};

inline const char* HistKernelName(int family, bool inverse) {
    static const char* names[3][2] = {{"histogram_antialias", "histogram_antialias_inverse"},
                                      {"histogram_antialias_rgb", "histogram_antialias_rgb_inverse"},
                                      {"histogram_antialias_brightness", "histogram_antialias_brightness_inverse"}};
    // The name picks the numpy model that goes with the kernel RunHist calls for the same family
    // and inverse. family indexes the table unchecked and must be 0, 1 or 2.
    return names[family][inverse ? 1 : 0];
}

// Runs one case with one build; the three outputs' regions (one for grey and
// brightness), checking that no margin was touched.
inline std::vector<std::vector<int32_t>> RunHist(const ToneKernels& k, const HistCase& c, Block<float>* planes[3],
                                                 const double levels[6], int* result) {
    std::vector<std::vector<int32_t>> out;
    // All three are built for every family; the single-output ones leave h1 and h2 as they were,
    // so one margin check below serves all cases.
    Vec<int32_t> h0(c.hmin, c.hext), h1(c.hmin, c.hext), h2(c.hmin, c.hext);
    // Each kernel pointer is a pair indexed by this: 0 is the plain formula, 1 the inverse.
    const int i = c.inverse ? 1 : 0;
    if (c.family == 0) {
        *result = k.histogram[i](planes[0]->get(), c.x0, c.y0, c.w, c.h, c.fMin, c.fMax, c.nBins, h0.get());
    } else if (c.family == 1) {
        *result = k.histogram_rgb[i](planes[0]->get(), planes[1]->get(), planes[2]->get(), c.x0, c.y0, c.w, c.h, c.fMin,
                                     c.fMax, c.nBins, h0.get(), h1.get(), h2.get());
    } else {
        *result = k.histogram_brightness[i](planes[0]->get(), planes[1]->get(), planes[2]->get(), c.x0, c.y0, c.w, c.h,
                                            levels[0], levels[1], levels[2], levels[3], levels[4], levels[5], c.fMin,
                                            c.fMax, c.nBins, h0.get());
    }
    EXPECT_TRUE(h0.MarginsIntact() && h1.MarginsIntact() && h2.MarginsIntact());
    // Red, green, blue is the order in which the caller joins the regions into one block for the
    // comparison, so the order of these pushes matters.
    out.push_back(h0.Region());
    if (c.family == 1) {
        out.push_back(h1.Region());
        out.push_back(h2.Region());
    }
    return out;
}

// Builds the model's argument list for the same call that RunHist makes; the two must be kept in
// step, or the model answers a different question. The callers pass a fresh output vector of the
// same region, not the one the kernel has written, so no kernel result reaches the model.
inline std::vector<std::string> HistArgs(ToneOracle& o, const std::string& build, const HistCase& c,
                                         Block<float>* planes[3], const double levels[6], Vec<int32_t>& out) {
    std::vector<std::string> a{"build=" + build};
    if (c.family == 0) {
        a.push_back(o.Arg("input", *planes[0]));
    } else if (c.family == 1) {
        a.push_back(o.Arg("inputR", *planes[0]));
        a.push_back(o.Arg("inputG", *planes[1]));
        a.push_back(o.Arg("inputB", *planes[2]));
    } else {
        a.push_back(o.Arg("red", *planes[0]));
        a.push_back(o.Arg("green", *planes[1]));
        a.push_back(o.Arg("blue", *planes[2]));
        const char* names[6] = {"fRedLevelMin",     "fRedLevelRange", "fGreenLevelMin",
                                "fGreenLevelRange", "fBlueLevelMin",  "fBlueLevelRange"};
        // The names follow the order of levels, a minimum and then a range for red, green and
        // blue. F64 is used because the brightness kernels take these as doubles.
        for (int i = 0; i < 6; ++i) a.push_back(std::string(names[i]) + "=" + F64(levels[i]));
    }
    a.push_back("nStartX=" + I32(c.x0));
    a.push_back("nStartY=" + I32(c.y0));
    a.push_back("nWidth=" + I32(c.w));
    a.push_back("nHeight=" + I32(c.h));
    a.push_back("fMin=" + F64(c.fMin));
    a.push_back("fMax=" + F64(c.fMax));
    a.push_back("nBins=" + I32(c.nBins));
    // The one output block is bound to the single-output name and to the three colour names, so
    // the list needs no branch on the family here.
    for (const char* name : {"histogram", "histogramR", "histogramG", "histogramB"}) a.push_back(o.Arg(name, out));
    return a;
}

// Every family and both formulas against the numpy model of hash and binning
// (uint32 hash, float64 binning), with this build's seeds: dithered integer
// planes, undithered planes with NaN and infinities, nBins 1, fMax = fMin,
// output regions below 0 and beyond D - 1, rectangles inside larger planes.
TEST(Histograms, MatchTheNumpyModel) {
    // Columns are family, inverse, plane minimum and size, rectangle start and size, fMin, fMax,
    // nBins, output minimum and extent, integers. Most rows come in pairs that differ only in
    // inverse, so both formulas see the same geometry.
    const HistCase cases[] = {
        {0, false, 0, 0, 70, 40, 0, 0, 70, 40, 0, 100, 100, 0, 100, true},  // s = 1: dither
        {0, true, 0, 0, 70, 40, 0, 0, 70, 40, 0, 100, 100, 0, 100, true},
        {0, false, -5, 3, 90, 50, -2, 7, 61, 33, 10, 410, 200, -3, 210, true},  // s = 0.5, rect inside
        {0, true, -5, 3, 90, 50, -2, 7, 61, 33, 10, 410, 200, -3, 210, true},
        {0, false, 0, 0, 33, 9, 1, 1, 30, 7, -1, 1, 64, 0, 64, false},  // s = 32: no dither
        {0, true, 0, 0, 33, 9, 1, 1, 30, 7, -1, 1, 64, 0, 64, false},
        {0, false, 0, 0, 20, 5, 0, 0, 20, 5, -1, 1, 1, -2, 5, false},  // nBins 1
        {0, true, 0, 0, 20, 5, 0, 0, 20, 5, 0, 0, 7, 0, 7, false},     // fMax = fMin
        {0, false, 0, 0, 20, 5, 0, 0, 20, 5, 0, 0, 7, 0, 7, false},
        {1, false, 2, 2, 80, 40, 4, 5, 70, 34, 0, 100, 100, 0, 100, true},
        {1, true, 2, 2, 80, 40, 4, 5, 70, 34, 0, 100, 100, 0, 100, true},
        {1, false, 0, 0, 17, 6, 0, 0, 17, 6, -1, 1, 50, -1, 53, false},
        {1, true, 0, 0, 17, 6, 0, 0, 17, 6, -1, 1, 50, -1, 53, false},
        {2, false, 0, 0, 70, 40, 3, 2, 64, 32, 0, 255, 128, 0, 128, true},
        {2, true, 0, 0, 70, 40, 3, 2, 64, 32, 0, 255, 128, 0, 128, true},
        {2, false, 0, 0, 19, 4, 0, 0, 19, 4, 0, 255, 1000, 0, 1000, false},
        {2, true, 0, 0, 19, 4, 0, 0, 19, 4, 0, 255, 1000, 0, 1000, false},
    };
    // Minimum and range pairs for red, green and blue, read only by the brightness family. They
    // differ by channel so that mixed-up channels change the result.
    const double levels[6] = {0.0, 255.0, 10.0, 245.0, -5.0, 300.0};
    FOR_EACH_BUILD(k) {
        ToneOracle oracle;
        // Indexed by case, then by output (one, or three for colour), then by bin. It grows in
        // step with ids, so one index finds a result and its expectation.
        std::vector<std::vector<std::vector<int32_t>>> got;
        std::vector<int> ids;
        int n = 0;
        for (const HistCase& c : cases) {
            // The planes end with each pass of the loop while the oracle runs only after the last
            // one, so the results are copied into got here and the oracle's arguments are made
            // while the planes still exist.
            Block<float> r(c.px0, c.py0, c.pw, c.ph), g(c.px0, c.py0, c.pw, c.ph), b(c.px0, c.py0, c.pw, c.ph);
            Block<float>* planes[3] = {&r, &g, &b};
            for (int p = 0; p < 3; ++p) {
                if (c.integers) {
                    // Five units beyond each end put some pixels below fMin and some above fMax,
                    // which tests what happens outside the range: with 0 and 100 the planes hold
                    // -5 to 105. The seed n * 3 + p differs for every plane of every case.
                    FillIntegers(*planes[p], uint32_t(n * 3 + p), int(c.fMin) - 5, int(c.fMax) + 5);
                } else {
                    // The exact fMin and fMax are mixed in because random floats would hardly ever
                    // land on the edges, where the first and last bins are decided.
                    FillRandom(*planes[p], uint32_t(n * 3 + p), float(c.fMin) - 0.5f, float(c.fMax) + 0.5f,
                               {kNaN, kInf, -kInf, float(c.fMin), float(c.fMax)});
                }
            }
            // Starts as a failure value, so the check below passes only if the call's return code
            // of 0 was stored.
            int result = 1;
            got.push_back(RunHist(k, c, planes, levels, &result));
            EXPECT_EQ(result, 0) << "case " << n;
            Vec<int32_t> out(c.hmin, c.hext);
            ids.push_back(
                oracle.Add(HistKernelName(c.family, c.inverse), HistArgs(oracle, k.build, c, planes, levels, out)));
            ++n;
        }
        std::string error;
        // One run answers all cases queued for this build. If it fails there is nothing to read
        // back, so the test stops before asking for expected values.
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (size_t i = 0; i < ids.size(); ++i) {
            const std::vector<int32_t> want = oracle.Expected<int32_t>(ids[i]);
            std::vector<int32_t> flat;
            // The model returns one block per case, so the outputs are joined first: a colour case
            // with 53 entries per output compares 159 values.
            for (const auto& h : got[i]) flat.insert(flat.end(), h.begin(), h.end());
            EXPECT_EQ(FirstBlockDifference(flat, want), "") << "case " << i;
        }
    }
}

// The worked table: fMin 0, fMax 1, nBins 10 (s = 10, no dither).
TEST(Histograms, EdgeTable) {
    struct Row {
        float v;
        int plain, inverse;
    };
    // The value 0.25 sits at 2.5, so the plain bin is 2. The inverse row expects 6, which is 9 -
    // 2.5 = 6.5 cut to an integer; reading the plain histogram backwards would give 7, so the two
    // formulas are not mirror images. Values beyond the range land in the end bins, and NaN goes
    // to bin 0 in both formulas.
    const Row rows[] = {{0.25f, 2, 6}, {0.5f, 5, 4}, {0.0f, 0, 9},  {1.0f, 9, 0}, {-1.0f, 0, 9},
                        {2.0f, 9, 0},  {kInf, 9, 0}, {-kInf, 0, 9}, {kNaN, 0, 0}};
    FOR_EACH_BUILD(k) {
        for (const Row& row : rows) {
            Block<float> in(0, 0, 1, 1);
            in.at(0, 0) = row.v;
            for (int inv = 0; inv < 2; ++inv) {
                Vec<int32_t> h(0, 10);
                ASSERT_EQ(k.histogram[inv](in.get(), 0, 0, 1, 1, 0.0, 1.0, 10, h.get()), 0);
                // A single pixel must give one count and nine zeros. Comparing the whole region
                // also catches a pixel that is counted twice or written to a second bin.
                std::vector<int32_t> want(10, 0);
                want[size_t(inv ? row.inverse : row.plain)] = 1;
                EXPECT_EQ(h.Region(), want) << "value " << row.v << (inv ? " inverse" : " plain");
            }
        }
    }
}

// Constant planes: the dither's bands (grey t in [47, 53) in float64; the
// colour's float32 sum may round its largest displacements up to 53, which
// takes a draw within a few units of the top: the numpy model checks that
// rounding), and no dither once s > 1.
TEST(Histograms, ConstantPlaneBands) {
    FOR_EACH_BUILD(k) {
        // Returns the first and last bins that are not empty, or -1 and -1 when nothing was
        // counted. Gaps between them are not seen, so this checks the reach of the dither and not
        // its shape.
        auto band = [](const std::vector<int32_t>& h) {
            int lo = -1, hi = -1;
            for (int i = 0; i < int(h.size()); ++i)
                if (h[size_t(i)] != 0) {
                    if (lo < 0) lo = i;
                    hi = i;
                }
            return std::pair<int, int>(lo, hi);
        };
        // The 20000 pixels give enough draws for both outermost bins of the band to be hit; a much
        // smaller plane could miss one and fail the exact comparison.
        Block<float> p50(0, 0, 200, 100), p10(0, 0, 200, 100);
        p50.Fill([] { return 50.0f; });
        p10.Fill([] { return 10.0f; });
        Vec<int32_t> g(0, 100), r(0, 100), gg(0, 100), bb(0, 100), g101(0, 101);
        // With 100 bins over 0 to 100 a bin number equals the value, so the band can be read
        // directly as 50 minus 3 up to just under 50 plus 3.
        ASSERT_EQ(k.histogram[0](p50.get(), 0, 0, 200, 100, 0.0, 100.0, 100, g.get()), 0);
        EXPECT_EQ(band(g.Region()), std::make_pair(47, 52));
        ASSERT_EQ(k.histogram_rgb[0](p50.get(), p10.get(), p50.get(), 0, 0, 200, 100, 0.0, 100.0, 100, r.get(),
                                     gg.get(), bb.get()),
                  0);
        EXPECT_EQ(band(r.Region()).first, 47);
        // The last bin may be 52 or 53, hence two bounds where the grey kernel is held to one
        // value.
        EXPECT_GE(band(r.Region()).second, 52);
        EXPECT_LE(band(r.Region()).second, 53);
        // Floats near 10 are spaced 2^-20 apart against 2^-18 near 50, so a sum is far less likely
        // to round up to the next integer, and the band of the second plane is held to its exact
        // ends.
        EXPECT_EQ(band(gg.Region()), std::make_pair(7, 12));
        // Red and blue get the same plane, so their histograms must agree bin for bin.
        EXPECT_EQ(r.Region(), bb.Region());
        // One more bin makes s = 1.01, just over the limit. The value 50 then sits at 50.5, and
        // all 20000 pixels must fall into bin 50 without any spread.
        ASSERT_EQ(k.histogram[0](p50.get(), 0, 0, 200, 100, 0.0, 100.0, 101, g101.get()), 0);
        EXPECT_EQ(g101.Region()[50], 200 * 100);
    }
}

// The brightness of worked pixels, read through bins 10^-5 wide (s = 10^5,
// no dither) in an output window around the expected bin: (1000, 2000, 500)
// with ranges 4000 is 97.5374984741211; (100, 200, 50) with ranges 255 is
// 153; a pixel at its level minima is 0 (bin 0 plain, the top bin inverse).
TEST(Histograms, BrightnessWorkedValues) {
    struct Worked {
        float r, g, b;
        // One range serves all three channels, whose level minima are passed as 0 below.
        double range;
        double value;
    };
    FOR_EACH_BUILD(k) {
        for (const Worked& w : {Worked{1000, 2000, 500, 4000, 97.5374984741211}, Worked{100, 200, 50, 255, 153.0}}) {
            Block<float> r(0, 0, 1, 1), g(0, 0, 1, 1), b(0, 0, 1, 1);
            r.at(0, 0) = w.r;
            g.at(0, 0) = w.g;
            b.at(0, 0) = w.b;
            // fMax is 200, so 20000000 bins give 100000 per unit. The first pixel has its bin at
            // 97.5374984741211 * 100000 = 9753749.8, cut to 9753749.
            const int nBins = 20000000, want = int(w.value * 1e5);
            // Only eleven of the twenty million bins are requested, starting five below the
            // expected one, which therefore is entry 5 of the region. A full output would take 80
            // MB.
            Vec<int32_t> h(want - 5, 11);
            ASSERT_EQ(k.histogram_brightness[0](r.get(), g.get(), b.get(), 0, 0, 1, 1, 0, w.range, 0, w.range, 0,
                                                w.range, 0.0, 200.0, nBins, h.get()),
                      0);
            std::vector<int32_t> one(11, 0);
            one[5] = 1;
            EXPECT_EQ(h.Region(), one) << w.value;
        }
        Block<float> z(0, 0, 1, 1);
        z.at(0, 0) = 10.0f;
        for (int inv = 0; inv < 2; ++inv) {
            Vec<int32_t> h(0, 50);
            // The ranges 5, 6 and 7 differ, yet each channel equals its minimum of 10, so the
            // ranges have no influence and the brightness is 0. With s = 5 there is no dither to
            // move it.
            ASSERT_EQ(k.histogram_brightness[inv](z.get(), z.get(), z.get(), 0, 0, 1, 1, 10, 5, 10, 6, 10, 7, 0.0, 10.0,
                                                  50, h.get()),
                      0);
            EXPECT_EQ(h.at(inv ? 49 : 0), 1);
        }
    }
}

// A plane taller than 8192 rows with 65535 bins: every pixel counted (once
// per build; the scratch stays bounded), the same as numpy.
TEST(Histograms, TallPlaneWith65535Bins) {
    FOR_EACH_BUILD(k) {
        Block<float> in(0, 0, 5, 9000);
        // The range is 131070 wide for 65535 bins, so s = 0.5 and the dither is active; the
        // largest value, 40000, belongs around bin 20000, well away from the last bin.
        FillIntegers(in, 5, 0, 40000);
        Vec<int32_t> h(0, 65535);
        ASSERT_EQ(k.histogram[0](in.get(), 0, 0, 5, 9000, 0.0, 131070.0, 65535, h.get()), 0);
        int64_t sum = 0;
        for (int32_t v : h.Region()) sum += v;
        // A total of 45000 shows that no pixel was dropped or counted twice where the work is
        // divided; the comparison with the model then checks the bins themselves.
        EXPECT_EQ(sum, 5 * 9000);
        ToneOracle oracle;
        // Describes the direct call above for the model only, so its numbers must be changed
        // together with that call.
        const HistCase c{0, false, 0, 0, 5, 9000, 0, 0, 5, 9000, 0.0, 131070.0, 65535, 0, 65535, true};
        // The grey family reads only the first plane and none of the levels; the other slots are
        // filled just to satisfy the signature.
        Block<float>* planes[3] = {&in, &in, &in};
        const double levels[6] = {};
        Vec<int32_t> out(0, 65535);
        const int id = oracle.Add("histogram_antialias", HistArgs(oracle, k.build, c, planes, levels, out));
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        EXPECT_EQ(FirstBlockDifference(h.Region(), oracle.Expected<int32_t>(id)), "");
    }
}

// Empty rectangles succeed and give zeros; a rectangle one column beyond
// the plane is refused and writes nothing.
TEST(Histograms, EmptyAndRefusedRectangles) {
    FOR_EACH_BUILD(k) {
        Block<float> in(0, 0, 10, 10);
        FillIntegers(in, 1, 0, 9);
        // Zero and negative sizes both count as empty, in either direction.
        for (auto [w, h] : {std::pair{0, 5}, std::pair{5, 0}, std::pair{-3, 5}, std::pair{5, -1}}) {
            Vec<int32_t> out(0, 10);
            EXPECT_EQ(k.histogram[0](in.get(), 2, 3, w, h, 0.0, 10.0, 10, out.get()), 0);
            // The buffer starts out filled with the sentinel, so zeros here mean that the kernel
            // cleared the output even though it had no pixel to count.
            EXPECT_EQ(out.Region(), std::vector<int32_t>(10, 0));
            Vec<int32_t> r(0, 10), g(0, 10), b(0, 10);
            EXPECT_EQ(
                k.histogram_rgb[1](in.get(), in.get(), in.get(), 2, 3, w, h, 0.0, 10.0, 10, r.get(), g.get(), b.get()),
                0);
            EXPECT_EQ(b.Region(), std::vector<int32_t>(10, 0));
        }
        Vec<int32_t> out(0, 10);
        const std::vector<int32_t> before = out.data();
        // Ten columns from 1 reach column 10, while the plane ends at 9. The copy taken before the
        // call shows that the refusal comes before the output is cleared, unlike the empty case
        // above.
        EXPECT_EQ(k.histogram[0](in.get(), 1, 0, 10, 10, 0.0, 10.0, 10, out.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(out.data(), before);
    }
}

// ---------------------------------------------------------------------------
// Minimum and maximum

TEST(MinMax, NaNSkippedInfinitiesAndEmptyPlanes) {
    struct Case {
        int w, h;
        // The index runs row by row: 30 in a plane 13 wide is column 4, row 2, and 2559 in a 64 by
        // 40 plane is its last element. These overwrite the random fill.
        std::vector<std::pair<int, float>> set;  // index, value
        bool allNaN;
    };
    // NaN is placed first, in the middle and last, since a minimum that starts from the first
    // element or handles a remainder apart can go wrong at just one of these. The checks at the
    // end and the n == 5 below refer to rows by position, so inserting or moving a row means
    // changing those numbers.
    const Case cases[] = {
        {13, 5, {{0, kNaN}}, false},
        {13, 5, {{30, kNaN}, {31, kNaN}}, false},
        {13, 5, {{64, kNaN}}, false},
        {13, 5, {}, true},
        {9, 4, {{3, kInf}, {7, -kInf}}, false},
        {9, 4, {{3, 0.0f}, {5, -0.0f}}, false},
        {0, 4, {}, false},
        {5, 0, {}, false},
        {1, 1, {}, false},
        {63, 40, {{100, kNaN}}, false},
        {64, 40, {{2559, kNaN}}, false},
        {1000, 37, {{0, kNaN}}, false},
    };
    FOR_EACH_BUILD(k) {
        ToneOracle oracle;
        std::vector<std::pair<float, float>> got;
        std::vector<int> ids;
        int n = 0;
        for (const Case& c : cases) {
            Block<float> in(0, 0, c.w, c.h);
            FillRandom(in, uint32_t(n + 1), -100.0f, 100.0f);
            if (n == 5) in.Fill([] { return 1.0f; });  // zeros are then the minimum
            // The order matters: the constant fill for case 5 comes before this, or it would wipe
            // out the two zeros.
            for (auto [i, v] : c.set) in.at(i % c.w, i / c.w) = v;
            if (c.allNaN) in.Fill([] { return kNaN; });
            Scalar lo, hi;
            EXPECT_EQ(k.getminmax_float(in.get(), lo.get(), hi.get()), 0);
            got.emplace_back(lo.value, hi.value);
            ids.push_back(oracle.Add("getminmax", {oracle.Arg("input", in)}));
            ++n;
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (size_t i = 0; i < ids.size(); ++i) {
            const auto want = oracle.Expected<float>(ids[i]);
            EXPECT_EQ(FirstBlockDifference(std::vector<float>{got[i].first, got[i].second}, want), "") << "case " << i;
        }
        // With every element skipped, the result is the empty minimum and maximum, +infinity and
        // -infinity, the same as for a plane with no columns. A caller can recognise both cases by
        // minimum > maximum.
        EXPECT_EQ(got[3].first, kInf);
        EXPECT_EQ(got[3].second, -kInf);
        EXPECT_EQ(got[6].first, kInf);
        // -0 == 0 is true for floats, so only the bits can tell which zero was kept. The planes
        // hold 0 at index 3 and -0 at index 5.
        EXPECT_EQ(std::bit_cast<uint32_t>(got[5].first), 0x80000000u);  // the later zero, -0
    }
}

// A plane whose minimum is not (0, 0) is refused and the outputs keep their
// values.
TEST(MinMax, PlaneOffOriginIsRefused) {
    FOR_EACH_BUILD(k) {
        Block<float> in(1, 0, 8, 8);
        in.Fill([] { return 1.0f; });
        // Both differ from the plane's constant 1, so a value written in spite of the refusal
        // would show.
        Scalar lo(7.0f), hi(8.0f);
        EXPECT_EQ(k.getminmax_float(in.get(), lo.get(), hi.get()), halide_error_code_access_out_of_bounds);
        EXPECT_EQ(lo.value, 7.0f);
        EXPECT_EQ(hi.value, 8.0f);
    }
}

TEST(MinMax, BrightnessValuesAndRectangles) {
    FOR_EACH_BUILD(k) {
        struct Worked {
            float r, g, b;
            double want;
        };
        // The odd-looking values are exact floats: 15 + 2^-20 is one step above 15, and 37 - 2^-18
        // one step below 37. They pin down the rounding of the brightness sum, so the comparison
        // has no tolerance. Constant planes make the minimum and the maximum equal.
        for (const Worked& w : {Worked{15, 15, 15, 15.000000953674316}, Worked{37, 37, 37, 36.999996185302734},
                                Worked{100, 200, 50, 153.0}, Worked{255, 255, 255, 255.0}}) {
            Block<float> r(0, 0, 2, 2), g(0, 0, 2, 2), b(0, 0, 2, 2);
            r.Fill([&] { return w.r; });
            g.Fill([&] { return w.g; });
            b.Fill([&] { return w.b; });
            Scalar lo, hi;
            ASSERT_EQ(k.getminmax_brightness_float(r.get(), g.get(), b.get(), 0, 0, 2, 2, lo.get(), hi.get()), 0);
            EXPECT_EQ(double(lo.value), w.want);
            EXPECT_EQ(double(hi.value), w.want);
        }
        ToneOracle oracle;
        struct Rect {
            int x0, y0, w, h;
        };
        // All lie within planes covering columns -4 to 75 and rows -3 to 41, the last one starting
        // at their corner. Widths 63 and 64 differ by a single column. The fourth is empty and is
        // looked up as got[3] below.
        const Rect rects[] = {{3, 2, 63, 32}, {3, 2, 64, 32}, {0, 0, 70, 31}, {5, 5, 0, 10}, {-4, -3, 70, 40}};
        std::vector<std::pair<float, float>> got;
        std::vector<int> ids;
        int n = 0;
        for (const Rect& rc : rects) {
            Block<float> r(-4, -3, 80, 45), g(-4, -3, 80, 45), b(-4, -3, 80, 45);
            FillRandom(r, uint32_t(10 + n), -50, 300, {kNaN, kInf});
            FillRandom(g, uint32_t(20 + n), -50, 300, {kNaN});
            FillRandom(b, uint32_t(30 + n), -50, 300, {-kInf});
            Scalar lo, hi;
            EXPECT_EQ(
                k.getminmax_brightness_float(r.get(), g.get(), b.get(), rc.x0, rc.y0, rc.w, rc.h, lo.get(), hi.get()),
                0);
            got.emplace_back(lo.value, hi.value);
            ids.push_back(oracle.Add(
                "getminmax_brightness",
                {oracle.Arg("red", r), oracle.Arg("green", g), oracle.Arg("blue", b), "nStartX=" + I32(rc.x0),
                 "nStartY=" + I32(rc.y0), "nWidth=" + I32(rc.w), "nHeight=" + I32(rc.h)}));
            ++n;
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(
                FirstBlockDifference(std::vector<float>{got[i].first, got[i].second}, oracle.Expected<float>(ids[i])),
                "")
                << "rect " << i;
        EXPECT_EQ(got[3].first, kInf);
        // A rectangle partly outside the planes is refused.
        Block<float> p(0, 0, 10, 10);
        p.Fill([] { return 1.0f; });
        Scalar lo(3.0f), hi(4.0f);
        // Six columns from 5 reach column 10, one past the end of the plane.
        EXPECT_EQ(k.getminmax_brightness_float(p.get(), p.get(), p.get(), 5, 0, 6, 10, lo.get(), hi.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(lo.value, 3.0f);
    }
}

// ---------------------------------------------------------------------------
// Tone curve, gamma, stretch

const int kWidths[] = {1, 7, 8, 13, 15, 16, 17, 31, 32, 33, 100};

// Tables: an identity, a random one, a falling last segment.
inline void FillTable(Vec<float>& t, int kind) {
    // The table needs at least two entries: n - 1 is a divisor for the identity, and the falling
    // kind reads entry n - 2.
    const int n = t.extent();
    // The entries go beyond 0 to 1 on both sides, so a kernel that clamps table values would
    // differ from the model.
    std::vector<float> r = RandomFloats(size_t(n), uint32_t(n + kind), -0.2f, 1.2f);
    for (int i = 0; i < n; ++i) {
        t.at(i) = kind == 0 ? float(i) / float(n - 1) : r[size_t(i)];
    }
    // Overwrites only the last entry, so the final segment falls by 0.25 whatever the random
    // values are. Inputs above the level range are extrapolated along that segment, and here they
    // have to go down.
    if (kind == 2) t.at(n - 1) = t.at(n - 2) - 0.25f;
}

TEST(ToneCurves, MatchNumpyOnEveryWidth) {
    FOR_EACH_BUILD(k) {
        ToneOracle oracle;
        std::vector<std::vector<float>> got;
        std::vector<int> ids;
        int n = 0;
        for (int w : kWidths) {
            for (int colour = 0; colour < 2; ++colour) {
                // The output window inside a larger input with mins not 0.
                Block<float> in(-3, 2, w + 9, 9), out(1, 4, w, 5);
                // The input covers columns -3 to w + 5 and rows 2 to 10, around an output of
                // columns 1 to w and rows 4 to 8. The values 100 and 1100 are the level minimum
                // and the minimum plus the range used below, and the random ones fall on both
                // sides of them.
                FillRandom(in, uint32_t(w * 7 + colour), -300.0f, 1500.0f, {kNaN, kInf, -kInf, 100.0f, 1100.0f});
                Vec<float> cg(0, colour ? 256 : 17), cc(0, 4096);
                // The grey table's kind follows the case number, so each pass, grey and colour,
                // meets all three kinds within three widths. The offset of one below means that
                // the two tables of a colour case have different kinds.
                FillTable(cg, n % 3);
                FillTable(cc, (n + 1) % 3);
                const float m = 100.0f, r = 1000.0f;
                std::vector<std::string> args{oracle.Arg("input", in), "fLevelMin=" + F32(m), "fLevelRange=" + F32(r),
                                              oracle.Arg("curve_gray", cg), oracle.Arg("output", out)};
                if (colour) {
                    args.push_back(oracle.Arg("curve_color", cc));
                    // The colour table is passed before the grey one; the extents 4096 and 256
                    // differ, so exchanged tables would not give the model's result.
                    EXPECT_EQ(k.tone_curve_color_float(in.get(), m, r, cc.get(), cg.get(), out.get()), 0);
                } else {
                    EXPECT_EQ(k.tone_curve_gray_float(in.get(), m, r, cg.get(), out.get()), 0);
                }
                got.push_back(out.data());
                ids.push_back(oracle.Add(colour ? "tone_curve_color" : "tone_curve_gray", args));
                ++n;
            }
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(FirstBlockDifference(got[i], oracle.Expected<float>(ids[i])), "") << "case " << i;
    }
}

TEST(ToneCurves, WorkedValuesAndRefusedTables) {
    FOR_EACH_BUILD(k) {
        Vec<float> t(0, 256);
        for (int i = 0; i < 256; ++i) t.at(i) = float(i) / 255.0f;
        Block<float> in(0, 0, 4, 1), out(0, 0, 4, 1);
        in.at(0, 0) = 0.5f;   // position 127.5: entry 127
        in.at(1, 0) = -1.0f;  // below the level minimum
        in.at(2, 0) = 1.0f;   // p = N1: the top entry
        in.at(3, 0) = 3.0f;   // extrapolated with slope 1
        ASSERT_EQ(k.tone_curve_gray_float(in.get(), 0.0f, 1.0f, t.get(), out.get()), 0);
        // Written with the same grouping and the rounded factor for 1/255, because float products
        // depend on their order and this comparison is exact. The result is about 127/255 = 0.498
        // and not 0.5: the position is cut to entry 127, without interpolation inside the table.
        EXPECT_EQ(out.at(0, 0), (1.0f * (255.0f * t.at(127))) * 0.003921569f);
        EXPECT_EQ(out.at(1, 0), 0.0f);
        EXPECT_EQ(out.at(2, 0), (1.0f * (255.0f * 1.0f)) * 0.003921569f);
        // The extrapolation goes through more rounded steps, so this one value gets a tolerance.
        EXPECT_NEAR(out.at(3, 0), 3.0f, 1e-5f);
        // A one-entry table and a table whose min is not 0 are refused.
        const std::vector<float> before = out.data();
        Vec<float> one(0, 1), shifted(1, 256);
        one.at(0) = 0.5f;
        for (int i = 1; i <= 256; ++i) shifted.at(i) = 0.5f;
        EXPECT_EQ(k.tone_curve_gray_float(in.get(), 0.0f, 1.0f, one.get(), out.get()),
                  halide_error_code_access_out_of_bounds);
        // The grey table is valid here, so the refusal can only come from the colour table, whose
        // entries run from 1 to 256.
        EXPECT_EQ(k.tone_curve_color_float(in.get(), 0.0f, 1.0f, shifted.get(), t.get(), out.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(FirstBlockDifference(out.data(), before), "");
    }
}

TEST(GammaAndStretch, MatchNumpyOnEveryWidth) {
    FOR_EACH_BUILD(k) {
        ToneOracle oracle;
        std::vector<std::vector<float>> gammaGot, stretchGot;
        std::vector<int> gammaIds, stretchIds;
        int n = 0;
        for (int w : kWidths) {
            // The gamma alternates from width to width, so exponents above and below 1 are both
            // compared with numpy.
            const float m = -20.0f, r = 500.0f, g = n % 2 ? 0.45f : 2.2f;
            Block<float> plane(2, -1, w, 6);
            FillRandom(plane, uint32_t(w), -100.0f, 900.0f, {kNaN, -20.0f, 480.0f, kInf, -kInf});
            // The kernel works in place, so the model's argument must be made before the call;
            // afterwards the plane holds the result and the input is gone.
            gammaIds.push_back(oracle.Add("gamma_correct", {"fLevelMin=" + F32(m), "fLevelRange=" + F32(r),
                                                            "fGamma=" + F32(g), oracle.Arg("output", plane)}));
            EXPECT_EQ(k.gamma_correct_float(m, r, g, plane.get()), 0);
            gammaGot.push_back(plane.data());

            // The input covers columns -1 to w + 1 and rows -2 to 5, so the output window lies
            // inside it and starts at a different offset; a kernel that matched elements by memory
            // position would read the wrong pixels.
            Block<float> in(-1, -2, w + 3, 8), out(0, 0, w, 5);
            FillRandom(in, uint32_t(w + 50), -1000.0f, 1000.0f, {kNaN, kInf});
            const float bm = 120.5f, fk = 1.75f, off = -3.25f, bkg = 99.0f;
            EXPECT_EQ(k.stretch_float(in.get(), bm, fk, off, bkg, out.get()), 0);
            stretchGot.push_back(out.data());
            stretchIds.push_back(
                oracle.Add("stretch", {oracle.Arg("input", in), "fBkgMean=" + F32(bm), "fK=" + F32(fk),
                                       "fOffset=" + F32(off), "fBkg=" + F32(bkg), oracle.Arg("output", out)}));
            ++n;
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (size_t i = 0; i < gammaIds.size(); ++i) {
            // The expected block, then per element the distance that 2 ulp
            // of np.power make (Halide's pow is an approximation; 0 where a
            // value at or below the level minimum, or NaN, stays bit for bit).
            const auto both = oracle.Expected<float>(gammaIds[i]);
            // The loop below reads the tolerances at j plus the element count, so a shorter block
            // has to stop the test here.
            ASSERT_EQ(both.size(), 2 * gammaGot[i].size());
            int bad = 0;
            for (size_t j = 0; j < gammaGot[i].size(); ++j) {
                const float got = gammaGot[i][j], want = both[j], tol = both[j + gammaGot[i].size()];
                // A tolerance of 0 leaves only the first test, equal bits, so even a NaN must come
                // through unchanged there. Two NaNs with different bits pass only where the
                // tolerance is above 0. The difference is taken in double so that the subtraction
                // adds no float rounding of its own.
                const bool same = std::bit_cast<uint32_t>(got) == std::bit_cast<uint32_t>(want) ||
                                  (std::isnan(got) && std::isnan(want) && tol > 0) ||
                                  (tol > 0 && std::fabs(double(got) - double(want)) <= double(tol));
                // Reports at most three elements per width; the counter goes up only for
                // mismatches, since && skips it when the values agree.
                if (!same && bad++ < 3)
                    ADD_FAILURE() << "gamma width " << kWidths[i] << " element " << j << ": got " << got << ", want "
                                  << want << " within " << tol;
            }
            EXPECT_EQ(FirstBlockDifference(stretchGot[i], oracle.Expected<float>(stretchIds[i])), "")
                << "stretch width " << kWidths[i];
        }
        // Worked gamma values: w = 0.25 and w = 4 with gamma 0.5.
        Block<float> p(0, 0, 2, 1);
        // The pixels are 12 and 42. The results are 10 + 8 * sqrt(0.25) = 14 and 10 + 8 * sqrt(4)
        // = 26, so gamma is the exponent itself: using 1 / gamma would turn 12 into 10.5. The
        // second pixel lies above the level range and is not clamped.
        p.at(0, 0) = 10.0f + 0.25f * 8.0f;
        p.at(1, 0) = 10.0f + 4.0f * 8.0f;
        ASSERT_EQ(k.gamma_correct_float(10.0f, 8.0f, 0.5f, p.get()), 0);
        EXPECT_NEAR(p.at(0, 0), 14.0f, 1e-5f);
        EXPECT_NEAR(p.at(1, 0), 26.0f, 1e-5f);
        // Stretch: an input smaller than the output is refused.
        Block<float> small(0, 0, 4, 4), big(0, 0, 5, 4);
        const std::vector<float> before = big.data();
        // Column 4 of the output has no source, as the input ends at column 3.
        EXPECT_EQ(k.stretch_float(small.get(), 0, 1, 0, 0, big.get()), halide_error_code_access_out_of_bounds);
        EXPECT_EQ(FirstBlockDifference(big.data(), before), "");
    }
}

// ---------------------------------------------------------------------------
// Display bitmap

TEST(Todib32, MatchesNumpyByteForByte) {
    struct Case {
        int channels;
        int dx0, dy0, dw, dh;  // bitmap region
        // The heights may differ between channels, as in the third case with 30, 22 and 37. Rows
        // are shown bottom up, so a height also decides which plane row a bitmap row maps to.
        int rh, gh, bh;        // plane heights (width 40, min (0, 0) unless offset)
        int px0, py0;          // planes' minimum
        double levels[6];      // red min, range, green ..., blue ...
    };
    const Case cases[] = {
        {3, 0, 0, 40, 30, 30, 30, 30, 0, 0, {0, 255, 10, 100, -5, 1000}},
        {4, 0, 0, 40, 30, 30, 30, 30, 0, 0, {0, 255, 10, 100, -5, 1000}},
        {4, 10, 5, 35, 30, 30, 22, 37, 0, 0, {100, -100, 50, 0, 0, 1}},       // negative and zero ranges
        {3, -3, -2, 50, 40, 30, 30, 30, 0, 0, {-500, 1000, 0, 255, 0, 255}},  // bitmap beyond the planes
        {4, 2, 1, 20, 12, 30, 30, 30, 3, 2, {0, 255, 0, 255, 0, 255}},        // planes not at the origin
    };
    FOR_EACH_BUILD(k) {
        ToneOracle oracle;
        std::vector<std::vector<uint8_t>> got;
        std::vector<int> ids;
        int n = 0;
        for (const Case& c : cases) {
            Block<float> r(c.px0, c.py0, 40, c.rh), g(c.px0, c.py0, 40, c.gh), b(c.px0, c.py0, 40, c.bh);
            FillRandom(r, uint32_t(n * 3 + 1), -300, 600, {kNaN, kInf, -kInf, 0.0f, 100.0f});
            // The special values sit on level edges: 10 and 110 are the ends of green's range 10 +
            // 100 in the first two cases, and 50 is the minimum of its zero range in the third.
            // For red, 100 and 0 are the two ends of the negative range.
            FillRandom(g, uint32_t(n * 3 + 2), -300, 600, {kNaN, 10.0f, 110.0f, 50.0f});
            FillRandom(b, uint32_t(n * 3 + 3), -300, 600, {kNaN, -kInf});
            Block<uint8_t> dib(c.dx0, c.dy0, c.dw, c.dh, c.channels, c.channels);
            const double* L = c.levels;
            // Made before the kernel call, while the bitmap is still as it was allocated, so the
            // model is not handed the kernel's result.
            std::vector<std::string> args{oracle.Arg("red", r),          oracle.Arg("green", g),
                                          oracle.Arg("blue", b),         oracle.Arg("dib", dib),
                                          "fRedLevelMin=" + F64(L[0]),   "fRedLevelRange=" + F64(L[1]),
                                          "fGreenLevelMin=" + F64(L[2]), "fGreenLevelRange=" + F64(L[3]),
                                          "fBlueLevelMin=" + F64(L[4]),  "fBlueLevelRange=" + F64(L[5])};
            EXPECT_EQ(k.todib32_float(r.get(), g.get(), b.get(), L[0], L[1], L[2], L[3], L[4], L[5], dib.get()), 0);
            got.push_back(dib.data());
            ids.push_back(oracle.Add("todib32", args));
            ++n;
        }
        std::string error;
        ASSERT_TRUE(oracle.Run(&error)) << error;
        for (size_t i = 0; i < ids.size(); ++i)
            EXPECT_EQ(FirstBlockDifference(got[i], oracle.Expected<uint8_t>(ids[i])), "") << "case " << i;

        // Worked bytes (m 0, r 1000): m -> 0, m + r -> 255, t 0.999 -> 254,
        // t 0.5 -> 127, NaN -> 255, -inf -> 0; row 0 shows the last row.
        Block<float> p(0, 0, 6, 2);
        // Fractions are cut and not rounded: 0.999 * 255 = 254.7 becomes 254 and 0.5 * 255 = 127.5
        // becomes 127.
        const float row1[6] = {0.0f, 1000.0f, 999.0f, 500.0f, kNaN, -kInf};
        for (int x = 0; x < 6; ++x) {
            p.at(x, 1) = row1[x];
            // The other row is all zeros, so a bitmap that was not flipped would show 0 in row 0
            // and fail at the second pixel.
            p.at(x, 0) = 0.0f;
        }
        Block<uint8_t> dib(0, 0, 6, 2, 4, 4);
        ASSERT_EQ(k.todib32_float(p.get(), p.get(), p.get(), 0, 1000, 0, 1000, 0, 1000, dib.get()), 0);
        const uint8_t want[6] = {0, 255, 254, 127, 255, 0};
        for (int x = 0; x < 6; ++x) {
            // The same plane feeds all three colours, so the three bytes of a pixel must be equal;
            // this does not test the channel order, which the comparison with the model covers.
            for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(dib.at(x, 0, ch), want[x]) << x;
            EXPECT_EQ(dib.at(x, 0, 3), Sentinel<uint8_t>());  // the fourth byte is kept
            EXPECT_EQ(dib.at(x, 1, 0), 0);
        }
        // Two channels, or channels from 1, are refused and write nothing.
        Block<uint8_t> two(0, 0, 6, 2, 2, 2);
        const std::vector<uint8_t> before = two.data();
        EXPECT_EQ(k.todib32_float(p.get(), p.get(), p.get(), 0, 1, 0, 1, 0, 1, two.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(two.data(), before);
        Block<uint8_t> from1(0, 0, 6, 2, 4, 4);
        // Dimension 0 is the channel. Only the description is changed and not the memory: the
        // buffer now claims channels 1 to 4, so channel 0 is missing.
        from1.get()->dim[0].min = 1;
        const std::vector<uint8_t> before1 = from1.data();
        EXPECT_EQ(k.todib32_float(p.get(), p.get(), p.get(), 0, 1, 0, 1, 0, 1, from1.get()),
                  halide_error_code_access_out_of_bounds);
        EXPECT_EQ(from1.data(), before1);
    }
}

}  // namespace tone_cases
