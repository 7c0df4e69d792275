/*
 * Runs a batch window in which the user gathers target images, may choose what happens to added
 * files, and starts a run that the same OK button can stop. The choices live in the BatchFrame
 * given to SetFrame, which works directly on the models of the two lists; the controls only mirror
 * it, and UpdateStatus brings them back in line after a change. OnOK takes the entries, has
 * CheckBatch accept them, disables the controls, calls RunBatch and restores the controls. Events
 * are pumped during the run, so handlers can be entered while it is still on the stack and ask
 * IsProcessing first.
 */
#include "qordbt/qt/BatchDialogBase.h"

#include "qordbt/BatchText.h"

#include "qorcst/qt/QorControls.h"
#include "qordcm/NumberText.h"
#include "qordcm/QorDoc.h"
#include "qorthm_dialogs/qt/TargetControls.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

std::vector<CLumivexDocInterface*> OpenDocuments() {
    IQorDocFactory* factory = CQorDoc::GetDocumentFactory();
    return factory ? factory->GetDocuments() : std::vector<CLumivexDocInterface*>{};
}

}  // namespace

BatchDialogBase::BatchDialogBase(unsigned templateId, std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorImageDialog(templateId, parent), manager_(std::move(manager)) {
    list_ = WithControlId(new CListTarget(manager_, this), kLstTarget);
    // Stays hidden in this window: it holds the entries taken out of the target list and is lent
    // to CDlgAddList to choose from.
    removed_ = WithControlId(new CListTarget(manager_, this), kLstRemoved);
    removed_->hide();
}

// Has to be called before the window is initialised, since the handlers use frame_ without testing
// it.
void BatchDialogBase::SetFrame(BatchFrame& frame) {
    frame_ = &frame;
    list_->Model().SetRegKey(frame.Targets().RegKey());
    list_->Model().SetRegKeyFolderExpand(frame.Targets().FolderValue());
    frame_->BindLists(list_->Model(), removed_->Model());
    // Each call handles events for about 10 ms at most, enough for a press of the abort button to
    // get through without holding up the batch.
    frame_->SetEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

BatchDialogBase::~BatchDialogBase() = default;

QWidget* BatchDialogBase::MakeListPart() {
    auto* part = new QWidget(this);
    auto* grid = new QGridLayout(part);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->addWidget(WithControlId(new lumivex::CQorStatic(Q("対象ファイルリスト(&L)："), part), kLblList), 0, 0);
    count_ = WithControlId(new lumivex::CQorStatic(Q("[ 0枚 ]"), part), kLblCount);
    grid->addWidget(count_, 0, 1, Qt::AlignRight);
    list_->setMinimumSize(360, 120);
    grid->addWidget(list_, 1, 0, 1, 2);
    auto* buttons = new QHBoxLayout;
    del_ = WithControlId(new lumivex::CQorButton(Q("リストから削除(&T)"), part), kBtnDel);
    add_ = WithControlId(new lumivex::CQorButton(Q("リストに追加(&A)..."), part), kBtnAdd);
    addFile_ = WithControlId(new lumivex::CQorButton(Q("ファイルから追加(&M)..."), part), kBtnAddFile);
    for (QPushButton* b : {del_, add_, addFile_}) buttons->addWidget(b);
    grid->addLayout(buttons, 2, 0, 1, 2);
    connect(del_, &QPushButton::clicked, this, [this] { OnBtnDel(); });
    connect(add_, &QPushButton::clicked, this, [this] { OnBtnAdd(); });
    connect(addFile_, &QPushButton::clicked, this, [this] { OnBtnAddFile(); });
    return part;
}

QWidget* BatchDialogBase::MakeOutputPart() {
    output_ = WithControlId(new lumivex::CQorGroupBox(Q("ファイル追加の処理後(&S)："), this), kGrpOutput);
    auto* grid = new QGridLayout(output_);
    // The ids count up from kRdOpen, so those of the three buttons must be consecutive.
    int id = kRdOpen;
    for (const char* text : {"ファイルを開く", "上書き保存", "別のフォルダに保存"}) {
        auto* r = WithControlId(new lumivex::CQorRadioButton(Q(text), output_), id++);
        // The size is read before the push, which gives columns 0, 1 and 2; the same positions are
        // the values stored in m_nOutput.
        grid->addWidget(r, 0, int(modes_.size()));
        modes_.push_back(r);
        connect(r, &QRadioButton::clicked, this, [this] {
            for (int i = 0; i < int(modes_.size()); ++i)
                if (modes_[std::size_t(i)]->isChecked()) frame_->m_nOutput = i;
            UpdateStatus();
        });
    }
    folderLabel_ = WithControlId(new lumivex::CQorStatic(Q("保存先フォルダ："), output_), kLblFolder);
    folders_ = WithControlId(new lumivex::CQorComboBox(output_), kCmbFolder);
    folders_->setMinimumWidth(240);
    folderButton_ = WithControlId(new lumivex::CQorButton(Q("参照(&I)..."), output_), kBtnFolder);
    grid->addWidget(folderLabel_, 1, 0);
    grid->addWidget(folders_, 1, 1);
    grid->addWidget(folderButton_, 1, 2);
    connect(folderButton_, &QPushButton::clicked, this, [this] { OnBtnSaveDir(); });
    connect(folders_, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        frame_->m_folders.SetCurSel(index);
        folders_->setToolTip(QString::fromStdString(frame_->m_folders.GetDirName()));
    });
    return output_;
}

bool BatchDialogBase::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    AttachControls();
    list_->CollectImage(OpenDocuments());
    FillFolders();
    // setChecked does not emit clicked, so this shows m_nOutput without writing it back.
    for (int i = 0; i < int(modes_.size()); ++i) modes_[std::size_t(i)]->setChecked(frame_->m_nOutput == i);
    UpdateStatus();
    return focus;
}

