// The document interface's operations that put images in and make the
// views work, and the display and enabling helpers of the views.
#include "lumivex/LumivexDoc.h"

#include "qorcim/ImageHistoryNodes.h"
#include "qorcim/ImageProcFlow.h"
#include "qorcim/ZylImageProcHistory.h"
#include "qorimg/ImageProcFlowEditor.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace msg = lumivex::msg;

// A null image leaves the document as it was. Otherwise the base image is settled before the flow
// editor is made, because MakeFlowEditor hands m_pBaseImage to it. m_nBaseImageState records the
// outcome: 1 for a copy of the opened file, 2 for a copy of the given image, 3 for no base held
// while the source file exists.
void CLumivexDoc::SetImage(const ImagePtr& image) {
    if (!image) return;
    m_pImage = image;

    const auto& history = image->History();
    const auto node = image->HistoryNode();
    // Stays empty unless the history is simplex and reproducible, and an empty list skips the
    // inheriting branch below.
    lumivex::ImageHistoryNode::NodeList steps;
    if (node && node->is_simplex_history() && node->is_reproductable(false))
        steps = node->serialize(lumivex::ImageHistoryNode::SerializeMode::Flow);

    // Starts at 1, so inheriting stays on if the read leaves the variable untouched.
    int inherit = 1;
    CRegistry::Read("IO", "InheritSimplexHistory", 1, &inherit, CRegistry::TYPE_BOOL);
    if (inherit && !steps.empty() && steps.front()->isOpenImageNode()) {
        const auto open = steps.front();
        const auto baseNode = m_pBaseImage ? m_pBaseImage->HistoryNode() : nullptr;
        if (baseNode && baseNode->is_same(open)) {
            // The base image is already the opened file.
        } else if (node->uuid() == open->uuid()) {
            // The image is the opened file itself, with no step after it.
            m_pBaseImage = std::shared_ptr<CZylImage>(image->Clone({}, CVmImage::Residence::SwapFile));
            if (m_pBaseImage) m_nBaseImageState = 1;
        } else {
            // The image has steps after the opening one, so a copy of it cannot stand for the
            // opened file. The error_code form of exists() reports a failed check as false instead
            // of throwing.
            m_pBaseImage.reset();
            const auto file = open->asOpenImageNode();
            std::error_code ec;
            if (file && std::filesystem::exists(file->input_file(), ec)) m_nBaseImageState = 3;
        }
    }
    // State 3 has no base on purpose and must not get one here. The flow's nodes are reset to the
    // snapshot before the editor is built on that flow.
    if (!m_pBaseImage && m_nBaseImageState != 3) {
        if (node && node->snapshot() && history && history->flow()) history->flow()->reset_nodes(node->snapshot());
        m_pBaseImage = std::shared_ptr<CZylImage>(image->Clone({}, CVmImage::Residence::SwapFile));
        if (m_pBaseImage) m_nBaseImageState = 2;
    }
    if (history && history->flow()) MakeFlowEditor(image);
}

// The kind sent is 0 for the fixed-size policy and 1 for any other. With several views the last
// one's answer is returned, with none 0.
CLumivexDoc::LRESULT CLumivexDoc::NotifyAllocationPolicy() {
    const msg::LPARAM kind = m_pImage->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize ? 0 : 1;
    LRESULT answer = 0;
    for (const WindowHandle view : GetViews()) answer = msg::send_message(view, lumivex::WM_REDRAW_BEGIN, 100, kind);
    return answer;
}

CLumivexDoc::LRESULT CLumivexDoc::SendToViews(int wParam, int lParam) {
    LRESULT answer = 0;
    // Both values keep their sign across the widening.
    const auto w = static_cast<msg::WPARAM>(static_cast<msg::LPARAM>(wParam));
    for (const WindowHandle view : GetViews())
        answer = msg::send_message(view, lumivex::WM_REDRAW_BEGIN, w, static_cast<msg::LPARAM>(lParam));
    return answer;
}

