// CLumivexApp: the program's application object. InitInstance runs the
// start-up list (StartupSequence.h) with this object as the host, ExitInstance
// ends the run cleanly; the main window, the documents and the block memory
// manager live here.
//
// Start-up installs the hooks through which the libraries without a user
// interface reach the user: message boxes (every one through showMessage),
// the SHIFT probe and display layout of the settings store, the wake hook of
// the message layer and the event pump of long operations.
#pragma once

#include "lumivex_app/Export.h"

#include "lumivex/AppCommands.h"
#include "lumivex/Notice.h"
#include "lumivex/OpenBatch.h"
#include "lumivex/ProcessingCommands.h"
#include "lumivex/StartupSequence.h"
#include "qorrbn/RibbonState.h"

#include <QApplication>
#include <array>
#include <QPointer>
#include <QString>

class CLumivexDoc;

#include <memory>
#include <string>
#include <vector>

class CReadParam;
class CVmManager;
class CZylImage;
class CZylTwn;
class QLockFile;
class QMenu;
class QPrinter;
class QUrl;

namespace lumivex {

namespace dio {
class IDarkFrameDocuments;
}
class IPanelHost;

class ImageParameters;
class ImageProcExecuteContext;

class CBarHistory;
class CDlgSidGuide;
class CGuideHelp;
class CChannelPaletteBar;
class CDlgOpening;
class CFrameProgress;
class CFullScreen;
class CInterpreter;
class CMainFrame;
class CDocumentHost;
class ProgramWorkFlowBar;
class CScriptingHost;
class ImageView;
struct PrintSource;

// The web page of a help command (23300, 23301, 23303, 23304) from the
// settings; the update page carries the query "ver" (the Updater setting, or
// "10.0").
LUMIVEX_APP_EXPORT QUrl WebPageUrl(int id);

class LUMIVEX_APP_EXPORT CLumivexApp : public QApplication, public StartupHost, public OpenBatchHost {
    Q_OBJECT
public:
    CLumivexApp(int& argc, char** argv);
    ~CLumivexApp() override;

    // The start-up; false ends the program before its event loop.
    [[nodiscard]] bool InitInstance();
    // The shutdown after the loop; returns the exit code.
    int ExitInstance(int loopCode);

    CMainFrame* MainFrame() const noexcept { return frame_.get(); }
    const std::shared_ptr<CVmManager>& Manager() const noexcept { return manager_; }
    const StartupResult& Startup() const noexcept { return startup_; }

    // Opens a file as a document shown in its own child window.
    [[nodiscard]] bool OpenDocument(const std::string& path);
    // Runs a "kind:name" command (CommandByName.h); 1 when run, 0 refused.
    // An operation runs with the parameters and within the mask or
    // selection of the context when given.
    int ExecuteCommandString(const std::string& command, const ImageParameters* params = nullptr,
                             ImageProcExecuteContext* context = nullptr);
    // Leaves the program through the main window's close.
    void ExitProgram();

    CFrameProgress* Progress() const noexcept { return progress_.get(); }
    // The embedded Python interpreter; empty when Python did not start.
    const std::shared_ptr<CInterpreter>& Interpreter() const noexcept { return interpreter_; }
    // The open documents and their views; null before the main window.
    CDocumentHost* DocumentHost() const noexcept { return docs_.get(); }
    // Opens dropped files as one batch.
    BatchResult OpenDroppedFiles(const std::vector<std::string>& files);
    // Opens files as one batch read as the given type (Open as type), the
    // chosen files of its dialog.
    BatchResult OpenFilesAs(const std::vector<std::string>& files, int type);
    // The Photo CD, unsigned FITS and byte-image opens (22946 to 22948):
    // the front's file list of the kind, then each file read as that type.
    void OpenSpecialFiles(int command);
    // Runs a command of the menus unless the frame is busy; false when
    // refused.
    bool RunCommand(int id);

    // --- OpenBatchHost ---
    int Progress(int code, const char* text) override;
    bool ActivateIfOpen(const std::string& path) override;
    bool AskRawLoadSettings(int kind, const std::string& path, int count) override;
    bool CreateDocument(const std::string& path) override;
    bool CreateDocumentAs(const std::string& path, const CReadParam& options) override;
    void OpenMovie(const std::string& path) override;

