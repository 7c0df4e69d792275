// An off-screen picture that a window draws into and then copies to the
// screen in one step (double buffering). The object owns its picture.
//
// The stored size is the last creation request's: a request of zero area
// stores it but keeps the old picture, so that FullBlt copies nothing until
// the next real size arrives.
#pragma once

#include "qord01/Export.h"

#include <QImage>

class QPaintDevice;
class QPainter;
class QWidget;

class QORD01_EXPORT CMemoryDC {
public:
    CMemoryDC() = default;
    // A copy of the other's whole picture; std::bad_alloc when the picture
    // cannot be made.
    explicit CMemoryDC(const CMemoryDC* other);
    CMemoryDC(const CMemoryDC&) = delete;
    CMemoryDC& operator=(const CMemoryDC&) = delete;
    ~CMemoryDC() = default;

    // Drops the picture; the stored size stays.
    void Empty();
    // A picture in the window's (or device's) pixel format.
    [[nodiscard]] bool Create(const QWidget* window, int width, int height);
    [[nodiscard]] bool Create(const QPaintDevice* device, int width, int height);
    // A picture of 24 or 32 bits per pixel in one plane; false for any other
    // format.
    [[nodiscard]] bool Create(int width, int height, unsigned bitsPerPixel, unsigned planes);

    // Copies the stored width x height to the destination at (x, y); false
    // without a destination or a picture.
    [[nodiscard]] bool FullBlt(QPainter* dest) const { return FullBlt(dest, 0, 0); }
    [[nodiscard]] bool FullBlt(QPainter* dest, int x, int y) const;

    // The picture to draw into; null when there is none.
    QImage* Image() noexcept { return image_.isNull() ? nullptr : &image_; }
    const QImage* Image() const noexcept { return image_.isNull() ? nullptr : &image_; }
    int Width() const noexcept { return width_; }
    int Height() const noexcept { return height_; }

private:
    [[nodiscard]] bool Make(QImage::Format format, int width, int height);

    QImage image_;
    int width_ = 0;
    int height_ = 0;
};
