/*
 * Runs the brightness and contrast dialog, with an edit, a spin and a slider for each of the two
 * values and a channel choice for colour images. The three controls of a value report to onEdit,
 * onSpin or onSlider, which update model_ and go through Changed to refill the controls and start
 * a preview. filling_ keeps that refill from being taken as input. The model holds the values
 * throughout, so ImageProc and SetCmd read nothing from the controls.
 */
#include "qord01/qt/DlgBright.h"

#include "qord01/ScriptText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <cmath>

using lumivex::dlg::BrightContModel;
using Field = BrightContModel::Field;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Colour means more than two planes; a null image counts as not colour.
bool ColourImage(const CZylImage* image) { return image && image->GetPlanes() > 2; }

// Returns null when there is no undo image or it has no planes. ImageProc passes that null on to
// the model, while ScriptProc falls back to the current image.
CZylImage* Source(const lumivex::ImageDialogCore::ImagePtr& undo) {
    return undo && undo->GetPlanes() > 0 ? undo.get() : nullptr;
}

}  // namespace

CDlgBright::CDlgBright(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("明るさ/コントラスト"));
    // The channel palette chooses the channel shown.
    paletteDisp_ = 1;
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    // Builds one row and sets the three member pointers through its reference parameters. Both
    // rows must exist before the connections below, which fetch the widgets through Edit and
    // Slider.
    auto row = [&](int r, const char* label, int editId, int spinId, int sliderId, QLineEdit*& edit,
                   lumivex::CDeltaSpin*& spin, QSlider*& slider) {
        edit = WithControlId(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        spin = WithControlId(new lumivex::CDeltaSpin(this), spinId);
        slider = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), sliderId);
        slider->setRange(0, BrightContModel::kSliderMax);
        slider->setTickInterval(BrightContModel::kSliderTick);
        slider->setTickPosition(QSlider::TicksBelow);
        slider->setMinimumWidth(200);
        fields->addWidget(new lumivex::CQorStatic(Q(label), this), r, 0);
        fields->addWidget(edit, r, 1);
        fields->addWidget(spin, r, 2);
        fields->addWidget(slider, r, 3);
    };
    row(0, "明るさ(&B)：", kEditBright, kSpinBright, kSliderBright, bright_, brightSpin_, brightSlider_);
    row(1, "コントラスト(&C)：", kEditContrast, kSpinContrast, kSliderContrast, contrast_, contrastSpin_,
        contrastSlider_);
    layout->addLayout(fields);

    channelBox_ = WithControlId(new lumivex::CQorGroupBox(Q("チャンネル(&C)："), this), kGroupChannel);
    auto* channelRow = new QHBoxLayout(channelBox_);
    channel_ = new QButtonGroup(this);
    const char* names[] = {"RGB", "R", "G", "B"};
    for (int i = 0; i < 4; ++i) {
        auto* b = WithControlId(new lumivex::CQorRadioButton(Q(names[i]), channelBox_), kRadioRgb + i);
        channel_->addButton(b, i);
        channelRow->addWidget(b);
    }
    layout->addWidget(channelBox_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));

    // Each handler captures its field by value, so one set of connections serves both rows.
    for (Field f : {Field::Bright, Field::Contrast}) {
        QLineEdit* e = Edit(f);
        connect(e, &QLineEdit::textEdited, this, [this, e, f] {
            double v = 0.0;
            // Negatives are switched on, as both values can go below 0.
            lumivex::DDX_Double(true, e, v, 1, kEditChars);
            onEdit(f, v);
        });
        connect(f == Field::Bright ? brightSpin_ : contrastSpin_, &lumivex::CDeltaSpin::deltaPos, this,
                [this, f](int delta, bool) { onSpin(f, delta); });
        connect(Slider(f), &QSlider::valueChanged, this, [this, f](int pos) {
            // ShowValues moves the slider with setValue, which emits valueChanged. Without this
            // test the slider's coarser position would overwrite a typed value.
            if (!filling_) onSlider(f, pos);
        });
    }
    // The clicked id is not needed, because ChangePlane(0, 0) reads the checked button itself.
    connect(channel_, &QButtonGroup::idClicked, this, [this](int) { ChangePlane(0, 0); });
}

CDlgBright::~CDlgBright() = default;

QLineEdit* CDlgBright::Edit(Field field) const { return field == Field::Bright ? bright_ : contrast_; }

QSlider* CDlgBright::Slider(Field field) const { return field == Field::Bright ? brightSlider_ : contrastSlider_; }

