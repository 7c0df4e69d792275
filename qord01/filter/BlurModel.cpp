/*
 * Holds the state behind a blur dialog with four kinds of filter and runs the chosen one on an
 * image. Settings live in one current record and four stored ones, index 0 for all channels and 1
 * to 3 for R, G and B. Dialog edits change the current record and end in values.UpdateParam(1),
 * while script values fill stored records and end in UpdateParam(0). Apply then reads either the
 * current record or records 1 to 3 and hands them to a BlurCalls object, which picks the filter.
 * BlurHost supplies the images, replays scripts and produces the script line.
 */
#include "qord01/BlurModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterBlur.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include "platform/CLocaleText.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// Indexed like values.records, so entry i names the registry values of record i: the radius of
// record 0 is "SizeRGB" and that of record 2 is "SizeG". Changing the order would attach stored
// settings to the wrong channel.
const char* const kSuffix[4] = {"RGB", "R", "G", "B"};

std::string Num(double v) { return RealText(v); }

// The callable picks the value out of each record, so one join serves both radius and weight. The
// order R, G, B has to match the one SetScriptParam uses when it spreads the entries over records
// 1 to 3.
template <class F>
std::string Three(const BlurRecord& r, const BlurRecord& g, const BlurRecord& b, F field) {
    return Num(field(r)) + "," + Num(field(g)) + "," + Num(field(b));
}

// Reads a recorded number whether it was stored as float64, float32 or int32. When the name is
// absent or the type is another one, the result is false and out keeps its value, so callers must
// test the result before using it.
bool Real(const ImageParameters& params, const char* name, double& out) {
    if (!params.contains(name)) return false;
    const ImageParameterValue v = params.get(name);
    if (v.is_float64())
        out = v.get_float64();
    else if (v.is_float32())
        out = double(v.get_float32());
    else if (v.is_int32())
        out = double(v.get_int32());
    else
        return false;
    return true;
}

}  // namespace

BlurCalls::~BlurCalls() = default;

// Runs one filter with the same settings for all channels. Only kind 0 passes on the filter's own
// result; kinds 1 to 3 report 1 once they have run, and any other kind reports 0 without running a
// filter. Median and Gaussian take no weight, so that argument is dropped for them.
int BlurCalls::Single(int kind, CZylImage& target, double radius, double weight, const ProtectionSet& p,
                      CZylImage* source, ImageProcExecuteContext* context, int run) {
    // The filter object is reached through lent, so lent has to stay in scope until the filter
    // call has returned.
    lumivex::LentImage<CImgFilterBlur> lent(target);
    auto& t = *lent;
    source = lent.Arg(source);
    switch (kind) {
        case 0:
            return t.MeanFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source,
                                context, run);
        case 1:
            t.MeanWithoutEdgeFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source,
                                    context, run);
            return 1;
        case 2:
            t.MedianFilter(radius, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source, context, run);
            return 1;
        case 3:
            // The Gaussian's own refusal (a source that does not fit) is
            // the processing's: the dialog reports success for every run
            // but the mean's, as the other kinds report none.
            (void)t.GaussianFilter(radius, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source, context,
                                   run);
            return 1;
        default: return 0;
    }
}

// The three-channel counterpart of Single, using the filter overloads that take arrays. Entries 0
// to 2 are R, G and B, and the return values follow the same rule: the mean's own result, 1 for
// the other known kinds, 0 for an unknown one.
int BlurCalls::PerChannel(int kind, CZylImage& target, const double radius[3], const double weight[3],
                          const ProtectionArrays& p, CZylImage* source, ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterBlur> lent(target);
    auto& t = *lent;
    source = lent.Arg(source);
    switch (kind) {
        case 0:
            return t.MeanFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source,
                                context, run);
        case 1:
            t.MeanWithoutEdgeFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source,
                                    context, run);
            return 1;
        case 2:
            t.MedianFilter(radius, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source, context, run);
            return 1;
        case 3:
            t.GaussianFilter(radius, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, source, context, run);
            return 1;
        default: return 0;
    }
}

