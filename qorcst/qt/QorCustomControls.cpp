// The custom controls' widgets: painting and pointer forwarding.
#include "qorcst/qt/QorCustomControls.h"

#include "qorcst/qt/QorStyle.h"
#include "qorcst/ResScale.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyleOptionButton>

#include <cmath>

namespace lumivex {

namespace {

QColor C(Colour c) { return ToQColor(c); }

// Widget-local coordinates, rounded from Qt's fractional position to whole pixels, as the models
// take them.
Point At(const QMouseEvent* e) { return {e->position().toPoint().x(), e->position().toPoint().y()}; }

// A timer that ticks with the given period.
class TimerTickSource : public TickSource {
public:
    // Replaces the callback and the period together. The old connection is dropped first, because
    // each connect adds another one: without the disconnect, a second Start would make every
    // timeout call the callback twice.
    void Start(int periodMs, std::function<void()> onTick) override {
        m_onTick = std::move(onTick);
        QObject::disconnect(&m_timer, nullptr, nullptr, nullptr);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            if (m_onTick) m_onTick();
        });
        m_timer.start(periodMs);
    }
    void Stop() override { m_timer.stop(); }

private:
    QTimer m_timer;
    std::function<void()> m_onTick;
};

}  // namespace

// --- Art ---

QImage MakeSliderGlyph(int thumb, bool pressed, bool disabled, bool fullColour) {
    QImage img(12, 12, QImage::Format_RGB32);
    // The image has no alpha channel, so the corners around the triangle are painted in the face
    // colour and cover whatever lies under the thumb.
    img.fill(C(kCustomFace));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing, false);
    // The triangle with its apex at the top centre of the 11 x 11 glyph.
    const QPolygon tri({QPoint(5, 0), QPoint(10, 10), QPoint(0, 10)});
    QColor fill, outline;
    if (disabled) {
        fill = C(kCustomFace);
        outline = fullColour ? QColor(132, 132, 132) : C(kCustomDark);
    } else if (fullColour) {
        static const int kFill[4] = {48, 224, 140, 140};
        // The thumb is clamped to 1..4 so that it always indexes the table, and a pressed thumb is
        // 24 levels darker. Thumb 3, for example, goes from 140 to 116 when pressed, and its
        // outline, at half the fill, from 70 to 58.
        const int g = std::clamp(kFill[std::clamp(thumb, 1, 4) - 1] + (pressed ? -24 : 0), 0, 255);
        fill = QColor(g, g, g);
        outline = thumb == 1 ? QColor(0, 0, 0) : QColor(g / 2, g / 2, g / 2);
    } else {
        fill = thumb == 1 ? C(kCustomLight) : thumb == 2 ? C(kCustomFace) : C(kCustomDark);
        outline = C(kCustomLight);
    }
    p.setPen(outline);
    p.setBrush(fill);
    // With reduced colours the state shows as a pattern instead of a shade. This brush replaces
    // the solid one set just before, and the gaps of the pattern let the face colour of the
    // background through.
    if (!fullColour && !disabled && (thumb >= 3 || pressed))
        p.setBrush(
            QBrush(pressed ? C(kCustomHighlight) : C(kCustomLight), pressed ? Qt::Dense4Pattern : Qt::BDiagPattern));
    p.drawPolygon(tri);
    return img;
}

