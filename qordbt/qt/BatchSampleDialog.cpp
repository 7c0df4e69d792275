/*
 * Shows the images of a CImageSet as a sortable, checkable table beside a zoomable sample, and
 * composites the checked ones into a new document. The name cell of each row carries the item's
 * index in set_, which ties rows to items after any sort; checking a row writes to set_, and
 * selecting one loads its picture through ShowSample. OnOK has CheckValue create the result
 * document from a base image and then passes it to RunComposit with the items in displayed order.
 * Evaluation and compositing both pump events, so state_ records which one is running, and the
 * handlers consult it before acting.
 */
#include "qordbt/qt/BatchSampleDialog.h"

#include "qordbt/BatchStackList.h"  // TimeText
#include "qordbt/BatchText.h"

#include "qordcm/LumivexDocInterface.h"
#include "qordcm/QorDoc.h"
#include "platform/CLocaleText.h"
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
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <tuple>
#include <cstdio>

namespace lumivex::bt {

namespace {

QString Q(const char* text) { return QString::fromUtf8(text); }

// A negative count is shown as 0.
QString CountLabel(int count) {
    char text[32];
    std::snprintf(text, sizeof text, "[ %d枚 ]", std::max(count, 0));
    return QString::fromUtf8(text);
}

// In the "C" locale whatever the process's is: the list sorts by reading it
// back.
QString EvalText(double value) { return QString::fromStdString(lumivex::text::format_c("%.5f", value)); }

constexpr int kModelRole = Qt::UserRole + 1;
constexpr double kZooms[4] = {1, 2, 3, 4};

// One direction flag per column, shared by every batch window for the life
// of the program: set, the name and time columns sort ascending and the
// evaluation column descending.
int g_sortFlags[3] = {1, 1, 1};

// The evaluation column reads its flag the other way round. As a header click flips the flag
// before sorting, the first click on the time column, already ascending, makes it descending, and
// the first on the evaluation column sorts it ascending.
Qt::SortOrder SortOrderOf(int column) {
    const bool up = column == 2 ? !g_sortFlags[column] : g_sortFlags[column] != 0;
    return up ? Qt::AscendingOrder : Qt::DescendingOrder;
}

// The evaluation cell sorts by its value, not by its text.
class EvalItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // As text "10.00000" would come before "9.50000"; as numbers they compare the right way round.
    bool operator<(const QTableWidgetItem& other) const override { return text().toDouble() < other.text().toDouble(); }
};

// Up and Down count here even without Alt; ZoomKey decides whether they really zoom.
bool IsZoomKey(int key) {
    return key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus || key == Qt::Key_Up ||
           key == Qt::Key_Down;
}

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
    // The lambda holds its own share of the manager. When the file dialog is dismissed it returns
    // an empty vector, which SelectFile takes as nothing chosen.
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

    // The base dialog's grid is rearranged: its widgets are taken out, which does not delete them,
    // and put back with the sample at the left, the panel in column 2 beside it and the button box
    // across the bottom.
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
            // The dialog's own OK and Cancel are buttons of their roles, not
            // the box's standard ones.
            for (QAbstractButton* b : box->buttons()) {
                if (box->buttonRole(b) == QDialogButtonBox::AcceptRole) ok_ = qobject_cast<QPushButton*>(b);
                if (box->buttonRole(b) == QDialogButtonBox::RejectRole) cancel_ = qobject_cast<QPushButton*>(b);
            }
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
        // Rebuild and OnEvaluate set filling_ while they write cells themselves; without it,
        // filling the table would look like the user ticking rows. Only column 0 has a check box.
        if (filling_ || item->column() != 0) return;
        set_.SetUsed(item->data(kModelRole).toInt(), item->checkState() == Qt::Checked ? 1 : 0);
        OnCheckedChanged();
        UpdateStatus();
    });
    // Moving to another row by mouse, keyboard or code loads that row's picture.
    connect(list_, &QTableWidget::currentCellChanged, this, [this] { ShowSample(); });
    connect(list_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        if (column < 0 || column > 2) return;
        g_sortFlags[column] ^= 1;
        list_->sortItems(column, SortOrderOf(column));
    });
    // The keyboard zoom comes before any control's own key handling.
    qApp->installEventFilter(this);
}

