/*
 * Rotates a whole image by a typed angle, with a direction, an interpolation method and a choice
 * to keep the image size. The controls mirror model_ through DoDataExchange, and changes to the
 * angle or the method are read back at once. ImageProc passes the image and its undo copy to
 * model_.Run. For recorded operations, SetCmd turns the model into a script line, and ScriptProc
 * replays one through ReplayImageProc.
 */
#include "qord01/qt/DlgRotate.h"

#include "qord01/ResizeModel.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/ZylCtrlInfo.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"

#include <QButtonGroup>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::RotateModel;

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgRotate::CDlgRotate(QWidget* parent) : CQorImageDialog(8010, parent) {
    setWindowTitle(Q("回転"));
    applyMask_ = 0;  // the whole image turns: no blend with the source
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new lumivex::CQorStatic(Q("回転角(&R)："), this));
    angle_ = WithControlId(new lumivex::CQorEdit(this), kEditAngle);
    angle_->setMaxLength(7);
    row->addWidget(angle_);
    spin_ = WithControlId(new lumivex::CQorSpinButton(this), kSpinAngle);
    // The spin box holds no angle: it rests at 0 between -1 and 1, so that one step either way is
    // possible and tells the direction.
    spin_->setRange(-1, 1);
    spin_->setValue(0);
    spin_->setFixedWidth(18);
    row->addWidget(spin_);
    row->addWidget(new lumivex::CQorStatic(Q("度"), this));
    layout->addLayout(row);
    auto* group = WithControlId(new lumivex::CQorGroupBox(Q("方向(&D)："), this), 2130);
    auto* radios = new QHBoxLayout(group);
    direction_ = new QButtonGroup(this);
    auto* cw = WithControlId(new lumivex::CQorRadioButton(Q("時計回り"), group), kRadioClockwise);
    auto* ccw = WithControlId(new lumivex::CQorRadioButton(Q("反時計回り"), group), kRadioCounter);
    direction_->addButton(cw, 0);
    direction_->addButton(ccw, 1);
    radios->addWidget(cw);
    radios->addWidget(ccw);
    layout->addWidget(group);
    auto* interpRow = new QHBoxLayout;
    interpRow->addWidget(new lumivex::CQorStatic(Q("ピクセル補間(&I)："), this));
    interp_ = WithControlId(new lumivex::CQorComboBox(this), kComboInterp);
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        interp_->addItem(QString::fromStdString(CInterp::GetString(static_cast<CInterp::Method>(m))));
    interpRow->addWidget(interp_);
    layout->addLayout(interpRow);
    keep_ = WithControlId(new lumivex::CQorCheckBox(Q("画像サイズを変更しない(&S)"), this), kCheckKeepSize);
    layout->addWidget(keep_);
    layout->addWidget(CreateButtonBox(true));
    connect(spin_, &QSpinBox::valueChanged, this, [this](int v) {
        if (!v) return;
        {
            // Back to 0 so that the next click counts again; unblocked, the reset would emit
            // valueChanged once more. The sign is then turned round: a step up, v = 1, reaches
            // OnDeltaposAngle as -1.
            const QSignalBlocker quiet(spin_);
            spin_->setValue(0);
        }
        OnDeltaposAngle(v > 0 ? -1 : 1);
    });
    connect(angle_, &QLineEdit::textEdited, this, [this] { (void)UpdateData(1); });
    // Connected after the list is filled, as the first item added changes the index and would
    // trigger an early read of the controls.
    connect(interp_, &QComboBox::currentIndexChanged, this, [this](int) { (void)UpdateData(1); });
}

CDlgRotate::~CDlgRotate() = default;

void CDlgRotate::UpdateRegistry(int bSave, const char*) {
    CQorImageDialog::UpdateRegistry(bSave, RotateModel::kSection);
    model_.UpdateRegistry(bSave);
}

bool CDlgRotate::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    (void)DoDataExchange(false);
    return focus;
}

bool CDlgRotate::DoDataExchange(bool save) {
    if (save) {
        lumivex::DDX_DoubleFmt(true, angle_, model_.angle, "%.3f", 7);
        // With no button checked, checkedId is -1 and the direction becomes 0, clockwise.
        model_.direction = direction_->checkedId() == 1 ? 1 : 0;
        model_.keepSize = keep_->isChecked() ? 1 : 0;
        model_.method = interp_->currentIndex();
        return true;
    }
    lumivex::DDX_DoubleFmt(false, angle_, model_.angle, "%.3f", 7);
    if (auto* b = direction_->button(model_.direction == 1 ? 1 : 0)) b->setChecked(true);
    keep_->setChecked(model_.keepSize != 0);
    {
        // Unblocked, the index change would call UpdateData(1) in the middle of this exchange. A
        // method outside 0 to 4 is shown as the fallback, while the model keeps its value until
        // the next read.
        const QSignalBlocker quiet(interp_);
        interp_->setCurrentIndex(model_.method >= 0 && model_.method <= 4 ? model_.method
                                                                          : RotateModel::kFallbackMethod);
    }
    return true;
}

// Reads the controls first, so the step starts from the angle as typed.
void CDlgRotate::OnDeltaposAngle(int delta) {
    (void)DoDataExchange(true);
    model_.Spin(delta);
    (void)DoDataExchange(false);
}

// A null pointer leaves the model's settings as they are.
void CDlgRotate::SetImageParameters(const lumivex::ImageParameters* params) {
    if (params) model_.SetImageParameters(*params);
}

int CDlgRotate::ImageProc(Context*, int final) { return model_.Run(GetImage().get(), GetUndoImage().get(), final); }

void CDlgRotate::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgRotate::PreScriptProc() { return lumivex::dlg::AskGeometryReplay(*this, "画像回転"); }

// The base gets the parameters first, but its result is ignored and the replay's is returned.
int CDlgRotate::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

void CDlgRotate::ScriptToCmd(std::string& script, std::string& display) { display = RotateModel::ScriptToCmd(script); }

int CDlgRotate::SetCmd() {
    // script_ has to be ready before ScriptToCmd, which derives the display text from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
