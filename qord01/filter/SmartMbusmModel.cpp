/*
 * Turns one radius, weight and detail setting into a table of sharpening bands and runs the
 * multi-band filter with it, jointly or per channel. Registry, script line and history parameters
 * fill four records, index 0 joint and 1 to 3 for R, G and B, and the script and history loaders
 * then call UpdateParam(0); control handlers edit the current record and call UpdateParam(1).
 * Apply, ScriptLine and HistoryParameters read the records, not the current one. Apply also
 * records the step, in a form that SetImageParameters can read back.
 */
#include "qord01/SmartMbusmModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>

namespace lumivex::dlg {

namespace {

// Registry key endings in record order: the detail of records[3] is kept under "DetailsB".
const char* const kSuffix[4] = {"RGB", "R", "G", "B"};

// A double of any numeric kind; absent or of another type reads as 0.
double RealOrZero(const ImageParameters& params, const char* name) {
    if (!params.contains(name)) return 0.0;
    const ImageParameterValue v = params.get(name);
    if (v.is_float64()) return v.get_float64();
    if (v.is_float32()) return double(v.get_float32());
    if (v.is_int32()) return double(v.get_int32());
    return 0.0;
}

// Tells a stored 0 from a missing value, which RealOrZero cannot. It accepts the same three
// numeric types, so whatever passes here is also read there.
bool NumberPresent(const ImageParameters& params, const char* name) {
    if (!params.contains(name)) return false;
    const ImageParameterValue v = params.get(name);
    return v.is_float64() || v.is_float32() || v.is_int32();
}

// Gives the parameter setter a real vector of doubles, the array type that SetImageParameters
// tests for.
std::vector<double> Reals3(double a, double b, double c) { return {a, b, c}; }

}  // namespace

// Reads when save is 0 and writes otherwise. The defaults 32, 0 and 0 match those SetScriptParam
// uses for keys missing from a joint line; change them together.
void SmartMbusmModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Channel", 0, values.channel, CRegistry::TYPE_INT, save);
    if (!save) values.channel = std::clamp(values.channel, 0, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        SmartMbusmRecord& r = values.records[i];
        CRegistry::UpdateReg(kSection, std::string("Size") + kSuffix[i], 32.0, r.radius, save);
        CRegistry::UpdateReg(kSection, std::string("Weight") + kSuffix[i], 0.0, r.weight, save);
        CRegistry::UpdateReg(kSection, std::string("Details") + kSuffix[i], 0.0, r.detail, save);
        ProtectionSetModel::UpdateRegistry(kSection, kSuffix[i], r.protection, save, 100.0);
    }
}

// NaN is caught first in these three because std::clamp would return it unchanged; it becomes the
// lower limit.
double SmartMbusmModel::ClampRadius(double r) { return std::isnan(r) ? 0.1 : std::clamp(r, 0.1, 50.0); }
double SmartMbusmModel::ClampWeight(double w) { return std::isnan(w) ? 0.0 : std::clamp(w, 0.0, 200.0); }
double SmartMbusmModel::ClampDetail(double d) { return std::isnan(d) ? 0.0 : std::clamp(d, 0.0, 4.0); }

// Entries come in pairs, the band radius at 2i and its weight at 2i + 1. Each band halves the
// radius and multiplies the weight by (i + 1) to the power detail + 1. Radius 32, weight 50 and
// detail 0 give 32 and 50, then 16 and 100, then 8 and 150; with detail 1 the second weight would
// be 50 * 4 = 200.
BandValues SmartMbusmModel::BandTable(double radius, double weight, double detail) {
    BandValues out{};
    for (int i = 0; i < MultiBandRecord::kBands; ++i) {
        const double r = radius * std::pow(0.5, i);
        // The small-radius test uses the radius before clamping.
        const double w = r < 0.3 ? 0.0 : weight;
        // The radius is stored even for a band whose weight was set to 0, clamped so that it stays
        // at 0.1 or more.
        out[std::size_t(2 * i)] = ClampRadius(r);
        // The clamp covers the weight before the multiplier, so a finished band weight may exceed
        // 200: weight 200 with detail 0 gives 400 in the second band.
        out[std::size_t(2 * i + 1)] = ClampWeight(w) * std::pow(double(i + 1), detail + 1.0);
    }
    return out;
}

