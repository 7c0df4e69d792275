#include "lumivex/qt/MainFrame.h"
#include "lumivex/qt/FrameRibbon.h"
#include "lumivex/qt/OwnerMenuStyle.h"

#include "lumivex/ContextMenus.h"

#include "qorcst/MessageBoxModel.h"
#include "qordcm/qt/QorTreeCtrlEx.h"
#include "qordcm/qt/ResizableDlgBar.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/qt/SettingsHooks.h"
#include "qorcst/Services.h"
#include "qorcst/Theme.h"
#include "qorimg/ImageSnapshotRegistry.h"
#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QColorDialog>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QStyle>
#include <QPointer>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <set>
#include <system_error>

namespace lumivex {

namespace fs = std::filesystem;

namespace {

constexpr const char* kGeneral = "General";
constexpr const char* kColor = "Color";
constexpr const char* kBarStateSection = "ControlBar";
constexpr const char* kBarStateValue = "State";
constexpr int kNewDocumentCommand = 57600;
constexpr int kStatusBarCommand = 59393;
constexpr int kFolderTreeCommand = 23020;
constexpr int kSideBarCommand = 23049;
constexpr int kExitCommand = 57665;
constexpr qint64 kMaxExchangeLine = 64 * 1024;

// With LUMIVEX_COMMAND_REPORT naming a file, each command that runs through
// its action (a menu row, a bar button, a shortcut) appends its id there on
// a line of its own before its handler runs: the program checks read which
// command a key reached.
void ReportCommand(int id) {
    static const QString path = qEnvironmentVariable("LUMIVEX_COMMAND_REPORT");
    if (path.isEmpty()) return;
    QFile file(path);
    if (file.open(QIODevice::Append | QIODevice::Text)) file.write(QByteArray::number(id) + '\n');
}

struct MarkerDefault {
    const char* name;
    Colour colour;
};
constexpr MarkerDefault kMarkers[] = {{"Position", 0x00FF80},
                                      {"PSF", 0x00FF00},
                                      {"Bkg", 0x0080FF},
                                      {"Star", 0x00FF00},
                                      {"Sky", 0x0080FF}};

CMainFrame::ShiftKeyProbe& ShiftProbe() {
    static CMainFrame::ShiftKeyProbe probe;
    return probe;
}

CMainFrame::FolderChooser& Chooser() {
    static CMainFrame::FolderChooser chooser;
    return chooser;
}

bool ShiftHeld() {
    if (ShiftProbe()) return ShiftProbe()();
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

QString Hex(Colour c) { return ToQColor(c).name(); }

std::tm LocalNow() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return local;
}

}  // namespace

void CMainFrame::SetShiftKeyProbe(ShiftKeyProbe probe) { ShiftProbe() = std::move(probe); }
void CMainFrame::SetFolderChooser(FolderChooser chooser) { Chooser() = std::move(chooser); }

CMainFrame::CMainFrame(QWidget* parent)
    : QMainWindow(parent),
      scheme_(theme::ReadColorScheme()),
      programFolder_(ProgramFolder()),
      userDataFolder_(MakeUserDataFolder(programFolder_)),
      mdiBackground_(theme::IsDark(scheme_) ? kMdiBackgroundDark : kMdiBackgroundLight) {
    setObjectName("CMainFrame");
    setWindowIcon(ProgramIcon());
    idleTimer_ = new QTimer(this);
    idleTimer_->setSingleShot(true);
    idleTimer_->setInterval(0);
    connect(idleTimer_, &QTimer::timeout, this, [this] {
        if (OnIdle(idleCount_++)) idleTimer_->start();
    });
}

CMainFrame::~CMainFrame() {
    if (created_) WriteAtDestruction();
    // QWidget's destructor closes the window after this one has run, and the
    // MDI area then reports the hidden children's activation; the views and
    // the ribbon that follow it would reach this frame when only its QWidget
    // part is left.
    if (mdiArea_) QObject::disconnect(mdiArea_, &QMdiArea::subWindowActivated, nullptr, nullptr);
}

// --- Creation ---

bool CMainFrame::Create() {
    if (created_) return true;
    BuildActions();
    BuildMenuBar();
    mdiArea_ = new QMdiArea(this);
    mdiArea_->setObjectName("MDIClient");
    // The windows are ordered by their last activation, as a multiple-
    // document window orders them front to back: closing the active one
    // activates the one used before it (not the next in creation order,
    // which may be another image altogether), and tiling puts the active
    // one first.
    mdiArea_->setActivationOrder(QMdiArea::ActivationHistoryOrder);
    mdiArea_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdiArea_->viewport()->setMouseTracking(true);
    mdiArea_->viewport()->installEventFilter(this);
    setCentralWidget(mdiArea_);

    const std::string userData = userDataFolder_.string();
    CRegistry::Read(kGeneral, "LumivexCount", 0, &lumivexCount_, CRegistry::TYPE_INT);
    std::string base;
    CRegistry::Read(kGeneral, "CompositBaseDir", userData, base);
    env_.SetCompositBaseDir(base);
    CRegistry::Read(kColor, "Foreground", Colour{0xFFFFFF}, &drawColour_);
    CRegistry::Read(kColor, "Background", Colour{0x000000}, &backColour_);
    for (const MarkerDefault& m : kMarkers) {
        Colour c = m.colour;
        CRegistry::Read(kColor, m.name, m.colour, &c);
        markers_[m.name] = c;
    }

    // The planetarium's data paths stay as the settings hold them: its
    // installation cannot be looked up here.
    if (!MakeCompositFolder()) return false;
    env_.PrepareUsing();

    statusBar_ = new CQorStatusBar(this);
    setStatusBar(statusBar_);
    statusBar_->SetProgressRange();
    actions_[kStatusBarCommand]->setChecked(true);
    CreateToolBars();
    CreateDialogBars();
    ribbon_ = std::make_unique<CFrameRibbon>(*this, nullptr);
    if (!ribbon_->Create()) return false;

    sideBar_ = new CSideBar(this);
    addDockWidget(Qt::RightDockWidgetArea, sideBar_);
    sideBar_->FillPages();
    connect(sideBar_->toggleViewAction(), &QAction::toggled, actions_[kSideBarCommand], &QAction::setChecked);
    actions_[kSideBarCommand]->setChecked(!sideBar_->isHidden());
    // CTRL+N on the guide page makes a new image: the new-document
    // command's shortcut covers the whole window, the page included.
    resizeDocks({sideBar_}, {sideBar_->StoredWidth(width())}, Qt::Horizontal);

    SetDrawColor(drawColour_);
    SetBackColor(backColour_);
    if (lumivexCount_ != 0 && !ShiftHeld()) (void)LoadBarState();  // an unreadable state keeps the first layout
    if (theme::IsDark(scheme_)) ApplyDarkAdjustments();
    (void)StartEndpoint();  // without a runtime folder the program runs without its endpoint
    created_ = true;
    return true;
}

QAction* CMainFrame::AddCommandAction(int id, const std::string& text, const std::string& shortcut) {
    if (const auto it = actions_.find(id); it != actions_.end()) return it->second;
    auto* a = new QAction(QString::fromStdString(text), this);
    a->setData(id);
    if (!shortcut.empty()) a->setShortcut(QKeySequence(QString::fromStdString(shortcut)));
    a->setEnabled(false);
    connect(a, &QAction::triggered, this, [this, id] {
        ReportCommand(id);
        if (auto it = handlers_.find(id); it != handlers_.end() && it->second) it->second();
    });
    actions_[id] = a;
    return a;
}

void CMainFrame::BuildActions() {
    auto add = [this](int id, const std::string& text, const std::string& shortcut) {
        (void)AddCommandAction(id, text, shortcut);  // the first entry of an id makes its action
    };
    std::function<void(const std::vector<MenuEntry>&)> walk = [&](const std::vector<MenuEntry>& items) {
        for (const MenuEntry& e : items) {
            if (e.kind == MenuEntry::Kind::Command) add(e.id, e.text, e.shortcut);
            if (e.kind == MenuEntry::Kind::Popup) walk(e.items);
        }
    };
    walk(MainMenuTable());
    // The menu table holds the first recent file, as the list's place; the
    // others join it when the list fills.
    for (int id = kFirstRecentFileCommand + 1; id < kFirstRecentFileCommand + kRecentFileCommands; ++id)
        add(id, std::string(), {});
    // The tools' context menus hold commands of their own (the pen's, for
    // one), which need actions to be routed and enabled like the others.
    for (int mode = 0; mode < 20; ++mode) walk(ContextMenuEntries(ContextMenuResource(mode)));
    // Buttons without a menu entry carry their short name.
    for (const ToolBarDef& bar : ToolBarTable())
        for (const ToolButtonDef& b : bar.buttons)
            if (b.id != 0) add(b.id, b.shortName, {});
    // Each command's image is its first bar's, as the menus show it.
    for (const ToolBarDef& bar : ToolBarTable()) {
        const QImage normal = MakeToolBarStrip(bar, false);
        const QImage hot = MakeToolBarStrip(bar, true);
        const QSize size = ToolBarIconSize(this);
        int cell = 0;
        for (const ToolButtonDef& b : bar.buttons) {
            if (b.id == 0) continue;
            QAction* a = actions_[b.id];
            if (a->icon().isNull()) {
                QIcon icon;
                icon.addPixmap(QPixmap::fromImage(ToolBarCell(normal, cell, size)), QIcon::Normal);
                icon.addPixmap(QPixmap::fromImage(ToolBarCell(hot, cell, size)), QIcon::Active);
                a->setIcon(icon);
            }
            if (a->toolTip() == a->text() && b.shortName[0]) a->setToolTip(QString::fromUtf8(b.shortName));
            ++cell;
        }
    }

    // The frame's own commands of these bars.
    SetCommandHandler(kFolderTreeCommand, [this] { ToggleFolderBar(); });
    SetCommandHandler(kSideBarCommand, [this] { ToggleSideBar(); });
    SetCommandHandler(kStatusBarCommand, [this] {
        statusBar_->setVisible(statusBar_->isHidden());
        actions_[kStatusBarCommand]->setChecked(!statusBar_->isHidden());
    });
    SetCommandHandler(kExitCommand, [this] { close(); });
    SetCommandHandler(kDrawColorCommand, [this] { OnDrawColor(); });
    SetCommandHandler(kBackColorCommand, [this] { OnBackColor(); });
    SetCommandHandler(57650, [this] { CascadeChildren(); });
    SetCommandHandler(57651, [this] { TileChildren(false); });
    SetCommandHandler(57652, [this] { TileChildren(true); });
    SetCommandHandler(57649, [this] { ArrangeMinimizedChildren(); });
    for (std::size_t i = 0; i < ToolBarTable().size(); ++i) {
        SetCommandHandler(ToolBarTable()[i].toggleCommand, [this, i] {
            QWidget* bar = i == kEditBarIndex ? static_cast<QWidget*>(editBar_) : toolBars_[i];
            bar->setVisible(bar->isHidden());
            // The command states (check marks, enabling) follow at once.
            (void)OnIdle(0);  // whether more idle work is wanted: the timer asks again
        });
        actions_[ToolBarTable()[i].toggleCommand]->setCheckable(true);
    }
    SetCommandHandler(kWorkFlowBarCommand, [this] {
        if (!workFlowBar_) return;
        workFlowBar_->setVisible(workFlowBar_->isHidden());
        actions_[kWorkFlowBarCommand]->setChecked(!workFlowBar_->isHidden());
        (void)OnIdle(0);  // as the tool bars' toggles
    });
    actions_[kWorkFlowBarCommand]->setCheckable(true);
    for (int id : {kFolderTreeCommand, kSideBarCommand, kStatusBarCommand}) actions_[id]->setCheckable(true);
}

void CMainFrame::SetCommandHandler(int id, std::function<void()> handler) {
    handlers_[id] = std::move(handler);
    QAction* a = CommandAction(id);
    // A command reached by name alone still needs the action that carries
    // its enabling and routes its trigger.
    if (!a && handlers_[id]) a = AddCommandAction(id, {}, {});
    if (a) a->setEnabled(static_cast<bool>(handlers_[id]));
}

QAction* CMainFrame::CommandAction(int id) const {
    const auto it = actions_.find(id);
    return it == actions_.end() ? nullptr : it->second;
}

QMenu* CMainFrame::MenuPopup(const QString& text) const {
    const auto it = popups_.find(text);
    return it == popups_.end() ? nullptr : it->second;
}

void CMainFrame::FillMenu(QMenu* menu, const std::vector<MenuEntry>& items) {
    for (const MenuEntry& e : items) {
        switch (e.kind) {
            case MenuEntry::Kind::Separator: menu->addSeparator(); break;
            case MenuEntry::Kind::Command: menu->addAction(actions_[e.id]); break;
            case MenuEntry::Kind::Popup: {
                QMenu* sub = menu->addMenu(QString::fromStdString(e.text));
                popups_[sub->title()] = sub;
                FillMenu(sub, e.items);
                break;
            }
        }
    }
}

void CMainFrame::BuildMenuBar() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MenuBar");
    for (const MenuEntry& popup : MainMenuTable()) {
        QMenu* menu = bar->addMenu(QString::fromStdString(popup.text));
        popups_[menu->title()] = menu;
        FillMenu(menu, popup.items);
    }
    UseOwnerMenuItems(bar);
    windowMenu_ = MenuPopup(QString::fromUtf8("ウィンドウ(&W)"));
    windowListMark_ = windowMenu_->addSeparator();
    connect(windowMenu_, &QMenu::aboutToShow, this, &CMainFrame::FillWindowMenu);
    connect(windowMenu_, &QMenu::triggered, this, [this](QAction* a) {
        const int id = a->data().toInt();
        const auto windows = mdiArea_->subWindowList();
        if (id == kMoreWindowsId) {
            QStringList titles;
            for (QMdiSubWindow* w : windows) titles << w->windowTitle();
            bool ok = false;
            const QString chosen =
                QInputDialog::getItem(this, QString::fromUtf8("ウィンドウ"), QString(), titles, 0, false, &ok);
            if (ok && titles.indexOf(chosen) >= 0) mdiArea_->setActiveSubWindow(windows[titles.indexOf(chosen)]);
        } else if (id >= kFirstMdiChildId && id < kMoreWindowsId && id - kFirstMdiChildId < windows.size()) {
            mdiArea_->setActiveSubWindow(windows[id - kFirstMdiChildId]);
        }
    });
}

