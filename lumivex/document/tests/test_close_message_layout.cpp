// The close question's layout: where the long message breaks and how the
// static, the dialog and the buttons grow.
#include "lumivex/CloseMessageLayout.h"

#include <gtest/gtest.h>

#include <string>

using namespace lumivex;

namespace {

// Half-width characters 10 pixels wide, the others 20.
int Width(char32_t c) { return IsHalfWidth(c) ? 10 : 20; }

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

}  // namespace

TEST(CloseMessageLayout, BreaksPassing600AndCountsTheLeading) {
    struct Case {
        std::string text;
        int leading;
        std::string broken;
        int width;
    };
    const std::string a60 = Repeat("a", 60), ka30 = Repeat("あ", 30);
    const Case cases[] = {
        {"short", 0, "short", 50},
        {a60, 0, a60, 600},                                                  // exactly 600: no break
        {a60 + "b", 0, a60 + "\nb", 610},                                    // the 61st passes it
        {Repeat("a", 70), 1, Repeat("a", 66) + "\n" + Repeat("a", 4), 630},  // 9 each
        {ka30 + "い", 0, ka30 + "\nい", 620},                                // full-width: 20 each
        {Repeat("あ", 34), 1, Repeat("あ", 33) + "\nあ", 612},               // 18 each
        {"\xff" + a60, 0, "\xff" + a60.substr(0, 59) + "\na", 610},          // a stray byte counts half
        {"ｱ" + a60, 0, "ｱ" + a60.substr(0, 59) + "\na", 610},                // half-width katakana
    };
    for (const Case& c : cases) {
        const CloseMessageText t = BreakCloseMessage(c.text, Width, c.leading);
        EXPECT_EQ(t.text, c.broken) << c.text;
        EXPECT_EQ(t.width, c.width) << c.text;
    }
}

TEST(CloseMessageLayout, TheStaticTheDialogAndTheButtonsGrow) {
    const Rect base{40, 20, 340, 52};  // 300 x 32
    struct Case {
        int textWidth;
        Rect text;
        int growX, growY, shiftX, shiftY;
    };
    const Case cases[] = {
        {120, base, 0, 0, 0, 0},                    // fits: nothing moves
        {300, base, 0, 0, 0, 0},                    // exactly the static
        {500, {40, 20, 540, 52}, 200, 0, 100, 0},   // wider, one line
        {600, {40, 20, 640, 52}, 300, 0, 150, 0},   // at the limit
        {700, {40, 4, 640, 68}, 300, 16, 150, 16},  // 600 wide, twice as high, raised by half
    };
    for (const Case& c : cases) {
        const CloseMessageGeometry g = LayOutCloseMessage(c.textWidth, base);
        EXPECT_EQ(g.text, c.text) << c.textWidth;
        EXPECT_EQ(g.dialogGrowX, c.growX) << c.textWidth;
        EXPECT_EQ(g.dialogGrowY, c.growY) << c.textWidth;
        EXPECT_EQ(g.buttonShiftX, c.shiftX) << c.textWidth;
        EXPECT_EQ(g.buttonShiftY, c.shiftY) << c.textWidth;
    }
}
