/*
 * Turns mouse input on a thumbnail into edits of two overlays: a line with two ends and a centre,
 * and a list of picked points. Both take client coordinates and go through geometry_ to reach the
 * original image. The line model keeps each handle twice, in client and in original coordinates,
 * so Paint must rescale the client copies when the size changes. The point model keeps original
 * coordinates alone and derives client ones when asked. A drag runs from LButtonDown through
 * MouseMove to LButtonUp, and is tested against the rectangle in image, which must be up to date
 * by then.
 */
#include "qord01/FlatThumbnailModels.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

bool Inside(Point p, const Rect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// The halves are integer divisions, so an odd size comes out one pixel smaller: iw = 101 around cx
// = 100 gives 50 to 150, a width of 100.
Rect CentredIn(const Rect& area, int iw, int ih) {
    const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    return {cx - iw / 2, cy - ih / 2, cx + iw / 2, cy + ih / 2};
}

bool InClient(const ThumbnailGeometry& g, Point p) {
    return p.x >= 0 && p.y >= 0 && p.x < g.ClientWidth() && p.y < g.ClientHeight();
}

}  // namespace

// --- FlatHandleModel ---

std::array<Point*, 3> FlatHandleModel::Current() {
    // The order end, centre, end is what dragHandle indexes, and ReCalcHandle and GetThumbnailPt
    // rely on it. Any other fittingFunc gives null pointers, which callers must test before use.
    if (fittingFunc == kParabola) return {&left, &center, &right};
    if (fittingFunc == kLinear) return {&leftLinear, &centerLinear, &rightLinear};
    return {nullptr, nullptr, nullptr};
}

std::array<const Point*, 3> FlatHandleModel::Current() const {
    auto c = const_cast<FlatHandleModel*>(this)->Current();
    return {c[0], c[1], c[2]};
}

// When the conversion fails, the original point keeps its last good value.
void FlatHandleModel::StoreOriginal(Point client, Point& original) const {
    Point out;
    if (geometry_.ClientToOriginal(client, out)) original = out;
}

void FlatHandleModel::RecomputeImageRect() {
    image = CentredIn(area, geometry_.ReducedWidth(), geometry_.ReducedHeight());
}

// Must run before EndInit, which places the ends around the centre set here. Once first is
// cleared, the centres are left where the user put them.
void FlatHandleModel::BeginInit(Rect a) {
    area = a;
    if (first) {
        center = centerLinear = {(area.right - area.left) / 2, (area.bottom - area.top) / 2};
        StoreOriginal(center, centerImage);
        StoreOriginal(centerLinear, centerLinearImage);
    }
}

// Places the ends afresh from the centres. The parabola's ends sit on the image borders, the
// linear ones 45% of the image size from their centre: cw = 300 and iw = 200 give 50 and 250 for
// the former, and 90 pixels either side for the latter.
void FlatHandleModel::EndInit() {
    const int iw = geometry_.ReducedWidth(), ih = geometry_.ReducedHeight();
    const int cw = geometry_.ClientWidth(), ch = geometry_.ClientHeight();
    if (horizontal) {
        left = {(cw - iw) / 2, center.y};
        right = {(cw - iw) / 2 + iw, center.y};
        leftLinear = {centerLinear.x - int(iw * 0.45), centerLinear.y};
        rightLinear = {centerLinear.x + int(iw * 0.45), centerLinear.y};
    } else {
        left = {center.x, (ch - ih) / 2};
        right = {center.x, (ch - ih) / 2 + ih};
        leftLinear = {centerLinear.x, centerLinear.y - int(ih * 0.45)};
        rightLinear = {centerLinear.x, centerLinear.y + int(ih * 0.45)};
    }
    StoreOriginal(left, leftImage);
    StoreOriginal(right, rightImage);
    StoreOriginal(leftLinear, leftLinearImage);
    StoreOriginal(rightLinear, rightLinearImage);
    RecomputeImageRect();
}