void CMainFrame::FillWindowMenu() {
    if (!windowMenu_) return;
    // The list follows the mark: everything after it is rebuilt.
    const QList<QAction*> all = windowMenu_->actions();
    for (qsizetype i = all.indexOf(windowListMark_) + 1; i < all.size(); ++i) {
        windowMenu_->removeAction(all[i]);
        delete all[i];
    }
    const auto windows = mdiArea_->subWindowList();
    windowListMark_->setVisible(!windows.isEmpty());
    std::vector<std::string> titles;
    int active = -1;
    for (QMdiSubWindow* w : windows) {
        if (w == mdiArea_->activeSubWindow()) active = static_cast<int>(titles.size());
        titles.push_back(w->windowTitle().toStdString());
    }
    for (const WindowListEntry& e : BuildWindowList(titles, active, true)) {
        QAction* a = windowMenu_->addAction(QString::fromStdString(e.text));
        a->setData(e.id);
        a->setCheckable(e.id != kMoreWindowsId);
        a->setChecked(e.checked);
    }
}

void CMainFrame::CreateToolBars() {
    const auto action = [this](int id) { return CommandAction(id); };
    for (std::size_t i = 0; i < kEditBarIndex; ++i) {
        auto* bar = new CQorToolBar(ToolBarTable()[i], action, this);
        bar->hide();
        toolBars_.push_back(bar);
    }
    // The first arrangement at the top: main; file with the level and tone
    // bars beside it; image with the filter and composite bars beside it.
    const auto byName = [this](const char* name) {
        for (CQorToolBar* b : toolBars_)
            if (b->objectName() == name) return b;
        return static_cast<CQorToolBar*>(nullptr);
    };
    addToolBar(Qt::TopToolBarArea, byName("CBarMain"));
    addToolBarBreak(Qt::TopToolBarArea);
    for (const char* n : {"CBarFile", "CBarLevel", "CBarTone"}) addToolBar(Qt::TopToolBarArea, byName(n));
    addToolBarBreak(Qt::TopToolBarArea);
    for (const char* n : {"CBarImage", "CBarFilter", "CBarComposit"}) addToolBar(Qt::TopToolBarArea, byName(n));
    for (CQorToolBar* b : toolBars_) b->hide();

    editBar_ = new CBarEdit(ToolBarTable()[kEditBarIndex], action, this);
    addDockWidget(Qt::TopDockWidgetArea, editBar_);
    editBar_->setFloating(true);
    editBar_->move(mapToGlobal(QPoint(200, 200)));
    editBar_->hide();

    for (std::size_t i = 0; i < ToolBarTable().size(); ++i) {
        QAction* toggle = actions_[ToolBarTable()[i].toggleCommand];
        QWidget* bar = i == kEditBarIndex ? static_cast<QWidget*>(editBar_) : toolBars_[i];
        QObject::connect(i == kEditBarIndex ? editBar_->toggleViewAction() : toolBars_[i]->toggleViewAction(),
                         &QAction::toggled, toggle, &QAction::setChecked);
        toggle->setChecked(!bar->isHidden());
    }
}

