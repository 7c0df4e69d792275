// The program's side of the image documents: the frame, prompter, file
// front and tool services they reach, over the real main window, the themed
// questions and the file front; the list of open documents; one image view
// in a child frame for each document; and the close checks of a child
// frame's close (its close button, the window manager, the close command).
//
// A child frame asks its document before it closes: a busy document
// refuses, a modified one asks the save question. A frame closed by the
// document's own close (DestroyFrames) goes without asking again.
//
// The print settings of each document's view live here beside the view,
// for the print commands.
//
// The host is also the main window as the documents and the dialog
// libraries reach it (MainWindow()): a message target that passes
// WM_PROGRESS on to the status bar and handles the preview start and end,
// the preview target query, the hand-over of images as documents and the
// title refreshes. Between a preview dialog's start and end a processing
// dialog counts as open: the child frames' close items are greyed and their
// closes refused.
#pragma once

#include "lumivex_app/Export.h"

#include "PsfDialog.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/DocFileFront.h"
#include "lumivex/qt/DlgPhotometry.h"
#include "lumivex/qt/DlgPixelInfo.h"
#include "lumivex/qt/DocumentDialogs.h"
#include "lumivex/DocumentList.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ModeTools.h"
#include "lumivex/MainWindowMessages.h"
#include "lumivex/MainWindowCommands.h"
#include "lumivex/BatchCommands.h"
#include "lumivex/PanelCommands.h"
#include "lumivex/DocumentCommands.h"
#include "lumivex/ProcessingCommands.h"

#include <QObject>
#include <QPoint>
#include <QPointer>

class CDlgGraph2D;
class CDlgGraph3D;

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class QMdiSubWindow;

namespace lumivex {

class CMainFrame;
class ImageView;

// Print settings of one view (the page-setup values).
struct PrintSettings {
    int scale = 10000;   // hundredths of a percent: an image pixel covers scale / 10000 printer pixels
    int brightness = 0;  // 0 to 70: the black level goes down by brightness / 256 of the range
};

class LUMIVEX_APP_EXPORT CDocumentHost : public QObject, public IDocFrame {
    Q_OBJECT
public:
    // progressWindow: where WM_PROGRESS goes (the status bar's target).
    CDocumentHost(CMainFrame& frame, msg::WindowHandle progressWindow, std::shared_ptr<CVmManager> manager);
    ~CDocumentHost() override;

    CDocumentList& Documents() noexcept { return *list_; }
    // The questions go here instead of the themed dialogs (null: back to
    // them); for scripted answers.
    void SetPrompter(IDocPrompter* prompter) noexcept { prompter_.target = prompter; }

    // Opens a file as a document shown in a new child frame; null when it
    // could not be read (the file front has said why).
    std::shared_ptr<CLumivexDoc> Open(const std::string& path);
    // The same with read options whose type the user chose: it is read as
    // that type whatever its name.
    std::shared_ptr<CLumivexDoc> OpenAs(const std::string& path, const CReadParam& options);
    // The dark frame a camera-raw load question chose for the files of the
    // running command (borrowed: the command keeps it alive), handed to
    // every document it opens; ClearRawDark at the command's end.
    void SetRawDark(CZylImage* image, int fromFile, int dark);
    void ClearRawDark() { SetRawDark(nullptr, 1, 0); }
    // A menu of the main window's commands at a screen point (the pixel-
    // information windows' statistic buttons).
    void PopupCommandMenu(int resource, QPoint at);
    // The tool windows of the cursor modes.
    PixelInfoWindowTool& PixelInfoTool() noexcept { return tools_.pixelInfo; }
    // The document a child frame shows; null for another window.
    static CLumivexDoc* DocumentOf(const QMdiSubWindow* sub);
    static ImageView* ViewOf(const QMdiSubWindow* sub);
    // The document of the active child frame; null when none.
    std::shared_ptr<CLumivexDoc> ActiveDocument() const;
    PrintSettings& PrintOf(const CLumivexDoc& doc) { return print_[&doc]; }
    // The open document whose image is this very image; null when none.
    std::shared_ptr<CLumivexDoc> FindDocumentOf(const CImage* image) const;

