#include "qordbt/qt/BatchSampleDialog.h"

#include "qordbt/BatchStackList.h"  // TimeText
#include "qordbt/BatchText.h"

#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorcst/qt/QorControls.h"
#include "qorimg/ImageSnapshotRegistry.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"

#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

QString CountLabel(int count) {
    char text[32];
    std::snprintf(text, sizeof text, "[ %d枚 ]", std::max(count, 0));
    return QString::fromUtf8(text);
}

QString EvalText(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.5f", value);
    return QString::fromUtf8(text);
}

constexpr int kModelRole = Qt::UserRole + 1;
constexpr double kZooms[4] = {1, 2, 3, 4};

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

}  // namespace

void CShiftSpinBox::stepBy(int steps) { StepWith(steps, QApplication::keyboardModifiers() & Qt::ShiftModifier); }

void CShiftDoubleSpinBox::stepBy(int steps) { StepWith(steps, QApplication::keyboardModifiers() & Qt::ShiftModifier); }

CBatchSampleDialog::CBatchSampleDialog(std::shared_ptr<CVmManager> manager, unsigned templateId, const char* caption,
                                       const char* section, QWidget* parent)
    : CQorSampleDialog(manager, templateId, parent), manager_(manager), section_(section), set_(manager) {
    setWindowTitle(Q(caption));
    set_.SetEventPump(Pump);
    state_.SetEventPump(Pump);
    set_.SetFileChooser([m = manager_](int, const std::string& key, const std::string& expandKey) {
        CFileDlgEx::tagFileOpenParam param;
        param.bMultiSelect = 1;
        param.strRegKey = key;
        param.strRegValue = expandKey;
        CFileDlgEx front(m);
        if (!front.FileOpenDialog(&param)) return std::vector<std::string>{};
        return param.arrFile;
    });

    auto* panel = new QWidget(this);
    auto* side = new QVBoxLayout(panel);
    side->setContentsMargins(0, 0, 0, 0);
    list_ = new QTableWidget(0, 3, panel);
    list_->setObjectName("list");
    list_->setHorizontalHeaderLabels({Q("名前"), Q("時刻 (UT)"), Q("評価値")});
    list_->setSelectionBehavior(QAbstractItemView::SelectRows);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setMinimumSize(560, 220);
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    // The row numbers beside the list count the rows as they stand, so they
    // stay in step after every sort.
    list_->verticalHeader()->setSectionsClickable(false);
    side->addWidget(list_, 1);

    rows_ = new QLabel(CountLabel(0), panel);
    rows_->setObjectName("rows");
    checked_ = new QLabel(CountLabel(0), panel);
    checked_->setObjectName("checked");
    checkAll_ = new QPushButton(Q("一括チェック・オン/オフ(&I)"), panel);
    checkAll_->setObjectName("checkAll");
    eval_ = new QPushButton(Q("評価値計算(&V)"), panel);
    eval_->setObjectName("eval");
    addFiles_ = new QPushButton(Q("ファイルから追加(&F)..."), panel);
    addFiles_->setObjectName("addFiles");
    pane_ = new QPushButton(Q("<< 表示(&E)"), panel);
    pane_->setObjectName("pane");
    auto* counts = new QHBoxLayout;
    counts->addWidget(pane_);
    counts->addWidget(rows_);
    counts->addWidget(checked_);
    counts->addStretch();
    counts->addWidget(checkAll_);
    counts->addWidget(eval_);
    counts->addWidget(addFiles_);
    side->addLayout(counts);
    options_ = new QVBoxLayout;
    side->addLayout(options_);

    auto* zoomRow = new QHBoxLayout;
    zoomOut_ = new QPushButton(Q("－"), this);
    zoomOut_->setObjectName("zoomOut");
    zoomIn_ = new QPushButton(Q("＋"), this);
    zoomIn_->setObjectName("zoomIn");
    zoomText_ = new QLabel(Q("100%"), this);
    zoomText_->setObjectName("zoom");
    zoomRow->addWidget(zoomOut_);
    zoomRow->addWidget(zoomText_);
    zoomRow->addWidget(zoomIn_);
    zoomRow->addStretch();

    if (auto* g = qobject_cast<QGridLayout*>(layout())) {
        QDialogButtonBox* box = findChild<QDialogButtonBox*>();
        for (QWidget* w : {SampleArea(), static_cast<QWidget*>(HorizontalBar()), static_cast<QWidget*>(VerticalBar()),
                           static_cast<QWidget*>(box)})
            if (w) g->removeWidget(w);
        g->addWidget(SampleArea(), 0, 0);
        g->addWidget(VerticalBar(), 0, 1);
        g->addWidget(HorizontalBar(), 1, 0);
        g->addLayout(zoomRow, 2, 0, 1, 2);
        g->addWidget(panel, 0, 2, 3, 1);
        if (box) {
            g->addWidget(box, 3, 0, 1, 3);
            ok_ = box->button(QDialogButtonBox::Ok);
            cancel_ = box->button(QDialogButtonBox::Cancel);
            if (ok_) ok_->setObjectName("ok");
        }
    }

    connect(pane_, &QPushButton::clicked, this, [this] { SetPaneShown(!paneShown_); });
    connect(addFiles_, &QPushButton::clicked, this, [this] { OnAddFiles(); });
    connect(checkAll_, &QPushButton::clicked, this, [this] { OnCheckAll(); });
    connect(eval_, &QPushButton::clicked, this, [this] { OnEvaluate(); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] { Zoom(1); });
    connect(zoomOut_, &QPushButton::clicked, this, [this] { Zoom(-1); });
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0) return;
        set_.SetUsed(item->data(kModelRole).toInt(), item->checkState() == Qt::Checked ? 1 : 0);
        OnCheckedChanged();
        UpdateStatus();
    });
    connect(list_, &QTableWidget::currentCellChanged, this, [this] { ShowSample(); });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // One direction flag per column, shared by every instance for the
        // life of the program; a click flips it, then sorts: texts ascending
        // and the evaluation descending while it is set.
        static int flags[3] = {1, 1, 1};
        if (column < 0 || column > 2) return;
        flags[column] ^= 1;
        const bool up = column == 2 ? !flags[column] : flags[column] != 0;
        list_->sortItems(column, up ? Qt::AscendingOrder : Qt::DescendingOrder);
    });
}

