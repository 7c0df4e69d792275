/*
 * Reduces luminance and colour noise using a Lab version of the source image and its trimmed
 * lightness range. Prepare must run before Apply, because it builds that Lab image and measures
 * the range that Apply hands to the filter and records in the history. The host's ScriptProc keeps
 * this order: it loads the registry values once, prepares, then replays the processing. Both steps
 * take their input from the same Source method.
 */
#include "qord01/LabDenoiseModel.h"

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

LabDenoiseCalls::~LabDenoiseCalls() = default;

void LabDenoiseCalls::LabDenoise(CZylImage& target, double lBlur, double abBlur, double lMin, double lMax,
                                 CZylImage* source, CZylImage* lab, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->LabDenoise(lBlur, abBlur, lMin, lMax, lent.Arg(source), lent.Arg(lab), context, progress);
}

void LabDenoiseModel::UpdateRegistry(int save, bool colour) {
    CRegistry::UpdateReg(kSection, "LBlurR", 0.0, lBlur, save);
    // A grey image keeps the colour strength stored for colour images.
    if (colour) CRegistry::UpdateReg(kSection, "AbBlurR", 0.0, abBlur, save);
}

double LabDenoiseModel::Clamp(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 100.0); }

// Each call moves by 0.1 whatever the size of delta, and zero counts as up. At 0.0 a delta of 1
// gives -0.1, which Clamp returns to 0.0.
double LabDenoiseModel::Spin(double held, int delta) { return Clamp(delta < 1 ? held + 0.1 : held - 0.1); }

std::string LabDenoiseModel::ScriptLine() const {
    return ScriptLineBuilder(kCommand).Real("LBlurR", lBlur).Real("AbBlurR", abBlur).Line(false);
}

std::string LabDenoiseModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(
        script,
        {{"LabDenoise", "輝度/カラーノイズ低減"}, {"LBlurR", "輝度ノイズ低減"}, {"AbBlurR", "カラーノイズ低減"}});
}

void LabDenoiseModel::SetScriptParam(const std::string& params) {
    lBlur = CScript::Read(params, "LBlurR", 0.0);
    abBlur = CScript::Read(params, "AbBlurR", 0.0);
}

void LabDenoiseModel::SetImageParameters(const ImageParameters& params) {
    auto real = [&](const char* name, double& out) {
        const ImageParameterValue v = params.get(name);
        // Absent or non-numeric entries leave the current strength in place.
        if (params.contains(name) && v.is_numeric()) out = v.as_float64();
    };
    real("l_blur_radius", lBlur);
    real("ab_blur_radius", abBlur);
}

void LabDenoiseModel::Prepare(CZylImage& source) {
    // The Lab image is built once and then kept, so later calls return here and lMin and lMax
    // still describe the first source that succeeded. Code that needs them for another source must
    // clear lab first.
    if (lab) return;
    std::unique_ptr<CZylImage> made = source.MakeLabPlane2();
    // A failed conversion leaves lab empty and the range unchanged, so the next call tries again.
    if (!made) return;
    // Ownership moves from the unique pointer to a shared one; Apply only borrows the raw pointer.
    lab = std::shared_ptr<CZylImage>(std::move(made));
    (void)lab->CalcMinMaxTrimmed(lMin, lMax, 0.0, 0);
}

ImageParameters LabDenoiseModel::HistoryParameters() const {
    ImageParameters p;
    p.set("l_blur_radius", lBlur);
    p.set("ab_blur_radius", abBlur);
    // The measured range is stored beside the two settings, so the record holds all four numbers
    // the filter was given.
    p.set("l_min_trimmed", lMin);
    p.set("l_max_trimmed", lMax);
    return p;
}

int LabDenoiseModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                           LabDenoiseCalls& calls) {
    // The committer is set up before the filter touches target and committed only after it
    // returns. An exception from the filter would skip the commit.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(), context);
    calls.LabDenoise(target, lBlur, abBlur, lMin, lMax, source, lab.get(), context, final);
    committer.commit();
    return 1;
}

// --- The window-less host ---

CZylImage* LabDenoiseHost::Source() const {
    // An undo image without planes is passed over in favour of the current image, which is then
    // source and target at once.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void LabDenoiseHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int LabDenoiseHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // The load waits for the first run that has an image, because IsColor decides whether the
    // colour strength is read. The flag keeps later runs from overwriting the model with registry
    // values.
    if (!read_) {
        model_.UpdateRegistry(0, GetImage()->IsColor());
        read_ = true;
    }
    (void)PreImageProc(nullptr, 1);
    return ReplayImageProc(param);
}

int LabDenoiseHost::PreImageProc(Context*, int) {
    // With neither an undo nor a current image, Source gives null and preparation is skipped, yet
    // the step still reports 1.
    if (CZylImage* source = Source()) model_.Prepare(*source);
    return 1;
}

int LabDenoiseHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    LabDenoiseCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void LabDenoiseHost::ScriptToCmd(std::string& script, std::string& display) {
    display = LabDenoiseModel::ScriptToCmd(script);
}

int LabDenoiseHost::SetCmd() {
    // The line is stored first because the readable text is derived from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