CBatchSampleDialog::~CBatchSampleDialog() { qApp->removeEventFilter(this); }

// Gives the set_ indices from the top row down, so the result follows the current sort: rows
// showing items 2, 0 and 1 give {2, 0, 1}. CheckValue searches for a base in this order, and
// RunComposit receives it.
std::vector<int> CBatchSampleDialog::Order() const {
    std::vector<int> order;
    for (int row = 0; row < list_->rowCount(); ++row)
        if (const QTableWidgetItem* item = list_->item(row, 0)) order.push_back(item->data(kModelRole).toInt());
    return order;
}

void CBatchSampleDialog::Rebuild() {
    filling_ = true;
    // With automatic sorting on, a row could move as soon as a cell is set, and the next setItem
    // for row i would land on another image.
    list_->setSortingEnabled(false);
    list_->setRowCount(set_.GetSize());
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& it = set_.GetAt(i);
        std::string name = it.strName;
        if (!it.strNote.empty()) name += " " + it.strNote;
        auto* cell = new QTableWidgetItem(QString::fromStdString(name));
        cell->setFlags(cell->flags() | Qt::ItemIsUserCheckable);
        cell->setCheckState(it.bUsed ? Qt::Checked : Qt::Unchecked);
        // The link from row to item. It is stored in the name cell only, so lookups go through
        // column 0.
        cell->setData(kModelRole, i);
        cell->setToolTip(cell->text());
        list_->setItem(i, 0, cell);
        list_->setItem(i, 1, new QTableWidgetItem(QString::fromStdString(TimeText(it.dTime))));
        list_->setItem(i, 2, new EvalItem(EvalText(it.dEval)));
    }
    list_->sortItems(1, SortOrderOf(1));  // by time, in its current direction
    filling_ = false;
    // Called once here, since the check handler was silent during the filling.
    OnCheckedChanged();
    UpdateStatus();
}

// Finds the item whose document shows the image this dialog was opened on, or -1 when there is no
// such image or it is not in the set.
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
    // The counts above are kept up during a run, but the buttons belong to DisableControls and
    // RestoreControls until it ends.
    if (state_.IsBusy()) return;
    if (ok_) ok_->setEnabled(rows > 0 && checked > 0);
    pane_->setEnabled(rows > 0);
    checkAll_->setEnabled(rows > 0);
    eval_->setEnabled(rows > 0);
    const bool sample = paneShown_ && rows > 0;
    // zoom_ runs from 0 to 3, so zooming in ends at 3 (400%) and zooming out at 0 (100%).
    for (auto [button, other, on] :
         {std::tuple{zoomIn_, zoomOut_, sample && zoom_ < 3}, std::tuple{zoomOut_, zoomIn_, sample && zoom_ > 0}}) {
        // A zoom button that goes off while it has the focus hands it on.
        if (!on && button->hasFocus()) other->setFocus();
        button->setEnabled(on);
    }
    zoomText_->setEnabled(sample);
    zoomText_->setText(QString("%1%").arg(int(kZooms[zoom_] * 100)));
    SampleArea()->setEnabled(sample);
    if (!sample) {
        HorizontalBar()->setEnabled(false);
        VerticalBar()->setEnabled(false);
    }
    // With no rows left there is no selection change to trigger a repaint.
    if (rows == 0) SampleArea()->update();
}

