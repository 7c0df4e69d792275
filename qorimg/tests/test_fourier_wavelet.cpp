// The wavelet engine: its filters against pywt's Daubechies filters, one
// Haar level against the 2 x 2 block sums (pywt's dwt2 with periodization,
// halved), round trips of every type, the buffer size, padding, the low
// weight, refused arguments, the progress steps and a cancel inside a level.
#include "ChildProcess.h"
#include "ProgressCountSink.h"
#include "ZylTestSupport.h"
#include "qorimg/ImgWavelet.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

class FourierWavelet : public ::testing::Test {
protected:
    std::shared_ptr<CVmManager> manager = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane, 64, 64);

    std::unique_ptr<CZylImage> Image(const std::vector<float>& v, int W, int H, int planes = 1) {
        auto im = std::make_unique<CZylImage>(manager, DataTypeReal32, W, H, planes, 1.0, 0.0, 1);
        zyltest::Write(*im, v);
        for (int p = 0; p < planes; ++p) (void)im->SetLevel(p, 0.0, 1000.0);
        return im;
    }
};

// pywt's reconstruction low-pass filters, one line per type.
std::vector<std::vector<double>> PywtFilters() {
    const auto run = lumivex::test::RunChild({LUMIVEX_PYTHON, "-c",
                                              "import pywt\nfor t in range(10):\n"
                                              " print(' '.join(repr(c) for c in pywt.Wavelet('haar' if t == 0 else "
                                              "'db%d' % (t + 1)).rec_lo))"});
    std::vector<std::vector<double>> out;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream in(line);
        in.imbue(std::locale::classic());
        std::vector<double> row;
        double v = 0;
        while (in >> v) row.push_back(v);
        out.push_back(row);
    }
    return out;
}

}  // namespace

TEST_F(FourierWavelet, FiltersAreDaubechiesScaledByRootTwo) {
    const auto ref = PywtFilters();
    ASSERT_EQ(ref.size(), 10u);
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE("type " + std::to_string(t));
        CImgWavelet w;
        w.SetDaubechyParams(static_cast<CImgWavelet::WaveletType>(t));
        ASSERT_EQ(w.FilterLength(), 2 * t + 2);
        ASSERT_EQ(ref[std::size_t(t)].size(), std::size_t(2 * t + 2));
        for (int i = 0; i < 2 * t + 2; ++i) {
            EXPECT_NEAR(w.SynthesisLow()[i], ref[std::size_t(t)][std::size_t(i)] * std::sqrt(2.0), 1e-6) << i;
            EXPECT_EQ(w.SynthesisHigh()[i], ((i % 2) ? -1.0f : 1.0f) * w.SynthesisLow()[2 * t + 1 - i]) << i;
        }
    }
}

TEST_F(FourierWavelet, OneHaarLevelIsTheHalvedBlockTransform) {
    const int W = 8, H = 4;
    const auto v = zyltest::RandomPlane(std::size_t(W * H), 2, 0.0f, 100.0f);
    auto buf = Image(v, W, H);
    CImgWavelet w;
    w.SetDaubechyParams(CImgWavelet::Haar);
    ASSERT_EQ(w.DoMultiResSubbandDecomposition(buf.get(), 1, 0), 1);
    for (int i = 0; i < H / 2; ++i)
        for (int j = 0; j < W / 2; ++j) {
            const float a = v[std::size_t(2 * i) * W + 2 * j], b = v[std::size_t(2 * i) * W + 2 * j + 1];
            const float c = v[std::size_t(2 * i + 1) * W + 2 * j], d = v[std::size_t(2 * i + 1) * W + 2 * j + 1];
            EXPECT_NEAR(buf->GetPixelGrayRaw(j, i, 0), (a + b + c + d) / 4, 1e-4);
            EXPECT_NEAR(buf->GetPixelGrayRaw(j + W / 2, i, 0), (a - b + c - d) / 4, 1e-4);
            EXPECT_NEAR(buf->GetPixelGrayRaw(j, i + H / 2, 0), (a + b - c - d) / 4, 1e-4);
            EXPECT_NEAR(buf->GetPixelGrayRaw(j + W / 2, i + H / 2, 0), (a - b - c + d) / 4, 1e-4);
        }
}