// Builds three 35 x 35 frames stacked downwards: 0 is the button at rest, 1 pushed, 2 disabled.
// CDirectionButton::paintEvent picks a frame by the offset f * 35, so the order and the height of
// the frames must stay in step with it.
QImage MakeDirectionPadImage() {
    QImage img(35, 105, QImage::Format_RGB32);
    img.fill(C(kCustomFace));
    QPainter p(&img);
    for (int frame = 0; frame < 3; ++frame) {
        const int top = frame * 35;
        const QColor face = frame == 1 ? QColor(24, 24, 24) : frame == 2 ? QColor(36, 36, 36) : QColor(52, 52, 52);
        const QColor ink = frame == 2 ? C(theme::kDisabledText) : C(kCustomLight);
        p.fillRect(0, top, 35, 35, face);
        PaintFrame(p, {0, top, 35, top + 35}, frame == 1 ? theme::kFramePushed : theme::kFrameRaised);
        p.setPen(frame == 2 ? C(kCustomDark) : C(kCustomFrame));
        // The two diagonals part the face into four triangles, one for each direction.
        p.drawLine(2, top + 2, 32, top + 32);
        p.drawLine(32, top + 2, 2, top + 32);
        p.setPen(Qt::NoPen);
        p.setBrush(ink);
        // The pushed frame moves its arrows one pixel right and down: the tip of the upper one
        // goes from (17, 4) to (18, 5) within the frame.
        const int o = frame == 1 ? 1 : 0;
        p.drawPolygon(
            QPolygon({QPoint(17 + o, top + 4 + o), QPoint(21 + o, top + 9 + o), QPoint(13 + o, top + 9 + o)}));
        p.drawPolygon(
            QPolygon({QPoint(17 + o, top + 30 + o), QPoint(13 + o, top + 25 + o), QPoint(21 + o, top + 25 + o)}));
        p.drawPolygon(
            QPolygon({QPoint(30 + o, top + 17 + o), QPoint(25 + o, top + 13 + o), QPoint(25 + o, top + 21 + o)}));
        p.drawPolygon(
            QPolygon({QPoint(4 + o, top + 17 + o), QPoint(9 + o, top + 21 + o), QPoint(9 + o, top + 13 + o)}));
    }
    return img;
}

// Holds two 3 x 3 grids of 16 x 15 cells, the plain one above and the selected look 45 rows below.
// Cell 5 (row 1, column 2) is thus found at (32, 15) plain and at (32, 60) selected;
// CArrangeBox::paintEvent relies on these offsets.
QImage MakeArrangeBoxImage() {
    QImage img(48, 90, QImage::Format_RGB32);
    img.fill(C(kCustomFace));
    QPainter p(&img);
    for (int half = 0; half < 2; ++half)
        for (int row = 0; row < 3; ++row)
            for (int col = 0; col < 3; ++col) {
                const QRect cell(col * 16, half * 45 + row * 15, 16, 15);
                p.fillRect(cell, half ? QColor(51, 153, 255) : QColor(52, 52, 52));
                PaintFrame(p, {cell.x(), cell.y(), cell.x() + 16, cell.y() + 15},
                           half ? theme::kFramePushed : theme::kFrameRaised);
                // A 4 x 4 mark in the middle of the cell: 6 columns are left on either side, and 5
                // rows above against 6 below.
                p.fillRect(cell.x() + 6, cell.y() + 5, 4, 4, half ? QColor(255, 255, 255) : C(kCustomLight));
            }
    return img;
}

// --- Min/max slider ---

