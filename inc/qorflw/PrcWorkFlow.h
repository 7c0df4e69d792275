// The workflow processor: the list of recorded steps, the command dispatch
// that turns a step's command name into the object that runs it, and the
// runner that executes steps on an image, edits one step in its dialog and
// keeps the working images that make a whole run undoable at once and let
// the workflow bar preview the result.
//
// Dialogs are made by class name from makers that the dialog libraries'
// tables register at start-up (RegisterWorkflowDialog); a dispatch row whose
// class has no maker still matches and reports, but makes nothing, so its
// step fails like an unknown line. The dialog-less commands run through
// CQorProc and CQorSelection.
//
// Messages to the main window go through the message layer to the thread's
// main window. Everything runs on the user-interface thread.
#pragma once

#include "qorflw_core/Export.h"

#include "qordcm/ImageDialogCore.h"
#include "qordcm/QorNoDialog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class CVmManager;
class CZylImage;
class CLumivexDocInterface;
class CPrcPixelMappingLibrary;

// One step of a workflow.
struct QORFLW_CORE_EXPORT SWorkFlowItem {
    SWorkFlowItem() = default;
    SWorkFlowItem(const SWorkFlowItem&) = default;
    SWorkFlowItem& operator=(const SWorkFlowItem&) = default;
    virtual ~SWorkFlowItem();

    std::string strCmd;     // display text (empty for a recorded step)
    std::string strScript;  // the script line: saved and executed
    int bUseDlg = 0;
    int bCheck = 1;
    CLumivexDocInterface* pNewDoc = nullptr;  // not owned
};

namespace lumivex::wf {

// Messages to the main window (the program's numbers).
inline constexpr std::uint32_t WM_DOC_VIEWS_REFIT = 1157;
inline constexpr std::uint32_t WM_SAVE_DOC_SELECTION = 1158;
inline constexpr std::uint32_t WM_RESTORE_DOC_SELECTION = 1159;
inline constexpr std::uint32_t WM_UPDATE_FRAME_TITLES = 1163;

// What a dialog maker is given.
struct DialogContext {
    std::shared_ptr<CVmManager> vm;
    std::string appDataPath;
    // The library of the pixel-mapping row; null for every other row.
    CPrcPixelMappingLibrary* library = nullptr;
};

// An owning handle of a dialog and of whatever the dialog keeps a pointer
// to; the dialog goes first, then what it used.
struct DialogHandle {
    std::shared_ptr<void> keep;
    std::unique_ptr<ImageDialogCore> dialog;

    DialogHandle() = default;
    DialogHandle(DialogHandle&&) noexcept = default;
    DialogHandle& operator=(DialogHandle&& other) noexcept {
        dialog = std::move(other.dialog);
        keep = std::move(other.keep);
        return *this;
    }
    ~DialogHandle() { dialog.reset(); }
    explicit operator bool() const noexcept { return dialog != nullptr; }
    ImageDialogCore* operator->() const noexcept { return dialog.get(); }
};

using DialogMaker = std::function<std::unique_ptr<ImageDialogCore>(const DialogContext&)>;

// Registers (or, with an empty maker, removes) the maker of a class.
QORFLW_CORE_EXPORT void RegisterWorkflowDialog(const std::string& dialogClass, DialogMaker maker);
QORFLW_CORE_EXPORT bool IsWorkflowDialogRegistered(const std::string& dialogClass);

// The dialog table in matching order.
struct DispatchRow {
    const char* command;
    const char* dialogClass;
    int undoKind;  // -1: decided by the document (grey 0, else 5)
    int noUndo;
};
QORFLW_CORE_EXPORT const std::vector<DispatchRow>& DispatchTable();
// The dialog-less names: the eleven processing commands, then the five
// selection and mask commands.
QORFLW_CORE_EXPORT const std::vector<std::string>& NoDialogCommands();
QORFLW_CORE_EXPORT bool IsSelectionCommand(const std::string& name);

// Mode bits of Do and DoNoDlg.
inline constexpr unsigned kMake = 1;
inline constexpr unsigned kReport = 2;

inline constexpr const char* kUnreadableLine = "スクリプトに読み取れない行が含まれています。: %s";
inline constexpr const char* kUnreadableStep = "スクリプトに読み取れない行が含まれています。: %d: %s";
inline constexpr const char* kUndoCaption = "ワークフロー用 UNDO バッファ生成中";
inline constexpr const char* kPrevCaption = "(1行前までの実行結果を保存...)";

}  // namespace lumivex::wf

