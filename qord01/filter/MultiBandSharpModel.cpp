/*
 * Keeps the radius, weight and protection settings of a multi-band unsharp mask and moves them
 * between the registry, script text, recorded image parameters, dialog controls and the filter.
 * Record 0 serves all channels together, records 1 to 3 serve R, G and B. Control edits change the
 * current record and end with UpdateParam(1); the script and parameter readers write the records
 * and end with UpdateParam(0). Apply turns the records into filter arguments for a
 * MultiBandSharpCalls object, which runs the filter. The host supplies the images and replays
 * scripts.
 */
#include "qord01/MultiBandSharpModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSharp.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace lumivex::dlg {

namespace {

// Indexed by record number and built into the stored value names, so a new order or spelling would
// cut saved settings off from their records.
const char* const kSuffix[4] = {"RGB", "R", "G", "B"};

// Bands count from 0 in the code but from 1 in script and parameter names: "Radius" with band 0
// gives "Radius1".
std::string Key(const char* stem, int band) { return std::string(stem) + std::to_string(band + 1); }

// A missing name or an unsupported type returns false and leaves out untouched, so a caller can
// preset it with a fallback.
bool Real(const ImageParameters& params, const std::string& name, double& out) {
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

// An array of the wrong length is still copied into out before the false result, so out may be
// used only after true.
bool Reals3(const ImageParameters& params, const std::string& name, std::vector<double>& out) {
    const ImageParameterValue v = params.get(name);
    if (!v.is_float64_array()) return false;
    out = v.get_float64_array();
    return out.size() == 3;
}

// A flag array of three; an absent one counts as all flags clear.
std::vector<bool> Flags3(const ImageParameters& params, const char* name) {
    // A wrong type or length also counts as all clear, so loops over three channels can index the
    // result without a check.
    const ImageParameterValue v = params.get(name);
    if (v.is_bool_array() && v.get_bool_array().size() == 3) return v.get_bool_array();
    return {false, false, false};
}

}  // namespace

MultiBandSharpCalls::~MultiBandSharpCalls() = default;

// The values go on by position, so b must have the order that Bands builds: radius, then weight,
// band after band.
void MultiBandSharpCalls::Single(CZylImage& target, const BandValues& b, const ProtectionSet& p, CZylImage* source,
                                 ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterSharp> lent(target);
    // The source may be the very image lent as the target, since the host falls back on it, and it
    // goes in through lent.Arg rather than as a bare pointer.
    lent->SubBandUnSharpMask(b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11], p.useDark,
                             p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter, p.brighter,
                             lent.Arg(source), context, run);
}

// The first index is the argument slot and the second the channel, so each data() pointer leads to
// three values for R, G and B.
void MultiBandSharpCalls::PerChannel(CZylImage& target, const std::array<std::array<double, 3>, 12>& b,
                                     const ProtectionArrays& p, CZylImage* source, ImageProcExecuteContext* context,
                                     int run) {
    lumivex::LentImage<CImgFilterSharp> lent(target);
    lent->SubBandUnSharpMask(b[0].data(), b[1].data(), b[2].data(), b[3].data(), b[4].data(), b[5].data(), b[6].data(),
                             b[7].data(), b[8].data(), b[9].data(), b[10].data(), b[11].data(), p.useDark, p.dark,
                             p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter, p.brighter, lent.Arg(source),
                             context, run);
}

// Kind "Size", record 2 and band 1 give "SizeG01". Unlike in Key, the band number starts at 0 and
// is padded to two digits. A record outside 0 to 3 moves to the nearest end, which keeps the
// kSuffix lookup in bounds.
std::string MultiBandSharpModel::ValueName(const char* kind, int record, int band) {
    char name[64];
    std::snprintf(name, sizeof name, "%s%s%02d", kind, kSuffix[std::clamp(record, 0, 3)], band);
    return name;
}

// One routine serves both directions, loading when save is 0 and storing otherwise, so both use
// the same names.
void MultiBandSharpModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Channel", 0, values.channel, CRegistry::TYPE_INT, save);
    // A stored number may lie outside the four records, so it is held to 0 to 3 right after
    // loading.
    if (!save) values.channel = std::clamp(values.channel, 0, 3);
    for (int i = 0; i < 4; ++i) {
        MultiBandRecord& r = values.records[std::size_t(i)];
        for (int k = 0; k < kBands; ++k) {
            const auto b = std::size_t(k);
            CRegistry::UpdateReg(kSection, ValueName("Check", i, k), 1, r.on[b], CRegistry::TYPE_BOOL, save);
            // With nothing stored, a band is on, with a default radius that depends on its number
            // and a weight of 0.
            CRegistry::UpdateReg(kSection, ValueName("Size", i, k), MultiBandRecord::DefaultRadius(k), r.radius[b],
                                 save);
            CRegistry::UpdateReg(kSection, ValueName("Weight", i, k), 0.0, r.weight[b], save);
        }
        ProtectionSetModel::UpdateRegistry(kSection, kSuffix[i], r.protection, save, 100.0);
    }
}

