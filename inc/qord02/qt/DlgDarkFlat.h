// The dark and flat calibration windows: the three frame choosers (an open
// document or a file, the darks also from the dark library), the flat's
// gamma and offset with their sliders and spins, the live preview in the
// image window, and OK. CDlgDarkFlat2 is the dialog of the document command
// and of the script command "DarkFlat"; CDlgDarkFlat3 is its twin with the
// dark-magnification calculator, made by no command. Both are bound to a
// DarkFlatModel and its DarkFlatFrames.
#pragma once

#include "qord02/Export.h"
#include "qord02/DarkFlatModel.h"

#include "qordcm/qt/QorImageDialog.h"

#include <memory>
#include <string>

class CVmManager;
class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;

class CComboImage;

class QORD02_EXPORT CDlgDarkFlatBase : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kChkDark = 1100,
        kChkDarkLibrary = 1101,
        kCmbDark = 1103,
        kBtnDark = 1104,
        kChkFlat = 1111,
        kCmbFlat = 1113,
        kBtnFlat = 1114,
        kChkDarkOfFlat = 1121,
        kChkDarkOfFlatLibrary = 1122,
        kCmbDarkOfFlat = 1124,
        kBtnDarkOfFlat = 1125,
        kChkShowLibName = 1126,
        kBtnDarkLibrary = 1127,
        kChkProtect = 1018,
        kChkProtectOfFlat = 1019,
        kEdtGamma = 1006,
        kSldGamma = 1007,
        kSpnGamma = 1008,
        kEdtOffset = 1005,
        kSldOffset = 1009,
        kSpnOffset = 1010,
        kEdtMag = 1011,
        kBtnMagCalc = 1128,
    };

    lumivex::dlg::DarkFlatModel& Model() noexcept { return model_; }
    lumivex::dlg::DarkFlatFrames& Frames() noexcept { return frames_; }
    void SetAppDataPath(const std::string& path) { appDataPath_ = path; }
    void SetPreviewBKColor(std::uint32_t colour) noexcept {
        previewBkColour_ = colour;
        frames_.SetPreviewBackground(colour);
    }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValues(int forPreview) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void OnPreViewEnd() override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    void OnOK() override;

    // The enabling of the controls from the choices.
    void UpdateStatus();
    // A chooser's choice taken (as its selection-change handler).
    void OnSelchange(int combo);

protected:
    CDlgDarkFlatBase(bool magnification, unsigned templateId, std::shared_ptr<CVmManager> manager, QWidget* parent);
    ~CDlgDarkFlatBase() override;
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void Changed(bool restartPreview);
    void ShowValues();
    CComboImage* Combo(int id) const;

    std::shared_ptr<CVmManager> manager_;
    lumivex::dlg::DarkFlatModel model_;
    lumivex::dlg::DarkFlatFrames frames_;
    std::string appDataPath_;
    std::uint32_t previewBkColour_ = 0;
    bool filling_ = false;

    QCheckBox* chkDark_ = nullptr;
    QCheckBox* chkDarkLibrary_ = nullptr;
    QCheckBox* chkProtect_ = nullptr;
    QCheckBox* chkFlat_ = nullptr;
    QCheckBox* chkDarkOfFlat_ = nullptr;
    QCheckBox* chkDarkOfFlatLibrary_ = nullptr;
    QCheckBox* chkProtectOfFlat_ = nullptr;
    QCheckBox* chkShowLibName_ = nullptr;
    CComboImage* cmbDark_ = nullptr;
    CComboImage* cmbFlat_ = nullptr;
    CComboImage* cmbDarkOfFlat_ = nullptr;
    QPushButton* btnDark_ = nullptr;
    QPushButton* btnFlat_ = nullptr;
    QPushButton* btnDarkOfFlat_ = nullptr;
    QPushButton* btnLibrary_ = nullptr;
    QLabel* darkInfo_[3] = {};
    QLabel* darkOfFlatInfo_[3] = {};
    QLineEdit* gamma_ = nullptr;
    QLineEdit* offset_ = nullptr;
    QSlider* sldGamma_ = nullptr;
    QSlider* sldOffset_ = nullptr;
    QLineEdit* mag_ = nullptr;
    QPushButton* btnMag_ = nullptr;
    QWidget* flatGroup_ = nullptr;
    QWidget* darkRow_ = nullptr;
    QWidget* darkOfFlatRow_ = nullptr;
};

class QORD02_EXPORT CDlgDarkFlat2 : public CDlgDarkFlatBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9005;
    explicit CDlgDarkFlat2(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgDarkFlat2() override;
};

class QORD02_EXPORT CDlgDarkFlat3 : public CDlgDarkFlatBase {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 9006;
    explicit CDlgDarkFlat3(std::shared_ptr<CVmManager> manager, QWidget* parent = nullptr);
    ~CDlgDarkFlat3() override;
    // Button 1128: the factor shown, never applied.
    void OnBtnDarkMagCalc();
};