// Does its work on the first paint or after a size change; an ordinary repaint just refreshes the
// image rectangle and returns.
void FlatHandleModel::Paint() {
    RecomputeImageRect();
    if (first) {
        center = centerLinear = {(area.right - area.left) / 2, (area.bottom - area.top) / 2};
        StoreOriginal(center, centerImage);
        StoreOriginal(centerLinear, centerLinearImage);
    } else if (sizeChanged) {
        const double scale = geometry_.Scale();
        // Takes the offset from the old image corner, undoes the old scale, applies the new one
        // and adds the new corner. With x = 150, old left 50, scale 0.5 going to 0.25 and new left
        // 75, the result is 100 / 0.5 * 0.25 + 75 = 125. Floor of the value plus 0.5 rounds
        // negative positions the same way as positive ones.
        auto rescale = [&](Point& p) {
            p.x = int(std::floor((p.x - prevImage.left) / prevScale * scale + image.left + 0.5));
            p.y = int(std::floor((p.y - prevImage.top) / prevScale * scale + image.top + 0.5));
        };
        for (Point* p : {&center, &left, &right, &centerLinear, &leftLinear, &rightLinear}) rescale(*p);
        StoreOriginal(center, centerImage);
        StoreOriginal(left, leftImage);
        StoreOriginal(right, rightImage);
        StoreOriginal(centerLinear, centerLinearImage);
        StoreOriginal(leftLinear, leftLinearImage);
        StoreOriginal(rightLinear, rightLinearImage);
    } else {
        return;
    }
    // Recorded only after the handles match this rectangle and scale, since the next rescale
    // starts from them.
    prevImage = image;
    prevScale = geometry_.Scale();
    sizeChanged = sizeChanging = first = false;
}

bool FlatHandleModel::OverHandle(Point p) const {
    const auto h = Current();
    if (!h[0]) return false;
    for (int i : {0, 2, 1})
        if (std::abs(p.x - h[i]->x) < handleSize && std::abs(p.y - h[i]->y) < handleSize) return true;
    return false;
}

// Same test as OverHandle, but it also records the handle for the drag. The limits are exclusive:
// a handleSize of 5 accepts offsets from -4 to 4.
bool FlatHandleModel::HitTest(Point p) {
    const auto h = Current();
    if (!h[0]) return false;
    // The ends come before the centre, so that where handles overlap an end is picked and a
    // collapsed line can be pulled open again.
    for (int i : {0, 2, 1}) {
        if (std::abs(p.x - h[i]->x) < handleSize && std::abs(p.y - h[i]->y) < handleSize) {
            dragHandle = i;
            return true;
        }
    }
    return false;
}

// True means that the press was accepted, not that a handle was hit; dragging tells the two apart.
bool FlatHandleModel::LButtonDown(Point p, bool checkImage) {
    if (checkImage && !Inside(p, image)) return false;
    if (HitTest(p)) {
        const Point h = *Current()[std::size_t(dragHandle)];
        // Keeps the distance from pointer to handle, so that the handle does not jump to the
        // pointer on the first move.
        dragOffset = {h.x - p.x, h.y - p.y};
        dragging = true;
    }
    return true;
}

void FlatHandleModel::LButtonUp() { dragging = false; }

// A pointer outside the client area is ignored and the drag goes on. Unless ownWindow is set, a
// handle position that leaves the image ends the drag instead.
bool FlatHandleModel::MouseMove(Point p, bool ownWindow) {
    if (!dragging || !InClient(geometry_, p)) return false;
    const Point q{p.x + dragOffset.x, p.y + dragOffset.y};
    if (!ownWindow && !Inside(q, image)) {
        dragging = false;
        return false;
    }
    ReCalcHandle(q);
    return true;
}

