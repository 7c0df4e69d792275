// The disc outline of the planetary map projection's thumbnail, without a
// toolkit: an ellipse given by centre, radius (semi-major axis), position
// angle and flattening, with five handles: 1 the centre, 2 and 3 the rim at
// 90 and 270 degrees (radius), 4 and 5 the rim at 180 and 0 degrees
// (angle). Image y grows downward, so the angle runs clockwise on screen.
//
// Works on the ThumbnailGeometry of its control (which must outlive it);
// the projection dialog gives its image with ratio 1, so the disc is in the
// image's pixels. Mouse points are client coordinates.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/FlatThumbnailModels.h"
#include "qord01/ThumbnailGeometry.h"

#include <vector>

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ProjectionHandleModel {
public:
    enum Handle { kNone = 0, kCentre = 1, kRim90 = 2, kRim270 = 3, kRim180 = 4, kRim0 = 5 };

    explicit ProjectionHandleModel(ThumbnailGeometry& geometry) : geometry_(geometry) {}

    void SetParam(Point centre, double radius, double angle, double flattening);
    void GetParam(Point& centre, double& radius, double& angle) const;

    // The 73 client points of the outline (every 5 degrees, the last closing
    // it); updates the four rim points.
    std::vector<Point> Outline();
    // Client positions of the handles in drawing order: rim 180, 0, 90,
    // 270, centre.
    std::vector<Point> HandleCentres() const;

    int HitTest(Point p);
    void LButtonDown(Point p);
    void LButtonUp() { dragging = false; }
    // True when the disc changed and the control must be repainted.
    bool MouseMove(Point p);

    // --- State (the control's members under their own names) ---
    bool firstPaint = true;
    Point rim180, rim0, rim90, rim270;  // image coordinates, as drawn last
    bool dragging = false;
    int dragHandle = kNone;
    Point dragOffset;  // client
    int handleSize = kThumbnailHandleHalfSize;
    Point centre{50, 50};
    double radius = 100.0;
    double angle = 0.0;
    double flattening = 1.0;

private:
    Point Client(Point image) const;

    ThumbnailGeometry& geometry_;
};

}  // namespace lumivex::dlg
