// The selection and mask dialogs' rules: the blur radius, the typed
// selection's coupling and refusals, the reference points' steps and the
// mask file's checks, recent files and enabling.
#include "lumivex/SelectionDialogRules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace lumivex;

TEST(SelectionDialogRules, BlurRadiusStaysBetweenATenthAndFifty) {
    EXPECT_EQ(ClampBlurRadius(60), 50.0);  // typed 60 shows 50
    EXPECT_EQ(ClampBlurRadius(0), 0.1);    // typed 0 shows 0.1
    // The slider counts tenths, so 12.34 lands on 123 and comes back as 12.3; a trip through the
    // slider drops the second decimal.
    EXPECT_EQ(BlurSliderPosition(12.34), 123);
    EXPECT_EQ(BlurRadiusOfSlider(123), 12.3);
    // A spin argument of 1 lowers the radius by 0.1 and 0 raises it. At either limit a further
    // step outwards leaves the value where it is.
    EXPECT_DOUBLE_EQ(SpinBlurRadius(1.0, 0), 1.1);
    EXPECT_DOUBLE_EQ(SpinBlurRadius(1.0, 1), 0.9);
    EXPECT_EQ(SpinBlurRadius(50.0, -1), 50.0);
    EXPECT_EQ(SpinBlurRadius(0.1, 1), 0.1);
    // The check takes the radius by reference: a value out of range gives the message and is also
    // rewritten to the nearer limit. The limit itself passes.
    double r = 0.05;
    EXPECT_EQ(CheckBlurRadius(r), kBlurRadiusMessage);
    EXPECT_EQ(r, 0.1);
    r = 51;
    EXPECT_EQ(CheckBlurRadius(r), kBlurRadiusMessage);
    EXPECT_EQ(r, 50.0);
    r = 50;
    EXPECT_EQ(CheckBlurRadius(r), "");
}

TEST(SelectionDialogRules, TypedSelectionCouplesAndRefuses) {
    // Right and bottom are exclusive, so the width is 41 - 10 = 31. The centre uses integer
    // halves: 10 + 31 / 2 = 25 and 20 + 40 / 2 = 40.
    SelectEditFields f = SelectEditFields::FromRect({10, 20, 41, 60}, true, 0);
    EXPECT_EQ(f.shape, 1);
    EXPECT_EQ(f.width, 31);
    EXPECT_EQ(f.centerX, 25);
    EXPECT_EQ(f.centerY, 40);
    f.left = 12;
    // Changed has to be told which field was typed, since that decides which others follow. Left
    // 12 with width 31 moves the centre to 12 + 15 = 27.
    f.Changed(SelectEditFields::Left);
    EXPECT_EQ(f.centerX, 27);
    f.centerY = 50;
    // A typed centre moves the edge instead: 50 - 40 / 2 = 30.
    f.Changed(SelectEditFields::CenterY);
    EXPECT_EQ(f.top, 30);
    // The centre anchor keeps the centre when the size changes.
    f.anchor = 1;
    // The centre stays at 27, so the left edge becomes 27 - 11 / 2 = 22.
    f.width = 11;
    f.Changed(SelectEditFields::Width);
    EXPECT_EQ(f.centerX, 27);
    EXPECT_EQ(f.left, 22);
    f.anchor = 0;
    // With anchor 0 the top stays at 30 and the centre follows: 30 + 10 / 2 = 35.
    f.height = 10;
    f.Changed(SelectEditFields::Height);
    EXPECT_EQ(f.top, 30);
    EXPECT_EQ(f.centerY, 35);
    EXPECT_EQ(f.GetRect(), (Rect{22, 30, 33, 40}));

    // Leading zeros are accepted, but a sign, a trailing letter or an empty field yields no
    // number.
    EXPECT_EQ(ParseSelectEditNumber("0042"), 42);
    EXPECT_FALSE(ParseSelectEditNumber("-3"));
    EXPECT_FALSE(ParseSelectEditNumber("4a"));
    EXPECT_FALSE(ParseSelectEditNumber(""));

    struct Case {
        int left, top, width, height;
        const char* message;
    };
    // The image is 100 x 80. Several rows break two rules at once and pin which message wins: left
    // 100 also puts the right side outside, yet the top-left message comes, and width 101 gives
    // the size message. The row at 99, 79 with size 1 x 1 is the last pixel that fits.
    const Case cases[] = {
        {90, 0, 20, 10, "右下の座標が画像の範囲外です。"},
        {100, 0, 20, 10, "左上の座標が画像の範囲外です。"},
        {0, 80, 20, 10, "左上の座標が画像の範囲外です。"},
        {0, 0, 101, 10, "幅または高さが画像のサイズを越えています。"},
        {0, 0, 0, 10, "幅と高さには1以上の値を入力してください。"},
        {0, 79, 5, 2, "右下の座標が画像の範囲外です。"},
        {99, 79, 1, 1, ""},
        {0, 0, 100, 80, ""},
    };
    for (const Case& c : cases) {
        SelectEditFields g;
        g.left = c.left;
        g.top = c.top;
        g.width = c.width;
        g.height = c.height;
        EXPECT_EQ(CheckSelectEdit(g, 100, 80), c.message) << c.left << "," << c.top << " " << c.width;
    }
}

