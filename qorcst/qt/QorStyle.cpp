// The dark scheme's style: the shapes of Theme.h painted with QPainter, and
// the scroll bars drawn from our own skin.
#include "qorcst/qt/QorStyle.h"

#include "qorcst/ControlModels.h"
#include "qorcst/qt/QorControls.h"
#include "qorcst/ScrollBarGeometry.h"
#include "qorreg/Registry.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QLabel>
#include <QFontDatabase>
#include <QHash>
#include <QPainter>
#include <QPointer>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTextLayout>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace lumivex {

// The lowest byte is red, then green, then blue: 0x302010 gives red 16, green 32 and blue 48.
QColor ToQColor(Colour c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

namespace {

// Right and bottom in Rect are exclusive, while QRect::right() is the last pixel inside. A QRect
// at x 10 with width 5 gives right = 15, where QRect::right() would say 14. Going through x() +
// width() keeps the two forms convertible without losing a pixel.
Rect ToRect(const QRect& r) { return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()}; }
QRect ToQRect(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Each point is filled as a rectangle of one pixel, so neither the pen nor Qt's line drawing has a
// say in which pixels are touched.
void PaintPixels(QPainter& p, const std::vector<Point>& pixels, Colour c) {
    const QColor colour = ToQColor(c);
    for (const Point& px : pixels) p.fillRect(px.x, px.y, 1, 1, colour);
}

void PaintPolygon(QPainter& p, const Point* points, int n, Colour outline, Colour fill) {
    QPolygon poly;
    for (int i = 0; i < n; ++i) poly << QPoint(points[i].x, points[i].y);
    p.save();
    // Without antialiasing the outline falls on whole pixels in the exact colour. save() and
    // restore() keep the hint, pen and brush from leaking into the caller's painting.
    p.setRenderHint(QPainter::Antialiasing, false);
    p.setPen(QPen(ToQColor(outline), 1));
    p.setBrush(ToQColor(fill));
    p.drawPolygon(poly);
    p.restore();
}

}  // namespace

QPalette DarkPalette() {
    const QColor bg = ToQColor(theme::kBackground), edit = ToQColor(theme::kEditBackground),
                 text = ToQColor(theme::kText), disabled = ToQColor(theme::kDisabledText);
    QPalette pal;
    // All three groups are filled, so a window keeps its colours when it loses activation. The
    // groups differ in their text roles alone: Disabled takes the grey text over the same
    // backgrounds.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        const QColor t = g == QPalette::Disabled ? disabled : text;
        pal.setColor(g, QPalette::Window, bg);
        pal.setColor(g, QPalette::Button, bg);
        pal.setColor(g, QPalette::Base, edit);
        pal.setColor(g, QPalette::AlternateBase, bg);
        pal.setColor(g, QPalette::ToolTipBase, edit);
        pal.setColor(g, QPalette::WindowText, t);
        pal.setColor(g, QPalette::Text, t);
        pal.setColor(g, QPalette::ButtonText, t);
        pal.setColor(g, QPalette::ToolTipText, t);
        pal.setColor(g, QPalette::PlaceholderText, disabled);
        pal.setColor(g, QPalette::BrightText, ToQColor(theme::kLightOuter));
        pal.setColor(g, QPalette::Light, ToQColor(theme::kRaisedInner));
        pal.setColor(g, QPalette::Midlight, ToQColor(theme::kShadow));
        pal.setColor(g, QPalette::Mid, ToQColor(theme::kSunkenInner));
        pal.setColor(g, QPalette::Dark, ToQColor(theme::kDarkEdge));
        pal.setColor(g, QPalette::Shadow, ToQColor(theme::kDarkEdge));
        pal.setColor(g, QPalette::Highlight, ToQColor(theme::kPressedRound));
        pal.setColor(g, QPalette::HighlightedText, ToQColor(theme::kLightOuter));
        pal.setColor(g, QPalette::Link, ToQColor(theme::kFocusInner));
    }
    return pal;
}

// The first installed face of the list wins, so its order is the order of preference; these faces
// carry Japanese glyphs. If none is installed, the system's general font is used. Both ways end at
// 9 points, which keeps dialog measurements comparable.
QFont DialogFont() {
    static const QStringList kFaces{"Noto Sans CJK JP", "Noto Sans JP", "IPAGothic", "VL Gothic", "TakaoGothic"};
    const QStringList families = QFontDatabase::families();
    for (const QString& face : kFaces)
        if (families.contains(face)) {
            QFont f(face);
            f.setPointSize(9);
            return f;
        }
    QFont f = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    f.setPointSize(9);
    return f;
}

// Gives the height of the tallest line of the text in whole pixels, never less than the font's own
// ascent plus descent. Laying the text out, not just asking the font, brings in the metrics of
// fallback faces for characters the font lacks. Empty text yields the font's own height.
int TextLineHeight(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    qreal height = fm.ascent() + fm.descent();
    if (!text.isEmpty()) {
        QString line = text;
        // QTextLayout does not break at a plain newline, only at the separator character, so
        // without this a text of several lines would be laid out as one.
        line.replace(QLatin1Char('\n'), QChar::LineSeparator);
        QTextLayout layout(line, font);
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
            // The characters are placed in the line by this call, so it has to precede the reading
            // of ascent and descent. The width is far larger than any real line.
            l.setLineWidth(1e6);
            height = std::max(height, l.ascent() + l.descent());
        }
        layout.endLayout();
    }
    // Rounds up, except for noise: 15.2 becomes 16, while 15.0000001 stays 15.
    return static_cast<int>(std::ceil(height - 1e-6));
}

