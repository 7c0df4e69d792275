// The digital development window: levels, highlight, edge, mask, gamma and
// channel controls with the live preview, bound to a DigitalDevelopModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/DigitalDevelopModel.h"
#include "qord01/qt/Histogram.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>

class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgDigitalDvlp : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        kEditHighLight = 1011,
        kEditEdge = 1979,
        kEditGamma = 1010,
        kEditLevelMin = 1044,
        kEditLevelMax = 1046,
        kSpinLevelMin = 1045,
        kSpinLevelMax = 1047,
        kSpinHighLight = 1058,
        kSpinEdge = 1056,
        kSpinGamma = 1079,
        kSliderEdge = 1057,
        kSliderGamma = 1062,
        kZoomIn = 1050,
        kZoomOut = 1051,
        kCheckDevelop = 1052,
        kCheckGamma = 2008,
        kCheckGammaAfter = 2074,
        kGroupMask = 1072,
        kRadioMaskR = 1063,
        kGroupChannel = 2190,
        kRadioRgb = 2191,
        kHistogram = 1060,
        kSlider = 1059,
        kHistMin = 1172,
        kHistMax = 1173,
    };
    static constexpr unsigned kTemplate = 8002;

    explicit CDlgDigitalDvlp(QWidget* parent = nullptr);
    ~CDlgDigitalDvlp() override;

    lumivex::dlg::DigitalDevelopModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    void UpdateChannel() override;
    [[nodiscard]] int SetCmd() override;
    void OnCancel() override;

    // fromPalette 0: the channel of the radios; 1: the given channel.
    void ChangePlane(int fromPalette, int channel);

protected:
    bool OnInitDialog() override;

private:
    CZylImage* Source() const;
    void UpdateLevel(bool isMin, bool preview, bool typing, bool clamp);
    void UpdateA(bool preview, bool typing);
    void UpdateEdge();
    void UpdateGamma(bool preview);
    void UpdateStatus();
    void ShowValues();
    void UndoLevel();
    bool Seamless() const;
    void PaintHistogram();
    double PosToValue(int pos) const;

    lumivex::dlg::DigitalDevelopModel model_;
    CHistogram histogram_;
    QWidget* hstArea_ = nullptr;
    lumivex::CMinMaxSlider* slider_ = nullptr;
    QLabel* hstStart_ = nullptr;
    QLabel* hstEnd_ = nullptr;
    int histWidth_ = 256;
    QLineEdit* levelMin_ = nullptr;
    QLineEdit* levelMax_ = nullptr;
    QLineEdit* highLight_ = nullptr;
    QLineEdit* edge_ = nullptr;
    QLineEdit* gamma_ = nullptr;
    QSlider* edgeSlider_ = nullptr;
    QSlider* gammaSlider_ = nullptr;
    QPushButton* zoomIn_ = nullptr;
    QPushButton* zoomOut_ = nullptr;
    QCheckBox* develop_ = nullptr;
    QCheckBox* gammaCheck_ = nullptr;
    QCheckBox* gammaAfter_ = nullptr;
    QGroupBox* maskBox_ = nullptr;
    QButtonGroup* mask_[3] = {nullptr, nullptr, nullptr};
    QGroupBox* channelBox_ = nullptr;
    QButtonGroup* channel_ = nullptr;
    QWidget* developRow_ = nullptr;
    QWidget* gammaRow_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
