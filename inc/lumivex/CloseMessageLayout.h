// The layout of the save question of a close-all run (dialog 1022): the
// message is measured character by character and broken into lines of at
// most about 600 pixels, and the text static, the dialog and its buttons
// grow to hold it.
#pragma once

#include "lumivex_document_core/Export.h"

#include "platform/WinTypes.h"

#include <functional>
#include <string>

namespace lumivex {

inline constexpr int kCloseMessageLineWidth = 600;

struct CloseMessageText {
    std::string text;  // with the line breaks inserted (UTF-8)
    int width = 0;     // the total of the characters' widths
};

// Each character counts its width (charWidth of the code point) plus the
// font's external leading times -1 for a half-width character, -2 for any
// other; when the running width of a line passes 600 a break goes before
// the character and the running width starts again at 0. Invalid UTF-8
// counts as one half-width character ('?') per byte and is kept as it is.
LUMIVEX_DOCUMENT_CORE_EXPORT CloseMessageText BreakCloseMessage(const std::string& utf8,
                                                                const std::function<int(char32_t)>& charWidth,
                                                                int externalLeading);

// Half-width by the usual classification: ASCII, the half-width forms of
// the katakana and of the symbols.
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsHalfWidth(char32_t c);

struct CloseMessageGeometry {
    Rect text;        // the static's new place in the dialog
    int dialogGrowX;  // the dialog's growth
    int dialogGrowY;
    int buttonShiftX;  // how far the four buttons move
    int buttonShiftY;
};

// The static's place for a text of the given width: unchanged when it
// fits; as wide as the text up to 600; else 600 wide, twice as high and
// raised by half its old height.
LUMIVEX_DOCUMENT_CORE_EXPORT CloseMessageGeometry LayOutCloseMessage(int textWidth, const Rect& text);

}  // namespace lumivex