// Loads when save is 0 and stores otherwise, through the same calls, so value names and defaults
// stay the same in both directions. A load fills only the stored records here; SetScriptParam
// calls values.UpdateParam(0) itself once it has finished changing them.
void BlurModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Channel", 0, values.channel, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Filter", 0, kind, CRegistry::TYPE_INT, save);
    // Both numbers are later used as array indexes, so a loaded value must be brought into 0..3
    // first: a stored 7 becomes 3 and a stored -2 becomes 0.
    if (!save) {
        values.channel = std::clamp(values.channel, 0, 3);
        kind = std::clamp(kind, 0, 3);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        BlurRecord& r = values.records[i];
        CRegistry::UpdateReg(kSection, std::string("Size") + kSuffix[i], kRadiusMin, r.radius, save);
        CRegistry::UpdateReg(kSection, std::string("Weight") + kSuffix[i], 0.0, r.weight, save);
        ProtectionSetModel::UpdateRegistry(kSection, kSuffix[i], r.protection, save, 0.0, false);
    }
}

// NaN needs its own test because it compares false with both limits, so std::clamp would hand it
// back unchanged. Infinities need none; they end at the nearer limit.
double BlurModel::ClampRadius(double r) { return std::isnan(r) ? kRadiusMin : std::clamp(r, kRadiusMin, kRadiusMax); }

// Same NaN rule as ClampRadius, with 0 as the fallback, so a weight that cannot be read means no
// weight.
double BlurModel::ClampWeight(double w) { return std::isnan(w) ? 0.0 : std::clamp(w, 0.0, kWeightMax); }

// The work per pixel of a window filter grows with its area, so the amount falls with the square
// of the radius: 2500 / r² gives 25 for a radius of 10 and 1 for a radius of 50. The Gaussian gets
// a fixed 512 whatever its radius or the image size. The radius is clamped before it is used as a
// divisor.
int BlurModel::PreviewAmount(int width, int height) const {
    if (kind == 3) return 512;
    const double r = ClampRadius(values.current.radius);
    return PreviewBandAmount(2500.0 / (r * r), 1, 50, width, height);
}

// Builds the text that SetScriptParam can read back. A kind outside 0..3 yields an empty string,
// which BlurHost::SetCmd takes as failure; the test also guards the kKindNames index. The
// per-channel form puts three comma-separated numbers after each name, and those commas are how
// the reader tells the two forms apart.
std::string BlurModel::ScriptLine(bool colour) const {
    if (kind < 0 || kind > 3) return {};
    std::string line = std::string(kCommand) + " Method=" + kKindNames[kind] + " ";
    if (values.PerChannel(colour)) {
        const BlurRecord &r = values.records[1], &g = values.records[2], &b = values.records[3];
        line += "Radius=" + Three(r, g, b, [](const BlurRecord& x) { return x.radius; }) + " ";
        // The weight is written only for kinds that have one, so a median or Gaussian line has no
        // Weight entry.
        if (HasWeight(kind)) line += "Weight=" + Three(r, g, b, [](const BlurRecord& x) { return x.weight; }) + " ";
        line += ProtectionSetModel::PerChannelPieces(r.protection, g.protection, b.protection, false);
    } else {
        const BlurRecord& c = values.current;
        line += "Radius=" + Num(c.radius) + " ";
        if (HasWeight(kind)) line += "Weight=" + Num(c.weight) + " ";
        line += ProtectionSetModel::SinglePieces(c.protection, false);
    }
    return line;
}

// Makes the text shown to the user; the script itself is taken by const reference and stays as it
// was. The table is static, so it is built on the first call only.
std::string BlurModel::ScriptToCmd(const std::string& script) {
    static const std::vector<std::pair<std::string, std::string>> pairs = {{"Blur", "ぼかし"},
                                                                           {"Plane", "プレーン"},
                                                                           {"Method", "種類"},
                                                                           {"Radius", "半径"},
                                                                           {"Weight", "強さ"},
                                                                           {"Mean", "平均値"},
                                                                           {"NoEdge", "輪郭を除く"},
                                                                           {"Median", "中央値"},
                                                                           {"Gaussian", "ガウス"},
                                                                           {"ThresholdMin", "しきい値最小"},
                                                                           {"ThresholdMax", "しきい値最大"},
                                                                           {"MarginMin", "緩衝幅最小"},
                                                                           {"MarginMax", "緩衝幅最大"}};
    return ReplaceInOrder(script, pairs);
}

