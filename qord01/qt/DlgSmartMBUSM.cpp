/*
 * Runs a sharpening dialog whose settings are kept per display channel, with a protection range
 * that has a minimum and a maximum threshold. A text, spin or slider event changes the model's
 * current values, and an Update function then realigns the sliders, rewrites the fields and, if
 * asked, starts a preview. The filling_ flag marks writes made by the dialog itself, so that the
 * control handlers ignore them. Nothing previews until OnInitDialog has set opened_. Previews and
 * the final run go through ImageProc, while SetCmd and SetScriptParam turn the settings into a
 * script line and back.
 */
#include "qord01/qt/DlgSmartMBUSM.h"

#include "qord01/ScriptText.h"

#include "qorcst/CustomControls.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::ProtectionSetModel;
using lumivex::dlg::SmartMbusmModel;

namespace {

// One limit for both the length of the edit fields and the DDX conversions, so a number written by
// Show can also be typed by hand.
constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The value starts at 0.0, so a conversion that leaves it untouched makes the field count as 0.
double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 0, kEditChars);
    return v;
}

// Writes a number without disturbing typing in progress. With "12." in the field and v at 12, Read
// gives 12 and the text stays; if the model has changed the value, the texts differ and the field
// is rewritten. An empty field is always filled, even when v is 0.
void Show(QLineEdit* e, double v) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e) == v) return;
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, 0, kEditChars);
}

}  // namespace