CMinMaxSlider::CMinMaxSlider(QWidget* parent)
    : QWidget(parent), m_model(MinMaxSliderModel::MetricsFor(CResScale().GetRatio(LogicalDpiOf(this)))) {
    // Qt no longer clears the background before a paint, so paintEvent has to cover the whole
    // widget. It does so by filling its buffer first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Returns the position the model held before. With redraw 0 the screen stays as it is, so a caller
// can make several changes and ask for the redraw with the last. Like the other setters here it
// emits no Notify; reports come only from pointer input, through Send.
int CMinMaxSlider::SetPos(int thumb, int value, int redraw) {
    const int old = m_model.SetPos(thumb, value);
    if (redraw) update();
    return old;
}

double CMinMaxSlider::CustomSetSliderPos4(double fraction, int redraw) {
    const double old = m_model.SetPos4(fraction);
    if (redraw) update();
    return old;
}

int CMinMaxSlider::CustomSetSliderRange(int minimum, int maximum, int redraw) {
    // A range the model refuses gives 0 and no redraw, whatever the caller asked for.
    if (!m_model.SetRange(minimum, maximum)) return 0;
    if (redraw) update();
    return 1;
}

int CMinMaxSlider::Show(int thumb, int show, int redraw) {
    m_model.Show(thumb, show != 0);
    if (redraw) update();
    return 1;
}

int CMinMaxSlider::CustomSetSliderScale(int interval, int redraw) {
    m_model.SetScale(interval);
    if (redraw) update();
    return 1;
}

int CMinMaxSlider::CustomShowSliderScale(int show, int redraw) {
    m_model.ShowScale(show != 0);
    if (redraw) update();
    return 1;
}

std::uint8_t CMinMaxSlider::CustomSetSliderStyle(std::uint8_t style, int redraw) {
    const std::uint8_t old = m_model.SetStyle(style);
    if (redraw) update();
    return old;
}

void CMinMaxSlider::resizeEvent(QResizeEvent*) {
    // The values start out in the constructor; a new size (the first one
    // included, which Qt delivers only when the widget is shown) lays the
    // slider out again and keeps them.
    m_model.SetClient({0, 0, width(), height()});
}

// Carries out what the model answered to a pointer event. update() merely schedules the paint, so
// the receivers of Notify run first and the paint then shows any change they made to the slider as
// well.
void CMinMaxSlider::Send(const MinMaxSliderModel::Answer& a) {
    if (a.changed) update();
    for (const ControlReport& r : a.reports) emit Notify(r.message, ControlIdOf(this), r.value, r.code);
}

void CMinMaxSlider::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Send(m_model.Press(At(e)));
}
// Forwarded without a look at the buttons: the model knows whether a thumb is being dragged. The
// constructor leaves mouse tracking off, so by default Qt delivers moves only while a button is
// down.
void CMinMaxSlider::mouseMoveEvent(QMouseEvent* e) { Send(m_model.Move(At(e))); }
void CMinMaxSlider::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Send(m_model.Release(At(e)));
}

void CMinMaxSlider::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // A disabled widget gets no mouse release, so a drag begun before would otherwise stay
        // open in the model.
        if (!isEnabled()) m_model.CancelMode();
        repaint();
    }
    QWidget::changeEvent(e);
}

