// The tone-curve control's Qt face: paints a ToneCurveModel (histograms,
// grid, curve, points, the picked input's marker) double-buffered, hands
// the mouse to it and reports the user's edits with ToneCurveChanged.
#pragma once

#include "qorcve/Export.h"

#include "qorcve/ToneCurveModel.h"

#include <QImage>
#include <QWidget>

// Keeps one ToneCurveModel behind both a QWidget and the control interface, so a dialog can drive
// it through either. Queries are answered straight from the model, while the calls that change it
// are defined out of line, since its picture is on screen too. QWidget must stay the first base,
// as moc requires under multiple inheritance.
class QORCVE_EXPORT ToneCurveWidget : public QWidget, public lumivex::dlg::IToneCurveControl {
    Q_OBJECT
public:
    explicit ToneCurveWidget(QWidget* parent = nullptr);
    ~ToneCurveWidget() override;

    const lumivex::dlg::ToneCurveModel& Model() const noexcept { return model_; }
    QSize sizeHint() const override { return {257, 257}; }

    int GetNumberOfData() const override { return model_.GetNumberOfData(); }
    // 32638 table entries + 1 count + 2 * 64 coordinates = 32767 floats, the length a caller's
    // array needs for GetToneCurve.
    int GetSizeOfToneCurve() const override { return model_.GetSizeOfToneCurve(); }
    int GetFootIndex() const override { return model_.GetFootIndex(); }
    int GetShoulderIndex() const override { return model_.GetShoulderIndex(); }
    void SetPlanes(int planes) override;
    void SetToneCurve(const float* curve) override;
    void GetToneCurve(float* curve) const override { model_.GetToneCurve(curve); }
    void ModifyHistogram(const float* data, int plane) override;
    void InitializeToneCurve(float* curve) const override { model_.InitializeToneCurve(curve); }
    void ModifyToneCurve(const float* curve, bool refit) override;
    void ModifyHistogramRGB(const float* r, const float* g, const float* b) override;
    void DrawPixelInfo(float x) override;
    void ErasePixelInfo() override;
    void SetClickPoint(float x) override;

signals:
    // Carries no curve; a receiver reads it with GetToneCurve or Model.
    void ToneCurveChanged();

protected:
    void paintEvent(QPaintEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void PaintBackground(int w, int h);

    lumivex::dlg::ToneCurveModel model_;
    QImage background_;
    // Starts true because background_ is a null image until one is made.
    bool backgroundDirty_ = true;
};
