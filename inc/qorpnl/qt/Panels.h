// The Qt face of the panels: the host laid over the main window's central
// area, the frame base with its tool buttons, two linked image views, file
// pane and control bar, the control bar base and the image-file list.
#pragma once

#include <QAbstractListModel>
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
class CQorImageView;
class CVmManager;
class CZylImage;
class QTextBrowser;
class QToolButton;
class QPushButton;

namespace lumivex::pnl {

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
    // Answers of the frame's side-by-side toggle.
    virtual bool OnShowReference() { return true; }
    virtual bool OnHideReference() { return true; }
    // The frame's code 20: the guide limit (first: bool*, second: double*).
    virtual bool Proc20(void* first, void* second);

signals:
    void closeRequested();
    void helpRequested();
    void guideLinkActivated(const QUrl& url);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void Place();
    QString page_;
    QString folder_;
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

    std::function<const ProcessedRecord*(const std::string& path)> processed;
    std::function<GuideLimit()> limit;
};

class QORPNL_EXPORT CImageFileListBox : public QListView {
    Q_OBJECT
public:
    CImageFileListBox(int type, std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ImageFileListModel& Model() noexcept { return model_; }
    ImageFileListItemModel& ItemModel() noexcept { return items_; }
    ImageFileListDelegate& Delegate() noexcept { return delegate_; }
    int AddImageFile(const std::string& path, bool checked);
    // The item's thumbnail from its source's quick view image; a source that
    // cannot be read marks the item failed, and it is not read again.
    bool LoadThumbnail(int index);
    int LineHeight() const;
    // The context menu's entries as a QMenu.
    QMenu* BuildMenu(int clickedItem, bool allListsEmpty, QWidget* parent);
    // The file's last-write time (st_mtim, ns).
    static std::int64_t FileTime(const std::string& path);

    // Reads a file's quick view image (tests give their own).
    std::function<bool(const std::string& path, CZylImage& out)> reader;

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    std::shared_ptr<CVmManager> manager_;
    ImageFileListModel model_;
    ImageFileListItemModel items_;
    ImageFileListDelegate delegate_;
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
    QWidget* FilePane() const noexcept { return pane_; }
    bool SideBySide() const noexcept { return sideBySide_; }
    void SetSideBySide(bool on);
    const PanelLayoutResult& Layout() const noexcept { return layout_; }
    void SetFileListHeight(int height);

    // The image both views show (the processed view a copy of the source);
    // false for a null or empty image.
    virtual bool SetInImage(const CZylImage* image, bool showReference, bool showProcessed);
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
    CDlgDisposing* disposing_ = nullptr;
    std::unique_ptr<CMemoryDIB> srcDib_, dstDib_;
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
    void helpRequested();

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
