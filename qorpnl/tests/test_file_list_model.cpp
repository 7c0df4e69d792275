// The image-file list's model: insert positions and sorts, the usable count
// under the guide limit, marks, badges, text rows and the context menu per
// list kind.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "qorcim/VmManager.h"
#include "qorpnl/ImageFileListModel.h"

namespace fs = std::filesystem;
using namespace lumivex::pnl;

namespace {

std::shared_ptr<CVmManager> Manager() {
    static const auto m = [] {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->vm_drive = lumivex::test::MakeTempDir("pnl-list-swap").string();
        return CVmManager::Create(std::move(c));
    }();
    return m;
}

std::string Touch(const fs::path& dir, const std::string& name) {
    std::ofstream(dir / name) << "x";
    return (dir / name).string();
}

std::vector<std::string> Names(const ImageFileListModel& m) {
    std::vector<std::string> out;
    for (int i = 0; i < m.GetCount(); ++i) out.push_back(m.Item(i).text);
    return out;
}

void SetDate(FileListItem& item, const char* date) {
    char card[81];
    std::snprintf(card, sizeof card, "%-8s= '%s'", "DATE-OBS", date);
    item.record->Add(std::string(card));
}

// A record with a bitmap, so that the item counts as read.
void GiveBitmap(FileListItem& item, int sourceType, int planes) {
    ASSERT_TRUE(item.record->CreateBits(Manager(), 2, 2, 32));
    item.record->nSourceType = sourceType;
    item.record->nOrgPlanes = planes;
}

const MenuEntry* Entry(const std::vector<MenuEntry>& menu, int id) {
    for (const auto& e : menu)
        if (e.id == id) return &e;
    return nullptr;
}

}  // namespace

TEST(FileListModel, InsertPositionsAndSorts) {
    const fs::path dir = lumivex::test::MakeTempDir("pnllist");
    ImageFileListModel m(kLight);
    EXPECT_EQ(m.GetSortOrder(), 1);
    EXPECT_EQ(m.AddImageFile("", true), -1);
    EXPECT_EQ(m.AddImageFile((dir / "missing.fits").string(), true), -1);
    // By name: each goes before the first greater path.
    for (const char* n : {"c.fits", "a.fits", "b.fits"}) m.AddImageFile(Touch(dir, n), true);
    EXPECT_EQ(Names(m), (std::vector<std::string>{"a.fits", "b.fits", "c.fits"}));
    // The same path in other letter case is the listed one.
    std::string sameB = dir.string() + "/b.fits";
    std::transform(sameB.end() - 6, sameB.end(), sameB.end() - 6, ::toupper);
    EXPECT_EQ(m.AddImageFile(sameB, false), 1);
    EXPECT_EQ(m.GetCount(), 3);
    m.SetSortOrder(-1);
    m.Sort();
    EXPECT_EQ(Names(m), (std::vector<std::string>{"c.fits", "b.fits", "a.fits"}));
    EXPECT_EQ(m.AddImageFile(Touch(dir, "bb.fits"), true), 1);

    // By date: possible only when every item has one; a new item (no header
    // yet) goes to the end and the order becomes 0.
    EXPECT_FALSE(m.CanSortBy(2));
    const char* dates[] = {"2024-01-03T00:00:00", "2024-01-01T00:00:00", "2024-01-04T00:00:00", "2024-01-02T00:00:00"};
    for (int i = 0; i < 4; ++i) SetDate(m.Item(i), dates[i]);
    EXPECT_TRUE(m.CanSortBy(-2));
    ASSERT_TRUE(m.ApplySortCommand(ImageFileListModel::kSortDate));
    EXPECT_EQ(m.GetSortOrder(), -2);  // the direction stays
    EXPECT_EQ(Names(m), (std::vector<std::string>{"b.fits", "c.fits", "a.fits", "bb.fits"}));
    EXPECT_EQ(m.AddImageFile(Touch(dir, "0.fits"), true), 4);
    EXPECT_EQ(m.GetSortOrder(), 0);

    // By guide state: the light list only, every state measured.
    for (int i = 0; i < m.GetCount(); ++i) m.Item(i).record->dGuideValue = 1.0 + 0.1 * ((i * 3) % 5);
    ASSERT_TRUE(m.CanSortBy(3));
    m.ApplySortCommand(ImageFileListModel::kAscending);
    m.ApplySortCommand(ImageFileListModel::kSortGuide);
    EXPECT_EQ(m.GetSortOrder(), 3);
    for (int i = 1; i < m.GetCount(); ++i) EXPECT_LE(m.Item(i - 1).Guide(), m.Item(i).Guide());
    ImageFileListModel dark(kDark);
    dark.AddImageFile(Touch(dir, "d.fits"), true);
    dark.Item(0).record->dGuideValue = 1.0;
    EXPECT_FALSE(dark.CanSortBy(3));
    // Under brightness the order stays when an item is added.
    m.SetSortOrder(4);
    m.AddImageFile(Touch(dir, "z.fits"), true);
    EXPECT_EQ(m.GetSortOrder(), 4);
    EXPECT_EQ(m.Item(m.GetCount() - 1).text, "z.fits");

    EXPECT_FALSE(m.RemoveItem(-1));
    EXPECT_FALSE(m.RemoveItem(m.GetCount()));
    EXPECT_TRUE(m.RemoveItem(0));
}