CBatchSampleDialog::~CBatchSampleDialog() = default;

std::vector<int> CBatchSampleDialog::Order() const {
    std::vector<int> order;
    for (int row = 0; row < list_->rowCount(); ++row)
        if (const QTableWidgetItem* item = list_->item(row, 0)) order.push_back(item->data(kModelRole).toInt());
    return order;
}

void CBatchSampleDialog::Rebuild() {
    filling_ = true;
    list_->setSortingEnabled(false);
    list_->setRowCount(set_.GetSize());
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& it = set_.GetAt(i);
        std::string name = it.strName;
        if (!it.strNote.empty()) name += " " + it.strNote;
        auto* cell = new QTableWidgetItem(QString::fromStdString(name));
        cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
        cell->setCheckState(it.bUsed ? Qt::Checked : Qt::Unchecked);
        cell->setData(kModelRole, i);
        cell->setToolTip(cell->text());
        list_->setItem(i, 0, cell);
        list_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(TimeText(it.dTime))));
        list_->setItem(i, 2, new QTableWidgetItem(EvalText(it.dEval)));
    }
    list_->sortItems(1, Qt::AscendingOrder);  // by time
    filling_ = false;
    OnCheckedChanged();
    UpdateStatus();
}

int CBatchSampleDialog::ActiveIndex() const {
    const CZylImage* target = GetImage().get();
    if (!target) return -1;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        if (item.pDoc && CImageSet::GetDocumentImage(item.pDoc).get() == target) return i;
    }
    return -1;
}

void CBatchSampleDialog::UpdateStatus() {
    const int rows = list_->rowCount(), checked = set_.GetUsedSize();
    rows_->setText(CountLabel(rows));
    checked_->setText(CountLabel(checked));
    if (state_.IsBusy()) return;
    if (ok_) ok_->setEnabled(rows > 0 && checked > 0);
    pane_->setEnabled(rows > 0);
    checkAll_->setEnabled(rows > 0);
    eval_->setEnabled(rows > 0);
    zoomIn_->setEnabled(paneShown_ && rows > 0 && zoom_ <= 2);
    zoomOut_->setEnabled(paneShown_ && rows > 0 && zoom_ > 0);
    zoomText_->setText(QString("%1%").arg(int(kZooms[zoom_] * 100)));
}

