/*
 * Writes selection and mask actions as workflow script lines and replays such lines as messages to
 * a window. What has been recorded so far sits in a WorkflowRecorderState, which objects made by
 * the default constructor share. Parameters are set first, then DoSelect or DoMask moves the state
 * on and SetCmd writes the line for it. m_nKind tells SetCmd which half applies, 1 for the
 * selection and 2 for the mask. ScriptProc sets the same fields from a line but does not write one
 * itself.
 */
#include "qord01/QorSelection.h"

#include "qord01/QorProc.h"
#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/Script.h"

#include <cstdio>
#include <vector>

namespace msg = lumivex::msg;
namespace rm = lumivex::dlg::runner_msg;

namespace lumivex::dlg {

WorkflowRecorderState& WorkflowRecorderState::process() {
    static WorkflowRecorderState state;
    return state;
}

const char* const kNoMaskSet = "マスクが設定されていません。";
const char* const kMaskPathNotRecordable = "このファイル名はワークフローに記録できません。\n%s";

// Tests a path by a round trip: it is put into a File parameter, read back with the script reader
// and compared. A quote inside the path would end the value early, so it is refused at once.
bool MaskPathRecordable(const std::string& path) {
    if (path.empty() || path.find('"') != std::string::npos) return false;
    std::string value = CScript::Read("File=\"" + path + "\"", "File");
    // Removes one enclosing pair if the reader kept it. The size test stops a lone quote from
    // counting as both ends.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    return value == path;
}

}  // namespace lumivex::dlg

namespace {

// The document's first view; without a document the main window; none for
// a document without views.
msg::WindowHandle Target(CLumivexDocInterface* doc) {
    if (!doc) return lumivex::dcm::MainWindow();
    const auto views = doc->GetViews();
    return views.empty() ? msg::WindowHandle{} : views.front();
}

msg::LRESULT Send(CLumivexDocInterface* doc, std::uint32_t message, msg::WPARAM w, msg::LPARAM l) {
    const msg::WindowHandle target = Target(doc);
    // Without a target the result is 0, which ScriptProc takes as success because it treats
    // nonzero as a refusal.
    return target ? msg::send_message(target, message, w, l) : 0;
}

std::string Unquoted(std::string text) {
    std::size_t begin = 0, end = text.size();
    while (begin < end && text[begin] == '"') ++begin;
    while (end > begin && text[end - 1] == '"') --end;
    // A text made of quotes alone gives an empty string, since end never moves below begin.
    return text.substr(begin, end - begin);
}

}  // namespace

CQorSelection::CQorSelection() : state_(&lumivex::dlg::WorkflowRecorderState::process()) {}
// Uses a state of the caller's own instead of the shared one. Just its address is kept, so it has
// to outlive this object and its copies.
CQorSelection::CQorSelection(lumivex::dlg::WorkflowRecorderState& state) : state_(&state) {}
CQorSelection::CQorSelection(const CQorSelection&) = default;
CQorSelection& CQorSelection::operator=(const CQorSelection&) = default;
CQorSelection::~CQorSelection() = default;

void CQorSelection::SetSelectionParam(const CRect& rect, int all, int shape, int reverse, double edgeBlur) {
    m_rect = rect;
    m_bAll = all;
    m_nShape = shape;
    m_bReverse = reverse;
    m_dEdgeBlur = edgeBlur;
    m_nKind = 1;
}

int CQorSelection::DoSelect(int set) {
    // A clear is accepted when a set was recorded before it. Set gives 1; the clear gives 3, which
    // SetCmd writes out and returns to 0; a second clear then ends here with 0.
    if (!set && state_->select != 1) return 0;
    state_->select = set ? 1 : 3;
    m_nKind = 1;
    SetCmd();
    return 1;
}

void CQorSelection::SetMaskParam(const std::string& file, int use, int reverse) {
    // An empty name keeps the earlier file, so use and reverse can be changed without naming the
    // mask again.
    if (!file.empty()) m_strMaskFile = file;
    m_bUse = use;
    m_bReverse = reverse;
    m_nKind = 2;
}

