// The Fourier operation against FFTW (transform size, the place and value
// of frequency 0, round trips, phases, its history node) and the shift and
// rotation estimates on star fields moved by a Fourier phase ramp or turned
// with OpenCV's warpAffine.
#include "ProgressCountSink.h"
#include "ZylTestSupport.h"
#include "qorimg/ImgFourier.h"

#include <fftw3.h>
#include <gtest/gtest.h>
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

namespace {

using cd = std::complex<double>;
using zyltest::MakeManager;

std::vector<float> StarField(int W, int H, unsigned seed, int stars = 60) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> px(W * 0.15, W * 0.85), py(H * 0.15, H * 0.85), amp(100, 1000);
    std::vector<float> img(std::size_t(W) * std::size_t(H), 20.0f);
    for (int s = 0; s < stars; ++s) {
        const double cx = px(rng), cy = py(rng), a = amp(rng), sg = 1.5;
        for (int y = std::max(0, int(cy) - 8); y < std::min(H, int(cy) + 9); ++y)
            for (int x = std::max(0, int(cx) - 8); x < std::min(W, int(cx) + 9); ++x)
                img[std::size_t(y) * W + x] +=
                    float(a * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / (2 * sg * sg)));
    }
    return img;
}

std::vector<float> PhaseShift(const std::vector<float>& img, int W, int H, double sx, double sy) {
    std::vector<cd> buf(img.begin(), img.end());
    auto* p = reinterpret_cast<fftw_complex*>(buf.data());
    fftw_plan fwd = fftw_plan_dft_2d(H, W, p, p, FFTW_FORWARD, FFTW_ESTIMATE);
    fftw_plan bwd = fftw_plan_dft_2d(H, W, p, p, FFTW_BACKWARD, FFTW_ESTIMATE);
    fftw_execute(fwd);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const double kx = x <= W / 2 ? x : x - W, ky = y <= H / 2 ? y : y - H;
            buf[std::size_t(y) * W + x] *= std::polar(1.0, -2 * M_PI * (kx * sx / W + ky * sy / H));
        }
    fftw_execute(bwd);
    fftw_destroy_plan(fwd);
    fftw_destroy_plan(bwd);
    std::vector<float> out(img.size());
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = float(buf[i].real() / double(W * H));
    return out;
}

std::vector<float> Rotated(const std::vector<float>& img, int W, int H, double degrees) {
    cv::Mat src(H, W, CV_32F, const_cast<float*>(img.data())), dst;
    const cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(W / 2.0f, H / 2.0f), degrees, 1.0);
    cv::warpAffine(src, dst, m, src.size(), cv::INTER_CUBIC, cv::BORDER_CONSTANT, cv::Scalar(20.0));
    return std::vector<float>(dst.ptr<float>(), dst.ptr<float>() + W * H);
}

class FourierOperation : public ::testing::Test {
protected:
    std::shared_ptr<CVmManager> manager = MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);

    std::unique_ptr<CImgFourier> Image(const std::vector<float>& v, int W, int H, int planes = 1) {
        auto im = std::make_unique<CImgFourier>();
        CZylImage shape(manager, DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
        *static_cast<CZylImage*>(im.get()) = shape;
        zyltest::Write(*im, v);
        for (int p = 0; p < planes; ++p) im->SetLevel(p, 0.0, 1000.0);
        return im;
    }
    std::unique_ptr<CZylImage> Result(int W, int H, int planes = 1) {
        return std::make_unique<CZylImage>(manager, DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
    }
};

}  // namespace