    // --- The main window's messages ---
    // The table of the dialog libraries' and the workflow bar's messages.
    MainWindowMessages& Messages() noexcept { return *messages_; }
    msg::LRESULT OnFrameMessage(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam);
    // The running preview dialog as its start message gave it (null when
    // none or not given) and the document it works on.
    void* PreviewDialog() const noexcept { return previewDialog_; }
    // 1050's answer: the document whose image window was activated while
    // the dialog runs; null until one is (the dialog then takes its own).
    CLumivexDoc* PreviewTarget() const;
    // 1197: the running dialog is closed as by its window's close.
    void ClosePreviewDialog();
    // 1202: the view of the image's document (the active one without an
    // image) follows the sky rectangle the automatic selection found.
    void ShowChosenBackground(const CZylImage* image, const Rect* rect);
    // Asked to end the running preview dialog (the main window's close while
    // one runs); without a handler the close is only refused.
    void SetPreviewCancelHandler(std::function<void(void*)> handler) { previewCancel_ = std::move(handler); }
    void CancelPreviewDialog();
    // The workflow bar records or runs a workflow.
    bool IsWorkFlowActive() const { return tools_.IsWorkFlowRecording() || tools_.IsWorkFlowRunning(); }
    // A new modified document in its own frame showing a copy of the image,
    // its path name title made absolute (empty: the next new-document
    // title); null (after the framework's message) when it cannot be made.
    std::shared_ptr<CLumivexDoc> NewDocumentFromImage(const CZylImage& image, const std::string& title);
    // 1139: a new modified document named path holding a copy of the image.
    void MakeDocumentFromImage(const std::string& path, const CZylImage* image);
    // 1204: 0 done, 1 failed.
    int OutputImageToDocument(const CZylImage* result, const std::shared_ptr<CImage>* source);
    // 1205: 0 saved, 1 not saved.
    int SaveImageAsNewFile(const CZylImage* image);
    // Child frame titles: the active one, or all.
    void RefreshTitles(bool all);
    // The workflow bar and the panel window as they come (null: back to a
    // program without them). Neither is owned; each must outlive the host
    // or be taken back first.
    void SetWorkFlowBar(IWorkFlowBar* bar) noexcept { workflow_.target = bar; }
    IWorkFlowBar& WorkFlowBar() noexcept { return workflow_; }
    void SetPanelHost(IPanelHost* panels) noexcept { panels_ = panels ? panels : &noPanels_; }
    // The panel commands and the main window's panel display (1203).
    PanelCommands& Panels() noexcept { return panelCommands_; }
    // What the processing commands need of the main window: the recorded
    // steps go to the workflow bar, the background colour and the monitor
    // gamma are the main window's.
    ProcessingHost& Processing() noexcept { return processing_; }
    // The same as the document commands' host (DocumentCommands.h).
    DocCommandHost& Commands() noexcept { return processing_; }
    // What the batch dialogs receive from the main window; the new-document
    // title only when asked for, since taking it uses up a number.
    BatchMainWindow BatchFrame(bool withTitle);
    // The enabling and check marks of the main window's bar toggles and
    // colour commands, by the panel window and the workflow bar.
    void UpdateMainWindowCommands();
    // The workflow bar's buttons and its step list, routed back to the bar
    // (MainWindowCommands.h); the buttons also arrive as WM_COMMAND on the
    // main window's target. The controls that work on the active image
    // need an active document window.
    bool OnWorkFlowBarCommand(unsigned id);
    bool OnUpdateWorkFlowBarCommand(unsigned id);
    void OnWorkFlowStepListChanged(const void* notification);
    // Each change of the preview state (start, end).
    void SetPreviewStateHandler(std::function<void(bool open)> handler) { previewState_ = std::move(handler); }
    // The channel palette: the views' pixel readout, its refresh
    // (UpdateChannelPalette's force-histogram, light and histogram-flag
    // arguments) and the processing dialogs' requests 201 to 203 of
    // message 1185. None is owned; null or empty: back to none.
    void SetChannelPalette(CBarChannelPalette* palette) noexcept { tools_.palette = palette; }
    void SetPaletteRefreshHandler(std::function<void(bool, bool, int)> handler) {
        paletteRefresh_ = std::move(handler);
    }
    void SetPaletteRequestHandler(std::function<void(msg::WPARAM)> handler) { paletteRequest_ = std::move(handler); }
    void RefreshChannelPalette(bool forceHistogram, bool light, int histogramFlag) const {
        if (paletteRefresh_) paletteRefresh_(forceHistogram, light, histogramFlag);
    }