// Larger radii give a smaller amount, down to 5. For radius 32 the first three bands alone add up
// to 32 + 16 + 8 = 56, which leaves 4, so the result is 5. The comparison is made on the double,
// and the cast follows.
int SmartMbusmModel::PreviewAmount() const {
    double sum = 0.0;
    for (int i = 0; i < MultiBandRecord::kBands; ++i) sum += ClampRadius(values.current.radius * std::pow(0.5, i));
    const double amount = 60.0 - std::trunc(sum);
    return amount < 5.0 ? 5 : static_cast<int>(amount);
}

// The line begins with the command name in either form and is not empty, so SetCmd has no failure
// case to test. The commas of the per-channel form are what SetScriptParam recognises it by.
std::string SmartMbusmModel::ScriptLine(bool colour) const {
    std::string line = std::string(kCommand) + " ";
    if (values.PerChannel(colour)) {
        const SmartMbusmRecord &r = values.records[1], &g = values.records[2], &b = values.records[3];
        auto three = [](double x, double y, double z) { return RealText(x) + "," + RealText(y) + "," + RealText(z); };
        line += "Radius=" + three(r.radius, g.radius, b.radius) + " ";
        line += "Weight=" + three(r.weight, g.weight, b.weight) + " ";
        line += "Details=" + three(r.detail, g.detail, b.detail) + " ";
        line += ProtectionSetModel::PerChannelPieces(r.protection, g.protection, b.protection);
    } else {
        const SmartMbusmRecord& c = values.records[0];
        line +=
            "Radius=" + RealText(c.radius) + " Weight=" + RealText(c.weight) + " Details=" + RealText(c.detail) + " ";
        line += ProtectionSetModel::SinglePieces(c.protection);
    }
    return line;
}

// The result is for display; SetCmd keeps the original line in script_.
std::string SmartMbusmModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"SmartMBUSM", "スマートマルチバンド・シャープ"},
                                   {"Method", "種類"},
                                   {"Radius", "半径"},
                                   {"Weight", "強さ"},
                                   {"Details", "細部強調"},
                                   {"ThresholdMin", "しきい値最小"},
                                   {"ThresholdMax", "しきい値最大"},
                                   {"MarginMin", "緩衝幅最小"},
                                   {"MarginMax", "緩衝幅最大"},
                                   {"AntiBlackRing", "黒縁抑制率"}});
}

int SmartMbusmModel::SetScriptParam(const std::string& params, bool colour) {
    // The registry supplies the starting state, which matters for the per-channel protection
    // below: ReadPerChannel is given the stored sets to work on.
    UpdateRegistry(0);
    // A comma in any key makes the whole line per channel, provided the image is colour. A grey
    // image takes the joint branch whatever the line holds.
    const bool perChannel = colour && params.find(',') != std::string::npos;
    values.channel = perChannel ? 1 : 0;
    if (perChannel) {
        const auto radii = ChannelList(params, "Radius");
        const auto weights = ChannelList(params, "Weight");
        const auto details = ChannelList(params, "Details");
        ProtectionSet sets[3];
        for (std::size_t i = 0; i < 3; ++i) sets[i] = values.records[i + 1].protection;
        ProtectionSetModel::ReadPerChannel(params, sets);
        for (std::size_t i = 0; i < 3; ++i) {
            SmartMbusmRecord& r = values.records[i + 1];
            r.radius = ClampRadius(EntryNumber(radii[i]));
            r.weight = ClampWeight(EntryNumber(weights[i]));
            r.detail = ClampDetail(EntryNumber(details[i]));
            r.protection = sets[i];
        }
    } else {
        // The keys a line leaves out take the defaults, not the settings.
        SmartMbusmRecord& r = values.records[0];
        r.radius = ClampRadius(CScript::Read(params, "Radius", 32.0));
        r.weight = ClampWeight(CScript::Read(params, "Weight", 0.0));
        r.detail = ClampDetail(CScript::Read(params, "Details", 0.0));
        r.protection = ProtectionSetModel::ReadSingle(params);
    }
    values.UpdateParam(0);
    return values.channel;
}

