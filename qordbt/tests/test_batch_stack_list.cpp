/*
 * Checks the stack list in two parts: the free functions that format cells, counts and widths, and
 * the list object that sorts, checks and enables rows over a CImageSet. The list keeps no check
 * marks of its own that the tests rely on; they change the set or the list and look at both. Sort
 * directions belong to the class and not to one list, so they outlast each object. After the set's
 * items change, Build has to run before the rows are looked at.
 */
#include "ChildProcess.h"
#include "ImageTestSupport.h"
#include "qordbt/BatchStackList.h"
#include "qordbt/ImageSet.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace {

using namespace lumivex::bt;

// A set of file items (never read: only their fields matter here).
class ListTest : public ::testing::Test {
protected:
    // The directions would otherwise carry over from test to test, and the first click on a column
    // would sort the wrong way round.
    void SetUp() override { BatchStackList::ResetSortFlags(); }
    void TearDown() override { BatchStackList::ResetSortFlags(); }
    // Only gathers the item; nothing reaches the set until Fill is called.
    void Add(const std::string& name, double jd, double eval) {
        SImageSetItem item;
        item.strName = name;
        item.dTime = jd;
        item.dEval = eval;
        item.pCache = std::make_shared<SImageSetItemCache>();
        items.push_back(item);
    }
    // Puts the items into the set through AddFile of names that do not
    // exist, then overwrites them.
    void Fill() {
        // The set starts empty, so the placeholder added in pass i has index i and SetAt replaces
        // exactly that one.
        for (std::size_t i = 0; i < items.size(); ++i) {
            set.AddFile("/nonexistent/" + std::to_string(i));
            set.SetAt(std::int64_t(i), items[i]);
        }
    }
    std::vector<std::string> Column(const BatchStackList& list, int column) const {
        std::vector<std::string> out;
        for (int r = 0; r < list.RowCount(); ++r) out.push_back(list.Text(r, column));
        return out;
    }
    CImageSet set{lumivex::test::MakeManager(CVmManager::AllocationPolicy::PerPlane)};
    std::vector<SImageSetItem> items;
};

