// The line tool of the image views: the user drags a straight line over the
// image; on release it is drawn into the image (the line-drawing tool) or
// kept as a finished line that another window reads (the 2D-graph and the
// measuring line pickers).
//
// Points are image pixels; client points are the view's. The tool shows its
// line only as overlay state: while dragged, a solid white line composed by
// XOR; when finished (pickers only), a dotted white line on opaque black.
// Every change repaints the line's old and new client rectangles in every
// view of the document; the views paint the primitives of AppendOverlay
// after their marks. User-interface thread only.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/DocumentServices.h"
#include "lumivex/ViewOverlay.h"

class CLumivexDoc;

class LUMIVEX_DOCUMENT_CORE_EXPORT CDrawLine : public lumivex::IViewOverlaySource {
public:
    // 0 no line, 1 button pressed, 2 dragging, 3 finished line.
    static constexpr int kStateNone = 0;
    static constexpr int kStatePressed = 1;
    static constexpr int kStateDragging = 2;
    static constexpr int kStateFinished = 3;

    CDrawLine() = default;
    ~CDrawLine() override;
    CDrawLine(const CDrawLine&) = delete;
    CDrawLine& operator=(const CDrawLine&) = delete;

    // The document whose views show the line and into which the
    // line-drawing tool draws; a picker paints its finished line.
    void Bind(CLumivexDoc* doc, bool paintsFinishedLine) noexcept {
        doc_ = doc;
        paintsFinished_ = paintsFinishedLine;
    }

    // A press on the image starts a line of length zero at the pixel under
    // it and captures the mouse; nothing starts while dragging, off the
    // image or while any window holds the capture. 1 when a line started.
    int OnLButtonDown(lumivex::CDocView* view, lumivex::Point client);
    // While pressed or dragging: the end follows the point, limited to the
    // client area; off the image the end stays.
    void OnMouseMove(lumivex::Point client);
    // The line-drawing tool's release: the line is drawn into the image (or
    // into the target the user chooses while the history is edited).
    void OnLButtonUp(lumivex::Point client);
    // Ends a drag and keeps the line as finished; releases the capture.
    void CancelDrag();
    // Removes a finished line from every view.
    void Clear();
    // Shows the finished line in every view.
    void Draw();
    // Shows the changed rubber band in every view.
    void DrawRubberBand();
    void GetPoints(lumivex::Point& start, lumivex::Point& end) const noexcept {
        start = start_;
        end = end_;
    }
    int GetState() const noexcept { return state_; }
    // A view that goes away is forgotten.
    void ForgetView(const lumivex::CDocView* view) noexcept {
        if (view_ == view) view_ = nullptr;
    }

    // The client position of an image point in the view: the centre of the
    // pixel's client rectangle inside the shown image; (0, 0) when the
    // pixel is not shown or the view has no geometry.
    static lumivex::Point ScreenPosition(const lumivex::CDocView& view, lumivex::Point pixel);

    void AppendOverlay(const lumivex::CDocView& view, lumivex::OverlayList& out) const override;

private:
    // The line's client rectangle in every view repaints.
    void InvalidateLine() const;
    [[nodiscard]] bool MoveEnd(lumivex::Point client);
    void ReleaseCapture();

    CLumivexDoc* doc_ = nullptr;
    bool paintsFinished_ = false;
    lumivex::CDocView* view_ = nullptr;
    int state_ = kStateNone;
    lumivex::Point start_{0, 0};
    lumivex::Point end_{0, 0};
};
