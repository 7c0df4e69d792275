// The two report lists of the thumbnail file browser: the photo-information
// list (one row per file of the folder in the view order, one column per
// shown column of the column table, the sort column's cells highlighted,
// rows filled lazily, visible rows first, and a delayed preview of the one
// selected file) and the two-column preview list of the thumbnail page (the
// name and value of every column for one file).
//
// Headers are made on the worker pool when one is attached: the fill timer
// keeps choosing the order and applies finished results, so entries change
// only on this thread. Without a pool the timer reads one screenful per tick
// itself.
#pragma once

#include "qorthm_dialogs/Export.h"

#include "qorcst/qt/QorControls.h"

#include <QColor>
#include <QString>
#include <QTimer>

#include <utility>

#include <vector>

class CPhotoInfo;
class CPhotoInfoLoader;
class CQorStcPreview;

class QORTHM_DIALOGS_EXPORT CQorPhotoInfoListCtrl : public CQorListCtrl {
    Q_OBJECT

public:
    // Timer ids and periods.
    static constexpr int kTimerFill = 5486;
    static constexpr int kTimerFillMs = 50;
    static constexpr int kTimerPreview = 2104;
    static constexpr int kTimerPreviewMs = 500;
    // The browser's message numbers for what the signals below report.
    static constexpr int WM_THUMB_RBUTTON = 25601;
    static constexpr int WM_THUMB_SELECTION_CHANGED = 13078;

    explicit CQorPhotoInfoListCtrl(QWidget* parent = nullptr);
    ~CQorPhotoInfoListCtrl() override;

    void Init(int singleSelection);
    void SetPhotoInfoPtr(CPhotoInfo* info) noexcept { info_ = info; }
    void SetQorStcPreview(CQorStcPreview* preview) noexcept { preview_ = preview; }
    // The pool that reads headers; null reads on this thread.
    void SetPhotoInfoLoader(CPhotoInfoLoader* loader) noexcept { loader_ = loader; }
    void SetLanguageEnglish(int english) noexcept { english_ = english; }
    int GetLanguageEnglish() const noexcept { return english_; }

    // Rebuilds the columns from the column table; saveWidths first stores
    // the list's widths back into the table.
    void UpdateHeader(int saveWidths);
    // Passes each inserted column's available flag to the header.
    void UpdateHeaderEnableStatus();
    // Rebuilds rows after a listing or sort and restarts the fill timer.
    void UpdateThumbnail(int ensureFocus);
    // One fill step (the fill timer's tick).
    void GetAndShowPInfo();
    void KillTimerForGetAndShowPInfo();
    void RemoveAll();
    // Stores the width of every shown column into the column table.
    void GetHeaderWidth();
    void PreviewUpdate();
    void ItemSelectAll();
    // What a tick of the given timer does: the preview timer stops and
    // previews, the fill timer fills.
    void OnTimer(int id);

    bool IsTimerActive(int id) const;
    QColor TextColor() const noexcept { return text_; }
    QColor BackgroundColor() const noexcept { return background_; }
    QColor HighlightColor() const noexcept { return highlight_; }
    // The list column of the model's sort column, -1 when it is not shown.
    int SortListColumn() const;
    int LastPreviewed() const noexcept { return lastPreviewed_; }
    // How many previews were made (tests count redraws by it).
    int PreviewsMade() const noexcept { return previewsMade_; }
    // The sort column's background for a cell background: brighter on a
    // dark one, darker on a light one.
    static QColor HighlightOf(const QColor& background);
    // The cell colours of a list column: text and background.
    std::pair<QColor, QColor> CellColors(int listColumn) const;

signals:
    void thumbRButton();
    void thumbSelectionChanged();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void FillRow(int position);
    bool RowVisible(int row) const;
    // Reads (or queues) the header of an entry neither read nor unreadable.
    void Want(int entry);
    // The row chosen by one pass, -1 for none.
    int ChooseRow(bool visibleOnly);
    bool StateDiffers(int row) const;
    void MarkShown(int row);
    // Recomputes the header columns' availability; 1 when it changed.
    int Availability();
    void DrainLoader();

    CPhotoInfo* info_ = nullptr;
    CQorStcPreview* preview_ = nullptr;
    CPhotoInfoLoader* loader_ = nullptr;
    int english_ = 0;
    QColor text_;
    QColor background_ = QColor(0, 0, 0);
    QColor highlight_ = QColor(0, 0, 0);
    int lastPreviewed_ = -1;
    int previewsMade_ = 0;
    std::vector<int> rightColumns_;  // per list column: right-aligned
    QTimer fillTimer_;
    QTimer previewTimer_;
};

// The two-column list (name, value) of the thumbnail page. The thumbnail
// list fills it; the mouse selects nothing, and the value column always
// reaches past the right edge without a horizontal scroll bar.
class QORTHM_DIALOGS_EXPORT CQorPreviewListCtrl : public CQorListCtrl {
    Q_OBJECT

public:
    explicit CQorPreviewListCtrl(QWidget* parent = nullptr);
    ~CQorPreviewListCtrl() override;

    // Empties the value column of every row.
    static void ClearPreviewValues(CQorListCtrl* list);

    // The browser's settings section; the list does not use it.
    QString m_strSection;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
};
