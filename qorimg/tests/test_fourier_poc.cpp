// Phase-only correlation, its peaks and the log-polar sampling of CFftd: on
// synthetic surfaces with known answers, and on star fields shifted by a
// Fourier phase ramp (FFTW in double) against the true shift and OpenCV's
// phaseCorrelate. The shift estimate of CImgFourier against its steps done
// one by one through the public pieces, bit for bit, and against a numpy
// model of its peak rule.
#include "ChildProcess.h"
#include "ZylTestSupport.h"
#include "qorimg/Fftd.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ImgFourier.h"

#include <fftw3.h>
#include <gtest/gtest.h>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <complex>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

using cd = std::complex<double>;

std::vector<double> StarField(int W, int H, unsigned seed, int stars = 40) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> px(W * 0.2, W * 0.8), py(H * 0.2, H * 0.8), amp(0.2, 1.0);
    std::vector<double> img(std::size_t(W) * std::size_t(H), 0.01);
    for (int s = 0; s < stars; ++s) {
        const double cx = px(rng), cy = py(rng), a = amp(rng), sg = 1.6;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const double d2 = (x - cx) * (x - cx) + (y - cy) * (y - cy);
                img[std::size_t(y) * W + x] += a * std::exp(-d2 / (2 * sg * sg));
            }
    }
    return img;
}

