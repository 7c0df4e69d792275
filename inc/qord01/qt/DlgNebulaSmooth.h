// The nebula smoothing window: radius, threshold and mask size per channel
// with the channel radios, the mask display and the live preview, bound to
// a NebulaSmoothModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/NebulaSmoothModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgNebulaSmooth : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8045;
    // The ids run edit, spin, slider. The threshold's keep that order 6 higher, so 1582 + 6 = 1588
    // is its edit.
    static constexpr int kEditRadius = 1582, kSpinRadius = 1583, kSliderRadius = 1584;
    static constexpr int kEditThreshold = 1588, kSpinThreshold = 1589, kSliderThreshold = 1590;
    // Each named radio takes its group's id plus 1: 1033 gives 1034 here, and 2170 gives 2171 for
    // the channels.
    static constexpr int kGroupMask = 1033, kRadioMaskNone = 1034, kCheckShowMask = 1052;
    static constexpr int kGroupChannel = 2170, kRadioRgb = 2171;

    explicit CDlgNebulaSmooth(QWidget* parent = nullptr);
    ~CDlgNebulaSmooth() override;

    // Hands out the dialog's own model, not a copy: a write through it changes the dialog's state,
    // and the accessor itself refreshes no control.
    lumivex::dlg::NebulaSmoothModel& Model() noexcept { return model_; }
    // Stores the pointer and copies nothing, so the object must stay alive for as long as the
    // dialog may use it.
    void SetCalls(lumivex::dlg::NebulaSmoothCalls* calls) noexcept { calls_ = calls; }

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

    lumivex::dlg::NebulaSmoothModel model_;
    lumivex::dlg::NebulaSmoothCalls* calls_ = nullptr;
    // The control pointers start null, so code that can run before they are assigned must not
    // dereference them.
    QLineEdit* radius_ = nullptr;
    QLineEdit* threshold_ = nullptr;
    QSlider* radiusSlider_ = nullptr;
    QSlider* thresholdSlider_ = nullptr;
    QButtonGroup* mask_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    QCheckBox* showMask_ = nullptr;
    bool opened_ = false;
};
