// The three custom controls without a toolkit: the min/max slider, the
// direction pad and the arrangement box. Each model keeps the control's
// state and answers the pointer with the reports its parent gets; the Qt
// widgets only paint the model and forward the events.
//
// Rectangles are (left, top, right, bottom) with the right and bottom edges
// exclusive; a point lies in a rectangle when left <= x < right and
// top <= y < bottom.
#pragma once

#include "qorcst_core/Export.h"
#include "platform/WinTypes.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace lumivex {

// --- Shared ---

// Message numbers of the reports to the parent. The report carries the
// control's id and, as one word, the value in the low 16 bits and the event
// code in the high 16 bits.
inline constexpr unsigned kSliderMessage1 = 0x2402;
inline constexpr unsigned kSliderMessage2 = 0x3403;
inline constexpr unsigned kSliderMessage3 = 0x3404;
inline constexpr unsigned kSliderMessage4 = 0x3405;
inline constexpr unsigned kDirectionMessage = 0x2404;

// Event codes of the slider reports.
inline constexpr int kSliderPressed = 2;
inline constexpr int kSliderMoved = 3;
inline constexpr int kSliderReleased = 4;

struct QORCST_CORE_EXPORT ControlReport {
    unsigned message = 0;
    int value = 0;
    int code = 0;
    // The word as the parent receives it.
    std::uint32_t WParam() const noexcept {
        return (static_cast<std::uint32_t>(value) & 0xFFFFu) | (static_cast<std::uint32_t>(code) << 16);
    }
    friend bool operator==(const ControlReport&, const ControlReport&) = default;
};

// Qt needs no window classes; the entry points stay for the program's
// start-up and answer 1.
QORCST_CORE_EXPORT int CustomRegister();
QORCST_CORE_EXPORT int CustomUnregister();

// The palette the three controls share (0x00BBGGRR).
inline constexpr Colour kCustomFace = 0x282828;
inline constexpr Colour kCustomLight = 0xC4C4C4;
inline constexpr Colour kCustomDark = 0x5C5C5C;
inline constexpr Colour kCustomHighlight = 0xDEDEDE;
inline constexpr Colour kCustomFrame = 0x000000;

QORCST_CORE_EXPORT bool PtInRect(const Rect& r, Point p) noexcept;
QORCST_CORE_EXPORT bool Intersects(const Rect& a, const Rect& b) noexcept;

// --- Min/max slider ---

class QORCST_CORE_EXPORT MinMaxSliderModel {
public:
    // Thumb width and height, scale-strip height and the third thumb's drop,
    // already scaled to the display.
    struct Metrics {
        int thumbWidth = 12;
        int thumbHeight = 12;
        int scaleHeight = 11;
        int thirdDrop = 11;
    };
    static Metrics MetricsFor(double uiRatio);

    MinMaxSliderModel();
    explicit MinMaxSliderModel(Metrics m);

    // Every field back to its initial value, then laid out in the client
    // rectangle (creation and binding).
    void Reset(const Rect& client);
    // Lays out again in the client rectangle given last.
    void Layout();
    // Lays out in a new client rectangle, keeping every value.
    void SetClient(const Rect& client);

    // Conversions, truncating toward zero; a track without width gives the
    // range minimum.
    int XOfValue(int v) const noexcept;
    int ValueOfX(int x) const noexcept;
    Rect ThumbRectAt(int thumb, int x) const noexcept;

    int SetPos(int thumb, int value);  // thumbs 1 to 3; the old value
    int GetPos(int thumb) const noexcept;
    double SetPos4(double fraction);  // the old fraction
    double GetPos4() const noexcept { return m_fraction4; }
    int CalcPos4() const noexcept;
    // False, changing nothing, when minimum >= maximum. The thumbs keep
    // their pixel places until their positions are set again.
    bool SetRange(int minimum, int maximum) noexcept;
    int RangeMin() const noexcept { return m_min; }
    int RangeMax() const noexcept { return m_max; }
    void Show(int thumb, bool show) noexcept;
    bool IsShown(int thumb) const noexcept;
    void SetScale(int interval);
    int ScaleInterval() const noexcept { return m_interval; }
    void ShowScale(bool show);
    bool ScaleShown() const noexcept { return m_scaleShown; }
    std::uint8_t SetStyle(std::uint8_t style) noexcept;
    std::uint8_t Style() const noexcept { return m_style; }
    bool FullColour() const noexcept { return (m_style & 1) != 0; }

    const Rect& Track() const noexcept { return m_track; }
    const Rect& ScaleRect() const noexcept { return m_scale; }
    const Rect& ThumbRect(int thumb) const noexcept { return m_thumbs[Index(thumb)].rect; }
    int ThumbX(int thumb) const noexcept { return m_thumbs[Index(thumb)].x; }
    bool Dragging(int thumb) const noexcept { return m_thumbs[Index(thumb)].drag; }
    bool Captured() const noexcept { return m_captured; }

    // The pointer. Each answer lists the reports to send, in order; the
    // widget repaints whenever `changed` says so.
    struct Answer {
        std::vector<ControlReport> reports;
        bool changed = false;
        bool releaseCapture = false;
    };
    Answer Press(Point p);
    Answer Move(Point p);
    Answer Release(Point p);
    void CancelMode() noexcept;

