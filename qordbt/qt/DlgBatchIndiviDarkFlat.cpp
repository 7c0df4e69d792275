/*
 * Edits a table that pairs each image with its own dark, flat and save name, then runs the
 * corrections from it. Files come from the folder list or from typed text, go into the table
 * through view_, and ShowCell brings the current cell back to the path box. The run takes place
 * inside OnOK on the GUI thread, with an event pump that keeps the window responsive. Events can
 * therefore reach the dialog in the middle of a run, and OnOK, OnCancel, closeEvent and
 * keyPressEvent each test IsProcessing() for that reason.
 */
#include "qordbt/qt/DlgBatchIndiviDarkFlat.h"

#include "qordbt/BatchText.h"
#include "qordbt/FolderFileList.h"

#include "qorcst/qt/QorControls.h"
#include "qorios/ZylImageIO.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace lumivex::bt {

namespace {

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

}  // namespace

// --- CDlgBatchIndiviDarkFlat ---

CDlgBatchIndiviDarkFlat::CDlgBatchIndiviDarkFlat(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager), model_(manager) {
    setWindowTitle(Q("個別ダーク/フラット補正：バッチ"));
    // Handles pending events for up to 10 ms per call. Without it a click on the abort button
    // would not arrive until the run had ended.
    model_.Frame().SetEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(WithControlId(new lumivex::CQorStatic(Q("ファイル(&L)："), this), 1600));
    files_ = WithControlId(new CFileListBox(this), kLstFiles);
    files_->Ext("*", true, false);
    left->addWidget(files_);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(WithControlId(new lumivex::CQorStatic(Q("フォルダ(&F)："), this), 1602));
    dir_ = WithControlId(new lumivex::CQorEdit(this), kEdtDir);
    dir_->setMinimumWidth(160);
    dirRow->addWidget(dir_);
    auto* browse = WithControlId(new lumivex::CQorButton(Q("参照(&R)..."), this), kBtnDir);
    dirRow->addWidget(browse);
    left->addLayout(dirRow);
    layout->addLayout(left);

    auto* copy = WithControlId(new lumivex::CQorButton(Q("→"), this), kBtnCopy);
    layout->addWidget(copy);

    auto* right = new QVBoxLayout;
    view_ = WithControlId(new CTableBox(&model_.Table(), this), kTable);
    view_->setMinimumSize(520, 220);
    // The column headings, statics 1606-1609, each over its column.
    headingRow_ = new QWidget(this);
    int headingId = 1606;
    for (const char* text : {"画像", "ダーク", "フラット", "保存ファイル名"}) {
        auto* heading = WithControlId(new lumivex::CQorStatic(Q(text), headingRow_), headingId++);
        headingRow_->setMinimumHeight(heading->sizeHint().height());
        headings_.push_back(heading);
    }
    // The viewport changes size without the dialog being told, so its events are watched to keep
    // the headings over the columns.
    view_->viewport()->installEventFilter(this);
    right->addWidget(headingRow_);
    right->addWidget(view_);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(WithControlId(new lumivex::CQorStatic(Q("ファイル名(&N)："), this), 1611));
    path_ = WithControlId(new lumivex::CQorEdit(this), kEdtPath);
    pathRow->addWidget(path_);
    right->addLayout(pathRow);
    protect_ = WithControlId(new lumivex::CQorCheckBox(Q("ダーク補正時にマイナス輝度値を保護"), this), kChkProtect);
    right->addWidget(protect_);
    auto* group = WithControlId(new lumivex::CQorGroupBox(Q("処理後(&S)："), this), 1614);
    auto* g = new QHBoxLayout(group);
    // Ids and positions in methods_ count up together, and the position is the value of m_nMethod:
    // 0 saves only, 1 saves and then opens, 2 opens without saving. Changing the order would
    // change the meaning of stored settings.
    int id = kRdSaveOnly;
    for (const char* text : {"保存のみ", "保存後に開く", "保存せずに開く"}) {
        auto* r = WithControlId(new lumivex::CQorRadioButton(Q(text), group), id++);
        g->addWidget(r);
        methods_.push_back(r);
    }
    auto* clear = WithControlId(new lumivex::CQorButton(Q("すべてクリア(&C)"), group), kBtnClear);
    g->addWidget(clear);
    right->addWidget(group);
    right->addWidget(CreateButtonBox(true));
    layout->addLayout(right);

    // Controls locked during a run. The group takes its radio buttons with it, and the OK button
    // is left out because it then serves to abort.
    locked_ = {files_, dir_, browse, copy, view_, path_, group, clear};
    // The typed folder is stored first so that the chooser starts there. setText does not emit
    // textEdited, so the file list is updated by an explicit call.
    connect(browse, &QPushButton::clicked, this, [this] {
        (void)DoDataExchange(true);
        const QString chosen = QFileDialog::getExistingDirectory(this, Q("画像ファイルのフォルダを選択してください。"),
                                                                 QString::fromStdString(model_.m_strDir));
        if (!chosen.isEmpty()) dir_->setText(chosen);
        OnFolderChanged();
    });
    connect(dir_, &QLineEdit::textEdited, this, [this] { OnFolderChanged(); });
    connect(copy, &QPushButton::clicked, this, [this] { OnCopy(); });
    connect(files_, &QListWidget::itemDoubleClicked, this, [this] { OnCopy(); });
    connect(clear, &QPushButton::clicked, this, [this] { OnClear(); });
    connect(path_, &QLineEdit::textEdited, this, [this](const QString& t) { OnPathEdited(t); });
    connect(protect_, &QCheckBox::clicked, this, [this] { (void)DoDataExchange(true); });
    connect(view_, &CTableBox::selChange, this, [this] { ShowCell(); });
}