// With the pane hidden the picture is not read at all, which spares loading a file for each row
// passed over.
void CBatchSampleDialog::ShowSample() {
    if (!paneShown_) {
        UpdateStatus();
        return;
    }
    const int row = list_->currentRow();
    const QTableWidgetItem* item = row >= 0 ? list_->item(row, 0) : nullptr;
    const auto image = item ? set_.GetViewImage(item->data(kModelRole).toInt()) : nullptr;
    if (row < 0) return;
    SetMag(kZooms[zoom_]);
    // A picture that could not be read is passed on as null, so the sample does not go on showing
    // the previous row's image.
    SetCurrentImage(image.get());
    if (image) {
        // A scroll position that still lies within the new range is kept;
        // otherwise the new image is shown from its middle.
        const int keep[2] = {Sample().PosX(), Sample().PosY()};
        // The old position has to be saved before this call, which sets up the sample for the new
        // image. If it was 300 and the new maximum is 200, it is not restored.
        InitSample();
        for (bool vertical : {false, true}) {
            const int max = Sample().ScrollMax(vertical);
            const int pos = keep[vertical ? 1 : 0];
            if (max >= 0 && pos >= 0 && pos <= max) OnScroll(vertical, lumivex::kScrollThumbPosition, pos);
        }
        MakeSampleImage();
        InitScroll();
    }
    SampleArea()->update();
    UpdateStatus();
}

// Works in both directions, chosen by bSave. The base class gets the section passed in, or
// section_ when that is null, while the two values of this class go under section_ in either case.
void CBatchSampleDialog::UpdateRegistry(int bSave, const char* section) {
    CQorSampleDialog::UpdateRegistry(bSave, section ? section : section_);
    int shown = paneShown_ ? 1 : 0;
    (void)UpdateReg(section_, "DlgExtend", 0, shown, CRegistry::TYPE_BOOL, bSave);
    (void)UpdateReg(section_, "Magnitude", 0, zoom_, CRegistry::TYPE_INT, bSave);
    paneShown_ = shown != 0;
    // A stored number may be outside the table, and zoom_ indexes the four entries of kZooms
    // directly.
    zoom_ = std::clamp(zoom_, 0, 3);
}

void CBatchSampleDialog::Zoom(int step) {
    zoom_ = std::clamp(zoom_ + step, 0, 3);
    ShowSample();
    // ShowSample returns early when no row is current, so the zoom text and buttons are brought up
    // to date here as well.
    UpdateStatus();
}

// Returns true when the key was a zoom key and must go no further. That includes releases, presses
// during a run and Ctrl+Up or Ctrl+Down without Alt, none of which change the zoom.
bool CBatchSampleDialog::ZoomKey(QKeyEvent* e, bool press) {
    const Qt::KeyboardModifiers m = e->modifiers();
    if (!(m & Qt::ControlModifier) || !IsZoomKey(e->key())) return false;
    if (press && !state_.IsBusy()) {
        const int key = e->key();
        const bool alt = m & Qt::AltModifier;
        // The equals key is accepted because on many keyboards plus is its shifted form.
        if (key == Qt::Key_Plus || key == Qt::Key_Equal || (alt && key == Qt::Key_Up)) Zoom(1);
        if (key == Qt::Key_Minus || (alt && key == Qt::Key_Down)) Zoom(-1);
    }
    e->accept();
    return true;
}

void CBatchSampleDialog::keyPressEvent(QKeyEvent* e) {
    if (!ZoomKey(e, true)) CQorSampleDialog::keyPressEvent(e);
}

bool CBatchSampleDialog::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type == QEvent::KeyPress || type == QEvent::KeyRelease) {
        auto* w = qobject_cast<QWidget*>(watched);
        // The filter sits on the whole application, so keys meant for other windows must be let
        // through: only this dialog and its descendants count.
        if (w && (w == this || isAncestorOf(w)) && ZoomKey(static_cast<QKeyEvent*>(event), type == QEvent::KeyPress))
            return true;
    }
    return CQorSampleDialog::eventFilter(watched, event);
}

void CBatchSampleDialog::SavePlacement() const {
    const QRect g = geometry();
    const bool minimised = isMinimized();
    char text[96];
    // With the sample pane hidden, the left edge is where it stands with the
    // pane shown (the width loses the pane too; only left and top are read).
    const int pane = paneShown_ ? 0 : panelWidth_;
    // The fields are left, top, width, height, a flag for maximised or minimised, and one for
    // minimised. With the pane hidden, 300 wide and the window at 500, the left value saved is
    // 200.
    std::snprintf(text, sizeof text, "%d,%d,%d,%d,%d,%d", g.left() - pane, g.top(), g.width() - pane, g.height(),
                  isMaximized() || minimised ? 1 : 0, minimised ? 1 : 0);
    (void)CRegistry::Write(section_, "Position", std::string(text));
}

