/*
 * Holds the strength and two radii of a noise filter, plus a brightness level measured from the
 * image that serves as the filter's threshold. Typed values, spin steps and slider moves all end
 * in OnEdit, which applies the limits. Script and registry values are stored directly, and
 * SetScriptParam also measures the level. Apply passes everything to the filter inside a history
 * entry, with the host choosing the source image.
 */
#include "qord01/NoiseCutModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

NoiseCutCalls::~NoiseCutCalls() = default;

void NoiseCutCalls::NoiseCut(CZylImage& target, double threshold, double radius, double weight, int laplacianRadius,
                             CZylImage* source, ImageProcExecuteContext* context, int showProgress) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->NoiseCutWithBrightness(threshold, radius, weight, laplacianRadius, lent.Arg(source), context, showProgress);
}

double NoiseCutModel::Clamp(Field f, double v) {
    // Strength runs from 0 to 1 and both radii from 1 to 4. A NaN becomes the lower limit, since
    // std::clamp would return it unchanged.
    const double lo = f == Field::Strength ? 0.0 : 1.0, hi = f == Field::Strength ? 1.0 : 4.0;
    return std::isnan(v) ? lo : std::clamp(v, lo, hi);
}

double NoiseCutModel::Value(Field f) const {
    switch (f) {
        case Field::Strength: return strength;
        case Field::Blur: return blurRadius;
        case Field::Edge: return edgeRadius;
    }
    // Reached only by a Field value that is none of the three above.
    return 0.0;
}

int NoiseCutModel::SliderPos(Field f) const {
    // The strength slider counts in hundredths, so 0.75 sits at position 75. A radius of 2.6 sits
    // at 2.
    const double v = f == Field::Strength ? strength * 100.0 : Value(f);
    return static_cast<int>(std::trunc(v));
}

void NoiseCutModel::OnEdit(Field f, double v) {
    (f == Field::Strength ? strength : f == Field::Blur ? blurRadius : edgeRadius) = Clamp(f, v);
}

// The delta is subtracted and also scales the step: a strength of 0.5 becomes 0.51 with delta -1
// and 0.48 with delta 2. OnEdit then holds the result within the limits.
void NoiseCutModel::OnSpin(Field f, int delta) { OnEdit(f, Value(f) - delta * (f == Field::Strength ? 0.01 : 1.0)); }

void NoiseCutModel::OnSlider(Field f, int pos) { OnEdit(f, f == Field::Strength ? pos / 100.0 : double(pos)); }

void NoiseCutModel::UpdateRegistry(int save) {
    // The registry names differ from the script names: "R" is the script's Radius and "RW" its
    // EdgeRadius. Renaming either would lose the stored settings.
    CRegistry::UpdateReg(kSection, "Strength", 1.0, strength, save);
    CRegistry::UpdateReg(kSection, "R", 2.0, blurRadius, save);
    CRegistry::UpdateReg(kSection, "RW", 3.0, edgeRadius, save);
}

// Takes the most frequent level of the image and rescales it by the level range of plane 0 to a
// scale of 0 to 255. With a minimum of 100 and a range of 1000, a mode of 600 gives 127.5.
double NoiseCutModel::ModeLevel(CZylImage& image) {
    float mode = 0.0f;
    lumivex::LentImage<CImgAutoLevel>(image)->GetMode(mode, nullptr, nullptr, 0, 0, nullptr);
    return float((double(mode) - image.GetLevelMin(0)) / image.GetLevelRange(0) * 255.0);
}

std::string NoiseCutModel::ScriptLine() const {
    // The "%g" format drops trailing zeros, so the values 0.5, 2 and 3 are written as
    // "Strength=0.5 Radius=2 EdgeRadius=3", followed by a space.
    return std::string(kCommand) + " Strength=" + FormatReal("%g", strength) +
           " Radius=" + FormatReal("%g", blurRadius) + " EdgeRadius=" + FormatReal("%g", edgeRadius) + " ";
}

std::string NoiseCutModel::ScriptToCmd(const std::string& script) {
    // EdgeRadius stands before Radius because it contains that word; in the other order its second
    // half could be replaced first and the full name would no longer be found.
    return ReplaceInOrder(script, {{"ColorNoiseCut", "ノイズ低減"},
                                   {"Strength", "強さ"},
                                   {"EdgeRadius", "輪郭抽出半径"},
                                   {"Radius", "ぼかし半径"}});
}

void NoiseCutModel::SetScriptParam(const std::string& params, CZylImage* image) {
    // Stored settings are loaded first and become the defaults for keys the script leaves out.
    UpdateRegistry(0);
    strength = CScript::Read(params, "Strength", strength);
    blurRadius = CScript::Read(params, "Radius", blurRadius);
    edgeRadius = CScript::Read(params, "EdgeRadius", edgeRadius);
    // The level depends on the picture, so it is measured here and not read from the script.
    // Without a usable image the previous level stays.
    if (image && image->GetPlanes() > 0) modeLevel = ModeLevel(*image);
}

void NoiseCutModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue r = params.get("radius"), w = params.get("weight"), l = params.get("laplacian_radius");
    // The types are checked strictly: a value of another type gives 0.0 and does not keep the
    // previous setting, unlike a key left out of a script.
    blurRadius = r.is_float64() ? r.get_float64() : 0.0;
    strength = w.is_float64() ? w.get_float64() : 0.0;
    edgeRadius = l.is_int32() ? l.get_int32() : 0.0;
}

ImageParameters NoiseCutModel::HistoryParameters() const {
    ImageParameters p;
    p.set("radius", blurRadius);
    p.set("weight", strength);
    // Written as a 32-bit integer because SetImageParameters accepts only that type for this
    // entry. An edge radius of 3.7 is recorded as 3, which is also what Apply passes to the
    // filter.
    p.set("laplacian_radius", static_cast<std::int32_t>(std::trunc(edgeRadius)));
    return p;
}

int NoiseCutModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int showProgress,
                         NoiseCutCalls& calls) const {
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(), context);
    // The measured level goes in as the threshold, so it has to be set before Apply runs. The
    // whole context is passed, not just its rectangle.
    calls.NoiseCut(target, modeLevel, blurRadius, strength, static_cast<int>(std::trunc(edgeRadius)), source, context,
                   showProgress);
    committer.commit();
    return 1;
}

int NoiseCutHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int NoiseCutHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Without a filled undo image the picture is its own source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    NoiseCutCalls real;
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void NoiseCutHost::ScriptToCmd(std::string& script, std::string& display) {
    display = NoiseCutModel::ScriptToCmd(script);
}

int NoiseCutHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
