// CSelection: the rubber-band area of an image view, a rectangle or the
// ellipse inscribed in it, in image pixels (right and bottom exclusive), that
// the user drags with the left button, that can cover the whole image and
// that can be moved and resized by its outline.
//
// The document holds one CSelectionEx (its selection, SelectionEx.h) and
// plain CSelection objects for the tool areas. A selection works in the view
// last handed to it and reaches views only through CDocView; it draws
// nothing itself: its feedback is state (the rubber band while dragged, the
// finished outline) that the views paint from AppendRubberBand and
// AppendOutline, and a change repaints the old and the new place in every
// view of the document. User-interface thread only; the view is not owned.
#pragma once

#include "lumivex_document_core/Export.h"

#include "lumivex/ViewOverlay.h"
#include "platform/WinTypes.h"

class CLumivexDoc;

namespace lumivex {

class CDocView;

// Modifier bits of the key flags.
inline constexpr int kKeyShift = 1;
inline constexpr int kKeyCtrl = 2;
inline constexpr int kKeyAlt = 4;

// Hit codes of the outline, the system's non-client values: outside, the
// inside (move), the four bands and the corners; 17 is the bottom-right
// corner as Modify applies it.
enum SelectionHit : int {
    kHitNowhere = 1,
    kHitMove = 2,
    kHitLeft = 10,
    kHitRight = 11,
    kHitTop = 12,
    kHitTopLeft = 13,
    kHitTopRight = 14,
    kHitBottom = 15,
    kHitBottomLeft = 16,
    kHitBottomRight = 17,
};

class LUMIVEX_DOCUMENT_CORE_EXPORT CSelection {
public:
    static constexpr int kStateNone = 0;
    static constexpr int kStatePressed = 1;
    static constexpr int kStateDragging = 2;
    static constexpr int kStateFinished = 3;
    static constexpr int kShapeBox = 0;
    static constexpr int kShapeEllipse = 1;
    // The drag starts when the pointer is further than this from the press
    // (squared client distance).
    static constexpr int kDragThreshold2 = 100;

    CSelection() = default;
    virtual ~CSelection();
    CSelection(const CSelection&) = default;
    CSelection& operator=(const CSelection&) = default;

    // --- The drag ---

    // Starts a drag at the client point unless a capture is held or the
    // point is off the image; a present selection is cleared first.
    virtual void OnLButtonDown(CDocView* view, Point point, int constrain);
    // One drag step (states 1 and 2).
    void OnMouseMove(Point point);
    // Finishes the drag: 0 none was running, 1 a click, 2 a drag.
    int OnLButtonUp(Point point);

    // The whole image of the view's document (refused while a capture is
    // held); a present selection is cleared first.
    virtual void SelectAll(CDocView* view);
    // Ends a drag (releasing the capture) or drops the finished selection.
    virtual void Cancel();
    virtual void Clear();

    // --- Queries ---

    // The rectangle; false (output untouched) in state 0.
    bool GetRect(Rect* rect) const;
    bool IsWholeImage() const;
    // The outline's client rectangle in the view: from the top-left
    // pixel's screen rectangle to the bottom-right pixel's; false without
    // a view or in state 0, true also when it lies outside the client area.
    bool GetViewRect(const CDocView* view, Rect* rect) const;
    // The hit code of a client point against the outline in the own view.
    int HitTest(Point point, int* corner) const;

    // --- Move and resize by the outline ---

    void BeginModify(Point point);
    void Modify(int hit, Point point, int corner);
    void EndModify();

    // --- Feedback ---

    // The rubber band is shown or hidden at each call (the drag shows it
    // at its start, hides and shows it around every step and hides it at
    // the end), and its old and new places repaint in every view.
    void DrawRubberBand();
    // The rubber band in the view while it is shown (states 1 to 3).
    void AppendRubberBand(const CDocView& view, OverlayList& out) const;
    // The finished outline in the view (state 3): dotted, dash-dot-dot
    // when the document's mask is a selection mask, the grey box around an
    // ellipse, and the image border when the selection is reversed.
    void AppendOutline(const CDocView& view, OverlayList& out) const;
    // Repaints the selection's place in every view of the document (the
    // whole views while the document's selection is reversed).
    void Invalidate() const;

    // Everything but the view.
    void CopyFrom(const CSelection& other);

    // --- Fields (the program's names) ---

    CDocView* GetView() const noexcept { return m_pView; }
    void SetView(CDocView* view) noexcept { m_pView = view; }
    int GetState() const noexcept { return m_nState; }
    int GetShapeFlag() const noexcept { return m_nShape; }
    void SetShapeFlag(int shape) noexcept { m_nShape = shape; }
    int GetKeyFlags() const noexcept { return m_nKeyFlags; }
    int GetConstrain() const noexcept { return m_bConstrain; }
    bool IsRubberBandShown() const noexcept { return m_bBandShown; }
    Rect GetStartRect() const noexcept { return m_rcStart; }
    Point GetStartPoint() const noexcept { return m_ptStart; }
    Rect GetModifyRect() const noexcept { return m_rcModify; }
    Point GetMoveAnchor() const noexcept { return m_ptMoveAnchor; }

protected:
    // The document of the own view, and its image size (false without).
    CLumivexDoc* Document() const;
    bool ImageSize(int* width, int* height) const;
    // The rubber band's client area in the view; empty when not shown.
    Rect RubberBandArea(const CDocView& view) const;
    void SetFinished(const Rect& rect, int shape);

    CDocView* m_pView = nullptr;
    int m_nState = kStateNone;
    Rect m_rcStart{};
    Rect m_rcSel{};
    int m_nKeyFlags = 0;
    Point m_ptStart{};
    Rect m_rcModify{};
    Point m_ptMoveAnchor{};
    int m_bConstrain = 1;
    int m_nShape = kShapeBox;
    bool m_bBandShown = false;
};

}  // namespace lumivex
