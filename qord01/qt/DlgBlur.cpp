/*
 * Runs the blur dialog: a blur kind, a radius, a strength and threshold protection, kept per
 * channel in model_. Handlers read the controls into the current values, let the model adjust
 * them, and pass through an update method that stores them in the channel's record with
 * UpdateParam(1), loads them back with UpdateParam(0), refills the controls and may start a
 * preview. filling_ marks refills so that controls do not answer them, and opened_ blocks previews
 * and palette changes until OnInitDialog has loaded the model. ImageProc and the script methods
 * work from the same model.
 */
#include "qord01/qt/DlgBlur.h"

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

using lumivex::dlg::BlurModel;
using lumivex::dlg::ProtectionSetModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 0, kEditChars);
    return v;
}

void Show(QLineEdit* e, double v) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e) == v) return;
    // The exchange would leave an empty edit empty for a zero, since empty already reads as 0, so
    // the digit is set directly.
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, 0, kEditChars);
}

}  // namespace

CDlgBlur::CDlgBlur(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("ぼかし"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);
    auto* top = new QGridLayout;
    top->addWidget(new lumivex::CQorStatic(Q("種類(&F)："), this), 0, 0);
    kind_ = WithControlId(new lumivex::CQorComboBox(this), kComboKind);
    // Object names are control ids in decimal text, which lets UpdateStatus find widgets by id.
    kind_->setObjectName("1575");
    // The item order is the numbering of model_.kind, which is read from and written to the
    // combo's index without translation.
    for (const char* item : {"平均値", "輪郭を除く", "中央値", "ガウス"}) kind_->addItem(Q(item));
    top->addWidget(kind_, 0, 1, 1, 3);
    // activated is emitted for a user's choice and not for setCurrentIndex, so refilling the combo
    // does not arrive here.
    connect(kind_, qOverload<int>(&QComboBox::activated), this, [this](int) {
        if (filling_) return;
        ReadControls();
        model_.values.UpdateParam(1);
        UpdateStatus();
        PreviewIfOn();
    });

    auto edit = [&](int id) {
        auto* e = WithControlId(new lumivex::CQorEdit(this), id);
        e->setObjectName(QString::number(id));
        e->setMaxLength(kEditChars);
        return e;
    };
    // Wraps a spin whose handler runs just outside a refill. onSpin is captured by value because
    // it must outlive this call.
    auto spin = [&](int id, auto onSpin) {
        auto* s = WithControlId(new lumivex::CDeltaSpin(this), id);
        s->setObjectName(QString::number(id));
        connect(s, &lumivex::CDeltaSpin::deltaPos, this, [this, onSpin](int delta, bool) {
            if (!filling_) onSpin(delta);
        });
        return s;
    };
    auto onText = [&](QLineEdit* e, auto handler) {
        connect(e, &QLineEdit::textEdited, this, [this, handler] {
            if (!filling_) handler();
        });
    };

    radius_ = edit(kEditRadius);
    weight_ = edit(kEditWeight);
    radiusSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderRadius);
    radiusSlider_->setObjectName("1591");
    radiusSlider_->setRange(1, 500);
    radiusSlider_->setTickInterval(100);
    radiusSlider_->setTickPosition(QSlider::TicksBelow);
    weightSlider_ = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderWeight);
    // UpdateStatus looks this slider up by the decimal text of kSliderWeight, so the name and that
    // id must stay equal, or the slider would no longer be switched with the strength.
    weightSlider_->setObjectName("1585");
    weightSlider_->setRange(0, 200);
    auto* radiusCaption = WithControlId(new lumivex::CQorStatic(Q("半径(&R)："), this), kStaticRadius);
    radiusCaption->setObjectName("1025");
    top->addWidget(radiusCaption, 1, 0);
    top->addWidget(radius_, 1, 1);
    top->addWidget(spin(kSpinRadius,
                        [this](int d) {
                            // The controls are read first so that the step starts from what is in
                            // the edits now, not from an older value in the model.
                            ReadControls();
                            model_.SpinRadius(d);
                            UpdateSize(true);
                        }),
                   1, 2);
    top->addWidget(radiusSlider_, 1, 3);
    auto* weightCaption = WithControlId(new lumivex::CQorStatic(Q("強さ(&W)："), this), kStaticWeight);
    // Also looked up in UpdateStatus, by the text of kStaticWeight; the two must agree.
    weightCaption->setObjectName("1026");
    top->addWidget(weightCaption, 2, 0);
    top->addWidget(weight_, 2, 1);
    top->addWidget(spin(kSpinWeight,
                        [this](int d) {
                            ReadControls();
                            model_.SpinWeight(d);
                            UpdateWeight(true);
                        }),
                   2, 2);
    top->addWidget(weightSlider_, 2, 3);
    onText(radius_, [this] {
        ReadControls();
        // ReadControls has just put the typed number into the current values; passing it back
        // through TypeRadius lets the model treat it as typed input.
        model_.TypeRadius(model_.Current().radius);
        UpdateSize(true);
    });
    onText(weight_, [this] {
        ReadControls();
        model_.TypeWeight(model_.Current().weight);
        UpdateWeight(true);
    });
    connect(radiusSlider_, &QSlider::valueChanged, this, [this](int pos) {
        // UpdateSize moves this slider itself, and setValue emits valueChanged. Without the test a
        // typed radius would be replaced by the value of the nearest slider position.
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
        const lumivex::dlg::ProtectionIds ids{kGroupThreshold, kMinMaxSlider, kCheckMin,   kEditMin,
                                              kSpinMin,        kEditMinBuf,   kSpinMinBuf, kCheckMax,
                                              kEditMax,        kSpinMax,      kEditMaxBuf, kSpinMaxBuf};
        // The dialog is passed twice, as parent widget and as the host interface. The panel must
        // exist before ReadControls, ShowValues or UpdateStatus run, as they use it without a null
        // test.
        protection_ = std::make_unique<lumivex::dlg::ProtectionPanel>(
            this, static_cast<lumivex::dlg::ProtectionHost&>(*this), ids);
        layout->addWidget(protection_->Box());
    }

    auto* bottom = new QHBoxLayout;
    channelBox_ = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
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
    reset->setObjectName("1019");
    reset->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    connect(reset, &QPushButton::clicked, this, [this] {
        model_.Reset();
        // Called with false so that the updates inside stay quiet, and PreviewIfOn then starts one
        // preview at most.
        AfterChannelChange(false);
        PreviewIfOn();
    });
    bottom->addWidget(reset);
    layout->addLayout(bottom);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgBlur::~CDlgBlur() = default;

bool CDlgBlur::Colour() const { return GetImage() && GetImage()->IsColor(); }

// Loads the model and fills the controls in a fixed order: threshold gap, channel, that channel's
// record, then given parameters on top. The update calls get false, so they settle the values
// without starting a preview.
bool CDlgBlur::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    filling_ = true;
    kind_->setCurrentIndex(std::clamp(model_.kind, 0, 3));
    filling_ = false;
    protection_->InitSlider();
    // The gap depends on the slider's width, so the slider is set up first. A positive
    // sliderWidth_ takes the place of the measured width.
    model_.gap = ProtectionSetModel::ThresholdGap(sliderWidth_ > 0 ? sliderWidth_ : protection_->SliderWidth());
    model_.values.channel = lumivex::dlg::OpeningChannel(GetDispChannelPalette(), Colour(), !editParams_.empty());
    model_.values.UpdateParam(0);
    // A single-value step lands in the current values only; the next change
    // stores it into the RGB record.
    if (HasParameters()) model_.SetImageParameters(m_pszOperation, GetParameters());
    // From here on UpdateChannel reacts and StartPreviewNow may really start a preview.
    opened_ = true;
    ShowValues();
    UpdateSize(false);
    UpdateWeight(false);
    UpdateThresholdMin(false, false);
    UpdateThresholdMax(false, false);
    UpdateStatus();
    // The base's first paint starts the first preview with this amount.
    const CZylImage* image = GetImage().get();
    Preview().SetBand(model_.PreviewAmount(image ? image->GetWidth() : 0, image ? image->GetHeight() : 0),
                      model_.PreviewMode());
    // The radius is what a user changes first.
    radius_->setFocus();
    radius_->selectAll();
    (void)focus;
    // The base's focus result is dropped, because the focus has just been placed on the radius.
    return false;
}

