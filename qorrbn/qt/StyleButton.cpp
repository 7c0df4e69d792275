/*
 * Draws a push button by rendering five complete looks into images ahead of time and letting
 * paintEvent copy the current one. CreateStateImages does the rendering: the backgrounds first,
 * then the strips scaled for the DPI and the caption measured and elided, and last the icon and
 * caption onto each image. It needs a parent stored by SetImage and a positive size. The mouse,
 * key and focus handlers keep a set of flags, from which Refresh picks the image to show. A new
 * size, style or font renders all five again.
 */
#include "qorrbn/qt/StyleButton.h"

#include "qorrbn/qt/RibbonArt.h"
#include "qorcst/qt/QorStyle.h"
#include "qorcst/ResScale.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPolygon>
#include <QRegion>

namespace lumivex {
namespace {

// Colour holds red in its lowest byte and blue in its third, the reverse of QRgb, so 0x0000FF
// becomes pure red.
QRgb Rgb(Colour c) { return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// Pixel access limited to the image and, when given, to a clip region.
struct Canvas {
    // Image and region are borrowed and must outlive the canvas. The methods are const yet change
    // the image, because only the reference is const.
    QImage& img;
    const QRegion* clip = nullptr;
    bool In(int x, int y) const {
        return x >= 0 && y >= 0 && x < img.width() && y < img.height() && (!clip || clip->contains(QPoint(x, y)));
    }
    void Set(int x, int y, QRgb c) const {
        if (In(x, y)) img.setPixel(x, y, c);
    }
    // A read outside the image or the clip gives opaque black instead of failing.
    QRgb Get(int x, int y) const { return In(x, y) ? img.pixel(x, y) : qRgb(0, 0, 0); }
    // Right and bottom are exclusive, so an empty or inverted rectangle draws nothing.
    void Fill(int l, int t, int r, int b, QRgb c) const {
        for (int y = t; y < b; ++y)
            for (int x = l; x < r; ++x) Set(x, y, c);
    }
    void Polyline(const std::vector<Point>& pts, QRgb c) const {
        for (const Point& p : theme::PolylinePixels(pts)) Set(p.x, p.y, c);
    }
};

// Built from the same points as the drawn outline, so the fills are cut along the line that
// FinishOutline draws.
QRegion OutlineRegion(const Rect& r) {
    const std::array<Point, 21> pts = MakeButtonOutline(r);
    QPolygon poly;
    for (const Point& p : pts) poly << QPoint(p.x, p.y);
    return QRegion(poly, Qt::WindingFill);
}

std::vector<Point> OutlinePoints(const Rect& r) {
    const std::array<Point, 21> pts = MakeButtonOutline(r);
    return {pts.begin(), pts.end()};
}

// Must come last and goes without a clip, so that the black line replaces whatever the fills left
// on its pixels.
void FinishOutline(QImage& img, const Rect& r) { Canvas{img}.Polyline(OutlinePoints(r), qRgb(0, 0, 0)); }

// Truncates rather than rounds: grey 17 times 0.76 is 12.92 and gives 12. The factor has to stay
// within 0 to 1 for the channels to fit.
QRgb Scaled(QRgb c, double f) {
    return qRgb(static_cast<int>(qRed(c) * f), static_cast<int>(qGreen(c) * f), static_cast<int>(qBlue(c) * f));
}

}  // namespace

// Right and bottom are exclusive: for an 80x46 button the points reach x 79 and y 45. The last
// point repeats the first to close the line. DrawDarkHot picks points by index, so their order
// must not change.
std::array<Point, 21> MakeButtonOutline(const Rect& r) {
    const int l = r.left, t = r.top, R = r.right, b = r.bottom;
    return {{{l, b - 4},     {l, t + 3},     {l + 1, t + 2}, {l + 1, t + 1}, {l + 2, t + 1}, {l + 3, t},
             {R - 4, t},     {R - 3, t + 1}, {R - 2, t + 1}, {R - 2, t + 2}, {R - 1, t + 3}, {R - 1, b - 4},
             {R - 2, b - 3}, {R - 2, b - 2}, {R - 3, b - 2}, {R - 4, b - 1}, {l + 3, b - 1}, {l + 2, b - 2},
             {l + 1, b - 2}, {l + 1, b - 3}, {l, b - 4}}};
}

void DrawDarkNormal(QImage& img, const Rect& r) {
    const int l = r.left, t = r.top, R = r.right, b = r.bottom;
    const QRegion clip = OutlineRegion(r);
    const Canvas c{img, &clip};
    for (const theme::Band& band : theme::GradientBands({l, t + 1, R, b - 3}, 0x2C2C2C, 0x424242, 1))
        c.Fill(band.rect.left, band.rect.top, band.rect.right, band.rect.bottom, Rgb(band.colour));
    // Replaces the gradient's first row by a fixed highlight and adds the dark line near the
    // bottom. The side loop leaves both rows alone.
    for (int x = l + 3; x < R - 3; ++x) {
        c.Set(x, t + 1, Rgb(0x363636));
        c.Set(x, b - 2, Rgb(0x242424));
    }
    // The side columns are 12 levels darker than the gradient beside them, so 0x2C becomes 0x20
    // and 0x42 becomes 0x36. The left column is read before it is overwritten, and its result
    // serves both sides because a row has one colour.
    for (int y = b - 4; y >= t + 3; --y) {
        const QRgb s = c.Get(l + 1, y);
        const QRgb d = qRgb((qRed(s) - 12) & 0xFF, (qGreen(s) - 12) & 0xFF, (qBlue(s) - 12) & 0xFF);
        c.Set(l + 1, y, d);
        c.Set(R - 2, y, d);
    }
    c.Set(l + 2, t + 2, Rgb(0x2A2A2A));
    c.Set(R - 3, t + 2, Rgb(0x2A2A2A));
    c.Set(l + 2, b - 3, Rgb(0x1D1D1D));
    c.Set(R - 3, b - 3, Rgb(0x1D1D1D));
    FinishOutline(img, r);
}

// Lays a glow of nested outlines over a flat fill, brightest in the second ring (96) and fading
// inwards to 55.
void DrawDarkHot(QImage& img, const Rect& r) {
    const QRegion clip = OutlineRegion(r);
    const Canvas c{img, &clip};
    c.Fill(r.left, r.top, r.right, r.bottom, Rgb(0x353535));
    // The rectangle reaches two rows below the button, so the bottom lines of the first two rings
    // fall outside the image and the glow is weaker there.
    Rect q{r.left, r.top + 1, r.right - 1, r.bottom + 2};
    for (int v : {86, 96, 89, 82, 76, 70, 65, 61, 58, 56, 55}) {
        const QRgb col = qRgb(v, v, v);
        const std::vector<Point> pts = OutlinePoints(q);
        c.Polyline(pts, col);
        // Fills the gaps that the stepped corners leave between two rings. The first ring, at left
        // 0 and top 1, goes from (0,4) to (1,3), while the next starts its side at (1,5), so (1,4)
        // would keep the base colour.
        for (int i : {0, 1, 4, 17})
            c.Set(pts[static_cast<std::size_t>(i)].x + 1, pts[static_cast<std::size_t>(i)].y, col);
        for (int i : {7, 10, 11, 14})
            c.Set(pts[static_cast<std::size_t>(i)].x - 1, pts[static_cast<std::size_t>(i)].y, col);
        q = {q.left + 1, q.top + 1, q.right - 1, q.bottom - 1};
        // The corners take up to four pixels at either end, so a smaller outline would fold over
        // itself. A 26-pixel-high button starts with a ring height of 27 and stops after ten
        // rings, at 7.
        if (q.right - q.left < 8 || q.bottom - q.top < 8) break;
    }
    FinishOutline(img, r);
}

void DrawDarkPressed(QImage& img, const Rect& r) {
    const QRegion clip = OutlineRegion(r);
    const Canvas c{img, &clip};
    const Rect q{r.left, r.top + 1, r.right - 1, r.bottom - 2};
    c.Fill(q.left, q.top, q.right, q.bottom, Rgb(0x111111));
    const Colour top[4] = {0x060606, 0x090909, 0x0D0D0D, 0x101010};
    for (int i = 0; i < 4; ++i) c.Fill(q.left, q.top + i, q.right, q.top + i + 1, Rgb(top[i]));
    const Colour bottom[3] = {0x141414, 0x1A1A1A, 0x1F1F1F};
    // The last of these rows is q.bottom itself, one below the flat fill. With a height of 46 the
    // rows are 42, 43 and 44, which is why the loop below runs to q.bottom inclusive.
    for (int i = 0; i < 3; ++i) c.Fill(q.left, q.bottom - 2 + i, q.right, q.bottom - 1 + i, Rgb(bottom[i]));
    const double f[3] = {0.53, 0.76, 0.94};
    for (int y = q.top; y <= q.bottom; ++y) {
        // Read before the inner loop, whose last step overwrites this very column. Grey 17 gives
        // 9, 12 and 15 from the edge inwards.
        const QRgb s = c.Get(q.left + 3, y);
        for (int j = 1; j <= 3; ++j) {
            c.Set(q.left + j, y, Scaled(s, f[j - 1]));
            c.Set(q.right - j, y, Scaled(s, f[j - 1]));
        }
    }
    FinishOutline(img, r);
}

void DrawDarkDisabled(QImage& img, const Rect& r) {
    const QRegion clip = OutlineRegion(r);
    const Canvas c{img, &clip};
    c.Fill(r.left, r.top, r.right, r.bottom, Rgb(0x1E1E1E));
    // The darker line runs one pixel inside the outline: x 1 and 78 in a button 80 pixels wide.
    const int l = r.left + 1, t = r.top + 1, R = r.right - 2, b = r.bottom - 2;
    c.Polyline({{l, b}, {l, t}, {R, t}, {R, b}, {l, b}}, Rgb(0x191919));
    FinishOutline(img, r);
}

CStyleButton::CStyleButton(QWidget* parent) : QAbstractButton(parent) {
    // Without tracking, moves would arrive only while a mouse button is held, and hovering would
    // go unnoticed.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    // The corners outside the outline stay transparent, so the parent has to be painted
    // underneath.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

CStyleButton::~CStyleButton() = default;

// The caption is rendered into the images here, so it has to be set first. With a parent but an
// empty size this returns false, yet the values are kept and the next resize renders them.
bool CStyleButton::SetImage(QWidget* parent, int bmpLight, int bmpLightDisabled, int bmpDark, int bmpDarkDisabled,
                            int index, bool horizontal, bool centred) {
    pParent_ = parent;
    nBmpLight_ = bmpLight;
    nBmpLightDisabled_ = bmpLightDisabled;
    nBmpDark_ = bmpDark;
    nBmpDarkDisabled_ = bmpDarkDisabled;
    nImageIndex_ = index;
    bHorizontal_ = horizontal;
    bCentered_ = centred;
    return CreateStateImages();
}

bool CStyleButton::SetImage(QWidget* parent, int bmp, int bmpDisabled, int index, bool horizontal, bool centred) {
    return SetImage(parent, bmp, bmpDisabled, bmp, bmpDisabled, index, horizontal, centred);
}

// Layout 1 is the centred, non-horizontal arrangement; any other value gives the horizontal one
// without centring.
bool CStyleButton::SetImage(QWidget* parent, int bmp, int bmpDisabled, int index, int layout) {
    return layout == 1 ? SetImage(parent, bmp, bmpDisabled, index, false, true)
                       : SetImage(parent, bmp, bmpDisabled, index, true, false);
}

// This flag is separate from QWidget::setEnabled, so Qt goes on delivering events and the press,
// release and key handlers test it themselves.
void CStyleButton::SetDisabled(bool disabled) {
    if (disabled == flags_.disabled) return;
    flags_.disabled = disabled;
    Refresh();
}

void CStyleButton::DeleteStateImages() {
    for (QImage& img : images_) img = QImage();
    // An invalid size equals no real one, so the next resizeEvent renders again.
    builtFor_ = QSize();
}

// On false the images are left null and paintEvent draws nothing. Strips that cannot be used are
// no failure: the button then shows its caption alone.
bool CStyleButton::CreateStateImages() {
    DeleteStateImages();
    iconsUsable_ = false;
    if (!pParent_) return false;
    flags_.focus = hasFocus();
    const QSize client = size();
    if (client.width() <= 0 || client.height() <= 0) return false;
    builtFor_ = client;
    const Rect r{0, 0, client.width(), client.height()};
    const bool light = bLightScheme != 0;
    for (int i = 0; i < 5; ++i) {
        QImage& img = images_[static_cast<std::size_t>(i)];
        img = QImage(client, QImage::Format_ARGB32_Premultiplied);
        img.fill(Qt::transparent);
        if (!light) {
            switch (i) {
                case kImageHot: DrawDarkHot(img, r); break;
                case kImageDisabled: DrawDarkDisabled(img, r); break;
                case kImagePressed: DrawDarkPressed(img, r); break;
                // Covers the focused look too, so in the dark scheme focus does not show.
                default: DrawDarkNormal(img, r); break;
            }
        } else {
            // The light scheme has no visual styles here: the system's button
            // face with a one-pixel frame, lighter when hot, darker pressed.
            QPainter p(&img);
            const QPalette pal = palette();
            QColor face = pal.color(QPalette::Button);
            if (i == kImageHot) face = face.lighter(108);
            if (i == kImagePressed) face = face.darker(112);
            p.fillRect(img.rect(), face);
            if (!bFlat || i == kImageHot || i == kImagePressed) {
                p.setPen(pal.color(i == kImageFocused ? QPalette::Highlight : QPalette::Mid));
                // A one-pixel pen covers one pixel more than the given width and height, hence the
                // minus one.
                p.drawRect(0, 0, client.width() - 1, client.height() - 1);
            }
        }
    }

    const QImage strip = RibbonBitmap(light ? nBmpLight_ : nBmpDark_);
    const QImage disabledStrip = RibbonBitmap(light ? nBmpLightDisabled_ : nBmpDarkDisabled_);
    QImage scaled, scaledDisabled;
    int x0 = 0;
    if (!strip.isNull() && !disabledStrip.isNull()) {
        const std::optional<int> dpi = dpi_ ? dpi_ : LogicalDpiOf(this);
        const CResScale scale(16, 15, 0);
        dRatio_ = scale.GetRatio(dpi);
        // Set only when both strips load; otherwise the cell size and the ratio keep their earlier
        // values.
        sizeImage_ = scale.GetImageSize(dpi, 0);
        // The strips scale to the device, factors 1.0 (CResScale::GetBitmap);
        // nearest sampling keeps the transparent key exact.
        const Size s = scale.GetBitmapSize(dpi, strip.width(), 0, 0, 1.0, 1.0);
        const Size sd = scale.GetBitmapSize(dpi, disabledStrip.width(), 0, 0, 1.0, 1.0);
        if (s.cx > 0 && s.cy > 0) scaled = strip.scaled(s.cx, s.cy, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        if (sd.cx > 0 && sd.cy > 0)
            scaledDisabled = disabledStrip.scaled(sd.cx, sd.cy, Qt::IgnoreAspectRatio, Qt::FastTransformation);
        // At 120 DPI a cell is 20 pixels wide, so index 3 starts at 60 and needs strips at least
        // 80 wide. An index beyond either strip turns the icon off.
        x0 = nImageIndex_ * sizeImage_.cx;
        iconsUsable_ = !scaled.isNull() && !scaledDisabled.isNull() && x0 >= 0 &&
                       x0 + sizeImage_.cx <= scaled.width() && x0 + sizeImage_.cx <= scaledDisabled.width() &&
                       sizeImage_.cy <= scaled.height();
    }
    // The caption measured with the faces it is drawn with (a Japanese
    // caption in a Latin face falls back to a CJK face with a taller line);
    // one that the button cannot hold is elided rather than cut.
    shownCaption_ = text();
    captionRect_ = QRect();
    if (!shownCaption_.isEmpty()) {
        QSize extent = TextLineExtent(font(), shownCaption_);
        const int room = RibbonCaptionRoom(client.width(), sizeImage_, iconsUsable_, dRatio_, bHorizontal_);
        // The elided text is measured again as drawn, which may come out a
        // pixel wider than the advance the eliding went by.
        for (int limit = room; extent.width() > room && limit >= 0; --limit) {
            shownCaption_ = QFontMetrics(font()).elidedText(text(), Qt::ElideRight, limit);
            extent = TextLineExtent(font(), shownCaption_);
        }
        const RibbonButtonLayout lay =
            LayOutRibbonButton({client.width(), client.height()}, sizeImage_, {extent.width(), extent.height()},
                               iconsUsable_, dRatio_, bHorizontal_, bCentered_);
        captionRect_ = QRect(lay.text.x, lay.text.y, extent.width(), extent.height());
    }
    // A second pass, because the layout depends on the icon and caption sizes found above.
    for (int i = 0; i < 5; ++i)
        PaintCaptionAndIcon(images_[static_cast<std::size_t>(i)], i, scaled, scaledDisabled, x0);
    nImage_ = ChooseStateImage(flags_);
    update();
    return true;
}

// Measures the full text, not the elided one, so that widening to the result brings the whole
// caption back. The orientation must already be set.
int CStyleButton::WidthForCaption() const {
    const std::optional<int> dpi = dpi_ ? dpi_ : LogicalDpiOf(this);
    const CResScale scale(16, 15, 0);
    const double ratio = scale.GetRatio(dpi);
    return RibbonButtonWidthFor(scale.GetImageSize(dpi, 0), TextLineExtent(font(), text()).width(), true, ratio,
                                bHorizontal_);
}

void CStyleButton::PaintCaptionAndIcon(QImage& img, int index, const QImage& strip, const QImage& disabledStrip,
                                       int x0) {
    const QString& caption = shownCaption_;
    const Size captionSize = caption.isEmpty() ? Size{0, 0} : Size{captionRect_.width(), captionRect_.height()};
    const RibbonButtonLayout lay = LayOutRibbonButton({img.width(), img.height()}, sizeImage_, captionSize,
                                                      iconsUsable_, dRatio_, bHorizontal_, bCentered_);
    const int d = index == kImagePressed ? 1 : 0;
    const QRect inner = img.rect().adjusted(4, 4, -4, -4);
    if (iconsUsable_) {
        const QImage& src = index == kImageDisabled ? disabledStrip : strip;
        for (int y = 0; y < sizeImage_.cy; ++y) {
            for (int x = 0; x < sizeImage_.cx; ++x) {
                const QRgb c = src.pixel(x0 + x, y);
                // Key-coloured pixels are left out so that the background shows through.
                if (IsRibbonKey(c)) continue;
                const QPoint at(lay.icon.x + d + x, lay.icon.y + d + y);
                if (inner.contains(at)) img.setPixel(at, c | 0xFF000000u);
            }
        }
    }
    if (caption.isEmpty()) return;
    QPainter p(&img);
    p.setClipRect(inner);
    p.setFont(font());
    const bool light = bLightScheme != 0;
    auto draw = [&](int x, int y, const QColor& colour) {
        p.setPen(colour);
        p.drawText(QRect(x, y, captionSize.cx, captionSize.cy), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   caption);
    };
    if (index == kImageDisabled) {
        // The offset light copy goes first and the darker text over it, which gives the engraved
        // look.
        draw(lay.text.x + 1, lay.text.y + 1, light ? palette().color(QPalette::Light) : ToQColor(0x191919));
        draw(lay.text.x, lay.text.y, light ? palette().color(QPalette::Dark) : ToQColor(0x6B6B6B));
    } else {
        draw(lay.text.x + d, lay.text.y + d, light ? palette().color(QPalette::ButtonText) : ToQColor(theme::kText));
    }
}

QSize CStyleButton::sizeHint() const { return {60, 46}; }

void CStyleButton::Refresh() {
    nImage_ = ChooseStateImage(flags_);
    update();
}

void CStyleButton::paintEvent(QPaintEvent*) {
    const QImage& img = images_[static_cast<std::size_t>(nImage_)];
    if (img.isNull()) return;
    QPainter p(this);
    p.drawImage(0, 0, img);
}

void CStyleButton::mousePressEvent(QMouseEvent* e) {
    // Returning before the base class keeps a disabled button from emitting clicked.
    if (flags_.disabled) return;
    QAbstractButton::mousePressEvent(e);
    // While the space bar holds the button down the mouse does not change the look, and
    // keyPressEvent in turn ignores the space bar during a mouse capture.
    if (e->button() == Qt::LeftButton && !keyDown_) {
        flags_.capture = true;
        flags_.pressed = true;
    }
    Refresh();
}

void CStyleButton::mouseReleaseEvent(QMouseEvent* e) {
    if (flags_.disabled) return;
    const bool left = e->button() == Qt::LeftButton;
    const bool inside = rect().contains(e->position().toPoint());
    // The base class emits clicked from here, so connected slots run while capture and pressed are
    // still set.
    QAbstractButton::mouseReleaseEvent(e);
    if (left && !keyDown_) {
        if (bToggle) flags_.hover = inside;
        flags_.capture = false;
        flags_.pressed = false;
    }
    Refresh();
}

// A double click counts as a second press.
void CStyleButton::mouseDoubleClickEvent(QMouseEvent* e) { mousePressEvent(e); }

void CStyleButton::mouseMoveEvent(QMouseEvent* e) {
    QAbstractButton::mouseMoveEvent(e);
    if (!keyDown_) {
        flags_.hover = rect().contains(e->position().toPoint());
        // Dragging off the button releases the look and dragging back presses it again, provided
        // the press began here.
        flags_.pressed = (e->buttons() & Qt::LeftButton) && flags_.capture && flags_.hover;
    }
    Refresh();
}

void CStyleButton::leaveEvent(QEvent* e) {
    QAbstractButton::leaveEvent(e);
    if (!keyDown_) flags_.hover = false;
    Refresh();
}

void CStyleButton::keyPressEvent(QKeyEvent* e) {
    if (flags_.disabled) return;
    QAbstractButton::keyPressEvent(e);
    // Auto-repeat is ignored, so a held space bar counts as one press.
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && !flags_.capture) {
        keyDown_ = true;
        flags_.pressed = true;
    }
    Refresh();
}

void CStyleButton::keyReleaseEvent(QKeyEvent* e) {
    if (flags_.disabled) return;
    QAbstractButton::keyReleaseEvent(e);
    if (e->key() == Qt::Key_Space && !e->isAutoRepeat() && !flags_.capture) {
        flags_.pressed = false;
        keyDown_ = false;
    }
    Refresh();
}

void CStyleButton::focusInEvent(QFocusEvent* e) {
    if (flags_.disabled) {
        // The focus moves on to the next tab stop.
        focusNextChild();
        return;
    }
    QAbstractButton::focusInEvent(e);
    flags_.focus = true;
    Refresh();
}

// Also runs for a disabled button, which may have held the focus when it was disabled.
void CStyleButton::focusOutEvent(QFocusEvent* e) {
    QAbstractButton::focusOutEvent(e);
    flags_.focus = false;
    Refresh();
}

void CStyleButton::resizeEvent(QResizeEvent* e) {
    QAbstractButton::resizeEvent(e);
    // The size check avoids a second rendering when the images already fit.
    if (pParent_ && size() != builtFor_) (void)CreateStateImages();
}

void CStyleButton::changeEvent(QEvent* e) {
    QAbstractButton::changeEvent(e);
    // A theme or font change renders every look again.
    if (pParent_ && (e->type() == QEvent::StyleChange || e->type() == QEvent::FontChange)) (void)CreateStateImages();
}

}  // namespace lumivex