TEST(SelectionDialogRules, ReferencePointsStepAndShowNoNegatives) {
    EXPECT_EQ(ReferencePointStep(true, true), 0.1);
    EXPECT_EQ(ReferencePointStep(false, true), 10.0);
    EXPECT_EQ(ReferencePointStep(false, false), 1.0);
    // Direction 3 takes x to -1, which is shown as 0 but kept as it is. That is why adding 10
    // afterwards ends at 9 and not 10. For y, direction 0 subtracts and 1 adds: 5 - 0.5 + 2 = 6.5.
    double x = 0, y = 5;
    MoveReferencePoint(x, y, 3, 1.0);
    EXPECT_EQ(ShownReferenceValue(x), 0.0);
    MoveReferencePoint(x, y, 2, 10.0);
    MoveReferencePoint(x, y, 0, 0.5);
    MoveReferencePoint(x, y, 1, 2.0);
    EXPECT_EQ(x, 9.0);
    EXPECT_EQ(y, 6.5);
}

TEST(SelectionDialogRules, MaskFilesAreCheckedAndRemembered) {
    struct Case {
        MaskFileFacts facts;
        MaskFileVerdict verdict;
        const char* text;
    };
    // Fields left out of a row keep their defaults. A wrong size and a wrong plane count together
    // get one combined message, not the first of the two.
    const Case cases[] = {
        {{false}, MaskFileVerdict::Told, "ファイルが見つかりません。"},
        {{true, true}, MaskFileVerdict::Told, "RAW画像ファイルは選択マスクに指定できません。"},
        {{true, false, true}, MaskFileVerdict::Told, "GIF画像ファイルは選択マスクに指定できません。"},
        {{true, false, false, false}, MaskFileVerdict::Silent, ""},
        {{true, false, false, true, 64, 48, 1}, MaskFileVerdict::Valid, ""},
        {{true, false, false, true, 64, 48, 3},
         MaskFileVerdict::Told,
         "選択マスクにはモノクロの画像を指定してください。"},
        {{true, false, false, true, 32, 48, 1},
         MaskFileVerdict::Told,
         "画像サイズが異なるため選択マスクに指定できません。"},
        {{true, false, false, true, 32, 48, 3},
         MaskFileVerdict::Told,
         "選択マスクには、処理対象画像と同じサイズのモノクロ画像を指定してください。"},
    };
    for (const Case& c : cases) {
        std::string message;
        EXPECT_EQ(CheckMaskFile(c.facts, "/m/a.fits", 64, 48, message), c.verdict) << c.text;
        // Only a Told verdict carries text, with the path on a second line; otherwise the message
        // stays empty.
        EXPECT_EQ(message, c.verdict == MaskFileVerdict::Told ? std::string(c.text) + "\r\n/m/a.fits" : "");
    }

    std::vector<std::string> files{"/a", "/B", "/c", "/d", "/e"};
    // The match ignores case, so "/b" replaces "/B" and moves to the front without making a sixth
    // entry.
    PutRecentMaskFile(files, "/b");
    EXPECT_EQ(files, (std::vector<std::string>{"/b", "/a", "/c", "/d", "/e"}));
    // A new path pushes the last one, "/e", off the list of five.
    PutRecentMaskFile(files, "/f");
    EXPECT_EQ(files, (std::vector<std::string>{"/f", "/b", "/a", "/c", "/d"}));

    const MaskChoiceEnabling off = MaskChoiceEnabled(false, true, false);
    EXPECT_FALSE(off.window || off.file || off.list || off.combo);
    // The second argument governs the window choice and its list, the third the combo box; the
    // file choice needs neither.
    const MaskChoiceEnabling windows = MaskChoiceEnabled(true, true, false);
    EXPECT_TRUE(windows.window && windows.file && windows.list && !windows.combo);
    const MaskChoiceEnabling noList = MaskChoiceEnabled(true, false, true);
    EXPECT_TRUE(!noList.window && noList.file && !noList.list && noList.combo);
    EXPECT_TRUE(MaskChoiceStartsWithWindow(true, true, true, false));
    EXPECT_FALSE(MaskChoiceStartsWithWindow(true, false, true, false));
    EXPECT_TRUE(MaskChoiceStartsWithWindow(false, false, false, false));
    EXPECT_FALSE(MaskChoiceStartsWithWindow(false, false, false, true));
}
