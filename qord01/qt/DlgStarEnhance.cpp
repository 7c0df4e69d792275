/*
 * Runs a star enhancement dialog with an addition factor, a blur range and a threshold, kept per
 * display channel, plus a mask view. Text and spin events read all three fields into the model,
 * change one value, show the result and request a preview; slider events go straight to the model.
 * ImageProc applies the model to the image, taking its input from the undo copy when there is one.
 * Previews are held back until OnInitDialog has finished.
 */
#include "qord01/qt/DlgStarEnhance.h"

#include "ValueRows.h"

#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::StarEnhanceModel;
namespace rows = lumivex::dlg::rows;

CDlgStarEnhance::CDlgStarEnhance(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    paletteDisp_ = 1;
    setWindowTitle(rows::Q("スターエンハンス"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The three rows start at grid rows 0, 2 and 4, two apart. The last two numbers are the
    // slider's range, in positions; ShowValues converts values to positions through the model's
    // MagPos, BlurPos and ThresholdPos.
    const rows::Row m = rows::AddRow(this, grid, 0, "加算係数(&A)：", "", kEditMag, kSpinMag, kSliderMag, 0, 30);
    const rows::Row b = rows::AddRow(this, grid, 2, "ぼかし範囲(&B)：", "", kEditBlur, kSpinBlur, kSliderBlur, 0, 50);
    const rows::Row t =
        rows::AddRow(this, grid, 4, "しきい値(&T)：", "%", kEditThreshold, kSpinThreshold, kSliderThreshold, 0, 100);
    mag_ = m.edit, blur_ = b.edit, threshold_ = t.edit;
    // The same indices are passed to Slide further down, so the slider array must follow the
    // model's constants.
    sliders_[StarEnhanceModel::kMagSlider] = m.slider;
    sliders_[StarEnhanceModel::kBlurSlider] = b.slider;
    sliders_[StarEnhanceModel::kThresholdSlider] = t.slider;
    // Takes in all three fields, not just the one being changed, so the model starts from what the
    // dialog shows. It is copied into each handler because those outlive the constructor.
    auto readAll = [this] {
        model_.Current().mag = rows::ReadReal(mag_);
        model_.Current().blur = rows::ReadReal(blur_);
        model_.Current().threshold = rows::ReadReal(threshold_);
    };
    connect(m.edit, &QLineEdit::textEdited, this, [this, readAll] {
        readAll();
        model_.TypeMag(model_.Current().mag);
        ShowValues();
        Changed();
    });
    connect(m.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, readAll](int delta, bool) {
        readAll();
        model_.SpinMag(delta);
        ShowValues();
        Changed();
    });
    connect(b.edit, &QLineEdit::textEdited, this, [this, readAll] {
        readAll();
        model_.TypeBlur(model_.Current().blur);
        ShowValues();
        Changed();
    });
    connect(b.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, readAll](int delta, bool) {
        readAll();
        model_.SpinBlur(delta);
        ShowValues();
        Changed();
    });
    connect(t.edit, &QLineEdit::textEdited, this, [this, readAll] {
        readAll();
        model_.TypeThreshold(model_.Current().threshold);
        ShowValues();
        Changed();
    });
    // Ctrl steps by 0.1 (winning over Shift), Shift by 10.
    connect(t.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, readAll](int delta, bool) {
        readAll();
        // This step writes straight into the current threshold, with 0 and 100 as its limits. From
        // 50, one step changes it by 1, by 0.1 with Ctrl or by 10 with Shift.
        UpdateSpn(delta, &model_.Current().threshold, 0.0, 100.0, 1.0, 0.1, 10.0);
        // Needed because UpdateSpn changed the value without going through a model function; the
        // mag and blur handlers leave this to the model.
        model_.values.UpdateParam(1);
        ShowValues();
        Changed();
    });
    // The index is captured by value, so each slider keeps its own number after the loop ends.
    for (int k = 0; k < 3; ++k)
        connect(sliders_[k], &QSlider::valueChanged, this, [this, k](int pos) {
            model_.Slide(k, pos);
            ShowValues();
            Changed();
        });
    layout->addLayout(grid);
    mask_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("マスク表示(&M)"), this), kCheckMask);
    // The mask setting changes what the preview shows, so it asks for a new one although no number
    // has changed.
    connect(mask_, &QCheckBox::clicked, this, [this](bool on) {
        model_.showMask = on ? 1 : 0;
        Changed();
    });
    layout->addWidget(mask_);
    const rows::ChannelRadios c = rows::AddChannelRadios(this, kGroupChannel, kRadioRgb);
    channelBox_ = c.box, channel_ = c.group;
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) { ChangePlane(id); });
    layout->addWidget(channelBox_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgStarEnhance::~CDlgStarEnhance() = default;

bool CDlgStarEnhance::Colour() const { return GetImage() && GetImage()->IsColor(); }

// Prefers the undo copy, if it holds planes, so that repeated previews start from the same pixels.
// The pointer is borrowed from its holder and is null when there is no image at all.
CZylImage* CDlgStarEnhance::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgStarEnhance::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // Set after the stored parameters are taken over, so the channel on display decides which
    // values the dialog opens with. The clamp keeps it within the four radio buttons.
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    model_.values.UpdateParam(0);
    channelBox_->setEnabled(Colour());
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(Colour());
    ShowValues();
    CZylImage* image = GetImage().get();
    // An allocation policy other than 0 gets a band of 512 in mode 1; other images, and the case
    // without an image, get 10 in mode 0.
    if (image && int(image->GetAllocationPolicy()) != 0)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(10, 0);
    // Set last, so that nothing shown during the set-up can start a preview through Changed.
    opened_ = true;
    return focus;
}

