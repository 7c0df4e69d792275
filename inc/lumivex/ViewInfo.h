// CViewInfo: the geometry of an image view, mapping between the image's
// pixel coordinates and the view's client coordinates at a zoom code.
//
// Rules every operation shares: all coordinates are integers; rectangles
// are exclusive on the right and bottom; the image rectangle starts at
// (0, 0). "/" of two ints truncates toward zero, trunc() converts a double
// toward zero, and the copy rectangles use floor. The scroll-bar and frame
// metrics are numbers given by the view (the platform has no system metrics
// to ask), so the rules stay testable without a window system.
#pragma once

#include "lumivex_view_core/Export.h"
#include "platform/WinTypes.h"

namespace lumivex {

// a * b / c on a 64-bit product, rounded half away from zero; -1 when c is 0
// or the result does not fit an int.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT int MulDiv(int a, int b, int c) noexcept;

// The largest zoom code whose scale does not exceed x (-9 at the least).
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT int ZoomFromScale(double x) noexcept;

// The scale of a zoom code: n for n > 0, 2/3 at 0, 1/2 ... 1/20 at -1 ... -8,
// 1/25 below.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT double GetZoomScale(int code) noexcept;

// True when both rectangles share at least one pixel.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT bool Intersects(const Rect& a, const Rect& b) noexcept;
// The common part; an empty rectangle (0, 0, 0, 0) when there is none.
[[nodiscard]] LUMIVEX_VIEW_CORE_EXPORT Rect Intersect(const Rect& a, const Rect& b) noexcept;
[[nodiscard]] inline bool IsRectEmpty(const Rect& r) noexcept { return r.right <= r.left || r.bottom <= r.top; }

struct ViewMetrics {
    int scrollBarWidth = 17;   // width of a vertical scroll bar
    int scrollBarHeight = 17;  // height of a horizontal scroll bar
    // What a child frame adds around its client area: both side borders, and
    // both horizontal borders plus the caption.
    int frameExtraWidth = 16;
    int frameExtraHeight = 39;
};

// What fitting the child frame decided: whether to resize it, to which
// outer size, and whether the whole image now fits (the result).
struct FitFrameDecision {
    bool resize = false;
    Size size{};
    bool fitted = false;
};

class LUMIVEX_VIEW_CORE_EXPORT CViewInfo {
public:
    explicit CViewInfo(const ViewMetrics& metrics = {}) noexcept : metrics_(metrics) {}
    virtual ~CViewInfo();

    const ViewMetrics& Metrics() const noexcept { return metrics_; }
    void SetMetrics(const ViewMetrics& metrics) noexcept { metrics_ = metrics; }

    void SetClientSize(int width, int height);
    // Applies the too-small rule; the fit request is left as it is.
    void SetImageSize(int width, int height);
    // Recomputes everything derived; a centre coordinate of -1 keeps it.
    void Recalc(int cx, int cy);
    [[nodiscard]] bool SetZoom(int code);
    // Client anchor (-1, -1): none. False when the code did not change.
    [[nodiscard]] bool ZoomIn(int x, int y);
    [[nodiscard]] bool ZoomOut(int x, int y);
    // Replaces the client point by the image centre that keeps the image
    // point under it in place at the new code; (-1, -1) when the point or
    // the view's middle is not on the image.
    void ZoomAround(int newCode, int& x, int& y) const;
    // Bar 0 horizontal, 1 vertical; the position is the source's left (top)
    // edge.
    void SetScrollPos(int bar, int position);
    void Center();
    [[nodiscard]] bool IsCentered() const noexcept;
    void SetCenter(Point p);
    void ScrollToTopLeft();
    void ScrollToTopRight();
    void ScrollToBottomLeft();
    void ScrollToBottomRight();
    void SetFitFrame(int flag) noexcept { m_bFitFrame = flag; }

    [[nodiscard]] bool ImageToClient(Point pixel, Rect& out) const;
    [[nodiscard]] bool ClientToImage(Point client, Rect& out) const;
    [[nodiscard]] bool ClientToImagePoint(Point client, Point& out) const;
    // A sub-pixel point: integer pixel and its fractional coordinates.
    [[nodiscard]] bool ImageToClientPoint(Point pixel, double fx, double fy, Point& out) const;
    // Image rectangle to client rectangle, every edge mapped.
    [[nodiscard]] Rect ImageRectToClient(const Rect& r) const;

    [[nodiscard]] bool GetLeftMargin(Rect& out) const;
    [[nodiscard]] bool GetRightMargin(Rect& out) const;
    [[nodiscard]] bool GetTopMargin(Rect& out) const;
    [[nodiscard]] bool GetBottomMargin(Rect& out) const;

    // The copy of the display bitmap: source (bitmap) and destination
    // (client) rectangles for the region (null or empty: the whole visible
    // part). False when nothing is to be drawn.
    [[nodiscard]] bool BlitRects(const Rect* region, int bitmapWidth, int bitmapHeight, Rect& source, Rect& dest) const;

    // Fitting the child frame F inside the MDI client M (window rectangles)
    // to the image at the current zoom; clears the fit request.
    [[nodiscard]] FitFrameDecision FitFrame(bool frameShownNormal, const Rect& mdiClient, const Rect& frame);

    double Scale() const noexcept { return GetZoomScale(m_nZoom); }
    int ImageWidth() const noexcept { return m_rcImage.right; }
    int ImageHeight() const noexcept { return m_rcImage.bottom; }

    Rect m_rcClient{};
    Rect m_rcDest{};
    Rect m_rcImage{};
    Rect m_rcSource{};
    Point m_ptCenter{-1, -1};
    int m_bHScroll = 0;
    int m_bVScroll = 0;
    int m_nHScrollMax = 0;
    int m_nVScrollMax = 0;
    int m_nZoom = 1;
    int m_bFitFrame = 1;

private:
    void ApplyTooSmallRule();
    bool FinishZoom(int oldCode, int x, int y);

    ViewMetrics metrics_;
};

}  // namespace lumivex
