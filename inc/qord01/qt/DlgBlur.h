// The blur window: kind, radius and strength (the mean kinds only) with
// spins and sliders, the protection thresholds on a min/max slider with
// their buffers, the channel radios and the live preview, bound to a
// BlurModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/qt/ProtectionPanel.h"

#include "qord01/BlurModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}  // namespace lumivex

class QORD01_EXPORT CDlgBlur : public CQorPreviewDialog, private lumivex::dlg::ProtectionHost {
    Q_OBJECT
public:
    enum : int {
        kComboKind = 1575,
        kStaticRadius = 1025,
        kEditRadius = 1589,
        kSpinRadius = 1590,
        kSliderRadius = 1591,
        kStaticWeight = 1026,
        kEditWeight = 1582,
        kSpinWeight = 1583,
        kSliderWeight = 1585,
        kGroupThreshold = 2105,
        kMinMaxSlider = 1966,
        kCheckMin = 1967,
        kEditMin = 1968,
        kSpinMin = 1969,
        kEditMinBuf = 1973,
        kSpinMinBuf = 1974,
        kCheckMax = 1970,
        kEditMax = 1971,
        kSpinMax = 1972,
        kEditMaxBuf = 1975,
        kSpinMaxBuf = 1976,
        kGroupChannel = 1014,
        kRadioRgb = 1015,
        kReset = 1019,
    };
    static constexpr unsigned kTemplate = 8035;

    explicit CDlgBlur(QWidget* parent = nullptr);
    ~CDlgBlur() override;

    lumivex::dlg::BlurModel& Model() noexcept { return model_; }
    // The identifier of the history step being edited (locks the kind);
    // null when none. Set before the dialog opens.
    const char* m_pszOperation = nullptr;
    void SetOperation(const char* operation) noexcept { m_pszOperation = operation; }
    // The operations called (tests record them); null for the real ones.
    void SetCalls(lumivex::dlg::BlurCalls* calls) noexcept { calls_ = calls; }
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
    void UpdateThresholdMin(bool notify, bool fromEdit) override;
    void UpdateThresholdMax(bool notify, bool fromEdit) override;
    void UpdateBuf() override;
    void AfterChannelChange(bool preview);

    lumivex::dlg::BlurModel model_;
    lumivex::dlg::BlurCalls* calls_ = nullptr;
    int sliderWidth_ = 0;
    QComboBox* kind_ = nullptr;
    QLineEdit* radius_ = nullptr;
    QLineEdit* weight_ = nullptr;
    QSlider* radiusSlider_ = nullptr;
    QSlider* weightSlider_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    std::unique_ptr<lumivex::dlg::ProtectionPanel> protection_;
    bool filling_ = false;
    bool opened_ = false;
};
