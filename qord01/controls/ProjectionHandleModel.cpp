/*
 * Models a rotated ellipse in image coordinates and edits it through four rim handles and one at
 * the centre. Outline computes the shape and also stores the rim points that HandleCentres and
 * HitTest read, so it must run after a parameter change before the handles match. LButtonDown
 * picks a handle and MouseMove then updates the centre, radius or angle, with geometry_ converting
 * between client and image points.
 */
#include "qord01/ProjectionHandleModel.h"

#include <cmath>
#include <numbers>

namespace lumivex::dlg {

void ProjectionHandleModel::SetParam(Point c, double r, double a, double f) {
    centre = c;
    radius = r;
    angle = a;
    flattening = f;
}

// The flattening set by SetParam is not handed back.
void ProjectionHandleModel::GetParam(Point& c, double& r, double& a) const {
    c = centre;
    r = radius;
    a = angle;
}

Point ProjectionHandleModel::Client(Point image) const {
    Point c;
    (void)geometry_.OriginalToClient(image, c);
    return c;
}

std::vector<Point> ProjectionHandleModel::Outline() {
    const double theta = angle * std::numbers::pi / 180.0;
    const double r = radius, f = flattening;
    std::vector<Point> out;
    // Steps of 5 degrees from 0 to 360 inclusive give 73 points, the last one closing the outline.
    out.reserve(73);
    for (int deg = 0; deg <= 360; deg += 5) {
        const double phi = deg * std::numbers::pi / 180.0;
        // The flattening shrinks the second axis before the rotation: radius 100, flattening 0.5
        // and angle 0 put the 0 degree point 100 right of the centre and the 90 degree point 50
        // below it.
        const Point m{int(std::cos(phi) * r * std::cos(theta) - std::sin(phi) * r * f * std::sin(theta) + centre.x),
                      int(std::sin(phi) * r * f * std::cos(theta) + std::cos(phi) * r * std::sin(theta) + centre.y)};
        // Kept in image coordinates, so the handles follow later changes of the client geometry.
        if (deg == 0) rim0 = m;
        if (deg == 90) rim90 = m;
        if (deg == 180) rim180 = m;
        if (deg == 270) rim270 = m;
        out.push_back(Client(m));
    }
    return out;
}

std::vector<Point> ProjectionHandleModel::HandleCentres() const {
    return {Client(rim180), Client(rim0), Client(rim90), Client(rim270), Client(centre)};
}

int ProjectionHandleModel::HitTest(Point p) {
    // Must list the handles in the same order as HandleCentres, since the index links the two.
    static constexpr int kResult[] = {kRim180, kRim0, kRim90, kRim270, kCentre};
    const auto handles = HandleCentres();
    for (std::size_t i = 0; i < handles.size(); ++i) {
        const Point h = handles[i];
        // The hit square includes both edges, 2 * handleSize + 1 pixels a side. Where squares
        // overlap the earlier handle wins, so the centre comes last.
        if (p.x >= h.x - handleSize && p.x < h.x + handleSize + 1 && p.y >= h.y - handleSize &&
            p.y < h.y + handleSize + 1) {
            // Remembers how far the press was from the handle's middle; MouseMove adds it back so
            // the handle does not jump to the pointer.
            dragOffset = {h.x - p.x, h.y - p.y};
            return kResult[i];
        }
    }
    return kNone;
}

void ProjectionHandleModel::LButtonDown(Point p) {
    dragHandle = HitTest(p);
    if (dragHandle != kNone) dragging = true;
}

bool ProjectionHandleModel::MouseMove(Point p) {
    if (!dragging) return false;
    // Positions outside the client area change nothing, so the handle waits at its last place.
    if (p.x < 0 || p.y < 0 || p.x >= geometry_.ClientWidth() || p.y >= geometry_.ClientHeight()) return false;
    Point m;
    if (!geometry_.ClientToImage({p.x + dragOffset.x, p.y + dragOffset.y}, m)) return false;
    const int dx = m.x - centre.x, dy = m.y - centre.y;
    auto angleOf = [&](double offset) {
        // Adding 360 before fmod keeps the operand from going negative, as the smallest angle is
        // -180 - 180. The result is cut to tenths, so 33.37 becomes 33.3.
        const double a = std::atan2(double(dy), double(dx)) * 180.0 / std::numbers::pi + offset;
        return std::floor(std::fmod(a + 360.0, 360.0) * 10.0) / 10.0;
    };
    switch (dragHandle) {
        case kCentre: centre = m; break;
        case kRim90:
        case kRim270: radius = std::floor(std::sqrt(double(dx * dx + dy * dy)) * 10.0) / 10.0; break;
        case kRim0: angle = angleOf(0.0); break;
        // This handle lies opposite the angle's direction; dragging it straight left of the centre
        // gives 180 - 180, angle 0.
        case kRim180: angle = angleOf(-180.0); break;
        default: return false;
    }
    return true;
}

}  // namespace lumivex::dlg
