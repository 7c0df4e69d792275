// The tone-curve dialog without a window: the workflow runner's replay of a
// "ToneCurve" line, on a tone-curve model of its own for each line.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/ToneCurveDialogModel.h"
#include "qordcm/ImageDialogCore.h"

namespace lumivex::dlg {

class QORD01_CORE_EXPORT ToneCurveDialogHost : public ImageDialogCore {
public:
    ToneCurveDialogModel& Model() noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    ToneCurveDialogModel model_;
};

// The image the operation reads: the undo copy when there is one.
QORD01_CORE_EXPORT CZylImage* ToneCurveSource(const ImageDialogCore& dialog);

}  // namespace lumivex::dlg
