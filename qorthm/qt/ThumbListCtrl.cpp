/*
 * Shows photo thumbnails as slides in an icon list, drawing each slide into a pixmap first and
 * copying it when the view paints. UpdateThumbnail rebuilds the items from info_, sorts them and
 * starts a timer; on its ticks GetAndShowPInfoAndThumbnailImage requests missing data, through
 * loader_ or directly, and redraws slides whose state has changed until no work is left. An item
 * is a position in the view order and an entry an index into m_aData; EntryAt maps one to the
 * other. Changing the slide size goes through Init, which empties the list, and then
 * UpdateThumbnail.
 */
#include "qorthm_dialogs/qt/ThumbListCtrl.h"

#include "qorthm/PhotoInfo.h"
#include "qorthm/PhotoInfoLoader.h"
#include "qorthm_dialogs/qt/PhotoInfoListCtrl.h"

#include "qorreg/Registry.h"

#include <QAbstractListModel>
#include <QApplication>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QWheelEvent>

#include <algorithm>
#include <chrono>

using lumivex::CRegistry;
namespace thumb = lumivex::thumb;

// The view order as items: item i shows the entry at view position i.
class CQorThumbListModel : public QAbstractListModel {
public:
    explicit CQorThumbListModel(CQorThumbListCtrl* list) : QAbstractListModel(list), list_(list) {}
    int rowCount(const QModelIndex& parent) const override { return parent.isValid() ? 0 : count_; }
    QVariant data(const QModelIndex& index, int role) const override {
        if (!index.isValid()) return {};
        if (role == Qt::ToolTipRole) {
            const QString tip = list_->TipOf(index.row());
            return tip.isEmpty() ? QVariant() : QVariant(tip);
        }
        if (role == Qt::SizeHintRole) return list_->GetItemSize();
        return {};
    }
    void SetCount(int n) {
        beginResetModel();
        count_ = n;
        endResetModel();
    }
    void Changed(int row) { emit dataChanged(index(row), index(row)); }
    int Count() const noexcept { return count_; }

private:
    CQorThumbListCtrl* list_;
    int count_ = 0;
};

namespace {

// Blits the slide drawn for the item; the list only copies pixmaps.
class SlideDelegate : public QStyledItemDelegate {
public:
    explicit SlideDelegate(CQorThumbListCtrl* list) : QStyledItemDelegate(list), list_(list) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPixmap slide = list_->SlideOf(index.row());
        // A null pixmap stands for a slide not drawn yet or an item out of range; nothing is
        // painted then.
        if (!slide.isNull()) p->drawPixmap(option.rect.topLeft(), slide);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return list_->GetItemSize(); }

private:
    CQorThumbListCtrl* list_;
};

QRect ToQ(const thumb::SlideRect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

QFont FontOf(int points) {
    QFont f = QApplication::font();
    // QFont does not accept point sizes of 0 or less, so the size is held at 1 or above.
    f.setPointSize(std::max(1, points));
    return f;
}

QColor Inverted(const QColor& c) { return QColor(255 - c.red(), 255 - c.green(), 255 - c.blue()); }

}  // namespace

CQorThumbListCtrl::CQorThumbListCtrl(QWidget* parent) : QListView(parent), model_(new CQorThumbListModel(this)) {
    int scheme = 0;
    (void)CRegistry::Read("General", "ColorScheme", 0, &scheme, CRegistry::TYPE_INT);
    scheme_ = scheme;
    geometry_ = thumb::CalcSize(0, 0);
    setModel(model_);
    setItemDelegate(new SlideDelegate(this));
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setWrapping(true);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSpacing(5);  // slide + 10 between neighbours
    setMouseTracking(true);
    timer_.setInterval(kTimerFetchMs);
    connect(&timer_, &QTimer::timeout, this, [this] { OnTimer(kTimerFetch); });
}

CQorThumbListCtrl::~CQorThumbListCtrl() { WriteThumbnailItemSizeLevel(); }

// The order matters: a stored level is read before CalcSize clamps it and derives the geometry,
// and the grid size is taken from that geometry. Only a readLevel of 1 reads the registry.
// SetColor resets background_, so a colour given earlier to SetBackGroundColor is replaced.
void CQorThumbListCtrl::Init(int readLevel, int singleSelection) {
    english_ = 0;
    minLevel_ = thumb::kMinLevel;
    maxLevel_ = thumb::kMaxLevel;
    if (readLevel == 1) ReadThumbnailItemSizeLevel();
    CalcSize();
    SetColor();
    RemoveAll();
    // Single selection is only ever added, as a style is.
    if (singleSelection) setSelectionMode(QAbstractItemView::SingleSelection);
    setGridSize(GetItemSize() + QSize(10, 10));
    SetBackGroundColor(background_);
}

