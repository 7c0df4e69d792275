/*
 * Tracks a mouse drag as a line between two image pixels and draws it into the document on
 * release. A press captures the mouse and fixes the start, moves shift the end through MoveEnd,
 * and the release commits the line or hands it to the flow's processing target. Nothing is painted
 * directly: a change invalidates client areas, and AppendOverlay supplies the line according to
 * state_. The ends are kept in image coordinates, so each view maps them through its own zoom and
 * scroll.
 */
#include "lumivex/DrawLine.h"

#include "lumivex/LumivexDoc.h"
#include "lumivex/ViewInfo.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

using lumivex::CDocView;
using lumivex::OverlayPrimitive;
using lumivex::Point;
using lumivex::Rect;

// Saturates because casting an out-of-range double to int is undefined. NaN gives 0, and fractions
// go toward zero, so -0.5 gives 0.
int Trunc(double v) noexcept {
    if (!(v == v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

// Integer division makes a one-pixel rectangle yield that pixel: {12, 7, 13, 8} gives (12, 7).
Point Centre(const Rect& r) noexcept { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The client rectangle from (min x, min y) to (max x + 1, max y + 1).
Rect Span(Point a, Point b) noexcept {
    // The added 1 keeps a horizontal or vertical line from having an empty rectangle: (5, 9) and
    // (2, 9) give {2, 9, 6, 10}.
    return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x) + 1, std::max(a.y, b.y) + 1};
}

}  // namespace

CDrawLine::~CDrawLine() = default;

// With a scale and zoom of 4, source left 10 and destination left 0, pixel x 12 covers client 8 to
// 12, so its centre is 10. The result {0, 0} also stands for a missing view info or a pixel wholly
// outside the shown area.
Point CDrawLine::ScreenPosition(const CDocView& view, Point pixel) {
    const lumivex::CViewInfo* info = view.GetViewInfo();
    if (!info) return {0, 0};
    const double s = info->Scale();
    const int z = info->m_nZoom;
    const int left = Trunc((pixel.x - info->m_rcSource.left) * s) + info->m_rcDest.left;
    const int top = Trunc((pixel.y - info->m_rcSource.top) * s) + info->m_rcDest.top;
    // A reduced view has a zoom below 1, yet a pixel still needs a block at least one client pixel
    // wide.
    const int k = std::max(z, 1);
    // Reduced views draw the last pixel on the shown rectangle's edge.
    Rect shown = info->m_rcDest;
    if (z < 1) {
        shown.right += 1;
        shown.bottom += 1;
    }
    const Rect r{std::max(left, shown.left), std::max(top, shown.top), std::min(left + k, shown.right),
                 std::min(top + k, shown.bottom)};
    if (r.right <= r.left || r.bottom <= r.top) return {0, 0};
    return Centre(r);
}

int CDrawLine::OnLButtonDown(CDocView* view, Point client) {
    if (state_ == kStatePressed || state_ == kStateDragging || !view) return 0;
    view_ = view;
    if (view->AnyCapture()) return 0;
    Rect pixel;
    if (!view->ClientToImage(client, pixel)) return 0;
    view->SetCapture();
    state_ = kStatePressed;
    start_ = end_ = Centre(pixel);
    DrawRubberBand();
    return 1;
}

bool CDrawLine::MoveEnd(Point client) {
    const Rect area = view_->GetClientRect();
    // The inner max keeps the upper bound from falling below 0 in an empty client area, which
    // std::clamp does not allow. In a 200-wide area, x 250 becomes 199.
    const Point limited{std::clamp(client.x, 0, std::max(area.Width() - 1, 0)),
                        std::clamp(client.y, 0, std::max(area.Height() - 1, 0))};
    Rect pixel;
    if (!view_->ClientToImage(limited, pixel)) return false;
    DrawRubberBand();  // the old band's place
    end_ = Centre(pixel);
    // Must follow the change of end_, so that the new place is repainted as well as the old one.
    DrawRubberBand();
    state_ = kStateDragging;
    return true;
}

void CDrawLine::OnMouseMove(Point client) {
    if (!view_ || (state_ != kStatePressed && state_ != kStateDragging)) return;
    (void)MoveEnd(client);  // off the image the end stays where it was
}

void CDrawLine::OnLButtonUp(Point client) {
    if (!view_ || !doc_ || (state_ != kStatePressed && state_ != kStateDragging)) return;
    (void)MoveEnd(client);  // off the image the line ends where it last was
    const lumivex::Colour colour = doc_->Services().frame->GetDrawColor();
    // In flow editing the line goes to the processing target, and only when that is at the flow's
    // end; otherwise the drag finishes with nothing drawn.
    if (doc_->IsFlowEditing()) {
        ReleaseCapture();
        DrawRubberBand();
        state_ = kStateFinished;
        CLumivexDoc* target = doc_->GetProcessingTarget();
        if (target && target->IsAtFlowEnd()) {
            // Holds a shared reference so that a target owned by a shared_ptr outlives its own
            // DrawLine call.
            const auto keep = target->weak_from_this().lock();
            target->DrawLine(start_, end_, colour);
        }
        return;
    }
    DrawRubberBand();
    doc_->DrawLine(start_, end_, colour);
    // The view in which the line was drawn rebuilds its bitmap over the
    // line at once.
    const Rect changed = Span(start_, end_);
    (void)lumivex::msg::send_message(view_->handle(), lumivex::WM_UPDATE_PREVIEW,
                                     reinterpret_cast<lumivex::msg::WPARAM>(&changed), 0);
    Rect a, b;
    if (view_->ImageToClient(start_, a) && view_->ImageToClient(end_, b)) {
        view_->InvalidateClientRect({std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right) + 1,
                                     std::max(a.bottom, b.bottom) + 1});
    } else {
        // If either end has no client rectangle, the changed area is unknown, so the whole view is
        // repainted.
        view_->InvalidateAll();
    }
    state_ = kStateFinished;
    ReleaseCapture();
}

