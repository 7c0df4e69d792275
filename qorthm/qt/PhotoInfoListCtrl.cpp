/*
 * Shows a photo folder as a sortable table whose cells are filled in the background, beside a
 * picture preview and a plain two-column value list. UpdateThumbnail rebuilds or refills the table
 * from info_ and starts the fill timer. Each tick then requests unread headers, through loader_
 * when there is one, and redraws rows whose state differs from the state last shown. Model rows
 * are positions in the sorted order, and EntryAt turns them into indexes of m_aData. Header
 * columns follow m_aColumnOrder with hidden columns left out, so a list column number is not an
 * index into the column table.
 */
#include "qorthm_dialogs/qt/PhotoInfoListCtrl.h"

#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"
#include "qorthm_dialogs/qt/StcPreview.h"

#include <QApplication>
#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStandardItemModel>
#include <QStyledItemDelegate>

#include <algorithm>

namespace {

using EntryState = std::uint8_t;

// Paints each cell with the list's colours; the sort column's background
// is the highlight.
class CellDelegate : public QStyledItemDelegate {
public:
    // Holds a pointer to the list's vector of alignment flags, so UpdateHeader can rebuild that
    // vector in place without telling the delegate.
    CellDelegate(const CQorPhotoInfoListCtrl* list, const std::vector<int>* right)
        : QStyledItemDelegate(const_cast<CQorPhotoInfoListCtrl*>(list)), list_(list), right_(right) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        // The base call fills the option from the model; it has to come first or it would
        // overwrite the colours and alignment set below.
        QStyledItemDelegate::initStyleOption(option, index);
        const auto [text, background] = list_->CellColors(index.column());
        option->backgroundBrush = background;
        option->palette.setColor(QPalette::Text, text);
        const auto c = static_cast<std::size_t>(index.column());
        // The bound check covers columns that have no flag yet, as while UpdateHeader clears and
        // refills the vector.
        if (c < right_->size() && (*right_)[c]) option->displayAlignment = Qt::AlignRight | Qt::AlignVCenter;
    }

private:
    const CQorPhotoInfoListCtrl* list_;
    const std::vector<int>* right_;
};

// Keeps the waiting cursor for the life of the object.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    // Override cursors form a stack in Qt. A copy would pop a second time in its destructor and
    // remove a cursor it never pushed.
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// Maps a place in the display order to its entry in the static column table. Both the place and
// the index stored there are checked, so callers get nullptr for a bad order entry and skip it.
const tagPhotoInfoColumn* ColumnAt(const CPhotoInfo& info, int i) {
    if (i < 0 || i >= info.m_nColumnCount || i >= kPhotoInfoColumnCount) return nullptr;
    const int index = info.m_aColumnOrder[static_cast<std::size_t>(i)];
    if (index < 0 || index >= kPhotoInfoColumnCount) return nullptr;
    return &PhotoInfoColumns()[static_cast<std::size_t>(index)];
}

}  // namespace

CQorPhotoInfoListCtrl::CQorPhotoInfoListCtrl(QWidget* parent) : CQorListCtrl(parent) {
    fillTimer_.setInterval(kTimerFillMs);
    previewTimer_.setInterval(kTimerPreviewMs);
    // The fill timer repeats until a tick finds nothing to do, while the preview timer fires once
    // per start. Starting it again while it runs restarts the delay.
    previewTimer_.setSingleShot(true);
    connect(&fillTimer_, &QTimer::timeout, this, [this] { OnTimer(kTimerFill); });
    connect(&previewTimer_, &QTimer::timeout, this, [this] { OnTimer(kTimerPreview); });
    setItemDelegate(new CellDelegate(this, &rightColumns_));
}

CQorPhotoInfoListCtrl::~CQorPhotoInfoListCtrl() = default;

// Derives the sort column's background from the normal one: dark colours are scaled by 1.6 and
// light ones by 0.4, judged by weighted luminance. Grey 40 has luminance 40 and becomes 64; white
// 255 becomes 102.
QColor CQorPhotoInfoListCtrl::HighlightOf(const QColor& b) {
    const double l = 0.299 * b.red() + 0.587 * b.green() + 0.114 * b.blue();
    const double f = l < 127 ? 1.6 : 0.4;
    auto channel = [f](int v) { return static_cast<int>(v * f) & 0xFF; };
    return QColor(channel(b.red()), channel(b.green()), channel(b.blue()));
}