    // Columns of the scale's ticks: n = (maximum - minimum) / interval; the
    // ticks stand at left + trunc(i * width / n) for i from `first` to n - 1.
    // No ticks for a zero interval or n = 0.
    std::vector<int> TickColumns(int first) const;

    static unsigned MessageOf(int thumb) noexcept;

private:
    struct Thumb {
        int pos = 0;
        int x = 0;
        Rect rect;
        bool shown = true;
        bool drag = false;
    };
    static std::size_t Index(int thumb) noexcept {
        return static_cast<std::size_t>(thumb < 1 ? 0 : thumb > 4 ? 3 : thumb - 1);
    }
    void Place(int thumb);
    // Thumbs 1 and 2 never touch nor pass each other.
    bool Blocked(int thumb, const Rect& moved) const noexcept;
    ControlReport Report(int thumb, int value, int code) const noexcept { return {MessageOf(thumb), value, code}; }

    Metrics m_metrics;
    Rect m_client;
    Rect m_track;
    Rect m_scale;
    int m_min = 0;
    int m_max = 100;
    double m_fraction4 = 0.5;
    std::array<Thumb, 4> m_thumbs{};
    bool m_scaleShown = false;
    int m_interval = 10;
    std::uint8_t m_style = 0;
    bool m_captured = false;
};

// --- Direction pad ---

enum Direction : int { kDirNone = -1, kDirUp = 0, kDirDown = 1, kDirRight = 2, kDirLeft = 3 };

// The four triangles of two corners and the centre, in the order up, down,
// right, left.
QORCST_CORE_EXPORT std::array<std::array<Point, 3>, 4> DirectionZones(const Rect& client);
// The first zone that holds the point's pixel (its centre, edges included);
// -1 when none does or the client is empty.
QORCST_CORE_EXPORT int DirectionAt(const Rect& client, Point p);
// The repeat period: the double-click time / 20 (at least 1 ms).
QORCST_CORE_EXPORT int RepeatPeriodMs(int doubleClickMs) noexcept;

// The press, the repeat and the end of a press. The timer ticks come from
// outside (a real timer or a test's clock).
class QORCST_CORE_EXPORT DirectionButtonModel {
public:
    struct Answer {
        std::vector<ControlReport> reports;
        bool startTimer = false;
        bool stopTimer = false;
        bool releaseCapture = false;
        bool redraw = false;
    };
    Answer Press(int direction);
    Answer Tick();
    // The pointer's zone while held: another zone ends the repeat for good.
    Answer Move(int direction);
    Answer Release();
    Answer CancelMode();

    int PressedDirection() const noexcept { return m_direction; }
    bool Repeating() const noexcept { return m_repeating; }
    bool Captured() const noexcept { return m_captured; }
    int Ticks() const noexcept { return m_ticks; }

private:
    ControlReport Report() const noexcept { return {kDirectionMessage, m_direction, 0}; }
    int m_direction = kDirNone;
    bool m_repeating = false;
    bool m_captured = false;
    int m_ticks = 0;
};

// A clock of repeat ticks: the widget uses a timer, tests advance by hand.
class QORCST_CORE_EXPORT TickSource {
public:
    virtual ~TickSource() = default;
    virtual void Start(int periodMs, std::function<void()> onTick) = 0;
    virtual void Stop() = 0;
};

// A hand-driven clock: Advance runs every tick due in the elapsed time.
class QORCST_CORE_EXPORT ManualTickSource : public TickSource {
public:
    void Start(int periodMs, std::function<void()> onTick) override;
    void Stop() override;
    void Advance(int ms);
    bool Running() const noexcept { return m_running; }
    int Period() const noexcept { return m_period; }

private:
    std::function<void()> m_onTick;
    int m_period = 0;
    int m_elapsed = 0;
    bool m_running = false;
};

// --- Arrangement box ---

// The names of the nine cells, row by row from the left top.
QORCST_CORE_EXPORT const char* ArrangeCellName(int cell) noexcept;

class QORCST_CORE_EXPORT ArrangeBoxModel {
public:
    // Cells of ((width - 1) / 3) x ((height - 1) / 3); the selection back to 4.
    void Layout(const Rect& client);
    // Above 8 (or below -1): -1, nothing changed. Otherwise the cell.
    int SetPos(int cell) noexcept;
    int GetPos() const noexcept { return m_selected; }
    const Rect& Box() const noexcept { return m_box; }
    const Rect& Cell(int cell) const noexcept {
        return m_cells[static_cast<std::size_t>(cell < 0 ? 0 : cell > 8 ? 8 : cell)];
    }
    // The cell under the point, -1 outside the box.
    int CellAt(Point p) const noexcept;

    // True when the selection changed (the widget repaints).
    bool Press(Point p);
    bool Move(Point p);
    void Release() noexcept { m_captured = false; }
    bool Captured() const noexcept { return m_captured; }
    // The hover rule: the point lies in the selected cell grown by 2 to the
    // right and bottom.
    bool HoverAt(Point p) const noexcept;
    // The box drawn unscaled from the 48 x 45 image: client height 48.
    bool DrawsUnscaled(int clientHeight) const noexcept { return clientHeight == 48; }

private:
    int m_selected = 4;
    Rect m_box;
    std::array<Rect, 9> m_cells{};
    bool m_captured = false;
};

}  // namespace lumivex
