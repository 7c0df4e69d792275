// The digital development window: levels, highlight, edge, mask, gamma and
// channel controls with the live preview, bound to a DigitalDevelopModel;
// the view's eyedropper picks the level minimum and maximum.
#pragma once

#include "qord01/Export.h"

#include "qord01/DigitalDevelopModel.h"
#include "qord01/qt/Histogram.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPoint>

#include <functional>

class CPrcSpuit;
class QCheckBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgDigitalDvlp : public CQorModelessDialog {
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
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    // The view's level eyedropper menu.
    static constexpr std::uint32_t WM_SPUIT_MENU = 1145;
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
    // The eyedropper's slots of the level minimum and maximum picks.
    static constexpr int kMinSlot = 7;
    static constexpr int kMaxSlot = 8;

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
    void AfterSet(CPrcSpuit* spuit) override;

    // Maps a screen point to the view's client point; false outside the
    // view (the default asks the widget under the point).
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }
    const CHistogram& Histogram() const noexcept { return histogram_; }
    // The level of a slider position over the shown histogram range.
    double PosToValue(int pos) const;

    // The view's eyedropper pick (WM_DIALOG_SPUIT), pointer moves and
    // right button (WM_NCMOUSEMOVE, WM_NCRBUTTONUP).
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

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
    void OnDialogSpuit();
    void OnNcMouseMove(int hitTest, QPoint screen);
    void OnNcRButtonUp(QPoint screen);
    bool ToViewClient(QPoint screen, QPoint& client) const;

    lumivex::dlg::DigitalDevelopModel model_;
    CHistogram histogram_;
    CPrcSpuit* m_pSpuit = nullptr;
    std::function<bool(QPoint, QPoint&)> mapper_;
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
