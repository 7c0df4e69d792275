// The Wiener deconvolution against a model of the filter written with
// FFTW in double (mirrored padding, the 0 .. 255 level scale, the unitary
// scaling of the serial transform), its history and refused arguments, and
// the radial window. gamma 0 (the plain inverse filter) runs with a narrow
// PSF, whose spectrum stays far above single-precision noise.
#include "ProgressCountSink.h"
#include "ZylTestSupport.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgWiener.h"

#include <fftw3.h>
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <vector>

namespace {

using cd = std::complex<double>;

// Transforms v in place and hands it back, so the argument is taken by value. FFTW wants the slow
// dimension first, hence H before W for row-major data. FFTW_ESTIMATE matters because v is already
// filled: a measuring plan would overwrite it.
std::vector<cd> Fft(std::vector<cd> v, int W, int H, int sign) {
    auto* p = reinterpret_cast<fftw_complex*>(v.data());
    fftw_plan plan = fftw_plan_dft_2d(H, W, p, p, sign, FFTW_ESTIMATE);
    fftw_execute(plan);
    fftw_destroy_plan(plan);
    // The same factor is applied in both directions, so a forward and a backward transform
    // together give the input back.
    const double s = 1.0 / std::sqrt(double(W) * H);
    for (auto& z : v) z *= s;
    return v;
}

// Smallest power of two that is not below n: 60 gives 64, 30 gives 32, and 64 stays 64.
int Pow2(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

// The filter as described: levels black .. white, area w x h.
std::vector<double> Model(const std::vector<float>& area, int w, int h, double black, double white, double radius,
                          double gamma) {
    const int W = Pow2(w), H = Pow2(h);
    // The edge sample is repeated: with n = 60, index 60 reads 59 and index 63 reads 56. This
    // holds for i < 2n, which Pow2 guarantees.
    auto mirror = [](int i, int n) { return i < n ? i : 2 * n - 1 - i; };
    std::vector<cd> g(std::size_t(W) * H), psf(std::size_t(W) * H);
    // With this s the exponent below becomes -(dx² + dy²) / radius², so the PSF falls to 1/e at a
    // distance of radius.
    const double s = radius / 1.414213562;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            g[std::size_t(y) * W + x] =
                (area[std::size_t(mirror(y, h)) * w + mirror(x, w)] - black) / (white - black) * 255.0;
            // The PSF's centre sits at index (0, 0) and its left and upper halves wrap around:
            // with W = 64, x = 63 stands for -1. A centre elsewhere would shift the restored
            // image.
            const int dx = x > W / 2 ? x - W : x, dy = y > H / 2 ? y - H : y;
            psf[std::size_t(y) * W + x] = std::exp(-(dx * dx + dy * dy) * 0.5 / (s * s)) * 1000 * 0.5 / 3.14159;
        }
    const auto G = Fft(g, W, H, FFTW_FORWARD), P = Fft(psf, W, H, FFTW_FORWARD);
    // hmax is the peak of the PSF's power spectrum, so gamma is a fraction of that peak and not an
    // absolute amount.
    double hmax = 0;
    for (const cd& z : P) hmax = std::max(hmax, std::norm(z));
    std::vector<cd> r(G.size());
    for (std::size_t i = 0; i < r.size(); ++i) {
        const double den = std::norm(P[i]) + gamma * hmax;
        // A zero denominator would turn the whole inverse transform into NaN, so such a frequency
        // is dropped. With gamma 0 the quotient is simply G / P.
        r[i] = den == 0 ? cd(0) : G[i] * std::conj(P[i]) / den;
    }
    // The unitary scaling cancels in G / P but not here: for 64 x 64 the result is 64 times that
    // of an inverse divided by W * H. The PSF's constant factor stays in the gain too, so both
    // have to match the implementation.
    const auto out = Fft(r, W, H, FFTW_BACKWARD);
    std::vector<double> res(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            res[std::size_t(y) * w + x] = out[std::size_t(y) * W + x].real() / 255.0 * (white - black) + black;
    return res;
}

class FourierWiener : public ::testing::Test {
protected:
    std::shared_ptr<CVmManager> manager = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);

    std::unique_ptr<CImgWiener> Image(const std::vector<float>& v, int W, int H, int planes) {
        auto im = std::make_unique<CImgWiener>();
        // The cast selects the base class assignment, which gives the default-constructed filter
        // object its size, type and planes. The samples can be written only after that.
        CZylImage shape(manager, DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
        *static_cast<CZylImage*>(im.get()) = shape;
        zyltest::Write(*im, v);
        return im;
    }
};

}  // namespace

TEST_F(FourierWiener, MatchesTheModelWithMirroredPaddingAndRecords) {
    const int W = 60, H = 40, P = 2;
    const auto v = zyltest::RandomPlane(std::size_t(W * H * P), 3, 0.0f, 1000.0f);
    struct Row {
        double radius, gamma;
    };
    for (const Row r : {Row{1.5, 0.01}, Row{0.7, 0.0}, Row{0.8, 0.3}}) {
        SCOPED_TRACE(std::to_string(r.radius) + " " + std::to_string(r.gamma));
        auto im = Image(v, W, H, P);
        ASSERT_TRUE(im->SetLevel(0, 0.0, 1000.0));
        // Plane 1 has samples outside its levels: 0 maps to -51 and 1000 to 459 on the 0 .. 255
        // scale. The model does not clamp them, so agreement requires the same of Do.
        ASSERT_TRUE(im->SetLevel(1, 100.0, 600.0));
        ASSERT_EQ(im->Do(r.radius, r.gamma, nullptr, 0), 1);
        const auto got = zyltest::Read(*im);
        for (int p = 0; p < P; ++p) {
            const std::vector<float> plane(v.begin() + std::ptrdiff_t(p) * W * H,
                                           v.begin() + std::ptrdiff_t(p + 1) * W * H);
            const auto want = Model(plane, W, H, p ? 100.0 : 0.0, p ? 600.0 : 1000.0, r.radius, r.gamma);
            double worst = 0, scale = 0;
            for (int i = 0; i < W * H; ++i) {
                worst = std::max(worst, std::fabs(got[std::size_t(p) * W * H + i] - want[i]));
                scale = std::max(scale, std::fabs(want[i]));
            }
            // The bound is relative to the largest model value, because the filter's gain changes
            // with radius, gamma and the padded size.
            EXPECT_LT(worst, 2e-3 * scale) << "plane " << p;
        }
        const auto node = im->HistoryNode();
        ASSERT_TRUE(node);
        EXPECT_EQ(node->name(), "deconvolution_wiener");
        lumivex::ImageParameters want;
        want.set("radius", r.radius);
        want.set("gamma", r.gamma);
        EXPECT_EQ(node->params(), want);
    }
}

TEST_F(FourierWiener, PartialRectangleAndRefusedArguments) {
    const int W = 64, H = 48;
    const auto v = zyltest::RandomPlane(std::size_t(W * H), 8, 0.0f, 1000.0f);
    auto im = Image(v, W, H, 1);
    ASSERT_TRUE(im->SetLevel(0, 0.0, 1000.0));
    // Right and bottom are exclusive, so the area is 30 x 24 and pads to 32 x 32.
    const CRect rect{10, 6, 40, 30};
    auto ctx = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
    ASSERT_EQ(im->Do(1.2, 0.05, &ctx, 0), 1);
    std::vector<float> area(30 * 24);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 30; ++x) area[std::size_t(y) * 30 + x] = v[std::size_t(y + 6) * W + x + 10];
    // The model sees only the cut-out area, so its mirroring starts at the rectangle's edge;
    // padding with the image's real neighbours would not match.
    const auto want = Model(area, 30, 24, 0.0, 1000.0, 1.2, 0.05);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float got = im->GetPixelGrayRaw(x, y, 0);
            if (x >= 10 && x < 40 && y >= 6 && y < 30)
                ASSERT_NEAR(got, want[std::size_t(y - 6) * 30 + x - 10], 2.0) << x << "," << y;
            else
                ASSERT_EQ(got, v[std::size_t(y) * W + x]) << x << "," << y;
        }

    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Bad {
        double radius, gamma;
    };
    for (const Bad b : {Bad{0.0, 0.1}, Bad{-1.0, 0.1}, Bad{1.0, -0.5}, Bad{nan, 0.1}, Bad{1.0, nan},
                        Bad{std::numeric_limits<double>::infinity(), 0.1}}) {
        auto fresh = Image(v, W, H, 1);
        // A refusal must leave the history node as well as the samples unchanged. NaN needs its
        // own rows because it compares false, so a check such as radius <= 0 alone would accept
        // it.
        const auto before = fresh->HistoryNode();
        EXPECT_EQ(fresh->Do(b.radius, b.gamma, nullptr, 0), 0) << b.radius << " " << b.gamma;
        EXPECT_EQ(fresh->HistoryNode(), before);
        EXPECT_EQ(zyltest::Read(*fresh), v);
    }
    // Coinciding white and black points: the plane stays as it is.
    auto flat = Image(v, W, H, 1);
    // The three level fields are set together to keep the range equal to max - min. The model's
    // formula would divide by zero here, yet Do reports success.
    flat->LevelMinRef()[0] = 5.0;
    flat->LevelMaxRef()[0] = 5.0;
    flat->LevelRangeRef()[0] = 0.0;
    ASSERT_EQ(flat->Do(1.0, 0.1, nullptr, 0), 1);
    EXPECT_EQ(zyltest::Read(*flat), v);
}

