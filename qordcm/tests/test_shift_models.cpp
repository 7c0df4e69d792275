// The rules of the shift dialogs and the field-of-view calculator: spins,
// texts, the object list, search and search history.
#include "ChildProcess.h"
#include "TestSupport.h"
#include "qordcm/PrcOptics.h"
#include "qordcm/ShiftDialogModels.h"
#include "qordcm/SmallBody.h"
#include "qorreg/Registry.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

using lumivex::CalcAngleModel;
using lumivex::ShiftObjectModel;

TEST(CalcAngleModel, SpinsAndTexts) {
    // Each row is one click of the spin. A delta of 1 lowers the focal length, while -1 and 0 both
    // raise it. The step is 10, or 100 with Shift, or 1 with Ctrl, and Ctrl wins when both are
    // held. Results stay in 0 to 10000000: 5 - 10 ends at 0, and 9999995 + 10 at the upper bound.
    struct {
        double focal;
        int delta;
        bool ctrl, shift;
        double want;
    } spins[] = {{1000, -1, false, false, 1010}, {1000, 0, false, false, 1010},        {1000, 1, false, false, 990},
                 {1000, -1, false, true, 1100},  {1000, -1, true, false, 1001},        {1000, -1, true, true, 1001},
                 {5, 1, false, false, 0},        {9999995, -1, false, false, 10000000}};
    for (const auto& s : spins)
        EXPECT_EQ(CalcAngleModel::SpinFocal(s.focal, s.delta, s.ctrl, s.shift), s.want) << s.focal << " " << s.delta;
    // A pixel size moves by 1 and stops at zero: 0.5 - 1 gives 0, not -0.5.
    EXPECT_EQ(CalcAngleModel::SpinPixel(0.5, 1), 0.0);
    EXPECT_EQ(CalcAngleModel::SpinPixel(4.5, -1), 5.5);

    EXPECT_EQ(CalcAngleModel::Number(22.20), "22.2");
    EXPECT_EQ(CalcAngleModel::Number(5), "5");
    EXPECT_EQ(CalcAngleModel::Number(0.125), "0.125");
    EXPECT_EQ(CalcAngleModel::SizeText(22.2, 14.8), "22.2 x 14.8");
    // The last argument picks the unit, 0 for degrees and 1 for arc minutes. For 36 mm at 1000 mm,
    // 2 * atan(18 / 1000) is 2.062 degrees, or 123.7 minutes.
    EXPECT_EQ(CalcAngleModel::FovText(36, 24, 1000, 0), "2.1 x 1.4");
    EXPECT_EQ(CalcAngleModel::FovText(36, 24, 1000, 1), "123.7 x 82.5");
    // Here 0 means arc minutes and 1 arc seconds, one unit finer than in FovText: 9 µm at 1000 mm
    // is 1.86 seconds, or 0.03 minutes.
    EXPECT_EQ(CalcAngleModel::PixelAngleText(9, 9, 1000, 0).value_or("-"), "0.03 x 0.03");
    EXPECT_EQ(CalcAngleModel::PixelAngleText(9, 9, 1000, 1).value_or("-"), "1.86 x 1.86");
    // A size of zero or below on either axis gives no text at all, so callers have to test the
    // optional before using it.
    EXPECT_FALSE(CalcAngleModel::PixelAngleText(0, 9, 1000, 1));
    EXPECT_FALSE(CalcAngleModel::PixelAngleText(9, -1, 1000, 1));
}

