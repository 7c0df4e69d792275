/*
 * Previews sharpening in six bands, each with its own radius and weight, limited by a lower and an
 * upper threshold with buffer widths and by a cap on the dark rims around edges. model_.Current()
 * holds the values on screen. Handlers read or step them, refill the controls with ShowValues and
 * PlaceSliders, and start a preview. Both fillers set filling_, and the edit, spin, box and slider
 * handlers ignore signals while it is set. The thresholds go through UpdateThresholdMin and
 * UpdateThresholdMax, which also move the two-thumb slider, and a new channel goes through
 * AfterChannelChange.
 */
#include "qord01/qt/DlgMultiBandSharp.h"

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
#include <cmath>

using lumivex::dlg::MultiBandSharpModel;
using lumivex::dlg::ProtectionSetModel;

namespace {

constexpr int kEditChars = 7;
constexpr int kMinMaxWidth = 280;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    // UpdateStatus finds the widgets by this name, so a control created without WithId would not
    // be enabled or disabled with its group.
    widget->setObjectName(QString::number(id));
    return widget;
}

double Read(QLineEdit* e) {
    // Starts at 0, so an edit from which the exchange takes nothing reads as 0.
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 0, kEditChars);
    return v;
}

// Writes a value only when the text does not already read as that value. An empty edit is filled
// even for 0, although Read may return 0 for it too, so a zero shows as "0" and not as a blank.
void Show(QLineEdit* e, double v) {
    // A text that already reads as the value stays as typed ("12.").
    if (!e->text().isEmpty() && Read(e) == v) return;
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, 0, kEditChars);
}

}  // namespace