QSize TextLineExtent(const QFont& font, const QString& text) {
    const QFontMetricsF fm(font);
    // The rectangle that drawing into a rectangle lays the text out in,
    // which may be a pixel wider than the advance.
    const QRect drawn = QFontMetrics(font).boundingRect(QRect(0, 0, 1 << 20, 1 << 16),
                                                        Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    const int advance = static_cast<int>(std::ceil(fm.horizontalAdvance(text) - 1e-6));
    // Takes the larger of the two measurements in both directions, so that neither way of drawing
    // is cut off. Empty text has width 0 but keeps the height of a line.
    return {std::max(advance, text.isEmpty() ? 0 : drawn.width()),
            std::max(TextLineHeight(font, text), text.isEmpty() ? 0 : drawn.height())};
}

void PaintPolylines(QPainter& p, const std::vector<theme::Polyline>& lines) {
    // Lines are turned into explicit pixels before painting, so frames look the same whatever pen
    // or antialiasing hint the painter carries. Later lines cover earlier ones where they cross.
    for (const theme::Polyline& l : lines) PaintPixels(p, theme::PolylinePixels(l.points), l.colour);
}

void PaintFrame(QPainter& p, const Rect& r, unsigned kind) { PaintPolylines(p, theme::FrameLines(r, kind)); }

void PaintRoundFrame(QPainter& p, const Rect& r, unsigned kind) {
    // The corner pixels go on after the outline of the same shape, since they replace or soften
    // pixels at its ends; the next shape is then painted over both.
    for (const theme::RoundRectShape& s : theme::RoundFrame(r, kind)) {
        PaintPolylines(p, {s.outline});
        for (const theme::Pixel& px : s.corners) PaintPixels(p, {px.at}, px.colour);
    }
}

void PaintCheckBox(QPainter& p, Rect& r, int checked, int penWidth, int markSize, Colour frame, Colour mark,
                   Colour fill) {
    const theme::CheckBoxShape s = theme::CheckBoxGeometry(r, checked, penWidth, markSize, frame, mark, fill);
    p.save();
    p.setRenderHint(QPainter::Antialiasing, false);
    p.fillRect(ToQRect(s.box), ToQColor(s.fill));
    // A pen width of 0 or less still gives a border of one pixel.
    const int w = std::max(s.penWidth, 1);
    const QColor fc = ToQColor(s.frame);
    const QRect b = ToQRect(s.box);
    p.fillRect(b.x(), b.y(), b.width(), w, fc);
    // bottom() is the last row inside the box, hence the + 1. With a top of 0, a height of 13 and
    // w = 2 the strip starts at 12 - 2 + 1 = 11 and covers rows 11 and 12. The right edge below is
    // worked out in the same way.
    p.fillRect(b.x(), b.bottom() - w + 1, b.width(), w, fc);
    p.fillRect(b.x(), b.y(), w, b.height(), fc);
    p.fillRect(b.right() - w + 1, b.y(), w, b.height(), fc);
    p.restore();
    // Reads six points from the mark, so the array in the shape must hold at least that many.
    // Outline and fill share one colour, which makes the mark solid up to its edge.
    if (s.checked) PaintPolygon(p, s.mark.data(), 6, s.markColour, s.markColour);
}

void PaintRadioMark(QPainter& p, Rect& r, int checked, Colour frame, Colour mark, Colour fill) {
    const theme::RadioMarkShape s = theme::RadioMarkGeometry(r, checked, frame, mark, fill);
    // The circle is a polygon of 24 points without antialiasing, not an ellipse, so its pixels
    // follow the computed points.
    PaintPolygon(p, s.circle.data(), 24, s.frame, s.fill);
    if (s.checked) {
        p.save();
        p.setPen(ToQColor(s.markColour));
        p.setBrush(ToQColor(s.markColour));
        // With a pen one pixel wide an ellipse covers one pixel more than its rectangle in each
        // direction; the adjustment brings it back to the size of the dot.
        p.drawEllipse(ToQRect(s.dot).adjusted(0, 0, -1, -1));
        p.restore();
    }
}

// The colour change is made of plain bands, each filled with a single colour, so no Qt gradient
// and no blending is involved.
void PaintGradient(QPainter& p, const Rect& r, Colour from, Colour to, int direction) {
    for (const theme::Band& b : theme::GradientBands(r, from, to, direction))
        p.fillRect(ToQRect(b.rect), ToQColor(b.colour));
}

void PaintPentaFrame(QPainter& p, const Rect& r, unsigned kind, int direction) {
    PaintPolylines(p, theme::PentaFrameLines(r, kind, direction));
}

// --- The scroll-bar skin ---

QImage MakeScrollSkin(int cell) {
    // Draws a sheet of square cells from which the scroll bar is later copied. Columns 0 to 3
    // serve vertical bars and 4 to 7 horizontal ones; the rows are the states normal, hovered and
    // pressed. The colour arrays have three entries, so kSkinRows must not exceed 3.
    QImage skin(kSkinColumns * cell, kSkinRows * cell, QImage::Format_RGB32);
    // A new QImage holds undefined pixels, so the sheet is filled before anything is drawn on it.
    skin.fill(ToQColor(theme::kBackground));
    QPainter p(&skin);
    const QColor arrowBg[3] = {QColor(48, 48, 48), QColor(64, 64, 64), QColor(92, 92, 92)};
    const QColor glyph[3] = {ToQColor(theme::kText), ToQColor(theme::kLightOuter), QColor(255, 255, 255)};
    const QColor thumb[3] = {ToQColor(theme::kShadow), ToQColor(theme::kRaisedInner), ToQColor(theme::kFocusInner)};
    const QColor track(24, 24, 24);
    for (int row = 0; row < kSkinRows; ++row) {
        for (int col = 0; col < 8; ++col) {
            const QRect c(col * cell, row * cell, cell, cell);
            const int kind = col % 4;  // 0 first arrow, 1 second arrow, 2 thumb, 3 track
            const bool horizontal = col >= 4;
            if (kind == 3) {
                p.fillRect(c, track);
            } else if (kind == 2) {
                p.fillRect(c, track);
                // The thumb is inset by two pixels across the bar, where the track shows on both
                // sides, but not along it. An inset along the bar would leave gaps between the
                // copies when DrawThumb tiles the middle.
                const QRect t = horizontal ? c.adjusted(0, 2, 0, -2) : c.adjusted(2, 0, -2, 0);
                p.fillRect(t, thumb[row]);
            } else {
                p.fillRect(c, arrowBg[row]);
                // Centre and half width of the arrow. For a cell of 16, m is 8 and s is 4, so the
                // upward arrow has its tip at (8, 6) and its base from (4, 10) to (12, 10). The
                // points are relative to the cell, which is why the painter is moved to its corner
                // before drawing.
                const double m = cell / 2.0, s = cell / 4.0;
                QPolygonF tri;
                if (!horizontal && kind == 0)
                    tri << QPointF(m, m - s / 2) << QPointF(m - s, m + s / 2) << QPointF(m + s, m + s / 2);
                if (!horizontal && kind == 1)
                    tri << QPointF(m, m + s / 2) << QPointF(m - s, m - s / 2) << QPointF(m + s, m - s / 2);
                if (horizontal && kind == 0)
                    tri << QPointF(m - s / 2, m) << QPointF(m + s / 2, m - s) << QPointF(m + s / 2, m + s);
                if (horizontal && kind == 1)
                    tri << QPointF(m + s / 2, m) << QPointF(m - s / 2, m - s) << QPointF(m - s / 2, m + s);
                p.save();
                p.translate(c.topLeft());
                p.setRenderHint(QPainter::Antialiasing, true);
                p.setPen(Qt::NoPen);
                p.setBrush(glyph[row]);
                p.drawPolygon(tri);
                p.restore();
            }
        }
    }
    return skin;
}

// The control comes back as it was and the image is ignored: the skin reaches scroll bars through
// drawComplexControl of the style, not through the widget.
QWidget* SkinWndScroll(QWidget* control, const QImage&) { return control; }
int UnskinWndScroll(QWidget*) { return 1; }

// No device yields no value, not a default, so that the scaling code can tell an unknown
// resolution from a known one.
std::optional<int> LogicalDpiOf(const QPaintDevice* device) {
    if (!device) return std::nullopt;
    return device->logicalDpiY();
}

QImage GetBitmap(const CResScale& scale, const QPaintDevice* device, const QImage& source, int count, int extraHeight,
                 double xScale, double yScale) {
    // A missing device, a null source or a size that is not positive gives a null image, so
    // callers should test the result before drawing it.
    if (!device || source.isNull()) return {};
    const Size size = scale.GetBitmapSize(LogicalDpiOf(device), source.width(), count, extraHeight, xScale, yScale);
    if (size.cx <= 0 || size.cy <= 0) return {};
    // The target size is taken exactly, without regard to the proportions. Fast scaling picks
    // existing pixels and does not blend them, so hard edges and flat colours survive.
    return source.scaled(size.cx, size.cy, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// --- The style ---

namespace {

// Keeps one skin for each cell size for the life of the program, since it would be wasteful to
// draw it at each paint. The reference points into the hash, and a later insertion may move the
// entries, so finish with it before asking for another size.
const QImage& SkinOf(int cell) {
    static QHash<int, QImage> cache;
    auto it = cache.find(cell);
    if (it == cache.end()) it = cache.insert(cell, MakeScrollSkin(cell));
    return *it;
}

double RatioOf(const QWidget* w) {
    const CResScale scale;
    // Without a widget the ratio is that of 96 dots per inch.
    return scale.GetRatio(w ? LogicalDpiOf(w) : std::optional<int>(96));
}

ScrollState StateOf(const QStyleOptionSlider& so) {
    ScrollState s;
    s.min = so.minimum;
    s.page = so.pageStep;
    // Qt's maximum is the last position the slider can take, with the page lying beyond it; it is
    // converted here together with the page step to the form ScrollState uses.
    s.max = FromToolkitMaximum(so.maximum, so.pageStep);
    // The slider's position and not its value: with tracking off the two differ during a drag, and
    // the thumb has to follow the mouse.
    s.pos = so.sliderPosition;
    return s;
}

// The rectangle of a span along the bar, across its whole thickness.
QRect AlongRect(const QRect& bar, bool horizontal, Span span) {
    // A span that ends before it starts becomes an empty one. The rectangle is then empty as well,
    // and TileBlt and DrawThumb skip it.
    if (span.end < span.start) span.end = span.start;
    return horizontal ? QRect(bar.x() + span.start, bar.y(), span.Length(), bar.height())
                      : QRect(bar.x(), bar.y() + span.start, bar.width(), span.Length());
}

QRect ToQ(const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); }

// Repeats the source over the destination, the last copies cut to it. The
// setting is read at every call, so that a change shows at the next paint.
void TileBlt(QPainter& p, const QRect& dst, const QImage& skin, const QRect& src) {
    int on = 1;
    CRegistry::Read("General", "EnableSkinScrollBarTileBlt", 1, &on, CRegistry::TYPE_BOOL);
    // With the setting off nothing is painted, so the page areas show the background that the
    // caller filled in before. An empty source is refused too, as there would be nothing to
    // repeat.
    if (!on || dst.isEmpty() || src.isEmpty()) return;
    p.drawTiledPixmap(dst, QPixmap::fromImage(skin.copy(src)));
}

// Copies the two ends of the thumb unscaled along the bar and repeats the source between them, so
// the thumb can have any length without its ends being distorted.
void DrawThumb(QPainter& p, const QRect& dst, const QImage& skin, const QRect& src, bool horizontal, int cap) {
    if (dst.isEmpty()) return;
    if (horizontal) {
        // A short thumb shrinks its ends so that they cannot overlap: at a width of 9 with a cap
        // of 6 both ends take 4 pixels and the middle keeps 1.
        const int c = std::min(cap, dst.width() / 2);
        p.drawImage(QRect(dst.x(), dst.y(), c, dst.height()), skin, QRect(src.x(), src.y(), c, src.height()));
        // The far end is taken from the far end of the source cell, again with + 1 because right()
        // is the last pixel inside.
        p.drawImage(QRect(dst.right() - c + 1, dst.y(), c, dst.height()), skin,
                    QRect(src.right() - c + 1, src.y(), c, src.height()));
        TileBlt(p, dst.adjusted(c, 0, -c, 0), skin, src.adjusted(c, 0, -c, 0));
    } else {
        const int c = std::min(cap, dst.height() / 2);
        p.drawImage(QRect(dst.x(), dst.y(), dst.width(), c), skin, QRect(src.x(), src.y(), src.width(), c));
        p.drawImage(QRect(dst.x(), dst.bottom() - c + 1, dst.width(), c), skin,
                    QRect(src.x(), src.bottom() - c + 1, src.width(), c));
        TileBlt(p, dst.adjusted(0, c, 0, -c), skin, src.adjusted(0, c, 0, -c));
    }
}

}  // namespace

// Fusion is the base, so an element that the overrides pass on is drawn and measured by it.
CQorStyle::CQorStyle() : QProxyStyle(QStyleFactory::create("Fusion")) {}

int CQorStyle::SkinCellSide(const QWidget* w) const {
    // The scale is rounded to a whole number of at least 1, so cells grow in whole multiples: a
    // ratio of 1.25 keeps the base side, 1.5 doubles it. Painting, hit testing and the bar's
    // thickness all take their size from here and must go on doing so to stay aligned.
    return kSkinCellSide * std::max(1, static_cast<int>(std::trunc(RatioOf(w) + 0.5)));
}

void CQorStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
    const Rect r = ToRect(opt->rect);
    const bool enabled = opt->state & State_Enabled;
    switch (pe) {
        case PE_FrameLineEdit: PaintFrame(*p, r, theme::kFrameEdit); return;
        case PE_PanelButtonCommand: {
            // The face: a vertical gradient by state, then the frame of that state.
            p->fillRect(opt->rect, ToQColor(theme::kBackground));
            // A flat button gets the plain background and a black outline whatever its state, and
            // skips the gradient and the frame. The cast also copes with a null widget, which then
            // counts as not flat.
            const bool flat = qobject_cast<const QPushButton*>(w) && static_cast<const QPushButton*>(w)->isFlat();
            if (flat) {
                p->fillRect(opt->rect, ToQColor(theme::kBackground));
                p->setPen(QColor(0, 0, 0));
                p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
                return;
            }
            // A checked button looks like one held down, as both states are passed as one
            // argument.
            const ButtonFace face =
                PushButtonFace(opt->state & (State_Sunken | State_On), opt->state & State_HasFocus, !enabled);
            // The gradient begins 4 pixels inside the button. The border around it belongs to the
            // frame, which is painted last so that it lies on top.
            const Rect inner{r.left + 4, r.top + 4, r.right - 4, r.bottom - 4};
            p->save();
            p->setClipRect(opt->rect);
            PaintGradient(*p, inner, face.from, face.to, 1);
            p->restore();
            PaintFrame(*p, r, face.frame);
            return;
        }
        case PE_IndicatorCheckBox:
        case PE_IndicatorRadioButton: {
            // Both sheets are made at the first indicator painted and shared from then on. Their
            // cells are 13 pixels square, addressed by the column and row that IndicatorTile
            // picks.
            static const QImage checks = MakeCheckTiles(false);
            static const QImage radios = MakeCheckTiles(true);
            const TileCell t = IndicatorTile(opt->state & State_On, opt->state & State_Sunken, !enabled);
            const QImage& sheet = pe == PE_IndicatorCheckBox ? checks : radios;
            // At the native size the tile is copied pixel by pixel; at other sizes PaintCheckTile
            // draws the same column and row to fit the rectangle.
            if (opt->rect.width() == 13 && opt->rect.height() == 13)
                p->drawImage(opt->rect.topLeft(), sheet, QRect(t.column * 13, t.row * 13, 13, 13));
            else
                PaintCheckTile(*p, opt->rect, pe == PE_IndicatorRadioButton, t.column, t.row);
            return;
        }
        case PE_FrameTabWidget: p->fillRect(opt->rect, ToQColor(theme::kBackground)); return;
        // The main window's separators between its docks and the client: no
        // style sheet on the main window paints them, since a sheet there
        // would reach every dialog made with the window as parent and give
        // its text the application's palette.
        case PE_IndicatorDockWidgetResizeHandle: p->fillRect(opt->rect, ToQColor(theme::kBackground)); return;
        // Left empty on purpose of order: DrawGroupBox paints the lines itself, since it alone
        // knows where the caption interrupts them.
        case PE_FrameGroupBox: return;
        default: QProxyStyle::drawPrimitive(pe, opt, p, w);
    }
}

void CQorStyle::drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                                   const QWidget* w) const {
    if (cc == CC_Slider) {
        if (const auto* s = qstyleoption_cast<const QStyleOptionSlider*>(opt)) return DrawSlider(s, p, w);
    }
    if (cc == CC_SpinBox) {
        if (const auto* s = qstyleoption_cast<const QStyleOptionSpinBox*>(opt)) return DrawSpinBox(s, p, w);
    }
    if (cc == CC_ComboBox) {
        if (const auto* s = qstyleoption_cast<const QStyleOptionComboBox*>(opt)) return DrawComboBox(s, p, w);
    }
    if (cc == CC_GroupBox) {
        if (const auto* s = qstyleoption_cast<const QStyleOptionGroupBox*>(opt)) return DrawGroupBox(s, p, w);
    }
    // Control falls through to here for anything not handled above, including a slider or spin box
    // whose option failed its cast. Apart from a scroll bar with a proper option, it all goes to
    // the base style.
    const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(opt);
    if (cc != CC_ScrollBar || !so) {
        QProxyStyle::drawComplexControl(cc, opt, p, w);
        return;
    }
    const bool horizontal = so->orientation == Qt::Horizontal;
    const int cell = SkinCellSide(w);
    const QImage& skin = SkinOf(cell);
    const int length = horizontal ? so->rect.width() : so->rect.height();
    // Built from the same length, cell side and ratio as in subControlRect. If the two differed,
    // clicks would land on other parts than the ones painted.
    const ScrollBarGeometry g(length, cell, RatioOf(w));
    const ScrollState s = StateOf(*so);
    // Gives the skin row for a part: 2 when pressed, 1 when hovered, else 0. Parts other than the
    // active one stay at 0, so pressing one arrow does not light up the thumb.
    const auto stateOf = [&](SubControl sc) {
        if (!(so->activeSubControls & sc)) return 0;
        if (so->state & State_Sunken) return 2;
        return (so->state & State_MouseOver) ? 1 : 0;
    };
    p->fillRect(so->rect, ToQColor(theme::kBackground));
    // Arrows: copied when the part is one cell, stretched otherwise.
    for (auto [part, sc] :
         {std::pair{kPartLineUp, SC_ScrollBarSubLine}, std::pair{kPartLineDown, SC_ScrollBarAddLine}}) {
        const QRect dst = AlongRect(so->rect, horizontal, g.PartSpan(s, part));
        p->drawImage(dst, skin, ToQ(SkinCell(part, horizontal, stateOf(sc), cell)));
    }
    // The track on either side of the thumb uses row 0 in every state, and so does not react to
    // the mouse.
    for (std::uint32_t part : {kPartPageUp, kPartPageDown})
        TileBlt(*p, AlongRect(so->rect, horizontal, g.PartSpan(s, part)), skin,
                ToQ(SkinCell(part, horizontal, 0, cell)));
    // A disabled bar has no thumb but keeps its arrows and track.
    if (so->state & State_Enabled)
        DrawThumb(*p, AlongRect(so->rect, horizontal, g.PartSpan(s, kPartThumb)), skin,
                  ToQ(SkinCell(kPartThumb, horizontal, stateOf(SC_ScrollBarSlider), cell)), horizontal, g.Cap());
}

