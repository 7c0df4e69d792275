// The level dialog without a window: the workflow runner's replay of a
// "Level" line and the tests' and dlgreplay's way through the same model
// that the dialog window uses.
#pragma once

#include "qord01_core/Export.h"

#include "qord01/LevelModel.h"
#include "qordcm/ImageDialogCore.h"

namespace lumivex::dlg {

class QORD01_CORE_EXPORT LevelDialogHost : public ImageDialogCore {
public:
    LevelModel& Model() noexcept { return model_; }
    const LevelModel& Model() const noexcept { return model_; }

    void SetScriptParam(std::string& param) override;
    // Records the step "set_level" (never merged) and applies the line's
    // levels, per channel on a colour image.
    [[nodiscard]] int ScriptProc(std::string& param) override;
    [[nodiscard]] int ImageProc(Context* context, int final) override;
    void ScriptToCmd(std::string& script, std::string& display) override;
    [[nodiscard]] int SetCmd() override;

private:
    LevelModel model_;
};

}  // namespace lumivex::dlg
