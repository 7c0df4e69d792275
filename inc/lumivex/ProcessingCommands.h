// The document's processing commands: every command that changes the image
// through a processing dialog or the dialog-less runner, as one table, and
// the one protocol that runs them (history-edit redirect, undo preparation,
// Set, the modeless or modal run, then the modified flag or the workflow
// step, or the undo data back).
//
// The dialogs live in the dialog libraries; the document sees them only as
// IProcessingDialog, made by the factory registered under the dialog's class
// name. A command whose factory is empty is disabled.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/LumivexDoc.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class CGamma;
class CPrcSpuit;
class CPrcPixelMappingLibrary;

namespace lumivex {

// A processing dialog (or the dialog-less runner) as the handlers use it.
class LUMIVEX_DOCUMENT_CORE_EXPORT IProcessingDialog {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    virtual ~IProcessingDialog();

    virtual void Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const ImageParameters* params,
                     int recording, int interactive) = 0;
    // The run: 1 OK, another value cancel, -1 when the dialog cannot be made.
    [[nodiscard]] virtual int DoModeless() = 0;
    [[nodiscard]] virtual int DoModal() = 0;
    virtual std::string GetCmdText() const = 0;
    virtual std::string GetScriptLine() const = 0;
    // A preview or trial run already wrote into the document's image.
    virtual bool IsImageChanged() const = 0;
    // The final processing at OK failed.
    virtual bool IsProcessError() const = 0;

    // The setters some rows use.
    virtual void SetSpuit(CPrcSpuit* /*spuit*/) {}
    virtual void SetOperation(const char* /*operation*/) {}
    virtual void SetAppDataPath(const std::string& /*path*/) {}
    virtual void SetPreviewOn() {}
    virtual void SetSelection(CSelectionEx* /*selection*/) {}
    virtual void SetSelectionRect(const CRect& /*rect*/) {}
    virtual void SetGammaPtr(const CGamma* /*gamma*/) {}
    virtual void SetBackColor(Colour /*colour*/) {}
    // The runner's operation number, and its measuring of the auto-level
    // values.
    virtual void SetMode(int /*mode*/) {}
    virtual void SetAutoLevel() {}

    // The composite and channel commands' setters: the LRGB dialog's second
    // image pair, and the pixel-mapping dialog's library (owned by the
    // handler for the dialog's run).
    virtual void SetSecondPair(ImagePtr /*image*/, ImagePtr /*undo*/) {}
    virtual void SetPixelMappingLibrary(CPrcPixelMappingLibrary* /*library*/) {}

    // As the eyedropper's target: the window that hears of a new pick (a
    // posted 1148; none by default) and the kind of the views' eyedropper
    // menu (0 none, 1 level, 2 background smoothing, 3 tone curve,
    // 4 pinpoint tone curve, 5 hue adjustment, 6 self flat).
    virtual msg::WindowHandle SpuitWindow() const { return {}; }
    virtual int SpuitMenuType() const { return 0; }
};

// What a factory gets: the document's memory manager for the dialogs that
// take it.
struct ProcessingDialogContext {
    std::shared_ptr<CVmManager> manager;
};
using ProcessingDialogFactory = std::function<std::unique_ptr<IProcessingDialog>(const ProcessingDialogContext&)>;

// Factories by dialog class name ("CDlgLevel", "CQorProc", ...). The dialog
// libraries fill them as they load; an empty one disables its commands.
class LUMIVEX_DOCUMENT_CORE_EXPORT ProcessingDialogs {
public:
    static void Register(const std::string& dialogClass, ProcessingDialogFactory factory);
    static void Clear();
    static bool Has(const std::string& dialogClass);
    static std::unique_ptr<IProcessingDialog> Make(const std::string& dialogClass,
                                                   const ProcessingDialogContext& context);
};

// The main window as the handlers need it beyond the document's services.
class LUMIVEX_DOCUMENT_CORE_EXPORT ProcessingHost {
public:
    virtual ~ProcessingHost();
    // The dialog that receives the views' eyedropper picks (null: none).
    virtual void SetSpuitTarget(IProcessingDialog* /*dialog*/) {}
    // A new step of the recording workflow.
    virtual void AddWorkFlowCmd(const std::string& /*text*/, const std::string& /*script*/) {}
    virtual std::string AppDataPath() const { return std::string(); }
    virtual const CGamma* MonitorGamma() const { return nullptr; }
    virtual Colour BackColour() const { return 0; }
    // A message to the document's first view (1188: back to the selection
    // tool); sent to it at once.
    virtual void SendToFirstView(CLumivexDoc& doc, std::uint32_t message);
    // The document's eyedropper store: its own.
    virtual CPrcSpuit* Spuit(CLumivexDoc& doc);
    // The channel palette shows the active document's state again.
    virtual void UpdateChannelPalette() {}
    // CTRL and SHIFT are both held at this moment (the keyboard's state,
    // not the command's event).
    virtual bool IsCtrlShiftHeld() const { return false; }
};

