// The custom filter window: the 9 × 9 kernel grid (81 edits named by their
// control ids), the sum, the divisor with its normalise switch, the
// protection thresholds on a min/max slider with their buffers and the
// anti-black ring, the channel radios, reset, the filter files and the live
// preview, bound to a CustomFilterModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/CustomFilterModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

#include <array>
#include <functional>

class QCheckBox;
class QGroupBox;
class QLabel;
namespace lumivex {
class CMinMaxSlider;
}

class QORD01_EXPORT CDlgCustom : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kGroupMatrix = 2107,
        kStaticSum = 1038,
        kEditScale = 1729,
        kCheckNormalize = 1730,
        kGroupThreshold = 2108,
        kMinMaxSlider = 1906,
        kCheckMin = 1077,
        kEditMin = 1078,
        kSpinMin = 1079,
        kStaticMinBuf = 1988,
        kEditMinBuf = 1083,
        kSpinMinBuf = 1084,
        kCheckMax = 1080,
        kEditMax = 1081,
        kSpinMax = 1082,
        kStaticMaxBuf = 1989,
        kEditMaxBuf = 1085,
        kSpinMaxBuf = 1086,
        kGroupBrighter = 2109,
        kCheckBrighter = 1984,
        kEditBrighter = 1985,
        kSpinBrighter = 1986,
        kStaticPercent = 1987,
        kGroupChannel = 1087,
        kRadioRgb = 1088,
        kReset = 1731,
        kLoad = 1725,
        kSave = 1726,
    };
    static constexpr unsigned kTemplate = 8046;

    explicit CDlgCustom(QWidget* parent = nullptr);
    ~CDlgCustom() override;

    lumivex::dlg::CustomFilterModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::CustomFilterCalls* calls) noexcept { calls_ = calls; }
    // The min/max slider's width the threshold gap is computed from; 0 takes
    // the control's own width.
    void SetSliderWidth(int width) noexcept { sliderWidth_ = width; }
    // Asks for a filter file's path (save: the name offered); empty when
    // cancelled. The default opens the program's file dialog.
    std::function<std::string(bool save, const std::string& offered)> choosePath;

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;
    [[nodiscard]] int CheckValues(int forPreview) override;

    // The handlers, callable without events.
    void OnRadio(int channel);
    void OnBtnInit();
    void OnBtnLoad();
    void OnBtnSave();
    void OnSlideMin(int pos);
    void OnSlideMax(int pos);

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    void ReadControls();
    void ShowValues();
    void UpdateStatus();
    void StartPreviewNow();
    void UpdateThreMin(bool notify);
    void UpdateThreMax(bool notify);
    void UpdateMgn(bool notify);
    void AfterSetChange(bool preview);

    lumivex::dlg::CustomFilterModel model_;
    lumivex::dlg::CustomFilterCalls* calls_ = nullptr;
    int sliderWidth_ = 0;
    std::array<QLineEdit*, 81> cells_{};
    QLabel* sum_ = nullptr;
    QLineEdit* scale_ = nullptr;
    QCheckBox* normalize_ = nullptr;
    lumivex::CMinMaxSlider* minMax_ = nullptr;
    QCheckBox* useMin_ = nullptr;
    QCheckBox* useMax_ = nullptr;
    QCheckBox* useBrighter_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* minBuf_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* maxBuf_ = nullptr;
    QLineEdit* brighter_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