CDlgMultiBandSharp::CDlgMultiBandSharp(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("マルチバンド・シャープ"));
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);

    auto edit = [&](QWidget* owner, int id) {
        auto* e = WithId(new lumivex::CQorEdit(owner), id);
        e->setMaxLength(kEditChars);
        return e;
    };
    // Makes a spin whose steps are dropped while the controls are being filled. The handler is
    // captured by value, because the connection outlives the constructor and its local lambdas.
    auto spin = [&](QWidget* owner, int id, auto onSpin) {
        auto* s = WithId(new lumivex::CDeltaSpin(owner), id);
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

    auto* bands = new QGridLayout;
    const char* captions[6] = {"#1(&1)：", "#2(&2)：", "#3(&3)：", "#4(&4)：", "#5(&5)：", "#6(&6)："};
    for (int k = 0; k < 6; ++k) {
        // The same index in two types: k selects the id constants and b the std::size_t-indexed
        // member arrays.
        const auto b = std::size_t(k);
        check_[b] = WithId(new lumivex::CQorCheckBox(Q(captions[k]), this), kCheck[k]);
        // ReadControls brings the new box state into the model, and UpdateStatus then enables or
        // disables the band's row. The preview starts only if it is switched on.
        connect(check_[b], &QCheckBox::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            model_.values.UpdateParam(1);
            ShowValues();
            UpdateStatus();
            PreviewIfOn();
        });
        radius_[b] = edit(this, kEditRadius[k]);
        weight_[b] = edit(this, kEditWeight[k]);
        radiusSlider_[b] = WithId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderRadius[k]);
        // The slider counts positions from 0 to 500; SlideRadius and RadiusPos convert between
        // them and radii.
        radiusSlider_[b]->setRange(0, 500);
        weightSlider_[b] = WithId(new lumivex::CQorSlider(Qt::Horizontal, this), kSliderWeight[k]);
        weightSlider_[b]->setRange(0, 100);
        bands->addWidget(check_[b], k, 0);
        bands->addWidget(WithId(new lumivex::CQorStatic(Q("半径："), this), kCaptionRadius[k]), k, 1);
        bands->addWidget(radius_[b], k, 2);
        // Steps the model without reading the controls first, since a typed radius or weight has
        // already reached it through the edit's own handler.
        bands->addWidget(spin(this, kSpinRadius[k],
                              [this, k](int d) {
                                  model_.SpinRadius(k, d);
                                  ShowValues();
                                  PlaceSliders();
                                  StartPreviewNow();
                              }),
                         k, 3);
        bands->addWidget(radiusSlider_[b], k, 4);
        bands->addWidget(WithId(new lumivex::CQorStatic(Q("強さ："), this), kCaptionWeight[k]), k, 5);
        bands->addWidget(weight_[b], k, 6);
        bands->addWidget(spin(this, kSpinWeight[k],
                              [this, k](int d) {
                                  model_.SpinWeight(k, d);
                                  ShowValues();
                                  PlaceSliders();
                                  StartPreviewNow();
                              }),
                         k, 7);
        bands->addWidget(weightSlider_[b], k, 8);
        // ShowValues is left out, so the text stays as typed while the slider follows the value
        // the model settled on.
        onText(radius_[b], [this, k] {
            ReadControls();
            model_.TypeRadius(k, model_.Current().radius[std::size_t(k)]);
            PlaceSliders();
            StartPreviewNow();
        });
        onText(weight_[b], [this, k] {
            ReadControls();
            model_.TypeWeight(k, model_.Current().weight[std::size_t(k)]);
            PlaceSliders();
            StartPreviewNow();
        });
        // Every scroll code moves the value, so the preview follows the thumb.
        connect(radiusSlider_[b], &QSlider::valueChanged, this, [this, k](int pos) {
            if (filling_) return;
            model_.SlideRadius(k, pos);
            ShowValues();
            StartPreviewNow();
        });
        // PlaceSliders is not needed here, because the thumb already stands where the user put it.
        connect(weightSlider_[b], &QSlider::valueChanged, this, [this, k](int pos) {
            if (filling_) return;
            model_.SlideWeight(k, pos);
            ShowValues();
            StartPreviewNow();
        });
    }
    layout->addLayout(bands);

    auto* box = WithId(new lumivex::CQorGroupBox(Q("しきい値(レベル)(&T)："), this), kGroupThreshold);
    auto* grid = new QGridLayout(box);
    minMax_ = WithId(new lumivex::CMinMaxSlider(box), kMinMaxSlider);
    minMax_->setFixedSize(kMinMaxWidth, minMax_->sizeHint().height());
    grid->addWidget(minMax_, 0, 0, 1, 6);
    // One signal serves both thumbs and the message number tells them apart. The position is the
    // low 16 bits of value, so 0x100C8 means 200.
    connect(minMax_, &lumivex::CMinMaxSlider::Notify, this, [this](unsigned message, int, int value, int) {
        if (filling_) return;
        if (message == lumivex::kSliderMessage1)
            OnSlideMin(value & 0xFFFF);
        else if (message == lumivex::kSliderMessage2)
            OnSlideMax(value & 0xFFFF);
    });
    // Shared by the two threshold boxes and the brighter box. Values are not shown again, since
    // the click changed nothing but the box itself.
    auto check = [&](QWidget* owner, int id, const char* text) {
        auto* c = WithId(new lumivex::CQorCheckBox(Q(text), owner), id);
        connect(c, &QCheckBox::clicked, this, [this] {
            if (filling_) return;
            ReadControls();
            model_.values.UpdateParam(1);
            UpdateStatus();
            PreviewIfOn();
        });
        return c;
    };
    // Builds one threshold row. The widget parameters are references to member pointers, so
    // creating the row also fills the members. isMin chooses between the lower and the upper
    // fields, and the handlers capture it by value.
    auto threshold = [&](int r, const char* caption, int captionBuf, const char* bufCaption, QCheckBox*& use,
                         int checkId, QLineEdit*& value, int editId, int spinId, QLineEdit*& buf, int bufId,
                         int bufSpinId, bool isMin) {
        use = check(box, checkId, caption);
        value = edit(box, editId);
        buf = edit(box, bufId);
        grid->addWidget(use, r, 0, 1, 2);
        grid->addWidget(value, r, 2);
        grid->addWidget(spin(box, spinId,
                             [this, isMin](int d) {
                                 // Typed text is read first, so the step starts from what the edit
                                 // shows.
                                 ReadControls();
                                 auto& p = model_.Current().protection;
                                 if (isMin)
                                     p.dark = ProtectionSetModel::Spin1(p.dark, d);
                                 else
                                     p.high = ProtectionSetModel::Spin1(p.high, d);
                                 ShowValues();
                                 if (isMin)
                                     UpdateThresholdMin(true, false);
                                 else
                                     UpdateThresholdMax(true, false);
                             }),
                        r, 3);
        grid->addWidget(WithId(new lumivex::CQorStatic(Q(bufCaption), box), captionBuf), r, 4);
        auto* bufRow = new QHBoxLayout;
        bufRow->addWidget(buf);
        bufRow->addWidget(spin(box, bufSpinId, [this, isMin](int d) {
            ReadControls();
            auto& p = model_.Current().protection;
            double& b = isMin ? p.darkBuf : p.highBuf;
            // A step down that would pass below 0 stops at 0, because a buffer width cannot be
            // negative.
            b = std::max(0.0, ProtectionSetModel::Spin1(b, d));
            model_.values.UpdateParam(1);
            ShowValues();
            StartPreviewNow();
        }));
        grid->addLayout(bufRow, r, 5);
        onText(value, [this, isMin] {
            ReadControls();
            // The second argument marks a typed value, which lets the model leave an unfinished
            // entry alone; spin and slider pass false.
            if (isMin)
                UpdateThresholdMin(true, true);
            else
                UpdateThresholdMax(true, true);
        });
        onText(buf, [this] {
            ReadControls();
            model_.values.UpdateParam(1);
            StartPreviewNow();
        });
    };
    threshold(1, "最小値(&I)：", kCaptionMinBuf, "緩衝幅(&B)：", useMin_, kCheckMin, min_, kEditMin, kSpinMin, minBuf_,
              kEditMinBuf, kSpinMinBuf, true);
    threshold(2, "最大値(&X)：", kCaptionMaxBuf, "緩衝幅(&U)：", useMax_, kCheckMax, max_, kEditMax, kSpinMax, maxBuf_,
              kEditMaxBuf, kSpinMaxBuf, false);
    layout->addWidget(box);

    auto* ring = WithId(new lumivex::CQorGroupBox(QString(), this), kGroupBrighter);
    auto* ringRow = new QHBoxLayout(ring);
    useBrighter_ = check(ring, kCheckBrighter, "黒縁抑制(&L)：");
    brighter_ = edit(ring, kEditBrighter);
    ringRow->addWidget(useBrighter_);
    ringRow->addWidget(brighter_);
    ringRow->addWidget(spin(ring, kSpinBrighter, [this](int d) {
        ReadControls();
        auto& p = model_.Current().protection;
        p.brighter = ProtectionSetModel::SpinBrighter(p.brighter, d);
        model_.values.UpdateParam(1);
        ShowValues();
        PreviewIfOn();
    }));
    ringRow->addWidget(WithId(new lumivex::CQorStatic(Q("%"), ring), kCaptionPercent));
    ringRow->addStretch(1);
    onText(brighter_, [this] {
        ReadControls();
        auto& p = model_.Current().protection;
        // The clamped value is shown at once, so an entry out of range is replaced while typing,
        // whereas one in range keeps its text because Show leaves matching text alone.
        p.brighter = ProtectionSetModel::ClampBrighter(p.brighter);
        model_.values.UpdateParam(1);
        ShowValues();
        PreviewIfOn();
    });
    layout->addWidget(ring);

    auto* bottom = new QHBoxLayout;
    channelBox_ = WithId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        auto* b = WithId(new lumivex::CQorRadioButton(Q(names[i]), channelBox_), kRadioRgb + i);
        b->setMinimumWidth(b->sizeHint().width());
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) {
        if (!filling_) OnRadio(id);
    });
    bottom->addWidget(channelBox_, 1);
    auto* reset = WithId(new lumivex::CQorButton(Q("リセット(&R)"), this), kReset);
    reset->SetColours(0, 0xC4C4C4, 0x6B6B6B, 0xC4C4C4, 1);
    // Reset changes the values as a channel change does, so it reuses the same refresh, without
    // its preview, and then starts one itself if the preview is on.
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