TEST(FileListModel, UsableCountMarksBadgesAndRows) {
    const fs::path dir = lumivex::test::MakeTempDir("pnlmarks");
    ImageFileListModel m(kLight, Manager());
    m.SetSortOrder(0);
    // guide 1.6 / 1.5 / 1.2 / not measured / unchecked
    const double guides[] = {1.6, 1.5, 1.2, -1, 1.0};
    for (int i = 0; i < 5; ++i) {
        m.AddImageFile(Touch(dir, "f" + std::to_string(i) + ".fits"), i < 4);
        m.Item(i).record->dGuideValue = guides[i];
        GiveBitmap(m.Item(i), 16, 1);
    }
    const GuideLimit on{true, 1.5}, off{false, 1.5};
    EXPECT_EQ(m.GetUsableCheckCount(on), 2);  // 1.2 and the unmeasured
    EXPECT_EQ(m.GetUsableCheckCount(off), 4);
    const ProcessedRecord done{1.25, -0.5, 0.04};
    EXPECT_EQ(m.Mark(0, &done, on), StateMark::GuideOver);
    EXPECT_EQ(m.Mark(1, &done, on), StateMark::None);
    EXPECT_EQ(m.Mark(0, &done, off), StateMark::None);
    EXPECT_EQ(m.Mark(2, nullptr, on), StateMark::NotProcessed);
    m.Item(3).record->Empty();  // unreadable: no bitmap
    EXPECT_EQ(m.Mark(3, &done, on), StateMark::Failure);
    EXPECT_STREQ(ImageFileListModel::Style(StateMark::Failure).text, "!");
    EXPECT_EQ(ImageFileListModel::Style(StateMark::Failure).backColour, 0x4040D8u);
    EXPECT_STREQ(ImageFileListModel::Style(StateMark::NotProcessed).text, "未");

    // Badges: 16-bit FITS grey, 8-bit red, raw grey, unread red.
    EXPECT_EQ(m.BadgeText(0), "FITS");
    EXPECT_EQ(m.BadgeColour(0, false, false), ImageFileListModel::kBadgeGrey);
    GiveBitmap(m.Item(1), 24, 3);
    EXPECT_EQ(m.BadgeColour(1, false, false), ImageFileListModel::kBadgeRed);
    EXPECT_EQ(m.BadgeColour(1, true, false), ImageFileListModel::kBadgeGrey);
    EXPECT_EQ(m.BadgeColour(3, false, false), ImageFileListModel::kBadgeRed);

    // Rows 2 and 3: the short information with the guide state; the shift
    // and angle, the first item marked as the reference.
    m.Item(0).record->SetISO(400);
    m.Item(0).record->nOrgWidth = 30;
    m.Item(0).record->nOrgHeight = 20;
    EXPECT_EQ(m.Row2(0), "-秒 ISO400 30x20 ガイド状態:1.60");
    EXPECT_EQ(m.Row3(0, &done), "X:+1.2 Y:-0.5 θ:+0.0 [基準]");
    EXPECT_EQ(m.Row3(1, &done), "X:+1.2 Y:-0.5 θ:+0.0");
    EXPECT_EQ(m.Row3(1, nullptr), "");
    ImageFileListModel flat(kFlat);
    flat.AddImageFile(Touch(dir, "flat.tif"), true);
    EXPECT_EQ(flat.Row2(0), "");
    EXPECT_EQ(flat.Mark(0, nullptr, on), StateMark::None);

    // Item height and thumbnail sizes.
    EXPECT_EQ(ImageFileListModel::ItemHeight(13, 2, 1.0), 54);  // 15 * 12 / 10 = 18, * 3
    EXPECT_EQ(ImageFileListModel::ItemHeight(13, 2, 1.25), 68);
    int w = 0, h = 0;
    ImageFileListModel::ThumbnailSize(60, 40, 108, &w, &h);
    EXPECT_EQ(w * 1000 + h, 60040);
    ImageFileListModel::ThumbnailSize(6000, 4000, 108, &w, &h);
    EXPECT_EQ(w * 1000 + h, 108072);
    EXPECT_DOUBLE_EQ(ImageFileListModel::Brightness({10, 20, 30}), double(float(0.299 * 10 + 0.587 * 20 + 0.114 * 30)));
}