int CQorSelection::DoMask(int state) {
    // State 1 sets a mask, 2 changes it and 3 clears it. The last two need a mask recorded as set
    // or changed.
    const bool recorded = state_->mask == 1 || state_->mask == 2;
    if (!recorded && (state == 2 || state == 3)) {
        (void)lumivex::ShowMessage(lumivex::dlg::kNoMaskSet, lumivex::MB_OK);
        return 0;
    }
    // A path that the line cannot carry would replay another mask.
    if (state == 1 && !lumivex::dlg::MaskPathRecordable(m_strMaskFile)) {
        char text[4096];
        std::snprintf(text, sizeof text, lumivex::dlg::kMaskPathNotRecordable, m_strMaskFile.c_str());
        (void)lumivex::ShowMessage(text, lumivex::MB_OK | lumivex::MB_ICONINFORMATION);
        return 0;
    }
    state_->mask = state;
    m_nKind = 2;
    SetCmd();
    return 1;
}

// Marks a mask as present without writing a line, so that DoMask accepts a later change or clear.
void CQorSelection::NoteMaskSet() {
    state_->mask = 1;
    m_nKind = 2;
}

// Writes the line for the current stage. A selection with nothing to record falls through with an
// empty script and empties both texts, whereas a mask with nothing to record returns early and
// keeps them.
void CQorSelection::SetCmd() {
    std::string script;
    if (m_nKind == 1 && state_->select == 1) {
        script = "SetSelection";
        if (m_bAll) {
            script += " Position=0,0 Size=All";
        } else {
            // The rectangle is written as corner and extent: left 10, top 20, right 110, bottom 70
            // gives "Position=10,20 Size=100,50".
            script += " Position=" + std::to_string(m_rect.left) + "," + std::to_string(m_rect.top) +
                      " Size=" + std::to_string(m_rect.Width()) + "," + std::to_string(m_rect.Height());
        }
        script += std::string(" Mode=") + (m_nShape == 0 ? "Box" : m_nShape == 1 ? "Ellipse" : "");
        if (m_bReverse) script += " Reverse=TRUE";
        // A blur of zero or less is left out of the line.
        if (m_dEdgeBlur > 0) script += " EdgeBlur=" + lumivex::dlg::RealText(m_dEdgeBlur);
    } else if (m_nKind == 1 && state_->select == 3) {
        script = "ClearSelection";
        // The clear is written once; back at 0, another clear needs a new selection first.
        state_->select = 0;
    } else if (m_nKind == 2 && state_->mask == 1) {
        script = "SetMask File=\"" + m_strMaskFile + "\"";
    } else if (m_nKind == 2 && state_->mask == 2) {
        script = std::string("ChangeMask Use=") + (m_bUse ? "TRUE" : "FALSE") +
                 " Reverse=" + (m_bReverse ? "TRUE" : "FALSE");
    } else if (m_nKind == 2 && state_->mask == 3) {
        script = "ClearMask";
        state_->mask = 0;
    } else if (m_nKind == 2) {
        return;  // nothing recorded; the texts stay
    }
    m_Script = script;
    ScriptToCmd(m_Script, m_CmdText);
}

std::string CQorSelection::DisplayOf(const std::string& script) {
    // Changes the display text and leaves the script alone. "Use=" is matched with its sign, so
    // the bare letters elsewhere stay.
    return lumivex::dlg::ReplaceInOrder(script, {
                                                    {"SetSelection", "範囲選択"},
                                                    {"ClearSelection", "範囲選択解除"},
                                                    {"Position", "位置"},
                                                    {"Size", "サイズ"},
                                                    {"All", "すべて選択"},
                                                    {"Mode", "形状"},
                                                    {"Box", "矩形"},
                                                    {"Ellipse", "楕円"},
                                                    {"Use=", "使用="},
                                                    {"Reverse", "反転"},
                                                    {"TRUE", "あり"},
                                                    {"FALSE", "なし"},
                                                    {"EdgeBlur", "縁ぼかし幅"},
                                                    {"SetMask", "マスク設定"},
                                                    {"ClearMask", "マスク解除"},
                                                    {"ChangeMask", "マスク切替"},
                                                    {"File", "マスク画像"},
                                                });
}

