/*
 * Puts the text tool's settings into the text box dialog, runs it, and takes back what the user
 * changed. DoModal compares the font before and after the run, because the dialog holds a drawable
 * version of the stored font and copying all of it back would overwrite the original values.
 */
#include "TextBoxDialog.h"

#include "lumivex/qt/QorDialogAdaptor.h"
#include "platform/Utf16Text.h"
#include "qord02/qt/DlgTextBox.h"

#include <QApplication>

#include <memory>

namespace lumivex {

TextBoxDialog::TextBoxDialog(Runner run) : run_(std::move(run)) {}

TextBoxDialog::~TextBoxDialog() = default;

int TextBoxDialog::DoModal() {
    const LOGFONTW stored = ToDrawFont(font_);
    CDlgTextBox dialog(&stored, QApplication::activeWindow());
    dialog.m_strText = text_;
    dialog.m_bAntialias = antialias_ ? 1 : 0;
    // The font as the dialog shows it before the user touches it.
    const LOGFONTW shown = dialog.Font();
    // A runner given to the constructor replaces the real modal run; the registered maker gives
    // none.
    const bool accepted = run_ ? run_(dialog) : RunDocumentDialog(dialog) == kOk;
    // Cancelling returns before any member is written, so the getters still give the old values.
    if (!accepted) return kCancel;
    text_ = dialog.m_strText;
    antialias_ = dialog.m_bAntialias != 0;
    const LOGFONTW chosen = dialog.Font();
    if (chosen.lfFaceName != shown.lfFaceName) font_.SetFaceName(text::utf8_to_utf16(chosen.lfFaceName));
    if (chosen.lfHeight != shown.lfHeight) {
        font_.lfHeight = chosen.lfHeight;
        font_.lfWidth = 0;  // the new size keeps the face's proportions
    }
    if (chosen.lfWeight != shown.lfWeight) font_.lfWeight = chosen.lfWeight;
    if (chosen.lfItalic != shown.lfItalic) font_.lfItalic = chosen.lfItalic;
    return kOk;
}

void RegisterTextBoxDialog() {
    DialogRegistry::Register<ITextBoxDialog>(ITextBoxDialog::kClassName,
                                             [] { return std::make_unique<TextBoxDialog>(); });
}

}  // namespace lumivex
