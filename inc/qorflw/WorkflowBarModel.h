// The workflow bar without a toolkit: the step rows with their check marks,
// the selected row, recording with the merging of selection and mask
// steps, the preview passes, the run with its abort, editing, moving,
// deleting, clearing, saving and opening, the title and state, the enabling
// of the controls, and the selection and mask kept for the recording of
// selections. The Qt face binds widgets to it; the host gives it what lies
// outside the bar (locking the other image windows, the pump of a long run,
// the open and save dialogs).
//
// Questions and messages go through lumivex::ShowMessage; the messages to
// the main window (1197 when recording ends, 1215 after every status
// update) through the message layer to the thread's main window.
#pragma once

#include "qorflw_core/Export.h"

#include "qorflw/PrcWorkFlow.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumivex::wf {

inline constexpr std::uint32_t WM_CLOSE_PREVIEW_DIALOG = 1197;
inline constexpr std::uint32_t WM_UPDATE_RIBBON_STATE = 1215;

inline constexpr const char* kBarTitle = "ワークフロー";
inline constexpr const char* kRecStart = "記録開始";
inline constexpr const char* kRecEnd = "記録終了";
inline constexpr const char* kRecording = "記録中...";
inline constexpr const char* kChanged = "*";
inline constexpr const char* kRun = "実行";
inline constexpr const char* kAbort = "中断";
inline constexpr const char* kAborting = "中断中";
inline constexpr const char* kAbortingNotice = "ワークフロー処理を中断しています。";
inline constexpr const char* kAbortQuestion = "ワークフロー処理を中断しますか？";
inline constexpr const char* kClearQuestion = "ワークフローをすべてクリアします。";
inline constexpr const char* kDeleteQuestion = "選択した行を削除します。";
inline constexpr const char* kUnsavedQuestion = "未保存のワークフローがあります。保存しますか？";
inline constexpr const char* kUntitled = "無題";
inline constexpr const char* kCreateFailed = " の作成に失敗しました。";

// The bar's controls, by their command numbers.
enum class BarControl : int {
    Open = 6221,
    Save = 6222,
    Up = 6223,
    Down = 6224,
    Edit = 6225,
    Delete = 6226,
    New = 6227,
    Record = 6228,
    Run = 6229,
    BatchRun = 6230,
    Preview = 233,
    Range = 240,
};

// What lies outside the bar.
class QORFLW_CORE_EXPORT WorkflowBarHost {
public:
    virtual ~WorkflowBarHost();
    // Disables (lock) or enables again the image windows other than the
    // active one.
    virtual void LockOtherWindows(bool /*lock*/) {}
    // Runs the waiting input between the steps of a run or preview pass
    // (where a second press of Run or the preview switch-off arrives).
    virtual void Pump() {}
    // The save dialog: the name in and out, the description out; false
    // when cancelled.
    virtual bool RunSaveDialog(const std::string& /*folder*/, std::string& /*name*/, std::string& /*description*/) {
        return false;
    }
    // The open dialog: the chosen name; false when cancelled.
    virtual bool RunOpenDialog(const std::string& /*folder*/, std::string& /*name*/) { return false; }
    // The bar's title changed.
    virtual void TitleChanged(const std::string& /*title*/) {}
};

class QORFLW_CORE_EXPORT WorkflowBarModel {
public:
    struct Row {
        std::string text;
        bool checked = true;
    };

    WorkflowBarModel(CPrcWorkFlow& flow, WorkflowBarHost& host);

    void SetWorkFlowPath(const std::string& folder) { folder_ = folder; }
    const std::string& GetWorkFlowPath() const noexcept { return folder_; }
    void Init();

    // --- State ---
    int State() const noexcept { return state_; }
    const std::vector<Row>& Rows() const noexcept { return rows_; }
    int GetCurSel() const noexcept { return sel_; }
    int GetStepCount() const noexcept { return static_cast<int>(rows_.size()); }
    bool IsWorkFlowEmpty() const noexcept { return rows_.empty(); }
    bool IsInPreview() const noexcept { return preview_ != 0; }
    int PreviewRange() const noexcept { return range_; }
    bool IsRecWorkFlow() const noexcept { return flow_.IsRecWorkFlow() != 0; }
    bool IsProcessing() const noexcept { return flow_.IsProcessing() != 0; }
    bool IsAbortRequested() const noexcept { return abort_ != 0; }
    bool IsDlgUsedInSelectedItem() const;
    const std::string& Title() const noexcept { return title_; }
    const std::string& Name() const noexcept { return name_; }
    const std::string& RunCaption() const noexcept { return runCaption_; }
    const std::string& RecCaption() const noexcept { return recCaption_; }
    bool IsEnabled(BarControl control) const;
    CPrcWorkFlow& WorkFlow() noexcept { return flow_; }
    // The selected step's command in brackets and its key-value rows.
    std::string SelectedCommand() const;
    std::vector<std::pair<std::string, std::string>> SelectedProperties() const;

