/*
 * Holds one shift from -100 to 100 for each of red, green and blue and applies the three through
 * CImgColorBalance. Spin and slider input goes through OnEdit, which does the limiting. The host
 * replays a script on its image and reads from the undo image when that has planes, so repeated
 * runs start from unprocessed pixels.
 */
#include "qord01/ColorBalanceModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// NaN becomes 0 here, since std::clamp would return it unchanged.
double Clamp(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, -100.0, 100.0); }

}  // namespace

int ColorBalanceModel::SliderPos(double value) { return static_cast<int>(std::trunc(Clamp(value))) + 100; }

void ColorBalanceModel::OnEdit(int colour, double value) {
    // An index outside the array throws std::out_of_range instead of writing past the values.
    values_.at(static_cast<std::size_t>(colour)) = Clamp(value);
}

void ColorBalanceModel::OnSpin(int colour, int delta) {
    OnEdit(colour, SpinStep(SpinRule::kUpBelowOne, Value(colour), delta, 1.0));
}

// The slider's centre is 100, so position 80 stores -20.
void ColorBalanceModel::OnSlider(int colour, int pos) { OnEdit(colour, static_cast<double>(pos) - 100.0); }

std::string ColorBalanceModel::ScriptLine() const {
    return std::string(kCommand) + " R=" + FormatReal("%g", values_[0]) + " G=" + FormatReal("%g", values_[1]) +
           " B=" + FormatReal("%g", values_[2]);
}

std::string ColorBalanceModel::ScriptToCmd(const std::string& script) {
    // The command name comes before the single letters because it contains a "B" that the last
    // pair would otherwise replace.
    return ReplaceInOrder(script, {{"ColorBalance", "カラーバランス"}, {"R", "赤"}, {"G", "緑"}, {"B", "青"}});
}

void ColorBalanceModel::SetScriptParam(const std::string& params) {
    values_[0] = Clamp(CScript::Read(params, "R", 0.0));
    values_[1] = Clamp(CScript::Read(params, "G", 0.0));
    values_[2] = Clamp(CScript::Read(params, "B", 0.0));
}

// A parameter that is missing or not a double sets its colour to 0. Values are taken over without
// the -100 to 100 limit.
void ColorBalanceModel::SetImageParameters(const ImageParameters& params) {
    const char* names[] = {"red", "green", "blue"};
    for (std::size_t i = 0; i < 3; ++i) {
        const ImageParameterValue v = params.get(names[i]);
        values_[i] = v.is_float64() ? v.get_float64() : 0.0;
    }
}

void ColorBalanceModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
                              int progress) const {
    lumivex::LentImage<CImgColorBalance> lent(target);
    lent->Do(values_[0], values_[1], values_[2], lent.Arg(source ? source : &target), context, progress);
}

int ColorBalanceHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int ColorBalanceHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Null makes Apply use the target as its own source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

void ColorBalanceHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorBalanceModel::ScriptToCmd(script);
}

int ColorBalanceHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
