/*
 * Keeps the rows of a list widget in step with the file names held by list_ and lets the selected
 * file be dragged out as a copy. A press arms dragPending_, a long enough move starts the drag,
 * and a release disarms it.
 */
#include "qordbt/qt/FileListBox.h"

#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>

namespace lumivex::bt {

CFileListBox::CFileListBox(QWidget* parent) : CQorListBox(parent) {
    setSelectionMode(QAbstractItemView::SingleSelection);
    setDragEnabled(false);
}

// The inner list is told not to relist, because going through Dir here rebuilds the widget's rows
// as well.
void CFileListBox::Ext(const std::string& extension, bool imageCheck, bool relist) {
    list_.Ext(extension, imageCheck, false);
    if (relist) (void)Dir(list_.Folder());
}

int CFileListBox::Dir(const std::string& folder) {
    clear();
    const int found = list_.Dir(folder);
    // Rows follow the order of Names(), since DragData looks a file up by its row number.
    for (const std::string& name : list_.Names()) addItem(QString::fromStdString(name));
    return found;
}

std::unique_ptr<QMimeData> CFileListBox::DragData() const {
    const int row = currentRow();
    if (row < 0 || selectedItems().isEmpty()) return nullptr;
    const QString path = QString::fromStdString(GetFileName(row));
    auto data = std::make_unique<QMimeData>();
    data->setText(path);
    data->setUrls({QUrl::fromLocalFile(path)});
    return data;
}

void CFileListBox::mousePressEvent(QMouseEvent* e) {
    // The base class goes first so that selectedItems() below already reflects this press.
    CQorListBox::mousePressEvent(e);
    dragPending_ = false;
    if (e->button() != Qt::LeftButton || count() == 0) return;
    // A press below the last item starts nothing, even with an item selected.
    const QRect last = visualItemRect(item(count() - 1));
    if (e->position().toPoint().y() > last.bottom() || selectedItems().isEmpty()) return;
    dragPending_ = true;
    pressAt_ = e->position().toPoint();
}

void CFileListBox::mouseMoveEvent(QMouseEvent* e) {
    if (!dragPending_ || !(e->buttons() & Qt::LeftButton)) {
        CQorListBox::mouseMoveEvent(e);
        return;
    }
    // With a start distance of 10, moving 6 across and 3 down gives 9 and starts nothing.
    if ((e->position().toPoint() - pressAt_).manhattanLength() < QApplication::startDragDistance()) return;
    dragPending_ = false;
    std::unique_ptr<QMimeData> data = DragData();
    if (!data) return;
    auto* drag = new QDrag(this);
    // QDrag takes ownership of the data.
    drag->setMimeData(data.release());
    (void)drag->exec(Qt::CopyAction);
}

void CFileListBox::mouseReleaseEvent(QMouseEvent* e) {
    dragPending_ = false;
    CQorListBox::mouseReleaseEvent(e);
}

}  // namespace lumivex::bt
