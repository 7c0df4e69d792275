/*
 * Keeps a QImage as a drawing surface with its own width and height. Make is the single place that
 * allocates, the Create overloads pick the format for it, and FullBlt copies the result to a
 * painter. width_ and height_ are stored apart from the image, so they can hold a size while
 * image_ is null.
 */
#include "qord01/qt/MemoryDC.h"

#include <QPainter>
#include <QWidget>

#include <new>

namespace {

// The format a picture shown on the device copies to without conversion.
QImage::Format FormatOf(const QPaintDevice* device) {
    // The device type is checked before the cast; a null device, a widget or an image without a
    // format gets RGB32.
    if (device && device->devType() == QInternal::Image) {
        const QImage::Format f = static_cast<const QImage*>(device)->format();
        if (f != QImage::Format_Invalid) return f;
    }
    return QImage::Format_RGB32;
}

}  // namespace

CMemoryDC::CMemoryDC(const CMemoryDC* other) {
    if (!other) return;
    width_ = other->width_;
    height_ = other->height_;
    if (width_ <= 0 || height_ <= 0) return;
    const QImage* src = other->Image();
    // A constructor has no return value to report a failed allocation, so it throws.
    if (!Make(src ? src->format() : QImage::Format_RGB32, width_, height_)) throw std::bad_alloc();
    if (src) {
        QPainter p(&image_);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.drawImage(0, 0, *src, 0, 0, width_, height_);
    }
}

void CMemoryDC::Empty() { image_ = QImage(); }

bool CMemoryDC::Make(QImage::Format format, int width, int height) {
    Empty();
    if (width <= 0 || height <= 0) return false;
    QImage made(width, height, format);
    if (made.isNull()) return false;
    made.fill(Qt::black);
    image_ = std::move(made);
    return true;
}

bool CMemoryDC::Create(const QWidget* window, int width, int height) {
    return Create(static_cast<const QPaintDevice*>(window), width, height);
}

bool CMemoryDC::Create(const QPaintDevice* device, int width, int height) {
    width_ = width;
    height_ = height;
    // The product is taken in 64 bits, so large sizes such as 65536 by 65536 do not wrap to 0; a
    // zero area succeeds without allocating.
    if (static_cast<long long>(width) * height == 0) return true;
    return Make(FormatOf(device), width, height);
}

bool CMemoryDC::Create(int width, int height, unsigned bitsPerPixel, unsigned planes) {
    Empty();
    if (planes != 1) return false;
    QImage::Format format = QImage::Format_Invalid;
    if (bitsPerPixel == 24) format = QImage::Format_RGB888;
    if (bitsPerPixel == 32) format = QImage::Format_RGB32;
    if (format == QImage::Format_Invalid) return false;
    if (!Make(format, width, height)) return false;
    width_ = width;
    height_ = height;
    return true;
}

bool CMemoryDC::FullBlt(QPainter* dest, int x, int y) const {
    if (!dest || !dest->isActive() || image_.isNull()) return false;
    if (width_ <= 0 || height_ <= 0) return true;
    const QPainter::CompositionMode mode = dest->compositionMode();
    // Source mode overwrites the destination, alpha included, instead of blending; the caller's
    // mode is put back afterwards.
    dest->setCompositionMode(QPainter::CompositionMode_Source);
    dest->drawImage(x, y, image_, 0, 0, width_, height_);
    dest->setCompositionMode(mode);
    return true;
}
