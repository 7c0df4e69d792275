/*
 * Smooths an image's background from a maximum, a margin and a strength, set once for the whole
 * image or separately for three channels. Each setting lives in arrays of four: entry 0 is the
 * shared one, entries 1 to 3 belong to planes 0 to 2. Script and registry keep the maximum on a 0
 * to 255 scale in maxLevelCh, while maxCh holds the image level that Apply uses. The window works
 * on single copies that Select loads and the Take methods store back.
 */
#include "qord01/BkgSmoothModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/NumberText.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <locale.h>
#include <vector>

namespace lumivex::dlg {

namespace {

// The leading number of a list element in the "C" locale; text that is
// not a number (an empty text included) reads as 0.
double LeadingReal(const std::string& text) {
    // Created once and kept for the life of the process. A fixed locale makes 0.5 read the same
    // where the user's locale has a decimal comma.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    // Text such as inf or nan is a valid number for strtod_l, so it has to be turned to 0 here.
    return std::isfinite(v) ? v : 0.0;
}

// Three texts of a list; a value without a comma gives three empty texts.
std::array<std::string, 3> List3(const std::string& params, const char* key) {
    std::vector<std::string> items;
    // A failed read may leave some items behind; clearing them keeps a partial list from being
    // used. Elements missing from a short list stay empty texts and later read as 0.
    if (!CScript::Read(params, key, items, 3)) items.clear();
    std::array<std::string, 3> out;
    for (std::size_t i = 0; i < 3 && i < items.size(); ++i) out[i] = items[i];
    return out;
}

double Finite(double v) { return std::isfinite(v) ? v : 0.0; }

// The element of a float64 array, 0 past its end.
double At(const std::vector<double>& a, std::size_t i) { return i < a.size() ? a[i] : 0.0; }

}  // namespace

// NaN needs its own test because clamp compares with it in vain and would hand it back.
double BkgSmoothModel::Limit(double s) { return std::isnan(s) ? 0.0 : std::clamp(s, 0.0, kStrengthMax); }

std::string BkgSmoothModel::ScriptLine(int planes, int paletteChannel) const {
    // The form follows the palette channel and the plane count, not the model's own channel. Per
    // channel the values are joined by commas, as in 10,20,30, and SetScriptParam recognises such
    // a line by its comma. The threshold is taken from maxLevelCh, so it is on the 0 to 255 scale.
    const bool perChannel = planes > 2 && paletteChannel > 0;
    ScriptLineBuilder b(kCommand);
    auto item = [&](const char* key, const Array4& a) {
        if (perChannel)
            b.Text(key, FormatReal("%g", a[1]) + "," + FormatReal("%g", a[2]) + "," + FormatReal("%g", a[3]));
        else
            b.Text(key, FormatReal("%g", a[0]));
    };
    item("Threshold", maxLevelCh);
    item("Margin", bufCh);
    item("Weight", strengthCh);
    return b.Line(false);
}

std::string BkgSmoothModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(
        script,
        {{"BgSmooth", "バックグラウンドスムース"}, {"Threshold", "最大値"}, {"Margin", "緩衝幅"}, {"Weight", "強さ"}});
}

void BkgSmoothModel::SetRanges(const CZylImage& measured) {
    const bool colour = measured.GetPlanes() > 2;
    for (int c = 0; c < 4; ++c) {
        // Entries 0 and 1 both describe plane 0, entry 2 plane 1 and entry 3 plane 2; a grey image
        // gives plane 0 to all four. The hist bounds may later be moved by TakeMax, while the
        // range bounds remember where they return to.
        const int plane = colour && c > 0 ? c - 1 : 0;
        const auto i = static_cast<std::size_t>(c);
        histLowCh[i] = rangeLowCh[i] = measured.GetLevelMin(plane);
        histHighCh[i] = rangeHighCh[i] = measured.GetLevelMin(plane) + measured.GetLevelRange(plane);
    }
}

