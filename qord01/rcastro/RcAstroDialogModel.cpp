/*
 * Keeps the settings of three RC-Astro tools and converts them between registry values, script
 * lines, Japanese display text and program options. A base model handles slider positions and the
 * run itself, while one derived model per tool supplies the names, limits and option strings.
 * Settings arrive from the registry, a script line or the parameters of an earlier step. BuildRun
 * turns them into an option string, which ImageProc hands to ExecuteRcAstroTool. The host at the
 * end drives a model without a window: SetScriptParam fills the settings, SetCmd writes them back
 * as script and display text, and ImageProc runs the tool on the dialog's images.
 */
#include "qord01/RcAstroDialogModel.h"

#include "qord01/RcAstro.h"
#include "qord01/ResizeModel.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcim/ImageParameters.h"
#include "qorcst/MessageBoxModel.h"
#include "qordcm/LumivexDocInterface.h"
#include "qordcm/Script.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include "platform/Utf16Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivex::dlg {
namespace {

const char* Flag(int on) { return on ? "True" : "False"; }

// NaN needs its own test because std::clamp returns NaN unchanged, and GetSliderValue would then
// convert it to an integer, which is undefined.
double ClampReal(double v, double low, double high) {
    if (std::isnan(v)) return low;
    return std::clamp(v, low, high);
}

// The cast makes a negative count print as a large unsigned number: -1 gives 4294967295 where int
// is 32 bits wide.
std::string Count(int value) { return std::to_string(static_cast<unsigned>(value)); }

const char* kTrue = "True";
const char* kFalse = "False";

// The closing pairs of every tool's display text.
void AddFlagWords(std::vector<std::pair<std::string, std::string>>& pairs) {
    // Each tool appends these after its own names, so its list is complete before the general
    // words True and False follow.
    pairs.emplace_back("RoundLevel", "レベル値の範囲に丸める");
    pairs.emplace_back(kTrue, "する");
    pairs.emplace_back(kFalse, "しない");
}

// Typed reads from a step's parameters. A value of another type reads as false, 0.0 or empty text
// instead of failing. The struct keeps a reference, so it must not outlive the parameters it
// wraps.
struct Params {
    const ImageParameters& p;
    ImageParameterValue v(const char* name) const { return p.get(name); }
    bool Bool(const char* name) const {
        const ImageParameterValue x = v(name);
        return x.is_bool() && x.get_bool();
    }
    // Bool answers false both for a stored false and for a value that is no bool at all. This
    // tells the two apart, which the PSF setting of BxtModel depends on.
    bool Has(const char* name) const { return v(name).is_bool(); }
    double Real(const char* name) const {
        const ImageParameterValue x = v(name);
        return x.is_float64() ? x.get_float64() : 0.0;
    }
    std::string Text(const char* name) const {
        const ImageParameterValue x = v(name);
        return x.is_string() ? text::utf16_to_utf8(x.get_string()) : std::string();
    }
};

}  // namespace

RcAstroDialogModel::~RcAstroDialogModel() = default;

// Changes the flag for the words True and False and leaves it as it was for anything else, so a
// missing key keeps the value the setting already had.
void ReadScriptFlag(const std::string& params, const char* key, int& flag) {
    const std::string value = CScript::Read(params, key);
    if (CScript::Same(value, kTrue)) flag = 1;
    if (CScript::Same(value, kFalse)) flag = 0;
}

void RcAstroDialogModel::SetScriptParam(const std::string& params) {
    // The registry pass comes before the script's keys so that the script has the last word.
    // ReadScriptKeys uses the current settings as fallbacks, so the reverse order would let
    // registry values replace what the script asked for.
    UpdateRegistryValue(0);
    ReadScriptKeys(params);
}

// A model that does not override this has an empty slider table, so the conversions below answer
// kUnknownPosition or NaN for every index.
const std::vector<RcAstroSlider>& RcAstroDialogModel::Sliders() const {
    static const std::vector<RcAstroSlider> none;
    return none;
}

