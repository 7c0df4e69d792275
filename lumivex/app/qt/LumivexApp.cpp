#include "LumivexApp.h"
#include "ScriptingHost.h"

#include "FrameProgress.h"
#include "FullScreen.h"
#include "InterpreterDialog.h"
#include "AppDialogs.h"
#include "EnvironmentDialog.h"
#include "LevelButtonDialog.h"
#include "qorsys/QorSys.h"
#include "BatchScriptDialogs.h"
#include "CalibrationDialogs.h"
#include "TextBoxDialog.h"
#include "Printing.h"
#include "DocumentHost.h"
#include "WorkFlowBar.h"
#include "lumivex/MainWindowCommands.h"
#include "UpdaterAlerts.h"
#include "lumivex/AppCommands.h"
#include "lumivex/BatchCommands.h"
#include "lumivex/ToolCommands.h"
#include "lumivex/PanelCommands.h"
#include "lumivex/CalibrationCommands.h"
#include "lumivex/CleanReset.h"
#include "lumivex/CommandByName.h"
#include "DialogReport.h"
#include "DuplicateDialog.h"
#include "SetPixelInfoDialog.h"
#include "ImageMaskSelectDialog.h"
#include "PositionEditDialog.h"
#include "GuidePage.h"
#include "InitialModeDialog.h"
#include "NoticeDialog.h"
#include "PrinterDialog.h"
#include "SplashScreen.h"
#include "HistoryBar.h"
#include "ChannelPalette.h"
#include "lumivex/DocumentCommands.h"
#include "lumivex/FrameCommands.h"
#include "lumivex/FrameRules.h"
#include "lumivex/LibraryDialogs.h"
#include "lumivex/qt/FrameRibbon.h"
#include "lumivex/qt/FrameBars.h"
#include "lumivex/qt/ImageView.h"
#include "lumivex/CursorModes.h"
#include "lumivex/qt/SelectionDialogs.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/qt/MainFrame.h"
#include "lumivex/qt/OwnerMenuStyle.h"
#include "lumivex/OperationCatalogue.h"

#include "qorbmp/Bmp.h"
#include "qorbrn/Bitran.h"
#include "qorcim/Progress.h"
#include "qorcim/VmManager.h"
#include "qorcim/WindowMessage.h"
#include "qorcst/CommonNetwork.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/Services.h"
#include "qorcst/qt/SettingsHooks.h"
#include "qorgif/Gif.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ImgSupport.h"
#include "qorimg/ZylImage.h"
#include "qordcm/qt/DlgHelperSettings.h"
#include "qordcm/qt/DlgShift.h"
#include "qordcm/PrcAutoLevel.h"
#include "qord01/qt/Dialogs.h"
#include "qordbt/qt/DlgBatchBayerToRgb.h"
#include "qordbt/qt/DlgBatchCommonDarkFlat.h"
#include "qordbt/qt/DlgBatchIndiviDarkFlat.h"
#include "qordbt/qt/DlgBatchBrighter.h"
#include "qordbt/qt/DlgBatchCustomComposit.h"
#include "CompositScripts.h"
#include "qordbt/qt/DlgBatchMetcalf.h"
#include "qordbt/qt/DlgBatchPosition.h"
#include "qordbt/qt/DlgBatchNoiseCut.h"
#include "qordbt/qt/DlgBatchPixelMapping.h"
#include "qordbt/qt/DlgBatchStack.h"
#include "qordbt/qt/DlgMakePixelMapping.h"
#include "qormov/Movie.h"
#include "qormov/qt/DlgMovie.h"
#include "qord01/qt/DlgDeconv.h"
#include "qord01/qt/DlgBayerToRgb.h"
#include "qord01/qt/DlgBlur.h"
#include "qord01/qt/DlgFlat.h"
#include "qord01/qt/DlgRotationalGradient.h"
#include "qord01/qt/DlgBayerToRgbCorrect.h"
#include "qord01/qt/DlgResize.h"
#include "qord01/qt/DlgAutoStretch.h"
#include "qord01/qt/DlgMosaic.h"
#include "qord01/qt/DlgMakeMask.h"
#include "qord01/qt/DlgPixelMapping.h"
#include "qord01/qt/DlgRotate.h"
#include "qord01/qt/DlgSeparation.h"
#include "qord01/qt/DlgDustRemoval.h"
#include "qord01/qt/DlgGamma.h"
#include "qord01/qt/RunnerQuestions.h"
#include "qord01/qt/DlgRcAstro.h"
#include "qord01/QorProc.h"
#include "qord01/RcAstroExchange.h"
#include "qord03/qt/DlgBlink.h"
#include "lumivex/qt/QorDialogAdaptor.h"
#include "lumivex/FormatLibraries.h"
#include "qordng/DngLibrary.h"
#include "qorjpg/Jpeg.h"
#include "qormrw/MrwLibrary.h"
#include "qorarw/ArwLibrary.h"
#include "qornef/NefLibrary.h"
#include "qorthm/FileOpenRoute.h"
#include "qorthm_dialogs/qt/DlgThumbnail.h"
#include "qorthm_dialogs/qt/FileDlgEx.h"
#include "qorcrw/CrwLibrary.h"
#include "qorraf/RafLibrary.h"
#include "qorpef/PefLibrary.h"
#include "qorraw/RawImage.h"
#include "qorios/ZylImageIO.h"
#include "qorios/ReadParam.h"
#include "qordio/ZylImageDscIO.h"
#include "qordio/qt/DlgLoadDcRaw.h"
#include "qorios/qt/FileNameDialogs.h"
#include "qorios/qt/LoadDialogs.h"
#include "qorios/qt/SaveDialogs.h"
#include "qormtf/Mutoh.h"
#include "qorpcd/PhotoCD.h"
#include "qorreg/Registry.h"
#include "qorsbg/Sbig.h"
#include "qorclp/qt/ZylClipboard.h"
#include "qortwn/ZylTwn.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QDockWidget>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>
#include <QToolBar>
#include <QUrl>
#include <QUrlQuery>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QLockFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintDialog>
#include <QPrinter>
#include <QScreen>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QTranslator>
#include <QLibraryInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "qorpnl/qt/Panels.h"
#include "qorpnl/qt/PanelRawDevFile.h"
#include "qorpnl/qt/ProcPanel.h"

namespace lumivex {

namespace {

// The program's panel window: qorpnl's host laid over the main window's
// central area, with the main window's records turned into the host's. The
// host's panel-shown signal is the main window's message 1203.
class ProgramPanelHost final : public IPanelHost {
public:
    ProgramPanelHost(QWidget* area, std::function<void(int)> panelMode)
        : area_(area), panelMode_(std::move(panelMode)) {}
    ~ProgramPanelHost() override { delete wnd_.data(); }
    int GetVisiblePanel() const override { return wnd_ ? wnd_->GetVisiblePanel() : 0; }
    bool IsAvailable() const override { return area_ != nullptr; }
    bool Exists() const override { return wnd_ && wnd_->Exists(); }
    bool Create(const std::shared_ptr<CVmManager>& manager, msg::WindowHandle, const std::string& folder) override {
        if (!area_) return false;
        if (!wnd_) {
            wnd_ = new pnl::CPanelWnd(area_);
            QObject::connect(wnd_, &pnl::CPanelWnd::panelShown, wnd_, [this](int enter) {
                if (panelMode_) panelMode_(enter);
            });
            QObject::connect(wnd_, &pnl::CPanelWnd::helpRequested, wnd_, [this] {
                if (help_) help_(wnd_ ? wnd_->GetVisiblePanel() : 0);
            });
            QObject::connect(wnd_, &pnl::CPanelWnd::commandRequested, wnd_, [this](const QString& command) {
                if (command_) command_(command.toStdString());
            });
        }
        if (!wnd_->Create(manager, folder)) return false;
        // The image-adjustment panel hands its result to the main window
        // (1205 save under a new name, 1204 edit in an image window).
        if (auto* proc = qobject_cast<pnl::CPanelProcFrame*>(wnd_->ProcFrame())) {
            proc->showMenu = [this](QPoint at) {
                if (menu_) menu_(at);
            };
            proc->saveImage = [this](const CZylImage* image) { return saveImage_ ? saveImage_(image) : 1; };
            proc->editImage = [this](const CZylImage* image, const std::shared_ptr<CZylImage>* source) {
                return editImage_ ? editImage_(image, source) : 1;
            };
        }
        // The RAW-development bar hands a stacked result over the same way.
        if (auto* raw = qobject_cast<pnl::CPanelRawDevFrame*>(wnd_->RawDevFrame())) {
            raw->showMenu = [this](QPoint at) {
                if (menu_) menu_(at);
            };
            raw->saveImage = [this](const CZylImage* image) { return saveImage_ ? saveImage_(image) : 1; };
            raw->editImage = [this](const CZylImage* image, const std::shared_ptr<CZylImage>* source) {
                return editImage_ ? editImage_(image, source) : 1;
            };
        }
        return true;
    }
    void SetImageHandlers(std::function<int(const CZylImage*)> save,
                          std::function<int(const CZylImage*, const std::shared_ptr<CZylImage>*)> edit) {
        saveImage_ = std::move(save);
        editImage_ = std::move(edit);
    }
    void OnPanelChange(int mode, const RawDevPanelParam& param) override {
        if (!wnd_) return;
        pnl::PanelChangeRawDev record;
        record.nFileMode = param.fileListFlag;
        record.pFiles = param.files;
        record.nOperationGuide = param.sideBar;
        wnd_->OnPanelChange(mode, &record);
    }
    void OnPanelChange(int mode, const ProcPanelParam& param) override {
        if (!wnd_) return;
        pnl::PanelChangeProc record;
        record.bShowRawDevButton = param.firstValue;
        record.nSource = param.sourceKind;
        record.strFile = param.filePath;
        record.spImage = param.image;
        record.nOperationGuide = param.sideBar;
        wnd_->OnPanelChange(mode, &record);
    }
    void Show() override {
        if (!wnd_) return;
        wnd_->show();
        wnd_->raise();
    }
    void Hide() override {
        if (wnd_) wnd_->hide();
    }