void CBatchSampleDialog::SetPaneShown(bool shown) {
    paneShown_ = shown;
    pane_->setText(shown ? Q(">> 非表示(&E)") : Q("<< 表示(&E)"));
    const std::initializer_list<QWidget*> pane{SampleArea(), HorizontalBar(), VerticalBar(),
                                               zoomIn_,      zoomOut_,        zoomText_};
    // isHidden reports an explicit hide, whereas isVisible would also be false for a shown pane
    // while the dialog itself is not on screen yet, as can be the case during OnInitDialog. When
    // the pane is already as wanted, the window must not move, so only the picture is renewed.
    if (SampleArea()->isHidden() == !shown) {
        if (shown) ShowSample();
        return;
    }
    // The pane lies on the left: the left edge moves by the pane's width
    // and the right edge stays, so the other controls keep their place on
    // the screen.
    const QPoint place = pos();
    const int width0 = width();
    const int before = sizeHint().width();
    for (QWidget* w : pane) w->setVisible(shown);
    // The size hint is computed from the layout, which has to take in the changed visibility
    // before the second reading.
    if (layout()) layout()->activate();
    const int after = sizeHint().width();
    // Remembered for SavePlacement; a difference of 0 would say nothing about the pane and is not
    // stored.
    if (after != before) panelWidth_ = std::abs(after - before);
    if (shown) ShowSample();
    adjustSize();
    // If the window grows from 600 to 940 with its left edge at 400, it moves to 60, and the right
    // edge stays at 1000.
    move(place.x() - (width() - width0), place.y());
    UpdateStatus();
}

bool CBatchSampleDialog::OnInitDialog() {
    // The set needs its key names before files can be chosen, because SelectFile passes them to
    // the chooser.
    set_.SetRegKey(section_);
    set_.SetRegKeyFolderExpand("FolderExpand_AddFile");
    const bool focus = CQorSampleDialog::OnInitDialog();
    set_.CollectImage();
    (void)DoDataExchange(false);
    Rebuild();
    // The columns share the list's width: name 4.5 tenths, time 3.5, the
    // evaluation the rest less a vertical scroll bar.
    if (layout()) layout()->activate();
    const int w10 = list_->viewport()->width() / 10;
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The name column was set to stretch in the constructor, and Qt ignores widths given to a
    // stretching section.
    list_->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Interactive);
    list_->setColumnWidth(0, w10 * 9 / 2);
    list_->setColumnWidth(1, w10 * 7 / 2);
    // With a list 600 wide and a bar of 16 the columns become 270, 210 and 104; the minimum of 20
    // keeps the last one visible in a very narrow list.
    list_->setColumnWidth(2, std::max(list_->viewport()->width() - w10 * 9 / 2 - w10 * 7 / 2 - bar, 20));
    // The row of the dialog's own image, when it has one, is the current row.
    const int active = ActiveIndex();
    for (int row = 0; active >= 0 && row < list_->rowCount(); ++row)
        if (list_->item(row, 0)->data(kModelRole).toInt() == active) {
            list_->setCurrentCell(row, 0);
            list_->scrollToItem(list_->item(row, 0));
        }
    SetPaneShown(paneShown_);
    ShowSample();
    UpdateStatus();
    return focus;
}

// Lets go of the result and of the items with their cached images when the window goes, not just
// when the object is deleted.
void CBatchSampleDialog::OnDestroy() {
    CQorSampleDialog::OnDestroy();
    result_.reset();
    set_.ClearImage();
}

