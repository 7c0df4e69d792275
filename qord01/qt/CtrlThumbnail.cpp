/*
 * Shows a reduced picture of an image in a Qt widget, with draggable marks drawn over it by the
 * derived controls. The base class keeps the image, the geometry and the finished QImage; Make
 * fits the geometry to the widget, has a canvas rendered and converts it, and DrawThumbnail places
 * the result. Each derived control passes mouse positions to its model_, repaints when the model
 * reports a change, and reads the marks back from the model while painting. Geometry must know the
 * image and client size before a picture is made, so every build goes through Make.
 */
#include "qord01/qt/CtrlThumbnail.h"

#include "qordib/GlobalBlock.h"
#include "qordib/DibTypes.h"
#include "qorimg/ZylImage.h"

#include <QGuiApplication>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>

#include <algorithm>
#include <cstring>

using lumivex::Point;

namespace {

// A packed 24-bit bitmap (bottom-up rows of blue, green, red, padded to 4
// bytes) as a picture; null for anything else.
QImage PictureOf(const lumivex::GlobalBlock& dib) {
    // The pixels are copied into a QImage that owns its memory, so the picture stays valid after
    // the lock ends.
    lumivex::ConstBlockLock lock(dib);
    if (!lock.data() || lock.size() < sizeof(BITMAPINFOHEADER)) return {};
    BITMAPINFOHEADER bi;
    std::memcpy(&bi, lock.data(), sizeof bi);
    if (bi.biBitCount != 24 || bi.biWidth <= 0 || bi.biHeight == 0) return {};
    // Sizes are worked out in 64 bits, so that negating the height or multiplying stride by height
    // does not overflow 32 bits before the length check below.
    const std::int64_t w = bi.biWidth, h = bi.biHeight < 0 ? -std::int64_t{bi.biHeight} : bi.biHeight;
    // Rows are rounded up to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15 + 3)
    // / 4 * 4 = 16.
    const std::int64_t stride = (w * 3 + 3) / 4 * 4;
    const std::int64_t header = std::int64_t(bi.biSize) + 4 * std::int64_t(bi.biClrUsed);
    if (std::int64_t(lock.size()) < header + stride * h) return {};
    QImage out(int(w), int(h), QImage::Format_RGB32);
    if (out.isNull()) return out;
    for (std::int64_t y = 0; y < h; ++y) {
        // A positive height means the last row is stored first, so with h = 4 output row 0 reads
        // stored row 3. A negative height means top-down rows, read in order.
        const std::int64_t row = bi.biHeight > 0 ? h - 1 - y : y;
        const std::uint8_t* in = lock.data() + header + row * stride;
        auto* o = reinterpret_cast<QRgb*>(out.scanLine(int(y)));
        for (std::int64_t x = 0; x < w; ++x) o[x] = qRgb(in[3 * x + 2], in[3 * x + 1], in[3 * x]);
    }
    return out;
}

// Red sits in the lowest byte: 0xFF8000 gives red 0, green 128, blue 255.
QColor ColourOf(lumivex::Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

// Qt stacks override cursors, so each set needs one restore. Tying the pair to a scope covers the
// early return in Make as well.
struct WaitCursor {
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
};

}  // namespace

// --- CCtrlThumbnail ---

CCtrlThumbnail::CCtrlThumbnail(QWidget* parent) : QWidget(parent), contour_(lumivex::dlg::DefaultContourRunner()) {}

CCtrlThumbnail::~CCtrlThumbnail() { FreeThumbnail(); }

// Only marks the picture as stale; the base paintEvent builds it later, when the widget's size is
// current. A null image gives a 0 by 0 geometry.
void CCtrlThumbnail::SetImage(std::shared_ptr<CZylImage> image, double ratio) {
    image_ = std::move(image);
    geometry_.SetImage(image_ ? image_->GetWidth() : 0, image_ ? image_->GetHeight() : 0, ratio);
    remake_ = true;
    FreeThumbnail();
    update();
}

void CCtrlThumbnail::GetThumbnailSize(int& width, int& height) const {
    width = geometry_.ReducedWidth();
    height = geometry_.ReducedHeight();
}

// Without an image it returns at once and leaves picture_ as it was. Otherwise picture_ is
// replaced, by a null picture if the geometry or the conversion fails, and DrawThumbnail then
// draws nothing.
void CCtrlThumbnail::Make(bool contour, int levels, int outside) {
    if (!image_) return;
    WaitCursor wait;
    // The image's size is read again in case it has changed since it was set; the ratio is kept.
    geometry_.SetImage(image_->GetWidth(), image_->GetHeight(), geometry_.Ratio());
    geometry_.SetClientSize(width(), height());
    if (!geometry_.Make()) {
        picture_ = QImage();
        return;
    }
    // The contour runner is passed only for a contour picture; a null pointer asks for the plain
    // one. The returned canvas lives until this statement ends, long enough for PictureOf to copy
    // it.
    picture_ = PictureOf(
        lumivex::dlg::MakeThumbnailCanvas(*image_, geometry_, contour ? &contour_ : nullptr, levels, outside));
}

void CCtrlThumbnail::MakeThumbnail() { Make(false, 0, 0); }

void CCtrlThumbnail::MakeContourThumbnail(int levels, int outside) { Make(true, levels, outside); }

void CCtrlThumbnail::DrawThumbnail(QPainter& painter) {
    if (picture_.isNull()) return;
    // The offsets are read only after the geometry has the present widget size and Draw() has run,
    // so a resize can move the picture without rebuilding it.
    geometry_.SetClientSize(width(), height());
    geometry_.Draw();
    painter.drawImage(geometry_.OffsetX(), geometry_.OffsetY(), picture_);
}

void CCtrlThumbnail::FreeThumbnail() { picture_ = QImage(); }

void CCtrlThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (remake_) {
        MakeThumbnail();
        // Cleared even when no picture could be made, so a failure is not retried on every paint.
        remake_ = false;
    }
    DrawThumbnail(painter);
}

