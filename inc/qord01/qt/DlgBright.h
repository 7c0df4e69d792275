// The brightness and contrast dialog window: two edits with spins and
// sliders, the channel radios and the live preview, bound to a
// BrightContModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/BrightContModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

// Declares a preview dialog that keeps one model by value and gives brightness and contrast three
// input paths: onEdit takes the number, onSpin a step and onSlider a position. A Field argument
// tells these handlers which value is meant, and Edit() and Slider() map the same Field to its
// control. The base reaches the dialog through the overrides for processing, scripts, settings and
// the channel. The control pointers start null, so code that uses them depends on their having
// been set first.
class QSlider;
class QGroupBox;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgBright : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        // The ids run edit, spin, slider for each value, so contrast sits three above brightness:
        // 1102 + 3 = 1105.
        kEditBright = 1102,
        kSpinBright = 1103,
        kSliderBright = 1104,
        kEditContrast = 1105,
        kSpinContrast = 1106,
        kSliderContrast = 1107,
        kGroupChannel = 2160,
        kRadioRgb = 2161,
    };
    static constexpr unsigned kTemplate = 8008;

    explicit CDlgBright(QWidget* parent = nullptr);
    ~CDlgBright() override;

    lumivex::dlg::BrightContModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;

    // The handlers, callable without events.
    void onEdit(lumivex::dlg::BrightContModel::Field field, double value);
    void onSpin(lumivex::dlg::BrightContModel::Field field, int delta);
    void onSlider(lumivex::dlg::BrightContModel::Field field, int pos);
    // fromPalette 0: the channel of the radios; 1: the given channel.
    void ChangePlane(int fromPalette, int channel);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void Changed(lumivex::dlg::BrightContModel::Field field);
    void ShowValues(bool initial);
    QLineEdit* Edit(lumivex::dlg::BrightContModel::Field field) const;
    // Const covers the dialog's own members; the slider behind the returned pointer can still be
    // changed.
    QSlider* Slider(lumivex::dlg::BrightContModel::Field field) const;

    lumivex::dlg::BrightContModel model_;
    QLineEdit* bright_ = nullptr;
    QLineEdit* contrast_ = nullptr;
    lumivex::CDeltaSpin* brightSpin_ = nullptr;
    lumivex::CDeltaSpin* contrastSpin_ = nullptr;
    QSlider* brightSlider_ = nullptr;
    QSlider* contrastSlider_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    bool filling_ = false;
};
