// The edge detection window (the three Laplacian patterns) and the
// isophote window (the step count with its spin and the out-of-level
// switch), each with the live preview, bound to their models.
#pragma once

#include "qord01/Export.h"

#include "qord01/EdgeContourModels.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QLineEdit>

// The model is held by value and lives exactly as long as the window, while the button group and
// the calls object are only pointed to.
class QORD01_EXPORT CDlgLaplacian : public CQorPreviewDialog {
    Q_OBJECT
public:
    // Unscoped with an int base, so the ids convert to int without a cast. Only the first radio
    // button's id has a name here.
    enum : int { kGroupPattern = 2102, kRadioPattern1 = 1377 };
    static constexpr unsigned kTemplate = 8021;

    explicit CDlgLaplacian(QWidget* parent = nullptr);
    ~CDlgLaplacian() override;

    // Refers to the dialog's own member, so the reference must not be kept after the dialog is
    // destroyed.
    lumivex::dlg::LaplacianModel& Model() noexcept { return model_; }
    // Stores only the pointer, so the object must outlive its use by the dialog; a later call
    // replaces the earlier one.
    void SetCalls(lumivex::dlg::EdgeContourCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    lumivex::dlg::LaplacianModel model_;
    lumivex::dlg::EdgeContourCalls* calls_ = nullptr;
    // Null from construction until assigned, so code that can run earlier must not dereference it.
    QButtonGroup* pattern_ = nullptr;
    bool opened_ = false;
};

// Takes the same EdgeContourCalls type as CDlgLaplacian, so one object can be given to both
// windows.
class QORD01_EXPORT CDlgContour : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int { kEditStep = 1582, kSpinStep = 1583, kCheckOutOfLevel = 1581 };
    static constexpr unsigned kTemplate = 8034;

    explicit CDlgContour(QWidget* parent = nullptr);
    ~CDlgContour() override;

    lumivex::dlg::ContourModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::EdgeContourCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    // Takes no arguments and returns nothing, so a caller gets no direct sign of unusable input.
    void ReadControls();
    void ShowValues();

    lumivex::dlg::ContourModel model_;
    lumivex::dlg::EdgeContourCalls* calls_ = nullptr;
    // Both control pointers start null, so neither may be used before it is assigned.
    QLineEdit* step_ = nullptr;
    QCheckBox* outOfLevel_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
