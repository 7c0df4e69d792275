/*
 * Works on its own copy of the pixel-information settings, display_, and shows it in two check
 * boxes, two threshold edits and two colour buttons. Setup copies the caller's settings in and
 * fills the controls. Check boxes and thresholds stay in the controls until accept reads them
 * back, while a chosen colour goes into display_ at once and recolours its edit. GetDisplay hands
 * out display_, so the thresholds it returns are the typed ones only after accept has run.
 */
#include "SetPixelInfoDialog.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgQorColor.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace lumivex {

namespace {

// Both thresholds are shown with one decimal: 12.34 appears as 12.3.
constexpr const char* kFormat = "%.1f";
constexpr int kChars = 10;

// The chooser used unless SetColourChooser puts another in its place. Any end other than OK gives
// nullopt, which ChooseColour takes as "keep the old colour".
std::optional<Colour> ChooseWithProgramDialog(Colour start, QWidget* parent) {
    CDlgQorColor dialog(start, parent);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GetColor();
}

}  // namespace

CDlgSetPixelInfo::CDlgSetPixelInfo(QWidget* parent) : CQtDocumentDialog(kTemplate, parent) {
    setObjectName("DlgSetPixelInfo");
    setWindowTitle(QString::fromUtf8("ピクセル情報の設定"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    choose_ = ChooseWithProgramDialog;
    median_ = new QCheckBox(QString::fromUtf8("中央値"), this);
    median_->setProperty(kControlIdProperty, 11702);
    deviation_ = new QCheckBox(QString::fromUtf8("標準偏差"), this);
    deviation_->setProperty(kControlIdProperty, 11703);
    // The window colour behind the numbers, whatever the scheme's face.
    maximum_ = new CQorEditPixel(QPalette::Base, this);
    maximum_->setProperty(kControlIdProperty, 11704);
    minimum_ = new CQorEditPixel(QPalette::Base, this);
    minimum_->setProperty(kControlIdProperty, 11705);
    aboveColour_ = new QPushButton(QString::fromUtf8("色の設定(&O)..."), this);
    aboveColour_->setProperty(kControlIdProperty, 11700);
    belowColour_ = new QPushButton(QString::fromUtf8("色の設定(&R)..."), this);
    belowColour_->setProperty(kControlIdProperty, 11701);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QString::fromUtf8("最大値："), this), 0, 0);
    grid->addWidget(maximum_, 0, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("以上"), this), 0, 2);
    grid->addWidget(aboveColour_, 0, 3);
    grid->addWidget(new QLabel(QString::fromUtf8("最小値："), this), 1, 0);
    grid->addWidget(minimum_, 1, 1);
    grid->addWidget(new QLabel(QString::fromUtf8("以下"), this), 1, 2);
    grid->addWidget(belowColour_, 1, 3);
    auto* all = new QVBoxLayout(this);
    all->addWidget(median_);
    all->addWidget(deviation_);
    all->addLayout(grid);
    all->addWidget(CreateButtonBox(false));
    AttachControls();

    connect(aboveColour_, &QPushButton::clicked, this, [this] { ChooseColour(true); });
    connect(belowColour_, &QPushButton::clicked, this, [this] { ChooseColour(false); });
    // Fills the controls from the default settings, so the dialog is complete even when the caller
    // never calls Setup. The argument is the member itself, so the copy inside Setup changes
    // nothing.
    Setup(display_);
}

void CDlgSetPixelInfo::Setup(const PixelInfoDisplay& display) {
    display_ = display;
    median_->setChecked(display_.showMedian);
    deviation_->setChecked(display_.showDeviation);
    DDX_DoubleFmt(false, maximum_, display_.overCount, kFormat, kChars);
    DDX_DoubleFmt(false, minimum_, display_.underCount, kFormat, kChars);
    RefreshColours();
}

// The caller's section name is ignored: the dialog is stored under kSection whatever is passed.
void CDlgSetPixelInfo::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, kSection);
}

// The base accept, which closes the dialog, is reached only when both numbers were taken. After a
// refused entry the dialog stays open, and the next OK reads every control again.
void CDlgSetPixelInfo::accept() {
    display_.showMedian = median_->isChecked();
    display_.showDeviation = deviation_->isChecked();
    // Must be created before the two reads, since it is asked afterwards whether an entry was
    // refused.
    const NumberEntryCheck entries;
    DDX_DoubleFmt(true, maximum_, display_.overCount, kFormat, kChars);
    DDX_DoubleFmt(true, minimum_, display_.underCount, kFormat, kChars);
    if (entries.Refused()) return;
    CQorDialog::accept();
}

void CDlgSetPixelInfo::ChooseColour(bool above) {
    // A reference into display_, so the assignment below changes the setting itself.
    Colour& colour = above ? display_.overColour : display_.underColour;
    // An empty chooser counts as a cancelled one: colour and edits stay as they are.
    if (const std::optional<Colour> chosen = choose_ ? choose_(colour, this) : std::nullopt) {
        colour = *chosen;
        RefreshColours();
    }
}

void CDlgSetPixelInfo::RefreshColours() {
    maximum_->SetTextColor(display_.overColour, 1);
    minimum_->SetTextColor(display_.underColour, 1);
}

}  // namespace lumivex