    // The control bars' help (command 57670) with the panel shown, and the
    // guide pages' command links.
    void SetHelp(std::function<void(int shownPanel)> help) { help_ = std::move(help); }
    void SetCommand(std::function<void(const std::string&)> command) { command_ = std::move(command); }
    // The bars' menu buttons (the main window's message 1210): the program's
    // menu at a screen point.
    void SetMenu(std::function<void(QPoint)> menu) { menu_ = std::move(menu); }

private:
    QPointer<QWidget> area_;
    QPointer<pnl::CPanelWnd> wnd_;
    std::function<void(int)> panelMode_;
    std::function<void(int)> help_;
    std::function<void(const std::string&)> command_;
    std::function<void(QPoint)> menu_;
    std::function<int(const CZylImage*)> saveImage_;
    std::function<int(const CZylImage*, const std::shared_ptr<CZylImage>*)> editImage_;
};

}  // namespace

namespace {

// The dialog-less runner with the command number of its row.
class ProcRunner : public lumivex::CQorNoDialogAdaptor {
public:
    ProcRunner() : CQorNoDialogAdaptor(std::make_unique<CQorProc>()) {}
    void SetMode(int mode) override { static_cast<CQorProc*>(Runner())->SetMode(mode); }
    void SetAutoLevel() override { (void)static_cast<CQorProc*>(Runner())->SetAutoLevel(); }  // always 1
};

// The star-mask window with the document it made and its choice to set
// the mask on the source.
class MakeMaskDialog : public lumivex::CQorDialogAdaptor, public lumivex::IMakeMaskResult {
public:
    MakeMaskDialog() : CQorDialogAdaptor(std::make_unique<CDlgMakeMask>()) {}
    CLumivexDoc* GetResultDocument() const override {
        auto* made = static_cast<CLumivexDocInterface*>(Mask().GetNewlyMadeDoc());
        return dynamic_cast<CLumivexDoc*>(made);
    }
    bool IsUseAsMask() const override { return Mask().Model().useNow != 0; }

private:
    CDlgMakeMask& Mask() const { return *static_cast<CDlgMakeMask*>(Dialog()); }
};

// The rotation dialog with the main window's background colour.
class RotateDialog : public lumivex::CQorDialogAdaptor {
public:
    RotateDialog() : CQorDialogAdaptor(std::make_unique<CDlgRotate>()) {}
    void SetBackColor(lumivex::Colour colour) override { static_cast<CDlgRotate*>(Dialog())->SetBackColor(colour); }
};

// The separation dialog in the document's memory manager; mode 0 is the
// CMY separation.
class SeparationDialog : public lumivex::CQorDialogAdaptor {
public:
    explicit SeparationDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<CDlgSeparation>(manager)) {}
    void SetMode(int mode) override { static_cast<CDlgSeparation*>(Dialog())->SetRgb(mode ? 1 : 0); }
};

// The batch stacking dialog: the image active when it started, the
// counter of its results' titles, and the working document it made itself
// when it was started without one (the host closes it after the run).
class BatchStackDialog : public lumivex::CQorDialogAdaptor, public lumivex::IBatchStackDialog {
public:
    explicit BatchStackDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<lumivex::bt::CDlgBatchStack>(manager)) {}
    void SetReferenceImage(std::shared_ptr<CZylImage> image) override { Stack().SetActiveImage(std::move(image)); }
    void SetSnapshotRegistry(std::shared_ptr<lumivex::ImageSnapshotRegistry> registry) override {
        registry_ = std::move(registry);
    }
    void SetNewDocumentCounter(int counter) override { Stack().SetNewWindowNo(counter); }
    CLumivexDoc* GetDocument() const override {
        auto* made = static_cast<lumivex::bt::CDlgBatchStack*>(Dialog())->GetMadeDocument();
        return dynamic_cast<CLumivexDoc*>(made);
    }

private:
    lumivex::bt::CDlgBatchStack& Stack() const { return *static_cast<lumivex::bt::CDlgBatchStack*>(Dialog()); }
    std::shared_ptr<lumivex::ImageSnapshotRegistry> registry_;
};

// The batch dark and flat calibration with common frames: the user-data
// folder of the dark library and the preview background colour.
class BatchCommonDarkFlatDialog : public lumivex::CQorDialogAdaptor {
public:
    explicit BatchCommonDarkFlatDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<lumivex::bt::CDlgBatchCommonDarkFlat>(manager)) {}
    void SetAppDataPath(const std::string& path) override { Batch().SetAppDataPath(path); }
    void SetBackColor(lumivex::Colour colour) override { Batch().SetPreviewBKColor(colour); }

private:
    lumivex::bt::CDlgBatchCommonDarkFlat& Batch() const {
        return *static_cast<lumivex::bt::CDlgBatchCommonDarkFlat*>(Dialog());
    }
};

// The batch dark and flat calibration with individual frames: the preview
// background colour.
class BatchIndiviDarkFlatDialog : public lumivex::CQorDialogAdaptor {
public:
    explicit BatchIndiviDarkFlatDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<lumivex::bt::CDlgBatchIndiviDarkFlat>(manager)) {}
    void SetBackColor(lumivex::Colour colour) override {
        static_cast<lumivex::bt::CDlgBatchIndiviDarkFlat*>(Dialog())->SetPreviewBKColor(colour);
    }
};

// The lighten/darken and the moving-object batch composites: the new
// document's preset title, the snapshot registry and the document made.
class BatchSampleDialog : public lumivex::CQorDialogAdaptor, public lumivex::IBatchSampleDialog {
public:
    explicit BatchSampleDialog(std::unique_ptr<lumivex::bt::CBatchSampleDialog> dialog)
        : CQorDialogAdaptor(std::move(dialog)) {}
    void SetSnapshotRegistry(std::shared_ptr<lumivex::ImageSnapshotRegistry> registry) override {
        Sample().SetSnapshotRegistry(std::move(registry));
    }
    void SetNewDocumentTitle(const std::string& title) override { Sample().SetNewDocumentTitle(title); }
    CLumivexDoc* GetResultDocument() const override { return dynamic_cast<CLumivexDoc*>(Sample().GetResultDocument()); }
    void SetGammaPtr(const CGamma* gamma) override { Sample().SetGammaPtr(const_cast<CGamma*>(gamma)); }
    void SetSelectionRect(const CRect& rect) override { Sample().SetSelectionRect(rect); }
    void SetBackColor(lumivex::Colour colour) override { Sample().SetPreviewBKColor(colour); }

private:
    lumivex::bt::CBatchSampleDialog& Sample() const { return *static_cast<lumivex::bt::CBatchSampleDialog*>(Dialog()); }
};

// The custom composite: the batch frame's set-up, and its scripts loaded by
// the application's interpreter; a script that fails to load is reported
// and lists no method.
class BatchCustomCompositDialog : public BatchSampleDialog, public lumivex::IBatchInterpreterDialog {
public:
    explicit BatchCustomCompositDialog(std::shared_ptr<CVmManager> manager)
        : BatchSampleDialog(std::make_unique<lumivex::bt::CDlgBatchCustomComposit>(std::move(manager))) {}
    void SetParentWindow(lumivex::msg::WindowHandle) override {}
    void SetProgressPump(bool*, lumivex::msg::WindowHandle) override {}
    void SetInterpreter(lumivex::CInterpreter* interpreter) override {
        static_cast<lumivex::bt::CDlgBatchCustomComposit*>(Dialog())->SetScriptLoader(
            [interpreter](const std::string& path) { return lumivex::LoadCompositMethodNames(interpreter, path); });
    }
};

// The document's selection as the smart repair dialog sees it.
class DocumentDustSelection final : public lumivex::dlg::DustSelection {
public:
    void Reset(CSelectionEx* selection) noexcept { selection_ = selection; }
    int State() const override { return selection_ ? selection_->GetState() : CSelection::kStateNone; }
    bool Rect(CRect& rect) const override { return selection_ && selection_->GetRect(&rect); }
    void Clear() override {
        if (selection_) selection_->Clear();
    }

private:
    CSelectionEx* selection_ = nullptr;
};

// The smart repair dialog with the document's selection.
class DustRemovalDialog : public lumivex::CQorDialogAdaptor {
public:
    DustRemovalDialog() : CQorDialogAdaptor(std::make_unique<CDlgDustRemoval>()) {
        static_cast<CDlgDustRemoval*>(Dialog())->SetSelectionPtr(&selection_);
    }
    void SetSelection(CSelectionEx* selection) override { selection_.Reset(selection); }

private:
    DocumentDustSelection selection_;
};

// The mosaic dialog with the main window's background colour.
class MosaicDialog : public lumivex::CQorDialogAdaptor {
public:
    MosaicDialog() : CQorDialogAdaptor(std::make_unique<CDlgMosaic>()) {}
    void SetBackColor(lumivex::Colour colour) override { static_cast<CDlgMosaic*>(Dialog())->SetBackColor(colour); }
};

// The pixel-mapping dialog on the document's memory manager, with the
// library the document's command made for it (released after the dialog).
class PixelMappingDialog : public lumivex::CQorDialogAdaptor {
public:
    explicit PixelMappingDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<CDlgPixelMapping>(manager)) {}
    void SetPixelMappingLibrary(CPrcPixelMappingLibrary* library) override {
        static_cast<CDlgPixelMapping*>(Dialog())->SetLibrary(library);
    }
};

// The batch pixel mapping with the library the command made for it.
class BatchPixelMappingDialog : public lumivex::CQorDialogAdaptor {
public:
    explicit BatchPixelMappingDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<lumivex::bt::CDlgBatchPixelMapping>(manager, nullptr)) {}
    void SetPixelMappingLibrary(CPrcPixelMappingLibrary* library) override {
        static_cast<lumivex::bt::CDlgBatchPixelMapping*>(Dialog())->SetLibrary(library);
    }
};

// The auto stretch dialog with the folder of its coefficient library.
class AutoStretchDialog : public lumivex::CQorDialogAdaptor {
public:
    AutoStretchDialog() : CQorDialogAdaptor(std::make_unique<CDlgAutoStretch>()) {}
    void SetAppDataPath(const std::string& path) override {
        static_cast<CDlgAutoStretch*>(Dialog())->SetAppDataPath(path);
    }
};

// The canvas size dialog with the main window's background colour.
class ResizeDialog : public lumivex::CQorDialogAdaptor {
public:
    ResizeDialog() : CQorDialogAdaptor(std::make_unique<CDlgResize>()) {}
    void SetBackColor(lumivex::Colour colour) override { static_cast<CDlgResize*>(Dialog())->SetBackColor(colour); }
};

// The Bayer-to-RGB dialog with the main window's background colour and the
// history step being edited.
class BayerToRgbDialog : public lumivex::CQorDialogAdaptor {
public:
    BayerToRgbDialog() : CQorDialogAdaptor(std::make_unique<CDlgBayerToRgb>()) {}
    void SetBackColor(lumivex::Colour colour) override { static_cast<CDlgBayerToRgb*>(Dialog())->SetBackColor(colour); }
    void SetOperation(const char* operation) override {
        static_cast<CDlgBayerToRgb*>(Dialog())->SetOperation(operation);
    }
};

// The blur dialog with the history step's operation, which picks and locks
// its kind.
class BlurDialog : public lumivex::CQorDialogAdaptor {
public:
    BlurDialog() : CQorDialogAdaptor(std::make_unique<CDlgBlur>()) {}
    void SetOperation(const char* operation) override { static_cast<CDlgBlur*>(Dialog())->SetOperation(operation); }
};

// The flattening dialog with the history step's operation.
class FlatDialog : public lumivex::CQorDialogAdaptor {
public:
    FlatDialog() : CQorDialogAdaptor(std::make_unique<CDlgFlat>()) {}
    void SetOperation(const char* operation) override { static_cast<CDlgFlat*>(Dialog())->SetOperation(operation); }
};

// The corona dialog with its command's (or history step's) operation.
class RotationalGradientDialog : public lumivex::CQorDialogAdaptor {
public:
    RotationalGradientDialog() : CQorDialogAdaptor(std::make_unique<CDlgRotationalGradient>()) {}
    void SetOperation(const char* operation) override {
        static_cast<CDlgRotationalGradient*>(Dialog())->SetOperation(operation);
    }
};

// The image restoration dialog with the monitor gamma, the selection
// rectangle and the history step being edited.
class DeconvDialog : public lumivex::CQorDialogAdaptor {
public:
    explicit DeconvDialog(const std::shared_ptr<CVmManager>& manager)
        : CQorDialogAdaptor(std::make_unique<CDlgDeconv>(manager)) {}
    void SetGammaPtr(const CGamma* gamma) override {
        // The dialog only reads the table.
        static_cast<CDlgDeconv*>(Dialog())->SetGammaPtr(const_cast<CGamma*>(gamma));
    }
    void SetSelectionRect(const CRect& rect) override { static_cast<CDlgDeconv*>(Dialog())->SetSelectionRect(rect); }
    void SetOperation(const char* operation) override { static_cast<CDlgDeconv*>(Dialog())->SetOperation(operation); }
};

