// The graph control of the pixel-mapping analysis: the owner draws into an
// off-screen image of the control's size (rectangles, lines, texts, and
// single points written straight into the image's 32-bit pixels between
// BeginSetPixel and EndSetPixel), and painting copies the image to the
// screen with the rubber band over it. Colours are COLORREF (0x00BBGGRR).
#pragma once

#include "qordbt/Export.h"

#include "qordbt/PixelSeries.h"
#include "qorcst/qt/QorControls.h"

#include <QFont>
#include <QImage>

#include <cstdint>

namespace lumivex::bt {

class QORDBT_EXPORT CPixelMapGraphStatic : public lumivex::CQorStatic {
    Q_OBJECT
public:
    explicit CPixelMapGraphStatic(QWidget* parent = nullptr);

    // Rebuilds the image at the control's size, black.
    void Init();
    void FillRect(const QRect& rect, std::uint32_t colour);
    void Line(int x1, int y1, int x2, int y2, std::uint32_t colour);
    void DrawText(const QString& text, const QRect& rect, int flags);
    void SetFontSize(int height, bool bold, bool italic);
    void BeginSetPixel();
    // Writes one point; nothing outside the image or outside BeginSetPixel.
    void SetPixel(int x, int y, std::uint32_t colour);
    void EndSetPixel();

    const QImage& Image() const noexcept { return image_; }
    RubberBand& Band() noexcept { return band_; }

    // The mouse in the control's coordinates (the owner forwards them).
    void Press(const QPoint& p);
    void Move(const QPoint& p);
    void Release();

    static QColor Colour(std::uint32_t colorref) {
        return QColor(int(colorref & 0xFF), int((colorref >> 8) & 0xFF), int((colorref >> 16) & 0xFF));
    }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QImage image_;
    QFont font_;
    bool setting_ = false;
    RubberBand band_;
};

}  // namespace lumivex::bt