// Loads the exponent of the weight slider's curve, 2.0 by default. UpdateRegistry does not cover
// it, so this must run before WeightPos and WeightFromPos can follow a stored value.
void MultiBandSharpModel::ReadPower() { (void)CRegistry::Read(kSection, "SliderWeightPower", 2.0, &power); }

// std::clamp would hand NaN back, because comparisons with NaN are false, so NaN is caught first
// and becomes the lowest radius.
double MultiBandSharpModel::ClampRadius(double r) { return std::isnan(r) ? 0.1 : std::clamp(r, 0.1, 100.0); }

// The range reaches far beyond the slider, which ends at a weight of 100.
double MultiBandSharpModel::ClampWeight(double w) { return std::isnan(w) ? 0.0 : std::clamp(w, 0.0, 20000.0); }

// Band k fills slots 2k and 2k + 1, so band 2 lands in slots 4 and 5. An off band keeps the zeros
// of the initialiser, and a radius of 0 therefore occurs only for an off band, since ClampRadius
// returns at least 0.1. The limits are applied here because typed and recorded values can reach
// the records without them.
BandValues MultiBandSharpModel::Bands(const MultiBandRecord& r) {
    BandValues out{};
    for (std::size_t k = 0; k < std::size_t(kBands); ++k)
        if (r.on[k]) {
            out[2 * k] = ClampRadius(r.radius[k]);
            out[2 * k + 1] = ClampWeight(r.weight[k]);
        }
    return out;
}

// Takes the whole part of the largest radius sum among the R, G and B records from 60, counting
// only bands that are on. Sums of 12.7, 8 and 3 give 60 - 12 = 48; a largest sum of 58 leaves 2,
// which is raised to 5.
int MultiBandSharpModel::PreviewAmount() const {
    double largest = 0.0;
    for (std::size_t c = 1; c <= 3; ++c) {
        double sum = 0.0;
        for (std::size_t k = 0; k < std::size_t(kBands); ++k)
            if (values.records[c].on[k]) sum += values.records[c].radius[k];
        largest = std::max(largest, sum);
    }
    const double amount = 60.0 - std::trunc(largest);
    // The comparison is made on the double, so a huge sum ends at 5 and never reaches a cast that
    // int could not hold.
    return amount < 5.0 ? 5 : static_cast<int>(amount);
}

// Builds the line that SetScriptParam reads back. The per-channel form lists three entries for
// each band, with "-" where the band is off; the single form leaves an off band out altogether.
std::string MultiBandSharpModel::ScriptLine(bool colour) const {
    std::string line = std::string(kCommand) + " ";
    if (values.PerChannel(colour)) {
        const MultiBandRecord* rec[3] = {&values.records[1], &values.records[2], &values.records[3]};
        for (std::size_t k = 0; k < std::size_t(kBands); ++k) {
            std::string radii, weights;
            for (int c = 0; c < 3; ++c) {
                const char* sep = c ? "," : "";
                const bool on = rec[c]->on[k] != 0;
                // Radius and weight take their dash from the same flag, which lets SetScriptParam
                // test the radius entry alone.
                radii += sep + (on ? RealText(rec[c]->radius[k]) : std::string("-"));
                weights += sep + (on ? RealText(rec[c]->weight[k]) : std::string("-"));
            }
            line += Key("Radius", int(k)) + "=" + radii + " " + Key("Weight", int(k)) + "=" + weights + " ";
        }
        line += ProtectionSetModel::PerChannelPieces(rec[0]->protection, rec[1]->protection, rec[2]->protection);
    } else {
        const MultiBandRecord& r = values.records[0];
        for (std::size_t k = 0; k < std::size_t(kBands); ++k)
            if (r.on[k])
                line += Key("Radius", int(k)) + "=" + RealText(r.radius[k]) + " " + Key("Weight", int(k)) + "=" +
                        RealText(r.weight[k]) + " ";
        line += ProtectionSetModel::SinglePieces(r.protection);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// This text is for display; the host keeps the untranslated line in script_, because
// SetScriptParam looks for the English keys.
std::string MultiBandSharpModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"MBSharp", "マルチバンド・シャープ"},
                                   {"Radius", "半径"},
                                   {"Weight", "強さ"},
                                   {"ThresholdMin", "しきい値最小"},
                                   {"MarginMin", "緩衝幅最小"},
                                   {"ThresholdMax", "しきい値最大"},
                                   {"MarginMax", "緩衝幅最大"},
                                   {"AntiBlackRing", "黒縁抑制率"}});
}