void CMinMaxSlider::paintEvent(QPaintEvent*) {
    // Everything is composed off screen and copied in one step at the end, which avoids flicker.
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(C(kCustomFace));
    QPainter p(&buffer);
    const bool enabled = isEnabled();
    const bool dark = IsDarkScheme();
    const Rect s = m_model.ScaleRect();
    if (m_model.ScaleShown() && s.Width() > 0) {
        const int width = s.Width();
        if (m_model.FullColour()) {
            const QColor lineColour = enabled ? (dark ? C(kCustomDark) : C(kCustomLight)) : C(kCustomDark);
            p.fillRect(s.left, s.top + 1, width, 1, lineColour);
            p.fillRect(s.left, s.top + 4, width, 1, lineColour);
            // One column at a time, a grey ramp two pixels high between the two lines. t stays
            // below 1, so the dark scheme runs from 32 to 191 when enabled and from 47 to 98 when
            // disabled; halfway along an enabled dark ramp the level is 32 + 80 = 112.
            for (int x = 0; x < width; ++x) {
                const double t = static_cast<double>(x) / width;
                int level;
                if (enabled)
                    level = dark ? 32 + static_cast<int>(t * 160) : static_cast<int>(t * 255);
                else
                    level = dark ? 47 + static_cast<int>(t * 52) : 147 + static_cast<int>(t * 52);
                p.fillRect(s.left + x, s.top + 2, 1, 2, QColor(level, level, level));
            }
            if (enabled) p.fillRect(s.left, s.top + 5, width, 1, dark ? C(kCustomFace) : C(kCustomHighlight));
            const QColor first = enabled ? C(kCustomLight) : C(kCustomDark);
            const QColor second = C(kCustomFrame);
            p.fillRect(s.left, 1, 1, 8, first);
            p.fillRect(s.right, 1, 1, 8, first);
            for (int x : m_model.TickColumns(enabled ? 1 : 0)) p.fillRect(x, 5, 1, 3, first);
            // A second colour one column to the right gives the marks their relief; a disabled
            // slider stays flat.
            if (enabled) {
                p.fillRect(s.left + 1, 6, 1, 3, second);
                p.fillRect(s.right + 1, 1, 1, 8, second);
                for (int x : m_model.TickColumns(1)) p.fillRect(x + 1, 6, 1, 2, second);
            }
        } else {
            const int h = s.Height(), mid = s.top + h / 2;
            // The highlight goes first, one pixel right of and below the real lines, and the lines
            // are then drawn over it. In the reverse order the highlight would cut into them where
            // the two meet.
            for (int pass = 0; pass < 2; ++pass) {
                const int dx = pass == 0 ? 1 : 0, dy = pass == 0 ? 0 : -1;
                const QColor pen = pass == 0 ? C(kCustomHighlight) : (enabled ? C(kCustomLight) : C(kCustomDark));
                p.fillRect(s.left + dx, mid + dy, width, 1, pen);
                // The halves are rounded down before doubling, so each mark has an odd length
                // centred on the line. With h = 20 a tick reaches 6 pixels either way (13 in all)
                // and the end mark 10 (21 in all).
                for (int x : m_model.TickColumns(0)) p.fillRect(x + dx, mid - h / 3 + dy, 1, 2 * (h / 3) + 1, pen);
                p.fillRect(s.right + dx, mid - h / 2 + dy, 1, 2 * (h / 2) + 1, pen);
            }
        }
    }
    // Thumbs are painted in ascending order, so where two overlap the higher number is on top.
    for (int t = 1; t <= 4; ++t) {
        if (!m_model.IsShown(t)) continue;
        const Rect r = m_model.ThumbRect(t);
        const QImage glyph = MakeSliderGlyph(t, m_model.Dragging(t), !enabled, m_model.FullColour());
        p.drawImage(QRect(r.left, r.top, r.Width(), r.Height()), glyph);
        // Thumb 3 also draws a line across the whole track at the height of its upper edge. It
        // runs over thumbs 1 to 3, while thumb 4 comes later and covers it.
        if (t == 3) {
            const Rect tr = m_model.Track();
            const bool black = !m_model.FullColour() || !dark;
            p.fillRect(tr.left, r.top, tr.Width(), 1, black ? QColor(0, 0, 0) : C(kCustomDark));
        }
    }
    p.end();
    QPainter w(this);
    w.drawImage(0, 0, buffer);
}

// --- Direction button ---

CDirectionButton::CDirectionButton(QWidget* parent)
    : QWidget(parent),
      m_ownSource(std::make_unique<TimerTickSource>()),
      m_source(m_ownSource.get()),
      m_image(MakeDirectionPadImage()),
      m_themed(!IsDarkScheme()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Hovering has to be noticed with no button down, which needs mouse tracking.
    setMouseTracking(true);
}

// The source may belong to someone else and still hold a callback into this object, so it is
// stopped here. A source set from outside must therefore outlive the button or be taken out with
// SetTickSource(nullptr) first.
CDirectionButton::~CDirectionButton() { m_source->Stop(); }

// The button does not own a source given here; null brings back its own timer. The old source is
// stopped before the switch, since later stops reach only the new one. A repeat under way is not
// restarted on the new source: that waits for the next answer that asks for a start.
void CDirectionButton::SetTickSource(TickSource* source) {
    m_source->Stop();
    m_source = source ? source : m_ownSource.get();
}

// The single place where the model's answers take effect, for pointer input, ticks and cancelling
// alike. Stop comes before start, so an answer asking for both leaves the timer running afresh.
void CDirectionButton::Apply(const DirectionButtonModel::Answer& a) {
    for (const ControlReport& r : a.reports) emit Notify(r.message, ControlIdOf(this), r.value, r.code);
    if (a.stopTimer) m_source->Stop();
    // The period is worked out from the system's double-click time at each start, so a changed
    // setting counts from the next press on. Each tick comes back through Apply, which lets the
    // model end the repeat from within a tick.
    if (a.startTimer)
        m_source->Start(RepeatPeriodMs(QApplication::doubleClickInterval()), [this] { Apply(m_model.Tick()); });
    if (a.redraw) repaint();
}