double* RcAstroDialogModel::SliderSetting(int) { return nullptr; }

// A position is the bounded value times the slider's scale, rounded to the nearest whole number.
// With limits 0 to 0.7 and scale 100, 0.356 gives 36, and 0.9 is first cut to 0.7 and gives 70.
std::int32_t RcAstroDialogModel::GetSliderValue(int index, double value) const {
    const auto& sliders = Sliders();
    if (index < 0 || index >= static_cast<int>(sliders.size())) return kUnknownPosition;
    const RcAstroSlider& s = sliders[static_cast<std::size_t>(index)];
    return static_cast<std::int32_t>(std::round(ClampReal(value, s.low, s.high) * s.scale));
}

std::int32_t RcAstroDialogModel::GetSliderValue(int index) {
    const double* v = SliderSetting(index);
    return v ? GetSliderValue(index, *v) : kUnknownPosition;
}

// The way back from a position: at scale 100, position 35 is 0.35. The result is bounded too, so a
// position beyond the slider's ends yields the nearest limit. An unknown index gives NaN.
double RcAstroDialogModel::GetRealValue(int index, int position) const {
    const auto& sliders = Sliders();
    if (index < 0 || index >= static_cast<int>(sliders.size())) return std::numeric_limits<double>::quiet_NaN();
    const RcAstroSlider& s = sliders[static_cast<std::size_t>(index)];
    return ClampReal(position / s.scale, s.low, s.high);
}

void RcAstroDialogModel::Slide(int index, int position) {
    // The null test comes first, so an index without a setting stores nothing.
    if (double* v = SliderSetting(index)) *v = GetRealValue(index, position);
}

// A negative delta raises the value. With scale 10, a value of 5.0 and delta -1 it becomes 5.1, or
// 6.0 with ctrl, which makes the step ten times as large. The result tells the caller whether the
// setting changed.
bool RcAstroDialogModel::Spin(int index, int delta, bool ctrl) {
    double* v = SliderSetting(index);
    if (!v) return false;
    // This access is not range checked: an index for which SliderSetting returns an address must
    // also have an entry in Sliders(). Keep both in step when a slider is added.
    const RcAstroSlider& s = Sliders()[static_cast<std::size_t>(index)];
    const double step = (ctrl ? 10.0 : 1.0) / s.scale;
    const double next = ClampReal(*v - delta * step, s.low, s.high);
    // At a limit the bounded value equals the old one, so nothing is reported as changed. A NaN
    // setting compares unequal to everything and is therefore replaced by the low limit.
    if (next == *v) return false;
    *v = next;
    return true;
}

// Builds the run from the settings and hands it to the shared executor. If BuildRun refuses, its
// message is shown here, errorShown becomes 1 so that the caller knows, and the result is 0
// without the tool being started.
int RcAstroDialogModel::ImageProc(const std::shared_ptr<CVmManager>& manager, CZylImage* target, CZylImage* source,
                                  ImageProcExecuteContext* context, const std::string& docTitle,
                                  CLumivexDocInterface** newDocument, int* errorShown) const {
    RcAstroRun run;
    std::string message;
    if (!BuildRun(run, message)) {
        (void)rcastro::CurrentRunHost().MessageBox(message, MB_OK | MB_ICONWARNING, std::string());
        if (errorShown) *errorShown = 1;
        return 0;
    }
    const Tool& tool = GetTool();
    // The document title and the slot for a new document are passed on just for a run with stars,
    // and the PSF values when the run carries them; otherwise the executor gets an empty title and
    // null pointers. The PSF pointer refers to the local run, so it is valid for the length of
    // this call.
    return rcastro::ExecuteRcAstroTool(manager, target, source, context, tool.word, tool.display, run.options,
                                       run.roundLevel, run.stars, run.stars ? docTitle : std::string(),
                                       run.stars ? newDocument : nullptr, run.withPsf ? &run.psf : nullptr, errorShown);
}

// --- BlurXTerminator ---

