// The star-mask window: brightness, blur and threshold with edits, spins
// and sliders, the source overlay of the preview and the choice to set the
// mask on the source at OK, bound to a MakeMaskModel. It works on a new
// "-mask" document for its whole life (MakeMaskSwap) and leaves that
// document to its opener (GetNewlyMadeDoc). When the document cannot be
// made the window ends at once as cancelled.
#pragma once

#include "qord01/Export.h"

#include "qord01/MakeMaskModel.h"
#include "qordcm/qt/QorImageDialog.h"

class QCheckBox;
class QLineEdit;
class QSlider;

class QORD01_EXPORT CDlgMakeMask : public CQorPreviewDialog {
    Q_OBJECT
public:
    static constexpr unsigned kTemplate = 8059;
    // Edit, spin and slider of the brightness; the blur's and threshold's
    // follow by 3 and 6.
    static constexpr int kEditMag = 2092, kSpinMag = 2093, kSliderMag = 2094;
    static constexpr int kCheckShowOrg = 2101, kCheckUseNow = 2123;

    explicit CDlgMakeMask(QWidget* parent = nullptr);
    ~CDlgMakeMask() override;

    lumivex::dlg::MakeMaskModel& Model() noexcept { return model_; }
    void SetCalls(lumivex::dlg::MakeMaskCalls* calls) noexcept { calls_ = calls; }
    bool Working() const noexcept { return swap_.Working(); }

    void OnOK() override;
    void OnCancel() override;
    void UpdateRegistry(int bSave, const char* section) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int PreScriptProc() override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int AfterScriptProc() override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

protected:
    bool OnInitDialog() override;

private:
    [[nodiscard]] int PreDo();
    void PostDo(int ok);
    CZylImage* Source() const;
    void ShowValues();
    void Changed();

    lumivex::dlg::MakeMaskModel model_;
    lumivex::dlg::MakeMaskCalls* calls_ = nullptr;
    lumivex::dlg::MakeMaskSwap swap_;
    QLineEdit* edits_[3] = {};
    QSlider* sliders_[3] = {};
    QCheckBox* showOrg_ = nullptr;
    QCheckBox* useNow_ = nullptr;
    bool opened_ = false;
};
