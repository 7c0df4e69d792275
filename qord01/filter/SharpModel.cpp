/*
 * Keeps the settings of a sharpening dialog with three methods and turns them into script lines,
 * registry entries and filter calls. Settings come in from the registry, a script line or history
 * parameters and fill four records: index 0 for the channels together, 1 to 3 for R, G and B. The
 * control handlers edit a separate current record and then call UpdateParam(1), while
 * SetScriptParam fills the records and then calls UpdateParam(0). Apply picks the joint or the
 * per-channel form and hands it to a SharpCalls object, which runs the filter. The host at the end
 * supplies the images and passes script text in and out.
 */
#include "qord01/SharpModel.h"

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

namespace lumivex::dlg {

namespace {

// Registry key endings in record order, so the radius of records[2] is kept under "SizeG".
const char* const kSuffix[4] = {"RGB", "R", "G", "B"};

std::string Num(double v) { return RealText(v); }

}  // namespace

SharpCalls::~SharpCalls() = default;

// The target is wrapped as a CImgFilterSharp for the length of the call, and the source pointer is
// replaced by what the same wrapper returns for it. A method outside 0 to 2 runs no filter and
// reports nothing, so Apply tests the range beforehand.
void SharpCalls::Single(int method, CZylImage& target, double radius, double weight, const ProtectionSet& p,
                        CZylImage* source, ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterSharp> lent(target);
    auto& t = *lent;
    source = lent.Arg(source);
    switch (method) {
        case 0:
            t.SharpFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
                          p.brighter, source, context, run);
            break;
        case 1:
            t.SharpEdgeFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
                              p.brighter, source, context, run);
            break;
        case 2:
            t.UnSharpMask(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
                          p.brighter, source, context, run);
            break;
        default: break;
    }
}

// Same dispatch as Single, but radius, weight and the protection values are arrays of three in R,
// G, B order, which selects the array overloads of the same filters.
void SharpCalls::PerChannel(int method, CZylImage& target, const double radius[3], const double weight[3],
                            const ProtectionArrays& p, CZylImage* source, ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterSharp> lent(target);
    auto& t = *lent;
    source = lent.Arg(source);
    switch (method) {
        case 0:
            t.SharpFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
                          p.brighter, source, context, run);
            break;
        case 1:
            t.SharpEdgeFilter(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
                              p.brighter, source, context, run);
            break;
        case 2:
            t.UnSharpMask(radius, weight, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter,
                          p.brighter, source, context, run);
            break;
        default: break;
    }
}

// With save at 0 the stored values are read into the model, otherwise the model is written out.
// The method is not range-checked here; ScriptLine and Apply each test it before they index or
// dispatch with it.
void SharpModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Channel", 0, values.channel, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(kSection, "Filter", 0, method, CRegistry::TYPE_INT, save);
    // The channel selects among four records, so a stored 7 is read as 3 and a stored -1 as 0.
    if (!save) {
        values.channel = std::clamp(values.channel, 0, 3);
    }
    for (std::size_t i = 0; i < 4; ++i) {
        SharpRecord& r = values.records[i];
        CRegistry::UpdateReg(kSection, std::string("Size") + kSuffix[i], kRadiusMin, r.radius, save);
        CRegistry::UpdateReg(kSection, std::string("Weight") + kSuffix[i], 0.0, r.weight, save);
        ProtectionSetModel::UpdateRegistry(kSection, kSuffix[i], r.protection, save, 100.0);
    }
}

// NaN needs its own test because std::clamp compares with < and would hand a NaN straight back.
double SharpModel::ClampRadius(double r) { return std::isnan(r) ? kRadiusMin : std::clamp(r, kRadiusMin, kRadiusMax); }

// The ceiling depends on the method: a weight of 150 stays 150 under method 2 and becomes 20 under
// the others. Whoever changes both must therefore set the method before clamping the weight.
double SharpModel::ClampWeight(double w) const {
    return std::isnan(w) ? 0.0 : std::clamp(w, 0.0, method == 2 ? 20000.0 : 20.0);
}

