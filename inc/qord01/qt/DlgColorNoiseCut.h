// The noise reduction with brightness window: an edit, a spin and a slider
// for the strength, the blur radius and the edge-extraction radius with the
// live preview, bound to a NoiseCutModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/NoiseCutModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>

class QSlider;
namespace lumivex {
class CDeltaSpin;
}

class QORD01_EXPORT CDlgColorNoiseCut : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8039;
    // Strength, blur radius, edge radius.
    static constexpr std::array<int, 3> kEdit{2302, 2308, 2311};
    static constexpr std::array<int, 3> kSpin{2304, 2309, 2312};
    static constexpr std::array<int, 3> kSlider{2303, 2310, 2313};

    explicit CDlgColorNoiseCut(QWidget* parent = nullptr);
    ~CDlgColorNoiseCut() override;

    lumivex::dlg::NoiseCutModel& Model() noexcept { return model_; }
    // Tests: the operation's arguments instead of the operation.
    void SetCalls(lumivex::dlg::NoiseCutCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override { model_.SetScriptParam(param, GetImage().get()); }
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

    void onEdit(int field, double value);
    void onSpin(int field, int delta);
    void onSlider(int field, int pos);

protected:
    bool DoDataExchange(bool save) override;
    bool OnInitDialog() override;

private:
    void UpdateValues(bool preview);

    lumivex::dlg::NoiseCutModel model_;
    lumivex::dlg::NoiseCutCalls* calls_ = nullptr;
    std::array<QLineEdit*, 3> edits_{};
    std::array<lumivex::CDeltaSpin*, 3> spins_{};
    std::array<QSlider*, 3> sliders_{};
    bool filling_ = false;
};
