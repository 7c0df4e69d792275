// The star enhance window: addition coefficient, blur range and threshold
// per channel with the channel radios, the mask display and the live
// preview, bound to a StarEnhanceModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/StarEnhanceModel.h"
#include "qordcm/qt/QorImageDialog.h"

// Declares a preview dialog that keeps its settings in a model held by value and reaches its
// widgets through plain pointers that start null. Registry, script, channel and image-processing
// work enters through overrides of virtual functions, while an owner reads or sets values through
// Model().
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgStarEnhance : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8044;
    // Ids run edit, spin, slider within a row, but rows are not evenly spaced: 1573 to 1575, then
    // 1579 to 1581, then 1582 to 1584.
    static constexpr int kEditMag = 1573, kSpinMag = 1574, kSliderMag = 1575;
    static constexpr int kEditThreshold = 1579, kSpinThreshold = 1580, kSliderThreshold = 1581;
    static constexpr int kEditBlur = 1582, kSpinBlur = 1583, kSliderBlur = 1584;
    static constexpr int kCheckMask = 1052, kGroupChannel = 2175, kRadioRgb = 2176;

    explicit CDlgStarEnhance(QWidget* parent = nullptr);
    ~CDlgStarEnhance() override;

    // Writing through this reference changes the settings alone; no control is refreshed by it.
    lumivex::dlg::StarEnhanceModel& Model() noexcept { return model_; }
    // Keeps only the pointer, so the object must outlive its use here.
    void SetCalls(lumivex::dlg::StarEnhanceCalls* calls) noexcept { calls_ = calls; }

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

    lumivex::dlg::StarEnhanceModel model_;
    lumivex::dlg::StarEnhanceCalls* calls_ = nullptr;
    QLineEdit* mag_ = nullptr;
    QLineEdit* blur_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QSlider* sliders_[3] = {};
    QCheckBox* mask_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    bool opened_ = false;
};
