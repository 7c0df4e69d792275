// The trimming rectangle of an aligned stack over the 3 x 3 helpers of the
// projection library (vectors with z = 0).
#include "composite/InnerRectGeometry.h"

#include "qorimg/ImgMapping.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace lumivex::composite {

namespace zy = lumivex::zylacl;

namespace {

bool Unusable(const CRect& r) noexcept {
    if (r.right - r.left <= 0 || r.bottom - r.top <= 0) return true;
    return r.left == 0 && r.top == 0 && r.right == 0 && r.bottom == 0;
}

}  // namespace

int PointInPlacedRect(double x, double y, const CRect& a, const CRect& b, double shift_x, double shift_y, double rotate,
                      double scale) noexcept {
    if (Unusable(a) || Unusable(b) || !(scale > 0.0)) return 0;
    if (!(x >= a.left && x < a.right && y >= a.top && y < a.bottom)) return 0;
    // The inverse of the placement: diag(1/S) RotateZ(R) undoes
    // RotateZ(-R) diag(S), about the placed centre.
    const double hw = (b.right - b.left) * 0.5, hh = (b.bottom - b.top) * 0.5;
    double rot[3][3], unscale[3][3], m[3][3];
    zy::RotateZ(rotate, rot);
    zy::UnitMatrix(unscale);
    unscale[0][0] = unscale[1][1] = 1.0 / scale;
    zy::MulMatrix(unscale, rot, m);
    const double p[3] = {x, y, 0.0};
    const double back[3] = {-(shift_x + hw), -(shift_y + hh), 0.0};
    const double centre[3] = {hw + b.left, hh + b.top, 0.0};
    double d[3], q[3];
    zy::DcAdd(p, back, d);
    zy::RotateDc(d, m, q);
    zy::DcAdd(q, centre, q);
    const double t = kOutlineTolerance;
    return q[0] >= b.left - t && q[0] < b.right + t && q[1] >= b.top - t && q[1] < b.bottom + t ? 1 : 0;
}

int InnerRectOf(const CRect& a, const CRect& b, double shift_x, double shift_y, double rotate, double scale,
                CRect* out) noexcept {
    if (Unusable(a) || Unusable(b) || !(scale > 0.0) || out == nullptr) return 0;
    const double hw = (b.right - b.left) * 0.5, hh = (b.bottom - b.top) * 0.5;
    double rot[3][3], sc[3][3], m[3][3];
    zy::RotateZ(-rotate, rot);
    zy::UnitMatrix(sc);
    sc[0][0] = sc[1][1] = scale;
    zy::MulMatrix(rot, sc, m);
    const double corners[4][3] = {{hw, hh, 0.0}, {hw, -hh, 0.0}, {-hw, hh, 0.0}, {-hw, -hh, 0.0}};
    const double centre[3] = {shift_x + hw, shift_y + hh, 0.0};
    double p[4][3];
    for (int i = 0; i < 4; ++i) {
        double t[3];
        zy::RotateDc(corners[i], m, t);
        zy::DcAdd(t, centre, p[i]);
    }
    // The diagonals run from A's top-left and bottom-left corners, in A's
    // own coordinates (A's origin at 0 for the lines, as the frames are).
    const double aw = a.right - a.left, ah = a.bottom - a.top;
    const double r = ah / aw;
    const double c[3] = {aw * 0.5, ah * 0.5, 0.0};
    constexpr int kEdges[4][2] = {{0, 2}, {0, 1}, {2, 3}, {1, 3}};
    double best = DBL_MAX;
    double bx = 0.0, by = 0.0;
    bool found = false;
    auto consider = [&](double x, double y) {
        if (!PointInPlacedRect(x, y, a, b, shift_x, shift_y, rotate, scale)) return;
        const double q[3] = {x, y, 0.0};
        const double d = zy::DcDist(q, c);
        if (d < best) best = d, bx = x, by = y, found = true;
    };
    for (const auto& e : kEdges) {
        const double* p0 = p[e[0]];
        const double* p1 = p[e[1]];
        if (p0[0] == p1[0]) {
            // An upright edge has no slope but still bounds the frame: a
            // frame moved only sideways is trimmed by it.
            consider(p0[0], r * p0[0]);
            consider(p0[0], ah - r * p0[0]);
            continue;
        }
        const double mm = (p1[1] - p0[1]) / (p1[0] - p0[0]);
        const double k = p0[1] - mm * p0[0];
        if (r != mm) {
            const double x = k / (r - mm);
            consider(x, mm * x + k);
        }
        if (r + mm != 0.0) {
            const double x = (k - ah) / -(r + mm);
            consider(x, mm * x + k);
        }
    }
    // A frame moved so far that A's centre lies outside it shares no
    // rectangle centred in A with the reference; the nearest crossings
    // would then bound a rectangle on the uncovered side.
    if (!PointInPlacedRect(c[0], c[1], a, b, shift_x, shift_y, rotate, scale)) {
        *out = CRect{};
        return 1;
    }
    if (!found) return 0;
    const double dx = std::fabs(c[0] - bx), dy = std::fabs(c[1] - by);
    CRect inner;
    inner.left = int(std::trunc(c[0] - dx)) + 1;
    inner.right = int(std::trunc(c[0] + dx)) - 1;
    inner.top = int(std::trunc(c[1] - dy)) + 1;
    inner.bottom = int(std::trunc(c[1] + dy)) - 1;
    if (inner.right - inner.left <= 0 || inner.bottom - inner.top <= 0) return 0;
    out->left = std::max(a.left, inner.left);
    out->top = std::max(a.top, inner.top);
    out->right = std::min(a.right, inner.right);
    out->bottom = std::min(a.bottom, inner.bottom);
    if (out->right <= out->left || out->bottom <= out->top) *out = CRect{};
    return 1;
}

}  // namespace lumivex::composite
