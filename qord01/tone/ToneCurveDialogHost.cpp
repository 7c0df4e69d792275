/*
 * Runs the tone curve dialog's model without a window: a script line is parsed into curves, which
 * are then applied to the host's image.
 */
#include "qord01/ToneCurveDialogHost.h"

#include "qorcve/ToneCurveModel.h"

#include "qorimg/ZylImage.h"

namespace lumivex::dlg {

// The undo image is preferred when it has an area, so that a further pass does not add to the last
// one.
CZylImage* ToneCurveSource(const ImageDialogCore& dialog) {
    const auto& undo = dialog.GetUndoImage();
    if (undo && undo->GetWidth() > 0 && undo->GetHeight() > 0) return undo.get();
    return dialog.GetImage().get();
}

void ToneCurveDialogHost::SetScriptParam(std::string& param) {
    const auto& reference = GetUndoImage() && GetUndoImage()->GetWidth() > 0 ? GetUndoImage() : GetImage();
    ToneCurveModel control;
    // With no image at all the line is read as for colour. The control serves just for parsing;
    // the curves stay in the model.
    model_.SetScriptParam(param, !reference || reference->IsColor(), control);
}

int ToneCurveDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int ToneCurveDialogHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    return model_.Apply(*GetImage(), ToneCurveSource(*this), context, final);
}

void ToneCurveDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ToneCurveDialogModel::ScriptToCmd(script);
}

int ToneCurveDialogHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
