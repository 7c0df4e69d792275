// Selections and masks as workflow steps: the image view records a set or
// cleared selection (SetSelectionParam, DoSelect) and the mask commands a
// set, changed or cleared mask (SetMaskParam, DoMask) while a workflow is
// recorded; the replay of "SetSelection", "ClearSelection", "SetMask",
// "ChangeMask" and "ClearMask" sends the matching messages to the
// document's first view (to the main window without a document).
//
// What the recording holds so far lives in a WorkflowRecorderState: one per
// recording, the process-wide one unless the runner is given another, and
// reset() when a new recording starts.
#pragma once

#include "qord01_core/Export.h"

#include "qordcm/QorNoDialog.h"

#include <string>

namespace lumivex::dlg {

struct QORD01_CORE_EXPORT WorkflowRecorderState {
    // 0 no selection recorded, 1 a selection is set, 3 a clearing pending.
    int select = 0;
    // 0 no mask recorded, 1 set, 2 changed, 3 a clearing pending (0 and 3
    // both mean none is recorded).
    int mask = 0;

    void reset() noexcept {
        select = 0;
        mask = 0;
    }
    static WorkflowRecorderState& process();
};

// The texts the recorder and the replay share.
QORD01_CORE_EXPORT extern const char* const kNoMaskSet;
// A mask file that a "SetMask" line cannot carry (%s the path).
QORD01_CORE_EXPORT extern const char* const kMaskPathNotRecordable;

// True when a "SetMask" line reads the path back unchanged.
QORD01_CORE_EXPORT bool MaskPathRecordable(const std::string& path);

}  // namespace lumivex::dlg

class QORD01_CORE_EXPORT CQorSelection : public CQorNoDialog {
public:
    CQorSelection();
    explicit CQorSelection(lumivex::dlg::WorkflowRecorderState& state);
    CQorSelection(const CQorSelection&);
    CQorSelection& operator=(const CQorSelection&);
    ~CQorSelection() override;

    void SetSelectionParam(const CRect& rect, int all, int shape, int reverse, double edgeBlur);
    int DoSelect(int set);
    void SetMaskParam(const std::string& file, int use, int reverse);
    int DoMask(int state);
    // A mask set by a step that sets it itself when replayed: what follows
    // (a switch, the removal) is recorded, no line is made for it.
    void NoteMaskSet();

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string cmd, std::string param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void SetCmd() override;

    static std::string DisplayOf(const std::string& script);

    lumivex::dlg::WorkflowRecorderState& State() const noexcept { return *state_; }
    const CRect& Rect() const noexcept { return m_rect; }
    int Shape() const noexcept { return m_nShape; }
    int Kind() const noexcept { return m_nKind; }
    int Reverse() const noexcept { return m_bReverse; }
    int Use() const noexcept { return m_bUse; }
    double EdgeBlur() const noexcept { return m_dEdgeBlur; }
    const std::string& MaskFile() const noexcept { return m_strMaskFile; }

protected:
    int m_bAll = 0;
    CRect m_rect{};
    int m_nShape = -1;
    int m_nKind = 0;
    int m_bReverse = 0;
    int m_bUse = 0;
    double m_dEdgeBlur = -1.0;
    std::string m_strMaskFile;

private:
    lumivex::dlg::WorkflowRecorderState* state_;
};
