/*
 * A dock widget that keeps its docked and floating sizes in a ResizableBarModel. Sizes set by code
 * go into the model first and from there to the widget; sizes dragged by the user arrive in
 * resizeEvent, are turned into an edge movement and go through the model, which may limit them.
 * The flag applying_ separates the two directions, so that the bar's own resizing is not taken for
 * a drag.
 */
#include "qordcm/qt/ResizableDlgBar.h"

#include <QMainWindow>
#include <QResizeEvent>

namespace lumivex {

using M = ResizableBarModel;

CResizableDlgBar::CResizableDlgBar(const QString& title, QMainWindow* owner, unsigned controlId, bool syncSizes,
                                   Size defaultSize)
    : QDockWidget(title, owner), owner_(owner), controlId_(controlId), model_(defaultSize, syncSizes) {
    setMinimumSize(M::kMinWidth, M::kMinHeight);
    SetRemovable(false);
    // Docking and floating change the strip's side; the contents follow.
    connect(this, &QDockWidget::topLevelChanged, this, [this] { ResizeContents(); });
    connect(this, &QDockWidget::dockLocationChanged, this, [this] { ResizeContents(); });
}

CResizableDlgBar::~CResizableDlgBar() = default;

void CResizableDlgBar::SetRemovable(bool removable) {
    removable_ = removable;
    // Only the move and float bits change; other features, such as closing, keep their state.
    setFeatures(removable ? (features() | DockWidgetMovable | DockWidgetFloatable)
                          : (features() & ~(DockWidgetMovable | DockWidgetFloatable)));
}

// Zero means that no docked side applies: the bar floats, has no owner or is in no dock area.
// Callers use it as that test.
std::uint32_t CResizableDlgBar::Alignment() const {
    if (isFloating() || !owner_) return 0;
    switch (owner_->dockWidgetArea(const_cast<CResizableDlgBar*>(this))) {
        case Qt::LeftDockWidgetArea: return M::CBRS_ALIGN_LEFT;
        case Qt::RightDockWidgetArea: return M::CBRS_ALIGN_RIGHT;
        case Qt::TopDockWidgetArea: return M::CBRS_ALIGN_TOP;
        case Qt::BottomDockWidgetArea: return M::CBRS_ALIGN_BOTTOM;
        default: return 0;
    }
}

Size CResizableDlgBar::FrameClient() const {
    if (!owner_) return {};
    return {owner_->width(), owner_->height()};
}

void CResizableDlgBar::SetDockedSize(int cx, int cy) {
    const std::uint32_t align = Alignment();
    // Limits depend on the side, so without one the size is stored as given; ApplyDocked then
    // returns without resizing.
    const Size s = align ? M::ClampDocked({cx, cy}, align, FrameClient()) : Size{cx, cy};
    model_.SetDockedSize(s.cx, s.cy);
    ApplyDocked();
}

void CResizableDlgBar::SetFloatingSize(int cx, int cy) {
    model_.SetFloatingSize(cx, cy);
    if (isFloating()) resize(model_.FloatingSize().cx, model_.FloatingSize().cy);
}

void CResizableDlgBar::ApplyDocked() {
    const std::uint32_t align = Alignment();
    if (!align) return;
    // Only the depth across the docked edge can be set: a stored size of 200 x 120 gives height
    // 120 at the top and width 200 at the left.
    const bool horizontalBar = (align & (M::CBRS_ALIGN_TOP | M::CBRS_ALIGN_BOTTOM)) != 0;
    const Size d = model_.DockedSize();
    // Resize events delivered during the call take the last branch of resizeEvent and send out no
    // movement.
    applying_ = true;
    owner_->resizeDocks({this}, {horizontalBar ? d.cy : d.cx}, horizontalBar ? Qt::Vertical : Qt::Horizontal);
    applying_ = false;
}

void CResizableDlgBar::ResizeContents() {
    strip_ = M::ResizeContents(Alignment(), isFloating() || !Alignment(), width(), height());
    // The strip is the separator outside the bar: the whole client is the
    // contents' own.
    strip_.contents = {0, 0, width(), height()};
}

void CResizableDlgBar::resizeEvent(QResizeEvent* e) {
    QDockWidget::resizeEvent(e);
    const Size now{e->size().width(), e->size().height()};
    const std::uint32_t align = Alignment();
    if (isFloating()) {
        // The two axes are reported one at a time, and only when they differ from the stored size.
        if (now.cx != model_.FloatingSize().cx) (void)model_.CalcDynamicLayout(now.cx, 0, {});
        if (now.cy != model_.FloatingSize().cy) (void)model_.CalcDynamicLayout(now.cy, M::LM_LENGTHY, {});
    } else if (align && !applying_) {
        // The size change becomes the movement of the free edge, positive to the right and down.
        // Growing from 200 to 230 gives dx 30 for a bar docked left but -30 for one docked right,
        // whose left edge moves left.
        const Size d = model_.DockedSize();
        int dx = 0, dy = 0;
        if (align & M::CBRS_ALIGN_TOP)
            dy = now.cy - d.cy;
        else if (align & M::CBRS_ALIGN_BOTTOM)
            dy = d.cy - now.cy;
        else if (align & M::CBRS_ALIGN_RIGHT)
            dx = d.cx - now.cx;
        else
            dx = now.cx - d.cx;
        // A change along the docked edge alone, such as a left bar growing taller with the window,
        // gives no movement and leaves the model as it is.
        if (dx != 0 || dy != 0) {
            emit ResizeBarMoved(dx, dy);
            const Size before{d.cx, d.cy};
            if (model_.OnResizeBarMoved(align, before, dx, dy, FrameClient())) {
                const Size set = model_.DockedSize();
                const bool horizontalBar = (align & (M::CBRS_ALIGN_TOP | M::CBRS_ALIGN_BOTTOM)) != 0;
                // A drag past the limits is put back after the toolkit's
                // own layout pass has finished.
                if (horizontalBar ? set.cy != now.cy : set.cx != now.cx)
                    QMetaObject::invokeMethod(
                        this, [this] { ApplyDocked(); }, Qt::QueuedConnection);
            }
        }
    } else if (align) {
        // A resize the bar caused itself: the depth really reached is stored, while the length
        // along the edge stays the model's. A top bar of 200 x 120 stretched to 900 x 110 is
        // stored as 200 x 110.
        const Size d = model_.DockedSize();
        const bool horizontalBar = (align & (M::CBRS_ALIGN_TOP | M::CBRS_ALIGN_BOTTOM)) != 0;
        model_.SetDockedSize(horizontalBar ? d.cx : now.cx, horizontalBar ? now.cy : d.cy);
    }
    ResizeContents();
    emit BarResized(controlId_, now.cx, now.cy);
}

}  // namespace lumivex
