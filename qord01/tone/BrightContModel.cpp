/*
 * Keeps brightness and contrast in four slots, slot 0 for the image as a whole and slots 1 to 3
 * for its single planes, and runs them through CImgBright. Edits, spins and slider moves end in
 * Store, which keeps the shown pair and the current channel's slot equal. The host parses a script
 * into the slots, replays it on the image and can write the slots out again as a script. The mean
 * level has to be set before the replay, because Apply hands the stored average to the filter.
 */
#include "qord01/BrightContModel.h"

#include "qord01/ChannelRules.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace lumivex::dlg {

namespace {

// The leading number of a list element in the "C" locale; text that is
// not a number reads as 0.
double LeadingReal(const std::string& text) {
    // Created once and kept for the life of the process. Plain strtod follows the current locale,
    // and under one with a decimal comma "1.5" would stop at the point and read as 1.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    return std::isfinite(v) ? v : 0.0;
}

}  // namespace

double BrightContModel::Clamp(double value) {
    // NaN compares false with both limits, so std::clamp would let it through.
    if (std::isnan(value)) return 0.0;
    return std::clamp(value, kMin, kMax);
}

void BrightContModel::Reset() {
    brightCh_.fill(0.0);
    contrastCh_.fill(0.0);
    bright_ = contrast_ = 0.0;
}

void BrightContModel::InitChannel(int channel) {
    channel_ = std::clamp(channel, 0, 3);
    bright_ = brightCh_[static_cast<std::size_t>(channel_)];
    contrast_ = contrastCh_[static_cast<std::size_t>(channel_)];
}

// Truncates before the offset is added, so fractions drop towards the centre: -0.5 gives 0 + 100 =
// 100.
int BrightContModel::SliderPos(double value) { return static_cast<int>(std::trunc(Clamp(value))) + 100; }

// Truncates after the offset is added, so negative fractions drop away from the centre: -0.5 gives
// 99.5 and then 99, where SliderPos gives 100.
int BrightContModel::InitSliderPos(double value) { return static_cast<int>(std::trunc(Clamp(value) + 100.0)); }

// The one place where user input changes a value. The shown value and the channel's slot are
// written together, so a later ChangePlane brings back what was last shown.
void BrightContModel::Store(Field field, double value) {
    value = Clamp(value);
    const auto i = static_cast<std::size_t>(std::clamp(channel_, 0, 3));
    if (field == Field::Bright) {
        bright_ = value;
        brightCh_[i] = value;
    } else {
        contrast_ = value;
        contrastCh_[i] = value;
    }
}

void BrightContModel::OnEdit(Field field, double value) { Store(field, value); }

void BrightContModel::OnSpin(Field field, int delta) {
    Store(field, SpinStep(SpinRule::kUpAtOrBelowZero, Shown(field), delta, 1.0));
}

// Position 100 is the zero point: 150 stores 50 and 30 stores -70.
void BrightContModel::OnSlider(Field field, int pos) { Store(field, static_cast<double>(pos) - 100.0); }

bool BrightContModel::ChangePlane(int channel) {
    channel = std::clamp(channel, 0, 3);
    if (channel == channel_) return false;
    channel_ = channel;
    // SetImageParameters fills the slots without a range check, so the limits are applied here on
    // the way to the shown pair.
    bright_ = Clamp(brightCh_[static_cast<std::size_t>(channel)]);
    contrast_ = Clamp(contrastCh_[static_cast<std::size_t>(channel)]);
    return true;
}

// Three comma-separated values are written only for a colour image with a single channel selected,
// otherwise slot 0 alone. The comma matters: SetScriptParam tells the two forms apart by it.
std::string BrightContModel::ScriptLine(bool colour, int paletteChannel) const {
    std::string line = std::string(kCommand) + " ";
    if (colour && paletteChannel > 0) {
        line += "Brightness=" + FormatReal("%g", brightCh_[1]) + "," + FormatReal("%g", brightCh_[2]) + "," +
                FormatReal("%g", brightCh_[3]) + " ";
        line += "Contrast=" + FormatReal("%g", contrastCh_[1]) + "," + FormatReal("%g", contrastCh_[2]) + "," +
                FormatReal("%g", contrastCh_[3]) + " ";
    } else {
        line += "Brightness=" + FormatReal("%g", brightCh_[0]) + " ";
        line += "Contrast=" + FormatReal("%g", contrastCh_[0]) + " ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string BrightContModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(
        script, {{"BrightCont", "明るさ/コントラスト"}, {"Brightness", "明るさ"}, {"Contrast", "コントラスト"}});
}

