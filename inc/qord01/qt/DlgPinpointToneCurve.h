// The pinpoint tone-curve dialog: a modeless preview dialog over a
// PinpointModel with the histogram view (CPinpointHistogramView), a
// three-thumb slider for shadow, highlight and stretch point, two track bars
// for strength and local contrast, and the eyedropper's slots 9, 7 and 8.
#pragma once

#include "qord01/Export.h"

#include "qord01/PinpointModel.h"
#include "qord01/qt/PinpointHistogramView.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class CPrcSpuit;
class QLabel;
class QLineEdit;
class QSlider;
namespace lumivex {
class CMinMaxSlider;
}  // namespace lumivex

class QORD01_EXPORT CDlgPinpointToneCurve : public CQorModelessDialog {
    Q_OBJECT
public:
    enum : int {
        kLevelMin = 2356,
        kLevelMax = 2357,
        kHistogram = 2358,
        kSlider = 2359,
        kEditStretchPoint = 2360,
        kSpinStretchPoint = 2361,
        kEditStrength = 2362,
        kSpinStrength = 2363,
        kSliderStrength = 2364,
        kEditLocalContrast = 2365,
        kSpinLocalContrast = 2366,
        kSliderLocalContrast = 2367,
        kEditShadow = 2368,
        kSpinShadow = 2369,
        kEditHighlight = 2370,
        kSpinHighlight = 2371,
        kReset = 2373,
    };
    static constexpr unsigned kTemplate = 8064;
    static constexpr std::uint32_t WM_DIALOG_SPUIT = 1148;
    static constexpr std::uint32_t WM_SPUIT_SAMPLE = 1144;
    static constexpr std::uint32_t WM_NCMOUSEMOVE = 0x00A0;

    explicit CDlgPinpointToneCurve(QWidget* parent = nullptr);
    ~CDlgPinpointToneCurve() override;

    lumivex::dlg::PinpointModel& Model() noexcept { return model_; }
    const CPinpointHistogramView& HistogramView() const noexcept { return histView_; }

    void UpdateRegistry(int bSave, const char* section) override;
    void SetImageParameters(const lumivex::ImageParameters& params);
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void AfterSet(CPrcSpuit* spuit) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    // Maps a screen point to the view's client point; false outside the
    // view (the default asks the widget under the point).
    void SetViewPointMapper(std::function<bool(QPoint, QPoint&)> mapper) { mapper_ = std::move(mapper); }
    // Shows a refusal of the eyedropper (the default is the message box).
    void SetMessageSink(std::function<void(int id)> sink) { messages_ = std::move(sink); }

    lumivex::msg::LRESULT OnViewMessage(std::uint32_t message, lumivex::msg::WPARAM wParam,
                                        lumivex::msg::LPARAM lParam) override;
    void OnDialogSpuit();
    void OnPinpointBtnRst();

protected:
    bool OnInitDialog() override;

private:
    using Field = lumivex::dlg::PinpointModel::Field;
    void ReadLevels();
    void ReadAll();
    void ShowValues();
    void UpdateHistogram(int recompute, double pixel = -1.0);
    void Update(Field field);
    void OnNcMouseMove(int hitTest, QPoint screen);
    bool ToViewClient(QPoint screen, QPoint& client) const;
    QLineEdit* EditOf(Field field) const;

    lumivex::dlg::PinpointModel model_;
    CPinpointHistogramView histView_;
    std::vector<double> curve_;
    std::string levelMinText_, levelMaxText_;
    CPrcSpuit* m_pSpuit = nullptr;
    QWidget* hstArea_ = nullptr;
    lumivex::CMinMaxSlider* slider_ = nullptr;
    QLabel* levelMinLabel_ = nullptr;
    QLabel* levelMaxLabel_ = nullptr;
    QLineEdit* edits_[5] = {};
    QSlider* strengthSlider_ = nullptr;
    QSlider* contrastSlider_ = nullptr;
    std::function<bool(QPoint, QPoint&)> mapper_;
    std::function<void(int)> messages_;
    bool filling_ = false;
    bool opened_ = false;
};