// The content moved by (sx, sy) pixels (right and down), by a phase ramp.
std::vector<double> Shifted(const std::vector<double>& img, int W, int H, double sx, double sy) {
    std::vector<cd> buf(img.begin(), img.end());
    auto* p = reinterpret_cast<fftw_complex*>(buf.data());
    fftw_plan fwd = fftw_plan_dft_2d(H, W, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan bwd = fftw_plan_dft_2d(H, W, p, p, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(fwd);
    for (int y = 0; y < H; ++y) {
        const double ky = y <= H / 2 ? y : y - H;
        for (int x = 0; x < W; ++x) {
            const double kx = x <= W / 2 ? x : x - W;
            buf[std::size_t(y) * W + x] *= std::polar(1.0, -2 * M_PI * (kx * sx / W + ky * sy / H));
        }
    }
    fftw_execute(bwd);
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(bwd);
    std::vector<double> out(img.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = buf[i].real() / double(W * H);
    return out;
}

void Put(dcomplex* plane, const std::vector<double>& img) {
    for (std::size_t i = 0; i < img.size(); ++i) plane[i] = dcomplex{float(img[i]), 0.0f};
}

// Window, forward, correlate, inverse, swap: the surface in A.
void Correlate(CFftd& f) {
    f.Windowing(0);
    f.Windowing(1);
    ASSERT_EQ(f.Do(0, 0), 0);
    ASSERT_EQ(f.Do(0, 1), 0);
    f.CalcPOC();
    ASSERT_EQ(f.Do(1, 0), 0);
    f.Swap(0);
}

}  // namespace

TEST(FourierPoc, IdenticalArraysPeakAtZeroDisplacement) {
    const int W = 64, H = 32;
    const auto img = StarField(W, H, 3, 10);
    CFftd f;
    ASSERT_EQ(f.Create(W, H), 1);
    Put(f.GetImageAdrA(), img);
    Put(f.GetImageAdrB(), img);
    ASSERT_EQ(f.Do(0, 0), 0);
    ASSERT_EQ(f.Do(0, 1), 0);
    f.CalcPOC();
    for (int i = 0; i < W * H; ++i) {
        EXPECT_NEAR(f.GetImageAdrA()[i].re, 1.0, 1e-5);
        EXPECT_NEAR(f.GetImageAdrA()[i].im, 0.0, 1e-5);
    }
    ASSERT_EQ(f.Do(1, 0), 0);
    f.Swap(0);
    double x = 9, y = 9, peak = 0;
    f.PeakOfPOC(nullptr, nullptr, x, y, peak);
    EXPECT_NEAR(x, 0.0, 1e-6);
    EXPECT_NEAR(y, 0.0, 1e-6);
    EXPECT_NEAR(peak, 1.0, 1e-5);
}

TEST(FourierPoc, PeakSearchRefinementSeedsAndEmptySurfaces) {
    const int W = 32, H = 16;
    CFftd f;
    ASSERT_EQ(f.Create(W, H), 1);
    dcomplex* a = f.GetImageAdrA();
    a[(H / 2 - 2) * W + W / 2 + 3].re = 1.0f;  // an isolated integer peak: exact
    double x = 0, y = 0, peak = 0;
    f.PeakOfPOC(nullptr, nullptr, x, y, peak);
    EXPECT_NEAR(x, 3.0, 1e-9);
    EXPECT_NEAR(y, -2.0, 1e-9);
    EXPECT_EQ(peak, 1.0);

    // A seed reports the value at its place even when it is not the largest.
    a[5 * W + 7].re = 0.25f;
    const int col = 7, row = 5;
    f.PeakOfPOC(&col, &row, x, y, peak);
    EXPECT_EQ(peak, 0.25);

    // Ties keep the first in row-major order.
    f.Init();
    a[2 * W + 20].re = 0.5f;
    a[9 * W + 4].re = 0.5f;
    f.PeakOfPOC(nullptr, nullptr, x, y, peak);
    EXPECT_NEAR(y, 2 - H / 2, 0.5);

    // Nothing above 0: no position, zero results, no refinement.
    f.Init();
    for (int i = 0; i < W * H; ++i) a[i].re = -1.0f;
    x = y = peak = 7;
    f.PeakOfPOC(nullptr, nullptr, x, y, peak);
    EXPECT_EQ(x, 0.0);
    EXPECT_EQ(y, 0.0);
    EXPECT_EQ(peak, 0.0);
    x = 7;
    f.PeakOfPOC1D(3, x);
    EXPECT_EQ(x, 0.0);

    // The band of rows needs more than 40 of them.
    x = 7;
    f.PeakOfPOC1D(x);
    EXPECT_EQ(x, 7.0);
}

TEST(FourierPoc, RowCorrelationKeepsHalfTheBand) {
    CFftd f;
    ASSERT_EQ(f.Create(8, 2), 1);
    for (int i = 0; i < 16; ++i) {
        f.GetImageAdrA()[i] = dcomplex{1.0f + i, 0.5f};
        f.GetImageAdrB()[i] = dcomplex{2.0f, -1.0f + i};
    }
    f.CalcPOC1D();
    for (int i = 0; i < 16; ++i) {
        const int x = i % 8;
        const dcomplex a = f.GetImageAdrA()[i];
        const double mag = std::hypot(a.re, a.im);
        if (x < 2 || x >= 6)
            EXPECT_NEAR(mag, 1.0, 1e-6) << i;
        else
            EXPECT_EQ(mag, 0.0) << i;
    }
}

TEST(FourierPoc, RowPeaksOfAShiftedBandFindTheShift) {
    // Rows of one signal moved by 4.3 samples: the band mean's peak.
    const int W = 128, H = 64;
    std::vector<double> row(W), moved;
    std::mt19937 rng(11);
    std::normal_distribution<double> d(0.0, 1.0);
    for (auto& v : row) v = d(rng);
    CFftd f;
    ASSERT_EQ(f.Create(W, H), 1);
    moved = Shifted(row, W, 1, 4.3, 0.0);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            f.GetImageAdrA()[y * W + x] = dcomplex{float(row[x]), 0.0f};
            f.GetImageAdrB()[y * W + x] = dcomplex{float(moved[x]), 0.0f};
        }
    ASSERT_EQ(f.Do1D(0, 0), 0);
    ASSERT_EQ(f.Do1D(0, 1), 0);
    f.CalcPOC1D();
    ASSERT_EQ(f.Do1D(1, 0), 0);
    f.SwapX(0);
    double x = 0;
    f.PeakOfPOC1D(x);
    EXPECT_NEAR(x, 4.3, 0.05);
}

TEST(FourierPoc, ShiftsOfStarFieldsMatchTruthAndOpenCv) {
    struct Row {
        int W, H;
        double sx, sy;
    };
    for (const Row r :
         {Row{128, 128, 5.3, -7.6}, Row{256, 128, -12.25, 3.5}, Row{128, 128, 0.0, 0.0}, Row{64, 64, 2.8, 1.1}}) {
        SCOPED_TRACE(std::to_string(r.W) + "x" + std::to_string(r.H) + " " + std::to_string(r.sx) + "," +
                     std::to_string(r.sy));
        const auto img = StarField(r.W, r.H, unsigned(r.W + r.H));
        const auto moved = Shifted(img, r.W, r.H, r.sx, r.sy);
        CFftd f;
        ASSERT_EQ(f.Create(r.W, r.H), 1);
        Put(f.GetImageAdrA(), img);
        Put(f.GetImageAdrB(), moved);
        Correlate(f);
        // The raw surface is not band-limited, so its refinement is coarse;
        // the estimates blur it (Gaussian, sigma 1) before the refinement.
        double x = 0, y = 0, peak = 0;
        f.PeakOfPOC(nullptr, nullptr, x, y, peak);
        EXPECT_NEAR(x, r.sx, 0.4);
        EXPECT_NEAR(y, r.sy, 0.4);
        cv::Mat surface(r.H, r.W, CV_32F), blurred;
        for (int i = 0; i < r.W * r.H; ++i) surface.ptr<float>()[i] = f.GetImageAdrA()[i].re;
        cv::GaussianBlur(surface, blurred, cv::Size(0, 0), 1.0, 1.0, cv::BORDER_REFLECT);
        for (int i = 0; i < r.W * r.H; ++i) f.GetImageAdrA()[i] = dcomplex{blurred.ptr<float>()[i], 0.0f};
        f.PeakOfPOC(nullptr, nullptr, x, y, peak);
        EXPECT_NEAR(x, r.sx, 0.15);
        EXPECT_NEAR(y, r.sy, 0.15);
        EXPECT_GT(peak, 0.02);

        cv::Mat a(r.H, r.W, CV_64F), b(r.H, r.W, CV_64F), win;
        std::copy(img.begin(), img.end(), a.ptr<double>());
        std::copy(moved.begin(), moved.end(), b.ptr<double>());
        cv::createHanningWindow(win, a.size(), CV_64F);
        const cv::Point2d cvShift = cv::phaseCorrelate(a, b, win);
        // OpenCV's 5 x 5 centroid is biased towards the integer peak.
        EXPECT_NEAR(x, cvShift.x, 0.4);
        EXPECT_NEAR(y, cvShift.y, 0.4);
    }
}

TEST(FourierPoc, LogPolarSamplesFollowRadiusAndAngle) {
    // A plane linear in x (bilinear sampling reproduces it exactly): output
    // (x, y) holds 1000 + R cos(theta) with R = exp(rho0 + y drho) and theta
    // = x pi / W for 0 .. 180 degrees.
    const int W = 256, H = 128;
    CFftd f;
    ASSERT_EQ(f.Create(W, H), 1);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            f.GetImageAdrA()[y * W + x] = dcomplex{float(1000.0 + x - W / 2.0), 3.0f};
            f.GetImageAdrB()[y * W + x] = f.GetImageAdrA()[y * W + x];
        }
    ASSERT_EQ(f.ToLogPolar(0, 1, 0, 180, 0, 0), 1);
    const double rho1 = std::log(63.5);  // the inscribed radius of 256 x 128
    for (int y = 0; y < H; y += 9)
        for (int x = 0; x < W; x += 37) {
            const double R = std::exp(y * (rho1 / H)), th = x * M_PI / W;
            EXPECT_NEAR(f.GetImageAdrA()[y * W + x].re, 1000.0 + R * std::cos(th), 2e-3) << x << "," << y;
            EXPECT_EQ(f.GetImageAdrA()[y * W + x].im, 0.0f);
        }
    // The log tone first: ln(1 + v) of every value (its floor is positive).
    ASSERT_EQ(f.ToLogPolar(0, 1, 0, 180, 1, 1), 1);
    const double R = std::exp(40 * rho1 / H), th = 10 * M_PI / W;
    EXPECT_NEAR(f.GetImageAdrB()[40 * W + 10].re, std::log(1.0 + 1000.0 + R * std::cos(th)), 1e-4);
    EXPECT_EQ(f.ToLogPolar(0, 1, 0, 180, 0, 3), 0);
}