void CMainFrame::CreateDialogBars() {
    // The folder bar is resized by its free edge; its size follows the
    // resizable bar's rules, floating and docked sizes kept in step.
    folderBar_ = new CResizableDlgBar(QString::fromUtf8("フォルダ"), this, 1027, true, {200, 400});
    folderBar_->setObjectName("CBarFolder");
    folderBar_->setAllowedAreas(Qt::LeftDockWidgetArea);
    // The shell folder tree from the desktop root: home, the file-system
    // root and the mounted volumes, folders and files.
    auto* tree = new CQorTreeCtrlEx(folderBar_);
    tree->setObjectName("FolderTree");
    tree->Init();
    // The tree is filled when the bar is first shown: a hidden bar reads no
    // folder.
    connect(folderBar_, &QDockWidget::visibilityChanged, tree, [tree](bool visible) {
        if (visible && !tree->Model().Top()) tree->SetRoot(std::string());
    });
    // Each new root opens its top item; the stored selection comes back the
    // first time only.
    connect(tree, &CQorTreeCtrlEx::rootSet, this, [this, tree] {
        tree->ShowLeaf();
        if (!folderSelectionRestored_) {
            folderSelectionRestored_ = true;
            tree->LoadSelectedItem();
        }
    });
    connect(tree, &CQorTreeCtrlEx::openFile, this,
            [this](const QString& path) { (void)OpenFromFolderTree(path.toStdString()); });
    folderBar_->setWidget(tree);
    addDockWidget(Qt::LeftDockWidgetArea, folderBar_);
    int folderShown = 0;
    CRegistry::Read("DlgBar", "Folder", 0, &folderShown, CRegistry::TYPE_BOOL);
    folderBar_->setVisible(folderShown != 0);
    connect(folderBar_->toggleViewAction(), &QAction::toggled, actions_[kFolderTreeCommand], &QAction::setChecked);
    actions_[kFolderTreeCommand]->setChecked(folderShown != 0);

    // The workflow bar's place: it floats near the client's top right and
    // cannot dock; its contents come with the workflow library.
    workFlowBar_ = new CResizableDlgBar(QString::fromUtf8("ワークフロー"), this, 0, true, {200, 300});
    workFlowBar_->setObjectName("CBarWorkFlow");
    // A floating window is moved by its own title: without the moving
    // feature it could not be.
    static_cast<CResizableDlgBar*>(workFlowBar_)->SetRemovable(true);
    workFlowBar_->setAllowedAreas(Qt::NoDockWidgetArea);
    workFlowBar_->setWidget(new QWidget(workFlowBar_));
    addDockWidget(Qt::TopDockWidgetArea, workFlowBar_);
    workFlowBar_->setFloating(true);
    workFlowBar_->move(mapToGlobal(QPoint(width() - 100, 100)));
    int workFlowShown = 0;
    CRegistry::Read("DlgBar", "WorkFlow", 0, &workFlowShown, CRegistry::TYPE_BOOL);
    workFlowBar_->setVisible(workFlowShown != 0);
}

