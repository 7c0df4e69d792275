// The guide-error canceller window: size, angle, strength and black-rim
// suppression with edits, spins and sliders and the live preview, bound to
// a GuideErrorModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/GuideErrorModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgGuideErrorCanceller : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8061;
    // Edits, spins and sliders in the model's value order (size, angle,
    // strength, mul).
    static constexpr int kEditSize = 2088;
    static constexpr int kSpinSize = 2107;
    static constexpr int kSliderSize = 2118;

    explicit CDlgGuideErrorCanceller(QWidget* parent = nullptr);
    ~CDlgGuideErrorCanceller() override;

    lumivex::dlg::GuideErrorModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::GuideErrorCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    CZylImage* Source() const;
    void ShowValues();
    void UpdateSlider();
    void Changed();

    lumivex::dlg::GuideErrorModel model_;
    lumivex::dlg::GuideErrorCalls* calls_ = nullptr;
    QLineEdit* edits_[4] = {};
    QSlider* sliders_[4] = {};
    bool opened_ = false;
};
