/*
 * Ties a tone edit and a spin control to a ReduceToneModel and asks for a preview after an edit or
 * a step. Typed text and spin steps both go into the model first, and UpdateTone then shows the
 * model's value in the edit, so the model holds the number that counts. The filling_ flag keeps
 * that write-back from being taken for typing. Image work, script lines and the tone's registry
 * values are passed on to the model.
 */
#include "qord01/qt/DlgReduceTone.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/qt/DdxLineEdit.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qorimg/ZylImage.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

using lumivex::dlg::ReduceToneModel;

namespace {

constexpr int kEditChars = 7;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgReduceTone::CDlgReduceTone(QWidget* parent) : CQorPreviewDialog(kTemplate, parent) {
    setWindowTitle(Q("階調減"));
    auto* layout = new QVBoxLayout(this);
    auto* row = new QHBoxLayout;
    edit_ = WithControlId(new lumivex::CQorEdit(this), kEdit);
    edit_->setMaxLength(kEditChars);
    spin_ = WithControlId(new lumivex::CDeltaSpin(this), kSpin);
    row->addWidget(new lumivex::CQorStatic(Q("階調"), this));
    row->addWidget(edit_);
    row->addWidget(spin_);
    row->addStretch(1);
    layout->addLayout(row);
    layout->addWidget(PreviewCheckBox());
    layout->addWidget(CreateButtonBox(true));
    connect(edit_, &QLineEdit::textChanged, this, [this] { onEdit(); });
    connect(spin_, &lumivex::CDeltaSpin::deltaPos, this, [this](int delta, bool) { onSpin(delta); });
}

CDlgReduceTone::~CDlgReduceTone() = default;

bool CDlgReduceTone::OnInitDialog() {
    const bool focus = CQorPreviewDialog::OnInitDialog();
    if (HasParameters()) model_.SetImageParameters(GetParameters());
    // Fills the edit again after the base call, because the parameters may have changed the
    // model's value since; no preview is started from here.
    UpdateTone(false);
    return focus;
}

bool CDlgReduceTone::DoDataExchange(bool save) {
    if (!save) UpdateTone(false);
    return CQorPreviewDialog::DoDataExchange(save);
}

void CDlgReduceTone::UpdateTone(bool preview) {
    // textChanged also fires when code sets the text, so without this flag the write below would
    // re-enter onEdit and UpdateTone.
    filling_ = true;
    int shown = 0;
    if (!edit_->text().isEmpty()) lumivex::DDX_Int(true, edit_, shown, 0, kEditChars);
    // A text that already reads as the value stays as typed, so the caret
    // does not jump while a number is entered.
    int v = model_.Tone();
    // An empty edit leaves shown at 0, which would match a model value of 0; the isEmpty test
    // makes sure that 0 is still written.
    if (edit_->text().isEmpty() || shown != v) lumivex::DDX_Int(false, edit_, v, 0, kEditChars);
    filling_ = false;
    if (preview && GetImage()) StartPreView();
}

void CDlgReduceTone::onEdit() {
    // An emptied edit holds no number yet: the value stays until one is typed.
    if (filling_ || edit_->text().isEmpty()) return;
    int v = 0;
    lumivex::DDX_Int(true, edit_, v, 0, kEditChars);
    model_.OnEdit(v);
    UpdateTone(true);
}

void CDlgReduceTone::onSpin(int delta) {
    // The step starts from the number on screen; with an empty edit it starts from the model's
    // last value.
    if (!edit_->text().isEmpty()) {
        int v = 0;
        lumivex::DDX_Int(true, edit_, v, 0, kEditChars);
        model_.OnEdit(v);
    }
    model_.OnSpin(delta);
    UpdateTone(true);
}

void CDlgReduceTone::UpdateRegistry(int bSave, const char* /*section*/) {
    CQorPreviewDialog::UpdateRegistry(bSave, ReduceToneModel::kSection);
    model_.UpdateRegistry(bSave);
}

int CDlgReduceTone::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // An undo image without planes counts as none, and the model then gets a null source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

int CDlgReduceTone::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

void CDlgReduceTone::ScriptToCmd(std::string& script, std::string& display) {
    display = ReduceToneModel::ScriptToCmd(script);
}

int CDlgReduceTone::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}
