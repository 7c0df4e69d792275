// The browser's sort command over a real re-sort: the same column again
// reverses, another keeps the direction, a list column counts only shown
// columns, and the selected and focused files are found at their new rows.
#include "qorthm/PhotoInfo.h"
#include "qorthm/ThumbSort.h"

#include <gtest/gtest.h>

using namespace lumivex::thumb;

namespace {

std::vector<std::string> Names(const CPhotoInfo& info) {
    std::vector<std::string> names;
    for (int row = 0; row < static_cast<int>(info.m_aData.size()); ++row)
        names.push_back(info.m_aData[static_cast<std::size_t>(info.EntryAt(row))].strName);
    return names;
}

}  // namespace

TEST(ThumbSort, ColumnsDirectionsAndSelection) {
    struct Restore {
        std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount> saved = PhotoInfoColumns();
        ~Restore() { PhotoInfoColumns() = saved; }
    } restore;
    for (auto& c : PhotoInfoColumns()) c.nShow = c.nId == 1000 || c.nId == 1002 || c.nId == 1005;
    CPhotoInfo info(nullptr);
    const std::pair<const char*, std::uint64_t> files[] = {{"c", 10}, {"a", 30}, {"d", 20}, {"b", 40}};
    for (const auto& [name, size] : files) {
        CPhotoInfoData d;
        d.strName = name;
        d.nSize = size;
        info.m_aData.push_back(d);
    }
    info.m_nCount = 4;
    info.InitSortOrder();
    info.AllocSortOrder();
    info.m_nSortColumn = PhotoInfoColumn::kName;
    info.m_bAscending = 1;
    info.m_bReSort = 1;
    (void)info.Sort();
    const std::vector<std::string> before = Names(info);
    auto nameAt = [&](int row) { return info.m_aData[static_cast<std::size_t>(info.EntryAt(row))].strName; };

    // Rows 0 and 2 selected, row 2 focused; the name header clicked again.
    const std::string first = nameAt(0), second = nameAt(2);
    SortSelection sel = RememberSelection(info, {0, 2}, 2);
    SortCommand(info, 0, 0, 0);
    EXPECT_EQ(info.m_bAscending, 0);
    EXPECT_EQ(info.m_bReSort, 1);
    (void)info.Sort();
    EXPECT_EQ(Names(info), std::vector<std::string>(before.rbegin(), before.rend()));
    int focus = -1;
    std::vector<int> rows = RowsOf(info, sel, &focus);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(nameAt(rows[0]), first);
    EXPECT_EQ(nameAt(rows[1]), second);
    EXPECT_EQ(nameAt(focus), second);

    // The second shown column is the size: the direction stays, and a file
    // column is also the file sort column.
    SortCommand(info, 1, 0, 0);
    EXPECT_EQ(info.m_nSortColumn, PhotoInfoColumn::kSize);
    EXPECT_EQ(info.m_nFileSortColumn, PhotoInfoColumn::kSize);
    EXPECT_EQ(info.m_bAscending, 0);
    (void)info.Sort();
    const std::vector<std::string> bySize = Names(info);
    EXPECT_TRUE(bySize == (std::vector<std::string>{"c", "d", "a", "b"}) ||
                bySize == (std::vector<std::string>{"b", "a", "d", "c"}));
    rows = RowsOf(info, sel, &focus);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(nameAt(rows[0]), first);
    EXPECT_EQ(nameAt(rows[1]), second);
    EXPECT_EQ(nameAt(focus), second);

    // From the menu by id; then the same id again reverses.
    SortCommand(info, 0, PhotoInfoColumn::kName, 1);
    EXPECT_EQ(info.m_bAscending, 0);
    SortCommand(info, 0, PhotoInfoColumn::kName, 1);
    EXPECT_EQ(info.m_bAscending, 1);
    // A count no shown column has keeps the column, which then reverses.
    SortCommand(info, 7, 0, 0);
    EXPECT_EQ(info.m_nSortColumn, PhotoInfoColumn::kName);
    EXPECT_EQ(info.m_bAscending, 0);
    // Without a focused row none is given back.
    (void)RowsOf(info, RememberSelection(info, {}, -1), &focus);
    EXPECT_EQ(focus, -1);
}

TEST(ThumbSort, MenuAndColumnChooser) {
    struct Restore {
        std::array<tagPhotoInfoColumn, kPhotoInfoColumnCount> saved = PhotoInfoColumns();
        ~Restore() { PhotoInfoColumns() = saved; }
    } restore;
    for (auto& c : PhotoInfoColumns()) {
        c.nShow = c.nId == 1000 || c.nId == 1002 || c.nId == 2000 || c.nId == 2012;
        c.nAvailable = c.nId < 2000;
    }
    CPhotoInfo info(nullptr);
    info.m_nFirstSelectableColumn = 1;
    info.m_nSortColumn = PhotoInfoColumn::kSize;
    // 2012 is shown but not sortable; 2000 is greyed until every header is read.
    const std::vector<SortMenuItem> items = SortMenuItems(info, 0);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].id, 1000);
    EXPECT_EQ(items[0].text, "名前");
    EXPECT_FALSE(items[0].checked);
    EXPECT_TRUE(items[1].checked);
    EXPECT_EQ(items[2].id, 2000);
    EXPECT_FALSE(items[2].enabled);

    std::vector<ChooserRow> rows = ChooserRows(info, 1);
    ASSERT_EQ(rows.size(), std::size_t{kPhotoInfoColumnCount - 1});
    EXPECT_EQ(rows[0].text, "Extension");  // the file name is not offered
    EXPECT_FALSE(rows[0].checked);
    EXPECT_TRUE(rows[1].checked);  // size
    rows[0].checked = true;
    rows[1].checked = false;
    ApplyChooser(info, rows);
    EXPECT_EQ(PhotoInfoColumns()[1].nShow, 1);
    EXPECT_EQ(PhotoInfoColumns()[2].nShow, 0);
    EXPECT_EQ(PhotoInfoColumns()[0].nShow, 1);
}
