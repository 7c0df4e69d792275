// The histogram drawer of the processing dialogs: computes the bins of an
// image through its histogram functions, keeps them for repaints and paints
// the picture of HistogramLayout into an off-screen QImage (Format_RGB32)
// that the bound window shows. Owners embed it by value, bind a window
// (any widget; its width gives the bin count) and call Draw whenever the
// levels or the range change.
#pragma once

#include "qord01/Export.h"

#include "qord01/HistogramLayout.h"

#include <QImage>
#include <QPointer>
#include <QWidget>

#include <memory>
#include <string>

class CZylImage;
class CPrcSpuit;
class QPainter;

class QORD01_EXPORT CHistogram {
public:
    // The busy text (string 8101).
    static constexpr const char* kBusyText = "ヒストグラム計算中";

    CHistogram();
    ~CHistogram();
    CHistogram(const CHistogram&) = delete;
    CHistogram& operator=(const CHistogram&) = delete;

    // Binds the window; the bin count is its width - 2. Returns the count.
    int SetWindow(QWidget* window);
    QWidget* Window() const { return window_; }

    void SetMarker(double grey, double red, double green, double blue, int index) {
        layout_.SetMarker(grey, red, green, blue, index);
    }
    void ResetMarker(int index) { layout_.ResetMarker(index); }
    void SetSpuit(const CPrcSpuit& spuit) { layout_.SetSpuit(spuit); }

    void Draw(CZylImage& image, double fMin, double fMax, const double* pLevelMin, const double* pLevelMax, int nPlane,
              const int* pPosMin, const int* pPosMax, std::string& strMin, std::string& strMax, int bBrightnessOnly,
              int bOutlines);
    void Draw(CZylImage& image, double fMin, double fMax, int nPlane, std::string& strMin, std::string& strMax,
              int bBrightnessOnly, int bOutlines);
    // The next draw recomputes the bins (with 1); the window repaints.
    void Redraw(int recalc);
    bool PendingRecalc() const noexcept { return m_bRecalc != 0; }
    bool ShowsBusyText() const noexcept { return m_bShowBusyText != 0; }

    // The pixel-value indicator over the last picture; a value outside the
    // range shows none.
    void DrawPixelInfo(double value);
    void DrawPixelInfo(QPainter& painter, double value) const;
    void ErasePixelInfo();
    bool IndicatorShown() const noexcept { return indicator_; }

    static lumivex::dlg::Rgb DisableColor(lumivex::dlg::Rgb c) { return lumivex::dlg::DisableColor(c); }
    static lumivex::dlg::Rgb GetColorRatio(lumivex::dlg::Rgb c, double ratio) {
        return lumivex::dlg::GetColorRatio(c, ratio);
    }

    int m_bLog = 0;
    int m_bShowPeak = 0;
    int m_bOffscreenOnly = 0;
    int m_bShowProgress = 1;
    int m_bUseThinning = 0;
    void SetColourSet(int set) { layout_.SetColourSet(set); }

    // The last picture.
    const QImage& MemoryImage() const noexcept { return image_; }
    lumivex::dlg::HistogramLayout& Layout() noexcept { return layout_; }
    const lumivex::dlg::HistogramLayout& Layout() const noexcept { return layout_; }

    // Paints the picture (and the indicator) into the bound window; the
    // window's paint events call it.
    void PaintWindow(QPainter& painter) const;

private:
    class Filter;
    void Picture(bool colour, int plane, const int* posMin, const int* posMax, bool brightnessOnly, bool outlines);

    QPointer<QWidget> window_;
    std::unique_ptr<Filter> filter_;
    lumivex::dlg::HistogramLayout layout_;
    QImage image_;
    int m_bRecalc = 1;
    int m_bShowBusyText = 1;
    bool indicator_ = false;
    double indicatorValue_ = 0.0;
};
