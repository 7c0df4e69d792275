// The themed family's rules, free of any toolkit.
#include "qorcst/ControlModels.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace lumivex {

// The match looks at the low 24 bits, so whatever the top byte holds cannot prevent it. A matching
// pixel becomes the replacement as a whole, top byte included, and other pixels pass unchanged.
// The icon green is replaced whichever colour the caller names.
Colour GrayIconPixel(Colour pixel, Colour replace, Colour replacement) noexcept {
    const Colour rgb = pixel & 0xFFFFFF;
    return (rgb == (replace & 0xFFFFFF) || rgb == kIconGreen) ? replacement : pixel;
}

void MakeGrayPixels(std::vector<Colour>& pixels, Colour replace, Colour replacement) {
    for (Colour& c : pixels) c = GrayIconPixel(c, replace, replacement);
}

// The order of the tests is the precedence: a button both selected and disabled gets the pushed
// face, and one both focused and disabled gets the focused face.
ButtonFace PushButtonFace(bool selected, bool focused, bool disabled) noexcept {
    if (selected) return {MakeColour(0x40, 0x40, 0x40), MakeColour(0x12, 0x12, 0x12), theme::kFramePushed};
    if (focused) return {MakeColour(0x20, 0x20, 0x20), MakeColour(0x76, 0x76, 0x76), theme::kFrameFocused};
    if (disabled) return {MakeColour(0x08, 0x08, 0x08), MakeColour(0x20, 0x20, 0x20), theme::kFrameRaised};
    return {MakeColour(0x10, 0x10, 0x10), MakeColour(0x40, 0x40, 0x40), theme::kFrameRaised};
}

// Returns the bitmap slot to draw, or -1 when the chosen slot has no bitmap. In the focus branch
// the focus bitmap is the one tested for, so a checked button with a focus bitmap but no checked
// one gives -1.
int ChooseButtonBitmap(bool selected, bool focused, bool disabled, bool checked, const std::array<bool, 5>& present) {
    int slot;
    if (selected && present[kBitmapDown])
        slot = kBitmapDown;
    else if (focused && present[kBitmapFocus])
        slot = checked ? kBitmapChecked : kBitmapFocus;
    else {
        // Also reached by a selected or focused button whose own bitmap is missing. A checked
        // button borrows the down image here, and a disabled bitmap, where present, overrides
        // both.
        slot = checked ? kBitmapDown : kBitmapUp;
        if (disabled && present[kBitmapDisabled]) slot = kBitmapDisabled;
    }
    return present[static_cast<std::size_t>(slot)] ? slot : -1;
}

// Integer arithmetic rounds down at both steps: a text height of 16 gives a size of 192 / 10 = 19
// and a margin of 475 / 100 = 4.
ShieldLayout ShieldFor(int textHeightM) noexcept {
    ShieldLayout s;
    s.size = textHeightM * 12 / 10;
    s.margin = s.size * 25 / 100;
    return s;
}

// Dropping the carriage return and turning the line feed into a space makes a Windows line end a
// single space: "a\r\nb" becomes "a b".
std::string SingleLineCaption(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r') continue;
        out.push_back(c == '\n' ? ' ' : c);
    }
    return out;
}

// The side of the square comes from the height alone, less one pixel above and below. A client
// area of height 20 at the origin gives 1, 1, 19, 19.
Rect IndicatorBox(const Rect& client) noexcept {
    const int h = client.Height();
    return {client.left + 1, client.top + 1, client.left + 1 + (h - 2), client.bottom - 1};
}

// The first index is the check state and the second the condition, where disabled takes precedence
// over pushed.
TileCell IndicatorTile(bool checked, bool pushed, bool disabled) noexcept {
    return {checked ? 1 : 0, disabled ? 2 : pushed ? 1 : 0};
}

// Gives 115 percent of the height: 10 makes 11.5 and so 12, and -10 makes -12. The product is
// formed in long long so that a large height cannot overflow it.
int ExactLineSpacing(int height) noexcept {
    // MulDiv rounds half away from zero.
    const long long n = static_cast<long long>(height) * 115;
    return static_cast<int>(n >= 0 ? (n + 50) / 100 : (n - 50) / 100);
}

// An index without an entry of its own gets the theme's colours. There, selection changes the
// background while the text colour stays the same.
std::pair<Colour, Colour> ListItemColours::ColoursOf(unsigned index, bool selected) const {
    const auto it = m_items.find(index);
    if (it != m_items.end())
        return selected ? std::pair{it->second.selectedBackground, it->second.selectedText}
                        : std::pair{it->second.background, it->second.text};
    return {selected ? MakeColour(0, 120, 215) : theme::kBackground, theme::kText};
}

