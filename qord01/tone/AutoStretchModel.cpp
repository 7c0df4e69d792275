/*
 * Stretches a colour image against the mean of a sky background and the deviation of each plane,
 * and replays that step from a script line or a history record. The model takes its parameters
 * from either source, then CheckValues validates them, measures the image and derives the filter
 * and offset values that AdjustLevel and Apply use. CheckValues therefore has to return Ok before
 * a stretch can run. The host puts the background rectangle on the image, reports refusals and
 * runs the two steps in ImageProc.
 */
#include "qord01/AutoStretchModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cmath>
#include <vector>

namespace lumivex::dlg {

namespace {

// NaN needs its own test because std::clamp would hand it back unchanged.
double ClampReal(double v, double hi) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, hi); }

// The leading number of a list element in the "C" locale; text that is
// not a number reads as 0.
double LeadingReal(const std::string& text) {
    // Created once on first use and kept for the life of the process, so a decimal comma in the
    // user's locale can't change how script numbers are read.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    // Overflow is covered as well: "1e999" parses to infinity and reads as 0.
    return std::isfinite(v) ? v : 0.0;
}

bool Usable(const CZylImage* image) { return image && image->GetPlanes() > 0; }

}  // namespace

void AutoStretchModel::SetFilter(int colour, double value) {
    // The index is checked by at(), so a colour outside the array throws; a negative one becomes a
    // huge size_t and throws too.
    filter_.at(static_cast<std::size_t>(colour)) = ClampReal(value, kFilterMax);
}

void AutoStretchModel::SetCrop(int value) {
    const int v = std::clamp(value, 0, kCropMax);
    // The deviations are measured inside the crop, so a new margin makes them stale. Setting the
    // same value again keeps them.
    if (v != crop_) calcStat_ = true;
    crop_ = v;
}

void AutoStretchModel::SetOffset(double value) {
    offset_ = ClampReal(value, kOffsetMax);
    // An offset set directly overrides one still waiting from a history record; -1 means that none
    // is waiting.
    pendingOffset_ = -1.0;
}

void AutoStretchModel::SetBackground(int left, int top, int right, int bottom) {
    // Only negative coordinates are corrected. Order and size are left to CheckValues, which looks
    // at the rectangle held by the image rather than at this one.
    bkg_ = {std::max(left, 0), std::max(top, 0), std::max(right, 0), std::max(bottom, 0)};
}

void AutoStretchModel::ClearBackground() {
    bkg_ = {};
    calcStat_ = true;
}

// The slider counts hundredths and drops the rest: 1.239 gives position 123.
int AutoStretchModel::FilterSliderPos(double value) { return static_cast<int>(std::trunc(value * 100.0)); }

int AutoStretchModel::OffsetSliderPos(double value) { return static_cast<int>(std::trunc(value)); }

