/*
 * Builds the two alignment settings dialogs and installs the hooks that open them. Each dialog
 * edits the data of its own model, and a hook assigns that data back to its caller only when the
 * dialog was accepted, so cancelling changes nothing there. In the larger dialog a spin step or a
 * typed change makes a full round: the controls are read into the model, the model reacts, and the
 * controls are written again from the result. The model also decides which controls are enabled.
 * The star dialog has a single combo box and reads it only at OK.
 */
#include "qordcm/qt/DlgAlignSetting.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QVBoxLayout>

namespace lumivex {

namespace {

constexpr int kPixelsLimit = 7;  // characters of the two pixel fields

// Returns the pointer it was given, in its own type, so a control can be created, numbered and
// stored in one expression. ApplyEnabling later picks the controls by these ids.
template <typename W>
W* Tag(W* widget, int id) {
    widget->setProperty(kControlIdProperty, id);
    return widget;
}

// Appends without clearing, so callers first check that the list is empty. The order of the items
// matters: sizeIndex is exchanged as a position in this list.
void FillSizeLimits(CQorComboBox* combo) {
    for (const char* item : kSizeLimitItems) combo->addItem(QString::fromUtf8(item));
}

// A spin button without a value of its own: each step is a delta, the
// upper arrow negative as the system's spin notification counts it.
CQorSpinButton* MakeSpin(QWidget* parent, int id) {
    auto* spin = Tag(new CQorSpinButton(parent), id);
    // The spin rests at 0 between the two ends, so one step always has room to move and gives 1 or
    // -1. OnSpin puts it back to 0 afterwards.
    spin->setRange(-1, 1);
    spin->setValue(0);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setFixedWidth(18);
    return spin;
}

}  // namespace

// --- CDlgAlignSetting ---

CDlgAlignSetting::CDlgAlignSetting(const AlignSettingDialogData& data, QWidget* parent)
    : CQorDialog(kAlignSettingTemplate, parent), model_(data) {
    setWindowTitle(QString::fromUtf8(kAlignSettingTitle));
    // The spin's valueChanged signal carries no modifiers, so the Shift state is asked for at the
    // moment of the step. OnSpin also copes with an empty function, which counts as Shift not
    // held.
    shift_ = [] { return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier); };
    auto* layout = new QVBoxLayout(this);

    auto* refGroup = Tag(new CQorGroupBox(QString::fromUtf8("基準点(&R)："), this), IDC_REF_GROUP);
    auto* refLayout = new QGridLayout(refGroup);
    refPos_ = Tag(new CQorCheckBox(QString::fromUtf8("アクティブ画像から指定"), refGroup), IDC_REF_POS);
    refLayout->addWidget(refPos_, 0, 0, 1, 4);
    refLayout->addWidget(Tag(new CQorStatic(QString::fromUtf8("探索範囲："), refGroup), IDC_REF_RANGE_LABEL), 1, 0);
    range_ = Tag(new CQorEdit(refGroup), IDC_REF_RANGE);
    refLayout->addWidget(range_, 1, 1);
    rangeSpin_ = MakeSpin(refGroup, IDC_REF_RANGE_SPIN);
    refLayout->addWidget(rangeSpin_, 1, 2);
    refLayout->addWidget(Tag(new CQorStatic(QString::fromUtf8("ピクセル"), refGroup), IDC_REF_RANGE_UNIT), 1, 3);
    layout->addWidget(refGroup);

    auto* autoGroup = Tag(new CQorGroupBox(QString::fromUtf8("自動(&A)："), this), IDC_AUTO_GROUP);
    auto* autoLayout = new QGridLayout(autoGroup);
    autoLayout->addWidget(Tag(new CQorStatic(QString::fromUtf8("計算サイズの上限："), autoGroup), IDC_AUTO_LIMIT_LABEL),
                          0, 0);
    limit_ = Tag(new CQorComboBox(autoGroup), IDC_AUTO_LIMIT);
    autoLayout->addWidget(limit_, 0, 1);
    rotate_ = Tag(new CQorCheckBox(QString::fromUtf8("回転を計算"), autoGroup), IDC_AUTO_ROTATE);
    autoLayout->addWidget(rotate_, 1, 0, 1, 2);
    layout->addWidget(autoGroup);
    // Outside the automatic group: the sky choice stays usable when the
    // group is disabled.
    sky_ = Tag(new CQorCheckBox(QString::fromUtf8("スカイを減算"), this), IDC_SKY_SUBTRACT);
    layout->addWidget(sky_);

