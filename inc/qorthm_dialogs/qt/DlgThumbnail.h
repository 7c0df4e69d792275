// The thumbnail file dialog: a folder tree, the recent folders, a file-type
// filter and the folder's files on two pages (slides with thumbnails, rows
// of photo information), sortable by any column, with the photo
// information or a preview of the selected file below the tree. Open
// writes the full paths of the selected files into the caller's list and,
// in by-extension mode, the chosen file type. The open-file front shows it
// once RegisterThumbnailDialog has run.
#pragma once

#include "qorthm_dialogs/Export.h"

#include "qorthm/ThumbDialogLayout.h"
#include "qorthm/ThumbDialogState.h"

#include "qorcst/qt/QorControls.h"
#include "qorcst/qt/QorDialog.h"

#include "qorthm/ThumbSort.h"

#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CPhotoInfo;
class CPhotoInfoLoader;
class CQorThumbListCtrl;
class CQorPhotoInfoListCtrl;
class CQorPreviewListCtrl;
class CQorStcPreview;
class CQorThmTabCtrl;
class CFolderComboBox;
class CVmManager;
class QListWidget;
class QMenu;

namespace lumivex {

class CQorTreeCtrlEx;

class QORTHM_DIALOGS_EXPORT CDlgThumbnail : public CQorDialog {
    Q_OBJECT

public:
    static constexpr unsigned kTemplate = 6000;
    static constexpr int kTimerFolder = 2103;
    static constexpr int kTimerFolderMs = 500;

    CDlgThumbnail(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgThumbnail() override;

    void SetOpenFile(std::vector<std::string>* files) noexcept { files_ = files; }
    void SetSingleSelect(int single) noexcept { singleSelect_ = single; }
    void SetRegKeyPath(const std::string& keyPath, const std::string& valueName);
    void SetByExtension(int flag, int* fileType) noexcept {
        byExtension_ = flag;
        fileType_ = fileType;
    }
    void SetDlgTitle(const std::string& title) { title_ = title; }
    void SetRegKey(const std::string& section) { section_ = section; }

    // What the dialog shows (tests and the program's checks look at it).
    CPhotoInfo& PhotoInfo() noexcept { return *info_; }
    CQorThumbListCtrl* ThumbList() const noexcept { return thumbs_; }
    CQorPhotoInfoListCtrl* InfoList() const noexcept { return rows_; }
    CQorThmTabCtrl* Tab() const noexcept { return tab_; }
    CFolderComboBox* FolderCombo() const noexcept { return folders_; }
    CQorComboBox* TypeCombo() const noexcept { return types_; }
    CQorTreeCtrlEx* Tree() const noexcept { return tree_; }
    const thumb::CThumbDialogLayout& Layout() const noexcept { return layout_; }
    const thumb::RecentFolders& Recent() const noexcept { return recent_; }
    const std::string& CurrentFolder() const noexcept { return folder_; }
    int Page() const noexcept { return page_; }
    int SelectedCount() const noexcept { return selected_; }
    QString CountLabel() const;
    bool FolderTimerActive() const { return folderTimer_.isActive(); }
    QSize MinimumTrack() const noexcept { return minTrack_; }

    // The flow's steps, also driven by tests.
    void StartEnumAndThumbnail(int force);
    void SelectFolder(const std::string& folder);  // as a tree selection by the user
    void OnTimer(int id);
    // Enter in the folder field: the typed folder, when it exists.
    void OpenTypedFolder();
    void OnFolderDropDown();
    void OnFolderSelChange(int index);
    void OnExtensionSelChange(int index);
    void OnSelchangeTab(int page);
    void Sort(int column, int id, int byId);
    // The context menu as ShowPopupMenu opens it.
    QMenu* BuildPopupMenu();
    void OnSortPopupMenu(int id);
    void OnPopupMenuSelectHeader();
    void OnBnClickedBtnCopy();
    // The copy's text, as it goes to the clipboard.
    std::string ClipboardText() const;

    // The message boxes of the dialog; tests replace them.
    std::function<void(const std::string&)> m_message;
    // Whether SHIFT is held as the dialog opens; tests replace it.
    std::function<bool()> m_shiftHeld;

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void UpdateReg(int save);
    void AddPathInFolder(const std::string& folder);
    void ShowRecent();
    void AddExtToExtCombo();
    void SelectChangeTab();
    void SyncSelectedItem(const std::vector<int>& rows, int focusRow);
    void SetImageNumber(int selected);
    int PositioningControl(int width, int height, int allowRepeat);
    void MeasureControls();
    void ShowPopupMenu();
    bool GoToFolder(const std::string& text, bool record);
    void Message(const std::string& text);
    QWidget* VisibleList() const;
    std::vector<int> VisibleSelection() const;

    std::shared_ptr<CVmManager> manager_;
    std::unique_ptr<CPhotoInfo> info_;
    std::unique_ptr<CPhotoInfoLoader> loader_;
    std::string title_;
    std::string section_ = thumb::kDefaultSection;
    std::string treeKeyPath_ = thumb::kDefaultSection;
    std::string treeValue_;
    int byExtension_ = 0;
    int* fileType_ = nullptr;
    std::vector<std::string>* files_ = nullptr;
    int singleSelect_ = 0;
    int english_ = 0;
    std::string folder_;
    std::string readFolder_;
    int readType_ = -2;
    int typeIndex_ = -1;
    int selected_ = 0;
    int page_ = 0;
    int firstPaint_ = 0;
    int programmatic_ = 0;
    thumb::RecentFolders recent_;
    thumb::CThumbDialogLayout layout_;
    QSize minTrack_;
    QRect sizeMoveStart_;

    CQorStatic* folderLabel_ = nullptr;
    CFolderComboBox* folders_ = nullptr;
    CQorStatic* typeLabel_ = nullptr;
    CQorComboBox* types_ = nullptr;
    CQorStatic* treeLabel_ = nullptr;
    CQorTreeCtrlEx* tree_ = nullptr;
    CQorThumbListCtrl* thumbs_ = nullptr;
    CQorPhotoInfoListCtrl* rows_ = nullptr;
    CQorStatic* count_ = nullptr;
    CQorStatic* sizeLabel_ = nullptr;
    CQorSlider* slider_ = nullptr;
    CQorButton* copy_ = nullptr;
    CQorThmTabCtrl* tab_ = nullptr;
    CQorPreviewListCtrl* previewList_ = nullptr;
    CQorStcPreview* preview_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* help_ = nullptr;
    QTimer folderTimer_;
};

// The column chooser: every column but the file name with its shown flag.
class QORTHM_DIALOGS_EXPORT CDlgThumbnailHeader : public CQorDialog {
    Q_OBJECT

public:
    static constexpr unsigned kTemplate = 6001;
    explicit CDlgThumbnailHeader(QWidget* parent = nullptr);
    void SetPhotoInfo(CPhotoInfo* info, int english) noexcept {
        info_ = info;
        english_ = english;
    }
    QListWidget* List() const noexcept { return list_; }

public slots:
    void accept() override;

protected:
    bool OnInitDialog() override;

private:
    CPhotoInfo* info_ = nullptr;
    int english_ = 0;
    QListWidget* list_;
    std::vector<thumb::ChooserRow> rows_;
};

// Makes the dialog the open-file front's thumbnail dialog.
QORTHM_DIALOGS_EXPORT void RegisterThumbnailDialog();

}  // namespace lumivex