// Validates the target and, on the way to Ok, refreshes the statistics and derived values the
// stretch uses. The tests run from plane count to background, crop and sky, and the first failure
// is returned. With preview set, a missing background isn't refused at once but ends as NoSky,
// which also resets the statistics.
AutoStretchModel::Check AutoStretchModel::CheckValues(const CZylImage& target, const CZylImage* source, bool preview) {
    if (target.GetPlanes() < 3) return Check::NotColour;
    if (!preview && !target.IsValidBkgRect(0)) return Check::NoBackground;
    const int w = target.GetWidth(), h = target.GetHeight();
    const CRect crop{crop_, crop_, w - crop_, h - crop_};
    // The crop is a margin on all four sides: a width of 100 with a crop of 50 leaves left and
    // right both at 50, which is refused.
    if (crop.right <= crop.left || crop.bottom <= crop.top) return Check::CropTooLarge;

    CRect sky = target.GetBkgRect(0);
    const bool allZero = sky.left == 0 && sky.top == 0 && sky.right == 0 && sky.bottom == 0;
    // std::clamp needs its lower bound not above its upper one; the crop test above guarantees
    // that for both axes. A sky lying wholly in the margin collapses to zero width or height and
    // is caught below.
    sky.left = std::clamp(sky.left, crop_, w - crop_);
    sky.right = std::clamp(sky.right, crop_, w - crop_);
    sky.top = std::clamp(sky.top, crop_, h - crop_);
    sky.bottom = std::clamp(sky.bottom, crop_, h - crop_);
    if (!target.IsValidBkgRect(0) || allZero || sky.right <= sky.left || sky.bottom <= sky.top) {
        min_.fill(0.0);
        mean_.fill(0.0);
        bkgMean_.fill(0.0);
        // Deviations go to 1 rather than 0 because they serve as divisors. With measured_ false,
        // the next successful check measures again.
        sigma_.fill(1.0);
        measured_ = false;
        return Check::NoSky;
    }
    // Prefers the source, since those are the pixels the stretch reads; the target is measured
    // only when no source with planes is given.
    const CZylImage& measured = Usable(source) ? *source : target;
    // The statistics of the cropped area are reused until the crop or the parameters change. The
    // sky mean below is taken on each call, so moving the background needs no flag.
    if (calcStat_ || !measured_) {
        double mx[3];
        CImgPixelInfo::Calc(measured, crop, mx, min_.data(), mean_.data(), sigma_.data(), nullptr);
        calcStat_ = false;
    }
    double mx[3], mn[3], sd[3];
    CImgPixelInfo::CalcSky(measured, sky, 0.0, 1.0, mx, mn, bkgMean_.data(), sd, nullptr);
    // A recorded step keeps the absolute offsets; the field shows them as
    // the percentage of twice the red deviation once it is known.
    if (pendingOffset_ >= 0.0 && sigma_[0] > 0.0) {
        // A recorded offset of 50 with a red deviation of 100 becomes 50 / 200 * 100 = 25 percent.
        // While the deviation is 0 the value stays pending.
        offset_ = ClampReal(pendingOffset_ / (2.0 * sigma_[0]) * 100.0, kOffsetMax);
        pendingOffset_ = -1.0;
    }
    // The way back from percent: 25 with a red deviation of 100 gives 50. All planes get this one
    // value, scaled by red alone.
    offsetVal_.fill(2.0 * sigma_[0] * offset_ / 100.0);
    filterVal_ = filter_;
    // One flat plane is enough to put all three on unit deviations, unit filters and no offset.
    if (sigma_[0] == 0.0 || sigma_[1] == 0.0 || sigma_[2] == 0.0) {
        sigma_.fill(1.0);
        filterVal_.fill(1.0);
        offsetVal_.fill(0.0);
    }
    measured_ = true;
    return Check::Ok;
}

// Moves the display range along with the pixels, using plane 0 for the whole image. With
// deviations 10, 20, 40 and a red filter of 1 the gain is 4; a background of 200 and levels 100 to
// 500 then give -200 to 1400.
void AutoStretchModel::AdjustLevel(CZylImage& target, const CZylImage& source) const {
    if (!measured_ || sigma_[0] <= 0.0) return;
    const double gain = std::max({sigma_[0], sigma_[1], sigma_[2]}) / sigma_[0] * filterVal_[0];
    const double b = bkgMean_[0];
    // Both limits are worked out before any level is written, which matters when source and target
    // are the same image.
    const double lo = (source.GetLevelMin(0) - b) * gain + b, hi = (source.GetLevelMax(0) - b) * gain + b;
    for (int p = 0; p < target.GetPlanes(); ++p) (void)target.SetLevel(p, lo, hi);
}

ImageParameters AutoStretchModel::HistoryParameters() const {
    ImageParameters params;
    params.set("filter_r", filter_[0]);
    params.set("filter_g", filter_[1]);
    params.set("filter_b", filter_[2]);
    params.set("background", std::vector<std::int32_t>(bkg_.begin(), bkg_.end()));
    params.set("crop", static_cast<std::int32_t>(crop_));
    // The record holds absolute offsets, while ScriptLine writes the percentage.
    // SetImageParameters relies on this when it sets the value aside for conversion.
    params.set("offset", std::vector<double>(offsetVal_.begin(), offsetVal_.end()));
    return params;
}

