/*
 * Converts one protection setting, with its dark and highlight thresholds, their margins and a
 * brighter percentage, between the forms a dialog needs. The same fields go to the registry, to
 * script text and back, and are read from an image's recorded parameters. Script text has two
 * forms that share their keys: a single number for all channels, or a comma list in R,G,B order
 * where "-" marks a channel that is off. The comma alone decides which reader accepts a value, so
 * writers and readers must change together. The remaining functions keep slider values in range
 * and size the preview band.
 */
#include "qord01/ProtectionSet.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumivex::dlg {

namespace {

// What ReadPerChannel stores for a channel whose brighter entry is off. It is the top of the
// ClampBrighter range, so the clamp that follows leaves it unchanged.
constexpr double kBrighterOff = 100.0;

bool HasComma(const std::string& s) { return s.find(',') != std::string::npos; }

std::string Num(double v) { return RealText(v); }

// An off entry still takes its place as "-", because position is what ties a number to its
// channel. Red 10, green off and blue 20 give "10,-,20" in Triple; the number held by green is not
// written.
std::string Entry(int on, double v) { return on ? Num(v) : std::string("-"); }

std::string Triple(int onR, double r, int onG, double g, int onB, double b) {
    return Entry(onR, r) + "," + Entry(onG, g) + "," + Entry(onB, b);
}

}  // namespace

// Turns three records into one array per field, with index 0 for red, 1 for green and 2 for blue.
ProtectionArrays ProtectionArrays::From(const ProtectionSet& r, const ProtectionSet& g, const ProtectionSet& b) {
    ProtectionArrays a;
    const ProtectionSet* s[3] = {&r, &g, &b};
    for (int i = 0; i < 3; ++i) {
        a.useDark[i] = s[i]->useDark;
        a.dark[i] = s[i]->dark;
        a.darkBuf[i] = s[i]->darkBuf;
        a.useHigh[i] = s[i]->useHigh;
        a.high[i] = s[i]->high;
        a.highBuf[i] = s[i]->highBuf;
        a.useBrighter[i] = s[i]->useBrighter;
        a.brighter[i] = s[i]->brighter;
    }
    return a;
}

// Distance in levels that 12 units of slider width cover on the 0 to 255 scale. A width of 200
// gives 15.3, floored to 15; a gap of 1 or less stays fractional, since flooring could make it 0.
// Widths below 1 count as 1, which keeps the division from blowing up.
double ProtectionSetModel::ThresholdGap(double sliderWidth) {
    const double g = 255.0 / std::max(sliderWidth, 1.0) * 12.0;
    return g > 1.0 ? std::floor(g) : g;
}

// Holds dark at least gap below high. With high 100 and gap 15 the limit is 85, so a dark of 90
// becomes 85. A false return means a typed value came out as 0 while stopOnEdit was set, and dark
// then stays exactly as it was entered.
bool ProtectionSetModel::CoupleMin(ProtectionSet& current, double gap, bool fromEdit, bool stopOnEdit) {
    const double limit = current.high - gap;
    const double candidate = current.dark > limit ? limit : current.dark < 0.0 ? 0.0 : current.dark;
    if (candidate == 0.0 && fromEdit && stopOnEdit) return false;
    current.dark = candidate;
    return true;
}

// Counterpart of CoupleMin for the upper threshold. With dark 100 and gap 15, a high of 105 is
// pushed up to 115. If that value was typed and stopOnEdit is set, the result is false and high
// remains 105, so a half-typed number is not replaced.
bool ProtectionSetModel::CoupleMax(ProtectionSet& current, double gap, bool fromEdit, bool stopOnEdit) {
    const double low = current.dark + gap;
    const double candidate = current.high > 255.0 ? 255.0 : low > current.high ? low : current.high;
    if (candidate == low && fromEdit && stopOnEdit) return false;
    current.high = candidate;
    return true;
}

// NaN is tested first because std::clamp compares its way through and would hand NaN back.
double ProtectionSetModel::ClampBrighter(double v) { return std::isnan(v) ? 0.0 : std::clamp(v, 0.0, 100.0); }

// A delta of 0 counts as upward, like the negative ones. From 98 an upward step reaches 103 and is
// clamped to 100.
double ProtectionSetModel::SpinBrighter(double held, int delta) {
    return ClampBrighter(delta < 1 ? held + 5.0 : held - 5.0);
}