int CCtrlThumbnail::HandleHalfSize() const {
    // The cast drops the fraction, so a product of 0.75 would become 0; the lower limit of 1 keeps
    // the handle visible.
    return std::max(1, int(lumivex::dlg::kThumbnailHandleHalfSize * devicePixelRatioF()));
}

void CCtrlThumbnail::DrawHandleSquare(QPainter& painter, Point p, int s) {
    // A one-pixel pen draws the right and bottom edges at x + 2s and y + 2s, which centres the
    // square on p: p.x = 10 and s = 3 give edges at 7 and 13.
    painter.drawRect(QRect(p.x - s, p.y - s, 2 * s, 2 * s));
}

// --- CCtrlFlatThumbnail ---

CCtrlFlatThumbnail::CCtrlFlatThumbnail(QWidget* parent) : CCtrlThumbnail(parent) { setMouseTracking(true); }

CCtrlFlatThumbnail::~CCtrlFlatThumbnail() = default;

// Builds the picture at once, since this control's paintEvent only draws. The contour settings
// come from the model, so those from an earlier SetContour still apply. The unnamed int is
// ignored.
void CCtrlFlatThumbnail::Init(std::shared_ptr<CZylImage> image, double ratio, int, const QCursor& cursor,
                              lumivex::Rect area) {
    image_ = std::move(image);
    geometry_.SetImage(image_ ? image_->GetWidth() : 0, image_ ? image_->GetHeight() : 0, ratio);
    model_.BeginInit(area);
    model_.handleSize = HandleHalfSize();
    cursor_ = cursor;
    setCursor(cursor_);
    FreeThumbnail();
    if (model_.contour)
        MakeContourThumbnail(model_.contourLevel, model_.contourOutside);
    else
        MakeThumbnail();
    remake_ = false;
    model_.EndInit();
    update();
}

void CCtrlFlatThumbnail::SetFittingFunc(int kind, lumivex::Colour colour) {
    model_.fittingFunc = kind;
    pen_ = colour;
    update();
}

// Contours are part of the picture itself, so a change here needs a rebuild, while SetFittingFunc
// only repaints the marks.
void CCtrlFlatThumbnail::SetContour(int on, int levels, int outside) {
    model_.contour = on != 0;
    model_.contourLevel = levels;
    model_.contourOutside = outside;
    FreeThumbnail();
    if (model_.contour)
        MakeContourThumbnail(levels, outside);
    else
        MakeThumbnail();
    remake_ = false;
    update();
}

