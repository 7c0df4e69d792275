/*
 * Lets the user pick, rename and delete workflow files in one dialog, and name and describe a
 * workflow to be saved in the other. Both build a path by joining folder_, the name and the
 * extension, so the folder must end in a separator. In the open dialog a rename runs from OnRename
 * through eventFilter and EndEdit to OnRenameDone, which checks the name and moves the file;
 * editor_ is non-null just while the line edit is up. Results are stored in the overridden accept
 * methods, so the caller should read them after the dialog was accepted.
 */
#include "qorflw/qt/WorkflowDialogs.h"

#include "qorflw/WorkflowFile.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/Theme.h"
#include "qorcst/qt/QorDialog.h"
#include "qorcst/qt/QorStyle.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace wf = lumivex::wf;

namespace {

// U and S convert between Qt strings and the UTF-8 std::string used for names, paths and texts.
QString U(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

// The help topics of the two dialogs.
constexpr std::uint32_t kOpenHelp = 6213;
constexpr std::uint32_t kSaveHelp = 6212;

// The error_code overload returns false when the path can't be examined, where the other one would
// throw. A folder with that name counts as existing too.
bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

}  // namespace

// --- Open ---

CDlgOpenWorkFlow::CDlgOpenWorkFlow(const std::string& folder, QWidget* parent) : QDialog(parent), folder_(folder) {
    setObjectName("CDlgOpenWorkFlow");
    setWindowTitle(QString::fromUtf8("ワークフローを開く"));
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QString::fromUtf8("ワークフローリスト(&W)："), this));
    list_ = new QListWidget(this);
    // Sorted rows move when their text changes, which EndEdit has to allow for.
    list_->setSortingEnabled(true);
    top->addWidget(list_, 1);
    top->addWidget(new QLabel(QString::fromUtf8("説明："), this));
    description_ = new QPlainTextEdit(this);
    description_->setReadOnly(true);
    top->addWidget(description_);
    auto* row = new QHBoxLayout;
    delete_ = new QPushButton(QString::fromUtf8("削除(&D)"), this);
    rename_ = new QPushButton(QString::fromUtf8("名前の変更(&R)"), this);
    explore_ = new QPushButton(QString::fromUtf8("エクスプローラで開く(&E)..."), this);
    row->addWidget(delete_);
    row->addWidget(rename_);
    row->addWidget(explore_);
    top->addLayout(row);
    auto* box = new QDialogButtonBox(this);
    ok_ = box->addButton(QString::fromUtf8("開く(&O)"), QDialogButtonBox::AcceptRole);
    box->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
    auto* help = box->addButton(QString::fromUtf8("ヘルプ(&H)"), QDialogButtonBox::HelpRole);
    top->addWidget(box);
    // The Open button and a double click both end in the overridden accept, so they pass the same
    // checks.
    connect(box, &QDialogButtonBox::accepted, this, &CDlgOpenWorkFlow::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { lumivex::ShowHelp(kOpenHelp); });
    connect(delete_, &QPushButton::clicked, this, &CDlgOpenWorkFlow::OnDelete);
    connect(rename_, &QPushButton::clicked, this, &CDlgOpenWorkFlow::OnRename);
    connect(explore_, &QPushButton::clicked, this, &CDlgOpenWorkFlow::OnExplore);
    connect(list_, &QListWidget::itemSelectionChanged, this, &CDlgOpenWorkFlow::OnSelectionChanged);
    connect(list_, &QListWidget::itemDoubleClicked, this, &CDlgOpenWorkFlow::accept);
    FillList();
    // UpdateButtons covers just Delete and Rename, so the Open button is switched off here and
    // follows the selection in OnSelectionChanged.
    ok_->setEnabled(false);
    UpdateButtons();
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
}

CDlgOpenWorkFlow::~CDlgOpenWorkFlow() = default;

void CDlgOpenWorkFlow::FillList() {
    list_->clear();
    for (const auto& name : wf::ListWorkflowNames(folder_)) list_->addItem(U(name));
}

void CDlgOpenWorkFlow::UpdateButtons() {
    const bool selected = !list_->selectedItems().isEmpty();
    delete_->setEnabled(selected);
    rename_->setEnabled(selected);
}

void CDlgOpenWorkFlow::OnSelectionChanged() {
    if (list_->selectedItems().isEmpty()) {
        ok_->setEnabled(false);
        UpdateButtons();
        return;
    }
    UpdateButtons();
    std::string text;
    // Files use \r\n line ends while the text box works with \n, so they are converted for
    // display.
    if (wf::ReadWorkflowDescription(folder_ + S(list_->currentItem()->text()) + wf::kWorkflowExtension, text))
        description_->setPlainText(U(text).replace("\r\n", "\n"));
    ok_->setEnabled(true);
}

// Refused while a name is being edited, so the dialog can't close in the middle of a rename, and
// refused without a selection, since the name is taken from the current row.
void CDlgOpenWorkFlow::accept() {
    if (editor_ || list_->selectedItems().isEmpty()) return;
    name_ = S(list_->currentItem()->text());
    QDialog::accept();
}

