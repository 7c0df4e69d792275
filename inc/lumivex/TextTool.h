// The text tool: the text-box dialog as the document sees it, the tool's
// stored settings and the font handed to the text drawing.
//
// Settings live in section "Draw": "TextFont" in the settings store's font
// text, "TextAntialias" a switch. The stored face name is the user's choice
// and is kept as it stands even where fontconfig draws with another face
// (the default "ＭＳ Ｐゴシック" does not exist on Linux), so that the
// setting travels unchanged between installations.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DialogRegistry.h"
#include "platform/WinTypes.h"
#include "qorimg/ImgDraw.h"

#include <cstdint>
#include <string>

namespace lumivex {

// The dialog that asks for a text, a font and the anti-alias option
// (registered under its class name in DialogRegistry). The document fills
// it, runs it modally and reads it back after OK.
class LUMIVEX_DOCUMENT_CORE_EXPORT ITextBoxDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgTextBox";
    ~ITextBoxDialog() override;
    virtual void SetFont(const LogFont& font) = 0;
    virtual void SetAntialias(bool on) = 0;
    virtual void SetText(const std::string& text) = 0;
    virtual std::string GetText() const = 0;
    virtual LogFont GetCurrentFont() const = 0;
    virtual bool GetAntialias() const = 0;
};

// Height 12, weight 400, character set 128, pitch and family 0x30, the face
// "ＭＳ Ｐゴシック", every other field 0.
LUMIVEX_DOCUMENT_CORE_EXPORT LogFont DefaultTextFont();
// The stored settings; a missing or unreadable value gives its default.
LUMIVEX_DOCUMENT_CORE_EXPORT LogFont ReadTextFont();
LUMIVEX_DOCUMENT_CORE_EXPORT bool ReadTextAntialias();
// Both values (the font's colour written as 000000); false when either
// write failed.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT bool WriteTextSettings(const LogFont& font, bool antialias);

// The font as the text drawing reads it. Heights are device pixels on both
// sides (the tool draws into image pixels, never through a screen's
// resolution): a negative height is the character height, a positive one the
// cell height, 0 the drawing's default; the face name becomes UTF-8.
LUMIVEX_DOCUMENT_CORE_EXPORT LOGFONTW ToDrawFont(const LogFont& font);

// A font dialog works in points on a screen of some resolution (dots per
// inch), the text drawing in pixels: a size of p points is the character
// height -MulDiv(10 p, dpi, 720) (rounded to tenths first, as the font
// dialogs keep sizes), and a height back in points the character height
// (negative) or the cell height (positive) times 72 / dpi; height 0 is the
// drawing's default of 16 pixels.
LUMIVEX_DOCUMENT_CORE_EXPORT std::int32_t LogFontHeightFromPoints(double points, int dpi);
LUMIVEX_DOCUMENT_CORE_EXPORT double PointsFromLogFontHeight(std::int32_t height, int dpi);

// The text entered last, offered again when the dialog next opens; empty
// when the program starts. User-interface thread only.
LUMIVEX_DOCUMENT_CORE_EXPORT std::string& LastDrawnText();

}  // namespace lumivex