void CBatchSampleDialog::OnAddFiles() {
    if (state_.IsBusy()) return;
    if (!set_.SelectFile(0)) return;
    // Builds the whole table again, so the rows fall back to time order even if another column was
    // sorted before.
    Rebuild();
    // Gives the first files added to an empty list a current row, and with it a sample picture.
    if (list_->currentRow() < 0 && list_->rowCount() > 0) list_->setCurrentCell(0, 0);
}

void CBatchSampleDialog::OnCheckAll() {
    const auto selected = list_->selectionModel()->selectedRows();
    if (selected.isEmpty()) return;
    bool all = true;
    // The selected rows are unchecked only if all of them are checked; with two of three checked,
    // all three end up checked. Each change reaches set_ through the itemChanged handler.
    for (const QModelIndex& index : selected) all = all && list_->item(index.row(), 0)->checkState() == Qt::Checked;
    for (const QModelIndex& index : selected)
        list_->item(index.row(), 0)->setCheckState(all ? Qt::Unchecked : Qt::Checked);
}

void CBatchSampleDialog::OnEvaluate() {
    // The button also stops the evaluation: Eval pumps events, so the second click enters here
    // while the first call is still inside Eval. It sets the flag and leaves the rest to that
    // call.
    if (state_.IsRunning(kRunEval)) {
        set_.SetAbortEval(1);
        return;
    }
    if (!state_.Begin(kRunEval)) return;
    auto off = DisableControls(false);
    // OK reads "中断" as during a run but has nothing to stop here; the
    // evaluation button stops the evaluation.
    if (ok_) {
        ok_->setText(QString::fromStdString(LoadString(IDS_ABORT)));
        // OK is recorded for restoring only if it was on, so it does not come back enabled when
        // nothing is checked.
        if (ok_->isEnabled()) {
            ok_->setEnabled(false);
            off.push_back(ok_);
        }
    }
    eval_->setEnabled(true);
    eval_->setText(Q("計算中止(&V)"));
    const bool done = set_.Eval() != 0;
    // Failed or stopped: the list keeps the values it showed.
    if (!done) set_.SetAbortEval(0);
    // Ended before the controls are restored, because UpdateStatus leaves the buttons alone while
    // state_ is busy.
    state_.End(kRunEval);
    RestoreControls(off);
    if (ok_) ok_->setText(Q("OK"));
    eval_->setText(Q("評価値計算(&V)"));
    if (done) {
        // The cells are rewritten in place, so the rows keep their order until a header is
        // clicked, even when the list was sorted by evaluation.
        filling_ = true;
        for (int row = 0; row < list_->rowCount(); ++row)
            list_->item(row, 2)->setText(EvalText(set_.GetAt(list_->item(row, 0)->data(kModelRole).toInt()).dEval));
        filling_ = false;
    }
    UpdateStatus();
}

// Picks the base image and makes the result document from it, returning 0 if either fails. The
// dialog's own image is preferred when it is checked; otherwise the first checked item in list
// order that can be read is taken. base_ holds its set_ index.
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
        // Backing out of the raw settings ends the whole run, whereas an image that merely cannot
        // be read gives way to the next one.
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
        // The new document is already open at this point, so it is closed again rather than left
        // behind without a picture.
        doc->OnCloseDocument();
        (void)ShowMessage(LoadString(IDS_OUT_OF_MEMORY), MB_OK | MB_ICONWARNING);
        return 0;
    }
    made->SetOrgFileName(title);
    doc->UpdateAllViews(0);
    // Stored only after the copy has succeeded, so the members do not point to a document closed
    // above.
    resultDoc_ = doc;
    result_ = made;
    return 1;
}