CQorTreeCtrlEx* CMainFrame::FolderTree() const { return qobject_cast<CQorTreeCtrlEx*>(folderBar_->widget()); }

void CMainFrame::ToggleFolderBar() {
    folderBar_->setVisible(folderBar_->isHidden());
    if (!folderBar_->isHidden()) folderBar_->widget()->setFocus();
}

bool CMainFrame::OpenFromFolderTree(const std::string& path) {
    if (!CZylImageIO::IsFileExist(path) || !CZylImageIO::IsQOSupportedImage(path)) return false;
    activateWindow();
    if (openFileHandler_) openFileHandler_(path);
    return true;
}

void CMainFrame::SetOpenFileHandler(std::function<void(const std::string&)> handler) {
    openFileHandler_ = std::move(handler);
}

void CMainFrame::ToggleSideBar() { sideBar_->setVisible(sideBar_->isHidden()); }

void CMainFrame::ApplyDarkAdjustments() {
    ApplyScheme(this, scheme_);
    mdiArea_->setBackground(ToQColor(kClientAreaDark));
    const QString bg = Hex(theme::kBackground);
    const QString text = Hex(theme::kText);
    // The popups' items are drawn by the menu style (OwnerMenuStyle.h),
    // which a QMenu rule here would replace.
    menuBar()->setStyleSheet(
        QString("QMenuBar { background: %1; color: %2; }"
                "QMenuBar::item { background: %1; color: %2; padding: 2px 5px; }"
                "QMenuBar::item:selected { border-style: solid; border-width: 1px; border-color: #CFCFCF #101010 "
                "#101010 #CFCFCF; }"
                "QMenuBar::item:pressed { border-style: solid; border-width: 1px; border-color: #101010 #CFCFCF "
                "#CFCFCF #101010; }")
            .arg(bg, text));
    // The separators between the docks are the dark style's (QorStyle.h): a
    // style sheet on the window itself would reach every dialog made with it
    // as parent and draw their text in the application's palette. A floating
    // dock is a window of its own, so the same holds for the docks: they take
    // the dark palette and style themselves, as a window does, and the boxes
    // shown over a floating bar keep their own colours.
    for (QDockWidget* d :
         {static_cast<QDockWidget*>(sideBar_), folderBar_, workFlowBar_, static_cast<QDockWidget*>(editBar_)})
        ApplyScheme(d, scheme_);
}

