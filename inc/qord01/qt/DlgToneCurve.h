// The tone-curve dialog window: the curve widget and its set radios,
// patterns, files and direction pad, bound to a ToneCurveDialogModel, with
// the live preview of the modeless dialog base.
#pragma once

#include "qord01/Export.h"

#include "qord01/ToneCurveDialogModel.h"
#include "qord01/qt/NoKeyRadio.h"
#include "qorcve/qt/ToneCurveWidget.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QButtonGroup>

#include <array>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QPushButton;
class CPrcSpuit;

class QORD01_EXPORT CDlgToneCurve : public CQorModelessDialog {
    Q_OBJECT
public:
    enum : int {
        kCurve = 1109,
        kPresetList = 1110,
        kReset = 1111,
        kPad = 1156,
        kRadioRgb = 1157,
        kHistBright = 1576,
        kLoad = 1574,
        kSave = 1575,
    };
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    // To the view: sample the pixel at a client point into slot 0 of the
    // store (wParam CPrcSpuit*, lParam the point); show the tone-curve
    // eyedropper menu at a client point (lParam).
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    static constexpr std::uint32_t WM_SPUIT_MENU = 1147;
    // From the view: the pointer moved (wParam the hit-test code, 1 the
    // client area; lParam the screen point), the right button was released.
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;
    static constexpr std::uint32_t WM_NCRBUTTONUP = 0x00A5;
    // The eyedropper slot of a curve point.
    static constexpr int kSpuitPoint = 8;

    explicit CDlgToneCurve(QWidget* parent = nullptr);
    ~CDlgToneCurve() override;

    lumivex::dlg::ToneCurveDialogModel& Model() noexcept { return model_; }
    ToneCurveWidget* Curve() const noexcept { return curve_; }
    QComboBox* PresetList() const noexcept { return presets_; }
    QButtonGroup* Channels() const noexcept { return channels_; }

    void AfterSet(CPrcSpuit* spuit) override { m_pSpuit = spuit; }
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    void UpdateChannel() override;
    void UpdateRegistry(int bSave, const char* section) override;
    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;

    // The handlers, callable without events.
    void onChannel(int set);
    void onPreset(int index);
    void onReset();
    void onCurveChanged();
    void onDirection(int direction);
    void onHistBright();
    // The curve files; false when the file was refused or not written.
    bool SaveCurves(const std::string& path);
    bool LoadCurves(const std::string& path);
    void onDialogSpuit();
    // The pointer over the view marks its pixel's input on the curve; the
    // right button asks the view for its eyedropper menu.
    void onNcMouseMove(int hitTest, QPoint screen);
    void onNcRButtonUp(QPoint screen);
    // Tests map screen points to the view's client points themselves.
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void ChangePlane();
    void MakeHistograms(const CZylImage& reference);
    const CZylImage* Reference() const;
    bool ToViewClient(QPoint screen, QPoint& client) const;
    // The input of the current set for a sample's values: its level
    // window of the reference image taken as 0..1; false without one.
    bool NormalisedInput(const float values[4], float& x) const;

    lumivex::dlg::ToneCurveDialogModel model_;
    CPrcSpuit* m_pSpuit = nullptr;
    int m_bHistBright = 0;
    ToneCurveWidget* curve_ = nullptr;
    QButtonGroup* channels_ = nullptr;
    QCheckBox* bright_ = nullptr;
    QComboBox* presets_ = nullptr;
    std::array<std::vector<float>, 4> hist_;
    bool filling_ = false;
    std::function<bool(QPoint, QPoint&)> mapper_;
};
