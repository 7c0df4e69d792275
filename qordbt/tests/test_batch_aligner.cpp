#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchAligner.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/BatchText.h"
#include "qordbt/ImageSet.h"

#include "qorimg/Alignment.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <locale>
#include <sstream>

namespace {

using namespace lumivex::bt;
using lumivex::CRegistry;

struct Shift {
    int index;
    double dx, dy;
};

class AlignerTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto r =
            lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/align_oracle.py", dir.string()});
        ASSERT_EQ(r.exit_code, 0) << r.out;
        std::istringstream in(r.out);
        in.imbue(std::locale::classic());
        for (Shift s{}; in >> s.index >> s.dx >> s.dy;) shifts.push_back(s);
        ASSERT_EQ(shifts.size(), 3u);
        for (std::size_t i = 0; i <= shifts.size(); ++i)
            set.AddFile((dir / ("frame" + std::to_string(i) + ".fts")).string());
        set.SetRefIdx(0);
    }
    // The stored correction undoes the known movement.
    void ExpectAligned(const Shift& s) {
        const SImageSetItem& item = set.GetAt(s.index);
        EXPECT_EQ(item.bAligned, 1) << s.index;
        EXPECT_NEAR(item.dX, -s.dx, 0.1) << s.index;
        EXPECT_NEAR(item.dY, -s.dy, 0.1) << s.index;
        EXPECT_EQ(item.dRot, 0.0);
    }
    int Run(int method = CAlignment::CENTROID) {
        EXPECT_TRUE(state.Begin(kRunAlign));
        BatchAligner aligner(set, state);
        aligner.SetChangeCache(&changes);
        const int done = aligner.Run(method, {}, true);
        measured = aligner.Measured();
        state.End(kRunAlign);
        return done;
    }
    AlignChangeCache changes;
    int measured = 0;
    std::filesystem::path dir = lumivex::test::MakeTempDir("aligner");
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    BatchRunState state;
    std::vector<Shift> shifts;
};

TEST_F(AlignerTest, CentroidUndoesKnownShiftsAndFillsItsCacheSlot) {
    set.GetAt(2).bUsed = 0;  // unchecked frames are left alone
    ASSERT_EQ(Run(), 1);
    ExpectAligned(shifts[0]);
    ExpectAligned(shifts[2]);
    EXPECT_EQ(set.GetAt(2).bAligned, 0);
    const SImageSetItem& ref = set.GetAt(0);
    EXPECT_EQ(ref.bAligned, 1);
    EXPECT_EQ(ref.dX, 0.0);
    EXPECT_FALSE(std::signbit(ref.dX));
    EXPECT_FALSE(std::signbit(ref.dY));

    // A second run measures only what is left: the newly checked frame.
    set.GetAt(1).dX = 42;
    set.GetAt(2).bUsed = 1;
    ASSERT_EQ(Run(), 1);
    EXPECT_EQ(set.GetAt(1).dX, 42);
    ExpectAligned(shifts[1]);

    // A switch to another method and back restores the results unchanged.
    const double dx1 = set.GetAt(1).dX, dy1 = set.GetAt(1).dY;
    set.LoadAlignCache(CAlignment::REF_POINT);
    EXPECT_EQ(set.GetAt(1).bAligned, 0);
    EXPECT_EQ(set.GetAt(1).dX, 0.0);
    set.LoadAlignCache(CAlignment::CENTROID);
    EXPECT_EQ(set.GetAt(1).bAligned, 1);
    EXPECT_EQ(set.GetAt(1).dX, dx1);
    EXPECT_EQ(set.GetAt(1).dY, dy1);
}

