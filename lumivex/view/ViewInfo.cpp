/*
 * Turns a zoom code, an image size and a client size into the geometry of a scrolled image view:
 * which image pixels show, where they land on screen, and how far each axis can scroll. Sizes,
 * zoom steps and scroll calls change the stored state and then let Recalc rebuild the source and
 * destination rectangles. The coordinate conversions, margins and blit rectangles read those
 * results, so both sizes must be set first. Rectangles are half-open, with right and bottom one
 * past the last pixel.
 */
#include "lumivex/ViewInfo.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace lumivex {

namespace {

// NaN gives 0 and values beyond int saturate, because casting either to int is undefined
// behaviour.
int Trunc(double v) noexcept {
    if (!(v == v)) return 0;
    if (v >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
    if (v <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

int Floor(double v) noexcept { return Trunc(std::floor(v)); }

// One axis of Recalc: w image extent, disp its trunc'd display extent, avail
// the client space, req the requested centre (-1 keeps).
void RecalcAxis(bool bar, int w, int disp, int avail, int z, double s, int req, int& centre, int& srcL, int& srcR,
                int& dstL, int& dstR, int& scrollMax) {
    // Without a bar the whole axis is shown and centred in the free space. The stored centre goes
    // back to the middle, so a scroll position does not survive a zoom at which the image fits.
    if (!bar) {
        srcL = 0;
        srcR = w;
        centre = (w + 1) / 2;
        dstL = (avail - disp) / 2;
        dstR = dstL + disp;
        scrollMax = 0;
        return;
    }
    // A negative stored centre asks for the middle and takes precedence over req.
    if (centre < 0)
        centre = (w + 1) / 2;
    else if (req >= 0)
        centre = req;
    centre = std::clamp(centre, 0, w - 1);
    dstL = 0;
    // An enlarged view rounds up to whole image pixels. With z 3 and avail 100, dstR is 102 and
    // srcW 34, while scrollMax counts the 33 pixels that fit in full.
    dstR = (z > 1) ? (avail + z - 1) / z * z : avail;
    const int srcW = Trunc(dstR / s);
    int left = centre - (srcW + 1) / 2;
    scrollMax = w - Trunc(avail / s);
    if (left > scrollMax)
        left = scrollMax;
    else
        left = std::max(left, 0);
    srcL = left;
    srcR = left + srcW;
    // The last enlarged pixel is cut at the client edge only when the image
    // ends there; elsewhere the destination may overhang by less than one.
    if (z > 1 && srcR >= w && avail % z != 0) {
        // With z 3, avail 100, w 200 and left 167, 167 + 34 passes the image end, so dstR drops to
        // 99 and srcR becomes 200.
        dstR = avail - avail % z;
        srcR = left + Trunc(dstR / s);
    }
}

}  // namespace

// Computes a * b / c through a 64-bit product. A zero divisor or a quotient outside int gives -1,
// which a caller cannot tell from a true -1. MulDiv(5, 1, 2) is (10 + 2) / 4 = 3, and MulDiv(-5,
// 1, 2) is -3.
int MulDiv(int a, int b, int c) noexcept {
    if (c == 0) return -1;
    const std::int64_t p = std::int64_t(a) * b;
    const bool negative = (p < 0) != (c < 0);
    const std::int64_t ap = p < 0 ? -p : p;
    const std::int64_t ac = c < 0 ? -std::int64_t(c) : c;
    // Rounded on the magnitudes, so an exact half goes away from zero.
    std::int64_t q = (2 * ap + ac) / (2 * ac);
    if (negative) q = -q;
    if (q > std::numeric_limits<int>::max() || q < std::numeric_limits<int>::min()) return -1;
    return static_cast<int>(q);
}

// Codes from 1 up are the enlargement factor itself, 0 is 2/3, and -1 to -8 index the divisors, so
// -1 is 1/2 and -3 is 1/4. Lower codes share 1/25.
double GetZoomScale(int code) noexcept {
    static constexpr int kDivisors[] = {2, 3, 4, 6, 8, 12, 16, 20};
    if (code > 0) return code;
    if (code == 0) return 2.0 / 3.0;
    if (code >= -8) return 1.0 / kDivisors[-code - 1];
    return 1.0 / 25.0;
}

// Picks the largest code whose scale does not exceed x: 2.7 gives 2 and 0.3 gives -3. Below 1/20
// it settles on -9. The divisor table has to match the one in GetZoomScale.
int ZoomFromScale(double x) noexcept {
    if (x >= 1.0) return std::min(Trunc(x), std::numeric_limits<int>::max());
    if (x >= 2.0 / 3.0) return 0;
    static constexpr int kDivisors[] = {2, 3, 4, 6, 8, 12, 16, 20};
    for (int i = 0; i < 8; ++i)
        if (x >= 1.0 / kDivisors[i]) return -(i + 1);
    return -9;
}

bool Intersects(const Rect& a, const Rect& b) noexcept {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

Rect Intersect(const Rect& a, const Rect& b) noexcept {
    if (!Intersects(a, b)) return {};
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

CViewInfo::~CViewInfo() = default;

void CViewInfo::SetClientSize(int width, int height) {
    m_rcClient.right = width;
    m_rcClient.bottom = height;
    Recalc(-1, -1);
}

void CViewInfo::SetImageSize(int width, int height) {
    m_rcImage.right = width;
    m_rcImage.bottom = height;
    // Runs before Recalc because it may change the zoom code that Recalc scales by.
    ApplyTooSmallRule();
    Recalc(-1, -1);
}

void CViewInfo::ApplyTooSmallRule() {
    const int w = m_rcImage.right, h = m_rcImage.bottom;
    if (w <= 0 || h <= 0) return;
    const double s = Scale();
    // Stops reduction once a side would shrink to one screen pixel or less. An image 20 high would
    // be 0.8 high at code -9, so 1/20 maps it back to -8. Width is tested at codes up to 0, height
    // at each code.
    if ((m_nZoom <= 0 && w * s <= 1) || h * s <= 1) m_nZoom = ZoomFromScale(1.0 / std::min(w, h));
}

void CViewInfo::Recalc(int cx, int cy) {
    const int w = m_rcImage.Width(), h = m_rcImage.Height();
    if (w <= 0 || h <= 0) return;
    const double s = Scale();
    const int z = m_nZoom;
    const int dispW = Trunc(w * s), dispH = Trunc(h * s);
    const int cw = m_rcClient.right, ch = m_rcClient.bottom;
    const int sbw = metrics_.scrollBarWidth, sbh = metrics_.scrollBarHeight;
    int hs = 0, vs = 0;
    // A bar on one axis takes room from the other, so the second test uses the smaller extent.
    // With a 400 x 300 client and 16-pixel bars, a 395 x 310 display needs a vertical bar, and 395
    // > 384 then brings the horizontal one.
    if (dispW > cw) {
        hs = 1;
        vs = dispH > ch - sbh;
    } else if (dispH > ch) {
        vs = 1;
        hs = dispW > cw - sbw;
    }
    m_bHScroll = hs;
    m_bVScroll = vs;
    const int availW = std::max(cw - (vs ? sbw : 0), 0);
    const int availH = std::max(ch - (hs ? sbh : 0), 0);
    RecalcAxis(hs != 0, w, dispW, availW, z, s, cx, m_ptCenter.x, m_rcSource.left, m_rcSource.right, m_rcDest.left,
               m_rcDest.right, m_nHScrollMax);
    RecalcAxis(vs != 0, h, dispH, availH, z, s, cy, m_ptCenter.y, m_rcSource.top, m_rcSource.bottom, m_rcDest.top,
               m_rcDest.bottom, m_nVScrollMax);
}

bool CViewInfo::FinishZoom(int oldCode, int x, int y) {
    if (m_nZoom == oldCode) return false;
    m_bFitFrame = 1;
    Recalc(x, y);
    return true;
}

bool CViewInfo::SetZoom(int code) {
    const int old = m_nZoom;
    m_nZoom = code;
    ApplyTooSmallRule();
    return FinishZoom(old, -1, -1);
}

bool CViewInfo::ZoomIn(int x, int y) {
    const int old = m_nZoom;
    const int code = std::min(old + 1, 10);
    if (code == old) return false;
    // ZoomAround reads the current scale and rectangles, so it must run before m_nZoom changes. It
    // replaces x and y, given in client pixels, by the image point to centre on.
    ZoomAround(code, x, y);
    m_nZoom = code;
    return FinishZoom(old, x, y);
}

bool CViewInfo::ZoomOut(int x, int y) {
    const int old = m_nZoom;
    const int code = std::max(old - 1, -9);
    if (code == old) return false;
    ZoomAround(code, x, y);
    m_nZoom = code;
    ApplyTooSmallRule();
    return FinishZoom(old, x, y);
}

// Finds the centre that keeps the image point under the anchor in place. Going from code 1 to 2
// with the anchor 100 pixels right of the middle, the centre moves (200 - 100) / 2 = 50 image
// pixels, and the other 50 again span 100 on screen. An anchor off the image leaves -1, which
// keeps the old centre.
void CViewInfo::ZoomAround(int newCode, int& x, int& y) const {
    if (x < 0 || y < 0) {
        // A half-given anchor would move one axis alone; it counts as none.
        x = y = -1;
        return;
    }
    const Point q{x, y};
    x = y = -1;
    Rect a, c;
    const Point mid{(m_rcDest.left + m_rcDest.right) / 2, (m_rcDest.top + m_rcDest.bottom) / 2};
    if (!ClientToImage(q, a) || !ClientToImage(mid, c)) return;
    const int ax = (a.left + a.right) / 2, ay = (a.top + a.bottom) / 2;
    const int cx = (c.left + c.right) / 2, cy = (c.top + c.bottom) / 2;
    const int dx = ax - cx, dy = ay - cy;
    const double s0 = Scale(), s1 = GetZoomScale(newCode);
    x = cx + Trunc((Trunc(dx * s1) - Trunc(dx * s0)) / s1);
    y = cy + Trunc((Trunc(dy * s1) - Trunc(dy * s0)) / s1);
}

void CViewInfo::SetScrollPos(int bar, int position) {
    // position is the first visible image pixel. Adding half the source extent undoes the
    // subtraction in RecalcAxis, which also clamps the result.
    if (bar == 0)
        m_ptCenter.x = position + (m_rcSource.Width() + 1) / 2;
    else if (bar == 1)
        m_ptCenter.y = position + (m_rcSource.Height() + 1) / 2;
    else
        return;
    Recalc(-1, -1);
}

void CViewInfo::Center() {
    m_ptCenter = {(m_rcImage.Width() + 1) / 2, (m_rcImage.Height() + 1) / 2};
    Recalc(-1, -1);
}

bool CViewInfo::IsCentered() const noexcept {
    return m_ptCenter == Point{(m_rcImage.Width() + 1) / 2, (m_rcImage.Height() + 1) / 2};
}

void CViewInfo::SetCenter(Point p) {
    m_ptCenter = p;
    Recalc(-1, -1);
}

void CViewInfo::ScrollToTopLeft() {
    m_ptCenter = {(m_rcSource.Width() + 1) / 2, (m_rcSource.Height() + 1) / 2};
    Recalc(-1, -1);
}

void CViewInfo::ScrollToTopRight() {
    // Half the source extent stands for scroll position 0, and the scroll maximum shifts it to the
    // far end. An axis without a bar discards the value.
    m_ptCenter = {(m_rcSource.Width() + 1) / 2 + m_nHScrollMax, (m_rcSource.Height() + 1) / 2};
    Recalc(-1, -1);
}

void CViewInfo::ScrollToBottomLeft() {
    m_ptCenter = {(m_rcSource.Width() + 1) / 2, (m_rcSource.Height() + 1) / 2 + m_nVScrollMax};
    Recalc(-1, -1);
}

void CViewInfo::ScrollToBottomRight() {
    m_ptCenter = {(m_rcSource.Width() + 1) / 2 + m_nHScrollMax, (m_rcSource.Height() + 1) / 2 + m_nVScrollMax};
    Recalc(-1, -1);
}

bool CViewInfo::ImageToClient(Point p, Rect& out) const {
    const double s = Scale();
    // out is filled even when the result is false. Trunc rounds toward zero, so at 1/2 the pixel
    // just left of the source shares the column of the first one.
    const int left = Trunc((p.x - m_rcSource.left) * s) + m_rcDest.left;
    const int top = Trunc((p.y - m_rcSource.top) * s) + m_rcDest.top;
    const int k = m_nZoom >= 1 ? m_nZoom : 1;
    out = {left, top, left + k, top + k};
    Rect client = m_rcClient;
    if (m_nZoom <= 0) {
        client.right += 1;
        client.bottom += 1;
    }
    return Intersects(out, client);
}

bool CViewInfo::ClientToImage(Point q, Rect& out) const {
    const double s = Scale();
    const int x = Trunc((q.x - m_rcDest.left) / s) + m_rcSource.left;
    const int y = Trunc((q.y - m_rcDest.top) / s) + m_rcSource.top;
    const int k = m_nZoom >= 1 ? 1 : Trunc(1.0 / s);
    out = {x, y, x + k, y + k};
    return Intersects(out, Rect{0, 0, m_rcImage.Width() + 1, m_rcImage.Height() + 1});
}

bool CViewInfo::ClientToImagePoint(Point q, Point& out) const {
    Rect r;
    const bool on = ClientToImage(q, r);
    out = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return on;
}

bool CViewInfo::ImageToClientPoint(Point pixel, double fx, double fy, Point& out) const {
    Rect r;
    if (!ImageToClient(pixel, r)) return false;
    if (m_nZoom > 1) {
        // The fraction counts from the pixel's middle: at zoom 4 a fraction of 0.25 gives 1 + 2 =
        // 3 screen pixels from its left edge, while 0.75 gives 5 and falls in the next pixel.
        const int k = Trunc(Scale());
        out.x = r.left + Floor((fx - std::floor(fx)) * k + 0.5 * k);
        out.y = r.top + Floor((fy - std::floor(fy)) * k + 0.5 * k);
    } else {
        out = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    return true;
}

Rect CViewInfo::ImageRectToClient(const Rect& r) const {
    const double s = Scale();
    return {Trunc((r.left - m_rcSource.left) * s) + m_rcDest.left, Trunc((r.top - m_rcSource.top) * s) + m_rcDest.top,
            Trunc((r.right - m_rcSource.left) * s) + m_rcDest.left,
            Trunc((r.bottom - m_rcSource.top) * s) + m_rcDest.top};
}

bool CViewInfo::GetLeftMargin(Rect& out) const {
    if (m_bHScroll) return false;
    out = {0, 0, m_rcDest.left, m_rcClient.bottom};
    return true;
}

bool CViewInfo::GetRightMargin(Rect& out) const {
    const int z = m_nZoom;
    const int r = m_rcClient.right - (m_bVScroll ? metrics_.scrollBarWidth : 0);
    if (!m_bHScroll) {
        out = {m_rcDest.right, 0, r, m_rcClient.bottom};
        return true;
    }
    if (z <= 0 || r % z == 0 || m_rcDest.right >= r) return false;
    out = {r - r % z, 0, r, m_rcClient.bottom - metrics_.scrollBarHeight};
    return true;
}

bool CViewInfo::GetTopMargin(Rect& out) const {
    if (m_bVScroll) return false;
    out = {m_rcDest.left, 0, m_rcDest.right, m_rcDest.top};
    return true;
}

bool CViewInfo::GetBottomMargin(Rect& out) const {
    const int z = m_nZoom;
    const int b = m_rcClient.bottom - (m_bHScroll ? metrics_.scrollBarHeight : 0);
    if (!m_bVScroll) {
        out = {m_rcDest.left, m_rcDest.bottom, m_rcDest.right, b};
        return true;
    }
    if (z <= 0 || b % z == 0 || m_rcDest.bottom >= b) return false;
    out = {m_rcDest.left, b - b % z, m_rcClient.right - metrics_.scrollBarWidth, b};
    return true;
}

bool CViewInfo::BlitRects(const Rect* region, int bitmapWidth, int bitmapHeight, Rect& source, Rect& dest) const {
    const Rect& src = m_rcSource;
    const Rect& dst = m_rcDest;
    if (!region || IsRectEmpty(*region) || *region == src) {
        source = src;
        dest = dst;
    } else {
        const Rect r = Intersect(*region, src);
        if (IsRectEmpty(r)) return false;
        const double s = Scale();
        const bool twoThirds = m_nZoom == 0;
        auto axis = [&](int r0, int r1, int sBase, int dBase, int extent, int& s0, int& s1, int& d0, int& d1) {
            // The region goes to whole screen pixels first and back to image pixels after, so both
            // rectangles describe the same area. At 2/3 with zero bases, 4 to 8 becomes screen 2
            // to 5, widened to 2 to 6, which maps back to 3 to 9.
            d0 = Floor((r0 - sBase) * s) + dBase;
            d1 = Floor((r1 - sBase) * s) + dBase;
            // At 2/3 three image pixels make two screen pixels; a partial
            // copy keeps to whole groups so it lands where the full copy did.
            if (twoThirds) {
                if (d0 % 2 != 0) d0 -= 1;
                if ((d1 - d0) % 2 != 0) d1 += 1;
            }
            s0 = Floor((d0 - dBase) / s) + sBase;
            s1 = Floor((d1 - dBase) / s) + sBase;
            if (twoThirds) {
                s1 = (s1 + 2) / 3 * 3;
                s0 = std::max(s0, 0);
                s1 = std::min(s1, extent - 1);
            }
        };
        axis(r.left, r.right, src.left, dst.left, bitmapWidth, source.left, source.right, dest.left, dest.right);
        axis(r.top, r.bottom, src.top, dst.top, bitmapHeight, source.top, source.bottom, dest.top, dest.bottom);
    }
    return source.Width() > 0 && source.Height() > 0 && dest.Width() > 0 && dest.Height() > 0;
}

// Answers one fit request and clears the flag whatever the outcome. Take an area of 1000 x 700, a
// frame at (100, 50) adding 10 x 30, 16-pixel bars and a displayed image of 800 x 900. The width
// fits, the height does not, so the frame becomes 826 wide with room for the bar and 650 high. If
// neither side fits, no resize is asked for.
FitFrameDecision CViewInfo::FitFrame(bool frameShownNormal, const Rect& m, const Rect& f) {
    FitFrameDecision d;
    if (!frameShownNormal) {
        m_bFitFrame = 0;
        return d;
    }
    if (!m_bFitFrame) return d;
    m_bFitFrame = 0;
    const double s = Scale();
    int w = Trunc(s * m_rcImage.Width()) + metrics_.frameExtraWidth;
    int h = Trunc(s * m_rcImage.Height()) + metrics_.frameExtraHeight;
    const bool fitsW = f.left + w <= m.right;
    const bool fitsH = f.top + h <= m.bottom;
    if (!fitsW) w = f.Width();
    if (!fitsH) h = f.Height();
    if (fitsW && fitsH) {
        d = {true, {w, h}, true};
    } else if (fitsW) {
        w += metrics_.scrollBarWidth;
        if (f.left + w < m.right) d = {true, {w, m.bottom - f.top}, false};
    } else if (fitsH) {
        h += metrics_.scrollBarHeight;
        if (f.top + h < m.bottom) d = {true, {m.right - f.left, h}, false};
    }
    return d;
}

}  // namespace lumivex
