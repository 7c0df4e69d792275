/*
 * Edits the settings of the automatic level adjustment and can run it on the image at once. Typed
 * numbers reach model_ as they are entered, and DoDataExchange moves the whole set between
 * controls and model_, while ShowFields redraws everything from model_. The handlers therefore
 * first read the controls, then change model_, then call ShowFields. With m_bChannelPalette set,
 * the run button is hidden and the dialog serves only to edit and save the settings.
 */
#include "qord01/qt/DlgAutoLevel.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::AutoLevelSettingsModel;
using Field = AutoLevelSettingsModel::Field;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgAutoLevel::CDlgAutoLevel(QWidget* parent) : CQorImageDialog(8013, parent) {
    setWindowTitle(Q("自動レベル調整設定"));
    auto* layout = new QVBoxLayout(this);

    auto* methodBox = WithControlId(new lumivex::CQorGroupBox(Q("方法(&M)："), this), 2123);
    auto* methodRow = new QVBoxLayout(methodBox);
    method_ = new QButtonGroup(this);
    // The position in this table becomes the button id and is the number that model_.Radio() and
    // SelectMethod work with. The control ids are not in sequence, so they are listed beside the
    // texts: button 1 has control id 2086. Reordering the rows would change which method a click
    // selects.
    const std::pair<int, const char*> methods[] = {{2097, "ヒストグラム"}, {2086, "標準偏差 (中央値)"}, {2087, "割合"}};
    for (int i = 0; i < 3; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(methods[i].second), methodBox), methods[i].first);
        method_->addButton(b, i);
        methodRow->addWidget(b);
    }
    layout->addWidget(methodBox);

    auto* values = new QGridLayout;
    shadowLabel_ = WithControlId(new lumivex::CQorStatic(QString(), this), kLabelShadow);
    highlightLabel_ = WithControlId(new lumivex::CQorStatic(QString(), this), kLabelHighlight);
    shadow_ = WithControlId(new lumivex::CQorEdit(this), kEditShadow);
    highlight_ = WithControlId(new lumivex::CQorEdit(this), kEditHighlight);
    shadowUnit_ = WithControlId(new lumivex::CQorStatic(QString(), this), kUnitShadow);
    highlightUnit_ = WithControlId(new lumivex::CQorStatic(QString(), this), kUnitHighlight);
    values->addWidget(shadowLabel_, 0, 0);
    values->addWidget(shadow_, 0, 1);
    values->addWidget(shadowUnit_, 0, 2);
    values->addWidget(highlightLabel_, 1, 0);
    values->addWidget(highlight_, 1, 1);
    values->addWidget(highlightUnit_, 1, 2);
    layout->addLayout(values);

    auto* colourBox = WithControlId(new lumivex::CQorGroupBox(Q("カラー画像(&C)："), this), 2096);
    auto* colourRow = new QVBoxLayout(colourBox);
    colour_ = new QButtonGroup(this);
    const std::pair<int, const char*> modes[] = {{1392, "RGB各プレーンで調整"}, {1393, "輝度で調整"}};
    for (int i = 0; i < 2; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(modes[i].second), colourBox), modes[i].first);
        colour_->addButton(b, i);
        colourRow->addWidget(b);
    }
    adjust_ = WithControlId(new lumivex::CQorCheckBox(Q("色調整(&L)"), colourBox), kCheckColourAdjust);
    colourRow->addWidget(adjust_);
    layout->addWidget(colourBox);

    auto* buttons = new QHBoxLayout;
    run_ = WithControlId(new lumivex::CQorButton(Q("自動レベル調整(&A)"), this), kRun);
    reset_ = WithControlId(new lumivex::CQorButton(Q("リセット(&R)"), this), kReset);
    buttons->addWidget(run_);
    buttons->addWidget(reset_);
    layout->addLayout(buttons);
    layout->addWidget(CreateButtonBox(true));

    connect(method_, &QButtonGroup::idClicked, this, [this](int id) { onMethod(id); });
    connect(run_, &QPushButton::clicked, this, [this] { onRun(); });
    connect(reset_, &QPushButton::clicked, this, [this] { onReset(); });
    // textEdited fires only for typing, not for setText, so the values ShowFields writes do not
    // come back here as edits.
    connect(shadow_, &QLineEdit::textEdited, this, [this] {
        double v = 0.0;
        lumivex::DDX_Double(true, shadow_, v, 1, 7);
        model_.OnEdited(Field::Shadow, v);
    });
    connect(highlight_, &QLineEdit::textEdited, this, [this] {
        double v = 0.0;
        lumivex::DDX_Double(true, highlight_, v, 1, 7);
        model_.OnEdited(Field::Highlight, v);
    });
}

CDlgAutoLevel::~CDlgAutoLevel() = default;