TEST_F(FourierWavelet, EveryTypeRoundTripsAndTheLowWeightFlattens) {
    const int W = 32, H = 32, L = 2;
    const auto v = zyltest::RandomPlane(std::size_t(W * H * 2), 4, 0.0f, 1000.0f);
    const std::vector<float> ones(L, 1.0f);
    for (int t = 0; t < 10; ++t) {
        SCOPED_TRACE("type " + std::to_string(t));
        auto buf = Image(v, W, H, 2);
        CImgWavelet w;
        w.SetDaubechyParams(static_cast<CImgWavelet::WaveletType>(t));
        ASSERT_EQ(w.DoMultiResSubbandDecomposition(buf.get(), L, 0), 1);
        ASSERT_EQ(w.DoMultiResSubbandComposition(buf.get(), L, 1.0f, ones, ones, ones, 0), 1);
        const auto got = zyltest::Read(*buf);
        for (std::size_t i = 0; i < v.size(); ++i) ASSERT_NEAR(got[i], v[i], 2e-2) << i;
    }
    // Low weight 0 and every band weight 0: the plane's mid level.
    auto buf = Image(v, W, H, 2);
    CImgWavelet w;
    w.SetDaubechyParams(CImgWavelet::Daubechies3);
    ASSERT_EQ(w.DoMultiResSubbandDecomposition(buf.get(), L, 0), 1);
    const std::vector<float> zeros(L, 0.0f);
    ASSERT_EQ(w.DoMultiResSubbandComposition(buf.get(), L, 0.0f, zeros, zeros, zeros, 0), 1);
    for (float x : zyltest::Read(*buf)) ASSERT_NEAR(x, 500.0f, 1e-2);
}

TEST_F(FourierWavelet, BufferSizePaddingTransfersAndRefusals) {
    CImgWavelet w;
    CRect out{};
    const CRect big{0, 0, 1000, 600}, tiny{3, 3, 23, 23};
    w.CalcBufferSize(&big, 5, &out);
    EXPECT_EQ(out, (CRect{0, 0, 1024, 608}));
    w.CalcBufferSize(&tiny, 5, &out);
    EXPECT_EQ(out, (CRect{0, 0, 64, 64}));
    EXPECT_THROW(w.CalcBufferSize(&big, 0, &out), std::invalid_argument);
    EXPECT_THROW(w.CalcBufferSize(&big, 31, &out), std::invalid_argument);
    EXPECT_THROW(w.SetDaubechyParams(static_cast<CImgWavelet::WaveletType>(10)), std::invalid_argument);

    // An area near the right and bottom edges: rows pad with their last
    // pixel, rows below repeat the last copied row.
    const int W = 20, H = 10;
    const auto v = zyltest::RandomPlane(std::size_t(W * H), 6);
    auto src = Image(v, W, H);
    auto buf = Image(std::vector<float>(16 * 16, 0.0f), 16, 16);
    const CRect area{12, 4, 30, 30};
    w.CopyToBuffer(buf.get(), src.get(), &area);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(buf->GetPixelGrayRaw(x, y, 0), v[std::size_t(4 + std::min(y, 5)) * W + 12 + std::min(x, 7)])
                << x << "," << y;
    EXPECT_THROW((void)w.DoMultiResSubbandDecomposition(buf.get(), 2, 0), std::invalid_argument) << "no wavelet set";
    w.SetDaubechyParams(CImgWavelet::Haar);
    EXPECT_THROW((void)w.DoMultiResSubbandComposition(buf.get(), 3, 1.0f, {1, 1}, {1, 1, 1}, {1, 1, 1}, 0),
                 std::invalid_argument);

    // The way back is clipped to the destination as well.
    auto dst = Image(std::vector<float>(std::size_t(W * H), -1.0f), W, H);
    w.CopyFromBuffer(dst.get(), &area, buf.get());
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const float want = (x >= 12 && y >= 4) ? buf->GetPixelGrayRaw(x - 12, y - 4, 0) : -1.0f;
            ASSERT_EQ(dst->GetPixelGrayRaw(x, y, 0), want) << x << "," << y;
        }
}

