/*
 * Holds the four settings of a guide-error correction (size, angle, strength and mul), moves them
 * between registry, sliders, script text and named parameters, and runs the filter with them. The
 * model keeps the numbers and does the conversions, while the host supplies the images and the
 * script entry points. ImageProc picks a source image and hands it to Apply, which reaches the
 * image filter through a GuideErrorCalls object. A caller can install its own such object in the
 * host; otherwise a local default one is used.
 */
#include "qord01/GuideErrorModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qordcm/Script.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

struct Range {
    double min, max, step;
};
// Rows are indexed by the same number that Ref takes, so the row order must follow the field
// indices. The last two rows are equal, which leaves angle as the only setting that can go
// negative.
constexpr Range kRanges[4] = {{0.0, 20.0, 0.1}, {-180.0, 180.0, 1.0}, {0.0, 2.0, 0.1}, {0.0, 2.0, 0.1}};

// NaN compares false against both bounds, so clamp alone would pass it through; it becomes the
// lower bound here instead.
double Held(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

GuideErrorCalls::~GuideErrorCalls() = default;

void GuideErrorCalls::GuideErrorCanceller(CZylImage& target, double size, double angle, double brighter,
                                          double strength, CZylImage* source, ImageProcExecuteContext* context,
                                          int progress) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->GuideErrorCanceller(size, angle, brighter, strength, lent.Arg(source), context, progress);
}

// An index without a case of its own falls through to size, so callers that also index kRanges
// must check the number first, as Spin does.
double& GuideErrorModel::Ref(int which) {
    switch (which) {
        case kAngle: return angle;
        case kStrength: return strength;
        case kMul: return mul;
        default: return size;
    }
}

// The cast only lets this reader share the switch in Ref; nothing is written through the
// reference.
double GuideErrorModel::Get(int which) const { return const_cast<GuideErrorModel*>(this)->Ref(which); }

void GuideErrorModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Size", 1.0, size, save);
    CRegistry::UpdateReg(kSection, "Angle", 0.0, angle, save);
    CRegistry::UpdateReg(kSection, "Mul", 1.0, mul, save);
    CRegistry::UpdateReg(kSection, "Strength", 1.0, strength, save);
}

void GuideErrorModel::Clamp() {
    for (int w = 0; w < 4; ++w) Ref(w) = Held(Ref(w), kRanges[w].min, kRanges[w].max);
}

void GuideErrorModel::Spin(int which, int delta) {
    // Ref would quietly pick size for a bad index, and kRanges would be read out of bounds.
    if (which < 0 || which > 3) return;
    // The delta's magnitude counts: a change of -2 raises by two steps.
    Ref(which) = SpinStep(SpinRule::kScaledByDelta, Ref(which), delta, kRanges[which].step);
    // This holds all four fields to their ranges, not just the one that moved.
    Clamp();
}

int GuideErrorModel::SliderPos(int which, double v) {
    switch (which) {
        // Adding 180 moves the angle to 0..360, as a slider position here starts at zero: -180
        // gives 0, 0 gives 180 and 90 gives 270. Slide subtracts the same 180, so the two must
        // change together.
        case kAngle: return static_cast<int>(std::trunc(v + 180.0));
        case kStrength:
        case kMul: return static_cast<int>(std::trunc(v * 100.0));
        default: return static_cast<int>(std::trunc(v));
    }
}

int GuideErrorModel::SliderMax(int which) {
    switch (which) {
        case kAngle: return 360;
        case kStrength:
        case kMul: return 100;
        default: return 10;
    }
}

void GuideErrorModel::Slide(int which, int pos) {
    switch (which) {
        case kSize: size = pos; break;
        case kAngle: angle = pos - 180.0; break;
        // The divisor is a double, so the fraction survives: position 45 gives 0.45. Integer
        // division would give 0 for every position below 100.
        case kStrength: strength = pos / 100.0; break;
        case kMul: mul = pos / 100.0; break;
        default: break;
    }
}

std::string GuideErrorModel::ScriptLine() const {
    // These keys are the ones SetScriptParam reads and ScriptToCmd translates, so a renamed key
    // has to change in all three.
    return ScriptLineBuilder(kCommand)
        .Real("Size", size)
        .Real("Angle", angle)
        .Real("Mul", mul)
        .Real("Strength", strength)
        .Line(false);
}

std::string GuideErrorModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"GuideErrorCanceller", "ガイドエラー補正"},
                                   {"Size", "大きさ"},
                                   {"Angle", "向き"},
                                   {"Mul", "黒縁抑制"},
                                   {"Strength", "強さ"}});
}

void GuideErrorModel::SetScriptParam(const std::string& params) {
    size = Held(CScript::Read(params, "Size", 0.0), 0.0, 20.0);
    angle = Held(CScript::Read(params, "Angle", 0.0), -180.0, 180.0);
    mul = Held(CScript::Read(params, "Mul", 0.0), 0.0, 20.0);
    strength = Held(CScript::Read(params, "Strength", 100.0), 0.0, 2.0);
}

void GuideErrorModel::SetImageParameters(const ImageParameters& params) {
    auto real = [&](const char* name, double& out) {
        // A missing or non-numeric entry leaves the field at its current value, so a partial
        // parameter set changes only what it names.
        if (!params.contains(name)) return;
        const ImageParameterValue v = params.get(name);
        if (v.is_numeric()) out = v.as_float64();
    };
    real("radius", size);
    real("angle", angle);
    real("strength", strength);
    real("brighter", mul);
}

int GuideErrorModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                           GuideErrorCalls& calls) const {
    // The filter takes mul shifted up by one: a stored 0.0 is passed as 1.0 and a stored 0.5 as
    // 1.5.
    calls.GuideErrorCanceller(target, size, angle, mul + 1.0, strength, source, context, final);
    return 1;
}

// --- The window-less host ---

CZylImage* GuideErrorHost::Source() const {
    // An undo image counts only when it has at least one plane. Otherwise the current image serves
    // as both source and target. The pointer is borrowed, and the host's image holder keeps
    // ownership.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void GuideErrorHost::SetScriptParam(std::string& param) {
    SetDispChannelPalette(param.find(',') != std::string::npos ? 1 : 0, 1);
    model_.SetScriptParam(param);
}

int GuideErrorHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int GuideErrorHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    GuideErrorCalls real;
    // The local object lives until Apply returns, which is as long as the reference to it is
    // needed.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void GuideErrorHost::ScriptToCmd(std::string& script, std::string& display) {
    display = GuideErrorModel::ScriptToCmd(script);
}

int GuideErrorHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
