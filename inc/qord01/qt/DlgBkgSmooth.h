// The background smoothing window: the histogram with the maximum's thumb,
// the maximum, buffer and strength fields and the channel radios with the
// live preview, bound to a BkgSmoothModel; the view's eyedropper picks the
// maximum.
#pragma once

#include "qord01/Export.h"

#include "qord01/BkgSmoothModel.h"
#include "qord01/qt/Histogram.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QPoint>

#include <functional>
#include <QLineEdit>

class CPrcSpuit;
class QGroupBox;
class QLabel;
class QSlider;
namespace lumivex {
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgBkgSmooth : public CQorModelessDialog {
    Q_OBJECT
public:
    enum : int {
        kHistogram = 1070,
        kSlider = 1069,
        kHistLow = 1176,
        kHistHigh = 1177,
        kEditMax = 1014,
        kSpinMax = 1068,
        kEditBuf = 1015,
        kSpinBuf = 1071,
        kEditStrength = 1018,
        kSpinStrength = 1073,
        kSliderStrength = 1072,
        kGroupBlur = 2132,
        kGroupChannel = 2185,
        kRadioRgb = 2186,
    };
    static constexpr unsigned kTemplate = 8000;
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    // The view's eyedropper menu for this dialog.
    static constexpr std::uint32_t WM_SPUIT_MENU = 1146;
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
    // The eyedropper's slot of the maximum pick.
    static constexpr int kPickSlot = 8;

    explicit CDlgBkgSmooth(QWidget* parent = nullptr);
    ~CDlgBkgSmooth() override;

    lumivex::dlg::BkgSmoothModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void AfterSet(CPrcSpuit* spuit) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;

    // fromPalette 0: the channel of the radios; 1: the given channel.
    void ChangePlane(int fromPalette, int channel);

    // Maps a screen point to the view's client point; false outside the
    // view (the default asks the widget under the point).
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }
    // The histogram's pixel-value mark, for checks.
    const CHistogram& Histogram() const noexcept { return histogram_; }

    // The view's eyedropper pick (WM_DIALOG_SPUIT), pointer moves and
    // right button (WM_NCMOUSEMOVE, WM_NCRBUTTONUP).
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

protected:
    bool OnInitDialog() override;

private:
    CZylImage* Measured() const;
    void UpdateMax(bool preview);
    void UpdateBuf(bool preview);
    void UpdateR(bool preview);
    void ShowValues();
    void PaintHistogram();
    void OnDialogSpuit();
    void OnNcMouseMove(int hitTest, QPoint screen);
    void OnNcRButtonUp(QPoint screen);
    bool ToViewClient(QPoint screen, QPoint& client) const;

    lumivex::dlg::BkgSmoothModel model_;
    CHistogram histogram_;
    CPrcSpuit* m_pSpuit = nullptr;
    QWidget* hstArea_ = nullptr;
    lumivex::CMinMaxSlider* slider_ = nullptr;
    QLabel* hstLow_ = nullptr;
    QLabel* hstHigh_ = nullptr;
    int sliderRange_ = 256;
    QLineEdit* max_ = nullptr;
    QLineEdit* buf_ = nullptr;
    QLineEdit* strength_ = nullptr;
    QSlider* strengthSlider_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    std::function<bool(QPoint, QPoint&)> mapper_;
    bool filling_ = false;
    bool opened_ = false;
};
