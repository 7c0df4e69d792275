/*
 * Corrects guiding errors in an image from four values: size, direction, strength and suppression
 * of dark fringes. Each control changes the model, which is written back to the controls before
 * Changed asks for a preview. ImageProc lets the model compute from the undo image into the
 * current one. For scripts the model writes its line, and ReplayImageProc runs one again.
 */
#include "qord01/qt/DlgGuideErrorCanceller.h"

#include "ValueRows.h"

#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

using lumivex::dlg::GuideErrorModel;
namespace rows = lumivex::dlg::rows;

CDlgGuideErrorCanceller::CDlgGuideErrorCanceller(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(rows::Q("ガイドエラー補正"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    struct Spec {
        const char* label;
        const char* unit;
    };
    const Spec specs[4] = {{"大きさ(&M)：", ""}, {"向き(&D)：", "度"}, {"強さ(&W)：", ""}, {"黒縁抑制(&L)：", ""}};
    // The index selects the same value in specs, edits_, sliders_ and the model. Rows start at 0,
    // 2, 4 and 6, and the control ids are counted up from the first of each kind, so they must be
    // consecutive.
    for (int w = 0; w < 4; ++w) {
        const rows::Row row = rows::AddRow(this, grid, 2 * w, specs[w].label, specs[w].unit, kEditSize + w,
                                           kSpinSize + w, kSliderSize + w, 0, GuideErrorModel::SliderMax(w));
        edits_[w] = row.edit;
        sliders_[w] = row.slider;
        // textEdited fires for typing but not for setText. All four fields are read again, then
        // clamped together and shown as clamped.
        connect(row.edit, &QLineEdit::textEdited, this, [this] {
            for (int v = 0; v < 4; ++v) model_.Ref(v) = rows::ReadReal(edits_[v], v == GuideErrorModel::kAngle);
            model_.Clamp();
            ShowValues();
            UpdateSlider();
            Changed();
        });
        connect(row.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, w](int delta, bool) {
            model_.Spin(w, delta);
            ShowValues();
            UpdateSlider();
            Changed();
        });
        // UpdateSlider is left out here, since the slider already stands where the user put it.
        connect(row.slider, &QSlider::valueChanged, this, [this, w](int pos) {
            model_.Slide(w, pos);
            ShowValues();
            Changed();
        });
    }
    layout->addLayout(grid);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgGuideErrorCanceller::~CDlgGuideErrorCanceller() = default;

// Prefers the undo image, so that repeated previews start from the unprocessed pixels, and falls
// back to the current image when the undo image is absent or has no planes. The pointer is
// borrowed and can be null.
CZylImage* CDlgGuideErrorCanceller::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

bool CDlgGuideErrorCanceller::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    UpdateSlider();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    ShowValues();
    UpdateSlider();
    // Set last: until then Changed does nothing, so setting up the controls starts no preview.
    opened_ = true;
    return focus;
}

void CDlgGuideErrorCanceller::ShowValues() {
    // The angle alone passes true here, and ReadReal gets the same flag when the field is read
    // back.
    for (int w = 0; w < 4; ++w) rows::ShowReal(edits_[w], model_.Get(w), w == GuideErrorModel::kAngle);
}

void CDlgGuideErrorCanceller::UpdateSlider() {
    for (int w = 0; w < 4; ++w) rows::Place(sliders_[w], GuideErrorModel::SliderPos(w, model_.Get(w)));
}

void CDlgGuideErrorCanceller::Changed() {
    if (opened_ && GetImage()) StartPreView();
}

void CDlgGuideErrorCanceller::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, GuideErrorModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgGuideErrorCanceller::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Stands in when calls_ is not set and lives until Apply has returned.
    lumivex::dlg::GuideErrorCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CDlgGuideErrorCanceller::SetScriptParam(std::string& param) {
    // A comma in the parameter selects 1, its absence 0: "10,45" gives 1 and "10" gives 0.
    SetDispChannelPalette(param.find(',') != std::string::npos ? 1 : 0, 1);
    model_.SetScriptParam(param);
}

int CDlgGuideErrorCanceller::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgGuideErrorCanceller::ScriptToCmd(std::string& script, std::string& display) {
    display = GuideErrorModel::ScriptToCmd(script);
}

int CDlgGuideErrorCanceller::SetCmd() {
    script_ = model_.ScriptLine();
    // The display text is derived from the script line, so script_ has to be set first.
    ScriptToCmd(script_, cmdText_);
    return 1;
}
