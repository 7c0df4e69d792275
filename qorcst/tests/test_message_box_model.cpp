// The message box's buttons, results, focus, wrapping and top cut, with fake
// font metrics.
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace lumivex {
namespace {

using Model = MessageBoxModel;
using Action = Model::Action;

// Every character 10 pixels wide (CJK ones 20), lines 16 pixels high.
Model::Metrics Fake() {
    return {[](char32_t c) { return c >= 0x3000 ? 20 : 10; }, 16};
}

// A template in whole pixels: base units 8 x 16 make one dialog unit 2 x 2.
const Model::Template kT = Model::TemplateFor(8, 16);

TEST(MessageBoxModel, TemplateInPixels) {
    EXPECT_EQ(kT.client, (Size{280, 116}));
    EXPECT_EQ(kT.text, (Rect{64, 26, 264, 42}));
    EXPECT_EQ(kT.buttons[0], (Rect{6, 72, 90, 100}));
    EXPECT_EQ(kT.buttons[2], (Rect{190, 72, 274, 100}));
}

TEST(MessageBoxModel, ButtonsResultsAndFocusByType) {
    struct Case {
        unsigned bits;
        const char* labels[3];  // null: hidden
        int ok, cancel, third, close, esc;
    };
    const Case cases[] = {
        {0, {"OK", nullptr, nullptr}, IDOK, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL},
        {1, {"OK", "キャンセル", nullptr}, IDOK, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL},
        {2, {"OK", "キャンセル", ""}, IDOK, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL},
        {3, {"はい(&Y)", "いいえ(&N)", "キャンセル"}, IDYES, IDNO, IDCANCEL, IDNO, IDCANCEL},
        {4, {"はい(&Y)", "いいえ(&N)", nullptr}, IDYES, IDNO, IDCANCEL, IDNO, IDCANCEL},
        {5, {"OK", "キャンセル", ""}, IDOK, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL},
        {6, {"OK", "キャンセル", ""}, IDOK, IDCANCEL, IDCANCEL, IDCANCEL, IDCANCEL},
    };
    for (const Case& c : cases) {
        const Model m(c.bits | MB_ICONQUESTION);
        const auto layout = m.Arrange(kT, "", Fake());
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(layout.buttons[i].visible, c.labels[i] != nullptr) << "bits " << c.bits << " button " << i;
            if (c.labels[i]) {
                EXPECT_EQ(layout.buttons[i].label, c.labels[i]) << "bits " << c.bits;
            }
        }
        EXPECT_EQ(m.Result(Action::Button1), c.ok) << "bits " << c.bits;
        EXPECT_EQ(m.Result(Action::Button2), c.cancel) << "bits " << c.bits;
        EXPECT_EQ(m.Result(Action::Button3), c.third) << "bits " << c.bits;
        EXPECT_EQ(m.Result(Action::CloseButton), c.close) << "bits " << c.bits;
        EXPECT_EQ(m.Result(Action::Escape), c.esc) << "bits " << c.bits;
    }
    EXPECT_EQ(Model(MB_YESNO | MB_DEFBUTTON2).FocusButton(), Model::kButton2);
    EXPECT_EQ(Model(MB_YESNOCANCEL | MB_DEFBUTTON3).FocusButton(), Model::kButton1);
    EXPECT_EQ(Model(MB_OKCANCEL).FocusButton(), Model::kButton1);
}

TEST(MessageBoxModel, IconsByTheIconBits) {
    EXPECT_EQ(Model(MB_ICONQUESTION).IconKind(), Model::Icon::Question);
    EXPECT_EQ(Model(MB_ICONINFORMATION).IconKind(), Model::Icon::Information);
    EXPECT_EQ(Model(MB_ICONERROR).IconKind(), Model::Icon::Exclamation);
    EXPECT_EQ(Model(MB_ICONWARNING).IconKind(), Model::Icon::Exclamation);
    EXPECT_EQ(Model(0).IconKind(), Model::Icon::Exclamation);
}

TEST(MessageBoxModel, ButtonsCentredOnTheClientArea) {
    // One OK button: x = C/2 - width/2 = 140 - 42.
    EXPECT_EQ(Model(MB_OK).Arrange(kT, "", Fake()).buttons[0].rect, (Rect{98, 72, 182, 100}));
    // A pair moves by C/2 - (right of 2 - left of 1)/2 - left of 1 = 140 - 88 - 6.
    const auto pair = Model(MB_YESNO).Arrange(kT, "", Fake());
    EXPECT_EQ(pair.buttons[0].rect, (Rect{52, 72, 136, 100}));
    EXPECT_EQ(pair.buttons[1].rect, (Rect{144, 72, 228, 100}));
    // Three buttons stay where the template puts them.
    EXPECT_EQ(Model(MB_YESNOCANCEL).Arrange(kT, "", Fake()).buttons[1].rect, kT.buttons[1]);
}

TEST(MessageBoxModel, EmptyTextKeepsTheTemplate) {
    const auto l = Model(MB_OK).Arrange(kT, "", Fake());
    EXPECT_EQ(l.text, kT.text);
    EXPECT_EQ(l.growth, (Size{0, 0}));
    EXPECT_EQ(l.shownText, "");
}

TEST(MessageBoxModel, ShortTextKeepsTheTemplateWidth) {
    const auto l = Model(MB_OKCANCEL).Arrange(kT, "abc\r\nde\n", Fake());
    // Three lines (the trailing newline gives an empty one), 16 pixels each.
    EXPECT_EQ(l.text, (Rect{64, 26, 264, 74}));
    EXPECT_EQ(l.shownText, "abc\nde\n\n");
    EXPECT_EQ(l.growth, (Size{0, 32}));
    EXPECT_EQ(l.buttons[0].rect.top, 72 + 32);
}

TEST(MessageBoxModel, LongLineWrapsAtSixHundredPixels) {
    const std::string line(70, 'x');  // 700 pixels
    const auto l = Model(MB_OK).Arrange(kT, line, Fake());
    EXPECT_EQ(l.shownText, std::string(60, 'x') + "\n" + std::string(10, 'x') + "\n");
    EXPECT_EQ(l.text.Width(), 600);
    EXPECT_EQ(l.text.Height(), 32);
    EXPECT_EQ(l.growth, (Size{600 - 200, 32 - 16}));
    // The buttons move by half the growth across and the whole growth down.
    EXPECT_EQ(l.buttons[0].rect, (Rect{98 + 200, 72 + 16, 182 + 200, 100 + 16}));

    // A line more than twice the limit wide wraps twice and gets its rows.
    const auto wide = Model(MB_OK).Arrange(kT, std::string(130, 'y'), Fake());
    EXPECT_EQ(wide.text.Height(), 48);
    // Characters are measured whole, also when they take several bytes.
    std::string wrapped;
    EXPECT_EQ(Model::GetStringWidth("画像ab", 600, wrapped, Fake().charWidth), 60);
    EXPECT_EQ(wrapped, "画像ab");
    std::string thirtyOne;
    for (int i = 0; i < 31; ++i) thirtyOne += "画";
    EXPECT_EQ(Model::GetStringWidth(thirtyOne, 600, wrapped, Fake().charWidth), 620);
    EXPECT_EQ(wrapped, thirtyOne.substr(0, 90) + "\n" + "画");
}

TEST(MessageBoxModel, TallTextLosesItsTopLines) {
    std::string text;
    for (int i = 0; i < 40; ++i) text += "line" + std::to_string(i) + (i < 39 ? "\n" : "");
    const auto l = Model(MB_OK).Arrange(kT, text, Fake());
    // 40 x 16 = 640 pixels: (640 - 600) / 16 = 2 lines dropped; the box
    // holds the 38 left and the "..." before them.
    EXPECT_EQ(l.text.Height(), 39 * 16);
    ASSERT_EQ(l.shownText.rfind("...\nline2\nline3\n", 0), 0u) << l.shownText.substr(0, 40);
    EXPECT_EQ(l.shownText.find("line1\n"), std::string::npos);
    EXPECT_EQ(l.shownText.substr(l.shownText.size() - 7), "line39\n");
}

// The rows of a shown text: its lines as the box draws them.
std::vector<std::string> RowsOf(const std::string& shown) {
    std::vector<std::string> rows;
    for (std::size_t start = 0; start < shown.size();) {
        const std::size_t nl = shown.find('\n', start);
        rows.push_back(shown.substr(start, nl - start));
        start = nl + 1;
    }
    return rows;
}

// However long the message, the box shows what it is about and why: a path
// wrapped over many rows keeps its end (the file's name) and the reason after
// it, a long list keeps its last lines and the question; where rows are cut,
// they are the rows shown, counted after wrapping, and the box is as tall as
// what it shows.
TEST(MessageBoxModel, ALongMessageKeepsTheFileAndTheReason) {
    const std::string reason = "ファイルを作成できません。";
    std::string deep;
    while (deep.size() < 3900) deep += "/folder" + std::to_string(deep.size());
    std::string deepJapanese;
    while (deepJapanese.size() < 3900) deepJapanese += "/オリオン大星雲の観測";
    std::string list = "以下のファイルが既に存在します。\n";
    for (int i = 0; i < 200; ++i) list += "/data/m42/frame" + std::to_string(i) + ".fits\n";
    list += "上書きしますか?";
    struct Case {
        const char* what;
        std::string text;
        std::string end;  // what the box must show at its end, line breaks aside
        bool cut;
    };
    const Case cases[] = {
        {"short", reason, reason, false},
        {"a path over a few rows", std::string(250, 'p') + "/M42.fits\n\n" + reason,
         std::string(250, 'p') + "/M42.fits" + reason, false},
        {"a deep path and the reason", deep + "/M42-複製.fits\n\n" + reason, "/M42-複製.fits" + reason, true},
        {"a deep path of Japanese", deepJapanese + "/オリオン-複製.fits\n\n" + reason, "/オリオン-複製.fits" + reason,
         true},
        {"many lines", list, "/data/m42/frame199.fits上書きしますか?", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto l = Model(MB_OK).Arrange(kT, c.text, Fake());
        const auto rows = RowsOf(l.shownText);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows.front() == "...", c.cut) << rows.front();
        // Nothing but what the message holds, every row within the limit.
        std::string joined;
        for (const auto& row : rows) {
            std::string ignored;
            EXPECT_LE(Model::GetStringWidth(row, 600, ignored, Fake().charWidth), 600) << row;
            if (row != "..." || !c.cut) joined += row;
        }
        std::string flat = c.text;
        flat.erase(std::remove(flat.begin(), flat.end(), '\n'), flat.end());
        ASSERT_GE(flat.size(), joined.size());
        EXPECT_EQ(flat.substr(flat.size() - joined.size()), joined) << "the shown rows are the message's end";
        EXPECT_EQ(joined.substr(joined.size() - std::min(joined.size(), c.end.size())), c.end);
        // The box holds exactly its rows, and a cut one fills the limit.
        EXPECT_EQ(l.text.Height(), static_cast<int>(rows.size()) * 16);
        if (c.cut) {
            EXPECT_GE(l.text.Height(), 600);
            EXPECT_LE(l.text.Height(), 600 + 2 * 16);
        }
        EXPECT_EQ(l.growth.cy, l.text.Height() - kT.text.Height());
        EXPECT_LE(l.text.Width(), 600);
    }
}

TEST(MessageBoxModel, ServiceWithoutHandlerAnswersTheDefaultButton) {
    SetMessageHandler({});
    EXPECT_EQ(ShowMessage("x", MB_YESNO), IDYES);
    EXPECT_EQ(ShowMessage("x", MB_YESNO | MB_DEFBUTTON2), IDNO);
    EXPECT_EQ(ShowMessage("x", MB_OK), IDOK);
    unsigned seen = 0;
    SetMessageHandler([&](const std::string& t, unsigned type) {
        seen = type;
        return t == "q" ? IDCANCEL : IDOK;
    });
    EXPECT_EQ(ShowMessage("q", MB_OKCANCEL | MB_ICONQUESTION), IDCANCEL);
    EXPECT_EQ(seen, MB_OKCANCEL | MB_ICONQUESTION);
    SetMessageHandler({});

    std::uint32_t topic = 0;
    SetHelpHandler([&](std::uint32_t t) { topic = t; });
    ShowHelp(28676);
    EXPECT_EQ(topic, 159748u);
    SetHelpHandler({});
    ShowHelp(1);  // no viewer: nothing happens
}

}  // namespace
}  // namespace lumivex
