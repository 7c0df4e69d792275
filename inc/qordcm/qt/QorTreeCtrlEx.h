// CQorTreeCtrlEx, the folder tree: a tree view over the rules of
// FolderTree.h in the program's colour scheme, with the context menu of
// open, duplicate, rename, delete, new folder and refresh, the drag of an
// image out as a file URL, and the stored selection.
//
// The owner sets m_bFoldersOnly before Init, then calls SetRoot (the empty
// path is the desktop) and LoadSelectedItem. Every SetRoot posts
// WM_FOLDER_TREE_ROOT_SET to the main window and emits rootSet; opening a
// readable image sends WM_FOLDER_TREE_OPEN_FILE with the path (a UTF-8
// text valid during the call) and emits openFile. Enter opens the selected
// image and is consumed, so a dialog holding the tree keeps its default
// button for other keys.
#pragma once

#include "qordcm/Export.h"
#include "qordcm/FolderTree.h"

#include "qorcim/WindowMessage.h"

#include <QTreeView>

#include <memory>
#include <string>

class QMenu;

namespace lumivex {

inline constexpr std::uint32_t WM_FOLDER_TREE_ROOT_SET = msg::WM_USER + 22;   // 1046
inline constexpr std::uint32_t WM_FOLDER_TREE_OPEN_FILE = msg::WM_USER + 24;  // 1048

class CFolderItemModel;

class QORDCM_EXPORT CQorTreeCtrlEx : public QTreeView {
    Q_OBJECT
public:
    explicit CQorTreeCtrlEx(QWidget* parent = nullptr);
    ~CQorTreeCtrlEx() override;

    int m_bFoldersOnly = 0;

    // The main window's message target (none: only the signals).
    void SetMainWindow(msg::WindowHandle window) noexcept { main_ = window; }
    // Mounted volumes for the desktop root; by default QStorageInfo's real
    // file systems.
    void SetVolumes(std::vector<std::string> volumes);

    void Init(const std::string& extension = std::string());
    void SetRoot(const std::string& path);
    int ShowLeaf();
    int Update(const std::string& path);
    void SetDirectory(const std::string& path);

    std::string GetFullPathNameW(const QModelIndex& index) const;
    std::string SelectedItemPath() const;
    void PathSelectedItem(const std::string& path);
    void SaveSelectedItem(const std::string& section = {}, const std::string& value = {});
    void LoadSelectedItem(const std::string& section = {}, const std::string& value = {});
    void RegDeleteSelectedItem(const std::string& section = {}, const std::string& value = {});

    void NewFolder();
    void Rename();
    void Delete();
    void MoveTo(const std::string& folder);
    void RunCommand(int id);

    CFolderTreeModel& Model() noexcept { return *tree_; }
    FolderTreeItem* SelectedItem() const;
    QModelIndex IndexOf(const FolderTreeItem* item) const;
    // The context menu as it would open for the selected item.
    QMenu* ContextMenu();
    // The drag payload of an item: a URL list of a readable image, else none.
    static QMimeData* DragData(const FolderTreeItem* item);
    std::string ExtensionText() const { return extension_; }

signals:
    void rootSet();
    void openFile(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;
    void contextMenuEvent(QContextMenuEvent* e) override;
    void startDrag(Qt::DropActions actions) override;

private:
    void Open();
    void Duplicate();
    void Warn(int result);
    void Rebuild(const std::function<void()>& change);
    void Select(const FolderTreeItem* item);
    void ApplyScheme();

    std::unique_ptr<CFolderTreeModel> tree_;
    CFolderItemModel* model_ = nullptr;
    QMenu* menu_ = nullptr;
    std::string extension_;
    std::string directory_;
    msg::WindowHandle main_;
};

}  // namespace lumivex