const RcAstroDialogModel::Tool BxtModel::kTool = {"ぼけ除去(BlurXTerminator)", "Dialog\\BlurXTerminator",
                                                  "BlurXTerminator", "bxt", "BlurXTerminator"};

// Low limit, high limit and scale of each slider. A scale of 100 gives steps of 0.01, and 10 gives
// steps of 0.1. Clamp repeats the limits as literals, so a changed limit must be changed there as
// well.
const std::vector<RcAstroSlider>& BxtModel::Sliders() const {
    static const std::vector<RcAstroSlider> sliders = {
        {0.0, 0.7, 100.0}, {-0.5, 0.5, 100.0}, {0.0, 1.0, 100.0}, {0.0, 8.0, 10.0}};
    return sliders;
}

double* BxtModel::SliderSetting(int index) {
    switch (index) {
        case kStars: return &sharpenStars;
        case kHalos: return &adjustHalos;
        case kNonstellar: return &sharpenNonstellar;
        case kRadius: return &radius;
        default: return nullptr;
    }
}

// The registry names are not the script keys: SharpenStars here is StellarSharpenStars in a script
// line, and AdjustStarHalos is StellarStarHalos. The defaults given here match what Reset sets.
void BxtModel::UpdateRegistryValue(int save) {
    const char* s = kTool.section;
    CRegistry::UpdateReg(s, "Sharpen", 1, sharpen, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(s, "SharpenStars", 0.0, sharpenStars, save);
    CRegistry::UpdateReg(s, "AdjustStarHalos", 0.0, adjustHalos, save);
    CRegistry::UpdateReg(s, "SharpenNonstellar", 0.0, sharpenNonstellar, save);
    CRegistry::UpdateReg(s, "AutoNonstellarRadius", 0, radiusMode, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(s, "NonstellarRadius", 0.0, radius, save);
    CRegistry::UpdateReg(s, "RoundLevel", 0, roundLevel, CRegistry::TYPE_BOOL, save);
}

// Writes just the keys that matter for the current choice. With sharpening off the line has
// Sharpen and RoundLevel alone, and the manual radius appears only in manual mode. When such a
// line is read back, the keys left out keep the values they had before.
std::string BxtModel::SetCmd() const {
    ScriptLineBuilder line(kTool.command);
    line.Text("Sharpen", Flag(sharpen));
    if (sharpen) {
        line.Real("StellarSharpenStars", sharpenStars)
            .Real("StellarStarHalos", adjustHalos)
            .Real("NonstellarSharpen", sharpenNonstellar)
            .Text("NonstellarMethodRadius", radiusMode == 1 ? "Manual" : "Auto");
        if (radiusMode == 1) line.Real("NonstellarManualRadius", radius);
    }
    line.Text("RoundLevel", Flag(roundLevel));
    return line.Line(false);
}

std::string BxtModel::ScriptToCmd(const std::string& line) const {
    // Order counts here. Sharpen is part of StellarSharpenStars and NonstellarSharpen, so it
    // stands after them; replaced earlier, it would break up the longer names before their own
    // pairs were reached.
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"BlurXTerminator", "ぼけ除去(BlurXTerminator)"},
        {"StellarSharpenStars", "恒星調整(シャープ)"},
        {"StellarStarHalos", "恒星調整(ハロー調整)"},
        {"NonstellarSharpen", "非恒星調整(シャープ)"},
        {"NonstellarMethodRadius=Auto", "非恒星調整(PSF半径(方法))=自動"},
        {"NonstellarMethodRadius=Manual", "非恒星調整(PSF半径(方法))=手動"},
        {"NonstellarManualRadius", "非恒星調整(PSF半径(手動))"},
        {"Sharpen", "シャープ化"}};
    AddFlagWords(pairs);
    return ReplaceInOrder(line, pairs);
}