CDlgBatchIndiviDarkFlat::~CDlgBatchIndiviDarkFlat() = default;

// With save true the controls go to the model, otherwise back. OnPathEdited does nothing while
// filling_ is set.
bool CDlgBatchIndiviDarkFlat::DoDataExchange(bool save) {
    filling_ = true;
    if (save) {
        model_.m_strDir = dir_->text().toStdString();
        model_.m_bProtect = protect_->isChecked() ? 1 : 0;
        for (int i = 0; i < int(methods_.size()); ++i)
            if (methods_[std::size_t(i)]->isChecked()) model_.m_nMethod = i;
    } else {
        dir_->setText(QString::fromStdString(model_.m_strDir));
        protect_->setChecked(model_.m_bProtect != 0);
        for (int i = 0; i < int(methods_.size()); ++i) methods_[std::size_t(i)]->setChecked(model_.m_nMethod == i);
    }
    filling_ = false;
    return true;
}

bool CDlgBatchIndiviDarkFlat::OnInitDialog() {
    const bool focus = CQorImageDialog::OnInitDialog();
    // The controls are attached before they are filled, and the list then reads the folder that
    // was just shown.
    AttachControls();
    (void)DoDataExchange(false);
    (void)files_->Dir(model_.m_strDir);
    view_->Refresh();
    (void)view_->SetCurSel(model_.Table().CurRow(), 0);
    return focus;
}

void CDlgBatchIndiviDarkFlat::UpdateRegistry(int bSave, const char* section) {
    CQorImageDialog::UpdateRegistry(bSave, section ? section : IndividualDarkFlatBatch::kSection);
    // Saving collects the controls first; after loading, the table view is redrawn from the new
    // contents if it exists.
    if (bSave) (void)DoDataExchange(true);
    model_.UpdateRegistry(bSave);
    if (!bSave && view_) view_->Refresh();
}

// Shows the current cell in the path box, so it has to follow whatever changes the cell or the
// selection from outside that box.
void CDlgBatchIndiviDarkFlat::ShowCell() {
    filling_ = true;
    path_->setText(QString::fromStdString(model_.Table().GetString()));
    filling_ = false;
}

void CDlgBatchIndiviDarkFlat::OnCopy() {
    // Both tests are needed, since a list can have a current row with nothing selected.
    if (files_->currentRow() < 0 || files_->selectedItems().isEmpty()) return;
    view_->SetString(files_->GetFileName(files_->currentRow()));
    ShowCell();
    // Focus goes to the table, so the keyboard acts on the cells next.
    view_->setFocus();
}

