/*
 * Keeps the settings of two filters, a rotational gradient and a rotational unsharp mask, which
 * share angle, strength, centre, radius and protection; kind chooses between them. The registry, a
 * script line, recorded parameters and the dialog's controls all write the same fields. OpenOn
 * belongs after a registry load, because it replaces the loaded centre and fills in a zero radius.
 * Apply sets the centre marks on the target, derives the filter's factor from the strength and
 * passes the run to a RotationalCalls object.
 */
#include "qord01/RotationalGradientModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgRotational.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// On false, out keeps its value, which is how SetImageParameters retains the present setting when
// a parameter is absent.
bool Real(const ImageParameters& params, const char* name, double& out) {
    if (!params.contains(name)) return false;
    const ImageParameterValue v = params.get(name);
    if (v.is_float64())
        out = v.get_float64();
    else if (v.is_float32())
        out = double(v.get_float32());
    else if (v.is_int32())
        out = double(v.get_int32());
    else
        return false;
    return true;
}

// The pad's directions.
enum : int { kDirUp = 0, kDirDown = 1, kDirRight = 2, kDirLeft = 3 };

// NaN would pass through std::clamp unchanged, so it is sent to the lower limit first.
double Held(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

RotationalCalls::~RotationalCalls() = default;

void RotationalCalls::Gradient(CZylImage& target, double angle, double k, double cx, double cy, double radius,
                               const ProtectionSet& p, CZylImage* source, ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgRttnGrdnt> lent(target);
    lent->Do(angle, k, cx, cy, radius, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
             p.brighter, 0, lent.Arg(source), context, run);
}

void RotationalCalls::UnsharpMask(CZylImage& target, double angle, double k, int steps, int lrgb, double cx, double cy,
                                  double radius, const ProtectionSet& p, int maskOnly, CZylImage* source,
                                  ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgRUsm> lent(target);
    lent->Do(angle, k, steps, lrgb, cx, cy, radius, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf,
             p.useBrighter, p.brighter, 0, maskOnly, lent.Arg(source), context, run);
}

// Some stored names differ from the script's: the angle is saved as "Scale" and the strength as
// "Mag". Renaming them would lose saved settings.
void RotationalGradientModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Scale", 0.0, angle, save);
    CRegistry::UpdateReg(kSection, "Mag", 2.0, strength, save);
    CRegistry::UpdateReg(kSection, "RStep", 1, steps, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "LRgb", 1, promMask, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "Cx", 0.0, cx, save);
    CRegistry::UpdateReg(kSection, "Cy", 0.0, cy, save);
    CRegistry::UpdateReg(kSection, "R", 0.0, radius, save);
    CRegistry::UpdateReg(kSection, "DisplayCenter", 0, centreLines, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "Method", 0, kind, CRegistry::TYPE_INT, save);
    // ScriptLine looks up kKindNames by this number and Apply runs a filter only for 0 and 1, so a
    // stray stored value is pulled into that range.
    if (!save) kind = std::clamp(kind, 0, 1);
    ProtectionSetModel::UpdateRegistry(kSection, "", protection, save, 0.0);
}

// The centre moves to the middle of the image each time, but a radius is set only if it is still
// 0: a width of 800 gives 100.
void RotationalGradientModel::OpenOn(int width, int height) {
    cx = width * 0.5;
    cy = height * 0.5;
    if (radius == 0.0) radius = width * 0.125;
    protection.dark = Held(protection.dark, 0.0, 255.0);
    protection.high = Held(protection.high, 0.0, 255.0);
    // Two thresholds at the same end leave no range between them, so they are opened to the full 0
    // to 255. The use flags stay as they are.
    if ((protection.dark == 0.0 && protection.high == 0.0) || (protection.dark == 255.0 && protection.high == 255.0)) {
        protection.dark = 0.0;
        protection.high = 255.0;
    }
}

// A delta below 1, including 0, raises the value; 1 or more lowers it. The other spin methods
// follow the same rule.
void RotationalGradientModel::SpinAngle(int delta) { angle = Held(delta < 1 ? angle + 0.05 : angle - 0.05, 0, 10); }

void RotationalGradientModel::SpinStrength(int delta) {
    strength = Held(delta < 1 ? strength + 0.1 : strength - 0.1, 0, 5);
}

void RotationalGradientModel::SpinSteps(int delta) { steps = std::clamp(delta < 1 ? steps + 1 : steps - 1, 1, 10); }

// The radius has a floor of 0 but no upper limit here.
void RotationalGradientModel::SpinRadius(int delta) { radius = std::max(0.0, delta < 1 ? radius + 1 : radius - 1); }

