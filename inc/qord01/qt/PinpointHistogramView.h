// The histogram view of the pinpoint tone-curve dialog: the image's plane-0
// histogram between two levels, the quarter grid, three level markers, an
// optional pixel mark and the dialog's tone curve over the identity
// diagonal. The picture (PinpointHistogramLayout) is painted with QPainter
// into an off-screen QImage (Format_RGB32) of the control's size, which the
// attached control shows in place of its own painting. The owner embeds
// the view by value and attaches the control before the first Draw.
#pragma once

#include "qord01/Export.h"

#include "qord01/PinpointHistogramLayout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class CZylImage;
class QPainter;

class QORD01_EXPORT CPinpointHistogramView {
public:
    CPinpointHistogramView();
    ~CPinpointHistogramView();
    CPinpointHistogramView(const CPinpointHistogramView&) = delete;
    CPinpointHistogramView& operator=(const CPinpointHistogramView&) = delete;

    // Keeps the control; returns the bin count (client width - 2).
    int Attach(QWidget* window);
    QWidget* Window() const { return window_; }
    // Copies the curve (values 0..1); its own vector changes nothing.
    void SetToneCurve(const std::vector<double>& curve);
    const std::vector<double>& ToneCurve() const noexcept { return curve_; }

    // With recompute set, the counts of the image between low and high are
    // computed anew and the labels receive the two levels; with 0 the
    // stored counts and range are drawn again and the labels are left
    // alone. pixelValue -1 (or any value outside the range) shows no pixel
    // mark. Nothing happens before a control is attached.
    void Draw(CZylImage* image, double low, double high, std::string* lowLabel, std::string* highLabel, int recompute,
              double marker1, double marker2, double marker3, double pixelValue);

    // Passed to the histogram computation.
    int m_bLog = 0;
    int m_bProgress = 1;
    // The dialog clears it before each drawing.
    int m_bSampling = 0;
    // Qt repaints what it invalidated; kept for owners that set it.
    int m_bKeepInvalid = 0;

    const QImage& MemoryImage() const noexcept { return image_; }
    lumivex::dlg::PinpointHistogramLayout& Layout() noexcept { return layout_; }
    const lumivex::dlg::PinpointHistogramLayout& Layout() const noexcept { return layout_; }

    // Paints the picture into the attached control; its paint events call it.
    void PaintWindow(QPainter& painter) const;

private:
    class Filter;
    void Picture(int width, int height, double marker1, double marker2, double marker3, double pixelValue);

    QPointer<QWidget> window_;
    std::unique_ptr<Filter> filter_;
    lumivex::dlg::PinpointHistogramLayout layout_;
    std::vector<double> curve_;
    QImage image_;
};