    auto* matchGroup = Tag(new CQorGroupBox(QString::fromUtf8("画像マッチング(&M)："), this), IDC_MATCHING_GROUP);
    auto* matchLayout = new QGridLayout(matchGroup);
    matchLayout->addWidget(Tag(new CQorStatic(QString::fromUtf8("ずれの最大："), matchGroup), IDC_MATCHING_GAP_LABEL),
                           0, 0);
    gap_ = Tag(new CQorEdit(matchGroup), IDC_MATCHING_GAP);
    matchLayout->addWidget(gap_, 0, 1);
    gapSpin_ = MakeSpin(matchGroup, IDC_MATCHING_GAP_SPIN);
    matchLayout->addWidget(gapSpin_, 0, 2);
    matchLayout->addWidget(Tag(new CQorStatic(QString::fromUtf8("ピクセル"), matchGroup), IDC_MATCHING_GAP_UNIT), 0, 3);
    subpixel_ = Tag(new CQorCheckBox(QString::fromUtf8("サブピクセル移動で計算"), matchGroup), IDC_MATCHING_SUBPIXEL);
    matchLayout->addWidget(subpixel_, 1, 0, 1, 4);
    layout->addWidget(matchGroup);
    layout->addWidget(CreateButtonBox(true));

    // The clicked signal comes from the user and not from setChecked(), so writing the boxes in
    // DoDataExchange(false) does not start these handlers. The controls are read first because the
    // enabling depends on the new state of the box.
    connect(refPos_, &QCheckBox::clicked, this, [this] {
        DoDataExchange(true);
        ApplyEnabling();
    });
    connect(sky_, &QCheckBox::clicked, this, [this] {
        DoDataExchange(true);
        model_.SkyClicked();
    });
    // Unlike clicked, valueChanged is also emitted when the program sets a value, which is why
    // OnSpin blocks the signals during its reset.
    connect(rangeSpin_, &QSpinBox::valueChanged, this, [this](int v) { OnSpin(IDC_REF_RANGE_SPIN, v); });
    connect(gapSpin_, &QSpinBox::valueChanged, this, [this](int v) { OnSpin(IDC_MATCHING_GAP_SPIN, v); });
    connect(range_, &QLineEdit::textEdited, this, [this] { OnEditChange(IDC_REF_RANGE); });
    connect(gap_, &QLineEdit::textEdited, this, [this] { OnEditChange(IDC_MATCHING_GAP); });
}

CDlgAlignSetting::~CDlgAlignSetting() = default;

// The section passed in is ignored; this dialog stores its state under a fixed key.
void CDlgAlignSetting::UpdateRegistry(int bSave, const char*) {
    CQorDialog::UpdateRegistry(bSave, "Dialog\\AlignSetting");
}

// The order matters: the list must have its items before DoDataExchange(false) can select one, and
// the model must be initialised before the enabling and the exchange read it.
bool CDlgAlignSetting::OnInitDialog() {
    CQorDialog::OnInitDialog();
    AttachControls();
    if (limit_->count() == 0) FillSizeLimits(limit_);
    model_.Init();
    ApplyEnabling();
    DoDataExchange(false);
    return true;
}

// Moves the values between the controls and the model's data: from the controls with save true, to
// them with save false. The exchanging_ flag is up for the whole run, so that OnEditChange ignores
// a field written from here.
void CDlgAlignSetting::DoDataExchange(bool save) {
    exchanging_ = true;
    AlignSettingDialogData& d = model_.Data();
    const auto check = [save](QCheckBox* box, int& value) {
        if (save)
            value = box->isChecked() ? 1 : 0;
        else
            box->setChecked(value != 0);
    };
    check(refPos_, d.refPos);
    DDX_Int(save, range_, d.searchRange, 0, kPixelsLimit);
    // The position is carried over unchanged, so -1, a combo box without a selection, survives in
    // both directions.
    if (save)
        d.sizeIndex = limit_->currentIndex();
    else
        limit_->setCurrentIndex(d.sizeIndex);
    DDX_Int(save, gap_, d.maxGap, 0, kPixelsLimit);
    check(subpixel_, d.subpixel);
    check(rotate_, d.calcRotate);
    check(sky_, d.skySubtract);
    exchanging_ = false;
}

