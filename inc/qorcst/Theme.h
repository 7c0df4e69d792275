// The colour scheme and the dark palette, and the drawing geometry of the
// themed frames, marks and gradients, free of any toolkit.
//
// Every shape is returned as device pixels or as polylines in the manner of
// a one-pixel GDI pen: a polyline runs through its points and each segment
// leaves out its end point. Rectangles are (left, top, right, bottom) with
// the right and bottom edges exclusive. The style of the user interface
// paints these shapes; the tests compare them with the point lists directly.
#pragma once

#include "qorcst_core/Export.h"
#include "platform/WinTypes.h"

#include <array>
#include <vector>

namespace lumivex::theme {

// --- The colour scheme ---

// General\ColorScheme: 0 (also when missing) is the dark scheme that the
// program paints itself, any other value the system's light look.
inline constexpr int kDarkScheme = 0;
// The setting as stored now. Windows call it once, when they are created,
// and keep the value for their lifetime.
QORCST_CORE_EXPORT int ReadColorScheme();
inline bool IsDark(int scheme) noexcept { return scheme == kDarkScheme; }

// The window manager draws captions and frames. The custom caption buttons
// that once sat beside the icon are switched on nowhere; their message
// number stays reserved (pressed: wParam 0, released: 1; lParam the index).
inline constexpr unsigned kCustomCaptionButtonMessage = 0x0400 + 2134;

// --- The dark palette (0x00BBGGRR) ---

inline constexpr Colour kBackground = MakeColour(40, 40, 40);
inline constexpr Colour kEditBackground = MakeColour(0, 0, 0);
inline constexpr Colour kText = MakeColour(196, 196, 196);
inline constexpr Colour kDarkEdge = MakeColour(16, 16, 16);
inline constexpr Colour kLightOuter = MakeColour(222, 222, 222);
inline constexpr Colour kLightInner = MakeColour(207, 207, 207);
inline constexpr Colour kShadow = MakeColour(92, 92, 92);
inline constexpr Colour kRaisedInner = MakeColour(118, 118, 118);
inline constexpr Colour kSunkenInner = MakeColour(64, 64, 64);
inline constexpr Colour kFocusInner = MakeColour(168, 168, 168);
inline constexpr Colour kPressedRound = MakeColour(93, 102, 116);
inline constexpr Colour kDisabledText = MakeColour(107, 107, 107);

// --- Shapes ---

struct QORCST_CORE_EXPORT Polyline {
    Colour colour = 0;
    std::vector<Point> points;
    friend bool operator==(const Polyline&, const Polyline&) = default;
};

struct QORCST_CORE_EXPORT Pixel {
    Point at;
    Colour colour = 0;
    friend bool operator==(const Pixel&, const Pixel&) = default;
};

// The pixels a one-pixel pen sets along a polyline (each segment without its
// end point), in drawing order.
QORCST_CORE_EXPORT std::vector<Point> PolylinePixels(const std::vector<Point>& points);

// Frame kinds of DrawFrame, DrawRoundFrame and DrawPentaFrame.
enum FrameKind : unsigned {
    kFrameLight = 0,    // 0, 1 and any kind above 8: light raised frame
    kFrameScroll = 2,   // sunken: the scroll frame
    kFrameCombo = 3,    // sunken: combo boxes
    kFrameRaised = 4,   // raised: buttons, check boxes, thumbs, headers
    kFrameThin = 5,     // one thin sunken line
    kFrameEdit = 6,     // sunken: edit controls
    kFramePushed = 7,   // sunken: pushed buttons
    kFrameFocused = 8,  // raised with a light inner edge
};

// The two-pixel three-dimensional frame inside r: outer bottom-right, inner
// bottom-right, outer top-left, inner top-left (kind 5 draws the two outer
// lines only).
QORCST_CORE_EXPORT std::vector<Polyline> FrameLines(const Rect& r, unsigned kind);

// The one-pixel cut-corner outline: the polyline in the given colour, then
// the four corner pixels in the dark background colour whatever the scheme.
struct QORCST_CORE_EXPORT RoundRectShape {
    Polyline outline;
    std::array<Pixel, 4> corners;
};
QORCST_CORE_EXPORT RoundRectShape RoundRectOutline(const Rect& r, Colour colour);
// The two nested outlines of DrawRoundFrame in drawing order: inner (r
// deflated by one) and then outer (r itself).
QORCST_CORE_EXPORT std::array<RoundRectShape, 2> RoundFrame(const Rect& r, unsigned kind);

// The outline of a slider thumb with one pointed end: direction 0 up, 1 down,
// 2 left; any other direction gives nothing. Order: outer 1, inner 1, outer
// 2, inner 2.
QORCST_CORE_EXPORT std::vector<Polyline> PentaFrameLines(const Rect& r, unsigned kind, int direction);

// DrawCheckBox: the whole rectangle outlined with the pen width in the frame
// colour and filled; the caller's rectangle is deflated by 2 on every side
// (also when unchecked) and, when checked, the six-vertex mark is filled and
// outlined in the mark colour.
struct QORCST_CORE_EXPORT CheckBoxShape {
    Rect box;
    int penWidth = 1;
    Colour frame = 0;
    Colour fill = 0;
    bool checked = false;
    std::array<Point, 6> mark{};
    Colour markColour = 0;
};
QORCST_CORE_EXPORT CheckBoxShape CheckBoxGeometry(Rect& r, int checked, int penWidth, int markSize, Colour frame,
                                                  Colour mark, Colour fill);

// DrawRadioMark: a rectangle that is not 12 wide is inflated by
// (12 - width) / 2 each way (the caller's rectangle keeps the change); the
// 24-vertex circle is outlined in the frame colour and filled; when checked
// an ellipse in the mark colour fills the rectangle deflated by 4.
struct QORCST_CORE_EXPORT RadioMarkShape {
    std::array<Point, 24> circle{};
    Colour frame = 0;
    Colour fill = 0;
    bool checked = false;
    Rect dot;
    Colour markColour = 0;
};
QORCST_CORE_EXPORT RadioMarkShape RadioMarkGeometry(Rect& r, int checked, Colour frame, Colour mark, Colour fill);

// The gradient colour at device coordinate p for a run of `extent` pixels:
// per channel (from + trunc(p * (to - from) / extent)) mod 256.
QORCST_CORE_EXPORT Colour GradientColourAt(Colour from, Colour to, int extent, int p);
// DrawGradationRect as one-pixel bands: direction 0 one column per x from
// left to right, direction 1 the row y = H - k for k = 0 .. H - 1 with the
// colour of position top + k; any other direction nothing.
struct QORCST_CORE_EXPORT Band {
    Rect rect;
    Colour colour = 0;
    friend bool operator==(const Band&, const Band&) = default;
};
QORCST_CORE_EXPORT std::vector<Band> GradientBands(const Rect& r, Colour from, Colour to, int direction);

// Draw3DButtonRect: the lines in drawing order, each with the pen it takes.
struct QORCST_CORE_EXPORT PenLine {
    bool dark = true;
    std::vector<Point> points;
    friend bool operator==(const PenLine&, const PenLine&) = default;
};
QORCST_CORE_EXPORT std::vector<PenLine> ButtonEdgeLines(const Rect& r, int pushed);

}  // namespace lumivex::theme

namespace lumivex {

// The mix-in of every themed window: the colour scheme read once, when the
// object is made; the window keeps it for its lifetime, so a changed setting
// applies to windows made afterwards.
class QORCST_CORE_EXPORT CQorDialogBase {
public:
    CQorDialogBase() : m_nColorScheme(theme::ReadColorScheme()) {}
    CQorDialogBase(const CQorDialogBase&) = default;
    CQorDialogBase& operator=(const CQorDialogBase&) = default;
    virtual ~CQorDialogBase() = default;

    int GetColorScheme() const noexcept { return m_nColorScheme; }
    bool IsDarkScheme() const noexcept { return theme::IsDark(m_nColorScheme); }

protected:
    int m_nColorScheme;
};

}  // namespace lumivex