TEST_F(FourierWavelet, StepsAddUpToTheTotalAndACancelStopsAfterItsPass) {
    // Every pass reports its lines' samples: the largest percentage of both
    // directions is exactly 100.
    const int W = 128, H = 64, L = 3;
    const auto v = zyltest::RandomPlane(std::size_t(W * H * 2), 12, 0.0f, 1000.0f);
    const std::vector<float> ones(L, 1.0f);
    {
        auto buf = Image(v, W, H, 2);
        CImgWavelet w;
        w.SetDaubechyParams(CImgWavelet::Daubechies2);
        zyltest::ProgressCountSink sink;
        sink.Attach(w);
        ASSERT_EQ(w.DoMultiResSubbandDecomposition(buf.get(), L, 1), 1);
        EXPECT_EQ(sink.Highest(), 100) << "decomposition";
        zyltest::ProgressCountSink again;
        again.Attach(w);
        ASSERT_EQ(w.DoMultiResSubbandComposition(buf.get(), L, 1.0f, ones, ones, ones, 1), 1);
        EXPECT_EQ(again.Highest(), 100) << "composition";
        EXPECT_EQ(again.begins, 1);
        EXPECT_EQ(again.ends, 1);
    }

    // The sink asks to cancel at the first percentage, a quarter into the
    // first row pass (one worker, so the owning thread reports every 64
    // rows): the pass still runs to its end, and the level stops before its
    // column pass. Rows hold (a + b) / 2 and (a - b) / 2, columns untouched.
    const int N = 256;
    const auto u = zyltest::RandomPlane(std::size_t(N * N), 13, 0.0f, 1000.0f);
    auto buf = Image(u, N, N);
    CImgWavelet w;
    w.SetDaubechyParams(CImgWavelet::Haar);
    zyltest::ProgressCountSink sink;
    sink.cancelAt = 0;
    sink.Attach(w);
    lumivex::EscapeMonitor::clear();
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    const int result = w.DoMultiResSubbandDecomposition(buf.get(), 2, 1);
    omp_set_num_threads(threads);
    lumivex::EscapeMonitor::clear();
    EXPECT_EQ(result, 0);
    EXPECT_TRUE(sink.cancelled);
    EXPECT_EQ(sink.ends, 1);
    const auto got = zyltest::Read(*buf);
    for (int y = 0; y < N; ++y)
        for (int i = 0; i < N / 2; ++i) {
            const float a = u[std::size_t(y) * N + 2 * i], b = u[std::size_t(y) * N + 2 * i + 1];
            ASSERT_NEAR(got[std::size_t(y) * N + i], (a + b) / 2, 2e-4) << y << "," << i;
            ASSERT_NEAR(got[std::size_t(y) * N + N / 2 + i], (a - b) / 2, 2e-4) << y << "," << i;
        }

    // The composition's coarsest level likewise: its column pass (the
    // first after the weighting) ends, its row pass never starts. Columns
    // hold low + high and low - high.
    auto comp = Image(u, N, N);
    zyltest::ProgressCountSink stop;
    stop.cancelAt = 0;
    stop.Attach(w);
    const std::vector<float> single(1, 1.0f);
    omp_set_num_threads(1);
    const int composed = w.DoMultiResSubbandComposition(comp.get(), 1, 1.0f, single, single, single, 1);
    omp_set_num_threads(threads);
    lumivex::EscapeMonitor::clear();
    EXPECT_EQ(composed, 0);
    EXPECT_TRUE(stop.cancelled);
    const auto c = zyltest::Read(*comp);
    for (int i = 0; i < N / 2; ++i)
        for (int x = 0; x < N; ++x) {
            const float lo = u[std::size_t(i) * N + x], hi = u[std::size_t(N / 2 + i) * N + x];
            ASSERT_NEAR(c[std::size_t(2 * i) * N + x], lo + hi, 1e-3) << x << "," << i;
            ASSERT_NEAR(c[std::size_t(2 * i + 1) * N + x], lo - hi, 1e-3) << x << "," << i;
        }
}
