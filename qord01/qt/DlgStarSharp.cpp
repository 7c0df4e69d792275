/*
 * Binds the star size, threshold and radius rows, a checkbox and the channel radios to one model
 * and turns their changes into previews. A text or spin handler reads the fields into the model,
 * lets the model apply the change, redisplays the result through ShowValues and ends in Changed.
 * Changed starts a preview only when OnInitDialog has finished and an image exists. Channel
 * changes run both ways between the radios and the display palette. The same model then supplies
 * the image processing, the registry values and the script line.
 */
#include "qord01/qt/DlgStarSharp.h"

#include "ValueRows.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::StarSharpModel;
namespace rows = lumivex::dlg::rows;

CDlgStarSharp::CDlgStarSharp(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    paletteDisp_ = 1;
    setWindowTitle(rows::Q("スターシャープ"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const rows::Row s = rows::AddRow(this, grid, 0, "星像の大きさ(&S)：", "", kEditSize, kSpinSize, kSliderSize, 0, 18);
    const rows::Row t =
        rows::AddRow(this, grid, 2, "しきい値(&T)：", "%", kEditThreshold, kSpinThreshold, kSliderThreshold, 0, 40);
    const rows::Row r =
        rows::AddRow(this, grid, 4, "半径(&R)：", "ピクセル", kEditRadius, kSpinRadius, kSliderRadius, 0, 38);
    size_ = s.edit, threshold_ = t.edit, radius_ = r.edit;
    sliders_[StarSharpModel::kSizeSlider] = s.slider;
    sliders_[StarSharpModel::kThresholdSlider] = t.slider;
    sliders_[StarSharpModel::kRadiusSlider] = r.slider;
    // Takes in all three fields, not only the edited one, because ShowValues afterwards rewrites
    // all three from the model and would otherwise put back an older value.
    auto readAll = [this] {
        model_.Current().size = rows::ReadReal(size_);
        model_.Current().threshold = rows::ReadReal(threshold_);
        model_.Current().radius = rows::ReadReal(radius_);
    };
    connect(s.edit, &QLineEdit::textEdited, this, [this, readAll] {
        readAll();
        model_.TypeSize(model_.Current().size);
        ShowValues();
        Changed();
    });
    connect(s.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, readAll](int delta, bool) {
        readAll();
        model_.SpinSize(delta);
        ShowValues();
        Changed();
    });
    connect(t.edit, &QLineEdit::textEdited, this, [this, readAll] {
        readAll();
        model_.TypeThreshold(model_.Current().threshold);
        ShowValues();
        Changed();
    });
    connect(t.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, readAll](int delta, bool) {
        readAll();
        model_.SpinThreshold(delta);
        ShowValues();
        Changed();
    });
    connect(r.edit, &QLineEdit::textEdited, this, [this, readAll] {
        readAll();
        model_.TypeRadius(model_.Current().radius);
        ShowValues();
        // The preview band is derived from the radius, so it is set before Changed starts the
        // preview that uses it.
        UpdateAmount();
        Changed();
    });
    connect(r.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, readAll](int delta, bool) {
        readAll();
        model_.SpinRadius(delta);
        ShowValues();
        UpdateAmount();
        Changed();
    });
    for (int k = 0; k < 3; ++k)
        connect(sliders_[k], &QSlider::valueChanged, this, [this, k](int pos) {
            // The loop index is also the model's slider number. This holds because sliders_ was
            // filled through the model's own slider constants; the loop needs those to cover 0 to
            // 2.
            model_.Slide(k, pos);
            ShowValues();
            Changed();
        });
    layout->addLayout(grid);
    keepCore_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("星の芯を残す(&L)"), this), kCheckKeepCore);
    connect(keepCore_, &QCheckBox::clicked, this, [this](bool on) {
        model_.keepCore = on ? 1 : 0;
        Changed();
    });
    layout->addWidget(keepCore_);
    const rows::ChannelRadios c = rows::AddChannelRadios(this, kGroupChannel, kRadioRgb);
    channelBox_ = c.box, channel_ = c.group;
    connect(channel_, &QButtonGroup::idClicked, this, [this](int id) { ChangePlane(id); });
    layout->addWidget(channelBox_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgStarSharp::~CDlgStarSharp() = default;

bool CDlgStarSharp::Colour() const { return GetImage() && GetImage()->IsColor(); }

// Chooses the input pixels for ImageProc: the undo image if it has planes, otherwise the image
// itself, in which case source and target are the same object. The pointer is borrowed and may be
// null when there is no image.
CZylImage* CDlgStarSharp::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgStarSharp::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    Preview().SetBand(10, 0);
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // The palette's channel replaces whatever the parameters set, limited to the four radios: 5
    // becomes 3 and -1 becomes 0. It has to be in place before UpdateParam and ShowValues use it.
    model_.values.channel = std::clamp(GetDispChannelPalette(), 0, 3);
    model_.values.UpdateParam(0);
    channelBox_->setEnabled(Colour());
    for (QAbstractButton* b : channel_->buttons()) b->setEnabled(Colour());
    ShowValues();
    UpdateAmount();
    // Set last, so that filling the controls above cannot start a preview through Changed.
    opened_ = true;
    return focus;
}

