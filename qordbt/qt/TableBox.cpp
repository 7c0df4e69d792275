/*
 * Shows a CellTable through a list widget whose items are blank placeholders, one per table row,
 * while a delegate paints the real cells straight from the table. The table holds both the texts
 * and the current cell. Edits from keys, paste and drops go to the table first, then SyncItems
 * matches the item count to it and repaints. User actions that may move or change the current cell
 * end in SelChange, which tells the owner.
 */
#include "qordbt/qt/TableBox.h"

#include "qorcst/Theme.h"

#include <QApplication>
#include <QClipboard>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QUrl>

namespace lumivex::bt {

namespace {

// QColor built from a QRgb ignores the alpha byte, so these are opaque without one.
constexpr QRgb kDarkBackground = 0x282828;
constexpr QRgb kDarkText = 0xC4C4C4;
constexpr QRgb kDarkGrid = 0x404040;

// The system clipboard's text for the table.
class SystemClipboard : public ICellClipboard {
public:
    bool GetText(std::string& text) override {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        // On failure text is left as it was.
        if (!data || !data->hasText()) return false;
        text = data->text().toStdString();
        return true;
    }
    void SetText(const std::string& text) override { QApplication::clipboard()->setText(QString::fromStdString(text)); }
};

// Text of dragged or pasted data: a local file URL's path, else the text.
bool TextOf(const QMimeData& data, std::string& text) {
    if (data.hasUrls()) {
        const QList<QUrl> urls = data.urls();
        // Only the first URL counts: three dragged files give the path of the first. A web address
        // is not a local file and falls through to the plain text.
        if (!urls.isEmpty() && urls.front().isLocalFile()) {
            text = urls.front().toLocalFile().toStdString();
            return true;
        }
    }
    if (!data.hasText()) return false;
    text = data.text().toStdString();
    return true;
}

// Paints one list row as a table row.
class RowDelegate : public QStyledItemDelegate {
public:
    // The box is also the parent, so it deletes the delegate and box_ stays valid for the
    // delegate's life.
    explicit RowDelegate(CTableBox& box) : QStyledItemDelegate(&box), box_(box) {}

    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override {
        return {box_.viewport()->width(), box_.ItemHeight()};
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool dark = box_.GetColorScheme() == 0;
        const QPalette& pal = box_.palette();
        const QColor background = dark ? QColor(kDarkBackground) : pal.color(QPalette::Base);
        const QColor text = dark ? QColor(kDarkText) : pal.color(QPalette::Text);
        const QColor grid = dark ? QColor(kDarkGrid) : pal.color(QPalette::Text);
        const QColor currentBackground = pal.color(QPalette::Highlight);
        const QColor currentText = dark ? QColor(kDarkText) : pal.color(QPalette::HighlightedText);

        const QRect r = option.rect;
        const int columns = CellTable::kColumns;
        // Integer division can leave a few pixels at the right edge outside every cell: 302 pixels
        // over 4 columns would give 75 each and leave 2.
        const int w = r.width() / columns;
        const int row = index.row();
        const CellTable& table = box_.Table();
        p->save();
        // One pixel short at the bottom, which leaves that line for the grid.
        p->fillRect(QRect(r.left(), r.top(), r.width(), r.height() - 1), background);
        p->setPen(grid);
        p->drawLine(r.left(), r.bottom(), r.right(), r.bottom());
        for (int i = 1; i < columns; ++i) p->drawLine(r.left() + w * i, r.top(), r.left() + w * i, r.bottom());
        for (int j = 0; j < columns; ++j) {
            // The inset keeps the fill off the grid lines: with w 50 and left 0, the first cell
            // covers x 2 to 48 and the line stands at 50.
            const QRect cell(QPoint(r.left() + j * w + 2, r.top() + 1),
                             QPoint(r.left() + (j + 1) * w - 2, r.bottom() - 1));
            // The highlight follows the table's current cell, not the list's selection, which
            // knows rows but no columns.
            const bool current = row == table.CurRow() && j == table.CurColumn();
            p->fillRect(cell, current ? currentBackground : background);
            const std::string name = CellTable::DisplayName(table.Peek(row, j));
            p->setPen(current ? currentText : text);
            p->drawText(cell.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop, QString::fromStdString(name));
        }
        p->restore();
    }

private:
    CTableBox& box_;
};

}  // namespace

// Without a table the box makes and owns one; a table passed in stays the caller's and must
// outlive the box. table_ reads own_, so own_ has to be declared before it in the class.
CTableBox::CTableBox(CellTable* table, QWidget* parent)
    : QListWidget(parent),
      own_(table ? nullptr : std::make_unique<CellTable>()),
      table_(table ? table : own_.get()),
      scheme_(theme::ReadColorScheme()) {
    setItemDelegate(new RowDelegate(*this));
    // The list may then measure a single item for all, which holds because sizeHint returns the
    // same height for every row.
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Always shown, so the viewport width that the columns are divided from doesn't change with
    // the number of rows.
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragEnabled(false);
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    setFocusPolicy(Qt::StrongFocus);
    Refresh();
}

CTableBox::~CTableBox() = default;

// Row height shared by painting, the visible row count and hit testing; the three must agree or
// clicks land on the wrong row.
int CTableBox::ItemHeight() const { return fontMetrics().height() + 4; }

// Brings the list in line with the table. It has to follow every change to the table's rows, since
// the delegate can paint only rows that have an item.
void CTableBox::SyncItems() {
    // Only whole rows count: a viewport 210 high with rows of 20 gives 10. The inner max prevents
    // a division by zero.
    table_->SetVisibleRows(std::max(viewport()->height() / std::max(ItemHeight(), 1), 0));
    (void)table_->FillBlankData(0);
    const int want = table_->ItemCount();
    // A surplus is handled by emptying the list and refilling it, which also drops the list's
    // current row.
    if (count() > want) clear();
    while (count() < want) addItem(QStringLiteral(" "));
    viewport()->update();
}

void CTableBox::Refresh() { SyncItems(); }

int CTableBox::InsertString(int row, int column, const std::string& text, int select) {
    table_->InsertString(row, column, text);
    SyncItems();
    // Comes after SyncItems, which may have just created the item for this row.
    if (select && row < count()) setCurrentRow(row);
    return 0;
}

void CTableBox::SetString(const std::string& text) {
    (void)InsertString(table_->CurRow(), table_->CurColumn(), text, 1);
}

// The table is asked first, so its current cell is updated even if the list has no item for that
// row; the result is true only when both have it.
bool CTableBox::SetCurSel(int row, int column) {
    const bool exists = table_->SetCurSel(row, column) && row < count();
    if (exists)
        setCurrentRow(row);
    else
        clearSelection();
    viewport()->update();
    return exists;
}

void CTableBox::ResetContent() {
    clear();
    table_->ResetContent();
    SyncItems();
}

int CTableBox::FillBlankData(int row) {
    const int added = table_->FillBlankData(row);
    SyncItems();
    return added;
}

void CTableBox::GetRowColumn(const QPoint& point, int& row, int& column) const {
    // The point is relative to the viewport, so the row at its top is needed to allow for
    // scrolling; an empty list counts from row 0.
    const QModelIndex top = indexAt(QPoint(1, 1));
    CellTable::GetRowColumn(point.x(), point.y(), ItemHeight(), top.isValid() ? top.row() : 0, viewport()->width(), row,
                            column);
}

bool CTableBox::DoPasteText(const QPoint& point, const QMimeData& data) {
    std::string text;
    if (!TextOf(data, text)) return false;
    int row = 0, column = 0;
    GetRowColumn(point, row, column);
    (void)InsertString(row, column, text, 1);
    return true;
}

// Returns null for an empty cell, and mouseMoveEvent then starts no drag.
std::unique_ptr<QMimeData> CTableBox::SaveText(int row, int column) {
    const std::string text = table_->GetString(row, column);
    if (text.empty()) return nullptr;
    auto data = std::make_unique<QMimeData>();
    data->setText(QString::fromStdString(text));
    return data;
}

void CTableBox::OnCopy() {
    SystemClipboard clipboard;
    table_->OnCopy(clipboard);
}

void CTableBox::OnPaste() {
    SystemClipboard clipboard;
    if (table_->OnPaste(clipboard)) SyncItems();
}

void CTableBox::SelChange() {
    emit selChange();
    // Focus is taken after the signal, so a directly connected slot that moves it elsewhere
    // doesn't keep it.
    setFocus();
}

void CTableBox::keyPressEvent(QKeyEvent* e) {
    using Key = CellTable::Key;
    Key key = Key::Other;
    switch (e->key()) {
        case Qt::Key_Left: key = Key::Left; break;
        case Qt::Key_Right: key = Key::Right; break;
        case Qt::Key_Up: key = Key::Up; break;
        case Qt::Key_Down: key = Key::Down; break;
        case Qt::Key_Delete: key = Key::Delete; break;
        case Qt::Key_C: key = Key::C; break;
        case Qt::Key_V: key = Key::V; break;
        case Qt::Key_X: key = Key::X; break;
        default: break;
    }
    SystemClipboard clipboard;
    const bool ctrl = (e->modifiers() & Qt::ControlModifier) != 0;
    // Keys the table doesn't handle, including those mapped to Other if it declines them, get the
    // list's normal treatment.
    if (!table_->OnKey(key, ctrl, clipboard)) {
        QListWidget::keyPressEvent(e);
        return;
    }
    e->accept();
    SyncItems();
    // Only Up and Down change the row, so only they move the list's own selection, after SyncItems
    // has settled the item count.
    if (key == Key::Up || key == Key::Down) {
        if (table_->CurRow() < count())
            setCurrentRow(table_->CurRow());
        else
            clearSelection();
    }
    SelChange();
}

void CTableBox::mousePressEvent(QMouseEvent* e) {
    QListWidget::mousePressEvent(e);
    if (e->button() != Qt::LeftButton) return;
    int row = 0, column = 0;
    GetRowColumn(e->position().toPoint(), row, column);
    (void)table_->SetCurSel(row, column);
    viewport()->update();
    // An empty cell has nothing to drag, so a press on it doesn't arm one.
    dragPending_ = !table_->GetString(row, column).empty();
    pressAt_ = e->position().toPoint();
    SelChange();
}

void CTableBox::mouseMoveEvent(QMouseEvent* e) {
    if (!dragPending_ || !(e->buttons() & Qt::LeftButton)) {
        QListWidget::mouseMoveEvent(e);
        return;
    }
    if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    // Cleared before exec, which runs until the drop, so that further moves can't start a second
    // drag.
    dragPending_ = false;
    std::unique_ptr<QMimeData> data = SaveText(table_->CurRow(), table_->CurColumn());
    if (!data) return;
    auto* drag = new QDrag(this);
    drag->setMimeData(data.release());
    (void)drag->exec(Qt::CopyAction);
}

void CTableBox::mouseReleaseEvent(QMouseEvent* e) {
    dragPending_ = false;
    QListWidget::mouseReleaseEvent(e);
}

// Any data is accepted while it hovers; whether it holds usable text is decided in dropEvent.
void CTableBox::dragEnterEvent(QDragEnterEvent* e) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

void CTableBox::dragMoveEvent(QDragMoveEvent* e) {
    e->setDropAction(Qt::CopyAction);
    e->accept();
}

// The base class isn't called, so the list doesn't insert items of its own; the text goes into the
// cell under the pointer.
void CTableBox::dropEvent(QDropEvent* e) {
    const bool pasted = DoPasteText(e->position().toPoint(), *e->mimeData());
    SelChange();
    if (pasted) {
        e->setDropAction(Qt::CopyAction);
        e->accept();
    } else {
        e->ignore();
    }
}

void CTableBox::resizeEvent(QResizeEvent* e) {
    QListWidget::resizeEvent(e);
    // A new height changes how many rows fit, so the visible count and blank rows are worked out
    // again.
    SyncItems();
}

}  // namespace lumivex::bt
