// The multi-band sharpening window: six bands, each with a switch and a
// radius and a strength (edit, spin and slider; the strength slider
// follows a power law), the protection thresholds on a min/max slider with
// their buffers and the anti-black ring, the channel radios and the live
// preview, bound to a MultiBandSharpModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/MultiBandSharpModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

#include <array>

class QCheckBox;
class QGroupBox;
class QSlider;
namespace lumivex {
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgMultiBandSharp : public CQorPreviewDialog {
    Q_OBJECT
public:
    // Per band: switch, radius edit, spin, slider, strength edit, spin,
    // slider.
    static constexpr int kCheck[6] = {1058, 1052, 1053, 1054, 1055, 1056};
    static constexpr int kEditRadius[6] = {1948, 1907, 1913, 1919, 1925, 1931};
    static constexpr int kSpinRadius[6] = {1950, 1908, 1914, 1920, 1926, 1932};
    static constexpr int kSliderRadius[6] = {1956, 1909, 1915, 1921, 1927, 1933};
    static constexpr int kEditWeight[6] = {1949, 1910, 1916, 1922, 1928, 1934};
    static constexpr int kSpinWeight[6] = {1951, 1911, 1917, 1923, 1929, 1935};
    static constexpr int kSliderWeight[6] = {1957, 1912, 1918, 1924, 1930, 1936};
    static constexpr int kCaptionRadius[6] = {2011, 1030, 1034, 1036, 1038, 1040};
    static constexpr int kCaptionWeight[6] = {2012, 1031, 1035, 1037, 1039, 1041};
    enum : int {
        kGroupChannel = 1958,
        kRadioRgb = 1952,
        kReset = 2301,
        kGroupThreshold = 2119,
        kMinMaxSlider = 1938,
        kCheckMin = 1990,
        kEditMin = 1991,
        kSpinMin = 1992,
        kCaptionMinBuf = 1996,
        kEditMinBuf = 1997,
        kSpinMinBuf = 1998,
        kCheckMax = 1993,
        kEditMax = 1994,
        kSpinMax = 1995,
        kCaptionMaxBuf = 1999,
        kEditMaxBuf = 2000,
        kSpinMaxBuf = 2001,
        kGroupBrighter = 2120,
        kCheckBrighter = 2002,
        kEditBrighter = 2003,
        kSpinBrighter = 2004,
        kCaptionPercent = 2005,
    };
    static constexpr unsigned kTemplate = 8052;

    explicit CDlgMultiBandSharp(QWidget* parent = nullptr);
    ~CDlgMultiBandSharp() override;

    lumivex::dlg::MultiBandSharpModel& Model() noexcept { return model_; }
    // The operation called (tests record it); null for the real one.
    void SetCalls(lumivex::dlg::MultiBandSharpCalls* calls) noexcept { calls_ = calls; }
    // The min/max slider's width the threshold gap is computed from; 0
    // takes the control's own width.
    void SetSliderWidth(int width) noexcept { sliderWidth_ = width; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;
    [[nodiscard]] int CheckValues(int forPreview) override;

    void OnSlideMin(int pos);
    void OnSlideMax(int pos);
    void OnRadio(int channel);

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    void ReadControls();
    void ShowValues();
    void UpdateStatus();
    void StartPreviewNow();
    void PreviewIfOn();
    void PlaceSliders();
    void UpdateThresholdMin(bool notify, bool fromEdit);
    void UpdateThresholdMax(bool notify, bool fromEdit);
    void AfterChannelChange(bool preview);

    lumivex::dlg::MultiBandSharpModel model_;
    lumivex::dlg::MultiBandSharpCalls* calls_ = nullptr;
    int sliderWidth_ = 0;
    int previewMode_ = 0;
    std::array<QCheckBox*, 6> check_{};
    std::array<QLineEdit*, 6> radius_{};
    std::array<QLineEdit*, 6> weight_{};
    std::array<QSlider*, 6> radiusSlider_{};
    std::array<QSlider*, 6> weightSlider_{};
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    lumivex::CMinMaxSlider* minMax_ = nullptr;
    QCheckBox* useMin_ = nullptr;
    QCheckBox* useMax_ = nullptr;
    QCheckBox* useBrighter_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* minBuf_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* maxBuf_ = nullptr;
    QLineEdit* brighter_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
