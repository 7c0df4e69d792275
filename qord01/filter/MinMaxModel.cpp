/*
 * Applies a rank filter to an image: minimum, maximum or a chosen rank within a neighbourhood set
 * by a radius. Settings live in four slots, slot 0 for all channels together and slots 1 to 3 for
 * R, G and B, while function, rank and radius are working copies of the slot named by channel.
 * LoadCurrent copies a slot into them, and the editing methods write both places. Apply turns the
 * slots into three radii and zero-based ranks for MinMaxCalls. The highest allowed rank depends on
 * the radius, so a radius must be known before its rank is bounded.
 */
#include "qord01/MinMaxModel.h"

#include "qord01/ProtectionSet.h"
#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace lumivex::dlg {

namespace {

const char* const kSuffix[4] = {"_RGB", "_R", "_G", "_B"};

// A channel outside 0 to 3 falls back to slot 0, so the arrays are not read out of bounds.
std::size_t Index(int channel) { return std::size_t(channel < 0 || channel > 3 ? 0 : channel); }

// An empty or unknown name gives function 0, the minimum.
int FunctionOf(const std::string& text) {
    for (int f = 0; f < 3; ++f)
        if (!text.empty() && CScript::Same(text, MinMaxModel::kFunctionNames[f])) return f;
    return 0;
}

const char* NameOf(int f) { return f >= 0 && f <= 2 ? MinMaxModel::kFunctionNames[f] : "Min"; }

// Text without a leading number gives 0, which SetScriptParam then raises to rank 1.
int EntryInt(const std::string& entry) { return int(std::strtol(entry.c_str(), nullptr, 10)); }

// The function a recorded 1-based index stands for.
int FunctionOfIndex(int index, int n) { return index == 1 ? 0 : index == n ? 1 : 2; }

}  // namespace

MinMaxCalls::~MinMaxCalls() = default;

int MinMaxCalls::Nmax(double radius) { return CImgFilterMisc::GetMinMaxFilterNmax(radius); }

void MinMaxCalls::Filter(CZylImage& target, const double radius[3], const int rank[3], CZylImage* source,
                         ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->MinMaxFilter(radius, rank, lent.Arg(source), context, run);
}

double MinMaxModel::ClampRadius(double r) { return std::isnan(r) ? 1.0 : std::clamp(r, 1.0, 10.0); }

// The radius is bounded before the query, so unbounded typed values can be passed in. A null calls
// uses the real filter's answer.
int MinMaxModel::Nmax(double radius, MinMaxCalls* calls) {
    MinMaxCalls real;
    return (calls ? *calls : real).Nmax(ClampRadius(radius));
}

std::string MinMaxModel::RangeText() const { return "1-" + std::to_string(Nmax(radius)); }

// Each slot has its own keys, such as Type_RGB or Size_G. The working copies are not refreshed by
// a load; LoadCurrent does that.
void MinMaxModel::UpdateRegistry(int save) {
    for (std::size_t i = 0; i < 4; ++i) {
        CRegistry::UpdateReg(kSection, std::string("Type") + kSuffix[i], 0, functions[i], CRegistry::TYPE_INT, save);
        CRegistry::UpdateReg(kSection, std::string("N") + kSuffix[i], 1, ranks[i], CRegistry::TYPE_INT, save);
        CRegistry::UpdateReg(kSection, std::string("Size") + kSuffix[i], 1.0, radii[i], save);
        if (!save) functions[i] = std::clamp(functions[i], 0, 2);
    }
}

void MinMaxModel::LoadCurrent() {
    const std::size_t c = Index(channel);
    function = functions[c];
    rank = ranks[c];
    radius = radii[c];
}

// Work amount for a preview, smaller as the radius grows. The first member tells which of the two
// estimates was used.
MinMaxModel::Amount MinMaxModel::PreviewAmount(bool wholePlanes) const {
    const double r = ClampRadius(radius);
    const bool custom = functions[1] == 2 || functions[2] == 2 || functions[3] == 2;
    if (!custom && wholePlanes) {
        const double k = 2.0 * std::ceil(r) + 1.0;
        // Estimated cost for a window k wide: radius 1 gives k 3 and c 3, so the amount is 41984 /
        // 3 = 13994; radius 2 gives k 5, c 15 and 2798. The max below keeps the divisor at 1 or
        // more.
        const int c = int(0.63583675 * k * k + 1.05288221 * k - 5.72468387);
        return {1, 41984 / std::max(c, 1)};
    }
    // Radius 4 gives 20 and radius 10 gives 8; below 2 the amount stays at 40.
    const int amount = r < 2.0 ? 40 : int(40.0 / (r * 0.5));
    return {0, std::max(amount, 5)};
}

