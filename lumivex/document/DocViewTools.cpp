// The views as the tools reach them, and the tools' feedback gathered for a
// view's overlay pass.
#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ViewInfo.h"

#include <algorithm>

namespace lumivex {

IViewOverlaySource::~IViewOverlaySource() = default;

bool CDocView::ImageToClient(Point pixel, Rect& out) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr && info->ImageToClient(pixel, out);
}

bool CDocView::ClientToImage(Point client, Rect& out) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr && info->ClientToImage(client, out);
}

bool CDocView::ClientToImagePoint(Point client, Point& out) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr && info->ClientToImagePoint(client, out);
}

Rect CDocView::ImageRectToClient(const Rect& r) const {
    const CViewInfo* info = GetViewInfo();
    return info != nullptr ? info->ImageRectToClient(r) : Rect{};
}

}  // namespace lumivex

void CLumivexDoc::AddOverlaySource(lumivex::OverlaySlot slot, const lumivex::IViewOverlaySource* source) {
    if (source == nullptr) {
        return;
    }
    RemoveOverlaySource(source);
    // After every source of the same or an earlier slot.
    const auto at = std::find_if(overlaySources_.begin(), overlaySources_.end(),
                                 [slot](const auto& entry) { return entry.first > slot; });
    overlaySources_.insert(at, {slot, source});
}

void CLumivexDoc::RemoveOverlaySource(const lumivex::IViewOverlaySource* source) {
    std::erase_if(overlaySources_, [source](const auto& entry) { return entry.second == source; });
}

lumivex::OverlayList CLumivexDoc::BuildViewOverlay(const lumivex::CDocView& view) const {
    lumivex::OverlayList list;
    for (const auto& entry : overlaySources_) {
        entry.second->AppendOverlay(view, list);
    }
    return list;
}
