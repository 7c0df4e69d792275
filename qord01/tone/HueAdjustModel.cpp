/*
 * Keeps hue, range and adjust in degrees for the hue adjustment and turns them into slider
 * positions, a script line or arguments for CImgHueAdjust. Control input is clamped by OnEdit,
 * while script and history values are stored as read, so the slider conversion has to cope with
 * large numbers. HueAdjustHost replays scripts and picks the image that the operation reads from.
 */
#include "qord01/HueAdjustModel.h"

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

double Clamp(HueAdjustModel::Field f, double v) {
    // std::clamp would let NaN through, so it is caught first.
    if (std::isnan(v)) return 0.0;
    switch (f) {
        case HueAdjustModel::kHue: return std::clamp(v, -180.0, 180.0);
        case HueAdjustModel::kAdjust: return std::clamp(v, -90.0, 90.0);
        case HueAdjustModel::kRange: return std::clamp(v, 0.0, 180.0);
    }
    return v;
}

int Cut(double v) {
    // Values read back unclamped may lie far outside the slider.
    if (!(v > -1e9 && v < 1e9)) return 0;
    // Truncation is toward zero: -12.7 gives -12.
    return static_cast<int>(std::trunc(v));
}

}  // namespace

double& HueAdjustModel::Ref(Field f) { return f == kHue ? hue : f == kAdjust ? adjust : range; }

double HueAdjustModel::Get(Field f) const { return f == kHue ? hue : f == kAdjust ? adjust : range; }

// The offset is added after the cut, so hue -12.7 sits at 168, and OnSlider turns 168 back into
// -12.
int HueAdjustModel::SliderPos(Field f, double value) { return Cut(value) + (f == kHue ? 180 : f == kAdjust ? 90 : 0); }

void HueAdjustModel::OnEdit(Field f, double value) { Ref(f) = Clamp(f, value); }

void HueAdjustModel::OnSpin(Field f, int delta) { OnEdit(f, SpinStep(SpinRule::kUpAtOrBelowZero, Get(f), delta, 1.0)); }

void HueAdjustModel::OnSlider(Field f, int pos) {
    OnEdit(f, static_cast<double>(pos) - (f == kHue ? 180.0 : f == kAdjust ? 90.0 : 0.0));
}

// Hues above 180 wrap to the negative side, then are floored to tenths: 350.27 becomes -9.73 and
// then -9.8.
double HueAdjustModel::PickedHue(double h) {
    if (h > 180.0) h -= 360.0;
    return std::floor(h * 10.0) / 10.0;
}

std::string HueAdjustModel::ScriptLine() const {
    return std::string(kCommand) + " Hue=" + FormatReal("%g", hue) + " Range=" + FormatReal("%g", range) +
           " Adjust=" + FormatReal("%g", adjust);
}

std::string HueAdjustModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{kCommand, kTitle}, {"Hue", "色相"}, {"Range", "範囲"}, {"Adjust", "調整"}});
}

void HueAdjustModel::SetScriptParam(const std::string& params) {
    hue = CScript::Read(params, "Hue", 0.0);
    // The range falls back to 90 here but to 0 in SetImageParameters.
    range = CScript::Read(params, "Range", 90.0);
    adjust = CScript::Read(params, "Adjust", 0.0);
}

void HueAdjustModel::SetImageParameters(const ImageParameters& params) {
    const auto read = [&params](const char* name) {
        const ImageParameterValue v = params.get(name);
        return v.is_float64() ? v.get_float64() : 0.0;
    };
    hue = read("hue");
    range = read("range");
    adjust = read("adjust");
}

void HueAdjustModel::Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const {
    lumivex::LentImage<CImgHueAdjust> lent(target);
    lent->Do(hue, range, adjust, lent.Arg(&source), context, progress);
}

int HueAdjustHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int HueAdjustHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Reading from the undo copy when it has planes lets a repeated run start from it rather than
    // from the last result.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    model_.Apply(*GetImage(), *source, context, final);
    return 1;
}

void HueAdjustHost::ScriptToCmd(std::string& script, std::string& display) {
    display = HueAdjustModel::ScriptToCmd(script);
}

int HueAdjustHost::SetCmd() {
    // script_ must be set first, as the display text is made from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