void CDlgAlignSetting::ApplyEnabling() {
    // The search is recursive and so reaches the controls inside the group boxes too. The range
    // test leaves other widgets alone; a new control has to get an id within it to follow the
    // model.
    for (QWidget* w : findChildren<QWidget*>()) {
        const int id = ControlIdOf(w);
        if (id >= IDC_REF_GROUP && id <= IDC_SKY_SUBTRACT) w->setEnabled(model_.IsEnabled(id));
    }
}

// Turns one step of a spin into a change by the model. For the upper arrow the value goes from 0
// to 1, the spin is set back to 0 and the model receives -1; the lower arrow gives 1. The field is
// read before the step, so a number just typed is the starting point.
void CDlgAlignSetting::OnSpin(int spin, int value) {
    if (value == 0) return;
    auto* box = spin == IDC_REF_RANGE_SPIN ? rangeSpin_ : gapSpin_;
    // Without the return to 0 the spin would stay at its end, and a second click on the same arrow
    // would change nothing and emit no signal.
    box->blockSignals(true);
    box->setValue(0);
    box->blockSignals(false);
    DoDataExchange(true);
    model_.Spin(spin, value > 0 ? -1 : 1, shift_ && shift_());
    DoDataExchange(false);
}

// Runs for each edit by the user. The model gets the typed value first and may adjust other data,
// which the second exchange then shows.
void CDlgAlignSetting::OnEditChange(int edit) {
    if (exchanging_) return;
    DoDataExchange(true);
    model_.EditChanged(edit);
    DoDataExchange(false);
}

void CDlgAlignSetting::accept() {
    {
        // The check lives just around the exchange whose entries it judges and is gone before the
        // model's Ok() runs. A refused entry returns before the base accept(), so the dialog stays
        // open for a correction.
        const NumberEntryCheck entries;
        DoDataExchange(true);
        if (entries.Refused()) return;
    }
    // This has to come before the dialog closes, because the hook reads the model's data as soon
    // as exec() returns.
    model_.Ok();
    CQorDialog::accept();
}

// --- CDlgStarAlignSetting ---

CDlgStarAlignSetting::CDlgStarAlignSetting(const StarAlignDialogData& data, QWidget* parent)
    : CQorDialog(kStarAlignSettingTemplate, parent), model_(data) {
    setWindowTitle(QString::fromUtf8(kStarAlignSettingTitle));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(Tag(new CQorStatic(QString::fromUtf8("計算サイズの上限(&S)："), this), IDC_STAR_LIMIT_LABEL));
    limit_ = Tag(new CQorComboBox(this), IDC_STAR_LIMIT);
    row->addWidget(limit_);
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
}

CDlgStarAlignSetting::~CDlgStarAlignSetting() = default;

bool CDlgStarAlignSetting::OnInitDialog() {
    CQorDialog::OnInitDialog();
    AttachControls();
    if (limit_->count() == 0) FillSizeLimits(limit_);
    model_.Init();
    limit_->setCurrentIndex(model_.Data().sizeIndex);
    return true;
}

// The choice reaches the model only here, so no handler is needed while the dialog is open.
void CDlgStarAlignSetting::accept() {
    model_.Data().sizeIndex = limit_->currentIndex();
    CQorDialog::accept();
}

void InstallAlignSettingDialogs() {
    SetStarAlignDialogHook([](StarAlignDialogData& data) -> std::int64_t {
        CDlgStarAlignSetting dialog(data, QApplication::activeWindow());
        const int result = dialog.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        // The result of exec() is translated to IDOK or IDCANCEL for the caller, and the data is
        // assigned for IDOK alone.
        if (result == CQorDialog::IDOK) data = dialog.Data();
        return result;
    });
    SetAlignSettingDialogHook([](AlignSettingDialogData& data) -> std::int64_t {
        CDlgAlignSetting dialog(data, QApplication::activeWindow());
        const int result = dialog.exec() == QDialog::Accepted ? CQorDialog::IDOK : CQorDialog::IDCANCEL;
        if (result == CQorDialog::IDOK) data = dialog.Data();
        return result;
    });
}

}  // namespace lumivex

namespace {

// Every program with this library's dialogs opens them from the aligner and
// the settings without a start-up step of its own.
const bool kInstalled = [] {
    // This runs during static initialisation, so it may do no more than store the hooks.
    // QApplication and the widgets are first touched when a hook is called.
    lumivex::InstallAlignSettingDialogs();
    return true;
}();

}  // namespace