TEST_F(FourierOperation, ForwardModesInverseRoundTripAndHistory) {
    const int W = 64, H = 32, P = 3;
    const auto v = zyltest::RandomPlane(std::size_t(W * H * P), 5, 0.0f, 100.0f);
    auto img = Image(v, W, H, P);
    auto amp = Result(W, H, P), phase = Result(W, H, P), re = Result(W, H, P), im = Result(W, H, P);
    ASSERT_EQ(img->Do(0, 0, 0, nullptr, amp.get(), phase.get(), nullptr, 0), 1);
    ASSERT_EQ(img->Do(0, 1, 0, nullptr, re.get(), im.get(), nullptr, 0), 1);
    for (int p = 0; p < P; ++p) {
        double sum = 0;
        for (int i = 0; i < W * H; ++i) sum += v[std::size_t(p) * W * H + i];
        EXPECT_NEAR(amp->GetPixelGrayRaw(W / 2, H / 2, p), sum, 1e-5 * sum) << p;
        EXPECT_NEAR(re->GetPixelGrayRaw(0, 0, p), sum, 1e-5 * sum) << p;
        // Against FFTW's +2 pi i transform of the same plane.
        std::vector<cd> buf(v.begin() + std::ptrdiff_t(p) * W * H, v.begin() + std::ptrdiff_t(p + 1) * W * H);
        auto* b = reinterpret_cast<fftw_complex*>(buf.data());
        fftw_plan plan = fftw_plan_dft_2d(H, W, b, b, FFTW_BACKWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
        for (int y = 0; y < H; y += 3)
            for (int x = 0; x < W; x += 5) {
                const cd ref = buf[std::size_t(y) * W + x];
                EXPECT_NEAR(re->GetPixelGrayRaw(x, y, p), ref.real(), 1e-4 * sum);
                EXPECT_NEAR(im->GetPixelGrayRaw(x, y, p), ref.imag(), 1e-4 * sum);
                const float ph = phase->GetPixelGrayRaw((x + W / 2) % W, (y + H / 2) % H, p);
                EXPECT_GT(ph, -M_PI - 1e-6);
                EXPECT_LE(ph, M_PI + 1e-6);
            }
    }
    const auto node = amp->HistoryNode();
    ASSERT_TRUE(node);
    ASSERT_TRUE(node->isTupleSelectionNode());
    EXPECT_EQ(node->get_depend(0)->name(), "fourier_real");
    EXPECT_EQ(phase->HistoryNode()->get_depend(0), node->get_depend(0));

    // Inverse of the amplitude and phase pair gives the input back.
    auto ampImg = Image(zyltest::Read(*amp), W, H, P);
    auto back = Result(W, H, P), backIm = Result(W, H, P);
    ASSERT_EQ(ampImg->Do(1, 0, 0, phase.get(), back.get(), backIm.get(), nullptr, 0), 1);
    const auto r = zyltest::Read(*back);
    for (std::size_t i = 0; i < r.size(); ++i) ASSERT_NEAR(r[i], v[i], 2e-3) << i;
}

TEST_F(FourierOperation, SizesRectanglesAndSmallResults) {
    // 300 x 200 is transformed at 512 x 256, the image in the top-left
    // corner: frequency 0 is the image's sum either way.
    const int W = 300, H = 200;
    const auto v = zyltest::RandomPlane(std::size_t(W * H), 9, 0.0f, 10.0f);
    auto img = Image(v, W, H);
    auto re = Result(512, 256), im = Result(512, 256);
    ASSERT_EQ(img->Do(0, 1, 0, nullptr, re.get(), im.get(), nullptr, 0), 1);
    double sum = 0;
    for (float x : v) sum += x;
    EXPECT_NEAR(re->GetPixelGrayRaw(0, 0, 0), sum, 1e-5 * sum);
    // An impulse response check of the padding: element (1, 0) of a
    // 512-wide transform of the padded image.
    cd k1 = 0;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) k1 += double(v[std::size_t(y) * W + x]) * std::polar(1.0, 2 * M_PI * x / 512.0);
    EXPECT_NEAR(re->GetPixelGrayRaw(1, 0, 0), k1.real(), 1e-4 * sum);

    // A rectangle of 100 x 70 rounds down to 64 x 64 and takes its top-left
    // pixels; a result larger than the transform keeps its other pixels.
    const CRect rect{10, 20, 110, 90};
    auto big = Result(128, 128);
    big->SetPixelGrayRaw(100, 100, 42.0f, 0);
    ASSERT_EQ(img->Do(0, 1, 0, nullptr, big.get(), nullptr, &rect, 0), 1);
    double rsum = 0;
    for (int y = 20; y < 84; ++y)
        for (int x = 10; x < 74; ++x) rsum += v[std::size_t(y) * W + x];
    EXPECT_NEAR(big->GetPixelGrayRaw(0, 0, 0), rsum, 1e-5 * rsum);
    EXPECT_EQ(big->GetPixelGrayRaw(100, 100, 0), 42.0f);

    // A rectangle reaching beyond the image is clipped to it.
    const CRect outside{250, 150, 400, 300};
    auto small = Result(32, 32);
    ASSERT_EQ(img->Do(0, 1, 0, nullptr, small.get(), nullptr, &outside, 0), 1);
    double osum = 0;
    for (int y = 150; y < 182; ++y)
        for (int x = 250; x < 282; ++x) osum += v[std::size_t(y) * W + x];
    EXPECT_NEAR(small->GetPixelGrayRaw(0, 0, 0), osum, 1e-5 * osum);
}