// A position is a tenth, twice the step of SpinAngle, so an angle of 0.25 shows at position 2. The
// range is checked on the double, before the cast to int.
int RotationalGradientModel::AnglePos(double a) {
    const double p = std::trunc(a / 0.1);
    return p > 100.0 ? 100 : p < 0.0 || std::isnan(p) ? 0 : int(p);
}

// The same scale as AnglePos with its end at 50, which matches the strength limit of 5: a strength
// of 2 shows at 20.
int RotationalGradientModel::StrengthPos(double s) {
    const double p = std::trunc(s / 0.1);
    return p > 50.0 ? 50 : p < 0.0 || std::isnan(p) ? 0 : int(p);
}

bool RotationalGradientModel::Pad(int direction, unsigned modifiers) {
    // Ctrl is tested first, so Ctrl and Shift together give the fine step of 0.1.
    const double step = (modifiers & ImageDialogCore::kModCtrl)    ? 0.1
                        : (modifiers & ImageDialogCore::kModShift) ? 10.0
                                                                   : 1.0;
    switch (direction) {
        // Up subtracts because y grows downwards in the image. The centre is not held to the
        // image's edges.
        case kDirUp: cy -= step; return true;
        case kDirDown: cy += step; return true;
        case kDirRight: cx += step; return true;
        case kDirLeft: cx -= step; return true;
        default: return false;
    }
}

bool RotationalGradientModel::Pick(int valid, int x, int y) {
    // The comparison uses whole pixels: with the centre at 400.5, 300.5, picking 400, 300 changes
    // nothing and the halves survive.
    if (!valid || (x == int(std::trunc(cx)) && y == int(std::trunc(cy)))) return false;
    cx = x;
    cy = y;
    return true;
}

