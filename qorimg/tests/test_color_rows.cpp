// The row forms of the colour conversions and the parallel equalisation
// against the per-value rules they replace: CColor's double row conversions
// bit for bit against one CColor per colour (and std::cbrt); the float row
// conversions, the Lab planes and the Lab adjustment to float precision
// against per-pixel loops of CColor; the hue adjustment bit for bit against
// such a loop; and the equalisation against a serial fill and sort of
// CPixelSort lists, on odd sizes, every layout, grey and colour planes and
// the special values (NaN, infinities, signed zeros, values at the
// thresholds).
#include "LevelsTestSupport.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/PixelSort.h"
#include "qorimg/ZylColor.h"
#include "qorsys/QorSys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

using namespace levelstest;
using zyltest::RandomPlane;
using zyltest::Read;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Equal bits, or both NaN (a NaN's payload is not part of any rule).
template <class T>
bool SameBits(T a, T b) {
    if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
    return std::memcmp(&a, &b, sizeof a) == 0;
}

template <class T>
std::string FirstDifference(const std::vector<T>& got, const std::vector<T>& want) {
    if (got.size() != want.size()) return "sizes " + std::to_string(got.size()) + " / " + std::to_string(want.size());
    for (std::size_t i = 0; i < got.size(); ++i)
        if (!SameBits(got[i], want[i]))
            return "at " + std::to_string(i) + ": " + Num(double(got[i])) + " / " + Num(double(want[i]));
    return "";
}

// Values a conversion meets: specials, the thresholds and their
// neighbours, then random values in the given range.
std::vector<double> Values(std::size_t n, std::uint32_t seed, double lo, double hi) {
    std::vector<double> v = {0.0,    -0.0,     1e-7,     std::nextafter(1e-7, 0.0),
                             3e-7,   0.008856, 0.050043, 0.05004,
                             0.0501, 1.0,      19.6,     5000.0 / 255.0,
                             -1.0,   1e-310,   1e300,    kNaN,
                             kInf,   -kInf,    8.0,      0.5,
                             0.125,  27.0,     2.0,      1.0 / 3.0};
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> d(lo, hi);
    while (v.size() < n) v.push_back(d(rng));
    v.resize(n);
    return v;
}

// --- CColor's row forms ---

TEST(ColorRows, CubeRootsAreTheLibrarysBits) {
    std::vector<double> in = Values(1000, 1, -3.0, 3.0);
    std::mt19937_64 rng(2);
    // Every exponent, subnormals included, and exact cubes.
    for (int e = -1074; e <= 1023; e += 3) in.push_back(std::ldexp(1.0 + double(rng() >> 12) * 0x1p-52, e));
    for (int i = 1; i < 200; ++i) in.push_back(double(i) * i * i);
    // Each special value alone among positive numbers, in every lane.
    for (const double special : {kInf, -kInf, kNaN, 0.0, -0.0, -8.0, 1e-310, 4e-320})
        for (int lane = 0; lane < 4; ++lane)
            for (int k = 0; k < 4; ++k) in.push_back(k == lane ? special : 1.5 + k);
    for (const std::size_t n : {std::size_t(1), std::size_t(3), std::size_t(255), std::size_t(257), in.size()}) {
        std::vector<double> out(n), want(n);
        CColor::CubeRoots(in.data(), int(n), out.data());
        for (std::size_t i = 0; i < n; ++i) want[i] = std::cbrt(in[i]);
        EXPECT_EQ(FirstDifference(out, want), "") << n;
    }
}

struct RowCase {
    const char* name;
    double lo, hi;
    std::size_t n;
};

TEST(ColorRows, RgbToLabGivesOneColourAtATimesBits) {
    const RowCase cases[] = {{"display scale", 0.0, 1.0, 1001},
                             {"up to the clamp", 0.0, 5000.0 / 255.0, 513},
                             {"near black", 0.0, 1e-5, 300},
                             {"negatives", -1.0, 2.0, 257},
                             {"one", 0.0, 1.0, 1}};
    for (const RowCase& c : cases) {
        const auto r = Values(c.n, 3, c.lo, c.hi), g = Values(c.n, 4, c.lo, c.hi), b = Values(c.n, 5, c.lo, c.hi);
        // Also grey colours, where the channels agree.
        for (const bool grey : {false, true}) {
            const auto& gg = grey ? r : g;
            const auto& bb = grey ? r : b;
            std::vector<double> L(c.n), A(c.n), B(c.n), wantL(c.n), wantA(c.n), wantB(c.n);
            CColor::RgbToLab(r.data(), gg.data(), bb.data(), int(c.n), L.data(), A.data(), B.data());
            for (std::size_t i = 0; i < c.n; ++i) {
                CColor one;
                one.RgbToLab(r[i], gg[i], bb[i]);
                wantL[i] = one.GetL(), wantA[i] = one.Geta(), wantB[i] = one.Getb();
            }
            const std::string what = std::string(c.name) + (grey ? " grey" : "");
            EXPECT_EQ(FirstDifference(L, wantL), "") << what;
            EXPECT_EQ(FirstDifference(A, wantA), "") << what;
            EXPECT_EQ(FirstDifference(B, wantB), "") << what;
        }
    }
}

TEST(ColorRows, LabToRgbGivesOneColourAtATimesBits) {
    const struct {
        const char* name;
        double lLo, lHi, abLo, abHi;
        std::size_t n;
    } cases[] = {{"in gamut", 0.0, 100.0, -60.0, 60.0, 1001},
                 {"dark", -5.0, 9.0, -3.0, 3.0, 257},
                 {"wide", -20.0, 140.0, -300.0, 300.0, 513},
                 {"one", 0.0, 100.0, -1.0, 1.0, 1}};
    for (const auto& c : cases) {
        const auto l = Values(c.n, 6, c.lLo, c.lHi), a = Values(c.n, 7, c.abLo, c.abHi),
                   b = Values(c.n, 8, c.abLo, c.abHi);
        std::vector<double> R(c.n), G(c.n), B(c.n), wantR(c.n), wantG(c.n), wantB(c.n);
        CColor::LabToRgb(l.data(), a.data(), b.data(), int(c.n), R.data(), G.data(), B.data());
        for (std::size_t i = 0; i < c.n; ++i) {
            CColor one;
            one.LabToRgb(l[i], a[i], b[i]);
            wantR[i] = one.GetR(), wantG[i] = one.GetG(), wantB[i] = one.GetB();
        }
        EXPECT_EQ(FirstDifference(R, wantR), "") << c.name;
        EXPECT_EQ(FirstDifference(G, wantG), "") << c.name;
        EXPECT_EQ(FirstDifference(B, wantB), "") << c.name;
    }
}

// --- The float row forms ---

// Whether a float result is the double formula's to float precision: the
// same non-finite value, or within 1e-5 of the colour's scale (`scale`: the
// largest term the formula's last step adds, for L, a and b 116, 500 and
// 200 times the Lab function values, that is max(16 + |L|, |a|, |b|); for
// R, G and B the largest of the three or white, 1).
bool NearFormula(float got, double want, double scale) {
    if (!std::isfinite(want) || !std::isfinite(got)) return SameBits(double(got), double(float(want)));
    return std::fabs(double(got) - want) <= 1e-5 * scale;
}

std::vector<float> Floats(const std::vector<double>& v) { return std::vector<float>(v.begin(), v.end()); }

TEST(ColorRows, FloatRowsAreTheFormulaToFloatPrecision) {
    const RowCase rgbCases[] = {{"display scale", 0.0, 1.0, 1001}, {"up to the clamp", 0.0, 5000.0 / 255.0, 513},
                                {"near black", 0.0, 1e-5, 300},    {"negatives", -1.0, 2.0, 257},
                                {"raw counts", 0.0, 65535.0, 263}, {"one", 0.0, 1.0, 1}};
    for (const RowCase& c : rgbCases)
        for (const bool grey : {false, true}) {
            const auto r = Floats(Values(c.n, 3, c.lo, c.hi)), g = grey ? r : Floats(Values(c.n, 4, c.lo, c.hi)),
                       b = grey ? r : Floats(Values(c.n, 5, c.lo, c.hi));
            std::vector<float> L(c.n), A(c.n), B(c.n);
            CColor::RgbToLab(r.data(), g.data(), b.data(), int(c.n), L.data(), A.data(), B.data());
            for (std::size_t i = 0; i < c.n; ++i) {
                CColor one;
                one.RgbToLab(r[i], g[i], b[i]);
                const double want[3] = {one.GetL(), one.Geta(), one.Getb()}, got[3] = {L[i], A[i], B[i]};
                const double scale = std::max({16.0 + std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
                for (int p = 0; p < 3; ++p) {
                    EXPECT_TRUE(NearFormula(float(got[p]), want[p], scale))
                        << c.name << (grey ? " grey" : "") << " at " << i << " plane " << p << ": " << got[p] << " / "
                        << want[p] << " from " << r[i] << " " << g[i] << " " << b[i];
                }
            }
        }
    const struct {
        const char* name;
        double lLo, lHi, abLo, abHi;
        std::size_t n;
    } labCases[] = {{"in gamut", 0.0, 100.0, -60.0, 60.0, 1001},
                    {"dark", -5.0, 9.0, -3.0, 3.0, 257},
                    {"wide", -20.0, 140.0, -300.0, 300.0, 513},
                    {"one", 0.0, 100.0, -1.0, 1.0, 1}};
    for (const auto& c : labCases) {
        const auto l = Floats(Values(c.n, 6, c.lLo, c.lHi)), a = Floats(Values(c.n, 7, c.abLo, c.abHi)),
                   b = Floats(Values(c.n, 8, c.abLo, c.abHi));
        std::vector<float> R(c.n), G(c.n), B(c.n);
        CColor::LabToRgb(l.data(), a.data(), b.data(), int(c.n), R.data(), G.data(), B.data());
        for (std::size_t i = 0; i < c.n; ++i) {
            CColor one;
            one.LabToRgb(l[i], a[i], b[i]);
            const double want[3] = {one.GetR(), one.GetG(), one.GetB()}, got[3] = {R[i], G[i], B[i]};
            const double scale = std::max({1.0, std::fabs(want[0]), std::fabs(want[1]), std::fabs(want[2])});
            for (int p = 0; p < 3; ++p) {
                EXPECT_TRUE(NearFormula(float(got[p]), want[p], scale))
                    << c.name << " at " << i << " plane " << p << ": " << got[p] << " / " << want[p] << " from " << l[i]
                    << " " << a[i] << " " << b[i];
            }
        }
    }
}

// --- The Lab planes, the Lab adjustment and the hue adjustment ---

// Source planes with the special values spread over them.
std::vector<float> SpecialPlane(std::size_t n, std::uint32_t seed, float lo, float hi) {
    auto v = RandomPlane(n, seed, lo, hi);
    const float specials[] = {std::numeric_limits<float>::quiet_NaN(),
                              std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(),
                              -0.0f,
                              0.0f,
                              1e-9f,
                              -3.0f,
                              1e30f};
    for (std::size_t i = 0; i < n; i += 7) v[i] = specials[(i / 7 + seed) % 8];
    return v;
}

enum class Want { L, Ab, Lab };

// The per-pixel makers as they were: one CColor per pixel.
std::vector<float> OldPlanes(const CZylImage& self, Want want, double clampTop, bool raw) {
    const int w = self.GetWidth(), h = self.GetHeight();
    const int planes = want == Want::L ? 1 : want == Want::Ab ? 2 : 3;
    const bool colour = self.IsColor() && self.GetPlanes() >= 3;
    double lmin[3], lrange[3];
    for (int p = 0; p < (colour ? 3 : 1); ++p) lmin[p] = self.GetLevelMin(p), lrange[p] = self.GetLevelRange(p);
    std::vector<float> out(std::size_t(w) * h * planes);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double rgb[3];
            for (int p = 0; p < 3; ++p) {
                const int q = colour ? p : 0;
                const float v = self.GetPixelGrayRaw(x, y, q);
                if (raw && colour) {
                    rgb[p] = std::max(double(v), 0.0);
                    continue;
                }
                float s;
                if (colour)
                    s = (v - float(lmin[q])) * 255.0f / float(lrange[q]);
                else
                    s = float((double(v) - lmin[0]) * 255.0 / lrange[0]);
                rgb[p] = std::clamp(double(s), 0.0, clampTop) / 255.0;
            }
            CColor c;
            c.RgbToLab(rgb[0], rgb[1], rgb[2]);
            const double lab[3] = {c.GetL(), c.Geta(), c.Getb()};
            const int first = want == Want::Ab ? 1 : 0;
            for (int p = 0; p < planes; ++p)
                out[std::size_t(p) * w * h + std::size_t(y) * w + x] = float(lab[first + p]);
        }
    return out;
}

// The hue band's move of (a, b) as the per-pixel loop made it.
void OldShift(double hue, double range, double adjust, double& a, double& b) {
    constexpr double kPi = 3.141592653589793;
    const double h = lumivex::degmal(hue), S = range / 2.0;
    const double c = std::copysign(std::min(std::fabs(adjust), std::fabs(0.4 * range)), adjust);
    double U = lumivex::degmal(h), V = lumivex::degmal(h - S), W = lumivex::degmal(h + S);
    double theta = lumivex::degmal(std::atan2(b, a) * 180.0 / kPi);
    if (V < W) {
        if (!(V <= theta && theta <= W)) return;
    } else {
        if (!(theta >= V || theta <= W)) return;
        W += 360.0;
        if (theta < V) theta += 360.0;
        if (U < V) U += 360.0;
    }
    double t = theta > U ? W - (W - theta) * (S - c) / S : V + (theta - V) * (S + c) / S;
    t = lumivex::degmal(t);
    const double C = std::sqrt(a * a + b * b);
    a = C * std::cos(t * kPi / 180.0);
    b = C * std::sin(t * kPi / 180.0);
}

struct Shape {
    int w, h;
};
constexpr Shape kShapes[] = {{1, 1}, {1, 7}, {7, 1}, {37, 5}, {300, 3}};
constexpr Policy kLayouts[] = {Policy::FixedSize, Policy::PerPlane, Policy::WholeImage};

// The first colour of `got` (planes of n colours, `first` the first plane's
// place in the Lab triple) outside the formula's float precision, the scale
// taken from the whole Lab triple of `lab`.
std::string FirstOutsideLab(const std::vector<float>& got, const std::vector<float>& lab, std::size_t n, int first) {
    for (std::size_t p = 0; p * n < got.size(); ++p)
        for (std::size_t i = 0; i < n; ++i) {
            const double scale =
                std::max({16.0 + std::fabs(lab[i]), double(std::fabs(lab[n + i])), double(std::fabs(lab[2 * n + i]))});
            const float want = lab[(first + p) * n + i];
            if (!NearFormula(got[p * n + i], want, std::isfinite(scale) ? scale : 1.0))
                return "at " + std::to_string(p * n + i) + ": " + Num(got[p * n + i]) + " / " + Num(want);
        }
    return "";
}

TEST(ColorRows, LabPlanesAreThePerPixelFormulaToFloatPrecision) {
    for (Policy policy : kLayouts)
        for (const Shape s : kShapes)
            for (const int planes : {1, 3}) {
                const std::size_t n = std::size_t(s.w) * s.h;
                auto img = MakeImage(policy, s.w, s.h, planes, SpecialPlane(n * planes, 11 + planes, -50.f, 1200.f));
                for (int p = 0; p < planes; ++p) (void)img->SetLevel(p, 10.0 * p, 300.0 + 200 * p);
                const bool colour = planes == 3;
                const std::string what = std::string(PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                         std::to_string(s.h) + " planes " + std::to_string(planes);
                const auto lab = OldPlanes(*img, Want::Lab, 5000.0, false);
                const auto limited = OldPlanes(*img, Want::Lab, colour ? 255.0 : 5000.0, false);
                const auto raw = OldPlanes(*img, Want::Lab, 5000.0, true);
                EXPECT_EQ(FirstOutsideLab(Read(*img->MakeLPlane()), lab, n, 0), "") << what << " L";
                EXPECT_EQ(FirstOutsideLab(Read(*img->MakeLabPlane()), lab, n, 0), "") << what << " Lab";
                EXPECT_EQ(FirstOutsideLab(Read(*img->MakeAbPlane(0)), lab, n, 1), "") << what << " ab";
                EXPECT_EQ(FirstOutsideLab(Read(*img->MakeAbPlane(1)), limited, n, 1), "") << what << " ab limited";
                EXPECT_EQ(FirstOutsideLab(Read(*img->MakeLPlane2()), raw, n, 0), "") << what << " L2";
                EXPECT_EQ(FirstOutsideLab(Read(*img->MakeLabPlane2()), raw, n, 0), "") << what << " Lab2";
            }
}

TEST(ColorRows, LabAdjustmentAndHueAdjustmentFollowThePerPixelFormula) {
    for (Policy policy : kLayouts)
        for (const Shape s : kShapes) {
            const std::size_t n = std::size_t(s.w) * s.h;
            const std::string what =
                std::string(PolicyName(policy)) + " " + std::to_string(s.w) + "x" + std::to_string(s.h);
            // The Lab adjustment: Lab planes in, RGB on the destination's levels.
            auto lab = SpecialPlane(n, 21, 0.f, 100.f);
            const auto ab = SpecialPlane(2 * n, 22, -70.f, 70.f);
            lab.insert(lab.end(), ab.begin(), ab.end());
            auto src = MakeImage(policy, s.w, s.h, 3, lab);
            auto dst = MakeImage<CImgLabColorEnhance>(policy, s.w, s.h, 3, RandomPlane(3 * n, 23), 20.0, 900.0);
            const double ap = 1.3, am = 0.7, bp = 0.9, bm = 1.6;
            dst->Do(src.get(), ap, am, bp, bm, nullptr, 0);
            // To float precision on the 0..1 scale of the colour (white 1),
            // carried onto the destination's levels.
            const auto got = Read(*dst);
            for (std::size_t i = 0; i < n; ++i) {
                const double a = lab[n + i], b = lab[2 * n + i];
                CColor c;
                c.LabToRgb(lab[i], a >= 0.0 ? a * ap : a * am, b >= 0.0 ? b * bp : b * bm);
                const double v[3] = {c.GetR(), c.GetG(), c.GetB()};
                const double scale = std::max({1.0, std::fabs(v[0]), std::fabs(v[1]), std::fabs(v[2])});
                for (int p = 0; p < 3; ++p) {
                    const double range = dst->GetLevelRange(p);
                    const double want = float(double(float(v[p] * 255.0)) / 255.0 * range + dst->GetLevelMin(p));
                    EXPECT_TRUE(NearFormula(got[p * n + i], want, std::isfinite(scale) ? scale * range : range))
                        << what << " Lab adjustment at " << i << " plane " << p << ": " << got[p * n + i] << " / "
                        << want;
                }
            }

            // The hue adjustment without a band (to Lab and back) and with one.
            const auto rgb = SpecialPlane(3 * n, 24, -0.2f, 1.4f);
            for (const double adjust : {0.0, 25.0, -40.0}) {
                auto rsrc = MakeImage(policy, s.w, s.h, 3, rgb, 0.0, 1.0);
                auto hue = MakeImage<CImgHueAdjust>(policy, s.w, s.h, 3, RandomPlane(3 * n, 25), 0.0, 1.0);
                hue->Do(120.0, 80.0, adjust, rsrc.get(), nullptr, 0);
                std::vector<float> back(3 * n);
                for (std::size_t i = 0; i < n; ++i) {
                    CColor c;
                    c.RgbToLab(rgb[i], rgb[n + i], rgb[2 * n + i]);
                    double a = c.Geta(), b = c.Getb();
                    if (adjust != 0.0) OldShift(120.0, 80.0, adjust, a, b);
                    c.LabToRgb(c.GetL(), a, b);
                    const double v[3] = {c.GetR(), c.GetG(), c.GetB()};
                    for (int p = 0; p < 3; ++p) back[p * n + i] = float(std::clamp(v[p], 0.0, 1.0));
                }
                EXPECT_EQ(FirstDifference(Read(*hue), back), "") << what << " hue adjust " << adjust;
            }
        }
}

// --- The equalisation ---

// The serial equalisation as it was: the bins filled in raster order into
// CPixelSort lists (keys from this thread's generator), each list sorted,
// the ranks given list after list. `dst` holds the destination's values.
void OldEqualise(const std::vector<float>& src, int w, int h, int planes, bool debug, std::vector<float>& dst) {
    constexpr int kBins = 258;
    const double N = double(w) * double(h);
    for (int p = 0; p < planes; ++p) {
        const float* plane = &src[std::size_t(p) * w * h];
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (int i = 0; i < w * h; ++i) lo = std::min(lo, plane[i]), hi = std::max(hi, plane[i]);
        if (!(lo <= hi)) lo = hi = 0.0f;
        const float diff = hi - lo;
        double edges[kBins + 1];
        for (int j = 0; j <= 256; ++j) edges[j] = double(lo) + double(diff) * 0.00390625 * j;
        edges[257] = double(hi) + 1.0;
        edges[258] = std::numeric_limits<double>::infinity();
        if (!(diff > 0.0f) || !std::isfinite(diff)) continue;
        auto binOf = [&](double v) {
            if (std::isnan(v)) return -1;
            const double q = (v - lo) / diff * 256.0;
            int j = std::isnan(q) || q < 0.0 ? 0 : q >= kBins ? kBins - 1 : int(q);
            while (j > 0 && v < edges[j]) --j;
            while (j < kBins - 1 && v >= edges[j + 1]) ++j;
            return v >= edges[j] && v < edges[j + 1] ? j : -1;
        };
        std::vector<int> count(kBins, 0);
        for (int i = 0; i < w * h; ++i)
            if (binOf(plane[i]) >= 0) ++count[std::size_t(binOf(plane[i]))];
        std::vector<CPixelSort> lists(kBins);
        for (int j = 0; j < kBins; ++j) lists[std::size_t(j)].Allocate(count[std::size_t(j)]);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int j = binOf(plane[std::size_t(y) * w + x]);
                if (j >= 0) lists[std::size_t(j)].Add(x, y, plane[std::size_t(y) * w + x]);
            }
        double k = 0.0;
        for (auto& l : lists) {
            if (debug)
                l.SortByValue();
            else
                l.SortRandomTie();
            for (int i = 0; i < l.Count(); ++i, k += 1.0)
                dst[std::size_t(p) * w * h + std::size_t(l.Entries()[i].y) * w + l.Entries()[i].x] =
                    float(double(lo) + k * double(diff) / N);
        }
    }
}

// Planes that exercise the rule: heavy ties (integer counts), both zeros,
// NaN pixels, values on the bin edges, and magnitudes where the top edge
// (max + 1) falls below the 256th.
std::vector<float> EqualisationPlane(const char* kind, std::size_t n, std::uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<float> v(n);
    const std::string k = kind;
    for (std::size_t i = 0; i < n; ++i) {
        if (k == "counts") {
            v[i] = float(std::uniform_int_distribution<int>(0, 40)(rng));
        } else if (k == "zeros") {
            v[i] = i % 3 == 0 ? -0.0f : i % 3 == 1 ? 0.0f : std::uniform_real_distribution<float>(-1.f, 1.f)(rng);
        } else if (k == "nan") {
            v[i] = i % 5 == 0 ? std::numeric_limits<float>::quiet_NaN()
                              : std::uniform_real_distribution<float>(-50.f, 1000.f)(rng);
        } else if (k == "edges") {
            v[i] = float(std::uniform_int_distribution<int>(0, 256)(rng)) * (900.f / 256.f);
        } else if (k == "huge") {
            v[i] = std::uniform_real_distribution<float>(1e30f, 2e30f)(rng);
        } else if (k == "infinite") {
            v[i] = i == n / 2 ? std::numeric_limits<float>::infinity() : float(i);
        } else if (k == "constant") {
            v[i] = 7.0f;
        } else {
            v[i] = std::uniform_real_distribution<float>(0.f, 1000.f)(rng);
        }
    }
    return v;
}

// Each plane's values as pairs of the source value (-0 as 0) and the
// result, sorted: for every group of equal values, the ranks it took.
std::vector<std::pair<float, float>> RanksByValue(const std::vector<float>& src, const std::vector<float>& out,
                                                  std::size_t first, std::size_t n) {
    std::vector<std::pair<float, float>> v;
    for (std::size_t i = first; i < first + n; ++i)
        if (!std::isnan(src[i])) v.emplace_back(src[i] == 0.0f ? 0.0f : src[i], out[i]);
    std::sort(v.begin(), v.end());
    return v;
}

// Debug mode gives the serial equalisation's ranks bit for bit. The random
// order gives every group of equal values the ranks the serial one gives it
// (a pixel of a value of its own its very rank), leaves unlisted pixels as
// they were, and is the same for any number of threads and for the same
// seed of the calling thread's generator.
TEST(ColorRows, EqualisationKeepsTheSerialRanks) {
    const char* kinds[] = {"uniform", "counts", "zeros", "nan", "edges", "huge", "infinite", "constant"};
    // The last is large enough for the bands of several threads.
    const Shape shapes[] = {{1, 1}, {1, 9}, {13, 1}, {53, 29}, {300, 41}, {311, 229}};
    std::uint32_t seed = 100;
    const int savedThreads = CParallel::GetMaxThreads();
    for (Policy policy : kLayouts)
        for (const Shape s : shapes)
            for (const bool debug : {true, false}) {
                const std::size_t n = std::size_t(s.w) * s.h;
                // Three planes of different kinds in one image.
                for (std::size_t k0 = 0; k0 < std::size(kinds); k0 += 3) {
                    if (n > 65536 && k0 > 0) break;  // the bands need one set of kinds
                    std::vector<float> pixels;
                    std::string what = std::string(PolicyName(policy)) + " " + std::to_string(s.w) + "x" +
                                       std::to_string(s.h) + (debug ? " debug" : " random");
                    for (std::size_t k = k0; k < k0 + 3; ++k) {
                        const auto plane = EqualisationPlane(kinds[k % std::size(kinds)], n, ++seed);
                        pixels.insert(pixels.end(), plane.begin(), plane.end());
                        what += std::string(" ") + kinds[k % std::size(kinds)];
                    }
                    const auto init = RandomPlane(3 * n, ++seed);
                    auto src = MakeImage(policy, s.w, s.h, 3, pixels);
                    std::vector<float> runs[2];
                    for (int t = 0; t < 2; ++t) {
                        CParallel::SetMaxThreads(t == 0 ? 15 : 1);
                        auto dst = MakeImage<CImgHstEql>(policy, s.w, s.h, 3, init);
                        CPixelSort::SeedThread(seed);
                        ASSERT_EQ(dst->Do(src.get(), debug), 1);
                        runs[t] = Read(*dst);
                    }
                    CParallel::SetMaxThreads(savedThreads);
                    EXPECT_EQ(FirstDifference(runs[1], runs[0]), "") << what << ": 1 and 15 threads";
                    std::vector<float> want = init;
                    OldEqualise(pixels, s.w, s.h, 3, true, want);
                    if (debug) {
                        EXPECT_EQ(FirstDifference(runs[0], want), "") << what;
                        continue;
                    }
                    for (int p = 0; p < 3; ++p) {
                        const std::size_t first = std::size_t(p) * n;
                        EXPECT_EQ(RanksByValue(pixels, runs[0], first, n), RanksByValue(pixels, want, first, n))
                            << what << " plane " << p;
                        for (std::size_t i = first; i < first + n; ++i)
                            if (std::isnan(pixels[i])) ASSERT_EQ(runs[0][i], init[i]) << what << " unlisted " << i;
                    }
                }
            }
}

// A sky fills a few bins, which the team ranks together, split by value:
// the ranks and the order of equal values are those of one thread, which
// ranks each bin alone, whatever the thread count, for a sky of floats, of
// whole counts (long runs of ties across the pieces) and of one value with
// a few stars, in both modes.
TEST(ColorRows, EqualisationOfASkyRanksAsOneThreadDoes) {
    const int w = 330, h = 220;  // enough pixels for the team
    const std::size_t n = std::size_t(w) * h;
    std::mt19937 rng(165);
    std::normal_distribution<float> sky(1000.f, 30.f);
    std::uniform_int_distribution<int> star(0, int(n) - 1);
    std::vector<float> pixels(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        const float v = sky(rng) + 0.002f * float(i % std::size_t(w));
        pixels[i] = v;
        pixels[n + i] = std::round(v);
        pixels[2 * n + i] = 1000.f;
    }
    for (int k = 0; k < 300; ++k) {
        const std::size_t i = std::size_t(star(rng));
        const float v = std::uniform_real_distribution<float>(1500.f, 59000.f)(rng);
        for (int p = 0; p < 3; ++p) pixels[std::size_t(p) * n + i] = v;
    }
    const auto init = RandomPlane(3 * n, 166);
    const int savedThreads = CParallel::GetMaxThreads();
    for (Policy policy : kLayouts)
        for (const bool debug : {false, true}) {
            auto src = MakeImage(policy, w, h, 3, pixels);
            std::vector<float> runs[2];
            const int threads[] = {1, 15};
            for (int t = 0; t < 2; ++t) {
                CParallel::SetMaxThreads(threads[t]);
                auto dst = MakeImage<CImgHstEql>(policy, w, h, 3, init);
                CPixelSort::SeedThread(9);
                ASSERT_EQ(dst->Do(src.get(), debug), 1);
                runs[t] = Read(*dst);
            }
            CParallel::SetMaxThreads(savedThreads);
            EXPECT_EQ(FirstDifference(runs[1], runs[0]), "")
                << PolicyName(policy) << (debug ? " debug" : " random") << ", " << threads[1] << " threads";
        }
}

// Equal values take their consecutive ranks in an order drawn from the
// calling thread's generator: another seed, another order.
TEST(ColorRows, EqualisationTieOrderFollowsTheThreadsGenerator) {
    const int w = 300, h = 241;
    std::vector<float> pixels(std::size_t(w) * h);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = float(i % 7);
    auto src = MakeImage(Policy::WholeImage, w, h, 1, pixels);
    std::vector<float> out[3];
    for (int k = 0; k < 3; ++k) {
        auto dst = MakeImage<CImgHstEql>(Policy::WholeImage, w, h, 1, pixels);
        CPixelSort::SeedThread(k == 2 ? 8u : 7u);
        ASSERT_EQ(dst->Do(src.get(), false), 1);
        out[k] = Read(*dst);
    }
    EXPECT_EQ(FirstDifference(out[0], out[1]), "") << "the same seed";
    EXPECT_NE(FirstDifference(out[0], out[2]), "") << "another seed";
    // Within one value the ranks are not in raster order.
    std::vector<float> zeros;
    for (std::size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] == 0.0f) zeros.push_back(out[0][i]);
    EXPECT_FALSE(std::is_sorted(zeros.begin(), zeros.end()));
}

TEST(ColorRows, KeysStepThroughTheGeneratorsSequence) {
    CPixelSort::SeedThread(12345);
    CPixelSort list;
    list.Allocate(1000);
    for (int i = 0; i < 1000; ++i) list.Add(i, 0, 0.f);
    CPixelSort::SeedThread(12345);
    const std::int32_t first = CPixelSort::TakeKeys(999);
    // The list holds each key as a float.
    EXPECT_EQ(float(first), list.Entries()[0].key);
    for (const int i : {1, 2, 17, 500, 998})
        EXPECT_EQ(float(CPixelSort::KeyAfter(first, std::uint64_t(i))), list.Entries()[i].key) << i;
    EXPECT_EQ(float(CPixelSort::NextKey(CPixelSort::KeyAfter(first, 41))), list.Entries()[42].key);
    // The next key is the 1000th.
    CPixelSort next;
    next.Allocate(1);
    next.Add(0, 0, 0.f);
    EXPECT_EQ(next.Entries()[0].key, list.Entries()[999].key);
    // Taking none draws nothing.
    CPixelSort::SeedThread(7);
    EXPECT_EQ(CPixelSort::TakeKeys(0), 0);
    next.Allocate(1);
    next.Add(0, 0, 0.f);
    CPixelSort::SeedThread(7);
    EXPECT_EQ(float(CPixelSort::TakeKeys(1)), next.Entries()[0].key);
}

}  // namespace
