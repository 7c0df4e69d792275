// The list of the batch stacking dialog: a table model over BatchStackList
// (the eight columns with their titles, header tips and texts, the check box
// of each row in the name column) and the table view that shows it in a
// fixed-pitch font, sorts by a header click and toggles the focused row's
// check mark with SPACE.
#pragma once

#include "qordbt/Export.h"

#include "qordbt/BatchStackList.h"

#include <QAbstractTableModel>
#include <QTableView>

namespace lumivex::bt {

class QORDBT_EXPORT CBatchStackTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    CBatchStackTableModel(BatchStackList& list, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // A check-state change from the view is the user's.
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // After the list was built again.
    void Reset();
    // After one row's item changed.
    void RefreshRow(int row);
    // The header click of a column: sorts when the column is sortable.
    void HeaderClicked(int column);
    // What the dialog tells the check rules.
    void SetFocusState(int focusedRow, int displayMode);

signals:
    // A user's check change; `restart` when the preview must restart.
    void checkChanged(int row, bool restart);

private:
    BatchStackList& list_;
    int focusedRow_ = -1;
    int displayMode_ = 0;
};

class QORDBT_EXPORT CBatchStackListView : public QTableView {
    Q_OBJECT
public:
    explicit CBatchStackListView(QWidget* parent = nullptr);
    void SetListModel(CBatchStackTableModel* model);
    // The columns' widths for the view's client width.
    void FitColumns();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    // The columns follow the client width.
    void resizeEvent(QResizeEvent* event) override;

private:
    CBatchStackTableModel* model_ = nullptr;
};

}  // namespace lumivex::bt