void CBatchSampleDialog::ShowSample() {
    if (!paneShown_) {
        UpdateStatus();
        return;
    }
    const int row = list_->currentRow();
    const QTableWidgetItem* item = row >= 0 ? list_->item(row, 0) : nullptr;
    const auto image = item ? set_.GetViewImage(item->data(kModelRole).toInt()) : nullptr;
    SetMag(kZooms[zoom_]);
    SetCurrentImage(image.get());
    if (image) {
        InitSample();
        MakeSampleImage();
        InitScroll();
    }
    SampleArea()->update();
    UpdateStatus();
}

void CBatchSampleDialog::UpdateRegistry(int bSave, const char* section) {
    CQorSampleDialog::UpdateRegistry(bSave, section ? section : section_);
    int shown = paneShown_ ? 1 : 0;
    (void)UpdateReg(section_, "DlgExtend", 0, shown, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(section_, "Magnitude", 0, zoom_, CRegistry::TYPE_INT, bSave);
    paneShown_ = shown != 0;
    zoom_ = std::clamp(zoom_, 0, 3);
}

void CBatchSampleDialog::Zoom(int step) {
    zoom_ = std::clamp(zoom_ + step, 0, 3);
    ShowSample();
}

void CBatchSampleDialog::keyPressEvent(QKeyEvent* e) {
    const Qt::KeyboardModifiers m = e->modifiers();
    if (m & Qt::ControlModifier) {
        const int key = e->key();
        const bool alt = m & Qt::AltModifier;
        if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus || key == Qt::Key_Up ||
            key == Qt::Key_Down) {
            if (key == Qt::Key_Plus || key == Qt::Key_Equal || (alt && key == Qt::Key_Up)) Zoom(1);
            if (key == Qt::Key_Minus || (alt && key == Qt::Key_Down)) Zoom(-1);
            e->accept();
            return;
        }
    }
    CQorSampleDialog::keyPressEvent(e);
}

void CBatchSampleDialog::SavePlacement() const {
    const QRect g = geometry();
    const bool minimised = isMinimized();
    char text[96];
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", g.left(), g.top(), g.width(), g.height(),
                  isMaximized() || minimised ? 1 : 0, minimised ? 1 : 0);
    (void)CRegistry::Write(section_, "Position", std::string(text));
}

void CBatchSampleDialog::SetPaneShown(bool shown) {
    paneShown_ = shown;
    pane_->setText(shown ? Q(">> 非表示(&E)") : Q("<< 表示(&E)"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{SampleArea(), HorizontalBar(), VerticalBar(), zoomIn_, zoomOut_, zoomText_})
        w->setVisible(shown);
    if (shown) ShowSample();
    adjustSize();
}

bool CBatchSampleDialog::OnInitDialog() {
    set_.SetRegKey(section_);
    set_.SetRegKeyFolderExpand("FolderExpand_AddFile");
    const bool focus = CQorSampleDialog::OnInitDialog();
    set_.CollectImage();
    (void)DoDataExchange(false);
    Rebuild();
    const int active = ActiveIndex();
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, 0)->data(kModelRole).toInt() == (active >= 0 ? active : 0)) list_->setCurrentCell(row, 0);
    SetPaneShown(paneShown_);
    ShowSample();
    return focus;
}

void CBatchSampleDialog::OnDestroy() {
    CQorSampleDialog::OnDestroy();
    result_.reset();
    set_.ClearImage();
}

void CBatchSampleDialog::OnAddFiles() {
    if (state_.IsBusy()) return;
    if (!set_.SelectFile(0)) return;
    Rebuild();
    if (list_->currentRow() < 0 && list_->rowCount() > 0) list_->setCurrentCell(0, 0);
}

