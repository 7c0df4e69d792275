// The ribbon's rules without a toolkit: number-field checks, the state image
// a button shows, its layout, the sizes scaled to the display, the tab row's
// height and the placement of a pop-up page.
//
// Rectangles are (left, top, right, bottom) with right and bottom exclusive;
// integer divisions truncate toward zero; trunc(x) drops a double's fraction.
#pragma once

#include "qorrbn_core/Export.h"
#include "platform/WinTypes.h"

#include <string>
#include <vector>

namespace lumivex {

// a * b / c rounded to the nearest integer, halves away from zero, as the
// Windows function does; -1 when c is 0.
[[nodiscard]] QORRBN_CORE_EXPORT int RibbonMulDiv(int a, int b, int c) noexcept;

// --- Number checks of the pages' fields ---
//
// The decimal check: not empty; only the characters "0123456789-."; the run
// of '-' at the start at most one long and so is the run of '.' at the
// start; a '-' only as the first character. When it passes and there is a
// '.', the text is cut after `decimals` characters behind the first '.'
// (truncated, not rounded); the value is the cut text read as a decimal
// number in the "C" locale. The integer check: not empty, only
// "0123456789-", at most one '-' and only at the start.
namespace ribbon {

[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(std::string text, double& value, int decimals);
// changed: whether the cut changed the text (0 on failure).
[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(std::string text, double& value, int decimals, int& changed);
// The integer check alone.
[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(const std::string& text);
// Out of range: the value becomes the bound passed and the result is false.
[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(const std::string& text, double& value, int decimals, double min,
                                                 double max);
// Out of range: the value becomes the bound, changed 1, and the result is
// true; in range changed tells the cut; a failed check gives changed 0.
[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(const std::string& text, double& value, int decimals, double min,
                                                 double max, int& changed);
[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(const std::string& text, double& value, int decimals, int min,
                                                 int max);
// The integer check of the text; the value clamped is the one given (not the
// text's), changed 1 when it was clamped.
[[nodiscard]] QORRBN_CORE_EXPORT bool CheckValue(const std::string& text, int& value, int min, int max, int& changed);

}  // namespace ribbon

// --- The ribbon button ---

// The five cached looks of a button.
enum RibbonStateImage : int {
    kImageNormal = 0,
    kImageHot = 1,
    kImageFocused = 2,
    kImageDisabled = 3,
    kImagePressed = 4
};

struct RibbonButtonFlags {
    bool disabled = false;
    bool pressed = false;
    bool hover = false;
    bool focus = false;
    bool capture = false;
};
// disabled 3; else pressed 4; else hover 1; else focus: 1 while captured,
// else 2; else 0.
[[nodiscard]] QORRBN_CORE_EXPORT int ChooseStateImage(const RibbonButtonFlags& flags) noexcept;

// The icon cell: trunc(16 x ratio) x trunc(15 x ratio).
[[nodiscard]] QORRBN_CORE_EXPORT Size RibbonIconCell(double ratio) noexcept;

struct RibbonButtonLayout {
    Point icon;
    Point text;
};
// Places the icon cell (iw x ih) and the caption (tw x th) in a W x H button.
// The gap of trunc(3 x ratio) stands only when the icons are usable and the
// caption is not empty; the icon cell counts even when no icon is drawn.
[[nodiscard]] QORRBN_CORE_EXPORT RibbonButtonLayout LayOutRibbonButton(Size client, Size icon, Size caption,
                                                                       bool iconsUsable, double ratio, bool horizontal,
                                                                       bool centred) noexcept;

// The narrowest button that holds its caption inside the 4-pixel clip
// margins, also where the pressed and disabled looks draw it one pixel
// further right: in the horizontal layouts the icon cell and the gap come
// before the caption. RibbonCaptionRoom is the widest caption a button of
// the width holds.
[[nodiscard]] QORRBN_CORE_EXPORT int RibbonButtonWidthFor(Size icon, int captionWidth, bool iconsUsable, double ratio,
                                                          bool horizontal) noexcept;
[[nodiscard]] QORRBN_CORE_EXPORT int RibbonCaptionRoom(int width, Size icon, bool iconsUsable, double ratio,
                                                       bool horizontal) noexcept;

// --- The bar ---

// Dialog units of the page font to pixels: x and widths times the average
// character width / 4, y and heights times the character height / 8, each
// rounded as RibbonMulDiv.
[[nodiscard]] QORRBN_CORE_EXPORT Rect DialogUnitsToPixels(int x, int y, int cx, int cy, int averageCharWidth,
                                                          int charHeight) noexcept;

// The tab row's height: d = MulDiv(textHeight, p > 100 ? p : 118, 100) with
// p = MulDiv(dpiY, 100, 96), raised to (5 x edge) / 2 + trunc(15 x ratio).
[[nodiscard]] QORRBN_CORE_EXPORT int RibbonTabHeight(int textHeight, int dpiY, double ratio, int edge = 2) noexcept;

// The union of the screens' available rectangles, taken anew at each call
// (a screen removed since the last placement no longer counts).
[[nodiscard]] QORRBN_CORE_EXPORT Rect UniteScreens(const std::vector<Rect>& screens) noexcept;

struct PopupPlacement {
    Rect tabControl;    // the tab row's window rectangle on the screen
    Rect tab;           // the selected tab's rectangle inside the tab row
    Size page;          // the page's client size
    int mainRight = 0;  // the main window's right edge on the screen
    Rect screens;       // UniteScreens of the current screens
    int frameX = 3;     // the pop-up's frame width
    int frameY = 3;     // and height
};
// Below the tab, shifted left to stay inside the main window and the
// screens, right to the screens' left edge, and opened above the tab row when
// it would leave the screens' bottom.
[[nodiscard]] QORRBN_CORE_EXPORT Rect PlacePopup(const PopupPlacement& p) noexcept;

// The page gradient of the dark frame: row C.bottom - i (i = 0 .. k - 1,
// k = bottom - top) gets grey (trunc(i x 54.0 / k) + 11) mod 256.
[[nodiscard]] QORRBN_CORE_EXPORT int PageGradientGrey(int i, int k) noexcept;

}  // namespace lumivex