namespace {

// The spin box: a frame of two pixels, the buttons 17 pixels wide at the
// right, split in two halves.
QRect SpinRect(const QRect& r, QStyle::SubControl sc) {
    // For a box of 60 x 25 at the origin the inside is 56 x 21. The upper button is then 17 x 10
    // at (41, 2) and the lower one 17 x 11 at (41, 12): the odd row goes to the lower half, so the
    // two meet without a gap. A box narrower than 17 pixels inside gives all its width to the
    // buttons.
    const QRect inner = r.adjusted(2, 2, -2, -2);
    const int bw = std::min(17, inner.width());
    const int half = inner.height() / 2;
    switch (sc) {
        case QStyle::SC_SpinBoxUp: return QRect(inner.right() - bw + 1, inner.top(), bw, half);
        case QStyle::SC_SpinBoxDown:
            return QRect(inner.right() - bw + 1, inner.top() + half, bw, inner.height() - half);
        case QStyle::SC_SpinBoxEditField: return QRect(inner.left(), inner.top(), inner.width() - bw, inner.height());
        case QStyle::SC_SpinBoxFrame: return r;
        // A null rectangle tells subControlRect that the part is unknown here and belongs to the
        // base style.
        default: return {};
    }
}

// The combo box's drop button: a square of the height less 4, its right
// edge 3 pixels inside.
QRect ComboButton(const QRect& c) {
    // In a box of 100 x 20 at the origin the side is 16 and the button starts at 99 + 1 - 3 - 16 =
    // 81. It ends at 96, with columns 97 to 99 left for the border. Boxes lower than 4 pixels give
    // a side of 0, not a negative one.
    const int side = std::max(0, c.height() - 4);
    return QRect(c.right() + 1 - 3 - side, c.top() + 2, side, side);
}

}  // namespace

