/*
 * Removes a chosen colour from an image, with a tolerance and a strength, through a replaceable
 * operation. The model collects the colour from edit fields, spin buttons, a picked pixel, a
 * script or image parameters, and Apply converts the settings to the units the operation takes.
 * The host feeds script text into the model, chooses the source image and writes the settings back
 * as script and display text. Range is kept in percent from 0 to 200 on the dialog and script
 * paths, strength as a factor from 0 to 2.
 */
#include "qord01/FalseColorCutModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumivex::dlg {

namespace {

// NaN is caught first because std::clamp would hand it back unchanged; it becomes 0.
double Clamp(double v, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, hi); }

// Drops the fraction toward zero, so 12.9 gives 12 and -3.7 gives -3. Converting a double that
// does not fit an int is undefined, so values beyond two billion either way give 0, as does NaN,
// which fails both comparisons.
int Cut(double v) {
    const double t = std::trunc(v);
    return t > -2e9 && t < 2e9 ? static_cast<int>(t) : 0;
}

}  // namespace

int FalseColorCutModel::RangeSliderPos(double range) { return Cut(range); }

// The slider counts hundredths: a strength of 1.5 sits at 150.
int FalseColorCutModel::StrengthSliderPos(double strength) { return Cut(strength * 100.0); }

void FalseColorCutModel::OnEdit(Field f, double value) {
    switch (f) {
        case kR:
        case kG:
        // The enumerator doubles as the index into colour, so kR, kG and kB must keep matching the
        // order of its three entries.
        case kB: colour[static_cast<std::size_t>(f)] = Cut(value); break;
        case kRange: range = Clamp(value, 200.0); break;
        case kStrength: strength = Clamp(value, 2.0); break;
    }
}

// Delta is subtracted, so a negative one raises the value. Strength moves in hundredths: delta -1
// takes 0.5 to 0.51.
void FalseColorCutModel::OnSpin(Field f, int delta) {
    switch (f) {
        case kR:
        case kG:
        case kB: colour[static_cast<std::size_t>(f)] -= delta; break;
        case kRange: range = Clamp(range - delta, 200.0); break;
        case kStrength: strength = Clamp(strength - delta * 0.01, 2.0); break;
    }
}

// Returns true only when a new point was read into colour, so a caller can tell whether anything
// needs refreshing. The same point twice in a row is ignored, which keeps later manual edits of
// the colour from being overwritten.
bool FalseColorCutModel::Pick(const CZylImage& image) {
    if (!image.IsValidPickupPt() || image.GetPlanes() < 3) return false;
    const CPoint p = image.GetPickupPt();
    if (p.x == lastPickupX && p.y == lastPickupY) return false;
    if (p.x >= image.GetWidth() || p.y >= image.GetHeight()) return false;
    // Remembered only after the bounds test, so a rejected point does not count as the last one.
    lastPickupX = p.x, lastPickupY = p.y;
    for (int i = 0; i < 3; ++i) {
        // The colour is stored relative to the channel's level minimum: a raw 1200.6 with a
        // minimum of 200 becomes 1000.
        const float v = image.GetPixelGrayRaw(p.x, p.y, i) - static_cast<float>(image.GetLevelMin(i));
        colour[static_cast<std::size_t>(i)] = Cut(v);
    }
    return true;
}

std::string FalseColorCutModel::ScriptLine() const {
    return std::string(kCommand) + " Color=" + std::to_string(colour[0]) + "," + std::to_string(colour[1]) + "," +
           std::to_string(colour[2]) + " Range=" + FormatReal("%g", range) + " Strength=" + FormatReal("%g", strength);
}

std::string FalseColorCutModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script,
                          {{kCommand, kTitle}, {"Color", "除去色"}, {"Range", "許容範囲"}, {"Strength", "強さ"}});
}

// Without a colour target the model stays untouched. Otherwise everything is replaced: entries
// missing from Color become 0, so a list of 12 and 40 gives 12, 40, 0, and text that is no number
// also reads as 0.
void FalseColorCutModel::SetScriptParam(const std::string& params, bool colourTarget) {
    if (!colourTarget) return;
    std::vector<std::string> items;
    colour = {0, 0, 0};
    if (CScript::Read(params, "Color", items))
        for (std::size_t i = 0; i < 3 && i < items.size(); ++i) colour[i] = std::atoi(items[i].c_str());
    range = Clamp(CScript::Read(params, "Range", 0.0), 200.0);
    strength = Clamp(CScript::Read(params, "Strength", 0.0), 2.0);
}

void FalseColorCutModel::SetImageParameters(const ImageParameters& params) {
    const char* names[] = {"r", "g", "b"};
    for (std::size_t i = 0; i < 3; ++i) {
        const ImageParameterValue v = params.get(names[i]);
        if (v.is_int32()) colour[i] = v.get_int32();
    }
    if (const ImageParameterValue v = params.get("threshold"); v.is_float64()) range = v.get_float64();
    if (const ImageParameterValue v = params.get("weight"); v.is_float64()) strength = v.get_float64();
}

FalseColorCutModel::Operation FalseColorCutModel::Standard() {
    return [](CZylImage& target, int r, int g, int b, double threshold, double weight, CZylImage* source,
              ImageProcExecuteContext* context, int progress) {
        lumivex::LentImage<CImgFilterMisc> lent(target);
        lent->FalseColorCut(r, g, b, threshold, weight, lent.Arg(source), context, progress);
    };
}

// Range leaves as a fraction, 50 becoming 0.5, while strength passes unchanged. With a null source
// the target serves as its own source.
void FalseColorCutModel::Apply(const Operation& op, CZylImage& target, CZylImage* source,
                               ImageProcExecuteContext* context, int progress) const {
    op(target, colour[0], colour[1], colour[2], range / 100.0, strength, source ? source : &target, context, progress);
}

void FalseColorCutHost::SetScriptParam(std::string& param) {
    // No image counts as no colour target, so the parameters are then ignored.
    model_.SetScriptParam(param, GetImage() && GetImage()->GetDimension() > 2);
}

int FalseColorCutHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int FalseColorCutHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is preferred once it has planes, so a repeated run does not start from pixels
    // already processed.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    model_.Apply(op_, *GetImage(), source, context, final);
    return 1;
}

void FalseColorCutHost::ScriptToCmd(std::string& script, std::string& display) {
    display = FalseColorCutModel::ScriptToCmd(script);
}

int FalseColorCutHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