void CBatchSampleDialog::OnCheckAll() {
    const auto selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    bool all = true;
    for (const QModelIndex& index : selected) all = all && list_->item(index.row(), 0)->checkState() == Qt::Checked;
    for (const QModelIndex& index : selected)
        list_->item(index.row(), 0)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

void CBatchSampleDialog::OnEvaluate() {
    if (state_.IsRunning(kRunEval)) {
        set_.SetAbortEval(1);
        return;
    }
    if (!state_.Begin(kRunEval)) return;
    eval_->setText(Q("計算中止(&V)"));
    if (!set_.Eval()) set_.SetAbortEval(0);
    state_.End(kRunEval);
    eval_->setText(Q("評価値計算(&V)"));
    filling_ = true;
    for (int row = 0; row < list_->rowCount(); ++row)
        list_->item(row, 2)->setText(EvalText(set_.GetAt(list_->item(row, 0)->data(kModelRole).toInt()).dEval));
    filling_ = false;
    UpdateStatus();
}

int CBatchSampleDialog::CheckValue() {
    (void)DoDataExchange(true);
    base_ = -1;
    const int active = ActiveIndex();
    const std::string title = title_.empty() ? CQorDoc::MakeTitle("NewImage.fts", "", "") : title_;
    std::shared_ptr<CZylImage> base;
    if (active >= 0 && set_.IsUsed(active)) {
        base = set_.GetImage(active, 0, nullptr, nullptr, 0);
        if (base) base_ = active;
    }
    for (int item : Order()) {
        if (base) break;
        if (!set_.IsUsed(item)) continue;
        int cancelled = 0;
        base = set_.GetImage(item, 0, nullptr, &cancelled, 0);
        if (cancelled) return 0;
        if (base) base_ = item;
    }
    if (!base) return 0;
    CLumivexDocInterface* doc = nullptr;
    CQorDoc::ImagePtr made;
    if (!CQorDoc::MakeNewDocument(manager_, base->GetBitsPixel(), base->GetWidth(), base->GetHeight(),
                                  base->GetPlanes(), QORDOC_IMAGEREAD_NORMAL, title, &doc, made, 1) ||
        !doc || !made)
        return 0;
    if (!made->CopyImage(*base, {}, "処理中...")) {
        doc->OnCloseDocument();
        (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return 0;
    }
    made->SetOrgFileName(title);
    doc->UpdateAllViews(0);
    resultDoc_ = doc;
    result_ = made;
    return 1;
}

void CBatchSampleDialog::OnOK() {
    if (state_.IsRunning(kRunComposit)) {
        (void)state_.Press(kRunComposit);
        return;
    }
    if (state_.IsBusy()) return;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        if (item.bUsed && item.pDoc && item.pDoc->IsFlowEditing()) {
            if (ShowMessage("履歴編集中の画像があります。\nこのまま続行した場合、現在表示している状態の画像を使用してコ"
                            "ンポジットを実行します。\n\nこのままコンポジットを実行する場合は [OK] "
                            "を選んでください。\n\n履歴編集を解除する場合はダイアログを閉じ、ヒストリーの [最後まで] "
                            "実行を行って履歴編集を完了させてください。",
                            MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
                return;
            break;
        }
    }
    if (!ConfirmRun()) return;
    set_.Init();
    if (!CheckValue()) return;
    if (!state_.Begin(kRunComposit)) return;
    // Only OK (the abort button now) and the list, which shows the progress.
    const auto children = findChildren<QWidget*>();
    for (QWidget* w : children)
        if (!qobject_cast<QDialogButtonBox*>(w) && w != ok_) w->setEnabled(false);
    if (cancel_) cancel_->setEnabled(false);
    if (ok_) {
        ok_->setEnabled(true);
        ok_->setText(QString::fromStdString(LoadString(IDS_ABORT)));
    }
    const int done = RunComposit(*result_, base_, Order());
    state_.End(kRunComposit);
    for (QWidget* w : children) w->setEnabled(true);
    if (ok_) ok_->setText(Q("OK"));
    UpdateStatus();
    if (done && resultDoc_) {
        AfterRun(*result_);
        if (GetSnapshotRegistry()) GetSnapshotRegistry()->RegisterImage(result_.get());
        resultDoc_->UpdateAllViews(0);
        EndDialog(kIdOk);
        return;
    }
    AfterFailedRun();
    if (!resultDoc_) result_.reset();
}

void CBatchSampleDialog::AfterFailedRun() {
    if (resultDoc_ && ShowMessage(LoadString(IDS_ABORT_DISCARD), MB_YESNO | MB_ICONQUESTION) == IDYES) DiscardResult();
}

void CBatchSampleDialog::DiscardResult() {
    if (resultDoc_) resultDoc_->OnCloseDocument();
    resultDoc_ = nullptr;
    if (!state_.IsRunning(kRunComposit)) result_.reset();
}

void CBatchSampleDialog::OnCancel() {
    if (state_.IsBusy()) return;
    CQorSampleDialog::OnCancel();
}

void CBatchSampleDialog::closeEvent(QCloseEvent* e) {
    if (state_.IsBusy()) {
        e->ignore();
        return;
    }
    CQorSampleDialog::closeEvent(e);
}

}  // namespace lumivex::bt
