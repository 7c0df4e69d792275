/*
 * Works out the sizes of a resizable bar from a default, a docked and a floating size. A drag of
 * the bar's edge enters through OnResizeBarMoved, which clamps the new size to the frame and
 * stores it as the docked size; CalcDynamicLayout then answers docked modes from it. ClampDocked,
 * LimitPoint and ResizeContents work from their arguments alone.
 */
#include "qordcm/ResizableBarModel.h"

#include <algorithm>

namespace lumivex {

namespace {

constexpr std::uint32_t kAlignAny = ResizableBarModel::CBRS_ALIGN_LEFT | ResizableBarModel::CBRS_ALIGN_TOP |
                                    ResizableBarModel::CBRS_ALIGN_RIGHT | ResizableBarModel::CBRS_ALIGN_BOTTOM;

// Anything without a top or bottom bit counts as vertical, so ClampDocked rules out a style with
// no alignment first.
bool Horizontal(std::uint32_t style) noexcept {
    return (style & (ResizableBarModel::CBRS_ALIGN_TOP | ResizableBarModel::CBRS_ALIGN_BOTTOM)) != 0;
}

}  // namespace

ResizableBarModel::ResizableBarModel(Size defaultSize, bool syncSizes)
    : default_(defaultSize), docked_(defaultSize), floating_(defaultSize), sync_(syncSizes) {}

void ResizableBarModel::SetDockedSize(int cx, int cy) { docked_ = {std::max(cx, kMinWidth), std::max(cy, kMinHeight)}; }

void ResizableBarModel::SetFloatingSize(int cx, int cy) {
    floating_ = {std::max(cx, kMinWidth), std::max(cy, kMinHeight)};
}

Size ResizableBarModel::CalcFixedLayout(bool stretch, bool horizontal) const noexcept {
    if (!stretch) return default_;
    return horizontal ? Size{kUnbounded, default_.cy} : Size{default_.cx, kUnbounded};
}

// The docking bits are tested first, so a docked query changes nothing. A new length does: with a
// floating size of 200 x 100, LM_LENGTHY and length 150 store and return 200 x 150, and with sync_
// set the docked height becomes 150 too.
Size ResizableBarModel::CalcDynamicLayout(int length, std::uint32_t mode, Size inside) {
    if (mode & (LM_HORZDOCK | LM_VERTDOCK)) {
        if (mode & LM_STRETCH) return (mode & LM_HORZ) ? Size{kUnbounded, docked_.cy} : Size{docked_.cx, kUnbounded};
        return (mode & LM_HORZ) ? Size{inside.cx, docked_.cy} : Size{docked_.cx, inside.cy};
    }
    if (mode & LM_MRUWIDTH) return floating_;
    if (mode & LM_LENGTHY) {
        if (sync_) docked_.cy = length;
        floating_.cy = length;
        return {floating_.cx, length};
    }
    if (sync_) docked_.cx = length;
    floating_.cx = length;
    return {length, floating_.cy};
}

bool ResizableBarModel::OnResizeBarMoved(std::uint32_t style, Size window, int dx, int dy, Size frame) {
    Size wanted;
    if (style & CBRS_ALIGN_TOP) {
        if (dy == 0) return false;
        wanted = {-1, window.cy + dy};
    } else if (style & CBRS_ALIGN_BOTTOM) {
        if (dy == 0) return false;
        // A bottom bar grows as its edge moves up: height 100 and dy -20 give 120. The right-hand
        // case mirrors this with dx.
        wanted = {-1, window.cy - dy};
    } else if (style & CBRS_ALIGN_RIGHT) {
        if (dx == 0) return false;
        wanted = {window.cx - dx, -1};
    } else if (style & CBRS_ALIGN_LEFT) {
        if (dx == 0) return false;
        wanted = {window.cx + dx, -1};
    } else {
        return false;
    }
    const Size clamped = ClampDocked(wanted, style, frame);
    SetDockedSize(clamped.cx, clamped.cy);
    return true;
}

Size ResizableBarModel::ClampDocked(Size size, std::uint32_t style, Size frame) noexcept {
    Size out{std::max(size.cx, kMinWidth), std::max(size.cy, kMinHeight)};
    if ((style & kAlignAny) == 0) return out;
    if (Horizontal(style)) {
        // The minimum is applied last, so it wins in a frame too small for both limits. Were it
        // 20, a frame 300 high would cap the bar at 280. A frame extent of zero or less sets no
        // upper limit.
        if (frame.cy > 0) out.cy = std::max(kMinHeight, std::min(out.cy, frame.cy - kMinHeight));
    } else if (frame.cx > 0) {
        out.cx = std::max(kMinWidth, std::min(out.cx, frame.cx - kMinWidth));
    }
    return out;
}

Point ResizableBarModel::LimitPoint(const Rect& frameClient, Point p) noexcept {
    const Rect r{frameClient.left + kMinWidth, frameClient.top + kMinHeight, frameClient.right - kMinWidth,
                 frameClient.bottom - kMinHeight};
    p.x = std::max(p.x, r.left);
    p.x = std::min(p.x, r.right);
    p.y = std::max(p.y, r.top);
    p.y = std::min(p.y, r.bottom);
    return p;
}

// The strip takes kStrip from the edge facing the frame's interior and the contents lose the same
// amount, so the two meet without overlapping. A floating bar keeps its whole area, and a docked
// style with no top, bottom or right bit is laid out as left.
ResizableBarModel::StripLayout ResizableBarModel::ResizeContents(std::uint32_t style, bool floating, int w, int h,
                                                                 int cxBorder) noexcept {
    StripLayout out;
    out.contents = {0, 0, w, h};
    if (floating) return out;
    out.shown = true;
    if (style & CBRS_ALIGN_TOP) {
        out.strip = {0, h - kStrip, w, h};
        out.contents.bottom -= kStrip;
    } else if (style & CBRS_ALIGN_BOTTOM) {
        out.strip = {0, 0, w, kStrip};
        out.contents.top += kStrip;
    } else if (style & CBRS_ALIGN_RIGHT) {
        out.verticalMove = false;
        out.strip = {0, 0, kStrip, h - 2 * cxBorder};
        out.contents.left += kStrip;
    } else {
        out.verticalMove = false;
        out.strip = {w - kStrip, 0, w, h - 2 * cxBorder};
        out.contents.right -= kStrip;
    }
    return out;
}

}  // namespace lumivex