void BatchDialogBase::FillFolders() {
    // A window that does not call MakeOutputPart has no folder box.
    if (!folders_) return;
    // Without the blocker, clear and the first addItem would emit currentIndexChanged, and the
    // handler would overwrite the selection in m_folders before GetCurSel reads it. The tooltip,
    // normally set by that handler, is therefore set by hand below.
    const QSignalBlocker block(folders_);
    folders_->clear();
    for (const auto& d : frame_->m_folders.Dirs()) folders_->addItem(QString::fromStdString(d));
    folders_->setCurrentIndex(frame_->m_folders.GetCurSel());
    folders_->setToolTip(QString::fromStdString(frame_->m_folders.GetDirName()));
}

void BatchDialogBase::AddOutputFolder(const std::string& folder) {
    frame_->m_folders.Add(folder);
    FillFolders();
    UpdateStatus();
}

void BatchDialogBase::OnBtnDel() {
    if (!frame_->RemoveSelected()) return;
    list_->Refresh();
    removed_->Refresh();
    UpdateStatus();
}

void BatchDialogBase::OnBtnAdd() {
    CDlgAddList dialog(manager_, removed_);
    if (dialog.exec() != QDialog::Accepted) return;
    int index = -1;
    dialog.GetSelectedItem(&index, nullptr, nullptr);
    if (frame_->AddBack(index)) {
        list_->Refresh();
        removed_->Refresh();
    }
    UpdateStatus();
}

void BatchDialogBase::OnBtnAddFile() {
    // Anything but 1 leaves the order and the status as they were.
    if (list_->SelectFile(0) != 1) return;
    list_->SortByDateHeader();
    UpdateStatus();
}

void BatchDialogBase::OnBtnSaveDir() {
    const QString chosen = QFileDialog::getExistingDirectory(this, Q("保存先フォルダ："),
                                                             QString::fromStdString(frame_->m_folders.GetDirName()));
    if (!chosen.isEmpty()) AddOutputFolder(chosen.toStdString());
}

