// The table list box: a list whose rows are table rows of four text cells
// (CellTable), one of them current and highlighted. Cells show the name of
// their path; keys move the current cell, delete, copy, cut and paste
// through the system clipboard; a cell's text is dragged out as text and
// text or a file URL dropped onto a cell goes into the cell under the
// pointer. The list keeps blank rows after the filled ones so that the
// visible area is always covered.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/CellTable.h"

#include <QListWidget>

#include <memory>

class QMimeData;

namespace lumivex::bt {

class QORDBT_EXPORT CTableBox : public QListWidget {
    Q_OBJECT
public:
    // The cells: the owner's table, or one of the box's own when null.
    explicit CTableBox(CellTable* table = nullptr, QWidget* parent = nullptr);
    ~CTableBox() override;

    CellTable& Table() noexcept { return *table_; }
    int GetColorScheme() const noexcept { return scheme_; }
    int ItemHeight() const;

    int InsertString(int row, int column, const std::string& text, int select);
    void SetString(const std::string& text);
    std::string GetString() { return table_->GetString(); }
    std::string GetString(int row, int column) { return table_->GetString(row, column); }
    // False for a row that is not a list row (the cell still becomes current).
    bool SetCurSel(int row, int column);
    void ResetContent();
    int FillBlankData(int row);
    // Puts the list rows in step with the table and repaints; owners call it
    // after changing the table directly.
    void Refresh();
    void GetRowColumn(const QPoint& point, int& row, int& column) const;
    int GetColumnWidth() const { return viewport()->width() / CellTable::kColumns; }

    // Text (or the path of the first file URL) into the cell under a point
    // of the viewport; false when the data holds neither.
    bool DoPasteText(const QPoint& point, const QMimeData& data);
    // The cell's text as dragged data; null for an empty cell.
    std::unique_ptr<QMimeData> SaveText(int row, int column);
    void OnCopy();
    void OnPaste();

signals:
    // The current cell changed or was edited.
    void selChange();

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void dragEnterEvent(QDragEnterEvent* e) override;
    void dragMoveEvent(QDragMoveEvent* e) override;
    void dropEvent(QDropEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void SelChange();
    void SyncItems();

    std::unique_ptr<CellTable> own_;
    CellTable* table_;
    int scheme_ = 0;
    bool dragPending_ = false;
    QPoint pressAt_;
};

}  // namespace lumivex::bt