void BxtModel::ReadScriptKeys(const std::string& params) {
    ReadScriptFlag(params, "Sharpen", sharpen);
    sharpenStars = CScript::Read(params, "StellarSharpenStars", sharpenStars);
    adjustHalos = CScript::Read(params, "StellarStarHalos", adjustHalos);
    sharpenNonstellar = CScript::Read(params, "NonstellarSharpen", sharpenNonstellar);
    const std::string method = CScript::Read(params, "NonstellarMethodRadius");
    // An unknown or missing method matches neither word and leaves radiusMode alone.
    if (CScript::Same(method, "Auto")) radiusMode = 0;
    if (CScript::Same(method, "Manual")) radiusMode = 1;
    radius = CScript::Read(params, "NonstellarManualRadius", radius);
    ReadScriptFlag(params, "RoundLevel", roundLevel);
}

// Rebuilds the settings from a recorded step, as the counterpart of BuildRun. Sharpening counts as
// on unless the option text has --correct-only, and an amount that is missing from the text
// becomes 0.
void BxtModel::SetImageParameters(const ImageParameters& params) {
    const Params p{params};
    const rcastro::RcAstroOptions options = rcastro::ParseRcAstroOptions(p.Text("options"));
    sharpen = options.count("--correct-only") ? 0 : 1;
    sharpenStars = rcastro::GetRcAstroOptionNumber(options, "--ss", 0.0);
    adjustHalos = rcastro::GetRcAstroOptionNumber(options, "--ash", 0.0);
    sharpenNonstellar = rcastro::GetRcAstroOptionNumber(options, "--sn", 0.0);
    // A step without PSF parameters (correction only) shows the automatic
    // radius.
    radiusMode = p.Has("automatic_psf") && !p.Bool("automatic_psf") ? 1 : 0;
    radius = p.Real("psf_radius");
    roundLevel = p.Bool("round_level") ? 1 : 0;
}

// Brings the amounts back within the slider limits after they came from a script, the registry or
// a recorded step, none of which checks them here. NaN becomes the low limit, which is -0.5 for
// the halo amount.
void BxtModel::Clamp() {
    sharpenStars = ClampReal(sharpenStars, 0.0, 0.7);
    adjustHalos = ClampReal(adjustHalos, -0.5, 0.5);
    sharpenNonstellar = ClampReal(sharpenNonstellar, 0.0, 1.0);
    radius = ClampReal(radius, 0.0, 8.0);
}

void BxtModel::Reset() {
    sharpen = 1;
    sharpenStars = adjustHalos = sharpenNonstellar = 0.0;
    radiusMode = 0;
    radius = 0.0;
    roundLevel = 0;
}

bool BxtModel::BuildRun(RcAstroRun& run, std::string&) const {
    // Starting from a fresh run drops anything a reused object still holds, such as PSF values
    // from an earlier call.
    run = RcAstroRun{};
    run.roundLevel = roundLevel != 0;
    // Correction alone takes no amounts. Returning here leaves withPsf at its initial state, so
    // the amounts and the radius set in the dialog do not reach the program.
    if (!sharpen) {
        run.options = "--correct-only";
        return true;
    }
    rcastro::AppendRcAstroOption(run.options, "--ss", sharpenStars);
    rcastro::AppendRcAstroOption(run.options, "--ash", adjustHalos);
    rcastro::AppendRcAstroOption(run.options, "--sn", sharpenNonstellar);
    run.withPsf = true;
    // The run stores the opposite sense of radiusMode: 0 in the model means automatic, which is 1
    // here. The radius is copied in both cases.
    run.psf.automatic = radiusMode == 0 ? 1 : 0;
    run.psf.radius = radius;
    return true;
}

// --- NoiseXTerminator ---

const RcAstroDialogModel::Tool NxtModel::kTool = {"ノイズ除去(NoiseXTerminator)", "Dialog\\NoiseXTerminator",
                                                  "NoiseXTerminator", "nxt", "NoiseXTerminator"};