    // --- Recording ---
    void OnBtnRec();
    void OnBtnRec(int on);
    void AddCmd(const std::string& cmd, const std::string& script, CLumivexDocInterface* newDoc, int markChanged);
    void AddSelection(const std::string& cmd, const std::string& script);

    // --- Preview ---
    void OnChkPreview(int on);
    void OnRdPreviewAll();
    void OnRdPreviewSel();
    int Loop(int last, int updateViews, int selectRows);
    int UpdatePreview(int restart, int all, int updateViews, int selectRows);
    int PreviewAffectSelChange(int oldRow, int newRow) const;
    int PreviewAffectCheck(int row) const;
    // The list's item changes: a row became the selected one; a row's
    // check mark changed.
    void SelectRow(int row);
    void SetCheck(int row, bool checked);
    // The number of preview recomputations so far (each a restart).
    int PreviewPasses() const noexcept { return passes_; }

    // --- Run, edit, list changes, files ---
    void OnBtnOk();
    void OnBtnEdit();
    void OnBtnDelete();
    void DoDelete(int row);
    void OnBtnUp();
    void OnBtnDown();
    void OnBtnClear();
    void DoClear();
    int DoBtnSave();
    void OnBtnOpen();
    int ConfirmUnsaved();
    // The active image window's document changed. While recording, the
    // preview or a run work on their own document, the change waits: the
    // next run (or the preview's end) takes the document active then.
    void OnActiveDocChanged(CLumivexDocInterface* doc);
    void TurnOffRecPreview();

    // --- Selection and mask store ---
    void SetSelection(const CRect* rect, int value);
    void SetSelectionParam(int reverse, double param);
    void ClearSelection();
    CRect GetSelectionRect() const noexcept { return selRect_; }
    int GetSelectionValue() const noexcept { return selValue_; }
    int GetSelectionReverse() const noexcept { return selReverse_; }
    int GetSelectionInnerMask() const noexcept { return 0; }
    double GetSelectionParam() const noexcept { return selParam_; }
    void SetMask(const std::string& name, int first, int second);
    void ClearMask();
    void GetMask(std::string& name, int& first, int& second) const;

private:
    void ChangeRec();
    void ChangePreview();
    void UpdateTitle(const std::string* name = nullptr);
    void UpdateStatus();
    void Refresh();
    int PreviewTarget() const;
    void RerunPreview(int target);
    void AppendRow(const std::string& text);
    void SwapWith(int other);
    void SendToMain(std::uint32_t message);
    // Hands the processor the document last reported active, once nothing
    // holds it to its own.
    void AdoptActiveDoc();

    CPrcWorkFlow& flow_;
    WorkflowBarHost& host_;
    int preview_ = 0;
    int state_ = 0;
    int range_ = 0;
    std::vector<Row> rows_;
    int sel_ = -1;
    std::string folder_;
    std::string name_;
    std::string title_ = kBarTitle;
    int untitledNo_ = 1;
    int recStartCount_ = 0;
    int inPreviewLoop_ = 0;
    int abort_ = 0;
    int prevSel_ = -1;
    int lastSel_ = -1;
    int passes_ = 0;
    std::string runCaption_ = kRun;
    std::string recCaption_ = kRecStart;
    CRect selRect_{};
    int selValue_ = 0;
    int selReverse_ = 0;
    double selParam_ = -1.0;
    std::string mask_;
    int mask1_ = 0;
    int mask2_ = 0;
    // The document of the active image window as last reported; only
    // compared and handed on, never used here (a closed document's window
    // reports the next active one).
    CLumivexDocInterface* activeDoc_ = nullptr;
    bool activeDocKnown_ = false;
};

}  // namespace lumivex::wf
