/*
 * Sets a noise reduction strength and two radii, each by edit, spin or slider, and has a
 * NoiseCutModel process the image with them. Handlers pass the row number on as a model field, and
 * UpdateValues writes all fields back to the controls and starts the preview. Here the edits
 * report every text change, including those made by code, so filling_ guards both edits and
 * sliders.
 */
#include "qord01/qt/DlgColorNoiseCut.h"

#include "qord01/ScriptText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

using lumivex::dlg::NoiseCutModel;
using Field = NoiseCutModel::Field;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Turns a control row, 0 to 2, into a model field by a plain cast. The enum values must therefore
// keep the order of the labels and ranges in the constructor.
Field FieldOf(int i) { return static_cast<Field>(i); }

}  // namespace

CDlgColorNoiseCut::CDlgColorNoiseCut(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("ノイズ低減"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    const char* labels[] = {"強さ(&S)：", "ぼかし半径(&R)：", "輪郭抽出半径(&W)："};
    // Each row gives minimum, maximum and tick interval of a slider: the strength runs from 0 to
    // 100, both radii from 1 to 4 with a tick every 2.
    const int ranges[3][3] = {{0, 100, 100}, {1, 4, 2}, {1, 4, 2}};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        sliders_[i] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[i]);
        sliders_[i]->setRange(ranges[c][0], ranges[c][1]);
        sliders_[i]->setTickInterval(ranges[c][2]);
        sliders_[i]->setTickPosition(QSlider::TicksBelow);
        sliders_[i]->setMinimumWidth(160);
        fields->addWidget(new lumivex::CQorStatic(Q(labels[c]), this), c, 0);
        fields->addWidget(edits_[i], c, 1);
        fields->addWidget(spins_[i], c, 2);
        fields->addWidget(sliders_[i], c, 3);
        QLineEdit* e = edits_[i];
        connect(e, &QLineEdit::textChanged, this, [this, e, c] {
            // textChanged also fires when UpdateValues writes the edit, hence the flag. An empty
            // text is skipped so that the user can clear the edit and type a new number without a
            // 0 reaching the model in between.
            if (filling_ || e->text().isEmpty()) return;
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, 1, kEditChars);
            onEdit(c, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, c](int delta, bool) { onSpin(c, delta); });
        connect(sliders_[i], &QSlider::valueChanged, this, [this, c](int pos) {
            if (!filling_) onSlider(c, pos);
        });
    }
    layout->addLayout(fields);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgColorNoiseCut::~CDlgColorNoiseCut() = default;

bool CDlgColorNoiseCut::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    UpdateValues(false);
    // Measured after the image parameters are set, so that the level of the image actually opened
    // is the one that stays. An image without planes is not measured.
    if (GetImage() && GetImage()->GetPlanes() > 0) model_.modeLevel = NoiseCutModel::ModeLevel(*GetImage());
    // For a FixedSize or missing image the preview keeps the band it already has.
    if (GetImage() && GetImage()->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    return focus;
}

bool CDlgColorNoiseCut::DoDataExchange(bool save) {
    if (!save) UpdateValues(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgColorNoiseCut::UpdateValues(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = model_.Value(FieldOf(int(i)));
        double shown = 0.0;
        // An empty edit is not read, and the next condition tests for it separately. Otherwise
        // shown would stay 0 and a model value of 0 would look as if it were already displayed.
        if (!edits_[i]->text().isEmpty()) lumivex::DDX_Double(true, edits_[i], shown, 1, kEditChars);
        // A text that already reads as the value stays as typed ("2.").
        if (edits_[i]->text().isEmpty() || shown != v) lumivex::DDX_Double(false, edits_[i], v, 1, kEditChars);
        // The model needs the field as well as its value, since the rows have different slider
        // scales.
        sliders_[i]->setValue(model_.SliderPos(FieldOf(int(i))));
    }
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

void CDlgColorNoiseCut::onEdit(int field, double value) {
    model_.OnEdit(FieldOf(field), value);
    UpdateValues(true);
}

void CDlgColorNoiseCut::onSpin(int field, int delta) {
    model_.OnSpin(FieldOf(field), delta);
    UpdateValues(true);
}

void CDlgColorNoiseCut::onSlider(int field, int pos) {
    model_.OnSlider(FieldOf(field), pos);
    UpdateValues(true);
}

void CDlgColorNoiseCut::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, NoiseCutModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgColorNoiseCut::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    // These default calls are used unless calls_ points to others. The object is local, so the
    // model may use it only until Apply returns.
    lumivex::dlg::NoiseCutCalls real;
    // The model's own result is returned here, so a failure it reports reaches the caller.
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

int CDlgColorNoiseCut::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class receives the parameter even if there is no image to replay it on.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgColorNoiseCut::ScriptToCmd(std::string& script, std::string& display) {
    display = NoiseCutModel::ScriptToCmd(script);
}

int CDlgColorNoiseCut::SetCmd() {
    // The script line must be stored before ScriptToCmd derives the display text from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