// The amount falls with the square of the radius: radius 5 gives 2500 / 25 = 100 and radius 10
// gives 25, before PreviewBandAmount takes it together with 1, 50 and the image size. Clamping
// first keeps a NaN radius out of the division.
int SharpModel::PreviewAmount(int width, int height) const {
    const double r = ClampRadius(values.current.radius);
    return PreviewBandAmount(2500.0 / (r * r), 1, 50, width, height);
}

// An empty result means that the method has no name in the table; SetCmd relies on this to report
// failure.
std::string SharpModel::ScriptLine(bool colour) const {
    if (method < 0 || method > 2) return {};
    std::string line = std::string(kCommand) + " Method=" + kMethodNames[method] + " ";
    // The comma lists written here are what SetScriptParam later looks for to recognise a
    // per-channel line, so the separator has to stay a comma.
    if (values.PerChannel(colour)) {
        const SharpRecord &r = values.records[1], &g = values.records[2], &b = values.records[3];
        line += "Radius=" + Num(r.radius) + "," + Num(g.radius) + "," + Num(b.radius) + " ";
        line += "Weight=" + Num(r.weight) + "," + Num(g.weight) + "," + Num(b.weight) + " ";
        line += ProtectionSetModel::PerChannelPieces(r.protection, g.protection, b.protection);
    } else {
        // The joint form writes the current record, the one being edited, and not records[0].
        const SharpRecord& c = values.current;
        line += "Radius=" + Num(c.radius) + " Weight=" + Num(c.weight) + " ";
        line += ProtectionSetModel::SinglePieces(c.protection);
    }
    return line;
}

// Produces display text only. SetCmd keeps the untranslated line in script_ and puts this result
// in cmdText_. The protection keys are appended after the seven pairs listed here, and
// ReplaceInOrder receives them in that order.
std::string SharpModel::ScriptToCmd(const std::string& script) {
    std::vector<std::pair<std::string, std::string>> pairs = {{"Sharp", "シャープ"},
                                                              {"Method", "種類"},
                                                              {"Radius", "半径"},
                                                              {"Weight", "強さ"},
                                                              {"Standard", "標準"},
                                                              {"EdgeOnly", "輪郭のみ"},
                                                              {"Unsharp", "アンシャープマスク"}};
    for (const auto& p : ProtectionSetModel::ReadableKeys()) pairs.push_back(p);
    return ReplaceInOrder(script, pairs);
}

// Returns the channel chosen, which the host passes on to the channel palette: 1 for a per-channel
// line, 0 for a joint one.
int SharpModel::SetScriptParam(const std::string& params, bool colour) {
    // Loading the registry first gives the line something to fall back on: if Method is absent or
    // matches no name, the stored method stays.
    UpdateRegistry(0);
    const std::string name = CScript::Read(params, "Method");
    // The method has to be settled before the weights below, since ClampWeight takes its ceiling
    // from it.
    for (int m = 0; m < 3; ++m)
        if (!name.empty() && CScript::Same(name, kMethodNames[m])) method = m;
    // A comma anywhere in the line counts, not just one in Radius. "Radius=1,2,3" on a colour
    // image selects channel 1, while on a grey image the same text goes through the joint branch.
    const bool comma = params.find(',') != std::string::npos;
    values.channel = colour && comma ? 1 : 0;
    if (colour && comma) {
        const auto radii = ChannelList(params, "Radius");
        const auto weights = ChannelList(params, "Weight");
        ProtectionSet sets[3];
        // The sets start from the stored protection, so ReadPerChannel works on top of those
        // values and not on blank ones.
        for (int i = 0; i < 3; ++i) sets[i] = values.records[std::size_t(i) + 1].protection;
        ProtectionSetModel::ReadPerChannel(params, sets);
        for (std::size_t i = 0; i < 3; ++i) {
            SharpRecord& r = values.records[i + 1];
            // A channel without a radius entry takes the minimum radius directly instead of going
            // through EntryNumber.
            r.radius = ClampRadius(radii[i].empty() ? kRadiusMin : EntryNumber(radii[i]));
            r.weight = ClampWeight(EntryNumber(weights[i]));
            r.protection = sets[i];
        }
    } else {
        SharpRecord& r = values.records[0];
        r.radius = ClampRadius(CScript::Read(params, "Radius", kRadiusMin));
        r.weight = ClampWeight(CScript::Read(params, "Weight", 0.0));
        r.protection = ProtectionSetModel::ReadSingle(params);
    }
    values.UpdateParam(0);
    return values.channel;
}

