// The thumbnail list of the thumbnail file browser: every file of the
// folder as a slide (name, thumbnail or status message, pixel and file
// size, a few information lines) in five sizes. Slides are painted from the
// slide model into per-item pixmaps and redrawn only when an entry's state
// differs from the state it was drawn in; the fetch timer asks the worker
// pool for the visible slides' thumbnails first, then for the headers of
// the rest, and stops by itself when nothing is stale.
#pragma once

#include "qorthm_dialogs/Export.h"

#include "qorthm/ThumbSlide.h"

#include <QListView>
#include <QPixmap>
#include <QTimer>

#include <string>
#include <vector>

class CPhotoInfo;
class CPhotoInfoLoader;
class CQorPreviewListCtrl;
class CQorThumbListModel;

class QORTHM_DIALOGS_EXPORT CQorThumbListCtrl : public QListView {
    Q_OBJECT

public:
    static constexpr int kTimerFetch = 5485;
    static constexpr int kTimerFetchMs = 50;
    // The browser's message numbers for what the signals below report.
    static constexpr int WM_THUMB_RBUTTON = 25601;
    static constexpr int WM_THUMB_SELECTION_CHANGED = 13078;
    static constexpr int WM_THUMB_SLIDE_SIZE_CHANGED = 13388;

    explicit CQorThumbListCtrl(QWidget* parent = nullptr);
    ~CQorThumbListCtrl() override;

    void Init(int readLevel, int singleSelection);
    void SetPhotoInfoPtr(CPhotoInfo* info) noexcept { info_ = info; }
    // The pool that reads headers and makes thumbnails; null does both on
    // this thread, one slide per tick.
    void SetPhotoInfoLoader(CPhotoInfoLoader* loader) noexcept { loader_ = loader; }
    void SetQorPreviewListCtrl(CQorPreviewListCtrl* preview) noexcept { preview_ = preview; }
    void SetRegKey(const std::string& section) { section_ = section; }
    void SetLanguageEnglish(int english) noexcept { english_ = english; }
    int GetLanguageEnglish() const noexcept { return english_; }

    QSize GetItemSize() const;
    // The thumbnail frame at the current level, or at the largest one: the
    // size thumbnails are made at, so a level change needs no new ones.
    QSize GetThumbnailSize(int largest) const;
    QColor GetThumbnailBackGroundColor() const noexcept { return ground_; }
    void SetBackGroundColor(const QColor& colour);
    QColor GetBackGroundColor() const noexcept { return background_; }
    int GetThumbnailItemSizeLevel() const noexcept { return geometry_.level; }
    void GetThumbnailItemSizeLevelMinMax(int* min, int* max) const;
    void ReadThumbnailItemSizeLevel();
    void WriteThumbnailItemSizeLevel() const;
    void UpdateItemSizeLevelForLevel(int level);
    void UpdateItemSizeLevelForInclAndDecl(int increase);
    const lumivex::thumb::SlideGeometry& Geometry() const noexcept { return geometry_; }

    // Rebuilds the items after a listing or re-sort and restarts the fetch
    // timer.
    void UpdateThumbnail(int ensureFocus);
    void KillTimerForGetAndShowPInfoAndThumbnailImage() { timer_.stop(); }
    bool IsFetchTimerActive() const { return timer_.isActive(); }
    // One tick of the fetch timer.
    void GetAndShowPInfoAndThumbnailImage();
    void OnTimer(int id);
    void PreviewUpdate();
    void AddHeaderItem();
    void ItemSelectAll();
    // Redraws one item's slide in the given selection state.
    void UpdateSlide(int item, int selected, int update);
    // The slide of an entry; a null image for an entry outside the list.
    QImage GetDrawBitmap(int entry, int selected) const;
    // The cached slide of an item (tests look at what is shown).
    QPixmap SlideOf(int item) const;
    int ItemCount() const;
    int LastPreviewed() const noexcept { return lastPreviewed_; }
    QString TipOf(int item) const;
    std::vector<int> SelectedItems() const;
    // The view's own wrapping, or two columns of slides when the window is
    // narrower than two (ThumbWorkArea), which then scroll horizontally.
    void doItemsLayout() override;

signals:
    void thumbRButton();
    void thumbSelectionChanged();
    void thumbSlideSizeChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void selectionChanged(const QItemSelection& selected, const QItemSelection& deselected) override;

private:
    void CalcSize();
    void SetColor();
    void RemoveAll();
    void DrawSlide(int reload);
    bool ItemVisible(int item) const;
    bool Stale(int item) const;
    void Draw(int item);
    void Want(int entry, bool thumbnail);

    CQorThumbListModel* model_;
    CPhotoInfo* info_ = nullptr;
    CPhotoInfoLoader* loader_ = nullptr;
    CQorPreviewListCtrl* preview_ = nullptr;
    std::string section_;
    int english_ = 0;
    int scheme_ = 0;
    int minLevel_ = 0;
    int maxLevel_ = 0;
    int lastPreviewed_ = -1;
    lumivex::thumb::SlideGeometry geometry_;
    QColor background_, text_, frame_, selectedFrame_, ground_;
    QImage normal_, selected_;  // the slide backgrounds
    std::vector<QPixmap> slides_;
    QTimer timer_;
};