QRect CQorStyle::subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                                const QWidget* w) const {
    if (cc == CC_SpinBox) {
        const QRect r = SpinRect(opt->rect, sc);
        if (!r.isNull()) return r;
    }
    if (cc == CC_ComboBox && (sc == SC_ComboBoxArrow || sc == SC_ComboBoxEditField)) {
        const QRect b = ComboButton(opt->rect);
        if (sc == SC_ComboBoxArrow) return b;
        // QRect takes both corners as inside the rectangle, so the field ends at the column just
        // before the button. In a box of 100 x 20 it runs from column 4 to 80 and from row 2 to
        // 17.
        return QRect(QPoint(opt->rect.left() + 4, opt->rect.top() + 2), QPoint(b.left() - 1, opt->rect.bottom() - 2));
    }
    const auto* so = qstyleoption_cast<const QStyleOptionSlider*>(opt);
    if (cc != CC_ScrollBar || !so) return QProxyStyle::subControlRect(cc, opt, sc, w);
    const bool horizontal = so->orientation == Qt::Horizontal;
    // Positions are measured from the bar's own corner, while painting offsets the same spans by
    // the option's rectangle.
    const QRect bar(QPoint(0, 0), so->rect.size());
    const int length = horizontal ? bar.width() : bar.height();
    const ScrollBarGeometry g(length, SkinCellSide(w), RatioOf(w));
    const ScrollState s = StateOf(*so);
    switch (sc) {
        case SC_ScrollBarSubLine: return AlongRect(bar, horizontal, g.PartSpan(s, kPartLineUp));
        case SC_ScrollBarAddLine: return AlongRect(bar, horizontal, g.PartSpan(s, kPartLineDown));
        case SC_ScrollBarSubPage: return AlongRect(bar, horizontal, g.PartSpan(s, kPartPageUp));
        case SC_ScrollBarAddPage: return AlongRect(bar, horizontal, g.PartSpan(s, kPartPageDown));
        case SC_ScrollBarSlider: return AlongRect(bar, horizontal, g.PartSpan(s, kPartThumb));
        // The thumb's room is what the two arrows leave: with a length of 200 and arrows of 16 it
        // runs from 16 to 184.
        case SC_ScrollBarGroove: return AlongRect(bar, horizontal, {g.Arrow(), length - g.Arrow()});
        default: return {};
    }
}