// Loads a recorded history step. A null operation leaves the method and its lock alone; a name
// that matches none of the three keeps the method but clears the lock.
void SharpModel::SetImageParameters(const char* operation, const ImageParameters& params) {
    if (operation) {
        methodLocked = 0;
        for (int m = 0; m < 3; ++m)
            if (std::string(operation) == kOperations[m]) {
                method = m;
                methodLocked = 1;
            }
    }
    const ImageParameterValue radius = params.get("radius");
    // The type of "radius" decides the form of the whole step: an array of doubles means per
    // channel, anything else is read as joint values.
    if (radius.is_float64_array()) {
        const ImageParameterValue weight = params.get("weight");
        const std::vector<double> r = radius.get_float64_array();
        const std::vector<double> w = weight.is_float64_array() ? weight.get_float64_array() : std::vector<double>{};
        ProtectionSet sets[3];
        // A step with short arrays is not taken: the stored values stay.
        if (r.size() < 3 || w.size() < 3 || !ProtectionSetModel::ReadHistoryArrays(params, sets)) return;
        values.channel = 1;
        // Recorded numbers are stored as they come. Apply clamps the radius when it uses it, and
        // the weight reaches the filter as recorded.
        for (std::size_t i = 0; i < 3; ++i) {
            SharpRecord& rec = values.records[i + 1];
            rec.radius = r[i];
            rec.weight = w[i];
            rec.protection = sets[i];
        }
        return;
    }
    // A value that is missing or not a double falls back to the one in records[0].
    auto real = [&](const char* name, double def) {
        const ImageParameterValue v = params.get(name);
        return v.is_float64() ? v.get_float64() : def;
    };
    SharpRecord rec;
    rec.radius = real("radius", values.records[0].radius);
    rec.weight = real("weight", values.records[0].weight);
    rec.protection = ProtectionSetModel::ReadHistorySingle(params);
    values.channel = 0;
    // The joint values go into all four records, so no older R, G or B settings remain beside
    // them.
    for (SharpRecord& r : values.records) r = rec;
}

// Returns 0 without touching the target when the method is out of range. A 1 says that the filter
// call was made; the calls return nothing, so it does not tell how the filter fared.
int SharpModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                      SharpCalls& calls) const {
    if (method < 0 || method > 2) return 0;
    if (values.PerChannel(target.IsColor())) {
        double radius[3], weight[3];
        for (std::size_t i = 0; i < 3; ++i) {
            radius[i] = ClampRadius(values.records[i + 1].radius);
            weight[i] = values.records[i + 1].weight;
        }
        // The filter wants one array per protection value, whereas the records keep one set per
        // channel, hence the regrouping.
        const ProtectionArrays p = ProtectionArrays::From(values.records[1].protection, values.records[2].protection,
                                                          values.records[3].protection);
        calls.PerChannel(method, target, radius, weight, p, source, context, final);
        return 1;
    }
    const SharpRecord& c = values.current;
    calls.Single(method, target, ClampRadius(c.radius), c.weight, c.protection, source, context, final);
    return 1;
}

void SharpModel::TypeRadius(double r) {
    values.current.radius = ClampRadius(r);
    values.UpdateParam(1);
}

