#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "TestSupport.h"
#include "qordbt/BatchAligner.h"
#include "qordbt/BatchRunState.h"
#include "qordbt/ImageSet.h"

#include "qorimg/Alignment.h"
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
        const int done = BatchAligner(set, state).Run(method, {}, true);
        state.End(kRunAlign);
        return done;
    }
    std::filesystem::path dir = lumivex::test::MakeTempDir("aligner");
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    CImageSet set{manager};
    BatchRunState state;
    std::vector<Shift> shifts;
};

TEST_F(AlignerTest, CentroidUndoesKnownShiftsAndFillsItsCacheSlot) {
    EXPECT_FALSE(BatchAligner::Supports(CAlignment::REF_POINT));
    EXPECT_TRUE(BatchAligner::Supports(CAlignment::CENTROID));
    EXPECT_EQ(Run(CAlignment::REF_POINT), 0);
    EXPECT_EQ(set.GetAt(1).bAligned, 0);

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
TEST_F(AlignerTest, PhaseCorrelationStoresTheCentroidsSignAndSize) {
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    ASSERT_TRUE(CRegistry::Write("PrcAlignSetting", "AutoCalcRotate", 0, CRegistry::TYPE_INT));
    EXPECT_EQ(Run(CAlignment::AUTO), 1);
    (void)CRegistry::RemoveRegKey("PrcAlignSetting");
    for (const Shift& s : shifts) ExpectAligned(s);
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
