// The custom controls' state, free of any toolkit.
#include "qorcst/CustomControls.h"

#include <algorithm>
#include <cmath>

namespace lumivex {

int CustomRegister() { return 1; }
int CustomUnregister() { return 1; }

bool PtInRect(const Rect& r, Point p) noexcept {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

bool Intersects(const Rect& a, const Rect& b) noexcept {
    return std::max(a.left, b.left) < std::min(a.right, b.right) &&
           std::max(a.top, b.top) < std::min(a.bottom, b.bottom);
}

// --- Min/max slider ---

MinMaxSliderModel::Metrics MinMaxSliderModel::MetricsFor(double uiRatio) {
    Metrics m;
    m.thumbWidth = m.thumbHeight = static_cast<int>(std::trunc(12 * uiRatio));
    m.scaleHeight = m.thirdDrop = static_cast<int>(std::trunc(11 * uiRatio));
    return m;
}

MinMaxSliderModel::MinMaxSliderModel() : MinMaxSliderModel(Metrics{}) {}

MinMaxSliderModel::MinMaxSliderModel(Metrics m) : m_metrics(m) { Reset({}); }

unsigned MinMaxSliderModel::MessageOf(int thumb) noexcept {
    switch (thumb) {
        case 1: return kSliderMessage1;
        case 2: return kSliderMessage2;
        case 3: return kSliderMessage3;
        default: return kSliderMessage4;
    }
}

void MinMaxSliderModel::Reset(const Rect& client) {
    m_client = client;
    m_min = 0;
    m_max = 100;
    m_fraction4 = 0.5;
    m_thumbs = {};
    m_thumbs[0].pos = 0;
    m_thumbs[1].pos = 100;
    m_thumbs[2].pos = 50;
    m_thumbs[2].shown = false;
    m_thumbs[3].shown = false;
    m_scaleShown = false;
    m_interval = 10;
    m_style = 0;
    m_captured = false;
    Layout();
}

void MinMaxSliderModel::SetClient(const Rect& client) {
    m_client = client;
    Layout();
}

void MinMaxSliderModel::Layout() {
    const Rect& r = m_client;
    const int w = m_metrics.thumbWidth;
    m_track = r;
    if (m_scaleShown) m_track.top = m_metrics.scaleHeight;
    m_track.left = r.left + w;
    m_track.right = r.right + 1 - w;
    for (int t = 1; t <= 4; ++t) Place(t);
    m_scale = {r.left + w, r.top, r.right - w, r.top + m_metrics.scaleHeight};
}

int MinMaxSliderModel::XOfValue(int v) const noexcept {
    if (m_max == m_min) return m_track.left;
    const double d = static_cast<double>(m_track.right - m_track.left) / (m_max - m_min) * (v - m_min);
    return static_cast<int>(std::trunc(d)) + m_track.left;
}

int MinMaxSliderModel::ValueOfX(int x) const noexcept {
    const int width = m_track.right - m_track.left;
    if (width == 0) return m_min;
    const double d = static_cast<double>(m_max - m_min) / width * (x - m_track.left);
    return static_cast<int>(std::trunc(d)) + m_min;
}

Rect MinMaxSliderModel::ThumbRectAt(int thumb, int x) const noexcept {
    const int half = m_metrics.thumbWidth / 2;
    Rect r;
    r.left = x - half;
    r.right = r.left + half * 2;
    r.top = m_track.top - 1 + (thumb == 3 ? m_metrics.thirdDrop : 0);
    r.bottom = r.top + m_metrics.thumbHeight - 1;
    return r;
}

void MinMaxSliderModel::Place(int thumb) {
    Thumb& t = m_thumbs[Index(thumb)];
    t.x = XOfValue(thumb == 4 ? CalcPos4() : t.pos);
    t.rect = ThumbRectAt(thumb, t.x);
}

int MinMaxSliderModel::SetPos(int thumb, int value) {
    if (thumb < 1 || thumb > 3) return 0;
    Thumb& t = m_thumbs[Index(thumb)];
    const int old = t.pos;
    t.pos = value;
    Place(thumb);
    return old;
}

int MinMaxSliderModel::GetPos(int thumb) const noexcept {
    if (thumb == 4) return CalcPos4();
    return m_thumbs[Index(thumb)].pos;
}

double MinMaxSliderModel::SetPos4(double fraction) {
    const double old = m_fraction4;
    m_fraction4 = fraction;
    Place(4);
    return old;
}

int MinMaxSliderModel::CalcPos4() const noexcept {
    const double p1 = m_thumbs[0].pos, p2 = m_thumbs[1].pos;
    return static_cast<int>(std::trunc((p2 - p1) * m_fraction4 + p1));
}

bool MinMaxSliderModel::SetRange(int minimum, int maximum) noexcept {
    if (minimum >= maximum) return false;
    m_min = minimum;
    m_max = maximum;
    return true;
}

void MinMaxSliderModel::Show(int thumb, bool show) noexcept { m_thumbs[Index(thumb)].shown = show; }
bool MinMaxSliderModel::IsShown(int thumb) const noexcept { return m_thumbs[Index(thumb)].shown; }

void MinMaxSliderModel::SetScale(int interval) {
    m_interval = interval;
    Layout();
}

void MinMaxSliderModel::ShowScale(bool show) {
    m_scaleShown = show;
    Layout();
}

std::uint8_t MinMaxSliderModel::SetStyle(std::uint8_t style) noexcept {
    const std::uint8_t old = m_style;
    m_style = style;
    return old;
}

bool MinMaxSliderModel::Blocked(int thumb, const Rect& moved) const noexcept {
    const Thumb& th = m_thumbs[Index(thumb)];
    const Thumb& other = m_thumbs[Index(thumb == 1 ? 2 : 1)];
    if (!other.shown) return false;
    if (Intersects(moved, other.rect)) return true;
    // A quick pointer may jump past the other thumb between two moves; the
    // minimum must never pass the maximum, so the jump is refused too.
    return (th.rect.left < other.rect.left) != (moved.left < other.rect.left);
}

MinMaxSliderModel::Answer MinMaxSliderModel::Press(Point p) {
    Answer a;
    for (int t = 1; t <= 4; ++t) {
        Thumb& th = m_thumbs[Index(t)];
        if (!th.shown || !PtInRect(th.rect, p)) continue;
        m_captured = true;
        th.drag = true;
        a.reports.push_back(Report(t, GetPos(t), kSliderPressed));
        a.changed = true;
    }
    return a;
}

MinMaxSliderModel::Answer MinMaxSliderModel::Move(Point p) {
    Answer a;
    if (!m_captured) return a;
    const int grow = m_track.bottom - m_track.top;
    const Rect grown{m_track.left - grow, m_track.top - grow, m_track.right + grow, m_track.bottom + grow};
    if (!PtInRect(grown, p)) {
        CancelMode();
        a.releaseCapture = true;
        a.changed = true;
        return a;
    }
    const int x = std::clamp(p.x, m_track.left, std::max(m_track.left, m_track.right));
    Thumb& t1 = m_thumbs[0];
    Thumb& t2 = m_thumbs[1];
    Thumb& t4 = m_thumbs[3];
    const auto follow4 = [&] {
        if (!t4.shown) return;
        t4.rect.left = static_cast<int>(std::trunc((t2.rect.left - t1.rect.left) * m_fraction4 + t1.rect.left));
        t4.rect.right = static_cast<int>(std::trunc((t2.rect.right - t1.rect.right) * m_fraction4 + t1.rect.right));
        t4.x = (t4.rect.left + t4.rect.right) / 2;
    };
    for (int t = 1; t <= 4; ++t) {
        Thumb& th = m_thumbs[Index(t)];
        if (!th.drag) continue;
        const Rect moved = ThumbRectAt(t, x);
        const int value = ValueOfX(x);
        if (t == 1 || t == 2) {
            if (Blocked(t, moved)) return a;
            th.pos = value;
            th.x = x;
            th.rect = moved;
            follow4();
            a.reports.push_back(Report(t, value, kSliderMoved));
        } else if (t == 3) {
            th.pos = value;
            th.x = x;
            th.rect = moved;
            a.reports.push_back(Report(t, value, kSliderMoved));
        } else {
            if (t1.shown && Intersects(moved, t1.rect)) return a;
            if (t2.shown && Intersects(moved, t2.rect)) return a;
            if (moved.left < t1.rect.left || moved.right > t2.rect.right) return a;
            // Equal ends leave no room for a fraction; the move is refused.
            if (t2.pos == t1.pos) return a;
            m_fraction4 = static_cast<double>(value - t1.pos) / (t2.pos - t1.pos);
            th.x = x;
            th.rect = moved;
            a.reports.push_back(Report(t, value, kSliderMoved));
        }
        a.changed = true;
        return a;
    }
    return a;
}

MinMaxSliderModel::Answer MinMaxSliderModel::Release(Point p) {
    Answer a;
    a.releaseCapture = m_captured;
    m_captured = false;
    if (PtInRect(m_track, p)) {
        for (int t = 1; t <= 3; ++t) {
            Thumb& th = m_thumbs[Index(t)];
            if (!th.drag) continue;
            const int x = p.x;
            const Rect moved = ThumbRectAt(t, x);
            bool take = true;
            if (t != 3) take = !Blocked(t, moved);
            if (take) {
                th.pos = ValueOfX(x);
                th.x = x;
                th.rect = moved;
            }
            a.reports.push_back(Report(t, th.pos, kSliderReleased));
            break;
        }
    }
    for (Thumb& th : m_thumbs) th.drag = false;
    a.changed = true;
    return a;
}

void MinMaxSliderModel::CancelMode() noexcept {
    m_captured = false;
    for (Thumb& th : m_thumbs) th.drag = false;
}

std::vector<int> MinMaxSliderModel::TickColumns(int first) const {
    std::vector<int> out;
    if (m_interval == 0) return out;
    const int n = (m_max - m_min) / m_interval;
    if (n <= 0) return out;
    const int width = m_scale.right - m_scale.left;
    for (int i = first; i < n; ++i)
        out.push_back(m_scale.left + static_cast<int>(static_cast<long long>(i) * width / n));
    return out;
}

// --- Direction pad ---

std::array<std::array<Point, 3>, 4> DirectionZones(const Rect& c) {
    const int l = c.left, t = c.top, r = c.right, b = c.bottom;
    const Point m{r - (r - l) / 2, b - (b - t) / 2};
    return {{{Point{l, t}, Point{r, t}, m},
             {Point{r, b}, Point{l, b}, m},
             {Point{r, t}, Point{r, b}, m},
             {Point{l, b}, Point{l, t}, m}}};
}

namespace {

double Cross(double ax, double ay, double bx, double by, double px, double py) {
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

bool InTriangle(const std::array<Point, 3>& tri, double px, double py) {
    const double d1 = Cross(tri[0].x, tri[0].y, tri[1].x, tri[1].y, px, py);
    const double d2 = Cross(tri[1].x, tri[1].y, tri[2].x, tri[2].y, px, py);
    const double d3 = Cross(tri[2].x, tri[2].y, tri[0].x, tri[0].y, px, py);
    const bool neg = d1 < 0 || d2 < 0 || d3 < 0;
    const bool pos = d1 > 0 || d2 > 0 || d3 > 0;
    return !(neg && pos);
}

}  // namespace

int DirectionAt(const Rect& client, Point p) {
    if (client.Width() <= 0 || client.Height() <= 0) return kDirNone;
    if (!PtInRect(client, p)) return kDirNone;
    const auto zones = DirectionZones(client);
    for (int z = 0; z < 4; ++z)
        if (InTriangle(zones[static_cast<std::size_t>(z)], p.x + 0.5, p.y + 0.5)) return z;
    return kDirNone;
}

int RepeatPeriodMs(int doubleClickMs) noexcept { return std::max(1, doubleClickMs / 20); }

DirectionButtonModel::Answer DirectionButtonModel::Press(int direction) {
    Answer a;
    m_captured = true;
    m_direction = direction;
    m_repeating = true;
    m_ticks = 0;
    a.reports.push_back(Report());
    a.startTimer = true;
    a.redraw = true;
    return a;
}

DirectionButtonModel::Answer DirectionButtonModel::Tick() {
    Answer a;
    if (!m_repeating) return a;
    if (m_ticks > 5) a.reports.push_back(Report());
    ++m_ticks;
    return a;
}

DirectionButtonModel::Answer DirectionButtonModel::Move(int direction) {
    Answer a;
    if (!m_repeating || direction == m_direction) return a;
    m_repeating = false;
    a.stopTimer = true;
    a.releaseCapture = m_captured;
    m_captured = false;
    a.redraw = true;
    return a;
}

DirectionButtonModel::Answer DirectionButtonModel::Release() {
    Answer a;
    if (m_captured) {
        a.releaseCapture = true;
        a.redraw = true;
    }
    m_captured = false;
    m_repeating = false;
    m_ticks = 0;
    a.stopTimer = true;
    return a;
}

DirectionButtonModel::Answer DirectionButtonModel::CancelMode() {
    Answer a = Release();
    a.redraw = true;
    return a;
}

void ManualTickSource::Start(int periodMs, std::function<void()> onTick) {
    m_onTick = std::move(onTick);
    m_period = std::max(1, periodMs);
    m_elapsed = 0;
    m_running = true;
}

void ManualTickSource::Stop() { m_running = false; }

void ManualTickSource::Advance(int ms) {
    for (int i = 0; i < ms && m_running; ++i) {
        if (++m_elapsed % m_period == 0 && m_onTick) m_onTick();
    }
}

// --- Arrangement box ---

const char* ArrangeCellName(int cell) noexcept {
    static constexpr const char* kNames[9] = {"LeftTop",     "CenterTop",  "RightTop",     "LeftCenter", "CenterCenter",
                                              "RightCenter", "LeftBottom", "CenterBottom", "RightBottom"};
    return cell >= 0 && cell < 9 ? kNames[cell] : "";
}

void ArrangeBoxModel::Layout(const Rect& client) {
    const int cw = (client.Width() - 1) / 3;
    const int ch = (client.Height() - 1) / 3;
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 3; ++col)
            m_cells[static_cast<std::size_t>(row * 3 + col)] = {col * cw, row * ch, (col + 1) * cw, (row + 1) * ch};
    m_box = {0, 0, 3 * cw, 3 * ch};
    m_selected = 4;
}

int ArrangeBoxModel::SetPos(int cell) noexcept {
    if (cell > 8 || cell < -1) return -1;
    m_selected = cell;
    return cell;
}

int ArrangeBoxModel::CellAt(Point p) const noexcept {
    if (!PtInRect(m_box, p)) return -1;
    for (int i = 0; i < 9; ++i)
        if (PtInRect(m_cells[static_cast<std::size_t>(i)], p)) return i;
    return -1;
}

bool ArrangeBoxModel::Press(Point p) {
    const int cell = CellAt(p);
    if (cell < 0) return false;
    m_captured = true;
    const bool changed = cell != m_selected;
    m_selected = cell;
    return changed;
}

bool ArrangeBoxModel::Move(Point p) {
    if (!m_captured) return false;
    const int cell = CellAt(p);
    if (cell < 0 || cell == m_selected) return false;
    m_selected = cell;
    return true;
}

bool ArrangeBoxModel::HoverAt(Point p) const noexcept {
    if (m_selected < 0) return false;
    Rect r = Cell(m_selected);
    r.right += 2;
    r.bottom += 2;
    return PtInRect(r, p);
}

}  // namespace lumivex
