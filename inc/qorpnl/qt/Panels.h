// The Qt face of the panels: the host laid over the main window's central
// area, the frame base with its tool buttons, two linked image views, file
// pane and control bar, the control bar base and the image-file list.
#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QListView>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "qorpnl/ImageFileListModel.h"
#include "qorpnl/PanelHostModel.h"
#include "qorpnl/Export.h"

class CDlgDisposing;
class CImgResolution;
class CQorImageView;
class CVmManager;
class CZylImage;
class QLabel;
class QTextBrowser;
class QToolButton;
class QPushButton;

namespace lumivex::pnl {

// Waits for a worker (the plate solver) while the user interface keeps
// serving its events: `busy` is asked at each turn of a local event loop;
// once `*cancel` is set `stop` is called and the wait goes on until the
// worker has ended. False when cancelled.
QORPNL_EXPORT bool WaitServingEvents(const std::function<bool()>& busy, const std::function<void()>& stop,
                                     const bool* cancel);

// The right-edge bar: the guide browser toggle, close and help, and the
// picture at the bottom right.
class QORPNL_EXPORT CDlgPanelCtrlBase : public QWidget {
    Q_OBJECT
public:
    // `guidePage` names the page under the guide folder ("Guide/PanelProc").
    CDlgPanelCtrlBase(const QString& guidePage, QWidget* parent = nullptr);
    // The folder that holds the installed guide pages.
    void SetGuideFolder(const QString& folder);
    // The guide flag (0 hidden, 1 shown), applied at once.
    void SetGuide(int flag);
    int Guide() const noexcept { return guide_; }
    QTextBrowser* GuideBrowser() const noexcept { return browser_; }
    QPushButton* GuideButton() const noexcept { return guideButton_; }
    QPushButton* CloseButton() const noexcept { return close_; }
    void SetPicture(const QPixmap& picture);
    QRect PictureRect() const;
    // The section whose "RunPoint" the close button resets to -1 (set by
    // the derived bars).
    void SetRunPointSection(const std::string& section) { runPointSection_ = section; }
    // Answers of the frame's side-by-side toggle.
    virtual bool OnShowReference() { return true; }
    virtual bool OnHideReference() { return true; }
    // The frame's code 20: the guide limit (first: bool*, second: double*).
    virtual bool Proc20(void* first, void* second);
    // The command of a guide link ("lumivex-cmd:menu:ID_FILE_OPEN" gives
    // "menu:ID_FILE_OPEN"); empty for any other link, and for every link of
    // a page outside the guide folder.
    QString CommandOfLink(const QUrl& link) const;
    static constexpr const char* kCommandScheme = "lumivex-cmd";
    static constexpr int kHelpCommand = 57670;

signals:
    void closeRequested();
    // The help button: command 57670 for the main window.
    void helpRequested();
    // Any other link the page shows (local pages open in place).
    void guideLinkActivated(const QUrl& url);
    // A command link of an installed guide page.
    void commandRequested(const QString& command);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    // The bars' section caption: light text on a grey band.
    static QLabel* MakeBand(QWidget* parent, const char* text);
    // A control's text in the bars' colour, the themed grey when disabled.
    static void ThemeText(QWidget* w, const QColor& text = QColor(0xC4, 0xC4, 0xC4));
    // Makes every caption of the content fit its control in the installed
    // fonts, whose kana are wider than those the places were drawn up for: a
    // button two lines high breaks its caption onto two lines (and takes a
    // smaller face where that is not enough); a label, check box or radio
    // button widens, taking the room from the slider right of it (the
    // sliders of that column all give the same) or else moving everything
    // right of it, and a caption taller than its control makes the control
    // taller about its centre. The result is how much wider the content
    // became.
    static int FitCaptions(QWidget* content);

private:
    void Place();
    void OnLink(const QUrl& link);
    QString page_;
    QString folder_;
    std::string runPointSection_;
    int guide_ = 0;
    QPushButton* guideButton_ = nullptr;
    QPushButton* close_ = nullptr;
    QPushButton* help_ = nullptr;
    QTextBrowser* browser_ = nullptr;
    QPixmap picture_;
};

// The list model the view binds to.
class QORPNL_EXPORT ImageFileListItemModel : public QAbstractListModel {
    Q_OBJECT
public:
    explicit ImageFileListItemModel(ImageFileListModel& model, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    ImageFileListModel& Model() const noexcept { return model_; }
    // After the core model changed.
    void Reset();
    void Changed(int row);

private:
    ImageFileListModel& model_;
};

// Draws one item: thumbnail square, state mark, badge, three rows.
class QORPNL_EXPORT ImageFileListDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit ImageFileListDelegate(QObject* parent = nullptr) : QStyledItemDelegate(parent) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    // The parts of an item's rectangle.
    static QRect ThumbRect(const QRect& item, int lineHeight);
    static QRect MarkRect(const QRect& item, int lineHeight);
    static QRect BadgeRect(const QRect& item, int lineHeight);
    // Item height for a line height and ratio.
    static int ItemHeight(int lineHeight, double ratio = 1.0);
    // The item's part right of the check column.
    static QRect ContentRect(const QRect& row, int checkColumn) { return row.adjusted(checkColumn, 0, 0, 0); }