void AutoStretchModel::Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context) const {
    auto step = make_unary_history_committer(&target, kOperation, &source, HistoryParameters(), context);
    {
        // The inner block ends the loan of the target before the step is committed. If the stretch
        // throws, commit isn't reached.
        lumivex::LentImage<CImgAutoStretch> lent(target);
        lent->DoStretch(lent.Arg(&source), 1, filterVal_.data(), bkgMean_.data(), sigma_.data(), offsetVal_.data(),
                        context);
    }
    step.commit();
}

// Builds a line with the keys SetScriptParam reads, such as "Filter=1,1,1 Background=10,20,110,120
// Crop=0 Offset=25" after the command word.
std::string AutoStretchModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " Filter=" + FormatReal("%g", filter_[0]) + "," +
                       FormatReal("%g", filter_[1]) + "," + FormatReal("%g", filter_[2]) + " Background=";
    for (std::size_t i = 0; i < 4; ++i) line += (i ? "," : "") + std::to_string(bkg_[i]);
    line += " Crop=" + std::to_string(crop_) + " Offset=" + FormatReal("%g", offset_);
    return line;
}

std::string AutoStretchModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"AutoStretch", "オートストレッチ"},
                                   {"Filter", "フィルタ"},
                                   {"Background", "背景"},
                                   {"Crop", "クロップ"},
                                   {"Offset", "オフセット"}});
}

void AutoStretchModel::SetScriptParam(const std::string& params) {
    std::vector<std::string> items;
    if (!CScript::Read(params, "Filter", items)) items.clear();
    for (std::size_t i = 0; i < 3; ++i) filter_[i] = i < items.size() ? LeadingReal(items[i]) : 0.0;
    std::vector<std::string> rect;
    if (!CScript::Read(params, "Background", rect)) rect.clear();
    std::array<int, 4> r{};
    // Missing coordinates read as 0. With no Background at all the rectangle is all zeros, which
    // CheckValues doesn't accept.
    for (std::size_t i = 0; i < 4; ++i) r[i] = i < rect.size() ? std::atoi(rect[i].c_str()) : 0;
    SetBackground(r[0], r[1], r[2], r[3]);
    SetCrop(CScript::Read(params, "Crop", 0, 0));
    SetOffset(CScript::Read(params, "Offset", 0.0));
    // SetCrop raises the flag only on a change; a new script line always has to be measured
    // afresh.
    calcStat_ = true;
}

// Accepts two record layouts, told apart by the "background" key. With it, the record holds user
// parameters and CheckValues still has to derive the rest. Without it, the arrays are taken
// straight into the derived values, and an absent or differently typed one leaves its field as it
// was.
void AutoStretchModel::SetImageParameters(const ImageParameters& params) {
    if (params.contains("background")) {
        const std::vector<std::int32_t> r = params.get("background").is_int32_array()
                                                ? params.get("background").get_int32_array()
                                                : std::vector<std::int32_t>{};
        if (r.size() == 4) SetBackground(r[0], r[1], r[2], r[3]);
        const char* names[] = {"filter_r", "filter_g", "filter_b"};
        for (std::size_t i = 0; i < 3; ++i) {
            const ImageParameterValue v = params.get(names[i]);
            filter_[i] = v.is_float64() ? v.get_float64() : 0.0;
        }
        const ImageParameterValue crop = params.get("crop");
        if (crop.is_int32()) SetCrop(crop.get_int32());
        const ImageParameterValue offset = params.get("offset");
        // The first entry is enough because CheckValues gives all planes the same offset. A
        // negative one becomes 0, as a negative pending value would count as none.
        if (offset.is_float64_array() && !offset.get_float64_array().empty())
            pendingOffset_ = std::max(0.0, offset.get_float64_array()[0]);
        calcStat_ = true;
        return;
    }
    auto take = [&](const char* name, std::array<double, 3>& out) {
        const ImageParameterValue v = params.get(name);
        if (!v.is_float64_array()) return;
        const std::vector<double> a = v.get_float64_array();
        for (std::size_t i = 0; i < std::min<std::size_t>(3, a.size()); ++i) out[i] = a[i];
    };
    take("filter", filterVal_);
    take("bg_mean", bkgMean_);
    take("sigma", sigma_);
    take("offset", offsetVal_);
}