CDlgSmartMBUSM::CDlgSmartMBUSM(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("スマートマルチバンド・シャープ"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    auto edit = [&](int id) {
        auto* e = WithControlId(new lumivex::CQorEdit(this), id);
        e->setObjectName(QString::number(id));
        e->setMaxLength(kEditChars);
        return e;
    };
    // Builds a spin control whose steps reach onSpin only while the dialog is not filling its own
    // controls. The lambda takes onSpin by value, because the connection outlives this constructor
    // call.
    auto spin = [&](int id, auto onSpin) {
        auto* s = WithControlId(new lumivex::CDeltaSpin(this), id);
        s->setObjectName(QString::number(id));
        connect(s, &lumivex::CDeltaSpin::deltaPos, this, [this, onSpin](int delta, bool) {
            if (!filling_) onSpin(delta);
        });
        return s;
    };
    // QLineEdit emits textEdited for user input and not for setText, so the rewriting done by Show
    // does not come back through these handlers.
    auto onText = [&](QLineEdit* e, auto handler) {
        connect(e, &QLineEdit::textEdited, this, [this, handler] {
            if (!filling_) handler();
        });
    };

    radius_ = edit(kEditRadius);
    weight_ = edit(kEditWeight);
    detail_ = edit(kEditDetail);
    radiusSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderRadius);
    radiusSlider_->setObjectName("1598");
    // Raising the lower bound to 1 moves a new slider from 0 and emits valueChanged. The handler
    // is connected further down, so this does not reach the model.
    radiusSlider_->setRange(1, 500);
    radiusSlider_->setTickInterval(100);
    radiusSlider_->setTickPosition(QSlider::TicksBelow);
    weightSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderWeight);
    weightSlider_->setObjectName("1595");
    weightSlider_->setRange(0, 500);
    detailSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderDetail);
    detailSlider_->setObjectName("1608");
    detailSlider_->setRange(0, 400);
    top->addWidget(new lumivex::CQorStatic(Q("半径(&R)："), this), 1, 0);
    top->addWidget(radius_, 1, 1);
    top->addWidget(spin(kSpinRadius,
                        [this](int d) {
                            // The fields are read first, so that the step starts from what they
                            // show now; the model then steps the value and UpdateSize carries the
                            // result back to slider and text.
                            ReadControls();
                            model_.SpinRadius(d);
                            UpdateSize(true);
                        }),
                   1, 2);
    top->addWidget(radiusSlider_, 1, 3);
    top->addWidget(new lumivex::CQorStatic(Q("強さ(&W)："), this), 2, 0);
    top->addWidget(weight_, 2, 1);
    top->addWidget(spin(kSpinWeight,
                        [this](int d) {
                            ReadControls();
                            model_.SpinWeight(d);
                            UpdateWeight(true);
                        }),
                   2, 2);
    top->addWidget(weightSlider_, 2, 3);
    top->addWidget(new lumivex::CQorStatic(Q("細部強調(&D)："), this), 3, 0);
    top->addWidget(detail_, 3, 1);
    top->addWidget(spin(kSpinDetail,
                        [this](int d) {
                            ReadControls();
                            model_.SpinDetail(d);
                            UpdateDetail(true);
                        }),
                   3, 2);
    top->addWidget(detailSlider_, 3, 3);
    // ReadControls puts the raw number into the current record, and TypeDetail is then given that
    // same number to process as typed input. The radius and weight fields follow the same pattern.
    onText(detail_, [this] {
        ReadControls();
        model_.TypeDetail(model_.Current().detail);
        UpdateDetail(true);
    });
    // The position alone determines the new value, so the text fields are not read here. The guard
    // matters because QSlider emits valueChanged for setValue too, which UpdateDetail uses.
    connect(detailSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.SlideDetail(pos);
        UpdateDetail(true);
    });
    onText(radius_, [this] {
        ReadControls();
        model_.TypeRadius(model_.Current().radius);
        UpdateSize(true);
    });
    onText(weight_, [this] {
        ReadControls();
        model_.TypeWeight(model_.Current().weight);
        UpdateWeight(true);
    });
    connect(radiusSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.SlideRadius(pos);
        UpdateSize(true);
    });
    connect(weightSlider_, &QSlider::valueChanged, this, [this](int pos) {
        if (filling_) return;
        model_.SlideWeight(pos);
        UpdateWeight(true);
    });
    layout->addLayout(top);

    {
        // In the order of the identifier table.
        const lumivex::dlg::ProtectionIds ids{kGroupThreshold, kMinMaxSlider, kCheckMin,    kEditMin,
                                              kSpinMin,        kEditMinBuf,   kSpinMinBuf,  kCheckMax,
                                              kEditMax,        kSpinMax,      kEditMaxBuf,  kSpinMaxBuf,
                                              kCheckBrighter,  kEditBrighter, kSpinBrighter};
        // The dialog passes itself twice: as the parent widget and as the ProtectionHost interface
        // the panel works against.
        protection_ = std::make_unique<lumivex::dlg::ProtectionPanel>(
            this, static_cast<lumivex::dlg::ProtectionHost&>(*this), ids);
        layout->addWidget(protection_->Box());
    }

    auto* bottom = new QHBoxLayout;
    channelBox_ = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    // The group id of a button is its channel number: 0 for RGB, 1 for R, 2 for G, 3 for B. The
    // control identifiers must therefore stay consecutive from kRadioRgb, and the order of names
    // must match.
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(names[i]), channelBox_), kRadioRgb + i);
        b->setObjectName(QString::number(kRadioRgb + i));
        b->setMinimumWidth(b->sizeHint().width());
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!filling_) OnRadio(id);
    });
    bottom->addWidget(channelBox_, 1);
    auto* reset = WithControlId(new lumivex::CQorButton(Q("リセット(&E)"), this), kReset);
    reset->setObjectName("1011");
    reset->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    // Passing false keeps the five update functions from starting previews of their own; one
    // preview follows at the end, and only if the preview is switched on.
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.Reset();
        AfterChannelChange(false);
        PreviewIfOn();
    });
    bottom->addWidget(reset);
    layout->addLayout(bottom);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgSmartMBUSM::~CDlgSmartMBUSM() = default;

// Also false when there is no image, so callers treat that case like a grey image.
bool CDlgSmartMBUSM::Colour() const { return GetImage() && GetImage()->IsColor(); }