namespace {

// The normalised cross-power product element by element, as written in the
// rule, for the planes' vector path to be held against.
dcomplex CrossPower(const dcomplex& a, const dcomplex& b) {
    const float re = a.re * b.re + a.im * b.im;
    const float im = a.re * b.im - a.im * b.re;
    const float mag = std::sqrt(re * re + im * im);
    return mag > 0.0f ? dcomplex{re / mag, im / mag} : dcomplex{re, im};
}

bool SameBits(const dcomplex& a, const dcomplex& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

}  // namespace

TEST(FourierPoc, CrossPowerIsTheScalarRuleBitForBit) {
    // Every row length the vector path splits differently, zeros (left as
    // they are), signed zeros, tiny and huge parts and a not-a-number.
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> d(-1e3f, 1e3f);
    for (const int W : {1, 2, 4, 8, 16, 64}) {
        const int H = 3;
        CFftd f;
        ASSERT_EQ(f.Create(W, H), 1);
        // The planes are W x 4 (powers of two), and so is a spectrum held
        // elsewhere: the calls read all of it.
        ASSERT_EQ(f.GetHeight(), 4);
        std::vector<dcomplex> a(std::size_t(f.GetWidth()) * std::size_t(f.GetHeight())), b(a.size());
        for (std::size_t i = 0; i < a.size(); ++i) {
            a[i] = {d(rng), d(rng)};
            b[i] = {d(rng), d(rng)};
        }
        const dcomplex specials[][2] = {{{0.0f, 0.0f}, {1.0f, 2.0f}},
                                        {{-0.0f, 0.0f}, {0.0f, -0.0f}},
                                        {{1e-30f, -1e-30f}, {1e-20f, 3e-25f}},
                                        {{1e30f, 2e30f}, {-3e8f, 1e9f}},
                                        {{NAN, 1.0f}, {1.0f, 1.0f}}};
        for (std::size_t k = 0; k < std::size(specials) && k < a.size(); ++k) {
            a[k * 7 % a.size()] = specials[k][0];
            b[k * 7 % a.size()] = specials[k][1];
        }
        std::copy(a.begin(), a.end(), f.GetImageAdrA());
        std::copy(b.begin(), b.end(), f.GetImageAdrB());
        f.CalcPOC();
        CFftd g;
        ASSERT_EQ(g.Create(W, H), 1);
        std::copy(b.begin(), b.end(), g.GetImageAdrB());
        g.CalcPOCFrom(a.data());
        CFftd r;
        ASSERT_EQ(r.Create(W, H), 1);
        std::copy(a.begin(), a.end(), r.GetImageAdrA());
        r.CalcPOC(b.data());
        for (std::size_t i = 0; i < a.size(); ++i) {
            const dcomplex want = CrossPower(a[i], b[i]);
            EXPECT_TRUE(SameBits(f.GetImageAdrA()[i], want)) << W << " " << i;
            EXPECT_TRUE(SameBits(g.GetImageAdrA()[i], want)) << W << " " << i;
            EXPECT_TRUE(SameBits(r.GetImageAdrA()[i], want)) << W << " " << i;
        }
    }
}

namespace {

struct Estimate {
    double dx = 0, dy = 0, peak = 0;
    std::vector<float> surface;
};

// The member form's steps one at a time through the public pieces: both
// planes zeroed and filled by the transfer, windowed, transformed, the
// cross-power product element by element, the inverse, the swap, the
// surface blurred in an image of the first image's shape and written back
// whole, then the peak (seeded by the first largest value of the blurred
// surface when no blur radius is given).
Estimate StepByStep(const CZylImage& first, const CZylImage& second, double sigma, const CRect* rect) {
    Estimate e;
    int w = first.GetWidth(), h = first.GetHeight();
    if (rect) {
        int l = 0, t = 0, r = 0, b = 0;
        first.NormalizeRect(rect, l, t, r, b);
        w = CFftd::GetFloorPowerOf2(r - l);
        h = CFftd::GetFloorPowerOf2(b - t);
    }
    CFftd f;
    EXPECT_EQ(f.Create(w, h), 1);
    const int W = f.GetWidth(), H = f.GetHeight();
    CImgFourier::PutImage(nullptr, &first, nullptr, 0, f.GetImageAdrA(), rect, W, H);
    CImgFourier::PutImage(nullptr, &second, nullptr, 0, f.GetImageAdrB(), rect, W, H);
    f.Windowing(0);
    f.Windowing(1);
    EXPECT_EQ(f.Do(0, 0), 0);
    EXPECT_EQ(f.Do(0, 1), 0);
    for (int i = 0; i < W * H; ++i) f.GetImageAdrA()[i] = CrossPower(f.GetImageAdrA()[i], f.GetImageAdrB()[i]);
    EXPECT_EQ(f.Do(1, 0), 0);
    f.Swap(0);
    CZylImage surface;
    EXPECT_TRUE(surface.Create(first));
    CImgFourier::GetImage(nullptr, &surface, nullptr, 0, f.GetImageAdrA(), W, H);
    CImgFilterBlur blurred;
    EXPECT_TRUE(blurred.Create(surface));
    EXPECT_EQ(blurred.GaussianFilter(sigma > 0 ? sigma : 1.0, 0, 0.0, 0.0, 0, 255.0, 0.0, &surface, nullptr, 0), 1);
    CImgFourier::PutImage(nullptr, &blurred, nullptr, 0, f.GetImageAdrA(), nullptr, W, H);
    if (sigma > 0) {
        f.PeakOfPOC(nullptr, nullptr, e.dx, e.dy, e.peak, sigma);
    } else {
        int col = 0, row = 0;
        float best = blurred.GetPixelGrayRaw(0, 0, 0);
        for (int y = 0; y < std::min(h, blurred.GetHeight()); ++y)
            for (int x = 0; x < std::min(w, blurred.GetWidth()); ++x)
                if (blurred.GetPixelGrayRaw(x, y, 0) > best) best = blurred.GetPixelGrayRaw(x, y, 0), col = x, row = y;
        f.PeakOfPOC(&col, &row, e.dx, e.dy, e.peak, 1.0);
    }
    e.surface = CImgFourier::GetReal(f.GetImageAdrA(), W, H);
    return e;
}

std::unique_ptr<CImgFourier> FourierImage(const std::shared_ptr<CVmManager>& m, const std::vector<double>& v, int W,
                                          int H) {
    auto im = std::make_unique<CImgFourier>();
    CZylImage shape(m, DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
    *static_cast<CZylImage*>(im.get()) = shape;
    zyltest::Write(*im, std::vector<float>(v.begin(), v.end()));
    (void)im->SetLevel(0, 0.0, 2.0);
    return im;
}

}  // namespace

TEST(FourierPoc, ShiftEstimatesAreTheirStepsBitForBit) {
    // Planes held whole and in line blocks; square, oblong and uncovered
    // transforms; a rectangle; the seeded and the searched peak.
    const auto whole = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);
    const auto lines = zyltest::MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 64);
    struct Case {
        int W, H;
        double sx, sy, sigma;
        bool rect, blocks;
    } cases[] = {
        {128, 128, 5.3, -7.6, 0.0, false, false}, {256, 128, -12.25, 3.5, 0.0, false, false},
        {128, 128, 2.8, 1.1, 1.5, false, false},  {200, 150, 4.4, -2.2, 0.0, false, false},
        {200, 150, -3.7, 6.1, 2.0, false, false}, {200, 150, 1.6, 2.9, 0.0, true, false},
        {128, 64, 3.3, -1.4, 0.0, false, true},   {100, 70, -2.5, 1.5, 1.2, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.W) + "x" + std::to_string(c.H) + " sigma " + std::to_string(c.sigma) +
                     (c.rect ? " rect" : "") + (c.blocks ? " blocks" : ""));
        const auto img = StarField(c.W, c.H, unsigned(c.W * 3 + c.H), 30);
        const auto& m = c.blocks ? lines : whole;
        auto first = FourierImage(m, img, c.W, c.H);
        auto second = FourierImage(m, Shifted(img, c.W, c.H, c.sx, c.sy), c.W, c.H);
        const CRect area{10, 5, 190, 140};
        const CRect* rect = c.rect ? &area : nullptr;
        const Estimate want = StepByStep(*first, *second, c.sigma, rect);
        const int W = CFftd::GetCeilPowerOf2(c.rect ? 128 : c.W), H = CFftd::GetCeilPowerOf2(c.rect ? 128 : c.H);
        CZylImage surface(whole, DataTypeReal32, W, H, 1, 1.0, 0.0, 1);
        double dx = 0, dy = 0, peak = 0;
        int w = 0, h = 0;
        for (int run = 0; run < 2; ++run) {  // the second on reused memory
            ASSERT_EQ(first->CalcShiftByPOC(second.get(), &surface, c.sigma, rect, dx, dy, peak, w, h, 0, nullptr), 1);
            EXPECT_EQ(dx, want.dx);
            EXPECT_EQ(dy, want.dy);
            EXPECT_EQ(peak, want.peak);
            EXPECT_EQ(zyltest::Bits(zyltest::Read(surface)), zyltest::Bits(want.surface));
        }
        // The static form takes the same steps away from zero displacement,
        // with a fresh cache and with the cache it made. (An image far
        // short of its transform correlates most at zero displacement, its
        // edge against the zeros beyond, which the static form replaces.)
        if (c.W < 128 && c.H < 128) continue;
        std::unique_ptr<CFftdCache> cache;
        for (int run = 0; run < 2; ++run) {
            ASSERT_EQ(
                CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, c.sigma, rect, dx, dy, peak, w, h, 0), 1);
            EXPECT_EQ(dx, want.dx) << run;
            EXPECT_EQ(dy, want.dy) << run;
            EXPECT_EQ(peak, want.peak) << run;
        }
    }
}