// Starts from the registry values so that a setting the script does not replace still has a
// defined value. The result is the chosen channel, 1 for the per-channel form and 0 for the single
// one, which BlurHost passes on to the palette switch.
int BlurModel::SetScriptParam(const std::string& params, bool colour) {
    UpdateRegistry(0);
    const std::string name = CScript::Read(params, "Method");
    // A missing or unknown method name matches nothing, so the kind loaded from the registry
    // stays.
    for (int k = 0; k < 4; ++k)
        if (!name.empty() && CScript::Same(name, kKindNames[k])) kind = k;
    // A comma anywhere in the parameters marks the per-channel form, but it counts only for a
    // colour image. "Radius=1,2,3" on a colour image fills records 1 to 3; on a grey one the
    // single branch runs and fills record 0.
    const bool comma = params.find(',') != std::string::npos;
    if (colour && comma) {
        values.channel = 1;
        const auto radii = ChannelList(params, "Radius");
        const auto weights = ChannelList(params, "Weight");
        ProtectionSet sets[3];
        // The sets start from the loaded records, are handed to ReadPerChannel, and are copied
        // back below. Array index i belongs to record i + 1, since record 0 is the all-channel
        // one.
        for (int i = 0; i < 3; ++i) sets[i] = values.records[std::size_t(i) + 1].protection;
        ProtectionSetModel::ReadPerChannel(params, sets, false);
        for (std::size_t i = 0; i < 3; ++i) {
            BlurRecord& r = values.records[i + 1];
            // An empty radius entry becomes the minimum radius instead of going through
            // EntryNumber.
            r.radius = ClampRadius(radii[i].empty() ? kRadiusMin : EntryNumber(radii[i]));
            r.weight = ClampWeight(EntryNumber(weights[i]));
            r.protection = sets[i];
        }
    } else {
        values.channel = 0;
        BlurRecord& r = values.records[0];
        r.radius = ClampRadius(CScript::Read(params, "Radius", kRadiusMin));
        r.weight = ClampWeight(CScript::Read(params, "Weight", 0.0));
        r.protection = ProtectionSetModel::ReadSingle(params, false);
    }
    // Has to come after both the channel and the records are set, since it works from them.
    values.UpdateParam(0);
    return values.channel;
}

// Takes over the settings of a recorded operation. A null name changes nothing. An unknown name
// only clears kindLocked, so a lock set by an earlier call does not outlive it; a known one sets
// the kind and locks it. The type of the recorded radius then decides the form: a single float64
// means one record, anything else leads to the per-channel part.
void BlurModel::SetImageParameters(const char* operation, const ImageParameters& params) {
    if (!operation) return;
    kindLocked = 0;
    int k = -1;
    for (int i = 0; i < 4; ++i)
        if (std::string(operation) == kOperations[i]) k = i;
    if (k < 0) return;
    kind = k;
    kindLocked = 1;
    const ImageParameterValue radius = params.get("radius");
    if (radius.is_float64()) {
        values.channel = 0;
        BlurRecord& c = values.current;
        c.radius = ClampRadius(radius.get_float64());
        double w = 0.0;
        // Without a usable recorded weight, the weight already in the record stays.
        if (HasWeight(kind) && Real(params, "weight", w)) c.weight = ClampWeight(w);
        double t = 0.0, b = 0.0;
        // A side is on exactly when its pair is recorded; else only its
        // switch goes off and the values shown stay.
        if (Real(params, "dark_threshold", t) && Real(params, kNames.darkBuffer, b)) {
            c.protection.useDark = 1;
            c.protection.dark = t;
            c.protection.darkBuf = b;
        } else {
            c.protection.useDark = 0;
        }
        if (Real(params, "highlight_threshold", t) && Real(params, kNames.highlightBuffer, b)) {
            c.protection.useHigh = 1;
            c.protection.high = t;
            c.protection.highBuf = b;
        } else {
            c.protection.useHigh = 0;
        }
        return;
    }
    values.channel = 1;
    // Copies one recorded array into records 1 to 3. Exactly one of the two member pointers is
    // non-null and says whether the target is a BlurRecord or its protection set. An array that is
    // not float64 or does not have three entries is skipped, leaving the old values. With clamp
    // false, min and max are ignored, which is why the threshold calls pass 0, 0.
    auto reals = [&](const char* name, double min, double max, bool clamp, double BlurRecord::*field,
                     double ProtectionSet::*pfield) {
        const ImageParameterValue v = params.get(name);
        if (!v.is_float64_array()) return;
        const std::vector<double> a = v.get_float64_array();
        if (a.size() != 3) return;
        for (std::size_t i = 0; i < 3; ++i) {
            BlurRecord& r = values.records[i + 1];
            const double x = clamp ? (std::isnan(a[i]) ? min : std::clamp(a[i], min, max)) : a[i];
            if (field)
                r.*field = x;
            else
                r.protection.*pfield = x;
        }
    };
    // The switch counterpart of reals, under the same rule: a bool array of three entries or no
    // change.
    auto flags = [&](const char* name, int ProtectionSet::*field) {
        const ImageParameterValue v = params.get(name);
        if (!v.is_bool_array()) return;
        const std::vector<bool> a = v.get_bool_array();
        if (a.size() != 3) return;
        for (std::size_t i = 0; i < 3; ++i) values.records[i + 1].protection.*field = a[i] ? 1 : 0;
    };
    reals("radius", kRadiusMin, kRadiusMax, true, &BlurRecord::radius, nullptr);
    if (HasWeight(kind)) reals("weight", 0.0, kWeightMax, true, &BlurRecord::weight, nullptr);
    flags("use_dark_threshold", &ProtectionSet::useDark);
    reals("dark_threshold", 0, 0, false, nullptr, &ProtectionSet::dark);
    reals(kNames.darkBuffer, 0, 0, false, nullptr, &ProtectionSet::darkBuf);
    flags("use_highlight_threshold", &ProtectionSet::useHigh);
    reals("highlight_threshold", 0, 0, false, nullptr, &ProtectionSet::high);
    reals(kNames.highlightBuffer, 0, 0, false, nullptr, &ProtectionSet::highBuf);
    values.UpdateParam(0);
}