int BkgSmoothModel::SetScriptParam(const std::string& params, const CZylImage& measured) {
    // One comma anywhere in the parameters selects the per-channel form. The returned channel is 1
    // or 0 and tells the host which palette to show.
    const bool perChannel = params.find(',') != std::string::npos;
    channel = perChannel ? 1 : 0;
    // Opened to edit a step, the dialog has no other source for the
    // bounds the histogram returns to.
    SetRanges(measured);

    // The level scale of plane 0 applies to every channel's threshold; the limits below still come
    // from each channel's own plane.
    const double min0 = measured.GetLevelMin(0);
    const double range0 = measured.GetLevelRange(0);
    auto limited = [](double v, double low, double high) { return v > high ? high : v < low ? low : v; };
    // A per-channel line on a grey image falls through to entry 0, which PassArrays uses for such
    // an image.
    if (perChannel && measured.GetPlanes() > 2) {
        const auto thresholds = List3(params, "Threshold");
        const auto margins = List3(params, "Margin");
        const auto weights = List3(params, "Weight");
        for (int k = 0; k < 3; ++k) {
            const auto i = static_cast<std::size_t>(k) + 1;
            const double t = LeadingReal(thresholds[i - 1]);
            maxLevelCh[i] = t;
            histLowCh[i] = measured.GetLevelMin(k);
            histHighCh[i] = measured.GetLevelMin(k) + measured.GetLevelRange(k);
            // Turns the 0 to 255 threshold into an image level, rounding down: 128 with minimum 0
            // and range 4095 is 2055.5 and gives 2055. The result is then held within the
            // channel's bounds.
            maxCh[i] = limited(std::floor(t / 255.0 * range0 + min0), histLowCh[i], histHighCh[i]);
            bufCh[i] = LeadingReal(margins[i - 1]);
            strengthCh[i] = Limit(LeadingReal(weights[i - 1]));
        }
        return channel;
    }
    const double t = Finite(CScript::Read(params, "Threshold", 0.0));
    maxLevelCh[0] = t;
    histLowCh[0] = min0;
    histHighCh[0] = min0 + range0;
    // The shared threshold is rounded to the nearest level instead, so the same 128 gives 2056
    // here.
    maxCh[0] = limited(std::trunc(t / 255.0 * range0 + min0 + 0.5), histLowCh[0], histHighCh[0]);
    bufCh[0] = Finite(CScript::Read(params, "Margin", 0.0));
    strengthCh[0] = Limit(CScript::Read(params, "Weight", 0.0));
    return channel;
}

void BkgSmoothModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue mx = params.get("max");
    // The type of max decides the form for all three parameters, as HistoryParameters writes them.
    // The values are image levels already and need no scaling.
    if (mx.is_float64_array()) {
        channel = 1;
        auto array = [&](const char* name) {
            const ImageParameterValue v = params.get(name);
            // A parameter that is not an array gives an empty one, which At reads as zeros.
            return v.is_float64_array() ? v.get_float64_array() : std::vector<double>{};
        };
        const std::vector<double> m = mx.get_float64_array(), b = array("buff"), s = array("strength");
        for (std::size_t i = 0; i < 3; ++i) {
            maxCh[i + 1] = At(m, i);
            bufCh[i + 1] = At(b, i);
            strengthCh[i + 1] = At(s, i);
        }
        return;
    }
    channel = 0;
    auto single = [&](const char* name) {
        const ImageParameterValue v = params.get(name);
        return v.is_float64() ? v.get_float64() : 0.0;
    };
    maxCh[0] = single("max");
    bufCh[0] = single("buff");
    strengthCh[0] = single("strength");
}

void BkgSmoothModel::PassArrays(int planes, double maxs[3], double buffs[3], double strengths[3]) const {
    // A grey image has only the all-channel entry to give: a per-channel
    // line replayed on it would otherwise smooth with zeros.
    const bool perChannel = channel > 0 && planes > 2;
    // The three slots are filled in both forms; with a shared setting each repeats entry 0.
    // Strength is limited once more because history values arrive without a limit.
    for (std::size_t p = 0; p < 3; ++p) {
        const std::size_t i = perChannel ? p + 1 : 0;
        maxs[p] = maxCh[i];
        buffs[p] = bufCh[i];
        strengths[p] = Limit(strengthCh[i]);
    }
}

