/*
 * Shows the toolkit's colour picker with the program's own stored custom colours and window
 * position. The custom colours are loaded on construction and stored again only when the dialog is
 * accepted, while the position is read on show and written in done() for either result.
 */
#include "qordcm/qt/DlgQorColor.h"

#include "qordcm/CustomColours.h"

#include "qorcst/qt/SettingsHooks.h"
#include "qorreg/Registry.h"

#include <QShowEvent>

namespace lumivex {

QColor CDlgQorColor::ToQColor(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Red sits in the lowest byte, as ToQColor expects: red 255, green 128, blue 0 gives 0x0080FF.
// Alpha is dropped.
Colour CDlgQorColor::FromQColor(const QColor& c) {
    return Colour(c.red()) | (Colour(c.green()) << 8) | (Colour(c.blue()) << 16);
}

CDlgQorColor::CDlgQorColor(Colour initial, QWidget* parent) : QColorDialog(ToQColor(initial), parent) {
    setOption(QColorDialog::DontUseNativeDialog, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    custom_ = CustomColours::Read();
    // The toolkit keeps one set of custom colours for the whole program;
    // each picker starts from the stored ones.
    for (int i = 0; i < CustomColours::kCount; ++i) QColorDialog::setCustomColor(i, ToQColor(custom_[i]));
}

CDlgQorColor::~CDlgQorColor() = default;

Colour CDlgQorColor::GetColor() const { return FromQColor(currentColor()); }

void CDlgQorColor::showEvent(QShowEvent* e) {
    if (!caption_.empty()) setWindowTitle(QString::fromStdString(caption_));
    WidgetSettingsDialog self(this);
    CRegistry::Read(kPositionSection, "Position", &self, nullptr);
    QColorDialog::showEvent(e);
}

void CDlgQorColor::done(int result) {
    if (result == QDialog::Accepted) {
        for (int i = 0; i < CustomColours::kCount; ++i) custom_[i] = FromQColor(QColorDialog::customColor(i));
        (void)CustomColours::Write(custom_);
    }
    WidgetSettingsDialog self(this);
    (void)CRegistry::Write(kPositionSection, "Position", &self, nullptr);
    // The base call hides the window, so the position is saved before it.
    QColorDialog::done(result);
}

}  // namespace lumivex
