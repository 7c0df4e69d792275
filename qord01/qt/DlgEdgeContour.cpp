/*
 * Implements two preview dialogs: one picks one of three edge detection patterns, the other sets a
 * step count and an out-of-range option for isophotes. In both, a control change is stored in
 * model_, and a preview starts only when opened_ is set and an image exists. ImageProc then
 * applies the model to the image, and the script functions write the same settings as a line or
 * replay one.
 */
#include "qord01/qt/DlgEdgeContour.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorCustomControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include <algorithm>

using lumivex::dlg::ContourModel;
using lumivex::dlg::LaplacianModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

// Returns the widget with its own type, so a new expression can be wrapped in place. The id is
// stored as a property and, as text, as the object name.
template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    widget->setObjectName(QString::number(id));
    return widget;
}

// Returns a pointer the caller does not own. It is null when there is neither a usable undo image
// nor a current one, so both ImageProc methods check GetImage() first.
CZylImage* SourceOf(const CQorImageDialog& d) {
    if (d.GetUndoImage() && d.GetUndoImage()->GetPlanes() > 0) return d.GetUndoImage().get();
    return d.GetImage().get();
}

}  // namespace

// --- Edge detection ---

CDlgLaplacian::CDlgLaplacian(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("輪郭検出"));
    auto* layout = new QVBoxLayout(this);
    auto* box = WithId(new lumivex::CQorGroupBox(Q("パターン(&T)："), this), kGroupPattern);
    auto* row = new QHBoxLayout(box);
    pattern_ = new QButtonGroup(this);
    for (int i = 0; i < 3; ++i) {
        // Captions count from 1, group ids from 0: the button "2" has group id 1, stores pattern 1
        // and carries control id kRadioPattern1 + 1. The three control ids must therefore be
        // consecutive.
        auto* b = WithId(new lumivex::CQorRadioButton(QString::number(i + 1), box), kRadioPattern1 + i);
        b->setMinimumWidth(b->sizeHint().width());
        pattern_->addButton(b, i);
        row->addWidget(b);
    }
    // idClicked comes from user clicks, not from setChecked, so checking the initial button in
    // OnInitDialog starts no preview.
    connect(pattern_, &QButtonGroup::idClicked, this, [this](int id) {
        model_.pattern = id;
        if (opened_ && GetImage()) StartPreView();
    });
    layout->addWidget(box);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgLaplacian::~CDlgLaplacian() = default;

bool CDlgLaplacian::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // The clamp makes sure a button is found: a pattern of 7 checks the third button, -1 the
    // first.
    if (QAbstractButton* b = pattern_->button(std::clamp(model_.pattern, 0, 2))) b->setChecked(true);
    opened_ = true;
    return focus;
}

void CDlgLaplacian::UpdateRegistry(int bSave, const char* /*section*/) {
    // The fixed section replaces whatever name the caller passes.
    CQorPreviewDialog::UpdateRegistry(bSave, LaplacianModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgLaplacian::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::EdgeContourCalls real;
    return model_.Apply(*GetImage(), SourceOf(*this), context, final, calls_ ? *calls_ : real);
}

void CDlgLaplacian::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgLaplacian::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgLaplacian::ScriptToCmd(std::string& script, std::string& display) {
    display = LaplacianModel::ScriptToCmd(script);
}

int CDlgLaplacian::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

// --- Isophotes ---

CDlgContour::CDlgContour(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("等光度曲線"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    row->addWidget(new lumivex::CQorStatic(Q("段階(&S)："), this));
    step_ = WithId(new lumivex::CQorEdit(this), kEditStep);
    step_->setMaxLength(kEditChars);
    row->addWidget(step_);
    auto* spin = WithId(new lumivex::CDeltaSpin(this), kSpinStep);
    row->addWidget(spin);
    row->addStretch(1);
    layout->addLayout(row);
    outOfLevel_ = WithId(new lumivex::CQorCheckBox(Q("レベル範囲外を処理(&E)"), this), kCheckOutOfLevel);
    layout->addWidget(outOfLevel_);
    // The handlers below take copies of this lambda, because the local one is gone once the
    // constructor returns.
    auto preview = [this] {
        if (opened_ && GetImage()) StartPreView();
    };
    // textEdited reports typing only, not setText. The text is read but not written back, so the
    // cursor stays where the user is typing.
    connect(step_, &QLineEdit::textEdited, this, [this, preview] {
        if (filling_) return;
        ReadControls();
        preview();
    });
    connect(outOfLevel_, &QCheckBox::clicked, this, [this, preview] {
        if (filling_) return;
        ReadControls();
        preview();
    });
    connect(spin, &lumivex::CDeltaSpin::deltaPos, this, [this, preview](int delta, bool) {
        if (filling_) return;
        // The controls are read first so that the spin starts from the number now in the field:
        // after typing 12 it steps from 12. ShowValues then displays the result.
        ReadControls();
        model_.SpinStep(delta);
        ShowValues();
        preview();
    });
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
}

CDlgContour::~CDlgContour() = default;

bool CDlgContour::OnInitDialog() {
    (void)CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    ShowValues();
    opened_ = true;
    step_->setFocus();
    step_->selectAll();
    // False tells the caller that the focus has already been set, here on the step field with its
    // text selected so that typing replaces it.
    return false;
}

void CDlgContour::ReadControls() {
    // Negative numbers read as 0; the count reaches the operation as typed.
    lumivex::DDX_Int(true, step_, model_.step, 0, kEditChars);
    model_.outOfLevel = outOfLevel_->isChecked() ? 1 : 0;
}

// filling_ makes the handlers return early while the controls are being set, so that a
// half-updated dialog is not read back into the model.
void CDlgContour::ShowValues() {
    filling_ = true;
    lumivex::DDX_Int(false, step_, model_.step, 0, kEditChars);
    outOfLevel_->setChecked(model_.outOfLevel != 0);
    filling_ = false;
}

void CDlgContour::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, ContourModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgContour::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    lumivex::dlg::EdgeContourCalls real;
    // real is a local that serves only when calls_ is null, so it must not be used after Apply
    // returns.
    return model_.Apply(*GetImage(), SourceOf(*this), context, final, calls_ ? *calls_ : real);
}

void CDlgContour::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int CDlgContour::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Replay needs an image to work on; without one the result is 0, after the base class has
    // already handled param.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgContour::ScriptToCmd(std::string& script, std::string& display) {
    display = ContourModel::ScriptToCmd(script);
}

int CDlgContour::SetCmd() {
    // script_ must be set before the conversion, which builds cmdText_ from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