void CQorSelection::ScriptToCmd(std::string& script, std::string& display) { display = DisplayOf(script); }

void CQorSelection::SetScriptParam(std::string& param) {
    std::vector<std::string> items;
    if (!CScript::Read(param, "Position", items) || items.size() != 2) return;
    const int x = lumivex::LeadingInt(items[0]), y = lumivex::LeadingInt(items[1]);
    if (CScript::Same(CScript::Read(param, "Size"), "All")) {
        // An empty rectangle stands for the whole image, and ScriptProc tests for exactly this
        // value.
        m_rect = CRect{};
    } else {
        items.clear();
        if (!CScript::Read(param, "Size", items) || items.size() != 2) return;
        // Turns corner and extent back into edges: Position=10,20 with Size=100,50 gives
        // 10,20,110,70, the reverse of SetCmd.
        m_rect = CRect{x, y, x + lumivex::LeadingInt(items[0]), y + lumivex::LeadingInt(items[1])};
    }
    const std::string mode = CScript::Read(param, "Mode");
    if (CScript::Same(mode, "Box"))
        m_nShape = 0;
    else if (CScript::Same(mode, "Ellipse"))
        m_nShape = 1;
    else
        return;
    m_bReverse = CScript::Read(param, "Reverse", 0, 1);
    // A negative blur means none, matching the test in SetCmd.
    m_dEdgeBlur = CScript::Read(param, "EdgeBlur", -1.0);
}

int CQorSelection::ScriptProc(std::string cmd, std::string param) {
    if (CScript::Same(cmd, "SetSelection")) {
        SetScriptParam(param);
        const bool whole = m_rect == CRect{};
        // The whole image is sent as a null rectangle. A nonzero reply ends the replay with 0
        // before the recorder state changes.
        if (Send(m_pDoc, rm::kSetSelection, whole ? 0 : reinterpret_cast<msg::WPARAM>(&m_rect), m_nShape)) return 0;
        if (Send(m_pDoc, rm::kSetSelectionParam, static_cast<msg::WPARAM>(m_bReverse),
                 reinterpret_cast<msg::LPARAM>(&m_dEdgeBlur)))
            return 0;
        m_nKind = 1;
        state_->select = 1;
        return 1;
    }
    if (CScript::Same(cmd, "ClearSelection")) {
        (void)Send(m_pDoc, rm::kClearSelection, 0, 0);
        m_nKind = 1;
        // Left at 3 so that a following SetCmd writes the clear line and resets the stage.
        state_->select = 3;
        return 1;
    }
    if (CScript::Same(cmd, "SetMask")) {
        // The enclosing quotes belong to the script syntax and not to the file name sent to the
        // window.
        m_strMaskFile = Unquoted(CScript::Read(param, "File"));
        // A newly set mask starts in use and not reversed, whatever an earlier ChangeMask left
        // here.
        m_bUse = 1;
        m_bReverse = 0;
        (void)Send(m_pDoc, rm::kSetMask, reinterpret_cast<msg::WPARAM>(m_strMaskFile.c_str()), 1);
        m_nKind = 2;
        state_->mask = 1;
        return 1;
    }
    if (CScript::Same(cmd, "ChangeMask")) {
        // Both flags travel in one parameter, reverse in the upper 16 bits and use in the lower:
        // with both at 1 the value is 65537.
        m_bUse = CScript::Read(param, "Use", 0, 1);
        m_bReverse = CScript::Read(param, "Reverse", 0, 1);
        (void)Send(m_pDoc, rm::kSetMaskPair, 0,
                   static_cast<msg::LPARAM>((static_cast<unsigned>(m_bReverse) << 16) | (m_bUse & 0xFFFF)));
        m_nKind = 2;
        state_->mask = 2;
        return 1;
    }
    if (CScript::Same(cmd, "ClearMask")) {
        (void)Send(m_pDoc, rm::kClearMask, 0, 0);
        m_nKind = 2;
        state_->mask = 3;
        return 1;
    }
    // A command with another name sends nothing and still counts as success.
    return 1;
}