TEST_F(FourierOperation, ShiftEstimatesMemberStaticAndCache) {
    const int W = 128, H = 128;
    const auto a = StarField(W, H, 21);
    struct Row {
        double sx, sy;
    };
    std::unique_ptr<CFftdCache> cache;
    for (const Row r : {Row{5.3, -7.6}, Row{-11.5, 2.25}, Row{0.0, 0.0}}) {
        SCOPED_TRACE(std::to_string(r.sx) + "," + std::to_string(r.sy));
        auto first = Image(a, W, H);
        auto second = Image(PhaseShift(a, W, H, r.sx, r.sy), W, H);
        auto surface = Result(W, H);
        double dx = 0, dy = 0, peak = 0;
        int w = 0, h = 0;
        ASSERT_EQ(first->CalcShiftByPOC(second.get(), surface.get(), 0.0, nullptr, dx, dy, peak, w, h, 0, nullptr), 1);
        EXPECT_EQ(w, W);
        EXPECT_EQ(h, H);
        EXPECT_NEAR(dx, r.sx, 0.15);
        EXPECT_NEAR(dy, r.sy, 0.15);
        EXPECT_GT(peak, 0.0);
        // The surface image holds the swapped, blurred surface.
        EXPECT_NEAR(surface->GetPixelGrayRaw(W / 2 + int(std::lround(r.sx)), H / 2 + int(std::lround(r.sy)), 0), peak,
                    0.3 * peak);

        // Static form: the second image's spectrum is cached and reused.
        cache.reset();
        double sdx = 0, sdy = 0, speak = 0;
        ASSERT_EQ(CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, 0.0, nullptr, sdx, sdy, speak, w, h, 0),
                  1);
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->type(), CFftdCache::Shift);
        EXPECT_NEAR(sdx, r.sx, 0.15);
        EXPECT_NEAR(sdy, r.sy, 0.15);
        const CFftdCache* kept = cache.get();
        double cdx = 0, cdy = 0, cpeak = 0;
        ASSERT_EQ(CImgFourier::CalcShiftByPOC(first.get(), nullptr, cache, 0.0, nullptr, cdx, cdy, cpeak, w, h, 0), 1);
        EXPECT_EQ(cache.get(), kept) << "a matching cache is reused";
        EXPECT_EQ(cdx, sdx);
        EXPECT_EQ(cdy, sdy);
        EXPECT_EQ(cpeak, speak);
    }
    // A cache of another type or size is dropped and rebuilt.
    auto first = Image(a, W, H);
    auto second = Image(PhaseShift(a, W, H, 3.0, 4.0), W, H);
    cache = std::make_unique<CFftdCache>(CFftdCache::Rotation, W, H);
    double dx = 0, dy = 0, peak = 0;
    int w = 0, h = 0;
    ASSERT_EQ(CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, 2.0, nullptr, dx, dy, peak, w, h, 0), 1);
    EXPECT_EQ(cache->type(), CFftdCache::Shift);
    // A blur wider than the half band the refinement assumes pulls the
    // estimate towards the integer peak.
    EXPECT_NEAR(dx, 3.0, 0.35);
    EXPECT_NEAR(dy, 4.0, 0.35);
    cache = std::make_unique<CFftdCache>(CFftdCache::Shift, 64, 64);
    ASSERT_EQ(CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0), 1);
    EXPECT_EQ(cache->Width(), W);
    EXPECT_NEAR(dx, 3.0, 0.15);

    // The peak without the zero-displacement replacement: the estimate's own
    // peak when no replacement was made; for a shift of a fraction of a
    // pixel, whose peak at zero displacement is replaced by the neighbour
    // beside it, the peak of the member form, which has no such rule.
    double plain = -1;
    ASSERT_EQ(
        CImgFourier::CalcShiftByPOC(first.get(), second.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0, &plain), 1);
    EXPECT_EQ(plain, peak);
    auto near = Image(PhaseShift(a, W, H, 0.3, -0.2), W, H);
    double mdx = 0, mdy = 0, mpeak = 0;
    ASSERT_EQ(first->CalcShiftByPOC(near.get(), nullptr, 0.0, nullptr, mdx, mdy, mpeak, w, h, 0, nullptr), 1);
    cache.reset();
    plain = -1;
    ASSERT_EQ(CImgFourier::CalcShiftByPOC(first.get(), near.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0, &plain),
              1);
    EXPECT_NEAR(plain, mpeak, 1e-6 * mpeak);
    EXPECT_LT(peak, plain) << "the replacement's neighbour";
}