TEST_F(FourierWiener, WindowingWeightsAndRefusals) {
    const int N = 200;
    const std::vector<float> ones(std::size_t(N) * N, 8.0f);
    auto src = Image(ones, N, N, 1);
    CImgWindowing dst;
    *static_cast<CZylImage*>(&dst) = CZylImage(manager, DataTypeReal32, N, N, 1, 1.0, 0.0, 1);
    ASSERT_EQ(dst.Do(0, 100.0, src.get(), 0), 1);
    EXPECT_EQ(dst.GetPixelGrayRaw(100, 100, 0), 8.0f);
    // Halfway out along a 100 pixel radius from the centre (100, 100) the weight is one half, 8 to
    // 4; at the radius and beyond it is exactly 0.
    EXPECT_NEAR(dst.GetPixelGrayRaw(150, 100, 0), 4.0f, 1e-5);
    EXPECT_NEAR(dst.GetPixelGrayRaw(100, 50, 0), 4.0f, 1e-5);
    EXPECT_EQ(dst.GetPixelGrayRaw(0, 100, 0), 0.0f);
    EXPECT_EQ(dst.GetPixelGrayRaw(0, 0, 0), 0.0f);
    // Window type 1 weights everything by 1. The corners were 0 after the previous call, so they
    // also show that dst is computed afresh from src.
    ASSERT_EQ(dst.Do(1, 100.0, src.get(), 0), 1);
    EXPECT_EQ(zyltest::Read(dst), ones);
    CImgWindowing small;
    *static_cast<CZylImage*>(&small) = CZylImage(manager, DataTypeReal32, 100, 100, 1, 1.0, 0.0, 1);
    EXPECT_EQ(small.Do(0, 50.0, src.get(), 0), 0);
    CImgWindowing planes;
    *static_cast<CZylImage*>(&planes) = CZylImage(manager, DataTypeReal32, N, N, 3, 1.0, 0.0, 1);
    EXPECT_EQ(planes.Do(0, 50.0, src.get(), 0), 0);
}

TEST_F(FourierWiener, ProgressCountsThePsfAndEachPlanesStages) {
    // Point-spread function 5 + 10, its extremes 10, then per plane the
    // padding 5, the three transforms 25 each and the way back 10; a total
    // of 100 per plane makes the largest percentage the step count.
    const int W = 60, H = 40;
    const auto v = zyltest::RandomPlane(std::size_t(W * H), 17, 0.0f, 1000.0f);
    auto im = Image(v, W, H, 1);
    ASSERT_TRUE(im->SetLevel(0, 0.0, 1000.0));
    zyltest::ProgressCountSink sink;
    sink.Attach(*im);
    ASSERT_EQ(im->Do(1.5, 0.01, nullptr, 1), 1);
    EXPECT_EQ(sink.Highest(), 25 + 90);
    EXPECT_EQ(sink.begins, 1);
    EXPECT_EQ(sink.ends, 1);
    // A refused argument starts no progress at all.
    zyltest::ProgressCountSink quiet;
    quiet.Attach(*im);
    EXPECT_EQ(im->Do(-1.0, 0.01, nullptr, 1), 0);
    EXPECT_EQ(quiet.Highest(), -1);
    EXPECT_EQ(quiet.begins, 0);
}