// --- Composite folder ---

bool CMainFrame::MakeCompositFolder() {
    const std::tm today = LocalNow();
    composit_ = CompositFolder::Create(env_.GetCompositBaseDir(), today);
    if (!composit_) {
        env_.SetCompositBaseDir(userDataFolder_.string());
        composit_ = CompositFolder::Create(env_.GetCompositBaseDir(), today);
    }
    if (!composit_) {
        (void)ShowMessage("一時フォルダを作成することができません。\n権限を確認してください。",
                          MB_OK | MB_ICONERROR);  // an OK box: its answer is always OK
        return false;
    }
    env_.SetCompositDir(composit_->Path().string());
    snapshots_ = std::make_shared<ImageSnapshotRegistry>(composit_->Path());
    // The settings are written again at destruction; a failure here loses
    // nothing that the next save does not write.
    (void)env_.Save();
    return true;
}

bool CMainFrame::AskCompositFolder(std::string& target) {
    target.clear();
    if (!composit_) return true;
    const fs::path folder = composit_->Path();
    // The snapshots go at the close in any case: they are not worth keeping.
    std::set<fs::path> snapshots;
    if (snapshots_)
        for (const auto& [id, file] : snapshots_->snapshots()) snapshots.insert(file);
    if (HoldsOnlyLockFiles(folder, snapshots)) return true;
    const int answer =
        ShowMessage("コンポジット処理で生成された処理画像フォルダを保存しますか？", MB_YESNOCANCEL | MB_ICONQUESTION);
    if (answer == IDCANCEL) return false;
    if (answer != IDYES) return true;
    if (Chooser()) {
        target = Chooser()(this, "処理画像フォルダ保存");
    } else {
        target = QFileDialog::getExistingDirectory(this, QString::fromUtf8("処理画像フォルダ保存")).toStdString();
    }
    return !target.empty();
}

void CMainFrame::CloseCompositFolder(const std::string& target) {
    if (!composit_) return;
    const fs::path folder = composit_->Path();
    // Copied with the lock held: another instance's clean-up must not remove
    // the folder half-way. A failed copy reports nothing, as the removal
    // does.
    if (!target.empty()) (void)CopyTreeNoFollow(folder, target);
    std::error_code ec;
    if (fs::equivalent(fs::current_path(ec), folder, ec)) fs::current_path(folder.parent_path(), ec);
    composit_->Remove();
}

void CMainFrame::SetCloseDocumentsHandler(std::function<bool()> handler) { closeDocuments_ = std::move(handler); }

