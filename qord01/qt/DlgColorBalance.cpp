/*
 * Keeps an edit, a spin and a slider for each of red, green and blue in step with one
 * ColorBalanceModel, which also does the image work. A user action changes the model first;
 * UpdateColor then writes all three values back to the controls and starts a preview if there is
 * an image. While it writes, filling_ is true, which stops the controls' own signals from being
 * taken for new input.
 */
#include "qord01/qt/DlgColorBalance.h"

#include "qord01/ScriptText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QVBoxLayout>

using lumivex::dlg::ColorBalanceModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgColorBalance::CDlgColorBalance(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("カラーバランス"));
    auto* layout = new QVBoxLayout(this);
    auto* fields = new QGridLayout;
    const char* labels[] = {"赤(&R)：", "緑(&G)：", "青(&B)："};
    for (int c = 0; c < 3; ++c) {
        const auto i = static_cast<std::size_t>(c);
        edits_[i] = WithControlId(new lumivex::CQorEdit(this), kEdit[i]);
        edits_[i]->setMaxLength(kEditChars);
        spins_[i] = WithControlId(new lumivex::CDeltaSpin(this), kSpin[i]);
        sliders_[i] = WithControlId(new lumivex::CQorSlider(Qt::Horizontal, this), kSlider[i]);
        sliders_[i]->setRange(0, ColorBalanceModel::kSliderMax);
        sliders_[i]->setTickInterval(ColorBalanceModel::kSliderTick);
        sliders_[i]->setTickPosition(QSlider::TicksBelow);
        sliders_[i]->setMinimumWidth(200);
        fields->addWidget(new lumivex::CQorStatic(Q(labels[c]), this), c, 0);
        fields->addWidget(edits_[i], c, 1);
        fields->addWidget(spins_[i], c, 2);
        fields->addWidget(sliders_[i], c, 3);
        QLineEdit* e = edits_[i];
        // The edit pointer and row number are captured by value, because the lambda runs long
        // after the loop variables are gone.
        connect(e, &QLineEdit::textEdited, this, [this, e, c] {
            double v = 0.0;
            lumivex::DDX_Double(true, e, v, 1, kEditChars);
            onEdit(c, v);
        });
        connect(spins_[i], &lumivex::CDeltaSpin::deltaPos, this, [this, c](int delta, bool) { onSpin(c, delta); });
        // Unlike textEdited, valueChanged is also sent when code moves the slider. Without the
        // test, UpdateColor would feed a whole-number position back into the model and overwrite a
        // value with decimals.
        connect(sliders_[i], &QSlider::valueChanged, this, [this, c](int pos) {
            if (!filling_) onSlider(c, pos);
        });
    }
    layout->addLayout(fields);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgColorBalance::~CDlgColorBalance() = default;

bool CDlgColorBalance::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    // The reset has to come before the image parameters, or it would wipe what they have just set.
    if (fresh_) model_.Reset();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    UpdateColor(false);
    // With no image at all, the same band values are used as for the FixedSize policy.
    if (GetImage() && GetImage()->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(100, 0);
    return focus;
}

bool CDlgColorBalance::DoDataExchange(bool save) {
    // Only the filling direction needs work here, since the edit, spin and slider handlers have
    // already put each change into the model.
    if (!save) UpdateColor(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgColorBalance::UpdateColor(bool preview) {
    filling_ = true;
    for (std::size_t i = 0; i < 3; ++i) {
        double v = model_.Value(static_cast<int>(i));
        double shown = 0.0;
        // The edit is read back first so that numbers are compared, not texts. If the model kept
        // something other than what was typed, the two differ and the edit is rewritten.
        lumivex::DDX_Double(true, edits_[i], shown, 1, kEditChars);
        // A text that already reads as the value stays as typed ("12.").
        // An empty edit reads as 0, so the exchange alone would leave a
        // zero unwritten.
        if (edits_[i]->text().isEmpty())
            edits_[i]->setText(QString::fromStdString(lumivex::dlg::EditText("%f", v)));
        else if (shown != v)
            lumivex::DDX_Double(false, edits_[i], v, 1, kEditChars);
        // The slider sends valueChanged from within setValue, so filling_ must stay true until the
        // loop has ended.
        sliders_[i]->setValue(ColorBalanceModel::SliderPos(v));
    }
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

void CDlgColorBalance::onEdit(int colour, double value) {
    if (filling_) return;
    model_.OnEdit(colour, value);
    UpdateColor(true);
}

void CDlgColorBalance::onSpin(int colour, int delta) {
    model_.OnSpin(colour, delta);
    UpdateColor(true);
}

void CDlgColorBalance::onSlider(int colour, int pos) {
    model_.OnSlider(colour, pos);
    UpdateColor(true);
}

void CDlgColorBalance::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, ColorBalanceModel::kSection);
}

int CDlgColorBalance::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // An undo image without planes counts as none, and the model is then given a null source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

int CDlgColorBalance::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class has already received the parameter at this point, even when there is no image
    // and the result is 0.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgColorBalance::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorBalanceModel::ScriptToCmd(script);
}

int CDlgColorBalance::SetCmd() {
    // ScriptToCmd reads script_ to build the display text, which fixes the order of these two
    // steps.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
