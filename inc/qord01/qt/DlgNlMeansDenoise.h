// The non-local-means denoise window: strength, brightness threshold and
// its blur radius with edits, spins and sliders, the mask display and its
// overlay, and the live preview, bound to an NlMeansModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/NlMeansModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QCheckBox;
class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgNlMeansDenoise : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8065;
    // Edit, spin and slider ids of the strength; the threshold's and the
    // radius's follow by 3 and 6.
    static constexpr int kEditStrength = 2374, kSpinStrength = 2375, kSliderStrength = 2376;
    static constexpr int kCheckShowMask = 2383, kCheckOverlay = 2384;

    explicit CDlgNlMeansDenoise(QWidget* parent = nullptr);
    ~CDlgNlMeansDenoise() override;

    lumivex::dlg::NlMeansModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::NlMeansCalls* calls) noexcept { calls_ = calls; }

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
    void Changed();

    lumivex::dlg::NlMeansModel model_;
    lumivex::dlg::NlMeansCalls* calls_ = nullptr;
    QLineEdit* edits_[3] = {};
    QSlider* sliders_[3] = {};
    QCheckBox* showMask_ = nullptr;
    QCheckBox* overlay_ = nullptr;
    bool opened_ = false;
};
