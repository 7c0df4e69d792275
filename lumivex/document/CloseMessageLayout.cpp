/*
 * Measures the text of a close prompt, breaks it into lines and works out how far the dialog must
 * grow to hold it. BreakCloseMessage walks the UTF-8 text one code point at a time and returns the
 * broken text with its total width. LayOutCloseMessage turns a width and the text rectangle into
 * the new rectangle, the dialog's growth and the shift of the buttons.
 */
#include "lumivex/CloseMessageLayout.h"

namespace lumivex {

namespace {

// The code point at i and its length; a stray byte stands for itself.
char32_t Next(const std::string& s, std::size_t i, std::size_t& length) {
    const auto b = static_cast<unsigned char>(s[i]);
    int n = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
    // A byte that starts no sequence, or a sequence cut off by the end of the string, is handed
    // back alone, so the caller's loop still advances by one.
    if (n == 0 || i + n > s.size()) {
        length = 1;
        return b;
    }
    char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (int k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) {
            length = 1;
            return b;
        }
        c = (c << 6) | (t & 0x3F);
    }
    length = static_cast<std::size_t>(n);
    return c;
}

}  // namespace

bool IsHalfWidth(char32_t c) { return c < 0x80 || (c >= 0xFF61 && c <= 0xFFDC) || (c >= 0xFFE8 && c <= 0xFFEE); }

CloseMessageText BreakCloseMessage(const std::string& utf8, const std::function<int(char32_t)>& charWidth,
                                   int externalLeading) {
    CloseMessageText out;
    out.text.reserve(utf8.size() + utf8.size() / 16);
    int line = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = Next(utf8, i, length);
        // A stray byte is measured as the ASCII it is not, '?'.
        const bool stray = length == 1 && c >= 0x80;
        // The leading comes off once for a half-width character and twice for others: a width of
        // 16 with a leading of 1 counts as 15 or 14.
        const int w =
            (charWidth ? charWidth(stray ? U'?' : c) : 0) - externalLeading * (stray || IsHalfWidth(c) ? 1 : 2);
        out.width += w;
        line += w;
        if (line > kCloseMessageLineWidth) {
            out.text += '\n';
            line = 0;
        }
        out.text.append(utf8, i, length);
        i += length;
    }
    return out;
}

CloseMessageGeometry LayOutCloseMessage(int textWidth, const Rect& text) {
    CloseMessageGeometry g{text, 0, 0, 0, 0};
    const int width = text.right - text.left;
    const int height = text.bottom - text.top;
    if (textWidth <= width) return g;
    if (textWidth <= kCloseMessageLineWidth) {
        g.text.right = text.left + textWidth;
    } else {
        g.text.right = text.left + kCloseMessageLineWidth;
        // Half the old height goes above, half below: 10..30 becomes 0..40, growY is 20, and the
        // dialog's growth and the buttons' shift are 10.
        g.text.top = text.top - height / 2;
        g.text.bottom = g.text.top + 2 * height;
    }
    const int growX = (g.text.right - g.text.left) - width;
    const int growY = (g.text.bottom - g.text.top) - height;
    g.dialogGrowX = growX;
    g.dialogGrowY = growY / 2;
    g.buttonShiftX = growX / 2;
    g.buttonShiftY = growY / 2;
    return g;
}

}  // namespace lumivex