namespace {

// The mean refuses a window that does not fit the image; the user is told
// which size it is, once, on the final run.
bool MeanFits(const double* radius, int count, const CZylImage& target, int final) {
    for (int i = 0; i < count; ++i) {
        if (CImgFilterBlur::MeanWindowFits(radius[i], target.GetWidth(), target.GetHeight())) continue;
        if (final) {
            // Works out the window size for the message. The radius is cut to a whole number and
            // held to 1..16384 before the int conversion, so neither it nor 2 * r + 1 can
            // overflow: a radius of 7.9 gives 7 and a window of 15.
            const int r = std::max(1, int(std::min(std::trunc(radius[i]), 16384.0)));
            (void)ShowMessage(text::format_c(BlurModel::kTooSmall, target.GetWidth(), target.GetHeight(),
                                             RealText(radius[i]).c_str(), 2 * r + 1),
                              MB_OK | MB_ICONINFORMATION);  // only OK to answer
        }
        return false;
    }
    return true;
}

}  // namespace

// Works from records 1 to 3 or from the current record, depending on values.PerChannel for this
// target. Returns 0 for an invalid kind or a mean window that does not fit, in both cases before a
// filter is called. Otherwise the mean returns what calls reported, and the other kinds return 1
// whatever calls reported.
int BlurModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                     BlurCalls& calls) const {
    if (kind < 0 || kind > 3) return 0;
    if (values.PerChannel(target.IsColor())) {
        double radius[3], weight[3];
        for (std::size_t i = 0; i < 3; ++i) {
            radius[i] = ClampRadius(values.records[i + 1].radius);
            weight[i] = values.records[i + 1].weight;
        }
        // With final 0 a window that does not fit is refused silently, so a preview raises no
        // message box.
        if (kind == 0 && !MeanFits(radius, 3, target, final)) return 0;
        const ProtectionArrays p = ProtectionArrays::From(values.records[1].protection, values.records[2].protection,
                                                          values.records[3].protection);
        const int r = calls.PerChannel(kind, target, radius, weight, p, source, context, final);
        return kind == 0 ? r : 1;
    }
    const BlurRecord& c = values.current;
    const double radius = ClampRadius(c.radius);
    if (kind == 0 && !MeanFits(&radius, 1, target, final)) return 0;
    const int r = calls.Single(kind, target, radius, c.weight, c.protection, source, context, final);
    return kind == 0 ? r : 1;
}

