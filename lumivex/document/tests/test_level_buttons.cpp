// The channel palette's level-button sections: filled from the table on an
// empty store, completed around what is stored, rewritten by the reset.
#include "lumivex/LevelButtons.h"

#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumivex;

namespace {

// The names of each method's values: low, high, plane.
const char* const kValueNames[4][3] = {{"Min", "Max", "Plane"},
                                       {"MinByMean", "MaxByMean", "PlaneByMean"},
                                       {"MinByMedian", "MaxByMedian", "PlaneByMedian"},
                                       {"MinByHistogram", "MaxByHistogram", "PlaneByHistogram"}};

// The -1 defaults are the same value Read passes as its fallback, so a number missing from the
// store shows up as -1 and fails the comparison with the table, whose numbers are all 0 or more.
struct Section {
    std::string title;
    int method = -1;
    double low = -1, high = -1;
    int plane = -1;
};

// The caller names the method it expects, and that picks the row of kValueNames, so it must lie
// between 0 and 3. The stored "Method" is read too but does not steer the choice: Read(2, 1) looks
// up MinByMean, MaxByMean and PlaneByMean whatever the section says.
Section Read(int i, int method) {
    const std::string s = LevelButtonSection(i);
    Section out;
    (void)CRegistry::Read(s, "Title", std::string(), out.title);
    (void)CRegistry::Read(s, "Method", -1, &out.method, CRegistry::TYPE_INT);
    (void)CRegistry::Read(s, kValueNames[method][0], -1.0, &out.low);
    (void)CRegistry::Read(s, kValueNames[method][1], -1.0, &out.high);
    (void)CRegistry::Read(s, kValueNames[method][2], -1, &out.plane, CRegistry::TYPE_BOOL);
    return out;
}

class LevelButtons : public ::testing::Test {
protected:
    void SetUp() override { Clear(); }
    void TearDown() override { Clear(); }
    // Runs before and after each test, because the sections live in the registry rather than in
    // the fixture. What one test stored would otherwise count as the user's values in the next.
    static void Clear() {
        for (int i = 0; i < kLevelButtonCount; ++i) (void)CRegistry::RemoveRegKey(LevelButtonSection(i));
    }
};

struct Row {
    const char* title;
    int method;
    double low, high;
};
// The table as the palette's description gives it.
const Row kTable[] = {{"シャドウ", 0, 0.0, 0.95}, {"中間調", 0, 0.0, 1.0}, {"ハイライト", 0, 0.95, 1.2},
                      {"σ(3,1)", 2, 3.0, 1.0},    {"σ(1,1)", 2, 1.0, 1.0}, {"σ(1,3)", 2, 1.0, 3.0}};

TEST_F(LevelButtons, AnEmptyStoreIsFilledFromTheTable) {
    EXPECT_EQ(LevelButtonSection(0), "ChannelPalette\\LevelBtn0");
    EXPECT_EQ(LevelButtonCaption(4), "σ(1,1)");  // nothing stored yet
    PrepareLevelButtonSettings(false);
    for (int i = 0; i < kLevelButtonCount; ++i) {
        const Section s = Read(i, kTable[i].method);
        EXPECT_EQ(s.title, kTable[i].title) << i;
        EXPECT_EQ(s.method, kTable[i].method) << i;
        EXPECT_DOUBLE_EQ(s.low, kTable[i].low) << i;
        EXPECT_DOUBLE_EQ(s.high, kTable[i].high) << i;
        EXPECT_EQ(s.plane, 0) << i;
        EXPECT_EQ(LevelButtonCaption(i), kTable[i].title);
        // The fill must leave this value out: the read has to report 0, not merely give an empty
        // string.
        std::string colour;
        EXPECT_EQ(CRegistry::Read(LevelButtonSection(i), "ColorAdjustByHistogram", std::string(), colour), 0) << i;
    }
}

TEST_F(LevelButtons, StoredValuesStayAndMissingOnesComeFromTheTable) {
    // Only a title; a mean method without its high value; a whole user
    // setting of the histogram method.
    ASSERT_EQ(CRegistry::Write(LevelButtonSection(0), "Title", std::string("暗部")), 1);
    // The stored method 1 differs from the table's method 0 for this section. The missing high
    // value is therefore completed under the name of the stored method, MaxByMean, with the number
    // from the table's row.
    ASSERT_EQ(CRegistry::Write(LevelButtonSection(2), "Method", 1, CRegistry::TYPE_INT), 1);
    ASSERT_EQ(CRegistry::Write(LevelButtonSection(2), "MinByMean", 2.5), 1);
    ASSERT_EQ(CRegistry::Write(LevelButtonSection(2), "PlaneByMean", 1, CRegistry::TYPE_BOOL), 1);
    const std::string five = LevelButtonSection(5);
    ASSERT_EQ(CRegistry::Write(five, "Method", 3, CRegistry::TYPE_INT), 1);
    ASSERT_EQ(CRegistry::Write(five, "MinByHistogram", 1.5), 1);
    ASSERT_EQ(CRegistry::Write(five, "MaxByHistogram", 6.0), 1);
    ASSERT_EQ(CRegistry::Write(five, "PlaneByHistogram", 1, CRegistry::TYPE_BOOL), 1);
    ASSERT_EQ(CRegistry::Write(five, "ColorAdjustByHistogram", 1, CRegistry::TYPE_INT), 1);
    ASSERT_EQ(CRegistry::Write(five, "Title", std::string("mine")), 1);
    PrepareLevelButtonSettings(false);

    Section s = Read(0, 0);
    EXPECT_EQ(s.title, "暗部");
    EXPECT_EQ(s.method, 0);
    EXPECT_DOUBLE_EQ(s.low, 0.0);
    EXPECT_DOUBLE_EQ(s.high, 0.95);
    s = Read(2, 1);
    EXPECT_EQ(s.title, "ハイライト");
    EXPECT_EQ(s.method, 1);
    EXPECT_DOUBLE_EQ(s.low, 2.5);
    EXPECT_DOUBLE_EQ(s.high, 1.2);  // the table's second value
    EXPECT_EQ(s.plane, 1);
    s = Read(5, 3);
    EXPECT_EQ(s.title, "mine");
    EXPECT_DOUBLE_EQ(s.low, 1.5);
    EXPECT_DOUBLE_EQ(s.high, 6.0);
    // Starts at -1 so that the 1 checked below can only be the value stored above, kept by the
    // completing pass.
    int colour = -1;
    (void)CRegistry::Read(five, "ColorAdjustByHistogram", -1, &colour, CRegistry::TYPE_INT);
    EXPECT_EQ(colour, 1);

    // The reset rewrites everything, the user's captions too.
    PrepareLevelButtonSettings(true);
    // Reading with the table's method matters here: section 2 goes from method 1 back to 0 and
    // section 5 from 3 back to 2, so their numbers are now expected under Min and Max, and under
    // MinByMedian and MaxByMedian.
    for (int i = 0; i < kLevelButtonCount; ++i) {
        s = Read(i, kTable[i].method);
        EXPECT_EQ(s.title, kTable[i].title) << i;
        EXPECT_EQ(s.method, kTable[i].method) << i;
        EXPECT_DOUBLE_EQ(s.low, kTable[i].low) << i;
        EXPECT_DOUBLE_EQ(s.high, kTable[i].high) << i;
        EXPECT_EQ(s.plane, 0) << i;
    }
}

}  // namespace