void CDlgOpenWorkFlow::OnDelete() {
    if (list_->selectedItems().isEmpty()) return;
    // Row and name are fetched before the question, as they are needed after it for the path and
    // for removing the row.
    const int row = list_->currentRow();
    const std::string name = S(list_->currentItem()->text());
    if (lumivex::ShowMessage(wf::FormatText(wf::kDeleteFileQuestion, name), lumivex::MB_OKCANCEL) != lumivex::IDOK)
        return;
    const std::string path = folder_ + name + wf::kWorkflowExtension;
    // std::remove returns non-zero on failure. The row then stays, because the file is still
    // there.
    if (std::remove(path.c_str()) != 0) {
        lumivex::ShowMessage(wf::FormatText(wf::kDeleteFailed, path), lumivex::MB_OK);
        return;
    }
    delete list_->takeItem(row);
    if (list_->count() > 0) {
        // Selects the row that moved up, or the new last one. Deleting row 2 of 3 leaves a count
        // of 2, so min(2, 1) gives row 1; deleting row 0 gives row 0.
        list_->setCurrentRow(std::min(row, list_->count() - 1));
        // Called directly, so the description is loaded even if the selection had already moved
        // and no signal comes.
        OnSelectionChanged();
    } else {
        description_->clear();
        ok_->setEnabled(false);
    }
    UpdateButtons();
}

// Lays a line edit over the selected row and returns at once; the outcome arrives later through
// eventFilter. The test of editor_ keeps a second press from opening another editor.
void CDlgOpenWorkFlow::OnRename() {
    if (list_->selectedItems().isEmpty() || editor_) return;
    editRow_ = list_->currentRow();
    QListWidgetItem* item = list_->item(editRow_);
    oldName_ = S(item->text());
    oldPath_ = folder_ + oldName_ + wf::kWorkflowExtension;
    // The viewport is the parent because visualItemRect gives viewport coordinates. The editor is
    // one pixel larger than the row on each side.
    editor_ = new QLineEdit(list_->viewport());
    editor_->setObjectName("renameEditor");
    editor_->setMaxLength(static_cast<int>(wf::kMaxNameLength));
    editor_->setGeometry(list_->visualItemRect(item).adjusted(-1, -1, 1, 1));
    editor_->setText(item->text());
    editor_->installEventFilter(this);
    editor_->show();
    editor_->setFocus();
    editor_->selectAll();
}

// Return, Enter and Tab commit; Escape and loss of focus cancel. True is returned for these keys
// so they go no further: Enter would otherwise press the dialog's default button, Escape would
// close the dialog and Tab would move the focus.
bool CDlgOpenWorkFlow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_) {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Tab) {
                EndEdit(true);
                return true;
            }
            if (key == Qt::Key_Escape) {
                EndEdit(false);
                return true;
            }
        } else if (event->type() == QEvent::FocusOut) {
            EndEdit(false);
        }
    }
    return QDialog::eventFilter(watched, event);
}

// Closes the editor, and on commit puts the typed text in the row and schedules the check. Hiding
// the editor can itself cause a focus loss, so ending_ is set, editor_ cleared and the filter
// removed before hide(); otherwise that event would end the edit a second time.
void CDlgOpenWorkFlow::EndEdit(bool commit) {
    if (ending_ || !editor_) return;
    ending_ = true;
    const QString text = editor_->text();
    QLineEdit* editor = editor_;
    editor_ = nullptr;
    editor->removeEventFilter(this);
    editor->hide();
    // This runs inside an event of the editor itself, so the object may be destroyed only after
    // that event is done.
    editor->deleteLater();
    if (commit) {
        // With sorting on, the row could move as soon as its text changed and editRow_ would point
        // to another one. Renaming b to z in a, b, c moves it from row 1 to row 2 when sorting
        // returns, so the loop below looks it up by its text.
        list_->setSortingEnabled(false);
        list_->item(editRow_)->setText(text);
        list_->setCurrentRow(editRow_);
        list_->setSortingEnabled(true);
        for (int i = 0; i < list_->count(); ++i)
            if (list_->item(i)->text() == text) list_->setCurrentRow(i);
        // The zero timer lets the key event finish first, so a message box or a new editor isn't
        // opened from within it.
        QTimer::singleShot(0, this, &CDlgOpenWorkFlow::OnRenameDone);
    }
    ending_ = false;
}