// Moving an end mirrors the other through the centre, which stays put: centre (100, 50) and an end
// dragged to (60, 40) put the other at (140, 60). Moving the centre carries both ends along.
void FlatHandleModel::ReCalcHandle(Point q) {
    const auto h = Current();
    if (!h[0]) return;
    Point &a = *h[0], &c = *h[1], &b = *h[2];
    switch (dragHandle) {
        case kFirstEnd:
            a = q;
            b = {2 * c.x - q.x, 2 * c.y - q.y};
            break;
        case kCentre: {
            // Taken before the loop, because c is itself one of the points moved.
            const int dx = q.x - c.x, dy = q.y - c.y;
            for (Point* p : {&a, &b, &c}) p->x += dx, p->y += dy;
            break;
        }
        default:
            b = q;
            a = {2 * c.x - q.x, 2 * c.y - q.y};
            break;
    }
    if (fittingFunc == kLinear) {
        // The centre goes last here, unlike the order of Current.
        SetPtInRect(a, b, c, image);
        StoreOriginal(a, leftLinearImage);
        StoreOriginal(c, centerLinearImage);
        StoreOriginal(b, rightLinearImage);
    } else {
        StoreOriginal(a, leftImage);
        StoreOriginal(c, centerImage);
        StoreOriginal(b, rightImage);
    }
}

// Each step shifts the whole line, keeping its length and slope. Bringing b in can push a out
// again, hence the second pass for a. A line too long for the rectangle ends with a inside and b
// possibly outside.
void FlatHandleModel::SetPtInRect(Point& a, Point& b, Point& c, const Rect& rect) {
    if (!Inside(a, rect)) AdjustXYInRect(a, b, c, rect);
    if (!Inside(b, rect)) AdjustXYInRect(b, a, c, rect);
    if (!Inside(a, rect)) AdjustXYInRect(a, b, c, rect);
}

// Moves all three points by the shift that p needs: in a rectangle from 0 to 100, p.x = 120 moves
// everything by -21, to the last inner column 99. The inner max keeps the clamp bounds in order
// for an empty rectangle.
void FlatHandleModel::AdjustXYInRect(Point& p, Point& q, Point& r, const Rect& rect) {
    const int dx = std::clamp(p.x, rect.left, std::max(rect.left, rect.right - 1)) - p.x;
    p.x += dx, q.x += dx, r.x += dx;
    const int dy = std::clamp(p.y, rect.top, std::max(rect.top, rect.bottom - 1)) - p.y;
    p.y += dy, q.y += dy, r.y += dy;
}

// Returns the tip and the two back corners, each 0.4 * size to the side. From (0, 0) to (100, 0)
// with size 10 the corners are (90, 4) and (90, -4).
std::array<Point, 3> FlatHandleModel::ArrowHead(Point from, Point to, int size) {
    double ux = 0.0, uy = 0.0;
    if (to.x != from.x) {
        const double dx = to.x - from.x, m = (to.y - from.y) / dx;
        ux = (dx > 0 ? 1.0 : -1.0) / std::sqrt(m * m + 1.0);
        uy = ux * m;
    } else {
        // A vertical line has no slope to divide by. Equal points also land here and give an arrow
        // pointing up.
        uy = to.y - from.y >= 1 ? 1.0 : -1.0;
    }
    const double vx = size * ux, vy = size * uy;
    const Point base{to.x - int(vx), to.y - int(vy)};
    return {to, Point{base.x + int(-0.4 * vy), base.y + int(0.4 * vx)},
            Point{base.x + int(0.4 * vy), base.y + int(-0.4 * vx)}};
}

bool FlatHandleModel::GetThumbnailPt(Point& c) const {
    const auto h = Current();
    return h[1] && geometry_.ClientToImage(*h[1], c);
}

bool FlatHandleModel::GetThumbnailPt(Point& a, Point& b) const {
    const auto h = Current();
    if (!h[0]) return false;
    // Both conversions run before the test, so a failure of the first does not skip the second.
    const bool first = geometry_.ClientToImage(*h[0], a);
    const bool second = geometry_.ClientToImage(*h[2], b);
    return first && second;
}