TEST_F(FourierOperation, RotationEstimatesAndTheirHalfTurnAmbiguity) {
    const int W = 256, H = 256;
    const auto a = StarField(W, H, 33, 150);
    double reference = 0;
    for (const double deg : {0.0, 8.0, -15.0}) {
        SCOPED_TRACE(std::to_string(deg));
        auto first = Image(a, W, H);
        auto second = Image(Rotated(a, W, H, deg), W, H);
        double angle = 99;
        int w = 0, h = 0;
        ASSERT_EQ(first->CalcRotByRIPOC(second.get(), nullptr, nullptr, nullptr, angle, w, h, 0), 1);
        EXPECT_NEAR(std::fabs(angle), std::fabs(deg), 1.0);
        if (deg == 8.0) reference = angle;
        std::unique_ptr<CFftdCache> cache;
        double sangle = 99;
        ASSERT_EQ(CImgFourier::CalcRotByRIPOC(first.get(), second.get(), cache, nullptr, sangle, w, h, 0), 1);
        EXPECT_NEAR(sangle, angle, 1e-9);
        ASSERT_TRUE(cache);
        EXPECT_EQ(cache->type(), CFftdCache::Rotation);
        ASSERT_EQ(CImgFourier::CalcRotByRIPOC(first.get(), second.get(), cache, nullptr, sangle, w, h, 0), 1);
        EXPECT_NEAR(sangle, angle, 1e-9);
    }
    // A turn by 188 degrees reads as the turn by 8.
    auto first = Image(a, W, H);
    auto second = Image(Rotated(a, W, H, 188.0), W, H);
    double angle = 0;
    int w = 0, h = 0;
    ASSERT_EQ(first->CalcRotByRIPOC(second.get(), nullptr, nullptr, nullptr, angle, w, h, 0), 1);
    EXPECT_NEAR(angle, reference, 1.0);
}

