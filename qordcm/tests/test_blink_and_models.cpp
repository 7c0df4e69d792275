// The blink list's stepping and shifts, and the rules of the matching and
// pen dialogs, as tables.
#include "qordcm/BlinkTarget.h"
#include "qordcm/HelperDialogs.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Distinct non-null addresses that serve as identities: 0 gives 0x1000 and 2 gives 0x3000. No
// image lives there, so they may be compared but not dereferenced.
CZylImage* Fake(int i) { return reinterpret_cast<CZylImage*>(std::uintptr_t(0x1000 * (i + 1))); }

// The entries hold Fake(0), Fake(1) and Fake(2) in that order, so an expected index in the tables
// names both the image and its original position.
CBlinkTarget Three() {
    CBlinkTarget t;
    for (int i = 0; i < 3; ++i) t.Add(Fake(i));
    return t;
}

// An index outside the list is tolerated until an entry is asked for: GetBlinkItem then moves it
// to 0 and returns the first entry.
TEST(BlinkTarget, SteppingAndRemoving) {
    struct Case {
        const char* name;
        std::function<void(CBlinkTarget&)> act;
        int count;
        int currentBefore;  // GetCurrentNo before GetBlinkItem
        int shown;          // index of the entry GetBlinkItem gives, -1 null
        int currentAfter;
    };
    const Case cases[] = {
        {"next from the last wraps", [](CBlinkTarget& t) { t.SetCurrentNo(2), t.Next(); }, 3, 0, 0, 0},
        {"a stored index past the end", [](CBlinkTarget& t) { t.SetCurrentNo(7); }, 3, 7, 0, 0},
        {"next from past the end", [](CBlinkTarget& t) { t.SetCurrentNo(7), t.Next(); }, 3, 0, 0, 0},
        {"next from a negative index", [](CBlinkTarget& t) { t.SetCurrentNo(-5), t.Next(); }, 3, 0, 0, 0},
        {"remove the current last",
         [](CBlinkTarget& t) {
             // Removal does not adjust the current index. It stays 2 with two entries left, and
             // the next GetBlinkItem takes it back to 0.
             t.SetCurrentNo(2);
             EXPECT_TRUE(t.RemoveAt(2));
         },
         2, 2, 0, 0},
        {"remove past the end",
         [](CBlinkTarget& t) {
             t.SetCurrentNo(1);
             EXPECT_FALSE(t.RemoveAt(3));
             EXPECT_FALSE(t.RemoveAt(-1));
         },
         3, 1, 1, 1},
        {"remove the first moves the rest",
         [](CBlinkTarget& t) {
             // The index stays 1 while the entries move up, so the entry shown changes from the
             // second image to the third.
             t.SetCurrentNo(1);
             EXPECT_TRUE(t.RemoveAt(0));
         },
         2, 1, 2, 1},
        {"cleared", [](CBlinkTarget& t) { t.SetCurrentNo(2), t.Clear(), t.Next(); }, 0, 0, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CBlinkTarget t = Three();
        c.act(t);
        EXPECT_EQ(t.GetCount(), c.count);
        // Has to be read before GetBlinkItem, which may correct the index; the second reading
        // below sees the corrected value.
        EXPECT_EQ(t.GetCurrentNo(), c.currentBefore);
        CBlinkItem* item = t.GetBlinkItem();
        if (c.shown < 0) {
            EXPECT_EQ(item, nullptr);
        } else {
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->GetImage(), Fake(c.shown));
        }
        EXPECT_EQ(t.GetCurrentNo(), c.currentAfter);
    }
}