void CMainFrame::SetClosedHandler(std::function<void()> handler) { closedHandler_ = std::move(handler); }

// --- Close and destruction ---

void CMainFrame::closeEvent(QCloseEvent* e) {
    if (closed_ || !created_) {
        QMainWindow::closeEvent(e);
        return;
    }
    // Every question is asked before anything goes: a cancelled composite
    // question, or a document that refuses to close, leaves the documents,
    // the composite folder and its snapshots as they were.
    std::string keepIn;
    if (!AskCompositFolder(keepIn)) {
        e->ignore();
        return;
    }
    if (closeDocuments_ && !closeDocuments_()) {
        e->ignore();
        return;
    }
    if (snapshots_) snapshots_->Cleanup();
    CloseCompositFolder(keepIn);
    int cleanup = 1;
    CRegistry::Read(kGeneral, "CompositBaseDirCleanup", 1, &cleanup, CRegistry::TYPE_BOOL);
    if (cleanup) (void)CleanupCompositFolders(env_.GetCompositBaseDir());  // the count is for the tests
    if (!ShiftHeld()) SaveBarState();
    (void)CRegistry::Write("DlgBar", "Folder", folderBar_->isHidden() ? 0 : 1, CRegistry::TYPE_BOOL);
    if (auto* tree = FolderTree(); tree && tree->Model().Top()) tree->SaveSelectedItem();
    sideBar_->SaveSettings();
    env_.DiscardUsing();
    if (endpoint_) endpoint_->close();
    // The section names this window's endpoint, which is gone now.
    (void)CRegistry::RemoveRegKey("Exchange");
    closed_ = true;
    QMainWindow::closeEvent(e);
    if (closedHandler_) closedHandler_();
}

void CMainFrame::WriteAtDestruction() {
    // Written once, as the window goes; a failed write only loses that value.
    WidgetSettingsWindow placement(this);
    (void)CRegistry::Write(kGeneral, "FramePosition", &placement);
    (void)CRegistry::Write(kGeneral, "LumivexCount", lumivexCount_ + 1, CRegistry::TYPE_INT);
    (void)CRegistry::Write(kColor, "Foreground", GetDrawColor());
    (void)CRegistry::Write(kColor, "Background", GetBackColor());
    for (const auto& [name, colour] : markers_) (void)CRegistry::Write(kColor, name, colour);
    (void)env_.Save();
}

void CMainFrame::SaveBarState() const {
    const QByteArray state = saveState().toBase64();
    // A layout that cannot be written is simply not restored next time.
    (void)CRegistry::Write(kBarStateSection, kBarStateValue, state.toStdString());
}

bool CMainFrame::LoadBarState() {
    std::string text;
    if (!CRegistry::Read(kBarStateSection, kBarStateValue, std::string(), text)) return false;
    return restoreState(QByteArray::fromBase64(QByteArray::fromStdString(text)));
}

// --- Endpoint ---

bool CMainFrame::StartEndpoint() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    // Without the user's private runtime folder there is no safe place.
    if (!runtime || *runtime != '/') return false;
    const QString name = QString::fromUtf8(runtime) + QString("/lumivex-%1.sock").arg(::getpid());
    QLocalServer::removeServer(name);
    endpoint_ = new QLocalServer(this);
    endpoint_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!endpoint_->listen(name)) {
        delete endpoint_;
        endpoint_ = nullptr;
        return false;
    }
    connect(endpoint_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = endpoint_->nextPendingConnection()) {
            // Only this user's processes may drive the window.
            ucred peer{};
            socklen_t len = sizeof peer;
            if (::getsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 ||
                peer.uid != ::getuid()) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            // The commands run after the socket's own signal has returned: a
            // command may run a nested event loop (a message box) in which the
            // client leaves and its socket is deleted, which the socket's
            // signal emission would not survive.
            connect(socket, &QLocalSocket::readyRead, this, [this, guard = QPointer<QLocalSocket>(socket)] {
                QMetaObject::invokeMethod(
                    this,
                    [this, guard] {
                        if (guard) ServeEndpointClient(guard.data());
                    },
                    Qt::QueuedConnection);
            });
        }
    });
    (void)CRegistry::Write("Exchange", "hWnd", name.toStdString());  // callers find no endpoint when it fails
    return true;
}

void CMainFrame::ServeEndpointClient(QLocalSocket* socket) {
    // One command of a client at a time and in order: a line that arrives
    // while its predecessor's command runs waits for the loop below. The mark
    // lives on the socket, so that it goes with it.
    static constexpr char kServing[] = "lumivexServing";
    if (socket->property(kServing).toBool()) return;
    socket->setProperty(kServing, true);
    const QPointer<QLocalSocket> guard(socket);
    while (guard && guard->canReadLine()) {
        QByteArray line = guard->readLine();
        line.chop(line.endsWith('\n') ? 1 : 0);
        // A line with a NUL is no command: the command travels through the
        // settings, whose texts end at a NUL, so it would run the part before
        // it (another command, or another file's name) and not the line sent.
        const bool nul = line.contains('\0');
        if (exchangeHandler_ && !nul) exchangeHandler_(line);
        if (!commandHandler_) continue;
        const int result = nul ? 0 : commandHandler_(line);
        // The result goes back as one line, to a client that is still there:
        // one that left while the command ran changes nothing.
        if (guard && guard->state() == QLocalSocket::ConnectedState) {
            guard->write(QByteArray::number(result) + '\n');
            // Sent at once: a command such as the exit may end the window
            // before the event loop would send it.
            (void)guard->flush();  // what does not go now goes with the event loop
        }
    }
    if (!guard) return;
    guard->setProperty(kServing, false);
    // A command is one short line; a peer that sends more without ending it
    // is cut off rather than buffered without bound.
    if (guard->bytesAvailable() > kMaxExchangeLine) guard->abort();
}

