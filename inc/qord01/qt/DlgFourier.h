// The Fourier transform window: the transform (forward, inverse,
// log-polar), the components (real and imaginary parts, or amplitude and
// phase), the window function, and for the inverse the second component
// chosen from the open documents. Modal; bound to a FourierModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/FourierModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>

class CComboImage;
class CVmManager;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;

class QORD01_EXPORT CDlgFourier : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8056;
    enum : int {
        kGroupMethod = 2121,
        kRadioForward = 2063,
        kRadioInverse = 2064,
        kRadioLogPolar = 2076,
        kGroupComponents = 2122,
        kRadioReIm = 2067,
        kRadioAmpPhase = 2068,
        kStaticSentence = 2070,
        kCheckWindow = 2129,
        kStaticFirst = 2069,
        kStaticActive = 2071,
        kStaticSecond = 2065,
        kComboSecond = 2066
    };

    explicit CDlgFourier(const std::shared_ptr<CVmManager>& manager = {}, QWidget* parent = nullptr);
    ~CDlgFourier() override;

    lumivex::dlg::FourierModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int SetCmd() override;
    void UpdateStatus();
    void OnFouRdMethod();
    void OnFouRdComponent();
    void OnCbnSelchangeFouCmb2nd();

protected:
    bool OnInitDialog() override;
    bool DoDataExchange(bool save) override;

private:
    lumivex::dlg::FourierModel model_;
    std::shared_ptr<CVmManager> manager_;
    QButtonGroup* method_ = nullptr;
    QButtonGroup* components_ = nullptr;
    QGroupBox* componentBox_ = nullptr;
    QCheckBox* window_ = nullptr;
    QLabel* sentence_ = nullptr;
    QLabel* first_ = nullptr;
    QLabel* second_ = nullptr;
    CComboImage* chooser_ = nullptr;
    bool filling_ = false;
};