// Returns the channel to show. A comma anywhere in the text selects the per-channel form, but only
// for a colour image. Otherwise record 0 is filled, and a radius that holds a comma switches its
// band off.
int MultiBandSharpModel::SetScriptParam(const std::string& params, bool colour) {
    // Stored settings are loaded first, so the records this script form does not write have
    // defined values. It has to come before the parsing, or it would overwrite the result.
    UpdateRegistry(0);
    const bool comma = params.find(',') != std::string::npos;
    values.channel = colour && comma ? 1 : 0;
    if (colour && comma) {
        for (int k = 0; k < kBands; ++k) {
            const auto radii = ChannelList(params, Key("Radius", k));
            const auto weights = ChannelList(params, Key("Weight", k));
            const auto b = std::size_t(k);
            for (std::size_t c = 0; c < 3; ++c) {
                MultiBandRecord& r = values.records[c + 1];
                // The off band gets its default numbers, so nothing of the settings just loaded
                // stays in it.
                if (radii[c] == "-") {
                    r.on[b] = 0;
                    r.radius[b] = MultiBandRecord::DefaultRadius(k);
                    r.weight[b] = 0.0;
                } else {
                    r.on[b] = 1;
                    r.radius[b] = ClampRadius(EntryNumber(radii[c]));
                    r.weight[b] = ClampWeight(EntryNumber(weights[c]));
                }
            }
        }
        // ReadPerChannel works on one array while the sets lie in separate records. They are
        // copied in beforehand, so a value it leaves alone returns unchanged.
        ProtectionSet sets[3];
        for (std::size_t i = 0; i < 3; ++i) sets[i] = values.records[i + 1].protection;
        ProtectionSetModel::ReadPerChannel(params, sets);
        for (std::size_t i = 0; i < 3; ++i) values.records[i + 1].protection = sets[i];
    } else {
        MultiBandRecord& r = values.records[0];
        for (int k = 0; k < kBands; ++k) {
            const auto b = std::size_t(k);
            const std::string radius = CScript::Read(params, Key("Radius", k));
            // A missing radius means an off band, the counterpart of ScriptLine leaving it out.
            if (!radius.empty() && radius.find(',') == std::string::npos) {
                r.on[b] = 1;
                r.radius[b] = ClampRadius(EntryNumber(radius));
                r.weight[b] = ClampWeight(EntryNumber(CScript::Read(params, Key("Weight", k))));
            } else {
                r.on[b] = 0;
                r.radius[b] = MultiBandRecord::DefaultRadius(k);
                r.weight[b] = 0.0;
            }
        }
        r.protection = ProtectionSetModel::ReadSingle(params);
    }
    values.UpdateParam(0);
    return values.channel;
}

