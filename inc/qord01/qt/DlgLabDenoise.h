// The luminance and colour noise reduction window: two strengths with
// edits, spins and sliders and the live preview, bound to a
// LabDenoiseModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/LabDenoiseModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <QLineEdit>

class QSlider;

class QORD01_EXPORT CDlgLabDenoise : public CQorPreviewDialog {
    Q_OBJECT
public:
    enum : int {
        // The second strength's ids are the first's plus 4: edits 2430 and 2434, spins 2431 and
        // 2435, sliders 2432 and 2436. Between the two runs, 2433 is a label with no counterpart
        // for the first strength.
        kEditL = 2430,
        kSpinL = 2431,
        kSliderL = 2432,
        kLabelAb = 2433,
        kEditAb = 2434,
        kSpinAb = 2435,
        kSliderAb = 2436,
    };
    static constexpr unsigned kTemplate = 8069;

    explicit CDlgLabDenoise(QWidget* parent = nullptr);
    ~CDlgLabDenoise() override;

    lumivex::dlg::LabDenoiseModel& Model() noexcept { return model_; }
    // Stores the bare pointer without taking ownership, so the object must stay alive for as long
    // as the dialog uses it; passing null puts calls_ back to its initial state.
    void SetCalls(lumivex::dlg::LabDenoiseCalls* calls) noexcept { calls_ = calls; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int PreImageProc(Context* context, int final) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    bool Colour() const;
    // The const covers the dialog's own members and not the image: the returned pointer lets the
    // caller change the image itself.
    CZylImage* Source() const;
    void ShowValues();
    void Changed();

    lumivex::dlg::LabDenoiseModel model_;
    lumivex::dlg::LabDenoiseCalls* calls_ = nullptr;
    QLineEdit* l_ = nullptr;
    QLineEdit* ab_ = nullptr;
    QSlider* lSlider_ = nullptr;
    QSlider* abSlider_ = nullptr;
    bool filling_ = false;
    bool opened_ = false;
};