CDlgMultiBandSharp::~CDlgMultiBandSharp() = default;

bool CDlgMultiBandSharp::Colour() const { return GetImage() && GetImage()->IsColor(); }

bool CDlgMultiBandSharp::OnInitDialog() {
    (void)CQorPreviewDialog::OnInitDialog();
    model_.ReadPower();
    // The range is set before the thumbs, which start at its two ends; UpdateThresholdMin and
    // UpdateThresholdMax can move them further down.
    minMax_->CustomSetSliderRange(0, 255, 0);
    minMax_->CustomSetSliderPos1(0, 0);
    minMax_->CustomSetSliderPos2(255, 0);
    minMax_->CustomShowSliderScale(1, 0);
    minMax_->CustomSetSliderStyle(1, 0);
    // The gap depends on the slider's width in pixels, so it is set before the threshold updates
    // below. A positive sliderWidth_ takes precedence over the widget's own width.
    model_.gap = ProtectionSetModel::ThresholdGap(sliderWidth_ > 0 ? sliderWidth_ : minMax_->width());
    // A grey image works on record 0 whatever the palette shows.
    model_.values.channel = lumivex::dlg::OpeningChannel(GetDispChannelPalette(), Colour(), !editParams_.empty());
    // Set to 0 before the parameters are taken in and again after them, so a grey image reads and
    // ends on record 0 even if they select another channel.
    if (!Colour()) model_.values.channel = 0;
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    if (!Colour()) model_.values.channel = 0;
    model_.values.UpdateParam(0);
    opened_ = true;
    ShowValues();
    PlaceSliders();
    // Called with notify off, so bringing the thresholds in line at opening does not start a
    // preview.
    UpdateThresholdMin(false, false);
    UpdateThresholdMax(false, false);
    // Comes after ShowValues because it looks at the check boxes, not at the model.
    UpdateStatus();
    const CZylImage* image = GetImage().get();
    // The mode is settled once here and reused by StartPreviewNow. The 40 or 512 holds only until
    // that method sets an amount from the model.
    previewMode_ = image && image->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize ? 1 : 0;
    Preview().SetBand(previewMode_ ? 512 : 40, previewMode_);
    return true;
}

