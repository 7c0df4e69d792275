/*
 * Switches between the raw development and processing panels and computes the rectangles of the
 * window that holds them. OnPanelChange passes files or images to panels_, reports through
 * panelShown_ when a panel first appears or the last one is to go, and then sets visibility.
 * SaveModified can call back into it to bring the processing panel forward before asking about
 * unsaved work. The layout functions are separate, keep no state and work only from their
 * arguments.
 */
#include "qorpnl/PanelHostModel.h"

#include <algorithm>

namespace lumivex::pnl {

IPanelPair::~IPanelPair() = default;

int PanelHostModel::GetVisiblePanel() const {
    if (panels_.IsRawDevVisible()) return kRawDevPanel;
    if (panels_.IsProcVisible()) return kProcPanel;
    return kNoPanel;
}

void PanelHostModel::ApplyGuide(int request, bool raw) {
    // Any other request leaves the guide as it is.
    if (request != kGuideShow && request != kGuideHide) return;
    const int flag = request == kGuideShow ? 1 : 0;
    raw ? panels_.SetRawDevGuide(flag) : panels_.SetProcGuide(flag);
}

// The mode decides what type the untyped record is cast to, so the two must match. A null record
// switches panels without changing files, image or guide.
void PanelHostModel::OnPanelChange(int mode, const void* record) {
    const bool anyVisible = GetVisiblePanel() != kNoPanel;
    switch (mode) {
        case kNoPanel:
            if (anyVisible && panelShown_) panelShown_(0);
            return;
        case kRawDevPanel: {
            const auto* r = static_cast<const PanelChangeRawDev*>(record);
            if (r && r->nFileMode == 0 && r->pFiles) panels_.AddRawDevFiles(*r->pFiles);
            if (!anyVisible && panelShown_) panelShown_(1);
            if (r) ApplyGuide(r->nOperationGuide, true);
            panels_.ShowRawDev(true);
            panels_.ShowProc(false);
            return;
        }
        case kProcPanel: {
            const auto* r = static_cast<const PanelChangeProc*>(record);
            // Asked before anything is replaced, so cancelling leaves image and panels alone;
            // source -1 keeps the image and needs no question. SaveModified may re-enter this
            // function, but with a null record, which skips this test and ends the recursion.
            if (r && r->nSource != -1 && panels_.IsProcModified() && SaveModified() == kSaveCancelled) return;
            if (r) {
                switch (r->nSource) {
                    case -1: break;
                    case 0:
                        panels_.SetProcImage(r->strFile, true, true);
                        panels_.SetProcWindowImage(nullptr);
                        break;
                    case 1:
                        panels_.SetProcImage(r->spImage, true, true);
                        panels_.SetProcWindowImage(nullptr);
                        break;
                    case 2:
                        panels_.SetProcImage(r->spImage, true, true);
                        panels_.SetProcWindowImage(r->spImage);
                        break;
                    case 3:
                        panels_.SetProcImage(std::string(), false, true);
                        panels_.SetProcWindowImage(nullptr);
                        break;
                    default: return;
                }
            }
            // Queried afresh instead of using anyVisible, because SaveModified may have shown a
            // panel in the meantime.
            if (GetVisiblePanel() == kNoPanel && panelShown_) panelShown_(1);
            if (r) ApplyGuide(r->nOperationGuide, false);
            panels_.ShowRawDev(false);
            panels_.ShowRawDevPanelButton(!r || r->bShowRawDevButton != 0);
            panels_.ShowProc(true);
            return;
        }
        default: return;
    }
}

SaveState PanelHostModel::SaveModified() {
    if (panels_.IsProcVisible() && panels_.IsProcModified()) return panels_.AskSaveProc();
    // Unsaved work can sit in the hidden processing panel while raw development is in front; it is
    // shown first so that the question refers to something visible. The state is tested again
    // after the switch.
    if (panels_.IsRawDevVisible() && panels_.IsProcModified()) {
        OnPanelChange(kProcPanel, nullptr);
        if (panels_.IsProcModified()) return panels_.AskSaveProc();
    }
    return kNothingSaved;
}

void PanelHostModel::OnClose() {
    if (GetVisiblePanel() != kNoPanel && panelShown_) panelShown_(0);
}

// The client height is applied last and so beats the minimum: a minimum of 100 in a client of 80
// gives 80. A client height of zero or less sets no limit.
int ClampFileListHeight(int height, int minHeight, int clientHeight) {
    height = std::max(height, minHeight);
    if (clientHeight > 0) height = std::min(height, clientHeight);
    return height;
}

std::vector<PanelLayoutInput::Button> ToolButtons(double ratio) {
    // Sizes scale and truncate, so a ratio of 1.5 gives 57 x 54; the gaps are not scaled.
    const int w = int(38 * ratio), h = int(36 * ratio);
    const int gaps[6] = {0, 4, 0, 4, 4, 0};
    std::vector<PanelLayoutInput::Button> out;
    for (int gap : gaps) out.push_back({w, h, gap, 0});
    return out;
}

PanelLayoutResult PanelLayout(const PanelLayoutInput& in) {
    PanelLayoutResult out;
    const ZoneRect& c = in.client;
    out.ctrl = {c.right - in.ctrlWidth, c.top, c.right, c.bottom};
    int paneHeight = in.fileListHeight;
    if (paneHeight > 0) {
        paneHeight = ClampFileListHeight(paneHeight, in.fileListMinHeight, c.Height());
        out.filePane = {c.left, c.bottom - paneHeight, c.right - in.ctrlWidth, c.bottom};
    }
    out.fileListHeight = paneHeight;
    int top = c.top, bottom = paneHeight > 0 ? out.filePane.top : c.bottom, widest = 0;
    // Buttons with align 0 stack downwards from the top, the others upwards from the file pane or
    // the client's bottom. Heights of 36 with gaps 0 and 4 start at 0 and 36, and the next at 76.
    // Results keep the input order, so indexes match.
    for (const auto& b : in.buttons) {
        ZoneRect r;
        if (b.align == 0) {
            r = {0, top, b.width, top + b.height};
            top += b.height + b.gapAfter;
        } else {
            r = {0, bottom - b.height, b.width, bottom};
            bottom -= b.height + b.gapAfter;
        }
        out.buttons.push_back(r);
        widest = std::max(widest, b.width);
    }
    out.imageArea = {widest + 1, c.top, c.right - in.ctrlWidth, c.bottom - (paneHeight > 0 ? paneHeight : 0)};
    const ZoneRect& a = out.imageArea;
    if (!in.sideBySide) {
        out.processedView = out.referenceView = a;
    } else if (!in.stacked) {
        // Two pixels are left between the views, and an odd one goes to the second: a width of 101
        // gives 49 and 50.
        const int w = (a.Width() - 2) / 2;
        out.referenceView = {a.left, a.top, a.left + w, a.bottom};
        out.processedView = {a.left + w + 2, a.top, a.right, a.bottom};
    } else {
        const int h = (a.Height() - 2) / 2;
        out.referenceView = {a.left, a.top, a.right, a.top + h};
        out.processedView = {a.left, a.top + h + 2, a.right, a.bottom};
    }
    return out;
}

}  // namespace lumivex::pnl