// Translation only: these frames are too small and sparse for the
// rotation estimate to be meaningful.
// A setting that the method uses makes the next run measure every frame
// again; one it does not use changes nothing.
TEST_F(AlignerTest, PhaseCorrelationStoresTheCentroidsSignAndSizeAndFollowsItsSettings) {
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    changes.Take(AlignSettingValues::Read(nullptr));
    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "AutoCalcRotate", 0, CRegistry::TYPE_INT));
    EXPECT_EQ(Run(CAlignment::AUTO), 1);
    EXPECT_EQ(measured, 4);
    for (const Shift& s : shifts) ExpectAligned(s);
    EXPECT_EQ(Run(CAlignment::AUTO), 1);
    EXPECT_EQ(measured, 0);
    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "MatchingMaxGap", 12, CRegistry::TYPE_INT));
    EXPECT_EQ(Run(CAlignment::AUTO), 1);
    EXPECT_EQ(measured, 0);
    // A window limit, and back to none: each time every frame again.
    for (const int limit : {64, 0}) {
        ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "AutoLimit", limit, CRegistry::TYPE_INT));
        EXPECT_EQ(Run(CAlignment::AUTO), 1);
        EXPECT_EQ(measured, 4) << limit;
    }
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    for (const Shift& s : shifts) ExpectAligned(s);
}

TEST_F(AlignerTest, ImageMatchingStoresTheSameSignAndSize) {
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "MatchingCalcSubpixel", 1, CRegistry::TYPE_INT));
    EXPECT_EQ(Run(CAlignment::MATCHING), 1);
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    for (const Shift& s : shifts) ExpectAligned(s);
}

// Which changed setting makes a method measure again.
TEST(AlignChangeCacheTest, EachMethodWatchesItsOwnSettings) {
    struct Case {
        const char* what;
        void (*change)(AlignSettingValues&);
        std::array<bool, 4> changes;  // per method, CAlignment's order
    };
    const Case cases[] = {
        {"RefPos", [](AlignSettingValues& v) { v.refPos = 1; }, {true, false, false, false}},
        {"AutoLimit", [](AlignSettingValues& v) { v.autoLimit = 32; }, {false, true, false, false}},
        {"AutoCalcRotate", [](AlignSettingValues& v) { v.autoCalcRotate = 0; }, {false, true, false, false}},
        {"DialogSkySubtract", [](AlignSettingValues& v) { v.skySubtract = 0; }, {false, true, false, false}},
        {"MatchingMaxGap", [](AlignSettingValues& v) { v.matchingMaxGap = 4; }, {false, false, false, true}},
        {"MatchingCalcSubpixel", [](AlignSettingValues& v) { v.matchingSubpixel = 1; }, {false, false, false, true}},
        // Without "RefPos" the range and the active image's points do not matter.
        {"RefPosRange", [](AlignSettingValues& v) { v.refPosRange = 20; }, {false, false, false, false}},
        {"active points",
         [](AlignSettingValues& v) {
             v.activePt[0] = CPoint{5, 6};
         },
         {false, false, false, false}},
    };
    for (const Case& c : cases)
        for (int method = 0; method < 4; ++method) {
            AlignChangeCache cache;
            AlignSettingValues now;
            c.change(now);
            EXPECT_EQ(cache.Update(method, now), c.changes[std::size_t(method)]) << c.what << " " << method;
            EXPECT_FALSE(cache.Update(method, now)) << c.what << " " << method;  // taken
        }

    // With "RefPos" on: the range and the active points, when it has any.
    AlignChangeCache cache;
    AlignSettingValues now;
    now.refPos = 1;
    now.activePt[0] = CPoint{10, 12};
    EXPECT_TRUE(cache.Update(CAlignment::REF_POINT, now));
    now.activePt[0] = CPoint{11, 12};
    EXPECT_TRUE(cache.Update(CAlignment::REF_POINT, now));
    now.activePt[0] = CPoint{-1, -1};  // an active image without points keeps the last
    EXPECT_FALSE(cache.Update(CAlignment::REF_POINT, now));
    EXPECT_EQ(cache.Last().activePt[0], (CPoint{11, 12}));
    now.refPosRange = 16;
    EXPECT_TRUE(cache.Update(CAlignment::REF_POINT, now));
    // Points seen by another method's run are not taken.
    now.activePt[0] = CPoint{40, 41};
    EXPECT_FALSE(cache.Update(CAlignment::CENTROID, now));
    EXPECT_TRUE(cache.Update(CAlignment::REF_POINT, now));
}

