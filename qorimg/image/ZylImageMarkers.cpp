// Marker points, background rectangles, gauges and the fit parameters of two
// images' standard points.
#include "qorimg/ZylImage.h"

#include <cmath>

// Keeps an image's standard points, background rectangles and gauge, and derives the shift and
// rotation between two images. Setting standard point 0 also moves the centre, while point 1
// leaves it alone. The fit needs a valid point 0 in both images for the shift, and a valid point 1
// in both as well for the angle.
void CZylImage::InitStdPtCtr() {
    m_StdPt[0].Set(-1, -1);
    m_StdPt[1].Set(-1, -1);
    m_StdCtr.Set(-1, -1);
}

void CZylImage::SetStdPt(int index, CfPoint point) {
    m_StdPt[index] = point;
    if (index == 0) m_StdCtr = point;
}

void CZylImage::CopyStdPtCtr(const CZylImage* other) {
    if (!other) return;
    m_StdPt[0] = other->m_StdPt[0];
    m_StdPt[1] = other->m_StdPt[1];
    m_StdCtr = other->m_StdCtr;
}

void CZylImage::SetBkgRect(int index, CRect rect) {
    if (index < 0 || index > 31) return;
    m_BkgRect[index] = rect;
}

void CZylImage::ClearBkgRect(int index) {
    if (index < 0 || index > 31) return;
    m_BkgRect[index] = CRect{};
}

// Edges only have to differ, so a reversed rectangle with left 50 and right 10 still counts.
int CZylImage::IsValidBkgRect(int index) const {
    if (index < 0 || index > 31) return 0;
    const CRect& r = m_BkgRect[index];
    return r.right != r.left && r.bottom != r.top;
}

void CZylImage::SetColorScrollGauge(double angle, const double x[3], const double y[3]) {
    m_fColorScrollPA = angle;
    for (int i = 0; i < 3; ++i) m_ColorScrollPt[i].Set(x[i], y[i]);
}

// Returns 0 for no fit, 1 for shift only, 2 for shift and angle in degrees; outputs not determined
// stay 0. An invalid centre in `other` is set to its middle, even when 0 is returned.
int CZylImage::GetFitPrm(CZylImage* other, double& dx, double& dy, double& angle) {
    dx = dy = angle = 0.0;
    if (!other) return 0;
    if (!other->IsValidStdCtr()) other->SetStdCtr(other->GetWidth() / 2, other->GetHeight() / 2);
    if (!other->IsValidStdPt(0) || !IsValidStdPt(0)) return 0;
    dx = m_StdPt[0].fx - other->m_StdPt[0].fx;
    dy = m_StdPt[0].fy - other->m_StdPt[0].fy;
    if (!other->IsValidStdPt(1) || !IsValidStdPt(1)) return 1;
    const CfPoint& p0 = m_StdPt[0];
    const CfPoint& p1 = m_StdPt[1];
    // Coinciding points give no direction, so only the shift is reported.
    if (p0.x == p1.x && p0.y == p1.y) return 1;
    const double a = std::atan2(double(p1.y - p0.y), double(p0.x - p1.x));
    const CfPoint& q0 = other->m_StdPt[0];
    const CfPoint& q1 = other->m_StdPt[1];
    if (q0.x == q1.x && q0.y == q1.y) return 1;
    // With p0 (0,0), p1 (10,0), q0 (0,0) and q1 (0,10), the directions are 180 and 90 degrees,
    // giving -90.
    angle = (std::atan2(double(q1.y - q0.y), double(q0.x - q1.x)) - a) / 3.141592653589793 * 180;
    return 2;
}

int CZylImage::GetFitPrm(CZylImage* other, double& dx, double& dy, double& angle, double addX, double addY,
                         double addAngle) {
    const int result = GetFitPrm(other, dx, dy, angle);
    // Offsets are added only to values the fit determined, so a failed fit still yields zeros.
    if (result >= 1) {
        dx += addX;
        dy += addY;
    }
    if (result == 2) angle += addAngle;
    return result;
}
