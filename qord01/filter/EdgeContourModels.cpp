/*
 * Runs an edge filter or a contour filter over a document image and records the settings as a
 * script line that can be replayed. A model holds the settings, filled from the registry, a script
 * or image parameters, and its Apply hands them to an EdgeContourCalls object, which does the
 * filtering. The hosts tie a model to the dialog core: script text goes into the model, ImageProc
 * passes the current images to Apply, and SetCmd turns the settings back into script and display
 * text. The settings must be in the model before ImageProc runs.
 */
#include "qord01/EdgeContourModels.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilter.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>

namespace lumivex::dlg {

namespace {

// Picks the pixels to read: the undo image once it has planes, otherwise the image itself. Results
// go into the image, so reading from the undo copy keeps a repeated run from filtering its own
// earlier output. The pointer is borrowed, not owned.
CZylImage* SourceOf(const ImageDialogCore& d) {
    if (d.GetUndoImage() && d.GetUndoImage()->GetPlanes() > 0) return d.GetUndoImage().get();
    return d.GetImage().get();
}

}  // namespace

EdgeContourCalls::~EdgeContourCalls() = default;

void EdgeContourCalls::Laplacian(CZylImage& target, int pattern, CZylImage* source, ImageProcExecuteContext* context,
                                 int run) {
    lumivex::LentImage<CImgFilter> lent(target);
    lent->LaplacianFilter(static_cast<EdgeFilterType>(pattern), lent.Arg(source), context, run);
}

void EdgeContourCalls::Contour(CZylImage& target, int step, int outOfLevel, CZylImage* source,
                               ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->ContourFilter(step, outOfLevel, lent.Arg(source), context, run);
}

// --- Edge detection ---

void LaplacianModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Pattern", 0, pattern, CRegistry::TYPE_INT, save);
    // Only a loaded value is forced into range, so a stored 7 becomes 2; saving leaves the field
    // as it is.
    if (!save) pattern = std::clamp(pattern, 0, 2);
}

// Scripts count patterns from 1 while the field counts from 0: pattern 2 is written as Pattern=3,
// and SetScriptParam takes the 1 off again.
std::string LaplacianModel::ScriptLine() const {
    return std::string(kCommand) + " Pattern=" + std::to_string(pattern + 1);
}

std::string LaplacianModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"Edge", "輪郭検出"}, {"Pattern", "パターン"}});
}

// The fallback of 1 becomes pattern 0 after the subtraction, and the clamp turns Pattern=9 into 2.
void LaplacianModel::SetScriptParam(const std::string& params) {
    pattern = std::clamp(CScript::Read(params, "Pattern", 1, 0) - 1, 0, 2);
}

// A missing type, or one that does not convert to the enum, keeps the current pattern. The number
// is stored unbounded here; Apply turns away what lies outside 0 to 2.
void LaplacianModel::SetImageParameters(const ImageParameters& params) {
    if (!params.contains("type")) return;
    if (const auto t = params.get("type").get_enum<EdgeFilterType>()) pattern = static_cast<int>(*t);
}

// Returns 0 without touching the target when the pattern is out of range, and 1 once the filter
// has been called.
int LaplacianModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                          EdgeContourCalls& calls) const {
    if (pattern < 0 || pattern > 2) return 0;
    calls.Laplacian(target, pattern, source, context, final);
    return 1;
}

// --- Isophotes ---

void ContourModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Step", 10, step, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "DrawOutOfLevel", 0, outOfLevel, CRegistry::TYPE_BOOL, save);
}

std::string ContourModel::ScriptLine() const {
    return std::string(kCommand) + " Step=" + std::to_string(step) +
           " DrawOutOfLevel=" + (outOfLevel ? "True" : "False");
}

std::string ContourModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"Isophote", "等光度曲線"},
                                   {"Step", "段階"},
                                   {"DrawOutOfLevel", "レベル範囲外"},
                                   {"True", "描画する"},
                                   {"False", "描画しない"}});
}

// Step is held to 1 through 256, with 10 as the fallback. Any DrawOutOfLevel text that does not
// match True switches the option off.
void ContourModel::SetScriptParam(const std::string& params) {
    step = std::clamp(CScript::Read(params, "Step", 10, 0), 1, 256);
    outOfLevel = CScript::Same(CScript::Read(params, "DrawOutOfLevel"), "True") ? 1 : 0;
}

// The two settings are taken independently: a missing key or a value of another type leaves that
// field alone.
void ContourModel::SetImageParameters(const ImageParameters& params) {
    if (params.contains("step")) {
        const ImageParameterValue v = params.get("step");
        if (v.is_int32()) step = v.get_int32();
    }
    if (params.contains("proc_outside_of_level")) {
        const ImageParameterValue v = params.get("proc_outside_of_level");
        if (v.is_bool()) outOfLevel = v.get_bool() ? 1 : 0;
    }
}

// The direction is inverted: a delta of 0 or less raises the step, a positive one lowers it. The
// size of delta is ignored, so each call moves by one and stops at 1 or 256.
void ContourModel::SpinStep(int delta) { step = std::clamp(delta < 1 ? step + 1 : step - 1, 1, 256); }

int ContourModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                        EdgeContourCalls& calls) const {
    calls.Contour(target, step, outOfLevel, source, context, final);
    return 1;
}

// --- The window-less hosts ---

void LaplacianHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// The base handles the parameter first and its result is dropped; what counts is whether an image
// is present to replay on.
int LaplacianHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int LaplacianHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Stands in when no calls_ object was set; with one set, the filter request goes there
    // instead. It needs to live just for the Apply call.
    EdgeContourCalls real;
    return model_.Apply(*GetImage(), SourceOf(*this), context, final, calls_ ? *calls_ : real);
}

void LaplacianHost::ScriptToCmd(std::string& script, std::string& display) {
    display = LaplacianModel::ScriptToCmd(script);
}

int LaplacianHost::SetCmd() {
    // script_ has to be built first, because the display text is derived from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

void ContourHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int ContourHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

// Returns 0 without an image; otherwise the image is the target and SourceOf chooses what is read.
int ContourHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    EdgeContourCalls real;
    return model_.Apply(*GetImage(), SourceOf(*this), context, final, calls_ ? *calls_ : real);
}

void ContourHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ContourModel::ScriptToCmd(script);
}

int ContourHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