// One star moving 3 pixels right and 2 down per frame: with a search square
// of 10 each frame's search starts where the previous frame had it.
TEST(AlignerRefPointTest, ActiveImagePointsFollowADriftingStar) {
    const auto dir = lumivex::test::MakeTempDir("drift");
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/align_oracle.py", dir.string(), "drift"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());
    std::vector<std::array<double, 2>> star;
    for (double index, x, y; in >> index >> x >> y;) star.push_back({x, y});
    ASSERT_EQ(star.size(), 5u);
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    for (int i = 0; i < 5; ++i) set.AddFile((dir / ("drift" + std::to_string(i) + ".fts")).string());
    set.SetRefIdx(0);
    // The active image: the first frame with the star marked roughly.
    auto active = set.GetImage(0, 0, nullptr, nullptr, 1);
    ASSERT_TRUE(active);
    active->SetStdPt(0, CfPoint(13, 15));

    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    BatchRunState state;
    BatchAligner aligner(set, state);
    aligner.SetActiveImage(active);
    AlignSettingValues values;
    values.refPos = 0;
    EXPECT_EQ(aligner.CheckRefPoints(values), IDS_FILES_NEED_ACTIVE);
    values.refPos = 1;
    EXPECT_EQ(aligner.CheckRefPoints(values), 0);
    EXPECT_EQ(BatchAligner(set, state).CheckRefPoints(values), IDS_ACTIVE_WITHOUT_POINT_FILES);

    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "RefPos", 1, CRegistry::TYPE_INT));
    ASSERT_TRUE(state.Begin(kRunAlign));
    EXPECT_EQ(aligner.Run(CAlignment::REF_POINT, {}, true), 1);
    state.End(kRunAlign);
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(set.IsValidStdPt(i, 0)) << i;
        EXPECT_NEAR(set.GetStdPt(i, 0).fx, star[std::size_t(i)][0], 0.25) << i;
        EXPECT_NEAR(set.GetStdPt(i, 0).fy, star[std::size_t(i)][1], 0.25) << i;
        const SImageSetItem& item = set.GetAt(i);
        EXPECT_EQ(item.bAligned, 1);
        EXPECT_NEAR(item.dX, -(star[std::size_t(i)][0] - star[0][0]), 0.2) << i;
        EXPECT_NEAR(item.dY, -(star[std::size_t(i)][1] - star[0][1]), 0.2) << i;
        EXPECT_EQ(item.dRot, 0.0) << i;  // no second point
    }
}

// A frame turned by 2 degrees: the phase-only correlation's rotation has
// the sign of the one two reference points give, and the known size.
TEST(AlignerRotationTest, PhaseCorrelationRotationMatchesTheReferencePoints) {
    const auto dir = lumivex::test::MakeTempDir("turn");
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/align_oracle.py", dir.string(), "rotate"});
    ASSERT_EQ(r.exit_code, 0) << r.out;
    std::istringstream in(r.out);
    in.imbue(std::locale::classic());
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    for (int i = 0; i < 2; ++i) {
        set.AddFile((dir / ("turn" + std::to_string(i) + ".fts")).string());
        double x0, y0, x1, y1;
        ASSERT_TRUE(in >> x0 >> y0 >> x1 >> y1);
        set.GetAt(i).pCache->ptStd = {CfPoint(x0, y0), CfPoint(x1, y1)};
    }
    set.SetRefIdx(0);
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    BatchRunState state;
    ASSERT_TRUE(state.Begin(kRunAlign));
    ASSERT_EQ(BatchAligner(set, state).Run(CAlignment::REF_POINT, {}, true), 1);
    const double byPoints = set.GetAt(1).dRot;
    set.GetAt(1).bAligned = 0;
    ASSERT_EQ(BatchAligner(set, state).Run(CAlignment::AUTO, {}, true), 1);
    state.End(kRunAlign);
    // The points' fit takes their whole pixels: a coarse angle, but its sign.
    EXPECT_NEAR(std::fabs(byPoints), 2.0, 0.5);
    EXPECT_NEAR(set.GetAt(1).dRot, std::copysign(2.0, byPoints), 0.1);
}

