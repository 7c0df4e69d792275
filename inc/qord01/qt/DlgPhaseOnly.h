// The phase-only correlation window: the active image as image 1, image 2
// chosen from the open documents, and OK opening the correlation surface as
// a new document. Modal; bound to a PhaseOnlyModel.
#pragma once

#include "qord01/Export.h"

#include "qord01/PhaseOnlyModel.h"
#include "qordcm/qt/QorImageDialog.h"

#include <memory>

class CComboImage;
class CVmManager;

class QORD01_EXPORT CDlgPhaseOnly : public CQorImageDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8057;
    enum : int { kStaticActive = 2140, kComboImage = 2073 };

    explicit CDlgPhaseOnly(const std::shared_ptr<CVmManager>& manager = {}, QWidget* parent = nullptr);
    ~CDlgPhaseOnly() override;

    lumivex::dlg::PhaseOnlyModel& Model() noexcept { return model_; }

    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int CheckValue() override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int SetCmd() override;
    void OnCbnSelchangePocCmbImgB();

protected:
    bool OnInitDialog() override;

private:
    lumivex::dlg::PhaseOnlyModel model_;
    std::shared_ptr<CVmManager> manager_;
    CComboImage* chooser_ = nullptr;
    bool filling_ = false;
};
