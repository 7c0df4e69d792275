// CMainFrame: the program's main window. It owns every bar and panel that is
// not bound to one document, the composite folder of this run and the window
// list; documents open as child windows in its MDI area.
//
// The program's start-up makes the window and calls Create; a false result
// means the program cannot run (the reason was shown). Closing the window
// runs the close sequence, which may refuse (the composite question
// cancelled); destroying it writes the start count, the frame position, the
// colours and the program settings.
//
// Every command of the menus and tool bars is one QAction, shared by the menu
// and the bars, with the command identifier as its data. A command without a
// handler is present and disabled; SetCommandHandler attaches one. A command
// that has a handler but no menu entry or button (one reached only by its
// name) gets an action of its own, in no menu, so that it is enabled and
// routed as the others are.
#pragma once

#include "lumivex_frame/Export.h"
#include "lumivex/CompositFolder.h"
#include "qordcm/Environment.h"
#include "lumivex/qt/FrameBars.h"
#include "lumivex/FrameRules.h"
#include "lumivex/IdleHooks.h"

#include <QMainWindow>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

class QLocalServer;
class QLocalSocket;
class QMdiArea;
class QMenu;
class QTimer;

namespace lumivex {

class CFrameRibbon;
class CQorTreeCtrlEx;
class ImageSnapshotRegistry;

class LUMIVEX_FRAME_EXPORT CMainFrame : public QMainWindow {
    Q_OBJECT
public:
    // The MDI background colour the frame hands to others.
    static constexpr Colour kMdiBackgroundLight = 0x808080;
    static constexpr Colour kMdiBackgroundDark = 0x404040;
    // What the empty client area shows in the dark scheme.
    static constexpr Colour kClientAreaDark = 0x101010;
    // The File menu's recent files: one command each, from the first on.
    static constexpr int kFirstRecentFileCommand = 57616;
    static constexpr int kRecentFileCommands = 10;

    // True while SHIFT is held; the default asks the toolkit.
    using ShiftKeyProbe = std::function<bool()>;
    static void SetShiftKeyProbe(ShiftKeyProbe probe);
    // The plain folder chooser of the close question; returns the chosen
    // folder, empty when cancelled.
    using FolderChooser = std::function<std::string(QWidget* parent, const std::string& title)>;
    static void SetFolderChooser(FolderChooser chooser);

