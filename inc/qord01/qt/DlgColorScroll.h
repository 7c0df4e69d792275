// The planetary colour-shift correction window: the direction angle and the
// red and blue shifts with edits, spins (Shift 10, Ctrl 0.1) and sliders,
// the automatic measurement and its matching settings, the gauge switch
// and the live preview of the shifted planes, bound to a ColorShiftModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/ColorShiftModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>
#include <functional>

class QCheckBox;
class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgColorScroll : public CQorPreviewDialog {
    Q_OBJECT
public:
    using Field = lumivex::dlg::ColorShiftModel::Field;
    static constexpr unsigned kTemplate = 8042;
    // Edit, spin and slider ids by field (angle, red, blue).
    static constexpr std::array<int, 3> kEdit{2321, 2325, 2327};
    static constexpr std::array<int, 3> kSpin{2322, 2326, 2328};
    static constexpr std::array<int, 3> kSlider{2323, 2332, 2333};
    static constexpr int kAuto = 2330;
    static constexpr int kAutoSettings = 2331;
    static constexpr int kGauge = 2334;

    explicit CDlgColorScroll(QWidget* parent = nullptr);
    ~CDlgColorScroll() override;

    lumivex::dlg::ColorShiftModel& Model() noexcept { return model_; }

    // The keys held: read when the window opens (Ctrl shows the
    // measurement's details) and at each spin step.
    void SetKeyState(std::function<Qt::KeyboardModifiers()> keys) { keys_ = std::move(keys); }
    // The matching used by the automatic adjustment (the image matching
    // with the alignment settings by default).
    void SetMatcher(lumivex::dlg::ColorShiftPlanes::Matcher matcher) { matcher_ = std::move(matcher); }
    bool ShowsDetails() const noexcept { return showDetails_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(Field f, double value);
    void onSpin(Field f, int delta, bool shift);
    void onSlider(Field f, int pos);
    void onAuto();
    // Every plane is composed anew.
    void OnOK() override;

protected:
    bool OnInitDialog() override;

private:
    void ShowValues();

    lumivex::dlg::ColorShiftModel model_;
    lumivex::dlg::ColorShiftPlanes planes_;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    QCheckBox* gauge_ = nullptr;
    std::function<Qt::KeyboardModifiers()> keys_;
    lumivex::dlg::ColorShiftPlanes::Matcher matcher_;
    bool showDetails_ = false;
    bool filling_ = false;
};