ImageParameters BkgSmoothModel::HistoryParameters(int planes) const {
    double maxs[3], buffs[3], strengths[3];
    PassArrays(planes, maxs, buffs, strengths);
    ImageParameters p;
    // This test must stay the same as in PassArrays. Arrays are stored for the per-channel form
    // and single numbers otherwise, where the three slots are equal and the first will do.
    if (channel > 0 && planes > 2) {
        p.set("max", std::vector<double>(maxs, maxs + 3));
        p.set("buff", std::vector<double>(buffs, buffs + 3));
        p.set("strength", std::vector<double>(strengths, strengths + 3));
    } else {
        p.set("max", maxs[0]);
        p.set("buff", buffs[0]);
        p.set("strength", strengths[0]);
    }
    return p;
}

void BkgSmoothModel::Apply(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context, int progress) const {
    double maxs[3], buffs[3], strengths[3];
    PassArrays(target.GetPlanes(), maxs, buffs, strengths);
    // The step is prepared with the same values that are passed to the filter, while the target is
    // not yet lent.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, &source, HistoryParameters(target.GetPlanes()), context);
    {
        // The inner block ends the loan before the history step is committed.
        lumivex::LentImage<CImgFilterMisc> lent(target);
        lent->BkgSmooth(maxs, buffs, 0, strengths, 0.0, lent.Arg(&source), context, progress);
    }
    committer.commit();
}

void BkgSmoothModel::UpdateRegistry(int save) {
    // The suffix order matches the channel index, with the shared entry first.
    static const char* const kSuffix[4] = {"_RGB", "_R", "_G", "_B"};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::string s = kSuffix[i];
        // The stored maximum is the 0 to 255 value, not an image level; Initialise converts it for
        // the image at hand.
        CRegistry::UpdateReg(kSection, "Max" + s, 0.0, maxLevelCh[i], save);
        CRegistry::UpdateReg(kSection, "Buf" + s, 0.0, bufCh[i], save);
        CRegistry::UpdateReg(kSection, "R" + s, 0.0, strengthCh[i], save);
    }
}

// --- The window's value rules ---

void BkgSmoothModel::Initialise(const CZylImage& measured, int paletteChannel) {
    // Must come first, since the thresholds below are limited by the bounds it sets.
    SetRanges(measured);
    // A grey image converts entry 0 alone; a colour image converts all four.
    const int last = measured.GetPlanes() > 2 ? 3 : 0;
    const double min0 = measured.GetLevelMin(0), range0 = measured.GetLevelRange(0);
    for (int c = 0; c <= last; ++c) {
        const auto i = static_cast<std::size_t>(c);
        const double v = std::floor(maxLevelCh[i] / 255.0 * range0 + min0);
        maxCh[i] = v > rangeHighCh[i] ? rangeHighCh[i] : v < rangeLowCh[i] ? rangeLowCh[i] : v;
    }
    // The working copies are loaded only after the arrays are complete. A grey image is held to
    // the shared channel.
    Select(last ? std::clamp(paletteChannel, 0, 3) : 0);
}

void BkgSmoothModel::Select(int channelIndex) {
    // Copies the chosen entry into the single values the window edits. Edits that no Take method
    // has stored are overwritten.
    channel = std::clamp(channelIndex, 0, 3);
    const auto c = static_cast<std::size_t>(channel);
    histLow = histLowCh[c];
    histHigh = histHighCh[c];
    max = maxCh[c];
    maxLevel = maxLevelCh[c];
    buf = bufCh[c];
    strength = strengthCh[c];
}

void BkgSmoothModel::MeasureData(const CZylImage& measured) {
    const auto [lo, hi] = measured.GetMinMax(0);
    // The minimum drops its fraction and the maximum is rounded, so 1000.6 gives 1001.
    dataMin = static_cast<int>(std::trunc(lo));
    dataMax = static_cast<int>(std::trunc(hi + 0.5));
}

