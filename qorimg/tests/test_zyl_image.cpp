// The processing image: copies, clones and swaps, markers and fit
// parameters, levels and display gamma, and the convolution hooks.
#include "ZylTestSupport.h"
#include "qordib/GlobalBlock.h"
#include "qorimg/ImgSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <stdexcept>

using zyltest::MakeImage;
using zyltest::MakeManager;
using Policy = CVmManager::AllocationPolicy;

namespace {

// An image whose every carried and non-carried member differs from a reset
// image's.
void Decorate(CZylImage& image) {
    image.SetStdPt(0, CfPoint(3.5, 4.5));
    image.SetStdPt(1, CfPoint(7, 9));
    // Must come after the call for point 0, which moves the centre too. In the other order the
    // centre would end at that point, and the copy test could not read back 12.75.
    image.SetStdCtr(11.25, 12.75);
    image.SetBkgRect(0, CRect{1, 2, 3, 4});
    image.SetStarPt(CPoint{5, 6});
    image.SetSkyPt(CPoint{7, 8}, 3);
    image.SetPickupPt(CPoint{1, 1});
    image.SetCenterPt(CPoint{2, 2});
    image.SetCrossGaugePt(4.5, 5.5);
    image.ShowCrossGauge(1);
    image.SetRegKey("Dialog\\Test");
    image.SetProgressHandle(lumivex::msg::WindowHandle(77));
    CGamma monitor;
    monitor.SetGamma(1.8);
    monitor.SetColor(1.1, 1.2, 1.3);
    monitor.SetWhite(250, 251, 252);
    monitor.SetBlack(1, 2, 3);
    // The state has to be on before the set is handed over: SetMonitorGamma does not apply an off
    // set to the display gamma, and the copy and swap tests expect the enable flag 1 that follows
    // from it.
    monitor.SetState(1);
    image.SetMonitorGamma(&monitor);
    image.SetLevel(-1, 10.0, 900.0, 2.0);
}

void ExpectReset(const CZylImage& image) {
    EXPECT_EQ(image.GetStarPt(), (CPoint{-100, -100}));
    EXPECT_EQ(image.GetPickupPt(), (CPoint{-100, -100}));
    EXPECT_EQ(image.GetCenterPt(), (CPoint{-100, -100}));
    CPoint sky;
    // Starts at -1 so that the 0 expected below has to be written by GetSkyPt.
    int r = -1;
    image.GetSkyPt(sky, r);
    EXPECT_EQ(sky, (CPoint{-100, -100}));
    EXPECT_EQ(r, 0);
    EXPECT_EQ(image.GetCrossGaugePt().x, -100);
    EXPECT_EQ(image.IsShowCrossGauge(), 0);
    EXPECT_EQ(image.GetCrossGaugeCircleR(), 100.0);
    EXPECT_EQ(image.GetBkgRectNum(), 0);
    EXPECT_EQ(image.GetRegKey(), "");
}

}  // namespace

// Decorate gives the source values that differ from the defaults, so carried and dropped members
// can be told apart. Points, handle and gamma must match the source, while ExpectReset looks for
// markers, rectangles and key still at their defaults.
TEST(ZylImageCopies, CopyConstructionCarriesPointsGammaAndStatisticsOnly) {
    auto m = MakeManager(Policy::FixedSize);
    auto src = MakeImage(m, 17, 9, 3, 1);
    Decorate(*src);
    CZylImage copy(*src);
    EXPECT_EQ(zyltest::Bits(zyltest::Read(copy)), zyltest::Bits(zyltest::Read(*src)));
    EXPECT_EQ(copy.GetStdPt(0).fx, 3.5);
    // CfPoint offers a coordinate in two forms: fx and fy keep the fraction, x and y are integers.
    // Hence 3.5 is read through fx and 7 through x.
    EXPECT_EQ(copy.GetStdPt(1).x, 7);
    EXPECT_EQ(copy.GetStdCtr().fy, 12.75);
    EXPECT_EQ(copy.GetProgressHandle(), lumivex::msg::WindowHandle(77));
    EXPECT_EQ(copy.GetMonitorGammaState(), 1);
    EXPECT_EQ(copy.GetMonitorGammaValues()[0], 1.8);
    EXPECT_EQ(copy.GetGammaEnable(), 1);
    EXPECT_EQ(copy.GetGammaPtr()->GetGamma(), 1.8);
    ExpectReset(copy);
}

