/*
 * Builds the marks drawn over an image view as a flat list of coloured lines, ellipses and
 * polygons in client coordinates, and gives the client areas some of those marks occupy.
 * BuildViewMarks reads each mark's validity or display flag from the image and maps its position
 * through the view's current geometry, so the list holds until the next scroll, zoom or resize.
 * The area functions repeat the same mappings for one mark at a time.
 */
#include "lumivex/ViewMarks.h"

#include "lumivex/ViewInfo.h"
#include "qorimg/ZylImage.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumivex {

namespace {

MarkPrimitive Line(Colour c, Point a, Point b) { return {MarkPrimitive::Kind::Line, c, {a, b}, {}, false}; }
MarkPrimitive Ellipse(Colour c, Rect box) { return {MarkPrimitive::Kind::Ellipse, c, {}, box, false}; }

// out is filled whether or not the pixel is on view; the result tells which.
bool PixelMiddle(const CViewInfo& view, Point pixel, Point& out) {
    Rect r;
    const bool on = view.ImageToClient(pixel, r);
    out = {(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    return on;
}

// 17 pixels a side with c in the middle, as right and bottom are exclusive.
Rect Square8(Point c) { return {c.x - 8, c.y - 8, c.x + 9, c.y + 9}; }

bool RefPoint(const CZylImage& image, const CViewInfo& view, int index, Point& at) {
    const CfPoint p = image.GetStdPt(index);
    return view.ImageToClientPoint(Point{p.x, p.y}, p.fx, p.fy, at);
}

}  // namespace

// Turns an upright triangle, its tip at the top middle of box, by angle degrees about the box
// centre. With y growing downward a positive angle turns clockwise, so 90 points right. The first
// point is repeated at the end to close the outline.
std::vector<Point> ArrowHead(double angle, const Rect& box) {
    const double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    const double a = angle * std::numbers::pi / 180.0;
    const double c = std::cos(a), s = std::sin(a);
    const double px[3] = {cx, double(box.left), double(box.right)};
    const double py[3] = {double(box.top), double(box.bottom), double(box.bottom)};
    std::vector<Point> out;
    for (int i = 0; i < 3; ++i)
        out.push_back({int(std::floor(c * (px[i] - cx) - s * (py[i] - cy) + cx + 0.5)),
                       int(std::floor(s * (px[i] - cx) + c * (py[i] - cy) + cy + 0.5))});
    out.push_back(out.front());
    return out;
}

std::vector<MarkPrimitive> BuildViewMarks(const CZylImage& image, const CViewInfo& view, const MarkColours& colours) {
    std::vector<MarkPrimitive> out;
    const CfPoint ctr = image.GetStdCtr();
    for (int i = 0; i < 2; ++i) {
        Point at;
        if (!image.IsValidStdPt(i) || !RefPoint(image, view, i, at)) continue;
        const CfPoint p = image.GetStdPt(i);
        const Colour c = colours.position;
        const int x = at.x, y = at.y;
        // Whole-pixel coordinates decide the shape: a reference point on the centre pixel gets a
        // circle with four diagonal strokes, another one an open cross.
        if (p.x == ctr.x && p.y == ctr.y) {
            out.push_back(Ellipse(c, Square8(at)));
            out.push_back(Line(c, {x - 2, y - 2}, {x - 6, y - 6}));
            out.push_back(Line(c, {x + 2, y - 2}, {x + 6, y - 6}));
            out.push_back(Line(c, {x + 2, y + 2}, {x + 6, y + 6}));
            out.push_back(Line(c, {x - 2, y + 2}, {x - 6, y + 6}));
        } else {
            out.push_back(Line(c, {x, y - 3}, {x, y - 8}));
            out.push_back(Line(c, {x, y + 3}, {x, y + 8}));
            out.push_back(Line(c, {x - 3, y}, {x - 8, y}));
            out.push_back(Line(c, {x + 3, y}, {x + 8, y}));
        }
    }
    for (int i = 0; i < 2; ++i) {
        if (!image.IsValidBkgRect(i)) continue;
        const Rect r = view.ImageRectToClient(image.GetBkgRect(i));
        // Right and bottom are exclusive, hence the - 1 to reach the last pixel inside.
        const Point corners[5] = {{r.left, r.top},
                                  {r.right - 1, r.top},
                                  {r.right - 1, r.bottom - 1},
                                  {r.left, r.bottom - 1},
                                  {r.left, r.top}};
        for (int k = 0; k < 4; ++k) out.push_back(Line(colours.bkg, corners[k], corners[k + 1]));
    }
    if (image.IsValidStarPt()) {
        Point at;
        if (PixelMiddle(view, image.GetStarPt(), at)) out.push_back(Ellipse(colours.position, Square8(at)));
    }
    if (image.IsValidSkyPt()) {
        CPoint c;
        int r = 0;
        image.GetSkyPt(c, r);
        Point mc, me;
        // The radius is scaled by mapping the centre and the pixel r to its right; at zoom 2 an r
        // of 10 gives d = 20. With either off view the circle is left out.
        if (PixelMiddle(view, c, mc) && PixelMiddle(view, Point{c.x + r, c.y}, me)) {
            const int d = me.x - mc.x;
            out.push_back(Ellipse(colours.sky, {mc.x - d, mc.y - d, mc.x + d, mc.y + d}));
        }
    }
    if (image.IsShowCrossGauge()) {
        const CfPoint g = image.GetCrossGaugePt();
        Point at;
        if (view.ImageToClientPoint(Point{g.x, g.y}, g.fx, g.fy, at)) {
            const Rect& cl = view.m_rcClient;
            out.push_back(Line(colours.position, {cl.left, at.y}, {cl.right, at.y}));
            out.push_back(Line(colours.position, {at.x, cl.top}, {at.x, cl.bottom}));
            if (image.IsShowCrossGaugeCircle()) {
                const double r = image.GetCrossGaugeCircleR();
                const Rect ir{int(g.x - r), int(g.y - r), int(g.x + r), int(g.y + r)};
                out.push_back(Ellipse(colours.position, view.ImageRectToClient(ir)));
            }
        }
    }
    if (image.IsShowColorScrollGauge()) {
        bool all = true;
        const int hw = image.GetWidth() / 2, hh = image.GetHeight() / 2;
        // The gauge points are offsets from the image middle. Here they serve as a visibility
        // test; the arrow below is placed from the destination rectangle and the angle.
        for (int k = 0; k < 3 && all; ++k) {
            const CfPoint p = image.GetColorScrollGaugePt(k);
            Point at;
            all = view.ImageToClientPoint(Point{p.x + hw, p.y + hh}, p.fx, p.fy, at);
        }
        if (all) {
            const Rect& d = view.m_rcDest;
            const int w = d.Width(), h = d.Height();
            const Point m{d.left + w / 2, d.top + h / 2};
            // For a 1000 x 600 destination the shaft is 0.8 * 300 = 240 long and the head 20 x 30,
            // as o is clamped to 5 to 20.
            const int n = int(0.8 * (std::min(w, h) / 2));
            const double a = image.GetColorScrollGaugePA();
            // Angle 0 points up on screen, while cosine and sine start at the right, hence the
            // quarter turn back.
            double b = a - 90.0;
            if (b < 0) b += 360.0;
            const double rad = b * std::numbers::pi / 180.0;
            const Point e{m.x + int(std::cos(rad) * n), m.y + int(std::sin(rad) * n)};
            out.push_back(Line(kColorScrollGaugeColour, m, e));
            const int o = std::clamp(int(0.03 * w), 5, 20);
            const int hh2 = int(1.5 * o);
            const Rect box{e.x - o / 2, e.y - hh2 / 2, e.x - o / 2 + o, e.y - hh2 / 2 + hh2};
            out.push_back({MarkPrimitive::Kind::Polygon, kColorScrollGaugeColour, ArrowHead(a, box), {}, true});
        }
    }
    return out;
}

bool ReferencePointArea(const CZylImage& image, const CViewInfo& view, int index, Rect& area) {
    if (index < 0 || index > 1 || !image.IsValidStdPt(index)) return false;
    Point at;
    // A valid point that is off view still returns true, with its area around the client origin.
    if (!RefPoint(image, view, index, at)) at = {0, 0};
    area = Square8(at);
    return true;
}

bool BkgRectArea(const CZylImage& image, const CViewInfo& view, int index, Rect& area) {
    if (index < 0 || index > 1 || !image.IsValidBkgRect(index)) return false;
    area = view.ImageRectToClient(image.GetBkgRect(index));
    return true;
}

bool StarPointArea(const CZylImage& image, const CViewInfo& view, Rect& area) {
    if (!image.IsValidStarPt()) return false;
    Point at;
    if (!PixelMiddle(view, image.GetStarPt(), at)) at = {0, 0};
    area = Square8(at);
    return true;
}

bool SkyCircleArea(const CZylImage& image, const CViewInfo& view, Rect& area) {
    if (!image.IsValidSkyPt()) return false;
    CPoint c;
    int r = 0;
    image.GetSkyPt(c, r);
    Point mc, me;
    if (!PixelMiddle(view, c, mc)) mc = {0, 0};
    if (!PixelMiddle(view, Point{c.x + r, c.y}, me)) me = {0, 0};
    const int d = me.x - mc.x;
    area = {mc.x - d, mc.y - d, mc.x + d, mc.y + d};
    return true;
}

}  // namespace lumivex