    // WM_UPDATER_NOTIFY (the update check's notice and its alert's answers).
    void SetUpdaterNotifyHandler(std::function<msg::LRESULT(msg::WPARAM, msg::LPARAM)> handler) {
        updaterNotify_ = std::move(handler);
    }

    // Each new view, once made (the program watches its first painting).
    void SetViewShownHandler(std::function<void(ImageView*)> handler) { viewShown_ = std::move(handler); }
    // The view's failure messages (strings 1314, 1362).
    void SetViewMessageHandler(std::function<void(const std::string&)> handler) { viewMessages_ = std::move(handler); }
    // A document's path name for the recent files.
    void SetRecentFileHandler(std::function<void(const std::string&)> handler) { recentFile_ = std::move(handler); }
    // Full-screen display of the main window: whether it is on, and leaving
    // it.
    void SetFullScreenHooks(std::function<bool()> isOn, std::function<void()> leave) {
        fullScreenOn_ = std::move(isOn);
        leaveFullScreen_ = std::move(leave);
    }

    // --- IDocFrame ---
    msg::WindowHandle MainWindow() const override { return mainWindow_; }
    std::shared_ptr<CVmManager> VmManager() const override { return manager_; }
    std::shared_ptr<ImageSnapshotRegistry> SnapshotRegistry() const override;
    std::string GetNewDocumentTitle() override;
    void GiveBackNewDocumentNumber() override;
    Colour GetBackColor() const override;
    const CGamma* GetMonitorGamma() const override;
    // The monitor gamma set of every document image, loaded from the
    // settings at the start.
    CGamma& MonitorGamma() noexcept { return *gamma_; }
    bool IsClosingAll() const override { return closingAll_; }
    void SetClosingAll(bool on) override { closingAll_ = on; }
    int GetCloseAnswer() const override { return closeAnswer_; }
    void SetCloseAnswer(int answer) override { closeAnswer_ = answer; }
    bool IsPreviewCloseAllowed() const override { return previewCloseAllowed_; }
    void SetPreviewCloseAllowed(bool allowed) override { previewCloseAllowed_ = allowed; }
    int GetCursorMode() const override;
    void SetCursorMode(int mode) override;
    void RunIdleUpdate() override;
    // The idle pass refreshes the history panel.
    void OnHistoryChanged(CLumivexDoc& doc) override;
    void AddToRecentFileList(const std::string& path) override;
    bool IsFullScreenOf(const CLumivexDoc& doc) const override;
    void EndFullScreen() override;
    void ActivateNextFrame() override;
    void ActivateFrameOf(CLumivexDoc& doc) override;
    bool IsPanelShown() const override { return panels_->GetVisiblePanel() != 0; }
    bool IsPreviewDialogOpen() const override { return previewOpen_; }
    [[nodiscard]] bool CreateFrame(const std::shared_ptr<CLumivexDoc>& doc) override;
    void InitialUpdateFrame(CLumivexDoc& doc) override;
    void DestroyFrames(CLumivexDoc& doc) override;
    void UpdateActiveFrameTitle() override;
    void OnTitleChanged(CLumivexDoc&) override { RefreshTitles(true); }