// A nonzero `whole` takes the full image as the band; zero asks each view for its next band. The
// band is cut to the view's selection rectangle before it is sent. The messages carry addresses of
// locals, so they have to be sent, not posted.
void CLumivexDoc::RedrawViews(int whole) {
    // The pumping below may deliver a message that redraws again; that pass
    // would draw bands this one has not finished.
    if (redrawing_) return;
    redrawing_ = true;
    // Clears the flag on every way out, exceptions included; a flag left set would turn all later
    // redraws into no-ops.
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{redrawing_};
    // Messages pumped between bands must not close the document under us.
    const auto busy = HoldBusy();

    for (const WindowHandle view : GetViews()) {
        if (!msg::is_target(view)) break;
        lumivex::Rect band{};
        bool more = false;
        if (whole) {
            band = lumivex::Rect{0, 0, m_pImage->GetWidth(), m_pImage->GetHeight()};
        } else {
            // The view fills `band` through the pointer, and a nonzero answer means more bands
            // remain.
            more = msg::send_message(view, lumivex::WM_REDRAW_NEXT_BAND, reinterpret_cast<msg::WPARAM>(&band), 0) != 0;
        }
        lumivex::Rect clip{};
        (void)msg::send_message(view, lumivex::WM_GET_SELECTION_RECT, reinterpret_cast<msg::WPARAM>(&clip), 0);
        lumivex::Rect rect{std::max(band.left, clip.left), std::max(band.top, clip.top),
                           std::min(band.right, clip.right), std::min(band.bottom, clip.bottom)};
        // A band and clip that do not meet give an inverted rectangle, which is collapsed to an
        // empty one: band 0..100 and clip 120..200 give left 120, right 100, so right becomes 120.
        if (rect.right < rect.left) rect.right = rect.left;
        if (rect.bottom < rect.top) rect.bottom = rect.top;
        (void)msg::send_message(view, lumivex::WM_UPDATE_PREVIEW, reinterpret_cast<msg::WPARAM>(&rect), 0);
        if (more) {
            if (services_.pump) {
                services_.pump();
            } else {
                (void)msg::dispatch_messages();
            }
            // A view closed by a pumped message is simply not reached.
            if (msg::is_target(view)) (void)msg::post_message(view, lumivex::WM_UPDATE_PREVIEW, 0, 0);
        }
    }
}

// The scope owns a strong reference, so the document outlives it. Callers keep the result in a
// local for as long as messages may be pumped. It is null when no shared_ptr owns the document.
std::unique_ptr<CLumivexDoc::BusyScope> CLumivexDoc::HoldBusy() {
    if (auto self = weak_from_this().lock()) return std::make_unique<BusyScope>(std::move(self));
    return nullptr;
}

bool CLumivexDoc::IsFlowEditing() { return m_pFlowEditor && m_pFlowEditor->is_editing(); }

// --- Display and enabling ---

CLumivexDoc::ImagePtr CLumivexDoc::GetDisplayImage() const {
    if (m_Mask.HaveMask() && m_nShownChannel == -1) return m_Mask.GetZylImage();
    return m_pImage;
}

// One test picks both images, so they match: the undo image belongs to m_pImage and is null while
// the mask is shown.
CLumivexDoc::ImagePtr CLumivexDoc::GetDisplayImages(ImagePtr& undo) const {
    const bool mask = m_Mask.HaveMask() && m_nShownChannel == -1;
    undo = mask ? nullptr : m_pUndoImage;
    return mask ? m_Mask.GetZylImage() : m_pImage;
}

int CLumivexDoc::IsShownMaskReversed() const {
    return m_Mask.HaveMask() && m_nShownChannel == -1 ? m_Mask.GetReverse() : 0;
}

bool CLumivexDoc::IsPreviewDialogOpen() const { return services_.frame->IsPreviewDialogOpen(); }

bool CLumivexDoc::IsWorkFlowIdle() const {
    return !services_.tools->IsWorkFlowPreviewing() && !services_.tools->IsWorkFlowRunning();
}

// Recording counts as active here but not in IsWorkFlowIdle, so while only recording, EnableIfIdle
// can still allow a command that EnableIfWorkFlowInactive refuses.
bool CLumivexDoc::IsWorkFlowInactive() const { return IsWorkFlowIdle() && !services_.tools->IsWorkFlowRecording(); }

bool CLumivexDoc::EnableIfIdle() const { return !IsPreviewDialogOpen() && IsWorkFlowIdle(); }

bool CLumivexDoc::EnableIfWorkFlowInactive() const { return !IsPreviewDialogOpen() && IsWorkFlowInactive(); }
