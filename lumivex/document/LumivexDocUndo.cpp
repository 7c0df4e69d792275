// One level of undo and redo: what PrepareUndo keeps for each kind of
// operation, how a cancel takes it back and how the undo command exchanges
// the current and the saved state without copying pixels.
#include "lumivex/LumivexDoc.h"

#include "DocText.h"

#include "qorcim/ImageHistoryNode.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <new>
#include <utility>

namespace {

// Kinds of undo data (what PrepareUndo keeps).
constexpr int kKindSwapBlank = 0;
constexpr int kKindCopy = 1;
constexpr int kKindByDialog = 2;
constexpr int kKindPen = 3;
constexpr int kKindLevels = 4;
constexpr int kKindSetting = 5;

// The program-wide choice of the environment dialog: 0 makes the undo data
// before the dialog opens, 2 leaves them to the dialog.
int UndoDefault() {
    int kind = 2;
    CRegistry::Read("General", "UndoDefault", 2, &kind, CRegistry::TYPE_INT);
    return kind;
}

// An image without pixels; null when even that cannot be had.
CLumivexDoc::ImagePtr NewEmptyImage() noexcept {
    try {
        return std::make_shared<CZylImage>();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

int CLumivexDoc::PrepareUndo(int kind) {
    // An empty undo image that could not be made after an earlier Undo(0) is
    // made now; without it there is nothing to keep the data in.
    if (!m_pUndoImage) m_pUndoImage = NewEmptyImage();
    if (!m_pUndoImage) return 0;
    const int resolved = kind == kKindSetting ? UndoDefault() : kind;
    const auto window = services_.frame->MainWindow();

    // The images are made before any state changes, so that a failure
    // leaves the document and its earlier undo data as they were.
    ImagePtr made;
    if (resolved == kKindSwapBlank || resolved == kKindCopy) {
        // Without pixels there is nothing to shape or copy.
        if (m_pImage->IsEmpty()) return 0;
        made = NewEmptyImage();
        if (!made) return 0;
        try {
            const int ok = resolved == kKindSwapBlank ? made->Create(*m_pImage, window, lumivex::doc::kMakingData)
                                                      : made->CopyImage(*m_pImage, window, lumivex::doc::kMakingData);
            if (!ok) return 0;
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }

    // The state before the operation becomes the one an undo returns to;
    // further pen strokes keep the state before the first of them.
    if (resolved != kKindPen || !m_bPenUndo || m_bPenUndoUsed) undoModified_ = modified_;
    m_nUndoKind = resolved;
    m_bLevelsSaved = 0;
    m_bUndone = 0;
    if (kind != kKindPen) m_bPenUndo = 0;

    switch (m_nUndoKind) {
        case kKindSwapBlank:
            // The undo image object takes the unchanged image, the image
            // object the blank one: holders of either pointer keep theirs.
            m_pUndoImage->Swap(made.get());
            m_pImage->Swap(m_pUndoImage.get());
            break;
        case kKindCopy: m_pUndoImage->Swap(made.get()); break;
        case kKindByDialog: m_pUndoImage->Empty(); break;
        case kKindPen:
            if (!m_bPenUndo) m_PenView.InitUndo();
            m_bPenUndo = 1;
            if (m_bPenUndoUsed) {
                m_PenView.InitUndo();
                m_bPenUndoUsed = 0;
            }
            break;
        case kKindLevels: {
            m_bLevelsSaved = 1;
            const int planes = std::min(m_pImage->GetPlanes(), 3);
            for (int p = 0; p < planes; ++p) {
                m_dSavedLevelMin[p] = m_pImage->GetLevelMin(p);
                m_dSavedLevelMax[p] = m_pImage->GetLevelMax(p);
                m_dSavedLevelGamma[p] = m_pImage->GetLevelGamma(p);
            }
            m_pSavedHistoryNode = m_pImage->HistoryNode();
            if (m_pSavedHistoryNode) {
                m_strSavedNodeUuid = m_pSavedHistoryNode->uuid();
                m_SavedNodeParams = m_pSavedHistoryNode->params();
                m_bSavedNodeHasOriginalParams = m_pSavedHistoryNode->has_original_params();
            } else {
                m_bSavedNodeHasOriginalParams = false;
            }
            break;
        }
        default:
            // A stored setting outside the known kinds keeps nothing.
            break;
    }
    return 1;
}

void CLumivexDoc::RevertToUndo() {
    if (!m_pUndoImage) return;
    m_bUndone = 0;
    switch (m_nUndoKind) {
        case kKindSwapBlank:
        case kKindByDialog:
            if (!m_pUndoImage->IsEmpty()) {
                m_pImage->Swap(m_pUndoImage.get());
                m_pUndoImage->Empty();
            }
            break;
        case kKindCopy: m_pUndoImage->Empty(); break;
        case kKindLevels:
            m_bLevelsSaved = 0;
            m_pSavedHistoryNode.reset();
            m_strSavedNodeUuid.clear();
            m_SavedNodeParams = lumivex::ImageParameters();
            break;
        default: break;
    }
}

void CLumivexDoc::ReplaceImageWithUndo(const ImagePtr& image) {
    if (!image) return;
    ImagePtr previous = m_pImage;
    SetImage(image);
    if (!previous || previous->IsEmpty() || previous == m_pImage) return;
    // The replaced object itself: whoever still holds it keeps its pixels.
    m_pUndoImage = std::move(previous);
    undoModified_ = modified_;
    m_nUndoKind = kKindByDialog;
    m_bLevelsSaved = 0;
    m_bPenUndo = 0;
    m_bUndone = 0;
}

int CLumivexDoc::Undo(int keepForRedo) {
    if (m_bPenUndo) {
        m_PenView.Undo(m_pImage.get());
        m_bPenUndoUsed = 1;
        m_bUndone ^= 1;
        std::swap(modified_, undoModified_);
        return 0;
    }

    if (m_bLevelsSaved) {
        const int planes = std::min(m_pImage->GetPlanes(), 3);
        for (int p = 0; p < planes; ++p) {
            const double min = m_pImage->GetLevelMin(p);
            const double max = m_pImage->GetLevelMax(p);
            const double gamma = m_pImage->GetLevelGamma(p);
            (void)m_pImage->SetLevel(p, float(m_dSavedLevelMin[p]), float(m_dSavedLevelMax[p]),
                                     float(m_dSavedLevelGamma[p]));  // a level the image had before
            m_dSavedLevelMin[p] = min;
            m_dSavedLevelMax[p] = max;
            m_dSavedLevelGamma[p] = gamma;
        }
        const auto node = m_pImage->HistoryNode();
        if (node) {
            if (m_pSavedHistoryNode && node->is_same(m_pSavedHistoryNode)) {
                if (node->params() != m_SavedNodeParams) {
                    const lumivex::ImageParameters kept = node->params();
                    if (m_bSavedNodeHasOriginalParams)
                        node->reset_params(m_strSavedNodeUuid, m_SavedNodeParams);
                    else if (node->has_original_params())
                        node->restore_original_params();
                    else
                        node->reset_params(m_strSavedNodeUuid, m_SavedNodeParams);
                    m_SavedNodeParams = kept;
                }
            } else if (m_pSavedHistoryNode &&
                       (node->depends_on(m_pSavedHistoryNode) || m_pSavedHistoryNode->depends_on(node))) {
                m_pImage->History()->reset(m_pSavedHistoryNode);
                m_pSavedHistoryNode = node;
            } else if (m_pSavedHistoryNode && node->name() == m_pSavedHistoryNode->name()) {
                const std::string uuid = node->uuid();
                const lumivex::ImageParameters params = node->params();
                node->reset_params(m_strSavedNodeUuid, m_SavedNodeParams);
                m_strSavedNodeUuid = uuid;
                m_SavedNodeParams = params;
            }
            RefreshFlowEditor();
        }
        m_bUndone ^= 1;
        // A change thrown away returns to the state before it, whose mark
        // the document still has.
        if (keepForRedo) std::swap(modified_, undoModified_);
        if (!keepForRedo) {
            // A failed or cancelled level change is thrown away, not kept
            // for a redo; an image undo left below becomes the undo data.
            m_bLevelsSaved = 0;
            m_bUndone = 0;
            m_pSavedHistoryNode.reset();
            m_strSavedNodeUuid.clear();
            m_SavedNodeParams = lumivex::ImageParameters();
        }
        InvalidateLevelBase();
        return 0;
    }

    if (!m_pUndoImage || m_pUndoImage->IsEmpty()) return 0;
    const bool wasColour = m_pImage->GetPlanes() > 1;
    const auto users = FindMaskUsers();
    if (keepForRedo) {
        std::swap(m_pImage, m_pUndoImage);
    } else {
        ImagePtr released = std::move(m_pImage);
        m_pImage = std::move(m_pUndoImage);
        m_pUndoImage = NewEmptyImage();
        // Without memory even for an empty image the released result
        // serves, emptied, when nobody else holds it; otherwise the next
        // PrepareUndo makes one.
        if (!m_pUndoImage && released.use_count() == 1) {
            released->Empty();
            m_pUndoImage = std::move(released);
        }
    }
    m_bUndone ^= 1;
    if (keepForRedo) {
        std::swap(modified_, undoModified_);
        if (!modified_ && savedStep_ != NewestStepId()) modified_ = true;
    }
    if (wasColour != (m_pImage->GetPlanes() > 1)) RebuildFirstViewDib();
    if (keepForRedo) FitViewFrames();
    InvalidateLevelBase();
    for (const auto& user : users) {
        const int use = user->m_Mask.IsUseMask();
        const int reverse = user->m_Mask.GetReverse();
        user->m_Mask.DeleteMask();
        user->m_Mask.SetMask(user->m_pImage, m_pImage);
        user->m_Mask.SetUseMask(use);
        user->m_Mask.SetReverse(reverse);
    }
    return 1;
}

void CLumivexDoc::OnEditUndo() {
    const int exchanged = Undo(1);
    UpdateAllViews(0);
    if (exchanged) services_.frame->UpdateActiveFrameTitle();
}

CLumivexDoc::UndoCommandState CLumivexDoc::OnUpdateEditUndo() const {
    UndoCommandState state;
    state.text = m_bUndone ? lumivex::doc::kRedoText : lumivex::doc::kUndoText;
    if (services_.frame->IsPanelShown()) return state;
    const lumivex::DocTools& tools = *services_.tools;
    if (tools.IsWorkFlowRecording() || tools.IsWorkFlowPreviewing() || tools.IsWorkFlowRunning()) return state;
    if (IsPreviewDialogOpen()) return state;
    if (m_bPenUndo)
        state.enabled = m_PenView.EnableUndo();
    else if (m_bLevelsSaved)
        state.enabled = true;
    else
        state.enabled = m_pUndoImage && !m_pUndoImage->IsEmpty();
    return state;
}

void CLumivexDoc::RebuildFirstViewDib() {
    if (!views_.empty()) views_.front()->CreateViewDib();
}
