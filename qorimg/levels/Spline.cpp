// Natural cubic spline curves with per-segment kinds.
#include "qorimg/Spline.h"

#include <algorithm>

// Keeps curve points in strictly rising x and evaluates the curve between them. Inserting or
// removing points raises bChanged, and the member GetValue solves the spline again only when a
// lookup falls strictly between points of a curve with three or more. The GetValue that takes a
// point list never solves, so CalcSpline must have run on that list before its cubic segments are
// read.
void CSpline::Init() {
    points_.clear();
    points_.shrink_to_fit();
    bChanged = 0;
}

std::int64_t CSpline::SetPoint(double x, double y, std::uint64_t kind) {
    tagSplinePoint p;
    p.x = x, p.y = y, p.kind = kind;
    return SetPoint(p);
}

std::int64_t CSpline::SetPoint(tagSplinePoint point) {
    point.ddy = point.dy = point.c2 = point.c3 = 0.0;
    // The search stops at the first x not below the new one, so only that point can be a
    // duplicate. With x 0, 10 and 20, adding 10 returns -1 and adding 15 returns index 2.
    const auto at = std::lower_bound(points_.begin(), points_.end(), point.x,
                                     [](const tagSplinePoint& p, double x) { return p.x < x; });
    if (at != points_.end() && at->x == point.x) return -1;
    const auto index = std::int64_t(at - points_.begin());
    points_.insert(at, point);
    bChanged = 1;
    return index;
}

int CSpline::GetPoint(std::int64_t index, tagSplinePoint* point) const {
    if (!point || index < 0 || index >= GetPointCount()) return 0;
    *point = points_[std::size_t(index)];
    return 1;
}

int CSpline::RemoveAtPoint(std::int64_t index, std::int64_t count) {
    // Comparing count with what remains after index avoids the overflow that index + count could
    // cause.
    if (index < 0 || index >= GetPointCount() || count < 0 || count > GetPointCount() - index) return 0;
    points_.erase(points_.begin() + index, points_.begin() + index + count);
    bChanged = 1;
    return 1;
}

int CSpline::CalcSpline(SplinePoints* points) {
    if (!points || points->size() < 3) return 0;
    SplinePoints& p = *points;
    const std::size_t n = p.size();
    // The negated test also refuses NaN positions; equal neighbours would divide by zero below.
    for (std::size_t i = 0; i + 1 < n; ++i)
        if (!(p[i + 1].x > p[i].x)) return 0;
    std::vector<double> mu(n, 0.0), la(n, 0.0), d(n, 0.0), diag(n, 0.0);
    for (auto& q : p) q.ddy = q.dy = q.c2 = q.c3 = 0.0;
    for (std::size_t k = 1; k + 1 < n; ++k) {
        const double h0 = p[k].x - p[k - 1].x, h1 = p[k + 1].x - p[k].x;
        mu[k] = h0 / (h0 + h1);
        la[k] = 1.0 - mu[k];
        d[k] = ((p[k + 1].y - p[k].y) / h1 - (p[k].y - p[k - 1].y) / h0) / (h0 + h1) * 6.0;
        diag[k] = 2.0;
    }
    // Forward elimination of the tridiagonal system; the end points keep a second derivative of 0.
    for (std::size_t k = 2; k + 1 < n; ++k) {
        la[k - 1] /= diag[k - 1];
        d[k - 1] /= diag[k - 1];
        diag[k] -= mu[k] * la[k - 1];
        d[k] -= mu[k] * d[k - 1];
    }
    p[n - 2].ddy = d[n - 2] / diag[n - 2];
    // With three points k starts at 0 and the loop is skipped.
    for (std::size_t k = n - 3; k >= 1; --k) p[k].ddy = d[k] - la[k] * p[k + 1].ddy;
    const double h0 = p[1].x - p[0].x;
    p[0].dy = (p[1].y - p[0].y) / h0 - h0 * p[1].ddy / 6.0;
    for (std::size_t k = 0; k + 1 < n; ++k) {
        const double h = p[k + 1].x - p[k].x;
        p[k + 1].dy = (p[k].ddy + p[k + 1].ddy) * h * 0.5 + p[k].dy;
        // A segment's coefficients are stored at its right point, its starting slope at the left
        // one. For (0,0), (1,1), (2,0) the middle ddy is -3, the first slope 1.5 and c3 -0.5,
        // giving 0.6875 at x 0.5.
        p[k + 1].c3 = (p[k + 1].ddy - p[k].ddy) / (h * 6.0);
        p[k + 1].c2 = p[k].ddy * 0.5;
    }
    return 1;
}

namespace {

// Steps 2 to 5 of a lookup on at least two points; recompute runs between
// the two-point case and the segment search.
template <class Recompute>
double Lookup(double x, const SplinePoints& p, int* status, Recompute recompute) {
    const auto set = [status](int s) {
        if (status) *status = s;
    };
    const std::size_t n = p.size();
    if (x < p[0].x) return set(-2), 0.0;
    if (x > p[n - 1].x) return set(-1), 0.0;
    for (const auto& q : p)
        if (q.x == x) return set(1), q.y;
    if (n == 2) return set(1), p[0].y + (x - p[0].x) / (p[1].x - p[0].x) * (p[1].y - p[0].y);
    if (!recompute()) return set(0), 0.0;
    std::size_t k = 1;
    while (k < n && !(p[k - 1].x < x && x < p[k].x)) ++k;
    if (k >= n) return set(0), 0.0;  // NaN positions fall here
    const tagSplinePoint &a = p[k - 1], &b = p[k];
    // The left point's kind shapes the segment.
    switch (a.kind) {
        case 0: return set(1), a.y + (x - a.x) / (b.x - a.x) * (b.y - a.y);
        case 1: {
            const double t = x - a.x;
            return set(1), ((t * b.c3 + b.c2) * t + a.dy) * t + a.y;
        }
        case 2: return set(1), a.y;
        case 3: return set(1), b.y;
        default: return set(0), 0.0;
    }
}

}  // namespace

double CSpline::GetValue(double x, const SplinePoints* points, int* status) {
    if (!points || points->size() < 2) {
        if (status) *status = 0;
        return 0.0;
    }
    return Lookup(x, *points, status, [] { return true; });
}

double CSpline::GetValue(double x, int* status) {
    if (points_.size() < 2) {
        if (status) *status = 0;
        return 0.0;
    }
    return Lookup(x, points_, status, [this] {
        if (!bChanged) return true;
        if (!CalcSpline(&points_)) return false;
        // Cleared only after a successful solve, so a failure is retried at the next lookup.
        bChanged = 0;
        return true;
    });
}