// The result is the position the header control reported, and a negative one means that nothing
// was inserted. The position is capped at the end of the flags, and a new column starts enabled.
// The result is handed back unchanged, so the caller can return it directly.
int HeaderFlags::OnInsert(int result) {
    if (result >= 0) {
        const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(result), m_flags.size());
        m_flags.insert(m_flags.begin() + static_cast<std::ptrdiff_t>(at), 1);
    }
    return result;
}

bool HeaderFlags::OnSet(int index, bool succeeded) {
    if (succeeded && index >= Count()) m_flags.push_back(1);
    return succeeded;
}

// The flag goes only after the header's own deletion succeeded. Otherwise the flags of the later
// columns would shift while the columns stayed in place.
bool HeaderFlags::OnDelete(int index, bool succeeded) {
    if (succeeded && index >= 0 && index < Count()) m_flags.erase(m_flags.begin() + index);
    return succeeded;
}

// The pointer leads into the vector's storage, so an insertion or deletion may invalidate it.
// Fetch it again after either, and expect null for an index out of range.
int* HeaderFlags::GetItemParamPtr(int index) noexcept {
    return index >= 0 && index < Count() ? &m_flags[static_cast<std::size_t>(index)] : nullptr;
}

bool HeaderFlags::IsEnableItem(int index) const noexcept {
    return index >= 0 && index < Count() && m_flags[static_cast<std::size_t>(index)] != 0;
}

void HeaderFlags::SetEnableItem(int index, bool enable) noexcept {
    if (index >= 0 && index < Count()) m_flags[static_cast<std::size_t>(index)] = enable ? 1 : 0;
}

// Differs from IsEnableItem in one point: an index outside the flags counts as enabled here and as
// disabled there.
bool HeaderFlags::CountsAsEnabled(int index) const noexcept {
    return index < 0 || index >= Count() || m_flags[static_cast<std::size_t>(index)] != 0;
}

// Each view row stores its model index, so the search runs backwards from model to view: with the
// data {2, 0, 1}, model index 0 is at row 1. The range check takes the model to have as many rows
// as the view. If an index occurs twice, the first row wins.
int ViewIndexOf(const std::vector<long long>& itemData, long long modelIndex) noexcept {
    const long long n = static_cast<long long>(itemData.size());
    if (n == 0 || modelIndex < 0 || modelIndex >= n) return -1;
    for (std::size_t i = 0; i < itemData.size(); ++i)
        if (itemData[i] == modelIndex) return static_cast<int>(i);
    return -1;
}

bool ValidRow(int row, int rowCount) noexcept { return row >= 0 && row < rowCount; }

std::string HeaderTipText(int column, const std::vector<HeaderItem>& items, const std::string& heading) {
    if (column >= 0 && column < static_cast<int>(items.size())) return items[static_cast<std::size_t>(column)].text;
    return "ここをクリックすると" + heading + "順にソートできます。";
}

// The column count bounds how far the vector may grow. Setting column 3 of an empty list makes
// four entries, and those before it stay at their defaults until set.
void SetHeaderInfo(std::vector<HeaderItem>& items, int column, int columnCount, int value, const std::string& text) {
    if (column < 0 || column >= columnCount) return;
    if (items.size() <= static_cast<std::size_t>(column)) items.resize(static_cast<std::size_t>(column) + 1);
    items[static_cast<std::size_t>(column)] = {text, value};
}

namespace {

// The casts to unsigned char are required: tolower is undefined for negative values other than
// EOF, and bytes of UTF-8 text can be negative as plain char.
bool EqualNoCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

}  // namespace

// Tells whether the tip has to be shown anew. A text differing only in case counts as the same and
// leaves the stored one as it was. While the stored text is empty, any text counts as a change.
bool HeaderTipState::Update(const std::string& text) {
    if (!m_last.empty() && EqualNoCase(m_last, text)) return false;
    m_last = text;
    return true;
}

// n counts the ticks with both ends, which are left out here, so fewer than three yield nothing.
// From 0 to 10 with n = 4, the offsets 3.33 and 6.67 are cut to 3 and 6.
std::vector<int> SliderInnerTicks(int x0, int x1, int n) {
    std::vector<int> out;
    if (n < 3) return out;
    for (int k = 1; k <= n - 2; ++k)
        out.push_back(x0 + static_cast<int>(std::trunc(static_cast<double>(k) * (x1 - x0) / (n - 1))));
    return out;
}

