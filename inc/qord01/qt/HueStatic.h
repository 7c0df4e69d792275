// The hue bar: Lab hues from -180 degrees at the left edge through 0 in the
// middle to +180 at the right edge, painted once into an off-screen image,
// with the eyedropper's samples as numbered white markers and a white line
// for the hue under the pointer drawn over the copy. It ignores the mouse.
#pragma once

#include "qord01/Export.h"

#include "qord01/HueBarLayout.h"

#include <QImage>
#include <QWidget>

class CPrcSpuit;
class CZylImage;

class QORD01_EXPORT CHueStatic : public QWidget {
    Q_OBJECT
public:
    explicit CHueStatic(QWidget* parent = nullptr);
    ~CHueStatic() override;

    // After the owner placed the control: a fresh drawing of the bar, no
    // markers, no pointer line.
    void Init();
    // The markers from the store's slots 0..4; samples are image units
    // mapped through `levels`' display levels.
    void SetSpuit(const CPrcSpuit* spuit, const CZylImage* levels);
    static bool GetSpuitHue(const CPrcSpuit* spuit, const CZylImage* levels, double* hue) {
        return lumivex::dlg::HueBarLayout::GetSpuitHue(spuit, levels, hue);
    }
    void DrawPixelInfo(double hue);
    void ErasePixelInfo();
    // Draws the bar now; false without a drawing surface.
    bool Draw();

    const lumivex::dlg::HueBarLayout& Layout() const noexcept { return layout_; }
    // The off-screen drawing as the last paint left it.
    const QImage& Offscreen() const noexcept { return offscreen_; }
    // Repaint requests made by the pointer line and marker calls.
    int InvalidateCount() const noexcept { return invalidated_; }

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void CreateObj();
    void DrawHueBar();
    void Invalidate();

    lumivex::dlg::HueBarLayout layout_;
    QImage offscreen_;
    int invalidated_ = 0;
};