void CQorThumbListCtrl::doItemsLayout() {
    QListView::doItemsLayout();
    const QSize cell = gridSize();
    // The scroll bar's width is taken off whether or not the bar is showing, so the room is the
    // same in both cases.
    const int room = width() - 2 * frameWidth() - verticalScrollBar()->sizeHint().width();
    const thumb::WorkArea area = thumb::ThumbWorkArea(room, cell.width(), cell.height(), spacing(), ItemCount());
    // Placed slides need a movable layout; the wrapped one stays static.
    const Movement wanted = area.floor ? QListView::Free : QListView::Static;
    // setMovement schedules another layout, so it is called just when the mode changes; without
    // the test each layout would lead to the next. It also switches dragging and dropping on for a
    // free layout, and both are turned off again below.
    if (movement() != wanted) {
        setMovement(wanted);
        setDragEnabled(false);
        viewport()->setAcceptDrops(false);
        QListView::doItemsLayout();
    }
    if (!area.floor) return;
    const QPoint origin = rectForIndex(model_->index(0)).topLeft();
    // Slides go into two columns, left to right and then down: item 5 lands in column 1 of row 2,
    // counted from 0.
    for (int i = 0; i < ItemCount(); ++i)
        setPositionForIndex(origin + QPoint((i % 2) * cell.width(), (i / 2) * cell.height()), model_->index(i));
    // Rows are rounded up, so 5 slides need (5 + 1) / 2 = 3 cell heights. The contents become
    // larger than this if the work area asks for it, and updateGeometries then fits the scroll
    // bars to the new size.
    resizeContents(std::max(area.width, origin.x() + 2 * cell.width()),
                   std::max(area.height, origin.y() + (ItemCount() + 1) / 2 * cell.height()));
    updateGeometries();
}

void CQorThumbListCtrl::CalcSize() {
    // std::clamp needs its lower bound first, so the two limits are put in order here.
    const int level = std::clamp(geometry_.level, std::min(minLevel_, maxLevel_), std::max(minLevel_, maxLevel_));
    geometry_ = thumb::CalcSize(level, maxLevel_);
}

void CQorThumbListCtrl::SetColor() {
    if (scheme_ == 0) {
        background_ = QColor(40, 40, 40);
        text_ = frame_ = QColor(207, 207, 207);
    } else {
        background_ = QApplication::palette().color(QPalette::Button);
        text_ = frame_ = QColor(255, 255, 255);
    }
    ground_ = QColor(64, 64, 64);
    selectedFrame_ = QColor(46, 49, 146);
}

QSize CQorThumbListCtrl::GetItemSize() const { return {geometry_.item.Width(), geometry_.item.Height()}; }

QSize CQorThumbListCtrl::GetThumbnailSize(int largest) const {
    const thumb::SlideRect& r = largest ? geometry_.largestFrame : geometry_.frame;
    return {r.Width(), r.Height()};
}

void CQorThumbListCtrl::SetBackGroundColor(const QColor& colour) {
    background_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Base, colour);
    setPalette(p);
    viewport()->update();
}

void CQorThumbListCtrl::GetThumbnailItemSizeLevelMinMax(int* min, int* max) const {
    if (min) *min = minLevel_;
    if (max) *max = maxLevel_;
}

void CQorThumbListCtrl::ReadThumbnailItemSizeLevel() {
    int level = 0;
    (void)CRegistry::Read(section_, "ThumbnailSizeLevel", 0, &level, CRegistry::TYPE_INT);
    geometry_.level = level;
}

void CQorThumbListCtrl::WriteThumbnailItemSizeLevel() const {
    if (section_.empty()) return;
    (void)CRegistry::Write(section_, "ThumbnailSizeLevel", geometry_.level, CRegistry::TYPE_INT);
}

void CQorThumbListCtrl::RemoveAll() {
    // slides_ and the model's count change together, so that a view row has its slide at the same
    // index.
    slides_.clear();
    model_->SetCount(0);
}

int CQorThumbListCtrl::ItemCount() const { return model_->Count(); }