QString CMainFrame::ExchangeEndpoint() const { return endpoint_ ? endpoint_->fullServerName() : QString(); }

void CMainFrame::SetExchangeHandler(std::function<void(const QByteArray&)> handler) {
    exchangeHandler_ = std::move(handler);
}

void CMainFrame::SetExchangeCommandHandler(std::function<int(const QByteArray&)> handler) {
    commandHandler_ = std::move(handler);
}

// --- Documents, bars, idle ---

void CMainFrame::SetStatusPaneText(int pane, const QString& text) {
    if (statusBar_) statusBar_->SetPaneText(pane, text);
}

CQorToolBar* CMainFrame::ToolBar(std::size_t index) const {
    return index < toolBars_.size() ? toolBars_[index] : nullptr;
}

CChildFrame* CMainFrame::AddChildFrame(QWidget* view, const ChildCaptionInfo* info) {
    auto* child = new CChildFrame;
    child->setWidget(view);
    if (view) child->setWindowTitle(view->windowTitle());
    // The next place of the cascade, counted over the children already
    // there, as a multiple-document window places a child without a
    // position of its own.
    const int children = static_cast<int>(mdiArea_->subWindowList().size());
    mdiArea_->addSubWindow(child);
    const int step = child->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, child) +
                     child->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, child);
    const int offset = CascadeOffset(children, mdiArea_->viewport()->height(), step);
    child->move(offset, offset);
    child->UpdateFrameTitle(info);
    child->show();
    return child;
}

void CMainFrame::CascadeChildren() {
    // The toolkit's own cascade shrinks every window to its size hint; the
    // windows keep the area's size instead, less their round's offsets.
    std::vector<QMdiSubWindow*> windows;
    for (QMdiSubWindow* w : mdiArea_->subWindowList(QMdiArea::StackingOrder))
        if (w->isVisible() && !w->isMinimized()) windows.push_back(w);
    if (windows.empty()) return;
    QMdiSubWindow* const active = mdiArea_->activeSubWindow();
    const QWidget* area = mdiArea_->viewport();
    const int step = windows.front()->style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, windows.front()) +
                     windows.front()->style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, windows.front());
    const std::vector<Rect> places = CascadeRects(int(windows.size()), area->width(), area->height(), step);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized()) w->showNormal();
        const Rect& r = places[i];
        w->setGeometry(r.left, r.top, r.Width(), r.Height());
        w->raise();
    }
    if (active) mdiArea_->setActiveSubWindow(active);
}

void CMainFrame::TileChildren(bool sideBySide) {
    std::vector<QMdiSubWindow*> windows;
    int iconRow = 0;  // the height of the minimized windows' row, if any
    const auto stack = mdiArea_->subWindowList(QMdiArea::StackingOrder);  // the front window last
    for (auto it = stack.rbegin(); it != stack.rend(); ++it) {
        if (!(*it)->isVisible()) continue;
        if ((*it)->isMinimized())
            iconRow = std::max(iconRow, (*it)->height());
        else
            windows.push_back(*it);
    }
    if (windows.empty()) return;
    QMdiSubWindow* const active = mdiArea_->activeSubWindow();
    const QWidget* area = mdiArea_->viewport();
    int height = area->height();
    // The minimized windows keep their row along the foot, unless the area
    // is too low to hold it and a row of tiles.
    if (iconRow > 0 && height - iconRow >= iconRow) height -= iconRow;
    const std::vector<Rect> places = TileRects(int(windows.size()), area->width(), height, sideBySide);
    for (std::size_t i = 0; i < windows.size(); ++i) {
        QMdiSubWindow* w = windows[i];
        if (w->isMaximized()) w->showNormal();
        const Rect& r = places[i];
        w->setGeometry(r.left, r.top, r.Width(), r.Height());
    }
    if (active) mdiArea_->setActiveSubWindow(active);
}

void CMainFrame::ArrangeMinimizedChildren() {
    const QWidget* area = mdiArea_->viewport();
    int x = 0, y = area->height();
    int rowHeight = 0;
    for (QMdiSubWindow* w : mdiArea_->subWindowList()) {
        if (!w->isVisible() || !w->isMinimized()) continue;
        const QSize size = w->size();
        if (x > 0 && x + size.width() > area->width()) {
            x = 0;
            y -= rowHeight;
            rowHeight = 0;
        }
        w->move(x, std::max(0, y - size.height()));
        x += size.width();
        rowHeight = std::max(rowHeight, size.height());
    }
}

