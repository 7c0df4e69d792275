/*
 * Keeps one box or ellipse selection in image pixels and handles the gestures that make and change
 * it. A new selection runs through OnLButtonDown, OnMouseMove and OnLButtonUp; a change runs
 * through HitTest, BeginModify, Modify and EndModify. Both paths share the state, m_rcSel and a
 * rubber band that DrawRubberBand switches on and off, so its calls must stay paired. Nothing is
 * painted here: changes invalidate client areas, and the Append methods add shapes to an overlay
 * list.
 */
#include "lumivex/Selection.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/LumivexDoc.h"
#include "lumivex/ViewInfo.h"

#include <algorithm>

namespace lumivex {

namespace {

// Left and top belong to the rectangle, right and bottom do not, so an empty rectangle contains no
// point.
bool PtInRect(const Rect& r, Point p) noexcept {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

Rect Inflate(const Rect& r, int dx, int dy) noexcept { return {r.left - dx, r.top - dy, r.right + dx, r.bottom + dy}; }

// For a one-pixel block such as {7, 7, 8, 8} the integer division gives (7, 7), the pixel itself.
Point Centre(const Rect& r) noexcept { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

// The views a selection's change shows in: those of the own view's
// document, or the own view alone when it shows none.
std::vector<CDocView*> ViewsOf(CDocView* view, CLumivexDoc* doc) {
    if (doc != nullptr) {
        return doc->DocViews();
    }
    if (view != nullptr) {
        return {view};
    }
    return {};
}

// Right and bottom are exclusive, so a box from 0 to 10 has its corners at 0 and 9. The first
// point is repeated to close the line.
OverlayPrimitive Closed(const Rect& r, OverlayPrimitive::Pen pen, Colour colour, bool xorMode) {
    OverlayPrimitive p;
    p.kind = OverlayPrimitive::Kind::Polyline;
    p.pen = pen;
    p.colour = colour;
    p.xorMode = xorMode;
    p.points = {
        {r.left, r.top}, {r.right - 1, r.top}, {r.right - 1, r.bottom - 1}, {r.left, r.bottom - 1}, {r.left, r.top}};
    return p;
}

OverlayPrimitive Line(Point a, Point b, OverlayPrimitive::Pen pen, Colour colour) {
    OverlayPrimitive p;
    p.kind = OverlayPrimitive::Kind::Line;
    p.pen = pen;
    p.colour = colour;
    p.points = {a, b};
    return p;
}

}  // namespace

CSelection::~CSelection() = default;

CLumivexDoc* CSelection::Document() const { return m_pView != nullptr ? m_pView->GetDoc() : nullptr; }

// Leaves both outputs untouched when there is no view, document or image.
bool CSelection::ImageSize(int* width, int* height) const {
    const CLumivexDoc* doc = Document();
    if (doc == nullptr || !doc->m_pImage) {
        return false;
    }
    *width = doc->m_pImage->GetWidth();
    *height = doc->m_pImage->GetHeight();
    return true;
}

// --- The drag ---

void CSelection::OnLButtonDown(CDocView* view, Point point, int constrain) {
    // Set before the tests, because Clear and ImageSize reach the document through this view.
    m_pView = view;
    if (view == nullptr || view->AnyCapture()) {
        return;
    }
    // The old selection goes before the hit test on the image, so a press outside the image
    // deselects. Clear also has to run while m_rcSel still holds the old place that needs
    // repainting.
    if (m_nState != kStateNone) {
        Clear();
    }
    Rect pixel;
    if (!view->ClientToImage(point, pixel)) {
        return;
    }
    view->SetCapture();
    m_nState = kStatePressed;
    m_ptStart = point;
    // The start is a block of pixels, not a point, because one client point can cover several
    // pixels in a reduced view.
    m_rcStart = m_rcSel = pixel;
    m_nKeyFlags = 0;
    m_bConstrain = constrain;
    // Keys held at the press are kept, and OnLButtonUp adds those held at the release.
    m_nKeyFlags |= view->KeyFlags() & (kKeyShift | kKeyCtrl | kKeyAlt);
    DrawRubberBand();
}

void CSelection::OnMouseMove(Point point) {
    if ((m_nState != kStatePressed && m_nState != kStateDragging) || m_pView == nullptr) {
        return;
    }
    if (m_nState == kStatePressed) {
        const long dx = point.x - m_ptStart.x;
        const long dy = point.y - m_ptStart.y;
        // The squared distance is compared, so no root is needed. Once dragging, the state does
        // not fall back when the pointer returns to the start.
        if (dx * dx + dy * dy > kDragThreshold2) {
            m_nState = kStateDragging;
        }
    }
    // Hides the band at its old place. It must be shown again on each way out, which is why the
    // early return below calls it as well.
    DrawRubberBand();

    int width = 0;
    int height = 0;
    if (!ImageSize(&width, &height)) {
        DrawRubberBand();
        return;
    }
    Rect c;
    // Outside the image the pointer's block is pulled to the border, so a drag beyond the edge
    // still selects up to it.
    if (!m_pView->ClientToImage(point, c)) {
        c.left = std::max(c.left, 0);
        c.top = std::max(c.top, 0);
        c.right = std::min(c.right, width);
        c.bottom = std::min(c.bottom, height);
    }
    const Rect s = m_rcStart;
    const int keys = m_pView->KeyFlags();
    const bool shift = (keys & kKeyShift) != 0;
    const bool ctrl = (keys & kKeyCtrl) != 0;
    Rect r;
    if (m_bConstrain && shift) {
        // A square: the quadrant first, then the side from the start
        // pixel's far edge to the pointer pixel's far edge.
        enum { RightDown, RightUp, LeftUp, LeftDown } quadrant = LeftDown;
        // The comparisons are strict, so a pointer in the same row or column as the start counts
        // as LeftDown.
        if (c.left > s.left && c.top > s.top) {
            quadrant = RightDown;
        } else if (c.left > s.left && c.top < s.top) {
            quadrant = RightUp;
        } else if (c.left < s.left && c.top < s.top) {
            quadrant = LeftUp;
        }
        const bool right = quadrant == RightDown || quadrant == RightUp;
        const bool down = quadrant == RightDown || quadrant == LeftDown;
        // The longer axis sets the side. From start {10, 10, 11, 11} to pointer {20, 15, 21, 16}
        // the candidates are 11 and 6, so the square is {10, 10, 21, 21}.
        int side = std::max(right ? c.right - s.left : s.right - c.left, down ? c.bottom - s.top : s.bottom - c.top);
        if (ctrl) {
            // With CTRL as well, the square grows to both sides of the start block: a side of 11
            // from {10, 10, 11, 11} gives {0, 0, 21, 21}. The side is limited by the nearest
            // border, so the result stays square.
            side = std::min({side, s.right, s.bottom, width - s.left, height - s.top});
            r = {s.right - side, s.bottom - side, s.left + side, s.top + side};
        } else {
            // At a border the side is shortened on both axes, since clamping one edge later would
            // make the square a rectangle.
            side = std::min(side, right ? width - s.left : s.right);
            side = std::min(side, down ? height - s.top : s.bottom);
            r.left = right ? s.left : s.right - side;
            r.right = right ? s.left + side : s.right;
            r.top = down ? s.top : s.bottom - side;
            r.bottom = down ? s.top + side : s.bottom;
        }
    } else if (m_bConstrain && ctrl) {
        // Centred on the start pixel, axis by axis; the grown side that
        // would leave the image limits the growth of both.
        const auto centred = [](int sLow, int sHigh, int cLow, int limit, int& low, int& high) {
            int d = 0;
            if (cLow > sLow) {
                d = cLow - sLow;
                if (sLow - d < 0) d = sLow;
            } else {
                d = sLow - cLow;
                d = std::min(d, limit - sHigh);
            }
            low = sLow - d;
            high = sHigh + d;
        };
        centred(s.left, s.right, c.left, width, r.left, r.right);
        centred(s.top, s.bottom, c.top, height, r.top, r.bottom);
    } else {
        // Uses the outer edges of both blocks, so the start pixel and the pointer pixel are both
        // selected: start 10 to 11 and pointer 4 to 5 give 4 to 11.
        if (s.left < c.left) {
            r.left = s.left;
            r.right = c.right;
        } else {
            r.left = c.left;
            r.right = s.right;
        }
        if (s.top < c.top) {
            r.top = s.top;
            r.bottom = c.bottom;
        } else {
            r.top = c.top;
            r.bottom = s.bottom;
        }
    }
    // The upper bounds are width and height, not one less, because right and bottom are exclusive.
    r.left = std::clamp(r.left, 0, width);
    r.right = std::clamp(r.right, 0, width);
    r.top = std::clamp(r.top, 0, height);
    r.bottom = std::clamp(r.bottom, 0, height);
    m_rcSel = r;
    DrawRubberBand();
}

// Answers 0 when no gesture was running, 1 for a click within the threshold and 2 for a drag. The
// last point goes through OnMouseMove first, so the release position counts, and the result is
// read before the state changes.
int CSelection::OnLButtonUp(Point point) {
    if (m_nState != kStatePressed && m_nState != kStateDragging) {
        return 0;
    }
    OnMouseMove(point);
    const int result = m_nState == kStatePressed ? 1 : 2;
    DrawRubberBand();
    if (m_pView != nullptr) {
        m_nKeyFlags |= m_pView->KeyFlags() & (kKeyShift | kKeyCtrl | kKeyAlt);
        m_pView->ReleaseCapture();
    }
    m_nState = kStateFinished;
    m_bConstrain = 0;
    // Comes after the state is finished, so that the repaint draws the outline in place of the
    // band.
    Invalidate();
    return result;
}

void CSelection::SelectAll(CDocView* view) {
    m_pView = view;
    if (view == nullptr || view->AnyCapture()) {
        return;
    }
    int width = 0;
    int height = 0;
    if (!ImageSize(&width, &height)) {
        return;
    }
    // The old selection is cleared only once the image size is known, so a view without an image
    // keeps its state.
    if (m_nState != kStateNone) {
        Clear();
    }
    m_nState = kStateFinished;
    m_bConstrain = 0;
    m_nShape = kShapeBox;
    m_rcSel = {0, 0, width, height};
}

// Invalidate does nothing in kStateNone, so it has to run before the state is reset. Unlike Clear,
// this also gives back the capture of a running gesture.
void CSelection::Cancel() {
    Invalidate();
    if (m_bBandShown) {
        DrawRubberBand();
    }
    if ((m_nState == kStatePressed || m_nState == kStateDragging) && m_pView != nullptr) {
        m_pView->ReleaseCapture();
    }
    m_nState = kStateNone;
}

// Does not release the capture: its callers here have already left if one is held.
void CSelection::Clear() {
    Invalidate();
    if (m_bBandShown) {
        DrawRubberBand();
    }
    m_nState = kStateNone;
}

// --- Queries ---

bool CSelection::GetRect(Rect* rect) const {
    if (m_nState == kStateNone || rect == nullptr) {
        return false;
    }
    *rect = m_rcSel;
    return true;
}

bool CSelection::IsWholeImage() const {
    int width = 0;
    int height = 0;
    return ImageSize(&width, &height) && m_rcSel == Rect{0, 0, width, height};
}

// Maps the first and the last selected pixel and joins their outer edges. At 4 client pixels per
// image pixel and no offset, columns 2 to 5 (exclusive) give 8 to 20, since the last pixel, 4,
// covers 16 to 20.
bool CSelection::GetViewRect(const CDocView* view, Rect* rect) const {
    if (view == nullptr || m_nState == kStateNone || view->GetViewInfo() == nullptr) {
        return false;
    }
    Rect first;
    Rect last;
    // Outside the client area the rectangles are still the pixels' places.
    (void)view->ImageToClient({m_rcSel.left, m_rcSel.top}, first);
    (void)view->ImageToClient({m_rcSel.right - 1, m_rcSel.bottom - 1}, last);
    *rect = {first.left, first.top, last.right, last.bottom};
    return true;
}

// The move test comes first, so inside the outline the resize bands count only in the outermost
// pixels. A rectangle up to 3 client pixels wide is a move target throughout.
int CSelection::HitTest(Point point, int* corner) const {
    int unused = 0;
    int& flag = corner != nullptr ? *corner : unused;
    flag = 0;
    Rect r;
    if (!GetViewRect(m_pView, &r)) {
        return kHitNowhere;
    }
    const Rect inner = r.Width() > 3 ? Rect{r.left + 1, r.top + 1, r.right - 2, r.bottom - 2} : r;
    if (PtInRect(inner, point)) {
        return kHitMove;
    }
    // Each band reaches d to both sides of the edge: with d = 4 and a left edge at 10, it covers 6
    // to 14.
    const int d = std::max(2, m_pView->SizingFrameWidth());
    const Rect i = Inflate(r, -d, -d);
    const Rect o = Inflate(r, d, d);
    struct Band {
        Rect area;
        int code;
    };
    const Band bands[] = {
        {{i.left, o.top, i.right, i.top}, kHitTop},
        {{o.left, i.top, i.left, i.bottom}, kHitLeft},
        {{i.left, i.bottom, i.right, o.bottom}, kHitBottom},
        {{i.right, i.top, o.right, i.bottom}, kHitRight},
        {{o.left, o.top, i.left, i.top}, kHitTopLeft},
        {{i.right, o.top, o.right, i.top}, kHitTopRight},
        {{o.left, i.bottom, i.left, o.bottom}, kHitBottomLeft},
    };
    for (const Band& band : bands) {
        if (PtInRect(band.area, point)) {
            return band.code;
        }
    }
    // The bottom-right corner answers with the top-left's diagonal and the
    // flag that makes Modify resize it as the bottom-right one.
    if (PtInRect({i.right - 1, i.bottom - 1, o.right - 1, o.bottom - 1}, point)) {
        flag = 1;
        return kHitTopLeft;
    }
    return kHitNowhere;
}

// --- Move and resize ---

void CSelection::BeginModify(Point point) {
    // The old outline is kept in client coordinates, so that EndModify can repaint the place it
    // has left.
    if (!GetViewRect(m_pView, &m_rcModify)) {
        return;
    }
    Rect under;
    if (!m_pView->ClientToImage(point, under)) {
        return;
    }
    m_ptMoveAnchor = Centre(under);
    const Point corner{m_rcModify.left, m_rcModify.top};
    Rect first;
    // The tests that can fail stand before SetCapture, so an early return leaves the finished
    // selection as it was.
    if (!m_pView->ClientToImage(corner, first)) {
        return;
    }
    m_pView->SetCapture();
    m_nState = kStatePressed;
    m_ptStart = corner;
    m_rcStart = m_rcSel = first;
    m_nKeyFlags = 0;
    // OnMouseMove starts by hiding the band, so it must be shown first. The finished states reset
    // m_bConstrain, so the rectangle is rebuilt freely and ignores SHIFT and CTRL.
    DrawRubberBand();
    // The rectangle is built again from the outline's screen corners.
    OnMouseMove({m_rcModify.right - 1, m_rcModify.bottom - 1});
}

void CSelection::Modify(int hit, Point point, int corner) {
    if (m_pView == nullptr || (m_nState != kStatePressed && m_nState != kStateDragging)) {
        return;
    }
    Rect under;
    int width = 0;
    int height = 0;
    // While the pointer is outside the image the rectangle stays where it is, and the band remains
    // visible.
    if (!m_pView->ClientToImage(point, under) || !ImageSize(&width, &height)) {
        return;
    }
    const Point c = Centre(under);
    m_nState = kStateDragging;
    DrawRubberBand();
    if (corner) {
        hit = kHitBottomRight;
    }
    Rect& r = m_rcSel;
    // An edge stops before it reaches the opposite one: with right at 20, left follows up to 17,
    // which keeps at least 3 pixels. Beyond that it stays put and does not flip over.
    const auto left = [&] {
        if (c.x < r.right - 2) r.left = std::clamp(c.x, 0, width);
    };
    const auto right = [&] {
        if (c.x > r.left + 2) r.right = std::clamp(c.x, 0, width);
    };
    const auto top = [&] {
        if (c.y < r.bottom - 2) r.top = std::clamp(c.y, 0, height);
    };
    const auto bottom = [&] {
        if (c.y > r.top + 2) r.bottom = std::clamp(c.y, 0, height);
    };
    switch (hit) {
        case kHitMove: {
            const int dx = c.x - m_ptMoveAnchor.x;
            const int dy = c.y - m_ptMoveAnchor.y;
            r = {r.left + dx, r.top + dy, r.right + dx, r.bottom + dy};
            // Pushes the rectangle back and keeps its size: -3 to 7 becomes 0 to 10.
            if (r.left < 0) r = {0, r.top, r.right - r.left, r.bottom};
            if (r.top < 0) r = {r.left, 0, r.right, r.bottom - r.top};
            if (r.right > width) r = {r.left - (r.right - width), r.top, width, r.bottom};
            if (r.bottom > height) r = {r.left, r.top - (r.bottom - height), r.right, height};
            // The anchor follows the pointer even when a border stopped the move, so turning back
            // moves the rectangle at once.
            m_ptMoveAnchor = c;
            break;
        }
        case kHitLeft: left(); break;
        case kHitRight: right(); break;
        case kHitTop: top(); break;
        case kHitBottom: bottom(); break;
        case kHitTopLeft:
            top();
            left();
            break;
        case kHitTopRight:
            top();
            right();
            break;
        case kHitBottomLeft:
            bottom();
            left();
            break;
        case kHitBottomRight:
            bottom();
            right();
            break;
        default: break;
    }
    DrawRubberBand();
}

// The band is hidden first and the state set to finished, so that the repaint shows the outline.
void CSelection::EndModify() {
    if (m_bBandShown) {
        DrawRubberBand();
    }
    if (m_pView != nullptr) {
        m_pView->ReleaseCapture();
    }
    m_nState = kStateFinished;
    m_bConstrain = 0;
    Rect now{};
    (void)GetViewRect(m_pView, &now);
    // Both places need a repaint: the one that BeginModify noted and the one the rectangle has
    // now.
    for (CDocView* view : ViewsOf(m_pView, Document())) {
        view->InvalidateClientRect(m_rcModify);
        view->InvalidateClientRect(now);
    }
}

// --- Feedback ---

Rect CSelection::RubberBandArea(const CDocView& view) const {
    Rect r;
    if (!m_bBandShown || !GetViewRect(&view, &r)) {
        return {};
    }
    return r;
}

// Each call switches the band over. Without a selection it can still hide a band but not show one.
void CSelection::DrawRubberBand() {
    if (m_nState == kStateNone && !m_bBandShown) {
        return;
    }
    const std::vector<CDocView*> views = ViewsOf(m_pView, Document());
    if (m_bBandShown) {
        // RubberBandArea gives an empty rectangle while the flag is false, so the flag is cleared
        // after this loop and, in the other branch, set before it.
        for (CDocView* view : views) view->InvalidateClientRect(RubberBandArea(*view));
        m_bBandShown = false;
    } else {
        m_bBandShown = true;
        for (CDocView* view : views) view->InvalidateClientRect(RubberBandArea(*view));
    }
}

void CSelection::AppendRubberBand(const CDocView& view, OverlayList& out) const {
    Rect r;
    if (!m_bBandShown || !GetViewRect(&view, &r)) {
        return;
    }
    OverlayPrimitive frame;
    frame.kind = OverlayPrimitive::Kind::FocusFrame;
    frame.pen = OverlayPrimitive::Pen::Dot;
    frame.box = r;
    out.push_back(frame);
    if (m_nShape == kShapeEllipse) {
        OverlayPrimitive ellipse;
        ellipse.kind = OverlayPrimitive::Kind::Ellipse;
        ellipse.box = r;
        out.push_back(ellipse);
    }
    constexpr Colour kCrossHair = 0xC0C0C0;
    // The cross reaches from 7 before the centre to 8 past it, cut at the box: a centre at 50
    // gives 43 to 58.
    const Point c = Centre(r);
    out.push_back(Line({c.x, std::max(c.y - 7, r.top)}, {c.x, std::min(c.y + 8, r.bottom)},
                       OverlayPrimitive::Pen::Solid, kCrossHair));
    out.push_back(Line({std::max(c.x - 7, r.left), c.y}, {std::min(c.x + 8, r.right), c.y},
                       OverlayPrimitive::Pen::Solid, kCrossHair));
}

// Only a finished selection has an outline; during a gesture the band stands in for it.
void CSelection::AppendOutline(const CDocView& view, OverlayList& out) const {
    Rect r;
    if (m_nState != kStateFinished || !GetViewRect(&view, &r)) {
        return;
    }
    // The drawn view's own document comes first, and the selection's document is used when that
    // view has none.
    const CLumivexDoc* doc = view.GetDoc() != nullptr ? view.GetDoc() : Document();
    const OverlayPrimitive::Pen pen = doc != nullptr && doc->m_Mask.HaveSelectionMask()
                                          ? OverlayPrimitive::Pen::DashDotDot
                                          : OverlayPrimitive::Pen::Dot;
    constexpr Colour kWhite = 0xFFFFFF;
    if (m_nShape == kShapeEllipse) {
        // The grey box is drawn over the image, its gaps in black.
        out.push_back(Closed(r, OverlayPrimitive::Pen::Dot, 0x808080, false));
        OverlayPrimitive ellipse;
        ellipse.kind = OverlayPrimitive::Kind::Ellipse;
        ellipse.pen = pen;
        ellipse.box = r;
        out.push_back(ellipse);
    } else {
        out.push_back(Closed(r, pen, kWhite, true));
    }
    if (doc == nullptr || !doc->m_ImageSelection.GetReverse() || !doc->m_pImage) {
        return;
    }
    // A reversed selection also takes everything outside the shape: the
    // image's edges that the view shows mark where that ends.
    const CViewInfo* info = view.GetViewInfo();
    const int width = doc->m_pImage->GetWidth();
    const int height = doc->m_pImage->GetHeight();
    if (info == nullptr || width <= 0 || height <= 0) {
        return;
    }
    const Rect& src = info->m_rcSource;
    const auto client = [&view](int x, int y) {
        Rect c;
        (void)view.ImageToClient({x, y}, c);
        return c;
    };
    // The visible part of the image, with inclusive ends: a source from 0 to 400 over a width of
    // 300 gives x1 = 299.
    const int x0 = std::max(src.left, 0);
    const int y0 = std::max(src.top, 0);
    const int x1 = std::min(src.right, width) - 1;
    const int y1 = std::min(src.bottom, height) - 1;
    if (x1 < x0 || y1 < y0) {
        return;
    }
    // An edge is drawn only when the source rectangle reaches it. A view scrolled to left = 20
    // gets no left line.
    if (src.left <= 0) {
        const int x = client(0, y0).left;
        out.push_back(Line({x, client(0, y0).top}, {x, client(0, y1).bottom}, pen, kWhite));
    }
    if (src.top <= 0) {
        const int y = client(x0, 0).top;
        out.push_back(Line({client(x0, 0).left, y}, {client(x1, 0).right, y}, pen, kWhite));
    }
    if (src.right >= width) {
        // The pixel's client rectangle ends exclusively, so one is taken off to draw within the
        // last column.
        const int x = client(width - 1, y0).right - 1;
        out.push_back(Line({x, client(width - 1, y0).top}, {x, client(width - 1, y1).bottom}, pen, kWhite));
    }
    if (src.bottom >= height) {
        const int y = client(x0, height - 1).bottom - 1;
        out.push_back(Line({client(x0, height - 1).left, y}, {client(x1, height - 1).right, y}, pen, kWhite));
    }
}

void CSelection::Invalidate() const {
    if (m_nState == kStateNone) {
        return;
    }
    const CLumivexDoc* doc = Document();
    const bool reversed = doc != nullptr && doc->m_ImageSelection.GetReverse();
    for (CDocView* view : ViewsOf(m_pView, Document())) {
        // A reversed selection covers what lies outside the shape, so the whole view changes and
        // not just the rectangle.
        if (reversed) {
            view->InvalidateAll();
            continue;
        }
        Rect r;
        if (GetViewRect(view, &r)) {
            view->InvalidateClientRect(r);
        }
    }
}

// The view and the band flag are not copied: the target keeps its own view, and its band stays
// paired with its own DrawRubberBand calls.
void CSelection::CopyFrom(const CSelection& other) {
    m_nState = other.m_nState;
    m_rcStart = other.m_rcStart;
    m_rcSel = other.m_rcSel;
    m_nKeyFlags = other.m_nKeyFlags;
    m_ptStart = other.m_ptStart;
    m_rcModify = other.m_rcModify;
    m_ptMoveAnchor = other.m_ptMoveAnchor;
    m_bConstrain = other.m_bConstrain;
    m_nShape = other.m_nShape;
}

// Puts a finished selection in place without a gesture, as if started at the top-left pixel: a
// rectangle at (10, 20) gets the start block {10, 20, 11, 21}. A shape code other than the ellipse
// becomes a box. Nothing is invalidated here.
void CSelection::SetFinished(const Rect& rect, int shape) {
    m_nState = kStateFinished;
    m_bConstrain = 0;
    m_rcStart = {rect.left, rect.top, rect.left + 1, rect.top + 1};
    m_nKeyFlags = 0;
    m_rcSel = rect;
    m_ptStart = {rect.left, rect.top};
    m_nShape = shape == kShapeEllipse ? kShapeEllipse : kShapeBox;
}

}  // namespace lumivex