bool CDlgBright::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (GetImage()) model_.SetAverage(BrightContModel::MeanLevel(*GetImage()));
    // A fresh dialog starts at 0 and 0 whatever was used last time.
    if (fresh_) model_.Reset();
    // Comes after the reset above, which would otherwise wipe the given parameters. The channel is
    // set up next, and the controls are filled last.
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    model_.InitChannel(GetDispChannelPalette());
    const bool colour = ColourImage(GetImage().get());
    channelBox_->setEnabled(colour);
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(colour);
    ShowValues(true);
    // Images held in blocks are previewed in tiles.
    if (GetImage() && GetImage()->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(50, 0);
    return focus;
}

// Only the direction towards the controls needs work here; the handlers already bring each edit
// into the model as it happens.
bool CDlgBright::DoDataExchange(bool save) {
    if (!save) ShowValues(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgBright::ShowValues(bool initial) {
    filling_ = true;
    // A negative channel checks the RGB button. An id with no button gives null and leaves the
    // check marks alone.
    if (QAbstractButton* b = channel_->button(std::max(model_.Channel(), 0))) b->setChecked(true);
    for (Field f : {Field::Bright, Field::Contrast}) {
        double v = model_.Shown(f);
        QLineEdit* e = Edit(f);
        // A text that already reads as the value stays as typed ("12.").
        double shown = 0.0;
        lumivex::DDX_Double(true, e, shown, 1, kEditChars);
        // An empty edit reads as 0, so the exchange alone would leave a
        // zero unwritten.
        if (e->text().isEmpty())
            e->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
        else if (shown != v)
            lumivex::DDX_Double(false, e, v, 1, kEditChars);
        // The initial fill and later refills use different position functions; only OnInitDialog
        // asks for the initial one.
        Slider(f)->setValue(initial ? BrightContModel::InitSliderPos(v) : BrightContModel::SliderPos(v));
    }
    filling_ = false;
}

// Both fields are refilled, whichever changed, so the parameter has no name. Without an image the
// controls still follow, but no preview starts.
void CDlgBright::Changed(Field) {
    ShowValues(false);
    if (GetImage()) StartPreView();
}

// The typed text survives the refill, because ShowValues leaves a text that already reads as the
// model's value.
void CDlgBright::onEdit(Field field, double value) {
    if (filling_) return;
    model_.OnEdit(field, value);
    Changed(field);
}

// The delta goes to the model with its sign unchanged, so the model decides which way the arrows
// count.
void CDlgBright::onSpin(Field field, int delta) {
    model_.OnSpin(field, delta);
    Changed(field);
}

void CDlgBright::onSlider(Field field, int pos) {
    model_.OnSlider(field, pos);
    Changed(field);
}

// Nothing happens when the model reports no change, which also stops a palette change from
// circling back through UpdateChannel. The palette is given the model's channel rather than ch, so
// it shows what the model really took.
void CDlgBright::ChangePlane(int fromPalette, int channel) {
    const int ch = fromPalette ? channel : std::max(channel_->checkedId(), 0);
    if (!model_.ChangePlane(ch)) return;
    ShowValues(false);
    if (GetImage()) StartPreView();
    SetDispChannelPalette(model_.Channel(), 0);
}

void CDlgBright::UpdateChannel() { ChangePlane(1, GetDispChannelPalette()); }

void CDlgBright::UpdateRegistry(int bSave, const char* /*section*/) {
    // Only the position and the preview switch are kept.
    CQorPreviewDialog::UpdateRegistry(bSave, BrightContModel::kSection);
}

// Returns 1 whenever there is an image. A null source tells the model that no undo image is
// available.
int CDlgBright::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    model_.Apply(*GetImage(), Source(GetUndoImage()), context, final);
    return 1;
}

void CDlgBright::SetScriptParam(std::string& param) {
    // The model is told whether the image has colour planes, and the palette then moves to the
    // channel the model returns.
    SetDispChannelPalette(model_.SetScriptParam(param, ColourImage(GetImage().get())), 1);
}

int CDlgBright::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    CZylImage* source = Source(GetUndoImage());
    // Set before the replay. OnInitDialog measures the current image, but here the undo image
    // comes first, so an image that was already changed does not shift the average.
    model_.SetAverage(BrightContModel::MeanLevel(source ? *source : *GetImage()));
    return ReplayImageProc(param);
}

void CDlgBright::ScriptToCmd(std::string& script, std::string& display) {
    display = BrightContModel::ScriptToCmd(script);
}

int CDlgBright::SetCmd() {
    // ScriptToCmd takes its display text from script_, so the line has to be built first.
    script_ = model_.ScriptLine(ColourImage(GetImage().get()), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
