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

constexpr int kBlankRows = 16;

QString Q(const char* utf8) { return QString::fromUtf8(utf8); }

template <class W>
W* WithId(W* widget, int id) {
    widget->setProperty(lumivex::kControlIdProperty, id);
    return widget;
}

}  // namespace

// --- BatchFileList ---

BatchFileList::BatchFileList(QWidget* parent) : QListWidget(parent) {
    setDragEnabled(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
}

void BatchFileList::SetFolder(const std::string& folder) {
    clear();
    FolderFileList list;
    list.Ext("*", true, false);
    (void)list.Dir(folder);
    if (!folder.empty()) folder_ = list.Folder();
    for (const auto& n : list.Names()) addItem(QString::fromStdString(n));
}

std::string BatchFileList::GetFileName() const {
    const QListWidgetItem* item = currentItem();
    if (!item) return {};
    return (fs::path(folder_) / item->text().toStdString()).string();
}

QMimeData* BatchFileList::mimeData(const QList<QListWidgetItem*>& items) const {
    auto* data = new QMimeData;
    QList<QUrl> urls;
    for (const QListWidgetItem* item : items)
        urls << QUrl::fromLocalFile(QString::fromStdString((fs::path(folder_) / item->text().toStdString()).string()));
    data->setUrls(urls);
    // The path as plain text too, for targets that take text.
    if (!urls.isEmpty()) data->setText(urls.front().toLocalFile());
    return data;
}

// --- BatchCellView ---

BatchCellView::BatchCellView(CellTable& table, QWidget* parent) : QTableWidget(parent), table_(table) {
    setColumnCount(CellTable::kColumns);
    setHorizontalHeaderLabels({Q("画像"), Q("ダーク"), Q("フラット"), Q("保存ファイル名")});
    horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setDropIndicatorShown(true);
    Refresh();
}

void BatchCellView::Refresh() {
    const int rows = std::min(table_.GetCount() + kBlankRows, CellTable::kMaxRows);
    setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < CellTable::kColumns; ++c) {
            const QString text = QString::fromStdString(table_.GetString(r, c));
            if (QTableWidgetItem* item = this->item(r, c))
                item->setText(text);
            else
                setItem(r, c, new QTableWidgetItem(text));
        }
}