TEST(ZylImageCopies, AssignmentKeepsTheTargetsMonitorFlagAndMarkers) {
    auto m = MakeManager(Policy::FixedSize);
    auto src = MakeImage(m, 12, 8, 1, 2);
    Decorate(*src);
    auto dst = MakeImage(m, 5, 5, 3, 3);
    dst->SetStarPt(CPoint{1, 2});
    dst->SetRegKey("Mine");
    // Shows that the flag is off beforehand. The source has it on, so the 0 read after the
    // assignment means that the target kept its own.
    ASSERT_EQ(dst->GetMonitorGammaState(), 0);
    *dst = *src;
    EXPECT_EQ(dst->GetWidth(), 12);
    EXPECT_EQ(dst->GetPlanes(), 1);
    EXPECT_EQ(zyltest::Bits(zyltest::Read(*dst)), zyltest::Bits(zyltest::Read(*src)));
    EXPECT_EQ(dst->GetMonitorGammaState(), 0);  // its own flag
    EXPECT_EQ(dst->GetMonitorGammaValues()[1], 1.1);
    EXPECT_EQ(dst->GetStdPt(0).fx, 3.5);
    EXPECT_EQ(dst->GetStarPt(), (CPoint{1, 2}));
    EXPECT_EQ(dst->GetRegKey(), "Mine");
    EXPECT_EQ(dst->CopyImage(*src, {}, nullptr), 1);
}

TEST(ZylImageCopies, CloneWithoutImageIsZeroWithLevelsAndNoHistoryNode) {
    auto m = MakeManager(Policy::PerPlane);
    auto src = MakeImage(m, 10, 6, 3, 4);
    src->SetLevel(1, 5.0, 50.0, 1.5);
    auto blank = src->CloneWithoutImage();
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->GetPlanes(), 3);
    for (float v : zyltest::Read(*blank)) ASSERT_EQ(v, 0.0f);
    EXPECT_EQ(blank->GetLevelMin(1), 5.0);
    EXPECT_EQ(blank->GetLevelMax(1), 50.0);
    EXPECT_EQ(blank->GetLevelGamma(1), 1.5);
    EXPECT_FALSE(blank->HistoryNode());

    auto clone = src->Clone();
    ASSERT_TRUE(clone);
    EXPECT_EQ(zyltest::Bits(zyltest::Read(*clone)), zyltest::Bits(zyltest::Read(*src)));
    EXPECT_TRUE(clone->HistoryNode());
}

TEST(ZylImageCopies, SwapExchangesPointsGammaAndPixelsButNotMarkersOrKeys) {
    auto m = MakeManager(Policy::FixedSize);
    auto a = MakeImage(m, 9, 7, 1, 5);
    auto b = MakeImage(m, 4, 3, 3, 6);
    Decorate(*a);
    const auto pa = zyltest::Read(*a);
    const auto pb = zyltest::Read(*b);
    a->Swap(b.get());
    EXPECT_EQ(zyltest::Bits(zyltest::Read(*a)), zyltest::Bits(pb));
    EXPECT_EQ(zyltest::Bits(zyltest::Read(*b)), zyltest::Bits(pa));
    EXPECT_EQ(b->GetStdPt(0).fx, 3.5);
    // b never had a standard point, so a now shows the -1 of an unset one. This tells a real
    // exchange from a copy of a into b.
    EXPECT_EQ(a->GetStdPt(0).x, -1);
    EXPECT_EQ(b->GetProgressHandle(), lumivex::msg::WindowHandle(77));
    EXPECT_EQ(b->GetGammaEnable(), 1);
    EXPECT_EQ(a->GetRegKey(), "Dialog\\Test");  // stays
    EXPECT_EQ(a->GetStarPt(), (CPoint{5, 6}));
    EXPECT_EQ(a->GetBkgRectNum(), 1);
    EXPECT_EQ(b->GetRegKey(), "");
}