// A question of the dialog library as a processing command's dialog: only
// its modal run means anything.
class QuestionDialog : public lumivex::IProcessingDialog {
public:
    explicit QuestionDialog(std::unique_ptr<lumivex::CQorDialog> dialog) : dialog_(std::move(dialog)) {}
    void Set(CLumivexDocInterface*, ImagePtr, ImagePtr, const lumivex::ImageParameters*, int, int) override {}
    [[nodiscard]] int DoModeless() override { return DoModal(); }
    [[nodiscard]] int DoModal() override { return dialog_ ? lumivex::RunDocumentDialog(*dialog_) : -1; }
    std::string GetCmdText() const override { return {}; }
    std::string GetScriptLine() const override { return {}; }
    bool IsImageChanged() const override { return false; }
    bool IsProcessError() const override { return false; }

private:
    std::unique_ptr<lumivex::CQorDialog> dialog_;
};

}  // namespace

namespace {

// The documents of the program as the dark-frame list offers them: the
// title, and the current image while the document is open.
class ProgramDarkFrames final : public dio::IDarkFrameDocuments {
public:
    explicit ProgramDarkFrames(CDocumentHost* host) : host_(host) {}
    std::vector<dio::DarkFrameDocument> Documents() const override {
        std::vector<dio::DarkFrameDocument> out;
        for (const auto& doc : host_->Documents().Documents()) {
            std::weak_ptr<CLumivexDoc> weak = doc;
            out.push_back({doc->GetTitle(), doc.get(), [weak]() -> CZylImage* {
                               const auto d = weak.lock();
                               return d ? d->GetImage().get() : nullptr;
                           }});
        }
        return out;
    }

private:
    CDocumentHost* host_;
};

// The colour adjustment dialog behind the raw load dialogs' Settings button.
class ColourAdjustDialog final : public dio::IRawDevelopSettingsDialog {
public:
    explicit ColourAdjustDialog(std::shared_ptr<CVmManager> manager) : dialog_(QApplication::activeWindow()) {
        dialog_.SetVmManager(std::move(manager));
    }
    void SetPreviewFile(int on) override { dialog_.SetPreviewFile(on); }
    void SetPreviewPath(const std::string& path) override { dialog_.SetPreviewPath(path); }
    void SetPreviewBackGroundColor(std::uint32_t colour) override { dialog_.SetPreviewBackGroundColor(colour); }
    void SetIsUseThumbnailColor(int on) override { dialog_.SetIsUseThumbnailColor(on); }
    void SetRegKey(const std::string& section) override { dialog_.SetRegKey(section); }
    void SetCFA(int pattern, int automatic) override { dialog_.SetCFA(static_cast<CFAPattern>(pattern), automatic); }
    void SetBrightness(int grey) override { dialog_.SetBrightness(grey); }
    void SetHoneyCombDirect(std::uint8_t direct) override { dialog_.SetHoneyCombDirect(direct); }
    void SetDarkCorrect(int on) override { dialog_.SetDarkCorrect(on); }
    void SetDarkCorrectImagePtr(CZylImage* image) override { dialog_.SetDarkCorrectImagePtr(image); }
    int DoModal() override { return dialog_.exec() == QDialog::Accepted ? IDOK : IDCANCEL; }

private:
    CDlgBayerToRgbCorrect dialog_;
};

}  // namespace

namespace {

// The items that show a check mark: the mask switches and the pen's
// colour sources.
bool IsCheckedCommand(unsigned id) {
    if (id == 23044 || id == 23045) return true;
    for (const PenCommandInfo& pen : PenCommands())
        if (pen.id == id) return pen.type >= 0;
    return false;
}

constexpr int kFileNewCommand = 57600;
constexpr int kFileOpenCommand = 57601;
// How often a posted command looks again whether the program is idle.
constexpr int kPostedCommandRetryMs = 50;
constexpr int kMovieOpenCommand = 23019;
constexpr int kFileOpenTypeCommand = 23005;
constexpr int kPhotoCdOpenCommand = 22946;
constexpr int kUnsignedFitsOpenCommand = 22947;
constexpr int kByteImageOpenCommand = 22948;
constexpr int kFileCloseCommand = 57602;
constexpr int kFileSaveCommand = 57603;
constexpr int kFileSaveAsCommand = 57604;
constexpr int kRevertCommand = 22867;
constexpr int kCloseAllCommand = 23017;
constexpr int kAppExitCommand = 57665;
constexpr int kPageSetupCommand = 57606;
constexpr int kAboutCommand = 57664;
constexpr int kPrintCommand = 57607;
constexpr int kPrintDirectCommand = 57608;
constexpr int kPrintPreviewCommand = 57609;
constexpr int kPrinterSetupCommand = 22993;
constexpr int kShowMaximized = 3;

// The local data folder of the user (XDG), where the user folder lives.
std::filesystem::path LocalDataFolder() {
    if (const char* x = std::getenv("XDG_DATA_HOME"); x && *x == '/') return x;
    if (const char* home = std::getenv("HOME"); home && *home) return std::filesystem::path(home) / ".local" / "share";
    return {};
}

constexpr int kFullScreenCommand = 22931;
constexpr int kDuplicateCommand = 22827;
constexpr int kEnvironmentCommand = 22932;
constexpr int kMonitorGammaCommand = 22836;
constexpr int kHelpContentsCommand = 23031;

struct WebPage {
    int id;
    const char* setting;
    const char* address;
};
// The maker's pages; each address can be changed in the settings.
constexpr WebPage kWebPages[] = {
    {23300, "ProductPageUrl", "https://www.orlenwick.example/lumivex10/"},
    {23301, "FaqPageUrl", "https://www.orlenwick.example/lumivex10/faq/"},
    {23303, "ContactPageUrl", "https://www.orlenwick.example/contact/"},
    {23304, "UpdatePageUrl", "https://www.orlenwick.example/lumivex10/update/"},
};

}  // namespace

QUrl WebPageUrl(int id) {
    for (const WebPage& page : kWebPages) {
        if (page.id != id) continue;
        std::string address;
        CRegistry::Read("General", page.setting, std::string(page.address), address);
        QUrl url(QString::fromStdString(address));
        if (id == 23304) {
            std::string updater;
            CRegistry::Read("General", "Updater", std::string(), updater);
            QUrlQuery query(url);
            query.addQueryItem("ver", QString::fromStdString(updater.empty() ? "10.0" : updater));
            url.setQuery(query);
        }
        return url;
    }
    return {};
}

CLumivexApp::CLumivexApp(int& argc, char** argv) : QApplication(argc, argv) {
    setApplicationName("lumivex");
    setOrganizationName("Orlenwick");
    screenshot_ = qEnvironmentVariable("LUMIVEX_SCREENSHOT");
    if (const QString report = qEnvironmentVariable("LUMIVEX_DIALOG_REPORT"); !report.isEmpty())
        installEventFilter(new lumivex::CDialogReport(report, this));
    if (const QString record = qEnvironmentVariable("LUMIVEX_ACTIVE_REPORT"); !record.isEmpty())
        lumivex::RecordActiveWindows(record, this);
    // The toolkit's own texts (the file dialogs' labels and buttons) in the
    // interface's language; without the translations they stay English.
    auto* toolkit = new QTranslator(this);
    if (toolkit->load(QStringLiteral("qtbase_ja"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(toolkit);
    else
        delete toolkit;
}

CLumivexApp::~CLumivexApp() {
    lumivex::SetHelpHandler({});
    lumivex::UiNotifier::SetMessageHook({});
    guideHelp_.reset();
    StopInterpreter();
    dio::SetDarkFrameDocuments(nullptr);
    rawDarks_.clear();
    scripting_.reset();
    if (docs_) docs_->SetPanelHost(nullptr);
    panelHost_.reset();
    workFlowBar_.reset();
    docs_.reset();
    StopScanner();
    fullScreen_.reset();
    printer_.reset();
    progress_.reset();
    frame_.reset();
}

void CLumivexApp::InstallHooks() {
    InstallMessageService();
    // The processing library's own messages (the restorations' memory and
    // cancel messages, the mask checks) are boxes like every other, and are
    // counted as shown, so that the dialog that ran the operation adds none.
    lumivex::UiNotifier::SetMessageHook([](const std::string& text, int icon) {
        (void)lumivex::ShowMessage(text, lumivex::MB_OK | (icon == 64 ? lumivex::MB_ICONINFORMATION : 0u));
    });
    InstallSettingsHooks();
    // The libraries' wait cursor (a search, a long step) shows as the
    // pointer's busy shape; a worker thread's request is left alone, as
    // only this thread may change the cursor.
    UiNotifier::SetCursorHook([](bool waiting) {
        if (!qApp || QThread::currentThread() != qApp->thread()) return;
        if (waiting)
            QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        else if (QGuiApplication::overrideCursor())
            QGuiApplication::restoreOverrideCursor();
    });
    // The file front asks its load and save options and writes to the
    // clipboard through these.
    InstallFileIoDialogs();
    InstallFileWriteDialogs();
    // The open commands and the dialogs that refer to image files show the
    // thumbnail browser unless its settings say otherwise.
    lumivex::RegisterThumbnailDialog();
    // The readers and writers of every format, before any file of the
    // command line is opened.
    lumivex::RegisterFormatLibraries();
    // The processing dialogs of the dialog library, under their class names.
    for (const lumivex::dlg::DialogRow& row : lumivex::dlg::Dialogs())
        lumivex::RegisterQorDialog(row.dialogClass,
                                   [make = row.make](const lumivex::ProcessingDialogContext&) { return make(); });
    for (const lumivex::dlg::QuestionRow& row : lumivex::dlg::Questions())
        lumivex::ProcessingDialogs::Register(row.dialogClass,
                                             [make = row.make](const lumivex::ProcessingDialogContext&) {
                                                 return std::make_unique<QuestionDialog>(make());
                                             });
    // The blink comparator, in the document's memory manager.
    lumivex::RegisterQorDialog("CDlgBlink", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<CDlgBlink>(context.manager);
    });
    lumivex::ProcessingDialogs::Register(
        "CDlgBayerToRgb", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<BayerToRgbDialog>(); });
    lumivex::ProcessingDialogs::Register(
        "CDlgMakeMask", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<MakeMaskDialog>(); });
    lumivex::ProcessingDialogs::Register(
        "CDlgResize", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<ResizeDialog>(); });
    lumivex::ProcessingDialogs::Register("CDlgAutoStretch", [](const lumivex::ProcessingDialogContext&) {
        return std::make_unique<AutoStretchDialog>();
    });
    lumivex::ProcessingDialogs::Register(
        "CDlgRotate", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<RotateDialog>(); });
    lumivex::ProcessingDialogs::Register(
        "CDlgBlur", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<BlurDialog>(); });
    lumivex::ProcessingDialogs::Register(
        "CDlgFlat", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<FlatDialog>(); });
    lumivex::ProcessingDialogs::Register("CDlgRotationalGradient", [](const lumivex::ProcessingDialogContext&) {
        return std::make_unique<RotationalGradientDialog>();
    });
    lumivex::ProcessingDialogs::Register(
        "CQorProc", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<ProcRunner>(); });
    lumivex::ProcessingDialogs::Register("CDlgSeparation", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<SeparationDialog>(context.manager);
    });
    lumivex::ProcessingDialogs::Register("CDlgDustRemoval", [](const lumivex::ProcessingDialogContext&) {
        return std::make_unique<DustRemovalDialog>();
    });
    lumivex::ProcessingDialogs::Register(
        "CDlgMosaic", [](const lumivex::ProcessingDialogContext&) { return std::make_unique<MosaicDialog>(); });
    lumivex::ProcessingDialogs::Register("CDlgPixelMapping", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<PixelMappingDialog>(context.manager);
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchStack", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<BatchStackDialog>(context.manager);
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchCommonDarkFlat",
                                         [](const lumivex::ProcessingDialogContext& context) {
                                             return std::make_unique<BatchCommonDarkFlatDialog>(context.manager);
                                         });
    lumivex::ProcessingDialogs::Register("CDlgBatchIndiviDarkFlat",
                                         [](const lumivex::ProcessingDialogContext& context) {
                                             return std::make_unique<BatchIndiviDarkFlatDialog>(context.manager);
                                         });
    lumivex::ProcessingDialogs::Register("CDlgBatchBayerToRgb", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<lumivex::CQorDialogAdaptor>(
            std::make_unique<lumivex::bt::CDlgBatchBayerToRgb>(context.manager));
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchBrighter", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<BatchSampleDialog>(std::make_unique<lumivex::bt::CDlgBatchBrighter>(context.manager));
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchPosition", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<lumivex::CQorDialogAdaptor>(
            std::make_unique<lumivex::bt::CDlgBatchPosition>(context.manager));
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchCustomComposit",
                                         [](const lumivex::ProcessingDialogContext& context) {
                                             return std::make_unique<BatchCustomCompositDialog>(context.manager);
                                         });
    lumivex::ProcessingDialogs::Register("CDlgBatchMetcalf", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<BatchSampleDialog>(std::make_unique<lumivex::bt::CDlgBatchMetcalf>(context.manager));
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchPixelMapping", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<BatchPixelMappingDialog>(context.manager);
    });
    lumivex::ProcessingDialogs::Register("CDlgBatchNoiseCut", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<lumivex::CQorDialogAdaptor>(
            std::make_unique<lumivex::bt::CDlgBatchNoiseCut>(context.manager));
    });
    lumivex::ProcessingDialogs::Register("CDlgMakePixelMapping", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<lumivex::CQorDialogAdaptor>(
            std::make_unique<lumivex::bt::CDlgMakePixelMapping>(context.manager));
    });
    lumivex::ProcessingDialogs::Register("CDlgDeconv", [](const lumivex::ProcessingDialogContext& context) {
        return std::make_unique<DeconvDialog>(context.manager);
    });

    lumivex::dlg::InstallRunnerQuestions();
    // The RC-Astro runs show their progress window and message boxes.
    lumivex::rcastro::InstallQtRunHost();
    lumivex::RegisterCalibrationDialogs();
    lumivex::RegisterBatchScriptDialogs();
    // Copies put our own format and a picture on the clipboard; pastes
    // read the pseudo file "_CLIPBOARD_" through the same library.
    CZylClipboard::Install();
    // Messages posted from other threads are delivered by the event loop.
    msg::set_wake_hook([this] {
        QMetaObject::invokeMethod(
            this, [] { (void)msg::dispatch_messages(); }, Qt::QueuedConnection);
    });
    EscapeMonitor::set_event_pump([] { QCoreApplication::processEvents(QEventLoop::AllEvents, 10); });
}