int CQorStyle::pixelMetric(PixelMetric m, const QStyleOption* opt, const QWidget* w) const {
    switch (m) {
        // The bar is as thick as a skin cell, so the cells are not stretched across it.
        case PM_ScrollBarExtent: return SkinCellSide(w);
        case PM_ScrollBarSliderMin: return 6 * std::max(1, static_cast<int>(std::trunc(RatioOf(w) + 0.5)));
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            // The box is a square of the control's height less 2; the 13 x 13
            // tile is copied as it is at 15 pixels and stretched otherwise.
            if (qobject_cast<const QAbstractButton*>(w) && w->height() > 2 && w->testAttribute(Qt::WA_Resized))
                return w->height() - 2;
            // Used when there is no button to measure, or when its height has not been set yet and
            // would be a meaningless initial value.
            return 13;
        default: return QProxyStyle::pixelMetric(m, opt, w);
    }
}

QSize CQorStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& contents,
                                  const QWidget* w) const {
    QSize size = QProxyStyle::sizeFromContents(ct, opt, contents, w);
    // The cast also rejects a null widget, so the code below may use w without a test.
    if ((ct != CT_CheckBox && ct != CT_RadioButton) || !qobject_cast<const QAbstractButton*>(w)) return size;
    // The box measured now is 13 pixels wide before the control's first
    // resize; the layout then gives the control at least the height asked
    // here, and the box becomes that height less 2.
    const int measured = pixelMetric(ct == CT_RadioButton ? PM_ExclusiveIndicatorWidth : PM_IndicatorWidth, opt, w);
    const int height = std::max(size.height(), w->testAttribute(Qt::WA_Resized) ? w->height() : 0);
    // The width grows by as much as the box will. With a base size of 60 x 24 and a box measured
    // at 13, the box will be 22 wide, so 9 pixels are added and the width becomes 69. Without this
    // the caption would lose those pixels.
    if (height - 2 > measured) size.rwidth() += height - 2 - measured;
    return size;
}

int CQorStyle::styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* data) const {
    // The toolkit gives a menu-like drop list the palette of a plain menu,
    // which is the application's light one.
    if (hint == SH_ComboBox_Popup) return 0;
    return QProxyStyle::styleHint(hint, opt, w, data);
}

