// The colour balance dialog window: an edit, a spin and a slider for each
// of red, green and blue with the live preview, bound to a
// ColorBalanceModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/ColorBalanceModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgColorBalance : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8012;
    // Edit, spin and slider ids of red, green and blue.
    static constexpr std::array<int, 3> kEdit{1141, 1145, 1147};
    static constexpr std::array<int, 3> kSpin{1142, 1146, 1148};
    static constexpr std::array<int, 3> kSlider{1143, 1144, 1149};

    explicit CDlgColorBalance(QWidget* parent = nullptr);
    ~CDlgColorBalance() override;

    lumivex::dlg::ColorBalanceModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(int colour, double value);
    void onSpin(int colour, int delta);
    void onSlider(int colour, int pos);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void UpdateColor(bool preview);

    lumivex::dlg::ColorBalanceModel model_;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    bool filling_ = false;
};
