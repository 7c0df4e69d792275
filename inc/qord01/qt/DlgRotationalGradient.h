// The corona window: kind, angle and strength with spins and sliders, the
// steps and the prominence mask of the rotational unsharp mask, the centre
// with the direction pad, its X and Y, the radius, the centre lines, one
// protection set on a min/max slider and the live preview, bound to a
// RotationalGradientModel. The active view's pick moves the centre.
#pragma once

#include "qord01/Export.h"

#include "qord01/RotationalGradientModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QCheckBox>
#include <QLineEdit>

class QComboBox;
class QSlider;
namespace lumivex {
class CDirectionButton;
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgRotationalGradient : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kComboKind = 1810,
        kEditAngle = 1800,
        kSpinAngle = 1801,
        kSliderAngle = 1807,
        kEditStrength = 1802,
        kSpinStrength = 1803,
        kSliderStrength = 1808,
        kStaticSteps = 1812,
        kEditSteps = 1813,
        kSpinSteps = 1814,
        kCheckProm = 1815,
        kGroupCentre = 2084,
        kPad = 1804,
        kEditX = 1805,
        kEditY = 1806,
        kEditRadius = 1809,
        kSpinRadius = 1811,
        kCheckCentreLines = 1052,
        kGroupThreshold = 2085,
        kMinMaxSlider = 2016,
        kCheckMin = 2018,
        kEditMin = 2019,
        kSpinMin = 2020,
        kStaticMinBuf = 2040,
        kEditMinBuf = 2026,
        kSpinMinBuf = 2027,
        kCheckMax = 2021,
        kEditMax = 2022,
        kSpinMax = 2023,
        kStaticMaxBuf = 2041,
        kEditMaxBuf = 2029,
        kSpinMaxBuf = 2031,
        kCheckBrighter = 2033,
        kEditBrighter = 2035,
        kSpinBrighter = 2037,
        kStaticPercent = 2039,
    };
    static constexpr unsigned kTemplate = 8047;

    explicit CDlgRotationalGradient(QWidget* parent = nullptr);
    ~CDlgRotationalGradient() override;

    lumivex::dlg::RotationalGradientModel& Model() noexcept { return model_; }
    // The identifier of the command or history step; null when none.
    const char* m_pszOperation = nullptr;
    void SetOperation(const char* operation) noexcept { m_pszOperation = operation; }
    void SetCalls(lumivex::dlg::RotationalCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    [[nodiscard]] int CheckValues(int forPreview) override;
    void OnUpdateViewState(int state) override;

    // The pad's message (direction 0 up, 1 down, 2 right, 3 left).
    void OnDirection(int direction);

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    void ReadControls();
    void ShowValues();
    void UpdateStatus();
    void StartPreviewNow();
    void PreviewIfOn();
    void UpdateAngle(bool notify);
    void UpdateMag(bool notify);
    void UpdateThresholdMin(bool notify, bool fromEdit);
    void UpdateThresholdMax(bool notify, bool fromEdit);

    lumivex::dlg::RotationalGradientModel model_;
    lumivex::dlg::RotationalCalls* calls_ = nullptr;
    const CZylImage* remembered_ = nullptr;
    QComboBox* kind_ = nullptr;
    QLineEdit* angle_ = nullptr;
    QLineEdit* strength_ = nullptr;
    QSlider* angleSlider_ = nullptr;
    QSlider* strengthSlider_ = nullptr;
    QLineEdit* steps_ = nullptr;
    QCheckBox* prom_ = nullptr;
    QLineEdit* x_ = nullptr;
    QLineEdit* y_ = nullptr;
    QLineEdit* radius_ = nullptr;
    QCheckBox* centreLines_ = nullptr;
    lumivex::CMinMaxSlider* minMax_ = nullptr;
    QCheckBox* useMin_ = nullptr;
    QCheckBox* useMax_ = nullptr;
    QCheckBox* useBrighter_ = nullptr;
    QLineEdit* min_ = nullptr;
    QLineEdit* minBuf_ = nullptr;
    QLineEdit* max_ = nullptr;
    QLineEdit* maxBuf_ = nullptr;
    QLineEdit* brighter_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
