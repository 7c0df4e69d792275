// The resolution dialog: modal, without preview, over the resolution
// model; the percent edits take the pixel edits' place in percent unit.
#pragma once

#include "qord01/Export.h"

#include "qord01/ResolutionModel.h"
#include "qordcm/qt/QorImageDialog.h"

// Edits one size in two units over a single ResolutionModel: width and height each have a pixel
// edit and a percent edit, while only two spins serve the four. Combo boxes hold the aspect, unit
// and method choices. All control pointers start null, so nothing may go through them before they
// are assigned.
class QComboBox;
class QLabel;
class QLineEdit;
class QSpinBox;

class QORD01_EXPORT CDlgResolution : public CQorImageDialog {
    Q_OBJECT
public:
    // The ids follow no common offset, so one can't be computed from another: the percent edit is
    // one above the pixel edit for width (1006, 1007) but five above it for height (1047, 1052).
    enum : int {
        kEditWidth = 1006,
        kEditWidthPercent = 1007,
        kEditHeight = 1047,
        kEditHeightPercent = 1052,
        kSpinWidth = 1046,
        kSpinHeight = 1048,
        kComboAspect = 1051,
        kComboUnit = 1471,
        kComboMethod = 1572,
        kCurrentWidth = 1049,
        kCurrentHeight = 1050
    };

    explicit CDlgResolution(QWidget* parent = nullptr);
    ~CDlgResolution() override;

    lumivex::dlg::ResolutionModel& Model() noexcept { return model_; }

    void OnOK() override;
    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters* params) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void ShowUnit();
    // The two flags together name one of the four edits: true, false is the pixel width and false,
    // true the percent height.
    void Edited(bool widthSide, bool percent);

    lumivex::dlg::ResolutionModel model_;
    int keep_ = 0;
    bool exchanging_ = false;
    QLineEdit* width_ = nullptr;
    QLineEdit* height_ = nullptr;
    QLineEdit* widthPercent_ = nullptr;
    QLineEdit* heightPercent_ = nullptr;
    QSpinBox* spinWidth_ = nullptr;
    QSpinBox* spinHeight_ = nullptr;
    QComboBox* aspect_ = nullptr;
    QComboBox* unit_ = nullptr;
    QComboBox* method_ = nullptr;
    QLabel* currentWidth_ = nullptr;
    QLabel* currentHeight_ = nullptr;
};