// The times include one that rounds up into the next year, a leap day and noon, where the Julian
// day is a whole number. A double near 2460000 resolves about 40 microseconds, fine enough for
// milliseconds.
TEST(BatchStackText, TimesMatchAstropyToTheMillisecond) {
    const char* times[] = {"2023-12-31T23:59:59.9996", "2024-03-10T21:15:30.250", "2000-01-01T12:00:00",
                           "1999-02-28T03:04:05.678", "2024-02-29T23:59:59.997"};
    std::vector<std::string> args{LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordbt/tests/time_oracle.py"};
    args.insert(args.end(), std::begin(times), std::end(times));
    const auto result = lumivex::test::RunChild(args);
    ASSERT_EQ(result.exit_code, 0) << result.out;
    std::istringstream in(result.out);
    // The classic locale reads a point as the decimal sign whatever the global locale is.
    in.imbue(std::locale::classic());
    int lines = 0;
    for (std::string line; std::getline(in, line);) {
        std::istringstream fields(line);
        fields.imbue(std::locale::classic());
        double jd;
        std::string date, time;
        // Output that is not a number followed by two words is skipped. The count after the loop
        // is therefore needed: without it, a script that printed nothing useful would pass.
        if (!(fields >> jd >> date >> time)) continue;
        EXPECT_EQ(TimeText(jd), date + " " + time) << line;
        ++lines;
    }
    EXPECT_EQ(lines, 5);
    // Zero stands for an unknown time and is shown as a dash, not as a date.
    EXPECT_EQ(TimeText(0), "-");
}

TEST(BatchStackText, CellsAndWidths) {
    SImageSetItem item;
    item.strName = "m42.fts";
    item.strNote = "【履歴編集中】";
    item.dX = -1.234;
    item.dY = 12.5;
    item.dRot = 0.12345;
    item.dEval = 0.5;
    item.dFwhm = 2.345;
    // Shifts and rotation always carry a sign and are padded on the left, so -1.234 becomes
    // "-1.23" after three spaces. The sky sigma was never set and prints as 0.00. The reference
    // mark depends on the last argument of CellText, not on the item.
    const std::pair<int, const char*> cells[] = {
        {kColumnName, "m42.fts 【履歴編集中】"},
        {kColumnShift, "   -1.23,   +12.50"},
        {kColumnRotation, " +0.1235"},
        {kColumnEval, "0.50000"},
        {kColumnFwhm, "2.35"},
        {kColumnSkySigma, "0.00"},
        {kColumnReference, ""},
    };
    for (const auto& [column, text] : cells) EXPECT_EQ(CellText(item, column, false), text) << column;
    EXPECT_EQ(CellText(item, kColumnReference, true), "★");
    EXPECT_EQ(CountText(3), "[ 3枚 ]");
    // A negative count is shown as zero.
    EXPECT_EQ(CountText(-1), "[ 0枚 ]");
    // x = 40: the name takes what the others leave.
    EXPECT_EQ(ColumnWidths(800, 17), (std::vector<int>{183, 164, 40, 140, 72, 72, 56, 56}));
}

TEST_F(ListTest, HeaderClicksFlipThenSort) {
    Add("b.fts", 2460000.5, 0.3);
    Add("A.fts", 0, 0.1);
    Add("c.fts", 2459000.5, 0.2);
    Fill();
    BatchStackList list(set);
    list.Build();
    // Sorted by time at first, ascending as text ("-" before digits).
    EXPECT_EQ(Column(list, kColumnName), (std::vector<std::string>{"A.fts", "c.fts", "b.fts"}));
    // A direction of 1 means ascending for texts but descending for numbers. Directions start at 1
    // and are flipped before sorting, so the first click on the evaluation gives ascending numbers
    // and the first click on the name gives descending texts.
    struct Step {
        int column;
        bool sorts;
        std::vector<std::string> names;
    } steps[] = {
        {kColumnEval, true, {"A.fts", "c.fts", "b.fts"}},    // flipped to 0: ascending numbers
        {kColumnEval, true, {"b.fts", "c.fts", "A.fts"}},    // back to 1: descending
        {kColumnName, true, {"c.fts", "b.fts", "A.fts"}},    // texts descending after the flip
        {kColumnShift, false, {"c.fts", "b.fts", "A.fts"}},  // not sortable
        {kColumnName, true, {"A.fts", "b.fts", "c.fts"}},    // byte order: capitals first
    };
    for (const Step& s : steps) {
        // A column that cannot be sorted returns false and leaves the rows in the order of the
        // click before.
        EXPECT_EQ(list.HeaderClick(s.column), s.sorts);
        EXPECT_EQ(Column(list, kColumnName), s.names) << s.column;
    }
    EXPECT_EQ(list.SortColumn(), kColumnName);
    // Another list shares the directions.
    BatchStackList other(set);
    // Both columns were clicked twice, so each is back at 1. The click on the second list then
    // flips the shared direction.
    EXPECT_EQ(BatchStackList::SortFlag(kColumnName), 1);
    EXPECT_EQ(BatchStackList::SortFlag(kColumnEval), 1);
    EXPECT_TRUE(other.HeaderClick(kColumnEval));
    EXPECT_EQ(BatchStackList::SortFlag(kColumnEval), 0);
    // Rows keep their model indices.
    EXPECT_EQ(list.ModelIndex(0), 1);
    // The rows now run A, b, c, whose indices in the set are 1, 0 and 2. A row past the end
    // answers -1.
    EXPECT_EQ(list.RowOf(2), 2);
    EXPECT_EQ(list.ModelIndex(3), -1);
}

TEST_F(ListTest, ChecksCountsAndEnabling) {
    // Times one day apart keep the rows in the order of adding, so row numbers and set indices
    // agree throughout this test.
    for (int i = 0; i < 3; ++i) Add("f" + std::to_string(i), 2460000.5 + i, 0);
    Fill();
    set.SetRefIdx(0);
    BatchStackList list(set);
    list.Build();
    EXPECT_EQ(list.CheckedCount(), 3);
    // A change the program makes is not the user's.
    EXPECT_FALSE(list.OnCheckChanged(1, false, 0, 0));
    EXPECT_EQ(set.IsUsed(1), 1);
    // Announces that the next change comes from the user. Without it the call above returned false
    // and left the item in use.
    list.SetUserToggle();
    EXPECT_FALSE(list.OnCheckChanged(1, false, 0, 0));  // not focused, source mode
    // The false returned above does not mean the change was refused: the item is unchecked in the
    // set all the same.
    EXPECT_EQ(list.CheckedCount(), 2);
    EXPECT_EQ(set.IsUsed(1), 0);
    list.SetUserToggle();
    EXPECT_TRUE(list.OnCheckChanged(2, false, 0, 1));  // average mode restarts
    list.SetUserToggle();
    EXPECT_TRUE(list.OnCheckChanged(0, false, 0, 0));  // the focused row
    EXPECT_EQ(list.CheckedCount(), 0);

    // Run buttons need a checked row. The individual controls need a focused row other than the
    // reference and no evaluation under way, and the sigma threshold also needs method 2.
    struct Case {
        int focused;
        bool evaluating;
        int method;
        bool run, individual, sigma;
    } cases[] = {
        {0, false, 0, false, false, false},  // nothing checked; the reference focused
        {1, false, 2, false, true, true},
        {1, true, 2, false, false, false},
        {-1, false, 1, false, false, false},
    };
    for (const Case& c : cases) {
        const auto e = list.Enabling(c.focused, c.evaluating, c.method);
        EXPECT_TRUE(e.list && e.alignGroup);
        EXPECT_EQ(e.runButtons, c.run);
        EXPECT_EQ(e.individual, c.individual);
        EXPECT_EQ(e.sigmaThreshold, c.sigma);
    }
    // The toggle checks all of a partly checked selection, then unchecks it.
    set.SetUsed(2, 1);
    // Row 1 is unchecked and row 2 checked, so the first toggle checks both and the second clears
    // both. Row 0 is not selected and stays unchecked, which is why the count is 2.
    list.ToggleChecks({1, 2});
    EXPECT_EQ(set.IsUsed(1) + set.IsUsed(2), 2);
    EXPECT_EQ(list.CheckedCount(), 2);
    EXPECT_TRUE(list.Enabling(1, false, 0).runButtons);
    list.ToggleChecks({1, 2});
    EXPECT_EQ(list.CheckedCount(), 0);

    set.ClearImage();
    list.Build();
    // Method 2 enabled the threshold earlier, but an empty set switches everything off, even the
    // list and the align group that stayed on during evaluation.
    const auto none = list.Enabling(-1, false, 2);
    EXPECT_FALSE(none.list || none.alignGroup || none.runButtons || none.individual || none.sigmaThreshold);
}

}  // namespace
