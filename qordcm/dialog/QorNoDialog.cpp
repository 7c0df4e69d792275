/*
 * Runs an image operation without showing a dialog, either directly through Do or as a step of a
 * replayed script. Set supplies the document, the images and the parameters first; both ways then
 * prepare the undo buffer and call ImageProc, which does the work and here merely returns 1. In a
 * replay, ScriptProc must come before ReplayImageProc, which relies on the m_SelRect and
 * m_bReplayBlocked it leaves behind.
 */
#include "qordcm/QorNoDialog.h"

#include "DialogSupport.h"

#include "qordcm/DialogMessages.h"
#include "qordcm/DialogText.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/RunWatch.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qorimg/ImageMask.h"
#include "qorimg/ZylImage.h"

#include <new>
#include <strings.h>

namespace dcm = lumivex::dcm;
namespace msg = lumivex::msg;

CQorNoDialog::CQorNoDialog() = default;
CQorNoDialog::CQorNoDialog(const CQorNoDialog&) = default;
CQorNoDialog& CQorNoDialog::operator=(const CQorNoDialog&) = default;
CQorNoDialog::~CQorNoDialog() = default;

// With null `params` the old m_Params stays in place, so m_bHaveParams has to be checked before it
// is used. The command text and script are cleared so that nothing from an earlier run is carried
// over.
void CQorNoDialog::Set(CLumivexDocInterface* doc, ImagePtr image, ImagePtr undo, const lumivex::ImageParameters* params,
                       int recording) {
    m_pDoc = doc;
    m_pImage = std::move(image);
    m_pUndoImage = std::move(undo);
    m_bRecording = recording;
    if (params) {
        m_bHaveParams = 1;
        m_Params = *params;
    } else {
        m_bHaveParams = 0;
    }
    m_CmdText.clear();
    m_Script.clear();
}

int CQorNoDialog::PrepareUndoBuf(int mode) {
    return dcm::PrepareUndo(m_bUndoEnabled, m_pImage.get(), m_pUndoImage.get(), mode);
}

int CQorNoDialog::CheckMask(const std::string& operation, unsigned* answer) {
    return dcm::AskRemoveMask(m_pDoc, operation, answer);
}

void CQorNoDialog::CheckSelection() { dcm::ClearDocSelection(m_pDoc); }

int CQorNoDialog::ImageProc(Context*, int) { return 1; }
void CQorNoDialog::SetScriptParam(std::string&) {}
void CQorNoDialog::AfterScriptProc() {}
void CQorNoDialog::ScriptToCmd(std::string&, std::string&) {}
void CQorNoDialog::SetCmd() {}

int CQorNoDialog::Do() {
    CRect rect{};
    const bool haveRect = dcm::ViewSelection(m_pDoc, rect);
    // The command must never read a blank source.
    if (!PrepareUndoBuf(0) || !dcm::RestoreCopy(m_pImage.get(), m_pUndoImage.get(), rect)) {
        dcm::ShowOutOfMemory();
        return 0;
    }
    // SetCmd runs before ImageProc, so it is also called for an operation that then fails or is
    // cancelled.
    if (m_bRecording) SetCmd();
    Context context = Context::make_partial_context(haveRect ? &rect : nullptr);
    // A cancel is no lack of memory, and an operation that told the user
    // itself gets no second box.
    const dcm::RunWatch watch;
    int ok = 0;
    try {
        ok = ImageProc(&context, 1);
    } catch (const std::bad_alloc&) {
        ok = 0;
    }
    // `watch` remembers the number of messages shown when it was built, so it has to be created
    // before ImageProc runs. If the count was 4 then and is 5 now, the user has already been told
    // and no further box appears.
    if (!ok) (void)watch.ReportFailure();
    // Done after success and failure alike, so that neither image keeps the filter procedure of
    // this run.
    if (m_pImage) m_pImage->ClearFilterProc();
    if (m_pUndoImage) m_pUndoImage->ClearFilterProc();
    return ok ? 1 : 0;
}

// Returns 0 only when the user declines to give up the mask or the selection that stands against
// the new one. Command names compare without regard to case, and other commands get 1 without a
// question.
int CQorNoDialog::PreScriptProc(std::string cmd, std::string) {
    if (strcasecmp(cmd.c_str(), "SetSelection") == 0) {
        // A mask made from a selection is replaced by the new selection.
        if (m_pDoc && m_pDoc->GetMask().HaveSelectionMask()) return 1;
        unsigned answer = 0;
        // When CheckMask returns 0, `answer` is not looked at and the command goes ahead.
        if (CheckMask(dcm::kSelectionOperation, &answer)) return answer == static_cast<unsigned>(lumivex::IDYES);
        return 1;
    }
    if (strcasecmp(cmd.c_str(), "SetMask") == 0) {
        if (m_pDoc && m_pDoc->IsSelectionSet())
            return lumivex::ShowMessage(dcm::kAskRemoveSelection, lumivex::MB_YESNO | lumivex::MB_ICONQUESTION) ==
                           lumivex::IDYES
                       ? 1
                       : 0;
        return 1;
    }
    return 1;
}

int CQorNoDialog::ScriptProc(std::string, std::string) {
    m_SelRect = CRect{};
    if (m_pDoc) {
        (void)dcm::ViewSelection(m_pDoc, m_SelRect);
    } else if (m_pImage) {
        // The handler receives the addresses of m_SelRect and of this local array, so the message
        // has to be dealt with before SendToMain returns.
        int size[2] = {m_pImage->GetWidth(), m_pImage->GetHeight()};
        (void)dcm::SendToMain(dcm::WM_GET_SELECTION_RECT, reinterpret_cast<msg::WPARAM>(&m_SelRect),
                              reinterpret_cast<msg::LPARAM>(size));
    }
    // The return value is 0 in either case; a failed preparation reaches ReplayImageProc through
    // this flag alone. It is cleared on each call so that one failure does not block later steps.
    m_bReplayBlocked = false;
    if (!PrepareUndoBuf(0) || !dcm::RestoreCopy(m_pImage.get(), m_pUndoImage.get(), m_SelRect)) {
        dcm::ShowOutOfMemory();
        m_bReplayBlocked = true;
    }
    return 0;
}

// Unlike Do, this passes the rectangle even when it is empty, and shows no message when memory
// runs out; the caller sees only the 0.
int CQorNoDialog::ReplayImageProc(std::string& param) {
    if (m_bReplayBlocked) return 0;
    SetScriptParam(param);
    Context context = Context::make_partial_context(&m_SelRect);
    try {
        return ImageProc(&context, 1);
    } catch (const std::bad_alloc&) {
        return 0;
    }
}