void CQorStyle::drawItemText(QPainter* p, const QRect& rect, int flags, const QPalette& pal, bool enabled,
                             const QString& text, QPalette::ColorRole textRole) const {
    // Disabled text is drawn twice: first a shadow one pixel to the right and down, then the grey
    // text over it. The order matters, as the shadow would otherwise cover the letters. Enabled or
    // empty text needs neither and goes straight to the base style.
    if (enabled || text.isEmpty()) {
        QProxyStyle::drawItemText(p, rect, flags, pal, enabled, text, textRole);
        return;
    }
    QPalette shadow = pal;
    // With NoRole the base style would use the painter's current pen and ignore the palettes
    // prepared here, so a real role is put in its place.
    const QPalette::ColorRole role = textRole == QPalette::NoRole ? QPalette::WindowText : textRole;
    shadow.setColor(QPalette::Disabled, role, ToQColor(kTextShadow));
    QProxyStyle::drawItemText(p, rect.translated(1, 1), flags, shadow, false, text, role);
    QPalette grey = pal;
    grey.setColor(QPalette::Disabled, role, ToQColor(theme::kDisabledText));
    QProxyStyle::drawItemText(p, rect, flags, grey, false, text, role);
}

void CQorStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
    switch (ce) {
        case CE_PushButtonLabel:
            if (const auto* b = qstyleoption_cast<const QStyleOptionButton*>(opt)) {
                // The face this style draws is dark in every scheme: the label
                // takes the dark scheme's text, not the palette's, which in a
                // light window is black on that face.
                QStyleOptionButton label(*b);
                // Works on a copy of the option: the widget's palette stays as it is, and the base
                // style still lays out icon and text.
                for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive})
                    label.palette.setColor(g, QPalette::ButtonText, ToQColor(theme::kText));
                label.palette.setColor(QPalette::Disabled, QPalette::ButtonText, ToQColor(theme::kDisabledText));
                QProxyStyle::drawControl(ce, &label, p, w);
                return;
            }
            break;
        case CE_ProgressBarGroove:
            p->fillRect(opt->rect, ToQColor(theme::kBackground));
            PaintFrame(*p, ToRect(opt->rect), theme::kFrameThin);
            return;
        // Draws the whole bar here, groove and fill, and returns; the base style's percentage text
        // is therefore not shown.
        case CE_ProgressBar:
            if (const auto* pb = qstyleoption_cast<const QStyleOptionProgressBar*>(opt)) {
                // The dark face with the thin frame over the border, the bar
                // inside it in the highlight colour.
                drawControl(CE_ProgressBarGroove, opt, p, w);
                const QRect in = opt->rect.adjusted(2, 2, -2, -2);
                // Widened before the subtraction, since a range from -2000000000 to 2000000000
                // does not fit an int. The product below needs the wider type as well.
                const long long span = static_cast<long long>(pb->maximum) - pb->minimum;
                // Equal limits, which Qt uses for a busy indicator, would divide by zero; the
                // groove alone is shown then.
                if (span > 0 && in.width() > 0) {
                    // A bar that has been reset reports a value below its minimum, which the clamp
                    // turns into an empty bar. For a range of 0 to 200, a value of 50 and 96
                    // pixels inside, the fill is 50 * 96 / 200 = 24 pixels.
                    const long long done = std::clamp<long long>(pb->progress - pb->minimum, 0, span);
                    const int fill = static_cast<int>(done * in.width() / span);
                    p->fillRect(QRect(in.left(), in.top(), fill, in.height()), ToQColor(theme::kPressedRound));
                }
                return;
            }
            break;
        case CE_ShapedFrame:
            if (const auto* f = qstyleoption_cast<const QStyleOptionFrame*>(opt)) {
                const bool panel = f->frameShape == QFrame::Panel || f->frameShape == QFrame::StyledPanel ||
                                   f->frameShape == QFrame::Box || f->frameShape == QFrame::WinPanel;
                // Raised and plain panels, lines and frames without a shape are left to the base
                // style.
                if (panel && (f->state & State_Sunken)) {
                    // Edits and lists get the edit frame, statics the thin one.
                    PaintFrame(*p, ToRect(opt->rect),
                               qobject_cast<const QAbstractScrollArea*>(w) ? theme::kFrameEdit : theme::kFrameThin);
                    return;
                }
            }
            break;
        default: break;
    }
    QProxyStyle::drawControl(ce, opt, p, w);
}

