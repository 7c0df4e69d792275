// The Bayer-to-RGB dialog: modal, without preview, over the Bayer-to-RGB
// model. The development settings show as texts; "設定(&S)..." edits them in
// the colour adjustment dialog.
#pragma once

#include "qord01/Export.h"

#include "qord01/BayerToRgbModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <array>
#include <functional>

// A declaration is enough because the class appears here only by reference in the hook's
// signature; code that uses the dialog inside a hook needs its full header.
class CDlgBayerToRgbCorrect;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

class QORD01_EXPORT CDlgBayerToRgb : public CQorImageDialog {
    Q_OBJECT
public:
    // Only one of the three buttons in direction_ has an identifier named here.
    enum : int {
        kOutputColour = 3001,
        kOutputMono = 3002,
        kFilterAuto = 3004,
        kFilterManual = 3005,
        kPatternCombo = 3006,
        kDirectionGroup = 3007,
        kDirectionHorz = 3008,
        kSettingsButton = 3024,
    };

    explicit CDlgBayerToRgb(QWidget* parent = nullptr);
    ~CDlgBayerToRgb() override;

    // Gives the dialog's own model, not a copy: changes act on it at once, this call refreshes no
    // control, and the reference ends with the dialog.
    lumivex::dlg::BayerToRgbModel& Model() noexcept { return model_; }
    // Only stores the colour; nothing is redrawn or recomputed by this call.
    void SetBackColor(std::uint32_t colour) noexcept { backColour_ = colour; }
    // The history step being edited; set before the run.
    void SetOperation(const char* name) { model_.SetEditedOperation(name); }

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    // Unlike SetScriptParam this returns a result, which the caller must not drop; the string is
    // passed by non-const reference, so it can be changed.
    [[nodiscard]] int SetScriptParamOnEdit(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onFilterMode(int mode);
    void onPattern(int index);
    void onSettings();
    // Runs on the colour adjustment dialog before it is shown (tests drive
    // it from here).
    void SetCorrectHook(std::function<void(CDlgBayerToRgbCorrect&)> hook) { correctHook_ = std::move(hook); }

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void UpdateStatus();
    void ShowStates();
    bool ReadCombo();

    lumivex::dlg::BayerToRgbModel model_;
    std::uint32_t backColour_ = 0;
    bool loaded_ = false;
    bool thumbnail_ = false;
    // The braces make the pointers null; without them a std::array member of raw pointers would
    // start indeterminate.
    std::array<QRadioButton*, 2> output_{};
    std::array<QRadioButton*, 2> filter_{};
    std::array<QRadioButton*, 3> direction_{};
    QComboBox* pattern_ = nullptr;
    QGroupBox* directionGroup_ = nullptr;
    std::array<QLabel*, 6> states_{};
    std::array<QLabel*, 6> labels_{};
    QPushButton* settings_ = nullptr;
    // Empty until SetCorrectHook is called, and calling an empty std::function throws
    // std::bad_function_call, so test it first.
    std::function<void(CDlgBayerToRgbCorrect&)> correctHook_;
};