    // --- StartupHost ---
    bool MarkInstance() override;
    int Message(const std::string& text, unsigned type) override;
    bool ResetUserData() override;
    void ShowSplash() override;
    void PrepareSettings() override;
    void RegisterDocumentTemplate() override;
    void CreateMemoryManager(bool onePerPlane) override;
    void FillOperationCatalogue() override;
    bool CreateMainFrame() override;
    void StartInterpreter() override;
    bool OpenDocumentFile(const std::string& path) override;
    void ShowMainFrame() override;
    void CloseSplash() override;
    void ShowNotice() override;
    bool OpenQueuedMovie(const std::string& path) override;
    bool OpenRawFile(const std::string& path, int batchSize) override;
    void RegisterClipboardFormat() override;
    int StartupMode() override;
    int ShowStartDialog(int& mode) override;
    void SetStartupMode(int mode) override;
    void PostCommand(int id) override;

private:
    // The posted command, run once no operation or workflow runs.
    void RunPostedCommand(int id);
    void InstallHooks();
    // The scanner and clipboard commands (AcquireCommands.cpp); the scanner
    // lives as long as the main window.
    void StartScanner();
    void StopScanner();
    void BindAcquireCommands();
    FrameState CurrentState() const;
    // The ribbon's state record for the active document.
    tagRibbonBarUpdateCtrlInfo RibbonState() const;
    // The document of the active child window; null when none.
    std::shared_ptr<CLumivexDoc> ActiveDocument() const;
    // The image and print settings of the active view; false when none.
    bool ActivePrintSource(PrintSource& source) const;
    QPrinter& Printer();
    AboutFacts CollectAboutFacts() const;
    void BindFrameCommands();
    // The view's commands, run by the active child's view.
    void BindViewCommands();
    // The pen commands of the active document (22916 to 22920) and their
    // check marks.
    void BindPenCommands();
    void BindSelectionCommands();
    // The calibration libraries' commands and the colour picker
    // (LibraryCommands.cpp).
    void BindLibraryCommands();
    // The File menu's recent files (RecentFiles.cpp).
    void BindRecentFiles();
    void AddToRecentFileList(const std::string& path);
    void FillRecentFiles();
    void UpdateRecentFileStates(const FrameState& state);
    void OpenRecentFile(int index);
    void BindModeCommands();
    void UpdateModeCommandStates();
    ImageView* ActiveView() const;
    void EditMenu(QMenu* menu);
    void ToggleFullScreen();
    void WatchFirstPaint(ImageView* view);
    void Duplicate();
    void EditEnvironment();
    void EditMonitorGamma();
    void OpenWebPage(int id);
    void BindCommands();
    void OnViewPainted();
    int OnExchangeLine(const QByteArray& line);
    bool eventFilter(QObject* watched, QEvent* e) override;
    // The enabling of the commands whose rules change with the documents
    // and the frame's state (run at idle time, before a command by name).
    void UpdateCommandStates();
    // The idle band step of the views of every document whose display
    // levels changed.
    void PostIdleRedraws();
    // The message of a refused drop; null when files may be opened.
    const char* DropRefusal() const;
    // Ends Python before the documents and windows go (ScriptingStart.cpp).
    void StopInterpreter();

    std::unique_ptr<QLockFile> marker_;
    std::shared_ptr<CVmManager> manager_;
    std::unique_ptr<CMainFrame> frame_;
    std::unique_ptr<CFrameProgress> progress_;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<CFullScreen> fullScreen_;
    unsigned rawMask_ = 0;
    RecentFileList recent_;
    // The camera-raw load answers of the running open command: one set of
    // read options for the command, and the dark frames it read from files,
    // released by EndRawCommand.
    std::unique_ptr<CReadParam> rawOptions_;
    std::vector<std::shared_ptr<CZylImage>> rawDarks_;
    std::unique_ptr<dio::IDarkFrameDocuments> darkDocuments_;
    void EndRawCommand();
    std::unique_ptr<CDocumentHost> docs_;
    // The panel window over the work area, as the documents' host reaches
    // it; goes before the documents.
    std::unique_ptr<IPanelHost> panelHost_;
    // The workflow bar over the documents; goes before them.
    std::unique_ptr<ProgramWorkFlowBar> workFlowBar_;
    // The scripting module's application over the documents; goes before
    // them.
    std::unique_ptr<CScriptingHost> scripting_;
    // The side bar's history panel (owned by its page).
    QPointer<CBarHistory> history_;
    // The side bar's guide page (owned by its page) and the help that shows
    // the guide's pages for the help topics.
    QPointer<CDlgSidGuide> sideGuide_;
    std::unique_ptr<CGuideHelp> guideHelp_;
    void InstallGuideHelp();
    // The side bar's channel palette (owned by its page) and what it showed
    // at the last idle: the document, its image and mask, the channels and
    // the preview dialog.
    QPointer<CChannelPaletteBar> palette_;
    std::array<const void*, 3> paletteShown_{};
    std::array<int, 3> paletteState_{};
    void BindChannelPalette();
    void RefreshPaletteIfChanged();
    QPointer<CDlgOpening> splash_;
    CNotice notice_;
    std::unique_ptr<CZylTwn> twain_;
    StartupResult startup_;
    // The main window has closed: the program ends, also from a start-up
    // that has not reached the event loop yet.
    bool closed_ = false;
    void OnMainFrameClosed();
    QString screenshot_;
    bool screenshotTaken_ = false;
    std::shared_ptr<CInterpreter> interpreter_;
};

}  // namespace lumivex