namespace {

// One amount has three names: its registry value, its script key and its program option, plus the
// default used by all three readers. Registry and script names identify stored data, so a changed
// spelling would no longer find values saved under the old one. Both scale entries share --fs,
// which is unambiguous because a run contains the amounts of a single mode.
struct NxtAmount {
    const char* registry;
    const char* script;
    const char* option;
    double def;
};

// Slider indexes 0..10.
const NxtAmount kNxtAmounts[11] = {
    {"Normal_DenoiseDenoise", "Normal_Denoise", "--dn", 0.0},
    {"IntensityColor_DenoiseIntensity", "IntensityColor_Intensity", "--di", 0.0},
    {"IntensityColor_DenoiseColor", "IntensityColor_Color", "--dc", 0.0},
    {"HighLowFrequency_DenoiseHigh", "HighLowFrequency_High", "--dhf", 0.0},
    {"HighLowFrequency_DenoiseyLow", "HighLowFrequency_Low", "--dlf", 0.0},
    {"HighLowFrequency_DenoiseScale", "HighLowFrequency_Scale", "--fs", 5.0},
    {"Hybrid_DenoiseHighFrequencyIntensity", "Hybrid_HighFrequencyIntensity", "--dihf", 0.0},
    {"Hybrid_DenoiseHighFrequencyColor", "Hybrid_HighFrequencyColor", "--dchf", 0.0},
    {"Hybrid_DenoiseLowFrequencyIntensity", "Hybrid_LowFrequencyIntensity", "--dilf", 0.0},
    {"Hybrid_DenoiseLowFrequencyColor", "Hybrid_LowFrequencyColor", "--dclf", 0.0},
    {"Hybrid_DenoiseScale", "Hybrid_FrequencyScale", "--fs", 5.0},
};

// Indexed by mode, and used unchanged as registry name and as script key.
const char* const kNxtIterations[4] = {"Normal_Iterations", "IntensityColor_Iterations", "HighLowFrequency_Iterations",
                                       "Hybrid_Iterations"};

}  // namespace

// The value doubles as index into kNxtIterations and iterations and as the case in ModeSliders. A
// new mode therefore needs an entry in all of them and a wider range check wherever mode is tested
// against 3 or 4.
const std::vector<NxtModel::Mode>& NxtModel::Modes() {
    static const std::vector<Mode> modes = {{0, "Normal", "強度"},
                                            {1, "IntensityColor", "輝度・色"},
                                            {2, "HighLowFrequency", "高周波・低周波"},
                                            {3, "Hybrid", "複合"}};
    return modes;
}

// Slider indexes that belong to a mode, in the order in which SetCmd and BuildRun write them. The
// indexes also address kNxtAmounts and amounts. An unknown mode has none.
std::vector<int> NxtModel::ModeSliders(int m) {
    switch (m) {
        case 0: return {0};
        case 1: return {1, 2};
        case 2: return {3, 4, 5};
        case 3: return {6, 7, 8, 9, 10};
        default: return {};
    }
}

const std::vector<RcAstroSlider>& NxtModel::Sliders() const {
    static const std::vector<RcAstroSlider> sliders = [] {
        std::vector<RcAstroSlider> s(11, RcAstroSlider{0.0, 1.0, 100.0});
        // The two scale sliders run from 1 to 100 in steps of 0.1, so their positions go from 10
        // to 1000 and the default of 5.0 sits at 50. The other nine are fractions from 0 to 1.
        s[5] = s[10] = RcAstroSlider{1.0, 100.0, 10.0};
        return s;
    }();
    return sliders;
}

double* NxtModel::SliderSetting(int index) { return index >= 0 && index < 11 ? &amounts[index] : nullptr; }

