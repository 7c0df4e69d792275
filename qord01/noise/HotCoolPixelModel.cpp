/*
 * Removes hot and cool pixels from an image, either with a plain filter or with one that knows the
 * colour filter array (CFA) pattern. The model holds a switch and a threshold for each side plus
 * the CFA choice, and fills them from the registry, script text or named parameters. Open adapts
 * the CFA choice and the list of patterns to an image. Apply then picks the filter, detecting the
 * pattern first when the choice is automatic, and the host feeds it the images.
 */
#include "qord01/HotCoolPixelModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

HotCoolCalls::~HotCoolCalls() = default;

int HotCoolCalls::Detect(const CZylImage& image, CFAPattern* pattern) {
    return lumivex::LentImage<CImgInformation>(image)->GetAutoCFA(pattern);
}

void HotCoolCalls::NoiseCut(CZylImage& target, double radius, int cool, double coolThreshold, int hot,
                            double hotThreshold, CZylImage* source, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->NoiseCut(radius, cool, coolThreshold, hot, hotThreshold, lent.Arg(source), context, progress);
}

void HotCoolCalls::CFANoiseCut(CZylImage& target, CFAPattern cfa, int cool, double coolThreshold, int hot,
                               double hotThreshold, CZylImage* source, ImageProcExecuteContext* context, int progress) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->CFANoiseCut(cfa, cool, coolThreshold, hot, hotThreshold, lent.Arg(source), context, progress);
}

void HotCoolPixelModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "HotPixel", 1, hotOn, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "ThresholdHot", 10.0, hot, save);
    CRegistry::UpdateReg(kSection, "CoolPixel", 1, coolOn, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "ThresholdCool", 10.0, cool, save);
    CRegistry::UpdateReg(kSection, "CFA", 0, cfaOn, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "CFAAuto", 0, cfaChoice, CRegistry::TYPE_INT, save);
    // The enum travels through an int because the registry call works on one. On a load the result
    // has to be copied back into manual afterwards.
    int type = int(manual);
    CRegistry::UpdateReg(kSection, "CFAType", 1, type, CRegistry::TYPE_INT, save);
    if (!save) {
        manual = CFAPattern(type);
        // Later code knows just 0 (automatic) and 1 (manual), so any other stored number, such as
        // 5, becomes 1.
        cfaChoice = cfaChoice != 0 ? 1 : 0;
    }
}

double HotCoolPixelModel::Clamp(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 200.0); }

// A delta of zero or below raises the value by one, and its size does not matter: -3 turns 10 into
// 11, the same as -1. Clamp stops the result at 0 and 200.
double HotCoolPixelModel::Spin(double held, int delta) { return Clamp(delta < 1 ? held + 1.0 : held - 1.0); }

// The slider ends at 100 although Clamp allows values up to 200. A threshold of 150 shows at 100,
// and the held value is not altered.
int HotCoolPixelModel::SliderPos(double v) { return static_cast<int>(std::trunc(std::clamp(v, 0.0, 100.0))); }

void HotCoolPixelModel::Open(const CZylImage* image, HotCoolCalls& calls) {
    // With no image there is nothing to detect from, so the choice becomes manual and every
    // pattern is offered.
    if (!image) {
        cfaChoice = 1;
        rows = CfaRows::All();
        return;
    }
    CFAPattern detected = CFAPattern::NONE;
    const int found = calls.Detect(*image, &detected);
    detectedText = found ? CfaRows::Text(detected) : std::string();
    if (!image->IsColor()) {
        // Automatic mode needs a detected pattern, so a failed detection on a non-colour image
        // switches to manual. The registry's choice survives when detection succeeds.
        if (!found) cfaChoice = 1;
        if (image->IsBayerImage() || image->IsHoneyCombImage()) cfaOn = 1;
    }
    rows = CfaRows::Listed(image->IsBayerImage(), image->IsHoneyCombImage(), manual);
}

bool HotCoolPixelModel::AutoUsable(const CZylImage& image, HotCoolCalls& calls) const {
    CFAPattern p = CFAPattern::RGGB;
    // GMYC is ruled out because Apply refuses it when it is detected automatically. The pattern is
    // looked at only after Detect reports success.
    return !image.IsColor() && calls.Detect(image, &p) && p != CFAPattern::NONE && p != CFAPattern::GMYC;
}

void HotCoolPixelModel::SelectCombo(int index) {
    // An index outside the listed rows, such as -1 for no selection, keeps the previous pattern.
    // rows must still be the list the combo shows, as Open left it.
    if (index >= 0 && std::size_t(index) < rows.size()) manual = rows[std::size_t(index)].pattern;
}

