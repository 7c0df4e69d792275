/*
 * Reduces an image to a chosen number of tones. The model keeps that number between kMinTone and
 * kMaxTone as it comes in from the registry, a script line or history parameters, and writes it
 * back as a script line. ReduceToneHost replays such a line without a window, reading the undo
 * image when it has planes.
 */
#include "qord01/ReduceToneModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>

namespace lumivex::dlg {

int ReduceToneModel::Clamp(int tone) { return std::clamp(tone, kMinTone, kMaxTone); }

void ReduceToneModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Tone", kMaxTone, tone_, CRegistry::TYPE_INT, save);
    // A stored number may be out of range, so it is clamped after reading; a save writes tone_ as
    // it is.
    if (!save) tone_ = Clamp(tone_);
}

// A delta below 1 counts upwards, and the new number goes through OnEdit like a typed one.
void ReduceToneModel::OnSpin(int delta) { OnEdit(delta < 1 ? tone_ + 1 : tone_ - 1); }

std::string ReduceToneModel::ScriptLine() const {
    return std::string(kCommand) + " Gradation=" + std::to_string(tone_);
}

std::string ReduceToneModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"Degradation", "階調減"}, {"Gradation", "階調数"}});
}

void ReduceToneModel::SetScriptParam(const std::string& params) {
    tone_ = Clamp(CScript::Read(params, "Gradation", kMaxTone, 0));
}

void ReduceToneModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue v = params.get("step");
    // A value that is not an int32 is taken as 0 and then clamped, whereas a script line without
    // the item gets kMaxTone.
    tone_ = Clamp(v.is_int32() ? v.get_int32() : 0);
}

void ReduceToneModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
                            int progress) const {
    // Without a separate source the target is read as well as written.
    lumivex::LentImage<CImgReduceTone> lent(target);
    lent->Do(tone_, lent.Arg(source ? source : &target), context, progress);
}

int ReduceToneHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int ReduceToneHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

void ReduceToneHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ReduceToneModel::ScriptToCmd(script);
}

int ReduceToneHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
