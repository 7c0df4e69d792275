/*
 * Holds two small image operations with their hosts: shifting an image in one of four directions
 * and soft binning by factors from 1 to 10. Each model reads and writes script lines, history
 * parameters and registry settings, and its Run applies the operation with the undo image. Each
 * host loads its model from the script and sends ImageProc to Run. Soft binning also asks before a
 * replay and announces the new size afterwards; the scroll host here does neither.
 */
#include "qord01/ScrollBinningModels.h"

#include "qord01/ResizeModel.h"
#include "qord01/ScriptText.h"

#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Script.h"
#include "qorimg/ImgGeometry.h"
#include "qorimg/ImgMapping.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cstdlib>

namespace lumivex::dlg {
namespace {

// The index is the value of direction, in the order up, down, right, left. ScriptLine and
// SetScriptParam both rely on it.
constexpr const char* kToward[4] = {"Top", "Bottom", "Right", "Left"};

// The one place where the binning range is enforced by cutting: 0 becomes 1 and 25 becomes 10.
int Clamp10(int v) noexcept { return std::clamp(v, 1, 10); }

}  // namespace

// --- Scroll ---

void ScrollModel::Spin(int delta) noexcept {
    // The amount stays at zero or above because direction alone says which way to move; counting
    // down from 0 leaves 0 and does not turn the direction round.
    shift += delta <= 0 ? 1 : -1;
    if (shift < 0) shift = 0;
}

std::string ScrollModel::ScriptLine() const {
    // A direction outside the table is written as Top, which matches the default used when
    // reading.
    const char* toward = direction >= 0 && direction < 4 ? kToward[direction] : "Top";
    return std::string(kCommand) + " Toward=" + toward + " Pixel=" + std::to_string(shift);
}

std::string ScrollModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {
                                      {"Scroll", "スクロール"},
                                      {"Toward", "方向"},
                                      {"Top", "上"},
                                      {"Bottom", "下"},
                                      {"Left", "左"},
                                      {"Right", "右"},
                                      {"Pixel", "移動量"},
                                  });
}

void ScrollModel::SetScriptParam(const std::string& param) {
    const std::string toward = CScript::Read(param, "Toward");
    // An unknown or missing direction means up, and a missing Pixel means a shift of 0.
    direction = kUp;
    for (int i = 0; i < 4; ++i)
        if (CScript::Same(toward, kToward[i])) direction = i;
    shift = CScript::Read(param, "Pixel", 0, 0);
}

void ScrollModel::SetImageParameters(const ImageParameters& params) {
    const int s = params.get("shift").get_int32();
    const bool horizontal = params.get("horizontal").get_bool();
    // The history keeps one signed number and an axis. A horizontal shift of -5 becomes kLeft with
    // 5, a vertical 5 becomes kUp with 5, and zero counts as the positive side.
    direction = horizontal ? (s >= 0 ? kRight : kLeft) : (s >= 0 ? kUp : kDown);
    shift = std::abs(s);
}

void ScrollModel::UpdateRegistry(int save) {
    // A nonzero save writes and returns; otherwise both values are read, with 0 as their default.
    if (save) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(kSection, "Direction", direction, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "Shift", shift, CRegistry::TYPE_INT);
        return;
    }
    (void)CRegistry::Read(kSection, "Direction", 0, &direction, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Shift", 0, &shift, CRegistry::TYPE_INT);
}

int ScrollModel::Run(CZylImage* image, CZylImage* undo, int progress) const {
    if (!image || !undo) return 0;
    {
        // The inner block ends the loan before InitStdPtCtr works on the same image below.
        lumivex::LentImage<CImgScroll> lent(image);
        lent->Do(Amount(), Horizontal() ? 1 : 0, lent.Arg(undo), progress);
    }
    image->InitStdPtCtr();
    return 1;
}

// --- Soft binning ---

int SoftBinningModel::Check() const {
    // Values from the window are refused with a message, while script values are silently cut by
    // SetScriptParam.
    if (x >= 1 && x <= 10 && y >= 1 && y <= 10) return 1;
    (void)ShowMessage(kOutOfRange, MB_OK | MB_ICONINFORMATION);  // only OK to answer
    return 0;
}

