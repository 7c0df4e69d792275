// The star removal window: sensitivity, brightness threshold, mask
// expansion and sampling radius with edits, spins and sliders, the
// stars-only image choice, the mask display and its overlay, the reset
// button and the live preview, bound to a StarRemovalModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/StarRemovalModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QButtonGroup;
class QCheckBox;
class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgStarRemoval : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8066;
    // Edit, spin and slider of the sensitivity; the threshold's, mask
    // size's and radius's follow by 3, 6 and 9.
    static constexpr int kEditEdge = 2396, kSpinEdge = 2397, kSliderEdge = 2398;
    static constexpr int kReset = 2408, kCheckShowMask = 2409, kGroupStars = 2410, kCheckCreateStars = 2411;
    static constexpr int kRadioSubtract = 2412, kRadioUnscreen = 2413, kCheckOverlay = 2414;

    explicit CDlgStarRemoval(QWidget* parent = nullptr);
    ~CDlgStarRemoval() override;

    lumivex::dlg::StarRemovalModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::StarRemovalCalls* calls) noexcept { calls_ = calls; }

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
    void UpdateStatus();
    void Changed();

    lumivex::dlg::StarRemovalModel model_;
    lumivex::dlg::StarRemovalCalls* calls_ = nullptr;
    QLineEdit* edits_[4] = {};
    QSlider* sliders_[4] = {};
    QCheckBox* createStars_ = nullptr;
    QButtonGroup* method_ = nullptr;
    QCheckBox* showMask_ = nullptr;
    QCheckBox* overlay_ = nullptr;
    bool opened_ = false;
};
