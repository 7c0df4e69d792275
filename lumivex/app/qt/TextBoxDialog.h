// The text tool's text box: the dialog of qord02 under the tool's class
// name.
//
// The dialog shows the stored font as Qt can draw it: a stored face that
// this machine lacks appears as the face Qt puts in its place, a cell
// height as the character height. What the user leaves as the dialog showed
// it stays as it was stored (the face name, the height, the weight, the
// slant each on its own), so that opening and confirming the box changes
// none of the settings.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/TextTool.h"

#include <functional>
#include <string>

class CDlgTextBox;

namespace lumivex {

class LUMIVEX_APP_EXPORT TextBoxDialog final : public ITextBoxDialog {
public:
    // Runs the filled dialog; true when it ended with OK. Empty: exec().
    using Runner = std::function<bool(CDlgTextBox&)>;
    explicit TextBoxDialog(Runner run = {});
    ~TextBoxDialog() override;

    void SetFont(const LogFont& font) override { font_ = font; }
    void SetAntialias(bool on) override { antialias_ = on; }
    void SetText(const std::string& text) override { text_ = text; }
    [[nodiscard]] int DoModal() override;
    std::string GetText() const override { return text_; }
    LogFont GetCurrentFont() const override { return font_; }
    bool GetAntialias() const override { return antialias_; }

private:
    Runner run_;
    LogFont font_ = DefaultTextFont();
    bool antialias_ = false;
    std::string text_;
};

// Makes it the text-box dialog of the text tool.
LUMIVEX_APP_EXPORT void RegisterTextBoxDialog();

}  // namespace lumivex