// The added one is the tick at the minimum. A remainder gets no tick: 0 to 10 in steps of 3 gives
// 10 / 3 + 1 = 4, for 0, 3, 6 and 9.
int SliderTickCount(int minimum, int maximum, int interval) noexcept {
    if (interval <= 0 || maximum <= minimum) return 0;
    return (maximum - minimum) / interval + 1;
}

// Maps the selection onto the channel shortened by half at either end. A channel from 0 to 110
// with half 5 leaves 5 to 105, so a selection of 2 to 5 in a range of 0 to 10 covers 25 to 55.
std::optional<Rect> SliderSelection(const Rect& channel, int half, int selStart, int selEnd, int minimum, int maximum) {
    if (maximum == minimum) return std::nullopt;
    const Rect inner{channel.left + half, channel.top + 4, channel.right - half, channel.bottom - 4};
    const double span = static_cast<double>(maximum - minimum);
    const int w = inner.Width();
    int x0 = inner.left + static_cast<int>(std::trunc((selStart - minimum) / span * w));
    int x1 = inner.left + static_cast<int>(std::trunc((selEnd - minimum) / span * w));
    // std::clamp needs a lower bound no greater than the upper. The max guards a channel narrower
    // than two halves, where inner.right lies left of inner.left; the selection then ends up
    // empty.
    x0 = std::clamp(x0, inner.left, std::max(inner.left, inner.right));
    x1 = std::clamp(x1, inner.left, std::max(inner.left, inner.right));
    if (x1 <= x0 || inner.Height() <= 0) return std::nullopt;
    return Rect{x0, inner.top, x1, inner.bottom};
}

int SpinHalfAt(int y, int height) noexcept { return y > height / 2 ? 1 : 0; }

// The halves share no row and leave none out: a height of 21 splits into 0 to 9 and 10 to 20, the
// odd row going to the lower half.
bool InSpinHalf(int half, int y, int height) noexcept {
    return half == 0 ? (y >= 0 && y < height / 2) : (y >= height / 2 && y < height);
}

int SpinTileRow(int arrow, int pressedHalf, bool pressed, bool disabled) noexcept {
    if (disabled) return 2;
    return pressed && arrow == pressedHalf ? 1 : 0;
}

// Either bit of the mask is enough to centre the caption: a client width of 200 and a caption of
// 50 give 75. A caption wider than the client gives a negative position.
int GroupBoxCaptionX(int clientWidth, int captionWidth, unsigned style) noexcept {
    if (style & 0x300u) return static_cast<int>(std::trunc((clientWidth - captionWidth) * 0.5));
    return 6;
}

// The top edge runs at half the caption's height: with a caption of 16 and a top of 0, y is 7. The
// first two lines trace the outer frame, and the third runs one pixel inside it in the shadow
// colour.
std::vector<theme::Polyline> GroupBoxLines(const Rect& c, int captionHeight) {
    const int y = captionHeight / 2 + c.top - 1;
    const int L = c.left, R = c.right, B = c.bottom;
    return {{theme::kDarkEdge, {{L, B - 1}, {L, y}, {R, y}}},
            {theme::kDarkEdge, {{R - 1, y}, {R - 1, B - 1}, {L, B - 1}}},
            {theme::kShadow, {{L + 1, B - 2}, {L + 1, y + 1}, {R - 2, y + 1}, {R - 2, B - 2}, {L, B - 2}}}};
}

int GroupTitleCaptionX(int clientWidth, int captionWidth) noexcept {
    return 1 + static_cast<int>(std::trunc((clientWidth - captionWidth - 8) / 2.0));
}

int GroupTitleBandHeight(int squareHeight) noexcept { return static_cast<int>(std::trunc(1.5 * squareHeight)); }

// Cuts the rectangle into bands one pixel thick, each with its own gradient step. Direction 0 runs
// from left to right and 1 from the bottom upwards: with a bottom of 30, step 0 fills row 29. An
// empty rectangle or another direction gives no bands.
std::vector<theme::Band> TitleBandGradient(const Rect& r, Colour first, Colour second, int direction) {
    std::vector<theme::Band> out;
    const int n = direction == 0 ? r.Width() : r.Height();
    if (n <= 0 || (direction != 0 && direction != 1)) return out;
    for (int i = 0; i < n; ++i) {
        const Colour c = theme::GradientColourAt(first, second, n, i);
        if (direction == 0)
            out.push_back({{r.left + i, r.top, r.left + i + 1, r.bottom}, c});
        else
            out.push_back({{r.left, r.bottom - 1 - i, r.right, r.bottom - i}, c});
    }
    return out;
}

}  // namespace lumivex
