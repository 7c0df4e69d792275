// The zoomable preview window: a QWidget that keeps its own copy of the
// owner's display bitmap, composes overlays into a back buffer in Draw and
// copies that buffer when painted. The rules live in ImageViewCore; this
// class paints and turns Qt's mouse, wheel, size and timer events into the
// core's calls.
//
// Notifications (codes 1 to 4 in wParam) go to the parent widget when it is
// a message target (lumivex::msg::MessageTarget), as the owner's message
// number. The information font is the system's UI font at 110 % of its
// size.
#pragma once

#include "qordcm/Export.h"
#include "qordcm/ImageViewCore.h"

#include "qorimg/Dib.h"

#include <QImage>
#include <QWidget>

#include <map>

class QORDCM_EXPORT CQorImageView : public QWidget, public CMemoryDIB, public lumivex::ImageViewCore {
    Q_OBJECT
public:
    explicit CQorImageView(QWidget* parent = nullptr);
    ~CQorImageView() override;

    // Places the window in the parent and makes its buffers; false without
    // a parent.
    bool Create(const QRect& rect, QWidget* parent, unsigned id);
    void Init();

    // A new picture; an empty source empties the window. With a rectangle
    // of a source of the same size and format only that part is copied.
    void CopyImage(CBaseDIB* bitmap, CRect* rect);
    CQorImageView& operator=(CBaseDIB* bitmap) {
        CopyImage(bitmap, nullptr);
        return *this;
    }
    // Composes the back buffer; `rect` (image pixels) refreshes only that
    // part. False before the buffers exist.
    bool Draw(bool redrawNow, CRect* rect);

    // The composed picture (what painting copies).
    const QImage& BackBuffer() const noexcept { return back_; }
    // The picture as a QImage, top row first.
    const QImage& Picture() const noexcept { return picture_; }
    QFont InfoFont() const { return infoFont_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    void timerEvent(QTimerEvent*) override;

    bool HasWindow() const override { return true; }
    void Compose() override { (void)Draw(false, nullptr); }
    void ComposeAndShow() override { (void)Draw(true, nullptr); }
    void RepaintNow() override { repaint(); }
    void StartTimer(unsigned id, int ms) override;
    void StopTimer(unsigned id) override;
    // A press grabs the pointer for the widget by itself.
    void CaptureMouse() override {}
    void ReleaseMouse() override;
    void Notify(unsigned message, int code) override;

private:
    void CreateObj();
    void CreateDrawInfoFont();
    void RebuildPicture();
    void DrawImage(QPainter& p, CRect* rect);
    void DrawLine(QPainter& p);
    void DrawCircle(QPainter& p);
    void DrawGauge(QPainter& p);
    void DrawArea(QPainter& p);
    void DrawStrings(QPainter& p);
    void DrawString(QPainter& p, const lumivex::ViewText& t);
    void DrawFrame(QPainter& p);

    QImage back_;
    QImage white_;
    QImage picture_;
    QFont infoFont_;
    std::map<unsigned, int> timers_;
};