    // The drawing tools: the edit toolbar's colour, and the program's one
    // pen settings (kept in the settings store by the pen itself) and shape
    // tool for every document.
    Colour GetDrawColor() const override;
    CPrcPen* GetPenSettings() override { return &pen_; }
    CPrcShape* GetShapeTool() override { return &shape_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    struct Target : msg::MessageTarget {
        CDocumentHost* host = nullptr;
        msg::LRESULT on_message(std::uint32_t m, msg::WPARAM w, msg::LPARAM l) override {
            return host ? host->OnFrameMessage(m, w, l) : 0;
        }
    };
    void BeginPreview(void* dialog);
    void EndPreview();
    void GreyCloseItem(QMdiSubWindow* sub, bool grey) const;
    // A new document with a copy of the image, named with the next new
    // title, its image's records set as for a new image; null (after the
    // framework's message) when it cannot be made.
    std::shared_ptr<CLumivexDoc> NewImageDocument(const CZylImage& image, const std::string& path);
    void DeleteDocument(CLumivexDoc& doc);

    // Hands each question to the target of the moment.
    struct Prompter : IDocPrompter {
        IDocPrompter* target = nullptr;
        CQtDocPrompter* themed = nullptr;
        IDocPrompter& to() const { return target ? *target : *themed; }
        int MessageBox(const std::string& text, unsigned type, unsigned helpId) override {
            return to().MessageBox(text, type, helpId);
        }
        int AskHistoryTarget() override { return to().AskHistoryTarget(); }
        int AskCloseMessage(const std::string& q, bool allow) override { return to().AskCloseMessage(q, allow); }
        bool AskNewImage(NewImageRequest& r) override { return to().AskNewImage(r); }
        bool AskNewImageWithSize(NewImageRequest& r, const std::string& note) override {
            return to().AskNewImageWithSize(r, note);
        }
        bool GetSaveImageFileName(std::string& path, bool saveable) override {
            return to().GetSaveImageFileName(path, saveable);
        }
        void FileioMsgBox(int code, const std::string& file, unsigned icon) override {
            to().FileioMsgBox(code, file, icon);
        }
        void DocumentCreationFailed() override { to().DocumentCreationFailed(); }
    };

    // The tools of the program so far: the automatic level adjustment of
    // an opened file, through the operation catalogue, and the workflow
    // state of the bar.
    struct Tools : DocTools {
        IWorkFlowBar* bar = nullptr;
        // The measure window, made when first asked for.
        std::unique_ptr<CDlgMeasure> measure;
        void AutoLevel(CZylImage& image) override;
        CDlgMeasure* MeasureDialog() override;
        IWorkFlowBar* WorkFlowBar() override { return bar; }
        CBarChannelPalette* palette = nullptr;
        CBarChannelPalette* ChannelPalette() override { return palette; }
        // The cursor modes' tools with their windows.
        PixelInfoWindowTool pixelInfo;
        PhotometryWindowTool photometry;
        // The graph windows, made hidden on their first use.
        struct GraphWindow2D final : CDlgGraph2D {
            void Show(const CLumivexDoc* doc, Point a, Point b) override;
            bool IsShow(const CLumivexDoc* doc) const override;
            void Hide(const CLumivexDoc* doc) override;
            std::unique_ptr<::CDlgGraph2D> window;
        };
        struct GraphWindow3D final : CDlgGraph3D {
            void Show(const CLumivexDoc* doc, Point a, Point b) override;
            bool IsShow(const CLumivexDoc* doc) const override;
            void Hide(const CLumivexDoc* doc) override;
            std::unique_ptr<::CDlgGraph3D> window;
        };
        GraphWindow2D graph2D;
        GraphWindow3D graph3D;
        void HideViewersOf(CLumivexDoc& doc) override;
        const CDocumentHost* host = nullptr;
        CPrcPixelInfo* PixelInfo() override { return &pixelInfo; }
        CPrcPhotometry* Photometry() override { return &photometry; }
        void PhotometryOnCloseDocument(const CLumivexDoc* doc) override { photometry.OnCloseDocument(doc); }
        void HidePhotometry() override { photometry.Hide(); }
        void RefreshPhotometryImageLists() override { photometry.RefreshImageLists(); }
        bool PhotometryQueryCloseDocument(CLumivexDoc& doc) override { return photometry.QueryCloseDocument(&doc); }
        CDlgGraph2D* Graph2D() override { return &graph2D; }
        CDlgGraph3D* Graph3D() override { return &graph3D; }
        ImageDialogCore* RunningPreviewDialog() const override;
        int SpuitMenuType() const override {
            return host && host->spuitTarget_ ? host->spuitTarget_->SpuitMenuType() : 0;
        }
        msg::WindowHandle SpuitTarget() const override {
            return host && host->spuitTarget_ ? host->spuitTarget_->SpuitWindow() : msg::WindowHandle{};
        }
        bool RunningPreviewRefusesRefPoints() const override;
        bool HasWorkFlowBar() const override { return bar && bar->IsInitialized(); }
        bool IsWorkFlowRecording() const override { return bar && lumivex::IsWorkFlowRecording(*bar); }
        bool IsWorkFlowPreviewing() const override { return bar && lumivex::IsWorkFlowPreviewing(*bar); }
        bool IsWorkFlowRunning() const override { return bar && lumivex::IsWorkFlowRunning(*bar); }
        const CLumivexDoc* WorkFlowActiveDocument() const override {
            return bar ? dynamic_cast<const CLumivexDoc*>(bar->GetActiveDoc()) : nullptr;
        }
        void WorkFlowPreviewOff() override {
            if (bar) bar->OnChkPreview(0);
        }
        void WorkFlowRecordOff() override {
            if (bar) bar->OnBtnRec(0);
        }
        void ClearWorkFlowTarget() override {
            if (host && host->messages_) host->messages_->SetWorkFlowDocument(nullptr);
        }
    };

    // Hands the messages and commands to the bar of the moment; without
    // one, the defaults of a program that has none.
    struct WorkFlowBarRef : IWorkFlowBar {
        IWorkFlowBar* target = nullptr;
        IWorkFlowBar none;
        IWorkFlowBar& to() { return target ? *target : none; }
        const IWorkFlowBar& to() const { return target ? *target : none; }
        bool IsInitialized() const override { return to().IsInitialized(); }
        bool IsRecWorkFlow() const override { return to().IsRecWorkFlow(); }
        bool IsPreviewChecked() const override { return to().IsPreviewChecked(); }
        bool IsProcessing() const override { return to().IsProcessing(); }
        Rect GetSelectionRect() const override { return to().GetSelectionRect(); }
        bool GetSelectionReverse() const override { return to().GetSelectionReverse(); }
        bool GetSelectionInnerMask() const override { return to().GetSelectionInnerMask(); }
        void SetSelectionParam(int reverse, double feather) override { to().SetSelectionParam(reverse, feather); }
        void SetSelection(const Rect* rect, std::int32_t value) override { to().SetSelection(rect, value); }
        void ClearSelection() override { to().ClearSelection(); }
        void SetMask(const std::u16string& name, unsigned first, unsigned second) override {
            to().SetMask(name, first, second);
        }
        void ClearMask() override { to().ClearMask(); }
        void GetMask(std::u16string& name, unsigned& first, unsigned& second) const override {
            to().GetMask(name, first, second);
        }
        int GetCurSel() const override { return to().GetCurSel(); }
        int GetStepCount() const override { return to().GetStepCount(); }
        bool IsWorkFlowEmpty() const override { return to().IsWorkFlowEmpty(); }
        const CLumivexDocInterface* GetActiveDoc() const override { return to().GetActiveDoc(); }
        bool ConfirmUnsaved() override { return to().ConfirmUnsaved(); }
        void OnBtnOpen() override { to().OnBtnOpen(); }
        void OnBtnSave() override { to().OnBtnSave(); }
        void OnBtnUp() override { to().OnBtnUp(); }
        void OnBtnDown() override { to().OnBtnDown(); }
        void OnBtnDelete() override { to().OnBtnDelete(); }
        void OnBtnClear() override { to().OnBtnClear(); }
        void UpdateStyleButton(int button, bool enabled) override { to().UpdateStyleButton(button, enabled); }
        void OnLstStepItemChanged(const void* notification) override { to().OnLstStepItemChanged(notification); }
        bool IsDlgUsedInSelectedItem() const override { return to().IsDlgUsedInSelectedItem(); }
        void OnBtnEdit() override { to().OnBtnEdit(); }
        void OnBtnRec() override { to().OnBtnRec(); }
        void OnBtnRec(int on) override { to().OnBtnRec(on); }
        void OnBtnOk() override { to().OnBtnOk(); }
        void OnChkPreview() override { to().OnChkPreview(); }
        void OnChkPreview(int on) override { to().OnChkPreview(on); }
        void OnRdPreviewAll() override { to().OnRdPreviewAll(); }
        void OnRdPreviewSel() override { to().OnRdPreviewSel(); }
        void AddCmd(const std::string& text, const std::string& script) override { to().AddCmd(text, script); }
        void AddSelection(const std::string& text, const std::string& params) override {
            to().AddSelection(text, params);
        }
        void TurnOffRecPreview() override { to().TurnOffRecPreview(); }
    };
    WorkFlowBarHooks FrameHooks();

    struct ProcessingServices : DocCommandHost {
        CDocumentHost* host = nullptr;
        void ActivateMainWindow() override;
        void AddWorkFlowCmd(const std::string& text, const std::string& script) override {
            host->workflow_.AddCmd(text, script);
        }
        const CGamma* MonitorGamma() const override { return host->GetMonitorGamma(); }
        // The dialog that takes the views' eyedropper picks while it runs.
        void SetSpuitTarget(IProcessingDialog* dialog) override { host->spuitTarget_ = dialog; }
        Colour BackColour() const override { return host->GetBackColor(); }
        std::string AppDataPath() const override;
        int* NewDocumentCounter() override;
        bool IsMainWindowCommandEnabled(unsigned id) const override {
            return OnUpdateMainWindowBatchCommand(id, host->BatchFrame(false));
        }
        PanelCommands* Panels() override { return &host->panelCommands_; }
        bool IsCtrlShiftHeld() const override;
        void UpdateChannelPalette() override { host->RefreshChannelPalette(false, false, 1); }
        const PsfCommand* PsfMeasurement() const override { return &psf; }
        PsfCommand psf = ProgramPsfCommand();
    };

    // The main window as panel display sees it. The bars are the tool bars
    // (the edit bar among them), the workflow bar, the side bar, the folder
    // bar, the status bar and the ribbon's two bars.
    struct PanelFrame : IPanelFrame {
        CDocumentHost* host = nullptr;
        IPanelHost& Panels() override { return *host->panels_; }
        std::shared_ptr<CVmManager> Manager() const override { return host->manager_; }
        msg::WindowHandle Window() const override { return host->mainWindow_; }
        std::string UserDataFolder() const override;
        bool SideBarOnThirdItem() const override;
        int BarCount() const override;
        bool IsBarVisible(int bar) const override;
        void ShowBar(int bar, bool show) override;
        void SetAcceptDrops(bool accept) override;
        void UpdateRibbon() override;
        void UpdateChannelPalette() override { host->processing_.UpdateChannelPalette(); }
        void ReportPanelFailure() override;
        bool IsPreviewDialogOpen() const override { return host->IsPreviewDialogOpen(); }
        const IWorkFlowBar* WorkFlowBar() const override { return &host->workflow_; }
        QWidget* Bar(int bar) const;
    };

    CMainFrame& frame_;
    std::unique_ptr<CGamma> gamma_;
    Target target_;
    msg::WindowHandle progress_;
    msg::WindowHandle mainWindow_;
    std::shared_ptr<CVmManager> manager_;
    CQtDocPrompter themed_;
    Prompter prompter_;
    CDocFileFront files_;
    // The documents' read options: the defaults, but while OpenAs reads.
    CReadParam readOptions_;
    CReadParam rawDark_;
    Tools tools_;
    // The workflow bar until it is built: nothing recorded.
    WorkFlowBarRef workflow_;
    // The panel window until it is built: no panel shown.
    IPanelHost noPanels_;
    IPanelHost* panels_ = &noPanels_;
    ProcessingServices processing_;
    PanelFrame panelFrame_;
    PanelCommands panelCommands_{panelFrame_};
    // Before the documents, which use them, so that they outlive them.
    CPrcPen pen_;
    CPrcShape shape_;
    std::unique_ptr<CDocumentList> list_;
    std::unique_ptr<MainWindowMessages> messages_;
    std::map<const CLumivexDoc*, PrintSettings> print_;
    // The child frames DestroyFrames took out of the MDI area, until their
    // deferred deletion: a host that goes first deletes them itself, so that
    // no view outlives the services its document reaches.
    std::vector<QPointer<QMdiSubWindow>> closing_;
    std::function<void(ImageView*)> viewShown_;
    std::function<void(const std::string&)> viewMessages_;
    std::function<void(const std::string&)> recentFile_;
    std::function<bool()> fullScreenOn_;
    std::function<void()> leaveFullScreen_;
    bool closingAll_ = false;
    int closeAnswer_ = kAnswerYes;
    bool previewCloseAllowed_ = false;
    // Set while the document's own close takes its frames down.
    bool destroying_ = false;
    bool previewOpen_ = false;
    void* previewDialog_ = nullptr;
    IProcessingDialog* spuitTarget_ = nullptr;
    std::weak_ptr<CLumivexDoc> previewActivated_;
    std::function<void(void*)> previewCancel_;
    std::function<void(bool)> previewState_;
    std::function<void(bool, bool, int)> paletteRefresh_;
    std::function<void(msg::WPARAM)> paletteRequest_;
    std::function<msg::LRESULT(msg::WPARAM, msg::LPARAM)> updaterNotify_;
};

}  // namespace lumivex
