// A stand-in for the text tool's text-box dialog until the dialog library
// that builds it arrives: a text, a font button that opens the font dialog
// and an anti-alias box, with OK and Cancel.
//
// The font is kept as the settings hold it. Only a font the user picks in
// the font dialog replaces it, and a pick of the face Qt showed in place of
// the stored face (which may not exist here) keeps the stored face name.
#pragma once

#include "lumivex_document/Export.h"

#include "lumivex/TextTool.h"
#include "qorcst/qt/QorDialog.h"

#include <QFont>

#include <functional>
#include <optional>

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace lumivex {

class LUMIVEX_DOCUMENT_EXPORT CDlgTextBox : public CQorDialog, public ITextBoxDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9004;
    // What the font button asks; the chosen font, or nothing when the user
    // cancelled. Defaults to QFontDialog.
    using FontChooser = std::function<std::optional<QFont>(const QFont& initial, QWidget* parent)>;

    explicit CDlgTextBox(QWidget* parent = nullptr);
    ~CDlgTextBox() override;

    void SetFont(const LogFont& font) override;
    void SetAntialias(bool on) override;
    void SetText(const std::string& text) override;
    [[nodiscard]] int DoModal() override;
    std::string GetText() const override;
    LogFont GetCurrentFont() const override { return font_; }
    bool GetAntialias() const override;

    // Its place on the screen is kept in "Dialog\\TextBox".
    void UpdateRegistry(int bSave, const char* section) override;

    void SetFontChooser(FontChooser chooser) { chooser_ = std::move(chooser); }
    QLineEdit* TextEdit() const noexcept { return text_; }
    QPushButton* FontButton() const noexcept { return fontButton_; }
    QCheckBox* AntialiasBox() const noexcept { return antialias_; }

    // The Qt font the stored font stands for on a screen of the resolution,
    // and the stored font a Qt font becomes (the other fields from `base`).
    static QFont ToQFont(const LogFont& font, int dpi);
    static LogFont FromQFont(const QFont& font, const LogFont& base, int dpi);

private:
    void ChooseFont();
    void ShowFont();
    int ScreenDpi() const;

    LogFont font_;
    FontChooser chooser_;
    QLineEdit* text_ = nullptr;
    QPushButton* fontButton_ = nullptr;
    QCheckBox* antialias_ = nullptr;
};

// Makes the stand-in the text-box dialog of the text tool.
LUMIVEX_DOCUMENT_EXPORT void RegisterTextBoxStandIn();

}  // namespace lumivex
