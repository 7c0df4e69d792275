/*
 * Holds the settings of an image restoration with three methods, 0 Wiener, 1 MEM and 2 Lucy, and
 * runs the chosen one. Settings come from the registry, a script line or a history record, and
 * Accepts checks them before Trial or Process touches a pixel. Process puts back the undo pixels,
 * runs the method, adjusts the levels and commits the history, in that order. DeconvHost drives
 * the same model without a window.
 */
#include "qord01/DeconvModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/PrcAutoLevel.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgLucy.h"
#include "qorimg/ImgMem.h"
#include "qorimg/ImgWiener.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <cstdio>
#include <new>

namespace lumivex::dlg {

// The iteration field's digits hold exactly the counts the operation
// catalogue takes from a script.
static_assert(CImgLucy::kLargestIteration == 9999 && CImgMem::kLargestIteration == 9999 &&
              DeconvModel::kIterationLimit == 4);

DeconvCalls::~DeconvCalls() = default;

int DeconvCalls::Wiener(CZylImage& image, double radius, double gamma, ImageProcExecuteContext* context, int progress) {
    return lumivex::LentImage<CImgWiener>(image)->Do(radius, gamma, context, progress);
}

int DeconvCalls::Mem(CZylImage& image, double radius, double noise, int iteration, ImageProcExecuteContext* context,
                     int progress) {
    return lumivex::LentImage<CImgMem>(image)->Do(radius, noise, iteration, context, progress);
}

int DeconvCalls::Lucy(CZylImage& image, double radius, double adu, double noise, int iteration,
                      ImageProcExecuteContext* context, int progress) {
    return lumivex::LentImage<CImgLucy>(image)->Do(radius, adu, noise, iteration, context, progress);
}

void DeconvCalls::AutoLevel(CZylImage& image, ImageProcExecuteContext* context) {
    CPrcAutoLevel::Do(&image, context, nullptr);
}

// One list serves loading and saving, so a key cannot be read under one name and written under
// another.
void DeconvModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Method", 0, method, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "AutoLevel", 1, autoLevel, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "Sigma", 1.0, radius, save);
    CRegistry::UpdateReg(kSection, "Gamma", 0.001, gamma, save);
    CRegistry::UpdateReg(kSection, "Variance", 0.1, noise, save);
    CRegistry::UpdateReg(kSection, "Iteration", 20, iteration, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Adu", 1.0, adu, save);
    CRegistry::UpdateReg(kSection, "Noise", 20.0, readout, save);
    // A method the workers do not know would process nothing and look
    // like success.
    if (!save && (method < 0 || method > 2)) method = 0;
}

// A method number outside 0 to 2 leaves all the parameter fields disabled.
DeconvModel::Enabling DeconvModel::Enabled(int s) const {
    Enabling e;
    e.combo = !methodLocked;
    e.gamma = s == 0;
    e.noise = s == 1;
    e.iteration = s == 1 || s == 2;
    e.camera = s == 2;
    e.zoomIn = zoomIndex < 3;
    e.zoomOut = zoomIndex > 0;
    return e;
}

std::string DeconvModel::ZoomLabel() const {
    char buf[16];
    // The cast comes before the multiplication, so a magnification of 2 gives 200%.
    std::snprintf(buf, sizeof buf, "%d%%", static_cast<int>(Magnification()) * 100);
    return buf;
}

// The index stays within 0 to 3. False tells the caller that nothing changed.
bool DeconvModel::ZoomIn() {
    if (zoomIndex >= 3) return false;
    ++zoomIndex;
    return true;
}

bool DeconvModel::ZoomOut() {
    if (zoomIndex <= 0) return false;
    --zoomIndex;
    return true;
}

// Returns 1 when the key is taken and 0 when it should be passed on; zoom receives the step.
// Ctrl+Alt+Up gives 1, Ctrl+Up is taken with no step, and releasing a taken key gives no step
// either.
int DeconvModel::PreviewKey(bool keyDown, Key key, unsigned modifiers, int& zoom) {
    zoom = 0;
    if (!(modifiers & ImageDialogCore::kModCtrl) || key == Key::Other) return 0;
    if (!keyDown) return 1;
    switch (key) {
        case Key::Up:
            if (modifiers & ImageDialogCore::kModAlt) zoom = 1;
            break;
        case Key::Down:
            if (modifiers & ImageDialogCore::kModAlt) zoom = -1;
            break;
        case Key::Plus: zoom = 1; break;
        case Key::Minus: zoom = -1; break;
        case Key::Other: break;
    }
    return 1;
}

// Checks the fields of all methods, whichever is chosen, and returns the message for the first bad
// one, or 0. Accepts looks only at what one method uses: with noise at 0 this returns kMsgNoise,
// while Accepts(0) can still be true.
int DeconvModel::CheckValue() const {
    if (radius <= 0.0 || gamma <= 0.0) return kMsgRadiusGamma;
    if (noise <= 0.0) return kMsgNoise;
    if (iteration < 1) return kMsgIteration;
    if (adu <= 0.0 || readout <= 0.0) return kMsgCamera;
    return 0;
}

bool DeconvModel::Accepts(int s) const {
    switch (s) {
        case 0: return radius > 0.0 && gamma > 0.0;
        case 1: return noise > 0.0 && radius > 0.0 && iteration >= 1;
        case 2: return adu > 0.0 && readout > 0.0 && radius > 0.0 && iteration >= 1;
        default: return false;
    }
}

// Writes the chosen method's parameters under the names SetScriptParam reads, so the two have to
// change together.
std::string DeconvModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " ";
    line += std::string("Method=") + (method >= 0 && method <= 2 ? kMethodNames[method] : "") + " ";
    line += "PSFRadius=" + RealText(radius) + " ";
    if (method == 0) line += "Gamma=" + RealText(gamma) + " ";
    if (method == 1) line += "Noise=" + RealText(noise) + " ";
    if (method == 1 || method == 2) line += "MaxRepeat=" + std::to_string(iteration) + " ";
    if (method == 2) line += "ADGain=" + RealText(adu) + " ReadOutNoise=" + RealText(readout) + " ";
    line += std::string("AutoLevel=") + (autoLevel ? "True" : "False");
    return line;
}

