// The self flat: equal to its steps called by hand, a vignetted star field
// coming out flat, the radius and level limits, the record, and the ready
// flat applied to a rectangle.
#include "LevelsTestSupport.h"
#include "qorcim/HistoryScriptLines.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ImgSelfFlat.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace {

using namespace levelstest;
using zyltest::Read;

// A sky of level 1000 darkened towards the corners (to 60 %), with stars.
std::vector<float> Vignetted(int w, int h, int planes, std::uint32_t seed, bool vignette = true) {
    std::vector<float> v(std::size_t(w) * h * planes);
    std::mt19937 rng(seed);
    std::normal_distribution<float> noise(0.f, 5.f);
    std::uniform_int_distribution<int> px(0, w - 1), py(0, h - 1);
    std::vector<std::pair<int, int>> stars(60);
    for (auto& s : stars) s = {px(rng), py(rng)};
    const double cx = (w - 1) / 2.0, cy = (h - 1) / 2.0, rr = cx * cx + cy * cy;
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const double d = ((x - cx) * (x - cx) + (y - cy) * (y - cy)) / rr;
                double sky = 1000.0 * (p + 1);
                for (const auto& [sx, sy] : stars) {
                    const double q = double((x - sx) * (x - sx) + (y - sy) * (y - sy));
                    if (q < 30) sky += 20000.0 * std::exp(-q / 4.0);
                }
                const double f = vignette ? 1.0 - 0.4 * d : 1.0;
                v[(std::size_t(p) * h + y) * w + x] = float(sky * f) + noise(rng);
            }
    return v;
}

template <class T, class F>
void Visit(CZylImage& image, F f) {
    T op;
    op.Swap(&image);
    f(op);
    op.Swap(&image);
}

}  // namespace

// The flat by hand: 10 x 10 soft binning, disc minimum of radius r, levels
// [0, cut] and the level cut, bilinear back to the source's size; then the
// flat calibration with the flat's means.
TEST(SelfFlat, EqualsItsStepsByHand) {
    const int w = 120, h = 90;
    for (int planes : {1, 3}) {
        auto src = MakeImage(Policy::WholeImage, w, h, planes, Vignetted(w, h, planes, 3), 0, 30000);
        for (const double radius : {0.05, 0.3, 2.0})
            for (const double level : {0.0, 0.5, 1.0}) {
                auto flat = std::make_shared<CZylImage>();
                ASSERT_EQ(CImgSelfFlat::MakeFlatImage(radius, level, src.get(), flat), 1);

                CZylImage binned;
                ASSERT_TRUE(binned.Create(*src));
                Visit<CImgSoftBinning>(binned,
                                       [&](CImgSoftBinning& b) { ASSERT_EQ(b.Do(10, 10, 0, 1, src.get(), 0), 1); });
                CZylImage work;
                ASSERT_TRUE(work.Create(binned));
                const double r = std::clamp(radius * 10, 1.0, 10.0);
                const double radii[3] = {r, r, r};
                const int ranks[3] = {0, 0, 0};
                Visit<CImgFilterMisc>(work,
                                      [&](CImgFilterMisc& m) { m.MinMaxFilter(radii, ranks, &binned, nullptr, 0); });
                double hi = -1e300, lo = 1e300;
                for (int p = 0; p < planes; ++p) {
                    hi = std::max(hi, work.GetLevelMax(p));
                    lo = std::min(lo, work.GetLevelMin(p));
                }
                const double cut = std::fabs(hi - lo) * level + lo;
                for (int p = 0; p < planes; ++p) (void)work.SetLevel(p, 0.0, cut);
                work.CutOutOfLevel();
                CZylImage back(binned);
                Visit<CImgResolution>(back, [&](CImgResolution& s) { ASSERT_EQ(s.Do(&work, w, h, 0), 1); });
                EXPECT_EQ(Read(*flat), Read(back)) << planes << " " << radius << " " << level;
                // (A cut at 0 is no range: the levels refuse it and stay.)
                for (int p = 0; p < planes && cut > 0.0; ++p) {
                    EXPECT_EQ(flat->GetLevelMin(p), 0.0);
                    EXPECT_FLOAT_EQ(float(flat->GetLevelMax(p)), float(cut));
                }

                CImgSelfFlat dst;
                ASSERT_EQ(dst.Do(radius, level, src.get(), nullptr), 1);
                CZylImage hand(*src);
                hand.FlatClbrtn(flat.get(), nullptr, nullptr, 0);
                EXPECT_EQ(Read(dst), Read(hand)) << planes << " " << radius << " " << level;
            }
    }
}

