// The RAW-development file panes' model: the layout of the header row and
// the columns, the library captions that shrink to fit, the adding rules,
// the report of failed files and the panes' stored settings and lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "qorpnl/PanelDib.h"
#include "qorpnl/RawDevFilePanes.h"
#include "qorreg/Registry.h"

using namespace lumivex::pnl;

namespace {

// Ten pixels per character (UTF-8 code points counted).
int Chars(const std::string& s) {
    int n = 0;
    // A continuation byte has the top bits 10, so only the first byte of each character counts: a
    // three-byte kana adds 1.
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

// Fixed widths free the layout numbers from any real font: a five-character caption is 50 pixels
// wide.
CaptionMeasure TenPerChar() {
    CaptionMeasure m;
    m.width = [](const std::string& s) { return 10 * Chars(s); };
    m.textHeight = 14;
    m.checkBoxPart = 16;
    return m;
}

}  // namespace

// The third argument is the height of a pane's band, the fourth that of the header row. Here they
// are 20 and 21, which is why the folder button is 20 high and the slider 21.
TEST(RawDevFilePanes, ColumnsAndHeaderRow) {
    const ZoneRect client{0, 0, 1000, 400};
    const FilePaneRects r = LayoutFilePanes(client, 3, 20, 21, TenPerChar());
    // Buttons are 1.4 times as wide as the band is high, so b is 28 and the slider, five buttons
    // long, is 140.
    const int b = 20 * 14 / 10;
    EXPECT_EQ(r.folder, (ZoneRect{0, 0, b, 20}));
    EXPECT_EQ(r.more, (ZoneRect{1000 - b, 0, 1000, 20}));
    EXPECT_EQ(r.fewer.right, r.more.left - 1);
    EXPECT_EQ(r.slider.right, r.fewer.left - 1);
    EXPECT_EQ(r.slider.Width(), 5 * b);
    EXPECT_EQ(r.slider.Height(), 21);
    // The list band is centred and clears both neighbours.
    EXPECT_EQ(r.listBand.left + r.listBand.right, 1000);
    EXPECT_GE(r.listBand.left, r.folder.right);
    EXPECT_LE(r.listBand.right, r.fewer.left);
    // Columns ceil(1000 / 3) wide; the third ends at the right edge.
    EXPECT_EQ(r.list[0], (ZoneRect{0, 63, 334, 400}));
    EXPECT_EQ(r.list[1].left, 334);
    // Three columns of 334 would end at 1002, so the last one is cut to the client's edge at 1000.
    EXPECT_EQ(r.list[2], (ZoneRect{668, 63, 1000, 400}));
    EXPECT_EQ(r.band[2], (ZoneRect{669, 21, 999, 41}));
    EXPECT_EQ(r.add[1], (ZoneRect{334, 42, 334 + b, 62}));
    // Hidden panes are laid out on the same grid.
    EXPECT_EQ(r.list[3].left, 1002);
    // A band of no height takes the header's less one.
    EXPECT_EQ(LayoutFilePanes(client, 3, 0, 21, TenPerChar()).folder.Height(), 20);
}

// The first argument is the pane, the second the variant, from 0 (longest) to 3 (shortest). Pane 0
// has no library and so an empty caption.
TEST(RawDevFilePanes, LibraryCaptionsShrinkTogether) {
    EXPECT_EQ(LibraryCaption(2, 0), "フラットライブラリから参照");
    EXPECT_EQ(LibraryCaption(1, 0), "ダークライブラリを使用");
    EXPECT_EQ(LibraryCaption(4, 1), "ライブラリから参照");
    EXPECT_EQ(LibraryCaption(3, 2), "ライブラリ使用");
    EXPECT_EQ(LibraryCaption(2, 3), "ライブラリ");
    EXPECT_EQ(LibraryCaption(0, 0), "");
    // Narrowing the panel walks the variants in order, never back; the
    // chosen one fits every visible pane and the one before does not.
    const CaptionMeasure m = TenPerChar();
    int last = 0;
    std::vector<int> seen;
    // Five panes share the width, so a step of 20 narrows each column by 4 pixels. That is less
    // than one 10-pixel character, so a variant even one character shorter than the last cannot be
    // stepped over.
    for (int width = 2600; width >= 300; width -= 20) {
        const FilePaneRects r = LayoutFilePanes({0, 0, width, 300}, 5, 20, 21, m);
        const int v = r.libraryVariant;
        ASSERT_GE(v, last) << width;
        if (seen.empty() || seen.back() != v) seen.push_back(v);
        last = v;
        // Repeats the fitting rule apart from the layout's own choice. The caption is set against
        // the band's right edge and must stay strictly clear of the add button. At width 1000 the
        // last pane's band ends at 999 and its button at 828, so caption, padding and check box
        // together may take 170 pixels but not 171.
        auto fits = [&](int variant) {
            const FilePaneRects t = LayoutFilePanes({0, 0, width, 300}, 5, 20, 21, m);
            for (int i = 1; i < 5; ++i) {
                int w = m.width(LibraryCaption(i, variant) + LibraryPad(i));
                if (PaneInfo(i).library == kLibraryCheck) w += m.checkBoxPart;
                if (t.band[std::size_t(i)].right - w <= t.add[std::size_t(i)].right) return false;
            }
            return true;
        };
        // Variant 3 is left out because it is used even when it does not fit: at width 300 the
        // last pane has 31 pixels free, while the five characters alone need 50.
        if (v < 3) EXPECT_TRUE(fits(v)) << width;
        if (v > 0) EXPECT_FALSE(fits(v - 1)) << width;
        // Check boxes are odd in height and centred in the second row.
        const ZoneRect box = r.library[1];
        // The measure gives a 16-pixel part, yet the box is 17 high; in the 21-pixel row that
        // leaves 2 pixels above it, so it starts at 44.
        EXPECT_EQ(box.Height(), 17);
        EXPECT_EQ(box.top, 42 + (21 - 17) / 2);
        EXPECT_EQ(box.right, r.band[1].right);
    }
    EXPECT_EQ(seen, (std::vector<int>{0, 1, 2, 3}));
}

TEST(RawDevFilePanes, RulesAndMessages) {
    EXPECT_EQ(PaneBandText(0, false, 2, 5), "ライト ( 2 / 5 )");
    // With the library in use its label replaces the counts, so the 0 and 3 passed here do not
    // show.
    EXPECT_EQ(PaneBandText(1, true, 0, 3), "ダーク ( ライブラリ使用 )");
    EXPECT_EQ(std::string(PaneInfo(3).addTip), "フラット用ダーク画像を追加");
    // 13 and 14, 22 and 23, and 31 and 32 are neighbours with opposite answers, so a limit moved
    // by one fails here.
    for (auto [code, ok] : std::vector<std::pair<int, bool>>{{0, false},
                                                             {1, true},
                                                             {3, true},
                                                             {13, true},
                                                             {14, false},
                                                             {22, true},
                                                             {23, false},
                                                             {31, false},
                                                             {32, true}})
        EXPECT_EQ(IsAddableFileType(code), ok) << code;
    // Type 3 depends on the flats: with none loaded a change there leaves the processed lights
    // alone, otherwise it discards them.
    for (auto [type, flatsEmpty, discards] : std::vector<std::tuple<int, bool, bool>>{
             {0, false, false}, {1, true, true}, {2, true, true}, {3, true, false}, {3, false, true}, {4, true, true}})
        EXPECT_EQ(DiscardsProcessedLights(type, flatsEmpty), discards) << type;
    // Three panes over 900 pixels are 300 wide each, so 299 is still pane 0 and 300 is pane 1. A
    // drop at 950, past the edge, goes to the last pane.
    EXPECT_EQ(DropPane(0, 900, 3), 0);
    EXPECT_EQ(DropPane(299, 900, 3), 0);
    EXPECT_EQ(DropPane(300, 900, 3), 1);
    EXPECT_EQ(DropPane(899, 900, 3), 2);
    EXPECT_EQ(DropPane(950, 900, 3), 2);
    EXPECT_EQ(AddProgress(0, 4), 0);
    EXPECT_EQ(AddProgress(3, 4), 75);
    AddFailures failures;
    EXPECT_TRUE(failures.Empty());
    // Five failures exceed what the message lists: it names the first three and ends with dots.
    for (int i = 0; i < 5; ++i) failures.Add("/d/bad" + std::to_string(i) + ".xyz");
    EXPECT_EQ(failures.Message(), "画像ファイルが読み込めません：\r\n/d/bad0.xyz\r\n/d/bad1.xyz\r\n/d/bad2.xyz\r\n...");
}

TEST(RawDevFilePanes, SettingsFromAnEmptyStoreAndClamped) {
    FilePaneSettings s;
    // -7 is neither default, so the checks below pass only if Update(false) sets both fields. They
    // must run before the writes further down, which change the same section.
    s.paneCount = s.charSize = -7;
    s.Update(false);
    EXPECT_EQ(s.paneCount, 3);
    EXPECT_EQ(s.charSize, 2);
    EXPECT_EQ(FilePaneSettings::CacheCapacity(0), 50);
    EXPECT_EQ(FilePaneSettings::CacheCapacity(4), 10);
    // Stored counts are clamped to 1 through 5: 0 becomes 1, 9 becomes 5 and 4 stays.
    for (auto [stored, count] : std::vector<std::pair<int, int>>{{0, 1}, {9, 5}, {4, 4}}) {
        ASSERT_TRUE(CRegistry::Write(FilePaneSettings::kSection, "FileListPaneCount", stored, CRegistry::TYPE_INT));
        s.Update(false);
        EXPECT_EQ(s.paneCount, count);
    }
    // The capacity has one key per index, here ending in 2. A stored 0 is raised to 1.
    ASSERT_TRUE(CRegistry::Write(FilePaneSettings::kSection, "VmDibMaxCount2", std::int64_t(0)));
    EXPECT_EQ(FilePaneSettings::CacheCapacity(2), 1);
    s.charSize = 4;
    s.Update(true);
    std::string text;
    CRegistry::Read(FilePaneSettings::kSection, "FileListCharSizeIndex", std::string(), text);
    EXPECT_EQ(text, "4");
}

TEST(RawDevFilePanes, StoredListsRoundTripAndShrink) {
    StoredFileList dark;
    dark.sortType = -1;
    // The second path holds a space and a colon, so reading it back proves that only the first
    // colon splits the check flag from the path.
    dark.files = {{true, "/n/d1.CR2"}, {false, "/n/d 2:x.fit"}, {true, "/n/d3.fit"}};
    dark.useLibrary = true;
    ASSERT_TRUE(dark.Write(1));
    const StoredFileList back = StoredFileList::Read(1);
    EXPECT_EQ(back.sortType, -1);
    EXPECT_EQ(back.files, dark.files);
    EXPECT_TRUE(back.useLibrary);
    std::string entry;
    CRegistry::Read(StoredFileList::Key(1), "File1", std::string(), entry);
    EXPECT_EQ(entry, "0:/n/d 2:x.fit");
    // A shorter list leaves none of the old entries behind.
    dark.files.resize(1);
    ASSERT_TRUE(dark.Write(1));
    EXPECT_EQ(StoredFileList::Read(1).files.size(), 1u);
    // The string still holds the File1 text, so it is emptied to let the check rest on this Read
    // alone.
    entry.clear();
    CRegistry::Read(StoredFileList::Key(1), "File2", std::string(), entry);
    EXPECT_TRUE(entry.empty());
    // Only the file-name order comes back; the count ends at the first
    // malformed entry; a pane without a check box keeps no library state.
    const std::string key = StoredFileList::Key(0);
    // Written by hand to get states Write would not leave. Sort type -2 comes back as 1, and File1
    // lacks its colon, so reading stops there and the well-formed File2 is not reached.
    ASSERT_TRUE(CRegistry::Write(key, "SortType", -2, CRegistry::TYPE_INT));
    ASSERT_TRUE(CRegistry::Write(key, "File0", std::string("1:/l/a.fit")));
    ASSERT_TRUE(CRegistry::Write(key, "File1", std::string("1/l/b.fit")));
    ASSERT_TRUE(CRegistry::Write(key, "File2", std::string("0:/l/c.fit")));
    ASSERT_TRUE(CRegistry::Write(key, "UseLibrary", 1, CRegistry::TYPE_BOOL));
    const StoredFileList light = StoredFileList::Read(0);
    EXPECT_EQ(light.sortType, 1);
    EXPECT_EQ(light.files, (std::vector<std::pair<bool, std::string>>{{true, "/l/a.fit"}}));
    EXPECT_FALSE(light.useLibrary);
}

namespace {

// The check flag comes last here, though first in the record, so that cases can leave it out. The
// defaults make frames agree in size unless a case says otherwise.
FrameFacts F(int iso, double exposure, int w = 100, int h = 80, bool checked = true) {
    return {checked, iso, exposure, w, h};
}

const char* const kLine = " が揃っていません。\n";

}  // namespace

TEST(RawDevFilePanes, ConsistencyReport) {
    struct Case {
        const char* what;
        // The index is the pane: lights, darks, flats, darks of the flat, pixel mapping. Panes a
        // case leaves out are empty and add no line.
        std::array<PaneFacts, kPaneCount> panes;
        std::string expected;
    };
    const std::string L = "ライトフレーム", D = "ダークフレーム", FL = "フラットフレーム",
                      FD = "フラットのダークフレーム", P = "ピクセルマッピング";
    // A pane's own disagreements are reported before its comparison with another pane. Exposures
    // of 30 and 31 agree, 30 and 32 do not. Darks of the flat are held against the checked flats;
    // without one the lights' values stand in, though the line still names the flats.
    const std::vector<Case> cases = {
        {"agreeing lights", {{{false, {F(800, 30), F(800, 31), F(800, 30)}}}}, ""},
        {"one light at another ISO",
         {{{false, {F(800, 30), F(800, 30), F(1600, 30), F(800, 30)}}}},
         L + " の ISO感度" + kLine},
        {"30 s and 32 s", {{{false, {F(800, 30), F(800, 32)}}}}, L + " の 露出時間" + kLine},
        {"short exposures all count as 1 s", {{{false, {F(800, 1), F(800, 1)}}}}, ""},
        {"unchecked and unread items are ignored",
         {{{false, {F(800, 30), F(1600, 30, 100, 80, false), F(1600, 30, 0, 0)}}}},
         ""},
        {"darks of another size than the lights",
         {{{false, {F(800, 30)}}, {false, {F(800, 30, 50, 40), F(800, 30, 50, 40)}}}},
         L + " と " + D + " の 画像サイズ" + kLine},
        {"a dark pane using the library takes no part", {{{false, {F(800, 30)}}, {true, {F(100, 2, 5, 5)}}}}, ""},
        {"defects of two sizes: ISO and exposure never compared",
         {{{false, {F(800, 30)}}, {}, {}, {}, {false, {F(100, 1, 100, 80), F(3200, 60, 90, 80)}}}},
         P + " の 画像サイズ" + kLine + L + " と " + P + " の 画像サイズ" + kLine},
        {"darks of the flat without a checked flat meet the light reference",
         {{{false, {F(800, 30)}}, {}, {false, {F(100, 1, 100, 80, false)}}, {false, {F(100, 1)}}}},
         FL + " と " + FD + " の ISO感度, 露出時間" + kLine},
        {"darks of the flat against the flats",
         {{{false, {F(800, 30)}}, {}, {false, {F(100, 1)}}, {false, {F(100, 1), F(200, 1, 90, 80)}}}},
         FD + " の ISO感度, 画像サイズ" + kLine + FL + " と " + FD + " の ISO感度, 画像サイズ" + kLine},
    };
    for (const Case& c : cases) EXPECT_EQ(ConsistencyReport(c.panes), c.expected) << c.what;
    EXPECT_EQ(ConsistencyQuestion("x\n"), "x\n\n処理を続けますか ?");
}

TEST(RawDevFilePanes, FactsFromTheRecord) {
    // Only the leading number counts, after any blanks, so 1/250 reads as 1 and not 0.004. Text
    // without a number gives 0.
    for (auto [text, value] : std::vector<std::pair<std::string, double>>{
             {"1/250 sec.", 1.0}, {"30 sec.", 30.0}, {"", 0.0}, {"sec.", 0.0}, {" 2 sec.", 2.0}})
        EXPECT_EQ(ExposureFromShutterText(text), value) << text;
    CPanelMemoryDIB record;
    record.SetISO(1600);
    // A speed of 1/125 likewise yields 1, so fast exposures cannot be told apart in the report,
    // while 120/1 below yields 120.
    record.SetExposureShutterSpeed({1.0, 125.0});
    record.nOrgWidth = 6000;
    record.nOrgHeight = 4000;
    const FrameFacts f = FactsOf(record, true);
    EXPECT_EQ(f.iso, 1600);
    EXPECT_EQ(f.exposure, 1.0);
    EXPECT_EQ(f.width, 6000);
    record.SetExposureShutterSpeed({120.0, 1.0});
    EXPECT_EQ(FactsOf(record, false).exposure, 120.0);
}
