// The three custom controls as widgets over their models: the min/max level
// slider, the direction pad and the arrangement box. Each reports to its
// parent with the signal Notify (message, control id, value, code); the
// control id is the widget's qorId property (ControlIdOf).
#pragma once

#include "qorcst/Export.h"
#include "qorcst/CustomControls.h"
#include "qorcst/Theme.h"

#include <QImage>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace lumivex {

class QORCST_EXPORT CMinMaxSlider : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CMinMaxSlider(QWidget* parent = nullptr);

    int CustomSetSliderPos1(int value, int redraw) { return SetPos(1, value, redraw); }
    int CustomSetSliderPos2(int value, int redraw) { return SetPos(2, value, redraw); }
    int CustomSetSliderPos3(int value, int redraw) { return SetPos(3, value, redraw); }
    int CustomGetSliderPos1() const { return m_model.GetPos(1); }
    int CustomGetSliderPos2() const { return m_model.GetPos(2); }
    int CustomGetSliderPos3() const { return m_model.GetPos(3); }
    double CustomSetSliderPos4(double fraction, int redraw);
    double CustomGetSliderPos4() const { return m_model.GetPos4(); }
    int CustomCalcSliderPos4() const { return m_model.CalcPos4(); }
    int CustomSetSliderRange(int minimum, int maximum, int redraw);
    int CustomShowSlider1(int show, int redraw) { return Show(1, show, redraw); }
    int CustomShowSlider2(int show, int redraw) { return Show(2, show, redraw); }
    int CustomShowSlider3(int show, int redraw) { return Show(3, show, redraw); }
    int CustomShowSlider4(int show, int redraw) { return Show(4, show, redraw); }
    int CustomSetSliderScale(int interval, int redraw);
    int CustomShowSliderScale(int show, int redraw);
    std::uint8_t CustomSetSliderStyle(std::uint8_t style, int redraw);

    const MinMaxSliderModel& Model() const noexcept { return m_model; }
    QSize sizeHint() const override { return {280, 40}; }

signals:
    void Notify(unsigned message, int control, int value, int code);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

private:
    int SetPos(int thumb, int value, int redraw);
    int Show(int thumb, int show, int redraw);
    void Send(const MinMaxSliderModel::Answer& a);
    MinMaxSliderModel m_model;
};

class QORCST_EXPORT CDirectionButton : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CDirectionButton(QWidget* parent = nullptr);
    ~CDirectionButton() override;

    // The repeat's clock; the default is a timer of the double-click time /
    // 20. A clock given here must outlive the button (or be taken back with
    // a null clock first).
    void SetTickSource(TickSource* source);
    const DirectionButtonModel& Model() const noexcept { return m_model; }
    QSize sizeHint() const override { return {35, 35}; }

signals:
    void Notify(unsigned message, int control, int value, int code);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void changeEvent(QEvent* e) override;

public:
    // The light scheme draws with the platform style's push-button parts.
    bool Themed() const noexcept { return m_themed; }
    bool Hover() const noexcept { return m_hover; }

protected:
    void leaveEvent(QEvent* e) override;

private:
    void Apply(const DirectionButtonModel::Answer& a);
    void PaintThemed(QPainter& p);
    QImage ThemedImage(int state) const;  // 0 disabled, 1 hot, 2 normal, 3 pressed
    Rect Client() const { return {0, 0, width(), height()}; }
    DirectionButtonModel m_model;
    std::unique_ptr<TickSource> m_ownSource;
    TickSource* m_source;
    QImage m_image;
    bool m_themed;
    bool m_hover = false;
};

class QORCST_EXPORT CArrangeBox : public QWidget, public CQorDialogBase {
    Q_OBJECT
public:
    explicit CArrangeBox(QWidget* parent = nullptr);

    int CustomSetArrangeBoxPos(int cell, int redraw);
    int CustomGetArrangeBoxPos() const { return m_model.GetPos(); }
    const ArrangeBoxModel& Model() const noexcept { return m_model; }
    QSize sizeHint() const override { return {49, 48}; }

    bool Themed() const noexcept { return m_themed; }
    bool Hover() const noexcept { return m_hover; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    void PaintThemed(QPainter& p);
    ArrangeBoxModel m_model;
    QImage m_image;
    bool m_themed;
    bool m_hover = false;
};

// Our own art at the sizes and grids of the controls' bitmaps.
QImage MakeDirectionPadImage();  // 35 x 105: normal, pressed, disabled
QImage MakeArrangeBoxImage();    // 48 x 90: the box, then the lit cells
// One slider glyph (11 x 11 in a 12 x 12 cell filled with the face): thumb
// 1 to 4, pressed or not, or the shared disabled glyph; full colour or palette.
QORCST_EXPORT QImage MakeSliderGlyph(int thumb, bool pressed, bool disabled, bool fullColour);

}  // namespace lumivex

using lumivex::CArrangeBox;
using lumivex::CDirectionButton;
using lumivex::CMinMaxSlider;
