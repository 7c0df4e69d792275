/*
 * Rotates an image by a signed angle, keeping or enlarging its size, and stores the setting as a
 * script line, display text, history parameters or registry values. The model splits the angle
 * into a magnitude and a direction when it loads script or history, and joins them again through
 * SignedAngle for writing and running. The host loads the model from the script, asks before the
 * replay and sends ImageProc to Run.
 */
#include "qord01/RotateModel.h"

#include "qord01/ResizeModel.h"
#include "qord01/ScriptText.h"

#include "qordcm/DialogMessages.h"
#include "qordcm/Script.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgInterpolation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {
namespace {

bool Usable(int method) noexcept { return method >= CInterp::BILINEAR && method <= CInterp::NEAREST; }

}  // namespace

// A delta of zero or less adds one degree and a positive one takes one away; the angle stops at
// 360 either way.
void RotateModel::Spin(int delta) noexcept { angle = std::clamp(angle + (delta <= 0 ? 1.0 : -1.0), -360.0, 360.0); }

std::string RotateModel::ScriptLine() const {
    // The direction is carried by the sign of Angle, which SetScriptParam splits off again.
    return std::string(kCommand) + " Angle=" + RealText(SignedAngle()) + " KeepSize=" + (keepSize ? "True" : "False") +
           " Interp=" + CInterp::GetEngString(static_cast<CInterp::Method>(method));
}

std::string RotateModel::ScriptToCmd(const std::string& script) {
    // The pair with the minus sign must come before the plain one: Angle=-30 then reads as
    // 反時計回り30, while the plain pair first would label it clockwise and leave the minus sign in the
    // text.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"Rotate", "回転"},     {"Angle=-", "角度=反時計回り"}, {"Angle=", "角度=時計回り"}, {"KeepSize", "画像サイズ"},
        {"True", "変更しない"}, {"False", "拡大する"},          {"Interp", "補間"},
    };
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        pairs.emplace_back(CInterp::GetEngString(static_cast<CInterp::Method>(m)),
                           CInterp::GetString(static_cast<CInterp::Method>(m)));
    return ReplaceInOrder(script, pairs);
}

void RotateModel::SetScriptParam(const std::string& param) {
    const double a = CScript::Read(param, "Angle", 0.0);
    // An angle of -30 becomes direction 1 with angle 30; zero counts as direction 0.
    direction = a < 0 ? 1 : 0;
    angle = std::fabs(a);
    // Only True keeps the size; a missing or different word lets the image grow.
    keepSize = CScript::Same(CScript::Read(param, "KeepSize"), "True") ? 1 : 0;
    method = CInterp::GetMethod(CScript::Read(param, "Interp"));
    // A line without a usable method would rotate with none.
    if (!Usable(method)) method = kFallbackMethod;
    // The address of this local is the reply slot, and its starting value survives if the receiver
    // writes nothing.
    int colour = static_cast<int>(backColour);
    (void)dcm::SendToMain(kGetBackColor, reinterpret_cast<msg::WPARAM>(&colour), 0);
    backColour = static_cast<std::uint32_t>(colour);
}

void RotateModel::SetImageParameters(const ImageParameters& params) {
    const double d = params.get("degrees").get_float64();
    direction = d < 0 ? 1 : 0;
    angle = std::fabs(d);
    // The history stores the opposite sense: expand true means keepSize 0. The background colour
    // is not read from the history.
    keepSize = params.get("expand").get_bool() ? 0 : 1;
    const auto m = params.get("interpolation_method").get_enum<CInterp::Method>();
    method = m && Usable(*m) ? static_cast<int>(*m) : kFallbackMethod;
}

void RotateModel::UpdateRegistry(int save) {
    // One method serves both directions: a nonzero save writes and returns, zero reads with
    // defaults. SizeFixed is written as yes or no and read back as a boolean, so the two forms
    // must stay matched.
    if (save) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(kSection, "Angle", angle);
        (void)CRegistry::Write(kSection, "Clock", direction, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "SizeFixed", std::string(keepSize ? "yes" : "no"));
        (void)CRegistry::Write(kSection, "Interp", method, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(kSection, "Angle", 0.0, &angle);
    (void)CRegistry::Read(kSection, "Clock", 0, &direction, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "SizeFixed", 0, &keepSize, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "Interp", 1, &method, CRegistry::TYPE_INT);
}

int RotateModel::Run(CZylImage* image, CZylImage* undo, int progress) const {
    if (!image || !undo) return 0;
    const double a = SignedAngle();
    // Done before the image is lent, since rotate holds it until the function returns.
    image->InitStdPtCtr();
    lumivex::LentImage<CImgRotate> rotate(image);
    // From here on the calls use the pointer that Arg gives back, not the caller's.
    undo = rotate.Arg(undo);
    // Exact quarter turns and +180 have their own routines, which take neither fill colour, method
    // nor size option. Other angles, such as 90.5 or -180, go through Do.
    if (a == 90.0) return rotate->Do90(1, undo, progress);
    if (a == -90.0) return rotate->Do90(0, undo, progress);
    if (a == 180.0) {
        rotate->Do180(undo, progress);
        return 1;
    }
    // Do expects an expand flag, so keepSize is inverted.
    return rotate->Do(a, backColour, undo, keepSize ? 0 : 1, static_cast<CInterp::Method>(method), progress);
}

void RotateDialogHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int RotateDialogHost::PreScriptProc() {
    // A zero answer ends the replay before the image is touched.
    if (!AskGeometryReplay(*this, "画像回転")) return 0;
    return 1;
}

int RotateDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int RotateDialogHost::ImageProc(Context*, int final) {
    return model_.Run(GetImage().get(), GetUndoImage().get(), final);
}

void RotateDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = RotateModel::ScriptToCmd(script);
}

int RotateDialogHost::SetCmd() {
    // Must precede ScriptToCmd, which translates the finished line.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