// Reads the stored original point rather than converting the client one, so no rounding from the
// thumbnail scale comes in. Any fittingFunc other than kParabola selects the linear set.
bool FlatHandleModel::GetOriginalImagePt(Point& c) const {
    c = fittingFunc == kParabola ? centerImage : centerLinearImage;
    return true;
}

bool FlatHandleModel::GetOriginalImagePt(Point& a, Point& b) const {
    a = fittingFunc == kParabola ? leftImage : leftLinearImage;
    b = fittingFunc == kParabola ? rightImage : rightLinearImage;
    return true;
}

// A negative kind means the current fittingFunc. The local image is the stored original point and
// hides the rectangle member of that name.
bool FlatHandleModel::SetOriginalImagePt(Point c, int kind) {
    if (kind < 0) kind = fittingFunc;
    Point& image = kind == kParabola ? centerImage : centerLinearImage;
    Point& client = kind == kParabola ? center : centerLinear;
    image = c;
    (void)geometry_.OriginalToClient(c, client);
    return true;
}

bool FlatHandleModel::SetOriginalImagePt(Point a, Point b, int kind) {
    if (kind < 0) kind = fittingFunc;
    const bool parabola = kind == kParabola;
    (parabola ? leftImage : leftLinearImage) = a;
    (parabola ? rightImage : rightLinearImage) = b;
    (void)geometry_.OriginalToClient(a, parabola ? left : leftLinear);
    (void)geometry_.OriginalToClient(b, parabola ? right : rightLinear);
    return true;
}

// This order, centre first, is shared by the four functions that handle all six points and differs
// from that of Current.
std::array<Point, 6> FlatHandleModel::GetAllHandlePoint() const {
    return {center, left, right, centerLinear, leftLinear, rightLinear};
}

// Sets the client positions alone; the stored original points stay as they were.
void FlatHandleModel::SetAllHandlePoint(const std::array<Point, 6>& p) {
    center = p[0], left = p[1], right = p[2], centerLinear = p[3], leftLinear = p[4], rightLinear = p[5];
}

void FlatHandleModel::GetAllHandleImagePoint(std::array<Point, 6>& out) const {
    const auto all = GetAllHandlePoint();
    for (std::size_t i = 0; i < all.size(); ++i) (void)geometry_.ClientToImage(all[i], out[i]);
}

void FlatHandleModel::SetAllHandleImagePoint(const std::array<Point, 6>& p) {
    Point* client[] = {&center, &left, &right, &centerLinear, &leftLinear, &rightLinear};
    for (std::size_t i = 0; i < p.size(); ++i) (void)geometry_.OriginalToClient(p[i], *client[i]);
}

// --- FlatPointModel ---

void FlatPointModel::RecomputeImageRect() {
    image = CentredIn(area, geometry_.ReducedWidth(), geometry_.ReducedHeight());
}

// Nothing needs rescaling here, as the points are held in original coordinates; only the reference
// rectangle, scale and flags are brought up to date.
void FlatPointModel::Settle() {
    if (!sizeChanged) return;
    prevImage = image;
    prevScale = geometry_.Scale();
    makeAtPaint = sizeChanged = sizeChanging = false;
}

bool FlatPointModel::OverPoint(Point p) const {
    for (std::size_t i = 0; i < Shown(); ++i) {
        Point c;
        if (!geometry_.OriginalToClient(points[i], c)) continue;
        if (p.x >= c.x - handleSize && p.x < c.x + handleSize && p.y >= c.y - handleSize && p.y < c.y + handleSize)
            return true;
    }
    return false;
}

// The first listed point wins where several overlap. The box is half open: a centre of 50 and a
// handleSize of 4 accept 46 to 53. A miss leaves hitPoint unchanged.
bool FlatPointModel::HitTest(Point p) {
    for (std::size_t i = 0; i < Shown(); ++i) {
        Point c;
        if (!geometry_.OriginalToClient(points[i], c)) continue;
        if (p.x >= c.x - handleSize && p.x < c.x + handleSize && p.y >= c.y - handleSize && p.y < c.y + handleSize) {
            hitPoint = int(i);
            return true;
        }
    }
    return false;
}

