// The look of the dark scheme: one shared QProxyStyle and QPalette, and the
// painting of the toolkit-free shapes of Theme.h with QPainter.
//
// The light scheme is the platform's own style and palette. A window takes
// its scheme once, when it is made (ApplyScheme); its children follow it.
#pragma once

#include "qorcst/Export.h"
#include "qorcst/ResScale.h"
#include "qorcst/Theme.h"

#include <QFont>
#include <QImage>
#include <QPalette>
#include <QProxyStyle>

#include <optional>

class QPainter;
class QStyleOptionComboBox;
class QStyleOptionGroupBox;
class QStyleOptionSlider;
class QStyleOptionSpinBox;
class QPaintDevice;
class QWidget;

namespace lumivex {

QORCST_EXPORT QColor ToQColor(Colour c);

// The dark palette: window (40,40,40), base (0,0,0), text (196,196,196),
// disabled text (107,107,107).
QORCST_EXPORT QPalette DarkPalette();
// The interface font: the system's Japanese UI font at 9 points.
QORCST_EXPORT QFont DialogFont();

// The height one line of the text takes as the toolkit lays it out: the
// tallest of the fonts its characters are drawn with, which for Japanese
// text in a Latin face is the fallback CJK face with its taller line. An
// empty text gives the font's own line. Rounded up to whole pixels.
QORCST_EXPORT int TextLineHeight(const QFont& font, const QString& text = {});
// The width (advance, rounded up) and line height of the text on one line.
QORCST_EXPORT QSize TextLineExtent(const QFont& font, const QString& text);

class QORCST_EXPORT CQorStyle : public QProxyStyle {
    Q_OBJECT
public:
    CQorStyle();

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w = nullptr) const override;
    void drawComplexControl(ComplexControl cc, const QStyleOptionComplex* opt, QPainter* p,
                            const QWidget* w = nullptr) const override;
    QRect subControlRect(ComplexControl cc, const QStyleOptionComplex* opt, SubControl sc,
                         const QWidget* w = nullptr) const override;
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w = nullptr) const override;
    // A disabled text gets its shadow first, one pixel right and down.
    void drawItemText(QPainter* p, const QRect& rect, int flags, const QPalette& pal, bool enabled, const QString& text,
                      QPalette::ColorRole textRole = QPalette::NoRole) const override;
    int pixelMetric(PixelMetric m, const QStyleOption* opt = nullptr, const QWidget* w = nullptr) const override;
    // A check or radio box has room for the box it is drawn with once laid
    // out (the control's height less 2), not only for the one measured now.
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& contents,
                           const QWidget* w = nullptr) const override;
    // A combo box drops a list in the box's own (dark) palette, not a menu
    // in the application's.
    int styleHint(StyleHint hint, const QStyleOption* opt = nullptr, const QWidget* w = nullptr,
                  QStyleHintReturn* data = nullptr) const override;
    QPalette standardPalette() const override { return DarkPalette(); }

private:
    int SkinCellSide(const QWidget* w) const;
    void DrawSlider(const QStyleOptionSlider* so, QPainter* p, const QWidget* w) const;
    void DrawSpinBox(const QStyleOptionSpinBox* so, QPainter* p, const QWidget* w) const;
    void DrawComboBox(const QStyleOptionComboBox* so, QPainter* p, const QWidget* w) const;
    void DrawGroupBox(const QStyleOptionGroupBox* so, QPainter* p, const QWidget* w) const;
};

// The one dark style of the application (made on first use, owned by the
// application object).
QORCST_EXPORT QStyle* SharedDarkStyle();
// Gives the window and its present children the look of the scheme.
QORCST_EXPORT void ApplyScheme(QWidget* window, int scheme);

// The scroll-bar skin: 9 x 3 square cells of the given side (columns: up,
// down, vertical thumb, vertical track, left, right, horizontal thumb,
// horizontal track, size box; rows: normal, hot, pressed).
QORCST_EXPORT QImage MakeScrollSkin(int cell);
// The style draws every scroll bar from the skin; these entry points remain
// for callers that wrapped controls explicitly and change nothing. The first
// returns the control (null for a null control), the second 1.
QORCST_EXPORT QWidget* SkinWndScroll(QWidget* control, const QImage& skin);
QORCST_EXPORT int UnskinWndScroll(QWidget* control);

// The logical dots per inch of a paint device, for CResScale.
QORCST_EXPORT std::optional<int> LogicalDpiOf(const QPaintDevice* device);
// A scaled copy of a strip of count cells (CResScale::GetBitmapSize); a null
// image when the device or the source is missing.
QORCST_EXPORT QImage GetBitmap(const CResScale& scale, const QPaintDevice* device, const QImage& source, int count,
                               int extraHeight, double xScale, double yScale);

// Paint the shapes of Theme.h pixel for pixel.
QORCST_EXPORT void PaintPolylines(QPainter& p, const std::vector<theme::Polyline>& lines);
QORCST_EXPORT void PaintFrame(QPainter& p, const Rect& r, unsigned kind);
QORCST_EXPORT void PaintRoundFrame(QPainter& p, const Rect& r, unsigned kind);
QORCST_EXPORT void PaintCheckBox(QPainter& p, Rect& r, int checked, int penWidth, int markSize, Colour frame,
                                 Colour mark, Colour fill);
QORCST_EXPORT void PaintRadioMark(QPainter& p, Rect& r, int checked, Colour frame, Colour mark, Colour fill);
QORCST_EXPORT void PaintGradient(QPainter& p, const Rect& r, Colour from, Colour to, int direction);
QORCST_EXPORT void PaintPentaFrame(QPainter& p, const Rect& r, unsigned kind, int direction);

// The shadow colour under disabled text.
inline constexpr Colour kTextShadow = 0x191919;
// The track bar's selection (51, 153, 255).
inline constexpr Colour kSliderSelection = 0xFF9933;

}  // namespace lumivex
