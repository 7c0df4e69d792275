/*
 * Holds the settings of a star-sharpening filter as four records, one for RGB together and one
 * each for R, G and B, and turns them into the three-entry arrays the filter call takes. Settings
 * arrive from the registry, a script line, image parameters or single edits; ScriptLine and
 * HistoryParameters write them out again. Edits change Current() and then call UpdateParam(1),
 * while code that fills the records or switches the channel calls UpdateParam(0) afterwards. The
 * host at the end supplies the images and passes script text and filter runs on to the model.
 */
#include "qord01/StarSharpModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qordcm/Script.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivex::dlg {

namespace {

// The position is the record index: 0 is the shared RGB record, 1 to 3 are the single planes.
// Reordering it would load stored settings into the wrong records.
constexpr const char* kSuffix[4] = {"_RGB", "_R", "_G", "_B"};

// NaN needs its own test because its comparisons are all false, so std::clamp would hand it back
// unchanged. Here it becomes the lower bound.
double Held(double v, double lo, double hi) { return std::isnan(v) ? lo : std::clamp(v, lo, hi); }

}  // namespace

StarSharpCalls::~StarSharpCalls() = default;

int StarSharpCalls::ElementCount(double radius) { return CImgFilterSpecial::GetStarSharpFilterNum(radius); }

void StarSharpCalls::StarSharpFilter(CZylImage& target, const double radius[3], const double count[3],
                                     const double threshold[3], int keepCore, CZylImage* source,
                                     ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterSpecial> lent(target);
    lent->StarSharpFilter(radius, count, threshold, keepCore, lent.Arg(source), context, run);
}

void StarSharpModel::UpdateRegistry(int save) {
    // One routine serves both directions, so a key and its default cannot differ between loading
    // and saving.
    CRegistry::UpdateReg(kSection, "LeaveCenter", 1, keepCore, CRegistry::TYPE_BOOL, save);
    CRegistry::UpdateReg(kSection, "RangeN", 0.6, rangeN, save);
    for (int i = 0; i < 4; ++i) {
        StarSharpRecord& r = values.records[std::size_t(i)];
        CRegistry::UpdateReg(kSection, std::string("R") + kSuffix[i], 1.0, r.radius, save);
        // The size is stored under "N", so the green plane's size has the key "N_G".
        CRegistry::UpdateReg(kSection, std::string("N") + kSuffix[i], 0.2, r.size, save);
        CRegistry::UpdateReg(kSection, std::string("Threshold") + kSuffix[i], 1.0, r.threshold, save);
    }
    // Only a load changes the records, so only a load needs this call.
    if (!save) values.UpdateParam(0);
}

double StarSharpModel::ClampSize(double s) { return Held(s, 0.1, 1.0); }
double StarSharpModel::ClampRadius(double r) { return Held(r, 1.0, 20.0); }
double StarSharpModel::ClampThreshold(double t) { return Held(t, 0.0, 40.0); }

// Positions count steps of 0.05 from 0.1, and a value between two steps drops to the lower one:
// 0.37 gives 5.4, so position 5.
int StarSharpModel::SizePos(double s) { return static_cast<int>(std::trunc((s - 0.1) / 0.05)); }
// Half-unit steps from 1.0: radius 1 is position 0, radius 20 is position 38.
int StarSharpModel::RadiusPos(double r) { return static_cast<int>(std::trunc((r - 1.0) * 2.0)); }

// The amount shrinks as the radius grows. Radius 6 is position 10, 10 / 3 is 3, and 10 / 3 again
// gives 3. Radius 20 is position 38, where 10 / 12 would be 0, so the result is held at 1.
int StarSharpModel::PreviewAmount(double radius) {
    const int p = RadiusPos(radius);
    // Besides setting the largest amount, this keeps p / 3 from being 0 in the division below.
    if (p <= 3) return 10;
    return std::max(1, 10 / (p / 3));
}

double StarSharpModel::ElementCount(double size, double rangeN, int nmax) {
    // With nmax at 0 or below the upper bound would turn negative and std::clamp would get a
    // reversed range, so it stops at 0.
    const double top = std::max(0, nmax - 1);
    // Maps size 0.1 to 1.0 onto 0 to 1, then scales it by rangeN and the highest index. Size 0.55
    // with rangeN 0.6 and nmax 11 gives 0.5 * 0.6 * 10 = 3.
    const double n = (size - 0.1) / 0.9 * rangeN * (nmax - 1);
    return std::isnan(n) ? 0.0 : std::clamp(n, 0.0, top);
}