bool CLumivexApp::InitInstance() {
    InstallHooks();
    std::vector<std::string> args;
    const QStringList list = arguments();
    for (qsizetype i = 1; i < list.size(); ++i) args.push_back(list[i].toStdString());
    startup_ = RunStartup(*this, args);
    // A quit during the start (from the start-mode question, say) ends the
    // program here: its event loop would wait for a window that is gone.
    if (closed_) return false;
    // The update check, once the main window exists.
    if (startup_.started && frame_ && docs_)
        (void)StartUpdaterNotice(frame_.get(), frame_->Environment(), *docs_, startup_.switches.noNet);
    return startup_.started;
}

void CLumivexApp::OnMainFrameClosed() {
    closed_ = true;
    // Every event loop ends with the main window, whatever else is up: a
    // question's own loop (the start-mode question before the program's
    // loop began, a box, a tool window) would otherwise keep the process
    // running with nothing on the screen. Without a loop (a caller that
    // drives the program itself) there is nothing to end.
    if (QThread::currentThread()->loopLevel() > 0) QCoreApplication::exit(0);
}

int CLumivexApp::ExitInstance(int loopCode) {
    StopInterpreter();
    EndRawCommand();
    dio::SetDarkFrameDocuments(nullptr);
    dio::SetRawDevelopSettingsFactory({});
    scripting_.reset();
    if (docs_) docs_->SetPanelHost(nullptr);
    panelHost_.reset();
    workFlowBar_.reset();
    docs_.reset();
    StopScanner();
    fullScreen_.reset();
    printer_.reset();
    img::SetThreadMainWindow({});
    progress_.reset();
    frame_.reset();
    if (marker_) marker_->unlock();
    msg::set_wake_hook({});
    EscapeMonitor::set_event_pump({});
    return loopCode;
}

// --- Start-up steps ---

bool CLumivexApp::MarkInstance() {
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty()) runtime = QDir::tempPath();
    marker_ = std::make_unique<QLockFile>(runtime + "/lumivex10.lock");
    marker_->setStaleLockTime(0);
    // The marker only tells whether this run is the first; a held one never
    // stops the start.
    return !marker_->tryLock(0);
}

int CLumivexApp::Message(const std::string& text, unsigned type) { return ShowMessage(text, type); }

bool CLumivexApp::ResetUserData() {
    // The note stays up while the folders and settings go.
    CDlgClean note;
    note.show();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    const bool done = ResetUserSettings(LocalDataFolder());
    note.close();
    return done;
}

void CLumivexApp::ShowSplash() {
    // Centred where the main window was last, when that is known.
    QRect place;
    int show = 0;
    QWidget probe;
    WidgetSettingsWindow stored(&probe);
    if (CRegistry::Read("General", "FramePosition", &stored, &show, 0)) place = probe.geometry();
    splash_ = new CDlgOpening(place);
    splash_->setAttribute(Qt::WA_DeleteOnClose);
    splash_->show();
}

void CLumivexApp::PrepareSettings() {}

void CLumivexApp::RegisterDocumentTemplate() {
    // The text tool's dialog, made by class name when the tool runs.
    RegisterTextBoxDialog();
}

void CLumivexApp::CreateMemoryManager(bool onePerPlane) {
    manager_ = CVmManager::Create();
    manager_->SetAllocationPolicy(onePerPlane ? CVmManager::AllocationPolicy::PerPlane
                                              : CVmManager::AllocationPolicy::FixedSize);
}

void CLumivexApp::FillOperationCatalogue() {
    FillProgramOperationCatalogue(manager_);
    // The outside tools' steps join the catalogue right after it is filled.
    lumivex::rcastro::SetupRcAstroHistory();
}

bool CLumivexApp::CreateMainFrame() {
    frame_ = std::make_unique<CMainFrame>();
    if (!frame_->Create()) {
        frame_.reset();
        return false;
    }
    SetSettingsMainWindow(frame_.get());
    // The window is the target of every operation's progress.
    progress_ = std::make_unique<CFrameProgress>(frame_.get());
    docs_ = std::make_unique<CDocumentHost>(*frame_, progress_->handle(), manager_);
    auto panels = std::make_unique<ProgramPanelHost>(frame_->centralWidget(), [this](int enter) {
        if (!docs_) return;
        docs_->Panels().OnPanelMode(enter);
        UpdateCommandStates();
    });
    panels->SetHelp([](int shownPanel) {
        const unsigned topic = ChooseHelpTopic(kHelpDefaultTopic, false, shownPanel);
        lumivex::ShowHelp(topic - kHelpTopicOffset);
    });
    panels->SetCommand([this](const std::string& command) { (void)ExecuteCommandString(command); });
    panels->SetMenu([this](QPoint at) {
        // The menu bar's menus in one popup: the panel covers the bar.
        QMenu popup(frame_.get());
        popup.setObjectName("PanelMenu");
        for (QAction* a : frame_->menuBar()->actions())
            if (a->menu() && a->isVisible()) popup.addAction(a);
        UseOwnerMenuItems(&popup);
        (void)popup.exec(at);
    });
    panels->SetImageHandlers([this](const CZylImage* image) { return docs_ ? docs_->SaveImageAsNewFile(image) : 1; },
                             [this](const CZylImage* image, const std::shared_ptr<CZylImage>* source) {
                                 if (!docs_) return 1;
                                 const std::shared_ptr<CImage> target = source ? *source : nullptr;
                                 return docs_->OutputImageToDocument(image, target ? &target : nullptr);
                             });
    panelHost_ = std::move(panels);
    docs_->SetPanelHost(panelHost_.get());
    // The workflow bar in its dock, with the processor and the workflow folder.
    workFlowBar_ = std::make_unique<ProgramWorkFlowBar>(*frame_, *docs_, manager_);
    // A script's Open of a file not yet open runs as the Open command's
    // single file, raw-load questions included.
    scripting_ = std::make_unique<CScriptingHost>(*docs_, [this](const std::string& path) {
        const BatchResult r = RunOpenBatch(*this, {path});
        EndRawCommand();
        return r.opened > 0;
    });
    // The raw load questions offer the open documents as dark frames.
    darkDocuments_ = std::make_unique<ProgramDarkFrames>(docs_.get());
    dio::SetDarkFrameDocuments(darkDocuments_.get());
    InstallRawLoadDialogs();
    dio::SetRawDevelopSettingsFactory(
        [](const std::shared_ptr<CVmManager>& manager) { return std::make_unique<ColourAdjustDialog>(manager); });
    // The documents' host is the main window as messages reach it; it hands
    // WM_PROGRESS on to the status bar.
    img::SetThreadMainWindow(docs_->MainWindow());
    // The matching and pen helpers show their settings through these.
    InstallHelperDialogFaces();
    InstallShiftDialogFaces();
    docs_->SetPreviewStateHandler([this](bool) { UpdateCommandStates(); });
    // The ribbon enables its buttons from the active document and the
    // frame's state, read each time it refreshes.
    if (frame_->Ribbon()) frame_->Ribbon()->SetStateSource([this] { return RibbonState(); });
    docs_->SetViewMessageHandler(
        [this](const std::string& text) { (void)showMessage(frame_.get(), text, MB_OK | MB_ICONWARNING); });
    docs_->SetViewShownHandler([this](ImageView* view) { WatchFirstPaint(view); });
    fullScreen_ = std::make_unique<CFullScreen>(*frame_);
    docs_->SetFullScreenHooks([this] { return fullScreen_ && fullScreen_->IsOn(); },
                              [this] {
                                  if (fullScreen_) fullScreen_->Leave();
                              });
    frame_->setAcceptDrops(true);
    frame_->installEventFilter(this);
    frame_->SetClosedHandler([this] { OnMainFrameClosed(); });
    BindCommands();
    BindFrameCommands();
    BindViewCommands();
    BindPenCommands();
    BindSelectionCommands();
    BindLibraryCommands();
    BindModeCommands();
    BindRecentFiles();
    // The channel palette makes its level-button settings by class name.
    RegisterDocumentDialog<ILevelButtonSettingsDialog, CDlgCPLevelBtnSetting>(ILevelButtonSettingsDialog::kClassName);
    // --- Scanner and clipboard ---
    StartScanner();
    BindAcquireCommands();
    // ---
    frame_->SetOpenFileHandler([this](const std::string& path) { (void)OpenDocument(path); });
    frame_->SetExchangeCommandHandler([this](const QByteArray& line) { return OnExchangeLine(line); });
    // Every document is asked after the composite question and before the
    // window removes anything: one that refuses (busy, or the save question
    // cancelled) keeps the program running.
    frame_->SetCloseDocumentsHandler([this] {
        if (fullScreen_) fullScreen_->Leave();
        // The workflow stops recording and previewing, and an unsaved one
        // may be saved or keep the window open.
        if (docs_) {
            IWorkFlowBar& bar = docs_->WorkFlowBar();
            if (bar.IsRecWorkFlow()) bar.OnBtnRec(0);
            if (bar.IsPreviewChecked()) bar.OnChkPreview(0);
            if (!bar.ConfirmUnsaved()) return false;
        }
        return !docs_ || docs_->Documents().SaveAllModifiedAndClose();
    });
    // The history panel sits in the side bar's history page as the channel
    // palette does: at its template's size (133 x 333 dialog units in the
    // palette's scale), centred across the page, following the active
    // document.
    if (auto* page = frame_->findChild<QWidget*>("HistoryContainer")) {
        history_ = new CBarHistory(
            [this](const std::string& command, const ImageParameters* params, ImageProcExecuteContext* context) {
                return ExecuteCommandString(command, params, context);
            },
            [this](const std::string& text, unsigned type) { return Message(text, type); });
        // Never below what its buttons' captions need in the installed font.
        const QSize least = history_->minimumSizeHint();
        history_->setFixedSize(std::max(133 * 3 / 2, least.width()), std::max(333 * 13 / 8, least.height()));
        auto* container = new CBarDlgContainer(1039, history_, page);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(container, 1);
    }
    BindChannelPalette();
    // The guide page: the installation's guide, whose command links run
    // through the commands by name.
    if (auto* page = frame_->findChild<QWidget*>("OperationGuide")) {
        auto* guide = new CDlgSidGuide(
            InstalledGuideFolder(), [this](const std::string& command) { return ExecuteCommandString(command); },
            frame_.get(), page);
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(guide);
        sideGuide_ = guide;
    }
    InstallGuideHelp();
    (void)frame_->Idle().Add([this](long) {
        PostIdleRedraws();
        UpdateCommandStates();
        if (history_) {
            // Disabled while a preview dialog is open, and kept on the rows
            // it showed: an image window activated meanwhile does not
            // refill it.
            const bool preview = docs_ && docs_->IsPreviewDialogOpen();
            history_->setEnabled(!preview);
            if (!preview) history_->Refresh(ActiveDocument());
        }
        RefreshPaletteIfChanged();
        return false;
    });
    connect(frame_->MdiArea(), &QMdiArea::subWindowActivated, this, [this] { frame_->RequestIdle(); });
    UpdateCommandStates();
    return true;
}

