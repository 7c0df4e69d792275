// The channel palette's histogram control: the histogram of the active
// document's image (or of a running preview dialog's result, or of the
// mask) with the level model of HistogramLevelModel. It draws through an
// embedded CHistogram into its own off-screen picture; the owner moves
// the slider and edits and calls the model to convert and write levels.
#pragma once

#include "qord01/Export.h"

#include "qord01/HistogramLevelModel.h"
#include "qord01/qt/Histogram.h"

#include <QColor>
#include <QImage>
#include <QWidget>

class QORD01_EXPORT CHistogramWnd : public QWidget {
public:
    // The busy text (string 8101).
    static constexpr const char* kBusyText = "ヒストグラム計算中";

    explicit CHistogramWnd(QWidget* parent = nullptr);
    ~CHistogramWnd() override;

    // Creates the drawing objects in the present size and binds the drawer
    // (off-screen only, with the image's thinning table); 1 on success.
    int Attach();
    void SetParameter(const int* channel, QColor text, QColor back);
    // Whether a preview dialog runs on the document and hides this
    // histogram.
    void SetPreviewRunning(bool running, bool hides = false) { model_.SetPreviewRunning(running, hides); }
    void SetUnHistogramDraw(bool on) { model_.SetUnHistogramDraw(on); }
    void SetImage(std::shared_ptr<CZylImage> document, std::shared_ptr<CZylImage> mask,
                  std::shared_ptr<CZylImage> preview) {
        model_.SetImage(std::move(document), std::move(mask), std::move(preview));
    }
    // Returns whether the control is now disabled.
    int EnableWindow(int enable);

    lumivex::dlg::HistogramLevelModel& Model() noexcept { return model_; }
    CHistogram* GetHistogramPtr() noexcept { return &histogram_; }
    int GetHistogramWidth() const noexcept { return model_.GetHistogramWidth(); }

    // Checks for changes first when asked; recomputes as asked, with the
    // busy text when asked.
    void UpdateHistogram(bool onlyIfChanged, bool recompute, bool showBusyText);
    const QImage& Picture() const noexcept { return picture_; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void CreateObj();
    void DrawBKColor();
    void GetHistogram(bool recompute, bool showBusyText);

    lumivex::dlg::HistogramLevelModel model_;
    CHistogram histogram_;
    // The drawer's own window: never shown, sized as this control.
    QWidget surface_;
    QImage picture_;
    QColor text_ = Qt::black;
    QColor back_ = Qt::white;
    int m_bEnabled = 1;
};
