/*
 * Keeps the radius, threshold and mask settings of a smoothing filter in four records and turns
 * them into script text, history parameters and the filter call. Record 0 holds one setting for
 * the whole image, records 1 to 3 hold one setting per plane, and values.channel decides which set
 * Apply and HistoryParameters read. Settings come in from the registry, the edit methods, a script
 * or stored image parameters. The host at the end supplies the target and source images and hands
 * the work to the model.
 */
#include "qord01/NebulaSmoothModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/EnumManager.h"
#include "qorcim/ImageHistoryCommitter.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace lumivex::dlg {

namespace {

// The position in this table is the record index, so record 2 is stored under "R_G", "Threshold_G"
// and "Mask_G".
constexpr const char* kSuffix[4] = {"_RGB", "_R", "_G", "_B"};
// Indexed by the number of the mask size, so the order has to match the MaskSize values that
// AsEnum lets through.
constexpr const char* kEnumNames[4] = {"NONE", "SMALL", "MEDIUM", "LARGE"};

// A number outside 0 to 3 becomes NONE instead of being cast to a value the enum may not have.
MaskSize AsEnum(int mask) { return mask >= 0 && mask <= 3 ? static_cast<MaskSize>(mask) : MaskSize::NONE; }

// Adds the "MaskSize." prefix to a bare name from the array form. An unresolved name gives
// nullopt, and SetImageParameters then drops the whole change.
std::optional<int> EnumFromName(const std::string& name) {
    const std::optional<MaskSize> v = ImageParameterValue::from_enum_name("MaskSize." + name).get_enum<MaskSize>();
    if (!v) return std::nullopt;
    return static_cast<int>(*v);
}

// Asks for at least three entries because the caller reads entries 0 to 2 without a further check.
// Entries beyond the third are ignored there.
std::optional<std::vector<double>> Reals3(const ImageParameterValue& v) {
    if (!v.is_float64_array()) return std::nullopt;
    std::vector<double> out = v.get_float64_array();
    if (out.size() < 3) return std::nullopt;
    return out;
}

}  // namespace

NebulaSmoothCalls::~NebulaSmoothCalls() = default;

void NebulaSmoothCalls::NebularSmootherFilter(CZylImage& target, const double radius[3], const double threshold[3],
                                              const double maskFactor[3], int showMask, CZylImage* source,
                                              const CRect* rect, int progress) {
    lumivex::LentImage<CImgFilterSpecial> lent(target);
    lent->NebularSmootherFilter(radius, threshold, maskFactor, showMask, lent.Arg(source), rect, progress);
}

void NebulaSmoothModel::UpdateRegistry(int save) {
    for (int i = 0; i < 4; ++i) {
        NebulaRecord& r = values.records[std::size_t(i)];
        CRegistry::UpdateReg(kSection, std::string("R") + kSuffix[i], 1.0, r.radius, save);
        CRegistry::UpdateReg(kSection, std::string("Threshold") + kSuffix[i], 1.0, r.threshold, save);
        CRegistry::UpdateReg(kSection, std::string("Mask") + kSuffix[i], 1, r.mask, CRegistry::TYPE_INT, save);
    }
    // Loading has just refilled the records, so the rest of the values is updated to follow them.
    // Saving leaves the records as they were and needs no update.
    if (!save) values.UpdateParam(0);
}

// std::clamp would hand a NaN back unchanged, so it is caught first and becomes the lower bound. A
// radius of 7.5 gives 5.0 and 0 gives 0.1.
double NebulaSmoothModel::ClampRadius(double r) { return std::isnan(r) ? 0.1 : std::clamp(r, 0.1, 5.0); }
double NebulaSmoothModel::ClampThreshold(double t) { return std::isnan(t) ? 0.0 : std::clamp(t, 0.0, 100.0); }

double NebulaSmoothModel::MaskFactor(int mask) {
    switch (mask) {
        case 1: return 1.0;
        case 2: return 1.5;
        case 3: return 2.0;
        default: return 0.0;
    }
}

// These words go into scripts and are matched again by MaskFromText, and ScriptToCmd translates
// them, so a changed spelling has to be changed in all these places.
const char* NebulaSmoothModel::MaskName(int mask) {
    switch (mask) {
        case 1: return "Small";
        case 2: return "Medium";
        case 3: return "Large";
        case 0: return "None";
        default: return "Small";
    }
}

int NebulaSmoothModel::MaskFromText(const std::string& text) {
    for (int m = 0; m < 4; ++m)
        if (CScript::Same(text, MaskName(m))) return m;
    // Text that matches none of the four names counts as Small, the same fallback MaskName has for
    // an unknown number.
    return 1;
}

