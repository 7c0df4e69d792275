/*
 * Keeps the zoom and centre of an image view, shares them with linked views and works out where
 * the image, texts, circles, navigator and gauge go on screen. The centre is stored in image
 * pixels but travels between views as a fraction, so linked images may differ in size. Mouse,
 * wheel and scroll input is turned into a centre, limited by LimitSrcArea and passed to
 * SetImageCenterPos. A change recomposes the view, then spreads through the parent and gears, with
 * a list of reached views stopping loops. Methods that divide by the image size rely on a
 * non-empty image.
 */
#include "qordcm/ImageViewCore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>

CPointF::~CPointF() = default;

namespace lumivex {

namespace {

// Right and bottom are exclusive, so a rectangle of width 0 contains no point.
bool Inside(const CRect& r, CPoint p) noexcept {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

std::string Fixed(double v, int digits) {
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, digits);
    return std::string(buf, res.ptr);
}

}  // namespace

// For a magnification of 1.5, type 1 gives 【150.0%】 and other types give 【x1.50】.
std::string MagLabelText(unsigned type, double mag) {
    if (type == 1) return "【" + Fixed(mag * 100.0, 1) + "%】";
    return "【x" + Fixed(mag, 2) + "】";
}

ImageViewCore::ImageViewCore() = default;
ImageViewCore::~ImageViewCore() = default;

// The inner rectangle leaves one pixel per side for the frame, when that is shown.
CRect ImageViewCore::GetDrawRect(bool inner) const noexcept {
    if (!inner || !frameShown_) return client_;
    return CRect{client_.left + 1, client_.top + 1, client_.right - 1, client_.bottom - 1};
}

// A larger window can raise the fitting zoom above the current one; the view then zooms up to it
// and recentres. When the window shrinks, the zoom stays.
void ImageViewCore::OnSize(const CRect& client) {
    client_ = client;
    GetMagMin();
    if (magMin_ > mag_) {
        SetImageMag(this, magMin_, false, false);
        ImagePosCenter(false);
    }
    Compose();
}

// The smallest zoom is the one that fits the whole image: 1000x500 in a 500x400 area gives
// min(0.8, 0.5) = 0.5. The cap keeps it from passing kViewMagMax for tiny images.
void ImageViewCore::GetMagMin() noexcept {
    if (IsEmptyImage()) {
        magMin_ = 1.0;
        return;
    }
    const CRect r = GetDrawRect(true);
    magMin_ = std::min(std::min(double(r.Height()) / h_, double(r.Width()) / w_), kViewMagMax);
}

void ImageViewCore::SetImageSize(int width, int height) {
    if (width <= 0 || height <= 0) {
        w_ = h_ = 0;
        return;
    }
    // The same size keeps zoom and position, so replacing an image with an equally large one
    // doesn't move the view.
    if (width == w_ && height == h_) return;
    w_ = width, h_ = height;
    // The minimum has to be refreshed before the zoom is set, because SetMagImpl clamps against
    // magMin_.
    GetMagMin();
    SetImageMag(this, magMin_, true, false);
    SetImageCenterPos(this, CPointF(0.5, 0.5), true, false, false);
    EndDrag();
}

void ImageViewCore::EndDrag() {
    if (!dragging_) return;
    ReleaseMouse();
    dragging_ = false;
    dragStart_ = CPoint{};
    dragCentre_ = CPointF();
}

template <class F>
void ImageViewCore::Propagate(ImageViewCore* origin, std::vector<ImageViewCore*>& reached, F&& f) {
    // A view is recorded before f runs, so the recursion inside f already sees it and a ring of
    // linked views ends. The origin and views without a window are skipped.
    auto pass = [&](ImageViewCore* v) {
        if (!v || v == origin || !v->HasWindow()) return;
        if (std::find(reached.begin(), reached.end(), v) != reached.end()) return;
        reached.push_back(v);
        f(v);
    };
    pass(parent_);
    // The index and the size are read anew on each pass, so the loop stays valid if a call through
    // f adds to gears_.
    for (std::size_t i = 0; i < gears_.size(); ++i) pass(gears_[i]);
}

// Repaints this view and its direct neighbours, not views further along the chain. The origin is
// left out as a neighbour.
void ImageViewCore::RepaintLinked(ImageViewCore* origin) {
    RepaintNow();
    if (parent_ && parent_ != origin && parent_->HasWindow()) parent_->RepaintNow();
    for (auto* g : gears_)
        if (g && g != origin && g->HasWindow()) g->RepaintNow();
}

// Entry point for a change: it starts the list of reached views with this view and the origin, so
// neither is visited again. The recursion uses SetMagImpl with the same list.
void ImageViewCore::SetImageMag(ImageViewCore* origin, double mag, bool redraw, bool showNavigator) {
    std::vector<ImageViewCore*> reached{this};
    if (origin) reached.push_back(origin);
    SetMagImpl(origin, mag, redraw, showNavigator, reached);
}

void ImageViewCore::SetMagImpl(ImageViewCore* origin, double mag, bool redraw, bool showNavigator,
                               std::vector<ImageViewCore*>& reached) {
    if (IsEmptyImage()) return;
    if (showNavigator) navigator_ = true;
    // The zoom is converted so that both views show their images equally wide: an origin 1000
    // pixels wide at 0.5 fills 500, and a 500 pixel image here needs 1.0.
    const int ow = origin && !origin->IsEmptyImage() ? origin->w_ : w_;
    const double m = double(ow) / double(w_) * mag;
    if (redraw || m != mag_) {
        mag_ = m;
        if (mag_ < magMin_) mag_ = magMin_;
        if (mag_ > kViewMagMax) mag_ = kViewMagMax;
        Compose();
    }
    // Passes on mag_ after clamping, not the requested value, and without redraw, so linked views
    // compose here and are repainted by RepaintLinked.
    Propagate(origin, reached, [&](ImageViewCore* v) { v->SetMagImpl(origin, mag_, false, false, reached); });
    if (redraw) RepaintLinked(origin);
    // The timer that hides the navigator again, through OnTimer.
    if (showNavigator) StartTimer(kNavigatorTimer, kNavigatorTimeMs);
}

// The position is a fraction of the image, 0 to 1 on each axis: 0.25 on an 800 pixel wide image
// means column 200.
void ImageViewCore::SetImageCenterPos(ImageViewCore* origin, CPointF f, bool redraw, bool endDrag, bool showNavigator) {
    std::vector<ImageViewCore*> reached{this};
    if (origin) reached.push_back(origin);
    SetCentreImpl(origin, f, redraw, endDrag, showNavigator, reached);
}

void ImageViewCore::SetCentreImpl(ImageViewCore* origin, CPointF f, bool redraw, bool endDrag, bool showNavigator,
                                  std::vector<ImageViewCore*>& reached) {
    if (IsEmptyImage()) return;
    // Input handlers pass false here, otherwise the first move would cancel the drag it belongs
    // to.
    if (endDrag) EndDrag();
    if (showNavigator) navigator_ = true;
    const CPointF received = f;
    f.x = std::clamp(f.x, 0.0, 1.0);
    f.y = std::clamp(f.y, 0.0, 1.0);
    const CPointF c(w_ * f.x, h_ * f.y);
    if (redraw || !(c == centre_)) {
        centre_ = c;
        Compose();
    }
    Propagate(origin, reached,
              [&](ImageViewCore* v) { v->SetCentreImpl(origin, received, false, false, false, reached); });
    if (redraw) RepaintLinked(origin);
    if (showNavigator) StartTimer(kNavigatorTimer, kNavigatorTimeMs);
}

void ImageViewCore::ImageMagAll() {
    // The zoom is set without redraw because centring redraws right after, which saves a repaint.
    SetImageMag(this, magMin_, false, true);
    ImagePosCenter(false);
}

void ImageViewCore::ImagePosCenter(bool showNavigator) {
    if (!IsEmptyImage()) SetImageCenterPos(this, CPointF(0.5, 0.5), true, false, showNavigator);
}

// Restricts a centre given in image pixels. Type 1 keeps the centre on the image, type 2 keeps the
// view from running past the image edges, and other types leave it alone.
CPointF ImageViewCore::LimitSrcArea(CPointF p) {
    const CRect r = GetDrawRect(true);
    if (limitType_ == 1) {
        // What is cut off is collected in corrX_ and corrY_, which DragPoint adds back. A drag to
        // -30 stores 30, so moving back by 10 gives -20 + 30 = 10 and the image follows at once
        // instead of lagging behind the pointer.
        if (p.x < 0)
            corrX_ -= p.x, p.x = 0;
        else if (p.x > w_)
            corrX_ -= p.x - w_, p.x = w_;
        if (p.y < 0)
            corrY_ -= p.y, p.y = 0;
        else if (p.y > h_)
            corrY_ -= p.y - h_, p.y = h_;
    } else if (limitType_ == 2) {
        // Half the view in image pixels: 400 wide at zoom 2 gives 100, so on a 1000 pixel image
        // the centre stays within 100 to 900. An image that doesn't exceed the view is centred
        // instead.
        const double hx = ((r.left + r.right) / 2) / mag_;
        if (w_ * mag_ > r.Width()) {
            if (p.x < hx) p.x = hx;
            if (p.x > w_ - hx) p.x = w_ - hx;
        } else {
            p.x = w_ * 0.5;
        }
        const double hy = ((r.top + r.bottom) / 2) / mag_;
        if (h_ * mag_ > r.Height()) {
            if (p.y < hy) p.y = hy;
            if (p.y > h_ - hy) p.y = h_ - hy;
        } else {
            p.y = h_ * 0.5;
        }
    }
    return p;
}

// Inverse of ToControlPos, apart from that one dropping fractions. With zoom 2, view centre 200
// and image centre 100, control x 260 is image x 130.
CPointF ImageViewCore::ToSrcImagePos(CPoint p) const noexcept {
    const CRect r = GetDrawRect(true);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    return CPointF((p.x - cx) / mag_ + centre_.x, (p.y - cy) / mag_ + centre_.y);
}

CPoint ImageViewCore::ToControlPos(CPointF q) const noexcept {
    const CRect r = GetDrawRect(true);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    return CPoint{cx + int((q.x - centre_.x) * mag_), cy + int((q.y - centre_.y) * mag_)};
}

// Links a view and brings it to this zoom and centre. The pointer is not owned, so the view has to
// outlive the link. With follow, changes made in the linked view come back here as well.
void ImageViewCore::AddGear(ImageViewCore* view, bool follow) {
    if (!view) return;
    gears_.push_back(view);
    // Cleared during the first synchronisation, so the calls below can't reach a former parent of
    // the view.
    view->parent_ = nullptr;
    view->SetImageMag(this, mag_, false, false);
    if (!IsEmptyImage()) view->SetImageCenterPos(this, CPointF(centre_.x / w_, centre_.y / h_), true, true, false);
    view->parent_ = follow ? this : nullptr;
}

void ImageViewCore::RemoveAllGear() {
    for (auto* g : gears_)
        if (g) g->parent_ = nullptr;
    gears_.clear();
}

void ImageViewCore::SendNotify(int code) {
    if (notify_ != kNoNotify) Notify(notify_, code);
}

// Measured from where the drag began, not from the last move, so rounding doesn't add up. Moving
// 40 pixels right at zoom 2 shifts the centre 20 image pixels left.
CPointF ImageViewCore::DragPoint(CPoint p) const noexcept {
    return CPointF(dragCentre_.x - (p.x - dragStart_.x) / mag_ + corrX_,
                   dragCentre_.y - (p.y - dragStart_.y) / mag_ + corrY_);
}

void ImageViewCore::OnLButtonDown(CPoint p) {
    if (IsEmptyImage() || !mouse_) return;
    CaptureMouse();
    dragging_ = true;
    dragStart_ = p;
    dragCentre_ = centre_;
    corrX_ = corrY_ = 0.0;
    SendNotify(1);
}

// Returns true just when the mouse is enabled and no drag is running.
bool ImageViewCore::OnMouseMove(CPoint p) {
    if (!mouse_) return false;
    if (!dragging_) return true;
    const CPointF q = LimitSrcArea(DragPoint(p));
    SetImageCenterPos(this, CPointF(q.x / w_, q.y / h_), true, false, false);
    SendNotify(2);
    return false;
}

void ImageViewCore::OnLButtonUp(CPoint p) {
    if (!dragging_ || !mouse_) return;
    const CPointF q = LimitSrcArea(DragPoint(p));
    // No redraw here: the navigator is removed first, then ComposeAndShow draws the final state
    // once.
    SetImageCenterPos(this, CPointF(q.x / w_, q.y / h_), false, false, false);
    dragging_ = false;
    dragStart_ = CPoint{};
    dragCentre_ = CPointF();
    corrX_ = corrY_ = 0.0;
    ReleaseMouse();
    if (navigator_) {
        navigator_ = false;
        StopTimer(kNavigatorTimer);
    }
    ComposeAndShow();
    SendNotify(3);
}

// Zooms about the pointer, so the image point under it stays put unless a limit interferes.
void ImageViewCore::OnMouseWheel(int delta, CPoint p) {
    if (IsEmptyImage() || !mouse_) return;
    const CRect r = GetDrawRect(true);
    if (!Inside(r, p)) return;
    // Must be read before the zoom changes. With centre 100, zoom 1 and the pointer 60 pixels to
    // its right, the point is 160; one notch to 1.2 gives a new centre of 160 - 60 / 1.2 = 110.
    const CPointF a = ToSrcImagePos(p);
    // One wheel notch is 120; a smaller delta leaves the zoom as it is.
    const int n = std::abs(delta) / 120;
    const double factor = delta > 0 ? 1.2 : 0.8333333333333334;
    double m = mag_;
    for (int i = 0; i < n; ++i) m *= factor;
    SetImageMag(this, m, false, false);
    const int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
    // Uses mag_ as clamped by SetImageMag, not m, so the centre fits the zoom actually in force.
    // Corrections gathered here don't disturb a later drag, as OnLButtonDown resets them.
    const CPointF q = LimitSrcArea(CPointF(a.x - (p.x - cx) / mag_, a.y - (p.y - cy) / mag_));
    const bool s = mag_ > magMin_ && mag_ < kViewMagMax;
    SetImageCenterPos(this, CPointF(q.x / w_, q.y / h_), true, false, s);
    SendNotify(4);
}

void ImageViewCore::OnTimer(unsigned id) {
    if (id != kNavigatorTimer) return;
    StopTimer(id);
    navigator_ = false;
    ComposeAndShow();
}

void ImageViewCore::ScrollBy(int dx, int dy) {
    if (IsEmptyImage()) return;
    // One step is a thirtieth of the image size divided by the zoom: 1000 pixels at zoom 2 give 33
    // / 2 = 16.5.
    const CPointF q = LimitSrcArea(CPointF(centre_.x + dx * ((w_ / 30) / mag_), centre_.y + dy * ((h_ / 30) / mag_)));
    SetImageCenterPos(this, CPointF(q.x / w_, q.y / h_), true, false, true);
}

// There are ten text slots; this and the other setters ignore an index outside 0 to 9.
void ImageViewCore::ShowDrawString(int i, bool show) {
    if (i >= 0 && i < 10) texts_[std::size_t(i)].show = show;
}
void ImageViewCore::SetDrawStringOpenFace(int i, bool open) {
    if (i >= 0 && i < 10) texts_[std::size_t(i)].openFace = open;
}
void ImageViewCore::SetDrawStringPos(int i, CPoint offset, int posType) {
    if (i < 0 || i >= 10) return;
    texts_[std::size_t(i)].offset = offset;
    texts_[std::size_t(i)].posType = posType;
}
void ImageViewCore::SetDrawStringColor(int i, Colour text, Colour outline) {
    if (i < 0 || i >= 10) return;
    texts_[std::size_t(i)].colour = text;
    texts_[std::size_t(i)].outline = outline;
}
void ImageViewCore::SetDrawStringString(int i, const std::string& text) {
    if (i >= 0 && i < 10) texts_[std::size_t(i)].text = text;
}

// The text is rebuilt on each call and the result refers to a member, so a later call changes what
// an earlier reference shows.
const ViewText& ImageViewCore::MagLabel() {
    label_.text = MagLabelText(magType_, mag_);
    return label_;
}

// posType picks the corner: 1 top right, 2 bottom left, 3 bottom right, otherwise top left. The
// offset is added as is, so a margin at the right needs a negative one: right 399, offset -10 and
// width 50 give 339 to 389.
CRect ImageViewCore::TextRect(const ViewText& t, int width, int height) const noexcept {
    const CRect r = GetDrawRect(true);
    int left, top;
    switch (t.posType) {
        case 1: left = r.right + t.offset.x - width, top = r.top + t.offset.y; break;
        case 2: left = r.left + t.offset.x, top = r.bottom + t.offset.y - height; break;
        case 3: left = r.right + t.offset.x - width, top = r.bottom + t.offset.y - height; break;
        default: left = r.left + t.offset.x, top = r.top + t.offset.y; break;
    }
    return CRect{left, top, left + width, top + height};
}

// Zero and negative counts are ignored; use ClearDrawCircle to hide the circles. Shrinking drops
// those at the end.
void ImageViewCore::SetDrawCircleCount(std::ptrdiff_t n) {
    if (n > 0 && std::size_t(n) != circles_.size()) circles_.resize(std::size_t(n));
}

std::ptrdiff_t ImageViewCore::GetDrawCircleCount(bool shownOnly) const noexcept {
    if (!shownOnly) return std::ptrdiff_t(circles_.size());
    return std::count_if(circles_.begin(), circles_.end(), [](const ViewCircle& c) { return c.show; });
}

void ImageViewCore::AddDrawCircle(std::ptrdiff_t index, CPointF centre, double radius, Colour colour, bool show) {
    if (index < 0 || std::size_t(index) >= circles_.size()) return;
    circles_[std::size_t(index)] = ViewCircle{show, centre, radius, colour};
}

// The entries stay, so the full count and the valid indices don't change.
void ImageViewCore::ClearDrawCircle() noexcept {
    for (auto& c : circles_) c.show = false;
}

void ImageViewCore::SetDrawCircleCenter(bool next) {
    if (circles_.empty()) return;
    const auto n = std::ptrdiff_t(circles_.size());
    // Steps with wrap-around at both ends, hidden circles included. The checks also catch an index
    // left too high after the list shrank: 9 in a list of 3 goes to 0.
    currentCircle_ += next ? 1 : -1;
    if (currentCircle_ < 0) currentCircle_ = n - 1;
    if (currentCircle_ >= n) currentCircle_ = 0;
    if (IsEmptyImage()) return;
    const CPointF& c = circles_[std::size_t(currentCircle_)].centre;
    SetImageCenterPos(this, CPointF(c.x / w_, c.y / h_), true, false, true);
}

std::ptrdiff_t ImageViewCore::AddDrawLine(CPointF start, CPointF end, Colour colour, bool show) {
    lines_.push_back(ViewLine{show, start, end, colour});
    return std::ptrdiff_t(lines_.size()) - 1;
}

// Covers the view with whole source pixels plus one spare per axis. For width 400, zoom 3 and
// centre 100, sx is 33, dx is -1 and 135 source pixels are drawn 405 wide, which passes the right
// edge. sx and sy may be negative when the image doesn't fill the view.
ViewBlit ImageViewCore::FullBlit() const noexcept {
    const CRect r = GetDrawRect(true);
    const double hw = r.Width() * 0.5, hh = r.Height() * 0.5;
    ViewBlit b;
    b.sx = int(std::floor(centre_.x - hw / mag_));
    b.sy = int(std::floor(centre_.y - hh / mag_));
    const int sw = int(std::ceil(r.Width() / mag_));
    const int sh = int(std::ceil(r.Height() / mag_));
    b.dw = int(std::ceil((sw + 1) * mag_));
    b.dh = int(std::ceil((sh + 1) * mag_));
    b.dx = r.left + int(std::floor(hw - (centre_.x - b.sx) * mag_));
    b.dy = r.top + int(std::floor(hh - (centre_.y - b.sy) * mag_));
    b.sw = sw + 1;
    b.sh = sh + 1;
    return b;
}

bool ImageViewCore::CircleGeometry(const ViewCircle& c, CPoint& centre, int& radius) const noexcept {
    centre = ToControlPos(c.centre);
    // At least 5 pixels, so a small circle stays visible at low zoom. The result tells whether the
    // centre lies within the view widened by the radius plus 2; both outputs are set either way.
    radius = std::max(int(mag_ * c.radius + 0.5), 5);
    const CRect r = GetDrawRect(true);
    const int m = radius + 2;
    return Inside(CRect{r.left - m, r.top - m, r.right + m, r.bottom + m}, centre);
}

// The thumbnail is 150 wide with the image's proportions, so 1000x500 gives a height of 75. A 400
// pixel view at zoom 2 shows 200 of 1000 columns, a frame 30 wide, which spans 60 to 90 when
// centred.
NavigatorRects ImageViewCore::Navigator() const noexcept {
    const CRect r = GetDrawRect(true);
    NavigatorRects n;
    n.thumb = CRect{0, 0, 150, int(double(h_) / double(w_) * 150)};
    const int tw = int(std::ceil(r.Width() / (mag_ * w_) * 150));
    const int th = int(std::ceil(r.Height() / (mag_ * h_) * n.thumb.bottom));
    CRect& v = n.visible;
    v.left = int(centre_.x / w_ * 150) - tw / 2;
    v.right = v.left + tw;
    v.top = int(centre_.y / h_ * n.thumb.bottom) - th / 2;
    v.bottom = v.top + th;
    if (limitType_ == 2) {
        v.left = std::max(v.left, n.thumb.left);
        v.top = std::max(v.top, n.thumb.top);
        v.right = std::min(v.right, n.thumb.right);
        v.bottom = std::min(v.bottom, n.thumb.bottom);
    }
    // Both rectangles were computed from a corner at zero and move together to the bottom left, 10
    // pixels in from the edges.
    const int ox = r.left + 10, oy = r.bottom - n.thumb.bottom - 10;
    for (CRect* q : {&n.thumb, &n.visible}) q->left += ox, q->right += ox, q->top += oy, q->bottom += oy;
    return n;
}

std::array<CPoint, 11> ImageViewCore::GaugePoints() const noexcept {
    const CRect r = GetDrawRect(true);
    const double hx = r.Width() * 0.5, hy = r.Height() * 0.5;
    const double cx = r.left + hx, cy = r.top + hy;
    // d is half the diagonal, so the horizontal line reaches the view's corners at any roll; s
    // keeps the vertical line and its arrowhead within the shorter side.
    const double d = std::sqrt(hx * hx + hy * hy), s = std::min(hx, hy);
    const double pts[11][2] = {{-20, 0}, {-d, 0}, {20, 0}, {d, 0},       {0, -20},     {0, -s},
                               {0, 20},  {0, s},  {0, -s}, {5, -s + 15}, {-5, -s + 15}};
    const double t = roll_ * 3.14159265358979323846 / 180.0;
    const double c = std::cos(t), sn = std::sin(t);
    std::array<CPoint, 11> out{};
    for (int i = 0; i < 11; ++i) {
        const double x = pts[i][0], y = pts[i][1];
        // With y growing downwards a positive roll turns clockwise: at 90 degrees the point (20,
        // 0) becomes (0, 20), below the centre.
        out[std::size_t(i)] = CPoint{int(x * c - y * sn + cx + 0.5), int(y * c + x * sn + cy + 0.5)};
    }
    return out;
}

}  // namespace lumivex