// The overloads for int and double store two separate shifts, so the type of the arguments decides
// which pair is written or read.
TEST(BlinkTarget, ShiftPairsAreIndependent) {
    CBlinkTarget t = Three();
    EXPECT_TRUE(t.SetShift(0, 1.5, -2.25));
    // The starting values differ from the expected 0, so a call that reported success without
    // writing would be noticed.
    int ix = 9, iy = 9;
    double dx = 9, dy = 9;
    EXPECT_TRUE(t.GetShift(0, &ix, &iy));
    EXPECT_EQ(ix, 0);
    EXPECT_EQ(iy, 0);
    EXPECT_TRUE(t.SetShift(0, 4, 5));
    EXPECT_TRUE(t.GetShift(0, &dx, &dy));
    EXPECT_EQ(dx, 1.5);
    EXPECT_EQ(dy, -2.25);
    // With three entries, 3 is the first index past the end; a bad index is reported by false in
    // both overloads.
    EXPECT_FALSE(t.SetShift(3, 1, 1));
    EXPECT_FALSE(t.GetShift(-1, &dx, &dy));
    EXPECT_FALSE(t.SetShift(3, 1.0, 1.0));

    CBlinkItem item;
    item.SetShiftX(3);
    // A double argument, so the whole-number Y stays 0 and is not set to a rounded 0.5. SetShiftXY
    // then replaces this value with 8.0.
    item.SetShiftY(0.5);
    item.SetShiftXY(7.0, 8.0);
    // Changes X of the double pair alone: Y keeps the 8.0 and the int X keeps its 3.
    item.SetShiftX(-1.0);
    item.GetShiftXY(&ix, &iy);
    item.GetShiftXY(&dx, &dy);
    EXPECT_EQ(ix, 3);
    EXPECT_EQ(iy, 0);
    EXPECT_EQ(dx, -1.0);
    EXPECT_EQ(dy, 8.0);
    CBlinkItem copy = item;
    copy.GetShiftXY(&dx, &dy);
    EXPECT_EQ(dx, -1.0);
    EXPECT_EQ(copy.GetImage(), nullptr);
}

TEST(HelperDialogModels, MatchingSpinAndCheck) {
    using M = lumivex::MatchingDialogModel;
    struct Case {
        int gap, delta;
        bool shift;
        int want;
    };
    // The direction is reversed: a positive delta lowers the gap, zero or a negative one raises
    // it. The step is 1, or 10 with shift, and the result is held within 0 to 3000. So 2995 with
    // -1 and shift would be 3005 and becomes 3000.
    const Case cases[] = {{2995, -1, true, 3000}, {2999, 0, false, 3000}, {5, 0, false, 6},        {5, 1, false, 4},
                          {5, 1, true, 0},        {0, 3, false, 0},       {3000, -1, false, 3000}, {20, 1, true, 10}};
    for (const Case& c : cases)
        EXPECT_EQ(M::Spin(c.gap, c.delta, c.shift), c.want) << c.gap << " " << c.delta << " " << c.shift;
    // Both ends of the range are valid, and the first value beyond each is not.
    for (const auto& [gap, ok] : {std::pair{0, true}, {3000, true}, {3001, false}, {-1, false}})
        EXPECT_EQ(M::IsValid(gap), ok) << gap;
    EXPECT_EQ(M::InvalidMessage(), "0から3000までの値を入力してください。");
}

TEST(HelperDialogModels, PenSpinAndEnabling) {
    using P = lumivex::PenDialogModel;
    // The step is 0.1, with the same reversed direction, and the result is held within 0 and 2:
    // 0.05 - 0.1 gives 0.0 and 1.95 + 0.1 gives 2.0.
    EXPECT_DOUBLE_EQ(P::Spin(0.05, 1), 0.0);
    EXPECT_DOUBLE_EQ(P::Spin(1.95, -1), 2.0);
    EXPECT_DOUBLE_EQ(P::Spin(1.0, 0), 1.1);
    EXPECT_DOUBLE_EQ(P::Spin(1.0, 1), 0.9);
    struct Case {
        int id;
        bool byType[5];  // pen types -1, 0, 1, 2, 3
    };
    // The strength and mean controls are enabled for type 2 alone and the median controls for type
    // 3 alone, while the general controls stay enabled even for type -1.
    const Case cases[] = {
        {P::kLabelStrength, {false, false, false, true, false}},
        {P::kEditStrength, {false, false, false, true, false}},
        {P::kSpinStrength, {false, false, false, true, false}},
        {P::kGroupMeanR, {false, false, false, true, false}},
        {P::kRadioMeanLarge, {false, false, false, true, false}},
        {P::kGroupMedianR, {false, false, false, false, true}},
        {P::kRadioMedianSmall, {false, false, false, false, true}},
        {P::kRadioMedianLarge, {false, false, false, false, true}},
        {P::kRadioFore, {true, true, true, true, true}},
        {P::kGroupType, {true, true, true, true, true}},
    };
    // Types start at -1, so the table column is the type plus one.
    for (const Case& c : cases)
        for (int t = -1; t <= 3; ++t) EXPECT_EQ(P::IsEnabled(c.id, t), c.byType[t + 1]) << c.id << " type " << t;
}

}  // namespace
