/*
 * Lets the user pick a number and one of four arithmetic operations and has a CalculateModel carry
 * them out on the image. DoDataExchange moves the control contents into the model and back, and
 * the operator handler writes its choice there directly. Processing, value check and script text
 * are then all served from that model, not from the widgets, so a control has to be exchanged
 * before its content has any effect.
 */
#include "qord01/qt/DlgCalculate.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

using lumivex::dlg::CalculateModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgCalculate::CDlgCalculate(QWidget* parent) : CQorImageDialog(8006, parent) {
    setWindowTitle(Q("演算"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    value_ = WithControlId(new lumivex::CQorEdit(this), kEditValue);
    value_->setMaxLength(7);
    operator_ = WithControlId(new lumivex::CQorComboBox(this), kComboOperator);
    // Strings 8106 to 8109, with the operator as item data.
    const char* const names[] = {"加算", "減算", "乗算", "除算"};
    // The item data equals the row, so choosing the third entry stores 2 in both index and op.
    for (int i = 0; i < 4; ++i) operator_->addItem(Q(names[i]), i);
    grid->addWidget(new lumivex::CQorStatic(Q("値(&V)："), this), 0, 0);
    grid->addWidget(value_, 0, 1);
    grid->addWidget(new lumivex::CQorStatic(Q("方法(&M)："), this), 1, 0);
    grid->addWidget(operator_, 1, 1);
    layout->addLayout(grid);
    cut_ = WithControlId(new lumivex::CQorCheckBox(Q("0以下を切り捨てる(&T)"), this), kCheckCut);
    layout->addWidget(cut_);
    layout->addWidget(CreateButtonBox(true));

    connect(operator_, &QComboBox::currentIndexChanged, this, [this](int) { OnSelchangeOperator(); });
    // Typing sends textEdited but setText does not, so text set by code does not start a save from
    // here.
    connect(value_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
}

CDlgCalculate::~CDlgCalculate() = default;

void CDlgCalculate::UpdateRegistry(int bSave, const char* /*section*/) {
    // The section handed in by the caller is ignored; the base class gets the model's own section.
    CQorImageDialog::UpdateRegistry(bSave, CalculateModel::kSection);
    model_.UpdateRegistry(bSave);
}

bool CDlgCalculate::OnInitDialog() {
    // Reads the settings, fills the controls and takes the history's
    // parameters; the controls then show those.
    const bool focus = CQorImageDialog::OnInitDialog();
    (void)DoDataExchange(false);
    // The exchange blocks the operator's signal, so its handler has not run and the check box
    // state must be set here.
    UpdateStatus();
    return focus;
}

bool CDlgCalculate::DoDataExchange(bool save) {
    if (save) {
        double v = model_.value;
        // Both directions have to pass the same limits, 1 and 7, so that text written by one is
        // read alike by the other.
        lumivex::DDX_Double(true, value_, v, 1, 7);
        model_.value = v;
        model_.index = operator_->currentIndex();
        model_.op = operator_->currentData().toInt();
        model_.cutZero = cut_->isChecked() ? 1 : 0;
        return true;
    }
    lumivex::DDX_Double(false, value_, model_.value, 1, 7);
    {
        // Without the blocker, setCurrentIndex would run OnSelchangeOperator and write index and
        // op into the model in the middle of filling the controls.
        const QSignalBlocker quiet(operator_);
        // An index outside 0 to 3 selects the first entry; a stored 7, for example, shows row 0.
        operator_->setCurrentIndex(model_.index >= 0 && model_.index < 4 ? model_.index : 0);
    }
    cut_->setChecked(model_.cutZero != 0);
    return true;
}

void CDlgCalculate::OnSelchangeOperator() {
    model_.index = operator_->currentIndex();
    model_.op = operator_->currentData().toInt();
    UpdateStatus();
}

void CDlgCalculate::UpdateStatus() { cut_->setEnabled(model_.CutEnabled()); }

void CDlgCalculate::SetImageParameters(const lumivex::ImageParameters* params) {
    // A null pointer leaves the model's present settings in place.
    if (params) model_.SetImageParameters(*params);
}

int CDlgCalculate::CheckValue() { return model_.Check(); }

int CDlgCalculate::ImageProc(Context* context, int final) {
    return model_.Run(GetImage().get(), GetUndoImage().get(), context, final);
}

void CDlgCalculate::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgCalculate::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

void CDlgCalculate::ScriptToCmd(std::string& script, std::string& display) {
    display = CalculateModel::ScriptToCmd(script);
}

int CDlgCalculate::SetCmd() {
    // The display text is derived from script_, so the script line must be stored first.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