// Replaces model_ as a whole, so whatever it held is lost. Call it before the dialog is
// initialised: OnInitDialog tests the flag and loads the settings from the model that is in place
// by then.
void CDlgAutoLevel::SetUseChannelPalette(const std::string& section) {
    m_bChannelPalette = 1;
    model_ = AutoLevelSettingsModel(section);
}

void CDlgAutoLevel::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorDialog::UpdateRegistry(bSave, AutoLevelSettingsModel::kWindowSection);
}

bool CDlgAutoLevel::OnInitDialog() {
    // The plain dialog's initialisation: this dialog processes nothing at OK.
    const bool focus = CQorDialog::OnInitDialog();
    if (m_bChannelPalette) {
        run_->hide();
        run_->setFocusPolicy(Qt::NoFocus);
        setWindowTitle(QString::fromStdString(m_strTitle));
    }
    model_.Load();
    ShowFields();
    return focus;
}

// With save true the controls are read into model_, with false the two numbers are written to the
// edits. The colour controls are only read here, and ShowFields sets them. The method button is
// not read either, since onMethod passes it on when it is clicked.
bool CDlgAutoLevel::DoDataExchange(bool save) {
    double s = model_.Shadow(), h = model_.Highlight();
    lumivex::DDX_Double(save, shadow_, s, 1, 7);
    lumivex::DDX_Double(save, highlight_, h, 1, 7);
    if (save) {
        model_.OnEdited(Field::Shadow, s);
        model_.OnEdited(Field::Highlight, h);
        model_.SetColourMode(colour_->checkedId());
        model_.SetColourAdjust(adjust_->isChecked());
    }
    return true;
}

void CDlgAutoLevel::ShowFields() {
    const auto labels = AutoLevelSettingsModel::LabelsOf(model_.Radio());
    shadowLabel_->setText(Q(labels.shadow));
    highlightLabel_->setText(Q(labels.highlight));
    shadowUnit_->setText(Q(labels.unit));
    highlightUnit_->setText(Q(labels.unit));
    adjust_->setEnabled(labels.colourAdjustEnabled);
    adjust_->setChecked(model_.ColourAdjust());
    // button() returns null for an id outside the group, and the check mark then stays where it
    // was. setChecked does not emit idClicked, so this does not lead back into onMethod.
    if (QAbstractButton* b = method_->button(model_.Radio())) b->setChecked(true);
    if (QAbstractButton* b = colour_->button(model_.ColourMode())) b->setChecked(true);
    // Empty edits read as 0: write the values whatever the edits hold.
    shadow_->clear();
    highlight_->clear();
    (void)DoDataExchange(false);
    if (shadow_->text().isEmpty()) shadow_->setText(QStringLiteral("0"));
    if (highlight_->text().isEmpty()) highlight_->setText(QStringLiteral("0"));
}

// The fields are read while model_ still has the old method, so the typed numbers are stored
// before the switch. ShowFields then brings up the labels, units and values of the new one.
void CDlgAutoLevel::onMethod(int radio) {
    (void)DoDataExchange(true);
    model_.SelectMethod(radio);
    ShowFields();
}

// Reads the fields first, so that the step starts from the number on screen.
void CDlgAutoLevel::onSpin(Field field, int delta) {
    (void)DoDataExchange(true);
    model_.OnSpin(field, delta);
    ShowFields();
}

void CDlgAutoLevel::onReset() {
    (void)model_.Reset();
    ShowFields();
}

void CDlgAutoLevel::onRun() {
    // The button is hidden in this mode, and the test also stops a call that comes by another way.
    if (m_bChannelPalette) return;
    (void)DoDataExchange(true);
    if (const std::string refusal = model_.RunRefusal(); !refusal.empty()) {
        (void)lumivex::ShowMessage(refusal, lumivex::MB_ICONINFORMATION);
        return;
    }
    // Reached only when model_ has no objection. Do is handed the image and two nulls, nothing
    // from this dialog, so the settings are saved before it is called.
    m_bRan = 1;
    (void)model_.Save();
    if (GetImage()) CPrcAutoLevel::Do(GetImage().get(), nullptr, nullptr);
    if (GetDoc()) GetDoc()->UpdateAllViews();
}

void CDlgAutoLevel::OnOK() {
    {
        // entries has to exist before the exchange, as it reports on the numbers read while it is
        // alive. If one was refused, the dialog stays open and nothing is saved. The block ends
        // its life before the message below can appear.
        const lumivex::NumberEntryCheck entries;
        (void)DoDataExchange(true);
        if (entries.Refused()) return;
    }
    if (const std::string refusal = model_.OkRefusal(); !refusal.empty()) {
        (void)lumivex::ShowMessage(refusal, lumivex::MB_ICONINFORMATION);
        return;
    }
    (void)model_.Save();
    EndDialog(kIdOk);
}