void SharpModel::SpinRadius(int delta) {
    double& r = values.current.radius;
    r = ClampRadius(delta < 1 ? r + 0.1 : r - 0.1);
    values.UpdateParam(1);
}

// Slider steps are tenths: position 25 is radius 2.5. The value is not clamped here but in
// PreviewAmount and Apply, where it is used.
void SharpModel::SlideRadius(int pos) {
    values.current.radius = pos / 10.0;
    values.UpdateParam(1);
}

void SharpModel::TypeWeight(double w) {
    values.current.weight = ClampWeight(w);
    values.UpdateParam(1);
}

void SharpModel::SpinWeight(int delta) {
    double& w = values.current.weight;
    w = ClampWeight(delta < 1 ? w + 0.1 : w - 0.1);
    values.UpdateParam(1);
}

// Weight steps are hundredths, so position 150 is weight 1.5.
void SharpModel::SlideWeight(int pos) {
    values.current.weight = pos / 100.0;
    values.UpdateParam(1);
}

// Reverse of SlideRadius, cutting off what the slider cannot show: 2.57 gives position 25.
int SharpModel::RadiusPos(double r) { return static_cast<int>(std::trunc(r * 10.0)); }

// The slider ends at 500, which is weight 5, although larger weights are allowed; those park it at
// the end without changing the weight. The limits are tested on the double, before the cast to
// int.
int SharpModel::WeightPos(double w) {
    const double p = std::trunc(w * 100.0);
    return p > 500.0 ? 500 : p < 0.0 ? 0 : static_cast<int>(p);
}

// Rebuilds the current record and leaves the method as it is. The brighter value is set afterwards
// because it has to be 100 here, the same figure UpdateRegistry passes on for the protection
// values.
void SharpModel::Reset() {
    values.current = SharpRecord{};
    values.current.protection.brighter = 100.0;
    values.UpdateParam(1);
}

// CoupleMin adjusts the current protection using the gap; when it returns false, UpdateParam is
// skipped and the caller learns that there is nothing to refresh.
bool SharpModel::UpdateThresholdMin(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMin(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

bool SharpModel::UpdateThresholdMax(bool fromEdit) {
    if (!ProtectionSetModel::CoupleMax(values.current.protection, gap, fromEdit)) return false;
    values.UpdateParam(1);
    return true;
}

// FirstOutOfOrder gives a negative number when it finds no offending set, so that is the passing
// case.
bool SharpModel::CheckValues(int forPreview, bool colour) const {
    std::array<ProtectionSet, 4> sets;
    for (std::size_t i = 0; i < 4; ++i) sets[i] = values.records[i].protection;
    return ProtectionSetModel::FirstOutOfOrder(values.current.protection, sets, values.channel, colour, forPreview) < 0;
}

// --- The window-less host ---

CZylImage* SharpHost::Source() const {
    // ImageProc writes to GetImage(), so taking the undo image as source keeps a repeated run from
    // reading its own last result. An undo image without planes does not count, and then source
    // and target are the same image.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void SharpHost::SetScriptParam(std::string& param) {
    // Without an image the line is read as for a grey one, which takes the joint branch even if it
    // holds commas.
    const bool colour = GetImage() && GetImage()->IsColor();
    SetDispChannelPalette(model_.SetScriptParam(param, colour), 1);
}

int SharpHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // The base class call above comes first and its result is dropped; the outcome depends on
    // having an image and on the replay.
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int SharpHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    SharpCalls real;
    // A SharpCalls set in calls_ takes the place of the real filters, otherwise the local one
    // serves for this single call.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void SharpHost::ScriptToCmd(std::string& script, std::string& display) { display = SharpModel::ScriptToCmd(script); }

int SharpHost::SetCmd() {
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    // On failure cmdText_ keeps its former text, because the translation comes after this test.
    if (script_.empty()) return 0;
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