void CDlgBatchIndiviDarkFlat::OnClear() {
    view_->ResetContent();
    ShowCell();
}

void CDlgBatchIndiviDarkFlat::OnPathEdited(const QString& text) {
    if (filling_) return;
    (void)DoDataExchange(true);
    view_->SetString(CellTable::JoinTyped(model_.m_strDir, text.toStdString()));
}

// Called for each typed character as well as after browsing, so the list follows the folder box
// while it is being edited.
void CDlgBatchIndiviDarkFlat::OnFolderChanged() {
    (void)DoDataExchange(true);
    (void)files_->Dir(model_.m_strDir);
}

// Locks or unlocks the dialog around a run and turns OK into the abort button. Cancel and Help are
// not in locked_ and are found by id.
void CDlgBatchIndiviDarkFlat::SetRunning(bool running) {
    for (QWidget* w : locked_) w->setEnabled(!running);
    for (int id : {int(IDCANCEL), int(IDHELP)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!running);
    SetOkButtonText(LoadString(running ? IDS_ABORT : IDS_OK));
}

void CDlgBatchIndiviDarkFlat::OnOK() {
    // A click during a run arrives here through the event pump, while the first OnOK call is still
    // inside Run(). It just asks for an abort; the first call then finishes the clean-up.
    if (model_.Frame().IsProcessing()) {
        (void)model_.Frame().RequestAbort();
        return;
    }
    if (!UpdateData(1)) return;
    // The table is redrawn after the check whether it passed or not, and a failed check leaves the
    // dialog open for correction.
    if (!model_.CheckValue()) {
        view_->Refresh();
        return;
    }
    view_->Refresh();
    SetRunning(true);
    const bool done = model_.Run();
    SetRunning(false);
    // Clears an abort request, so that the next run does not start with the old one still set.
    model_.Frame().ResetAbort();
    // Settings are stored and the dialog closes only after a completed run; otherwise it stays
    // open with its table.
    if (done) {
        UpdateRegistry(1, nullptr);
        EndDialog(IDOK);
    }
}

void CDlgBatchIndiviDarkFlat::OnCancel() {
    // Closing now would end the dialog while Run() is still using its model further down the call
    // stack.
    if (model_.Frame().IsProcessing()) return;
    CQorImageDialog::OnCancel();
}

// The close button of the window does not pass through the Cancel button, so it needs its own
// test.
void CDlgBatchIndiviDarkFlat::closeEvent(QCloseEvent* e) {
    if (model_.Frame().IsProcessing()) {
        e->ignore();
        return;
    }
    CQorImageDialog::closeEvent(e);
}

bool CDlgBatchIndiviDarkFlat::eventFilter(QObject* watched, QEvent* e) {
    if (view_ && watched == view_->viewport() && (e->type() == QEvent::Resize || e->type() == QEvent::Move))
        PlaceHeadings();
    // The event is passed on, so the viewport still handles its own resize.
    return CQorImageDialog::eventFilter(watched, e);
}

void CDlgBatchIndiviDarkFlat::PlaceHeadings() {
    const int w = view_->GetColumnWidth();
    // Both positions are taken relative to the dialog; their difference is where the viewport
    // starts inside the heading row. With left 1 and columns 130 wide, the third heading starts at
    // 1 + 260 + 2 = 263 and is 128 wide.
    const int left = view_->viewport()->mapTo(this, QPoint(0, 0)).x() - headingRow_->mapTo(this, QPoint(0, 0)).x();
    for (std::size_t i = 0; i < headings_.size(); ++i)
        headings_[i]->setGeometry(left + static_cast<int>(i) * w + 2, 0, w - 2, headingRow_->minimumHeight());
}

void CDlgBatchIndiviDarkFlat::keyPressEvent(QKeyEvent* e) {
    // Escape is swallowed during a run, before the base class can treat it as a cancel.
    if (model_.Frame().IsProcessing() && e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    CQorImageDialog::keyPressEvent(e);
}

}  // namespace lumivex::bt