void AutoStretchHost::SetScriptParam(std::string& param) {
    // Cleared first, so that the early return below also leaves ImageProc refusing to run.
    ready_ = false;
    CZylImage* target = GetImage().get();
    if (!target || target->GetPlanes() < 3) return;
    model_.SetScriptParam(param);
    const auto r = model_.Background();
    // CheckValues takes the sky from the image, so the script's rectangle has to be on the target
    // before it is called.
    target->SetBkgRect(0, CRect{r[0], r[1], r[2], r[3]});
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    const AutoStretchModel::Check check = model_.CheckValues(*target, source, false);
    ready_ = check == AutoStretchModel::Check::Ok;
    if (!ready_) Report(check);
}

void AutoStretchHost::Report(AutoStretchModel::Check check) {
    const char* text = nullptr;
    switch (check) {
        case AutoStretchModel::Check::NotColour: text = AutoStretchModel::kNotColour; break;
        case AutoStretchModel::Check::NoBackground: text = AutoStretchModel::kNoBackground; break;
        case AutoStretchModel::Check::CropTooLarge: text = AutoStretchModel::kCropTooLarge; break;
        case AutoStretchModel::Check::Ok:
        // NoSky is refused without a message.
        case AutoStretchModel::Check::NoSky: break;
    }
    if (text) (void)ShowMessage(text, MB_OK);
}

// Tries the line on a separate model first and replays it only if that check returns Ok. The
// result is non-zero only when the replay succeeded and ready_ is set.
int AutoStretchHost::ScriptProc(std::string& param) {
    // Without three planes or a measured deviation there is nothing to
    // stretch against: the step is refused rather than reported as done.
    CZylImage* target = GetImage().get();
    if (!target || target->GetPlanes() < 3) return 0;
    // Measured before the replay is prepared, so that a line that cannot
    // apply leaves the image and its history as they were.
    {
        AutoStretchModel probe;
        probe.SetScriptParam(param);
        const CRect kept = target->GetBkgRect(0);
        const auto r = probe.Background();
        target->SetBkgRect(0, CRect{r[0], r[1], r[2], r[3]});
        CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
        const AutoStretchModel::Check check = probe.CheckValues(*target, source, false);
        // The rectangle was only lent to the check; it goes back before the result is looked at,
        // so a refusal leaves it as it was.
        target->SetBkgRect(0, kept);
        if (check != AutoStretchModel::Check::Ok) {
            Report(check);
            return 0;
        }
    }
    (void)ImageDialogCore::ScriptProc(param);
    const int done = ReplayImageProc(param);
    // The script's rectangle doesn't stay on the image after the replay, whatever the outcome.
    if (GetImage()) GetImage()->ClearBkgRect(0);
    return ready_ ? done : 0;
}

int AutoStretchHost::ImageProc(Context* context, int final) {
    (void) final;
    CZylImage* target = GetImage().get();
    if (!target || !ready_ || !model_.Measured()) return 0;
    // Without an undo image that has planes, the target serves as its own source.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : target;
    model_.AdjustLevel(*target, *source);
    model_.Apply(*target, *source, context);
    return 1;
}

void AutoStretchHost::ScriptToCmd(std::string& script, std::string& display) {
    display = AutoStretchModel::ScriptToCmd(script);
}

int AutoStretchHost::SetCmd() {
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
