// The batch menu: dialogs that calibrate, align and stack lists of files.
// The same ids are handled by the active image's document, which hands the
// dialog itself and its image, and with no image open by the main window,
// which hands it nothing. The handlers only set a dialog up, run it and
// afterwards update the document it produced; batch steps are never
// recorded in a workflow.
//
// The dialogs are made by class name through ProcessingDialogs; a command
// whose dialog is not registered is disabled.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DocumentCommands.h"

#include <memory>
#include <string>

namespace lumivex {

class CInterpreter;
class ImageSnapshotRegistry;

// The sample dialogs' set-up beyond IProcessingDialog (the composite
// dialogs), and the document they made. A batch dialog that is no sample
// dialog need not implement it.
class LUMIVEX_DOCUMENT_CORE_EXPORT IBatchSampleDialog {
public:
    virtual ~IBatchSampleDialog();
    virtual void SetSnapshotRegistry(std::shared_ptr<ImageSnapshotRegistry> registry) = 0;
    virtual void SetNewDocumentTitle(const std::string& title) = 0;
    // After the run: the result document the dialog opened (null: none).
    virtual CLumivexDoc* GetResultDocument() const = 0;
};

// The alignment and stacking dialog beyond IProcessingDialog: the image the
// frames are aligned to, the registry, the running new-document counter
// for its results' titles, and the document it holds after its run.
class LUMIVEX_DOCUMENT_CORE_EXPORT IBatchStackDialog {
public:
    virtual ~IBatchStackDialog();
    virtual void SetReferenceImage(std::shared_ptr<CZylImage> image) = 0;
    virtual void SetSnapshotRegistry(std::shared_ptr<ImageSnapshotRegistry> registry) = 0;
    virtual void SetNewDocumentCounter(int counter) = 0;
    virtual CLumivexDoc* GetDocument() const = 0;
};

// The workflow batch dialog beyond IProcessingDialog: its parent window,
// the workflow bar whose steps it runs over the files, and the progress
// pump (while the flag is set, the main window's progress handler
// dispatches the pump window's messages).
class LUMIVEX_DOCUMENT_CORE_EXPORT IBatchWorkFlowDialog {
public:
    virtual ~IBatchWorkFlowDialog();
    virtual void SetParentWindow(msg::WindowHandle parent) = 0;
    virtual void SetWorkFlowBar(IWorkFlowBar* bar) = 0;
    virtual void SetProgressPump(bool* pumping, msg::WindowHandle window) = 0;
};

// The interpreter batch dialog beyond IProcessingDialog: its parent
// window, the application's interpreter that runs the script over the
// files, and the progress pump.
class LUMIVEX_DOCUMENT_CORE_EXPORT IBatchInterpreterDialog {
public:
    virtual ~IBatchInterpreterDialog();
    virtual void SetParentWindow(msg::WindowHandle parent) = 0;
    virtual void SetInterpreter(CInterpreter* interpreter) = 0;
    virtual void SetProgressPump(bool* pumping, msg::WindowHandle window) = 0;
};

inline constexpr unsigned kBatchNoiseCut = 23011;
inline constexpr unsigned kBatchPosition = 23003;
inline constexpr unsigned kBatchBrighter = 23074;
inline constexpr unsigned kBatchMetcalf = 23075;
inline constexpr unsigned kBatchCustom = 24013;
inline constexpr unsigned kBatchStack = 23073;
inline constexpr unsigned kBatchCommonDarkFlat = 22857;
inline constexpr unsigned kBatchIndiviDarkFlat = 22911;
inline constexpr unsigned kBatchPixelMapping = 24027;
inline constexpr unsigned kBatchBayerToRgb = 24031;
inline constexpr unsigned kBatchInterpreter = 23312;
inline constexpr unsigned kPixelMappingLibraryCommand = 24024;

// The dialog class of a batch command ("" for another id).
LUMIVEX_DOCUMENT_CORE_EXPORT const char* BatchDialogClass(unsigned id) noexcept;

// The main window's state the dialogs receive when no document is active.
struct BatchMainWindow {
    std::shared_ptr<CVmManager> manager;
    std::shared_ptr<ImageSnapshotRegistry> snapshots;
    std::string appDataPath;
    const CGamma* gamma = nullptr;
    Colour backColour = 0;
    std::string newDocumentTitle;
    bool panelShown = false;
    bool previewDialogOpen = false;
    IWorkFlowBar* bar = nullptr;  // null: no workflow bar
    bool* pumpFlag = nullptr;
    msg::WindowHandle pumpWindow;
    int* newDocumentCounter = nullptr;  // null: none kept
    msg::WindowHandle mainWindow;
    CInterpreter* interpreter = nullptr;  // the application's; null: none
};

// The document's handlers of 23011, 23003, 23074, 23075, 23073, 22857,
// 22911, 24027 and 24031. The stack (23073) runs on a working document "New.fts"
// shaped like the image, with its levels, marked as the alignment preview;
// it is closed after the run whatever the dialog ended with, and the
// image's first view returns to the selection tool. Results: 1 when the command ran through, 0 otherwise (a cancelled
// composite, undo data that cannot be prepared, a dialog not registered).
LUMIVEX_DOCUMENT_CORE_EXPORT int OnDocumentBatchCommand(CLumivexDoc& doc, unsigned id, DocCommandHost& host);
// The document's own update handlers: 23011 and 23003 (which also needs a
// reference point) while no preview dialog is open and the workflow bar
// neither records, previews nor runs; 24027 and 24031 while no preview dialog is open
// and the bar neither records nor runs. Every one is disabled while a
// panel shows.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateDocumentBatchCommand(const CLumivexDoc& doc, unsigned id);

// The main window's handlers of 23074, 23075, 24013, 23073, 22857, 22911,
// 24027, 24031, 23034 and 23312 (no document; the workflow and
// interpreter batches are the main window's also while an image is
// active), and its pixel-mapping analysis (24019). 1 when the dialog ran.
LUMIVEX_DOCUMENT_CORE_EXPORT int OnMainWindowBatchCommand(unsigned id, const BatchMainWindow& frame);
// The main window's update handler of its batch commands: its dialog is
// registered, no panel shows, no preview dialog is open and the workflow
// bar neither records, previews nor runs; the workflow batch also needs a
// step in the bar.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateMainWindowBatchCommand(unsigned id, const BatchMainWindow& frame);

}  // namespace lumivex
