/*
 * Runs a script over a list of images from a dialog whose widgets mirror the script model and the
 * frame it shares with the base dialog. A click on the reference-only box copies the controls into
 * the model through DoDataExchange(true), and UpdateStatus then asks the model which controls may
 * be used. Choosing a script makes the model set up its methods and refills the method combo from
 * their names. While a batch runs, UpdateStatus leaves the controls alone and OK becomes a request
 * to stop.
 */
#include "qordbt/qt/DlgBatchInterpreter.h"

#include "TiffQuestion.h"
#include "qordbt/BatchText.h"
#include "qorcst/qt/QorControls.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

CDlgBatchInterpreter::CDlgBatchInterpreter(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : BatchDialogBase(kTemplate, manager, parent), model_(manager, ScriptBatch::Kind::Script) {
    SetFrame(model_.Frame());
    model_.SetProcessingPtr(&processing_);
    model_.SetTiffQuestion([this] { return AskTiffSaveSettings(this); });
    setWindowTitle(Q("インタプリタ：バッチ"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(MakeListPart());
    refOnly_ = WithControlId(new lumivex::CQorCheckBox(Q("参照のみ(&E)"), this), kChkRefOnly);
    connect(refOnly_, &QCheckBox::clicked, this, [this] {
        (void)DoDataExchange(true);
        UpdateStatus();
    });
    layout->addWidget(refOnly_);

    auto* grid = new QGridLayout;
    grid->addWidget(WithControlId(new lumivex::CQorStatic(Q("スクリプト(&C)："), this), 2008), 0, 0);
    script_ = WithControlId(new lumivex::CQorEdit(this), kEdtScript);
    script_->setReadOnly(true);
    grid->addWidget(script_, 0, 1);
    open_ = WithControlId(new lumivex::CQorButton(Q("開く(&S)..."), this), kBtnScript);
    connect(open_, &QPushButton::clicked, this, [this] { OnBtnOpenScript(); });
    grid->addWidget(open_, 0, 2);
    grid->addWidget(WithControlId(new lumivex::CQorStatic(Q("方式(&N)："), this), 2011), 1, 0);
    method_ = WithControlId(new lumivex::CQorComboBox(this), kCmbMethod);
    grid->addWidget(method_, 1, 1, 1, 2);
    layout->addLayout(grid);

    layout->addWidget(MakeOutputPart());
    layout->addWidget(CreateButtonBox(true));
}

CDlgBatchInterpreter::~CDlgBatchInterpreter() = default;

bool CDlgBatchInterpreter::DoDataExchange(bool save) {
    // The position in modes_ is the output mode itself: with the third button checked, m_nOutput
    // becomes 2. If no button is checked, saving keeps the former mode.
    for (int i = 0; i < int(modes_.size()); ++i) {
        if (save && modes_[std::size_t(i)]->isChecked()) frame_->m_nOutput = i;
        if (!save) modes_[std::size_t(i)]->setChecked(frame_->m_nOutput == i);
    }
    if (save) {
        model_.m_bRefOnly = refOnly_->isChecked() ? 1 : 0;
        model_.m_nMethod = method_->currentIndex();
    } else {
        refOnly_->setChecked(model_.m_bRefOnly != 0);
        // An index with no matching row leaves the combo without a selection, for example while it
        // has not been filled from a script.
        method_->setCurrentIndex(model_.m_nMethod);
    }
    return true;
}

bool CDlgBatchInterpreter::OnInitDialog() {
    const bool focus = BatchDialogBase::OnInitDialog();
    (void)DoDataExchange(false);
    UpdateStatus();
    return focus;
}

void CDlgBatchInterpreter::UpdateRegistry(int bSave, const char* section) {
    // A null section falls back to the script batch section here, while the model's settings take
    // no section from the caller.
    BatchDialogBase::UpdateRegistry(bSave, section ? section : ScriptBatch::kSection);
    model_.UpdateRegistry(bSave);
}

void CDlgBatchInterpreter::OnBtnOpenScript() {
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), QString(), QString(), nullptr, QFileDialog::DontUseNativeDialog);
    SetScript(path.toStdString());
}

void CDlgBatchInterpreter::SetScript(const std::string& path) {
    // Qt stacks override cursors, so an early return between this line and the restore would leave
    // the wait cursor on.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    script_->setText(QString::fromStdString(path));
    model_.SetupMethod(path);
    method_->clear();
    for (const std::string& name : model_.MethodNames()) method_->addItem(QString::fromStdString(name));
    // The combo has no handler of its own, so the row chosen here reaches m_nMethod with the next
    // DoDataExchange(true).
    method_->setCurrentIndex(model_.MethodNames().empty() ? -1 : 0);
    QApplication::restoreOverrideCursor();
    UpdateStatus();
}

void CDlgBatchInterpreter::UpdateStatus() {
    if (frame_->IsProcessing()) return;
    BatchDialogBase::UpdateStatus();
    const ScriptBatch::Status s = model_.UpdateStatus();
    // This one test stands for the whole output part, whose other widgets are used below without
    // checks of their own.
    if (output_) {
        output_->setEnabled(s.frame.outputGroup);
        for (QRadioButton* r : modes_) r->setEnabled(s.frame.outputGroup);
        folderLabel_->setEnabled(s.frame.outputGroup);
        folders_->setEnabled(s.frame.folder);
        folderButton_->setEnabled(s.frame.folder);
    }
    method_->setEnabled(s.methods);
    // Set after the base call, so the script model has the last word on whether OK can be pressed.
    if (QWidget* ok = GetDlgItem(IDOK)) ok->setEnabled(s.frame.ok);
}

void CDlgBatchInterpreter::OnOK() {
    if (model_.IsRunning()) {
        // The press that reaches the running loop only asks to stop it.
        (void)model_.OnOK();
        SetOkButtonText(model_.OkCaption());
        return;
    }
    BatchDialogBase::OnOK();
}

bool CDlgBatchInterpreter::RunBatch() {
    // The flag is up exactly while Run is working, and the pointer to it may be null.
    if (pumping_) *pumping_ = true;
    const bool done = model_.Run();
    if (pumping_) *pumping_ = false;
    return done;
}

}  // namespace lumivex::bt
