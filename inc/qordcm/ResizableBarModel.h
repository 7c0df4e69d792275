// The size rules of a resizable side bar, free of any window system: the
// docked and floating sizes with their 32 x 40 minimum, the frame's layout
// questions (fixed and dynamic layout), what a drag of the bar's strip does
// for each alignment, where the strip and the contents lie, and the limit
// of a drag (the frame's client area less 32 pixels at the sides and 40 at
// top and bottom).
//
// A docked size that the strip or a restored setting would push past the
// frame's limits is clamped to them, so that the bar can never cover the
// frame or vanish into a sliver the user cannot grab.
#pragma once

#include "qordcm_core/Export.h"

#include "platform/WinTypes.h"

#include <cstdint>

namespace lumivex {

class QORDCM_CORE_EXPORT ResizableBarModel {
public:
    static constexpr int kMinWidth = 32;
    static constexpr int kMinHeight = 40;
    static constexpr int kStrip = 4;
    static constexpr int kUnbounded = 32767;

    // The layout flags of the frame's questions.
    static constexpr std::uint32_t LM_STRETCH = 0x01;
    static constexpr std::uint32_t LM_HORZ = 0x02;
    static constexpr std::uint32_t LM_MRUWIDTH = 0x04;
    static constexpr std::uint32_t LM_HORZDOCK = 0x08;
    static constexpr std::uint32_t LM_VERTDOCK = 0x10;
    static constexpr std::uint32_t LM_LENGTHY = 0x20;
    // The bar style's alignment flags.
    static constexpr std::uint32_t CBRS_ALIGN_LEFT = 0x1000;
    static constexpr std::uint32_t CBRS_ALIGN_TOP = 0x2000;
    static constexpr std::uint32_t CBRS_ALIGN_RIGHT = 0x4000;
    static constexpr std::uint32_t CBRS_ALIGN_BOTTOM = 0x8000;

    // Both sizes start at the content's default size.
    ResizableBarModel(Size defaultSize, bool syncSizes);

    // cx raised to at least 32 and cy to at least 40 (-1 gives the minimum).
    void SetDockedSize(int cx, int cy);
    void SetFloatingSize(int cx, int cy);
    Size DockedSize() const noexcept { return docked_; }
    Size FloatingSize() const noexcept { return floating_; }
    Size DefaultSize() const noexcept { return default_; }
    bool SyncSizes() const noexcept { return sync_; }

    // Without stretch the default size; stretched horizontally
    // (32767, default height), vertically (default width, 32767).
    Size CalcFixedLayout(bool stretch, bool horizontal) const noexcept;
    // The frame's question for a length and mode; `inside` is the largest
    // size the frame gives the bar (used when docking without stretch).
    // A floating resize (neither dock flag nor LM_MRUWIDTH) stores the
    // length as the floating width or height (LM_LENGTHY), and with sync
    // sizes as the docked one too.
    Size CalcDynamicLayout(int length, std::uint32_t mode, Size inside);

    // A strip drag of (dx, dy) pixels on a bar of the given window size and
    // alignment: the docked size grows or shrinks along the strip's axis,
    // limited by the minimum and by the frame's client size (`frame`, an
    // empty size for no limit). True when the docked size was set (a drag
    // across the strip's axis, or of zero length, sets nothing).
    bool OnResizeBarMoved(std::uint32_t style, Size window, int dx, int dy, Size frame = {});

    // The docked size limited along the alignment's axis by the minimum and
    // the frame's client size less the drag margin; the other side is the
    // frame's business and only raised to the minimum.
    static Size ClampDocked(Size size, std::uint32_t style, Size frame) noexcept;
    // A pointer position limited to the frame's client rectangle shrunk by
    // 32 pixels left and right and 40 top and bottom.
    static Point LimitPoint(const Rect& frameClient, Point p) noexcept;

    // Where the strip and the contents lie in a client area of w x h.
    struct StripLayout {
        bool shown = false;        // hidden while floating
        bool verticalMove = true;  // the strip moves up and down
        Rect strip;
        Rect contents;
    };
    static StripLayout ResizeContents(std::uint32_t style, bool floating, int w, int h, int cxBorder = 1) noexcept;

private:
    Size default_;
    Size docked_;
    Size floating_;
    bool sync_;
};

}  // namespace lumivex
