// The rules of the themed control family that do not need a toolkit: the
// header's enable flags, the target list's row mapping and tips, the slider's
// ticks and selection, the spin button's halves, the group frames' geometry,
// list colours and the grey icon's colour rule.
#pragma once

#include "qorcst_core/Export.h"
#include "platform/WinTypes.h"
#include "qorcst/Theme.h"

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace lumivex {

// --- Buttons ---

// The grey copy of an icon: every pixel of the foreground colour or of the
// icon green 0x70D870 becomes the replacement; the others stay.
inline constexpr Colour kIconGreen = MakeColour(112, 216, 112);
QORCST_CORE_EXPORT Colour GrayIconPixel(Colour pixel, Colour replace, Colour replacement) noexcept;
QORCST_CORE_EXPORT void MakeGrayPixels(std::vector<Colour>& pixels, Colour replace, Colour replacement);

// Face gradient and frame kind of a push button or header section by state,
// first match: selected, focused, disabled, normal.
struct QORCST_CORE_EXPORT ButtonFace {
    Colour from = 0;
    Colour to = 0;
    unsigned frame = theme::kFrameRaised;
    friend bool operator==(const ButtonFace&, const ButtonFace&) = default;
};
QORCST_CORE_EXPORT ButtonFace PushButtonFace(bool selected, bool focused, bool disabled) noexcept;

// The bitmap button's five images.
enum BitmapSlot : int { kBitmapUp = 0, kBitmapDown, kBitmapFocus, kBitmapDisabled, kBitmapChecked };
// The image to show; -1 when the up image is missing too.
QORCST_CORE_EXPORT int ChooseButtonBitmap(bool selected, bool focused, bool disabled, bool checked,
                                          const std::array<bool, 5>& present);

// The shield's size and caption offset: size = trunc(text height of "M"
// x 12 / 10), margin = size x 25 / 100; the caption of a disabled shield
// button starts at face left + 2 x margin.
struct QORCST_CORE_EXPORT ShieldLayout {
    int size = 0;
    int margin = 0;
};
QORCST_CORE_EXPORT ShieldLayout ShieldFor(int textHeightM) noexcept;

// A caption drawn without the multi-line style: line breaks do not break it.
QORCST_CORE_EXPORT std::string SingleLineCaption(const std::string& text);

// The check box or radio button: the box of side h - 2 at (1, 1) and the
// tile (column = checked, row 2 disabled, 1 pushed, else 0) of the 13 x 13
// sheet.
QORCST_CORE_EXPORT Rect IndicatorBox(const Rect& client) noexcept;
struct QORCST_CORE_EXPORT TileCell {
    int column = 0;
    int row = 0;
    friend bool operator==(const TileCell&, const TileCell&) = default;
};
QORCST_CORE_EXPORT TileCell IndicatorTile(bool checked, bool pushed, bool disabled) noexcept;

// --- Edit, lists ---

// The rich edit's exact line spacing: height x 115 / 100, rounded as MulDiv.
QORCST_CORE_EXPORT int ExactLineSpacing(int height) noexcept;

// Colours of one list item: background, text, selected background, selected text.
struct QORCST_CORE_EXPORT ItemContext {
    Colour background = 0;
    Colour text = 0;
    Colour selectedBackground = 0;
    Colour selectedText = 0;
};

// The colours stay with the row index: inserting or deleting rows does not
// move them.
class QORCST_CORE_EXPORT ListItemColours {
public:
    void Set(unsigned index, const ItemContext& colours) { m_items[index] = colours; }
    void Clear() { m_items.clear(); }
    // (background, text) of a row.
    std::pair<Colour, Colour> ColoursOf(unsigned index, bool selected) const;

private:
    std::map<unsigned, ItemContext> m_items;
};

// --- List view, header ---

// One enable flag per header column. A column beyond the flags counts as
// enabled for drawing and clicks, while IsEnableItem answers FALSE.
class QORCST_CORE_EXPORT HeaderFlags {
public:
    // After the header inserted a column: the result (the new index or -1).
    int OnInsert(int result);
    // After the header changed a column: one flag is appended when the index
    // is not below the flag count.
    bool OnSet(int index, bool succeeded);
    // After the header deleted a column.
    bool OnDelete(int index, bool succeeded);

    int* GetItemParamPtr(int index) noexcept;
    bool IsEnableItem(int index) const noexcept;
    void SetEnableItem(int index, bool enable) noexcept;
    bool CountsAsEnabled(int index) const noexcept;
    int Count() const noexcept { return static_cast<int>(m_flags.size()); }

private:
    std::vector<int> m_flags;
};

// The target list's view<->model mapping over the rows' item data.
QORCST_CORE_EXPORT int ViewIndexOf(const std::vector<long long>& itemData, long long modelIndex) noexcept;
QORCST_CORE_EXPORT bool ValidRow(int row, int rowCount) noexcept;

// The header tip: the column's own text when it has one, else the sort hint.
struct QORCST_CORE_EXPORT HeaderItem {
    std::string text;
    int value = 0;
};
QORCST_CORE_EXPORT std::string HeaderTipText(int column, const std::vector<HeaderItem>& items,
                                             const std::string& heading);
// Grows the records to the column (empty, value 0) and stores the record.
QORCST_CORE_EXPORT void SetHeaderInfo(std::vector<HeaderItem>& items, int column, int columnCount, int value,
                                      const std::string& text);

// The last tip shown: Update answers true (relay to the tip) when the last
// text is empty or differs without regard to case.
class QORCST_CORE_EXPORT HeaderTipState {
public:
    bool Update(const std::string& text);
    void Clear() { m_last.clear(); }
    const std::string& Last() const noexcept { return m_last; }

private:
    std::string m_last;
};

// --- Slider, spin button ---

// The inner ticks of a track bar with n ticks: x0 + trunc(k (x1 - x0) /
// (n - 1)) for k = 1 .. n - 2. Nothing for n < 3.
QORCST_CORE_EXPORT std::vector<int> SliderInnerTicks(int x0, int x1, int n);
// The ticks of a track bar: (maximum - minimum) / interval + 1; 0 for a zero
// interval or an empty range.
QORCST_CORE_EXPORT int SliderTickCount(int minimum, int maximum, int interval) noexcept;
// The selection of a horizontal track bar over the channel's inner rectangle
// (channel with left + half, top + 4, right - half, bottom - 4), clipped to
// it; nothing for an empty range.
QORCST_CORE_EXPORT std::optional<Rect> SliderSelection(const Rect& channel, int half, int selStart, int selEnd,
                                                       int minimum, int maximum);

// The half of a spin button under a point: 1 (lower, decreasing) when y >
// height / 2, else 0; and whether a point still lies in the pressed half.
QORCST_CORE_EXPORT int SpinHalfAt(int y, int height) noexcept;
QORCST_CORE_EXPORT bool InSpinHalf(int half, int y, int height) noexcept;
// The tile row of one arrow: 2 disabled, 1 for the pressed half, else 0.
QORCST_CORE_EXPORT int SpinTileRow(int arrow, int pressedHalf, bool pressed, bool disabled) noexcept;

// --- Statics and group frames ---

// The group box's caption x (centred by any alignment bit of mask 0x300,
// else 6) and its etched lines under the caption height.
QORCST_CORE_EXPORT int GroupBoxCaptionX(int clientWidth, int captionWidth, unsigned style) noexcept;
QORCST_CORE_EXPORT std::vector<theme::Polyline> GroupBoxLines(const Rect& client, int captionHeight);
// The title's caption x: 1 + trunc((W - cx - 8) / 2).
QORCST_CORE_EXPORT int GroupTitleCaptionX(int clientWidth, int captionWidth) noexcept;
// The band of the shaded title: trunc(1.5 x the height of "■").
QORCST_CORE_EXPORT int GroupTitleBandHeight(int squareHeight) noexcept;
// The shaded title's gradient, its steps counted from the rectangle's own
// edge: direction 0 columns from the left, 1 rows from the bottom up.
QORCST_CORE_EXPORT std::vector<theme::Band> TitleBandGradient(const Rect& r, Colour first, Colour second,
                                                              int direction);

}  // namespace lumivex
