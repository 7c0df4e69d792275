// The colour level balance dialog window: the three factors with edits,
// spins and sliders, the two automatic white balance buttons and the live
// preview, bound to a ColorLevelBalanceModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/ColorLevelBalanceModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QSlider;
class QPushButton;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgColorLevelBalance : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8068;
    static constexpr std::array<int, 3> kEdit{3200, 3203, 3206};
    static constexpr std::array<int, 3> kSpin{3201, 3204, 3207};
    static constexpr std::array<int, 3> kSlider{3202, 3205, 3208};
    static constexpr int kButtonMode = 3210;
    static constexpr int kButtonAverage = 3211;

    explicit CDlgColorLevelBalance(QWidget* parent = nullptr);
    ~CDlgColorLevelBalance() override;

    lumivex::dlg::ColorLevelBalanceModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(int colour, double value);
    void onSpin(int colour, int delta);
    void onSlider(int colour, int pos);
    // The white balance buttons: "mode" or "Average".
    void onWhiteBalance(const char* method);
    // The preview switch after the base has taken it.
    void onPreviewSwitch(bool on);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void UpdateColor(bool preview);

    lumivex::dlg::ColorLevelBalanceModel model_;
    std::array<float, 6> opening_{};
    bool copied_ = false;
    bool previewed_ = false;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    bool filling_ = false;
};
