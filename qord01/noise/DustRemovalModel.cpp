/*
 * Holds the three dust removal settings and runs the repair with them. Edit, spin and slider input
 * is clamped on its way into the model, while the registry, a script or a history step sets the
 * members as they come. DustRemovalHost replays without a window: its ImageProc passes the model's
 * values through Apply to a DustRemovalCalls object, which a caller can substitute. DustTools
 * works apart from this, switching the view's selection tool in Open and putting the earlier one
 * back in Close.
 */
#include "qord01/DustRemovalModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgStarRemoval.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

DustSelection::~DustSelection() = default;
DustRemovalCalls::~DustRemovalCalls() = default;

void DustRemovalCalls::RemoveDusts(CZylImage& target, double radius, double blurRadius, double blurWeight, int repair,
                                   CZylImage* source, ImageProcExecuteContext* context, int showProgress) {
    lumivex::LentImage<CImgStarRemoval> lent(target);
    lent->RemoveDusts(radius, blurRadius, blurWeight, repair, lent.Arg(source), context, showProgress);
}

namespace {

struct Limits {
    double lo, hi, factor;
};

// factor is slider steps per unit, so the limits times factor must agree with SliderRange: Inpaint
// 1 to 20 at 20 gives 20 to 400, and Weight 0.1 to 5 at 5 gives 0.5, cut to 0, up to 25.
constexpr Limits LimitsOf(DustRemovalModel::Field f) {
    switch (f) {
        case DustRemovalModel::Field::Inpaint: return {1.0, 20.0, 20.0};
        case DustRemovalModel::Field::Blur: return {0.0, 10.0, 10.0};
        case DustRemovalModel::Field::Weight: return {0.1, 5.0, 5.0};
    }
    return {0.0, 0.0, 1.0};
}

}  // namespace

double DustRemovalModel::Clamp(Field f, double v) {
    const Limits l = LimitsOf(f);
    // NaN is caught first because it compares false with both limits, so std::clamp would hand it
    // back.
    return std::isnan(v) ? l.lo : std::clamp(v, l.lo, l.hi);
}

double DustRemovalModel::Value(Field f) const {
    switch (f) {
        case Field::Inpaint: return inpaintRadius;
        case Field::Blur: return blurRadius;
        case Field::Weight: return blurWeight;
    }
    return 0.0;
}

int DustRemovalModel::SliderPos(Field f) const {
    const double v = std::trunc(Value(f) * LimitsOf(f).factor);
    // Values from a script or a history step are not clamped; the slider is.
    int lo = 0, hi = 0;
    SliderRange(f, lo, hi);
    // Clamped while still a double, since converting NaN or a number outside int is undefined. A
    // weight of 0.5 gives 2.5, truncated to position 2.
    return std::isnan(v) ? lo : static_cast<int>(std::clamp(v, double(lo), double(hi)));
}

void DustRemovalModel::SliderRange(Field f, int& lo, int& hi) {
    switch (f) {
        case Field::Inpaint: lo = 20, hi = 400; return;
        case Field::Blur: lo = 0, hi = 100; return;
        case Field::Weight: lo = 0, hi = 25; return;
    }
}

void DustRemovalModel::OnEdit(Field f, double v) {
    (f == Field::Inpaint ? inpaintRadius : f == Field::Blur ? blurRadius : blurWeight) = Clamp(f, v);
}

// Zero and negative deltas raise the value, positive ones lower it. OnEdit clamps the result, so a
// step past a limit stays on the limit.
void DustRemovalModel::OnSpin(Field f, int delta) { OnEdit(f, Value(f) + (delta <= 0 ? 0.1 : -0.1)); }

// Weight position 0 gives 0.0, which OnEdit lifts to 0.1; SliderPos maps 0.1 back to 0, so the
// slider stays put.
void DustRemovalModel::OnSlider(Field f, int pos) { OnEdit(f, pos / LimitsOf(f).factor); }

// With save 0 the stored numbers replace the members without clamping. The defaults equal the
// lower limits.
void DustRemovalModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "InpaintRadius", 1.0, inpaintRadius, save);
    CRegistry::UpdateReg(kSection, "BlurRadius", 0.0, blurRadius, save);
    CRegistry::UpdateReg(kSection, "BlurWeight", 0.1, blurWeight, save);
}

int DustRemovalModel::StoredCursorMode() {
    int mode = 0;
    CRegistry::UpdateReg(kSection, "CursorMode", 0, mode, CRegistry::TYPE_INT, 0);
    return mode;
}