void BatchDialogBase::UpdateStatus() {
    // During a run DisableStatus governs the controls, and a refresh would turn some of them back
    // on.
    if (frame_->IsProcessing()) return;
    const BatchStatus s = frame_->UpdateStatus();
    // Taken before anything is disabled, because Qt moves the focus away from a widget that goes
    // off. The last line uses it to send the focus to the list when the button just used is no
    // longer available.
    QWidget* focus = focusWidget();
    del_->setEnabled(s.remove);
    add_->setEnabled(s.addBack);
    if (output_) {
        output_->setEnabled(s.outputGroup);
        for (QRadioButton* r : modes_) r->setEnabled(s.outputGroup);
        folderLabel_->setEnabled(s.outputGroup);
        folders_->setEnabled(s.folder);
        folderButton_->setEnabled(s.folder);
    }
    if (QWidget* ok = GetDlgItem(IDOK)) ok->setEnabled(s.ok);
    count_->setText(QString::fromStdString(s.count));
    if ((focus == del_ && !s.remove) || (focus == add_ && !s.addBack)) list_->setFocus();
}

// OK is left out on purpose of the ids below: it stays on under the abort text, and OnOK turns a
// press during the run into a request to stop.
void BatchDialogBase::DisableStatus() {
    for (int id : {int(kLblList), int(kLblCount), int(kBtnDel), int(kBtnAdd), int(kBtnAddFile), int(kGrpOutput),
                   int(kCmbFolder), int(kBtnFolder), int(IDCANCEL), int(IDHELP)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(false);
    list_->setEnabled(false);
    DisableOwn();
    SetOkButtonText(LoadString(IDS_ABORT));
}

// Turns the controls on whatever their state was before the run; if the dialog stays open, OnOK
// calls UpdateStatus afterwards to switch off what does not apply.
void BatchDialogBase::ResumeStatus() {
    for (int id : {int(kLblList), int(kLblCount), int(kBtnDel), int(kBtnAdd), int(kBtnAddFile), int(kGrpOutput),
                   int(kCmbFolder), int(kBtnFolder), int(IDCANCEL), int(IDHELP)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(true);
    list_->setEnabled(true);
    ResumeOwn();
    SetOkButtonText(LoadString(IDS_OK));
}

void BatchDialogBase::OnOK() {
    // Reached from the event pump while RunBatch is still working, so it may only ask for a stop
    // and return; the outer call does the tidying up.
    if (frame_->IsProcessing()) {
        (void)frame_->RequestAbort();
        return;
    }
    {
        // Created before UpdateData so that Refused can report on the entries taken by it, and
        // gone again before the batch starts.
        const lumivex::NumberEntryCheck entries;
        if (!UpdateData(1) || entries.Refused()) return;
    }
    if (!CheckBatch()) return;
    CaptureStates();
    DisableStatus();
    const bool done = RunBatch();
    ResumeStatus();
    // A stop request must not carry over into the next run.
    frame_->ResetAbort();
    if (done) {
        EndDialog(IDOK);
        return;
    }
    list_->Refresh();
    UpdateStatus();
}

void BatchDialogBase::OnCancel() {
    if (frame_->IsProcessing()) return;
    CQorImageDialog::OnCancel();
}

void BatchDialogBase::closeEvent(QCloseEvent* e) {
    // Closing now would end the dialog underneath the running RunBatch.
    if (frame_->IsProcessing()) {
        e->ignore();
        return;
    }
    CQorImageDialog::closeEvent(e);
}

void BatchDialogBase::keyPressEvent(QKeyEvent* e) {
    // QDialog answers Escape by rejecting the dialog, so the key is swallowed during a run.
    if (frame_->IsProcessing() && e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    CQorImageDialog::keyPressEvent(e);
}

}  // namespace lumivex::bt