// The star-mask dialog's results beyond IProcessingDialog: the document
// that holds the mask it made (null: none), and whether the mask became
// the source's window mask at OK.
class LUMIVEX_DOCUMENT_CORE_EXPORT IMakeMaskResult {
public:
    virtual ~IMakeMaskResult();
    virtual CLumivexDoc* GetResultDocument() const = 0;
    virtual bool IsUseAsMask() const = 0;
};

enum class ProcRun { Modeless, Modal, Runner };
enum class ProcRule { Processing, ProcessingNoRec, Colour };
// The flow of a row beyond the common steps.
enum class ProcFlow {
    Common,
    PseudoColour,
    LabColour,              // the dialog is chosen by a setting
    BlueHalo,               // message 1188 to the first view afterwards
    AutoStretch,            // the filter library folder
    PreviewOn,              // the preview starts at once
    Selection,              // the selection goes to the dialog
    Operation,              // the operation identifier goes to the dialog
    OperationRedirectOnly,  // only the redirected call keeps the identifier
    Fourier,                // any result but OK reverts
    PhaseOnly,              // no redirect, no parameters; any result but OK reverts
    ExternalTool,           // any result but a clean OK reverts, a failed OK too
    Restoration,            // gamma, selection rectangle and identifier
    DarkFlat,               // always redirected; the processing-error flag; depend images
    RunnerRevert,           // runner: a failed run reverts
    RunnerKeep,             // runner: a failed run keeps the undo data
    AutoLevelSetting,
    AutoLevelGetting,
    StarryMask,  // CTRL+SHIFT runs the star removal; the mask document
};

struct ProcCommand {
    unsigned id = 0;
    const char* handler = "";
    const char* menuText = "";
    const char* key = "";
    std::vector<std::string> operations;
    const char* dialogClass = "";
    ProcRun run = ProcRun::Modeless;
    int undoKind = 5;       // -1: none
    bool undoImage = true;  // the undo image is handed to the dialog
    bool eyedropper = false;
    bool levelBase = false;
    ProcRule rule = ProcRule::Processing;
    ProcFlow flow = ProcFlow::Common;
    int mode = 0;  // the runner's operation number
    // A second dialog class the flow may use (the four-slider Lab variant,
    // the auto-level value question).
    const char* otherDialogClass = "";
};

// Every processing command, one row each.
LUMIVEX_DOCUMENT_CORE_EXPORT const std::vector<ProcCommand>& ProcessingCommands();
LUMIVEX_DOCUMENT_CORE_EXPORT const ProcCommand* FindProcessingCommand(unsigned id);
// The command reached by an operation identifier of the command-by-name
// protocol.
LUMIVEX_DOCUMENT_CORE_EXPORT const ProcCommand* FindProcessingOperation(const std::string& operation);

// The handler: 1 when the operation was applied, else 0. Parameters null
// for a menu, a bar or the ribbon; operation null or an identifier.
[[nodiscard]] LUMIVEX_DOCUMENT_CORE_EXPORT int RunProcessingCommand(CLumivexDoc& doc, unsigned id,
                                                                    const ImageParameters* params,
                                                                    const char* operation, ProcessingHost& host);
// The enabling of a command on the document (its dialog must exist).
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsProcessingCommandEnabled(const CLumivexDoc& doc, unsigned id,
                                                             const ProcessingHost& host);
// The enabling rules by themselves.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateProcessing(const CLumivexDoc& doc, const ProcessingHost& host);
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateProcessingNoRec(const CLumivexDoc& doc, const ProcessingHost& host);
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateColorProcessing(const CLumivexDoc& doc, const ProcessingHost& host);

// Message 1188 to a view: back to the rectangle-selection tool.
inline constexpr std::uint32_t WM_RESET_VIEW_TOOL = 1188;

}  // namespace lumivex