void CDirectionButton::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Apply(m_model.Press(DirectionAt(Client(), At(e))));
}

void CDirectionButton::mouseMoveEvent(QMouseEvent* e) {
    if (m_themed) {
        // While a button is held Qt keeps sending moves from outside the widget too, so the
        // position is tested rather than taken as a hover.
        const bool hover = rect().contains(e->position().toPoint());
        if (hover != m_hover) {
            m_hover = hover;
            update();
        }
    }
    if (m_model.Repeating()) Apply(m_model.Move(DirectionAt(Client(), At(e))));
}

void CDirectionButton::leaveEvent(QEvent* e) {
    if (m_themed && m_hover) {
        m_hover = false;
        update();
    }
    QWidget::leaveEvent(e);
}

namespace {

// A push button's face of the platform style in one state, over the
// parent's background.
void ThemedButton(QPainter& p, const QWidget* w, const QRect& r, QStyle::State state, bool defaulted = false) {
    QStyleOptionButton opt;
    // initFrom fills in the widget's own rectangle and state, so it must come before the two
    // assignments that override them.
    opt.initFrom(w);
    opt.rect = r;
    opt.state = state;
    if (defaulted) opt.features |= QStyleOptionButton::DefaultButton;
    w->style()->drawControl(QStyle::CE_PushButtonBevel, &opt, &p, w);
}

// Exactly one of dx and dy is expected to be 1 or -1. Arrow(20, 10, 0, -1) gives the tip (20, 10)
// and the base corners (17, 14) and (23, 14), an arrow pointing up.
QPolygon Arrow(int x, int y, int dx, int dy) {
    // A triangle 7 wide and 4 deep with its tip at (x, y), pointing along (dx, dy).
    if (dy != 0) return QPolygon({QPoint(x, y), QPoint(x - 3, y - 4 * dy), QPoint(x + 3, y - 4 * dy)});
    return QPolygon({QPoint(x, y), QPoint(x - 4 * dx, y - 3), QPoint(x - 4 * dx, y + 3)});
}

}  // namespace

// Renders the complete button for one state: 0 disabled, 1 hovered, 2 at rest, 3 pushed.
// PaintThemed lays a part of the pushed image over one of the others, so all of them share the
// same size and geometry.
QImage CDirectionButton::ThemedImage(int state) const {
    QImage img(size(), QImage::Format_RGB32);
    // The image is opaque, so where the style leaves corners free the parent's window colour has
    // to be there already.
    const QWidget* bg = parentWidget() ? parentWidget() : this;
    img.fill(bg->palette().color(QPalette::Window));
    QPainter p(&img);
    QStyle::State st = QStyle::State_Raised;
    if (state != 0) st |= QStyle::State_Enabled;
    if (state == 1) st |= QStyle::State_MouseOver;
    // Assigned, not added: the raised flag must go when the button is sunken.
    if (state == 3) st = QStyle::State_Enabled | QStyle::State_Sunken;
    ThemedButton(p, this, rect(), st);
    const int m = 3;  // the content margins the platform style leaves
    const int cw = width() - 2 * m, ch = height() - 2 * m;
    const int hw = cw / 2, hh = ch / 2, qw = hw / 2, qh = hh / 2;
    const QPalette& pal = palette();
    p.setPen(state == 0 ? pal.color(QPalette::Disabled, QPalette::Mid) : pal.color(QPalette::Shadow));
    p.drawLine(m, m, width() - m - 1, height() - m - 1);
    p.drawLine(width() - m - 1, m, m, height() - m - 1);
    // The offset is the margin, plus one pixel when pushed. For a 35 x 35 button hw is 14 and qw
    // is 7, so the tips at rest lie at 6 and 28, evenly about the centre at 17; pushed, they move
    // to 7 and 29.
    const int o = state == 3 ? 4 : 3;
    p.setPen(Qt::NoPen);
    p.setBrush(state == 0 ? pal.color(QPalette::Disabled, QPalette::Text)
                          : pal.color(QPalette::Active, QPalette::ButtonText));
    p.drawPolygon(Arrow(hw + o, qh + o - 4, 0, -1));
    p.drawPolygon(Arrow(hw + o, qh + o + hh + 4, 0, 1));
    p.drawPolygon(Arrow(qw + o + hw + 4, hh + o, 1, 0));
    p.drawPolygon(Arrow(qw + o - 4, hh + o, -1, 0));
    if (state == 0) {
        p.setBrush(pal.color(QPalette::Light));
        p.drawPolygon(Arrow(hw + o + 1, qh + o - 3, 0, -1));
    }
    return img;
}

