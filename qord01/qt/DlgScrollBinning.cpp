/*
 * Puts two small image dialogs, one that shifts the picture and one that bins it by an X and a Y
 * value, on top of model objects that hold the settings and do the pixel work. DoDataExchange is
 * the bridge in both: called with true it reads the controls into model_, with false it writes
 * model_ back to the controls. A spin step therefore runs read, change, write, so that text typed
 * just before the click is counted. Running, script replay and the script line use model_ rather
 * than the widgets, so the exchange has to come before them when the user has edited something.
 */
#include "qord01/qt/DlgScrollBinning.h"

#include "qord01/ResizeModel.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::ScrollModel;
using lumivex::dlg::SoftBinningModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// A spin button without a value of its own: each step is a delta, the
// upper arrow negative as the system's spin notification counts it.
lumivex::CQorSpinButton* MakeSpin(QWidget* parent, int id) {
    auto* spin = WithControlId(new lumivex::CQorSpinButton(parent), id);
    // Resting at 0 in a range of -1 to 1 leaves room for one step either way, so neither arrow is
    // ever disabled at a limit.
    spin->setRange(-1, 1);
    spin->setValue(0);
    spin->setButtonSymbols(QAbstractSpinBox::UpDownArrows);
    spin->setFixedWidth(18);
    return spin;
}

// The step of a spin's value change, the spin set back to rest.
int TakeDelta(QSpinBox* spin, int value) {
    // Going back to 0 is itself a value change; the blocker stops it from emitting valueChanged
    // again from inside the handler that is still running.
    const QSignalBlocker quiet(spin);
    spin->setValue(0);
    // The sign turns over here: Qt's upper arrow gives value 1, which becomes -1, and the lower
    // arrow gives -1, which becomes 1.
    return value > 0 ? -1 : 1;
}

}  // namespace

// --- CDlgScroll ---

CDlgScroll::CDlgScroll(QWidget* parent) : CQorImageDialog(8026, parent) {
    setWindowTitle(Q("スクロール"));
    applyMask_ = 0;  // the whole image moves: no blend with the source
    auto* layout = new QVBoxLayout(this);
    auto* group = WithControlId(new lumivex::CQorGroupBox(Q("方向(&D)："), this), 2103);
    auto* radios = new QHBoxLayout(group);
    direction_ = new QButtonGroup(this);
    const std::pair<int, const char*> buttons[] = {
        {kRadioUp, "上"}, {kRadioDown, "下"}, {kRadioRight, "右"}, {kRadioLeft, "左"}};
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(buttons[i].second), group), buttons[i].first);
        // The group id is the table index, not the control id, and it is what checkedId() later
        // puts into model_.direction: 0 up, 1 down, 2 right, 3 left. Reordering the table would
        // change what the numbers in the model mean.
        direction_->addButton(b, i);
        radios->addWidget(b);
    }
    layout->addWidget(group);
    auto* row = new QHBoxLayout;
    row->addWidget(new lumivex::CQorStatic(Q("移動量(&M)："), this));
    // The text limit is left to the first exchange, which sets it and
    // starts the box at "0": a box given the limit now keeps its empty text
    // for a shift of 0, as the exchange writes only a value that differs.
    shift_ = WithControlId(new lumivex::CQorEdit(this), kEditShift);
    row->addWidget(shift_);
    spin_ = MakeSpin(this, kSpinShift);
    row->addWidget(spin_);
    row->addWidget(new lumivex::CQorStatic(Q("ピクセル"), this));
    layout->addLayout(row);
    layout->addWidget(CreateButtonBox(true));
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v) OnDeltaposShift(TakeDelta(spin_, v));
    });
    // textEdited comes from typing only, not from setText, so writing the box from the model does
    // not come back here as an edit. idClicked below likewise ignores setChecked.
    connect(shift_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
    connect(direction_, &QButtonGroup::idClicked, this, [this](int) { (void)UpdateData(1); });
}

CDlgScroll::~CDlgScroll() = default;

void CDlgScroll::UpdateRegistry(int bSave, const char*) {
    // The caller's section name is ignored; the base class gets the model's own section, so its
    // settings stay with this dialog.
    CQorImageDialog::UpdateRegistry(bSave, ScrollModel::kSection);
    model_.UpdateRegistry(bSave);
}

bool CDlgScroll::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    (void)DoDataExchange(false);
    return focus;
}

bool CDlgScroll::DoDataExchange(bool save) {
    if (save) {
        // The exchange works on a copy so that a negative number never reaches the model: a result
        // of -5 is stored as 0, while 12 is stored as it is.
        int shift = model_.shift;
        lumivex::DDX_Int(true, shift_, shift, 0, 7);
        model_.shift = shift < 0 ? 0 : shift;
        // With no radio button checked this is -1.
        model_.direction = direction_->checkedId();
        return true;
    }
    lumivex::DDX_Int(false, shift_, model_.shift, 0, 7);
    // An id without a button, such as -1, gives null here, and the radio buttons are then left as
    // they are.
    if (auto* b = direction_->button(model_.direction)) b->setChecked(true);
    return true;
}

// Reads the typed shift first, lets the model apply the step, then shows the outcome. Without the
// first exchange the step would start from the model's older value and the last one would
// overwrite the text.
void CDlgScroll::OnDeltaposShift(int delta) {
    (void)DoDataExchange(true);
    model_.Spin(delta);
    (void)DoDataExchange(false);
}

void CDlgScroll::SetImageParameters(const lumivex::ImageParameters* params) {
    if (params) model_.SetImageParameters(*params);
}