void BatchCellView::dragEnterEvent(QDragEnterEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void BatchCellView::dragMoveEvent(QDragMoveEvent* e) {
    if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void BatchCellView::dropEvent(QDropEvent* e) {
    if (DropUrls(e->position().toPoint(), *e->mimeData())) e->acceptProposedAction();
}

bool BatchCellView::DropUrls(const QPoint& position, const QMimeData& data) {
    const QModelIndex at = indexAt(position);
    const QList<QUrl> urls = data.urls();
    if (!at.isValid() || urls.isEmpty() || !urls.front().isLocalFile()) return false;
    if (!table_.SetString(at.row(), at.column(), urls.front().toLocalFile().toStdString())) return false;
    table_.SetCurSel(at.row(), at.column());
    Refresh();
    setCurrentCell(at.row(), at.column());
    emit cellDropped(at.row(), at.column());
    return true;
}

// --- CDlgBatchIndiviDarkFlat ---

CDlgBatchIndiviDarkFlat::CDlgBatchIndiviDarkFlat(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorImageDialog(kTemplate, parent), manager_(manager), model_(manager) {
    setWindowTitle(Q("個別ダーク/フラット補正：バッチ"));
    model_.Frame().SetEventPump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
    auto* layout = new QHBoxLayout(this);

    auto* left = new QVBoxLayout;
    left->addWidget(WithId(new lumivex::CQorStatic(Q("ファイル(&L)："), this), 1600));
    files_ = WithId(new BatchFileList(this), kLstFiles);
    left->addWidget(files_);
    auto* dirRow = new QHBoxLayout;
    dirRow->addWidget(WithId(new lumivex::CQorStatic(Q("フォルダ(&F)："), this), 1602));
    dir_ = WithId(new lumivex::CQorEdit(this), kEdtDir);
    dir_->setMinimumWidth(160);
    dirRow->addWidget(dir_);
    auto* browse = WithId(new lumivex::CQorButton(Q("参照(&R)..."), this), kBtnDir);
    dirRow->addWidget(browse);
    left->addLayout(dirRow);
    layout->addLayout(left);

    auto* copy = WithId(new lumivex::CQorButton(Q("→"), this), kBtnCopy);
    layout->addWidget(copy);

    auto* right = new QVBoxLayout;
    view_ = WithId(new BatchCellView(model_.Table(), this), kTable);
    view_->setMinimumSize(520, 220);
    right->addWidget(view_);
    auto* pathRow = new QHBoxLayout;
    pathRow->addWidget(WithId(new lumivex::CQorStatic(Q("ファイル名(&N)："), this), 1611));
    path_ = WithId(new lumivex::CQorEdit(this), kEdtPath);
    pathRow->addWidget(path_);
    right->addLayout(pathRow);
    protect_ = WithId(new lumivex::CQorCheckBox(Q("ダーク補正時にマイナス輝度値を保護"), this), kChkProtect);
    right->addWidget(protect_);
    auto* group = WithId(new lumivex::CQorGroupBox(Q("処理後(&S)："), this), 1614);
    auto* g = new QHBoxLayout(group);
    int id = kRdSaveOnly;
    for (const char* text : {"保存のみ", "保存後に開く", "保存せずに開く"}) {
        auto* r = WithId(new lumivex::CQorRadioButton(Q(text), group), id++);
        g->addWidget(r);
        methods_.push_back(r);
    }
    auto* clear = WithId(new lumivex::CQorButton(Q("すべてクリア(&C)"), group), kBtnClear);
    g->addWidget(clear);
    right->addWidget(group);
    right->addWidget(CreateButtonBox(true));
    layout->addLayout(right);

    locked_ = {files_, dir_, browse, copy, view_, path_, group, clear};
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
    connect(view_, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        model_.Table().SetCurSel(row, column);
        ShowCell();
    });
    connect(view_, &BatchCellView::cellDropped, this, [this] { ShowCell(); });
}

CDlgBatchIndiviDarkFlat::~CDlgBatchIndiviDarkFlat() = default;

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
    AttachControls();
    (void)DoDataExchange(false);
    files_->SetFolder(model_.m_strDir);
    view_->Refresh();
    view_->setCurrentCell(model_.Table().CurRow(), 0);
    return focus;
}

void CDlgBatchIndiviDarkFlat::UpdateRegistry(int bSave, const char* section) {
    CQorImageDialog::UpdateRegistry(bSave, section ? section : IndividualDarkFlatBatch::kSection);
    if (bSave) (void)DoDataExchange(true);
    model_.UpdateRegistry(bSave);
    if (!bSave && view_) view_->Refresh();
}

void CDlgBatchIndiviDarkFlat::ShowCell() {
    filling_ = true;
    const CellTable& t = model_.Table();
    path_->setText(QString::fromStdString(t.GetString(t.CurRow(), t.CurColumn())));
    filling_ = false;
}

void CDlgBatchIndiviDarkFlat::OnCopy() {
    const std::string file = files_->GetFileName();
    if (file.empty()) return;
    CellTable& t = model_.Table();
    (void)t.SetString(t.CurRow(), t.CurColumn(), file);
    view_->Refresh();
    view_->setCurrentCell(t.CurRow(), t.CurColumn());
    ShowCell();
    view_->setFocus();
}

void CDlgBatchIndiviDarkFlat::OnClear() {
    model_.Table().ResetContent();
    view_->Refresh();
    ShowCell();
}

void CDlgBatchIndiviDarkFlat::OnPathEdited(const QString& text) {
    if (filling_) return;
    (void)DoDataExchange(true);
    CellTable& t = model_.Table();
    (void)t.SetString(t.CurRow(), t.CurColumn(), CellTable::JoinTyped(model_.m_strDir, text.toStdString()));
    view_->Refresh();
}

void CDlgBatchIndiviDarkFlat::OnFolderChanged() {
    (void)DoDataExchange(true);
    files_->SetFolder(model_.m_strDir);
}

void CDlgBatchIndiviDarkFlat::SetRunning(bool running) {
    for (QWidget* w : locked_) w->setEnabled(!running);
    for (int id : {int(IDCANCEL), int(IDHELP)})
        if (QWidget* w = GetDlgItem(id)) w->setEnabled(!running);
    SetOkButtonText(LoadString(running ? IDS_ABORT : IDS_OK));
}

void CDlgBatchIndiviDarkFlat::OnOK() {
    if (model_.Frame().IsProcessing()) {
        (void)model_.Frame().RequestAbort();
        return;
    }
    if (!UpdateData(1)) return;
    if (!model_.CheckValue()) {
        view_->Refresh();
        return;
    }
    view_->Refresh();
    SetRunning(true);
    const bool done = model_.Run();
    SetRunning(false);
    model_.Frame().ResetAbort();
    if (done) {
        UpdateRegistry(1, nullptr);
        EndDialog(IDOK);
    }
}

void CDlgBatchIndiviDarkFlat::OnCancel() {
    if (model_.Frame().IsProcessing()) return;
    CQorImageDialog::OnCancel();
}

void CDlgBatchIndiviDarkFlat::closeEvent(QCloseEvent* e) {
    if (model_.Frame().IsProcessing()) {
        e->ignore();
        return;
    }
    CQorImageDialog::closeEvent(e);
}

void CDlgBatchIndiviDarkFlat::keyPressEvent(QKeyEvent* e) {
    if (model_.Frame().IsProcessing() && e->key() == Qt::Key_Escape) {
        e->accept();
        return;
    }
    CQorImageDialog::keyPressEvent(e);
}

}  // namespace lumivex::bt