void CLumivexApp::InstallGuideHelp() {
    guideHelp_ = std::make_unique<CGuideHelp>(InstalledGuideFolder(), [this]() -> CDlgSidGuide* {
        CSideBar* bar = frame_ ? frame_->SideBar() : nullptr;
        if (!bar || !sideGuide_) return nullptr;
        for (int i = 0; i < bar->FolderCount(); ++i)
            if (bar->Page(i) == bar->GuidePage()) bar->SelectFolder(i, false);
        bar->show();
        bar->raise();
        return sideGuide_;
    });
    // Every Help button, the panels' help and the help contents come here;
    // the main window's choice of topic (the workflow bar, the panels)
    // applies to them all.
    lumivex::SetHelpHandler([this](std::uint32_t topic) {
        if (guideHelp_ && frame_) guideHelp_->Show(frame_->HtmlHelpTopic(topic));
    });
}

bool CLumivexApp::OpenDocumentFile(const std::string& path) { return OpenDocument(path); }

void CLumivexApp::BindChannelPalette() {
    QWidget* page = frame_->findChild<QWidget*>("ChannelPaletteContainer");
    if (!page || !docs_) return;
    ChannelPaletteHooks hooks;
    // The preview dialog's document while one runs, else the active one.
    hooks.targetDocument = [this]() -> CLumivexDoc* {
        if (!docs_) return nullptr;
        if (docs_->IsPreviewDialogOpen())
            if (CLumivexDoc* doc = docs_->PreviewTarget()) return doc;
        return ActiveDocument().get();
    };
    hooks.previewDialog = [this]() -> ImageDialogCore* {
        return docs_ && docs_->IsPreviewDialogOpen() ? static_cast<ImageDialogCore*>(docs_->PreviewDialog()) : nullptr;
    };
    hooks.idle = [this] { frame_->RequestIdle(); };
    // 23087 makes a selection mask, 23043 chooses an image mask, both on
    // the active document (the buttons work only while no dialog is open).
    hooks.maskCommand = [this](CLumivexDoc&, int which) { (void)RunCommand(which == 0 ? 23087 : 23043); };
    hooks.toggleMask = [this](CLumivexDoc& doc, int code) {
        // Through the message layer, as every window reaches the main one.
        (void)msg::send_message(docs_->MainWindow(), WM_TOGGLE_MASK, msg::WPARAM(code), msg::LPARAM(&doc));
    };
    palette_ = new CChannelPaletteBar(std::move(hooks));
    (void)palette_->UseLevelButtonDialog();
    auto* container = new CBarDlgContainer(1033, palette_, page);
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(container, 1);
    docs_->SetChannelPalette(palette_);
    docs_->SetPaletteRefreshHandler([this](bool force, bool light, int flag) {
        if (palette_) palette_->UpdateChannelPalette(force, light, flag);
    });
    docs_->SetPaletteRequestHandler([this](msg::WPARAM w) {
        if (palette_) palette_->OnPaletteRequest(std::intptr_t(w));
    });
}

void CLumivexApp::RefreshPaletteIfChanged() {
    if (!palette_ || !docs_) return;
    // A view's update, an activation, a new image or mask and the end of a
    // processing show the document's state again.
    const auto doc = ActiveDocument();
    const std::array<const void*, 3> shown = {doc.get(), doc ? doc->m_pImage.get() : nullptr,
                                              doc ? doc->m_Mask.GetZylImage().get() : nullptr};
    const std::array<int, 3> state = {doc ? doc->m_nShownChannel : 0, doc ? doc->m_nPaletteChannel : 0,
                                      docs_->IsPreviewDialogOpen() ? 1 : 0};
    if (shown == paletteShown_ && state == paletteState_) return;
    paletteShown_ = shown;
    paletteState_ = state;
    palette_->UpdateChannelPalette(doc && shown[1] != nullptr, false, 1);
}

void CLumivexApp::ShowMainFrame() {
    WidgetSettingsWindow placement(frame_.get());
    int show = 0;
    if (!CRegistry::Read("General", "FramePosition", &placement, &show, 0)) {
        // Nothing stored: a window that leaves room around it.
        const QRect screen = frame_->screen() ? frame_->screen()->availableGeometry() : QRect(0, 0, 1280, 1024);
        frame_->resize(screen.width() * 4 / 5, screen.height() * 4 / 5);
        frame_->move(screen.topLeft() + QPoint(screen.width() / 10, screen.height() / 10));
    }
    if (show == kShowMaximized) {
        frame_->showMaximized();
    } else {
        frame_->show();
    }
    // The ribbon's pages are brought up to date once they are visible (a
    // hidden page keeps its buttons as they were).
    UpdateCommandStates();
}

void CLumivexApp::CloseSplash() {
    if (splash_) splash_->close();
}

void CLumivexApp::ShowNotice() {
    // Once the splash is gone and the window is up: a settings file that
    // could not be parsed was kept aside (or left where it is) and this run
    // starts from the defaults, which the user is told here, once.
    std::string file, keptAs;
    if (CRegistry::TakeDamagedSettings(file, keptAs))
        (void)ShowMessage(DamagedSettingsText(file, keptAs), MB_OK | MB_ICONWARNING);
    // A value its setting does not accept is dropped from the file once,
    // so the user hears of it once and the default holds from then on.
    if (const std::vector<std::string> refused = CRegistry::TakeRefusedSettings(); !refused.empty())
        (void)ShowMessage(RefusedSettingsText(refused), MB_OK | MB_ICONWARNING);
    notice_.Show([] { return CCommonNetwork::IsConnected() != 0; },
                 [this](const std::string& url, int width) {
                     CDlgNotice dialog(url, width, frame_.get());
                     (void)dialog.exec();
                     return dialog.DontShow();
                 });
}

bool CLumivexApp::OpenQueuedMovie(const std::string& path) {
    OpenMovie(path);
    return false;  // nothing was opened
}

bool CLumivexApp::OpenRawFile(const std::string& path, int batchSize) {
    bool opened = false;
    const bool asked = OpenSingleFile(*this, path, batchSize, rawMask_, &opened);
    EndRawCommand();
    return asked && opened;
}

void CLumivexApp::RegisterClipboardFormat() {}

int CLumivexApp::StartupMode() { return frame_->Environment().GetStartupMode(); }

int CLumivexApp::ShowStartDialog(int& mode) {
    // OK opens the RAW-development panel; the mode kept is asked again (0)
    // unless the box was ticked. A program that is ending asks nothing.
    if (closed_) return IDCANCEL;
    CDlgInitialMode dialog(frame_.get());
    const int answer = dialog.exec() == QDialog::Accepted ? IDOK : IDCANCEL;
    mode = dialog.m_nRememberedMode;
    return answer;
}

void CLumivexApp::SetStartupMode(int mode) { frame_->Environment().SetStartupMode(mode); }

void CLumivexApp::PostCommand(int id) {
    QMetaObject::invokeMethod(
        frame_.get(), [this, id] { RunPostedCommand(id); }, Qt::QueuedConnection);
}

void CLumivexApp::RunPostedCommand(int id) {
    // An operation's progress and a workflow between its steps pump events:
    // a command posted before they began would otherwise run in their midst,
    // on a half-made image, with its dialogs' input held by the busy guard.
    // It runs once the program is idle again.
    const bool busy = (progress_ && progress_->Busy()) || (docs_ && lumivex::IsWorkFlowRunning(docs_->WorkFlowBar()));
    if (busy) {
        QTimer::singleShot(kPostedCommandRetryMs, frame_.get(), [this, id] { RunPostedCommand(id); });
        return;
    }
    (void)RunCommand(id);  // a refused command does nothing
}

// --- Batches ---

int CLumivexApp::Progress(int code, const char* text) {
    if (!progress_) return 0;
    return static_cast<int>(msg::send_message(progress_->handle(), WM_PROGRESS, static_cast<msg::WPARAM>(code),
                                              reinterpret_cast<msg::LPARAM>(text)));
}

bool CLumivexApp::ActivateIfOpen(const std::string& path) {
    // The same file, whatever the name: compared as the file system resolves
    // it, so two names differing only in case are two files.
    for (QMdiSubWindow* sub : frame_->MdiArea()->subWindowList()) {
        const CLumivexDoc* doc = CDocumentHost::DocumentOf(sub);
        std::error_code ec;
        if (doc && !doc->GetPathName().empty() && std::filesystem::equivalent(doc->GetPathName(), path, ec)) {
            frame_->MdiArea()->setActiveSubWindow(sub);
            return true;
        }
    }
    return false;
}

bool CLumivexApp::AskRawLoadSettings(int kind, const std::string& path, int count) {
    if (!rawOptions_) rawOptions_ = std::make_unique<CReadParam>();
    // The main window's background is the development preview's.
    const QColor back = frame_->palette().color(QPalette::Window);
    const auto colour = static_cast<std::uint32_t>(back.red() | (back.green() << 8) | (back.blue() << 16));
    if (!CZylImageDscIO::GetLoadDcamRawParam(manager_, kind, path, count, rawOptions_.get(), colour, 0, &rawDarks_))
        return false;
    if (docs_)
        docs_->SetRawDark(rawOptions_->GetRawDarkImage(), rawOptions_->IsRawDarkFile(), rawOptions_->IsRawDark());
    return true;
}

