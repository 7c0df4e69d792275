/*
 * Turns brightness, blur and threshold values into a selection mask and previews it. PreDo swaps
 * the dialog's document, image and undo image through swap_, and PostDo ends that swap on OK, on
 * cancel or after a script. The value rows write into model_ first, then ShowValues copies the
 * model back to the widgets and Changed starts a preview. ImageProc does nothing unless the swap
 * is working, so PreDo has to succeed before it.
 */
#include "qord01/qt/DlgMakeMask.h"

#include "ValueRows.h"

#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QVBoxLayout>

using lumivex::dlg::MakeMaskModel;
namespace rows = lumivex::dlg::rows;

CDlgMakeMask::CDlgMakeMask(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    otherWindow_ = 1;
    setWindowTitle(rows::Q("選択マスク作成"));
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    const char* labels[3] = {"明るさ(&A)：", "ぼかし(&B)：", "しきい値(&T)："};
    const char* units[3] = {"", "", "%"};
    for (int w = 0; w < 3; ++w) {
        // Ids step by three per row, so w = 2 uses kEditMag + 6, kSpinMag + 6 and kSliderMag + 6;
        // the id constants must keep that spacing.
        const rows::Row row = rows::AddRow(this, grid, 2 * w, labels[w], units[w], kEditMag + 3 * w, kSpinMag + 3 * w,
                                           kSliderMag + 3 * w, 0, MakeMaskModel::kSliderTop[w]);
        edits_[w] = row.edit, sliders_[w] = row.slider;
        connect(row.edit, &QLineEdit::textEdited, this, [this, w] {
            model_.Type(w, rows::ReadReal(edits_[w]));
            ShowValues();
            Changed();
        });
        connect(row.spin, &lumivex::CDeltaSpin::deltaPos, this, [this, w](int delta, bool shift) {
            model_.Type(w, rows::ReadReal(edits_[w]));  // the edit's text first
            model_.Spin(w, delta, shift, (KeyModifiers() & kModCtrl) != 0);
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
    useNow_ =
        rows::Named(new lumivex::CQorCheckBox(rows::Q("作成した選択マスクを元画像に適用(&U)"), this), kCheckUseNow);
    showOrg_ = rows::Named(new lumivex::CQorCheckBox(rows::Q("元画像を重ねて表示(&O)"), this), kCheckShowOrg);
    connect(useNow_, &QCheckBox::clicked, this, [this](bool on) { model_.useNow = on ? 1 : 0; });
    connect(showOrg_, &QCheckBox::clicked, this, [this](bool on) {
        model_.showOrg = on ? 1 : 0;
        Changed();
    });
    layout->addWidget(useNow_);
    layout->addWidget(showOrg_);
    layout->addWidget(PreviewCheckBox());
    // After the base's handling of the same click.
    connect(PreviewCheckBox(), &QCheckBox::clicked, this, [this] { showOrg_->setEnabled(IsPreView() != 0); });
    layout->addWidget(CreateButtonBox(true));
}

CDlgMakeMask::~CDlgMakeMask() = default;

bool CDlgMakeMask::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (!PreDo()) {
        // Nothing to work on and nothing to swap back: the window ends as
        // cancelled before anything is processed.
        CQorPreviewDialog::OnCancel();
        return focus;
    }
    ShowValues();
    CZylImage* image = GetImage().get();
    // A nonzero allocation policy takes a band of 512 in mode 1; everything else, a missing image
    // included, takes 10 in mode 0.
    if (image && int(image->GetAllocationPolicy()) != 0)
        Preview().SetBand(512, 1);
    else
        Preview().SetBand(10, 0);
    showOrg_->setEnabled(IsPreView() != 0);
    // Set last, so that a slider signal raised while the controls are being filled cannot start a
    // preview through Changed.
    opened_ = true;
    return focus;
}

int CDlgMakeMask::PreDo() { return swap_.Begin(doc_, image_, undo_) ? 1 : 0; }

// Does nothing when no swap is in force, as after a failed PreDo. End gets true only when the
// caller accepts and the apply box is set, so a cancel passes false whatever the box holds.
void CDlgMakeMask::PostDo(int ok) {
    if (!swap_.Working()) return;
    newDoc_ = swap_.End(doc_, image_, undo_, ok && model_.useNow);
}

// The base runs before PostDo, so an ImageProc call made from it still finds the swap working.
void CDlgMakeMask::OnOK() {
    CQorPreviewDialog::OnOK();
    // A refused OK leaves the window open on the mask document.
    if (GetResult() == kIdOk) PostDo(1);
}

void CDlgMakeMask::OnCancel() {
    PostDo(0);
    CQorPreviewDialog::OnCancel();
}

// Prefers the undo image when it has at least one plane, so that repeated previews start from
// unprocessed pixels.
CZylImage* CDlgMakeMask::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void CDlgMakeMask::ShowValues() {
    // The order must match the index the constructor gives to Type, Spin and Slide.
    const double values[3] = {model_.brightness, model_.blur, model_.threshold};
    for (int w = 0; w < 3; ++w) {
        rows::ShowReal(edits_[w], values[w]);
        rows::Place(sliders_[w], model_.SliderPos(w));
    }
    const QSignalBlocker blockUse(useNow_), blockOrg(showOrg_);
    useNow_->setChecked(model_.useNow != 0);
    showOrg_->setChecked(model_.showOrg != 0);
}

void CDlgMakeMask::Changed() {
    if (opened_ && swap_.Working()) StartPreView();
}

void CDlgMakeMask::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, MakeMaskModel::kSection);
    model_.UpdateRegistry(bSave);
}

// Returns 1 whenever Apply has run. A non-null calls_ replaces the default set of processing
// calls.
int CDlgMakeMask::ImageProc(Context* context, int final) {
    if (!swap_.Working() || !GetImage()) return 0;
    lumivex::dlg::MakeMaskCalls real;
    model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
    return 1;
}

void CDlgMakeMask::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgMakeMask::PreScriptProc() { return PreDo(); }

int CDlgMakeMask::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!swap_.Working()) return 0;
    return ReplayImageProc(param);
}

int CDlgMakeMask::AfterScriptProc() {
    PostDo(1);
    return 1;
}

void CDlgMakeMask::ScriptToCmd(std::string& script, std::string& display) {
    display = MakeMaskModel::ScriptToCmd(script);
}

int CDlgMakeMask::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