// Overwrites the bands and the protection values of the current record with what the controls
// show. A handler must therefore call it before it changes the model; called afterwards, it would
// put the old values back. The channel is not read here.
void CDlgMultiBandSharp::ReadControls() {
    auto& c = model_.Current();
    for (std::size_t k = 0; k < 6; ++k) {
        c.on[k] = check_[k]->isChecked() ? 1 : 0;
        c.radius[k] = Read(radius_[k]);
        c.weight[k] = Read(weight_[k]);
    }
    c.protection.useDark = useMin_->isChecked() ? 1 : 0;
    c.protection.dark = Read(min_);
    c.protection.darkBuf = Read(minBuf_);
    c.protection.useHigh = useMax_->isChecked() ? 1 : 0;
    c.protection.high = Read(max_);
    c.protection.highBuf = Read(maxBuf_);
    c.protection.useBrighter = useBrighter_->isChecked() ? 1 : 0;
    c.protection.brighter = Read(brighter_);
}

// Fills the edits, boxes and channel buttons but not the sliders, which PlaceSliders handles.
// filling_ is a plain flag, not a counter, so a caller that had set it finds it cleared
// afterwards.
void CDlgMultiBandSharp::ShowValues() {
    filling_ = true;
    const auto& c = model_.Current();
    for (std::size_t k = 0; k < 6; ++k) {
        check_[k]->setChecked(c.on[k] != 0);
        Show(radius_[k], c.radius[k]);
        Show(weight_[k], c.weight[k]);
    }
    useMin_->setChecked(c.protection.useDark != 0);
    Show(min_, c.protection.dark);
    Show(minBuf_, c.protection.darkBuf);
    useMax_->setChecked(c.protection.useHigh != 0);
    Show(max_, c.protection.high);
    Show(maxBuf_, c.protection.highBuf);
    useBrighter_->setChecked(c.protection.useBrighter != 0);
    Show(brighter_, c.protection.brighter);
    if (QAbstractButton* b = channel_->button(std::clamp(model_.values.channel, 0, 3))) b->setChecked(true);
    filling_ = false;
}

// Without filling_, setValue would come back through valueChanged, and a typed radius lying
// between two slider positions would be replaced by the radius of the position.
void CDlgMultiBandSharp::PlaceSliders() {
    filling_ = true;
    for (std::size_t k = 0; k < 6; ++k) {
        radiusSlider_[k]->setValue(MultiBandSharpModel::RadiusPos(model_.Current().radius[k]));
        weightSlider_[k]->setValue(model_.WeightPos(model_.Current().weight[k]));
    }
    filling_ = false;
}

// Enables the controls of a band, a threshold or the brighter limit according to the box in front
// of them. The boxes themselves stay usable, since they are the only way to switch a group back
// on. The channel buttons need a colour image.
void CDlgMultiBandSharp::UpdateStatus() {
    for (int k = 0; k < 6; ++k) {
        const bool on = check_[std::size_t(k)]->isChecked();
        for (int id : {kCaptionRadius[k], kEditRadius[k], kSpinRadius[k], kSliderRadius[k], kCaptionWeight[k],
                       kEditWeight[k], kSpinWeight[k], kSliderWeight[k]})
            if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(on);
    }
    const bool colour = Colour();
    channelBox_->setEnabled(colour);
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
    const bool dark = useMin_->isChecked(), high = useMax_->isChecked();
    for (int id : {int(kEditMin), int(kSpinMin), int(kCaptionMinBuf), int(kEditMinBuf), int(kSpinMinBuf)})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(dark);
    for (int id : {int(kEditMax), int(kSpinMax), int(kCaptionMaxBuf), int(kEditMaxBuf), int(kSpinMaxBuf)})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(high);
    for (int id : {int(kEditBrighter), int(kSpinBrighter), int(kCaptionPercent)})
        if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(useBrighter_->isChecked());
}