void CDirectionButton::PaintThemed(QPainter& p) {
    // Disabled takes precedence over hovering, whatever m_hover still holds.
    const int base = !isEnabled() ? 0 : m_hover ? 1 : 2;
    p.drawImage(0, 0, ThemedImage(base));
    const int dir = m_model.PressedDirection();
    if (!isEnabled() || !m_model.Repeating() || dir < 0) return;
    const int w = width(), h = height(), ml = 3, mr = 3, mt = 3, mb = 3;
    const int hw = (w - 6) / 2, hh = (h - 6) / 2;
    QPolygon clip;
    // The clip is the triangle from one edge to about the centre, so only the pressed quarter
    // looks pushed. At 35 x 35, up gives (3, 2), (32, 2) and (17, 17). The default case stands for
    // left.
    switch (dir) {
        case kDirUp: clip = QPolygon({QPoint(ml, mt - 1), QPoint(w - mr, mt - 1), QPoint(hw + 3, hh + 3)}); break;
        case kDirDown:
            clip = QPolygon({QPoint(ml - 1, h - mb + 1), QPoint(w - mr, h - mb + 1), QPoint(hw + 3, h - hh - 5)});
            break;
        case kDirRight:
            clip = QPolygon({QPoint(w - mr + 1, mt - 1), QPoint(w - mr + 1, h - mb), QPoint(w - hw - 3, hh + 3)});
            break;
        default: clip = QPolygon({QPoint(ml - 1, mt - 1), QPoint(ml - 1, h - mb + 1), QPoint(hw + 3, hh + 3)}); break;
    }
    p.save();
    p.setClipRegion(QRegion(clip));
    p.drawImage(0, 0, ThemedImage(3));
    p.restore();
}

void CDirectionButton::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton) Apply(m_model.Release());
}

void CDirectionButton::changeEvent(QEvent* e) {
    if (e->type() == QEvent::EnabledChange) {
        // The answer goes through Apply so that a stop of the timer or a report it contains is
        // carried out; no release will arrive to do it.
        if (!isEnabled()) Apply(m_model.CancelMode());
        repaint();
    }
    QWidget::changeEvent(e);
}

void CDirectionButton::paintEvent(QPaintEvent*) {
    QImage buffer(size(), QImage::Format_RGB32);
    buffer.fill(C(kCustomFace));
    QPainter p(&buffer);
    if (m_themed) {
        PaintThemed(p);
        p.end();
        QPainter w(this);
        w.drawImage(0, 0, buffer);
        return;
    }
    const QRect all(0, 0, width(), height());
    // Source rectangle of one frame in the pad image; drawing it into the whole client area
    // stretches it to the widget's size.
    const auto frame = [&](int f) { return QRect(0, f * 35, 35, 35); };
    if (!isEnabled()) {
        p.drawImage(all, m_image, frame(2));
    } else {
        p.drawImage(all, m_image, frame(0));
        const int dir = m_model.PressedDirection();
        // A negative direction means none is pressed, and it must not reach the array index below.
        if (m_model.Repeating() && dir >= 0) {
            const auto zone = DirectionZones(Client())[static_cast<std::size_t>(dir)];
            QPainterPath clip;
            clip.addPolygon(QPolygonF(
                QPolygon({QPoint(zone[0].x, zone[0].y), QPoint(zone[1].x, zone[1].y), QPoint(zone[2].x, zone[2].y)})));
            clip.closeSubpath();
            p.setClipPath(clip);
            // The entire pushed frame is drawn at the same scale as the resting one, and the clip
            // lets only the pressed zone through, so the two images line up.
            p.drawImage(all, m_image, frame(1));
        }
    }
    p.end();
    QPainter w(this);
    w.drawImage(0, 0, buffer);
}