void CBatchSampleDialog::OnOK() {
    // While compositing, OK is the abort button, and this call comes from the event pump inside
    // RunComposit. It passes on the press and returns, and the outer call finishes.
    if (state_.IsRunning(kRunComposit)) {
        (void)state_.Press(kRunComposit);
        return;
    }
    if (state_.IsBusy()) return;
    for (int i = 0; i < set_.GetSize(); ++i) {
        const SImageSetItem& item = set_.GetAt(i);
        // One such image is enough to ask, so the question comes once, however many checked
        // documents are being edited.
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
    // These two calls come before CheckValue because it already reads image files, and GetImage
    // runs the raw settings step for them.
    set_.Init();
    set_.SetPreviewBKColor(background_);
    if (!CheckValue()) return;
    if (!state_.Begin(kRunComposit)) return;
    // OK (the abort button now) and the window's kept controls stay on.
    const auto off = DisableControls(true);
    if (ok_) {
        ok_->setEnabled(true);
        ok_->setText(QString::fromStdString(LoadString(IDS_ABORT)));
    }
    const int done = RunComposit(*result_, base_, Order());
    state_.End(kRunComposit);
    RestoreControls(off);
    if (ok_) ok_->setText(Q("OK"));
    UpdateStatus();
    // The document is tested as well as the result, since DiscardResult can clear it while events
    // are pumped during the run.
    if (done && resultDoc_) {
        AfterRun(*result_);
        if (GetSnapshotRegistry()) GetSnapshotRegistry()->RegisterImage(result_.get());
        resultDoc_->UpdateAllViews(0);
        EndDialog(kIdOk);
        return;
    }
    AfterFailedRun();
    // DiscardResult keeps result_ during a run, because RunComposit works on a reference to it; if
    // the document went meanwhile, the image is released here.
    if (!resultDoc_) result_.reset();
}

// Switches off the child widgets that may not be used during a run and returns just those, so
// RestoreControls does not enable something that was off before.
std::vector<QPointer<QWidget>> CBatchSampleDialog::DisableControls(bool run) {
    std::vector<QWidget*> keep = KeptEnabled(run);
    if (ok_) keep.push_back(ok_);
    std::vector<QPointer<QWidget>> off;
    for (QWidget* w : findChildren<QWidget*>()) {
        // Qt sets this attribute on a widget that was disabled itself, not on one that is off only
        // because its parent is.
        if (w->isWindow() || w->testAttribute(Qt::WA_ForceDisabled)) continue;
        // The ancestors of a kept widget have to stay on too, since a disabled parent disables its
        // children. Its descendants stay on as parts of it.
        const bool kept = std::any_of(keep.begin(), keep.end(), [w](QWidget* k) {
            return k && (k == w || w->isAncestorOf(k) || k->isAncestorOf(w));
        });
        if (kept) continue;
        w->setEnabled(false);
        off.emplace_back(w);
    }
    return off;
}

// item is an index in set_, not a row, so the row is looked up through the name cell. Making it
// current also brings up its picture through currentCellChanged.
void CBatchSampleDialog::ShowFrameRow(int item) {
    list_->clearSelection();
    for (int row = 0; row < list_->rowCount(); ++row)
        if (list_->item(row, 0)->data(kModelRole).toInt() == item) {
            list_->setCurrentCell(row, 0);
            list_->selectRow(row);
            list_->scrollToItem(list_->item(row, 0));
            return;
        }
}

void CBatchSampleDialog::RestoreControls(const std::vector<QPointer<QWidget>>& off) {
    // A QPointer turns null when its widget is deleted, so one that vanished during the run is
    // skipped.
    for (const QPointer<QWidget>& w : off)
        if (w) w->setEnabled(true);
}

void CBatchSampleDialog::AfterFailedRun() {
    // Answering anything but yes leaves the unfinished document open and result_ in place.
    if (resultDoc_ && ShowMessage(LoadString(IDS_ABORT_DISCARD), MB_YESNO | MB_ICONQUESTION) == IDYES) DiscardResult();
}

void CBatchSampleDialog::DiscardResult() {
    if (resultDoc_) resultDoc_->OnCloseDocument();
    resultDoc_ = nullptr;
    // During compositing the image is still in use by RunComposit; OnOK releases it once that has
    // returned.
    if (!state_.IsRunning(kRunComposit)) result_.reset();
}

void CBatchSampleDialog::OnCancel() {
    // Ending the dialog during a run would pull set_ and the controls away from the loop still
    // working with them; closeEvent refuses for the same reason.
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
