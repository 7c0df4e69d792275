/*
 * Connects the level model to its image, passing the colour state on before parsing parameters and
 * wrapping a script replay in one history step.
 */
#include "qord01/LevelDialogHost.h"

#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"

namespace lumivex::dlg {

void LevelDialogHost::SetScriptParam(std::string& param) {
    if (GetImage()) model_.SetColour(GetImage()->IsColor());
    model_.SetScriptParam(param);
}

int LevelDialogHost::ScriptProc(std::string& param) {
    // Only display levels change: no undo copy is needed.
    EnableUndo(0);
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    SetScriptParam(param);
    // With the flag up Apply writes the three plane slots even when channel 0 is selected, so it
    // comes down again after the replay.
    model_.SetPerChannelApply(true);
    // The parameters are read after parsing, so the step records the script's values.
    const ImageParameters params = model_.HistoryParameters(HasWindow());
    auto step =
        make_unary_history_committer(GetImage().get(), LevelModel::kOperation, GetImage().get(), params, nullptr);
    const int result = ReplayImageProc(param);
    step.commit();
    model_.SetPerChannelApply(false);
    return result;
}

int LevelDialogHost::ImageProc(Context*, int) {
    if (GetImage()) (void)model_.Apply(*GetImage());
    return 1;
}

void LevelDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = LevelModel::ScriptToCmd(script);
}

int LevelDialogHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
