// The matrix colour correction window: nine coefficient edits with spins,
// the row sums, the normalisation switch, the strength, the presets and
// the matrix files, bound to a ColorMatrixModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/ColorMatrixModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgColorMatrix : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8051;
    static constexpr int kEditA11 = 1062;  // ..1070 in row order
    static constexpr int kSpinA11 = 1092;  // ..1100
    static constexpr int kSumR = 1112;     // ..1114
    static constexpr int kPatternName = 2416;
    static constexpr int kCheckNormalize = 1115;
    static constexpr int kSliderStrength = 1121;
    static constexpr int kEditStrength = 1122;
    static constexpr int kSpinStrength = 1123;
    static constexpr int kButtonLoad = 1072;
    static constexpr int kButtonSave = 1073;
    static constexpr int kComboPattern = 2414;

    explicit CDlgColorMatrix(QWidget* parent = nullptr);
    ~CDlgColorMatrix() override;

    lumivex::dlg::ColorMatrixModel& Model() noexcept { return model_; }
    // The preset folder read at initialisation (tests point it elsewhere).
    void SetPresetFolder(std::string folder) { folder_ = std::move(folder); }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int SetScriptParamOnEdit(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(int index, double value);
    void onSpin(int index, int delta, unsigned modifiers);
    void onNormalize(bool on);
    void onStrengthEdit(double value);
    void onStrengthSpin(int delta, unsigned modifiers);
    void onStrengthSlider(int pos);
    void onPreset(int index);
    // The files of the Load and Save buttons; false when refused or failed.
    bool LoadFile(const std::string& path);
    bool SaveFile(const std::string& path);

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    void Refresh(bool preview);

    lumivex::dlg::ColorMatrixModel model_;
    std::string folder_;
    bool folderSet_ = false;
    std::array<QLineEdit*, 9> edits_{};
    std::array<QLabel*, 3> sums_{};
    QLabel* pattern_ = nullptr;
    QCheckBox* normalize_ = nullptr;
    QSlider* strengthSlider_ = nullptr;
    QLineEdit* strength_ = nullptr;
    QComboBox* presets_ = nullptr;
    bool filling_ = false;
};