void CQorPhotoInfoListCtrl::Init(int singleSelection) {
    english_ = 0;
    setSelectionMode(singleSelection ? QAbstractItemView::SingleSelection : QAbstractItemView::ExtendedSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    if (GetColorScheme() != 0) {
        const QPalette p = QApplication::palette();
        text_ = p.color(QPalette::Text);
        background_ = p.color(QPalette::Base);
    } else {
        text_ = QColor(196, 196, 196);
        background_ = QColor(40, 40, 40);
    }
    // Depends on background_ being settled by the branch above.
    highlight_ = HighlightOf(background_);
    QPalette own = palette();
    own.setColor(QPalette::Base, background_);
    own.setColor(QPalette::Text, text_);
    setPalette(own);
    // Does nothing while info_ is null; widths are not saved here.
    UpdateHeader(0);
}

// Counts shown columns up to the sort column. With the order shown, hidden, sort column, the
// answer is 1, not 2. Returns -1 without info_, or when the sort column is hidden or absent.
int CQorPhotoInfoListCtrl::SortListColumn() const {
    if (!info_) return -1;
    int shown = 0;
    for (int i = 0; i < info_->m_nColumnCount; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(*info_, i);
        if (!c || c->nShow == 0) continue;
        if (c->nId == info_->m_nSortColumn) return shown;
        ++shown;
    }
    return -1;
}

std::pair<QColor, QColor> CQorPhotoInfoListCtrl::CellColors(int listColumn) const {
    const int sort = SortListColumn();
    return {text_, sort >= 0 && listColumn == sort ? highlight_ : background_};
}

// Rebuilds the header columns from the display order. With saveWidths set, the current widths are
// first written back to the column table, from which the new columns take theirs.
void CQorPhotoInfoListCtrl::UpdateHeader(int saveWidths) {
    if (!info_) return;
    QStandardItemModel* m = Items();
    // Must run before setColumnCount(0), which discards the widths. Columns are matched by header
    // text because the order or visibility may have changed since the header was built, so a list
    // column no longer tells which table entry it came from.
    if (saveWidths) {
        for (int h = 0; h < m->columnCount(); ++h) {
            const std::string text = m->headerData(h, Qt::Horizontal).toString().left(255).toStdString();
            for (int i = 0; i < info_->m_nColumnCount; ++i) {
                const tagPhotoInfoColumn* c = ColumnAt(*info_, i);
                if (!c) continue;
                const char* name = english_ ? c->pszEnglish : c->pszJapanese;
                if (text == (name ? name : "")) {
                    const_cast<tagPhotoInfoColumn*>(c)->nWidth = columnWidth(h);
                    break;
                }
            }
        }
    }
    m->setColumnCount(0);
    rightColumns_.clear();
    for (int i = 0; i < info_->m_nColumnCount; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(*info_, i);
        if (!c || c->nShow == 0) continue;
        const char* raw = english_ ? c->pszEnglish : c->pszJapanese;
        const QString name = QString::fromUtf8(raw ? raw : "");
        const int column = m->columnCount();
        // A nameless column is accepted only below m_nFirstSelectableColumn.
        // UpdateHeaderEnableStatus repeats this test, and the two must stay the same.
        if (name.isEmpty() && column >= info_->m_nFirstSelectableColumn) continue;
        InsertColumn(column, name, c->nWidth);
        const int alignment = int((c->nRight ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter);
        m->setHeaderData(column, Qt::Horizontal, alignment, Qt::TextAlignmentRole);
        // One flag per inserted column keeps this vector in step with the model's column numbers.
        rightColumns_.push_back(c->nRight);
        GetHeaderCtrl()->SetEnableItem(column, c->nAvailable != 0);
    }
}

// Walks the columns with the same skips as UpdateHeader so that column lands on the matching
// header item; only the enabled flags change, not the widths or texts.
void CQorPhotoInfoListCtrl::UpdateHeaderEnableStatus() {
    if (!info_) return;
    int column = 0;
    const int inserted = Items()->columnCount();
    for (int i = 0; i < info_->m_nColumnCount && column < inserted; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(*info_, i);
        if (!c || c->nShow == 0) continue;
        const char* raw = english_ ? c->pszEnglish : c->pszJapanese;
        if ((!raw || !*raw) && column >= info_->m_nFirstSelectableColumn) continue;
        GetHeaderCtrl()->SetEnableItem(column++, c->nAvailable != 0);
    }
    GetHeaderCtrl()->viewport()->repaint();
}

// Writes the texts of one row. The position goes through EntryAt, so the sort must be up to date;
// a position without an entry shows a dash in each column. info_ must not be null.
void CQorPhotoInfoListCtrl::FillRow(int position) {
    QStandardItemModel* m = Items();
    const int columns = m->columnCount();
    const int entry = info_->EntryAt(position);
    if (entry < 0) {
        for (int k = 0; k < columns; ++k) SetItemText(position, k, QStringLiteral("-"));
        return;
    }
    int k = 0;
    for (int i = 0; i < info_->m_nColumnCount && k < columns; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(*info_, i);
        if (!c || c->nShow == 0) continue;
        const std::string text = info_->GetInfoText(entry, c->nId, 0, 0, english_, 0);
        if (text.empty()) continue;
        SetItemText(position, k++, QString::fromStdString(text));
    }
    // A refill with fewer texts must not leave the previous ones behind.
    for (; k < columns; ++k) SetItemText(position, k, QString());
}

// Records the state the row is drawn with. Until nState changes again, StateDiffers is false for
// this row and the fill timer leaves it alone.
void CQorPhotoInfoListCtrl::MarkShown(int row) {
    const int entry = info_->EntryAt(row);
    if (entry < 0) return;
    CPhotoInfoData& d = info_->m_aData[static_cast<std::size_t>(entry)];
    d.nShownState = d.nState;
}

bool CQorPhotoInfoListCtrl::StateDiffers(int row) const {
    const int entry = info_->EntryAt(row);
    if (entry < 0) return false;
    const CPhotoInfoData& d = info_->m_aData[static_cast<std::size_t>(entry)];
    return d.nState != d.nShownState;
}

int CQorPhotoInfoListCtrl::Availability() { return info_->UpdateHeaderColumnAvailable(); }

// Blocks until the loader has nothing pending and its results are merged into info_. Needs loader_
// to be set.
void CQorPhotoInfoListCtrl::DrainLoader() {
    for (;;) {
        // Sampled before the results are taken. Checked afterwards, a read finishing in between
        // could end the loop with its result still uncollected; this way the loop goes round once
        // more.
        const bool idle = loader_->Pending() == 0;
        (void)loader_->TakeResults(*info_);
        if (idle) break;
        loader_->WaitIdle();
    }
}

void CQorPhotoInfoListCtrl::UpdateThumbnail(int ensureFocus) {
    if (!info_) return;
    // Painting is off during the rebuild, so each way out below must turn it on again.
    setUpdatesEnabled(false);
    const bool changed = info_->m_bInfoListChanged != 0;
    info_->m_bInfoListChanged = 0;
    // Saved before the rows are removed, since emptying the model resets the scroll bars.
    const int hpos = horizontalScrollBar()->value();
    const int vpos = verticalScrollBar()->value();
    // Collects changes from both availability checks. The header is refreshed only after updates
    // are enabled, because a repaint is ignored while they are off.
    int availabilityChanged = 0;
    if (changed) {
        Items()->setRowCount(0);
        availabilityChanged = Availability();
        UpdateHeader(1);
        if (info_->m_aData.empty()) {
            setUpdatesEnabled(true);
            if (availabilityChanged) UpdateHeaderEnableStatus();
            return;
        }
        Items()->setRowCount(static_cast<int>(info_->m_aData.size()));
    }
    // Any sort method other than 1 waits for the headers of all entries, so this call can block on
    // a large folder. Without a loader, Want reads them directly.
    if (info_->m_nSortMethod != 1) {
        // Every header before the first sort; a file found unreadable is
        // not read again.
        const int n = static_cast<int>(info_->m_aData.size());
        for (int e = 0; e < n; ++e) Want(e);
        if (loader_) DrainLoader();
    }
    (void)info_->Sort();
    bool refill = changed;
    if (!changed && info_->m_bInfoRedrawAll) {
        info_->m_bInfoRedrawAll = 0;
        refill = true;
    }
    // Comes after Sort because rows are filled by position. MarkShown keeps the timer from drawing
    // the same rows again.
    if (refill) {
        const int n = std::min(GetItemCount(), static_cast<int>(info_->m_aData.size()));
        for (int i = 0; i < n; ++i) {
            FillRow(i);
            MarkShown(i);
        }
        horizontalScrollBar()->setValue(hpos);
        verticalScrollBar()->setValue(vpos);
    }
    // NoUpdate moves the current index to the first row without selecting it.
    if (ensureFocus && !currentIndex().isValid() && GetItemCount() > 0)
        selectionModel()->setCurrentIndex(Items()->index(0, 0), QItemSelectionModel::NoUpdate);
    availabilityChanged |= Availability();
    setUpdatesEnabled(true);
    if (availabilityChanged) UpdateHeaderEnableStatus();
    fillTimer_.start(kTimerFillMs);
}

// Tests only the top edge of the row: one cut off at the top does not count, one cut off at the
// bottom does.
bool CQorPhotoInfoListCtrl::RowVisible(int row) const {
    if (info_->EntryAt(row) < 0) return false;
    const int y = rowViewportPosition(row);
    return y >= 0 && y < viewport()->height();
}

// Asks for an entry's header unless it was already read or found unreadable. With a loader the
// result arrives later through TakeResults; otherwise the read happens here, on the calling
// thread.
void CQorPhotoInfoListCtrl::Want(int entry) {
    if (entry < 0 || entry >= static_cast<int>(info_->m_aData.size())) return;
    const EntryState s = info_->m_aData[static_cast<std::size_t>(entry)].nState;
    if (s & (PhotoInfoState::kUnreadable | PhotoInfoState::kInfoRead)) return;
    if (loader_)
        (void)loader_->Request(*info_, entry, CPhotoInfoLoader::Kind::Header);
    else
        (void)info_->ReadPhotoInfo(entry);
}

// Requests headers for all rows examined, not just up to the chosen one, and returns the first row
// needing a redraw, or -1. The state is compared after Want, so a direct read shows up at once.
int CQorPhotoInfoListCtrl::ChooseRow(bool visibleOnly) {
    int chosen = -1;
    const int n = GetItemCount();
    for (int row = 0; row < n; ++row) {
        if (visibleOnly && !RowVisible(row)) continue;
        Want(info_->EntryAt(row));
        if (chosen < 0 && StateDiffers(row)) chosen = row;
    }
    return chosen;
}

void CQorPhotoInfoListCtrl::GetAndShowPInfo() {
    if (!info_) {
        fillTimer_.stop();
        return;
    }
    if (loader_) (void)loader_->TakeResults(*info_);
    // Rows outside the view are requested only when no visible row needs drawing.
    int chosen = ChooseRow(true);
    if (chosen < 0) chosen = ChooseRow(false);
    if (chosen < 0 && loader_) {
        // A read may have finished since the results were taken: the timer
        // stops only when nothing is running and nothing is left to take.
        const bool idle = loader_->Pending() == 0;
        if (loader_->TakeResults(*info_) > 0) {
            chosen = ChooseRow(true);
            if (chosen < 0) chosen = ChooseRow(false);
        } else if (!idle) {
            return;
        }
    }
    if (chosen < 0) {
        fillTimer_.stop();
        return;
    }
    // Reading is off this thread with a pool, so every row whose result
    // arrived is filled in one tick, the visible ones first.
    const int n = GetItemCount();
    for (int row = chosen; row >= 0;) {
        // Marking the row is what lets the loop end: the search below no longer finds it.
        MarkShown(row);
        FillRow(row);
        // Without a loader one row is drawn per tick.
        if (!loader_) break;
        int next = -1;
        for (int r = 0; r < n && next < 0; ++r)
            if (StateDiffers(r)) next = r;
        row = next;
    }
    if (Availability()) UpdateHeaderEnableStatus();
}

void CQorPhotoInfoListCtrl::KillTimerForGetAndShowPInfo() { fillTimer_.stop(); }

void CQorPhotoInfoListCtrl::RemoveAll() { Items()->setRowCount(0); }

void CQorPhotoInfoListCtrl::GetHeaderWidth() {
    if (!info_) return;
    int column = 0;
    const int inserted = Items()->columnCount();
    for (int i = 0; i < info_->m_nColumnCount && column < inserted; ++i) {
        const tagPhotoInfoColumn* c = ColumnAt(*info_, i);
        if (!c || c->nShow == 0) continue;
        const_cast<tagPhotoInfoColumn*>(c)->nWidth = columnWidth(column++);
    }
}

// Renders the preview for a single selected row. The same row again is left as it is; no row or
// several rows clear the picture and reset lastPreviewed_, so selecting that row later renders it
// anew.
void CQorPhotoInfoListCtrl::PreviewUpdate() {
    WaitCursor wait;
    const QModelIndexList rows = selectionModel()->selectedRows();
    if (rows.size() == 1) {
        const int row = rows.front().row();
        if (row == lastPreviewed_) return;
        if (preview_ && info_) {
            preview_->ClearBitmap();
            QImage* picture = preview_->GetBitmapPtr(0);
            if (!picture || !picture->isNull()) preview_->CreateBmpObjectPreview();
            CPhotoPicture made;
            const QSize box = preview_->GetSize();
            // The image stored in the preview is a deep copy, since made is destroyed at the end
            // of this block.
            if (info_->MakePreviewBitmap(row, box.width(), box.height(), &made) && !made.IsEmpty()) {
                *preview_->GetBitmapPtr(0) = CQorStcPreview::WrapPicture(made).copy();
                preview_->SetPreview(1);
                preview_->UpdatePreviewImage();
            } else {
                preview_->SetPreview(0);
            }
        }
        ++previewsMade_;
        // Set even when no picture could be made, so a failing row is not tried again until
        // another selection comes between.
        lastPreviewed_ = row;
    } else {
        if (preview_) preview_->ClearBitmap();
        lastPreviewed_ = -1;
    }
    if (preview_) preview_->update();
}

void CQorPhotoInfoListCtrl::ItemSelectAll() { selectAll(); }

void CQorPhotoInfoListCtrl::OnTimer(int id) {
    if (id == kTimerPreview) {
        previewTimer_.stop();
        PreviewUpdate();
    } else if (id == kTimerFill) {
        GetAndShowPInfo();
    }
}

bool CQorPhotoInfoListCtrl::IsTimerActive(int id) const {
    if (id == kTimerFill) return fillTimer_.isActive();
    if (id == kTimerPreview) return previewTimer_.isActive();
    return false;
}

void CQorPhotoInfoListCtrl::keyPressEvent(QKeyEvent* event) {
    // The base class moves the selection first, so receivers of the signal and the preview see the
    // new one.
    CQorListCtrl::keyPressEvent(event);
    if ((event->modifiers() & Qt::ControlModifier) && event->key() == Qt::Key_A) {
        ItemSelectAll();
        emit thumbSelectionChanged();
        PreviewUpdate();
    } else if (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down) {
        // Each arrow key restarts the delay, so running through the list with a held key renders
        // only the row where it stops.
        previewTimer_.start(kTimerPreviewMs);
        emit thumbSelectionChanged();
    }
}

void CQorPhotoInfoListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // The browser answers with its menu; the selection stays.
        event->accept();
        emit thumbRButton();
        return;
    }
    CQorListCtrl::mousePressEvent(event);
    if (event->button() == Qt::LeftButton) previewTimer_.start(kTimerPreviewMs);
}