void StarSharpModel::TypeSize(double s) {
    // A typed size is stored as it stands, unlike a typed radius; ElementCount later bounds the
    // count that comes from it.
    Current().size = s;
    values.UpdateParam(1);
}

void StarSharpModel::SpinSize(int delta) {
    // A delta of 0 or less steps up and a positive one steps down. The step equals one slider
    // position.
    Current().size = ClampSize(delta < 1 ? Current().size + 0.05 : Current().size - 0.05);
    values.UpdateParam(1);
}

void StarSharpModel::TypeThreshold(double t) {
    Current().threshold = t;
    values.UpdateParam(1);
}

void StarSharpModel::SpinThreshold(int delta) {
    Current().threshold = ClampThreshold(delta < 1 ? Current().threshold + 1.0 : Current().threshold - 1.0);
    values.UpdateParam(1);
}

void StarSharpModel::TypeRadius(double r) {
    Current().radius = ClampRadius(r);
    values.UpdateParam(1);
}

void StarSharpModel::SpinRadius(int delta) {
    // Half a unit is one position of RadiusPos, so the arrows and the slider move alike.
    Current().radius = ClampRadius(delta < 1 ? Current().radius + 0.5 : Current().radius - 0.5);
    values.UpdateParam(1);
}

void StarSharpModel::Slide(int slider, int pos) {
    switch (slider) {
        case kSizeSlider: Current().size = SizeFromPos(pos); break;
        // The threshold slider has no scale of its own: its position is the value.
        case kThresholdSlider: Current().threshold = pos; break;
        case kRadiusSlider: Current().radius = RadiusFromPos(pos); break;
        // An unknown slider leaves before UpdateParam, so nothing changes.
        default: return;
    }
    values.UpdateParam(1);
}

bool StarSharpModel::ChangePlane(int channel) {
    // False means nothing was switched, either because the channel is already current or because
    // it lies outside 0 to 3.
    if (channel == values.channel || channel < 0 || channel > 3) return false;
    values.channel = channel;
    values.UpdateParam(0);
    // Records can hold values outside the ranges, since typed sizes and image parameters are
    // stored without clamping, so the newly current ones are held here.
    Current().radius = ClampRadius(Current().radius);
    Current().size = ClampSize(Current().size);
    Current().threshold = ClampThreshold(Current().threshold);
    return true;
}

std::string StarSharpModel::ScriptLine(bool colour, int paletteChannel) const {
    ScriptLineBuilder line(kCommand);
    const auto& r = values.records;
    // Three values per key are written only for a colour image with a single plane on display;
    // otherwise record 0 supplies one value per key.
    if (colour && paletteChannel > 0) {
        line.Reals("StarSize", {r[1].size, r[2].size, r[3].size});
        line.Reals("Threshold", {r[1].threshold, r[2].threshold, r[3].threshold});
        line.Reals("Radius", {r[1].radius, r[2].radius, r[3].radius});
    } else {
        line.Real("StarSize", r[0].size).Real("Threshold", r[0].threshold).Real("Radius", r[0].radius);
    }
    line.Text("KeepStarCore", keepCore ? "True" : "False");
    return line.Line(false);
}

std::string StarSharpModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"StarSharp", "スターシャープ"},
                                   {"StarSize", "大きさ"},
                                   {"Threshold", "しきい値"},
                                   {"Radius", "半径"},
                                   {"KeepStarCore", "星の芯"},
                                   {"True", "残す"},
                                   {"False", "残さない"}});
}

int StarSharpModel::SetScriptParam(const std::string& params, bool colour) {
    // A comma anywhere in the parameters marks the three-value form, and it counts only on a
    // colour image. The returned channel, 1 or 0, tells the host which palette to show.
    const bool perChannel = colour && params.find(',') != std::string::npos;
    values.channel = perChannel ? 1 : 0;
    if (perChannel) {
        const auto sizes = ChannelList(params, "StarSize");
        const auto thresholds = ChannelList(params, "Threshold");
        const auto radii = ChannelList(params, "Radius");
        for (std::size_t i = 0; i < 3; ++i) {
            // The lists hold R, G and B from index 0, while the records keep index 0 for RGB,
            // hence the shift by one. Record 0 keeps its old values in this form.
            StarSharpRecord& r = values.records[i + 1];
            r.size = ClampSize(EntryNumber(sizes[i]));
            r.threshold = ClampThreshold(EntryNumber(thresholds[i]));
            r.radius = ClampRadius(EntryNumber(radii[i]));
        }
    } else {
        StarSharpRecord& r = values.records[0];
        r.size = ClampSize(CScript::Read(params, "StarSize", 0.2));
        r.threshold = ClampThreshold(CScript::Read(params, "Threshold", 1.0));
        r.radius = ClampRadius(CScript::Read(params, "Radius", 1.0));
    }
    // Only the word "False" drops the star core; a missing key or another word keeps it.
    keepCore = CScript::Same(CScript::Read(params, "KeepStarCore"), "False") ? 0 : 1;
    values.UpdateParam(0);
    return values.channel;
}

void StarSharpModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue radius = params.get("radius");
    const ImageParameterValue size = params.get("size");
    const ImageParameterValue threshold = params.get("threshold");
    // The type of "radius" picks the form, and size and threshold must then match it.
    if (radius.is_float64_array()) {
        const std::vector<double> rs = radius.get_float64_array();
        const std::vector<double> ss = size.is_float64_array() ? size.get_float64_array() : std::vector<double>{};
        const std::vector<double> ts =
            threshold.is_float64_array() ? threshold.get_float64_array() : std::vector<double>{};
        // Arrays are checked before anything is stored, so a short or missing one leaves the whole
        // model as it was, keepCore included.
        if (rs.size() < 3 || ss.size() < 3 || ts.size() < 3) return;
        // The record's field order is size, radius, threshold, not the order in which the
        // parameters are read.
        for (std::size_t i = 0; i < 3; ++i) values.records[i + 1] = {ss[i], rs[i], ts[i]};
    } else {
        if (!radius.is_numeric() || !size.is_numeric() || !threshold.is_numeric()) return;
        values.records[0] = {size.as_float64(), radius.as_float64(), threshold.as_float64()};
    }
    const ImageParameterValue core = params.get("leave_center");
    if (core.is_bool()) keepCore = core.get_bool() ? 1 : 0;
    values.UpdateParam(0);
}

ImageParameters StarSharpModel::HistoryParameters() const {
    ImageParameters p;
    const auto& r = values.records;
    // The same test as in Apply, so the history records the form that was actually run: arrays for
    // a single plane, plain numbers for RGB.
    if (values.channel >= 1 && values.channel <= 3) {
        p.set("radius", std::vector<double>{r[1].radius, r[2].radius, r[3].radius});
        p.set("size", std::vector<double>{r[1].size, r[2].size, r[3].size});
        p.set("threshold", std::vector<double>{r[1].threshold, r[2].threshold, r[3].threshold});
    } else {
        p.set("radius", r[0].radius);
        p.set("size", r[0].size);
        p.set("threshold", r[0].threshold);
    }
    p.set("leave_center", keepCore != 0);
    return p;
}

int StarSharpModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                          StarSharpCalls& calls) const {
    double radius[3], count[3], threshold[3];
    const bool perChannel = values.channel >= 1 && values.channel <= 3;
    for (std::size_t i = 0; i < 3; ++i) {
        // With channel 0 the shared record fills all three entries; otherwise entry 0 takes record
        // 1, and so on.
        const StarSharpRecord& r = values.records[perChannel ? i + 1 : 0];
        radius[i] = ClampRadius(r.radius);
        // The available count depends on the radius, so the clamped radius must be worked out
        // first.
        count[i] = ElementCount(r.size, rangeN, calls.ElementCount(radius[i]));
        // The settings hold percent and the filter gets a fraction: 5 becomes 0.05.
        threshold[i] = r.threshold / 100.0;
    }
    // Set up before the pixels change and committed only after the filter has returned.
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(), context);
    calls.StarSharpFilter(target, radius, count, threshold, keepCore, source, context, final);
    committer.commit();
    return 1;
}

// --- The window-less host ---

CZylImage* StarSharpHost::Source() const {
    // An undo image without planes counts as absent, and the filter then reads from the image it
    // writes to. The returned pointer is borrowed.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void StarSharpHost::SetScriptParam(std::string& param) {
    // Without an image the colour flag is false, so the single-value form is read.
    const int channel = model_.SetScriptParam(param, GetImage() && GetImage()->IsColor());
    SetDispChannelPalette(channel, 1);
}

int StarSharpHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    // The script line has no word for rangeN, so it is loaded from the registry before the replay.
    CRegistry::UpdateReg(StarSharpModel::kSection, "RangeN", 0.6, model_.rangeN, 0);
    return ReplayImageProc(param);
}

int StarSharpHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    StarSharpCalls real;
    // Calls supplied from outside take precedence; the local object only has to last for this run.
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void StarSharpHost::ScriptToCmd(std::string& script, std::string& display) {
    display = StarSharpModel::ScriptToCmd(script);
}

int StarSharpHost::SetCmd() {
    // The script comes first because the display text is translated from it.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor(), GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