// A comma anywhere in the text marks the per-channel form. The return value reports that form even
// for a monochrome image, and the host uses it as the channel palette.
int BrightContModel::SetScriptParam(const std::string& params, bool colour) {
    const bool perChannel = params.find(',') != std::string::npos;
    // A monochrome image has only the all-channel entry: a per-channel
    // text's first numbers go there and are the ones applied.
    channel_ = perChannel && colour ? 1 : 0;
    if (perChannel && colour) {
        auto readList = [&params](const char* key, std::array<double, 4>& into) {
            std::vector<std::string> items;
            if (!CScript::Read(params, key, items)) items.clear();
            // A missing key or a short list gives 0 for the rest: "10,20" fills slots 1 to 3 with
            // 10, 20 and 0. Slot 0 is not touched.
            for (std::size_t i = 0; i < 3; ++i) into[i + 1] = i < items.size() ? Clamp(LeadingReal(items[i])) : 0.0;
        };
        readList("Brightness", brightCh_);
        readList("Contrast", contrastCh_);
    } else {
        brightCh_[0] = Clamp(CScript::Read(params, "Brightness", 0.0));
        contrastCh_[0] = Clamp(CScript::Read(params, "Contrast", 0.0));
    }
    bright_ = brightCh_[static_cast<std::size_t>(channel_)];
    contrast_ = contrastCh_[static_cast<std::size_t>(channel_)];
    return perChannel ? 1 : 0;
}

// Fills the slots only. The current channel and the shown pair stay as they were, so Arrays goes
// on choosing slots by the channel set earlier.
void BrightContModel::SetImageParameters(const ImageParameters& params) {
    auto take = [&params](const char* name, std::array<double, 4>& into) {
        const ImageParameterValue v = params.get(name);
        if (v.is_float64_array()) {
            // A shorter array leaves the missing channels at 0.
            const std::vector<double> a = v.get_float64_array();
            for (std::size_t i = 0; i < 3; ++i)
                into[i + 1] = i < a.size() ? static_cast<double>(static_cast<float>(a[i])) : 0.0;
        } else {
            into[0] = v.is_float64() ? static_cast<double>(static_cast<float>(v.get_float64())) : 0.0;
        }
    };
    take("brightness", brightCh_);
    take("contrast", contrastCh_);
}

void BrightContModel::Arrays(float brightness[3], float contrast[3]) const {
    for (std::size_t i = 0; i < 3; ++i) {
        // Channel 0 repeats slot 0 for the three planes. Any other channel selects the whole set
        // of slots 1 to 3, not just its own slot.
        const std::size_t k = channel_ == 0 ? 0 : i + 1;
        brightness[i] = static_cast<float>(brightCh_[k]);
        contrast[i] = static_cast<float>(contrastCh_[k]);
    }
}

double BrightContModel::MeanLevel(CZylImage& image) {
    if (image.GetPlanes() < 3) return image.GetAvrGray256f(0);
    return (static_cast<double>(image.GetAvrGray256f(0)) + image.GetAvrGray256f(1) + image.GetAvrGray256f(2)) / 3.0;
}

void BrightContModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
                            int progress) const {
    float b[3], c[3];
    Arrays(b, c);
    lumivex::LentImage<CImgBright> lent(target);
    // Without a separate source the target is both input and output.
    lent->Do(b, c, average_, lent.Arg(source ? source : &target), context, progress);
}

// --- The window-less host ---

void BrightContHost::SetScriptParam(std::string& param) {
    const bool colour = GetImage() && GetImage()->GetPlanes() > 2;
    SetDispChannelPalette(model_.SetScriptParam(param, colour), 1);
}

int BrightContHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // An undo image without planes counts as absent. The mean is taken from the same image that
    // ImageProc will read, not from an already processed result.
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    model_.SetAverage(BrightContModel::MeanLevel(*source));
    return ReplayImageProc(param);
}

int BrightContHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    model_.Apply(*GetImage(), source, context, final);
    return 1;
}

void BrightContHost::ScriptToCmd(std::string& script, std::string& display) {
    display = BrightContModel::ScriptToCmd(script);
}

int BrightContHost::SetCmd() {
    const bool colour = GetImage() && GetImage()->GetPlanes() > 2;
    script_ = model_.ScriptLine(colour, GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