std::string RotationalGradientModel::ScriptLine() const {
    // An unknown kind has no name to write; SetCmd takes the empty line as failure.
    if (kind < 0 || kind > 1) return {};
    // Center carries three numbers, x, y and the radius, in the order SetScriptParam takes them
    // apart.
    std::string line = std::string(kCommand) + " Method=" + kKindNames[kind] + " Angle=" + RealText(angle) +
                       " Weight=" + RealText(strength) + " Center=" + RealText(cx) + "," + RealText(cy) + "," +
                       RealText(radius) + " Step=" + std::to_string(steps) +
                       " PromMask=" + (promMask ? "True" : "False") + " ";
    line += ProtectionSetModel::SinglePieces(protection);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string RotationalGradientModel::ScriptToCmd(const std::string& script) {
    static const std::vector<std::pair<std::string, std::string>> pairs = {
        {"Corona", "コロナ処理"},
        {"Method", "種類"},
        {"RotGrad", "ローテーショナル・グラディエント"},
        {"RUsm", "回転アンシャープマスク"},
        {"Angle", "回転角"},
        {"Weight", "強度"},
        {"Center", "中心"},
        {"Step", "段階"},
        {"PromMask", "プロミネンス偽色マスク"},
        {"True", "する"},
        {"False", "しない"},
        {"ThresholdMin", "しきい値最小"},
        {"MarginMin", "緩衝幅最小"},
        {"ThresholdMax", "しきい値最大"},
        {"MarginMax", "緩衝幅最大"},
        {"AntiBlackRing", "黒縁抑制率"}};
    return ReplaceInOrder(script, pairs);
}

// Sets every value that ScriptLine writes, so the result does not depend on earlier settings. The
// display of the centre lines is not part of the script and stays as it was.
void RotationalGradientModel::SetScriptParam(const std::string& params) {
    // Any method other than the second name, including a missing one, selects kind 0.
    kind = CScript::Same(CScript::Read(params, "Method"), kKindNames[1]) ? 1 : 0;
    angle = Held(CScript::Read(params, "Angle", 0.0), 0, 10);
    strength = Held(CScript::Read(params, "Weight", 2.0), 0, 5);
    // The centre's commas separate x, y and the radius, not channels.
    const auto centre = ChannelList(params, "Center");
    cx = EntryNumber(centre[0]);
    cy = EntryNumber(centre[1]);
    radius = EntryNumber(centre[2]);
    steps = std::clamp(CScript::Read(params, "Step", 1, 0), 1, 10);
    // The mask is on unless the script says "False", so a line without PromMask also turns it on.
    promMask = CScript::Same(CScript::Read(params, "PromMask"), "False") ? 0 : 1;
    const std::string dark = CScript::Read(params, "ThresholdMin");
    // A key's presence is the switch for its protection. Without it the threshold goes to the end
    // of its range, 0 for dark and 255 for high, and the buffer to 0.
    protection.useDark = dark.empty() ? 0 : 1;
    protection.dark = dark.empty() ? 0.0 : EntryNumber(dark);
    protection.darkBuf = dark.empty() ? 0.0 : EntryNumber(CScript::Read(params, "MarginMin"));
    const std::string high = CScript::Read(params, "ThresholdMax");
    protection.useHigh = high.empty() ? 0 : 1;
    protection.high = high.empty() ? 255.0 : EntryNumber(high);
    protection.highBuf = high.empty() ? 0.0 : EntryNumber(CScript::Read(params, "MarginMax"));
    const std::string ring = CScript::Read(params, "AntiBlackRing");
    protection.useBrighter = ring.empty() ? 0 : 1;
    protection.brighter = ring.empty() ? 0.0 : Held(EntryNumber(ring), 0, 100);
}

void RotationalGradientModel::SetImageParameters(const char* operation, const ImageParameters& params) {
    if (!operation) return;
    historyLock = 1;
    int k = -1;
    // The position of the matching name becomes the kind; an unknown name leaves all filter
    // settings unchanged.
    for (int i = 0; i < 2; ++i)
        if (std::string(operation) == kOperations[i]) k = i;
    if (k < 0) return;
    kind = k;
    (void)Real(params, "angle", angle);
    (void)Real(params, "strength", strength);
    (void)Real(params, "center_x", cx);
    (void)Real(params, "center_y", cy);
    (void)Real(params, "radius", radius);
    // Only the unsharp mask takes steps and the mask flag, so a gradient record leaves both alone.
    if (k == 1) {
        const ImageParameterValue s = params.get("step");
        if (s.is_int32()) steps = s.get_int32();
        const ImageParameterValue l = params.get("lrgb");
        if (l.is_bool()) promMask = l.get_bool() ? 1 : 0;
    }
    double t = 0.0, b = 0.0;
    // Threshold and buffer must both be readable. If either is missing, the switch is cleared and
    // the stored numbers stay.
    if (Real(params, "dark_threshold", t) && Real(params, "dark_buffer", b)) {
        protection.useDark = 1;
        protection.dark = t;
        protection.darkBuf = b;
    } else {
        protection.useDark = 0;
    }
    if (Real(params, "highlight_threshold", t) && Real(params, "highlight_buffer", b)) {
        protection.useHigh = 1;
        protection.high = t;
        protection.highBuf = b;
    } else {
        protection.useHigh = 0;
    }
    if (Real(params, "brighter", t)) {
        protection.useBrighter = 1;
        protection.brighter = t;
    } else {
        protection.useBrighter = 0;
    }
}

int RotationalGradientModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                                   unsigned modifiers, RotationalCalls& calls) const {
    // The marks belong to previews, so a final run turns them off on the target even when
    // centreLines is set.
    const int marks = final == 0 && centreLines ? 1 : 0;
    target.ShowCrossGauge(marks);
    target.ShowCrossGaugeCircle(marks);
    target.SetCrossGaugePt(cx, cy);
    target.SetCrossGaugeCircleR(radius);
    // The factor falls as the strength rises: strength 2 gives 1.1, and the limits 0 and 5 give
    // 3.1 and -1.9.
    const double k = 3.1 - strength;
    // Preview bands never show the mask alone.
    const int maskOnly = final && (modifiers & ImageDialogCore::kModAlt) ? 1 : 0;
    switch (kind) {
        case 0: calls.Gradient(target, angle, k, cx, cy, radius, protection, source, context, final); return 1;
        case 1:
            calls.UnsharpMask(target, angle, k, steps, promMask, cx, cy, radius, protection, maskOnly, source, context,
                              final);
            return 1;
        default: return 0;
    }
}

// --- The window-less host ---

void RotationalGradientHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int RotationalGradientHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int RotationalGradientHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is preferred as the source because the filter writes into GetImage(); without
    // one the image serves as its own source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    RotationalCalls real;
    // The modifier keys are read at the time of the run, so Alt must be down when the final run
    // starts to get the mask alone.
    return model_.Apply(*GetImage(), source, context, final, KeyModifiers(), calls_ ? *calls_ : real);
}

void RotationalGradientHost::ScriptToCmd(std::string& script, std::string& display) {
    display = RotationalGradientModel::ScriptToCmd(script);
}

int RotationalGradientHost::SetCmd() {
    script_ = model_.ScriptLine();
    // Returning here leaves cmdText_ as it was, although script_ is already empty.
    if (script_.empty()) return 0;
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