int CDlgScroll::ImageProc(Context*, int final) { return model_.Run(GetImage().get(), GetUndoImage().get(), final); }

void CDlgScroll::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgScroll::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class sees the parameter string first and its result is dropped; what the replay
    // returns is the outcome.
    return ReplayImageProc(param);
}

void CDlgScroll::ScriptToCmd(std::string& script, std::string& display) { display = ScrollModel::ScriptToCmd(script); }

int CDlgScroll::SetCmd() {
    script_ = model_.ScriptLine();
    // The display text is built from script_, so the script line has to be stored first.
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// --- CDlgSoftBinning ---

CDlgSoftBinning::CDlgSoftBinning(QWidget* parent) : CQorImageDialog(8015, parent) {
    setWindowTitle(Q("ソフトビニング"));
    applyMask_ = 0;  // the whole image moves: no blend with the source
    auto* layout = new QVBoxLayout(this);
    auto* group = WithControlId(new lumivex::CQorGroupBox(Q("ビニング値(&B)："), this), 2098);
    auto* grid = new QGridLayout(group);
    x_ = WithControlId(new lumivex::CQorEdit(group), kEditX);
    y_ = WithControlId(new lumivex::CQorEdit(group), kEditY);
    spinX_ = MakeSpin(group, kSpinX);
    spinY_ = MakeSpin(group, kSpinY);
    grid->addWidget(new lumivex::CQorStatic(Q("X："), group), 0, 0);
    grid->addWidget(x_, 0, 1);
    grid->addWidget(spinX_, 0, 2);
    grid->addWidget(new lumivex::CQorStatic(Q("Y："), group), 1, 0);
    grid->addWidget(y_, 1, 1);
    grid->addWidget(spinY_, 1, 2);
    layout->addWidget(group);
    level_ = WithControlId(new lumivex::CQorCheckBox(Q("自動レベル調整(&L)"), this), kCheckLevel);
    layout->addWidget(level_);
    layout->addWidget(CreateButtonBox(true));
    connect(spinX_, &QSpinBox::valueChanged, this, [this](int v) {
        // TakeDelta puts the spin back to 0 before the step is applied, so the next click on the
        // same arrow counts as a change again.
        if (v) OnDeltapos(kSpinX, TakeDelta(spinX_, v));
    });
    connect(spinY_, &QSpinBox::valueChanged, this, [this](int v) {
        if (v) OnDeltapos(kSpinY, TakeDelta(spinY_, v));
    });
    connect(x_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
    connect(y_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
}

CDlgSoftBinning::~CDlgSoftBinning() = default;

void CDlgSoftBinning::UpdateRegistry(int bSave, const char*) {
    CQorImageDialog::UpdateRegistry(bSave, SoftBinningModel::kSection);
    model_.UpdateRegistry(bSave);
}

bool CDlgSoftBinning::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    (void)DoDataExchange(false);
    return focus;
}

bool CDlgSoftBinning::DoDataExchange(bool save) {
    if (save) {
        // Both numbers go straight into the model without the clamp the scroll dialog applies;
        // CheckValue leaves judging them to the model.
        lumivex::DDX_Int(true, x_, model_.x, 0, 2);
        lumivex::DDX_Int(true, y_, model_.y, 0, 2);
        model_.autoLevel = level_->isChecked() ? 1 : 0;
        return true;
    }
    lumivex::DDX_Int(false, x_, model_.x, 0, 2);
    lumivex::DDX_Int(false, y_, model_.y, 0, 2);
    level_->setChecked(model_.autoLevel != 0);
    return true;
}

void CDlgSoftBinning::OnDeltapos(int spin, int delta) {
    (void)DoDataExchange(true);
    // A reference into the model, so the assignment below changes the chosen field itself. Any id
    // other than kSpinX counts as Y.
    int& value = spin == kSpinX ? model_.x : model_.y;
    value = SoftBinningModel::Spin(value, delta);
    (void)DoDataExchange(false);
}

// The controls are read before the test, so it judges what is on screen. Values that change
// nothing leave through OnCancel, unless the dialog has parameters; then the normal OK path runs
// even for unchanged values.
void CDlgSoftBinning::OnOK() {
    (void)DoDataExchange(true);
    // Nothing to bin: the image stays as it is.
    if (model_.Unchanged() && !HasParameters()) {
        OnCancel();
        return;
    }
    CQorImageDialog::OnOK();
}

void CDlgSoftBinning::SetImageParameters(const lumivex::ImageParameters* params) {
    if (params) model_.SetImageParameters(*params);
}

// Reads the controls again before checking, so the verdict is about the current text even if no
// edit signal came first.
int CDlgSoftBinning::CheckValue() {
    (void)DoDataExchange(true);
    return model_.Check();
}

int CDlgSoftBinning::ImageProc(Context*, int final) {
    return model_.Run(GetImage().get(), GetUndoImage().get(), final);
}

void CDlgSoftBinning::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgSoftBinning::PreScriptProc() { return lumivex::dlg::AskGeometryReplay(*this, "ソフトビニング"); }

int CDlgSoftBinning::AfterScriptProc() {
    // The base class finishes first and only then is the document's size change announced; the
    // base result is returned whatever the notification does.
    const int ok = ImageDialogCore::AfterScriptProc();
    lumivex::dlg::NotifySizeChanged(GetDoc());
    return ok;
}

int CDlgSoftBinning::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

void CDlgSoftBinning::ScriptToCmd(std::string& script, std::string& display) {
    display = SoftBinningModel::ScriptToCmd(script);
}

int CDlgSoftBinning::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