void CLumivexApp::EndRawCommand() {
    if (docs_) docs_->ClearRawDark();
    rawOptions_.reset();
    rawDarks_.clear();
}

bool CLumivexApp::CreateDocument(const std::string& path) { return OpenDocument(path); }

bool CLumivexApp::CreateDocumentAs(const std::string& path, const CReadParam& options) {
    if (ActivateIfOpen(path)) return true;
    return docs_ && docs_->OpenAs(path, options) != nullptr;
}

void CLumivexApp::OpenMovie(const std::string& path) {
    // A named pipe, a device or a folder would hold the movie's probes.
    if (const char* why = CZylImageIO::PathRefusal(path)) {
        FileioMsgBox(docs_ ? docs_->MainWindow() : msg::WindowHandle(), 3, ApplicationName(), path + "\n(" + why + ")",
                     MB_OK | MB_ICONWARNING);
        return;
    }
    // The movie dialog numbers the documents it makes from the window
    // counter, which it advances and hands back.
    CMovie movie(path);
    CDlgMovie dialog(manager_, &movie, frame_.get());
    int& counter = frame_->NewDocumentCounter();
    const int number = counter++;
    dialog.SetForNewDocument(docs_ ? &docs_->MonitorGamma() : nullptr, QRect(), number);
    dialog.SetDocumentSink([this](const CZylImage& image, const std::string& title) {
        return docs_ && docs_->NewDocumentFromImage(image, title) != nullptr;
    });
    dialog.SetTitleCheck(
        [this](const std::string& title) { return !docs_ || docs_->Documents().IsUniqueTitle(title); });
    if (docs_) dialog.SetMainWindow(docs_->MainWindow());
    (void)dialog.exec();
    counter = dialog.GetNewWindowNo();
    frame_->RequestIdle();
}

BatchResult CLumivexApp::OpenFilesAs(const std::vector<std::string>& files, int type) {
    progress_->EnterBusy();
    const BatchResult r = RunOpenBatch(*this, files, type);
    EndRawCommand();
    progress_->LeaveBusy();
    frame_->RequestIdle();
    return r;
}

void CLumivexApp::OpenSpecialFiles(int command) {
    // The front's own file list of each kind (its folder and filter kept
    // apart from the plain open's); the readers need the type the command
    // names, which no file name gives.
    CFileDlgEx front(manager_);
    CFileDlgEx::tagFileOpenParam param;
    param.nType = command == kPhotoCdOpenCommand        ? lumivex::thm::FileOpenType::kPhotoCd
                  : command == kUnsignedFitsOpenCommand ? lumivex::thm::FileOpenType::kUnsignedFits
                                                        : lumivex::thm::FileOpenType::kByteImage;
    param.bMultiSelect = 1;
    if (!front.FileOpenDialog(&param) || param.arrFile.empty()) return;
    progress_->EnterBusy();
    // Every document made refreshes the photometry tool's image lists as
    // it opens.
    if (command == kPhotoCdOpenCommand)
        (void)RunPhotoCdOpen(*this, param.arrFile);
    else if (command == kUnsignedFitsOpenCommand)
        (void)RunUnsignedFitsOpen(*this, param.arrFile);
    else
        (void)RunByteImageOpen(*this, param.arrFile);
    progress_->LeaveBusy();
    frame_->RequestIdle();
}

BatchResult CLumivexApp::OpenDroppedFiles(const std::vector<std::string>& files) {
    frame_->raise();
    frame_->activateWindow();
    progress_->EnterBusy();
    const BatchResult r = RunDropBatch(*this, files, rawMask_);
    EndRawCommand();
    progress_->LeaveBusy();
    frame_->RequestIdle();
    return r;
}

bool CLumivexApp::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::Paint && watched->parent() && qobject_cast<ImageView*>(watched->parent())) {
        // The first painting of a view: the screenshot follows.
        watched->removeEventFilter(this);
        OnViewPainted();
        return false;
    }
    if (watched == frame_.get() && e->type() == QEvent::Close && docs_ && docs_->IsPreviewDialogOpen()) {
        // The processing dialog is asked to end; the window stays.
        docs_->CancelPreviewDialog();
        e->ignore();
        return true;
    }
    if (watched == frame_.get() && (e->type() == QEvent::DragEnter || e->type() == QEvent::Drop)) {
        auto* drop = static_cast<QDropEvent*>(e);
        if (!drop->mimeData()->hasUrls()) return false;
        drop->acceptProposedAction();
        if (e->type() == QEvent::Drop) {
            if (const char* refusal = DropRefusal()) {
                frame_->raise();
                frame_->activateWindow();
                QMetaObject::invokeMethod(
                    this, [refusal] { (void)ShowMessage(refusal, MB_OK | MB_ICONWARNING); }, Qt::QueuedConnection);
                return true;
            }
            std::vector<std::string> files;
            for (const QUrl& url : drop->mimeData()->urls()) {
                if (url.isLocalFile()) files.push_back(url.toLocalFile().toStdString());
            }
            // After the drop has ended, so that the source is not held.
            QMetaObject::invokeMethod(
                this, [this, files] { (void)OpenDroppedFiles(files); }, Qt::QueuedConnection);
        }
        return true;
    }
    return QApplication::eventFilter(watched, e);
}

// --- Documents and commands ---

bool CLumivexApp::OpenDocument(const std::string& path) {
    if (ActivateIfOpen(path)) return true;
    return docs_ && docs_->Open(path) != nullptr;
}

void CLumivexApp::WatchFirstPaint(ImageView* view) {
    if (screenshot_.isEmpty() || screenshotTaken_) return;
    view->viewport()->installEventFilter(this);
}

void CLumivexApp::BindCommands() {
    auto bind = [this](int id, std::function<void()> run) {
        frame_->SetCommandHandler(id, [this, id, run = std::move(run)] {
            if (IsAppCommandEnabled(id, CurrentState())) run();
        });
    };
    bind(kAppExitCommand, [this] { ExitProgram(); });
    // The active document's commands, every one through the index: its
    // rule decides whether the handler runs (the workflow bar's controls
    // arrive through the bar's own route, which reaches the same rows).
    for (const DocCommand& row : DocumentCommands()) {
        if (IsDocumentWorkFlowCommand(row.id)) continue;
        frame_->SetCommandHandler(static_cast<int>(row.id), [this, id = row.id] {
            if (const std::shared_ptr<CLumivexDoc> doc = ActiveDocument()) {
                // The menu's result is shown by the document itself.
                (void)ExecuteDocumentCommand(*doc, id, docs_->Commands());
                // Saving renames the frames; an undo may change the title's
                // mark of a modified document.
                if (id == kFileSaveCommand || id == kFileSaveAsCommand) docs_->RefreshTitles(true);
                if (id == 57643 || id == 57644) docs_->RefreshTitles(false);
            } else if (docs_ && OnUpdateMainWindowBatchCommand(id, docs_->BatchFrame(false))) {
                // A batch command without an image window is the main window's.
                (void)OnMainWindowBatchCommand(id, docs_->BatchFrame(true));
            }
            UpdateCommandStates();
        });
        if (QAction* a = frame_->CommandAction(static_cast<int>(row.id)))
            a->setCheckable(IsCheckedCommand(row.id) || a->isCheckable());
    }
    // The main window's panel commands; the document's comes through its
    // row above.
    for (const unsigned id : {kPanelRawDevCommand, kPanelProcNoImageCommand})
        frame_->SetCommandHandler(static_cast<int>(id), [this, id] {
            if (!docs_) return;
            // The command of the panel shown (checked) hides it again.
            const CommandUi ui = docs_->Panels().OnUpdatePanelCommand(id);
            if (!ui.enabled && !ui.checked) return;
            if (id == kPanelRawDevCommand)
                docs_->Panels().OnPanelRawdev();
            else
                docs_->Panels().OnPanelProcNoImage();
            UpdateCommandStates();
        });
    bind(kFileOpenCommand, [this] {
        // Open with Alt held is the byte-image open; the modifiers are those
        // of the input that chose the command (the menu key or the click).
        if (QGuiApplication::keyboardModifiers() & Qt::AltModifier) {
            OpenSpecialFiles(kByteImageOpenCommand);
            return;
        }
        // Through the open-file front: the browser or the plain dialog.
        CFileDlgEx front(manager_);
        CFileDlgEx::tagFileOpenParam param;
        param.nType = lumivex::thm::FileOpenType::kOpen;
        param.bMultiSelect = 1;
        param.strRegKey = param.strRegKeyPath = "Dialog\\Open";
        if (!front.FileOpenDialog(&param)) return;
        const std::vector<std::string>& files = param.arrFile;
        progress_->EnterBusy();
        (void)RunOpenBatch(*this, files);
        EndRawCommand();
        progress_->LeaveBusy();
        frame_->RequestIdle();
    });
    for (const int id : {kPhotoCdOpenCommand, kUnsignedFitsOpenCommand, kByteImageOpenCommand})
        bind(id, [this, id] { OpenSpecialFiles(id); });
    bind(kMovieOpenCommand, [this] {
        std::string path;
        if (GetOpenMovieFileName(path)) OpenMovie(path);
    });
    bind(kFileOpenTypeCommand, [this] {
        // The dialog's type list names the type every chosen file is read as.
        int type = 0;
        CFileDlgEx front(manager_);
        CFileDlgEx::tagFileOpenParam param;
        param.nType = lumivex::thm::FileOpenType::kOpenAsType;
        param.bMultiSelect = 1;
        param.pnFileType = &type;
        param.strRegKey = param.strRegKeyPath = "Dialog\\OpenType";
        if (!front.FileOpenDialog(&param) || param.arrFile.empty() || type == 0) return;
        (void)OpenFilesAs(param.arrFile, type);
    });
    bind(kFileNewCommand, [this] {
        // The new-image dialog asks the size; cancelled, nothing is made.
        (void)docs_->Documents().NewDocument();
        frame_->RequestIdle();
    });
    bind(kCloseAllCommand, [this] { (void)docs_->Documents().CloseAllDocuments(); });
    bind(kAboutCommand, [this] { (void)ShowMessage(AboutText(CollectAboutFacts()), MB_OK | MB_ICONINFORMATION); });
    bind(kPageSetupCommand, [this] {
        if (PrintSource source; ActivePrintSource(source)) RunPageSetup(frame_.get(), Printer(), source);
    });
    bind(kPrintCommand, [this] {
        if (PrintSource source; ActivePrintSource(source)) (void)RunPrint(frame_.get(), Printer(), source, false);
    });
    bind(kPrintDirectCommand, [this] {
        if (PrintSource source; ActivePrintSource(source)) (void)RunPrint(frame_.get(), Printer(), source, true);
    });
    bind(kPrintPreviewCommand, [this] {
        if (PrintSource source; ActivePrintSource(source)) RunPrintPreview(frame_.get(), Printer(), source);
    });
    bind(kPrinterSetupCommand, [this] {
        CDlgPrinter dialog(&Printer(), frame_.get());
        (void)dialog.exec();  // the dialog sets the printer on OK
    });
}