// --- The preview list ---

CQorPreviewListCtrl::CQorPreviewListCtrl(QWidget* parent) : CQorListCtrl(parent) {
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setSelectionMode(QAbstractItemView::NoSelection);
}

CQorPreviewListCtrl::~CQorPreviewListCtrl() = default;

// Empties column 1 and keeps the labels in column 0; a null list is ignored.
void CQorPreviewListCtrl::ClearPreviewValues(CQorListCtrl* list) {
    if (!list) return;
    for (int row = 0; row < list->GetItemCount(); ++row) (void)list->SetItemText(row, 1, QString());
}

void CQorPreviewListCtrl::resizeEvent(QResizeEvent* event) {
    CQorListCtrl::resizeEvent(event);
    if (Items()->columnCount() > 1) {
        const QScreen* screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
        // Makes the value column as wide as the available screen, or 4096 when no screen is known.
        // The excess is simply cut off, as the horizontal scroll bar is disabled.
        setColumnWidth(1, screen ? screen->availableGeometry().width() : 4096);
    }
    viewport()->update();
}

// Presses and double clicks are accepted without the base class, so they neither move the current
// item nor reach the parent.
void CQorPreviewListCtrl::mousePressEvent(QMouseEvent* event) { event->accept(); }

void CQorPreviewListCtrl::mouseDoubleClickEvent(QMouseEvent* event) { event->accept(); }