TEST(FourierPoc, ShiftEstimatesFollowTheNumpyModelOfTheirPeakRule) {
    // The rule's result on the planes the model writes: the blurred surface's
    // peak fitted by the shape the blur leaves of a full-band peak.
    struct Size {
        int W, H;
    };
    const char* shifts[] = {"12.3:-7.6", "0.25:0.4", "3.1:2.75", "-5.65:0.35", "20.9:-1.15"};
    const auto manager = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);
    for (const Size size : {Size{256, 128}, Size{128, 128}}) {
        const auto dir = lumivex::test::MakeTempDir("poc-model");
        std::vector<std::string> argv = {LUMIVEX_PYTHON, LUMIVEX_POC_MODEL, dir.string(), std::to_string(size.W),
                                         std::to_string(size.H)};
        argv.insert(argv.end(), std::begin(shifts), std::end(shifts));
        const auto r = lumivex::test::RunChild(argv);
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::istringstream lines(r.out);
        lines.imbue(std::locale::classic());
        int k = 0;
        double mx = 0, my = 0;
        int count = 0;
        while (lines >> k >> mx >> my) {
            SCOPED_TRACE(std::to_string(size.W) + "x" + std::to_string(size.H) + " " + shifts[k]);
            ++count;
            auto plane = [&](const char* name) {
                std::vector<float> v(std::size_t(size.W) * size.H);
                std::ifstream(dir / (std::string(name) + std::to_string(k) + ".raw"), std::ios::binary)
                    .read(reinterpret_cast<char*>(v.data()), std::streamsize(v.size() * sizeof(float)));
                return FourierImage(manager, std::vector<double>(v.begin(), v.end()), size.W, size.H);
            };
            auto first = plane("first_"), second = plane("second_");
            double dx = 0, dy = 0, peak = 0;
            int w = 0, h = 0;
            ASSERT_EQ(first->CalcShiftByPOC(second.get(), nullptr, 0.0, nullptr, dx, dy, peak, w, h, 0, nullptr), 1);
            EXPECT_NEAR(dx, mx, 1e-3);
            EXPECT_NEAR(dy, my, 1e-3);
            // Away from zero displacement the static form agrees.
            std::unique_ptr<CFftdCache> cache;
            ASSERT_EQ(
                CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0), 1);
            if (std::abs(mx) > 0.5 || std::abs(my) > 0.5) {
                EXPECT_NEAR(dx, mx, 1e-3);
                EXPECT_NEAR(dy, my, 1e-3);
            }
        }
        EXPECT_EQ(count, int(std::size(shifts)));
    }
}