void BlurModel::TypeRadius(double r) {
    values.current.radius = ClampRadius(r);
    values.UpdateParam(1);
}

// A delta below 1, zero included, raises the radius by 0.1 and a delta of 1 or more lowers it, so
// 2.0 becomes 2.1 for -1 and 1.9 for 1. Clamping keeps repeated steps inside the limits.
void BlurModel::SpinRadius(int delta) {
    double& r = values.current.radius;
    r = ClampRadius(delta < 1 ? r + 0.1 : r - 0.1);
    values.UpdateParam(1);
}

// The slider counts in tenths, so position 25 sets a radius of 2.5. RadiusPos converts the other
// way.
void BlurModel::SlideRadius(int pos) {
    values.current.radius = pos / 10.0;
    values.UpdateParam(1);
}

void BlurModel::TypeWeight(double w) {
    values.current.weight = ClampWeight(w);
    values.UpdateParam(1);
}

void BlurModel::SpinWeight(int delta) {
    double& w = values.current.weight;
    w = ClampWeight(delta < 1 ? w + 0.1 : w - 0.1);
    values.UpdateParam(1);
}

// The weight slider counts in hundredths: position 75 sets 0.75.
void BlurModel::SlideWeight(int pos) {
    values.current.weight = pos / 100.0;
    values.UpdateParam(1);
}

// Digits past the first decimal are cut off, not rounded: 2.57 gives position 25. The limits are
// tested on the double, before the int conversion, so a very large radius ends at 500 without
// overflowing.
int BlurModel::RadiusPos(double r) {
    const double p = std::trunc(r * 10.0);
    return p > 500.0 ? 500 : p < 1.0 ? 1 : static_cast<int>(p);
}

// Same method as RadiusPos at a scale of 100 and a range of 0 to 200, so a weight of 0.755 gives
// position 75.
int BlurModel::WeightPos(double w) {
    const double p = std::trunc(w * 100.0);
    return p > 200.0 ? 200 : p < 0.0 ? 0 : static_cast<int>(p);
}

// Puts back the defaults of the current record only; the filter kind stays as chosen.
void BlurModel::Reset() {
    values.current = BlurRecord{};
    values.UpdateParam(1);
}

// CoupleMin works on the current protection set together with gap. When it returns false,
// UpdateParam is skipped and the caller gets false too.
bool BlurModel::UpdateThresholdMin(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMin(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

bool BlurModel::UpdateThresholdMax(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMax(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

// Passes the current set as well as the four stored ones, along with the channel and colour state.
// FirstOutOfOrder reports a negative number when it finds no offending set, so that is the passing
// case here.
bool BlurModel::CheckValues(int forPreview, bool colour) const {
    std::array<ProtectionSet, 4> sets;
    for (std::size_t i = 0; i < 4; ++i) sets[i] = values.records[i].protection;
    return ProtectionSetModel::FirstOutOfOrder(values.current.protection, sets, values.channel, colour, forPreview) < 0;
}

// --- The window-less host ---

CZylImage* BlurHost::Source() const {
    // An undo image that has planes is preferred as the input, because Apply writes into
    // GetImage(): a repeated run then reads the undo image and not the result of the run before.
    // Without one, source and target are the same image.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// With no image loaded, colour is false, so the script is read in its single form even if it holds
// commas.
void BlurHost::SetScriptParam(std::string& param) {
    const bool colour = GetImage() && GetImage()->IsColor();
    SetDispChannelPalette(model_.SetScriptParam(param, colour), 1);
}

// The base class handles the parameters first and its result is not used; the replay needs an
// image, so without one the result is 0.
int BlurHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

// A calls_ object, when set, takes the place of the real filters. The local one lives until Apply
// has returned, which is as long as the reference is used.
int BlurHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    BlurCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void BlurHost::ScriptToCmd(std::string& script, std::string& display) { display = BlurModel::ScriptToCmd(script); }

// An empty script line means the kind is invalid; 0 is returned and cmdText_ keeps its earlier
// text. Otherwise the display text is derived from script_, so script_ has to be set first.
int BlurHost::SetCmd() {
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    if (script_.empty()) return 0;
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