    // Builds the members and reads the colour scheme; determines the program
    // and user data folders.
    explicit CMainFrame(QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The window's creation: menus, bars, composite folder, saved layout,
    // endpoint. False when it failed.
    [[nodiscard]] bool Create();

    // --- Commands ---
    QAction* CommandAction(int id) const;
    void SetCommandHandler(int id, std::function<void()> handler);
    QMenu* MenuPopup(const QString& text) const;
    // Rebuilds the window list of the window menu.
    void FillWindowMenu();

    // --- Bars ---
    CQorStatusBar* GetStatusBar() const noexcept { return statusBar_; }
    void SetStatusPaneText(int pane, const QString& text);
    CQorToolBar* ToolBar(std::size_t index) const;
    CBarEdit* EditBar() const noexcept { return editBar_; }
    CSideBar* SideBar() const noexcept { return sideBar_; }
    QDockWidget* FolderBar() const noexcept { return folderBar_; }
    // The folder bar's tree.
    CQorTreeCtrlEx* FolderTree() const;
    QDockWidget* WorkFlowBar() const noexcept { return workFlowBar_; }
    void ToggleFolderBar();
    // A file chosen in the folder tree: an image the program reads goes to
    // the open handler (as a file dropped on the window); false otherwise.
    bool OpenFromFolderTree(const std::string& path);
    void SetOpenFileHandler(std::function<void(const std::string&)> handler);
    void ToggleSideBar();

    // --- Documents ---
    QMdiArea* MdiArea() const noexcept { return mdiArea_; }
    // The ribbon (FrameRibbon.h), made with the window.
    CFrameRibbon* Ribbon() const noexcept { return ribbon_.get(); }
    CChildFrame* AddChildFrame(QWidget* view, const ChildCaptionInfo* info);
    // The window menu's cascade (CascadeRects): the children in their
    // stacking order, the active one last and on top.
    void CascadeChildren();
    // The window menu's tiles, the front window first: side by side
    // ("左右に並べて表示") or one above the other ("上下に並べて表示"), over the
    // area less the minimized windows' row; see TileRects.
    void TileChildren(bool sideBySide);
    // "アイコンの整列": the minimized windows in rows along the area's foot,
    // from the left.
    void ArrangeMinimizedChildren();
    Colour GetMdiBackgroundColour() const noexcept { return mdiBackground_; }
    std::string GetNewDocumentTitle();
    int& NewDocumentCounter() noexcept { return newDocumentCounter_; }
    // The program-wide view tool mode (3, the hand, at the start); it
    // chooses the context menu of the empty client area.
    int GetCursorMode() const noexcept { return cursorMode_; }
    void SetCursorMode(int mode) noexcept { cursorMode_ = mode; }
    // Shows the context menu of the tool mode at the screen point; the menu
    // shown, null for a mode without one. It deletes itself once closed.
    QMenu* ShowContextMenu(const QPoint& globalPos);
    // Help topic of a request, for the help viewer.
    unsigned HtmlHelpTopic(unsigned topic) const;

    // --- Idle work ---
    IdleHooks& Idle() noexcept { return idle_; }
    // Schedules an idle pass once the event queue is empty.
    void RequestIdle();
    // One pass of every hook; true when a hook wants more.
    bool OnIdle(long count);

    // --- Composite folder, settings, endpoint ---
    const CompositFolder* Composit() const noexcept { return composit_ ? &*composit_ : nullptr; }
    std::shared_ptr<ImageSnapshotRegistry> SnapshotRegistry() const noexcept { return snapshots_; }
    CEnvironment& Environment() noexcept { return env_; }
    const std::filesystem::path& UserDataFolder() const noexcept { return userDataFolder_; }
    int GetColorScheme() const noexcept { return scheme_; }
    int StartCount() const noexcept { return lumivexCount_; }
    // The per-user local endpoint named by Exchange\hWnd; empty when none.
    QString ExchangeEndpoint() const;
    // Receives each line that a client of the endpoint sends.
    void SetExchangeHandler(std::function<void(const QByteArray&)> handler);
    // Runs each line as a command and answers the sender with its result
    // (a decimal number on one line).
    void SetExchangeCommandHandler(std::function<int(const QByteArray&)> handler);
    // The documents' part of the close, after the composite question and
    // before anything is removed: every document asked and closed; false
    // keeps the window open.
    void SetCloseDocumentsHandler(std::function<bool()> handler);
    // Called once the window has closed for good (every question answered,
    // the endpoint gone): the program's end follows.
    void SetClosedHandler(std::function<void()> handler);

    Colour GetDrawColor() const;
    Colour GetBackColor() const;
    void SetDrawColor(Colour c);
    void SetBackColor(Colour c);
    // The colour commands 22826 (drawing colour, "前景色の設定") and 22825
    // (background colour, "背景色の設定"): the picker starts from the
    // current colour; its choice is set, a cancel changes nothing.
    using ColourPicker = std::function<std::optional<Colour>(Colour start, const QString& title)>;
    // Empty: the toolkit's colour dialog.
    void SetColourPicker(ColourPicker picker) { colourPicker_ = std::move(picker); }
    void OnDrawColor();
    void OnBackColor();
    Colour MarkerColour(const std::string& name) const;
    void SetMarkerColour(const std::string& name, Colour c) { markers_[name] = c; }
    // The colour question through the picker hook (the toolkit's dialog
    // without one): the chosen colour, nothing on cancel.
    std::optional<Colour> PickColour(Colour start, const QString& title);
    // The frame's two colour tables of the 8-bit display.
    const ColourTable& ColorPalette() const noexcept { return ColorPaletteTable(); }
    const ColourTable& GrayPalette() const noexcept { return GrayPaletteTable(); }

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool folderSelectionRestored_ = false;
    void BuildActions();
    // The command's action (the existing one when there is one), disabled.
    QAction* AddCommandAction(int id, const std::string& text, const std::string& shortcut);
    void BuildMenuBar();
    void FillMenu(QMenu* menu, const std::vector<MenuEntry>& items);
    void CreateToolBars();
    void CreateDialogBars();
    void ApplyDarkAdjustments();
    bool MakeCompositFolder();
    bool StartEndpoint();
    void ServeEndpointClient(QLocalSocket* socket);
    // The composite question; false when the close must stop (cancelled).
    // target receives the folder to keep a copy in, empty for none.
    bool AskCompositFolder(std::string& target);
    void CloseCompositFolder(const std::string& target);
    void SaveBarState() const;
    bool LoadBarState();
    void WriteAtDestruction();

    int scheme_;
    CEnvironment env_;
    std::filesystem::path programFolder_;
    std::filesystem::path userDataFolder_;
    Colour mdiBackground_;
    int newDocumentCounter_ = 1;
    int cursorMode_ = 3;
    int lumivexCount_ = 0;
    Colour drawColour_ = 0xFFFFFF;
    Colour backColour_ = 0x000000;
    ColourPicker colourPicker_;
    std::map<std::string, Colour> markers_;

    std::map<int, QAction*> actions_;
    std::map<int, std::function<void()>> handlers_;
    std::map<QString, QMenu*> popups_;
    QMenu* windowMenu_ = nullptr;
    QAction* windowListMark_ = nullptr;

    QMdiArea* mdiArea_ = nullptr;
    CQorStatusBar* statusBar_ = nullptr;
    std::vector<CQorToolBar*> toolBars_;
    CBarEdit* editBar_ = nullptr;
    CSideBar* sideBar_ = nullptr;
    std::unique_ptr<CFrameRibbon> ribbon_;
    QDockWidget* folderBar_ = nullptr;
    QDockWidget* workFlowBar_ = nullptr;

    std::optional<CompositFolder> composit_;
    std::shared_ptr<ImageSnapshotRegistry> snapshots_;
    IdleHooks idle_;
    QTimer* idleTimer_ = nullptr;
    long idleCount_ = 0;
    QLocalServer* endpoint_ = nullptr;
    std::function<void(const QByteArray&)> exchangeHandler_;
    std::function<int(const QByteArray&)> commandHandler_;
    std::function<void(const std::string&)> openFileHandler_;
    std::function<bool()> closeDocuments_;
    std::function<void()> closedHandler_;
    bool created_ = false;
    bool closed_ = false;
};

}  // namespace lumivex

using lumivex::CMainFrame;