// Sets the band even when no preview can start yet; the preview itself needs an opened window and
// an image.
void CDlgMultiBandSharp::StartPreviewNow() {
    // The amount follows the radii at every start; the mode stays.
    Preview().SetBand(model_.PreviewAmount(), previewMode_);
    if (opened_ && GetImage()) StartPreView();
}

// Used where the change comes from a box, the brighter limit, a reset or a channel switch. Band
// and threshold value changes call StartPreviewNow directly.
void CDlgMultiBandSharp::PreviewIfOn() {
    if (IsPreView()) StartPreviewNow();
}

void CDlgMultiBandSharp::UpdateThresholdMin(bool notify, bool fromEdit) {
    // A typed minimum at the floor stays as typed, with nothing moved.
    if (!model_.UpdateThresholdMin(fromEdit)) return;
    // The slider works in whole levels, so a minimum of 127.9 puts the thumb on 127.
    minMax_->CustomSetSliderPos1(static_cast<int>(std::trunc(model_.Current().protection.dark)), 1);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

// Mirrors UpdateThresholdMin for the second thumb: when the model returns false, the slider, the
// controls and the preview are left as they are.
void CDlgMultiBandSharp::UpdateThresholdMax(bool notify, bool fromEdit) {
    if (!model_.UpdateThresholdMax(fromEdit)) return;
    minMax_->CustomSetSliderPos2(static_cast<int>(std::trunc(model_.Current().protection.high)), 1);
    model_.values.UpdateParam(0);
    ShowValues();
    if (notify) StartPreviewNow();
}

void CDlgMultiBandSharp::OnSlideMin(int pos) {
    model_.Current().protection.dark = pos;
    // Shown before the update, because UpdateThresholdMin can return early without filling the
    // controls.
    ShowValues();
    UpdateThresholdMin(true, false);
}

void CDlgMultiBandSharp::OnSlideMax(int pos) {
    model_.Current().protection.high = pos;
    ShowValues();
    UpdateThresholdMax(true, false);
}

// Refreshes the window after the channel or its values have changed. The values are shown first,
// then the sliders and thresholds follow them, and UpdateStatus comes last because it reads the
// boxes just set.
void CDlgMultiBandSharp::AfterChannelChange(bool preview) {
    model_.values.UpdateParam(0);
    ShowValues();
    PlaceSliders();
    UpdateThresholdMin(false, false);
    UpdateThresholdMax(false, false);
    UpdateStatus();
    if (preview) PreviewIfOn();
}

// The controls are not read once the channel is set, because they still show the previous
// channel's values. The palette is told after the model and the window agree on the new channel.
void CDlgMultiBandSharp::OnRadio(int channel) {
    model_.values.channel = std::clamp(channel, 0, 3);
    AfterChannelChange(true);
    SetDispChannelPalette(model_.values.channel, 0);
}

// Follows a channel picked in the palette. Unlike OnRadio it does not set the palette, which
// already shows that channel. Before opening, or for a grey image, the call is ignored.
void CDlgMultiBandSharp::UpdateChannel() {
    if (!opened_ || !Colour()) return;
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    AfterChannelChange(true);
}

// Returns 1 when the model accepts the values. Otherwise it reports that the minimum and maximum
// thresholds are in the wrong order and returns 0, for a preview as well as for the final run.
int CDlgMultiBandSharp::CheckValues(int forPreview) {
    if (model_.CheckValues(forPreview, Colour())) return 1;
    (void)lumivex::ShowMessage("しきい値の最小値、最大値の大小関係に誤りがあります。",
                               lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
    return 0;
}

// Ignores the section passed in and uses the model's own for the base settings.
void CDlgMultiBandSharp::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, MultiBandSharpModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgMultiBandSharp::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is the input when it has planes, so each preview sharpens the original pixels
    // and not the last result. With no usable undo image, the current image serves as both input
    // and output.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    lumivex::dlg::MultiBandSharpCalls real;
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void CDlgMultiBandSharp::SetScriptParam(std::string& param) {
    // The model returns the channel in force after reading the script, and the palette is set to
    // it.
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

// Returns 0 when there is no image to replay on; otherwise the outcome is that of ReplayImageProc.
int CDlgMultiBandSharp::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgMultiBandSharp::ScriptToCmd(std::string& script, std::string& display) {
    display = MultiBandSharpModel::ScriptToCmd(script);
}

int CDlgMultiBandSharp::SetCmd() {
    // The line depends on whether the image is in colour, and the display text is then made from
    // the finished line.
    script_ = model_.ScriptLine(Colour());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