void CQorThumbListCtrl::DrawSlide(int reload) {
    // The two backgrounds are shared by the slides and kept between calls. They depend on the
    // slide size, so a size change has to pass a nonzero reload.
    if (!reload && !normal_.isNull() && !selected_.isNull()) return;
    // The background is 2 pixels smaller than the slide in each direction, which leaves a 1-pixel
    // margin all round. A frame at x = 10 in the slide is therefore at x = 9 in this image.
    const QSize size = GetItemSize() - QSize(2, 2);
    const QRect frame = ToQ(geometry_.frame).translated(-1, -1);  // the background sits at (1, 1)
    auto make = [&](const QColor& top, const QColor& bottom, const QColor& line) {
        QImage img(size, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 0, size.height());
        g.setColorAt(0, top);
        g.setColorAt(1, bottom);
        p.fillRect(img.rect(), g);
        p.setPen(QPen(top.lighter(130), 1));
        p.drawRect(img.rect().adjusted(0, 0, -1, -1));
        p.fillRect(frame, ground_);
        p.setPen(QPen(line, 1));
        p.drawRect(frame.adjusted(0, 0, -1, -1));
        return img;
    };
    normal_ = make(QColor(72, 72, 72), QColor(52, 52, 52), frame_);
    selected_ = make(QColor(96, 100, 170), QColor(60, 64, 130), selectedFrame_);
}

QImage CQorThumbListCtrl::GetDrawBitmap(int entry, int selected) const {
    if (!info_ || entry < 0 || entry >= static_cast<int>(info_->m_aData.size())) return {};
    // DrawSlide must have made the backgrounds first; otherwise the result is a null image, as it
    // is for an entry out of range or with info_ unset.
    if (normal_.isNull() || selected_.isNull()) return {};
    const CPhotoInfoData& d = info_->m_aData[static_cast<std::size_t>(entry)];
    QImage out(GetItemSize(), QImage::Format_RGB32);
    out.fill(background_);
    QPainter p(&out);
    p.drawImage(1, 1, selected ? selected_ : normal_);
    const QRect frame = ToQ(geometry_.frame);
    if ((d.nState & PhotoInfoState::kThumbnailMade) && d.thumbnail && !d.thumbnail->IsEmpty()) {
        const CPhotoPicture& t = *d.thumbnail;
        // src borrows the thumbnail's pixels without copying them; that is enough because it is
        // used up before the block ends.
        const QImage src(t.bits.data(), t.width, t.height, t.stride, QImage::Format_BGR888);
        const thumb::ThumbPlacement place = thumb::PlaceThumbnail(geometry_.frame, t.width, t.height);
        const QRect r = ToQ(place.rect);
        if (!r.isEmpty())
            p.drawImage(r.topLeft(), src.scaled(r.size(), Qt::IgnoreAspectRatio,
                                                place.halftone ? Qt::SmoothTransformation : Qt::FastTransformation));
    } else {
        p.setFont(FontOf(geometry_.sizePoints));
        p.setPen(Inverted(ground_));
        const QString msg = QString::fromUtf8(thumb::StatusMessageText(thumb::StatusMessageId(d.nState)));
        const QRect need = p.fontMetrics().boundingRect(frame, Qt::AlignHCenter | Qt::TextWordWrap, msg);
        int left = 0, top = 0;
        thumb::PlaceMessage(geometry_.frame, need.width(), need.height(), &left, &top);
        p.drawText(QRect(left, top, need.width(), need.height()), Qt::AlignHCenter | Qt::TextWordWrap, msg);
    }
    p.setPen(text_);
    p.setFont(FontOf(geometry_.titlePoints));
    const QRect title = ToQ(geometry_.title);
    p.drawText(title, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine,
               p.fontMetrics().elidedText(QString::fromStdString(d.strName), Qt::ElideMiddle, title.width()));
    p.setFont(FontOf(geometry_.sizePoints));
    const bool read = (d.nState & PhotoInfoState::kInfoRead) != 0;
    p.drawText(ToQ(geometry_.sizeText), Qt::AlignHCenter | Qt::AlignTop,
               QString::fromStdString(thumb::SizeText(d.nWidth, d.nHeight, read, d.nSize)));
    if (read) {
        p.setFont(FontOf(geometry_.infoPoints));
        const QFontMetrics fm = p.fontMetrics();
        const int lineHeight = fm.boundingRect(QStringLiteral("W")).height();
        const std::vector<std::string> lines = thumb::InfoLines(*info_, entry, english_);
        const QRect info = ToQ(geometry_.info);
        // fit is the number of lines drawn and serves to index lines, so it must not exceed their
        // count. Each line is cut with an ellipsis to the width of the info area.
        const int fit = thumb::FittingLines(geometry_.info, lineHeight, static_cast<int>(lines.size()));
        for (int i = 0; i < fit; ++i) {
            const QRect line(info.left(), info.top() + i * lineHeight, info.width(), lineHeight);
            p.drawText(line, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       fm.elidedText(QString::fromStdString(lines[static_cast<std::size_t>(i)]), Qt::ElideRight,
                                     info.width()));
        }
    }
    return out;
}

