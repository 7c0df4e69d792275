/*
 * Runs the star enhancing filter from a gain, a blur range and a threshold, held in four records:
 * index 0 joint, 1 to 3 for R, G and B. Registry, script line or history step fill the records and
 * then call UpdateParam(0), while the controls change the record returned by Current() and then
 * call UpdateParam(1). Apply always hands the filter three values of each kind, repeating the
 * joint record when no single channel is selected. The host supplies the images and the palette
 * channel and passes the script text on.
 */
#include "qord01/StarEnhanceModel.h"

#include "qord01/ScriptText.h"

#include "qordcm/Script.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivex::dlg {

namespace {

// These endings carry an underscore, so the blur of records[2] is kept under "Blur_G".
constexpr const char* kSuffix[4] = {"_RGB", "_R", "_G", "_B"};

// NaN becomes the lower limit, as std::clamp would let it through.
double Held(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

StarEnhanceCalls::~StarEnhanceCalls() = default;

void StarEnhanceCalls::StarEnhanceFilter2(CZylImage& target, const double blur[3], const double mag[3],
                                          const double threshold[3], int showMask, CZylImage* source,
                                          ImageProcExecuteContext* context, int run) {
    // The target is lent out as a CImgFilterSpecial for this call, and the source goes through the
    // same lent object.
    lumivex::LentImage<CImgFilterSpecial> lent(target);
    lent->StarEnhanceFilter2(blur, mag, threshold, showMask, lent.Arg(source), context, run);
}

void StarEnhanceModel::UpdateRegistry(int save) {
    for (int i = 0; i < 4; ++i) {
        StarEnhanceRecord& r = values.records[std::size_t(i)];
        CRegistry::UpdateReg(kSection, std::string("Blur") + kSuffix[i], 1.0, r.blur, save);
        CRegistry::UpdateReg(kSection, std::string("Threshold") + kSuffix[i], 1.0, r.threshold, save);
        CRegistry::UpdateReg(kSection, std::string("Mag") + kSuffix[i], 1.0, r.mag, save);
    }
    // After a read the records have changed, so UpdateParam(0) follows; after a write they have
    // not. The selected channel is not part of what is stored.
    if (!save) values.UpdateParam(0);
}

// The limits are in dialog units: the threshold runs to 100 here and is divided down in Apply.
double StarEnhanceModel::ClampMag(double v) { return Held(v, 0.0, 3.0); }
double StarEnhanceModel::ClampBlur(double v) { return Held(v, 0.0, 5.0); }
double StarEnhanceModel::ClampThreshold(double v) { return Held(v, 0.0, 100.0); }

void StarEnhanceModel::TypeMag(double v) {
    Current().mag = v;
    values.UpdateParam(1);
}

// Zero or negative deltas raise the value, positive ones lower it: 1.0 becomes 1.1 for a delta of
// -1.
void StarEnhanceModel::SpinMag(int delta) {
    Current().mag = ClampMag(delta < 1 ? Current().mag + 0.1 : Current().mag - 0.1);
    values.UpdateParam(1);
}

void StarEnhanceModel::TypeBlur(double v) {
    Current().blur = ClampBlur(v);
    values.UpdateParam(1);
}

void StarEnhanceModel::SpinBlur(int delta) {
    Current().blur = ClampBlur(delta < 1 ? Current().blur + 0.1 : Current().blur - 0.1);
    values.UpdateParam(1);
}

void StarEnhanceModel::TypeThreshold(double v) {
    Current().threshold = v;
    values.UpdateParam(1);
}

// Gain and blur sliders count in tenths, so position 15 is 1.5, while the threshold slider counts
// in whole units. An unknown slider returns before UpdateParam, leaving the model untouched.
void StarEnhanceModel::Slide(int slider, int pos) {
    switch (slider) {
        case kMagSlider: Current().mag = pos / 10.0; break;
        case kBlurSlider: Current().blur = pos / 10.0; break;
        case kThresholdSlider: Current().threshold = pos; break;
        default: return;
    }
    values.UpdateParam(1);
}

// Returns false, with nothing changed, for the channel already selected or one outside 0 to 3.
bool StarEnhanceModel::ChangePlane(int channel) {
    if (channel == values.channel || channel < 0 || channel > 3) return false;
    values.channel = channel;
    // The order matters: the channel is set first, UpdateParam(0) follows, and the clamps come
    // last so that they act on the values of the new channel.
    values.UpdateParam(0);
    Current().mag = ClampMag(Current().mag);
    Current().blur = ClampBlur(Current().blur);
    Current().threshold = ClampThreshold(Current().threshold);
    return true;
}

// The form follows the palette channel given by the caller, not values.channel. A colour image
// with palette channel 2 writes all three channels, not just G.
std::string StarEnhanceModel::ScriptLine(bool colour, int paletteChannel) const {
    ScriptLineBuilder line(kCommand);
    const auto& r = values.records;
    if (colour && paletteChannel > 0) {
        line.Reals("Value", {r[1].mag, r[2].mag, r[3].mag});
        line.Reals("Range", {r[1].blur, r[2].blur, r[3].blur});
        line.Reals("Threshold", {r[1].threshold, r[2].threshold, r[3].threshold});
    } else {
        line.Real("Value", r[0].mag).Real("Range", r[0].blur).Real("Threshold", r[0].threshold);
    }
    return line.Line(false);
}

std::string StarEnhanceModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(
        script,
        {{"StarEnhance", "スターエンハンス"}, {"Value", "加算係数"}, {"Range", "範囲"}, {"Threshold", "しきい値"}});
}

// Unlike a load from the registry, this fills in 1.0 for keys missing from a joint line. A comma
// anywhere in the line, on a colour image, makes it per channel.
int StarEnhanceModel::SetScriptParam(const std::string& params, bool colour) {
    const bool perChannel = colour && params.find(',') != std::string::npos;
    values.channel = perChannel ? 1 : 0;
    if (perChannel) {
        const auto mags = ChannelList(params, "Value");
        const auto blurs = ChannelList(params, "Range");
        const auto thresholds = ChannelList(params, "Threshold");
        for (std::size_t i = 0; i < 3; ++i) {
            StarEnhanceRecord& r = values.records[i + 1];
            r.mag = ClampMag(EntryNumber(mags[i]));
            r.blur = ClampBlur(EntryNumber(blurs[i]));
            r.threshold = ClampThreshold(EntryNumber(thresholds[i]));
        }
    } else {
        StarEnhanceRecord& r = values.records[0];
        r.mag = ClampMag(CScript::Read(params, "Value", 1.0));
        r.blur = ClampBlur(CScript::Read(params, "Range", 1.0));
        r.threshold = ClampThreshold(CScript::Read(params, "Threshold", 1.0));
    }
    values.UpdateParam(0);
    return values.channel;
}

// The recorded names differ from the fields: "radius" is the blur and "weight" the gain. A step is
// taken whole or not at all, since the length and type tests return before the first write.
void StarEnhanceModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue radius = params.get("radius");
    const ImageParameterValue weight = params.get("weight");
    const ImageParameterValue threshold = params.get("threshold");
    if (radius.is_float64_array()) {
        const std::vector<double> rs = radius.get_float64_array();
        const std::vector<double> ws = weight.is_float64_array() ? weight.get_float64_array() : std::vector<double>{};
        const std::vector<double> ts =
            threshold.is_float64_array() ? threshold.get_float64_array() : std::vector<double>{};
        if (rs.size() != 3 || ws.size() != 3 || ts.size() != 3) return;
        values.channel = 1;
        // The braces fill the record in the order gain, blur, threshold, which is not the order in
        // which the parameters are read.
        for (std::size_t i = 0; i < 3; ++i) values.records[i + 1] = {ws[i], rs[i], ts[i]};
    } else {
        if (!radius.is_numeric() || !weight.is_numeric() || !threshold.is_numeric()) return;
        values.channel = 0;
        values.records[0] = {weight.as_float64(), radius.as_float64(), threshold.as_float64()};
    }
    values.UpdateParam(0);
}

int StarEnhanceModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                            StarEnhanceCalls& calls) const {
    double blur[3], mag[3], threshold[3];
    // The choice rests on the channel alone; whether the target is colour is not asked.
    const bool perChannel = values.channel >= 1 && values.channel <= 3;
    for (std::size_t i = 0; i < 3; ++i) {
        const StarEnhanceRecord& r = values.records[perChannel ? i + 1 : 0];
        blur[i] = ClampBlur(r.blur);
        mag[i] = r.mag;
        // From dialog units to a fraction: a threshold of 25 reaches the filter as 0.25.
        threshold[i] = r.threshold / 100.0;
    }
    // The mask is a preview aid: a final run passes 0 even if showMask is set.
    const int mask = final == 0 && showMask ? 1 : 0;
    calls.StarEnhanceFilter2(target, blur, mag, threshold, mask, source, context, final);
    return 1;
}

// --- The window-less host ---

CZylImage* StarEnhanceHost::Source() const {
    // Reading from the undo image keeps a repeated preview from building on the result already
    // written to GetImage().
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void StarEnhanceHost::SpinThreshold(int delta) {
    // UpdateSpn gets a pointer to the field and changes it in place, which is why UpdateParam(1)
    // has to be called separately afterwards.
    UpdateSpn(delta, &model_.Current().threshold, 0.0, 100.0, 1.0, 0.1, 10.0);
    model_.values.UpdateParam(1);
}

void StarEnhanceHost::SetScriptParam(std::string& param) {
    // The script decides the channel, and the palette is then set to match, which SetCmd later
    // reads back.
    const int channel = model_.SetScriptParam(param, GetImage() && GetImage()->IsColor());
    SetDispChannelPalette(channel, 1);
}

int StarEnhanceHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int StarEnhanceHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    StarEnhanceCalls real;
    // The calls in calls_ are used if set, otherwise the real filter through the local object.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void StarEnhanceHost::ScriptToCmd(std::string& script, std::string& display) {
    display = StarEnhanceModel::ScriptToCmd(script);
}

int StarEnhanceHost::SetCmd() {
    // The palette channel goes in here, so the line follows what the palette shows at this moment.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor(), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
