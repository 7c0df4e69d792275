// The hot and cool pixel removal window: each side's switch, threshold
// edit, spin and slider, the colour-filter group with the detected or
// chosen pattern and the live preview, bound to a HotCoolPixelModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/HotCoolPixelModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

class QCheckBox;
class QComboBox;
class QLabel;
class QRadioButton;
class QSlider;

class QORD01_EXPORT CDlgNoiseCut : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kGroupHot = 2100,
        kCheckHot = 1493,
        kLabelHot = 1962,
        kEditHot = 1332,
        kSpinHot = 1333,
        kUnitHot = 1965,
        kSliderHot = 1334,
        kGroupCool = 2101,
        kCheckCool = 1492,
        kLabelCool = 1960,
        // Edit, spin and slider sit 320 below the hot side's (1332 - 320 = 1012), but the switch
        // is only 1 below and the label and unit 2 below. No single offset turns a hot id into its
        // cool one, so name both sides explicitly.
        kEditCool = 1012,
        kSpinCool = 1013,
        kUnitCool = 1963,
        kSliderCool = 1014,
        kGroupCfa = 2131,
        kCheckCfa = 1944,
        kRadioAuto = 1946,
        kDetected = 3212,
        kRadioManual = 1947,
        kComboPattern = 1945,
    };
    static constexpr unsigned kTemplate = 8020;

    explicit CDlgNoiseCut(QWidget* parent = nullptr);
    ~CDlgNoiseCut() override;

    // The reference is to a member, so it must not be kept beyond the dialog's life.
    lumivex::dlg::HotCoolPixelModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::HotCoolCalls* calls) noexcept { calls_ = calls; }

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    // Returns a reference, so its callers have no null case to handle, although calls_ itself may
    // be null.
    lumivex::dlg::HotCoolCalls& Calls();
    void ReadControls();
    void ShowValues();
    void UpdateStatus();
    void Changed();

    lumivex::dlg::HotCoolPixelModel model_;
    // Held by value, so an operation object exists for the dialog's whole life without a SetCalls;
    // this also needs the complete type from the model's header, where a forward declaration would
    // not do.
    lumivex::dlg::HotCoolCalls real_;
    // Null until SetCalls is given an object, and null again if it is passed null; reach the
    // operations through Calls() instead of dereferencing this.
    lumivex::dlg::HotCoolCalls* calls_ = nullptr;
    QCheckBox* hotOn_ = nullptr;
    QCheckBox* coolOn_ = nullptr;
    QCheckBox* cfaOn_ = nullptr;
    QLineEdit* hot_ = nullptr;
    QLineEdit* cool_ = nullptr;
    QSlider* hotSlider_ = nullptr;
    QSlider* coolSlider_ = nullptr;
    QRadioButton* auto_ = nullptr;
    QRadioButton* manual_ = nullptr;
    QLabel* detected_ = nullptr;
    QComboBox* pattern_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