// The type of radius1 alone decides between per-channel arrays and single values. Numbers are
// stored as given; Bands applies the limits when the filter runs.
void MultiBandSharpModel::SetImageParameters(const ImageParameters& params) {
    if (params.get("radius1").is_float64_array()) {
        values.channel = 1;
        for (int k = 0; k < kBands; ++k) {
            const auto b = std::size_t(k);
            std::vector<double> radii, weights;
            // A band needs both arrays with three entries each. Otherwise it goes off in all three
            // channels and keeps its earlier numbers.
            const bool whole = params.contains(Key("radius", k)) && Reals3(params, Key("radius", k), radii) &&
                               Reals3(params, Key("weight", k), weights);
            for (std::size_t c = 0; c < 3; ++c) {
                MultiBandRecord& r = values.records[c + 1];
                r.on[b] = whole ? 1 : 0;
                if (whole) {
                    r.radius[b] = radii[c];
                    r.weight[b] = weights[c];
                }
            }
        }
        // Member pointers let one routine fill all three kinds of protection. A channel is
        // switched on only if its flag is set and the arrays are complete; otherwise only the
        // switch is cleared. For brighter both buffer arguments are null, so buf must not be used
        // unless a buffer name is given.
        auto side = [&](const char* flag, const char* value, const char* buffer, int ProtectionSet::*use,
                        double ProtectionSet::*v, double ProtectionSet::*buf) {
            const std::vector<bool> flags = Flags3(params, flag);
            std::vector<double> vs, bs;
            const bool arrays = Reals3(params, value, vs) && (!buffer || Reals3(params, buffer, bs));
            for (std::size_t c = 0; c < 3; ++c) {
                ProtectionSet& s = values.records[c + 1].protection;
                if (arrays && flags[c]) {
                    s.*use = 1;
                    s.*v = vs[c];
                    if (buffer) s.*buf = bs[c];
                } else {
                    s.*use = 0;
                }
            }
        };
        side("use_dark_threshold", "dark_threshold", "dark_buffer", &ProtectionSet::useDark, &ProtectionSet::dark,
             &ProtectionSet::darkBuf);
        side("use_highlight_threshold", "highlight_threshold", "highlight_buffer", &ProtectionSet::useHigh,
             &ProtectionSet::high, &ProtectionSet::highBuf);
        side("use_brighter", "brighter", nullptr, &ProtectionSet::useBrighter, &ProtectionSet::brighter, nullptr);
    } else {
        MultiBandRecord& r = values.records[0];
        for (int k = 0; k < kBands; ++k) {
            const auto b = std::size_t(k);
            double radius = 0.0;
            // In the single form the presence of the radius is the switch; a missing weight leaves
            // the preset 0.0.
            if (Real(params, Key("radius", k), radius)) {
                double weight = 0.0;
                (void)Real(params, Key("weight", k), weight);
                r.on[b] = 1;
                r.radius[b] = radius;
                r.weight[b] = weight;
            } else {
                r.on[b] = 0;
            }
        }
        ProtectionSet& s = r.protection;
        double t = 0.0, buf = 0.0;
        // No separate flag exists here: a threshold that can be read switches the protection on,
        // and a missing buffer counts as 0.
        if (Real(params, "dark_threshold", t)) {
            (void)Real(params, "dark_buffer", buf);
            s.useDark = 1;
            s.dark = t;
            s.darkBuf = buf;
        } else {
            s.useDark = 0;
        }
        // Cleared so that the dark buffer does not carry over when highlight_buffer is missing.
        buf = 0.0;
        if (Real(params, "highlight_threshold", t)) {
            (void)Real(params, "highlight_buffer", buf);
            s.useHigh = 1;
            s.high = t;
            s.highBuf = buf;
        } else {
            s.useHigh = 0;
        }
        if (Real(params, "brighter", t)) {
            s.useBrighter = 1;
            s.brighter = t;
        } else {
            s.useBrighter = 0;
        }
    }
    values.UpdateParam(0);
}

int MultiBandSharpModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                               MultiBandSharpCalls& calls) const {
    if (values.PerChannel(target.IsColor())) {
        std::array<std::array<double, 3>, 12> bands{};
        for (std::size_t c = 0; c < 3; ++c) {
            const BandValues b = Bands(values.records[c + 1]);
            // Bands yields twelve slots for one channel, while the call wants three channels for
            // each slot, so the table is turned: green's first radius moves from b[0] to
            // bands[0][1].
            for (std::size_t k = 0; k < 12; ++k) bands[k][c] = b[k];
        }
        const ProtectionArrays p = ProtectionArrays::From(values.records[1].protection, values.records[2].protection,
                                                          values.records[3].protection);
        calls.PerChannel(target, bands, p, source, context, final);
        return 1;
    }
    const MultiBandRecord& r = values.records[0];
    calls.Single(target, Bands(r), r.protection, source, context, final);
    return 1;
}

// Only a negative entry is changed here. A typed 0 or 500 stays in the record, and Bands passes it
// to the filter as 0.1 or 100.
void MultiBandSharpModel::TypeRadius(int band, double r) {
    values.current.radius[std::size_t(std::clamp(band, 0, kBands - 1))] = r < 0.0 ? 0.0 : r;
    values.UpdateParam(1);
}

void MultiBandSharpModel::TypeWeight(int band, double w) {
    values.current.weight[std::size_t(std::clamp(band, 0, kBands - 1))] = w < 0.0 ? 0.0 : w;
    values.UpdateParam(1);
}

