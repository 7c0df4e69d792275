/*
 * A tree view of folders and files whose items live in CFolderTreeModel, the rules;
 * CFolderItemModel shows them to Qt by storing the item's pointer in each index. Children are
 * listed when the view first asks for them through fetchMore. Commands such as Rename or Delete
 * act on the selected item and run their change inside Rebuild, which resets the Qt model around
 * it, then reopens and reselects from what the items and the saved path tell. Results are reported
 * through Warn after the view is consistent again.
 */
#include "qordcm/qt/QorTreeCtrlEx.h"

#include "qordcm/qt/NameDialogs.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/QorStyle.h"
#include "qorreg/Registry.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDrag>
#include <QFile>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QStorageInfo>
#include <QUrl>

namespace lumivex {

namespace {
QString Q(const std::string& utf8) { return QString::fromStdString(utf8); }
}  // namespace

// The items of the rules' tree as a Qt model; an index carries its item.
class CFolderItemModel : public QAbstractItemModel {
public:
    CFolderItemModel(CFolderTreeModel& tree, QObject* parent) : QAbstractItemModel(parent), tree_(tree) {}

    // The cast holds only for indexes made by this model; the invalid index, which stands for the
    // invisible root, gives null.
    static FolderTreeItem* ItemOf(const QModelIndex& i) {
        return i.isValid() ? static_cast<FolderTreeItem*>(i.internalPointer()) : nullptr;
    }
    // The row is asked from the item each time, so an index made before siblings were added or
    // removed can carry a wrong row.
    QModelIndex IndexOf(const FolderTreeItem* item) const {
        if (!item) return {};
        return createIndex(item->Row(), 0, const_cast<FolderTreeItem*>(item));
    }
    // The change must run between the two calls: it may delete items, and the reset makes the view
    // drop the indexes that point at them. Indexes and item pointers taken earlier must not be
    // trusted afterwards.
    void Reset(const std::function<void()>& change) {
        beginResetModel();
        change();
        endResetModel();
    }