// Paints the thumb first, then excludes its rectangle from the clip, so that channel and ticks can
// be drawn straight across without covering it. Horizontal and vertical sliders follow the same
// steps with the axes exchanged. The focus rectangle comes last, with the clip lifted.
void CQorStyle::DrawSlider(const QStyleOptionSlider* so, QPainter* p, const QWidget* w) const {
    // Null for an ordinary slider, which then has no selection range.
    const auto* qs = qobject_cast<const CQorSlider*>(w);
    const bool enabled = so->state & State_Enabled;
    const bool held = (so->activeSubControls & SC_SliderHandle) && (so->state & State_Sunken);
    const bool horizontal = so->orientation == Qt::Horizontal;
    const QRect client = so->rect;
    p->save();
    p->fillRect(client, ToQColor(theme::kBackground));
    // Thumb and channel come from the base style's layout, as subControlRect handles no slider
    // parts of its own. They are copies in exclusive-edge form, free to be adjusted below.
    Rect T = ToRect(subControlRect(CC_Slider, so, SC_SliderHandle, w));
    Rect C = ToRect(subControlRect(CC_Slider, so, SC_SliderGroove, w));
    const int ticks = so->tickPosition;
    const bool both = ticks == QSlider::TicksBothSides;
    const bool noTicks = ticks == QSlider::NoTicks;
    // No tick marks means a count of 0, and that is what switches off the tick drawing in both
    // branches.
    const int n = noTicks ? 0 : SliderTickCount(so->minimum, so->maximum, so->tickInterval);
    const QColor tickPen = ToQColor(enabled ? theme::kText : theme::kDisabledText);
    // The end is exclusive: from 10 to 15 it paints columns 10 to 14. A reversed or empty stretch
    // paints nothing.
    const auto hline = [&](int x0, int x1, int y) {
        if (x1 > x0) p->fillRect(x0, y, x1 - x0, 1, tickPen);
    };
    const auto vline = [&](int x, int y0, int y1) {
        if (y1 > y0) p->fillRect(x, y0, 1, y1 - y0, tickPen);
    };
    const auto polygon = [&](std::initializer_list<QPoint> pts, const QColor& fill) {
        p->save();
        p->setRenderHint(QPainter::Antialiasing, false);
        // The outline has the fill's colour, so the triangle is solid right up to its corner
        // points.
        p->setPen(fill);
        p->setBrush(fill);
        p->drawPolygon(QPolygon(QList<QPoint>(pts)));
        p->restore();
    };
    const auto toQ = [](const Rect& r) { return QRect(r.left, r.top, r.Width(), r.Height()); };
    if (horizontal) {
        const QColor fill = held ? QColor(0x24, 0x24, 0x24) : ToQColor(theme::kBackground);
        int lift = 0;
        const int clientBottom = client.y() + client.height();
        // A thumb that sticks out below the client area is cut at its edge, and the channel moves
        // up 2 pixels to go with it.
        if (T.bottom > clientBottom) {
            T.bottom = clientBottom;
            lift = 2;
        }
        // Half the thumb's width serves twice: as the depth of its point and as the distance of
        // the outer ticks from the ends of the channel.
        const int half = T.Width() / 2;
        if (both) {
            p->fillRect(toQ(T), fill);
            PaintFrame(*p, T, theme::kFrameRaised);
        } else if (ticks == QSlider::TicksAbove) {
            // The upper part of the thumb is its point. With a top of 0 and a width of 11, half is
            // 5: the body starts at row 5 and the tip touches row 0.
            Rect body = T;
            body.top += half;
            p->fillRect(toQ(body), fill);
            polygon({QPoint(body.left, body.top), QPoint(body.right - 1, body.top),
                     QPoint((body.left + body.right) / 2, body.top - half)},
                    fill);
            // The last argument follows the side the point faces: 0 above, 1 below, 2 left and 3
            // right in the four branches.
            PaintPentaFrame(*p, T, held ? theme::kFramePushed : theme::kFrameRaised, 0);
        } else {
            // A slider without ticks shares this shape with one that has them below.
            Rect body = T;
            body.bottom -= half;
            p->fillRect(toQ(body), fill);
            polygon({QPoint(body.left, body.bottom - 1), QPoint(body.right - 1, body.bottom - 1),
                     QPoint((body.left + body.right) / 2, body.bottom - 1 + half)},
                    fill);
            PaintPentaFrame(*p, T, held ? theme::kFramePushed : theme::kFrameRaised, 1);
        }
        // From here on the thumb's rectangle cannot be painted over, until the clipping is
        // switched off again.
        p->setClipRegion(QRegion(client).subtracted(QRegion(toQ(T))));
        const bool selRange = qs && qs->SelectionRangeEnabled();
        // Without a selection range the channel is a groove of 3 pixels, whatever height the base
        // style gave.
        if (!selRange) C.bottom = C.top + 3;
        // Qt's groove is thinner than a selection channel: it gets room for
        // the selection band inside its four-pixel margins.
        if (selRange && C.Height() < 12) {
            // Widened around its middle: a channel from 10 to 14 has its middle at 12 and becomes
            // 6 to 18.
            const int mid = (C.top + C.bottom) / 2;
            C.top = mid - 6;
            C.bottom = mid + 6;
        }
        C.top -= lift;
        C.bottom -= lift;
        PaintFrame(*p, C, theme::kFrameThin);
        if (selRange) {
            // An empty result means that there is no band to show. The half thumb is passed so
            // that the band can be set against the same margins as the ticks.
            if (const auto sel =
                    SliderSelection(C, half, qs->SelectionStart(), qs->SelectionEnd(), so->minimum, so->maximum))
                p->fillRect(toQ(*sel), ToQColor(kSliderSelection));
        }
        if (n > 0) {
            const int y0 = T.top - 6;
            // For a channel from 0 to 200 and half = 5 the outer ticks stand at 5 and 194; the
            // extra 1 is there because C.right is exclusive. These two are 5 pixels long, the ones
            // between them 3.
            const int x0 = C.left + half, x1 = C.right - half - 1;
            for (int x : {x0, x1}) {
                vline(x, y0, y0 + 5);
                if (both) vline(x, T.bottom + 1, T.bottom + 6);
            }
            for (int x : SliderInnerTicks(x0, x1, n)) vline(x, y0, y0 + 3);
        }
    } else {
        const QColor fill = held ? QColor(0x19, 0x19, 0x19) : ToQColor(theme::kBackground);
        // The thumb travels along its height here, so the height takes the part that the width has
        // above.
        const int half = T.Height() / 2;
        if (both) {
            p->fillRect(toQ(T), fill);
            PaintFrame(*p, T, theme::kFrameRaised);
        } else if (ticks == QSlider::TicksLeft) {
            // The point lies on the left, so the body gives up its left part and the tip reaches
            // T.left.
            Rect body = T;
            body.left += half;
            p->fillRect(toQ(body), fill);
            polygon({QPoint(body.left, body.top), QPoint(body.left, body.bottom - 1),
                     QPoint(body.left - half, (body.top + body.bottom) / 2)},
                    fill);
            PaintPentaFrame(*p, T, held ? theme::kFramePushed : theme::kFrameRaised, 2);
        } else {
            Rect body = T;
            body.right -= half;
            p->fillRect(toQ(body), fill);
            polygon({QPoint(body.right - 1, body.top), QPoint(body.right - 1, body.bottom - 1),
                     QPoint(body.right - 1 + half, (body.top + body.bottom) / 2)},
                    fill);
            PaintPentaFrame(*p, T, held ? theme::kFramePushed : theme::kFrameRaised, 3);
        }
        p->setClipRegion(QRegion(client).subtracted(QRegion(toQ(T))));
        // Centres a channel of 3 pixels: for edges 0 and 20 it starts at 9 and covers columns 9 to
        // 11. The selection band belongs to the horizontal branch alone.
        const int cx = (C.left + C.right) / 2 - 1;
        PaintFrame(*p, {cx, C.top, cx + 3, C.bottom}, theme::kFrameThin);
        if (n > 0) {
            const int x0 = T.left - 6;
            const int y0 = C.top + half, y1 = C.bottom - half - 1;
            for (int y : {y1, y0}) {
                hline(x0, x0 + 5, y);
                if (both) hline(T.right, T.right + 5, y);
            }
            for (int y : SliderInnerTicks(y0, y1, n)) {
                hline(x0, x0 + 3, y);
                if (both) hline(T.right + 2, T.right + 5, y);
            }
        }
    }
    // The focus rectangle runs round the whole client area and would be broken where the thumb
    // touches it if the clip were still on.
    p->setClipping(false);
    if (so->state & State_HasFocus) {
        p->setPen(ToQColor(theme::kText));
        p->setBrush(Qt::NoBrush);
        p->drawRect(client.adjusted(0, 0, -1, -1));
    }
    p->restore();
}

