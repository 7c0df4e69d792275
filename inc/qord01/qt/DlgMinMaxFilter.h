// The minimum/maximum filter window: the function radios with the custom
// rank and its range, the radius with spin and slider, the channel radios
// and the live preview, bound to a MinMaxModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/MinMaxModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

class QGroupBox;
class QLabel;
class QSlider;

class QORD01_EXPORT CDlgMinMaxFilter : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kGroupFunction = 2104,
        kRadioMin = 1497,
        kEditRank = 1500,
        kSpinRank = 1501,
        kStaticRange = 1503,
        kStaticRadius = 1039,
        kEditRadius = 1040,
        kSpinRadius = 1041,
        kSliderRadius = 1042,
        kGroupChannel = 2165,
        kRadioRgb = 2166,
    };
    static constexpr unsigned kTemplate = 8030;

    explicit CDlgMinMaxFilter(QWidget* parent = nullptr);
    ~CDlgMinMaxFilter() override;

    lumivex::dlg::MinMaxModel& Model() noexcept { return model_; }
    // The operation called (tests record it); null for the real one.
    void SetCalls(lumivex::dlg::MinMaxCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    bool WholePlanes() const;
    void ReadControls();
    void ShowValues();
    void UpdateStatus();
    void UpdateSize(bool notify);
    void ChangePlane(int channel);
    void StartPreviewNow();

    lumivex::dlg::MinMaxModel model_;
    lumivex::dlg::MinMaxCalls* calls_ = nullptr;
    QButtonGroup* function_ = nullptr;
    QLineEdit* rank_ = nullptr;
    QLabel* range_ = nullptr;
    QLineEdit* radius_ = nullptr;
    QSlider* radiusSlider_ = nullptr;
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
