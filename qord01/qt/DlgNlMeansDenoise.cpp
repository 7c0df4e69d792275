/*
 * Edits three denoising values, a strength, a brightness threshold and a blur radius for that
 * threshold, and previews the result. The three are addressed by index 0 to 2 throughout, so one
 * loop builds their rows and ShowValues refreshes them through model_.Ref. Handlers change the
 * model, then the widgets, then call Changed, which asks for a preview once OnInitDialog has
 * finished.
 */
#include "qord01/qt/DlgNlMeansDenoise.h"

#include "ValueRows.h"

#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

using lumivex::dlg::NlMeansModel;
namespace rows = lumivex::dlg::rows;

CDlgNlMeansDenoise::CDlgNlMeansDenoise(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(rows::Q("ノンローカル平均ノイズ低減"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* labels[3] = {"強さ(&S)：", "明るさのしきい値(&L)：", "しきい値のぼかし半径(&B)："};
    const int tops[3] = {50, 100, 50};
    for (int w = 0; w < 3; ++w) {
        // Control ids run in steps of three per row, so row 1 has its edit at kEditStrength + 3. A
        // new id must not break that spacing. Each row also starts two grid rows below the last,
        // at 0, 2 and 4.
        const rows::Row row = rows::AddRow(this, grid, 2 * w, labels[w], "", kEditStrength + 3 * w,
                                           kSpinStrength + 3 * w, kSliderStrength + 3 * w, 0, tops[w]);
        edits_[w] = row.edit, sliders_[w] = row.slider;
        connect(row.edit, &QLineEdit::textEdited, this, [this] {
            // Typing in one field reads all three again, so the handler needs no row index. Clamp
            // runs before ShowValues, which means an out-of-range entry is corrected on screen as
            // well as in the model.
            for (int v = 0; v < 3; ++v) model_.Ref(v) = rows::ReadReal(edits_[v]);
            model_.Clamp();
            ShowValues();
            Changed();
        });
        // The step applies to the value held, not to the edit's text.
        connect(row.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, w](int delta, bool) {
            model_.Spin(w, delta);
            ShowValues();
            Changed();
        });
        connect(row.slider, &QSlider::valueChanged, this, [this, w](int pos) {
            model_.Slide(w, pos);
            ShowValues();
            Changed();
        });
    }
    layout->addLayout(grid);
    showMask_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("マスク表示(&M)"), this), kCheckShowMask);
    overlay_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("元画像を重ねて表示(&N)"), this), kCheckOverlay);
    connect(showMask_, &QCheckBox::clicked, this, [this](bool on) {
        model_.showMask = on ? 1 : 0;
        // Asked after showMask has been stored, so the overlay box follows the new state and not
        // the previous one.
        overlay_->setEnabled(model_.OverlayEnabled());
        Changed();
    });
    connect(overlay_, &QCheckBox::clicked, this, [this](bool on) {
        model_.overlay = on ? 1 : 0;
        Changed();
    });
    layout->addWidget(showMask_);
    layout->addWidget(overlay_);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgNlMeansDenoise::~CDlgNlMeansDenoise() = default;

CZylImage* CDlgNlMeansDenoise::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgNlMeansDenoise::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    ShowValues();
    overlay_->setEnabled(model_.OverlayEnabled());
    CZylImage* image = GetImage().get();
    // The band is set here just for an image with a non-zero allocation policy; otherwise it stays
    // as the base class left it.
    if (image && int(image->GetAllocationPolicy()) != 0) Preview().SetBand(512, 0);
    opened_ = true;
    return focus;
}

void CDlgNlMeansDenoise::ShowValues() {
    for (int w = 0; w < 3; ++w) {
        rows::ShowReal(edits_[w], model_.Ref(w));
        rows::Place(sliders_[w], NlMeansModel::SliderPos(model_.Ref(w)));
    }
}

void CDlgNlMeansDenoise::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgNlMeansDenoise::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, NlMeansModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgNlMeansDenoise::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::NlMeansCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CDlgNlMeansDenoise::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// The result of the base class call is dropped. The caller gets the result of the replay, or 0
// when there is no image.
int CDlgNlMeansDenoise::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgNlMeansDenoise::ScriptToCmd(std::string& script, std::string& display) {
    display = NlMeansModel::ScriptToCmd(script);
}

int CDlgNlMeansDenoise::SetCmd() {
    // The script line has to be built first, because the display text in cmdText_ is derived from
    // it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