QPixmap CQorThumbListCtrl::SlideOf(int item) const {
    if (item < 0 || item >= static_cast<int>(slides_.size())) return {};
    return slides_[static_cast<std::size_t>(item)];
}

QString CQorThumbListCtrl::TipOf(int item) const {
    if (!info_) return {};
    return QString::fromStdString(thumb::TipText(*info_, info_->EntryAt(item), english_));
}

std::vector<int> CQorThumbListCtrl::SelectedItems() const {
    std::vector<int> items;
    for (const QModelIndex& i : selectionModel()->selectedIndexes()) items.push_back(i.row());
    std::sort(items.begin(), items.end());
    return items;
}

// Redraws the stored pixmap and, with update set, tells the view to repaint the item. nDrawnState
// is left alone here; Draw records it.
void CQorThumbListCtrl::UpdateSlide(int item, int selected, int update) {
    if (!info_ || item < 0 || item >= static_cast<int>(slides_.size())) return;
    const QImage img = GetDrawBitmap(info_->EntryAt(item), selected);
    slides_[static_cast<std::size_t>(item)] = img.isNull() ? QPixmap() : QPixmap::fromImage(img);
    if (update) model_->Changed(item);
}

// Callers must have checked info_, which is used here without a test. Recording the drawn state at
// the end makes Stale return false until the entry's state changes again.
void CQorThumbListCtrl::Draw(int item) {
    const int entry = info_->EntryAt(item);
    const bool sel = selectionModel()->isSelected(model_->index(item));
    UpdateSlide(item, sel, 1);
    if (entry >= 0) {
        CPhotoInfoData& d = info_->m_aData[static_cast<std::size_t>(entry)];
        d.nDrawnState = d.nState;
    }
}

void CQorThumbListCtrl::UpdateThumbnail(int ensureFocus) {
    if (!info_) return;
    setUpdatesEnabled(false);
    const bool changed = info_->m_bThumbListChanged != 0;
    // The flag is taken once and cleared, so a later call without new changes keeps the items and
    // their slides.
    info_->m_bThumbListChanged = 0;
    if (changed) {
        RemoveAll();
        (void)info_->UpdateHeaderColumnAvailable();
        horizontalScrollBar()->setValue(0);
        verticalScrollBar()->setValue(0);
        if (info_->m_aData.empty()) {
            setUpdatesEnabled(true);
            return;
        }
        // The pixmaps are sized before the model announces its rows, since the view may ask for
        // slides as soon as it knows them.
        slides_.assign(info_->m_aData.size(), QPixmap());
        model_->SetCount(static_cast<int>(info_->m_aData.size()));
    }
    DrawSlide(0);
    if (info_->m_nSortMethod != 1) {
        // Every header before the sort, so that every column sorts.
        const int n = static_cast<int>(info_->m_aData.size());
        for (int e = 0; e < n; ++e) Want(e, false);
        if (loader_)
            for (;;) {
                // Idle is read before the results are taken. If nothing was pending at that
                // moment, the take gets the last of them; read afterwards, a result that finished
                // in between could be left behind. The loop blocks until the queue is empty, so
                // that the sort sees the headers.
                const bool idle = loader_->Pending() == 0;
                (void)loader_->TakeResults(*info_);
                if (idle) break;
                loader_->WaitIdle();
            }
    }
    (void)info_->Sort();
    bool redraw = changed;
    if (info_->m_bThumbRedrawAll) {
        info_->m_bThumbRedrawAll = 0;
        redraw = true;
    }
    if (redraw)
        for (int i = 0; i < ItemCount(); ++i) Draw(i);
    // NoUpdate makes the first item current without selecting it.
    if (ensureFocus && !currentIndex().isValid() && ItemCount() > 0)
        selectionModel()->setCurrentIndex(model_->index(0), QItemSelectionModel::NoUpdate);
    (void)info_->UpdateHeaderColumnAvailable();
    setUpdatesEnabled(true);
    timer_.start(kTimerFetchMs);
}