std::string DeconvModel::ScriptToCmd(const std::string& script) {
    // The order matters: ReadOutNoise has to come before Noise, or the end of the longer word
    // would be replaced first and its own entry would no longer match.
    return ReplaceInOrder(script, {{"Deconv", "画像復元"},
                                   {"Method", "種類"},
                                   {"Wiener", "ウィーナー"},
                                   {"MEM", "最大エントロピー法"},
                                   {"LR", "ルーシー&リチャードソン法"},
                                   {"PSFRadius", "PSF半径"},
                                   {"Gamma", "ガンマ"},
                                   {"MaxRepeat", "最大繰り返し回数"},
                                   {"ADGain", "AD変換ゲイン"},
                                   {"ReadOutNoise", "リードアウトノイズ"},
                                   {"Noise", "ノイズ"},
                                   {"AutoLevel", "自動レベル調整"},
                                   {"True", "オン"},
                                   {"False", "オフ"}});
}

void DeconvModel::SetScriptParam(const std::string& params) {
    // A negative number becomes 0, which Accepts then refuses, so a script with PSFRadius=-2 does
    // not process the image.
    auto real = [&](const char* key, double def) {
        const double v = CScript::Read(params, key, def);
        return v < 0.0 ? 0.0 : v;
    };
    const std::string name = CScript::Read(params, "Method");
    // A missing or unknown method name leaves Wiener selected.
    method = 0;
    for (int m = 2; m >= 0; --m)
        if (CScript::Same(name, kMethodNames[m])) method = m;
    radius = real("PSFRadius", 1.0);
    // Only the chosen method's parameters are read; the fields of the others keep their values.
    if (method == 0) gamma = real("Gamma", 0.001);
    if (method == 1) noise = real("Noise", 0.1);
    if (method == 1 || method == 2) {
        iteration = CScript::Read(params, "MaxRepeat", 20, 0);
        if (iteration < 1) iteration = 1;
    }
    if (method == 2) {
        adu = real("ADGain", 1.0);
        readout = real("ReadOutNoise", 20.0);
    }
    // On unless the script says exactly False, so a line without the entry adjusts the levels.
    autoLevel = CScript::Read(params, "AutoLevel") == "False" ? 0 : 1;
}