void DustRemovalModel::StoreCursorMode(int mode) {
    CRegistry::UpdateReg(kSection, "CursorMode", 0, mode, CRegistry::TYPE_INT, 1);
}

std::string DustRemovalModel::ScriptLine() const {
    return std::string(kCommand) + " InpaintRadius=" + FormatReal("%g", inpaintRadius) +
           " BlurRadius=" + FormatReal("%g", blurRadius) + " BlurWeight=" + FormatReal("%g", blurWeight);
}

std::string DustRemovalModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"DustRemoval", "スマート補修"},
                                   {"InpaintRadius", "サンプリング半径"},
                                   {"BlurRadius", "ぼかし半径"},
                                   {"BlurWeight", "ぼかし強度"}});
}

void DustRemovalModel::SetScriptParam(const std::string& params) {
    inpaintRadius = CScript::Read(params, "InpaintRadius", 1.0);
    blurRadius = CScript::Read(params, "BlurRadius", 0.0);
    blurWeight = CScript::Read(params, "BlurWeight", 0.1);
}

void DustRemovalModel::SetImageParameters(const ImageParameters& params) {
    const auto real = [&params](const char* name) {
        const ImageParameterValue v = params.get(name);
        // A value of another type, an integer included, reads as 0.0, which lies below the lower
        // limit of the radius and the weight.
        return v.is_float64() ? v.get_float64() : 0.0;
    };
    inpaintRadius = real("radius");
    blurRadius = real("blur_radius");
    blurWeight = real("blur_weight");
}

int DustRemovalModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int fill,
                            int showProgress, DustRemovalCalls& calls) const {
    // Without a context and its partial rectangle nothing runs, and 0 tells the caller so. A 1
    // means the call was made, not that pixels changed.
    if (!context || !context->partial_rect()) return 0;
    // The operation records "inpaint" itself, and only when it repairs.
    calls.RemoveDusts(target, inpaintRadius, blurRadius, blurWeight, fill, source, context, showProgress);
    return 1;
}

// --- Tools ---

void DustTools::Open(bool selected, int stored, const Send& send) {
    prevTool = send ? static_cast<int>(send(DustRemovalModel::kMsgGetTool)) : -1;
    if (!selected) {
        cursorMode = stored == 1 ? 1 : 0;
        if (send) (void)send(cursorMode == 1 ? DustRemovalModel::kMsgEllipseTool : DustRemovalModel::kMsgBoxTool);
    } else if (prevTool > 1) {
        // A prevTool above 1 implies a send, because without one it is -1, so this branch calls
        // send untested.
        cursorMode = 0;
        (void)send(DustRemovalModel::kMsgBoxTool);
    } else {
        // The view keeps its selection tool, which is the one to remember.
        cursorMode = prevTool == 0 || prevTool == 1 ? prevTool : (stored == 1 ? 1 : 0);
    }
}

void DustTools::Choose(int mode, const Send& send) {
    if (!send) return;
    (void)send(mode == 1 ? DustRemovalModel::kMsgEllipseTool : DustRemovalModel::kMsgBoxTool);
    cursorMode = mode == 1 ? 1 : 0;
}

std::uint32_t DustTools::RestoreMessage(int tool) {
    if (tool == 0) return DustRemovalModel::kMsgBoxTool;
    if (tool == 1) return DustRemovalModel::kMsgEllipseTool;
    // Tools 2 to 20 map to consecutive messages, 2 to 1221 and 20 to 1239. Other numbers, such as
    // the -1 that Open sets without a view, give 0, which Close takes as nothing to send.
    if (tool >= 2 && tool <= 20) return static_cast<std::uint32_t>(1219 + tool);
    return 0;
}

void DustTools::Close(const Send& send) const {
    DustRemovalModel::StoreCursorMode(cursorMode);
    const std::uint32_t m = RestoreMessage(prevTool);
    if (send && m) (void)send(m);
}

// --- Window-less replay ---

int DustRemovalHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int DustRemovalHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is the source when it has planes; otherwise the image is both source and
    // target. The pointer is borrowed.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    DustRemovalCalls real;
    return model_.Apply(*GetImage(), source, context, 1, final, calls_ ? *calls_ : real);
}

void DustRemovalHost::ScriptToCmd(std::string& script, std::string& display) {
    display = DustRemovalModel::ScriptToCmd(script);
}

int DustRemovalHost::SetCmd() {
    // script_ has to be built first, as the display text is translated from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
