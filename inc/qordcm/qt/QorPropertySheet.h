// The tabbed counterpart of the image dialog, and the image dialog with a
// magnified sample of the image in its own area (control 124) with themed
// scroll bars (122 horizontal, 123 vertical) for operations too slow for a
// live preview.
#pragma once

#include "qordcm/Export.h"
#include "qordcm/PropertySheetCore.h"
#include "qordcm/SampleCore.h"
#include "qordcm/qt/QorImageDialog.h"

#include "qorcim/WindowMessage.h"
#include "qorcst/qt/QorDialog.h"

#include <memory>
#include <string>

class QTabWidget;
namespace lumivex {
class CQorScrollBar;
}
class CGamma;

// The sheet tells the main window of its life (1170 when created with a
// parent, 1171 when it goes) and keeps its position as "Position" under the
// key its derived class gives.
class QORDCM_EXPORT CQorPropertySheet : public lumivex::CQorDialog, public lumivex::PropertySheetCore {
    Q_OBJECT
public:
    explicit CQorPropertySheet(const std::string& caption, QWidget* parent = nullptr, int firstPage = 0);

    // Sends 1170 (wParam 0) to the main window when one is given and
    // remembers it, then shows the sheet.
    void Create(lumivex::msg::WindowHandle mainFrame);
    QTabWidget* Tabs() const noexcept { return tabs_; }
    // Adds a page; the first page given to the constructor is current.
    int AddPage(QWidget* page, const std::string& title);
    lumivex::msg::WindowHandle MainFrame() const noexcept { return main_; }

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    QTabWidget* tabs_ = nullptr;
    int firstPage_ = 0;
    lumivex::msg::WindowHandle main_{};
};

class QORDCM_EXPORT CQorSampleDialog : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr int kHScroll = 122;
    static constexpr int kVScroll = 123;
    static constexpr int kSampleArea = 124;

    CQorSampleDialog(std::shared_ptr<CVmManager> manager, unsigned templateId, QWidget* parent = nullptr);
    ~CQorSampleDialog() override;

    void SetCurrentImage(CZylImage* image) { core_.SetCurrentImage(image); }
    void SetGammaPtr(CGamma* gamma) noexcept { gamma_ = gamma; }
    void SetSelectionRect(const CRect& rect) { core_.SetSelectionRect(rect); }
    void SetMag(double mag) { core_.SetMag(mag); }

    const lumivex::SampleCore& Sample() const noexcept { return core_; }
    QWidget* SampleArea() const noexcept { return area_; }
    lumivex::CQorScrollBar* HorizontalBar() const noexcept { return hbar_; }
    lumivex::CQorScrollBar* VerticalBar() const noexcept { return vbar_; }
    // A bar's request as the scroll messages carry it.
    void OnScroll(bool vertical, int code, int thumb);
    // The sample area's picture (what painting shows).
    QImage SamplePicture() const;

protected:
    bool OnInitDialog() override;
    void InitSample() { core_.InitSample(); }
    void MakeSampleImage() { core_.MakeSampleImage(manager_); }
    void InitScroll();
    void UpdateImageBuffer(CBaseDIB& bitmap, const CRect* rect);
    bool eventFilter(QObject* watched, QEvent* event) override;

    CGamma* gamma_ = nullptr;

private:
    void PaintSample(QPainter& p);
    QColor Background() const;

    std::shared_ptr<CVmManager> manager_;
    lumivex::SampleCore core_;
    QWidget* area_ = nullptr;
    lumivex::CQorScrollBar* hbar_ = nullptr;
    lumivex::CQorScrollBar* vbar_ = nullptr;
};