std::string CMainFrame::GetNewDocumentTitle() {
    return NewDocumentTitle(newDocumentCounter_, [this](const std::string& title) {
        const QString t = QString::fromStdString(title);
        for (QMdiSubWindow* w : mdiArea_->subWindowList())
            if (w->windowTitle().section(' ', 0, 0).section(':', 0, 0).compare(t, Qt::CaseInsensitive) == 0)
                return false;
        return true;
    });
}

unsigned CMainFrame::HtmlHelpTopic(unsigned topic) const {
    const bool workflowActive = workFlowBar_ && workFlowBar_->isVisible() && workFlowBar_->isActiveWindow();
    // The panel host comes with the panel library; until then no panel shows.
    return ChooseHelpTopic(topic, workflowActive, 0);
}

void CMainFrame::RequestIdle() {
    idleCount_ = 0;
    if (!idleTimer_->isActive()) idleTimer_->start();
}

bool CMainFrame::OnIdle(long count) { return idle_.Run(count); }

QMenu* CMainFrame::ShowContextMenu(const QPoint& globalPos) {
    const std::vector<MenuEntry> entries = ContextMenuEntries(ContextMenuResource(cursorMode_));
    if (entries.empty()) return nullptr;
    auto* menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    std::function<void(QMenu*, const std::vector<MenuEntry>&)> fill = [&](QMenu* m,
                                                                          const std::vector<MenuEntry>& items) {
        for (const MenuEntry& e : items) {
            switch (e.kind) {
                case MenuEntry::Kind::Separator: m->addSeparator(); break;
                case MenuEntry::Kind::Popup: fill(m->addMenu(QString::fromStdString(e.text)), e.items); break;
                case MenuEntry::Kind::Command:
                    if (QAction* a = CommandAction(e.id)) {
                        m->addAction(a);
                    } else {
                        // A command of a tool not here yet: shown, disabled.
                        QAction* a2 = m->addAction(QString::fromStdString(e.text));
                        a2->setData(e.id);
                        a2->setEnabled(false);
                    }
                    break;
            }
        }
    };
    fill(menu, entries);
    menu->popup(globalPos);
    return menu;
}

bool CMainFrame::eventFilter(QObject* watched, QEvent* e) {
    if (mdiArea_ && watched == mdiArea_->viewport() && e->type() == QEvent::MouseMove) {
        // Over the empty client area no pixel is under the cursor.
        SetStatusPaneText(1, QStringLiteral(" "));
    }
    if (mdiArea_ && watched == mdiArea_->viewport() && e->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent*>(e)->button() == Qt::RightButton) {
        (void)ShowContextMenu(static_cast<QMouseEvent*>(e)->globalPosition().toPoint());  // no menu: nothing shown
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

Colour CMainFrame::GetDrawColor() const { return editBar_ ? editBar_->GetDrawColor() : drawColour_; }
Colour CMainFrame::GetBackColor() const { return editBar_ ? editBar_->GetBackColor() : backColour_; }

void CMainFrame::SetDrawColor(Colour c) {
    drawColour_ = c;
    if (editBar_) {
        editBar_->SetDrawColor(c);
        (void)editBar_->DrawColorSwatches();  // nothing to paint while the swatch is disabled
    }
}

namespace {

// The toolkit's colour as 0x00BBGGRR.
Colour FromQColor(const QColor& c) { return Colour(c.red()) | (Colour(c.green()) << 8) | (Colour(c.blue()) << 16); }

}  // namespace

std::optional<Colour> CMainFrame::PickColour(Colour start, const QString& title) {
    if (colourPicker_) return colourPicker_(start, title);
    const QColor c = QColorDialog::getColor(ToQColor(start), this, title);
    if (!c.isValid()) return std::nullopt;
    return FromQColor(c);
}

void CMainFrame::OnDrawColor() {
    const QString title = QString::fromUtf8("前景色の設定");
    std::optional<Colour> chosen;
    if (colourPicker_) {
        chosen = colourPicker_(GetDrawColor(), title);
    } else {
        const QColor c = QColorDialog::getColor(ToQColor(GetDrawColor()), this, title);
        if (c.isValid()) chosen = FromQColor(c);
    }
    if (chosen) SetDrawColor(*chosen);
}

void CMainFrame::OnBackColor() {
    const QString title = QString::fromUtf8("背景色の設定");
    std::optional<Colour> chosen;
    if (colourPicker_) {
        chosen = colourPicker_(GetBackColor(), title);
    } else {
        const QColor c = QColorDialog::getColor(ToQColor(GetBackColor()), this, title);
        if (c.isValid()) chosen = FromQColor(c);
    }
    if (chosen) SetBackColor(*chosen);
}

void CMainFrame::SetBackColor(Colour c) {
    backColour_ = c;
    if (editBar_) {
        editBar_->SetBackColor(c);
        (void)editBar_->DrawColorSwatches();  // nothing to paint while the swatch is disabled
    }
}

Colour CMainFrame::MarkerColour(const std::string& name) const {
    const auto it = markers_.find(name);
    return it == markers_.end() ? 0 : it->second;
}

}  // namespace lumivex