// Loads a recorded step, where the type of each parameter shows whether it is joint or per
// channel. Arrays go to records 1 to 3 and single values to record 0, and one single value is
// enough to make the whole step joint.
void SmartMbusmModel::SetImageParameters(const ImageParameters& params) {
    bool scalar = false;
    auto value = [&](const char* name, double SmartMbusmRecord::*member) {
        const ImageParameterValue v = params.get(name);
        if (v.is_float64_array()) {
            const std::vector<double> a = v.get_float64_array();
            // An array of another length is skipped without marking the step as joint, so the
            // values already in the records stay.
            if (a.size() == 3)
                for (std::size_t c = 0; c < 3; ++c) values.records[c + 1].*member = a[c];
            return;
        }
        // Arrays of other types are neither converted nor counted as single values.
        if (v.is_numeric_array() || v.is_bool_array() || v.is_string_array()) return;
        // A missing parameter also arrives here: it is stored as 0 and makes the step joint.
        values.records[0].*member = RealOrZero(params, name);
        scalar = true;
    };
    value("radius", &SmartMbusmRecord::radius);
    value("weight", &SmartMbusmRecord::weight);
    value("detail", &SmartMbusmRecord::detail);

    // Reads one protection group: its switch, its threshold and, where there is one, its buffer.
    // The member pointers let the same code serve dark, highlight and brighter.
    auto group = [&](const char* flag, const char* threshold, const char* buffer, int ProtectionSet::*use,
                     double ProtectionSet::*t, double ProtectionSet::*b) {
        const ImageParameterValue f = params.get(flag), tv = params.get(threshold);
        const ImageParameterValue bv = buffer ? params.get(buffer) : ImageParameterValue{};
        // The array form needs the switch to be present and the numbers to be arrays of doubles;
        // otherwise the group is read as single values.
        if (params.contains(flag) && tv.is_float64_array() && (!buffer || bv.is_float64_array())) {
            const std::vector<double> ts = tv.get_float64_array();
            // A group without a buffer gets three zeros just to pass the length test below; they
            // are not stored.
            const std::vector<double> bs = buffer ? bv.get_float64_array() : std::vector<double>(3, 0.0);
            // All lengths are checked before the first write, so a malformed group leaves the
            // three sets as they were and not half changed.
            if (!f.is_bool_array() || f.get_bool_array().size() != 3 || ts.size() != 3 || bs.size() != 3) return;
            const std::vector<bool> fs = f.get_bool_array();
            for (std::size_t c = 0; c < 3; ++c) {
                ProtectionSet& s = values.records[c + 1].protection;
                s.*use = fs[c] ? 1 : 0;
                s.*t = ts[c];
                if (buffer) s.*b = bs[c];
            }
            return;
        }
        ProtectionSet& s = values.records[0].protection;
        // In the joint form the switch parameter is not consulted. The presence of the numbers
        // means on, which fits HistoryParameters, where the threshold is written just when it is
        // in use.
        if (NumberPresent(params, threshold) && (!buffer || NumberPresent(params, buffer))) {
            s.*use = 1;
            s.*t = RealOrZero(params, threshold);
            if (buffer) s.*b = RealOrZero(params, buffer);
        } else {
            // Only the switch is cleared; the threshold and buffer keep their earlier numbers.
            s.*use = 0;
        }
        scalar = true;
    };
    group("use_dark_threshold", "dark_threshold", "dark_buffer", &ProtectionSet::useDark, &ProtectionSet::dark,
          &ProtectionSet::darkBuf);
    group("use_highlight_threshold", "highlight_threshold", "highlight_buffer", &ProtectionSet::useHigh,
          &ProtectionSet::high, &ProtectionSet::highBuf);
    // Brighter has no buffer. The null member pointer is never followed, because each use of it is
    // guarded by the buffer name.
    group("use_brighter", "brighter", nullptr, &ProtectionSet::useBrighter, &ProtectionSet::brighter, nullptr);

    // Channel 1 results when no parameter was read as a single value. A per-channel step that
    // lacks one group therefore ends up as channel 0.
    values.channel = scalar ? 0 : 1;
    values.UpdateParam(0);
}

