/*
 * Keeps a list of script steps that can be recorded, edited, reordered, previewed, run, saved and
 * loaded. Each step lives twice under one index, as an item in flow_ and as a display row in
 * rows_, and the two must stay in step. Previews and runs go through Loop, which calls the host's
 * Pump between steps, so a handler may be entered while it works and stops it by setting abort_.
 * The value of state_ is 1 while recording, 3 with unsaved changes and 0 otherwise. The flow moves
 * to the active document only while recording, preview and processing are all off.
 */
#include "qorflw/WorkflowBarModel.h"

#include "qorflw/WorkflowFile.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/Script.h"
#include "qorimg/ImgSupport.h"

#include <algorithm>

namespace lumivex::wf {

WorkflowBarHost::~WorkflowBarHost() = default;

namespace {

std::string FirstWord(const std::string& script) {
    std::string cmd, params;
    (void)CScript::SplitCmd(script, cmd, params);
    return cmd;
}

// Cuts the folder and then the last extension, so "a/b.c.d" gives "b.c". The test dot > 0 keeps a
// name such as ".x" whole instead of making it empty.
std::string BaseName(const std::string& name) {
    std::string base = name;
    const auto slash = base.find_last_of('/');
    if (slash != std::string::npos) base = base.substr(slash + 1);
    const auto dot = base.find_last_of('.');
    if (dot != std::string::npos && dot > 0) base = base.substr(0, dot);
    return base;
}

}  // namespace

WorkflowBarModel::WorkflowBarModel(CPrcWorkFlow& flow, WorkflowBarHost& host) : flow_(flow), host_(host) {}

void WorkflowBarModel::Init() {
    UpdateStatus();
    flow_.SetInitialized(1);
}

void WorkflowBarModel::SendToMain(std::uint32_t message) {
    const auto main = img::GetThreadMainWindow();
    if (main) msg::send_message(main, message, 0, 0);
}

// A selection of -1 or one past the flow's count gives false before GetAt is reached.
bool WorkflowBarModel::IsDlgUsedInSelectedItem() const {
    if (sel_ < 0 || sel_ >= flow_.GetCount()) return false;
    return const_cast<CPrcWorkFlow&>(flow_).GetAt(sel_).bUseDlg != 0;
}

bool WorkflowBarModel::IsEnabled(BarControl control) const {
    const bool rec = IsRecWorkFlow();
    const bool proc = IsProcessing();
    const bool doc = flow_.GetActiveDoc() != nullptr;
    const int rows = GetStepCount();
    switch (control) {
        case BarControl::Open: return !rec;
        case BarControl::Save:
        case BarControl::Delete:
        case BarControl::New:
        case BarControl::BatchRun:
        case BarControl::Range: return !rec && rows > 0;
        case BarControl::Run: return doc && !rec && rows > 0;
        case BarControl::Up: return !rec && rows > 0 && sel_ != 0 && !proc;
        case BarControl::Down: return !rec && rows > 0 && sel_ != rows - 1 && !proc;
        case BarControl::Edit: return !rec && sel_ >= 0 && IsDlgUsedInSelectedItem() && doc;
        case BarControl::Record: return doc;
        case BarControl::Preview: return !rec && rows > 0 && doc;
    }
    return false;
}

void WorkflowBarModel::UpdateStatus() { SendToMain(WM_UPDATE_RIBBON_STATE); }

// A null name keeps the stored one, while an empty string clears it and brings back the numbered
// "workflow" name. With state_ 3 and the name "abc" the title is kBarTitle, " - ", kChanged, a
// blank and "abc". An empty list shows no name at all.
void WorkflowBarModel::UpdateTitle(const std::string* name) {
    if (name) name_ = *name;
    std::string title = kBarTitle;
    bool stateText = false;
    if (state_ == 1) {
        title += std::string(" - ") + kRecording;
        stateText = true;
    } else if (state_ == 3) {
        title += std::string(" - ") + kChanged;
        stateText = true;
    }
    if (!rows_.empty()) {
        const std::string shown = name_.empty() ? "workflow" + std::to_string(untitledNo_) : name_;
        title += (stateText ? " " : " - ") + shown;
    }
    title_ = title;
    host_.TitleChanged(title_);
}

// --- Recording ---

void WorkflowBarModel::OnBtnRec() { ChangeRec(); }

void WorkflowBarModel::OnBtnRec(int on) {
    // ChangeRec toggles the flag, so it is first set to the opposite of what is wanted: on = 1
    // stores 0, and ChangeRec then starts recording.
    flow_.SetRecWorkFlow(on ? 0 : 1);
    ChangeRec();
}

void WorkflowBarModel::ChangeRec() {
    if (!flow_.IsRecWorkFlow()) {
        flow_.SetRecWorkFlow(1);
        host_.LockOtherWindows(true);
        // Kept until recording stops, to tell a session that began and ended with an empty list
        // from one that leaves steps behind.
        recStartCount_ = GetStepCount();
        recCaption_ = kRecEnd;
        state_ = 1;
        if (!preview_) {
            preview_ = 1;
            flow_.StartPreview();
            // Existing steps are replayed first, so that the new ones are recorded on the image
            // those steps produce.
            if (GetStepCount() > 0) {
                Loop(GetStepCount() - 1, 1, 0);
                flow_.CopyPrevImg(0);
            }
        }
    } else {
        flow_.SetRecWorkFlow(0);
        recCaption_ = kRecStart;
        host_.LockOtherWindows(false);
        // Nothing was there before and nothing was recorded, so the preview is dropped as well.
        // AdoptActiveDoc comes last because it does nothing while the recording or preview flag is
        // set.
        if (recStartCount_ == 0 && GetStepCount() == 0) {
            preview_ = 0;
            state_ = 0;
            flow_.EndPreview();
            AdoptActiveDoc();
        } else if (GetStepCount() > 0) {
            state_ = 3;
            lastSel_ = GetStepCount() - 1;
        } else if (state_ != 3) {
            state_ = 0;
        }
        SendToMain(WM_CLOSE_PREVIEW_DIALOG);
    }
    UpdateTitle();
    UpdateStatus();
}

// The new row becomes the selected one. The caller adds the matching item to flow_, since only the
// display side is handled here.
void WorkflowBarModel::AppendRow(const std::string& text) {
    rows_.push_back({text, true});
    sel_ = GetStepCount() - 1;
}

void WorkflowBarModel::AddCmd(const std::string& cmd, const std::string& script, CLumivexDocInterface* newDoc,
                              int markChanged) {
    SWorkFlowItem item;
    item.strScript = script;
    // The dialog flag is worked out once from the command word and stored with the step, where
    // IsDlgUsedInSelectedItem later reads it.
    item.bUseDlg = CPrcWorkFlow::IsDlgUsed(FirstWord(script));
    item.bCheck = 1;
    item.pNewDoc = newDoc;
    flow_.Add(item);
    AppendRow(cmd);
    UpdateStatus();
    if (markChanged) state_ = 3;
}

// Folds repeated selection and mask steps into the last one, so only the final setting stays in
// the list. SetMask followed by SetMask leaves the second, and SetMask followed by ClearMask
// leaves neither. After SetMask and ChangeMask the last command is ChangeMask, so a ClearMask is
// appended like an ordinary step.
void WorkflowBarModel::AddSelection(const std::string& cmd, const std::string& script) {
    if (rows_.empty()) {
        AddCmd(cmd, script, nullptr, 1);
        return;
    }
    const int last = GetStepCount() - 1;
    const std::string lastCmd = FirstWord(flow_.GetAt(last).strScript);
    const std::string newCmd = FirstWord(script);
    auto removeLast = [&] {
        flow_.RemoveAt(last);
        rows_.pop_back();
        // Removing the only row takes the selection to -1, the value for no selection.
        sel_ = std::min(sel_, GetStepCount() - 1);
    };
    if (CScript::Same(lastCmd, "SetSelection")) {
        if (CScript::Same(newCmd, "SetSelection")) {
            removeLast();
            AddCmd(cmd, script, nullptr, 1);
        } else if (CScript::Same(newCmd, "ClearSelection")) {
            removeLast();
        }
    } else if (CScript::Same(lastCmd, "SetMask")) {
        if (CScript::Same(newCmd, "SetMask")) {
            removeLast();
            AddCmd(cmd, script, nullptr, 1);
        } else if (CScript::Same(newCmd, "ChangeMask")) {
            AddCmd(cmd, script, nullptr, 1);
        } else if (CScript::Same(newCmd, "ClearMask")) {
            removeLast();
        }
    } else {
        AddCmd(cmd, script, nullptr, 1);
    }
}

// --- Preview ---

int WorkflowBarModel::Loop(int last, int updateViews, int selectRows) {
    // The bound last is inclusive, and -1 runs nothing and returns 1. The count is read again on
    // each turn, so a list that shrinks during Pump ends the loop early.
    for (int i = 0; i <= last && i < flow_.GetCount(); ++i) {
        if (!flow_.GetAt(i).bCheck) continue;
        if (selectRows) sel_ = i;
        flow_.Run(i, 0, nullptr, nullptr, &abort_);
        if (updateViews) flow_.UpdateAllViews();
        host_.Pump();
        // Handlers reached through Pump set abort_, and Run gets its address too. It is cleared
        // here so that the same request can't stop the next loop as well.
        if (abort_) {
            abort_ = 0;
            // Only a preview is ended here. OnBtnOk leaves inPreviewLoop_ at 0, so an aborted run
            // goes back to its own cleanup.
            if (inPreviewLoop_) {
                inPreviewLoop_ = 0;
                flow_.EndPreview();
            }
            return 0;
        }
    }
    return 1;
}

int WorkflowBarModel::PreviewTarget() const { return range_ == 1 ? sel_ : GetStepCount() - 1; }

// Acts on the value already in preview_, so callers set the flag first.
void WorkflowBarModel::ChangePreview() {
    if (preview_) {
        flow_.StartPreview();
        ++passes_;
        inPreviewLoop_ = 1;
        // The target is worked out before the loop starts, because the loop moves sel_ from row to
        // row.
        const int ran = Loop(PreviewTarget(), 1, 1);
        inPreviewLoop_ = 0;
        if (ran) flow_.CopyPrevImg(1);
    } else {
        // Reached when preview is switched off from inside Pump. Ending the preview now would pull
        // it away from the step loop further up the stack, so only the abort is requested and Loop
        // ends the preview itself.
        if (inPreviewLoop_) {
            abort_ = 1;
            return;
        }
        flow_.EndPreview();
        flow_.CloseNewDoc();
        AdoptActiveDoc();
    }
    UpdateStatus();
}

void WorkflowBarModel::OnChkPreview(int on) {
    if (rows_.empty()) return;
    preview_ = on ? 1 : 0;
    ChangePreview();
}

int WorkflowBarModel::UpdatePreview(int restart, int all, int updateViews, int selectRows) {
    if (restart) {
        flow_.EndPreview();
        flow_.CloseNewDoc();
        flow_.StartPreview();
    }
    ++passes_;
    // The condition groups as (all || range_ == 0). With five steps and row 2 selected, range_ 1
    // stops after row 2 unless all is set, and range_ 0 goes on to row 4.
    const int target = all || range_ == 0 ? GetStepCount() - 1 : sel_;
    inPreviewLoop_ = 1;
    const int ran = Loop(target, updateViews, selectRows);
    inPreviewLoop_ = 0;
    return ran;
}

void WorkflowBarModel::Refresh() {
    // Replays without redrawing after each step and without moving sel_, so the user's selection
    // stays where it is and the views are updated once at the end.
    UpdatePreview(1, 0, 0, 0);
    flow_.CopyPrevImg(1);
    flow_.UpdateAllViews();
}

void WorkflowBarModel::RerunPreview(int target) {
    flow_.EndPreview();
    flow_.CloseNewDoc();
    flow_.StartPreview();
    ++passes_;
    inPreviewLoop_ = 1;
    Loop(target, 1, 1);
    inPreviewLoop_ = 0;
    flow_.UpdateAllViews();
}

void WorkflowBarModel::OnRdPreviewAll() {
    if (range_ == 0) return;
    range_ = 0;
    // With the last row selected, the preview up to the selection already covers the whole list,
    // so a replay would change nothing.
    if (sel_ == GetStepCount() - 1 || !preview_) return;
    RerunPreview(GetStepCount() - 1);
}

void WorkflowBarModel::OnRdPreviewSel() {
    if (range_ == 1) return;
    range_ = 1;
    if (lastSel_ == GetStepCount() - 1) return;
    // A replay of the whole list moves sel_ along with it, so the row last picked is taken back
    // from lastSel_.
    sel_ = lastSel_;
    if (!preview_) return;
    RerunPreview(sel_);
}

// Tells whether moving the selection changes the previewed result. Going from row 2 to row 5, or
// back, adds or drops rows 3 to 5, so it matters only if one of those is checked. From -1 to 0 the
// range is row 0 alone. Picking the same row again counts as a change.
int WorkflowBarModel::PreviewAffectSelChange(int oldRow, int newRow) const {
    if (range_ != 1) return 0;
    if (newRow == oldRow) return 1;
    const int from = std::min(oldRow, newRow) + 1;
    const int to = std::max(oldRow, newRow);
    for (int i = std::max(from, 0); i <= to && i < GetStepCount(); ++i)
        if (rows_[static_cast<std::size_t>(i)].checked) return 1;
    return 0;
}

// In selection range, a step after the selected row is not part of the preview, so its check mark
// can't alter it.
int WorkflowBarModel::PreviewAffectCheck(int row) const { return range_ == 1 && row > sel_ ? 0 : 1; }

void WorkflowBarModel::SelectRow(int row) {
    if (row < 0 || row >= GetStepCount()) return;
    sel_ = row;
    UpdateStatus();
    // prevSel_ must still hold the old row here, so it is updated only afterwards. sel_ is already
    // the new row, because Refresh replays up to it.
    if (flow_.GetActiveDoc() && preview_ && range_ == 1 && PreviewAffectSelChange(prevSel_, row)) Refresh();
    prevSel_ = lastSel_ = row;
}

void WorkflowBarModel::SetCheck(int row, bool checked) {
    if (row < 0 || row >= GetStepCount()) return;
    if (rows_[static_cast<std::size_t>(row)].checked == checked) return;
    rows_[static_cast<std::size_t>(row)].checked = checked;
    // Both copies of the mark are needed: Loop skips steps by bCheck, while PreviewAffectSelChange
    // reads the row.
    flow_.GetAt(row).bCheck = checked ? 1 : 0;
    if (flow_.GetActiveDoc() && preview_ && !IsRecWorkFlow() && PreviewAffectCheck(row)) Refresh();
}

// --- Run ---

void WorkflowBarModel::OnBtnOk() {
    // The same button starts and aborts a run. During a run this is entered again through Pump and
    // does no more than ask and set abort_, which Loop tests after the current step.
    if (flow_.IsProcessing()) {
        if (abort_) {
            ShowMessage(kAbortingNotice, MB_OK);
        } else if (ShowMessage(kAbortQuestion, MB_YESNO | MB_ICONQUESTION) == IDYES) {
            runCaption_ = kAborting;
            abort_ = 1;
        }
        return;
    }
    if (rows_.empty()) return;
    // The recording's preview ends on its own document, which it gives back
    // as it was; the run is for the image the user looks at, the active one.
    TurnOffRecPreview();
    // Has to come after the preview is off and before SetProcessing(1), since either flag would
    // make it return without changing the document.
    AdoptActiveDoc();
    if (!flow_.GetActiveDoc()) {
        UpdateStatus();
        return;
    }
    flow_.SetProcessing(1);
    runCaption_ = kAbort;
    UpdateStatus();
    host_.LockOtherWindows(true);
    flow_.MakeWFUndoBuf(0);
    // The result is ignored: an aborted run passes through the same undo, unlock and caption steps
    // as a complete one.
    Loop(GetStepCount() - 1, 1, 1);
    flow_.CopyWFUndoBuf();
    flow_.DeleteWFUndoBuf();
    flow_.SetModifiedFlag(1);
    host_.LockOtherWindows(false);
    runCaption_ = kRun;
    flow_.SetProcessing(0);
    // Drops a request that came too late for Loop to see, which would otherwise stop the next
    // replay after its first step.
    abort_ = 0;
    UpdateStatus();
}

// --- Edit and list changes ---

void WorkflowBarModel::OnBtnEdit() {
    if (sel_ < 0 || sel_ >= GetStepCount()) return;
    const int row = sel_;
    // While this flag is set, a change of active document is only remembered and SetCheck starts
    // no refresh, so the flow keeps its document during the edit.
    flow_.SetRecWorkFlow(1);
    const bool wasOn = preview_ != 0;
    if (wasOn) {
        if (inPreviewLoop_) {
            abort_ = 1;
        } else {
            flow_.EndPreview();
            flow_.CloseNewDoc();
        }
        preview_ = 0;
    }
    flow_.StartPreview();
    // Brings the image to the state just before the edited step. For row 0 the bound is -1, so no
    // step runs and Loop still returns 1.
    if (Loop(row - 1, 1, 0)) flow_.CopyPrevImg(0);
    std::string display;
    const int edited = flow_.Edit(row, display);
    if (wasOn) {
        preview_ = 1;
        // The restart argument ends the temporary preview before replaying the list with the
        // edited step. Without a preview to restore, the other branch ends it directly.
        UpdatePreview(1, range_ == 0, 1, 1);
    } else {
        flow_.EndPreview();
        flow_.CloseNewDoc();
    }
    flow_.SetRecWorkFlow(0);
    // The replay above may have moved sel_ to the last step it ran.
    sel_ = row;
    if (edited) {
        rows_[static_cast<std::size_t>(row)].text = display;
        state_ = 3;
        UpdateTitle();
        UpdateStatus();
    }
}

void WorkflowBarModel::DoDelete(int row) {
    flow_.RemoveAt(row);
    rows_.erase(rows_.begin() + row);
    state_ = 3;
    UpdateTitle();
    UpdateStatus();
    // Selects the step that slid into the gap, or the new last one: deleting row 4 of five gives
    // min(4, 3) = 3.
    sel_ = rows_.empty() ? -1 : std::min(row, GetStepCount() - 1);
}

void WorkflowBarModel::OnBtnDelete() {
    if (sel_ < 0 || sel_ >= GetStepCount()) return;
    if (ShowMessage(kDeleteQuestion, MB_OKCANCEL | MB_ICONQUESTION) != IDOK) return;
    const int row = sel_;
    DoDelete(row);
    if (rows_.empty()) {
        DoClear();
    } else if (preview_) {
        flow_.EndPreview();
        flow_.StartPreview();
        ++passes_;
        inPreviewLoop_ = 1;
        // After the last row is deleted, row is no longer a valid index, so the target falls back
        // to the new last step.
        const int target = range_ == 1 && row < GetStepCount() ? row : GetStepCount() - 1;
        const int ran = Loop(target, 1, 1);
        inPreviewLoop_ = 0;
        if (ran) flow_.CopyPrevImg(1);
    }
}

// Both row indexes must be valid, which OnBtnUp and OnBtnDown check. The selection follows the
// moved step, so a preview up to the selection ends at its new position.
void WorkflowBarModel::SwapWith(int other) {
    const int row = sel_;
    SWorkFlowItem a = flow_.GetAt(row);
    flow_.SetAt(row, flow_.GetAt(other));
    flow_.SetAt(other, a);
    std::swap(rows_[static_cast<std::size_t>(row)], rows_[static_cast<std::size_t>(other)]);
    sel_ = other;
    UpdateStatus();
    state_ = 3;
    UpdateTitle();
    if (preview_) {
        flow_.EndPreview();
        flow_.StartPreview();
        ++passes_;
        inPreviewLoop_ = 1;
        const int ran = Loop(PreviewTarget(), 1, 1);
        inPreviewLoop_ = 0;
        if (ran) flow_.CopyPrevImg(1);
    }
}

void WorkflowBarModel::OnBtnUp() {
    if (sel_ <= 0 || sel_ >= GetStepCount()) return;
    SwapWith(sel_ - 1);
}

void WorkflowBarModel::OnBtnDown() {
    if (sel_ < 0 || sel_ >= GetStepCount() - 1) return;
    SwapWith(sel_ + 1);
}

void WorkflowBarModel::OnBtnClear() {
    if (ShowMessage(kClearQuestion, MB_OKCANCEL | MB_ICONQUESTION) == IDOK) DoClear();
}

void WorkflowBarModel::DoClear() {
    if (preview_) {
        flow_.EndPreview();
        flow_.CloseNewDoc();
        preview_ = 0;
    }
    rows_.clear();
    sel_ = -1;
    flow_.Init();
    // Works only because preview_ was set to 0 above. A document change that was held back during
    // the preview is picked up here.
    AdoptActiveDoc();
    lastSel_ = -1;
    state_ = 0;
    const std::string empty;
    // Passing an empty string forgets the file name, which a null pointer would keep.
    UpdateTitle(&empty);
    UpdateStatus();
}

// --- Files ---

int WorkflowBarModel::DoBtnSave() {
    if (flow_.GetCount() == 0) return 1;
    std::string name = name_.empty() ? std::string(kUntitled) : name_;
    std::string description;
    // A cancelled dialog returns 0, which the callers take as a wish to stop. The folder and name
    // are joined without a separator, so folder_ has to end with one.
    if (!host_.RunSaveDialog(folder_, name, description)) return 0;
    const std::string path = folder_ + name + kWorkflowExtension;
    if (!flow_.SaveScript(path, description)) {
        ShowMessage("\"" + path + "\"" + kCreateFailed, MB_OK);
    } else {
        state_ = 0;
        const std::string base = BaseName(path);
        UpdateTitle(&base);
    }
    ++untitledNo_;
    return 1;
}

// Returns 1 when the caller may go on and 0 when the user cancels the question or the save dialog.
int WorkflowBarModel::ConfirmUnsaved() {
    if (state_ != 3) return 1;
    const int answer = ShowMessage(kUnsavedQuestion, MB_YESNOCANCEL | MB_ICONWARNING);
    if (answer == IDYES) return DoBtnSave();
    return answer == IDNO ? 1 : 0;
}

void WorkflowBarModel::OnBtnOpen() {
    if (state_ == 3) {
        const int answer = ShowMessage(kUnsavedQuestion, MB_YESNOCANCEL | MB_ICONWARNING);
        if (answer == IDCANCEL) return;
        if (answer == IDYES && !DoBtnSave()) return;
    }
    if (preview_ && !rows_.empty()) {
        if (inPreviewLoop_) {
            abort_ = 1;
        } else {
            preview_ = 0;
            ChangePreview();
        }
    }
    std::string name;
    if (!host_.RunOpenDialog(folder_, name)) return;
    // Clearing waits until the dialog is accepted, so cancelling it keeps the present list.
    DoClear();
    if (flow_.LoadScript(folder_ + name + kWorkflowExtension)) {
        // Rows are rebuilt from the loaded steps. AppendRow leaves the last one selected, and
        // state_ stays 0 from DoClear, so a freshly opened list counts as unchanged.
        for (int i = 0; i < flow_.GetCount(); ++i) AppendRow(flow_.GetAt(i).strCmd);
        UpdateStatus();
        UpdateTitle(&name);
    } else {
        rows_.clear();
        sel_ = -1;
    }
}

void WorkflowBarModel::OnActiveDocChanged(CLumivexDocInterface* doc) {
    // The document is remembered even when it can't be handed over yet. AdoptActiveDoc catches up
    // once recording, preview and processing are off.
    activeDoc_ = doc;
    activeDocKnown_ = true;
    if (IsRecWorkFlow() || preview_ || IsProcessing()) return;
    flow_.SetActiveDoc(doc);
    UpdateStatus();
}

void WorkflowBarModel::AdoptActiveDoc() {
    // Until the first notification arrives, a null activeDoc_ means unknown rather than no
    // document, so the flow keeps what it has.
    if (!activeDocKnown_ || IsRecWorkFlow() || preview_ || IsProcessing()) return;
    if (flow_.GetActiveDoc() == activeDoc_) return;
    flow_.SetActiveDoc(activeDoc_);
    UpdateStatus();
}

void WorkflowBarModel::TurnOffRecPreview() {
    if (flow_.IsRecWorkFlow()) {
        flow_.SetRecWorkFlow(0);
    } else if (!preview_) {
        return;
    }
    recCaption_ = kRecStart;
    preview_ = 0;
    flow_.EndPreview();
    UpdateTitle();
}

// --- Display ---

std::string WorkflowBarModel::SelectedCommand() const {
    if (sel_ < 0 || sel_ >= GetStepCount()) return {};
    std::string cmd, params;
    (void)CScript::SplitCmd(rows_[static_cast<std::size_t>(sel_)].text, cmd, params);
    return "[" + cmd + "]";
}

// Splits the selected row's text into name and value pairs. For Cmd size="a b" fast, the quoted
// blank is masked, so the words are Cmd, size="a*b" and fast. The result is ("size", "a b") and
// ("fast", "").
std::vector<std::pair<std::string, std::string>> WorkflowBarModel::SelectedProperties() const {
    std::vector<std::pair<std::string, std::string>> out;
    if (sel_ < 0 || sel_ >= GetStepCount()) return out;
    std::string text = rows_[static_cast<std::size_t>(sel_)].text;
    // Blanks inside quoted values are kept as "*" while the words are cut.
    bool quoted = false;
    for (char& c : text) {
        if (c == '"')
            quoted = !quoted;
        else if (quoted && c == ' ')
            c = '*';
    }
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        std::size_t j = i;
        while (j < text.size() && text[j] != ' ') ++j;
        if (j > i) words.push_back(text.substr(i, j - i));
        i = j;
    }
    // Starts at 1 because word 0 is the command itself.
    for (std::size_t w = 1; w < words.size(); ++w) {
        // Only the first equals sign splits, so a=b=c gives the name "a" and the value "b=c".
        const auto eq = words[w].find('=');
        if (eq == std::string::npos) {
            out.emplace_back(words[w], std::string());
            continue;
        }
        std::string value = words[w].substr(eq + 1);
        std::replace(value.begin(), value.end(), '*', ' ');
        value.erase(std::remove(value.begin(), value.end(), '"'), value.end());
        out.emplace_back(words[w].substr(0, eq), value);
    }
    return out;
}

// --- Selection and mask store ---

void WorkflowBarModel::SetSelection(const CRect* rect, int value) {
    selRect_ = rect ? *rect : CRect{};
    selValue_ = value;
}

void WorkflowBarModel::SetSelectionParam(int reverse, double param) {
    selReverse_ = reverse;
    selParam_ = param;
}

// Resets what both SetSelection and SetSelectionParam store. The parameter goes back to -1.0, not
// to 0.
void WorkflowBarModel::ClearSelection() {
    selReverse_ = 0;
    selParam_ = -1.0;
    selRect_ = CRect{};
    selValue_ = 0;
}

void WorkflowBarModel::SetMask(const std::string& name, int first, int second) {
    // An empty name changes only the two numbers and keeps the earlier mask name. ClearMask is the
    // way to empty it.
    if (!name.empty()) mask_ = name;
    mask1_ = first;
    mask2_ = second;
}

void WorkflowBarModel::ClearMask() {
    mask_.clear();
    mask1_ = mask2_ = 0;
}

void WorkflowBarModel::GetMask(std::string& name, int& first, int& second) const {
    name = mask_;
    first = mask1_;
    second = mask2_;
}

}  // namespace lumivex::wf
