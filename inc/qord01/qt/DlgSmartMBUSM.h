// The smart multi-band unsharp mask window: radius, strength and detail
// emphasis with spins and sliders, the protection thresholds on a min/max
// slider with their buffers and the anti-black ring, the channel radios
// and the live preview, bound to a SmartMbusmModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/qt/ProtectionPanel.h"

#include "qord01/SmartMbusmModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

#include <memory>

class QCheckBox;
class QGroupBox;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}  // namespace lumivex

class QORD01_EXPORT CDlgSmartMBUSM : public CQorPreviewDialog, private lumivex::dlg::ProtectionHost {
    Q_OBJECT
public:
    enum : int {
        kEditRadius = 1020,
        kSpinRadius = 1597,
        kSliderRadius = 1598,
        kEditWeight = 1593,
        kSpinWeight = 1594,
        kSliderWeight = 1595,
        kEditDetail = 1596,
        kSpinDetail = 1599,
        kSliderDetail = 1608,
        kGroupChannel = 1006,
        kRadioRgb = 1007,
        kReset = 1011,
        kGroupThreshold = 1591,
        kMinMaxSlider = 1005,
        kCheckMin = 1043,
        kEditMin = 1600,
        kSpinMin = 1601,
        kEditMinBuf = 1603,
        kSpinMinBuf = 1605,
        kCheckMax = 1044,
        kEditMax = 1602,
        kSpinMax = 1604,
        kEditMaxBuf = 1606,
        kSpinMaxBuf = 1607,
        kCheckBrighter = 1052,
        kEditBrighter = 1982,
        kSpinBrighter = 1983,
    };
    static constexpr unsigned kTemplate = 8041;

    explicit CDlgSmartMBUSM(QWidget* parent = nullptr);
    ~CDlgSmartMBUSM() override;

    lumivex::dlg::SmartMbusmModel& Model() noexcept { return model_; }
    // The operation called (tests record them); null for the real ones.
    void SetCalls(lumivex::dlg::MultiBandSharpCalls* calls) noexcept { calls_ = calls; }
    // The min/max slider's width in logical pixels that the threshold gap
    // is computed from; 0 takes the control's own width.
    void SetSliderWidth(int width) noexcept { sliderWidth_ = width; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;
    [[nodiscard]] int CheckValues(int forPreview) override;

    // The handlers, callable without events.
    void OnSlideMin(int pos) override;
    void OnSlideMax(int pos) override;
    void OnRadio(int channel);

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    bool IsFilling() const override { return filling_; }
    lumivex::dlg::ProtectionSet& CurrentProtection() override { return model_.Current().protection; }
    void StoreCurrent() override { model_.values.UpdateParam(1); }
    void ReadControls() override;
    void ShowValues() override;
    void UpdateStatus() override;
    void StartPreviewNow();
    void PreviewIfOn() override;
    void UpdateSize(bool notify);
    void UpdateWeight(bool notify);
    void UpdateDetail(bool notify);
    void UpdateThresholdMin(bool notify, bool fromEdit) override;
    void UpdateThresholdMax(bool notify, bool fromEdit) override;
    void UpdateBuf() override;
    void AfterChannelChange(bool preview);

    lumivex::dlg::SmartMbusmModel model_;
    lumivex::dlg::MultiBandSharpCalls* calls_ = nullptr;
    int sliderWidth_ = 0;
    QLineEdit* radius_ = nullptr;
    QLineEdit* weight_ = nullptr;
    QLineEdit* detail_ = nullptr;
    QSlider* detailSlider_ = nullptr;
    int previewMode_ = 0;
    QSlider* radiusSlider_ = nullptr;
    QSlider* weightSlider_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    std::unique_ptr<lumivex::dlg::ProtectionPanel> protection_;
    bool filling_ = false;
    bool opened_ = false;
};
