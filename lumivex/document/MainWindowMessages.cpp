// The main window's message table for the dialog libraries, the runner and
// the workflow bar.
#include "lumivex/MainWindowMessages.h"

#include "DocText.h"
#include "lumivex/DocumentCommands.h"
#include "lumivex/DocumentList.h"
#include "qordcm/DialogMessages.h"

#include "platform/Utf16Text.h"

#include <algorithm>

namespace lumivex {

IWorkFlowBar::~IWorkFlowBar() = default;

// IsInitialized comes first in each of these helpers, so a bar that is not set up is not asked for
// its other states.
bool IsWorkFlowRecording(const IWorkFlowBar& bar) { return bar.IsInitialized() && bar.IsRecWorkFlow(); }

// Recording takes precedence: with the preview box checked during a recording this answers false
// and IsWorkFlowRecording answers true, so the two are not reported together.
bool IsWorkFlowPreviewing(const IWorkFlowBar& bar) {
    return bar.IsInitialized() && bar.IsPreviewChecked() && !bar.IsRecWorkFlow();
}

bool IsWorkFlowRunning(const IWorkFlowBar& bar) { return bar.IsInitialized() && bar.IsProcessing(); }

namespace {

// Answer of the messages whose document is no longer in the list. It differs from 0, which means
// the work was done; a few cases below answer a missing document in their own way.
constexpr msg::LRESULT kNoDocument = -1;
constexpr const char* kMaskUserOperation =
    "マスクとして参照されている画像に%sを行うことはできません。\nマスクを解除しますか？";

}  // namespace

// Turns a message parameter into a listed document. The value is only compared, not dereferenced,
// so a pointer to a closed document simply finds nothing. Both sides are compared as
// CLumivexDocInterface, since a base subobject may sit at another address than the whole object.
// Zero gives null.
CLumivexDoc* MainWindowMessages::Find(msg::WPARAM w) const {
    if (!w) return nullptr;
    const auto* wanted = reinterpret_cast<const CLumivexDocInterface*>(w);
    for (const auto& doc : documents_.Documents())
        if (static_cast<const CLumivexDocInterface*>(doc.get()) == wanted) return doc.get();
    return nullptr;
}

// An empty optional means the message is not handled here, which a caller must tell apart from an
// answer of 0. Many parameters carry addresses, so the sender's data must stay alive until the
// call returns.
std::optional<msg::LRESULT> MainWindowMessages::Handle(std::uint32_t message, msg::WPARAM w, msg::LPARAM l) {
    switch (message) {
        case WM_WORKFLOW_SELECTION_RECT: {
            if (!w) return 0;
            Rect r = bar_.GetSelectionRect();
            // A selection dragged up or to the left has its edges swapped; sorting them turns {30,
            // 40, 10, 5} into {10, 5, 30, 40}. The emptiness test below relies on this order.
            r = Rect{std::min(r.left, r.right), std::min(r.top, r.bottom), std::max(r.left, r.right),
                     std::max(r.top, r.bottom)};
            // An empty, reversed or inner-mask selection is answered with the whole image, but
            // only when the sender passed a size; without one the sorted rectangle goes out as it
            // is.
            const bool whole = r.right - r.left <= 0 || r.bottom - r.top <= 0 || bar_.GetSelectionReverse() ||
                               bar_.GetSelectionInnerMask();
            if (whole && l) {
                // lParam points to two 32-bit integers, width then height: 6000 and 4000 give {0,
                // 0, 6000, 4000}.
                const auto* size = reinterpret_cast<const std::int32_t*>(l);
                r = Rect{0, 0, size[0], size[1]};
            }
            *reinterpret_cast<Rect*>(w) = r;
            return 0;
        }
        case WM_PREPARE_UNDO: {
            // The workflow's document may have closed since it was chosen.
            CLumivexDoc* doc = Find(reinterpret_cast<msg::WPARAM>(static_cast<CLumivexDocInterface*>(workflowDoc_)));
            // wParam holds the argument of PrepareUndo here, so the document comes from
            // workflowDoc_ instead. A null workflowDoc_ stays null through the cast and also ends
            // as kNoDocument.
            if (!doc) return kNoDocument;
            return doc->PrepareUndo(static_cast<int>(w));
        }
        case WM_WORKFLOW_SET_SELECTION_PARAM:
            // The double travels by address in lParam, as an integer parameter would cut off its
            // fraction; a null address means 0.0.
            bar_.SetSelectionParam(static_cast<int>(w), l ? *reinterpret_cast<const double*>(l) : 0.0);
            return 0;
        case WM_WORKFLOW_SET_SELECTION:
            bar_.SetSelection(reinterpret_cast<const Rect*>(w), static_cast<std::int32_t>(l));
            return 0;
        case WM_WORKFLOW_CLEAR_SELECTION: bar_.ClearSelection(); return 0;
        case WM_GET_BACK_COLOR:
            if (w) *reinterpret_cast<Colour*>(w) = frame_.GetBackColor();
            return 0;
        case WM_DOC_IMAGE_RESIZED:
        case WM_DOC_IMAGE_RESIZED2:
        case WM_DOC_IMAGE_RESIZED3: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            doc->OnImageSizeChanged();
            return 0;
        }
        case WM_COLOR_MODE_CHANGED: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            // The DIB is rebuilt here because the pixels' colour mode changed;
            // WM_REFIT_VIEWS_AND_TITLE below fits the frames and redraws the views without that
            // step.
            doc->RebuildFirstViewDib();
            doc->FitViewFrames();
            frame_.UpdateActiveFrameTitle();
            return 0;
        }
        case WM_CLEAR_SELECTION_AND_MASK: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            doc->ClearSelectionAndMask();
            return 0;
        }
        case WM_MDINEXT: frame_.ActivateNextFrame(); return 0;
        case WM_MDIACTIVATE: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            frame_.ActivateFrameOf(*doc);
            return 0;
        }
        case WM_FIT_VIEW_FRAMES: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            doc->FitViewFrames();
            return 0;
        }
        case WM_SAVE_SELECTION:
        case WM_RESTORE_SELECTION: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            if (message == WM_SAVE_SELECTION)
                doc->SaveSelection();
            else
                doc->RestoreSavedSelection();
            return 0;
        }
        case WM_WORKFLOW_SET_MASK:
        case WM_WORKFLOW_SET_MASK_PAIR: {
            std::u16string name;
            // Only WM_WORKFLOW_SET_MASK carries a name. For the pair message wParam is not read
            // and the name stays empty.
            if (message == WM_WORKFLOW_SET_MASK && w) name = reinterpret_cast<const char16_t*>(w);
            const auto pair = static_cast<std::uint32_t>(l);
            // The low 16 bits are the first value and the high 16 bits the second: 0x00020001
            // gives 1 and 2.
            bar_.SetMask(name, pair & 0xFFFFu, (pair >> 16) & 0xFFFFu);
            return 0;
        }
        case WM_WORKFLOW_CLEAR_MASK: bar_.ClearMask(); return 0;
        case WM_TURN_OFF_REC_PREVIEW: bar_.TurnOffRecPreview(); return 0;
        case WM_WORKFLOW_GET_MASK: {
            std::u16string name;
            unsigned first = 0, second = 0;
            bar_.GetMask(name, first, second);
            // This wParam is the address of a std::u16string to fill, not a character pointer as
            // in WM_WORKFLOW_SET_MASK. Either output may be null and is then skipped.
            if (w) *reinterpret_cast<std::u16string*>(w) = name;
            // Packs the pair the way the set message unpacks it, so the result can be sent back as
            // its lParam. Bits above the low 16 of either value are dropped.
            if (l) *reinterpret_cast<std::uint32_t*>(l) = ((second & 0xFFFFu) << 16) | (first & 0xFFFFu);
            return 0;
        }
        case WM_INVALIDATE_LEVEL_BASE:
        case WM_INVALIDATE_LEVEL_BASE2: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            doc->InvalidateLevelBase();
            return 0;
        }
        case WM_ASK_RELEASE_MASK_USERS: {
            CLumivexDoc* doc = Find(w);
            // With no document or no users there is nothing to ask, and the sender gets
            // kAnswerCancel without a prompt.
            if (!doc || doc->FindMaskUsers().empty()) return kAnswerCancel;
            std::string operation;
            if (l) operation = text::utf16_to_utf8(reinterpret_cast<const char16_t*>(l));
            // Returns only the user's answer. The masks are released by WM_RELEASE_MASK_USERS,
            // which the sender has to send afterwards.
            return prompter_.MessageBox(doc::ReplaceFirst(kMaskUserOperation, "%s", operation),
                                        doc::kYesNo | doc::kIconWarning, 0);
        }
        case WM_RELEASE_MASK_USERS: {
            CLumivexDoc* doc = Find(w);
            // A missing document has no masks to release, so this answers 0 and not kNoDocument.
            if (!doc) return 0;
            for (const auto& user : doc->FindMaskUsers()) user->m_Mask.DeleteMask();
            return 0;
        }
        case WM_REFIT_VIEWS_AND_TITLE: {
            CLumivexDoc* doc = Find(w);
            if (!doc) return kNoDocument;
            doc->FitViewFrames();
            doc->UpdateAllViews(0);
            frame_.UpdateActiveFrameTitle();
            return 0;
        }
        // The channel palette's mask buttons: the document in lParam.
        case WM_TOGGLE_MASK: return OnToggleMaskMessage(Find(static_cast<msg::WPARAM>(l)), w);
        // A preview dialog saves and puts back the palette's level memory of
        // its document; a document that has gone is not reached.
        case dcm::WM_CHANNEL_PALETTE_NOTIFY: {
            // Other notification codes are left unhandled and not answered with 0, so they can
            // still be processed elsewhere.
            if (w != dcm::kPaletteLevelsSaved && w != dcm::kPaletteLevelsRestored) return std::nullopt;
            CLumivexDoc* doc = Find(static_cast<msg::WPARAM>(l));
            if (!doc) return 0;
            if (w == dcm::kPaletteLevelsSaved)
                doc->BackupLevelMemory();
            else
                doc->RestoreLevelBackup();
            return 0;
        }
        default: return std::nullopt;
    }
}

}  // namespace lumivex