bool BkgSmoothModel::TakeMax(const CZylImage& target, int paletteChannel) {
    // A value outside the measured data is refused before anything changes. The negated form
    // refuses NaN too.
    if (!(dataMin <= max && max <= dataMax)) return false;
    const auto c = static_cast<std::size_t>(std::clamp(channel, 0, 3));
    // The histogram bounds stretch to include the new maximum and go back once it lies inside
    // again. With a range of 0 to 4095, a maximum of 5000 moves the upper bound to 5000, and a
    // later 3000 returns it to 4095.
    if (histLow > max)
        histLow = histLowCh[c] = max;
    else if (max > rangeLowCh[c])
        histLow = histLowCh[c] = rangeLowCh[c];
    if (max > histHigh)
        histHigh = histHighCh[c] = max;
    else if (rangeHighCh[c] > max)
        histHigh = histHighCh[c] = rangeHighCh[c];
    const double range0 = target.GetLevelRange(0);
    // The reverse of the threshold conversion, back to the 0 to 255 scale; an image with no level
    // range gives 0 rather than a division by zero.
    maxLevel = range0 != 0.0 ? (max - target.GetLevelMin(0)) / range0 * 255.0 : 0.0;
    // The bounds above belong to the selected channel, while the value is stored under the palette
    // channel.
    const auto p = static_cast<std::size_t>(std::clamp(paletteChannel, 0, 3));
    maxCh[p] = max;
    maxLevelCh[p] = maxLevel;
    return true;
}

void BkgSmoothModel::TakeBuf(int paletteChannel) { bufCh[std::size_t(std::clamp(paletteChannel, 0, 3))] = buf; }

void BkgSmoothModel::TakeStrength(int paletteChannel) {
    // The working copy is corrected as well, so it agrees with what is stored.
    strength = Limit(strength);
    strengthCh[std::size_t(std::clamp(paletteChannel, 0, 3))] = strength;
}

int BkgSmoothModel::ValueToPos(double v, int sliderRange) const {
    const double w = histHigh - histLow;
    // An empty histogram span has no position to give and would divide by zero. Otherwise, with
    // bounds 0 to 4000 and 200 slider steps, a value of 1000 lands on 50.
    if (!(w != 0.0)) return 0;
    return static_cast<int>(std::trunc((v - histLow) / w * sliderRange));
}

double BkgSmoothModel::PosToValue(int pos, int sliderRange) const {
    // Without slider steps the lower bound is the answer. Otherwise this reverses ValueToPos:
    // position 50 of 200 over 0 to 4000 is 1000, and the width of one step, 20, is passed along to
    // V.
    if (sliderRange <= 0) return histLow;
    const double w = histHigh - histLow;
    return CFltPtrCtrl::V(double(pos) / sliderRange * w + histLow, w / sliderRange);
}

// --- The window-less host ---

CZylImage* BkgSmoothHost::Source() const {
    // The undo image serves as the source only when it holds planes; otherwise the image is its
    // own source. Callers check GetImage first, because they dereference the result.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void BkgSmoothHost::SetScriptParam(std::string& param) {
    if (!GetImage()) return;
    // The model is loaded first, and the channel it returns, 1 for a per-channel line and 0 for a
    // shared one, sets the palette.
    SetDispChannelPalette(model_.SetScriptParam(param, *Source()), 1);
}

int BkgSmoothHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base step has already run at this point; without an image there is nothing to replay and
    // the result is 0.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int BkgSmoothHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Apply returns nothing, so reaching this call with an image counts as success.
    model_.Apply(*GetImage(), *Source(), context, final);
    return 1;
}

void BkgSmoothHost::ScriptToCmd(std::string& script, std::string& display) {
    display = BkgSmoothModel::ScriptToCmd(script);
}

int BkgSmoothHost::SetCmd() {
    // Without an image one plane is assumed, which makes ScriptLine write the shared form.
    const int planes = GetImage() ? GetImage()->GetPlanes() : 1;
    script_ = model_.ScriptLine(planes, GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