class QORFLW_CORE_EXPORT CPrcWorkFlow {
public:
    using ImagePtr = std::shared_ptr<CZylImage>;
    using DialogHandle = lumivex::wf::DialogHandle;
    // Shows a dialog modally; its end code (OK 1, Cancel 2).
    using ModalRunner = std::function<int(lumivex::ImageDialogCore&)>;

    explicit CPrcWorkFlow(const std::shared_ptr<CVmManager>& vm);
    CPrcWorkFlow(const CPrcWorkFlow&) = delete;
    CPrcWorkFlow& operator=(const CPrcWorkFlow&) = delete;
    virtual ~CPrcWorkFlow();

    void SetActiveDoc(CLumivexDocInterface* doc) noexcept { pActiveDoc = doc; }
    CLumivexDocInterface* GetActiveDoc() const noexcept { return pActiveDoc; }
    void SetAppDataPath(const std::string& path) { strAppDataPath = path; }
    const std::string& GetAppDataPath() const noexcept { return strAppDataPath; }
    int IsInitialized() const noexcept { return bInitialized; }
    void SetInitialized(int value) noexcept { bInitialized = value; }
    int IsRecWorkFlow() const noexcept { return bRecWorkFlow; }
    void SetRecWorkFlow(int value) noexcept { bRecWorkFlow = value; }
    int IsProcessing() const noexcept { return bProcessing; }
    void SetProcessing(int value) noexcept { bProcessing = value; }
    void SetModalRunner(ModalRunner runner) { modal_ = std::move(runner); }

    // --- Step list (an index outside the list throws std::out_of_range) ---

    std::int64_t Add(const SWorkFlowItem& item);
    SWorkFlowItem& GetAt(std::int64_t index);
    void SetAt(std::int64_t index, const SWorkFlowItem& item);
    void RemoveAt(std::int64_t index);
    int GetCount() const noexcept { return static_cast<int>(steps_.size()); }
    // Removes every step and deletes the working images.
    void Init();
    int IsDlgUsed(int index);
    void GetProcParam(int index, std::string& cmd, std::string& params, int* useDlg);
    std::string GetAtCmd(std::int64_t index);
    int ScriptToCmd(const std::string& cmd, const std::string& line, std::string& display);
    // Appends the file's steps; FALSE (the list then empty) on a refused
    // file, FALSE without a message when it cannot be read.
    int LoadScript(const std::string& path);
    // Writes the steps with the description; FALSE when the file could not
    // be written (the old file is then unchanged).
    int SaveScript(const std::string& path, const std::string& description) const;

    // --- Dispatch ---

    static int IsDlgUsed(const std::string& name);
    int Do(unsigned mode, const std::string& name, DialogHandle* dialog, int* undoKind, int* noUndo);
    int DoNoDlg(unsigned mode, const std::string& name, std::unique_ptr<CQorNoDialog>* command, int* undoKind,
                int* noUndo);

    // --- Runner ---

    void Run(int step, int noUndo, const ImagePtr& image, const ImagePtr& undo, int* abort);
    int Edit(int step, std::string& display);
    void StartPreview();
    void EndPreview();
    void CloseNewDoc();
    void CopyPrevImg(int fromSecondImage);
    void MakeWFUndoBuf(int forPreview);
    void DeleteWFUndoBuf();
    void CopyWFUndoBuf();
    void StartWF() { MakeWFUndoBuf(0); }
    void EndWF();
    void Undo();
    void UpdateAllViews();
    void SetModifiedFlag(int modified);
    void FitWindowToImage();

    const CZylImage* GetUndoImage() const noexcept { return pUndoImage.get(); }
    const CZylImage* GetPrevImage() const noexcept { return pPrevImage.get(); }

private:
    void StepFailed(int step, const std::string& cmd);
    void SendToMain(std::uint32_t message, CLumivexDocInterface* doc, std::int64_t wParam = -1);

    std::shared_ptr<CVmManager> pVmManager;
    CLumivexDocInterface* pActiveDoc = nullptr;
    std::string strAppDataPath;
    std::vector<SWorkFlowItem> steps_;
    std::unique_ptr<CZylImage> pUndoImage;
    std::unique_ptr<CZylImage> pPrevImage;
    int bInitialized = 0;
    int bRecWorkFlow = 0;
    int bProcessing = 0;
    ModalRunner modal_;
};
