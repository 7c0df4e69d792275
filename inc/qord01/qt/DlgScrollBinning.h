// The scroll and soft binning dialogs: modal, without preview, over their
// models (ScrollBinningModels.h).
#pragma once

#include "qord01/Export.h"

#include "qord01/ScrollBinningModels.h"
#include "qordcm/qt/QorImageDialog.h"

// Declares two independent dialogs, one that shifts an image in one of four directions and one
// that bins it by an X and a Y factor. Each holds its own model by value and hands it out by
// reference through Model(), so the reference is valid only while that dialog lives. Their control
// pointers start null.
class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSpinBox;

class QORD01_EXPORT CDlgScroll : public CQorImageDialog {
    Q_OBJECT
public:
    enum : int {
        kEditShift = 1418,
        kSpinShift = 1419,
        // The ids run right, left, up, down from 1420, not in the order listed here: subtracting
        // 1420 gives 0 for right but 2 for up.
        kRadioUp = 1422,
        kRadioDown = 1423,
        kRadioRight = 1420,
        kRadioLeft = 1421
    };

    explicit CDlgScroll(QWidget* parent = nullptr);
    ~CDlgScroll() override;

    lumivex::dlg::ScrollModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    // delta <= 0 adds one pixel (the spin's upper arrow).
    void OnDeltaposShift(int delta);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::ScrollModel model_;
    // Stands for all four direction radios, which therefore have no pointers of their own.
    QButtonGroup* direction_ = nullptr;
    QLineEdit* shift_ = nullptr;
    QSpinBox* spin_ = nullptr;
};

// Unlike CDlgScroll, this dialog also overrides OnOK, CheckValue, PreScriptProc and
// AfterScriptProc, so a change to the base versions of these reaches the scroll dialog but not
// necessarily this one.
class QORD01_EXPORT CDlgSoftBinning : public CQorImageDialog {
    Q_OBJECT
public:
    // Each spin id is its edit's id plus five: 1212 and 1217 for X, 1213 and 1218 for Y.
    enum : int { kEditX = 1212, kEditY = 1213, kCheckLevel = 1215, kSpinX = 1217, kSpinY = 1218 };

    explicit CDlgSoftBinning(QWidget* parent = nullptr);
    ~CDlgSoftBinning() override;

    lumivex::dlg::SoftBinningModel& Model() noexcept { return model_; }

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int AfterScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    // Shared by the X and Y spins; the first argument tells them apart.
    void OnDeltapos(int spin, int delta);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::SoftBinningModel model_;
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QCheckBox* level_ = nullptr;
    QSpinBox* spinX_ = nullptr;
    QSpinBox* spinY_ = nullptr;
};