// The flag given to the model is the opposite of the one in mousePressEvent, and MouseMove and
// mouseMoveEvent differ likewise, so the direct calls and the Qt events are not interchangeable.
bool CCtrlFlatThumbnail::LButtonDown(unsigned, const QPoint& p) { return model_.LButtonDown(ToPoint(p), true); }

void CCtrlFlatThumbnail::LButtonUp(unsigned, const QPoint&) { model_.LButtonUp(); }

bool CCtrlFlatThumbnail::MouseMove(unsigned, const QPoint& p) {
    const bool wasDragging = model_.dragging;
    const bool moved = model_.MouseMove(ToPoint(p), false);
    if (moved) update();
    // A drag that left the image ends without touching the cursor.
    if (wasDragging && !model_.dragging) return false;
    if (rect().contains(p)) ChangeCursor(p);
    return moved;
}

void CCtrlFlatThumbnail::ChangeCursor(const QPoint& p) {
    setCursor(model_.OverHandle(ToPoint(p)) ? QCursor(Qt::SizeAllCursor) : cursor_);
}

void CCtrlFlatThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) (void)model_.LButtonDown(ToPoint(event->position().toPoint()), false);
}

void CCtrlFlatThumbnail::mouseMoveEvent(QMouseEvent* event) {
    if (model_.MouseMove(ToPoint(event->position().toPoint()), true)) {
        update();
        emit handleMoved();
    }
}

void CCtrlFlatThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) model_.LButtonUp();
}

void CCtrlFlatThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Runs before sizeChanging is read below; while that is set, the picture is drawn without its
    // marks.
    model_.Paint();
    DrawThumbnail(painter);
    if (model_.sizeChanging) return;
    // Keeps the marks off the outermost pixel on each side. The picture is already drawn and is
    // not clipped.
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    painter.setPen(QPen(ColourOf(pen_), 1));
    painter.setBrush(Qt::NoBrush);
    const int s = model_.handleSize;
    const int cw = width(), ch = height();
    const int iw = geometry_.ReducedWidth(), ih = geometry_.ReducedHeight();
    if (model_.fittingFunc == lumivex::dlg::FlatHandleModel::kParabola) {
        const Point c = model_.center;
        const int r = std::min(cw, ch) / 4;
        painter.drawEllipse(QPoint(c.x, c.y), r, r);
        // The cross spans the centred image, not the widget: ch = 120 and ih = 80 give a line from
        // y = 20 to y = 100.
        painter.drawLine(c.x, (ch - ih) / 2, c.x, (ch - ih) / 2 + ih);
        painter.drawLine((cw - iw) / 2, c.y, (cw - iw) / 2 + iw, c.y);
        DrawHandleSquare(painter, c, s);
    } else if (model_.fittingFunc == lumivex::dlg::FlatHandleModel::kLinear) {
        const Point c = model_.centerLinear, a = model_.leftLinear, b = model_.rightLinear;
        DrawHandleSquare(painter, a, s);
        DrawHandleSquare(painter, b, s);
        painter.drawLine(ToQPoint(a), ToQPoint(b));
        // Each arrow is the vector from c to e, turned a quarter and halved. With c = (50, 50) and
        // e = (90, 50) the tip is (50, 30); the opposite end (10, 50) gives (50, 70).
        for (const Point& e : {a, b})
            painter.drawLine(ToQPoint(c), QPoint(c.x + (e.y - c.y) / 2, c.y + (c.x - e.x) / 2));
        // Filled for the arrow heads only; the brush is reset afterwards so that the centre square
        // stays hollow.
        painter.setBrush(ColourOf(pen_));
        for (const Point& e : {a, b}) {
            const auto head = lumivex::dlg::FlatHandleModel::ArrowHead(c, e, 12);
            const QPoint tri[3] = {ToQPoint(head[0]), ToQPoint(head[1]), ToQPoint(head[2])};
            painter.drawPolygon(tri, 3);
        }
        painter.setBrush(Qt::NoBrush);
        DrawHandleSquare(painter, c, s);
    }
}