TEST(AlignerGeometryTest, CentreRotationAndRefToTarget) {
    // No rotation: the plain shift of the points.
    double dx = 0, dy = 0;
    BatchAligner::CentreRotation(11, 21, CfPoint(7.5, 4.0), CfPoint(2.0, 1.0), 0.0, dx, dy);
    EXPECT_NEAR(dx, 5.5, 1e-12);
    EXPECT_NEAR(dy, 3.0, 1e-12);
    // A quarter turn about the centre (5, 10): the item's point (7, 10) lies
    // at (5, 12) or (5, 8) once turned; the reference's point is (0, 0).
    BatchAligner::CentreRotation(11, 21, CfPoint(7.0, 10.0), CfPoint(0.0, 0.0), 90.0, dx, dy);
    EXPECT_NEAR(dx, 5.0, 1e-12);
    EXPECT_NEAR(dy, 8.0, 1e-12);

    // Without rotation a reference point moves by the correction; a quarter
    // turn (counter-clockwise with y up) takes a point right of the centre
    // above it.
    const CfPoint c(50.0, 40.0);
    CfPoint t = RefToTarget(CfPoint(60.0, 45.0), 2.0, -3.0, 0.0, c);
    EXPECT_NEAR(t.fx, 58.0, 1e-12);
    EXPECT_NEAR(t.fy, 48.0, 1e-12);
    t = RefToTarget(CfPoint(60.0, 40.0), 0.0, 0.0, 90.0, c);
    EXPECT_NEAR(t.fx, 50.0, 1e-9);
    EXPECT_NEAR(t.fy, 30.0, 1e-9);
}

// A star (sigma 1.5 pixels: FWHM 3.53) and a noisy sky (sigma 5) moved by
// (+6, -4): the markers of the reference, carried by the stored correction
// (-6, +4), land on the frame's star and sky.
TEST(MarkerMeasureTest, MarkersFollowTheStoredCorrection) {
    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CZylImage preview(manager, DataTypeReal32, 80, 60, 1, 1.0, 0.0, 1),
        frame(manager, DataTypeReal32, 80, 60, 1, 1.0, 0.0, 1);
    std::uint32_t s = 99;
    auto noise = [&s] {  // a sum of uniform values: close to normal, sigma 5
        double sum = 0;
        for (int k = 0; k < 12; ++k) {
            s ^= s << 13, s ^= s >> 17, s ^= s << 5;
            sum += double(s) / 4294967296.0;
        }
        return (sum - 6.0) * 5.0;
    };
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 80; ++x) {
            const double star =
                2000.0 * std::exp(-((x - 26.0) * (x - 26.0) + (y - 20.0) * (y - 20.0)) / (2 * 1.5 * 1.5));
            frame.SetPixelGrayRaw(x, y, float(100.0 + star + (x > 45 ? noise() : 0.0)), 0);
        }
    const CfPoint c(40.0, 30.0);
    EXPECT_EQ(MarkerMeasure::Fwhm(preview, frame, -6, 4, 0, c), 0.0);
    EXPECT_EQ(MarkerMeasure::SkySigma(preview, frame, -6, 4, 0, c), 0.0);
    preview.SetStarPt(CPoint{20, 24});
    preview.SetSkyPt(CPoint{54, 34}, 8);
    EXPECT_NEAR(MarkerMeasure::Fwhm(preview, frame, -6, 4, 0, c), 2.3548 * 1.5, 0.4);
    EXPECT_NEAR(MarkerMeasure::SkySigma(preview, frame, -6, 4, 0, c), 5.0, 1.5);
    // Without the correction the sky marker falls on the flat half.
    EXPECT_LT(MarkerMeasure::SkySigma(preview, frame, 15, 0, 0, c), 0.5);
}

