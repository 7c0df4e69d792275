// The band iterator and the percentage levels.
#include "lumivex/PreviewBands.h"

#include "ZylTestSupport.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumivex {
namespace {

// Each row calls Begin on a fresh object, so no result depends on the row before it, and reads
// back the amount that Begin derived.
TEST(PreviewBands, BandHeightsAndTileSizes) {
    struct Row {
        int amount, mode, zoom;
        Size image;
        int want;
    };
    // Mode 0 scales the amount by image width: 40 * 2000 / 4000 = 20, and at width 3000 it is
    // 26.67, rounded to 27. In mode 1 the side comes out as a multiple of 32 where the image
    // allows: 700 gives 21 * 32 = 672, and a width of 300 gives 9 * 32 = 288. A width of 20 is
    // below 32 and is taken as it is.
    for (const Row r :
         {Row{40, 0, 1, {4000, 3000}, 20}, Row{40, 0, 3, {4000, 3000}, 40}, Row{40, 0, -1, {4000, 3000}, 20},
          Row{40, 0, 1, {3000, 3000}, 27}, Row{0, 0, 1, {4000, 3000}, 50}, Row{40, 0, 10, {4000, 100}, 100},
          Row{0, 1, 1, {300, 2000}, 288}, Row{0, 1, 1, {4000, 3000}, 512}, Row{700, 1, 1, {4000, 3000}, 672},
          Row{100, 1, 1, {4000, 3000}, 512}, Row{0, 1, 1, {20, 3000}, 20}}) {
        CPreviewBands b;
        b.Begin(r.amount, r.mode, Rect{0, 0, r.image.cx, r.image.cy}, r.image, r.zoom);
        EXPECT_EQ(b.m_nPreViewAmount, r.want)
            << "amount " << r.amount << " mode " << r.mode << " zoom " << r.zoom << " " << r.image.cx;
        EXPECT_EQ(b.m_bPreViewActive, 1);
    }
}

// Collects what Next delivers until it returns 0. The band is stored before the result is tested,
// because the call that returns 0 also delivers the last band.
std::vector<Rect> Bands(CPreviewBands& b, const Rect& s, Size image, int limit = 1000) {
    std::vector<Rect> out;
    for (int i = 0; i < limit; ++i) {
        // The -7 values mark a band that Next did not write, so an untouched one shows up in the
        // comparison.
        Rect band{-7, -7, -7, -7};
        const int more = b.Next(s, image, band);
        out.push_back(band);
        if (!more) break;
    }
    return out;
}

TEST(PreviewBands, SequencesOfEachMode) {
    const Size image{1000, 400};
    {  // rows 100..350 by 100
        CPreviewBands b;
        const Rect s{20, 100, 600, 350};
        b.Begin(0, 0, s, image, 1);
        // Replaces the height Begin derived, so the 250 rows split into 100, 100 and a remainder
        // of 50.
        b.m_nPreViewAmount = 100;
        EXPECT_EQ(Bands(b, s, image),
                  (std::vector<Rect>{{20, 100, 600, 200}, {20, 200, 600, 300}, {20, 300, 600, 350}}));
    }
    {  // tiles of 512 over a 1000 x 400 source: left to right, then down
        CPreviewBands b;
        const Rect s{0, 0, 1000, 400};
        // Begin gets a taller image than Next does: a short side would shrink the tile, as the
        // 300-wide row above shows, and this case needs 512.
        b.Begin(0, 1, s, Size{1000, 1200}, 1);
        ASSERT_EQ(b.m_nPreViewAmount, 512);
        EXPECT_EQ(Bands(b, s, image), (std::vector<Rect>{{0, 0, 512, 400}, {512, 0, 1000, 400}}));
        EXPECT_EQ(b.m_ptPreViewTile, (Point{0, 0}));
    }
    {  // a tile point outside the source is moved into it
        CPreviewBands b;
        const Rect s{100, 50, 700, 700};
        // The empty rectangle leaves the tile point outside s. From (100, 50), 600 columns and 650
        // rows take two tiles each way, hence four. The last one ends at s's bottom of 700
        // although the image is 400 high, so tiles are cut to the source rectangle.
        b.Begin(0, 1, Rect{}, Size{2000, 2000}, 1);
        b.m_nPreViewAmount = 512;
        const auto t = Bands(b, s, image);
        ASSERT_EQ(t.size(), 4u);
        EXPECT_EQ(t[0], (Rect{100, 50, 612, 562}));
        EXPECT_EQ(t[3], (Rect{612, 562, 700, 700}));
    }
    {  // modes 2 and 3 at once, other modes go on and leave the band alone
        CPreviewBands b;
        const Rect s{5, 6, 70, 80};
        b.Begin(0, 2, s, image, 1);
        EXPECT_EQ(Bands(b, s, image), (std::vector<Rect>{s}));
        b.Begin(0, 3, s, image, 1);
        EXPECT_EQ(Bands(b, s, image), (std::vector<Rect>{{0, 0, 1000, 400}}));
        b.Begin(0, 9, s, image, 1);
        Rect band{1, 2, 3, 4};
        // Next is called directly here, since its result of 1 would keep Bands running up to its
        // limit.
        EXPECT_EQ(b.Next(s, image, band), 1);
        EXPECT_EQ(band, (Rect{1, 2, 3, 4}));
    }
    {  // an empty source: no band
        CPreviewBands b;
        b.Begin(40, 0, Rect{}, image, 1);
        Rect band{1, 2, 3, 4};
        // A result of 0 does not by itself prove that a band was written; with an empty source the
        // caller's rectangle keeps its old values.
        EXPECT_EQ(b.Next(Rect{}, image, band), 0);
        EXPECT_EQ(band, (Rect{1, 2, 3, 4}));
    }
    {  // a tiny image still ends its tile sequence
        CPreviewBands b;
        const Rect s{0, 0, 10, 10};
        b.Begin(0, 1, s, Size{10, 10}, 1);
        // The limit of 5 turns a sequence that does not end into a wrong count instead of a hang.
        EXPECT_EQ(Bands(b, s, Size{10, 10}, 5).size(), 1u);
    }
}

TEST(LevelPercent, MinimumOrMaximumFromTheBase) {
    auto m = zyltest::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    auto grey = zyltest::MakeImage(m, 8, 4, 1, 1);
    auto undo = zyltest::MakeImage(m, 8, 4, 1, 2);
    grey->SetLevel(0, 0.0, 1000.0);
    LevelBase base;
    // Selector 1 moves the minimum and 0 the maximum. The first call also stores the current range
    // in base: 50 percent of 0..1000 puts the minimum at 500.
    ASSERT_TRUE(ApplyLevelPercent(*grey, undo.get(), base, 1, 50));
    EXPECT_EQ(base.invalid, 0);
    EXPECT_DOUBLE_EQ(base.min, 0.0);
    EXPECT_DOUBLE_EQ(base.max, 1000.0);
    EXPECT_DOUBLE_EQ(grey->GetLevelMin(0), 500.0);
    EXPECT_DOUBLE_EQ(grey->GetLevelMax(0), 1000.0);
    EXPECT_DOUBLE_EQ(undo->GetLevelMin(0), 500.0);
    // The base stays while the levels move.
    ASSERT_TRUE(ApplyLevelPercent(*grey, undo.get(), base, 0, 80));
    // The 80 percent is taken from the stored 0..1000, giving 800. Taken from the current
    // 500..1000 it would be 900.
    EXPECT_DOUBLE_EQ(grey->GetLevelMin(0), 500.0);
    EXPECT_DOUBLE_EQ(grey->GetLevelMax(0), 800.0);
    // An unknown selector is refused and leaves the levels as they were.
    EXPECT_FALSE(ApplyLevelPercent(*grey, undo.get(), base, 2, 10));
    EXPECT_DOUBLE_EQ(grey->GetLevelMax(0), 800.0);
    // Colour: every plane moves; an empty undo image is left alone.
    auto colour = zyltest::MakeImage(m, 8, 4, 3, 3);
    // The planes get the ranges 0..200, 100..300 and 200..400, so at 50 percent each maximum drops
    // by 100 and the minimums stay. The fresh b2 keeps the grey image's range out of this.
    for (int p = 0; p < 3; ++p) colour->SetLevel(p, 100.0 * p, 100.0 * p + 200.0);
    CZylImage empty;
    LevelBase b2;
    ASSERT_TRUE(ApplyLevelPercent(*colour, &empty, b2, 0, 50));
    EXPECT_DOUBLE_EQ(colour->GetLevelMax(0), 100.0);
    EXPECT_DOUBLE_EQ(colour->GetLevelMax(1), 200.0);
    EXPECT_DOUBLE_EQ(colour->GetLevelMax(2), 300.0);
    EXPECT_DOUBLE_EQ(colour->GetLevelMin(2), 200.0);
}

}  // namespace
}  // namespace lumivex