bool CQorThumbListCtrl::ItemVisible(int item) const {
    const QRect cell = visualRect(model_->index(item));
    if (!cell.isValid()) return false;
    // A slide counts as visible when its picture frame meets the viewport; a slide with just its
    // text showing does not ask for a thumbnail.
    return ToQ(geometry_.frame).translated(cell.topLeft()).intersects(viewport()->rect());
}

bool CQorThumbListCtrl::Stale(int item) const {
    const int entry = info_->EntryAt(item);
    if (entry < 0) return false;
    const CPhotoInfoData& d = info_->m_aData[static_cast<std::size_t>(entry)];
    return d.nState != d.nDrawnState;
}

void CQorThumbListCtrl::Want(int entry, bool thumbnail) {
    if (entry < 0 || entry >= static_cast<int>(info_->m_aData.size())) return;
    const std::uint8_t s = info_->m_aData[static_cast<std::size_t>(entry)].nState;
    // An entry marked unreadable is not requested again, which lets the timer run out of work.
    if (s & PhotoInfoState::kUnreadable) return;
    const bool needThumb = thumbnail && !(s & PhotoInfoState::kThumbnailMade);
    const bool needInfo = !(s & PhotoInfoState::kInfoRead);
    if (!needThumb && !needInfo) return;
    if (loader_) {
        // A thumbnail brings the header with it.
        (void)loader_->Request(*info_, entry,
                               needThumb ? CPhotoInfoLoader::Kind::Thumbnail : CPhotoInfoLoader::Kind::Header);
    } else {
        if (needInfo) (void)info_->ReadPhotoInfo(entry);
        // The state is read again here, because ReadPhotoInfo may just have marked the entry
        // unreadable and s is the old copy.
        if (needThumb && !(info_->m_aData[static_cast<std::size_t>(entry)].nState & PhotoInfoState::kUnreadable))
            (void)info_->MakeThumbnail(entry);
    }
}

void CQorThumbListCtrl::GetAndShowPInfoAndThumbnailImage() {
    if (!info_) {
        timer_.stop();
        return;
    }
    if (loader_) (void)loader_->TakeResults(*info_);
    const int n = ItemCount();
    // Requests: the visible slides' thumbnails first, then the rest's
    // headers. Without a pool each request reads here, so one slide per
    // tick keeps input responsive.
    int drawn = 0;
    const auto start = std::chrono::steady_clock::now();
    // The 15 ms are shared by both passes and tested after a slide is drawn, so a tick draws at
    // least one waiting slide and may overrun by the last one.
    const auto budget = std::chrono::milliseconds(15);
    auto pass = [&](bool visibleOnly) {
        for (int item = 0; item < n; ++item) {
            if (visibleOnly && !ItemVisible(item)) continue;
            if (!loader_ && drawn > 0) return;
            Want(info_->EntryAt(item), visibleOnly);
            if (Stale(item)) {
                Draw(item);
                ++drawn;
                if (std::chrono::steady_clock::now() - start > budget) return;
            }
        }
    };
    pass(true);
    if (loader_ || drawn == 0) pass(false);
    if (drawn > 0) (void)info_->UpdateHeaderColumnAvailable();
    if (drawn > 0) return;
    if (loader_) {
        // A result may have finished since they were taken: stop only when
        // nothing is queued or running and nothing is left to take.
        const bool idle = loader_->Pending() == 0;
        if (loader_->TakeResults(*info_) > 0 || !idle) return;
    }
    timer_.stop();
}

void CQorThumbListCtrl::OnTimer(int id) {
    if (id == kTimerFetch) GetAndShowPInfoAndThumbnailImage();
}

void CQorThumbListCtrl::UpdateItemSizeLevelForLevel(int level) {
    level = std::clamp(level, minLevel_, maxLevel_);
    if (level == geometry_.level) return;
    // Init empties the model and with it the selection, so the selected positions are saved here
    // and selected again at the end, as far as they still exist.
    const std::vector<int> keep = SelectedItems();
    geometry_.level = level;
    // The zeros keep the level just set instead of reading the stored one, and leave the selection
    // mode as it is.
    Init(0, 0);
    if (info_) {
        info_->m_bThumbListChanged = 1;
        for (CPhotoInfoData& d : info_->m_aData) d.nDrawnState = 0;
    }
    // The backgrounds still have the old size, and the DrawSlide(0) inside UpdateThumbnail would
    // keep them.
    DrawSlide(1);
    UpdateThumbnail(1);
    for (int item : keep)
        if (item < ItemCount()) selectionModel()->select(model_->index(item), QItemSelectionModel::Select);
}

