/*
 * Scoped helpers that change a QPainter's pen, brush or font and put the earlier one back on
 * destruction, plus a fixed-pitch font setter for widgets and a lookup from control id to help id.
 * The painter is held by reference and has to outlive its selector.
 */
#include "lumivex/qt/DrawHelpers.h"

#include <QPainter>
#include <QWidget>

namespace lumivex {

namespace {

// The low byte is red: 0x0000FF becomes pure red.
QColor ToQColor(Colour c) { return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF)); }

QPen SolidPen(Colour c) {
    QPen pen(ToQColor(c));
    pen.setWidth(1);
    pen.setStyle(Qt::SolidLine);
    return pen;
}

}  // namespace

CPenSelector::CPenSelector(QPainter& painter, Colour colour) : painter_(painter), previous_(painter.pen()) {
    painter_.setPen(SolidPen(colour));
}

CPenSelector::~CPenSelector() { painter_.setPen(previous_); }

// previous_ stays untouched, so the destructor still restores the pen from before the selector.
void CPenSelector::SetColor(Colour colour) { painter_.setPen(SolidPen(colour)); }

CBrushSelector::CBrushSelector(QPainter& painter, Colour colour) : painter_(painter), previous_(painter.brush()) {
    painter_.setBrush(colour == kNoFill ? QBrush(Qt::NoBrush) : QBrush(ToQColor(colour)));
}

CBrushSelector::~CBrushSelector() { painter_.setBrush(previous_); }

CFontSelector::CFontSelector(QPainter& painter, bool bold) : painter_(painter), previous_(painter.font()) {
    const bool isBold = previous_.weight() == QFont::Bold;
    if (bold != isBold) {
        QFont f = previous_;
        f.setWeight(bold ? QFont::Bold : QFont::Normal);
        painter_.setFont(f);
        replaced_ = true;
    }
}

CFontSelector::~CFontSelector() {
    if (replaced_) painter_.setFont(previous_);
}

int CFixedFont::SetFont(QWidget* control) {
    if (!control) return 0;
    // A control shows its parent's font unless it was given its own.
    const QFont source = (!control->testAttribute(Qt::WA_SetFont) && control->parentWidget())
                             ? control->parentWidget()->font()
                             : control->font();
    static QFont fixedTemplate = [] {
        QFont f(QString::fromUtf8(kFixedFontFace));
        f.setStyleHint(QFont::Monospace);
        f.setFixedPitch(true);
        f.setWeight(QFont::Normal);
        return f;
    }();
    // A font sized in points reports a pixel size of -1. Setting one unit replaces the other, so
    // the shared template carries no size over from an earlier control.
    if (source.pixelSize() > 0)
        fixedTemplate.setPixelSize(source.pixelSize());
    else
        fixedTemplate.setPointSizeF(source.pointSizeF());
    font_ = fixedTemplate;
    control->setFont(font_);
    control->update();
    owned_ = 1;
    return 1;
}

int GetHelpContextId(int controlId) noexcept {
    struct Pair {
        int id, text;
    };
    static constexpr Pair kTable[] = {{11501, 20}, {10906, 10}, {10905, 11}, {10902, 12}, {57670, 30}, {0, 0}};
    // The zero id ends the table; an unknown id gives 0.
    for (const Pair* p = kTable; p->id != 0; ++p)
        if (p->id == controlId) return p->text;
    return 0;
}

}  // namespace lumivex