// A vignetted field comes out flat: the sky's spread across the image drops
// from 40 % to a small fraction of it, measured on the median of blocks
// (stars left out by the median).
TEST(SelfFlat, VignettedStarFieldComesOutFlat) {
    const int w = 400, h = 300;
    auto src = MakeImage(Policy::FixedSize, w, h, 1, Vignetted(w, h, 1, 11), 0, 30000);
    CImgSelfFlat dst;
    ASSERT_EQ(dst.Do(0.1, 1.0, src.get(), nullptr), 1);
    auto spread = [&](const std::vector<float>& v) {
        std::vector<double> medians;
        for (int by = 0; by + 20 <= h; by += 20)
            for (int bx = 0; bx + 20 <= w; bx += 20) {
                std::vector<float> b;
                for (int y = by; y < by + 20; ++y)
                    for (int x = bx; x < bx + 20; ++x) b.push_back(v[std::size_t(y) * w + x]);
                std::nth_element(b.begin(), b.begin() + b.size() / 2, b.end());
                medians.push_back(b[b.size() / 2]);
            }
        const auto [mn, mx] = std::minmax_element(medians.begin(), medians.end());
        return (*mx - *mn) / *mx;
    };
    const double before = spread(Read(*src)), after = spread(Read(dst));
    EXPECT_GT(before, 0.35);
    // The background is sampled per 10 x 10 bin and taken back bilinearly:
    // the steepest part of the vignetting (the corners) keeps some of it.
    EXPECT_LT(after, 0.15);
    EXPECT_LT(after, before / 3);
}

// The record: "self_flat" without parameters, committed on success only;
// an empty source records nothing.
TEST(SelfFlat, RecordAndEmptySource) {
    auto src = MakeImage(Policy::PerPlane, 60, 40, 1, Vignetted(60, 40, 1, 5), 0, 30000);
    CImgSelfFlat dst;
    ASSERT_EQ(dst.Do(0.2, 0.5, src.get(), nullptr), 1);
    const auto lines = lumivex::history_script_lines(dst.HistoryNode());
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines.back(), "img2 = lumivex.processing.self_flat(img1)");
    CZylImage empty;
    CImgSelfFlat other;
    const auto head = other.HistoryNode();
    EXPECT_EQ(other.Do(0.2, 0.5, &empty, nullptr), 0);
    EXPECT_EQ(other.Do(0.2, 0.5, nullptr, nullptr), 0);
    EXPECT_EQ(other.HistoryNode(), head);
    EXPECT_EQ(CImgSelfFlat::MakeFlatImage(0.2, 0.5, src.get(), nullptr), 0);
}

// The ready flat: the first form calibrates the whole image whatever the
// context, the second only the context's rectangle (the rest keeps what
// this image held); a flat of another size calibrates nothing.
TEST(SelfFlat, ReadyFlatOnARectangle) {
    const int w = 80, h = 60;
    auto src = MakeImage(Policy::FixedSize, w, h, 3, Vignetted(w, h, 3, 8), 0, 30000);
    auto flat = std::make_shared<CZylImage>();
    ASSERT_EQ(CImgSelfFlat::MakeFlatImage(0.3, 1.0, src.get(), flat), 1);
    float means[3];
    for (int p = 0; p < 3; ++p) means[p] = flat->GetAvrGrayRaw(p);
    CZylImage whole(*src);
    whole.FlatClbrtn(flat.get(), means, nullptr, 0);

    CRect rect{10, 5, 50, 40};
    auto context = lumivex::ImageProcExecuteContext::make_partial_context(&rect);
    CImgSelfFlat dst;
    ASSERT_TRUE(dst.Create(*src));
    const auto blank = Read(dst);
    dst.Do(src.get(), flat, means, &context);
    const auto got = Read(dst), want = Read(whole);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::size_t i = (std::size_t(p) * h + y) * w + x;
                const bool inside = x >= rect.left && x < rect.right && y >= rect.top && y < rect.bottom;
                ASSERT_EQ(got[i], inside ? want[i] : blank[i]) << x << "," << y << "," << p;
            }

    CImgSelfFlat full;
    ASSERT_EQ(full.Do(0.3, 1.0, src.get(), &context), 1);
    CZylImage own(*src);
    own.FlatClbrtn(flat.get(), nullptr, nullptr, 0);
    EXPECT_EQ(Read(full), Read(own));

    auto small = std::make_shared<CZylImage>();
    auto half = MakeImage(Policy::FixedSize, w / 2, h / 2, 3, Vignetted(w / 2, h / 2, 3, 2), 0, 30000);
    ASSERT_EQ(CImgSelfFlat::MakeFlatImage(0.3, 1.0, half.get(), small), 1);
    CImgSelfFlat kept;
    ASSERT_TRUE(kept.Create(*src));
    kept.Do(src.get(), small, nullptr, nullptr);
    EXPECT_EQ(Read(kept), Read(*src));
}
