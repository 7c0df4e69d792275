#include "qordbt/qt/DlgBatchBrighter.h"

#include "qordbt/BatchStackList.h"  // TimeText
#include "qordbt/BatchText.h"

#include "qorimg/ImageSnapshotRegistry.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/Services.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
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

constexpr int kModelRole = Qt::UserRole + 1;
constexpr const char* kRunCaption = "OK";
constexpr double kZooms[4] = {1, 2, 3, 4};

void Pump() { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); }

}  // namespace

CDlgBatchBrighter::CDlgBatchBrighter(std::shared_ptr<CVmManager> manager, QWidget* parent)
    : CQorSampleDialog(manager, 11003, parent), manager_(manager), set_(manager) {
    setWindowTitle(Q("比較明コンポジット：バッチ"));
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
    // The row numbers beside the list follow every sort: the vertical
    // header counts rows as they stand.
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
    auto* counts = new QHBoxLayout;
    counts->addWidget(rows_);
    counts->addWidget(checked_);
    counts->addStretch();
    counts->addWidget(checkAll_);
    counts->addWidget(eval_);
    counts->addWidget(addFiles_);
    side->addLayout(counts);

    auto* points = new QGroupBox(Q("基準点"), panel);
    auto* pg = new QHBoxLayout(points);
    trace_ = new QCheckBox(Q("アクティブ画像から指定"), points);
    trace_->setObjectName("trace");
    range_ = new QSpinBox(points);
    range_->setObjectName("range");
    range_->setRange(0, 3000);
    pg->addWidget(trace_);
    pg->addWidget(new QLabel(Q("検索範囲："), points));
    pg->addWidget(range_);
    pg->addWidget(new QLabel(Q("ピクセル"), points));
    pg->addStretch();
    side->addWidget(points);

    auto* methodBox = new QGroupBox(Q("合成方法"), panel);
    auto* mg = new QHBoxLayout(methodBox);
    method_ = new QComboBox(methodBox);
    method_->setObjectName("method");
    method_->addItem(Q("比較明"), 0);
    method_->addItem(Q("比較暗"), 1);
    add_ = new QCheckBox(Q("加算："), methodBox);
    add_->setObjectName("add");
    addCount_ = new QSpinBox(methodBox);
    addCount_->setObjectName("addCount");
    addCount_->setRange(2, 8);
    mg->addWidget(method_);
    mg->addWidget(add_);
    mg->addWidget(addCount_);
    mg->addWidget(new QLabel(Q("枚"), methodBox));
    mg->addStretch();
    side->addWidget(methodBox);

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

    connect(addFiles_, &QPushButton::clicked, this, [this] { OnAddFiles(); });
    connect(checkAll_, &QPushButton::clicked, this, [this] { OnCheckAll(); });
    connect(eval_, &QPushButton::clicked, this, [this] { OnEvaluate(); });
    connect(zoomIn_, &QPushButton::clicked, this, [this] {
        zoom_ = std::min(zoom_ + 1, 3);
        ShowSample();
    });
    connect(zoomOut_, &QPushButton::clicked, this, [this] {
        zoom_ = std::max(zoom_ - 1, 0);
        ShowSample();
    });
    auto read = [this] {
        if (filling_) return;
        (void)DoDataExchange(true);
        UpdateStatus();
    };
    connect(method_, &QComboBox::currentIndexChanged, this, read);
    connect(trace_, &QCheckBox::clicked, this, read);
    connect(add_, &QCheckBox::clicked, this, read);
    connect(range_, &QSpinBox::valueChanged, this, read);
    connect(addCount_, &QSpinBox::valueChanged, this, [this, read] {
        read();
        ClampAddCount();
    });
    connect(list_, &QTableWidget::itemChanged, this, [this](QTableWidgetItem* item) {
        if (filling_ || item->column() != 0) return;
        set_.SetUsed(item->data(kModelRole).toInt(), item->checkState() == Qt::Checked ? 1 : 0);
        ClampAddCount();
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

CDlgBatchBrighter::~CDlgBatchBrighter() = default;

std::vector<int> CDlgBatchBrighter::Order() const {
    std::vector<int> order;
    for (int row = 0; row < list_->rowCount(); ++row)
        if (const QTableWidgetItem* item = list_->item(row, 0)) order.push_back(item->data(kModelRole).toInt());
    return order;
}

void CDlgBatchBrighter::Rebuild() {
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
        char eval[32];
        std::snprintf(eval, sizeof eval, "%.5f", it.dEval);
        list_->setItem(i, 2, new QTableWidgetItem(QString::fromUtf8(eval)));
    }
    list_->sortItems(1, Qt::AscendingOrder);  // by time
    filling_ = false;
    ClampAddCount();
    UpdateStatus();
}

int CDlgBatchBrighter::ActiveIndex() const {
    const CZylImage* target = GetImage().get();
    if (!target) return -1;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        if (item.pDoc && CImageSet::GetDocumentImage(item.pDoc).get() == target) return i;
    }
    return -1;
}

void CDlgBatchBrighter::ClampAddCount() {
    const int most = std::clamp(set_.GetUsedSize() - 1, 2, 8);
    if (addCount_->value() > most) {
        const QSignalBlocker block(addCount_);
        addCount_->setValue(most);
    }
    options_.addCount = addCount_->value();
}

void CDlgBatchBrighter::UpdateStatus() {
    const int rows = list_->rowCount(), checked = set_.GetUsedSize();
    rows_->setText(CountLabel(rows));
    checked_->setText(CountLabel(checked));
    if (state_.IsBusy()) return;
    const auto active = GetImage();
    const bool points = active && active->GetStdPtNum() > 0;
    trace_->setEnabled(points);
    range_->setEnabled(points && trace_->isChecked());
    if (ok_) ok_->setEnabled(rows > 0 && checked > 0);
    const bool addable = method_->currentData().toInt() == 0 && checked >= 3;
    add_->setEnabled(addable);
    addCount_->setEnabled(addable && add_->isChecked());
    checkAll_->setEnabled(rows > 0);
    eval_->setEnabled(rows > 0);
    zoomIn_->setEnabled(rows > 0 && zoom_ <= 2);
    zoomOut_->setEnabled(rows > 0 && zoom_ > 0);
    zoomText_->setText(QString("%1%").arg(int(kZooms[zoom_] * 100)));
}

void CDlgBatchBrighter::ShowSample() {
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

bool CDlgBatchBrighter::DoDataExchange(bool save) {
    if (save) {
        options_.method = method_->currentData().toInt();
        options_.trace = trace_->isChecked();
        options_.searchRange = range_->value();
        options_.add = add_->isChecked();
        options_.addCount = addCount_->value();
    } else {
        filling_ = true;
        method_->setCurrentIndex(std::clamp(options_.method, 0, 1));
        trace_->setChecked(options_.trace);
        range_->setValue(options_.searchRange);
        add_->setChecked(options_.add);
        addCount_->setValue(options_.addCount);
        filling_ = false;
    }
    return true;
}

void CDlgBatchBrighter::UpdateRegistry(int bSave, const char* section) {
    CQorSampleDialog::UpdateRegistry(bSave, section ? section : kBatchBrighterSection);
    const std::string s = kBatchBrighterSection;
    int trace = options_.trace, add = options_.add;
    (void)UpdateReg(s, "Method", 0, options_.method, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "Magnitude", 0, zoom_, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "RefPos", 0, trace, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "RefPosRange", 10, options_.searchRange, CRegistry::TYPE_INT, bSave);
    (void)UpdateReg(s, "AddBright", 0, add, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(s, "AddBrightNum", 2, options_.addCount, CRegistry::TYPE_INT, bSave);
    if (!bSave) {
        options_.trace = trace != 0;
        options_.add = add != 0;
        options_.method = std::clamp(options_.method, 0, 1);
        options_.searchRange = std::clamp(options_.searchRange, 0, 3000);
        options_.addCount = std::clamp(options_.addCount, 2, 8);
        zoom_ = std::clamp(zoom_, 0, 3);
    }
}

bool CDlgBatchBrighter::OnInitDialog() {
    set_.SetRegKey(kBatchBrighterSection);
    set_.SetRegKeyFolderExpand("FolderExpand_AddFile");
    const bool focus = CQorSampleDialog::OnInitDialog();
    set_.CollectImage();
    (void)DoDataExchange(false);
    Rebuild();
    const int active = ActiveIndex();
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, 0)->data(kModelRole).toInt() == (active >= 0 ? active : 0)) list_->setCurrentCell(row, 0);
    ShowSample();
    return focus;
}

void CDlgBatchBrighter::OnDestroy() {
    CQorSampleDialog::OnDestroy();
    result_.reset();
    set_.ClearImage();
}

void CDlgBatchBrighter::OnAddFiles() {
    if (state_.IsBusy()) return;
    if (!set_.SelectFile(0)) return;
    Rebuild();
    if (list_->currentRow() < 0 && list_->rowCount() > 0) list_->setCurrentCell(0, 0);
}

void CDlgBatchBrighter::OnCheckAll() {
    const auto selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    bool all = true;
    for (const QModelIndex& index : selected) all = all && list_->item(index.row(), 0)->checkState() == Qt::Checked;
    for (const QModelIndex& index : selected)
        list_->item(index.row(), 0)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

void CDlgBatchBrighter::OnEvaluate() {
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
    for (int row = 0; row < list_->rowCount(); ++row) {
        char text[32];
        std::snprintf(text, sizeof text, "%.5f", set_.GetAt(list_->item(row, 0)->data(kModelRole).toInt()).dEval);
        list_->item(row, 2)->setText(QString::fromUtf8(text));
    }
    filling_ = false;
    UpdateStatus();
}

int CDlgBatchBrighter::CheckValue() {
    (void)DoDataExchange(true);
    base_ = -1;
    const int active = ActiveIndex();
    std::string title = title_.empty() ? CQorDoc::MakeTitle("NewImage.fts", "", "") : title_;
    std::shared_ptr<CZylImage> base;
    if (active >= 0 && set_.IsUsed(active)) {
        base = set_.GetImage(active, 0, nullptr, nullptr, 0);
        base_ = active;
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
    options_.bufferImageFile = false;
    if (BatchBrighterStacker::Additive(options_)) {
        int buffer = 0;
        (void)CRegistry::Read(kBatchBrighterSection, "BufferImageFile", 0, &buffer, CRegistry::TYPE_INT);
        options_.bufferImageFile = buffer != 0;
    }
    return 1;
}

void CDlgBatchBrighter::OnOK() {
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
    set_.Init();
    if (!CheckValue()) return;
    if (!state_.Begin(kRunComposit)) return;
    for (QWidget* w : findChildren<QWidget*>())
        if (w != ok_ && w != list_ && !w->isWindow() && w->parentWidget() && !qobject_cast<QDialogButtonBox*>(w))
            w->setEnabled(w == ok_);
    if (ok_) {
        ok_->setEnabled(true);
        ok_->setText(QString::fromStdString(LoadString(IDS_ABORT)));
    }
    list_->setEnabled(true);
    BatchBrighterStacker stacker(set_, state_);
    const auto active = GetImage();
    std::vector<CfPoint> tracked;
    if (active)
        for (int k = 0; k < active->GetStdPtNum(); ++k) tracked.push_back(active->GetStdPt(k));
    stacker.SetTrackedPoints(tracked);
    const int done = stacker.Composit(*result_, base_, Order(), options_);
    state_.End(kRunComposit);
    for (QWidget* w : findChildren<QWidget*>()) w->setEnabled(true);
    if (ok_) ok_->setText(Q(kRunCaption));
    UpdateStatus();
    if (done) {
        if (BatchBrighterStacker::Additive(options_)) {
            const auto levels = active ? active : set_.GetImage(0, 0, nullptr, nullptr, 0);
            if (levels) BatchBrighterStacker::SetAdditiveLevels(*result_, *levels, options_.addCount);
        }
        if (GetSnapshotRegistry()) GetSnapshotRegistry()->RegisterImage(result_.get());
        resultDoc_->UpdateAllViews(0);
        EndDialog(kIdOk);
        return;
    }
    // Aborted or failed: the new image may be discarded.
    if (resultDoc_ && ShowMessage("中断します。\n新規画像を破棄しますか？", MB_YESNO | MB_ICONQUESTION) == IDYES) {
        resultDoc_->OnCloseDocument();
        resultDoc_ = nullptr;
        result_.reset();
    }
}

void CDlgBatchBrighter::OnCancel() {
    if (state_.IsBusy()) return;
    CQorSampleDialog::OnCancel();
}

void CDlgBatchBrighter::closeEvent(QCloseEvent* e) {
    if (state_.IsBusy()) {
        e->ignore();
        return;
    }
    CQorSampleDialog::closeEvent(e);
}

}  // namespace lumivex::bt
