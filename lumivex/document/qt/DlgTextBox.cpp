/*
 * Asks for a line of text, its font and whether to smooth it, and holds the font as a LogFont
 * while the user works with a QFont. ChooseFont converts the stored font for the chooser and
 * converts the answer back, then ShowFont renews the caption of the font button. Callers set the
 * values, run DoModal and read the values back from the controls. Both conversions depend on the
 * screen's resolution, so they are given the same figure.
 */
#include "lumivex/qt/DlgTextBox.h"

#include "platform/CLocaleText.h"
#include "platform/Utf16Text.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFontDialog>
#include <QFontInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace lumivex {

CDlgTextBox::CDlgTextBox(QWidget* parent) : CQorDialog(kTemplate, parent), font_(DefaultTextFont()) {
    setWindowTitle(QString::fromUtf8("テキスト"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    text_ = new QLineEdit(this);
    fontButton_ = new QPushButton(this);
    // Keeps Enter in the text field from opening the font chooser in place of OK.
    fontButton_->setAutoDefault(false);
    antialias_ = new QCheckBox(QString::fromUtf8("アンチエイリアス(&A)"), this);
    QDialogButtonBox* buttons = CreateButtonBox(false);
    connect(fontButton_, &QPushButton::clicked, this, [this] { ChooseFont(); });

    auto* fontRow = new QHBoxLayout;
    fontRow->addWidget(new QLabel(QString::fromUtf8("フォント:"), this));
    fontRow->addWidget(fontButton_, 1);
    auto* all = new QVBoxLayout(this);
    all->addWidget(new QLabel(QString::fromUtf8("テキスト(&T):"), this));
    all->addWidget(text_);
    all->addLayout(fontRow);
    all->addWidget(antialias_);
    all->addWidget(buttons);
    // The chooser is held as a function so that another can take its place. QFontDialog hands back
    // the initial font on cancel, so the flag and not the font tells whether the user chose one.
    chooser_ = [](const QFont& initial, QWidget* owner) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, owner, QString::fromUtf8("フォント"));
        return ok ? std::optional<QFont>(chosen) : std::nullopt;
    };
    ShowFont();
}

CDlgTextBox::~CDlgTextBox() = default;

// The section passed in is ignored; loading and saving both use this fixed one.
void CDlgTextBox::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\TextBox");
}

void CDlgTextBox::SetFont(const LogFont& font) {
    font_ = font;
    ShowFont();
}

void CDlgTextBox::SetAntialias(bool on) { antialias_->setChecked(on); }

void CDlgTextBox::SetText(const std::string& text) { text_->setText(QString::fromStdString(text)); }

int CDlgTextBox::DoModal() { return exec() == QDialog::Accepted ? kOk : kCancel; }

std::string CDlgTextBox::GetText() const { return text_->text().toStdString(); }

bool CDlgTextBox::GetAntialias() const { return antialias_->isChecked(); }

// Resolution for converting between points and pixel heights; without a screen, or with a value
// that rounds to zero, 96 is used.
int CDlgTextBox::ScreenDpi() const {
    const QScreen* s = screen();
    const int dpi = s ? static_cast<int>(std::lround(s->logicalDotsPerInchY())) : 0;
    return dpi > 0 ? dpi : 96;
}

QFont CDlgTextBox::ToQFont(const LogFont& font, int dpi) {
    QFont q(QString::fromStdString(text::utf16_to_utf8(font.FaceName())));
    q.setPointSizeF(PointsFromLogFontHeight(font.lfHeight, dpi));
    // A weight of zero or less becomes 400, the normal weight; a positive one is held within 1 to
    // 1000, so 1200 becomes 1000.
    q.setWeight(static_cast<QFont::Weight>(font.lfWeight > 0 ? std::clamp(font.lfWeight, 1, 1000) : 400));
    q.setItalic(font.lfItalic != 0);
    return q;
}

// Starts from base so that the LogFont fields a QFont does not set here keep their old values.
LogFont CDlgTextBox::FromQFont(const QFont& q, const LogFont& base, int dpi) {
    LogFont out = base;
    // pixelSize() is -1 for a font sized in points, so such a font goes through the conversion. A
    // font sized in pixels, say 16, gives -16: a negative LogFont height counts the character
    // height without internal leading.
    out.lfHeight = q.pixelSize() > 0 ? -q.pixelSize() : LogFontHeightFromPoints(q.pointSizeF(), dpi);
    // Zero lets the width follow the new height; the old width would distort the chosen face.
    out.lfWidth = 0;
    out.lfWeight = q.weight();
    out.lfItalic = q.italic() ? 1 : 0;
    out.SetFaceName(text::utf8_to_utf16(q.family().toStdString()));
    return out;
}

void CDlgTextBox::ChooseFont() {
    const int dpi = ScreenDpi();
    const QFont initial = ToQFont(font_, dpi);
    const std::optional<QFont> chosen = chooser_ ? chooser_(initial, this) : std::nullopt;
    // A cancelled or absent chooser leaves the stored font untouched.
    if (!chosen) return;
    LogFont next = FromQFont(*chosen, font_, dpi);
    // The face Qt put in place of a stored face it does not have is no
    // choice of the user's: the stored name stays.
    if (chosen->family() == QFontInfo(initial).family()) next.SetFaceName(font_.FaceName());
    font_ = next;
    ShowFont();
}

void CDlgTextBox::ShowFont() {
    const double points = PointsFromLogFontHeight(font_.lfHeight, ScreenDpi());
    fontButton_->setText(
        QString::fromStdString(text::utf16_to_utf8(font_.FaceName()) + text::format_c(", %.1f pt", points)));
}

// Must run before the text box is asked for through the registry. The factory makes a new dialog
// without a parent for each call.
void RegisterTextBoxStandIn() {
    DialogRegistry::Register<ITextBoxDialog>(ITextBoxDialog::kClassName,
                                             [] { return std::make_unique<CDlgTextBox>(); });
}

}  // namespace lumivex
