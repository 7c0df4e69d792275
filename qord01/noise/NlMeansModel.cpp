/*
 * Holds three numbers, strength, threshold and radius, for a denoising filter and carries them
 * between registry, controls, script, history and the filter call. Ref maps a control number to
 * its field, and Clamp, Spin and Slide all write through it. Apply wraps the filter call in a
 * history entry, and the host chooses the source image and starts Apply. Nothing here works on
 * pixels itself.
 */
#include "qord01/NlMeansModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

struct Range {
    double min, max;
};
// Indexed by the same number as Ref, so the rows must stay in the order of its cases, with
// strength first.
constexpr Range kRanges[3] = {{0.1, 50.0}, {0.0, 100.0}, {0.0, 50.0}};

// A NaN would pass through std::clamp unchanged, so it is turned into the lower limit first.
double Held(double v, const Range& r) { return std::isnan(v) ? r.min : std::clamp(v, r.min, r.max); }

}  // namespace

NlMeansCalls::~NlMeansCalls() = default;

void NlMeansCalls::NlMeansDenoise(CZylImage& target, double strength, double threshold, double radius, int showMask,
                                  int overlay, CZylImage* source, const CRect* rect, int progress) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    // The filter takes a non-const rectangle pointer, hence the cast; the pointer may be null when
    // there is no context.
    lent->NlMeansDenoise(strength, threshold, radius, showMask, overlay, lent.Arg(source), const_cast<CRect*>(rect),
                         progress);
}

// Returns a reference so that callers can change the field in place. An unknown number falls to
// strength, which is why Spin and Slide check the range themselves.
double& NlMeansModel::Ref(int which) {
    switch (which) {
        case kThreshold: return threshold;
        case kRadius: return radius;
        default: return strength;
    }
}

void NlMeansModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "H", 0.1, strength, save);
    CRegistry::UpdateReg(kSection, "BrightnessThreshold", 100.0, threshold, save);
    CRegistry::UpdateReg(kSection, "BrightnessBlurRadius", 0.0, radius, save);
}

void NlMeansModel::Clamp() {
    for (int w = 0; w < 3; ++w) Ref(w) = Held(Ref(w), kRanges[w]);
}

void NlMeansModel::Spin(int which, int delta) {
    // Besides the fallback in Ref, a number outside 0 to 2 would read past the end of kRanges.
    if (which < 0 || which > 2) return;
    double& v = Ref(which);
    // A delta below 1 steps up by 0.1 and a larger one steps down. A strength of 0.1 with delta 1
    // stays at 0.1, its lower limit.
    v = Held(delta < 1 ? v + 0.1 : v - 0.1, kRanges[which]);
}

// Drops the fraction toward zero, so 12.9 is shown at position 12 while the field keeps 12.9.
int NlMeansModel::SliderPos(double v) { return static_cast<int>(std::trunc(v)); }

void NlMeansModel::Slide(int which, int pos) {
    if (which < 0 || which > 2) return;
    // Strength may not reach zero, so position 0 gives 0.1; for the other two, 0 is a valid value.
    Ref(which) = which == kStrength ? std::max(0.1, double(pos)) : double(pos);
}

std::string NlMeansModel::ScriptLine() const {
    return ScriptLineBuilder(kCommand)
        .Real("H", strength)
        .Real("BrightnessThreshold", threshold)
        .Real("BrightnessBlurRadius", radius)
        .Line(true);
}

std::string NlMeansModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"NlMeansDenoise", "ノンローカル平均ノイズ低減"},
                                   {"H", "強さ"},
                                   {"BrightnessThreshold", "明るさのしきい値"},
                                   {"BrightnessBlurRadius", "しきい値のぼかし半径"}});
}

void NlMeansModel::SetScriptParam(const std::string& params) {
    // Loads the stored settings first and then offers them as defaults, so a key left out of the
    // script takes its stored value and not the one last edited.
    UpdateRegistry(0);
    strength = CScript::Read(params, "H", strength);
    threshold = CScript::Read(params, "BrightnessThreshold", threshold);
    radius = CScript::Read(params, "BrightnessBlurRadius", radius);
}

void NlMeansModel::SetImageParameters(const ImageParameters& params) {
    auto real = [&](const char* name, double& out) {
        // A missing or non-numeric entry leaves its field alone, so a partial set of parameters
        // changes only what it names.
        if (!params.contains(name)) return;
        const ImageParameterValue v = params.get(name);
        if (v.is_numeric()) out = v.as_float64();
    };
    real("strength", strength);
    real("threshold", threshold);
    real("radius", radius);
}

ImageParameters NlMeansModel::HistoryParameters() const {
    ImageParameters p;
    p.set("strength", strength);
    p.set("threshold", threshold);
    p.set("radius", radius);
    return p;
}

int NlMeansModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                        NlMeansCalls& calls) const {
    // The history entry is prepared before the target changes and committed only once the filter
    // has returned.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(), context);
    // Mask display is limited to previews, while overlay is passed on in final runs too.
    const int mask = final == 0 && showMask ? 1 : 0;
    calls.NlMeansDenoise(target, strength, threshold, radius, mask, overlay, source,
                         context ? context->partial_rect() : nullptr, final);
    committer.commit();
    return 1;
}

// --- The window-less host ---

CZylImage* NlMeansHost::Source() const {
    // Falls back to the image itself when the undo image is absent or has no planes, so the filter
    // then reads and writes the same picture.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void NlMeansHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int NlMeansHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int NlMeansHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    NlMeansCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void NlMeansHost::ScriptToCmd(std::string& script, std::string& display) {
    display = NlMeansModel::ScriptToCmd(script);
}

int NlMeansHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