void CQorThumbListCtrl::UpdateItemSizeLevelForInclAndDecl(int increase) {
    // At either limit the level is clamped back to the current one and nothing is rebuilt.
    UpdateItemSizeLevelForLevel(geometry_.level + (increase ? 1 : -1));
}

void CQorThumbListCtrl::AddHeaderItem() {
    if (!info_ || !preview_) return;
    preview_->setUpdatesEnabled(false);
    for (int i = 0; i < info_->m_nColumnCount && i < kPhotoInfoColumnCount; ++i) {
        // m_aColumnOrder turns a display position into an index into the column table: if
        // m_aColumnOrder[0] is 3, the first row is named after column 3.
        const tagPhotoInfoColumn& c = PhotoInfoColumns()[static_cast<std::size_t>(info_->m_aColumnOrder[i])];
        (void)preview_->InsertItem(i, QString::fromUtf8(english_ ? c.pszEnglish : c.pszJapanese));
    }
    preview_->setUpdatesEnabled(true);
}

void CQorThumbListCtrl::PreviewUpdate() {
    if (!info_ || !preview_) return;
    const std::vector<int> sel = SelectedItems();
    if (sel.size() != 1) {
        // Values are shown for a single selected slide. With none or several they are cleared, and
        // -1 makes sure that the next single selection is written even if it is the same slide as
        // before.
        CQorPreviewListCtrl::ClearPreviewValues(preview_);
        lastPreviewed_ = -1;
        return;
    }
    if (sel.front() == lastPreviewed_) return;
    const int entry = info_->EntryAt(sel.front());
    // Rows are matched by position, so AddHeaderItem must have inserted them in the same column
    // order.
    for (int i = 0; i < info_->m_nColumnCount && i < preview_->GetItemCount(); ++i) {
        const tagPhotoInfoColumn& c = PhotoInfoColumns()[static_cast<std::size_t>(info_->m_aColumnOrder[i])];
        (void)preview_->SetItemText(i, 1, QString::fromStdString(info_->GetInfoText(entry, c.nId, 0, 0, english_, 0)));
    }
    lastPreviewed_ = sel.front();
}

void CQorThumbListCtrl::ItemSelectAll() {
    setUpdatesEnabled(false);
    selectAll();
    setUpdatesEnabled(true);
}

void CQorThumbListCtrl::wheelEvent(QWheelEvent* event) {
    if (event->modifiers() & Qt::ControlModifier) {
        UpdateItemSizeLevelForInclAndDecl(event->angleDelta().y() > 0);
        emit thumbSlideSizeChanged();
        event->accept();
        return;
    }
    QListView::wheelEvent(event);
}

// A timer that is already running is left alone: start would restart its interval, and steady
// scrolling could then hold off the ticks.
void CQorThumbListCtrl::scrollContentsBy(int dx, int dy) {
    QListView::scrollContentsBy(dx, dy);
    // Slides that came into view need their thumbnails.
    if (info_ && (dx || dy) && !timer_.isActive()) timer_.start(kTimerFetchMs);
}

void CQorThumbListCtrl::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        // Returning before the base class handles the press keeps the selection as it is for the
        // right button.
        emit thumbRButton();
        return;
    }
    QListView::mousePressEvent(event);
    PreviewUpdate();
}

void CQorThumbListCtrl::keyPressEvent(QKeyEvent* event) {
    const bool all = event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier);
    if (all) {
        ItemSelectAll();
        event->accept();
    } else {
        QListView::keyPressEvent(event);
    }
    const int k = event->key();
    if (all || k == Qt::Key_Left || k == Qt::Key_Right || k == Qt::Key_Up || k == Qt::Key_Down) {
        emit thumbSelectionChanged();
        PreviewUpdate();
    }
}

void CQorThumbListCtrl::selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) {
    QListView::selectionChanged(selected, deselected);
    // Both groups need new pixmaps, because the selected and the normal background are drawn into
    // the slide itself. Whether an item is selected is asked of the selection model rather than
    // taken from its group.
    for (const QItemSelection* s : {&selected, &deselected})
        for (const QModelIndex& i : s->indexes()) UpdateSlide(i.row(), selectionModel()->isSelected(i), 1);
}