// --- Arrangement box ---

CArrangeBox::CArrangeBox(QWidget* parent) : QWidget(parent), m_image(MakeArrangeBoxImage()), m_themed(!IsDarkScheme()) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The box takes the focus by Tab and by click; the themed painting shows it on the selected
    // cell.
    setFocusPolicy(Qt::StrongFocus);
    setMouseTracking(true);
}

void CArrangeBox::leaveEvent(QEvent* e) {
    if (m_themed && m_hover) {
        m_hover = false;
        update();
    }
    QWidget::leaveEvent(e);
}

void CArrangeBox::PaintThemed(QPainter& p) {
    p.fillRect(rect(), palette().color(QPalette::Button));
    // Each button is drawn two pixels wider and taller than its cell.
    const auto grown = [](const Rect& c) { return QRect(c.left, c.top, c.Width() + 2, c.Height() + 2); };
    // Without State_Enabled the style draws all nine as disabled, so the selected one, drawn again
    // as enabled, stands out. It comes last so that no neighbour covers its edges.
    for (int i = 0; i < 9; ++i) ThemedButton(p, this, grown(m_model.Cell(i)), QStyle::State_Raised);
    const int sel = m_model.GetPos();
    if (sel < 0) return;
    QStyle::State st = QStyle::State_Enabled | QStyle::State_Raised;
    if (m_hover) st |= QStyle::State_MouseOver;
    ThemedButton(p, this, grown(m_model.Cell(sel)), st, !m_hover && hasFocus());
}

int CArrangeBox::CustomSetArrangeBoxPos(int cell, int redraw) {
    const int r = m_model.SetPos(cell);
    // A negative result normally leaves the picture alone. Cell -1 is the exception: the painting
    // takes a negative position as no selection, so clearing it has to be shown too.
    if (r >= 0 || cell == -1) {
        if (redraw) update();
    }
    return r;
}

void CArrangeBox::resizeEvent(QResizeEvent*) {
    // Read before the new layout and set again after it, so that the selection survives a resize.
    const int keep = m_model.GetPos();
    m_model.Layout({0, 0, width(), height()});
    m_model.SetPos(keep);
}

void CArrangeBox::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return;
    m_model.Press(At(e));
    update();
}

void CArrangeBox::mouseMoveEvent(QMouseEvent* e) {
    if (m_model.Move(At(e))) update();
    if (m_themed) {
        // Asked after Move, so the hover is judged by the selection that this very event may have
        // changed.
        const bool hover = m_model.HoverAt(At(e));
        if (hover != m_hover) {
            m_hover = hover;
            update();
        }
    }
}

void CArrangeBox::mouseReleaseEvent(QMouseEvent*) { m_model.Release(); }

void CArrangeBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (m_themed) {
        PaintThemed(p);
        return;
    }
    p.fillRect(rect(), C(kCustomFace));
    const int sel = m_model.GetPos();
    // With no selection the plain look is just the face colour, without the grid.
    if (sel < 0) return;
    const int row = sel / 3, col = sel % 3;
    // At the size the model accepts, the art is copied pixel for pixel; otherwise the upper half
    // is stretched over the box and the selected cell over its third.
    if (m_model.DrawsUnscaled(height())) {
        p.drawImage(0, 0, m_image, 0, 0, 48, 45);
        const Rect c = m_model.Cell(sel);
        p.drawImage(c.left, c.top, m_image, col * 16, row * 15 + 45, 16, 15);
    } else {
        p.drawImage(rect(), m_image, QRect(0, 0, 48, 45));
        // Whole-number thirds: at a width of 100 each cell gets 33 pixels, and the one left over
        // at the right keeps the stretched grid underneath.
        const int w = width() / 3, h = height() / 3;
        p.drawImage(QRect(col * w, row * h, w, h), m_image, QRect(col * 16, row * 15 + 45, 16, 15));
    }
}

}  // namespace lumivex