TEST_F(FourierOperation, FlatAndShortImagesStayInside) {
    // All-zero surfaces and images under 40 rows: an estimate without
    // reading outside the arrays (run under the address sanitizer).
    auto flat = Image(std::vector<float>(64 * 16, 0.0f), 64, 16);
    auto flat2 = Image(std::vector<float>(64 * 16, 0.0f), 64, 16);
    double dx = 1, dy = 1, peak = 1, angle = 1;
    int w = 0, h = 0;
    ASSERT_EQ(flat->CalcShiftByPOC(flat2.get(), nullptr, 0.0, nullptr, dx, dy, peak, w, h, 0, nullptr), 1);
    std::unique_ptr<CFftdCache> cache;
    ASSERT_EQ(CImgFourier::CalcShiftByPOC(flat.get(), flat2.get(), cache, 0.0, nullptr, dx, dy, peak, w, h, 0), 1);
    EXPECT_EQ(flat->CalcRotByRIPOC(flat2.get(), nullptr, nullptr, nullptr, angle, w, h, 0), 1);
    EXPECT_TRUE(std::isfinite(angle));
    const auto s = StarField(128, 24, 4, 10);
    auto shortA = Image(s, 128, 24);
    auto shortB = Image(PhaseShift(s, 128, 24, 2.0, 0.0), 128, 24);
    EXPECT_EQ(shortA->CalcRotByRIPOC(shortB.get(), nullptr, nullptr, nullptr, angle, w, h, 0), 1);
    EXPECT_TRUE(std::isfinite(angle));
}

TEST_F(FourierOperation, LogPolarOperationAndTheRowRotation) {
    // A plane linear in x: the log-polar result at (x, y) is the plane's
    // value at radius exp(rho0 + y drho) and angle x pi / W from the centre.
    const int W = 128, H = 64;
    std::vector<float> v(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) v[std::size_t(y) * W + x] = float(500 + x - W / 2);
    auto img = Image(v, W, H);
    auto out = Result(W, H);
    ASSERT_EQ(img->DoLogPolar(out.get(), nullptr, 0, 0), 1);
    const double rho0 = std::log(H / 16 + 1.0), rho1 = std::log(31.5);
    for (int y = 0; y < H; y += 7)
        for (int x = 0; x < W; x += 11) {
            const double R = std::exp(rho0 + y * (rho1 - rho0) / H);
            EXPECT_NEAR(out->GetPixelGrayRaw(x, y, 0), 500 + R * std::cos(x * M_PI / W), 2e-3) << x << "," << y;
        }
    ASSERT_TRUE(out->HistoryNode());
    EXPECT_EQ(out->HistoryNode()->name(), "log_polar");

    // Identical images: no turn along the angle axis.
    const auto a = StarField(128, 128, 17, 80);
    auto first = Image(a, 128, 128), second = Image(a, 128, 128);
    double angle = 5;
    int w = 0, h = 0;
    ASSERT_EQ(first->CalcRotByRIPOC_1D(second.get(), nullptr, nullptr, nullptr, angle, w, h, 0), 1);
    EXPECT_NEAR(angle, 0.0, 1e-3);
}