// --- CCtrlFlatPointThumbnail ---

CCtrlFlatPointThumbnail::CCtrlFlatPointThumbnail(QWidget* parent) : CCtrlThumbnail(parent) { setMouseTracking(true); }

CCtrlFlatPointThumbnail::~CCtrlFlatPointThumbnail() = default;

// Stores the image and the owner's callback but makes no picture; paintEvent does so when the
// model says one is due.
void CCtrlFlatPointThumbnail::Init(std::shared_ptr<CZylImage> image, double ratio, int, const QCursor& cursor,
                                   lumivex::Rect area, QObject* owner, std::function<void()> ownerUpdate) {
    owner_ = owner;
    ownerUpdate_ = std::move(ownerUpdate);
    SetImage(std::move(image), ratio);
    model_.Init(area);
    cursor_ = cursor;
    setCursor(cursor_);
    model_.handleSize = HandleHalfSize();
}

void CCtrlFlatPointThumbnail::SetImage(std::shared_ptr<CZylImage> image, double ratio) {
    image_ = std::move(image);
    geometry_.SetImage(image_ ? image_->GetWidth() : 0, image_ ? image_->GetHeight() : 0, ratio);
}

void CCtrlFlatPointThumbnail::SetFittingFunc(int kind, lumivex::Colour colour) {
    model_.fittingFunc = kind;
    pen_ = colour;
    update();
}

void CCtrlFlatPointThumbnail::SetContour(int on, int levels, int outside) {
    model_.contour = on != 0;
    model_.contourLevel = levels;
    model_.contourOutside = outside;
    FreeThumbnail();
    if (model_.contour)
        MakeContourThumbnail(levels, outside);
    else
        MakeThumbnail();
    update();
}

bool CCtrlFlatPointThumbnail::LButtonDown(unsigned, const QPoint& p) {
    const bool result = model_.LButtonDown(ToPoint(p));
    if (result) update();
    return result;
}

void CCtrlFlatPointThumbnail::LButtonUp(unsigned, const QPoint&) { model_.LButtonUp(); }

bool CCtrlFlatPointThumbnail::MouseMove(unsigned, const QPoint& p) {
    const bool wasDragging = model_.dragging;
    const bool moved = model_.MouseMove(ToPoint(p));
    if (moved) update();
    // A drag that ended during this move returns false even if something moved, so mouseMoveEvent
    // emits no handleMoved; the repaint is already requested.
    if (wasDragging && !model_.dragging) return false;
    if (rect().contains(p)) setCursor(model_.OverPoint(ToPoint(p)) ? QCursor(Qt::SizeAllCursor) : cursor_);
    return moved;
}

// The delete entry appears only when a point lies under p. The caller must delete the menu, or it
// stays until this widget goes.
QMenu* CCtrlFlatPointThumbnail::CreatePointMenu(const QPoint& p) {
    auto* menu = new QMenu(this);
    if (model_.HitTest(ToPoint(p))) {
        QAction* del = menu->addAction(QString::fromUtf8("この点を削除(&D)"));
        del->setData(kMenuDelete);
        connect(del, &QAction::triggered, this, &CCtrlFlatPointThumbnail::OnMenuFlatDel);
        menu->addSeparator();
    }
    QAction* clear = menu->addAction(QString::fromUtf8("クリア(&C)"));
    clear->setData(kMenuClear);
    connect(clear, &QAction::triggered, this, &CCtrlFlatPointThumbnail::OnMenuFlatClear);
    return menu;
}

void CCtrlFlatPointThumbnail::RButtonDown(unsigned, const QPoint& p) {
    std::unique_ptr<QMenu> menu(CreatePointMenu(p));
    // exec blocks until the menu closes, so the chosen action's handler runs before the menu is
    // deleted.
    menu->exec(mapToGlobal(p));
}

void CCtrlFlatPointThumbnail::TellOwner() {
    if (!ownerUpdate_) return;
    // The owner hears of it after this handler, as from a posted message.
    QObject* context = owner_ ? owner_.data() : this;
    QMetaObject::invokeMethod(context, ownerUpdate_, Qt::QueuedConnection);
}