// Copies the controls into the current values only. The channel's record is not changed until
// UpdateParam(1) runs, so callers follow up with a method that stores.
void CDlgBlur::ReadControls() {
    auto& c = model_.Current();
    model_.kind = kind_->currentIndex();
    c.radius = Read(radius_);
    c.weight = Read(weight_);
    protection_->Read(c.protection);
}

// Does not move the radius and strength sliders; UpdateSize and UpdateWeight do that. filling_ is
// a flag and not a count, so calling this inside another filling_ section would end that section
// early.
void CDlgBlur::ShowValues() {
    filling_ = true;
    const auto& c = model_.Current();
    kind_->setCurrentIndex(std::clamp(model_.kind, 0, 3));
    Show(radius_, c.radius);
    Show(weight_, c.weight);
    protection_->Show(c.protection);
    if (QAbstractButton* b = channel_->button(std::clamp(model_.values.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

void CDlgBlur::UpdateStatus() {
    kind_->setEnabled(!model_.kindLocked);
    const bool colour = Colour();
    channelBox_->setEnabled(colour);
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
    protection_->UpdateEnabling();
    // The strength follows the combo's selection: the median and the
    // Gaussian take none.
    const bool weight = BlurModel::HasWeight(kind_->currentIndex());
    // The label, edit, spin and slider switch together. An id with no matching object name is
    // skipped silently.
    for (int id : {kStaticWeight, kEditWeight, kSpinWeight, kSliderWeight})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(weight);
}

// The preview amount and mode depend on the model's values, so they are set again before each
// start. Without an image the size counts as 0 by 0 and nothing is started.
void CDlgBlur::StartPreviewNow() {
    const CZylImage* image = GetImage().get();
    Preview().SetBand(model_.PreviewAmount(image ? image->GetWidth() : 0, image ? image->GetHeight() : 0),
                      model_.PreviewMode());
    if (opened_ && image) StartPreView();
}

void CDlgBlur::PreviewIfOn() {
    if (IsPreView()) StartPreviewNow();
}

// Stores before it loads: with UpdateParam(0) first, the old record would overwrite the new
// radius. The slider is moved between the two under filling_, and ShowValues follows with the
// values as loaded.
void CDlgBlur::UpdateSize(bool notify) {
    model_.values.UpdateParam(1);
    filling_ = true;
    radiusSlider_->setValue(BlurModel::RadiusPos(model_.Current().radius));
    filling_ = false;
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// Same sequence as UpdateSize, for the strength; the store must again come before the load.
void CDlgBlur::UpdateWeight(bool notify) {
    model_.values.UpdateParam(1);
    filling_ = true;
    weightSlider_->setValue(BlurModel::WeightPos(model_.Current().weight));
    filling_ = false;
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgBlur::UpdateThresholdMin(bool notify, bool fromEdit) {
    // A typed minimum at the floor stays as typed, with nothing moved.
    if (!model_.UpdateThresholdMin(fromEdit)) return;
    // Moves the slider's lower mark to the value the model settled on, which may differ from the
    // one entered.
    protection_->MoveMin(model_.Current().protection.dark);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// The upper counterpart of UpdateThresholdMin: when the model returns false, the slider, the edits
// and the preview stay as they are.
void CDlgBlur::UpdateThresholdMax(bool notify, bool fromEdit) {
    if (!model_.UpdateThresholdMax(fromEdit)) return;
    protection_->MoveMax(model_.Current().protection.high);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// Storing and loading straight after one another takes the current buffer values into the record
// and shows them as the record holds them. Unlike the other updates, it has no quiet form.
void CDlgBlur::UpdateBuf() {
    model_.values.UpdateParam(1);
    model_.values.UpdateParam(0);
    ShowValues();
    StartPreviewNow();
}

// ShowValues runs before the update so that the edit shows the slider's position even if
// UpdateThresholdMin returns early.
void CDlgBlur::OnSlideMin(int pos) {
    model_.Current().protection.dark = pos;
    ShowValues();
    UpdateThresholdMin(true, false);
}

void CDlgBlur::OnSlideMax(int pos) {
    model_.Current().protection.high = pos;
    ShowValues();
    UpdateThresholdMax(true, false);
}

// values.channel must already be the new channel. Its record is loaded first, because UpdateSize
// begins by storing the current values and would otherwise write the old channel's settings into
// the new channel's record.
void CDlgBlur::AfterChannelChange(bool preview) {
    model_.values.UpdateParam(0);
    ShowValues();
    UpdateSize(preview);
    UpdateWeight(preview);
    UpdateThresholdMin(preview, false);
    UpdateThresholdMax(preview, false);
    UpdateStatus();
}

// The palette is told last, when the model and the controls already stand on the new channel.
void CDlgBlur::OnRadio(int channel) {
    model_.values.channel = std::clamp(channel, 0, 3);
    AfterChannelChange(true);
    PreviewIfOn();
    SetDispChannelPalette(model_.values.channel, 0);
}

// Follows the palette, so unlike OnRadio it does not set the palette again. Values outside 0 to 3
// are clamped to the nearest button.
void CDlgBlur::UpdateChannel() {
    if (!opened_) return;
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    AfterChannelChange(true);
    PreviewIfOn();
}

// Returns 1 to go on and 0 to stop. The message tells the user that the minimum and maximum
// thresholds are in the wrong order.
int CDlgBlur::CheckValues(int forPreview) {
    if (model_.CheckValues(forPreview, Colour())) return 1;
    (void)lumivex::ShowMessage("しきい値の最小値、最大値の大小関係に誤りがあります。",
                               lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return 0;
}

void CDlgBlur::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, BlurModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgBlur::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is the source when it holds planes, so a second preview does not blur the
    // first one's result. Otherwise the image is its own source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::BlurCalls real;
    // calls_, if set, replaces the default blur calls, which live just for this call. The result
    // is the model's own, not a fixed 1.
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void CDlgBlur::SetScriptParam(std::string& param) { SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1); }

// The base's result is dropped. Without an image there is nothing to replay and 0 is returned.
int CDlgBlur::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgBlur::ScriptToCmd(std::string& script, std::string& display) { display = BlurModel::ScriptToCmd(script); }

int CDlgBlur::SetCmd() {
    script_ = model_.ScriptLine(Colour());
    // An empty line means there is nothing to record: 0 is returned and cmdText_ keeps its earlier
    // text.
    if (script_.empty()) return 0;
    ScriptToCmd(script_, cmdText_);
    return 1;
}
