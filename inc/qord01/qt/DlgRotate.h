// The rotation dialog: modal, without preview, over the rotation model.
#pragma once

#include "qord01/Export.h"

#include "qord01/RotateModel.h"
#include "qordcm/qt/QorImageDialog.h"

// Collects an angle, a turning direction, a keep-size choice and an interpolation choice over one
// RotateModel held by value. The background colour has no control here and enters the model
// through SetBackColor(). OnOK and CheckValue are not overridden, so the base dialog's versions
// apply.
class QButtonGroup;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QSpinBox;

class QORD01_EXPORT CDlgRotate : public CQorImageDialog {
    Q_OBJECT
public:
    enum : int {
        kEditAngle = 1116,
        kSpinAngle = 1117,
        kRadioClockwise = 1118,
        kRadioCounter = 1119,
        kCheckKeepSize = 1224,
        kComboInterp = 2131
    };

    explicit CDlgRotate(QWidget* parent = nullptr);
    ~CDlgRotate() override;

    // Gives access to the member itself, not a copy: changes take effect in the dialog's own
    // state, and the reference ends with the dialog.
    lumivex::dlg::RotateModel& Model() noexcept { return model_; }
    // The canvas outside the turned image (the main window's background).
    void SetBackColor(std::uint32_t colour) noexcept { model_.backColour = colour; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    void OnDeltaposAngle(int delta);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::RotateModel model_;
    QLineEdit* angle_ = nullptr;
    QSpinBox* spin_ = nullptr;
    // Both direction radios are reached through this one group; a QButtonGroup is exclusive by
    // default, so checking one clears the other.
    QButtonGroup* direction_ = nullptr;
    QCheckBox* keep_ = nullptr;
    QComboBox* interp_ = nullptr;
};
