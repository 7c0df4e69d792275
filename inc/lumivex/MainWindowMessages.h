// The main window's messages from the dialog libraries, the dialog-less
// runner and the workflow bar: what they do to the documents and to the
// workflow bar, without a user interface.
//
// The main window's message target hands every message here first; a
// message not in the table is left to it. Documents arrive as
// CLumivexDocInterface pointers and are looked up in the list of open
// documents, so a stale pointer does nothing (-1).
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/LumivexDoc.h"

#include <cstdint>
#include <optional>
#include <string>

namespace lumivex {

// The workflow bar as the messages reach it. The defaults are a program
// without one: nothing recorded.
class LUMIVEX_DOCUMENT_CORE_EXPORT IWorkFlowBar {
public:
    virtual ~IWorkFlowBar();
    virtual bool IsInitialized() const { return false; }
    virtual bool IsRecWorkFlow() const { return false; }
    virtual bool IsPreviewChecked() const { return false; }
    virtual bool IsProcessing() const { return false; }
    virtual Rect GetSelectionRect() const { return Rect{}; }
    virtual bool GetSelectionReverse() const { return false; }
    virtual bool GetSelectionInnerMask() const { return false; }
    virtual void SetSelectionParam(int /*reverse*/, double /*feather*/) {}
    virtual void SetSelection(const Rect* /*rect*/, std::int32_t /*value*/) {}
    virtual void ClearSelection() {}
    virtual void SetMask(const std::u16string& /*name*/, unsigned /*first*/, unsigned /*second*/) {}
    virtual void ClearMask() {}
    virtual void GetMask(std::u16string& name, unsigned& first, unsigned& second) const {
        name.clear();
        first = second = 0;
    }
    // The step list: the selected step (-1: none) and the number of steps.
    virtual int GetCurSel() const { return -1; }
    virtual int GetStepCount() const { return 0; }
    // No step to run or save (also for a bar without its list).
    virtual bool IsWorkFlowEmpty() const { return GetStepCount() <= 0; }
    // The document the bar works on (null: none).
    virtual const CLumivexDocInterface* GetActiveDoc() const { return nullptr; }
    // Before the main window closes: asks about an unsaved workflow; false
    // keeps the window open.
    virtual bool ConfirmUnsaved() { return true; }
    // The buttons the main window routes to the bar.
    virtual void OnBtnOpen() {}
    virtual void OnBtnSave() {}
    virtual void OnBtnUp() {}
    virtual void OnBtnDown() {}
    virtual void OnBtnDelete() {}
    virtual void OnBtnClear() {}
    // The look of an arrow button (0 up, 1 down) follows its enabling.
    virtual void UpdateStyleButton(int /*button*/, bool /*enabled*/) {}
    // The step list's item-changed notification, as the list sent it.
    virtual void OnLstStepItemChanged(const void* /*notification*/) {}
    // The controls that work on the active image: edit the selected step,
    // record, run, and the preview check box and its two choices.
    virtual bool IsDlgUsedInSelectedItem() const { return false; }
    virtual void OnBtnEdit() {}
    virtual void OnBtnRec() {}
    // Recording switched on or off (off when an image or the main window
    // closes).
    virtual void OnBtnRec(int /*on*/) {}
    virtual void OnBtnOk() {}
    virtual void OnChkPreview() {}
    // The preview switched on or off.
    virtual void OnChkPreview(int /*on*/) {}
    virtual void OnRdPreviewAll() {}
    virtual void OnRdPreviewSel() {}
    // A step recorded while the bar records: its list text and script line.
    virtual void AddCmd(const std::string& /*text*/, const std::string& /*script*/) {}
    // A selection or mask step of the recording, appended or merged with the
    // last one: its list text and parameter text.
    virtual void AddSelection(const std::string& /*text*/, const std::string& /*params*/) {}
    // The recording's preview goes off (a batch run starts).
    virtual void TurnOffRecPreview() {}
};

// The workflow state queries of the main window over its bar.
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsWorkFlowRecording(const IWorkFlowBar& bar);
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsWorkFlowPreviewing(const IWorkFlowBar& bar);
LUMIVEX_DOCUMENT_CORE_EXPORT bool IsWorkFlowRunning(const IWorkFlowBar& bar);

// The main-window messages of this table.
// The MDI client's messages: WM_MDIACTIVATE with the document whose frame
// becomes active (wParam), WM_MDINEXT with no window (the next frame).
inline constexpr std::uint32_t WM_MDIACTIVATE = 0x0222;
inline constexpr std::uint32_t WM_MDINEXT = 0x0224;
inline constexpr std::uint32_t WM_WORKFLOW_SELECTION_RECT = 1034;
inline constexpr std::uint32_t WM_PREPARE_UNDO = 1142;
inline constexpr std::uint32_t WM_WORKFLOW_SET_SELECTION_PARAM = 1149;
inline constexpr std::uint32_t WM_WORKFLOW_SET_SELECTION = 1150;
inline constexpr std::uint32_t WM_WORKFLOW_CLEAR_SELECTION = 1151;
inline constexpr std::uint32_t WM_GET_BACK_COLOR = 1152;
inline constexpr std::uint32_t WM_DOC_IMAGE_RESIZED = 1153;
inline constexpr std::uint32_t WM_DOC_IMAGE_RESIZED2 = 1154;
inline constexpr std::uint32_t WM_COLOR_MODE_CHANGED = 1155;
inline constexpr std::uint32_t WM_CLEAR_SELECTION_AND_MASK = 1156;
inline constexpr std::uint32_t WM_FIT_VIEW_FRAMES = 1157;
inline constexpr std::uint32_t WM_SAVE_SELECTION = 1158;
inline constexpr std::uint32_t WM_RESTORE_SELECTION = 1159;
inline constexpr std::uint32_t WM_WORKFLOW_SET_MASK = 1160;
inline constexpr std::uint32_t WM_WORKFLOW_CLEAR_MASK = 1161;
inline constexpr std::uint32_t WM_WORKFLOW_GET_MASK = 1162;
inline constexpr std::uint32_t WM_INVALIDATE_LEVEL_BASE = 1165;
inline constexpr std::uint32_t WM_ASK_RELEASE_MASK_USERS = 1166;
inline constexpr std::uint32_t WM_RELEASE_MASK_USERS = 1167;
inline constexpr std::uint32_t WM_DOC_IMAGE_RESIZED3 = 1168;
inline constexpr std::uint32_t WM_WORKFLOW_SET_MASK_PAIR = 1179;
inline constexpr std::uint32_t WM_REFIT_VIEWS_AND_TITLE = 1200;
inline constexpr std::uint32_t WM_INVALIDATE_LEVEL_BASE2 = 1206;
inline constexpr std::uint32_t WM_TURN_OFF_REC_PREVIEW = 1198;

class LUMIVEX_DOCUMENT_CORE_EXPORT MainWindowMessages {
public:
    MainWindowMessages(CDocumentList& documents, IDocFrame& frame, IDocPrompter& prompter, IWorkFlowBar& bar)
        : documents_(documents), frame_(frame), prompter_(prompter), bar_(bar) {}

    // The document that message 1142 prepares (null: none).
    void SetWorkFlowDocument(CLumivexDoc* doc) noexcept { workflowDoc_ = doc; }
    CLumivexDoc* WorkFlowDocument() const noexcept { return workflowDoc_; }

    // The answer, or nothing when the message is not of this table.
    std::optional<msg::LRESULT> Handle(std::uint32_t message, msg::WPARAM w, msg::LPARAM l);

private:
    CLumivexDoc* Find(msg::WPARAM w) const;

    CDocumentList& documents_;
    IDocFrame& frame_;
    IDocPrompter& prompter_;
    IWorkFlowBar& bar_;
    CLumivexDoc* workflowDoc_ = nullptr;
};

}  // namespace lumivex