namespace {

// Smooth noise: white noise under a Gaussian of sigma 1.5 (a product of
// the spectrum, so the field wraps round), on a level of 100.
std::vector<double> NoiseField(int W, int H, unsigned seed) {
    std::mt19937 rng(seed);
    std::normal_distribution<double> d(0.0, 1.0);
    std::vector<cd> buf(std::size_t(W) * std::size_t(H));
    for (auto& v : buf) v = d(rng);
    auto* p = reinterpret_cast<fftw_complex*>(buf.data());
    fftw_plan fwd = fftw_plan_dft_2d(H, W, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan bwd = fftw_plan_dft_2d(H, W, p, p, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(fwd);
    const double s = 1.5;
    for (int y = 0; y < H; ++y) {
        const double ky = (y <= H / 2 ? y : y - H) / double(H);
        for (int x = 0; x < W; ++x) {
            const double kx = (x <= W / 2 ? x : x - W) / double(W);
            buf[std::size_t(y) * W + x] *= std::exp(-2 * M_PI * M_PI * s * s * (kx * kx + ky * ky));
        }
    }
    fftw_execute(bwd);
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(bwd);
    std::vector<double> out(buf.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = 100.0 + 40.0 * buf[i].real() / double(W * H);
    return out;
}

}  // namespace

TEST(FourierPoc, ShiftEstimatesFindTheTrueShiftAtEveryFraction) {
    // Whole, quarter, half and three-quarter pixels on both axes, on smooth
    // noise and on stars: the peak of the blurred surface lies where the
    // content moved, within 0.02 px, in the member and the static form and
    // with the blur given as a radius. (The window draws an estimate
    // towards zero displacement by about 0.2 % of the shift, which these
    // small shifts keep below 0.01 px.)
    const int W = 256, H = 256;
    const auto manager = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);
    const double fractions[] = {0.0, 0.25, 0.5, 0.75};
    for (const bool stars : {false, true}) {
        const auto img = stars ? StarField(W, H, 41) : NoiseField(W, H, 42);
        auto first = FourierImage(manager, img, W, H);
        if (!stars) (void)first->SetLevel(0, 0.0, 200.0);
        double worst = 0.0;
        for (const double fx : fractions)
            for (const double fy : fractions) {
                const double sx = 2.0 + fx, sy = -1.0 - fy;
                SCOPED_TRACE(std::string(stars ? "stars " : "noise ") + std::to_string(sx) + "," + std::to_string(sy));
                auto second = FourierImage(manager, Shifted(img, W, H, sx, sy), W, H);
                if (!stars) (void)second->SetLevel(0, 0.0, 200.0);
                double dx = 0, dy = 0, peak = 0;
                int w = 0, h = 0;
                for (const double sigma : {0.0, 1.0}) {
                    ASSERT_EQ(
                        first->CalcShiftByPOC(second.get(), nullptr, sigma, nullptr, dx, dy, peak, w, h, 0, nullptr),
                        1);
                    EXPECT_NEAR(dx, sx, 0.02) << sigma;
                    EXPECT_NEAR(dy, sy, 0.02) << sigma;
                    worst = std::max({worst, std::abs(dx - sx), std::abs(dy - sy)});
                }
                std::unique_ptr<CFftdCache> cache;
                ASSERT_EQ(
                    CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0),
                    1);
                EXPECT_NEAR(dx, sx, 0.02);
                EXPECT_NEAR(dy, sy, 0.02);
            }
        RecordProperty(stars ? "worst_stars" : "worst_noise", std::to_string(worst));
    }
}
