/*
 * Holds the threshold, brightness and auto level settings of the Hα correction and moves them
 * between controls, registry, script line and history parameters. Control edits pass through
 * OnEdit, and script and history values through the same Clamp. HAlphaHost runs the work in two
 * stages: PrepareLevels sets the target's display levels, then Apply corrects the image and
 * commits a history step. During a script replay ImageProc calls the first stage itself.
 */
#include "qord01/HAlphaModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

double Step(HAlphaModel::Field f) {
    switch (f) {
        case HAlphaModel::Field::Threshold: return 1.0;
        case HAlphaModel::Field::Brightness: return 0.01;
        case HAlphaModel::Field::LevelMag: return 0.05;
    }
    return 1.0;
}

// A parameter that is not a float64 reads as 0.0, not as the script fallbacks of 1 or 1.5.
double Float64(const ImageParameters& params, const char* name) {
    const ImageParameterValue v = params.get(name);
    return v.is_float64() ? v.get_float64() : 0.0;
}

}  // namespace

// Threshold runs to 100, brightness to 2 and the level multiplier to 3. NaN becomes 0 because
// std::clamp would pass it through.
double HAlphaModel::Clamp(Field f, double v) {
    const double hi = f == Field::Threshold ? 100.0 : f == Field::Brightness ? 2.0 : 3.0;
    return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, hi);
}

double HAlphaModel::Value(Field f) const {
    switch (f) {
        case Field::Threshold: return threshold;
        case Field::Brightness: return brightness;
        case Field::LevelMag: return levelMag;
    }
    return 0.0;
}

// Brightness has 100 slider steps per unit, so 1.25 gives 125; the other fields just lose their
// fraction.
int HAlphaModel::SliderPos(Field f) const {
    return static_cast<int>(std::trunc(f == Field::Brightness ? brightness * 100.0 : Value(f)));
}

void HAlphaModel::OnEdit(Field f, double v) {
    (f == Field::Threshold ? threshold : f == Field::Brightness ? brightness : levelMag) = Clamp(f, v);
}

// The step is subtracted, so a delta of -1 takes brightness from 1.0 to 1.01.
void HAlphaModel::OnSpin(Field f, int delta) { OnEdit(f, Value(f) - delta * Step(f)); }

// LevelMag matches neither test, so a slider position for it changes nothing.
void HAlphaModel::OnSlider(Field f, int pos) {
    if (f == Field::Threshold) OnEdit(f, pos);
    if (f == Field::Brightness) OnEdit(f, pos / 100.0);
}

void HAlphaModel::UpdateRegistry(int save) {
    // Keep the figures here equal to the fallbacks in SetScriptParam: 0, 1, on and 1.5.
    CRegistry::UpdateReg(kSection, "Threshold", 0.0, threshold, save);
    CRegistry::UpdateReg(kSection, "Brightness", 1.0, brightness, save);
    CRegistry::UpdateReg(kSection, "AutoLevel", 1, autoLevel, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "LevelMag", 1.5, levelMag, save);
}

std::string HAlphaModel::ScriptLine() const {
    return std::string(kCommand) + " Threshold=" + FormatReal("%g", threshold) +
           " Brightness=" + FormatReal("%g", brightness) + " AutoLevel=" + (autoLevel ? "True" : "False") +
           " LevelMag=" + FormatReal("%g", levelMag);
}

std::string HAlphaModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"HAlpha", "Hα画像補正"},
                                   {"Threshold", "しきい値"},
                                   {"Brightness", "明るさ"},
                                   {"AutoLevel", "自動レベル調整"},
                                   {"True", "オン"},
                                   {"False", "オフ"},
                                   {"LevelMag", "レベル最大値倍数"}});
}

void HAlphaModel::SetScriptParam(const std::string& params) {
    threshold = Clamp(Field::Threshold, CScript::Read(params, "Threshold", 0.0));
    brightness = Clamp(Field::Brightness, CScript::Read(params, "Brightness", 1.0));
    // Only the word False turns auto level off; other text leaves it on.
    autoLevel = CScript::Same(CScript::Read(params, "AutoLevel"), "False") ? 0 : 1;
    levelMag = Clamp(Field::LevelMag, CScript::Read(params, "LevelMag", 1.5));
}

void HAlphaModel::SetImageParameters(const ImageParameters& params) {
    threshold = Clamp(Field::Threshold, Float64(params, "threshold"));
    brightness = Clamp(Field::Brightness, Float64(params, "brightness"));
    // The presence of max_mag is itself the auto level flag, as HistoryParameters writes it only
    // then. Without it levelMag keeps its former value.
    autoLevel = params.contains("max_mag") ? 1 : 0;
    if (autoLevel) levelMag = Clamp(Field::LevelMag, Float64(params, "max_mag"));
}

ImageParameters HAlphaModel::HistoryParameters() const {
    ImageParameters p;
    p.set("threshold", threshold);
    p.set("brightness", brightness);
    if (autoLevel) p.set("max_mag", levelMag);
    return p;
}

void HAlphaModel::PrepareLevels(CZylImage& target, CZylImage& source) const {
    if (autoLevel) {
        {
            lumivex::LentImage<CImgToneCurve> lent(target);
            lent->DoHAlphaLevel(levelMag, lent.Arg(&source));
        }
        return;
    }
    // The smaller plane count bounds the copy, so neither image is asked for a plane it lacks.
    for (int p = 0; p < target.GetPlanes() && p < source.GetPlanes(); ++p)
        (void)target.SetLevel(p, source.GetLevelMin(p), source.GetLevelMax(p));
}

int HAlphaModel::Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const {
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, &source, HistoryParameters(), context);
    {
        lumivex::LentImage<CImgToneCurve> lent(target);
        // Threshold goes in as a fraction, 35 becoming 0.35. The lent object is destroyed before
        // commit runs.
        lent->DoHAlpha(threshold / 100.0, brightness, lent.Arg(&source), context, progress);
    }
    committer.commit();
    return 1;
}

// Callers must check GetImage first, because they dereference the result.
CZylImage* HAlphaHost::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

int HAlphaHost::PreImageProc(Context* /*context*/, int /*final*/) {
    if (!GetImage()) return 0;
    model_.PrepareLevels(*GetImage(), *Source());
    return 1;
}

int HAlphaHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // The levels are prepared after the line is read, just before the
    // correction, so a replay runs as OK does.
    replaying_ = true;
    // The flag is up only for this call, so ImageProc prepares the levels in a replay and skips
    // that step otherwise.
    const int ok = ReplayImageProc(param);
    replaying_ = false;
    return ok;
}

int HAlphaHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    if (replaying_ && !PreImageProc(context, final)) return 0;
    return model_.Apply(*GetImage(), *Source(), context, final);
}

void HAlphaHost::ScriptToCmd(std::string& script, std::string& display) { display = HAlphaModel::ScriptToCmd(script); }

int HAlphaHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