TEST(FileListModel, ContextMenuPerListKind) {
    const fs::path dir = lumivex::test::MakeTempDir("pnlmenu");
    ImageFileListModel light(kLight), dark(kDark);
    auto menu = dark.ContextMenu(-1, true);
    EXPECT_EQ(Entry(menu, ImageFileListModel::kSortGuide), nullptr);
    EXPECT_EQ(Entry(menu, ImageFileListModel::kSortBrightness), nullptr);
    EXPECT_EQ(Entry(menu, ImageFileListModel::kOpenProcessedFolder), nullptr);
    EXPECT_EQ(Entry(menu, ImageFileListModel::kClearAll)->text, "すべてのダーク画像をクリア(&A)");
    EXPECT_FALSE(Entry(menu, ImageFileListModel::kClearAll)->enabled);
    EXPECT_FALSE(Entry(menu, ImageFileListModel::kClearAllLists)->enabled);
    EXPECT_FALSE(Entry(menu, ImageFileListModel::kCheckAllOn)->enabled);
    EXPECT_FALSE(Entry(menu, ImageFileListModel::kClearSelected)->enabled);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kSortName)->checked);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kAscending)->checked);

    light.AddImageFile(Touch(dir, "a.fits"), true);
    light.AddImageFile(Touch(dir, "b.fits"), false);
    light.SetSortOrder(-4);
    menu = light.ContextMenu(0, false);
    EXPECT_EQ(Entry(menu, ImageFileListModel::kCheckAllOn)->text, "すべてのライト画像のチェックをオン(&N)");
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kCheckAllOn)->enabled);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kCheckAllOff)->enabled);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kClearSelected)->enabled);
    EXPECT_FALSE(Entry(menu, ImageFileListModel::kSortDate)->enabled);
    EXPECT_FALSE(Entry(menu, ImageFileListModel::kSortGuide)->enabled);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kSortBrightness)->enabled);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kSortBrightness)->checked);
    EXPECT_TRUE(Entry(menu, ImageFileListModel::kDescending)->checked);
    ASSERT_NE(Entry(menu, ImageFileListModel::kOpenProcessedFolder), nullptr);
    EXPECT_EQ(menu.back().id, ImageFileListModel::kOpenProcessedFolder);

    EXPECT_EQ(ImageFileListModel::ClearQuestion("すべてのライト画像をクリア(&A)"),
              "すべてのライト画像をクリアします。");
    EXPECT_EQ(ImageFileListModel::ClearQuestion(""), "クリアします。");
}

TEST(FileListModel, CheckColumnToggles) {
    const auto dir = lumivex::test::MakeTempDir("pnl-list-checks");
    ImageFileListModel m(kDark, Manager());
    for (const char* n : {"a.fit", "b.fit", "c.fit"}) ASSERT_GE(m.AddImageFile(Touch(dir, n), false), 0);
    // One item: only it toggles, selected or not.
    EXPECT_EQ(m.ToggleCheck(1), std::vector<int>{1});
    EXPECT_TRUE(m.Item(1).checked);
    // Several selected and the clicked one among them: all take its new state.
    m.Item(0).selected = m.Item(1).selected = true;
    EXPECT_EQ(m.ToggleCheck(0), (std::vector<int>{0, 1}));
    EXPECT_TRUE(m.Item(0).checked && m.Item(1).checked);
    EXPECT_EQ(m.ToggleCheck(1), (std::vector<int>{0, 1}));
    EXPECT_FALSE(m.Item(0).checked || m.Item(1).checked);
    // A click on an unselected item leaves the selection's checks alone.
    EXPECT_EQ(m.ToggleCheck(2), std::vector<int>{2});
    EXPECT_FALSE(m.Item(0).checked);
    EXPECT_TRUE(m.ToggleCheck(3).empty());
    m.SetAllChecks(true);
    EXPECT_EQ(m.GetUsableCheckCount({}), 3);
}

TEST(FileListModel, LoadQueueEntries) {
    FileLoadQueue q;
    q.Push(0, "/data/Light1.CR2");
    q.Push(1, "/data/dark1.fit");
    q.Push(0, "/data/b:c.fit");  // a colon in the path stays in the path
    EXPECT_EQ(q.Entries().front(), "0:/data/Light1.CR2");
    // By type and path, letter case aside; the type must match.
    EXPECT_FALSE(q.Take(1, "/data/light1.cr2"));
    EXPECT_TRUE(q.Take(0, "/data/light1.cr2"));
    EXPECT_FALSE(q.Take(0, "/data/light1.cr2"));
    int type = -1;
    std::string path;
    ASSERT_TRUE(q.TakeFirst(&type, &path));
    EXPECT_EQ(type, 1);
    EXPECT_EQ(path, "/data/dark1.fit");
    ASSERT_TRUE(q.TakeFirst(&type, &path));
    EXPECT_EQ(type, 0);
    EXPECT_EQ(path, "/data/b:c.fit");
    EXPECT_FALSE(q.TakeFirst(&type, &path));
    // Dropping by type, by path, or all.
    for (int t : {0, 1, 2, 1}) q.Push(t, "/x/" + std::to_string(t));
    q.Drop(1);
    EXPECT_EQ(q.Size(), 2u);
    q.Drop(2, "/X/2");
    EXPECT_EQ(q.Entries(), std::deque<std::string>{"0:/x/0"});
    q.Drop(-1);
    EXPECT_TRUE(q.Empty());
}