// Refreshes texts, sliders and channel buttons from the model in one go, so a value limited by the
// model shows up in its field and slider alike.
void CDlgStarEnhance::ShowValues() {
    const auto& v = model_.values.current;
    rows::ShowReal(mag_, v.mag);
    rows::ShowReal(blur_, v.blur);
    rows::ShowReal(threshold_, v.threshold);
    rows::Place(sliders_[StarEnhanceModel::kMagSlider], StarEnhanceModel::MagPos(v.mag));
    rows::Place(sliders_[StarEnhanceModel::kBlurSlider], StarEnhanceModel::BlurPos(v.blur));
    rows::Place(sliders_[StarEnhanceModel::kThresholdSlider], StarEnhanceModel::ThresholdPos(v.threshold));
    rows::ShowChannel({channelBox_, channel_}, model_.values.channel);
}

void CDlgStarEnhance::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

// If the model returns false, the controls, the preview and the palette stay as they are. The
// palette is set last, after the dialog already shows the new channel.
void CDlgStarEnhance::ChangePlane(int channel) {
    if (!model_.ChangePlane(channel)) return;
    ShowValues();
    Changed();
    SetDispChannelPalette(model_.values.channel, 0);
}

// Follows a change of the display palette. It does not write the palette back, which would send
// the change round again.
void CDlgStarEnhance::UpdateChannel() {
    if (!opened_) return;
    if (!model_.ChangePlane(std::clamp(GetDispChannelPalette(), 0, 3))) return;
    ShowValues();
    Changed();
}

void CDlgStarEnhance::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, StarEnhanceModel::kSection);
    // Before saving, the current values are passed on with UpdateParam(1), so that recent edits
    // are part of what the model writes. Loading skips this step.
    if (bSave) model_.values.UpdateParam(1);
    model_.UpdateRegistry(bSave);
}

// Reports 0 without an image. Otherwise the result goes into the image, while the input comes from
// Source.
int CDlgStarEnhance::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::StarEnhanceCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CDlgStarEnhance::SetScriptParam(std::string& param) {
    // The model decides the channel from the script and from whether the image is in colour, and
    // the palette then follows it.
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

int CDlgStarEnhance::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgStarEnhance::ScriptToCmd(std::string& script, std::string& display) {
    display = StarEnhanceModel::ScriptToCmd(script);
}

int CDlgStarEnhance::SetCmd() {
    // The palette's channel is handed to the model as well, so the script line can take the
    // displayed channel into account.
    script_ = model_.ScriptLine(Colour(), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
