// The new-image and name dialogs' rules as tables: the name check by mode,
// the trimming and the cut, the new-document dialog's clamps and OK, the
// size spins and the title and target checks.
#include "qordcm/NameDialogModels.h"

#include <gtest/gtest.h>

#include <set>

using namespace lumivex;

namespace {

// The rows pin both ends and the middle: blanks, tabs, line ends and the three-byte ideographic
// blank go from either end, a name of blanks alone becomes empty, and a blank inside the name
// stays.
TEST(NameDialog, CleanTrimsAndCuts) {
    const std::string long130(130, 'n');
    std::string kana;
    // Each kana takes three UTF-8 bytes, so the string is 390 bytes long and the expected cut is
    // 128 * 3 = 384. A cut by bytes at 128 would split the 43rd character and fail this row.
    for (int i = 0; i < 130; ++i) kana += "あ";
    struct Row {
        std::string raw, clean;
    } rows[] = {
        {"  name.fts  ", "name.fts"},
        {"\tname\n", "name"},
        {"\xE3\x80\x80全角\xE3\x80\x80", "全角"},  // ideographic blanks
        {"   ", ""},
        {"in ner", "in ner"},
        {long130, std::string(128, 'n')},
        {kana, kana.substr(0, 128 * 3)},  // characters, not bytes
    };
    for (const Row& r : rows) EXPECT_EQ(NameDialogRules::Clean(r.raw), r.clean) << r.raw;
}

// An id of 0 stands for an accepted name. An empty name gives 1 or 2 without the warning flag,
// while a refused character gives 7190 or 7191 with it. A lone "." or ".." is refused like a bad
// character, yet "..." and ".hidden" pass, so the dot rule looks at the whole name.
TEST(NameDialog, CheckByMode) {
    const std::string fileBad = "ファイル名には次の文字は使用できません。\n         \\ / : , ; * ? < > |";
    const std::string folderBad = "フォルダ名には次の文字は使用できません。\n         \\ / : , ; * ? < > |";
    struct Row {
        const char* name;
        bool folder;
        int id;
        std::string text;
        bool warning;
    } rows[] = {
        {"ok.fts", false, 0, "", false},
        {"ok dir", true, 0, "", false},
        {"", false, 1, "ファイル名を入力してください。", false},
        {"", true, 2, "フォルダ名を入力してください。", false},
        {"a:b", false, 7190, fileBad, true},
        {"a:b", true, 7191, folderBad, true},
        {".", false, 7190, fileBad, true},
        {"..", true, 7191, folderBad, true},
        {"...", false, 0, "", false},
        {".hidden", false, 0, "", false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(std::string(r.name) + (r.folder ? " (folder)" : " (file)"));
        const DialogVerdict v = NameDialogRules::CheckName(r.name, r.folder);
        EXPECT_EQ(v.id, r.id);
        EXPECT_EQ(v.text, r.text);
        EXPECT_EQ(v.warning, r.warning);
        EXPECT_EQ(v.Accepted(), r.id == 0);
    }
    // Every refused character by itself, in the middle of a name.
    for (char c : std::string(":,;<>\\/*?|"))
        EXPECT_EQ(NameDialogRules::CheckName(std::string("a") + c + "b", false).id, 7190) << c;
    // The full stop is in the accepted list too: "a.b" passes, since dots are refused only as the
    // names "." and "..".
    for (char c : std::string("!#$%&'()-=^~@[]{}+_."))
        EXPECT_TRUE(NameDialogRules::CheckName(std::string("a") + c + "b", false).Accepted()) << c;
    EXPECT_EQ(NameDialogRules::LabelText(false), "ファイル名(&N)：");
    EXPECT_EQ(NameDialogRules::LabelText(true), "フォルダ名(&N)：");
}

TEST(CreateNew, ShownClampsAndOk) {
    // The value shown is held to 1 through 10000, so a preset of 0 or -5 appears as 1 and 10001 as
    // 10000.
    struct Shown {
        int preset, shown;
    } shown[] = {{0, 1}, {-5, 1}, {1, 1}, {640, 640}, {10000, 10000}, {10001, 10000}, {20000, 10000}};
    for (const Shown& s : shown) EXPECT_EQ(CreateNewRules::Shown(s.preset), s.shown) << s.preset;

    const std::set<std::string> open{"new1.fts", "M42"};
    const TitleTest unique = [&open](const std::string& t) {
        std::string l;
        // The cast to unsigned char is needed because tolower is undefined for negative values,
        // which the bytes of a non-ASCII title can be where char is signed.
        for (char c : t) l.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        for (const auto& o : open) {
            std::string m;
            for (char c : o) m.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
            if (m == l) return false;
        }
        return true;
    };
    // The order of the checks shows in "m42" with 0 x 0: both title and size are bad, and the
    // title's 7100 must win over 7101.
    struct Ok {
        const char* title;
        int w, h, id;
    } oks[] = {
        {"New2.fts", 640, 480, 0}, {"NEW1.FTS", 640, 480, 7100}, {"m42", 0, 0, 7100},     // title first
        {"x", 0, 480, 7101},       {"x", 640, -1, 7101},         {"x", 20000, 65535, 0},  // above the shown clamp
    };
    for (const Ok& o : oks) {
        const DialogVerdict v = CreateNewRules::CheckOk(o.title, o.w, o.h, unique);
        EXPECT_EQ(v.id, o.id) << o.title << " " << o.w << "x" << o.h;
        EXPECT_FALSE(v.warning);
    }
    EXPECT_EQ(CreateNewRules::CheckOk("x", 1, 0, unique).text,
              "サイズの幅および高さには、0より大きな値を入力してください。");
    EXPECT_EQ(CreateNewRules::CheckOk("m42", 1, 1, unique).text, "指定されたタイトルのウィンドウが既に存在します。");
}

TEST(NewImage, SpinTitleSizeAndTarget) {
    // Only the sign of delta counts: 5 with 3 gives 4, not 2, and zero steps up as -1 does. The
    // result is then held to 0 through 10000, so 12000 with 1 lands on 10000. The spin can reach
    // 0, which CheckSize refuses.
    struct Spin {
        int value, delta, next;
    } spins[] = {{5, -1, 6},         {5, 0, 6}, {5, 1, 4},  {5, 3, 4},
                 {10000, -1, 10000}, {0, 1, 0}, {-3, 1, 0}, {12000, 1, 10000}};
    for (const Spin& s : spins) EXPECT_EQ(NewImageRules::Spin(s.value, s.delta), s.next) << s.value << " " << s.delta;

    const TitleTest unique = [](const std::string& t) { return t != "taken"; };
    EXPECT_TRUE(NewImageRules::CheckTitle("free", unique).Accepted());
    EXPECT_EQ(NewImageRules::CheckTitle("taken", unique).id, 7100);
    struct Size {
        int w, h, id;
    } sizes[] = {{1, 1, 0}, {0, 1, 7101}, {1, 0, 7101}, {-1, -1, 7101}, {10000, 10000, 0}};
    for (const Size& s : sizes) EXPECT_EQ(NewImageRules::CheckSize(s.w, s.h).id, s.id) << s.w << "x" << s.h;
    // The title matters only for target 0. With target 1 even "taken" and an empty title are
    // accepted.
    struct Target {
        int target;
        const char* title;
        int id;
    } targets[] = {{0, "free", 0}, {0, "taken", 7100}, {1, "taken", 0}, {1, "", 0}};
    for (const Target& t : targets)
        EXPECT_EQ(NewImageRules::CheckTarget(t.target, t.title, unique).id, t.id) << t.target << " " << t.title;
}

}  // namespace