AboutFacts CLumivexApp::CollectAboutFacts() const {
    AboutFacts f;
    if (manager_) {
        const CVmManager::MemoryInfo info = manager_->GetMemoryInfo();
        f.installed = static_cast<std::uint64_t>(std::max<std::int64_t>(info.total_physical, 0));
        f.free = static_cast<std::uint64_t>(std::max<std::int64_t>(info.available_physical, 0));
        f.forImages = static_cast<std::uint64_t>(std::max<std::int64_t>(manager_->GetMemoryLimit().limit, 0));
        f.capacity = static_cast<std::uint64_t>(std::max<std::int64_t>(manager_->GetVmStatus().disk_limit, 0)) << 20;
    }
    const std::vector<std::shared_ptr<CLumivexDoc>> none;
    const auto& documents = docs_ ? docs_->Documents().Documents() : none;
    for (const auto& d : documents) {
        const CImageMask& mask = d->m_Mask;
        const bool masked = mask.HaveWindowMask() || mask.HaveFileMask() || mask.HaveSelectionMask();
        f.used +=
            DocumentMemory(d->GetImage().get(), d->m_pBaseImage.get(), masked ? mask.GetZylImage().get() : nullptr);
    }
    f.documents = static_cast<int>(documents.size());
    if (const std::shared_ptr<CLumivexDoc> active = ActiveDocument(); active && active->GetImage()) {
        const std::shared_ptr<CZylImage> image = active->GetImage();
        f.activeNeed =
            ActiveImageNeed(static_cast<std::uint64_t>(image->GetImageSize()), image->GetWidth(), image->GetHeight());
    }
    return f;
}

std::shared_ptr<CLumivexDoc> CLumivexApp::ActiveDocument() const { return docs_ ? docs_->ActiveDocument() : nullptr; }

bool CLumivexApp::ActivePrintSource(PrintSource& source) const {
    const std::shared_ptr<CLumivexDoc> doc = ActiveDocument();
    if (!doc) return false;
    source.image = doc->GetImage();
    source.settings = &docs_->PrintOf(*doc);
    return source.image && source.image->GetWidth() > 0;
}