// Builds the parameters that SetImageParameters reads back. The per-channel form writes the
// switches and numbers of every group, used or not, since the reader needs complete arrays of
// three.
ImageParameters SmartMbusmModel::HistoryParameters(bool colour) const {
    ImageParameters p;
    if (values.PerChannel(colour)) {
        const SmartMbusmRecord &r = values.records[1], &g = values.records[2], &b = values.records[3];
        const ProtectionSet &pr = r.protection, &pg = g.protection, &pb = b.protection;
        p.set("radius", Reals3(r.radius, g.radius, b.radius));
        p.set("weight", Reals3(r.weight, g.weight, b.weight));
        p.set("detail", Reals3(r.detail, g.detail, b.detail));
        p.set("use_dark_threshold", std::vector<bool>{pr.useDark != 0, pg.useDark != 0, pb.useDark != 0});
        p.set("dark_threshold", Reals3(pr.dark, pg.dark, pb.dark));
        p.set("dark_buffer", Reals3(pr.darkBuf, pg.darkBuf, pb.darkBuf));
        p.set("use_highlight_threshold", std::vector<bool>{pr.useHigh != 0, pg.useHigh != 0, pb.useHigh != 0});
        p.set("highlight_threshold", Reals3(pr.high, pg.high, pb.high));
        p.set("highlight_buffer", Reals3(pr.highBuf, pg.highBuf, pb.highBuf));
        p.set("use_brighter", std::vector<bool>{pr.useBrighter != 0, pg.useBrighter != 0, pb.useBrighter != 0});
        p.set("brighter", Reals3(pr.brighter, pg.brighter, pb.brighter));
        return p;
    }
    const SmartMbusmRecord& c = values.records[0];
    p.set("radius", c.radius);
    p.set("weight", c.weight);
    p.set("detail", c.detail);
    // No switch is written in the joint form; leaving out the numbers is what marks the group as
    // off.
    if (c.protection.useDark) p.set("dark_threshold", c.protection.dark).set("dark_buffer", c.protection.darkBuf);
    if (c.protection.useHigh)
        p.set("highlight_threshold", c.protection.high).set("highlight_buffer", c.protection.highBuf);
    if (c.protection.useBrighter) p.set("brighter", c.protection.brighter);
    return p;
}

// Takes its settings from the records and returns 1 once the filter call and the commit are done.
int SmartMbusmModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                           MultiBandSharpCalls& calls) const {
    const bool colour = target.IsColor();
    // The committer is made before the filter runs and gets the parameters of the same form, joint
    // or per channel, that the call below uses.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(colour), context);
    if (values.PerChannel(colour)) {
        std::array<std::array<double, 3>, 12> bands{};
        for (std::size_t c = 0; c < 3; ++c) {
            const SmartMbusmRecord& r = values.records[c + 1];
            const BandValues b = BandTable(r.radius, r.weight, r.detail);
            // The table is turned round here: the filter call wants the band entry first and the
            // channel second. bands[2][1] is thus the radius of the second band for G.
            for (std::size_t k = 0; k < 12; ++k) bands[k][c] = b[k];
        }
        calls.PerChannel(target, bands,
                         ProtectionArrays::From(values.records[1].protection, values.records[2].protection,
                                                values.records[3].protection),
                         source, context, final);
    } else {
        const SmartMbusmRecord& r = values.records[0];
        calls.Single(target, BandTable(r.radius, r.weight, r.detail), r.protection, source, context, final);
    }
    // Committing comes last, so if the filter call throws, this line is not reached.
    committer.commit();
    return 1;
}