TEST_F(FourierOperation, WholePlanePipelinesGiveTheRowPathsValues) {
    // A square image of the transform's width with its plane in one block
    // moves in and out through the spectrum pipelines; the same image in
    // line blocks takes the row path, whose results are the oracle; FFTW
    // then checks the pipelines' forward real/imaginary mode.
    const int N = 64;
    const auto v = zyltest::RandomPlane(std::size_t(N * N), 31, 0.0f, 100.0f);
    const auto vi = zyltest::RandomPlane(std::size_t(N * N), 32, -3.0f, 3.0f);
    auto lines = MakeManager(CVmManager::AllocationPolicy::FixedSize, 4, 64);
    auto make = [&](const std::shared_ptr<CVmManager>& m, const std::vector<float>& values) {
        auto im = std::make_unique<CImgFourier>();
        CZylImage shape(m, DataTypeReal32, N, N, 1, 1.0, 0.0, 1);
        *static_cast<CZylImage*>(im.get()) = shape;
        zyltest::Write(*im, values);
        return im;
    };
    ASSERT_EQ(make(lines, v)->GetAllocationPolicy(), CVmManager::AllocationPolicy::FixedSize);
    std::vector<cd> ref(v.begin(), v.end());
    {
        auto* b = reinterpret_cast<fftw_complex*>(ref.data());
        fftw_plan plan = fftw_plan_dft_2d(N, N, b, b, FFTW_BACKWARD, FFTW_ESTIMATE);
        fftw_execute(plan);
        fftw_destroy_plan(plan);
    }
    struct Row {
        int inverse, realImaginary, window;
        bool imaginary;
        long long wholeSteps, rowSteps;  // Init, transfers, conversions, window, Do
    };
    // Init 64; Do 128; ToAmpPhase / ToReIm 160; Windowing 64; each row
    // transfer 64 per plane moved (the pipelines report none).
    for (const Row r : {Row{0, 0, 0, false, 64 + 128 + 160, 64 + 128 + 160 + 3 * 64},
                        Row{0, 1, 1, false, 64 + 64 + 128, 64 + 64 + 128 + 3 * 64},
                        Row{1, 0, 0, true, 64 + 64 + 160 + 128, 64 + 64 + 160 + 128 + 2 * 64},
                        Row{1, 1, 0, true, 64 + 64 + 128, 64 + 64 + 128 + 2 * 64}}) {
        SCOPED_TRACE("inverse " + std::to_string(r.inverse) + ", real/imaginary " + std::to_string(r.realImaginary));
        std::vector<float> out[2][2];
        for (int path = 0; path < 2; ++path) {
            const auto& m = path == 0 ? manager : lines;
            auto img = make(m, v);
            auto imag = make(m, vi);
            auto first = std::make_unique<CZylImage>(m, DataTypeReal32, N, N, 1, 1.0, 0.0, 1);
            auto second = std::make_unique<CZylImage>(m, DataTypeReal32, N, N, 1, 1.0, 0.0, 1);
            zyltest::ProgressCountSink sink;
            sink.Attach(*img);
            ASSERT_EQ(img->Do(r.inverse, r.realImaginary, r.window, r.imaginary ? imag.get() : nullptr, first.get(),
                              second.get(), nullptr, 1),
                      1);
            const long long steps = path == 0 ? r.wholeSteps : r.rowSteps;
            const long long counted = sink.Highest();
            EXPECT_TRUE(counted == steps || counted == steps - 1)
                << (path == 0 ? "pipelines" : "rows") << ": " << counted << " steps counted, " << steps << " taken";
            out[path][0] = zyltest::Read(*first);
            out[path][1] = zyltest::Read(*second);
        }
        for (int k = 0; k < 2; ++k)
            for (std::size_t i = 0; i < out[0][k].size(); ++i)
                ASSERT_EQ(out[0][k][i], out[1][k][i]) << "result " << k << ", element " << i;
    }
    // Real/imaginary mode without a window, against FFTW.
    auto img = make(manager, v);
    auto re = Result(N, N), im = Result(N, N);
    ASSERT_EQ(img->Do(0, 1, 0, nullptr, re.get(), im.get(), nullptr, 0), 1);
    const auto rv = zyltest::Read(*re), iv = zyltest::Read(*im);
    double err = 0, norm = 0;
    for (std::size_t i = 0; i < ref.size(); ++i) {
        err += std::norm(cd(rv[i], iv[i]) - ref[i]);
        norm += std::norm(ref[i]);
    }
    EXPECT_LT(std::sqrt(err / norm), 1e-5 * 12);

    // The component readers: the parts of an array bit for bit.
    std::vector<dcomplex> arr(std::size_t(N) * 3);
    for (std::size_t i = 0; i < arr.size(); ++i) arr[i] = dcomplex{v[i], vi[i]};
    const auto parts = std::make_pair(CImgFourier::GetReal(arr.data(), N, 3), CImgFourier::GetImag(arr.data(), N, 3));
    ASSERT_EQ(parts.first.size(), arr.size());
    for (std::size_t i = 0; i < arr.size(); ++i) {
        ASSERT_EQ(parts.first[i], arr[i].re) << i;
        ASSERT_EQ(parts.second[i], arr[i].im) << i;
    }
    EXPECT_TRUE(CImgFourier::GetReal(nullptr, N, 3).empty());
}