QPrinter& CLumivexApp::Printer() {
    if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void CLumivexApp::BindFrameCommands() {
    auto bind = [this](int id, std::function<void()> run) {
        frame_->SetCommandHandler(id, [this, id, run = std::move(run)] {
            if (IsAppCommandEnabled(id, CurrentState())) run();
        });
    };
    bind(kFullScreenCommand, [this] { ToggleFullScreen(); });
    bind(kDuplicateCommand, [this] { Duplicate(); });
    bind(kEnvironmentCommand, [this] { EditEnvironment(); });
    bind(kMonitorGammaCommand, [this] { EditMonitorGamma(); });
    for (const WebPage& page : kWebPages) {
        bind(page.id, [this, id = page.id] { OpenWebPage(id); });
    }
    // The help contents: the guide's start page.
    bind(kHelpContentsCommand, [] { lumivex::ShowHelp(kHelpDefaultTopic - kHelpTopicOffset); });
    // The menus are edited by the Menu settings each time one opens.
    for (QAction* top : frame_->menuBar()->actions()) {
        if (QMenu* menu = top->menu()) {
            EditMenu(menu);
            connect(menu, &QMenu::aboutToShow, this, [this, menu] {
                UpdateCommandStates();
                EditMenu(menu);
            });
        }
    }
}

ImageView* CLumivexApp::ActiveView() const {
    return frame_ ? CDocumentHost::ViewOf(frame_->MdiArea()->activeSubWindow()) : nullptr;
}

void CLumivexApp::BindViewCommands() {
    // The zoom and scroll commands go to the active child's view, which
    // applies its own enable rule again (the keys reach it directly as well).
    for (const ViewCommandInfo& c : ViewCommands()) {
        frame_->SetCommandHandler(c.id, [this, id = c.id] {
            if (ImageView* view = ActiveView()) view->OnCommand(id);
            UpdateCommandStates();
        });
        if (QAction* a = frame_->CommandAction(c.id); a && c.zoomCode != kNoZoomCode) a->setCheckable(true);
    }
}

void CLumivexApp::BindPenCommands() {
    // The pen's commands run through the document index; here they get
    // their check marks and status texts.
    for (const PenCommandInfo& c : PenCommands()) {
        if (QAction* a = frame_->CommandAction(static_cast<int>(c.id))) {
            a->setCheckable(c.type >= 0);
            const std::string prompt = c.prompt;
            a->setStatusTip(QString::fromStdString(prompt.substr(0, prompt.find('\n'))));
        }
    }
}

void CLumivexApp::BindSelectionCommands() {
    // The selection commands run on the active view as the zoom commands do;
    // their dialogs (typed selection, blur, image mask) by class name.
    RegisterSelectionDialogs();
    RegisterDocumentDialog<IImageMaskSelectDialog, CDlgImageMaskSelect>(IImageMaskSelectDialog::kClassName);
    for (const SelectionCommandInfo& c : SelectionCommands()) {
        frame_->SetCommandHandler(c.id, [this, id = c.id] {
            if (ImageView* view = ActiveView()) view->OnCommand(id);
            UpdateCommandStates();
        });
        if (QAction* a = frame_->CommandAction(c.id); a && c.checkable) a->setCheckable(true);
    }
}

// --- The cursor modes' commands ---

void CLumivexApp::BindModeCommands() {
    // The mode, marker and eyedropper commands run on the active view; the
    // mode commands show their check mark by the program's one mode.
    RegisterDocumentDialog<ISetPixelInfoDialog, CDlgSetPixelInfo>(ISetPixelInfoDialog::kClassName);
    RegisterDocumentDialog<IPositionEditDialog, CDlgPositionEdit>(IPositionEditDialog::kClassName);
    for (int id : ModeViewCommands()) {
        frame_->SetCommandHandler(id, [this, id] {
            if (ImageView* view = ActiveView()) view->OnCommand(id);
            UpdateCommandStates();
        });
        if (QAction* a = frame_->CommandAction(id)) {
            a->setCheckable(true);
            const std::string prompt = SpuitCommandPrompt(id);
            if (!prompt.empty()) a->setStatusTip(QString::fromStdString(prompt.substr(0, prompt.find('\n'))));
        }
    }
}

void CLumivexApp::UpdateModeCommandStates() {
    ImageView* view = ActiveView();
    for (int id : ModeViewCommands()) {
        QAction* a = frame_->CommandAction(id);
        if (!a) continue;
        a->setEnabled(view && view->UpdateModeCommand(id));
        const CursorModeInfo* mode = CursorModeOfCommand(id);
        a->setChecked(mode ? frame_->GetCursorMode() == mode->mode : view && view->IsCommandChecked(id));
    }
}

void CLumivexApp::EditMenu(QMenu* menu) {
    const QList<QAction*> actions = menu->actions();
    std::vector<int> ids;
    for (QAction* a : actions) ids.push_back(a->isSeparator() ? 0 : a->menu() ? -1 : a->data().toInt());
    const std::vector<bool> keep = EditPopupBySettings(ids, ReadMenuOptions());
    // Taken out of this menu only: the tool bars share the actions.
    for (qsizetype i = 0; i < actions.size(); ++i) {
        if (!keep[static_cast<std::size_t>(i)]) menu->removeAction(actions[i]);
    }
}

void CLumivexApp::ToggleFullScreen() {
    if (fullScreen_) fullScreen_->Toggle();
}

void CLumivexApp::EditEnvironment() {
    VMSTATUS vm = manager_ ? manager_->GetVmStatus() : VMSTATUS{};
    const EnvironmentMembers before =
        LoadEnvironmentMembers(frame_->Environment(), vm, CVmManagerConfiguration::CurrentConfiguration()->vm_drive,
                               frame_->UserDataFolder().string(), CParallel::GetNumProcs());
    CDlgEnvironment dialog(manager_, frame_.get());
    dialog.SetMembers(before);
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string note = StoreEnvironmentMembers(before, dialog.Members(), frame_->Environment(), vm);
    if (!frame_->Environment().Save()) (void)ShowMessage("設定を保存できません。", MB_OK | MB_ICONWARNING);
    CVmManager::WriteVmStatus(vm);
    if (!note.empty()) (void)ShowMessage(note, MB_OK | MB_ICONINFORMATION);
}

void CLumivexApp::EditMonitorGamma() {
    // The active image shows the set while it is being edited; afterwards
    // every image takes it.
    const std::shared_ptr<CLumivexDoc> active = ActiveDocument();
    CDlgGamma dialog(frame_.get());
    dialog.SetGamma(&docs_->MonitorGamma());
    dialog.SetDoc(active && active->GetImage() ? active.get() : nullptr);
    dialog.SetApply([active] {
        if (active) active->ApplyMonitorGamma();
    });
    (void)dialog.DoModal();  // the dialog itself stores or reverts the set
    for (const std::shared_ptr<CLumivexDoc>& doc : docs_->Documents().Documents()) {
        doc->ApplyMonitorGamma();
        doc->UpdateAllViews();
    }
}

void CLumivexApp::Duplicate() {
    const std::shared_ptr<CLumivexDoc> doc = ActiveDocument();
    if (!doc || !doc->GetImage() || doc->GetImage()->GetWidth() <= 0) return;
    const std::string name0 = doc->GetPathName().empty() ? doc->GetTitle() : doc->GetPathName();
    auto isOpen = [this](const std::string& p) {
        for (const auto& d : docs_->Documents().Documents()) {
            if (SameTitle(d->GetPathName().empty() ? d->GetTitle() : d->GetPathName(), p)) return true;
        }
        return false;
    };
    // Where no free name is found (a name too long for one more "-1", a
    // folder that cannot be looked into), the dialog starts from the
    // source's own title, for the user to change.
    const std::string proposal = DuplicateProposal(name0, isOpen);
    const std::string& start = proposal.empty() ? name0 : proposal;
    const std::string folder = CZylImageIO::GetPathName(start);
    CDlgDuplicate dialog(
        CZylImageIO::GetFileName(name0), folder, CZylImageIO::GetFileName(start), isOpen,
        [this](const std::string& text) { (void)ShowMessage(text, MB_OK | MB_ICONWARNING); },
        [this](const std::string& text) {
            return ShowMessage(text, MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) == IDYES;
        },
        frame_.get());
    if (dialog.exec() != QDialog::Accepted) return;
    const std::string path = (folder.empty() ? std::string() : folder + "/") + dialog.m_strTitle;
    // The duplicate holds no file of its own until its first save, which
    // asks for the name: its image's saveable-file flag is the source's
    // file's, not the new name's.
    const std::shared_ptr<CLumivexDoc> dup = doc->DuplicateToNewDocument(path);
    if (!dup) return;  // the document has shown why
    docs_->PrintOf(*dup) = docs_->PrintOf(*doc);
}

void CLumivexApp::OpenWebPage(int id) {
    const QUrl url = WebPageUrl(id);
    if (url.isValid()) (void)QDesktopServices::openUrl(url);  // without a browser nothing opens
}

FrameState CLumivexApp::CurrentState() const {
    FrameState s;
    s.activeChild = frame_ && frame_->MdiArea()->activeSubWindow();
    s.progressRunning = progress_ && progress_->Busy();
    s.processingDialog = docs_ && docs_->IsPreviewDialogOpen();
    s.previewDialog = s.processingDialog;
    s.workflowActive = docs_ && docs_->IsWorkFlowActive();
    s.documents = docs_ ? docs_->Documents().GetDocumentCount() : 0;
    // --- Scanner and clipboard ---
    s.twainReady = twain_ && CZylTwn::IsReady();
    s.clipboardReadable = CZylClipboard::IsReadable();
    return s;
}

tagRibbonBarUpdateCtrlInfo CLumivexApp::RibbonState() const {
    tagRibbonBarUpdateCtrlInfo r;
    const FrameState s = CurrentState();
    r.bPreviewDialog = s.previewDialog ? 1 : 0;
    r.bWorkFlowRunning = s.workflowActive ? 1 : 0;
    r.bClipboardImage = s.clipboardReadable ? 1 : 0;
    if (docs_) {
        r.bPanelVisible = docs_->IsPanelShown() ? 1 : 0;
        r.bWorkFlowRecording = IsWorkFlowRecording(docs_->WorkFlowBar()) ? 1 : 0;
        r.bWorkFlowPreviewing = IsWorkFlowPreviewing(docs_->WorkFlowBar()) ? 1 : 0;
    }
    const std::shared_ptr<CLumivexDoc> doc = docs_ && s.activeChild ? docs_->ActiveDocument() : nullptr;
    if (!doc) return r;
    r.bDocument = 1;
    const CLumivexDocInterface::ImagePtr image = doc->GetImage();
    r.bColorImage = image && image->GetPlanes() > 1 ? 1 : 0;
    r.bUndo = doc->OnUpdateEditUndo().enabled ? 1 : 0;
    r.bOverwrite = doc->OnUpdateFileSave() ? 1 : 0;
    r.bSelection = doc->IsSelectionSet() ? 1 : 0;
    r.bSelectionWhole = r.bSelection && doc->m_Selection.IsWholeImage() ? 1 : 0;
    r.bMask = doc->m_Mask.HaveMask() ? 1 : 0;
    r.bUseMask = doc->m_Mask.IsUseMask() ? 1 : 0;
    r.bPsfStars = doc->m_PSF.GetCount() > 0 ? 1 : 0;
    return r;
}

bool CLumivexApp::RunCommand(int id) {
    UpdateCommandStates();
    // The workflow bar's buttons run as the main window routes them (a
    // disabled one runs nothing).
    if (docs_ &&
        (IsWorkFlowBarCommand(static_cast<unsigned>(id)) || IsDocumentWorkFlowCommand(static_cast<unsigned>(id))))
        return docs_->OnWorkFlowBarCommand(static_cast<unsigned>(id));
    QAction* a = frame_ ? frame_->CommandAction(id) : nullptr;
    if (!a || !a->isEnabled() || !IsAppCommandEnabled(id, CurrentState())) return false;
    a->trigger();
    return true;
}

void CLumivexApp::ExitProgram() {
    if (frame_) (void)frame_->close();  // a refused close keeps the program running
}

int CLumivexApp::ExecuteCommandString(const std::string& command, const ImageParameters* params,
                                      ImageProcExecuteContext* context) {
    // Nothing runs by name while an operation runs.
    if (progress_ && progress_->Busy()) return 0;
    struct Host : CommandStringHost {
        CLumivexApp& app;
        std::shared_ptr<CLumivexDoc> active;
        explicit Host(CLumivexApp& a) : app(a) {}
        bool IsPreviewDialogOpen() const override { return app.docs_ && app.docs_->IsPreviewDialogOpen(); }
        bool IsWorkFlowPreviewing() const override {
            return app.docs_ && lumivex::IsWorkFlowPreviewing(app.docs_->WorkFlowBar());
        }
        bool IsWorkFlowRunning() const override {
            return app.docs_ && lumivex::IsWorkFlowRunning(app.docs_->WorkFlowBar());
        }
        void PostMenuCommand(int id) override { app.PostCommand(id); }
        void ShowMessage(const std::string& text, unsigned type) override { (void)app.Message(text, type); }
        CLumivexDoc* ActiveDocument() override {
            active = app.ActiveDocument();
            return active.get();
        }
        int RunDocumentHandler(CLumivexDoc& doc, const ProcCommandEntry& entry, const ImageParameters* p) override {
            // The operation's row of the document index; entries that share
            // a handler run the row of the operation that owns it. Without
            // parameters of its own the request replays the operation's
            // stored ones and asks nothing.
            const std::string operation = FindDocumentOperation(entry.name) ? entry.name : entry.documentHandler;
            const ImageParameters none;
            return ExecuteDocumentOperation(doc, operation, p ? p : &none, app.docs_->Commands());
        }
        int RunFrameHandler(ProcFrameHandler handler, const ImageParameters*) override {
            switch (handler) {
                case ProcFrameHandler::Open: (void)app.RunCommand(57601); break;
                case ProcFrameHandler::Scanner: (void)app.RunCommand(22791); break;
                case ProcFrameHandler::Paste: (void)app.RunCommand(57637); break;
                case ProcFrameHandler::None: return 0;
            }
            return 1;
        }
    } host(*this);
    const int result = lumivex::ExecuteCommandString(host, command, params, context);
    // The commands' states and the history panel follow what it did.
    if (frame_) frame_->RequestIdle();
    return result;
}

int CLumivexApp::OnExchangeLine(const QByteArray& line) {
    const std::string command = line.toStdString();
    // The command travels through the settings as the command-forwarding
    // control hands it over, and is read back by the handler.
    if (!CRegistry::Write("Exchange", "DoCmd", command)) return 0;
    std::string stored;
    CRegistry::Read("Exchange", "DoCmd", std::string(), stored);
    return ExecuteCommandString(stored);
}

void CLumivexApp::OnViewPainted() {
    if (screenshot_.isEmpty() || screenshotTaken_) return;
    screenshotTaken_ = true;
    // Once the rest of the window has painted as well.
    QTimer::singleShot(300, this, [this] {
        if (!frame_) return;
        const QImage shot = frame_->grab().toImage();
        if (shot.save(screenshot_, "PNG")) {
            std::printf("%s\n", screenshot_.toLocal8Bit().constData());
        } else {
            std::fprintf(stderr, "lumivex: cannot write %s\n", screenshot_.toLocal8Bit().constData());
        }
        std::fflush(stdout);
    });
}

void CLumivexApp::PostIdleRedraws() {
    // A running preview drives the views' bands itself.
    if (!docs_ || docs_->IsPreviewDialogOpen()) return;
    for (const std::shared_ptr<CLumivexDoc>& doc : docs_->Documents().Documents()) {
        if (!doc->m_bLevelsChanged) continue;
        // A view without a band sequence answers the step with 0; a post
        // that fails loses one step, which the view's next paint makes up.
        for (const msg::WindowHandle view : doc->GetViews()) (void)msg::post_message(view, WM_IDLE_REDRAW, 0, 0);
    }
}

const char* CLumivexApp::DropRefusal() const {
    if (docs_ && docs_->IsWorkFlowActive())
        return "ワークフローを記録・実行している間は新たに画像を開くことはできません。";
    if (docs_ && docs_->IsPreviewDialogOpen()) return "画像処理のダイアログ表示中は新たに画像を開くことはできません。";
    return nullptr;
}

void CLumivexApp::UpdateCommandStates() {
    if (!frame_) return;
    const std::shared_ptr<CLumivexDoc> doc = ActiveDocument();
    const FrameState state = CurrentState();
    // The document's commands by their rules in the index; without a
    // document they are off.
    for (const DocCommand& row : DocumentCommands()) {
        QAction* a = frame_->CommandAction(static_cast<int>(row.id));
        if (!a) continue;
        CommandUi ui = OnUpdateDocumentCommand(doc.get(), row.id, docs_->Commands());
        // Without an image window the batch commands are the main window's.
        if (!doc && docs_) ui.enabled = OnUpdateMainWindowBatchCommand(row.id, docs_->BatchFrame(false));
        a->setEnabled(ui.enabled);
        if (a->isCheckable()) a->setChecked(ui.checked);
    }
    if (QAction* a = frame_->CommandAction(kFullScreenCommand); a && fullScreen_) {
        a->setCheckable(true);
        a->setChecked(fullScreen_->IsOn());
    }
    if (QAction* a = frame_->CommandAction(57643)) {
        const CLumivexDoc::UndoCommandState undo = doc ? doc->OnUpdateEditUndo() : CLumivexDoc::UndoCommandState{};
        // The key is the action's own; the text is the part before it.
        const std::string text = doc ? undo.text : std::string("元に戻す(&U)");
        a->setText(QString::fromStdString(text.substr(0, text.find('\t'))));
    }
    // The view's commands by the active view's rules; without a view they
    // are off.
    const ImageView* view = ActiveView();
    for (const ViewCommandInfo& c : ViewCommands()) {
        QAction* a = frame_->CommandAction(c.id);
        if (!a) continue;
        a->setEnabled(view && view->IsCommandEnabled(c.id));
        if (a->isCheckable()) a->setChecked(view && view->IsCommandChecked(c.id));
    }
    for (const SelectionCommandInfo& c : SelectionCommands()) {
        QAction* a = frame_->CommandAction(c.id);
        if (!a) continue;
        a->setEnabled(view && view->IsCommandEnabled(c.id));
        if (a->isCheckable()) a->setChecked(view && view->IsCommandChecked(c.id));
    }
    UpdateModeCommandStates();
    // The bar toggles and colour commands by the panel window and the
    // workflow bar.
    if (docs_) docs_->UpdateMainWindowCommands();
    if (QAction* a = frame_->CommandAction(static_cast<int>(kPanelRawDevCommand))) {
        const CommandUi ui = docs_ ? docs_->Panels().OnUpdatePanelCommand(kPanelRawDevCommand) : CommandUi{};
        // Checked while its panel shows: the command then hides the panel.
        a->setEnabled(ui.enabled || ui.checked);
        a->setCheckable(true);
        a->setChecked(ui.checked);
    }
    // The main window's own batch commands.
    for (const unsigned id : {kBatchCustom, kBatchWorkFlowCommand, kBatchInterpreter})
        if (QAction* a = frame_->CommandAction(static_cast<int>(id)))
            a->setEnabled(docs_ && OnUpdateMainWindowBatchCommand(id, docs_->BatchFrame(false)));
    if (QAction* a = frame_->CommandAction(static_cast<int>(kInterpreterCommand)))
        a->setEnabled(OnUpdateMainWindowInterpreter());
    if (QAction* a = frame_->CommandAction(static_cast<int>(kPixelMappingLibraryCommand))) {
        const BatchMainWindow f = docs_ ? docs_->BatchFrame(false) : BatchMainWindow{};
        a->setEnabled(docs_ && DialogRegistry::Has(ICalibrationLibraryDialog::kPixelMappingLibrary) &&
                      OnUpdateCalibrationLibrary(f.panelShown, f.previewDialogOpen, IsWorkFlowRecording(*f.bar),
                                                 IsWorkFlowPreviewing(*f.bar), IsWorkFlowRunning(*f.bar)));
    }
    // The application's rules over the frame's state.
    for (int id : {kFileNewCommand, kFileOpenCommand, kFileOpenTypeCommand, kPhotoCdOpenCommand,
                   kUnsignedFitsOpenCommand, kByteImageOpenCommand, kCloseAllCommand, kAppExitCommand,
                   kDuplicateCommand, kFullScreenCommand, kMovieOpenCommand}) {
        if (QAction* a = frame_->CommandAction(id)) a->setEnabled(IsAppCommandEnabled(id, state));
    }
    UpdateRecentFileStates(state);
    // The window menu's arrangements need a window to arrange, and stay off
    // while a panel shows.
    const bool arrange = !frame_->MdiArea()->subWindowList().isEmpty() && !(docs_ && docs_->IsPanelShown());
    for (int id : {57649, 57650, 57651, 57652})
        if (QAction* a = frame_->CommandAction(id)) a->setEnabled(arrange);
    // The ribbon's buttons by the same state: it refreshes whenever the
    // menus do, so a dialog, panel or run that ends leaves neither behind.
    if (CFrameRibbon* ribbon = frame_->Ribbon()) ribbon->UpdateRibbon();
}

}  // namespace lumivex
