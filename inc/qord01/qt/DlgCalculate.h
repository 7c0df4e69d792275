// The arithmetic dialog: a constant, the operator and the cut below zero
// over the arithmetic model; modal, without preview.
#pragma once

#include "qord01/Export.h"

#include "qord01/CalculateModel.h"
#include "qordcm/qt/QorImageDialog.h"

// Declares an image dialog that edits one constant, an operator and a cut switch over a model held
// by value, and overrides the base's checking, processing, script and settings calls without the
// preview base the brightness dialog has.
class QCheckBox;
class QComboBox;
class QLineEdit;

class QORD01_EXPORT CDlgCalculate : public CQorImageDialog {
    Q_OBJECT
public:
    // Ids are unique within one dialog, not across them: 1072 is the value edit here but the load
    // button in the matrix dialog, so a lookup has to start from the right window.
    enum : int { kEditValue = 1072, kComboOperator = 1073, kCheckCut = 1181 };

    explicit CDlgCalculate(QWidget* parent = nullptr);
    ~CDlgCalculate() override;

    lumivex::dlg::CalculateModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void OnSelchangeOperator();
    void UpdateStatus();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::CalculateModel model_;
    QLineEdit* value_ = nullptr;
    QComboBox* operator_ = nullptr;
    QCheckBox* cut_ = nullptr;
};