// A press on a point starts a drag; elsewhere in the image it adds a point, which is not dragged
// by the same press. With the list full nothing is added, yet the press still counts as handled.
bool FlatPointModel::LButtonDown(Point p) {
    if (!Inside(p, image)) return false;
    if (HitTest(p)) {
        Point c;
        (void)geometry_.OriginalToClient(points[std::size_t(hitPoint)], c);
        dragOffset = {c.x - p.x, c.y - p.y};
        dragging = true;
    } else if (points.size() < kMaxPoints) {
        Point o;
        if (!geometry_.ClientToOriginal(p, o)) o = {};
        points.push_back(o);
    }
    return true;
}

// Forgets the hit point too, so DeleteHitPoint needs a fresh HitTest after this.
void FlatPointModel::LButtonUp() {
    hitPoint = -1;
    dragging = false;
    dragOffset = {};
}

bool FlatPointModel::MouseMove(Point p) {
    if (!dragging) return false;
    const Point q{p.x + dragOffset.x, p.y + dragOffset.y};
    if (!Inside(q, image)) {
        dragging = false;
        return false;
    }
    ReCalcHandle(q);
    return true;
}

void FlatPointModel::ReCalcHandle(Point q) {
    // The list may have been cleared or shortened since the hit.
    if (hitPoint < 0 || std::size_t(hitPoint) >= points.size()) return;
    Point o;
    if (geometry_.ClientToOriginal(q, o)) points[std::size_t(hitPoint)] = o;
}

bool FlatPointModel::DeleteHitPoint() {
    if (hitPoint < 0 || std::size_t(hitPoint) >= points.size()) return false;
    points.erase(points.begin() + hitPoint);
    hitPoint = -1;
    return true;
}

bool FlatPointModel::Clear() {
    points.clear();
    hitPoint = -1;
    return true;
}

bool FlatPointModel::GetPoints(std::vector<Point>& out) const {
    out = points;
    return true;
}

bool FlatPointModel::SetPoints(const std::vector<Point>& in) {
    points.assign(in.begin(), in.begin() + std::ptrdiff_t(std::min(in.size(), kMaxPoints)));
    return true;
}

// Reads x and y in turn: {10, 20, 30, 40} becomes (10, 20) and (30, 40). An odd count is refused
// with the list untouched, and pairs beyond kMaxPoints are dropped.
bool FlatPointModel::SetPoints(const std::vector<int>& in) {
    if (in.size() % 2 != 0) return false;
    std::vector<Point> pts;
    const std::size_t n = std::min(in.size() / 2, kMaxPoints);
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) pts.push_back({in[2 * i], in[2 * i + 1]});
    points = std::move(pts);
    return true;
}

// Gives one entry for each stored point even when its conversion fails, so that indices match
// those in points. DrawnPoints leaves such points out and stops at Shown().
std::vector<Point> FlatPointModel::GetHandlePoint() const {
    std::vector<Point> out;
    out.reserve(points.size());
    for (const Point& p : points) {
        Point c;
        (void)geometry_.OriginalToClient(p, c);
        out.push_back(c);
    }
    return out;
}

void FlatPointModel::SetHandlePoint(const std::vector<Point>& client) {
    std::vector<Point> pts;
    const std::size_t n = std::min(client.size(), kMaxPoints);
    pts.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        Point o;
        // A failed conversion stores a default point, which keeps the later ones at their index.
        if (!geometry_.ClientToOriginal(client[i], o)) o = {};
        pts.push_back(o);
    }
    points = std::move(pts);
}

std::vector<Point> FlatPointModel::DrawnPoints() const {
    std::vector<Point> out;
    for (std::size_t i = 0; i < Shown(); ++i) {
        Point c;
        if (geometry_.OriginalToClient(points[i], c)) out.push_back(c);
    }
    return out;
}

}  // namespace lumivex::dlg