// Checks the typed name and then moves the file. A forbidden name or one already in use brings a
// message and opens the editor again.
void CDlgOpenWorkFlow::OnRenameDone() {
    if (list_->selectedItems().isEmpty()) return;
    const std::string name = S(list_->currentItem()->text());
    const std::string trimmed = wf::TrimName(name);
    if (trimmed.empty() || trimmed.find_first_of(wf::kNameForbidden) != std::string::npos ||
        !wf::IsValidWorkflowName(trimmed)) {
        lumivex::ShowMessage(wf::kForbiddenNameMessage, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
        OnRename();
        return;
    }
    const std::string path = folder_ + name + wf::kWorkflowExtension;
    // Must come before the rename, since std::filesystem::rename can replace an existing file
    // without asking.
    if (Exists(path)) {
        lumivex::ShowMessage(wf::FormatText(wf::kExistsMessage, name), lumivex::MB_OK);
        // The old name goes back into the row first, because OnRename takes its starting text and
        // source path from there.
        list_->currentItem()->setText(U(oldName_));
        OnRename();
        return;
    }
    std::error_code ec;
    std::filesystem::rename(oldPath_, path, ec);
    if (ec) {
        lumivex::ShowMessage(wf::FormatText(wf::kRenameFailed, path), lumivex::MB_OK);
        return;
    }
    // Reads the folder again, so the list shows the files as they now are. That drops the
    // selection, so the renamed entry is looked up and selected.
    FillList();
    const auto found = list_->findItems(U(name), Qt::MatchExactly);
    if (!found.isEmpty()) list_->setCurrentItem(found.front());
}

void CDlgOpenWorkFlow::OnExplore() {
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(U(folder_))))
        lumivex::ShowMessage(std::string(wf::kExploreFailed) + folder_, lumivex::MB_OK);
}

// --- Save ---

CDlgSaveWorkFlow::CDlgSaveWorkFlow(const std::string& folder, const std::string& name, const std::string& description,
                                   QWidget* parent)
    : QDialog(parent), folder_(folder), name_(name), description_(description) {
    setObjectName("CDlgSaveWorkFlow");
    setWindowTitle(QString::fromUtf8("ワークフローを保存"));
    // A non-empty description in an existing file of this name takes precedence over the one
    // passed in; otherwise the argument stands.
    std::string fromFile;
    if (wf::ReadWorkflowDescription(folder_ + name_ + wf::kWorkflowExtension, fromFile) && !fromFile.empty())
        description_ = fromFile;
    auto* top = new QVBoxLayout(this);
    top->addWidget(new QLabel(QString::fromUtf8("名前(&N)："), this));
    nameEdit_ = new QLineEdit(U(name_), this);
    // setMaxLength also cuts text already in the field, so a longer proposal is shortened too.
    nameEdit_->setMaxLength(static_cast<int>(wf::kMaxNameLength));
    top->addWidget(nameEdit_);
    top->addWidget(new QLabel(QString::fromUtf8("説明(&D)："), this));
    descriptionEdit_ = new QPlainTextEdit(U(description_).replace("\r\n", "\n"), this);
    top->addWidget(descriptionEdit_, 1);
    auto* box = new QDialogButtonBox(this);
    box->addButton(QString::fromUtf8("保存(&S)"), QDialogButtonBox::AcceptRole);
    box->addButton(QString::fromUtf8("キャンセル"), QDialogButtonBox::RejectRole);
    auto* help = box->addButton(QString::fromUtf8("ヘルプ(&H)"), QDialogButtonBox::HelpRole);
    top->addWidget(box);
    connect(box, &QDialogButtonBox::accepted, this, &CDlgSaveWorkFlow::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(help, &QPushButton::clicked, this, [] { lumivex::ShowHelp(kSaveHelp); });
    // The program's colour scheme, and the labels' mnemonic marks shown as
    // underlined letters that move to their fields, as the themed dialogs
    // have them.
    lumivex::LinkLabelBuddies(this);
    lumivex::ApplyScheme(this, lumivex::theme::ReadColorScheme());
}

CDlgSaveWorkFlow::~CDlgSaveWorkFlow() = default;

// Each refusal returns with the dialog open and the fields as typed. The results are set once no
// check objects, so a cancelled dialog keeps its earlier name.
void CDlgSaveWorkFlow::accept() {
    // Checks, question and result use the trimmed name: "  Mond " is handled as "Mond", while the
    // field keeps its blanks.
    const std::string name = wf::TrimName(S(nameEdit_->text()));
    if (name.empty()) {
        lumivex::ShowMessage(wf::kEnterNameMessage, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
        return;
    }
    if (!wf::IsValidWorkflowName(name)) {
        lumivex::ShowMessage(wf::kForbiddenNameMessage, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
        return;
    }
    // The question is asked only if the file exists. Any answer but Yes, closing the box included,
    // keeps the dialog open.
    if (Exists(folder_ + name + wf::kWorkflowExtension) &&
        lumivex::ShowMessage(wf::FormatText(wf::kOverwriteQuestion, name),
                             lumivex::MB_YESNO | lumivex::MB_ICONWARNING) != lumivex::IDYES)
        return;
    name_ = name;
    // Turns the editor's \n back into the file's \r\n, so "neu\nzwei" becomes "neu\r\nzwei".
    description_ = S(descriptionEdit_->toPlainText().replace("\n", "\r\n"));
    QDialog::accept();
}