std::string HotCoolPixelModel::ScriptLine(bool colour) const {
    ScriptLineBuilder b(kCommand);
    // A side that is off is left out altogether, and SetScriptParam reads a missing key as off, so
    // the switches need no keys of their own.
    if (coolOn) b.Real("ThresholdCool", cool);
    if (hotOn) b.Real("ThresholdHot", hot);
    // Colour images never take the CFA path in Apply, so their script line carries no CFA keys.
    if (!colour) {
        b.Text("IsColorFilter", cfaOn ? "True" : "False");
        if (cfaOn) b.Text("PixelOrder", cfaChoice == 0 ? "Auto" : CfaRows::ScriptName(manual));
    }
    return b.Line(false);
}

std::string HotCoolPixelModel::ScriptToCmd(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"HotCoolPixel", "ホット/クールピクセル除去"},
                                                              {"ThresholdCool", "クールピクセルしきい値"},
                                                              {"ThresholdHot", "ホットピクセルしきい値"},
                                                              {"IsColorFilter", "カラーフィルタ"},
                                                              {"True", "オン"},
                                                              {"False", "オフ"},
                                                              {"PixelOrder", "配列"},
                                                              {"Auto", "自動認識"}};
    for (const auto& p : CfaRows::ReadablePairs()) pairs.push_back(p);
    return ReplaceInOrder(script, pairs);
}

void HotCoolPixelModel::SetScriptParam(const std::string& params) {
    auto side = [&](const char* key, int& on, double& value) {
        // The key is read as text first because a numeric read with a default could not tell a
        // missing key from one that holds 10. A value of 0 therefore still turns the side on,
        // while a missing key turns it off and resets the threshold to 10.
        if (CScript::Read(params, key).empty()) {
            on = 0;
            value = 10.0;
            return;
        }
        on = 1;
        // A script value of 250 is held to 200, and NaN becomes 0.
        value = Clamp(CScript::Read(params, key, 10.0));
    };
    side("ThresholdCool", coolOn, cool);
    side("ThresholdHot", hotOn, hot);
    if (CScript::Same(CScript::Read(params, "IsColorFilter"), "True")) {
        cfaOn = 1;
        const std::string order = CScript::Read(params, "PixelOrder");
        if (CScript::Same(order, "Auto")) {
            cfaChoice = 0;
        } else {
            cfaChoice = 1;
            manual = CfaRows::FromScriptName(order);
        }
    } else {
        // Only the switch is cleared; cfaChoice and manual keep their values for when it is turned
        // on again.
        cfaOn = 0;
    }
}

void HotCoolPixelModel::SetImageParameters(const ImageParameters& params) {
    auto side = [&](const char* name, int& on, double& value) {
        const ImageParameterValue v = params.get(name);
        if (!params.contains(name) || !v.is_numeric()) {
            // Unlike the script reader, this leaves the threshold as it was and only turns the
            // side off.
            on = 0;
            return;
        }
        on = 1;
        value = v.as_float64();
    };
    side("hot_threshold", hotOn, hot);
    side("cool_threshold", coolOn, cool);
    const std::optional<CFAPattern> cfa = params.get("cfa").get_enum<CFAPattern>();
    if (cfa) {
        cfaOn = 1;
        // A pattern given by name is an explicit choice, so automatic detection is turned off
        // along with it.
        cfaChoice = 1;
        manual = *cfa;
    } else {
        cfaOn = 0;
    }
}

int HotCoolPixelModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                             HotCoolCalls& calls) const {
    // CFA handling needs both a non-colour target and the switch; everything else goes to the
    // plain filter below.
    if (!target.IsColor() && cfaOn) {
        CFAPattern pattern = manual;
        if (cfaChoice == 0) {
            // Detect's result is ignored, so this starting value is what the filter gets if
            // detection leaves the pattern untouched. It depends on the mosaic type: HC_BGRG for
            // honeycomb, RGGB otherwise.
            pattern = target.IsHoneyCombImage() ? CFAPattern::HC_BGRG : CFAPattern::RGGB;
            (void)calls.Detect(target, &pattern);
            // No filter form handles this mosaic: the image stays as it was,
            // and the run must not count as done.
            if (pattern == CFAPattern::GMYC) return 0;
        }
        // The model holds thresholds in hundredths of what the filter takes, so the default of
        // 10.0 is passed as 0.1.
        calls.CFANoiseCut(target, pattern, coolOn, cool / 100.0, hotOn, hot / 100.0, source, context, final);
        return 1;
    }
    calls.NoiseCut(target, 1.0, coolOn, cool / 100.0, hotOn, hot / 100.0, source, context, final);
    return 1;
}

// --- The window-less host ---

HotCoolPixelHost::HotCoolPixelHost() { model_.UpdateRegistry(0); }

void HotCoolPixelHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param); }

int HotCoolPixelHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Zero tells the caller that nothing ran, the same result ImageProc gives without an image.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int HotCoolPixelHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // The undo image is the input if it has planes; failing that, the current image is filtered
    // from itself.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    HotCoolCalls real;
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void HotCoolPixelHost::ScriptToCmd(std::string& script, std::string& display) {
    display = HotCoolPixelModel::ScriptToCmd(script);
}

int HotCoolPixelHost::SetCmd() {
    // Without an image the colour flag is false, so the line then includes the CFA keys.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