// A negative delta raises the value: 2.0 with delta -1 becomes 2.1. Unlike typing, spinning
// applies the limits at once.
void MultiBandSharpModel::SpinRadius(int band, int delta) {
    double& r = values.current.radius[std::size_t(std::clamp(band, 0, kBands - 1))];
    r = ClampRadius(r - delta / 10.0);
    values.UpdateParam(1);
}

void MultiBandSharpModel::SpinWeight(int band, int delta) {
    double& w = values.current.weight[std::size_t(std::clamp(band, 0, kBands - 1))];
    w = ClampWeight(w - delta / 10.0);
    values.UpdateParam(1);
}

// One position is a tenth, so 25 stores 2.5. Position 0 stores 0.0, which Bands lifts to 0.1.
void MultiBandSharpModel::SlideRadius(int band, int pos) {
    values.current.radius[std::size_t(std::clamp(band, 0, kBands - 1))] = pos / 10.0;
    values.UpdateParam(1);
}

void MultiBandSharpModel::SlideWeight(int band, int pos) {
    values.current.weight[std::size_t(std::clamp(band, 0, kBands - 1))] = WeightFromPos(pos);
    values.UpdateParam(1);
}

// Only the flag changes, so the band's radius and weight are still there when it is switched on
// again.
void MultiBandSharpModel::Switch(int band, bool on) {
    values.current.on[std::size_t(std::clamp(band, 0, kBands - 1))] = on ? 1 : 0;
    values.UpdateParam(1);
}

// Reverses SlideRadius: 2.57 gives position 25. The slider ends at 500, so every radius from 50 up
// shares that position. The range is tested before the cast, with NaN going to 0.
int MultiBandSharpModel::RadiusPos(double r) {
    const double p = std::trunc(r * 10.0);
    return p > 500.0 ? 500 : p < 0.0 || std::isnan(p) ? 0 : static_cast<int>(p);
}

int MultiBandSharpModel::WeightPos(double w) const {
    // The negated comparisons also catch NaN, and a power of 0 must not reach the division below.
    if (!(w > 0.0) || !(power > 0.0)) return 0;
    // Undoes the curve of WeightFromPos: with power 2, weight 25 gives the root of 0.25, or
    // position 50. Weights above 100 stay at the slider's end.
    const double p = std::trunc(std::pow(w / 100.0, 1.0 / power) * 100.0);
    return p > 100.0 ? 100 : static_cast<int>(p);
}

// With power 2, position 50 gives a weight of 25 and position 100 gives 100, so the lower half of
// the slider covers small weights more finely.
double MultiBandSharpModel::WeightFromPos(int pos) const { return std::pow(pos / 100.0, power) * 100.0; }

void MultiBandSharpModel::Reset() {
    values.current = MultiBandRecord{};
    values.UpdateParam(1);
}

bool MultiBandSharpModel::UpdateThresholdMin(bool fromEdit) {
    // When CoupleMin returns false, UpdateParam is skipped and the caller gets the same answer.
    if (!ProtectionSetModel::CoupleMin(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

bool MultiBandSharpModel::UpdateThresholdMax(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMax(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

// The current record's protection goes in beside the four stored sets. A negative result means
// that no set is out of order.
bool MultiBandSharpModel::CheckValues(int forPreview, bool colour) const {
    std::array<ProtectionSet, 4> sets;
    for (std::size_t i = 0; i < 4; ++i) sets[i] = values.records[i].protection;
    return ProtectionSetModel::FirstOutOfOrder(values.current.protection, sets, values.channel, colour, forPreview) < 0;
}

// --- The window-less host ---

CZylImage* MultiBandSharpHost::Source() const {
    // An undo image with planes comes first, so a repeated run starts from it and not from the
    // image that the last run wrote to. The result can be null without an image, which ImageProc
    // rules out beforehand.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void MultiBandSharpHost::SetScriptParam(std::string& param) {
    // Without an image this is false, so commas are not read as channel lists.
    const bool colour = GetImage() && GetImage()->IsColor();
    SetDispChannelPalette(model_.SetScriptParam(param, colour), 1);
}

int MultiBandSharpHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int MultiBandSharpHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    MultiBandSharpCalls real;
    // A calls_ object, if set, takes the place of the real filter calls while the model's logic
    // stays the same.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void MultiBandSharpHost::ScriptToCmd(std::string& script, std::string& display) {
    display = MultiBandSharpModel::ScriptToCmd(script);
}

int MultiBandSharpHost::SetCmd() {
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