void CDrawLine::CancelDrag() {
    if (state_ != kStatePressed && state_ != kStateDragging) return;
    // Has to precede the state change, since DrawRubberBand does nothing once the line is
    // finished.
    DrawRubberBand();
    state_ = kStateFinished;
    // A picker's finished line takes the band's place.
    if (paintsFinished_) InvalidateLine();
    ReleaseCapture();
}

void CDrawLine::Clear() {
    if (state_ != kStateFinished) return;
    // Repainted while still finished, so that a picker's line goes too.
    InvalidateLine();
    state_ = kStateNone;
}

void CDrawLine::Draw() {
    if (state_ == kStateFinished) InvalidateLine();
}

void CDrawLine::DrawRubberBand() {
    if (state_ == kStatePressed || state_ == kStateDragging) InvalidateLine();
}

void CDrawLine::InvalidateLine() const {
    if (!doc_) return;
    for (CDocView* view : doc_->DocViews())
        view->InvalidateClientRect(Span(ScreenPosition(*view, start_), ScreenPosition(*view, end_)));
}

void CDrawLine::ReleaseCapture() {
    // view_ stays set after the release; state_ alone tells whether a drag is running.
    if (view_ && view_->HasCapture()) view_->ReleaseCapture();
}

void CDrawLine::AppendOverlay(const CDocView& view, lumivex::OverlayList& out) const {
    const bool band = state_ == kStatePressed || state_ == kStateDragging;
    const bool finished = state_ == kStateFinished && paintsFinished_;
    if (!band && !finished) return;
    OverlayPrimitive line;
    line.kind = OverlayPrimitive::Kind::Line;
    line.colour = 0xFFFFFF;
    line.points = {ScreenPosition(view, start_), ScreenPosition(view, end_)};
    if (finished) {
        // Alternating white and black dots: visible on any image without XOR.
        line.pen = OverlayPrimitive::Pen::Dot;
        line.xorMode = false;
        line.background = 0x000000;
    }
    out.push_back(line);
}