// The base runs first, then the channel is settled, then its record is loaded and displayed. The
// updates get notify as false, so opening starts no preview from here even though opened_ is
// already set.
bool CDlgSmartMBUSM::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    protection_->InitSlider();
    // A positive sliderWidth_ takes precedence over the width measured from the panel. The gap has
    // to be known before the threshold updates below.
    model_.gap = ProtectionSetModel::ThresholdGap(sliderWidth_ > 0 ? sliderWidth_ : protection_->SliderWidth());
    model_.values.channel = lumivex::dlg::OpeningChannel(GetDispChannelPalette(), Colour(), !editParams_.empty());
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // A grey image works on record 0 whatever the palette or the step says.
    if (!Colour()) model_.values.channel = 0;
    // Must follow the last assignment to the channel, including the one for grey images, since the
    // values shown next belong to that channel.
    model_.values.UpdateParam(0);
    opened_ = true;
    ShowValues();
    UpdateSize(false);
    UpdateWeight(false);
    UpdateDetail(false);
    UpdateThresholdMin(false, false);
    UpdateThresholdMax(false, false);
    UpdateStatus();
    // Whole-plane images render the preview in square blocks.
    const CZylImage* image = GetImage().get();
    // Without an image the mode is 0. It is kept in a member because StartPreviewNow passes it on
    // with each new band amount.
    previewMode_ = image && image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize ? 1 : 0;
    // The base's first paint starts the first preview with this amount.
    Preview().SetBand(model_.PreviewAmount(), previewMode_);
    // The strength is what a user sets first: at 0 nothing is sharpened.
    weight_->setFocus();
    weight_->selectAll();
    (void)focus;
    // The focus was placed on the strength field here, so the base's answer is dropped and false
    // is returned.
    return false;
}

// Copies the fields into the current record as they stand. Limits are left to the model calls that
// follow, so a caller should not stop after this step.
void CDlgSmartMBUSM::ReadControls() {
    auto& c = model_.Current();
    c.radius = Read(radius_);
    c.weight = Read(weight_);
    c.detail = Read(detail_);
    protection_->Read(c.protection);
}