void SmartMbusmModel::TypeRadius(double r) {
    values.current.radius = ClampRadius(r);
    values.UpdateParam(1);
}
void SmartMbusmModel::TypeWeight(double w) {
    values.current.weight = ClampWeight(w);
    values.UpdateParam(1);
}
void SmartMbusmModel::TypeDetail(double d) {
    values.current.detail = ClampDetail(d);
    values.UpdateParam(1);
}
// A delta of 0 or less adds 0.1 and a positive one takes it off. Going through the Type methods
// brings in the clamp and the UpdateParam(1) call.
void SmartMbusmModel::SpinRadius(int delta) { TypeRadius(values.current.radius + (delta < 1 ? 0.1 : -0.1)); }
void SmartMbusmModel::SpinWeight(int delta) { TypeWeight(values.current.weight + (delta < 1 ? 0.1 : -0.1)); }
void SmartMbusmModel::SpinDetail(int delta) { TypeDetail(values.current.detail + (delta < 1 ? 0.1 : -0.1)); }
// Positions are tenths for the radius, so 320 is 32.0, and hundredths for weight and detail below.
// The sliders store the value without clamping it.
void SmartMbusmModel::SlideRadius(int pos) {
    values.current.radius = pos / 10.0;
    values.UpdateParam(1);
}
void SmartMbusmModel::SlideWeight(int pos) {
    values.current.weight = pos / 100.0;
    values.UpdateParam(1);
}
void SmartMbusmModel::SlideDetail(int pos) {
    values.current.detail = pos / 100.0;
    values.UpdateParam(1);
}

namespace {
// Truncates to a slider step and holds it within the ends. NaN goes to the low end, and the limits
// are tested on the double so that the cast sees a value already in range.
int Pos(double v, double scale, int low, int high) {
    const double p = std::trunc(v * scale);
    return std::isnan(p) ? low : p < low ? low : p > high ? high : static_cast<int>(p);
}
}  // namespace

// 1 to 500 is radius 0.1 to 50, the full span of ClampRadius.
int SmartMbusmModel::RadiusPos(double r) { return Pos(r, 10.0, 1, 500); }
// The slider covers weights up to 5 while typing allows 200, so a weight of 80 shows as position
// 500.
int SmartMbusmModel::WeightPos(double w) { return Pos(w, 100.0, 0, 500); }
int SmartMbusmModel::DetailPos(double d) { return Pos(d, 100.0, 0, 400); }

// Detail is saved and put back because the fresh record would overwrite it; radius, weight and
// protection return to the record's defaults.
void SmartMbusmModel::Reset() {
    const double detail = values.current.detail;
    values.current = SmartMbusmRecord{};
    values.current.detail = detail;
    values.UpdateParam(1);
}

// UpdateParam runs just when CoupleMin accepts the current protection and gap; its answer is
// passed on to the caller. UpdateThresholdMax does the same with CoupleMax.
bool SmartMbusmModel::UpdateThresholdMin(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMin(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

bool SmartMbusmModel::UpdateThresholdMax(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMax(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

// A negative index from FirstOutOfOrder means that no set was found out of order.
bool SmartMbusmModel::CheckValues(int forPreview, bool colour) const {
    std::array<ProtectionSet, 4> sets;
    for (std::size_t i = 0; i < 4; ++i) sets[i] = values.records[i].protection;
    return ProtectionSetModel::FirstOutOfOrder(values.current.protection, sets, values.channel, colour, forPreview) < 0;
}

// --- The window-less host ---

CZylImage* SmartMbusmHost::Source() const {
    // The undo image serves as source when it has planes, since the filter writes to GetImage()
    // and a second run would otherwise sharpen its own output.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void SmartMbusmHost::SetScriptParam(std::string& param) {
    // No image counts as grey, so the line is then read in its joint form.
    const bool colour = GetImage() && GetImage()->IsColor();
    SetDispChannelPalette(model_.SetScriptParam(param, colour), 1);
}

int SmartMbusmHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class has already taken the line by now, even when there is no image to replay it
    // on.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int SmartMbusmHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    MultiBandSharpCalls real;
    // calls_ replaces the real filter calls when it is set.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void SmartMbusmHost::ScriptToCmd(std::string& script, std::string& display) {
    display = SmartMbusmModel::ScriptToCmd(script);
}

int SmartMbusmHost::SetCmd() {
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