TEST(ManualCorrectionTest, StepsDirectionsRotationAndStorage) {
    EXPECT_EQ(ManualCorrection::Step(false, false), 1.0);
    EXPECT_EQ(ManualCorrection::Step(false, true), 10.0);
    EXPECT_EQ(ManualCorrection::Step(true, true), 0.1);
    const struct {
        int direction;
        double x, y;
    } moves[] = {{0, 0, -1}, {1, 0, 1}, {2, 1, 0}, {3, -1, 0}, {4, 0, 0}};
    for (const auto& m : moves) {
        double x = 0, y = 0;
        ManualCorrection::Move(m.direction, 1.0, x, y);
        EXPECT_EQ(x, m.x) << m.direction;
        EXPECT_EQ(y, m.y) << m.direction;
    }
    EXPECT_EQ(ManualCorrection::Rotate(1.0, 0, 0.1), 1.1);
    EXPECT_EQ(ManualCorrection::Rotate(1.0, -1, 10.0), 11.0);
    EXPECT_EQ(ManualCorrection::Rotate(1.0, 1, 1.0), 0.0);
    EXPECT_EQ(ManualCorrection::Rotate(355.0, 0, 10.0), 360.0);
    EXPECT_EQ(ManualCorrection::Rotate(-355.0, 1, 10.0), -360.0);

    auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    set.AddFile("/nonexistent/a.fts");
    set.AddFile("/nonexistent/b.fts");
    set.GetAt(1).bAligned = 1;
    for (int i : {0, 1}) ManualCorrection::Apply(set, i, CAlignment::CENTROID, -3.5, 2.0, 0.25);
    EXPECT_EQ(set.GetAt(0).bAligned, 0);
    EXPECT_EQ(set.GetAt(1).bAligned, 1);
    EXPECT_EQ(set.GetAt(1).dX, -3.5);  // as typed, not negated
    set.LoadAlignCache(CAlignment::AUTO);
    set.LoadAlignCache(CAlignment::CENTROID);
    for (int i : {0, 1}) {
        EXPECT_EQ(set.GetAt(i).dX, -3.5);
        EXPECT_EQ(set.GetAt(i).dY, 2.0);
        EXPECT_EQ(set.GetAt(i).dRot, 0.25);
        EXPECT_EQ(set.GetAt(i).bAligned, i);
    }
}

TEST_F(AlignerTest, AbortKeepsMeasuredFramesAndNextRunFinishes) {
    int pumped = 0;
    state.SetEventPump([&] {
        if (++pumped == 3) (void)state.Press(kRunAlign);  // before the third item
    });
    EXPECT_EQ(Run(), 0);
    ExpectAligned(shifts[0]);
    EXPECT_EQ(set.GetAt(2).bAligned, 0);
    EXPECT_EQ(set.GetAt(3).bAligned, 0);
    set.LoadAlignCache(CAlignment::CENTROID);  // an aborted run saves no slot
    EXPECT_EQ(set.GetAt(1).bAligned, 0);

    state.SetEventPump({});
    set.GetAt(0).bAligned = set.GetAt(1).bAligned = 1;
    set.GetAt(1).dX = -shifts[0].dx;
    set.GetAt(1).dY = -shifts[0].dy;
    ASSERT_EQ(Run(), 1);
    for (const Shift& s : shifts) ExpectAligned(s);
}

}  // namespace
