/*
 * Sets two noise reduction strengths, one for luminance and one for colour, and previews them on
 * the image. The control handlers write into model_, then ShowValues refills the controls under
 * filling_ and Changed starts the preview. The model gets the current image together with Source,
 * so that repeated previews can start from the undo image. On a grey image the colour strength is
 * held at zero when the dialog opens and its controls are disabled.
 */
#include "qord01/qt/DlgLabDenoise.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QSlider>
#include <QVBoxLayout>

using lumivex::dlg::LabDenoiseModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// The id is also stored as the object name, which is how OnInitDialog finds the colour controls
// with findChild.
template <class W>
W* Named(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

double Read(QLineEdit* e) {
    double v = 0.0;
    lumivex::DDX_Double(true, e, v, 0, kEditChars);
    return v;
}

// Leaves text alone that already reads as v, so typing is not reformatted. Zero is written
// directly, because an empty edit reads as 0 as well and the exchange could take it for unchanged.
void Show(QLineEdit* e, double v) {
    if (!e->text().isEmpty() && Read(e) == v) return;
    if (v == 0.0)
        e->setText(QStringLiteral("0"));
    else
        lumivex::DDX_Double(false, e, v, 0, kEditChars);
}

}  // namespace

CDlgLabDenoise::CDlgLabDenoise(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("輝度/カラーノイズ低減"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // The edit and slider pointers come in by reference, so the lambda fills the members. The
    // handlers outlive this call and therefore capture only this and a copy of isL.
    auto row = [&](int r, QWidget* label, int editId, int spinId, int sliderId, QLineEdit*& edit, QSlider*& slider,
                   bool isL) {
        edit = Named(new lumivex::CQorEdit(this), editId);
        edit->setMaxLength(kEditChars);
        auto* spin = Named(new lumivex::CDeltaSpin(this), spinId);
        slider = Named(new lumivex::CQorSlider(Qt::Horizontal, this), sliderId);
        slider->setRange(0, 10000);
        slider->setMinimumWidth(220);
        grid->addWidget(label, r, 0);
        grid->addWidget(edit, r, 1);
        grid->addWidget(spin, r, 2);
        grid->addWidget(slider, r + 1, 0, 1, 3);
        // One handler serves both edits and reads them again through the members. A disabled
        // colour edit is skipped, so its text cannot replace the zero held for a grey image.
        connect(edit, &QLineEdit::textEdited, this, [this] {
            if (filling_) return;
            model_.lBlur = LabDenoiseModel::Clamp(Read(l_));
            if (ab_->isEnabled()) model_.abBlur = LabDenoiseModel::Clamp(Read(ab_));
            ShowValues();
            Changed();
        });
        connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, isL](int delta, bool) {
            if (filling_) return;
            // The step applies to the value held, not to the edit's text.
            double& v = isL ? model_.lBlur : model_.abBlur;
            v = LabDenoiseModel::Spin(v, delta);
            ShowValues();
            Changed();
        });
        // ShowValues moves the sliders too. The filling_ test keeps a typed value from being
        // replaced by the value of the slider position nearest to it.
        connect(slider, &QSlider::valueChanged, this, [this, isL](int pos) {
            if (filling_) return;
            (isL ? model_.lBlur : model_.abBlur) = LabDenoiseModel::FromSlider(pos);
            ShowValues();
            Changed();
        });
    };
    // Rows are two apart, as each strength puts its slider in the row below its edit: 0 and 1,
    // then 2 and 3.
    row(0, new lumivex::CQorStatic(Q("輝度ノイズ低減(&L)："), this), kEditL, kSpinL, kSliderL, l_, lSlider_, true);
    row(2, Named(new lumivex::CQorStatic(Q("カラーノイズ低減(&A)："), this), kLabelAb), kEditAb, kSpinAb, kSliderAb,
        ab_, abSlider_, false);
    layout->addLayout(grid);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgLabDenoise::~CDlgLabDenoise() = default;

bool CDlgLabDenoise::Colour() const { return GetImage() && GetImage()->IsColor(); }

// An undo image without planes holds no pixels to read, so the current image serves instead.
CZylImage* CDlgLabDenoise::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgLabDenoise::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (!Colour()) {
        for (int id : {kLabelAb, kEditAb, kSliderAb, kSpinAb})
            if (auto* w = findChild<QWidget*>(QString::number(id))) w->setEnabled(false);
        model_.abBlur = 0.0;
    }
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // The parameters just taken may carry a colour strength, so the zero has to be set again for a
    // grey image.
    if (!Colour()) model_.abBlur = 0.0;
    ShowValues();
    CZylImage* image = GetImage().get();
    if (image && int(image->GetAllocationPolicy()) != 0) Preview().SetBand(256, 1);
    // Set last, so that Changed starts no preview while the dialog is still being filled.
    opened_ = true;
    return focus;
}

void CDlgLabDenoise::ShowValues() {
    filling_ = true;
    Show(l_, model_.lBlur);
    Show(ab_, model_.abBlur);
    lSlider_->setValue(LabDenoiseModel::SliderPos(model_.lBlur));
    abSlider_->setValue(LabDenoiseModel::SliderPos(model_.abBlur));
    filling_ = false;
}

void CDlgLabDenoise::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgLabDenoise::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, LabDenoiseModel::kSection);
    model_.UpdateRegistry(bSave, Colour());
}

// Prepares the model from the source before ImageProc runs. ScriptProc calls it directly ahead of
// its replay.
int CDlgLabDenoise::PreImageProc(Context*, int) {
    if (CZylImage* source = Source()) model_.Prepare(*source);
    return 1;
}

// calls_, when set, stands in for the default set of calls. The local default lives until Apply
// has returned.
int CDlgLabDenoise::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::LabDenoiseCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CDlgLabDenoise::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgLabDenoise::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    (void)PreImageProc(nullptr, 1);
    return ReplayImageProc(param);
}

void CDlgLabDenoise::ScriptToCmd(std::string& script, std::string& display) {
    display = LabDenoiseModel::ScriptToCmd(script);
}

int CDlgLabDenoise::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