TEST(ZylImageCopies, InitTakesTheThreadsMainWindow) {
    lumivex::img::SetThreadMainWindow(lumivex::msg::WindowHandle(42));
    CZylImage here;
    // Starts as a set handle, so the EXPECT_FALSE below fails unless the thread's assignment has
    // replaced it.
    lumivex::msg::WindowHandle there{1};
    std::thread([&] { there = CZylImage().GetProgressHandle(); }).join();
    // Clears the window of this thread, or images built here later would start with 42. The image
    // already built took its handle at construction and keeps it.
    lumivex::img::SetThreadMainWindow({});
    EXPECT_EQ(here.GetProgressHandle(), lumivex::msg::WindowHandle(42));
    EXPECT_FALSE(there);
    EXPECT_FALSE(CZylImage().GetProgressHandle());
}

// The image is 40 x 15, so x edges are held to 0..40 and y edges to 0..15. In the first case left
// -5 becomes 0, right 50 becomes 40 and bottom 20 becomes 15, while top 10 stays. No edge is
// compared with its opposite.
TEST(ZylImageRect, NormalizeRectClampsEachEdgeAlone) {
    auto m = MakeManager(Policy::FixedSize);
    auto image = MakeImage(m, 40, 15, 1, 7);
    struct Case {
        CRect in;
        CRect out;
    } cases[] = {
        {{-5, 10, 50, 20}, {0, 10, 40, 15}},
        {{30, 12, 10, 3}, {30, 12, 10, 3}},  // inverted stays inverted
        {{-9, -9, -1, -1}, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        CRect r;
        image->NormalizeRect(&c.in, r.left, r.top, r.right, r.bottom);
        EXPECT_EQ(r, c.out);
    }
    CRect all;
    image->NormalizeRect(nullptr, all.left, all.top, all.right, all.bottom);
    EXPECT_EQ(all, (CRect{0, 0, 40, 15}));
}

TEST(ZylImageMarkers, ValidityRulesDifferByMarker) {
    CZylImage image;
    // A negative y makes the point invalid, yet the centre still follows it: the move does not
    // depend on validity.
    image.SetStdPt(0, CfPoint(5, -1));
    EXPECT_FALSE(image.IsValidStdPt(0));
    EXPECT_EQ(image.GetStdCtr().x, 5);  // point 0 moves the centre
    image.SetStdPt(1, CfPoint(2, 3));
    EXPECT_EQ(image.GetStdCtr().x, 5);
    EXPECT_EQ(image.GetStdPtNum(), 1);
    image.SetStdPt(0, CfPoint(1, 1));
    image.ClearStdPt(0);
    EXPECT_FALSE(image.IsValidStdCtr());

    image.SetStarPt(CPoint{5, -1});
    EXPECT_TRUE(image.IsValidStarPt());
    image.SetPickupPt(CPoint{5, -1});
    EXPECT_FALSE(image.IsValidPickupPt());
    image.SetCenterPt(CPoint{0, 0});
    EXPECT_TRUE(image.IsValidCenterPt());
    // A sky point is judged by its radius, not by its position: (3, 4) with radius 0 fails, (-3,
    // 4) with radius 1 passes.
    image.SetSkyPt(CPoint{3, 4}, 0);
    EXPECT_FALSE(image.IsValidSkyPt());
    image.SetSkyPt(CPoint{-3, 4}, 1);
    EXPECT_TRUE(image.IsValidSkyPt());
    image.ClearStarPt();
    EXPECT_FALSE(image.IsValidStarPt());

    image.SetBkgRect(2, CRect{0, 0, 5, 5});
    image.SetBkgRect(32, CRect{0, 0, 5, 5});  // ignored
    image.SetBkgRect(-1, CRect{0, 0, 5, 5});
    // Rectangle 2 is valid and the count is still 0, so a count of 0 does not mean that no
    // rectangle is set.
    EXPECT_EQ(image.GetBkgRectNum(), 0);
    EXPECT_TRUE(image.IsValidBkgRect(2));
    EXPECT_FALSE(image.IsValidBkgRect(32));
    image.SetBkgRect(1, CRect{0, 0, 5, 0});
    EXPECT_FALSE(image.IsValidBkgRect(1));
    image.SetBkgRect(1, CRect{0, 0, 5, 1});
    EXPECT_EQ(image.GetBkgRectNum(), 1);

    const double xs[3] = {1.5, 2.5, 3.5}, ys[3] = {4.25, 5.25, 6.25};
    image.SetColorScrollGauge(30.0, xs, ys);
    EXPECT_EQ(image.GetColorScrollGaugePt(2).fx, 3.5);
    EXPECT_EQ(image.GetColorScrollGaugePt(2).y, 6);
    EXPECT_EQ(image.GetColorScrollGaugePA(), 30.0);
}

// The result tells how much could be fitted: 0 nothing, 1 a shift, 2 a shift and a rotation. The
// shift is point 0 here minus point 0 of the other image, as in 10.5 - 4.0 = 6.5. The angle is the
// direction from point 0 to point 1 here minus that of the other image, 0 - 90 = -90. Coincident
// points have no direction, so the result falls back to 1.
TEST(ZylImageMarkers, FitParameterTable) {
    struct Case {
        const char* name;
        bool here0, here1, other0, other1;
        CfPoint h0, h1, o0, o1;
        int result;
        double dx, dy, angle;
    } cases[] = {
        {"no points", false, false, false, false, {}, {}, {}, {}, 0, 0, 0, 0},
        {"point 0 missing here", false, false, true, true, {}, {}, {1, 1}, {2, 2}, 0, 0, 0, 0},
        {"shift only", true, false, true, true, {10.5, 20.25}, {}, {4.0, 5.0}, {8, 9}, 1, 6.5, 15.25, 0},
        {"rotation -90", true, true, true, true, {0, 0}, {10, 0}, {0, 0}, {0, 10}, 2, 0, 0, -90},
        {"coincident here", true, true, true, true, {3, 3}, {3, 3}, {1, 1}, {5, 1}, 1, 2, 2, 0},
        {"coincident other", true, true, true, true, {3, 3}, {9, 3}, {1, 1}, {1, 1}, 1, 2, 2, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CZylImage here, other;
        // The size gives GetFitPrm a middle to use for a missing centre: 41 / 2 reads as 20 in the
        // integer coordinate, 30 / 2 as 15.
        other.SetWidth(41);
        other.SetHeight(30);
        if (c.here0) here.SetStdPt(0, c.h0);
        if (c.here1) here.SetStdPt(1, c.h1);
        if (c.other0) other.SetStdPt(0, c.o0);
        if (c.other1) other.SetStdPt(1, c.o1);
        if (!c.other0) other.SetStdCtr(-1, -1);
        // Non-zero start values make sure that the zeros expected for result 0 are written by
        // GetFitPrm itself.
        double dx = 9, dy = 9, angle = 9;
        EXPECT_EQ(here.GetFitPrm(&other, dx, dy, angle), c.result);
        EXPECT_DOUBLE_EQ(dx, c.dx);
        EXPECT_DOUBLE_EQ(dy, c.dy);
        EXPECT_DOUBLE_EQ(angle, c.angle);
        if (!c.other0) {
            // The missing centre is set to the middle even for result 0.
            EXPECT_EQ(other.GetStdCtr().x, 20);
            EXPECT_EQ(other.GetStdCtr().y, 15);
        }
        double ox = 0, oy = 0, oa = 0;
        // The longer form adds its three offsets just to the parts that were fitted. The
        // shift-only case gives 6.5 + 1 = 7.5 and 15.25 + 2 = 17.25, and its angle stays 0 without
        // the 3.
        const int r = here.GetFitPrm(&other, ox, oy, oa, 1, 2, 3);
        EXPECT_EQ(r, c.result);
        EXPECT_DOUBLE_EQ(ox, c.dx + (r >= 1 ? 1 : 0));
        EXPECT_DOUBLE_EQ(oy, c.dy + (r >= 1 ? 2 : 0));
        EXPECT_DOUBLE_EQ(oa, c.angle + (r == 2 ? 3 : 0));
    }
}

TEST(ZylImageLevels, ColourAllPlanesMoveByPlaneZerosFraction) {
    auto m = MakeManager(Policy::FixedSize);
    auto image = MakeImage(m, 4, 4, 3, 8);
    image->SetLevel(0, 0, 1000);
    image->SetLevel(1, 10, 510);
    image->SetLevel(2, 0, 2000);
    // In plane 0's old range 0..1000 the new limits lie at the fractions 0.1 and 0.2. The other
    // planes move to the same fractions of their own range: plane 1 to 10 + 0.1 x 500 = 60 and 10
    // + 0.2 x 500 = 110, plane 2 to 200 and 400.
    image->SetLevel(-1, 100, 200);
    EXPECT_DOUBLE_EQ(image->GetLevelMin(0), 100);
    EXPECT_DOUBLE_EQ(image->GetLevelMax(0), 200);
    EXPECT_DOUBLE_EQ(image->GetLevelMin(1), 60);
    EXPECT_DOUBLE_EQ(image->GetLevelMax(1), 110);
    EXPECT_DOUBLE_EQ(image->GetLevelMin(2), 200);
    EXPECT_DOUBLE_EQ(image->GetLevelMax(2), 400);

    auto gray = MakeImage(m, 4, 4, 1, 9);
    gray->SetLevel(-1, 3, 3);  // a max not above the min is raised
    EXPECT_EQ(gray->GetLevelMin(0), 3);
    EXPECT_EQ(gray->GetLevelMax(0), 4);
    EXPECT_EQ(gray->GetLevelRange(0), 1);
}

TEST(ZylImageLevels, GammaFormRebuildsOnlyOnAChange) {
    auto m = MakeManager(Policy::FixedSize);
    auto image = MakeImage(m, 4, 4, 3, 10);
    image->SetGammaEnable(7);  // a marker that MakeGamma would overwrite
    image->SetLevel(-1, 0, 100, 1.0);
    EXPECT_EQ(image->GetGammaEnable(), 7);  // gamma unchanged: no rebuild
    image->SetLevel(1, 0, 100, 2.0);
    EXPECT_EQ(image->GetGammaEnable(), 1);
    EXPECT_EQ(image->GetGammaPtr()->GetGammaTbl(0)[128], 128);
    // (128 / 255)^2 x 255 is about 64.25, and the table entry is that value cut to 64.
    const double expect = std::trunc(std::pow(128.0 / 255.0, 2.0) * 255.0);
    EXPECT_EQ(image->GetGammaPtr()->GetGammaTbl(1)[128], expect);
    image->SetLevel(-1, 0, 100, 1.0);
    EXPECT_EQ(image->GetGammaEnable(), 0);  // monitor off and all gammas 1

    CGamma monitor;
    monitor.SetState(0);
    monitor.SetGamma(2.0);
    image->SetMonitorGamma(&monitor);
    EXPECT_EQ(image->GetGammaEnable(), 0);  // an off monitor set is not applied
    EXPECT_EQ(image->GetGammaPtr()->GetGamma(), 1.0);
    monitor.SetState(1);
    image->SetMonitorGamma(&monitor);
    EXPECT_EQ(image->GetGammaEnable(), 1);
    EXPECT_EQ(image->GetGammaPtr()->GetGamma(), 2.0);
    // A null set is accepted and leaves the gamma of the previous set in place.
    image->SetMonitorGamma(nullptr);
    EXPECT_EQ(image->GetGammaPtr()->GetGamma(), 2.0);
}

TEST(ZylImageFilter, HookSelectionAndRefusals) {
    auto m = MakeManager(Policy::FixedSize);
    auto src = MakeImage(m, 8, 6, 3, 11);
    CZylImage image;
    const float boxRow[9] = {0, 0, 0, 1, 1, 1, 0, 0, 0};
    // The nine values act as a profile along both axes: the three ones in the middle give the mean
    // of a 3 x 3 neighbourhood, as the sums divided by 9 below show. A lone one at index 4 gives
    // the identity used further down.
    CFilterMatrix box(1, boxRow, 9);
    EXPECT_EQ(image.MakeFilterProc(src.get(), &box, 3, 1), 0);
    EXPECT_EQ(image.MakeFilterProc(src.get(), &box, -1, 1), 0);
    EXPECT_EQ(image.CalcFilterProc(2, 2), 0.0f);  // nothing selected yet
    ASSERT_EQ(image.MakeFilterProc(src.get(), &box, 1, 1), 1);
    // Plane 7 is no error but selects object 0. That one holds no kernel, because just plane 1 was
    // prepared, so the result is 0.
    image.SetFilterProcPln(7);  // object 0, not prepared
    EXPECT_EQ(image.CalcFilterProc(2, 2), 0.0f);
    image.SetFilterProcPln(1);
    double sum = 0;
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) sum += src->GetPixelGrayRaw(3 + i, 2 + j, 1);
    EXPECT_NEAR(image.CalcFilterProc(3, 2), sum / 9.0, 1e-3);
    EXPECT_EQ(image.CalcFilterProc(3, 2), image.CalcFilterProc(3, 2, 1));
    // Columns repeat at the edge; the top row mirrors (row -1 reads row 1).
    const float corner = image.CalcFilterProc(0, 0);
    double edge = 0;
    // For the offsets -1, 0, 1 the columns read are 0, 0, 1 and the rows 1, 0, 1. The rules differ
    // by axis, so the model must not treat rows and columns alike.
    for (int j = -1; j <= 1; ++j)
        for (int i = -1; i <= 1; ++i) edge += src->GetPixelGrayRaw(std::max(i, 0), std::abs(j), 1);
    EXPECT_NEAR(corner, edge / 9.0, 1e-3);

    // An extended slot keeps its first kernel until cleared.
    const float oneRow[9] = {0, 0, 0, 0, 1, 0, 0, 0, 0};
    CFilterMatrix one(1, oneRow, 9);
    ASSERT_EQ(image.MakeFilterProcEx(4, src.get(), &one, 2, 0), 1);
    // Returns 1 although the box is not taken over: success means that the slot is usable, not
    // that it holds the kernel just passed.
    EXPECT_EQ(image.MakeFilterProcEx(4, src.get(), &box, 2, 1), 1);
    EXPECT_EQ(image.MakeFilterProcEx(4, src.get(), &box, 3, 1), 0);
    image.SetFilterProcPlnEx(4, 2);
    EXPECT_EQ(image.CalcFilterProcEx(4, 5, 4), src->GetPixelGrayRaw(5, 4, 2));
    EXPECT_EQ(image.CalcFilterProcEx(4, 5, 4, 2), src->GetPixelGrayRaw(5, 4, 2));
    image.ClearFilterProc();
    EXPECT_EQ(image.CalcFilterProcEx(4, 5, 4, 2), 0.0f);
    ASSERT_EQ(image.MakeFilterProcEx(4, src.get(), &box, 2, 1), 1);
    EXPECT_NE(image.CalcFilterProcEx(4, 5, 4, 2), src->GetPixelGrayRaw(5, 4, 2));
}

// Shared with the region through globals only, ordered by the atomics: the
// OpenMP runtime's fork and join are not visible to ThreadSanitizer.
lumivex::img::ParallelExceptions g_errors;
std::atomic<int> g_fork{0}, g_ran{0};

TEST(ZylImageParallel, FirstExceptionOfARegionReachesTheCaller) {
    // The release store pairs with the acquire load at the top of the region, which gives each
    // thread an ordering with this one that ThreadSanitizer can see.
    g_fork.store(64, std::memory_order_release);
#pragma omp parallel
    {
        const int n = g_fork.load(std::memory_order_acquire);
#pragma omp for
        for (int i = 0; i < n; ++i) {
            g_errors.Run([i] {
                // Eight of the 64 iterations throw: 3, 11, 19 and so on up to 59. An exception
                // must not leave the body of an OpenMP loop, so Run has to catch it within the
                // iteration.
                if (i % 8 == 3) throw std::runtime_error("line " + std::to_string(i));
            });
            // Stands after Run, not inside the callable, so throwing iterations are counted as
            // well. The 64 expected below shows that a failure does not end the loop.
            g_ran.fetch_add(1, std::memory_order_acq_rel);
        }
    }
    EXPECT_EQ(g_ran.load(std::memory_order_acquire), 64);
    EXPECT_TRUE(g_errors.Failed());
    EXPECT_THROW(g_errors.Rethrow(), std::runtime_error);
    EXPECT_NO_THROW(g_errors.Rethrow());  // forgotten after the first rethrow
}

TEST(ZylImageStrings, TableTextsAndUnknownIds) {
    EXPECT_EQ(lumivex::img::LoadString(6105), "フラット補正処理中...");
    EXPECT_EQ(lumivex::img::LoadString(6172), "切り抜き処理中...");
    EXPECT_EQ(lumivex::img::LoadString(6099), "");
    EXPECT_EQ(lumivex::img::LoadString(6104), "");
}

TEST(ZylImageDib, AttachDibGivesFloatPlanes) {
    // A packed 2 x 1 bitmap of 24 bits: header, then one row of blue, green,
    // red triples padded to 4 bytes.
    std::vector<std::uint8_t> bytes(40 + 8, 0);
    const auto put32 = [&](std::size_t at, std::int32_t v) { std::memcpy(&bytes[at], &v, 4); };
    put32(0, 40);
    put32(4, 2);
    put32(8, 1);
    // Planes and bits are 16-bit fields. Writing the low byte is enough because the buffer starts
    // zeroed.
    bytes[12] = 1;   // planes
    bytes[14] = 24;  // bits
    const std::uint8_t row[6] = {10, 20, 30, 40, 50, 60};
    std::memcpy(&bytes[40], row, 6);
    lumivex::GlobalBlock dib = lumivex::GlobalBlock::Allocate(bytes.size());
    std::memcpy(dib.Lock(), bytes.data(), bytes.size());
    dib.Unlock();

    auto m = MakeManager(Policy::FixedSize);
    CZylImage image;
    ASSERT_EQ(image.AttachDIB(m, dib), 1);
    EXPECT_EQ(image.GetBitsPixel(), DataTypeReal32);
    ASSERT_EQ(image.GetPlanes(), 3);
    // The interleaved triples come out as separate planes in the order red, green, blue: 30 and 60
    // are the third bytes of the two pixels.
    EXPECT_EQ(zyltest::Read(image), (std::vector<float>{30, 60, 20, 50, 10, 40}));
    EXPECT_EQ(image.AttachDIB(m, lumivex::GlobalBlock()), 0);
}