TEST(ShiftObjectModel, HistoryAndSearchText) {
    // The blank before the last ";" has to go too. Trimming only before the semicolons are taken
    // out would leave it at the end.
    EXPECT_EQ(ShiftObjectModel::CleanText("  c/2020;f3 ;"), "c/2020f3");
    std::vector<std::string> history;
    // Seven entries are pushed and five stay, newest first, so "a" and "b" drop out.
    for (const char* text : {"a", "b", "c", "d", "e", "f", "g"}) history = ShiftObjectModel::Push(history, text);
    EXPECT_EQ(history, (std::vector<std::string>{"g", "f", "e", "d", "c"}));
    history = ShiftObjectModel::Push(history, "D");  // an equal entry ignoring case moves up
    EXPECT_EQ(history, (std::vector<std::string>{"D", "g", "f", "e", "c"}));
    ShiftObjectModel::SaveHistory(history);
    EXPECT_EQ(ShiftObjectModel::LoadHistory(), history);
    // Saving one entry over five must also remove the four older ones, or LoadHistory would bring
    // them back.
    ShiftObjectModel::SaveHistory({"only"});
    EXPECT_EQ(ShiftObjectModel::LoadHistory(), std::vector<std::string>{"only"});
    EXPECT_EQ(ShiftObjectModel::KindRow(-1), 0);
    EXPECT_EQ(ShiftObjectModel::KindRow(1), 1);
    EXPECT_EQ(ShiftObjectModel::KindNames(), (std::vector<std::string>{"彗星", "小惑星"}));
}

TEST(ShiftObjectModel, ListAndSearchOverAnElementFile) {
    const auto dir = lumivex::test::MakeTempDir("objects");
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, LUMIVEX_SOURCE_DIR "/qordcm/tests/make_element_files.py", dir.string()});
    ASSERT_EQ(r.exit_code, 0);
    CSmallBody set;
    ASSERT_EQ(set.OpenElementFile((dir / "comets.eld").string()), 1);
    const auto lines = ShiftObjectModel::ListLines(set);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].substr(0, 20), "C/2020 F3 NEOWISE   ");
    EXPECT_EQ(lines[2], "1P ハレー彗星" + std::string(50, ' '));  // the display name first, decoded
    // The selection ignores case. A name not in the list falls back to the first line, and -1 is
    // left for a set with no objects.
    EXPECT_EQ(ShiftObjectModel::InitialSelection(set, "1p"), 2);
    EXPECT_EQ(ShiftObjectModel::InitialSelection(set, "unknown"), 0);
    EXPECT_EQ(ShiftObjectModel::InitialSelection(CSmallBody(), "1P"), -1);

    // From the line after the current one, wrapping to the first; lower
    // case finds upper case; the current line's object only after the wrap.
    EXPECT_EQ(ShiftObjectModel::Search(set, "neowise", -1), 0);
    EXPECT_EQ(ShiftObjectModel::Search(set, "NEOWISE", 0), 0);
    EXPECT_EQ(ShiftObjectModel::Search(set, "p", 1), 2);
    EXPECT_EQ(ShiftObjectModel::Search(set, "p", 2), 1);
    EXPECT_EQ(ShiftObjectModel::Search(set, "ハレー", 0), 2);
    EXPECT_EQ(ShiftObjectModel::Search(set, "zzz", 0), -1);
}

TEST(ShiftDialogModel, OpticsTexts) {
    (void)lumivex::CRegistry::Write(CPrcOptics::kSection, "VendorList", -1, lumivex::CRegistry::TYPE_INT);
    CPrcOptics optics;
    optics.SetFocLen(1000);
    optics.SetPixelSize(9, 9);
    EXPECT_EQ(lumivex::ShiftDialogModel::FocalText(optics), " 1000 mm");
    (void)lumivex::CRegistry::Write(CPrcOptics::kSection, "CameraPixel", 1, lumivex::CRegistry::TYPE_INT);
    // No focal length is set on this object, yet 1.86 is the figure for 9 µm at 1000 mm, so the
    // expected text also rests on the length a new object starts with.
    CPrcOptics pixel;
    pixel.SetPixelSize(9, 9);
    EXPECT_EQ(lumivex::ShiftDialogModel::CameraText(pixel), " ピクセル分解能：1.86x1.86 秒角");
    (void)lumivex::CRegistry::DeleteValue(CPrcOptics::kSection, "CameraPixel");
    (void)lumivex::CRegistry::DeleteValue(CPrcOptics::kSection, "VendorList");
}

}  // namespace
