// What the flattening dialog's two thumbnails hold, without a toolkit.
//
// FlatHandleModel: the handles of a fit along a line. The parabola kind (1)
// has a centre with a horizontal or vertical profile line through it, the
// linear kind (0) a double-headed arrow across the image with its centre;
// any other kind has no handles. FlatPointModel: up to 100 sample points of
// a surface fit, kept in original-image coordinates.
//
// Both work on a ThumbnailGeometry owned by their control (it must outlive
// the model). Points given to the mouse entry points are client coordinates;
// a result of true from LButtonDown or MouseMove means the control must be
// repainted and, for MouseMove, that a handle or point moved. Handles are
// squares reaching the half size out from their point; a pointer is on a
// handle when it is less than the half size away on both axes.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/ThumbnailGeometry.h"

#include <array>
#include <cstddef>
#include <vector>

namespace lumivex::dlg {

// Half the side of a handle square in device-independent pixels (the
// system's padded border and sizing frame); controls multiply it by their
// device pixel ratio.
inline constexpr int kThumbnailHandleHalfSize = 8;

class QORD01_CORE_EXPORT FlatHandleModel {
public:
    enum Kind { kLinear = 0, kParabola = 1 };
    // Indices of the handles: the first end, the centre, the second end.
    enum Handle { kFirstEnd = 0, kCentre = 1, kSecondEnd = 2 };

    explicit FlatHandleModel(ThumbnailGeometry& geometry) : geometry_(geometry) {}

    // Initialisation, before the thumbnail is made: the area and, the first
    // time, both centres at the area's centre.
    void BeginInit(Rect area);
    // After the thumbnail was made: the end handles from the centres and the
    // reduced image's rectangle.
    void EndInit();

    // Before drawing: the centres on the first paint, the handles rescaled
    // after a size change. The geometry's offsets must be current.
    void Paint();

    bool HitTest(Point p);
    // `checkImage`: the owner's entry point refuses a pointer off the
    // reduced image; the control's own mouse message does not.
    bool LButtonDown(Point p, bool checkImage = true);
    void LButtonUp();
    // `ownWindow`: the control's own mouse message (no rectangle test).
    bool MouseMove(Point p, bool ownWindow = false);
    // True when the pointer is over a handle of the current kind.
    bool OverHandle(Point p) const;
    void ReCalcHandle(Point q);

    // Keeps the three points inside the rectangle by moving them together.
    static void SetPtInRect(Point& a, Point& b, Point& c, const Rect& rect);
    static void AdjustXYInRect(Point& p, Point& q, Point& r, const Rect& rect);
    // The filled triangle of an arrowhead of size n at T pointing away from F.
    static std::array<Point, 3> ArrowHead(Point from, Point to, int size);

    // Held-image positions of the current kind's centre, or its two ends.
    [[nodiscard]] bool GetThumbnailPt(Point& centre) const;
    [[nodiscard]] bool GetThumbnailPt(Point& first, Point& second) const;
    // Stored original-image positions of the current kind.
    bool GetOriginalImagePt(Point& centre) const;
    bool GetOriginalImagePt(Point& first, Point& second) const;
    // kind < 0: the current kind; 1 parabola; anything else linear.
    bool SetOriginalImagePt(Point centre, int kind);
    bool SetOriginalImagePt(Point first, Point second, int kind);
    // Order: centre, left, right, centre linear, left linear, right linear.
    std::array<Point, 6> GetAllHandlePoint() const;
    void SetAllHandlePoint(const std::array<Point, 6>& points);
    // A handle off the image leaves its entry of `out` untouched.
    void GetAllHandleImagePoint(std::array<Point, 6>& out) const;
    void SetAllHandleImagePoint(const std::array<Point, 6>& points);

    // --- State (the control's members under their own names) ---
    Point center, left, right;                    // parabola, client
    Point centerLinear, leftLinear, rightLinear;  // linear, client
    Point centerImage, leftImage, rightImage;     // parabola, original image
    Point centerLinearImage, leftLinearImage, rightLinearImage;
    Point dragOffset;
    bool dragging = false;
    int fittingFunc = kParabola;
    int contourLevel = 10;
    int contourOutside = 0;
    int dragHandle = kFirstEnd;
    Rect area;
    Rect image;  // the reduced image centred in the area
    int handleSize = kThumbnailHandleHalfSize;
    bool contour = false;
    bool first = true;
    bool sizeChanged = false;
    bool sizeChanging = false;
    bool horizontal = true;
    double prevScale = 1.0;
    Rect prevImage;

private:
    // The current kind's handles: first end, centre, second end; null for a
    // kind without handles.
    std::array<Point*, 3> Current();
    std::array<const Point*, 3> Current() const;
    void RecomputeImageRect();
    void StoreOriginal(Point client, Point& original) const;

    ThumbnailGeometry& geometry_;
};

class QORD01_CORE_EXPORT FlatPointModel {
public:
    static constexpr std::size_t kMaxPoints = 100;

    explicit FlatPointModel(ThumbnailGeometry& geometry) : geometry_(geometry) {}

    void Init(Rect area) { this->area = area; }
    // At painting: whether the thumbnail is still to be made (the first
    // paint); after making, MarkMade; then Settle.
    bool MakeDue() const noexcept { return makeAtPaint; }
    void MarkMade() noexcept { sizeChanged = true; }
    void Settle();
    void RecomputeImageRect();

    bool HitTest(Point p);
    bool LButtonDown(Point p);
    void LButtonUp();
    bool MouseMove(Point p);
    bool OverPoint(Point p) const;
    void ReCalcHandle(Point q);
    // The menu's delete and clear commands; true when the owner must be told.
    bool DeleteHitPoint();
    bool Clear();

    bool GetPoints(std::vector<Point>& out) const;
    // The first 100 points are kept, the rest ignored.
    bool SetPoints(const std::vector<Point>& in);
    // A flat list x0, y0, x1, y1, ...; an odd count is refused.
    bool SetPoints(const std::vector<int>& in);
    std::vector<Point> GetHandlePoint() const;
    void SetHandlePoint(const std::vector<Point>& client);
    // The client squares' centres of the points drawn (the first 100).
    std::vector<Point> DrawnPoints() const;

    // --- State ---
    std::vector<Point> points;  // original image
    bool dragging = false;
    int hitPoint = -1;
    Point dragOffset;
    int fittingFunc = 0;
    int contourLevel = 10;
    int contourOutside = 0;
    Rect area;
    Rect image;
    int handleSize = kThumbnailHandleHalfSize;
    bool contour = false;
    bool makeAtPaint = true;
    bool sizeChanged = false;
    bool sizeChanging = false;
    double prevScale = 1.0;
    Rect prevImage;

private:
    std::size_t Shown() const noexcept { return points.size() < kMaxPoints ? points.size() : kMaxPoints; }

    ThumbnailGeometry& geometry_;
};

}  // namespace lumivex::dlg
