// The multi-band wavelet window: the wavelet type, five level depths
// (edit, spin and slider each) and the switch that drops the lowest
// component, bound to a WaveletModel. Changes of the depths start the
// preview only after a pause (one pending single-shot timer, whose
// identifier is the control that armed it); the type, the switch, reset
// and the preview box act at once.
#pragma once

#include "qord01/Export.h"

#include "qord01/WaveletModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

#include <array>
#include <memory>

class QCheckBox;
class QComboBox;
class QSlider;
class QTimer;
class CVmManager;

class QORD01_EXPORT CDlgWavelet : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr int kEditDepth[5] = {1005, 1055, 1056, 1057, 1058};
    static constexpr int kSpinDepth[5] = {1007, 1008, 1009, 1010, 1011};
    // Depth 3 has slider 1047 and depth 4 slider 1046.
    static constexpr int kSliderDepth[5] = {1044, 1045, 1047, 1046, 1048};
    enum : int { kComboType = 1043, kCheckLowest = 1059, kReset = 1006 };
    static constexpr unsigned kTemplate = 8049;

    // The buffer is made in this memory manager; null takes the target
    // image's own.
    explicit CDlgWavelet(std::shared_ptr<CVmManager> manager = {}, QWidget* parent = nullptr);
    ~CDlgWavelet() override;

    lumivex::dlg::WaveletModel& Model() noexcept { return model_; }
    lumivex::dlg::PreviewDelay& Delay() noexcept { return delay_; }
    // The steps called (tests count them); null for the real engine.
    void SetCalls(lumivex::dlg::WaveletCalls* calls) noexcept { calls_ = calls; }
    // The delays of edits, spins and sliders in milliseconds (tests
    // shorten them).
    void SetDelays(int editMs, int spinMs, int sliderMs) noexcept { delays_ = {editMs, spinMs, sliderMs}; }
    // Previews started (each StartPreView of the dialog).
    int PreviewStarts() const noexcept { return previewStarts_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;
    void OnDestroy() override;

private:
    void ReadControls();
    void ShowValues();
    void UpdateSliders();
    void CalcPreviewAmount();
    void StartNow();
    void Arm(int id, int delayMs);
    void OnTimer();

    lumivex::dlg::WaveletModel model_;
    lumivex::dlg::PreviewDelay delay_;
    lumivex::dlg::WaveletCalls* calls_ = nullptr;
    std::shared_ptr<CVmManager> manager_;
    std::array<int, 3> delays_{lumivex::dlg::PreviewDelay::kEditMs, lumivex::dlg::PreviewDelay::kSpinMs,
                               lumivex::dlg::PreviewDelay::kSliderMs};
    QTimer* timer_ = nullptr;
    QComboBox* type_ = nullptr;
    QCheckBox* lowest_ = nullptr;
    std::array<QLineEdit*, 5> edit_{};
    std::array<QSlider*, 5> slider_{};
    bool filling_ = false;
    bool opened_ = false;
    int previewStarts_ = 0;
};