    std::function<const ProcessedRecord*(const std::string& path)> processed;
    std::function<GuideLimit()> limit;
    // The panel UI-size ratio and the check column's width (the check box's
    // width scaled by the ratio, plus 6).
    double ratio = 1.0;
    int checkColumn = 0;
    int checkBox = 0;
};

class QORPNL_EXPORT CImageFileListBox : public QListView {
    Q_OBJECT
public:
    CImageFileListBox(int type, std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ImageFileListModel& Model() noexcept { return model_; }
    const ImageFileListModel& Model() const noexcept { return model_; }
    ImageFileListItemModel& ItemModel() noexcept { return items_; }
    ImageFileListDelegate& Delegate() noexcept { return delegate_; }
    ~CImageFileListBox() override;
    int GetType() const noexcept { return model_.GetType(); }
    // The panel the list calls back; null: the list acts on itself alone.
    void SetOwner(IFileListOwner* owner);
    IFileListOwner& Owner() const noexcept { return *owner_; }
    // The frame's guide-error drawing flag: star positions are kept with
    // the guide state while it is nonzero.
    void SetGuideDrawFlag(const int* flag) noexcept { guideDraw_ = flag; }
    void SetCacheCapacity(std::int64_t capacity);
    MruBitmapCache& Cache() noexcept { return cache_; }

    int AddImageFile(const std::string& path, bool checked);
    bool RemoveItem(int index);
    std::string GetFilePath(int index) const;
    int GetSourceWidth(int index) const;
    // The item's thumbnail from its source's quick view image; a source that
    // cannot be read marks the item failed, and it is not read again.
    bool LoadThumbnail(int index);
    // Brings the item's processed image up to date: its guide state only,
    // or also the display cache and a thumbnail made from it. The processed
    // file is read again only when its last-write time changed.
    bool LoadProcessedImage(int index, bool guideStateOnly);
    // The bitmap to show for the item (from the cache, read on a miss), its
    // long photo information and its star positions.
    MruBitmapCache::Bitmap GetDisplayDIB(int index, std::string* text, CStarPosEx* stars);
    int GetUsableCheckCount() const;
    // Re-sorts by the current order; checks and selections stay with their
    // items.
    void Sort();
    // After a font or UI-size change.
    void UpdateItemHeight();
    void SetUiRatio(double ratio);
    int LineHeight() const;
    int ItemHeight() const { return ImageFileListDelegate::ItemHeight(LineHeight(), delegate_.ratio); }
    // The item's rectangle right of its check column.
    QRect ContentRect(int row) const;
    // The context menu's entries as a QMenu.
    QMenu* BuildMenu(int clickedItem, bool allListsEmpty, QWidget* parent);
    // Runs a context-menu command as if chosen.
    void RunMenuCommand(int id, const QString& text);
    // The file's last-write time (st_mtim, ns).
    static std::int64_t FileTime(const std::string& path);

    // Reads a file's quick view image, and a whole file (tests give their
    // own).
    std::function<bool(const std::string& path, CZylImage& out)> reader;
    std::function<bool(const std::string& path, CZylImage& out)> fullReader;
    // Asks before a clear command (true: go on) and opens a folder.
    std::function<bool(const QString& question)> confirm;
    std::function<void(const std::string& folder)> openFolder;

signals:
    void checkChanged(int type);

protected:
    bool event(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    class LocalOwner;
    bool MakeThumbnail(FileListItem& item, CImgResolution& image, int bound);
    void MeasureGuide(FileListItem& item, CZylImage& image);
    void SyncSelection();
    void RestoreSelection();
    // The view again after the model's order changed, repainted once.
    void Rebuild();
    void ToggleAt(int row);

    std::shared_ptr<CVmManager> manager_;
    ImageFileListModel model_;
    ImageFileListItemModel items_;
    ImageFileListDelegate delegate_;
    MruBitmapCache cache_;
    std::unique_ptr<LocalOwner> local_;
    IFileListOwner* owner_ = nullptr;
    const int* guideDraw_ = nullptr;
    bool restoring_ = false;
};

// The file lists of one panel with their load queue: thumbnails are made
// one per tick of a 50 ms timer while the frame's progress dialog is
// hidden, so that adding many files returns at once. Selecting in one list
// clears the others; the keys move between the visible lists.
class QORPNL_EXPORT CFileListGroup : public QObject, public IFileListOwner {
    Q_OBJECT
public:
    explicit CFileListGroup(QObject* parent = nullptr);
    ~CFileListGroup() override;
    // Takes part in the group (the list stays owned by its parent widget).
    void AddList(CImageFileListBox* list);
    CImageFileListBox* List(int type) const;
    void SetVisibleCount(int count) { visible_ = count; }
    // Adds a file to the list of its type and queues its thumbnail; the
    // item's index or -1.
    int AddFile(int type, const std::string& path, bool checked);
    FileLoadQueue& Queue() noexcept { return queue_; }
    // Runs the load timer when the queue holds entries.
    void StartQueue();
    // One tick of the load timer.
    void ProcessQueue();
    bool TimerActive() const;
    // While it answers true the queue waits (the frame's progress dialog).
    std::function<bool()> busy;
    std::function<const ProcessedRecord*(const std::string& path)> processed;
    std::function<GuideLimit()> limit;

    // IFileListOwner
    void SelectFile(int type) override;
    void MovePane(int type, int step) override;
    void RemoveSelectedFiles(int type) override;
    void RemoveAllFiles(int type) override;
    void RefreshFiles(bool guideStates) override;
    bool LoadQueuedFile(int type, const std::string& path) override;
    bool AllListsEmpty() const override;
    const ProcessedRecord* Processed(const std::string& path) override;
    GuideLimit Limit() override;
    void CheckChanged(int type) override;

signals:
    // The item to show (null bitmap: clear the preview) with its text.
    void fileSelected(int type, MruBitmapCache::Bitmap bitmap, const QString& text);
    void filesChanged();
    // An item was removed (`oneList`: by a removal from its own list, not
    // by clearing every list).
    void fileRemoved(int type, const std::string& path, bool oneList);

private:
    bool Load(int type, const std::string& path);
    std::vector<CImageFileListBox*> lists_;
    FileLoadQueue queue_;
    class QTimer* timer_ = nullptr;
    int visible_ = 5;
    bool inTick_ = false;
};

// The panel frame base.
class QORPNL_EXPORT CPanelFrameBase : public QWidget {
    Q_OBJECT
public:
    CPanelFrameBase(std::shared_ptr<CVmManager> manager, const std::string& section, bool withFilePane,
                    CDlgPanelCtrlBase* ctrl, QWidget* parent = nullptr);
    ~CPanelFrameBase() override;

    CQorImageView* ProcessedView() const noexcept { return views_[0]; }
    CQorImageView* ReferenceView() const noexcept { return views_[1]; }
    QToolButton* Button(int i) const { return buttons_.at(std::size_t(i)); }
    CDlgPanelCtrlBase* Ctrl() const noexcept { return ctrl_; }
    CImageFileListBox* LightList() const noexcept { return lights_; }
    // The file pane's lists with their load queue (null without a pane).
    CFileListGroup* Files() const noexcept { return files_; }
    // The RAW-development file area (null without a pane).
    class CPanelRawDevFile* RawFile() const noexcept {
        return rawFile_;
    }
    QWidget* FilePane() const noexcept { return pane_; }
    bool SideBySide() const noexcept { return sideBySide_; }
    void SetSideBySide(bool on);
    const PanelLayoutResult& Layout() const noexcept { return layout_; }
    void SetFileListHeight(int height);

    // The image both views show (the processed view a copy of the source);
    // false for a null or empty image.
    virtual bool SetInImage(const CZylImage* image, bool showReference, bool showProcessed);
    // The same from a file read as 32-bit float with mosaic data developed
    // to colour; a file that cannot be read empties the source bitmap and
    // gives false.
    virtual bool SetInImage(const std::string& file, bool showReference, bool showProcessed);
    // Whether a file is one of the panels' own working files (a composite
    // result, gone at the end of the run). The history such a file carries is
    // taken as the read image's with the image standing for its result, so
    // that no step of what the panel hands over names the file. Unset: none.
    std::function<bool(const std::string& file)> isWorkingFile;
    // The source image last read from a file, and the two bitmaps.
    const std::shared_ptr<CZylImage>& SourceImage() const noexcept { return srcImage_; }
    const CPanelMemoryDIB* SourceBitmap() const noexcept { return srcDib_.get(); }
    const CPanelMemoryDIB* ProcessedBitmap() const noexcept { return dstDib_.get(); }
    virtual bool Proc(int code, void* first, void* second);
    void RefreshButtons();
    // The modeless processing dialog with its progress bar and cancel
    // button (settings under "<section>\Disposing"); codes 46 to 55 need
    // it and answer 0 before it exists.
    bool CreateDisposingDialog();
    bool HasDisposingDialog() const noexcept { return disposing_ != nullptr; }
    CDlgDisposing* DisposingDialog() const noexcept { return disposing_; }
    // The processing dialog's cancel button.
    virtual void OnDisposingCancel() {}

protected:
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void keyPressEvent(QKeyEvent*) override;

private:
    // Shows a bitmap (none: empties the view) with its caption as text 1.
    bool ShowInView(int index, CBaseDIB* bitmap, const std::string* caption);
    void DoLayout();
    void ReadSettings();
    void WriteSettings();

    std::shared_ptr<CVmManager> manager_;
    std::string section_;
    CDlgPanelCtrlBase* ctrl_;
    std::array<CQorImageView*, 2> views_{};
    std::vector<QToolButton*> buttons_;
    QWidget* pane_ = nullptr;
    CImageFileListBox* lights_ = nullptr;
    CFileListGroup* files_ = nullptr;
    class CPanelRawDevFile* rawFile_ = nullptr;
    CDlgDisposing* disposing_ = nullptr;
    std::shared_ptr<CZylImage> srcImage_;
    std::unique_ptr<CPanelMemoryDIB> srcDib_, dstDib_;
    bool sideBySide_ = false;
    int fileListHeight_ = -1;
    int fileListMinHeight_ = 20;
    bool splitterDrag_ = false;
    PanelLayoutResult layout_;

public:
    struct GuideErrorDraw {
        int bDraw = 0;
        std::uint32_t crArea = 0x00FFFF, crStarBox = 0x408040, crStarCross = 0x00FF00;
    } guideErrorDraw;
};

// The host: a widget laid over the main window's central area that shows at
// most one of the two panels.
class QORPNL_EXPORT CPanelWnd : public QWidget, public IPanelPair {
    Q_OBJECT
public:
    // Follows `area` (the main window's central widget) while it exists.
    explicit CPanelWnd(QWidget* area);
    ~CPanelWnd() override;

    bool Create(const std::shared_ptr<CVmManager>& manager, const std::string& dataFolder);
    // The folder that holds "Guide/": the program's own, else the shared
    // data folder of an installation.
    static QString GuideFolder();
    bool Exists() const noexcept { return raw_ != nullptr && proc_ != nullptr; }
    PanelHostModel& Host() noexcept { return host_; }
    void OnPanelChange(int mode, const void* record) { host_.OnPanelChange(mode, record); }
    int GetVisiblePanel() const { return host_.GetVisiblePanel(); }
    CPanelFrameBase* RawDevFrame() const noexcept { return raw_; }
    CPanelFrameBase* ProcFrame() const noexcept { return proc_; }

    // IPanelPair
    bool IsRawDevVisible() const override;
    bool IsProcVisible() const override;
    void ShowRawDev(bool show) override;
    void ShowProc(bool show) override;
    void AddRawDevFiles(const std::vector<std::string>& files) override;
    void SetRawDevGuide(int flag) override;
    void SetProcGuide(int flag) override;
    void ShowRawDevPanelButton(bool show) override;
    bool IsProcModified() const override;
    SaveState AskSaveProc() override;
    void SetProcImage(const std::string& file, bool showReference, bool showProcessed) override;
    void SetProcImage(const std::shared_ptr<CZylImage>& image, bool showReference, bool showProcessed) override;
    void SetProcWindowImage(const std::shared_ptr<CZylImage>& image) override;

signals:
    // The main window's message 1203: 1 enter panel display, 0 leave it.
    void panelShown(int enter);
    // A control bar's help: command 57670 for the main window.
    void helpRequested();
    // A command link of a guide page, for the command dispatcher.
    void commandRequested(const QString& command);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Follow();

    QWidget* area_;
    std::shared_ptr<CVmManager> manager_;
    CPanelFrameBase* raw_ = nullptr;
    CPanelFrameBase* proc_ = nullptr;
    std::shared_ptr<CZylImage> windowImage_;
    std::shared_ptr<CZylImage> procImage_;
    PanelHostModel host_;
};

}  // namespace lumivex::pnl