void DeconvModel::SetImageParameters(const ImageParameters* params) {
    if (!historyOperation || !params) return;
    const std::string op = historyOperation;
    int m = -1;
    for (int i = 0; i < 3; ++i)
        if (op == kOperations[i]) m = i;
    // An operation that is not one of the three frees the method choice and leaves the settings
    // alone.
    if (m < 0) {
        methodLocked = 0;
        return;
    }
    methodLocked = 1;
    method = m;
    // A missing value or one of another type reads as 0. Accepts refuses that, so an incomplete
    // history record is not replayed with invented settings.
    auto real = [&](const char* key) {
        const ImageParameterValue v = params->get(key);
        return v.is_float64() ? v.get_float64() : 0.0;
    };
    auto integer = [&](const char* key) {
        const ImageParameterValue v = params->get(key);
        return v.is_int32() ? v.get_int32() : 0;
    };
    const ImageParameterValue level = params->get("auto_level");
    // HistoryParameters writes this entry only when it is on, so its absence means off.
    autoLevel = level.is_bool() && level.get_bool() ? 1 : 0;
    radius = real("radius");
    switch (m) {
        case 0: gamma = real("gamma"); break;
        case 1:
            noise = real("noise");
            iteration = integer("iteration");
            break;
        default:
            adu = real("adu");
            // The key noise is shared: it holds the readout noise for Lucy and the noise setting
            // for MEM.
            readout = real("noise");
            iteration = integer("iteration");
            break;
    }
}

// The keys and types must match what SetImageParameters reads; it tests for a 32-bit integer,
// hence the casts.
ImageParameters DeconvModel::HistoryParameters(int s) const {
    ImageParameters p;
    p.set("radius", radius);
    switch (s) {
        case 0: p.set("gamma", gamma); break;
        case 1:
            p.set("noise", noise);
            p.set("iteration", static_cast<std::int32_t>(iteration));
            break;
        default:
            p.set("adu", adu);
            p.set("noise", readout);
            p.set("iteration", static_cast<std::int32_t>(iteration));
            break;
    }
    if (autoLevel) p.set("auto_level", true);
    return p;
}

namespace {

int RunMethod(const DeconvModel& m, CZylImage& image, int s, ImageProcExecuteContext* context, int progress,
              DeconvCalls& calls) {
    switch (s) {
        case 0: return calls.Wiener(image, m.radius, m.gamma, context, progress);
        case 1: return calls.Mem(image, m.radius, m.noise, m.iteration, context, progress);
        case 2: return calls.Lucy(image, m.radius, m.adu, m.readout, m.iteration, context, progress);
        default: return 0;
    }
}

}  // namespace

// Works on the sample in place. Returns -1 when the settings are refused, otherwise the method's
// own result, and adjusts the levels only after a success.
int DeconvModel::Trial(CZylImage& sample, int s, ImageProcExecuteContext* context, DeconvCalls& calls) const {
    if (!Accepts(s)) return -1;
    // Only the Wiener filter is quick enough to run without progress.
    const int r = RunMethod(*this, sample, s, context, s == 0 ? 0 : 1, calls);
    if (r && autoLevel) calls.AutoLevel(sample, context);
    return r;
}

int DeconvModel::Process(CZylImage& image, CZylImage* undo, ImageProcExecuteContext* context, int progress,
                         DeconvCalls& calls, msg::WindowHandle progressWindow) {
    // Set before the checks, so it also stands after a run that failed.
    processed = 1;
    const int s = method;
    if (!Accepts(s)) return 0;
    // The image may already hold an earlier result, so the original pixels are copied back first.
    // This is skipped when there is no separate undo image or it has no planes.
    if (undo && undo != &image && undo->GetPlanes() > 0) {
        try {
            if (!image.CopyImage(*undo, progressWindow, "UNDOバッファ作成中...")) return 0;
        } catch (const std::bad_alloc&) {
            return 0;
        }
    }
    // Set up while the image still holds its input. Accepts has already limited s to 0 to 2, which
    // keeps the index in range. A failing method returns before commit.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&image, kOperations[s], &image, HistoryParameters(s), context);
    if (!RunMethod(*this, image, s, context, progress, calls)) return 0;
    if (autoLevel) calls.AutoLevel(image, context);
    committer.commit();
    return 1;
}

// --- The window-less host ---

void DeconvHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

// The result of the base class is ignored; the replay decides the outcome, and without an image
// there is none.
int DeconvHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int DeconvHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The real operations are used unless calls_ supplies others.
    DeconvCalls real;
    // The replay has already put the original pixels back into the image.
    return model_.Process(*GetImage(), nullptr, context, final, calls_ ? *calls_ : real);
}

void DeconvHost::ScriptToCmd(std::string& script, std::string& display) { display = DeconvModel::ScriptToCmd(script); }

int DeconvHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