void CCtrlFlatPointThumbnail::OnMenuFlatDel() {
    if (!model_.DeleteHitPoint()) return;
    update();
    TellOwner();
}

// Unlike a delete that finds no point, a clear always repaints and tells the owner, whatever the
// model returns.
void CCtrlFlatPointThumbnail::OnMenuFlatClear() {
    (void)model_.Clear();
    update();
    TellOwner();
}

void CCtrlFlatPointThumbnail::mousePressEvent(QMouseEvent* event) {
    const QPoint p = event->position().toPoint();
    if (event->button() == Qt::LeftButton) (void)LButtonDown(0, p);
    if (event->button() == Qt::RightButton) RButtonDown(0, p);
}

void CCtrlFlatPointThumbnail::mouseMoveEvent(QMouseEvent* event) {
    if (MouseMove(0, event->position().toPoint())) emit handleMoved();
}

void CCtrlFlatPointThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) LButtonUp(0, event->position().toPoint());
}

void CCtrlFlatPointThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    // The image rectangle is computed before the model decides whether a build is due, and again
    // after one, because Make can change the geometry. MarkMade then records the build.
    model_.RecomputeImageRect();
    if (model_.MakeDue()) {
        FreeThumbnail();
        if (model_.contour)
            MakeContourThumbnail(model_.contourLevel, model_.contourOutside);
        else
            MakeThumbnail();
        remake_ = false;
        model_.RecomputeImageRect();
        model_.MarkMade();
    }
    model_.Settle();
    DrawThumbnail(painter);
    if (model_.sizeChanging) return;
    painter.setPen(QPen(ColourOf(pen_), 1));
    painter.setBrush(Qt::NoBrush);
    for (const Point& p : model_.DrawnPoints()) DrawHandleSquare(painter, p, model_.handleSize);
}

// --- CCtrlExpThumbnail ---

CCtrlExpThumbnail::CCtrlExpThumbnail(QWidget* parent) : CCtrlThumbnail(parent) {}

CCtrlExpThumbnail::~CCtrlExpThumbnail() = default;

void CCtrlExpThumbnail::LButtonDown(unsigned, const QPoint& p) {
    // Refreshed before the model tests the press, so the hit area matches the screen's present
    // pixel ratio.
    model_.handleSize = HandleHalfSize();
    model_.LButtonDown(ToPoint(p));
}

void CCtrlExpThumbnail::LButtonUp(unsigned, const QPoint&) { model_.LButtonUp(); }

bool CCtrlExpThumbnail::MouseMove(unsigned, const QPoint& p) {
    const bool moved = model_.MouseMove(ToPoint(p));
    if (moved) update();
    return moved;
}

void CCtrlExpThumbnail::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) LButtonDown(0, event->position().toPoint());
}

void CCtrlExpThumbnail::mouseMoveEvent(QMouseEvent* event) {
    if (MouseMove(0, event->position().toPoint())) emit handleMoved();
}

void CCtrlExpThumbnail::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) LButtonUp(0, event->position().toPoint());
}

void CCtrlExpThumbnail::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setClipRect(rect().adjusted(1, 1, -1, -1));
    // The first build waits for a paint, when the widget has its real size, and is done once.
    if (model_.firstPaint) {
        MakeThumbnail();
        remake_ = false;
        model_.firstPaint = false;
    }
    DrawThumbnail(painter);
    model_.handleSize = HandleHalfSize();
    painter.setPen(QPen(QColor(255, 0, 0), 1));
    painter.setBrush(Qt::NoBrush);
    const auto outline = model_.Outline();
    QPolygon polygon;
    for (const Point& p : outline) polygon << ToQPoint(p);
    // drawPolyline does not join the last point to the first, so the outline is closed only if the
    // model repeats its first point.
    painter.drawPolyline(polygon);
    const auto handles = model_.HandleCentres();
    painter.drawLine(ToQPoint(handles[0]), ToQPoint(handles[1]));
    for (const Point& h : handles) DrawHandleSquare(painter, h, model_.handleSize);
}