void CDlgStarSharp::ShowValues() {
    const auto& v = model_.values.current;
    rows::ShowReal(size_, v.size);
    rows::ShowReal(threshold_, v.threshold);
    rows::ShowReal(radius_, v.radius);
    rows::Place(sliders_[StarSharpModel::kSizeSlider], StarSharpModel::SizePos(v.size));
    rows::Place(sliders_[StarSharpModel::kThresholdSlider], StarSharpModel::ThresholdPos(v.threshold));
    rows::Place(sliders_[StarSharpModel::kRadiusSlider], StarSharpModel::RadiusPos(v.radius));
    // The blocker lasts to the end of the function but silences only this checkbox.
    const QSignalBlocker block(keepCore_);
    keepCore_->setChecked(model_.keepCore != 0);
    rows::ShowChannel({channelBox_, channel_}, model_.values.channel);
}

void CDlgStarSharp::UpdateAmount() { Preview().SetBand(StarSharpModel::PreviewAmount(model_.Current().radius), 0); }

void CDlgStarSharp::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgStarSharp::ChangePlane(int channel) {
    // If the model reports no change, neither the preview nor the palette is touched.
    if (!model_.ChangePlane(channel)) return;
    ShowValues();
    Changed();
    SetDispChannelPalette(model_.values.channel, 0);
}

// The opposite direction to ChangePlane: the palette has changed and the dialog follows. It does
// not write the channel back to the palette, and does nothing before the dialog has opened.
void CDlgStarSharp::UpdateChannel() {
    if (!opened_) return;
    if (!model_.ChangePlane(std::clamp(GetDispChannelPalette(), 0, 3))) return;
    ShowValues();
    Changed();
}

void CDlgStarSharp::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, StarSharpModel::kSection);
    // On saving, this comes before the model writes its values; it is the counterpart of
    // UpdateParam(0) in OnInitDialog.
    if (bSave) model_.values.UpdateParam(1);
    model_.UpdateRegistry(bSave);
}

int CDlgStarSharp::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::StarSharpCalls real;
    // A set calls_ replaces the real operations. The local object only has to live until Apply
    // returns.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CDlgStarSharp::SetScriptParam(std::string& param) {
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

int CDlgStarSharp::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // Fetched before the replay because ImageProc works from this model; 0.6 is the default.
    lumivex::CRegistry::UpdateReg(StarSharpModel::kSection, "RangeN", 0.6, model_.rangeN, 0);
    return ReplayImageProc(param);
}

void CDlgStarSharp::ScriptToCmd(std::string& script, std::string& display) {
    display = StarSharpModel::ScriptToCmd(script);
}

int CDlgStarSharp::SetCmd() {
    // The script line is built first, since the display text is derived from it.
    script_ = model_.ScriptLine(Colour(), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}
