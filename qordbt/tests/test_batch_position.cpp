#include "DialogFakes.h"
#include "ImageTestSupport.h"
#include "qordbt/BatchPosition.h"

#include "qorcim/Header.h"
#include "qorimg/ZylImage.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

using namespace lumivex::bt;

class Doc : public dcmtest::FakeDoc {
public:
    ImagePtr image;
    bool editing = false;
    ImagePtr GetImage() override { return image; }
    bool IsFlowEditing() override { return editing; }
};

// Five documents with one star drifting 3 px right and 2 px down from one
// to the next; the active one is the third.
class PositionTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (int k = 0; k < 5; ++k) {
            auto doc = std::make_unique<Doc>();
            doc->title = "f" + std::to_string(k) + ".fts";
            doc->image = std::make_shared<CZylImage>(manager, DataTypeReal32, 48, 32, 1, 1.0, 0.0, 1);
            const double sx = Star(k).fx, sy = Star(k).fy;
            for (int y = 0; y < 32; ++y)
                for (int x = 0; x < 48; ++x)
                    doc->image->SetPixelGrayRaw(
                        x, y, float(8 + 400 * std::exp(-((x - sx) * (x - sx) + (y - sy) * (y - sy)) / 3.0)), 0);
            (void)doc->image->SetLevel(0, 0, 410);
            // A minute apart, listed out of order: the list sorts by date.
            const double start = 2460000.5 + k / 1440.0;
            if (CHeader* h = doc->image->GetHeader()) (void)h->SetMidDateTime(start, start + 30 / 86400.0, 30);
            docs.push_back(std::move(doc));
        }
        docs[2]->image->SetStdPt(0, Star(2));
        std::vector<CLumivexDocInterface*> open;
        for (int k : {3, 0, 4, 2, 1}) open.push_back(docs[std::size_t(k)].get());
        model.Collect(open, docs[2].get());
    }
    static CfPoint Star(int k) { return CfPoint(12.0 + 3 * k, 8.0 + 2 * k); }
    void ExpectTraced(int k) {
        const CfPoint p = docs[std::size_t(k)]->image->GetStdPt(0);
        EXPECT_NEAR(p.fx, Star(k).fx, 0.15) << k;
        EXPECT_NEAR(p.fy, Star(k).fy, 0.15) << k;
    }
    std::shared_ptr<CVmManager> manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane);
    std::vector<std::unique_ptr<Doc>> docs;
    BatchPositionModel model;
};

TEST_F(PositionTest, ForwardAndBackwardFromTheActiveImage) {
    std::vector<int> rows;
    ASSERT_EQ(model.Run(
                  16, [] { return false; }, [&](int row) { rows.push_back(row); }),
              1);
    EXPECT_EQ(rows, (std::vector<int>{3, 4, 1, 0}));
    for (int k = 0; k < 5; ++k) ExpectTraced(k);
    EXPECT_EQ(docs[4]->image->GetStdPtNum(), 1);
}

// A row taken out is left alone and the next one is searched from the
// row before the gap; added back, it is traced again. The active row never
// leaves the list.
TEST_F(PositionTest, RowsRemovedAndAddedBack) {
    EXPECT_FALSE(model.GetEnabling(2).remove);
    EXPECT_EQ(model.Remove(2), 2);
    EXPECT_EQ(model.Targets().size(), 5u);
    EXPECT_TRUE(model.GetEnabling(3).remove);
    EXPECT_FALSE(model.GetEnabling(3).add);
    EXPECT_EQ(model.Remove(3), 3);  // the next row takes its place
    ASSERT_EQ(model.Pool().size(), 1u);
    EXPECT_TRUE(model.GetEnabling(0).add);
    ASSERT_EQ(model.Run(24, [] { return false; }), 1);
    EXPECT_EQ(docs[3]->image->GetStdPtNum(), 0);
    ExpectTraced(4);  // 6 px from the active one's point
    ASSERT_TRUE(model.Add(0));
    EXPECT_EQ(model.Targets()[3].doc, docs[3].get());  // back in its place by its date
    ASSERT_EQ(model.Run(16, [] { return false; }), 1);
    ExpectTraced(3);
    EXPECT_EQ(model.Remove(4), 3);  // the last row: the new last is selected
    EXPECT_FALSE(model.Add(5));
}

TEST_F(PositionTest, AbortEditingAndRange) {
    int calls = 0;
    EXPECT_EQ(model.Run(16, [&] { return ++calls == 1; }), 0);
    ExpectTraced(3);
    EXPECT_EQ(docs[4]->image->GetStdPtNum(), 0);  // the points set so far stay
    EXPECT_EQ(docs[1]->image->GetStdPtNum(), 0);

    EXPECT_FALSE(model.HasFlowEditingDocument());
    docs[1]->editing = true;
    EXPECT_TRUE(model.HasFlowEditingDocument());
    BatchPositionModel fresh;
    fresh.Collect({docs[1].get()}, docs[0].get());
    EXPECT_EQ(fresh.Targets()[0].text, "f1.fts 【履歴編集中】");
    EXPECT_EQ(fresh.Run(16, [] { return false; }), 0);  // the active image is not listed

    EXPECT_EQ(BatchPositionModel::StepRange(10, -1, false), 11);
    EXPECT_EQ(BatchPositionModel::StepRange(10, 1, true), 0);
    EXPECT_EQ(BatchPositionModel::StepRange(2995, 0, true), 3000);
}

}  // namespace