// Writes three comma-separated values per key when channels are handled separately, one value
// otherwise. SetScriptParam tells the forms apart by the comma. CustomRank appears only if a
// function written in the line is 2, since the other functions derive their rank from the radius.
std::string MinMaxModel::ScriptLine(bool colour) const {
    std::string line = std::string(kCommand) + " ";
    if (WorkChannel(colour) != 0) {
        line += std::string("Method=") + NameOf(functions[1]) + "," + NameOf(functions[2]) + "," +
                NameOf(functions[3]) + " ";
        if (functions[1] == 2 || functions[2] == 2 || functions[3] == 2)
            line += "CustomRank=" + std::to_string(ranks[1]) + "," + std::to_string(ranks[2]) + "," +
                    std::to_string(ranks[3]) + " ";
        line += "Radius=" + RealText(radii[1]) + "," + RealText(radii[2]) + "," + RealText(radii[3]) + " ";
    } else {
        line += std::string("Method=") + NameOf(functions[0]) + " ";
        if (functions[0] == 2) line += "CustomRank=" + std::to_string(ranks[0]) + " ";
        line += "Radius=" + RealText(radii[0]) + " ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string MinMaxModel::ScriptToCmd(const std::string& script) {
    // Longer keys stand ahead of the keys they contain: MinMax before Min and Max, CustomRank
    // before Custom.
    static const std::vector<std::pair<std::string, std::string>> pairs = {{"MinMax", "ミニマム/マキシマム"},
                                                                           {"Method", "機能"},
                                                                           {"Min", "ミニマムフィルタ"},
                                                                           {"Max", "マキシマムフィルタ"},
                                                                           {"CustomRank", "順位"},
                                                                           {"Custom", "任意"},
                                                                           {"Radius", "半径"}};
    return ReplaceInOrder(script, pairs);
}

int MinMaxModel::SetScriptParam(const std::string& params, bool colour) {
    // A comma anywhere selects the per-channel form, but only for a colour image; a gray one takes
    // the single form.
    if (colour && params.find(',') != std::string::npos) {
        channel = 1;
        const auto methods = ChannelList(params, "Method");
        const auto rads = ChannelList(params, "Radius");
        const auto rks = ChannelList(params, "CustomRank");
        for (std::size_t i = 0; i < 3; ++i) {
            functions[i + 1] = FunctionOf(methods[i]);
            radii[i + 1] = rads[i].empty() ? 1.0 : ClampRadius(EntryNumber(rads[i]));
            // Uses the radius stored just above, because that decides the highest rank.
            ranks[i + 1] = std::clamp(EntryInt(rks[i]), 1, Nmax(radii[i + 1]));
        }
        return channel;
    }
    channel = 0;
    function = FunctionOf(CScript::Read(params, "Method"));
    radius = ClampRadius(CScript::Read(params, "Radius", 1.0));
    rank = std::clamp(CScript::Read(params, "CustomRank", 1, 0), 1, Nmax(radius));
    functions[0] = function;
    radii[0] = radius;
    ranks[0] = rank;
    return channel;
}

// Takes radius and one-based index either as arrays of three or as single numbers. The function is
// not given, so it is inferred from the index. Values of other types leave the model unchanged.
void MinMaxModel::SetImageParameters(const ImageParameters& params) {
    const ImageParameterValue r = params.get("radius");
    const ImageParameterValue ix = params.get("index");
    if (r.is_float64_array() && ix.is_int32_array()) {
        const std::vector<double> rs = r.get_float64_array();
        const std::vector<std::int32_t> is = ix.get_int32_array();
        if (rs.size() == 3 && is.size() == 3)
            for (std::size_t i = 0; i < 3; ++i) {
                // A radius that is not positive gives n 0, and the test below then skips that
                // channel, leaving its old settings; NaN is skipped as well.
                const int n = rs[i] > 0.0 ? Nmax(rs[i]) : 0;
                if (!(rs[i] > 0.0) || is[i] < 1 || is[i] > n) continue;
                functions[i + 1] = FunctionOfIndex(is[i], n);
                radii[i + 1] = rs[i];
                ranks[i + 1] = is[i];
            }
        channel = 1;
    } else {
        if (!r.is_float64() || !ix.is_int32()) return;
        const double rv = r.get_float64();
        const int iv = ix.get_int32();
        if (!(rv > 0.0)) return;
        const int n = Nmax(rv);
        if (iv < 1 || iv > n) return;
        functions[0] = FunctionOfIndex(iv, n);
        radii[0] = rv;
        ranks[0] = iv;
        channel = 0;
    }
    LoadCurrent();
}

// Returns 0 before the filter is called if a function used is outside 0 to 2.
int MinMaxModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                       MinMaxCalls& calls) const {
    auto one = [&](int f, int r, double rad, double& outRadius, int& outRank) {
        outRadius = ClampRadius(rad);
        const int n = calls.Nmax(outRadius);
        const int k = f == 0 ? 1 : f == 1 ? n : r;
        // The filter counts ranks from 0: with n at 9 the minimum is 0, the maximum 8 and custom
        // rank 4 becomes 3. Bounding again matters because changing the radius does not adjust a
        // stored rank, which may now exceed n.
        outRank = std::clamp(k - 1, 0, std::max(n - 1, 0));
        return f >= 0 && f <= 2;
    };
    double rad[3];
    int rk[3];
    if (WorkChannel(target.IsColor()) != 0) {
        for (std::size_t i = 0; i < 3; ++i)
            if (!one(functions[i + 1], ranks[i + 1], radii[i + 1], rad[i], rk[i])) return 0;
    } else {
        if (!one(function, rank, radii[0], rad[0], rk[0])) return 0;
        // The filter takes three entries, so the joint setting is repeated for each channel.
        rad[1] = rad[2] = rad[0];
        rk[1] = rk[2] = rk[0];
    }
    calls.Filter(target, rad, rk, source, context, final);
    return 1;
}

