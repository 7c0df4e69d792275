/*
 * Lets the user set a blur radius, a threshold, a mask size and a channel, and previews the result
 * on the open image. The settings live in model_: a control handler writes there first, ShowValues
 * copies values back to the widgets where needed, and Changed requests a preview. ImageProc then
 * runs the model on the image, and the script methods convert between the model and a command
 * line. No preview starts until OnInitDialog has set opened_.
 */
#include "qord01/qt/DlgNebulaSmooth.h"

#include "ValueRows.h"

#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::NebulaSmoothModel;
namespace rows = lumivex::dlg::rows;

// Qt emits textEdited, clicked and idClicked for user actions but not for setText or setChecked,
// so ShowValues can refresh those widgets without running their handlers again. The widgets are
// built here and get their values in OnInitDialog.
CDlgNebulaSmooth::CDlgNebulaSmooth(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    paletteDisp_ = 1;
    setWindowTitle(rows::Q("ネビュラスムース"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const rows::Row r =
        rows::AddRow(this, grid, 0, "ぼかし半径(&R)：", "", kEditRadius, kSpinRadius, kSliderRadius, 1, 50);
    const rows::Row t =
        rows::AddRow(this, grid, 2, "しきい値(&T)：", "%", kEditThreshold, kSpinThreshold, kSliderThreshold, 0, 100);
    radius_ = r.edit, radiusSlider_ = r.slider, threshold_ = t.edit, thresholdSlider_ = t.slider;
    connect(r.edit, &QLineEdit::textEdited, this, [this] {
        model_.TypeRadius(rows::ReadReal(radius_));
        ShowValues();
        Changed();
    });
    connect(r.spin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        // The field's text goes into the model before the step, so the spin moves on from the
        // number on show. The threshold spin does the same.
        model_.Current().radius = rows::ReadReal(radius_);
        model_.SpinRadius(delta);
        ShowValues();
        Changed();
    });
    connect(t.edit, &QLineEdit::textEdited, this, [this] {
        model_.TypeThreshold(rows::ReadReal(threshold_));
        ShowValues();
        Changed();
    });
    connect(t.spin, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) {
        model_.Current().threshold = rows::ReadReal(threshold_);
        model_.SpinThreshold(delta);
        ShowValues();
        Changed();
    });
    connect(r.slider, &QSlider::valueChanged, this, [this](int pos) {
        model_.Slide(true, pos);
        ShowValues();
        Changed();
    });
    connect(t.slider, &QSlider::valueChanged, this, [this](int pos) {
        model_.Slide(false, pos);
        ShowValues();
        Changed();
    });
    layout->addLayout(grid);

    auto* maskBox = rows::Named(new lumivex::CQorGroupBox(rows::Q("マスク(&M)："), this), kGroupMask);
    auto* maskRow = new QHBoxLayout(maskBox);
    mask_ = new QButtonGroup(this);
    const char* names[] = {"なし", "小", "中", "大"};
    for (int i = 0; i < 4; ++i) {
        // The index i is the control id offset, the button id and the stored mask value, so a
        // click on 中 stores 2. The order of names and the ids after kRadioMaskNone must stay in
        // step.
        auto* b = rows::Named(new lumivex::CQorRadioButton(rows::Q(names[i]), maskBox), kRadioMaskNone + i);
        mask_->addButton(b, i);
        maskRow->addWidget(b);
    }
    connect(mask_, &QButtonGroup::idClicked, this, [this](int id) {
        model_.Current().mask = id;
        model_.values.UpdateParam(1);
        Changed();
    });
    layout->addWidget(maskBox);

    const rows::ChannelRadios c = rows::AddChannelRadios(this, kGroupChannel, kRadioRgb);
    channelBox_ = c.box, channel_ = c.group;
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) { ChangePlane(id); });
    layout->addWidget(channelBox_);
    showMask_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("マスク表示(&S)"), this), kCheckShowMask);
    connect(showMask_, &QCheckBox::clicked, this, [this](bool on) {
        model_.showMask = on ? 1 : 0;
        Changed();
    });
    layout->addWidget(showMask_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgNebulaSmooth::~CDlgNebulaSmooth() = default;

bool CDlgNebulaSmooth::Colour() const { return GetImage() && GetImage()->IsColor(); }

// Prefers the undo image when it has planes, so a new preview need not start from pixels that an
// earlier one changed. The pointer is borrowed and must not be deleted; it is null when there is
// neither an undo image with planes nor a current image.
CZylImage* CDlgNebulaSmooth::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgNebulaSmooth::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    model_.values.UpdateParam(0);
    channelBox_->setEnabled(Colour());
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(Colour());
    ShowValues();
    model_.values.UpdateParam(1);
    Preview().SetBand(10, 0);
    // Set last, because Changed and UpdateChannel test it and must do nothing while the widgets
    // are being filled.
    opened_ = true;
    return focus;
}

void CDlgNebulaSmooth::ShowValues() {
    const auto& v = model_.values.current;
    rows::ShowReal(radius_, v.radius);
    rows::ShowReal(threshold_, v.threshold);
    rows::Place(radiusSlider_, NebulaSmoothModel::RadiusPos(v.radius));
    rows::Place(thresholdSlider_, NebulaSmoothModel::ThresholdPos(v.threshold));
    // button() returns null for an id outside the group, so a mask value other than 0 to 3 leaves
    // the radios as they were.
    if (QAbstractButton* b = mask_->button(v.mask)) {
        const QSignalBlocker block(mask_);
        b->setChecked(true);
    }
    rows::ShowChannel({channelBox_, channel_}, model_.values.channel);
}

void CDlgNebulaSmooth::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

// Serves the dialog's own radios and so passes the channel on to the palette. UpdateChannel works
// the other way: it takes the channel from the palette and does not write it back. Both stop
// before any refresh or preview when the model returns false.
void CDlgNebulaSmooth::ChangePlane(int channel) {
    if (!model_.ChangePlane(channel)) return;
    ShowValues();
    Changed();
    SetDispChannelPalette(model_.values.channel, 0);
}

void CDlgNebulaSmooth::UpdateChannel() {
    if (!opened_) return;
    if (!model_.ChangePlane(std::clamp(GetDispChannelPalette(), 0, 3))) return;
    ShowValues();
    Changed();
}

void CDlgNebulaSmooth::UpdateRegistry(int bSave, const char* /*section*/) {
    // The section argument is ignored and the base class gets the model's own section, so the
    // caller cannot redirect the settings.
    CQorPreviewDialog::UpdateRegistry(bSave, NebulaSmoothModel::kSection);
    if (bSave) model_.values.UpdateParam(1);
    model_.UpdateRegistry(bSave);
}

int CDlgNebulaSmooth::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Used when calls_ is not set. It exists just for this call, so nothing may hold on to it
    // after the return.
    lumivex::dlg::NebulaSmoothCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CDlgNebulaSmooth::SetScriptParam(std::string& param) {
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

int CDlgNebulaSmooth::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgNebulaSmooth::ScriptToCmd(std::string& script, std::string& display) {
    display = NebulaSmoothModel::ScriptToCmd(script);
}

int CDlgNebulaSmooth::SetCmd() {
    script_ = model_.ScriptLine(Colour(), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
