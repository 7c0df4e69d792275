// The digital development by name: the three ways it runs against the class
// steps called directly with the converted arguments (bit for bit), the
// scalar levels placed in every plane's range, the pairs that count only
// together, and the lists too short for the source.
#include "AdjustTestSupport.h"

#include "filters/FilterExecutors.h"

#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace spitest {
namespace {

using Special = CImgFilterSpecial;

// Levels 0 .. 1000, 100 .. 300 and 0 .. 10.
std::unique_ptr<CZylImage> Source() {
    auto src = Noise(24, 18, 3, 81, 0, 1000);
    for (int y = 0; y < 18; ++y)
        for (int x = 0; x < 24; ++x) {
            src->SetPixelGrayRaw(x, y, 100.0f + src->GetPixelGrayRaw(x, y, 1) * 0.2f, 1);
            src->SetPixelGrayRaw(x, y, src->GetPixelGrayRaw(x, y, 2) * 0.01f, 2);
        }
    EXPECT_TRUE(src->SetLevel(1, 100.0, 300.0));
    EXPECT_TRUE(src->SetLevel(2, 0.0, 10.0));
    return src;
}

struct Way {
    std::string what;
    Params params;
    // The class steps: levels (after the curve unless `after`), highlight,
    // edges, gamma list, the triple before the division and post-gamma.
    std::vector<double> lmin, lmax;
    bool curve_levels;
    double highlight;
    std::vector<double> edge, gamma;
    bool edge_on, post_gamma;
};

void Direct(CZylImage& d, CZylImage* s, const Way& w) {
    lumivex::LentImage<Special> lent(d);
    auto& f = *lent;
    std::vector<double> lmin = w.lmin, lmax = w.lmax;
    if (w.curve_levels) f.DigitalDvlpGetLevel(w.gamma.data(), 1, s, lmin.data(), lmax.data());
    for (int p = 0; p < 3; ++p) ASSERT_TRUE(f.SetLevel(p, lmin[std::size_t(p)], lmax[std::size_t(p)]));
    float lower[3] = {}, range[3] = {}, mul[3] = {}, a = 0;
    double triple[3] = {1, 1, 1};
    if (!w.post_gamma) std::copy_n(w.gamma.begin(), 3, triple);
    f.DigitalDvlp1(w.highlight, 0, w.edge.data(), 0.0, triple, 1, s, lower, range, a, mul, w.post_gamma);
    const int channel[3] = {1, 1, 0};
    if (!w.curve_levels)
        f.DigitalDvlpGmAftrDdp(w.edge_on, w.gamma.data(), s, channel, lower, range, a, mul, nullptr, 0);
    else
        f.DigitalDvlp2(w.edge_on, w.gamma.data(), s, channel, lower, range, a, mul, nullptr, 0);
}

TEST(DigitalDevelopment, ThreeWaysEqualTheClassSteps) {
    const std::vector<int> mask = {1, 1, 0};
    const auto base = [&] {
        return Params().set("level_min", 250.0).set("level_max", 900.0).set("channel_mask", mask);
    };
    // 250 and 900 of plane 0's 0 .. 1000 placed in 100 .. 300 and 0 .. 10.
    const std::vector<double> lmin = {250, 150, 2.5}, lmax = {900, 280, 9};
    const std::vector<Way> ways = {
        {"everything with the gamma after",
         base().set("highlight", 800.0).set("edge", 2.0).set("gamma", 0.8).set("post_gamma", true),
         lmin,
         lmax,
         false,
         800.0,
         {2, 2, 2},
         {0.8, 0.8, 0.8},
         true,
         true},
        {"the gamma before",
         base().set("highlight", 700.0).set("edge", 1.5).set("gamma", 0.7).set("post_gamma", false),
         lmin,
         lmax,
         true,
         700.0,
         {1.5, 1.5, 1.5},
         {0.7, 0.7, 0.7},
         true,
         false},
        // A highlight without its edge and a gamma without post_gamma count
        // for nothing: the source's display maximum, no edges, no gamma.
        {"half pairs",
         base().set("highlight", 600.0).set("gamma", 0.5),
         lmin,
         lmax,
         true,
         1000.0,
         {0, 0, 0},
         {1, 1, 1},
         false,
         true},
        {"lists",
         Params()
             .set("level_min", std::vector<double>{100, 120, 1})
             .set("level_max", std::vector<double>{950, 290, 9.5})
             .set("channel_mask", mask)
             .set("highlight", std::vector<double>{700, 5, 6})
             .set("edge", std::vector<double>{1, 2, 3})
             .set("gamma", std::vector<double>{0.9, 0.8, 0.7})
             .set("post_gamma", false),
         {100, 120, 1},
         {950, 290, 9.5},
         true,
         700.0,
         {1, 2, 3},
         {0.9, 0.8, 0.7},
         true,
         false},
    };
    const auto src = Source();
    for (const auto& w : ways) {
        auto a = Copy(*src), b = Copy(*src), s = Copy(*src);
        ASSERT_EQ(Registry().execute_unary("digital_development_misc", a.get(), s.get(), w.params, nullptr), R::Success)
            << w.what;
        Direct(*b, s.get(), w);
        EXPECT_EQ(Difference(*a, *b), "") << w.what;
        EXPECT_NE(Difference(*a, *src), "") << w.what;
        if (!w.curve_levels)
            for (int p = 0; p < 3; ++p) EXPECT_DOUBLE_EQ(a->GetLevelMin(p), lmin[std::size_t(p)]) << p;
    }
}

// Every list holds a value per source plane (the gamma three before the
// division); anything shorter answers 3 with nothing done.
TEST(DigitalDevelopment, ShortListsAreRefused) {
    const std::vector<double> two = {1, 2}, three = {100, 120, 1}, four = {900, 280, 9, 9};
    const std::vector<int> mask = {1, 1, 0}, short_mask = {1, 1};
    const auto lists = [&] {
        return Params()
            .set("level_min", three)
            .set("level_max", std::vector<double>{900, 280, 9})
            .set("channel_mask", mask);
    };
    const std::vector<std::pair<std::string, Params>> cases = {
        {"two level minima", lists().set("level_min", two)},
        {"four level maxima", lists().set("level_max", four)},
        {"two channels", lists().set("channel_mask", short_mask)},
        {"two edges", lists().set("highlight", 800.0).set("edge", two)},
        {"two gammas", lists().set("gamma", two).set("post_gamma", true)},
    };
    const auto src = Source();
    for (const auto& [what, params] : cases) {
        auto dst = Copy(*src);
        const auto before = dst->HistoryNode();
        EXPECT_EQ(lumivex::spi::execute_digital_development_misc(dst.get(), src.get(), params, nullptr),
                  R::InvalidParameters)
            << what;
        EXPECT_EQ(Difference(*dst, *src), "") << what;
        EXPECT_EQ(dst->HistoryNode(), before) << what;
    }
}

}  // namespace
}  // namespace spitest