void NebulaSmoothModel::TypeRadius(double r) {
    Current().radius = ClampRadius(r);
    values.UpdateParam(1);
}

// A delta below 1, zero included, raises the radius and a larger one lowers it, by one step
// whatever its size. From 1.0, delta -1 gives 1.1 and delta 1 gives 0.9; at 5.0 a step up stays at
// 5.0.
void NebulaSmoothModel::SpinRadius(int delta) {
    Current().radius = ClampRadius(delta < 1 ? Current().radius + 0.1 : Current().radius - 0.1);
    values.UpdateParam(1);
}

void NebulaSmoothModel::TypeThreshold(double t) {
    Current().threshold = ClampThreshold(t);
    values.UpdateParam(1);
}

void NebulaSmoothModel::SpinThreshold(int delta) {
    Current().threshold = ClampThreshold(delta < 1 ? Current().threshold + 1.0 : Current().threshold - 1.0);
    values.UpdateParam(1);
}

// The radius slider counts in tenths, so position 25 means 2.5, while the threshold takes the
// position as it is. The radius is clamped again in Apply and HistoryParameters.
void NebulaSmoothModel::Slide(bool radiusSlider, int pos) {
    if (radiusSlider)
        Current().radius = pos / 10.0;
    else
        Current().threshold = pos;
    values.UpdateParam(1);
}

bool NebulaSmoothModel::ChangePlane(int channel) {
    // False tells the caller that nothing changed: the channel is the one already set, or it lies
    // outside the four records.
    if (channel == values.channel || channel < 0 || channel > 3) return false;
    values.channel = channel;
    values.UpdateParam(0);
    // The registry and SetImageParameters can bring in values outside the limits, so they are
    // clamped once the new channel is set.
    Current().radius = ClampRadius(Current().radius);
    Current().threshold = ClampThreshold(Current().threshold);
    return true;
}

// The three-value form depends on the palette channel the caller passes, not on values.channel.
// Masks 1, 2 and 3 give "Small,Medium,Large", and such commas are what SetScriptParam looks for.
std::string NebulaSmoothModel::ScriptLine(bool colour, int paletteChannel) const {
    ScriptLineBuilder line(kCommand);
    if (colour && paletteChannel > 0) {
        const auto& r = values.records;
        line.Reals("Radius", {r[1].radius, r[2].radius, r[3].radius});
        line.Text("Mask", std::string(MaskName(r[1].mask)) + "," + MaskName(r[2].mask) + "," + MaskName(r[3].mask));
        line.Reals("Threshold", {r[1].threshold, r[2].threshold, r[3].threshold});
    } else {
        const NebulaRecord& r = values.records[0];
        line.Real("Radius", r.radius).Text("Mask", MaskName(r.mask)).Real("Threshold", r.threshold);
    }
    return line.Line(false);
}

std::string NebulaSmoothModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"NebulaSmooth", "ネビュラスムース"},
                                   {"Radius", "半径"},
                                   {"Mask", "マスク"},
                                   {"None", "なし"},
                                   {"Small", "小"},
                                   {"Medium", "中"},
                                   {"Large", "大"},
                                   {"Threshold", "しきい値"}});
}

int NebulaSmoothModel::SetScriptParam(const std::string& params, bool colour) {
    // One comma anywhere in the parameters selects the per-channel form, but only for a colour
    // image. Otherwise the single values go to record 0 and the other records stay as they are.
    const bool perChannel = colour && params.find(',') != std::string::npos;
    // Channel 1 stands for the whole per-channel set here, since Apply and HistoryParameters treat
    // 1 to 3 alike. The host uses the returned number as its display palette channel.
    values.channel = perChannel ? 1 : 0;
    if (perChannel) {
        const auto radii = ChannelList(params, "Radius");
        const auto masks = ChannelList(params, "Mask");
        const auto thresholds = ChannelList(params, "Threshold");
        for (std::size_t i = 0; i < 3; ++i) {
            NebulaRecord& r = values.records[i + 1];
            r.radius = ClampRadius(EntryNumber(radii[i]));
            r.mask = MaskFromText(masks[i]);
            r.threshold = ClampThreshold(EntryNumber(thresholds[i]));
        }
    } else {
        NebulaRecord& r = values.records[0];
        r.radius = ClampRadius(CScript::Read(params, "Radius", 1.0));
        r.mask = MaskFromText(CScript::Read(params, "Mask"));
        r.threshold = ClampThreshold(CScript::Read(params, "Threshold", 1.0));
    }
    values.UpdateParam(0);
    return values.channel;
}

void NebulaSmoothModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue radius = params.get("radius");
    const ImageParameterValue mask = params.get("mask_size");
    const ImageParameterValue threshold = params.get("threshold");
    // The type of the radius picks the form: with an array, threshold and mask must be arrays as
    // well, or nothing is taken over.
    if (radius.is_float64_array()) {
        const auto radii = Reals3(radius);
        const auto thresholds = Reals3(threshold);
        if (!radii || !thresholds || !mask.is_enum_array() || mask.get_enum_id() != typeid(MaskSize).hash_code())
            return;
        const std::vector<std::string> names = mask.get_enum_value_names();
        if (names.size() < 3) return;
        // All three names are resolved before a record is written, so one bad name leaves the
        // previous settings whole.
        int masks[3];
        for (std::size_t i = 0; i < 3; ++i) {
            const auto m = EnumFromName(names[i]);
            if (!m) return;
            masks[i] = *m;
        }
        values.channel = 1;
        for (std::size_t i = 0; i < 3; ++i) values.records[i + 1] = {(*radii)[i], (*thresholds)[i], masks[i]};
    } else {
        const std::optional<MaskSize> m = mask.get_enum<MaskSize>();
        if (!m || !radius.is_numeric() || !threshold.is_numeric()) return;
        values.channel = 0;
        values.records[0] = {radius.as_float64(), threshold.as_float64(), static_cast<int>(*m)};
    }
    values.UpdateParam(0);
}

// Writes the two forms that SetImageParameters reads. The radius is clamped as in Apply, so the
// history holds the radius the filter was given.
ImageParameters NebulaSmoothModel::HistoryParameters() const {
    ImageParameters p;
    const auto& r = values.records;
    if (values.channel >= 1 && values.channel <= 3) {
        p.set("radius",
              std::vector<double>{ClampRadius(r[1].radius), ClampRadius(r[2].radius), ClampRadius(r[3].radius)});
        std::string names = "[";
        for (std::size_t i = 1; i <= 3; ++i)
            names += std::string(i > 1 ? ", " : "") + "MaskSize." + kEnumNames[static_cast<int>(AsEnum(r[i].mask))];
        p.set("mask_size", ImageParameterValue::from_enum_names(names + "]"));
        p.set("threshold", std::vector<double>{r[1].threshold, r[2].threshold, r[3].threshold});
    } else {
        p.set("radius", ClampRadius(r[0].radius));
        p.set("mask_size", AsEnum(r[0].mask));
        p.set("threshold", r[0].threshold);
    }
    return p;
}

int NebulaSmoothModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                             NebulaSmoothCalls& calls) const {
    double radius[3], threshold[3], factor[3];
    // The filter takes three entries per setting. Without a channel from 1 to 3, all three are
    // filled from record 0.
    const bool perChannel = values.channel >= 1 && values.channel <= 3;
    for (std::size_t i = 0; i < 3; ++i) {
        const NebulaRecord& r = values.records[perChannel ? i + 1 : 0];
        radius[i] = ClampRadius(r.radius);
        // Thresholds are kept as 0 to 100 and passed on as a fraction: 25 becomes 0.25.
        threshold[i] = r.threshold / 100.0;
        factor[i] = MaskFactor(r.mask);
    }
    // The mask is shown only in a preview; a final run passes 0 even when showMask is set.
    const int mask = final == 0 && showMask ? 1 : 0;
    // Made before the filter changes the target and committed after it returns, so an exception
    // from the filter skips the commit.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(), context);
    calls.NebularSmootherFilter(target, radius, threshold, factor, mask, source,
                                context ? context->partial_rect() : nullptr, final);
    committer.commit();
    return 1;
}

// --- The window-less host ---

CZylImage* NebulaSmoothHost::Source() const {
    // An undo image with planes comes first, so a repeated run need not start from its own earlier
    // result. Without one, source and target are the same image.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void NebulaSmoothHost::SetScriptParam(std::string& param) {
    const int channel = model_.SetScriptParam(param, GetImage() && GetImage()->IsColor());
    SetDispChannelPalette(channel, 1);
}

int NebulaSmoothHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int NebulaSmoothHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    // Used only when calls_ is null. It is a local object, which is enough because Apply has
    // finished with it on return.
    NebulaSmoothCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void NebulaSmoothHost::ScriptToCmd(std::string& script, std::string& display) {
    display = NebulaSmoothModel::ScriptToCmd(script);
}

int NebulaSmoothHost::SetCmd() {
    // Without an image the colour test is false and the single form is written. The display text
    // is made from script_, so script_ has to be set first.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor(), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