void MinMaxModel::SetFunction(int f) {
    function = f;
    functions[Index(channel)] = f;
}

void MinMaxModel::TypeRank(int r) {
    rank = std::clamp(r, 1, Nmax(radius));
    ranks[Index(channel)] = rank;
}

void MinMaxModel::SpinRank(int delta) { TypeRank(delta < 1 ? rank + 1 : rank - 1); }

// Stored as typed, even out of range; ClampRadius is applied where the value is used.
void MinMaxModel::TypeRadius(double r) {
    radius = r;
    radii[Index(channel)] = radius;
}

void MinMaxModel::SpinRadius(int delta) { TypeRadius(ClampRadius(delta < 1 ? radius + 0.5 : radius - 0.5)); }

// Half steps from 1.0: position 0 is radius 1.0, 4 is 3.0 and 18 is 10.0.
void MinMaxModel::SlideRadius(int pos) { TypeRadius(pos * 0.5 + 1.0); }

// Inverse of SlideRadius, rounding down between steps: radius 3.25 gives 4. Out-of-range values
// stop at 0 or 18, and NaN gives 0.
int MinMaxModel::RadiusPos(double r) {
    const double p = std::trunc((r - 1.0) * 2.0);
    return p > 18.0 ? 18 : p < 0.0 || std::isnan(p) ? 0 : int(p);
}

// Returns false when the channel is already current, so nothing needs refreshing. Edits are
// already in their slots, so loading the new one loses nothing.
bool MinMaxModel::ChangeChannel(int c) {
    if (c == channel) return false;
    channel = std::clamp(c, 0, 3);
    LoadCurrent();
    return true;
}

// --- The window-less host ---

void MinMaxHost::SetScriptParam(std::string& param) {
    const bool colour = GetImage() && GetImage()->IsColor();
    // The channel chosen by the script's form, 1 for separate values and 0 for joint ones, is
    // passed on to the channel display.
    SetDispChannelPalette(model_.SetScriptParam(param, colour), 1);
}

int MinMaxHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

int MinMaxHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : GetImage().get();
    MinMaxCalls real;
    return model_.Apply(*GetImage(), source, context, final, calls_ ? *calls_ : real);
}

void MinMaxHost::ScriptToCmd(std::string& script, std::string& display) { display = MinMaxModel::ScriptToCmd(script); }

int MinMaxHost::SetCmd() {
    // Without an image the line is written as for a gray one.
    script_ = model_.ScriptLine(GetImage() && GetImage()->IsColor());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