// Same direction rule as SpinBrighter but without a limit, so 255 can become 256 and the caller
// has to bring it back into range.
double ProtectionSetModel::Spin1(double held, int delta) { return delta < 1 ? held + 1.0 : held - 1.0; }

// Returns the channel whose thresholds are out of order, or -1. For a colour image with one of
// channels 1 to 3 chosen, and not for a preview, records 1 to 3 are tested and record 0 is
// skipped. The current set is not consulted there, so an edit counts only once it has been put
// into records. Otherwise current alone decides, and the answer is the channel passed in.
int ProtectionSetModel::FirstOutOfOrder(const ProtectionSet& current, const std::array<ProtectionSet, 4>& records,
                                        int channel, bool colour, int forPreview) {
    if (forPreview == 0 && colour && channel >= 1 && channel <= 3) {
        for (int c = 1; c <= 3; ++c)
            if (!InOrder(records[std::size_t(c)])) return c;
        return -1;
    }
    return InOrder(current) ? -1 : channel;
}

// Passing save through lets one list of names, types and defaults serve both directions. The order
// of kRegNames must follow the fields as used here, and suffix keeps several sets apart within one
// section. The defaults describe an unused range: dark 0 and high 255 with both flags off.
void ProtectionSetModel::UpdateRegistry(const std::string& section, const std::string& suffix, ProtectionSet& set,
                                        int save, double brighterDefault, bool withBrighter) {
    CRegistry::UpdateReg(section, kRegNames[0] + suffix, 0, set.useDark, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(section, kRegNames[1] + suffix, 0.0, set.dark, save);
    CRegistry::UpdateReg(section, kRegNames[2] + suffix, 0.0, set.darkBuf, save);
    CRegistry::UpdateReg(section, kRegNames[3] + suffix, 0, set.useHigh, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(section, kRegNames[4] + suffix, 255.0, set.high, save);
    CRegistry::UpdateReg(section, kRegNames[5] + suffix, 0.0, set.highBuf, save);
    // The brighter entries stand last, so leaving here keeps useBrighter and brighter as the
    // caller had them.
    if (!withBrighter) return;
    CRegistry::UpdateReg(section, kRegNames[6] + suffix, 0, set.useBrighter, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(section, kRegNames[7] + suffix, brighterDefault, set.brighter, save);
}

// A side that is off is left out altogether, which ReadSingle takes as off. Dark 10 with margin 5
// gives "ThresholdMin=10 MarginMin=5 "; the closing blank lets pieces be joined without a
// separator.
std::string ProtectionSetModel::SinglePieces(const ProtectionSet& s, bool withBrighter) {
    std::string out;
    if (s.useDark) out += "ThresholdMin=" + Num(s.dark) + " MarginMin=" + Num(s.darkBuf) + " ";
    if (s.useHigh) out += "ThresholdMax=" + Num(s.high) + " MarginMax=" + Num(s.highBuf) + " ";
    if (withBrighter && s.useBrighter) out += "AntiBlackRing=" + Num(s.brighter) + " ";
    return out;
}

// Unlike SinglePieces, this writes the threshold and margin keys even when all channels are off,
// as "-,-,-". A margin follows the flag of its threshold, so both lists show "-" at the same
// places.
std::string ProtectionSetModel::PerChannelPieces(const ProtectionSet& r, const ProtectionSet& g, const ProtectionSet& b,
                                                 bool withBrighter) {
    std::string out;
    out += "ThresholdMin=" + Triple(r.useDark, r.dark, g.useDark, g.dark, b.useDark, b.dark) + " ";
    out += "MarginMin=" + Triple(r.useDark, r.darkBuf, g.useDark, g.darkBuf, b.useDark, b.darkBuf) + " ";
    out += "ThresholdMax=" + Triple(r.useHigh, r.high, g.useHigh, g.high, b.useHigh, b.high) + " ";
    out += "MarginMax=" + Triple(r.useHigh, r.highBuf, g.useHigh, g.highBuf, b.useHigh, b.highBuf) + " ";
    if (withBrighter)
        out +=
            "AntiBlackRing=" + Triple(r.useBrighter, r.brighter, g.useBrighter, g.brighter, b.useBrighter, b.brighter) +
            " ";
    return out;
}

ProtectionSet ProtectionSetModel::ReadSingle(const std::string& params, bool withBrighter) {
    ProtectionSet s;
    const std::string dark = CScript::Read(params, "ThresholdMin");
    // A comma list belongs to ReadPerChannel, so it is skipped here and the side keeps the
    // defaults of a new ProtectionSet. The margin is looked up only after the threshold was
    // accepted, so a margin standing alone has no effect.
    if (!dark.empty() && !HasComma(dark)) {
        s.useDark = 1;
        s.dark = EntryNumber(dark);
        s.darkBuf = EntryNumber(CScript::Read(params, "MarginMin"));
    }
    const std::string high = CScript::Read(params, "ThresholdMax");
    if (!high.empty() && !HasComma(high)) {
        s.useHigh = 1;
        s.high = EntryNumber(high);
        s.highBuf = EntryNumber(CScript::Read(params, "MarginMax"));
    }
    if (withBrighter) {
        const std::string ring = CScript::Read(params, "AntiBlackRing");
        if (!ring.empty() && !HasComma(ring)) {
            s.useBrighter = 1;
            s.brighter = ClampBrighter(EntryNumber(ring));
        }
    }
    return s;
}

// Member pointers let one lambda fill the dark, highlight and brighter fields. Without
// withBrighter the brighter fields in out are left untouched.
void ProtectionSetModel::ReadPerChannel(const std::string& params, ProtectionSet out[3], bool withBrighter) {
    auto side = [&](const char* key, const char* marginKey, int ProtectionSet::*use, double ProtectionSet::*value,
                    double ProtectionSet::*buffer, double offValue) {
        // ChannelList returns empty strings, not "-", for a value without a comma, so the missing
        // list has to be remembered separately to switch all three channels off.
        const bool listed = HasComma(CScript::Read(params, key));
        const auto values = ChannelList(params, key);
        const auto margins = marginKey ? ChannelList(params, marginKey) : std::array<std::string, 3>{};
        for (std::size_t i = 0; i < 3; ++i) {
            ProtectionSet& s = out[i];
            if (!listed || values[i] == "-") {
                s.*use = 0;
                s.*value = offValue;
                if (buffer) s.*buffer = 0.0;
                continue;
            }
            s.*use = 1;
            s.*value = EntryNumber(values[i]);
            // An active channel may have a margin marked "-", which reads as 0.
            if (buffer) s.*buffer = margins[i] == "-" ? 0.0 : EntryNumber(margins[i]);
        }
    };
    side("ThresholdMin", "MarginMin", &ProtectionSet::useDark, &ProtectionSet::dark, &ProtectionSet::darkBuf, 0.0);
    side("ThresholdMax", "MarginMax", &ProtectionSet::useHigh, &ProtectionSet::high, &ProtectionSet::highBuf, 255.0);
    if (withBrighter) {
        side("AntiBlackRing", nullptr, &ProtectionSet::useBrighter, &ProtectionSet::brighter, nullptr, kBrighterOff);
        // Runs over off channels too, whose value of 100 passes the clamp unchanged.
        for (int i = 0; i < 3; ++i) out[i].brighter = ClampBrighter(out[i].brighter);
    }
}

ProtectionSet ProtectionSetModel::ReadHistorySingle(const ImageParameters& params, const ProtectionNames& names,
                                                    bool withBrighter, double absentBrighter) {
    // Accepts the three numeric types a recorded value may have and widens them to double. An
    // absent name or another type gives false and leaves out alone.
    auto real = [&](const char* name, double& out) {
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
    };
    ProtectionSet s;
    double t = 0.0, b = 0.0;
    // Threshold and margin count only as a pair. With just one of them recorded the side stays
    // off, although t may already hold a number, which is why the fields are set inside the block.
    // The margin's parameter name comes from names because it differs between callers.
    if (real("dark_threshold", t) && real(names.darkBuffer, b)) {
        s.useDark = 1;
        s.dark = t;
        s.darkBuf = b;
    }
    if (real("highlight_threshold", t) && real(names.highlightBuffer, b)) {
        s.useHigh = 1;
        s.high = t;
        s.highBuf = b;
    }
    s.brighter = absentBrighter;
    if (withBrighter && real("brighter", t)) {
        s.useBrighter = 1;
        s.brighter = t;
    }
    return s;
}

// Works all or nothing: every array is fetched and checked before the first write, so a false
// return leaves out as it was. Number arrays may be longer than three and the surplus is ignored,
// while flag arrays must have exactly three entries.
bool ProtectionSetModel::ReadHistoryArrays(const ImageParameters& params, ProtectionSet out[3],
                                           const ProtectionNames& names, bool withBrighter) {
    auto reals = [&](const char* name, std::vector<double>& v) {
        const ImageParameterValue p = params.get(name);
        if (!p.is_float64_array()) return false;
        v = p.get_float64_array();
        return v.size() >= 3;
    };
    auto flags = [&](const char* name, std::vector<bool>& v) {
        const ImageParameterValue p = params.get(name);
        if (!p.is_bool_array()) return false;
        v = p.get_bool_array();
        return v.size() == 3;
    };
    std::vector<double> dark, darkBuf, high, highBuf, brighter;
    std::vector<bool> useDark, useHigh, useBrighter;
    if (!flags("use_dark_threshold", useDark) || !flags("use_highlight_threshold", useHigh) ||
        !reals("dark_threshold", dark) || !reals(names.darkBuffer, darkBuf) || !reals("highlight_threshold", high) ||
        !reals(names.highlightBuffer, highBuf))
        return false;
    if (withBrighter && (!flags("use_brighter", useBrighter) || !reals("brighter", brighter))) return false;
    for (std::size_t i = 0; i < 3; ++i) {
        ProtectionSet& s = out[i];
        s.useDark = useDark[i] ? 1 : 0;
        s.dark = dark[i];
        s.darkBuf = darkBuf[i];
        s.useHigh = useHigh[i] ? 1 : 0;
        s.high = high[i];
        s.highBuf = highBuf[i];
        if (withBrighter) {
            s.useBrighter = useBrighter[i] ? 1 : 0;
            s.brighter = brighter[i];
        }
    }
    return true;
}

const std::vector<std::pair<std::string, std::string>>& ProtectionSetModel::ReadableKeys(bool withBrighter) {
    static const std::vector<std::pair<std::string, std::string>> all = {{"ThresholdMin", "しきい値最小"},
                                                                         {"ThresholdMax", "しきい値最大"},
                                                                         {"MarginMin", "緩衝幅最小"},
                                                                         {"MarginMax", "緩衝幅最大"},
                                                                         {"AntiBlackRing", "黒縁抑制率"}};
    // Copies the first four pairs, so AntiBlackRing has to remain the last entry of the full list.
    // Both lists are static, which keeps the returned reference valid for the life of the program.
    static const std::vector<std::pair<std::string, std::string>> four(all.begin(), all.begin() + 4);
    return withBrighter ? all : four;
}

// Splits "10,-,20" into its three entries. A value without a comma gives three empty strings, a
// short list leaves the rest empty, and anything after a third comma is dropped.
std::array<std::string, 3> ChannelList(const std::string& params, const std::string& key) {
    std::array<std::string, 3> out;
    const std::string value = CScript::Read(params, key);
    if (!HasComma(value)) return out;
    std::size_t start = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        const std::size_t comma = value.find(',', start);
        out[i] = value.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Infinity and NaN become 0, so no script text can put a non-finite number into a threshold or
// margin.
double EntryNumber(const std::string& entry) {
    const double v = LeadingReal(entry);
    return std::isfinite(v) ? v : 0.0;
}

// A grey image opens on channel 0 unless a script line is being edited, where the palette is
// honoured. A palette outside 0 to 3 falls back to 0.
int OpeningChannel(int palette, bool colour, bool editingScript) {
    if (!colour && !editingScript) return 0;
    return palette >= 0 && palette <= 3 ? palette : 0;
}

// Each unit of the amount stands for 2000 pixels, so the cap is the image area divided by 2000 and
// rounded up. An image of 1000 by 1000 allows 500, and a request for 800 is cut to that. NaN gives
// low, fractions are dropped, and low must not exceed high because std::clamp requires it.
int PreviewBandAmount(double raw, int low, int high, int width, int height) {
    double v = std::isnan(raw) ? double(low) : std::clamp(raw, double(low), double(high));
    std::int64_t amount = static_cast<std::int64_t>(std::trunc(v));
    if (width > 0 && height > 0) {
        // Widened before multiplying, since the pixel count of a large image can exceed an int.
        const std::int64_t area = std::int64_t(width) * std::int64_t(height);
        const std::int64_t cap = std::max<std::int64_t>(1, (area + 1999) / 2000);
        amount = std::min(amount, cap);
    }
    return static_cast<int>(std::clamp<std::int64_t>(amount, 0, std::numeric_limits<int>::max()));
}

// Turns the amount back into whole rows, rounding down. An amount of 500 at width 1000 gives 1000
// rows. A width of 0 or less gives 0 instead of dividing.
std::int64_t PreviewBandLines(std::int64_t amount, int width) {
    if (width <= 0) return 0;
    return amount * 2000 / width;
}

}  // namespace lumivex::dlg