    QModelIndex index(int row, int column, const QModelIndex& parent) const override {
        if (column != 0 || row < 0) return {};
        // The invisible root has one row at most, the top item: row 0 gives it, row 1 gives the
        // invalid index.
        if (!parent.isValid()) return row == 0 && tree_.Top() ? createIndex(0, 0, tree_.Top()) : QModelIndex();
        FolderTreeItem* p = ItemOf(parent);
        if (row >= static_cast<int>(p->items.size())) return {};
        return createIndex(row, 0, p->items[static_cast<std::size_t>(row)].get());
    }
    QModelIndex parent(const QModelIndex& child) const override {
        FolderTreeItem* c = ItemOf(child);
        return c && c->parent ? IndexOf(c->parent) : QModelIndex();
    }
    int rowCount(const QModelIndex& parent) const override {
        if (!parent.isValid()) return tree_.Top() ? 1 : 0;
        return static_cast<int>(ItemOf(parent)->items.size());
    }
    int columnCount(const QModelIndex&) const override { return 1; }
    // A folder that is not listed yet has no rows, but its children flag already gives it an
    // expand sign; without this the user could not open it and fetchMore would not be reached.
    bool hasChildren(const QModelIndex& parent) const override {
        if (!parent.isValid()) return tree_.Top() != nullptr;
        const FolderTreeItem* p = ItemOf(parent);
        return p->children || !p->items.empty();
    }
    bool canFetchMore(const QModelIndex& parent) const override {
        const FolderTreeItem* p = ItemOf(parent);
        return p && p->children && !p->expandedOnce;
    }
    void fetchMore(const QModelIndex& parent) override {
        FolderTreeItem* p = ItemOf(parent);
        if (!p || p->expandedOnce) return;
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        // The children are read before any rows are announced, because Qt wants the exact row
        // range up front and wants the items added between the begin and end calls.
        auto kids = tree_.Enumerate(p);
        if (kids.empty()) {
            tree_.Adopt(p, std::move(kids));  // loses its expand sign
            emit dataChanged(parent, parent);
        } else {
            // The last row is inclusive, so three children are announced as rows 0 to 2. Starting
            // at 0 relies on the folder having no listed items yet.
            beginInsertRows(parent, 0, static_cast<int>(kids.size()) - 1);
            tree_.Adopt(p, std::move(kids));
            endInsertRows();
        }
        QGuiApplication::restoreOverrideCursor();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        const FolderTreeItem* item = ItemOf(index);
        if (!item) return {};
        if (role == Qt::DisplayRole || role == Qt::ToolTipRole)
            return role == Qt::DisplayRole ? Q(item->text) : Q(item->path);
        if (role == Qt::DecorationRole) {
            // An item without a path has no file to take an icon from, so it gets the desktop's.
            if (item->path.empty()) return icons_.icon(QFileIconProvider::Desktop);
            return icons_.icon(QFileInfo(Q(item->path)));
        }
        return {};
    }
    Qt::ItemFlags flags(const QModelIndex& index) const override {
        const FolderTreeItem* item = ItemOf(index);
        if (!item) return Qt::NoItemFlags;
        Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
        // The same test as in DragData, so a drag starts just from items that can deliver a file.
        if (CFolderTreeModel::IsReadableImage(item->path)) f |= Qt::ItemIsDragEnabled;
        return f;
    }

private:
    CFolderTreeModel& tree_;
    QFileIconProvider icons_;
};

CQorTreeCtrlEx::CQorTreeCtrlEx(QWidget* parent) : QTreeView(parent), tree_(std::make_unique<CFolderTreeModel>()) {
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    // SelectedItem takes the first selected index, which is enough only while one item at most can
    // be selected.
    setSelectionMode(QAbstractItemView::SingleSelection);
    setExpandsOnDoubleClick(true);
    // The one column is as wide as its widest shown name, and a pane
    // narrower than that scrolls sideways: a deep folder indented past the
    // pane's width keeps its name in reach instead of an icon and nothing.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    ApplyScheme();
}

CQorTreeCtrlEx::~CQorTreeCtrlEx() = default;

void CQorTreeCtrlEx::ApplyScheme() {
    // Zero selects the dark colours below, and it is also the value that stays if the read leaves
    // the variable untouched.
    int scheme = 0;
    CRegistry::Read("General", "ColorScheme", 0, &scheme, CRegistry::TYPE_INT);
    // The scheme's style and scroll bars first, then the tree's own colours.
    lumivex::ApplyScheme(this, scheme);
    (void)SkinWndScroll(this, MakeScrollSkin(17));
    // The light schemes start from the application's palette, so dark colours set by an earlier
    // call do not linger.
    QPalette p = scheme == 0 ? palette() : QApplication::palette();
    if (scheme == 0) {
        // The dark scheme's own colours; the selection keeps the system's.
        p.setColor(QPalette::Base, QColor(0x28, 0x28, 0x28));
        p.setColor(QPalette::Window, QColor(0x28, 0x28, 0x28));
        p.setColor(QPalette::Text, QColor(0xC4, 0xC4, 0xC4));
        p.setColor(QPalette::WindowText, QColor(0xC4, 0xC4, 0xC4));
    }
    setPalette(p);
}

void CQorTreeCtrlEx::SetVolumes(std::vector<std::string> volumes) { tree_->SetVolumes(std::move(volumes)); }

void CQorTreeCtrlEx::Init(const std::string& extension) {
    // The folders-only flag is read here, so the owner sets it before.
    auto tree = std::make_unique<CFolderTreeModel>(m_bFoldersOnly != 0);
    std::vector<std::string> volumes;
    // Mounted disks become the volumes: one on /dev/sdb1 is taken, a tmpfs is passed over, and so
    // is the root file system itself.
    for (const QStorageInfo& s : QStorageInfo::mountedVolumes()) {
        // Pseudo file systems have no device node behind them.
        if (!s.isValid() || !s.isReady() || !s.device().startsWith("/dev/") || s.rootPath() == "/") continue;
        volumes.push_back(s.rootPath().toStdString());
    }
    tree->SetVolumes(std::move(volumes));
    tree->SetTrash([](const std::string& path) { return QFile::moveToTrash(Q(path)); });
    if (model_) {
        model_->Reset([&] { tree_ = std::move(tree); });
    } else {
        tree_ = std::move(tree);
        model_ = new CFolderItemModel(*tree_, this);
        setModel(model_);
        // Expansion is noted in the items because a model reset wipes the view's own record;
        // Rebuild reads the flag back.
        connect(this, &QTreeView::expanded, this, [this](const QModelIndex& i) {
            if (FolderTreeItem* item = CFolderItemModel::ItemOf(i)) item->expanded = true;
        });
        connect(this, &QTreeView::collapsed, this,
                [this](const QModelIndex& i) { tree_->Collapse(CFolderItemModel::ItemOf(i)); });
    }
    // The extension is kept with its dot: "png" becomes ".png", while ".png" and the empty string
    // stay as they are.
    extension_ = extension.empty() || extension[0] == '.' ? extension : "." + extension;
}

// Wraps a change to the items so that the view survives it. The selection is remembered as a path,
// since the change may delete the selected item itself.
void CQorTreeCtrlEx::Rebuild(const std::function<void()>& change) {
    if (!model_) Init();
    const std::string selected = SelectedItemPath();
    // Kept apart from the path because an item may have an empty path: empty with a selection
    // brings back the top item, empty without one selects nothing.
    const bool hadSelection = SelectedItem() != nullptr;
    model_->Reset(change);
    // The view forgot its expansion; the rules' items remember it.
    std::vector<FolderTreeItem*> stack;
    if (tree_->Top()) stack.push_back(tree_->Top());
    while (!stack.empty()) {
        FolderTreeItem* it = stack.back();
        stack.pop_back();
        // A parent is opened before its children are looked at, and the children of a closed
        // folder are skipped, so an open folder inside a closed one is not reopened here.
        if (it->expanded) {
            setExpanded(IndexOf(it), true);
            for (auto& c : it->items) stack.push_back(c.get());
        }
    }
    // If the item is gone and Find gives null, Select clears the selection.
    if (hadSelection) Select(selected.empty() ? tree_->Top() : tree_->Find(selected));
}

QModelIndex CQorTreeCtrlEx::IndexOf(const FolderTreeItem* item) const {
    return model_ ? model_->IndexOf(item) : QModelIndex();
}

FolderTreeItem* CQorTreeCtrlEx::SelectedItem() const {
    // A view has no selection model until Init has set a model on it.
    if (!selectionModel()) return nullptr;
    const QModelIndexList rows = selectionModel()->selectedIndexes();
    return rows.isEmpty() ? nullptr : CFolderItemModel::ItemOf(rows.first());
}

void CQorTreeCtrlEx::Select(const FolderTreeItem* item) {
    if (!item) {
        clearSelection();
        return;
    }
    const QModelIndex i = IndexOf(item);
    // The current index moves along with the selection because startDrag reads the current index,
    // not the selection. scrollTo also opens closed parents on the way.
    setCurrentIndex(i);
    selectionModel()->select(i, QItemSelectionModel::ClearAndSelect);
    scrollTo(i);
}

void CQorTreeCtrlEx::SetRoot(const std::string& path) {
    Rebuild([&] { (void)tree_->SetRoot(path); });
    // Both notices are deferred: the message is posted and the signal queued, so receivers run
    // after this call has returned to the event loop. They go out whatever the rules answered for
    // the path.
    if (main_ != msg::WindowHandle()) (void)msg::post_message(main_, WM_FOLDER_TREE_ROOT_SET, 0, 0);
    QMetaObject::invokeMethod(this, &CQorTreeCtrlEx::rootSet, Qt::QueuedConnection);
}

// Opens the top item only, not the levels below; the result is 1 even when the tree is empty.
int CQorTreeCtrlEx::ShowLeaf() {
    if (tree_->Top()) expand(IndexOf(tree_->Top()));
    return 1;
}

int CQorTreeCtrlEx::Update(const std::string& path) {
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    int result = 0;
    Rebuild([&] { result = tree_->Update(path); });
    QGuiApplication::restoreOverrideCursor();
    return result;
}

void CQorTreeCtrlEx::SetDirectory(const std::string& path) {
    Rebuild([&] {
        // Cleared first, so directory_ names a folder only when the rules accepted it; an empty or
        // refused path leaves an empty tree.
        directory_.clear();
        if (path.empty() || !tree_->SetRoot(path)) {
            tree_->Clear();
            return;
        }
        directory_ = path;
        tree_->Expand(tree_->Top());
    });
}

// Empty is returned both for an invalid index and for an item without a path, so a caller cannot
// tell the two apart.
std::string CQorTreeCtrlEx::GetFullPathNameW(const QModelIndex& index) const {
    const FolderTreeItem* item = CFolderItemModel::ItemOf(index);
    return item ? item->path : std::string();
}

std::string CQorTreeCtrlEx::SelectedItemPath() const {
    const FolderTreeItem* item = SelectedItem();
    return item ? item->path : std::string();
}

void CQorTreeCtrlEx::PathSelectedItem(const std::string& path) {
    FolderTreeItem* found = nullptr;
    Rebuild([&] {
        FolderTreeItem* at = tree_->Reveal(path);
        // Reveal may return some other item than the one asked for; only an exact match counts,
        // and otherwise the selection that Rebuild restores remains.
        if (at && at->path == path) {
            found = at;
            // The revealed item's own children stay unlisted until it opens.
            at->expanded = false;
        }
    });
    // This has to follow Rebuild, which puts the old selection back as its last step.
    if (found) Select(found);
}

void CQorTreeCtrlEx::SaveSelectedItem(const std::string& section, const std::string& value) {
    (void)CFolderTreeModel::SaveSelected(section, value, SelectedItemPath());
}

void CQorTreeCtrlEx::LoadSelectedItem(const std::string& section, const std::string& value) {
    const std::string path = CFolderTreeModel::LoadSelected(section, value);
    // Only an existing folder is restored, so a stored path that now names a file ends in the
    // fallback below.
    if (!path.empty() && QFileInfo(Q(path)).isDir()) {
        PathSelectedItem(path);
        // PathSelectedItem reports no failure, so the selection is compared with the wanted path
        // to see whether it worked.
        if (SelectedItemPath() == path) return;
    }
    // Nothing stored, or a folder that is gone: the folders-only tree of a
    // folder dialog starts at its top item, the other keeps no selection.
    if (m_bFoldersOnly) Select(tree_->Top());
}

void CQorTreeCtrlEx::RegDeleteSelectedItem(const std::string& section, const std::string& value) {
    CFolderTreeModel::DeleteSelected(section, value);
}

void CQorTreeCtrlEx::Warn(int result) {
    // kNothing is as silent as success; other results show their text.
    if (result == CFolderTreeModel::kOk || result == CFolderTreeModel::kNothing) return;
    (void)showMessage(this, CFolderTreeModel::MessageText(result), MB_OK | MB_ICONWARNING);
}

void CQorTreeCtrlEx::Open() {
    const FolderTreeItem* item = SelectedItem();
    if (!item || !CFolderTreeModel::IsReadableImage(item->path)) return;
    // A copy, because the receiver may rebuild the tree while it handles the message and so delete
    // the item. The pointer sent is good only until the call returns.
    const std::string path = item->path;
    if (msg::is_target(main_))
        (void)msg::send_message(main_, WM_FOLDER_TREE_OPEN_FILE, reinterpret_cast<msg::WPARAM>(path.c_str()), 0);
    emit openFile(Q(path));
}

void CQorTreeCtrlEx::Duplicate() {
    FolderTreeItem* item = SelectedItem();
    if (!item || item->folder) return;
    CDlgEditFileName dialog("ファイルの複製", false, this);
    dialog.m_strName = "コピー ～ " + item->text;
    if (dialog.exec() != CQorDialog::IDOK) return;
    FolderTreeItem* added = nullptr;
    int result = 0;
    Rebuild([&] { result = tree_->Duplicate(item, dialog.m_strName, &added); });
    Warn(result);
    // Rebuild has put the selection back on the source file; the copy takes it over when there is
    // one.
    if (added) {
        setFocus();
        Select(added);
    }
}

void CQorTreeCtrlEx::Rename() {
    FolderTreeItem* item = SelectedItem();
    if (!item || item->path.empty()) return;
    CDlgEditFileName dialog("名前の変更", item->folder, this);
    dialog.m_strName = item->text;
    if (dialog.exec() != CQorDialog::IDOK) return;
    int result = 0;
    Rebuild([&] { result = tree_->Rename(item, dialog.m_strName); });
    Warn(result);
    // Rebuild searched for the old path, which the rename has changed, so the item is selected
    // again by pointer. This relies on the rules keeping the same item object.
    if (result == CFolderTreeModel::kOk) {
        setFocus();
        Select(item);
    }
}

void CQorTreeCtrlEx::Delete() {
    FolderTreeItem* item = SelectedItem();
    // The top item is refused even when it has a path, so the shown root cannot be moved to the
    // trash from here.
    if (!item || item->path.empty() || item == tree_->Top()) return;
    const std::string question = "「" + item->text + "」をごみ箱へ移動しますか？";
    if (showMessage(this, question, MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    int result = 0;
    Rebuild([&] { result = tree_->Delete(item); });
    Warn(result);
}

void CQorTreeCtrlEx::NewFolder() {
    CDlgEditFileName dialog("フォルダの新規作成", true, this);
    if (dialog.exec() != CQorDialog::IDOK) return;
    FolderTreeItem* parent = SelectedItem();
    // The new folder goes into the selected folder, or beside a selected file: with /a/b.png
    // selected it is made in /a. Without a selection it goes under the top item.
    if (parent && !parent->folder) parent = parent->parent;
    if (!parent) parent = tree_->Top();
    int result = 0;
    Rebuild([&] { result = tree_->NewFolder(parent, dialog.m_strName); });
    Warn(result);
}

void CQorTreeCtrlEx::MoveTo(const std::string& folder) {
    FolderTreeItem* item = SelectedItem();
    int result = 0;
    Rebuild([&] { result = tree_->MoveTo(item, folder); });
    Warn(result);
}

void CQorTreeCtrlEx::RunCommand(int id) {
    using M = FolderTreeMenu;
    switch (id) {
        case M::kExpand:
            if (FolderTreeItem* item = SelectedItem()) setExpanded(IndexOf(item), !isExpanded(IndexOf(item)));
            break;
        case M::kOpen: Open(); break;
        case M::kDuplicate: Duplicate(); break;
        case M::kRename: Rename(); break;
        case M::kDelete: Delete(); break;
        case M::kNewFolder: NewFolder(); break;
        case M::kRefresh:
            // Refreshes from the top item down, whichever item is selected.
            if (tree_->Top()) (void)Update(tree_->Top()->path);
            break;
        default: break;
    }
}

QMenu* CQorTreeCtrlEx::ContextMenu() {
    if (!menu_) menu_ = new QMenu(this);
    // The one menu is reused; clearing it deletes the actions it owns and their connections, so a
    // command does not run twice after the menu is built again.
    menu_->clear();
    // The state is taken from the selection at this moment, so contextMenuEvent settles the
    // selection before it calls here.
    const FolderTreeMenu state = tree_->MenuFor(SelectedItem());
    for (const auto& [id, text] : FolderTreeMenu::Items(state.collapseText)) {
        if (id == 0) {
            menu_->addSeparator();
            continue;
        }
        QAction* a = menu_->addAction(Q(text));
        a->setData(id);
        a->setEnabled(state.IsEnabled(id));
        if (id == state.defaultId) menu_->setDefaultAction(a);
        connect(a, &QAction::triggered, this, [this, id] { RunCommand(id); });
    }
    return menu_;
}

void CQorTreeCtrlEx::contextMenuEvent(QContextMenuEvent* e) {
    if (m_bFoldersOnly) return;
    QPoint at = e->globalPos();
    if (e->reason() == QContextMenuEvent::Keyboard) {
        // The menu key acts on the selected item and opens the menu at it.
        if (const FolderTreeItem* item = SelectedItem())
            at = viewport()->mapToGlobal(visualRect(IndexOf(item)).center());
    } else {
        // A click acts on the item under the pointer; on empty space the selection is cleared, so
        // the menu is built for no item instead of one elsewhere.
        const QModelIndex under = indexAt(viewport()->mapFromGlobal(e->globalPos()));
        if (under.isValid())
            Select(CFolderItemModel::ItemOf(under));
        else
            clearSelection();
    }
    ContextMenu()->exec(at);
}

void CQorTreeCtrlEx::keyPressEvent(QKeyEvent* e) {
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        Open();
        e->accept();  // not the default button of a dialog holding the tree
        return;
    }
    QTreeView::keyPressEvent(e);
}

void CQorTreeCtrlEx::mouseDoubleClickEvent(QMouseEvent* e) {
    const QModelIndex at = indexAt(e->position().toPoint());
    const FolderTreeItem* item = CFolderItemModel::ItemOf(at);
    // Files are opened; folders go on to the base class, which expands or collapses them. Open
    // works on the selection, so the file is selected first.
    if (item && !item->folder) {
        Select(item);
        Open();
        e->accept();
        return;
    }
    QTreeView::mouseDoubleClickEvent(e);
}

// The caller owns the result; startDrag passes it on to the QDrag. Null means the item cannot be
// dragged.
QMimeData* CQorTreeCtrlEx::DragData(const FolderTreeItem* item) {
    if (!item || !CFolderTreeModel::IsReadableImage(item->path)) return nullptr;
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(Q(item->path))});
    return data;
}

void CQorTreeCtrlEx::startDrag(Qt::DropActions /*actions*/) {
    FolderTreeItem* item = CFolderItemModel::ItemOf(currentIndex());
    QMimeData* data = DragData(item);
    if (!data) return;
    Select(item);
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    // Copy is the one action offered, whatever the view allows, so a drop target is not offered a
    // move of the file.
    drag->exec(Qt::CopyAction);
}

}  // namespace lumivex
