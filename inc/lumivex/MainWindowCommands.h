// The main window's own commands whose rules and routing need no toolkit:
// the show/hide toggles of the tool bars and the workflow bar, the two
// colour commands of the edit bar, and the workflow bar's buttons, which
// the bar sends to the main window and the main window hands back to the
// bar's methods.
//
// The panel window arrives as IPanelHost; its defaults are a program
// without one (no panel shown). The workflow bar is the IWorkFlowBar of the
// message table.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/MainWindowMessages.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace lumivex {

// The record of the RAW-development panel (mode 1).
struct RawDevPanelParam {
    int fileListFlag = -1;  // -1: no files to add
    const std::vector<std::string>* files = nullptr;
    int sideBar = 0;
};

// The record of the processing panel (mode 2).
struct ProcPanelParam {
    int firstValue = 0;
    int sourceKind = 0;  // 2: an image held shared, 3: no source
    std::string filePath;
    std::shared_ptr<CZylImage> image;
    int sideBar = 0;
};

class LUMIVEX_DOCUMENT_CORE_EXPORT IPanelHost {
public:
    virtual ~IPanelHost();
    // The panel shown (0: none, 1: RAW development, 2: processing).
    virtual int GetVisiblePanel() const { return 0; }
    // Whether the program has a panel window to make at all.
    virtual bool IsAvailable() const { return false; }
    // Whether the panel window has been made.
    virtual bool Exists() const { return false; }
    // Makes the panel window; false when it cannot be made.
    [[nodiscard]] virtual bool Create(const std::shared_ptr<CVmManager>& /*manager*/, msg::WindowHandle /*parent*/,
                                      const std::string& /*userDataFolder*/) {
        return false;
    }
    virtual void OnPanelChange(int /*mode*/, const RawDevPanelParam& /*param*/) {}
    virtual void OnPanelChange(int /*mode*/, const ProcPanelParam& /*param*/) {}
    virtual void Show() {}
    virtual void Hide() {}
};

// The state of a command's menu item and button.
struct CommandUi {
    bool enabled = false;
    bool checked = false;
    friend bool operator==(const CommandUi&, const CommandUi&) = default;
};

// --- Bar toggles ---

inline constexpr unsigned kWorkFlowBarToggle = 23033;

// The eight tool bars' toggles and the workflow bar's.
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsBarToggleCommand(unsigned id) noexcept;
// A toggle is checked while its bar shows; it is disabled while a panel
// shows, and the workflow bar's also while a preview dialog is open.
// Disabled (unchecked) for an id that is not a toggle.
LUMIVEX_DOCUMENT_CORE_EXPORT CommandUi OnUpdateBarToggle(unsigned id, bool barVisible, const IPanelHost& panels,
                                                         bool previewDialogOpen);

// --- Colour commands ---

inline constexpr unsigned kForeColourCommand = 22826;
inline constexpr unsigned kBackColourCommand = 22825;

// Enabled unless the workflow bar records, previews or runs; the panel
// window plays no part.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateColourCommand(const IWorkFlowBar& bar);

// --- The workflow bar's buttons ---

inline constexpr unsigned kWorkFlowOpen = 6221;
inline constexpr unsigned kWorkFlowSave = 6222;
inline constexpr unsigned kWorkFlowUp = 6223;
inline constexpr unsigned kWorkFlowDown = 6224;
inline constexpr unsigned kWorkFlowDelete = 6226;
inline constexpr unsigned kWorkFlowClear = 6227;
inline constexpr unsigned kWorkFlowBatch = 6230;
// The step list, whose item-changed notification comes the same way.
inline constexpr unsigned kWorkFlowStepList = 226;
// The batch workflow dialog of the batch menu, which 6230 runs.
inline constexpr unsigned kBatchWorkFlowCommand = 23034;

// What the routing needs of the main window.
struct WorkFlowBarHooks {
    // The main window becomes the active window again, so that the
    // keyboard leaves the bar.
    std::function<void()> activateMainWindow;
    // The batch workflow dialog (command 23034).
    std::function<void()> batchWorkFlow;
};

LUMIVEX_DOCUMENT_CORE_EXPORT bool IsWorkFlowBarCommand(unsigned id) noexcept;
// The enabling of a button (false for another id). The arrows' look
// follows through UpdateStyleButton.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateWorkFlowBarCommand(IWorkFlowBar& bar, unsigned id);
// Runs the button's method on the bar and then activates the main window.
// A disabled button, as its update rule says, runs nothing; false then and
// for an id that is not the bar's.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnWorkFlowBarCommand(IWorkFlowBar& bar, unsigned id, const WorkFlowBarHooks& hooks);
// The step list's item-changed notification to the bar, then the main
// window activated.
LUMIVEX_DOCUMENT_CORE_EXPORT void OnWorkFlowStepListChanged(IWorkFlowBar& bar, const void* notification,
                                                            const WorkFlowBarHooks& hooks);

// The bar's controls that work on the active image window's document:
// without one they reach no handler (disabled, nothing runs).
inline constexpr unsigned kWorkFlowEdit = 6225;
inline constexpr unsigned kWorkFlowRec = 6228;
inline constexpr unsigned kWorkFlowRun = 6229;
inline constexpr unsigned kWorkFlowPreviewCheck = 233;
inline constexpr unsigned kWorkFlowPreviewAll = 240;
inline constexpr unsigned kWorkFlowPreviewSel = 241;

LUMIVEX_DOCUMENT_CORE_EXPORT bool IsDocumentWorkFlowCommand(unsigned id) noexcept;
// Edit: not recording, steps, and the selected step runs through a dialog;
// run and the preview check box: not recording and steps; record and the
// two preview choices: whenever there is a document.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnUpdateDocumentWorkFlowCommand(const IWorkFlowBar& bar, unsigned id,
                                                                  bool hasDocument);
// As OnWorkFlowBarCommand for these controls.
LUMIVEX_DOCUMENT_CORE_EXPORT bool OnDocumentWorkFlowCommand(IWorkFlowBar& bar, unsigned id, bool hasDocument,
                                                            const WorkFlowBarHooks& hooks);

}  // namespace lumivex
