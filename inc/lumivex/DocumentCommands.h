// The document's command index: every command that the active image
// document carries out, one row each, with the name by which outside
// callers run it, its menu text and key, its handler and the rule that
// enables it. The program binds its menu items, tool-bar and ribbon buttons
// and the workflow bar's document controls to these rows, and runs its
// update pass over them; nothing reaches a document's handler past its
// rule. The processing rows are those of ProcessingCommands().
//
// A row whose dialog class is not registered (ProcessingDialogs for the
// processing dialogs, DialogRegistry for the others) is disabled until its
// library registers it; a row whose handler is not built yet is disabled
// (its run is empty). User-interface thread only.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DialogRegistry.h"
#include "lumivex/MainWindowCommands.h"
#include "lumivex/ProcessingCommands.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

class IWorkFlowBar;
class PanelCommands;
struct PsfCommand;

// What the document's commands need of the main window beyond the
// processing host and the document's tools (the workflow bar and the
// measuring dialog are the tools'). The defaults are those of a program
// without a channel palette.
class LUMIVEX_DOCUMENT_CORE_EXPORT DocCommandHost : public ProcessingHost {
public:
    ~DocCommandHost() override;
    // The main window becomes the active window again (the keyboard leaves
    // the workflow bar).
    virtual void ActivateMainWindow() {}
    // The open preview dialog computes its preview again.
    virtual void RestartPreview() {}
    // The main window's own update handler of a command it rules (the
    // batch commands).
    virtual bool IsMainWindowCommandEnabled(unsigned /*id*/) const { return false; }
    // The main window's running new-document counter (null: none).
    virtual int* NewDocumentCounter() { return nullptr; }
    // The main window's panel commands (null: a program without them, the
    // panel command disabled).
    virtual PanelCommands* Panels() { return nullptr; }
    // The star measurement and its result window (null: a program without
    // them, the PSF command disabled).
    virtual const PsfCommand* PsfMeasurement() const { return nullptr; }
};

// --- Dialogs of the typed registry that the commands run ---

// The image information dialog: the image's header and records, edited in
// place. IsInfoChanged after the run: the dialog changed them.
class LUMIVEX_DOCUMENT_CORE_EXPORT IImageInfoDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgImageInfo";
    virtual void Setup(std::shared_ptr<CZylImage> image, msg::WindowHandle mainWindow, const std::string& title) = 0;
    virtual bool IsInfoChanged() const = 0;
};

// The image-mask selection dialog: another window's image, an image file
// or no mask (its mask box unchecked). A file that cannot serve as a mask
// is refused inside the dialog.
class LUMIVEX_DOCUMENT_CORE_EXPORT IImageMaskSelectDialog : public IDocumentDialog {
public:
    static constexpr const char* kClassName = "CDlgImageMaskSelect";
    virtual void Setup(std::shared_ptr<CVmManager> manager, CLumivexDoc* doc, CImageMask* mask, bool recording) = 0;
    // After OK: the window image chosen (null: none), else the file path
    // (empty: none).
    virtual std::shared_ptr<CZylImage> GetWindowImage() const = 0;
    virtual std::string GetFilePath() const = 0;
};

// Who decides a command's enabling.
enum class DocRule {
    None,             // enabled whenever a document is active
    Processing,       // OnUpdateProcessing
    ProcessingNoRec,  // OnUpdateProcessingNoRec
    Colour,           // OnUpdateColorProcessing
    Own,              // the row's own update handler (none yet: disabled)
    MainWindow,       // the main window's update handler
};
enum class DocOwner { Document, MainWindow, View };
// Where the command's dialog class is registered.
enum class DialogSource { None, Processing, Typed };

struct DocCommand;
using DocCommandRun =
    std::function<int(CLumivexDoc& doc, const ImageParameters* params, const char* operation, DocCommandHost& host)>;
using DocCommandUpdate = std::function<CommandUi(const CLumivexDoc& doc, DocCommandHost& host)>;

struct DocCommand {
    unsigned id = 0;
    const char* name = "";  // the "menu" name; empty where it has none
    const char* menuText = "";
    const char* key = "";
    const char* handler = "";
    DocRule rule = DocRule::None;
    DocOwner owner = DocOwner::Document;
    const char* dialogClass = "";
    DialogSource source = DialogSource::None;
    // The operation identifiers of the command-by-name "proc" kind.
    std::vector<std::string> operations;
    DocCommandRun run;        // empty while the handler is not built: disabled
    DocCommandUpdate update;  // the Own rule; also the check mark of others
};

// Every row, the processing rows included.
LUMIVEX_DOCUMENT_CORE_EXPORT const std::vector<DocCommand>& DocumentCommands();
LUMIVEX_DOCUMENT_CORE_EXPORT const DocCommand* FindDocumentCommand(unsigned id);
// The row that runs an operation identifier of the "proc" kind.
LUMIVEX_DOCUMENT_CORE_EXPORT const DocCommand* FindDocumentOperation(const std::string& operation);

// The state of the command's item on the document (null: no active
// document, every command disabled).
LUMIVEX_DOCUMENT_CORE_EXPORT CommandUi OnUpdateDocumentCommand(const CLumivexDoc* doc, unsigned id,
                                                               DocCommandHost& host);
// Runs the command when its rule enables it: the handler's result (1
// applied), 0 when disabled or unknown. The document stays open meanwhile.
LUMIVEX_DOCUMENT_CORE_EXPORT int ExecuteDocumentCommand(CLumivexDoc& doc, unsigned id, DocCommandHost& host,
                                                        const ImageParameters* params = nullptr,
                                                        const char* operation = nullptr);
// The "proc" kind: the operation's row with the request's parameters.
LUMIVEX_DOCUMENT_CORE_EXPORT int ExecuteDocumentOperation(CLumivexDoc& doc, const std::string& operation,
                                                          const ImageParameters* params, DocCommandHost& host);

// Rules shared with the view's commands.
LUMIVEX_DOCUMENT_CORE_EXPORT bool EnableUnlessPanelShown(const CLumivexDoc& doc);

// --- The view's copy command ---

inline constexpr unsigned kEditCopyCommand = 57634;
// The selection rectangle of the document clamped to the image and cut
// out; null without a selection rectangle or when nothing remains.
LUMIVEX_DOCUMENT_CORE_EXPORT std::unique_ptr<CZylImage> CropSelection(CLumivexDoc& doc);
// Copy: the cut-out through the file front to the clipboard; a crop that
// yields nothing shows the file front's message for code 6. Then message
// 1215 to the main window.
LUMIVEX_DOCUMENT_CORE_EXPORT void OnEditCopy(CLumivexDoc& doc);
// Enabled with a finished selection.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateEditCopy(const CLumivexDoc& doc);

// Main-window message 1184 of the channel palette's mask buttons (lParam
// the document, wParam 101 use or 102 reverse).
inline constexpr std::uint32_t WM_TOGGLE_MASK = 1184;
LUMIVEX_DOCUMENT_CORE_EXPORT msg::LRESULT OnToggleMaskMessage(CLumivexDoc* doc, msg::WPARAM code);

}  // namespace lumivex