// Clears filling_ at its end instead of restoring the earlier state. Calling it inside another
// filling_ section would therefore end that section early, which is why the update functions reset
// the flag before they call it.
void CDlgSmartMBUSM::ShowValues() {
    filling_ = true;
    const auto& c = model_.Current();
    Show(radius_, c.radius);
    Show(weight_, c.weight);
    Show(detail_, c.detail);
    protection_->Show(c.protection);
    // The clamp to 0..3 matches the ids given to the radio buttons, so a channel outside that
    // range still selects one.
    if (QAbstractButton* b = channel_->button(std::clamp(model_.values.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

void CDlgSmartMBUSM::UpdateStatus() {
    const bool colour = Colour();
    channelBox_->setEnabled(colour);
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
    protection_->UpdateEnabling();
}

// The band amount is taken from the model anew before each start, as it may depend on the values
// just changed. The preview itself needs an opened dialog and an image.
void CDlgSmartMBUSM::StartPreviewNow() {
    Preview().SetBand(model_.PreviewAmount(), previewMode_);
    if (opened_ && GetImage()) StartPreView();
}

void CDlgSmartMBUSM::PreviewIfOn() {
    if (IsPreView()) StartPreviewNow();
}

// Moves the slider to match the radius without letting SlideRadius run. Without filling_, a typed
// radius would be replaced by the one derived from the slider position. UpdateWeight and
// UpdateDetail work the same way for their own values.
void CDlgSmartMBUSM::UpdateSize(bool notify) {
    model_.values.UpdateParam(1);
    filling_ = true;
    radiusSlider_->setValue(SmartMbusmModel::RadiusPos(model_.Current().radius));
    filling_ = false;
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgSmartMBUSM::UpdateWeight(bool notify) {
    model_.values.UpdateParam(1);
    filling_ = true;
    weightSlider_->setValue(SmartMbusmModel::WeightPos(model_.Current().weight));
    filling_ = false;
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgSmartMBUSM::UpdateDetail(bool notify) {
    model_.values.UpdateParam(1);
    filling_ = true;
    detailSlider_->setValue(SmartMbusmModel::DetailPos(model_.Current().detail));
    filling_ = false;
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgSmartMBUSM::UpdateThresholdMin(bool notify, bool fromEdit) {
    // A typed minimum at the floor stays as typed, with nothing moved.
    if (!model_.UpdateThresholdMin(fromEdit)) return;
    // The model may have adjusted the minimum in the call above, so the slider is moved to the
    // model's value and not to the one the user entered.
    protection_->MoveMin(model_.Current().protection.dark);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// When the model returns false, the slider, the fields and the preview are all left as they are.
void CDlgSmartMBUSM::UpdateThresholdMax(bool notify, bool fromEdit) {
    if (!model_.UpdateThresholdMax(fromEdit)) return;
    protection_->MoveMax(model_.Current().protection.high);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// Unlike the threshold updates, this moves no slider and asks the model for no correction; it
// passes the values through the record, shows them and starts a preview.
void CDlgSmartMBUSM::UpdateBuf() {
    model_.values.UpdateParam(1);
    model_.values.UpdateParam(0);
    ShowValues();
    StartPreviewNow();
}

// The position is stored first and shown as it is; UpdateThresholdMin then lets the model adjust
// it and moves the slider to the outcome. For example, position 300 becomes dark = 300 before that
// check.
void CDlgSmartMBUSM::OnSlideMin(int pos) {
    model_.Current().protection.dark = pos;
    ShowValues();
    UpdateThresholdMin(true, false);
}

void CDlgSmartMBUSM::OnSlideMax(int pos) {
    model_.Current().protection.high = pos;
    ShowValues();
    UpdateThresholdMax(true, false);
}

// The caller sets the channel beforehand. UpdateParam(0) has to come first, because the size,
// weight and detail updates begin with UpdateParam(1) and would otherwise work with the previous
// channel's values.
void CDlgSmartMBUSM::AfterChannelChange(bool preview) {
    model_.values.UpdateParam(0);
    ShowValues();
    UpdateSize(preview);
    UpdateWeight(preview);
    UpdateDetail(preview);
    UpdateThresholdMin(preview, false);
    UpdateThresholdMax(preview, false);
    UpdateStatus();
}

// Carries a choice from the dialog to the display palette. UpdateChannel goes the other way and
// does not set the palette, so the two do not call each other in a circle.
void CDlgSmartMBUSM::OnRadio(int channel) {
    model_.values.channel = std::clamp(channel, 0, 3);
    AfterChannelChange(true);
    PreviewIfOn();
    SetDispChannelPalette(model_.values.channel, 0);
}

// Ignored before opening, when the controls are not yet filled, and for grey images, which stay on
// record 0.
void CDlgSmartMBUSM::UpdateChannel() {
    if (!opened_ || !Colour()) return;
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    AfterChannelChange(true);
    PreviewIfOn();
}

// Returns 1 when the model accepts the thresholds; otherwise it tells the user that minimum and
// maximum are in the wrong order and returns 0.
int CDlgSmartMBUSM::CheckValues(int forPreview) {
    if (model_.CheckValues(forPreview, Colour())) return 1;
    (void)lumivex::ShowMessage("しきい値の最小値、最大値の大小関係に誤りがあります。",
                               lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return 0;
}

// The section passed by the caller is ignored in favour of the model's own, so base and model run
// under a fixed name.
void CDlgSmartMBUSM::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, SmartMbusmModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgSmartMBUSM::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // An undo image that has planes serves as the source, so a repeated preview does not sharpen
    // its own earlier result. Otherwise the image is both source and target.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::MultiBandSharpCalls real;
    // If calls_ is set it replaces the local default, which lives until Apply returns.
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

// The model reads the parameters and returns the channel to display, which then goes to the
// palette.
void CDlgSmartMBUSM::SetScriptParam(std::string& param) {
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

int CDlgSmartMBUSM::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Replaying needs an image; without one the step reports 0 and nothing is processed.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgSmartMBUSM::ScriptToCmd(std::string& script, std::string& display) {
    display = SmartMbusmModel::ScriptToCmd(script);
}

// The display text is derived from script_, so the script line has to be built first.
int CDlgSmartMBUSM::SetCmd() {
    script_ = model_.ScriptLine(Colour());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
