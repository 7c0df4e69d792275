/*
 * Shows a BatchStackList as a table: the model answers Qt's queries straight from the list, and
 * the view adds a check toggle on Space and columns that follow its width. Check changes from
 * mouse or keyboard meet in setData(), which passes them to the list with the stored focus state
 * and then signals the view and outside listeners. SetListModel() has to run before header clicks
 * or the Space toggle can reach the list. Code that changes the list directly must call Reset() or
 * RefreshRow() so that the view catches up.
 */
#include "qordbt/qt/BatchStackListView.h"

#include "qordbt/ImageSet.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScrollBar>

namespace lumivex::bt {

// Only a reference is kept, so the list must outlive the model.
CBatchStackTableModel::CBatchStackTableModel(BatchStackList& list, QObject* parent)
    : QAbstractTableModel(parent), list_(list) {}

int CBatchStackTableModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : list_.RowCount(); }

int CBatchStackTableModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumnCount; }

QVariant CBatchStackTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid()) return {};
    switch (role) {
        case Qt::DisplayRole: return QString::fromStdString(list_.Text(index.row(), index.column()));
        case Qt::CheckStateRole:
            // Other columns return no check state, so a box is drawn in the name column alone.
            if (index.column() != kColumnName) return {};
            return list_.IsChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        case Qt::TextAlignmentRole:
            return ColumnSpec(index.column()).centred ? int(Qt::AlignCenter) : int(Qt::AlignLeft | Qt::AlignVCenter);
        default: return {};
    }
}

QVariant CBatchStackTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
    const BatchStackColumnSpec& spec = ColumnSpec(section);
    if (role == Qt::DisplayRole) return QString::fromUtf8(spec.title);
    // An empty tip gives no tooltip, but the pointer is dereferenced, so spec.tip must not be
    // null.
    if (role == Qt::ToolTipRole && *spec.tip) return QString::fromUtf8(spec.tip);
    if (role == Qt::TextAlignmentRole && spec.centred) return int(Qt::AlignCenter);
    return {};
}

Qt::ItemFlags CBatchStackTableModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    // Without this flag Qt's delegate ignores clicks on the box and never calls setData() for
    // them.
    if (index.isValid() && index.column() == kColumnName) f |= Qt::ItemIsUserCheckable;
    return f;
}

bool CBatchStackTableModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::CheckStateRole || !index.isValid() || index.column() != kColumnName) return false;
    // A partially checked value counts as unchecked.
    const bool checked = value.toInt() == Qt::Checked;
    list_.SetUserToggle();
    const bool restart = list_.OnCheckChanged(index.row(), checked, focusedRow_, displayMode_);
    emit dataChanged(index, index, {Qt::CheckStateRole});
    emit checkChanged(index.row(), restart);
    return true;
}

void CBatchStackTableModel::Reset() {
    beginResetModel();
    endResetModel();
}

void CBatchStackTableModel::RefreshRow(int row) {
    if (row < 0 || row >= rowCount()) return;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void CBatchStackTableModel::HeaderClicked(int column) {
    emit layoutAboutToBeChanged();
    list_.HeaderClick(column);
    emit layoutChanged();
}

// Both values are kept for the next setData(), which hands them to OnCheckChanged(). Call this
// when the focus or display mode changes, or the next toggle works with the old ones.
void CBatchStackTableModel::SetFocusState(int focusedRow, int displayMode) {
    focusedRow_ = focusedRow;
    displayMode_ = displayMode;
}

CBatchStackListView::CBatchStackListView(QWidget* parent) : QTableView(parent) {
    // The number columns line up in a fixed-pitch face of the list's size.
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // pointSizeF() is -1 for a font sized in pixels; the system face then keeps its own size.
    if (font().pointSizeF() > 0) fixed.setPointSizeF(font().pointSizeF());
    fixed.setFixedPitch(true);
    setFont(fixed);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setWordWrap(false);
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
}

void CBatchStackListView::SetListModel(CBatchStackTableModel* model) {
    model_ = model;
    setModel(model);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, model, &CBatchStackTableModel::HeaderClicked);
    FitColumns();
}

void CBatchStackListView::FitColumns() {
    // The scroll bar is always shown, so viewport plus bar gives the full width: a 584 pixel
    // viewport and a 16 pixel bar pass 600 and 16 to ColumnWidths().
    const int width = viewport()->width() + verticalScrollBar()->width();
    const std::vector<int> widths = ColumnWidths(width, verticalScrollBar()->width());
    for (int c = 0; c < kColumnCount; ++c) setColumnWidth(c, widths[std::size_t(c)]);
}

void CBatchStackListView::resizeEvent(QResizeEvent* event) {
    QTableView::resizeEvent(event);
    FitColumns();
}

void CBatchStackListView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Space && model_ && currentIndex().isValid()) {
        // The toggle goes to the name column whichever cell of the row is current. The early
        // return below keeps the base class from handling the same key press again.
        const QModelIndex name = model_->index(currentIndex().row(), kColumnName);
        const bool checked = model_->data(name, Qt::CheckStateRole).toInt() == Qt::Checked;
        model_->setData(name, checked ? Qt::Unchecked : Qt::Checked, Qt::CheckStateRole);
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

}  // namespace lumivex::bt