void NxtModel::UpdateRegistryValue(int save) {
    const char* s = kTool.section;
    CRegistry::UpdateReg(s, "Mode", 0, mode, CRegistry::TYPE_INT, save);
    // The amounts and counts of all four modes are handled, not just those of the current one, so
    // a mode that is not selected keeps its own values.
    for (int i = 0; i < 11; ++i) CRegistry::UpdateReg(s, kNxtAmounts[i].registry, kNxtAmounts[i].def, amounts[i], save);
    for (int m = 0; m < 4; ++m) CRegistry::UpdateReg(s, kNxtIterations[m], 2, iterations[m], CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(s, "RoundLevel", 0, roundLevel, CRegistry::TYPE_BOOL, save);
}

std::string NxtModel::SetCmd() const {
    ScriptLineBuilder line(kTool.command);
    const char* name = "Unknown";
    for (const Mode& m : Modes())
        if (m.value == mode) name = m.name;
    line.Text("Mode", name);
    // This test keeps kNxtIterations and iterations from being indexed out of range. A mode
    // outside 0 to 3 is written as Unknown, without amounts or count.
    if (mode >= 0 && mode < 4) {
        for (int i : ModeSliders(mode)) line.Real(kNxtAmounts[i].script, amounts[i]);
        line.Text(kNxtIterations[mode], Count(iterations[mode]));
    }
    line.Text("RoundLevel", Flag(roundLevel));
    return line.Line(false);
}

std::string NxtModel::ScriptToCmd(const std::string& text) const {
    std::vector<std::pair<std::string, std::string>> pairs = {{"NoiseXTerminator", "ノイズ除去(NoiseXTerminator)"},
                                                              {"Mode", "処理方法"},
                                                              {"Normal_Denoise", "強度"},
                                                              {"Normal_Iterations", "反復回数"},
                                                              {"IntensityColor_Intensity", "輝度"},
                                                              {"IntensityColor_Color", "色"},
                                                              {"IntensityColor_Iterations", "反復回数"},
                                                              {"HighLowFrequency_High", "高周波"},
                                                              {"HighLowFrequency_Low", "低周波"},
                                                              {"HighLowFrequency_Scale", "スケール"},
                                                              {"HighLowFrequency_Iterations", "反復回数"},
                                                              {"Hybrid_HighFrequencyIntensity", "高周波・輝度"},
                                                              {"Hybrid_HighFrequencyColor", "高周波・色"},
                                                              {"Hybrid_LowFrequencyIntensity", "低周波・輝度"},
                                                              {"Hybrid_LowFrequencyColor", "低周波・色"},
                                                              {"Hybrid_FrequencyScale", "スケール"},
                                                              {"Hybrid_Iterations", "反復回数"}};
    AddFlagWords(pairs);
    // The bare mode names go in last because they also begin longer keys: Normal is the start of
    // Normal_Denoise, and Hybrid of Hybrid_Iterations. Placed earlier, they would spoil those
    // keys.
    for (const Mode& m : Modes()) pairs.emplace_back(m.name, m.text);
    return ReplaceInOrder(text, pairs);
}

void NxtModel::ReadScriptKeys(const std::string& params) {
    const std::string name = CScript::Read(params, "Mode");
    // A name that matches no mode, such as the Unknown written by SetCmd, leaves the mode as it
    // was.
    for (const Mode& m : Modes())
        if (CScript::Same(name, m.name)) mode = m.value;
    // Keys are looked up for all modes, although SetCmd writes those of one. The absent ones fall
    // back to the current amounts.
    for (int i = 0; i < 11; ++i) amounts[i] = CScript::Read(params, kNxtAmounts[i].script, amounts[i]);
    for (int m = 0; m < 4; ++m) iterations[m] = CScript::Read(params, kNxtIterations[m], iterations[m], 0);
    ReadScriptFlag(params, "RoundLevel", roundLevel);
}

void NxtModel::SetImageParameters(const ImageParameters& params) {
    const Params p{params};
    const rcastro::RcAstroOptions options = rcastro::ParseRcAstroOptions(p.Text("options"));
    // The mode is not read from a parameter but inferred from the first option that BuildRun lists
    // for it: --dihf for mode 3, --dhf for 2, --di for 1. Without any of these it is mode 0.
    mode = options.count("--dihf") ? 3 : options.count("--dhf") ? 2 : options.count("--di") ? 1 : 0;
    // Both scale amounts take their value from the same --fs option, so sliders 5 and 10 end up
    // equal after this, whichever mode was recorded.
    for (int i = 0; i < 11; ++i)
        amounts[i] = rcastro::GetRcAstroOptionNumber(options, kNxtAmounts[i].option, kNxtAmounts[i].def);
    const double it = rcastro::GetRcAstroOptionNumber(options, "--it", 2.0);
    // Converting a double that does not fit into int is undefined, so the size is tested before
    // the cast. A count of 3.7 becomes 3, and infinity or NaN falls back to 2. The permitted range
    // is left to Clamp.
    const int count = std::isfinite(it) && std::fabs(it) < 1e9 ? static_cast<int>(it) : 2;
    for (int& n : iterations) n = count;
    roundLevel = p.Bool("round_level") ? 1 : 0;
}

void NxtModel::Clamp() {
    for (int i = 0; i < 11; ++i) {
        const RcAstroSlider& s = Sliders()[static_cast<std::size_t>(i)];
        amounts[i] = ClampReal(amounts[i], s.low, s.high);
    }
    for (int& n : iterations) n = std::clamp(n, 1, rcastro::kNxtLargestIterations);
}

// Restores the defaults of the current mode alone. The choice of mode and the values of the other
// modes stay, while RoundLevel is shared by all modes and is cleared every time.
void NxtModel::Reset() {
    if (mode >= 0 && mode < 4) {
        for (int i : ModeSliders(mode)) amounts[i] = kNxtAmounts[i].def;
        iterations[mode] = 2;
    }
    roundLevel = 0;
}

// Counts move by one per call, whatever the size of delta, and as in Spin a negative delta raises
// them: from 2, a delta of -120 gives 3. The result is false for an unknown mode, a zero delta or
// a count already at its limit.
bool NxtModel::SpinCount(int m, int delta) {
    if (m < 0 || m > 3) return false;
    const int step = delta < 0 ? -1 : delta > 0 ? 1 : 0;
    const int next = std::clamp(iterations[m] - step, 1, rcastro::kNxtLargestIterations);
    if (next == iterations[m]) return false;
    iterations[m] = next;
    return true;
}

bool NxtModel::BuildRun(RcAstroRun& run, std::string& message) const {
    run = RcAstroRun{};
    // Refused before the mode is used as an index into iterations below. ImageProc shows the
    // message and starts nothing.
    if (mode < 0 || mode > 3) {
        message = kInvalidMode;
        return false;
    }
    // Mode 1, for example, yields --di and --dc, followed by --it with that mode's own count.
    for (int i : ModeSliders(mode)) rcastro::AppendRcAstroOption(run.options, kNxtAmounts[i].option, amounts[i]);
    rcastro::AppendRcAstroOption(run.options, "--it", iterations[mode]);
    run.roundLevel = roundLevel != 0;
    return true;
}

// --- StarXTerminator ---

const RcAstroDialogModel::Tool SxtModel::kTool = {"星除去(StarXTerminator)", "Dialog\\StarXTerminator",
                                                  "StarXTerminator", "sxt", "StarXTerminator"};

void SxtModel::UpdateRegistryValue(int save) {
    const char* s = kTool.section;
    CRegistry::UpdateReg(s, "Stars", 0, stars, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(s, "StarsUnscreen", 0, unscreen, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(s, "RoundLevel", 0, roundLevel, CRegistry::TYPE_BOOL, save);
}

std::string SxtModel::SetCmd() const {
    ScriptLineBuilder line(kTool.command);
    line.Text("Stars", Flag(stars));
    // Unscreen has a meaning only together with the stars image, so it is left out when Stars is
    // off. ReadScriptKeys then keeps the earlier value of unscreen.
    if (stars) line.Text("Unscreen", Flag(unscreen));
    line.Text("RoundLevel", Flag(roundLevel));
    return line.Line(false);
}

std::string SxtModel::ScriptToCmd(const std::string& text) const {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"StarXTerminator", "星除去(StarXTerminator)"}, {"Stars", "星のみ画像も作成"}, {"Unscreen", "アンスクリーン"}};
    AddFlagWords(pairs);
    return ReplaceInOrder(text, pairs);
}

void SxtModel::ReadScriptKeys(const std::string& params) {
    ReadScriptFlag(params, "Stars", stars);
    ReadScriptFlag(params, "Unscreen", unscreen);
    ReadScriptFlag(params, "RoundLevel", roundLevel);
}

void SxtModel::SetImageParameters(const ImageParameters& params) {
    const Params p{params};
    // The two flags are recorded in different places: stars is a parameter of its own, whereas
    // unscreen is found in the option text.
    stars = p.Bool("stars") ? 1 : 0;
    unscreen = rcastro::ParseRcAstroOptions(p.Text("options")).count("--unscreen") ? 1 : 0;
    roundLevel = p.Bool("round_level") ? 1 : 0;
}

void SxtModel::Reset() { stars = unscreen = roundLevel = 0; }

bool SxtModel::BuildRun(RcAstroRun& run, std::string&) const {
    run = RcAstroRun{};
    // Without stars the option text stays empty, even if unscreen is set. The stars flag below is
    // what makes ImageProc pass on a title and a document slot.
    if (stars) run.options = unscreen ? "--stars --unscreen" : "--stars";
    run.stars = stars != 0;
    run.roundLevel = roundLevel != 0;
    return true;
}

// --- The shared steps and the window-less host ---

int RcAstroPreScriptProc(ImageDialogCore& dialog, const std::string& caption) {
    return AskGeometryReplay(dialog, caption);
}

int RcAstroImageProc(const RcAstroDialogModel& model, ImageDialogCore& dialog, ImageProcExecuteContext* context,
                     void*& newDocument, int& errorReported) {
    // The images stay alive until the run returns, whatever the user does
    // meanwhile.
    const ImageDialogCore::ImagePtr image = dialog.GetImage();
    const ImageDialogCore::ImagePtr undo = dialog.GetUndoImage();
    if (!image) return 0;
    // An undo image with planes is the source, and the current image is then just the target.
    // Without one, the same image serves as both.
    CZylImage* source = undo && undo->GetPlanes() > 0 ? undo.get() : image.get();
    CLumivexDocInterface* doc = dialog.GetDoc();
    // The stars document is titled after the open document, or after the dialog when there is
    // none.
    const std::string title = doc ? doc->GetTitle() : dialog.GetTitle();
    CLumivexDocInterface* made = nullptr;
    const int ok = model.ImageProc(source->VmManager(), image.get(), source, context, title, &made, &errorReported);
    // The caller's pointer is written only if a document was made, so an earlier value survives a
    // run without one.
    if (made) newDocument = made;
    return ok;
}

// The check reads model_ because the parameter is empty after the move. SxtModel is singled out as
// the model whose run can open a second document.
RcAstroDialogHost::RcAstroDialogHost(std::unique_ptr<RcAstroDialogModel> model) : model_(std::move(model)) {
    if (dynamic_cast<SxtModel*>(model_.get())) otherWindow_ = 1;
}

void RcAstroDialogHost::SetScriptParam(std::string& param) { model_->SetScriptParam(param); }

int RcAstroDialogHost::PreScriptProc() { return RcAstroPreScriptProc(*this, model_->GetTool().caption); }

int RcAstroDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class has taken in the parameters by now, and its result is deliberately ignored.
    // Without an image there is nothing to replay on, so the answer is 0.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int RcAstroDialogHost::ImageProc(Context* context, int) {
    return RcAstroImageProc(*model_, *this, context, newDoc_, errorReported_);
}

void RcAstroDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = model_->ScriptToCmd(script);
}

int RcAstroDialogHost::SetCmd() {
    // The script line must be built first, since the display text is derived from it by replacing
    // words.
    script_ = model_->SetCmd();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
