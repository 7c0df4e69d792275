// The blue halo and false colour removal window: the colour to remove
// (typed or taken with the view's removal-colour pick tool), the tolerance
// and strength with edits, spins and sliders and the live preview, bound to
// a FalseColorCutModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/FalseColorCutModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QPushButton;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgFalseColorCut : public CQorPreviewDialog {
    Q_OBJECT
public:
    using Field = lumivex::dlg::FalseColorCutModel::Field;
    static constexpr unsigned kTemplate = 8060;
    // Edits and spins by field (R, G, B, tolerance, strength).
    static constexpr std::array<int, 5> kEdit{2102, 2103, 2104, 2105, 2106};
    static constexpr std::array<int, 5> kSpin{2116, 2117, 2118, 2119, 2121};
    static constexpr int kSliderRange = 2115;
    static constexpr int kSliderStrength = 2120;
    static constexpr int kPickTool = 2123;
    // The view's removal-colour pick tool.
    static constexpr std::uint32_t WM_PICKUP_TOOL = 1196;

    explicit CDlgFalseColorCut(QWidget* parent = nullptr);
    ~CDlgFalseColorCut() override;

    lumivex::dlg::FalseColorCutModel& Model() noexcept { return model_; }
    void SetOperation(lumivex::dlg::FalseColorCutModel::Operation op) { op_ = std::move(op); }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;
    // A release in the view: a new pick-up point gives the colour.
    void OnUpdateViewState(int state) override;

    void onEdit(Field f, double value);
    void onSpin(Field f, int delta);

protected:
    bool OnInitDialog() override;

private:
    void ShowValues();
    void UpdateSlider();

    lumivex::dlg::FalseColorCutModel model_;
    lumivex::dlg::FalseColorCutModel::Operation op_ = lumivex::dlg::FalseColorCutModel::Standard();
    std::array<QLineEdit*, 5> edits_{};
    QSlider* range_ = nullptr;
    QSlider* strength_ = nullptr;
    bool filling_ = false;
};