// A delta of zero or less counts up; at 10 and at 1 the value stays where it is.
int SoftBinningModel::Spin(int value, int delta) noexcept { return Clamp10(value + (delta <= 0 ? 1 : -1)); }

std::string SoftBinningModel::ScriptLine() const {
    // Both factors and the level switch are written each time, for example BinX=2 BinY=2
    // AutoLevel=True.
    return std::string(kCommand) + " BinX=" + std::to_string(x) + " BinY=" + std::to_string(y) +
           " AutoLevel=" + (autoLevel ? "True" : "False");
}

std::string SoftBinningModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {
                                      {"SwBinning", "ソフトビニング"},
                                      {"BinX", "X"},
                                      {"BinY", "Y"},
                                      {"AutoLevel", "自動レベル調整"},
                                      {"True", "オン"},
                                      {"False", "オフ"},
                                  });
}

void SoftBinningModel::SetScriptParam(const std::string& param) {
    // Missing factors read as 1, and out-of-range ones are cut to the nearest end.
    x = Clamp10(CScript::Read(param, "BinX", 1, 0));
    y = Clamp10(CScript::Read(param, "BinY", 1, 0));
    // Only the word False switches the level adjustment off, so a line without the key leaves it
    // on.
    autoLevel = CScript::Same(CScript::Read(param, "AutoLevel"), "False") ? 0 : 1;
}

void SoftBinningModel::SetImageParameters(const ImageParameters& params) {
    x = params.get("x").get_int32();
    y = params.get("y").get_int32();
    autoLevel = params.get("update_level").get_bool() ? 1 : 0;
}

void SoftBinningModel::UpdateRegistry(int save) {
    // The level switch is written as yes or no but read as a boolean, with on as its default; the
    // factors default to 1.
    if (save) {
        (void)CRegistry::Write(kSection, "BX", x, CRegistry::TYPE_INT);  // kept old value on failure
        (void)CRegistry::Write(kSection, "BY", y, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "LEVEL", std::string(autoLevel ? "yes" : "no"));
        return;
    }
    (void)CRegistry::Read(kSection, "BX", 1, &x, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "BY", 1, &y, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "LEVEL", 1, &autoLevel, CRegistry::TYPE_BOOL);
}

int SoftBinningModel::Run(CZylImage* image, CZylImage* undo, int progress) const {
    if (!image || !undo) return 0;
    // Comes before the loan because lent keeps the image until the return statement has finished.
    image->InitStdPtCtr();
    lumivex::LentImage<CImgSoftBinning> lent(image);
    // The result is reduced to 1 or 0, the form ImageProc returns.
    return lent->Do(x, y, 0, autoLevel, lent.Arg(undo), progress) ? 1 : 0;
}

// --- Hosts ---

void ScrollDialogHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int ScrollDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base call's result is dropped; the replay's own result decides.
    return ReplayImageProc(param);
}

int ScrollDialogHost::ImageProc(Context*, int final) {
    return model_.Run(GetImage().get(), GetUndoImage().get(), final);
}

void ScrollDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ScrollModel::ScriptToCmd(script);
}

int ScrollDialogHost::SetCmd() {
    // The line has to exist before it can be translated for display.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

void SoftBinningDialogHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int SoftBinningDialogHost::PreScriptProc() {
    // The name passed here is the operation text used in the questions.
    if (!AskGeometryReplay(*this, "ソフトビニング")) return 0;
    return 1;
}

int SoftBinningDialogHost::AfterScriptProc() {
    // The size message follows the base class's own work and is sent whatever that returned.
    const int ok = ImageDialogCore::AfterScriptProc();
    NotifySizeChanged(GetDoc());
    return ok;
}

int SoftBinningDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Replays the same way as the scroll host, with the result taken from ReplayImageProc.
    return ReplayImageProc(param);
}

int SoftBinningDialogHost::ImageProc(Context*, int final) {
    // The final flag travels on as the progress argument of Run.
    return model_.Run(GetImage().get(), GetUndoImage().get(), final);
}

void SoftBinningDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = SoftBinningModel::ScriptToCmd(script);
}

int SoftBinningDialogHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
