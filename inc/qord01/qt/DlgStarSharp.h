// The star sharpening window: star size, threshold and kernel radius per
// channel with the channel radios, the keep-core switch and the live
// preview, bound to a StarSharpModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/StarSharpModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgStarSharp : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8032;
    static constexpr int kEditSize = 1520, kSpinSize = 1521, kSliderSize = 1555;
    static constexpr int kEditThreshold = 1515, kSpinThreshold = 1516, kSliderThreshold = 1554;
    static constexpr int kEditRadius = 1517, kSpinRadius = 1518, kSliderRadius = 1556;
    static constexpr int kCheckKeepCore = 1559, kGroupChannel = 2180, kRadioRgb = 2181;

    explicit CDlgStarSharp(QWidget* parent = nullptr);
    ~CDlgStarSharp() override;

    lumivex::dlg::StarSharpModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::StarSharpCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    CZylImage* Source() const;
    void ShowValues();
    void Changed();
    void ChangePlane(int channel);
    // The preview amount follows the radius edit and spin, not the slider.
    void UpdateAmount();

    lumivex::dlg::StarSharpModel model_;
    lumivex::dlg::StarSharpCalls* calls_ = nullptr;
    QLineEdit* size_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QLineEdit* radius_ = nullptr;
    QSlider* sliders_[3] = {};
    QCheckBox* keepCore_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    bool opened_ = false;
};
