/*
 * Multiplies colour levels by a factor from 0 to 2 per colour, optionally after an automatic white
 * balance. A script run balances the source image first, then records its level limits as the
 * reference, then replays. Each Apply puts those reference levels back on the source before it
 * runs CImgColorLevelBalance and records the step in the history. Taking the reference earlier
 * would lose the effect of the white balance.
 */
#include "qord01/ColorLevelBalanceModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"
#include "qordcm/Script.h"
#include "qorimg/ImgAutoLevel.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// The upper limit of 2 matches slider position 200; NaN becomes 0.
double Clamp(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 2.0); }

}  // namespace

// One slider position is 0.01 of factor, and fractions of a position are cut off: 1.255 gives 125.
int ColorLevelBalanceModel::SliderPos(double factor) { return static_cast<int>(std::trunc(Clamp(factor) * 100.0)); }

void ColorLevelBalanceModel::OnEdit(int colour, double value) {
    factors_.at(static_cast<std::size_t>(colour)) = Clamp(value);
}

void ColorLevelBalanceModel::OnSpin(int colour, int delta) {
    // The step of 0.01 moves the slider by one position.
    OnEdit(colour, SpinStep(SpinRule::kUpBelowOne, Factor(colour), delta, 0.01));
}

void ColorLevelBalanceModel::OnSlider(int colour, int pos) { OnEdit(colour, static_cast<double>(pos) / 100.0); }

// The array holds the three minima first and the three maxima after them, so plane 1 uses entries
// 1 and 4. Planes the image lacks are set to 0 so that no limits from an earlier image remain.
void ColorLevelBalanceModel::TakeReference(const CZylImage& image) {
    for (int p = 0; p < 3; ++p) {
        const bool has = p < image.GetPlanes();
        ref_[static_cast<std::size_t>(p)] = has ? static_cast<float>(image.GetLevelMin(p)) : 0.0f;
        ref_[static_cast<std::size_t>(p) + 3] = has ? static_cast<float>(image.GetLevelMax(p)) : 0.0f;
    }
}

std::string ColorLevelBalanceModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " WhiteBalance=" + method_ + " R=" + FormatReal("%g", factors_[0]) +
                       " G=" + FormatReal("%g", factors_[1]) + " B=" + FormatReal("%g", factors_[2]);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string ColorLevelBalanceModel::ScriptToCmd(const std::string& script) {
    // The single letters stand last because "WhiteBalance" and "ColorLevelBalance" both contain a
    // "B".
    return ReplaceInOrder(script, {{"WhiteBalance", "ホワイトバランス調整"},
                                   {"mode", "最頻値"},
                                   {"Average", "平均値"},
                                   {"ColorLevelBalance", "カラーレベルバランス"},
                                   {"R", "赤"},
                                   {"G", "緑"},
                                   {"B", "青"}});
}

// An absent factor reads as 1, not 0. The method text is kept as it is and only interpreted in
// ApplyWhiteBalance.
void ColorLevelBalanceModel::SetScriptParam(const std::string& params) {
    method_ = CScript::Read(params, "WhiteBalance");
    factors_[0] = Clamp(CScript::Read(params, "R", 1.0));
    factors_[1] = Clamp(CScript::Read(params, "G", 1.0));
    factors_[2] = Clamp(CScript::Read(params, "B", 1.0));
}

// Changes the given image itself. False means that the method text named neither way and no
// balance was run.
bool ColorLevelBalanceModel::ApplyWhiteBalance(CZylImage& image) const {
    lumivex::LentImage<CImgAutoLevel> lent(image);
    auto& auto_ = *lent;
    if (CScript::Same(method_, kMode)) {
        auto_.DoAutoWhiteBalanceByMode();
        return true;
    }
    if (CScript::Same(method_, kAverage)) {
        auto_.DoAutoWhiteBalanceByAvr();
        return true;
    }
    return false;
}

void ColorLevelBalanceModel::Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context,
                                   int progress) const {
    // An earlier run may have left other levels on the source, so the reference is set again each
    // time. The smallest of both plane counts and 3 keeps the index valid for both images.
    for (int p = 0; p < std::min({target.GetPlanes(), source.GetPlanes(), 3}); ++p)
        (void)source.SetLevel(p, RefMin(p), RefMax(p));
    ImageParameters params;
    params.set("red", factors_[0]);
    params.set("green", factors_[1]);
    params.set("blue", factors_[2]);
    auto step = make_unary_history_committer(&target, kOperation, &source, params, context);
    {
        // The inner block ends the lent image's life before the history step is committed. If Do
        // throws, the commit is not reached.
        lumivex::LentImage<CImgColorLevelBalance> lent(target);
        lent->Do(factors_[0], factors_[1], factors_[2], lent.Arg(&source), progress);
    }
    step.commit();
}

// False means only that the copy failed, and the flag then stays unset so that the next call tries
// again. Having nothing to copy counts as success.
bool CopySourceOnce(CZylImage& target, const CZylImage* source, bool& copied) {
    if (copied || !source || source == &target || source->GetPlanes() == 0) return true;
    if (!target.CopyImage(*source, CImage::ProgressTarget{}, nullptr)) return false;
    copied = true;
    return true;
}

int ColorLevelBalanceHost::ScriptProc(std::string& param) {
    // Without three planes there are no colour levels to balance: the step
    // is refused rather than reported as done.
    if (!GetImage() || GetImage()->GetPlanes() < 3) return 0;
    (void)ImageDialogCore::ScriptProc(param);
    // The white balance below needs the method from the script, so the parameters are parsed
    // before it.
    SetScriptParam(param);
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    (void)model_.ApplyWhiteBalance(*source);
    model_.TakeReference(*source);
    return ReplayImageProc(param);
}

int ColorLevelBalanceHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    // Later runs skip the copy, as the flag lives in the host.
    if (!CopySourceOnce(*GetImage(), source, copied_)) return 0;
    model_.Apply(*GetImage(), *source, context, final);
    return 1;
}

void ColorLevelBalanceHost::ScriptToCmd(std::string& script, std::string& display) {
    display = ColorLevelBalanceModel::ScriptToCmd(script);
}

int ColorLevelBalanceHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