namespace {

// An OpenCV model of the rotation along the angle axis: raised-cosine
// window, |DFT| centred, log(1 + |F|), log-polar resampling about the centre
// (angle down the rows) and a phase correlation of the two resampled
// spectra; the row shift in degrees.
double OpenCvRotation(const std::vector<float>& a, const std::vector<float>& b, int N) {
    auto polar = [N](const std::vector<float>& v) {
        cv::Mat m(N, N, CV_32F);
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) {
                const double d = std::hypot(x - N / 2, y - N / 2), R = N / 2;
                m.at<float>(y, x) = float(v[std::size_t(y) * N + x] * (d < R ? 0.5 + 0.5 * std::cos(M_PI * d / R) : 0));
            }
        cv::Mat spec, parts[2], mag;
        cv::dft(m, spec, cv::DFT_COMPLEX_OUTPUT);
        cv::split(spec, parts);
        cv::magnitude(parts[0], parts[1], mag);
        cv::Mat centred(mag.size(), mag.type());
        for (int y = 0; y < N; ++y)
            for (int x = 0; x < N; ++x) centred.at<float>((y + N / 2) % N, (x + N / 2) % N) = mag.at<float>(y, x);
        cv::log(centred + 1.0f, centred);
        cv::Mat lp;
        cv::warpPolar(centred, lp, cv::Size(N, 720), cv::Point2f(N / 2.0f, N / 2.0f), N / 2.0,
                      cv::WARP_POLAR_LOG | cv::INTER_LINEAR);
        // The spectrum of a real image repeats after 180 degrees: the first
        // half of the turn is one whole period for the circular correlation.
        // The inner radii carry the low frequencies that every image shares.
        return cv::Mat(lp(cv::Range(0, 360), cv::Range(N / 8, N))).clone();
    };
    const cv::Mat pa = polar(a), pb = polar(b);
    const cv::Point2d shift = cv::phaseCorrelate(pa, pb);
    return shift.y * 180.0 / 360.0;
}

// Folds an angle into (-90, 90].
double Fold(double deg) {
    while (deg > 90) deg -= 180;
    while (deg <= -90) deg += 180;
    return deg;
}

}  // namespace

TEST_F(FourierOperation, RowRotationOfTurnedAndShiftedImagesFollowsTheModel) {
    // Turned and moved apart, not only identical: the amplitude spectrum
    // ignores the move, and the angle axis carries the turn (modulo 180).
    const int N = 256;
    const auto a = StarField(N, N, 41, 160);
    for (const double deg : {6.0, -11.0, 20.0}) {
        SCOPED_TRACE(std::to_string(deg));
        const auto b = PhaseShift(Rotated(a, N, N, deg), N, N, 5.0, -3.0);
        auto first = Image(a, N, N), second = Image(b, N, N);
        double angle = 99, planar = 99;
        int w = 0, h = 0;
        ASSERT_EQ(first->CalcRotByRIPOC_1D(second.get(), nullptr, nullptr, nullptr, angle, w, h, 0), 1);
        ASSERT_EQ(first->CalcRotByRIPOC(second.get(), nullptr, nullptr, nullptr, planar, w, h, 0), 1);
        const double model = OpenCvRotation(a, b, N);
        EXPECT_NEAR(std::fabs(Fold(angle)), std::fabs(deg), 1.0) << "against the turn";
        EXPECT_NEAR(std::fabs(Fold(model)), std::fabs(deg), 1.0) << "the model against the turn";
        EXPECT_NEAR(Fold(angle), Fold(planar), 1.0) << "the row form against the planar one";
        EXPECT_NEAR(Fold(angle), Fold(model), 1.0) << "against the OpenCV model";
    }
}