void CQorStyle::DrawSpinBox(const QStyleOptionSpinBox* so, QPainter* p, const QWidget* w) const {
    static const QImage tiles = MakeSpinTiles();
    const bool disabled = !(so->state & State_Enabled);
    // Which half is meant, and whether it is pressed, comes from dynamic properties of the widget
    // and not from the option. Setting such a property does not repaint by itself, so the code
    // that changes them must also ask for an update.
    const int half = w ? w->property("qorSpinHalf").toInt() : -1;
    const bool pressed = w && w->property("qorSpinPressed").toBool();
    p->fillRect(so->rect, ToQColor(theme::kEditBackground));
    PaintFrame(*p, ToRect(so->rect), theme::kFrameEdit);
    // The same function answers subControlRect, so the painted buttons are the ones that react to
    // clicks.
    const QRect up = SpinRect(so->rect, SC_SpinBoxUp), down = SpinRect(so->rect, SC_SpinBoxDown);
    const QRect b = up.united(down);
    const int rowUp = SpinTileRow(0, half, pressed, disabled), rowDown = SpinTileRow(1, half, pressed, disabled);
    // The size the tiles are made for. Two tiles of 11 rows have to share 21, so the lower one
    // starts at row 10 and covers the last row of the upper one; drawing them in the other order
    // would change that shared row.
    if (b.width() == 17 && b.height() == 21) {
        p->drawImage(QPoint(b.left(), b.top()), tiles, QRect(0, rowUp * 11, 17, 11));
        p->drawImage(QPoint(b.left(), b.top() + 10), tiles, QRect(17, rowDown * 11, 17, 11));
        return;
    }
    const int h = b.height() / 2;
    p->drawImage(QRect(b.left(), b.top(), b.width(), h), tiles, QRect(0, rowUp * 11, 17, 11));
    p->drawImage(QRect(b.left(), b.top() + h, b.width(), h), tiles, QRect(17, rowDown * 11, 17, 11));
    // Shrinking may drop rows or columns at the edges of the tiles, so an outline is drawn over
    // them to keep the buttons bounded.
    if (b.width() < 17 || b.height() < 21) {
        p->setPen(ToQColor(theme::kDarkEdge));
        p->setBrush(Qt::NoBrush);
        p->drawRect(b.adjusted(0, 0, -1, -1));
    }
}

void CQorStyle::DrawComboBox(const QStyleOptionComboBox* so, QPainter* p, const QWidget*) const {
    static const QImage tiles = MakeComboTiles();
    p->fillRect(so->rect, ToQColor(theme::kBackground));
    PaintFrame(*p, ToRect(so->rect), theme::kFrameCombo);
    const QRect b = ComboButton(so->rect);
    // Row 2 is disabled, 1 pressed and 0 normal. Disabled is tested first, so it wins over a
    // pressed state.
    const int row = !(so->state & State_Enabled) ? 2 : (so->state & State_Sunken) ? 1 : 0;
    // A control 20 pixels high has a button of 16 x 16, which is copied without scaling.
    if (b.width() == 16 && b.height() == 16)
        p->drawImage(b.topLeft(), tiles, QRect(0, row * 16, 16, 16));
    else
        p->drawImage(b, tiles, QRect(0, row * 16, 16, 16));
}

void CQorStyle::DrawGroupBox(const QStyleOptionGroupBox* so, QPainter* p, const QWidget* w) const {
    // The painter's font stands in when there is no widget, so the caption can still be measured.
    const QFontMetrics fm = w ? w->fontMetrics() : p->fontMetrics();
    const QRect c = so->rect;
    const QString text = so->text;
    const int cy = fm.height();
    p->save();
    if (!text.isEmpty()) {
        // The marker of the mnemonic is not displayed, so it must not be counted: "&File" is
        // measured as "File". Otherwise the gap in the frame would be wider than the caption.
        const int cx = fm.horizontalAdvance(QString(text).remove(QLatin1Char('&')));
        const unsigned bits = w ? w->property("qorAlignBits").toUInt() : 0;
        const int x = c.left() + GroupBoxCaptionX(c.width(), cx, bits);
        const QRect caption(x, c.top() + 1, cx, cy);
        // The caption lies on the window's own background: its colour is the
        // palette's text on that background, whichever scheme the palette is.
        p->setPen(so->palette.color((so->state & State_Enabled) ? QPalette::Active : QPalette::Disabled,
                                    QPalette::WindowText));
        p->drawText(caption, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic, text);
        // The lines are kept out of the caption by clipping, not by filling behind the text, so
        // the window's own background stays visible there. The clip has to be set after the text
        // is drawn and before the lines.
        p->setClipRegion(QRegion(c).subtracted(QRegion(caption)));
    }
    PaintPolylines(*p, GroupBoxLines(ToRect(c), cy));
    p->restore();
}

// One style object serves all dark windows, because setStyle does not take ownership and a style
// for each widget would have to be freed by someone. The application owns it; when it is destroyed
// with the application the guarded pointer turns null, and a later call creates a new one and does
// not return a dangling pointer.
QStyle* SharedDarkStyle() {
    static QPointer<QStyle> style;
    if (!style) {
        style = new CQorStyle();
        if (qApp) style->setParent(qApp);
    }
    return style;
}

namespace {

// Children that are windows of their own (dialogs made with this window as
// parent) keep the scheme they took when they were made.
void ApplyStyleToChildren(QWidget* parent, QStyle* style) {
    for (QObject* o : parent->children()) {
        auto* child = qobject_cast<QWidget*>(o);
        if (!child || child->isWindow()) continue;
        // Qt does not hand a widget's style down to its children, hence the walk through the tree.
        // Children that already have the style are not set again, which spares them a needless
        // repolish, but their own children are still visited.
        if (child->style() != style) child->setStyle(style);
        ApplyStyleToChildren(child, style);
    }
}

}  // namespace

// Call this once the window's children exist: those added later are not reached by the walk and
// keep the application's style until it is called again.
void ApplyScheme(QWidget* window, int scheme) {
    if (!window) return;
    window->setFont(DialogFont());
    // Every scheme gets the dialog font, but a light one stops here. Nothing is undone, so calling
    // this with a light scheme does not take the dark palette and style off a window that has
    // them.
    if (!theme::IsDark(scheme)) return;
    window->setPalette(DarkPalette());
    QStyle* style = SharedDarkStyle();
    window->setStyle(style);
    ApplyStyleToChildren(window, style);
}

}  // namespace lumivex
