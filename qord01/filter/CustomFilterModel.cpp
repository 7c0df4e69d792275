/*
 * Keeps the state of a custom 9 x 9 convolution dialog and applies the kernel to an image. As a
 * kernel is edited, loaded or switched, a cached sum of the current weights is refreshed, because
 * normalising uses that sum as the divisor. Apply divides copies of the kernels, runs the filter
 * through a CustomFilterCalls object and then commits a history entry describing the settings.
 * CustomFilterHost connects this to the dialog core: images, parameter files, scripts and the
 * messages for invalid values.
 */
#include "qord01/CustomFilterModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameterValue.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterMisc.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace lumivex::dlg {

namespace {

// Entry i belongs to values.records[i] and is appended to each registry value name of that record.
const char* const kSuffix[4] = {"RGB", "R", "G", "B"};

std::string Num(double v) { return RealText(v); }

// Writes the 81 weights in storage order with commas between them, the order in which ReadMatrix
// puts them back.
std::string Joined(const std::array<double, 81>& kernel) {
    std::string out;
    for (std::size_t i = 0; i < kernel.size(); ++i) out += (i ? "," : "") + Num(kernel[i]);
    return out;
}

// The comma-separated entries of a value, at most `limit`, empty entries
// kept; none when the value holds no comma.
std::vector<std::string> Entries(const std::string& value, std::size_t limit) {
    std::vector<std::string> out;
    if (value.find(',') == std::string::npos) return out;
    std::size_t start = 0;
    // Text past the limit is dropped. "1,,3" gives three entries with an empty one in the middle,
    // "1," gives "1" and an empty one, and a plain "5" has already returned as no list at all.
    while (out.size() < limit) {
        const std::size_t comma = value.find(',', start);
        out.push_back(value.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return out;
}

// Up to 81 weights of a matrix value; false when it holds no comma.
bool ReadMatrix(const std::string& value, std::array<double, 81>& kernel) {
    const std::vector<std::string> items = Entries(value, 81);
    if (items.empty()) return false;
    // Cleared only once the value is known to be a list, so a false result leaves the kernel
    // untouched and the caller picks the fallback. A short list is padded with zeros: "1,2" sets
    // the first two weights and leaves 79 at 0.
    kernel.fill(0.0);
    for (std::size_t i = 0; i < items.size(); ++i) kernel[i] = EntryNumber(items[i]);
    return true;
}

bool IsTrue(const std::string& s) { return !s.empty() && CScript::Same(s, "True"); }

// The rate of a side switched off is 0 in this dialog.
void RateOffIsZero(ProtectionSet& p) {
    if (!p.useBrighter) p.brighter = 0.0;
}

}  // namespace

CustomFilterCalls::~CustomFilterCalls() = default;

// The 4 is the kernel radius, and 2 * 4 + 1 gives the nine cells of a side. The kernel must
// already be divided, as no divisor is passed on.
void CustomFilterCalls::Single(CZylImage& target, double* kernel, const ProtectionSet& p, CZylImage* source,
                               ImageProcExecuteContext* context, int run) {
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->Custom(4, kernel, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter, p.brighter,
                 lent.Arg(source), context, run);
}

// Same as Single with one kernel and one radius for each of R, G and B.
void CustomFilterCalls::PerChannel(CZylImage& target, double* const kernels[3], const ProtectionArrays& p,
                                   CZylImage* source, ImageProcExecuteContext* context, int run) {
    const int radius[3] = {4, 4, 4};
    lumivex::LentImage<CImgFilterMisc> lent(target);
    lent->Custom(radius, kernels, p.useDark, p.dark, p.darkBuf, p.useHigh, p.high, p.highBuf, p.useBrighter, p.brighter,
                 lent.Arg(source), context, run);
}

// Laid out nine to a row. The numbers do not run in sequence, index 5 holding 1727 and index 9
// holding 1705, so an id cannot be worked out from its position; the table has to be used.
const std::array<int, 81>& CustomFilterModel::CellIds() {
    static const std::array<int, 81> ids = {1700, 1701, 1702, 1703, 1704, 1727, 1735, 1740, 1745,  //
                                            1705, 1706, 1707, 1708, 1709, 1728, 1736, 1741, 1746,  //
                                            1710, 1711, 1712, 1713, 1714, 1732, 1737, 1742, 1747,  //
                                            1715, 1716, 1717, 1718, 1719, 1733, 1738, 1743, 1748,  //
                                            1720, 1721, 1722, 1723, 1724, 1734, 1739, 1744, 1749,  //
                                            1751, 1752, 1753, 1754, 1755, 1756, 1757, 1758, 1759,  //
                                            1761, 1762, 1763, 1764, 1765, 1766, 1767, 1768, 1769,  //
                                            1772, 1773, 1774, 1775, 1776, 1777, 1778, 1779, 1780,  //
                                            1782, 1783, 1784, 1785, 1786, 1787, 1788, 1789, 1790};
    return ids;
}

CustomFilterModel::CustomFilterModel() { Init(); }

// Fills the stored records and the current set with the same default, so they agree without a call
// to UpdateParam, and then brings the cached sum in line.
void CustomFilterModel::Init() {
    values.records.fill(CustomFilterSet::Default());
    values.current = CustomFilterSet::Default();
    UpdateSum();
}

// Computes the sum afresh from the current kernel and does not read the cached member.
double CustomFilterModel::GetSum() const {
    double s = 0.0;
    for (double w : values.current.kernel) s += w;
    return s;
}

// One set of calls both loads (save 0) and stores, so names and defaults match in both directions.
// The centre weight of the all-channel record, for example, is kept as "A004004RGB" and defaults
// to 1, the other cells to 0.
void CustomFilterModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(kSection, "Channel", 0, values.channel, CRegistry::TYPE_INT, save);
    // A loaded channel is used as an index into the four records and so has to be within 0..3.
    if (!save) values.channel = std::clamp(values.channel, 0, 3);
    for (std::size_t i = 0; i < 4; ++i) {
        CustomFilterSet& s = values.records[i];
        for (int r = 0; r < 9; ++r)
            for (int c = 0; c < 9; ++c)
                CRegistry::UpdateReg(kSection, CustomFilterFile::CellKey(c, r) + kSuffix[i],
                                     r == 4 && c == 4 ? 1.0 : 0.0, s.At(r, c), save);
        CRegistry::UpdateReg(kSection, std::string("Scale") + kSuffix[i], 1.0, s.divisor, save);
        CRegistry::UpdateReg(kSection, std::string("Regularize") + kSuffix[i], 0, s.normalise, CRegistry::TYPE_BOOL,
                             save);
        ProtectionSetModel::UpdateRegistry(kSection, kSuffix[i], s.protection, save, 0.0);
    }
    // Only a load changes the records, so only then is the current set refreshed, and the sum
    // after it, because the sum is taken from the current kernel.
    if (!save) {
        values.UpdateParam(0);
        UpdateSum();
    }
}

// An index outside the 81 cells is ignored. The steps depend on each other: the weight changes the
// sum, and the sum becomes the divisor when normalising is on. With a lone centre weight of 1,
// setting another cell to 3 makes both sum and divisor 4. Weights that cancel out give a divisor
// of 0, which CheckValues reports.
void CustomFilterModel::EditCell(int index, double value) {
    if (index < 0 || index >= CustomFilterSet::kCells) return;
    values.current.kernel[std::size_t(index)] = value;
    UpdateSum();
    if (values.current.normalise) values.current.divisor = sum;
    values.UpdateParam(1);
}

void CustomFilterModel::EditDivisor(double value) {
    values.current.divisor = value;
    values.UpdateParam(1);
}

// Turning it on takes the divisor from the current weights; turning it off sets 1.0 and does not
// bring back a divisor typed earlier.
void CustomFilterModel::SetNormalise(int on) {
    values.current.normalise = on ? 1 : 0;
    values.current.divisor = on ? GetSum() : 1.0;
    values.UpdateParam(1);
}

// Unlike the blur model, this one does not use CoupleMin's result: UpdateParam runs in either case
// and the return value is true.
bool CustomFilterModel::UpdateThresholdMin(bool fromEdit) {
    (void)ProtectionSetModel::CoupleMin(values.current.protection, gap, fromEdit, false);
    values.UpdateParam(1);
    return true;
}

bool CustomFilterModel::UpdateThresholdMax(bool fromEdit) {
    (void)ProtectionSetModel::CoupleMax(values.current.protection, gap, fromEdit, false);
    values.UpdateParam(1);
    return true;
}

// Infinity and NaN become 0, so the rate stays a finite number.
void CustomFilterModel::TypeBrighter(double v) {
    values.current.protection.brighter = std::isfinite(v) ? v : 0.0;
    values.UpdateParam(1);
}

void CustomFilterModel::SpinBrighter(int delta) {
    double& b = values.current.protection.brighter;
    b = ProtectionSetModel::SpinBrighter(b, delta);
    values.UpdateParam(1);
}

// Returns false for the channel already chosen as well as for one outside 0..3, and then nothing
// is touched. After a change the current set has to be refreshed before the sum, which would
// otherwise still describe the previous channel's kernel.
bool CustomFilterModel::ChangeChannel(int channel) {
    if (channel < 0 || channel > 3 || channel == values.channel) return false;
    values.channel = channel;
    values.UpdateParam(0);
    UpdateSum();
    return true;
}

// Returns 0 when all is well, otherwise the id of the first problem. Previews are not checked.
// Within a set the threshold order is tested before the divisor, and in per-channel mode the sets
// are tested in the order R, G, B, so only one problem is reported at a time.
unsigned CustomFilterModel::CheckValues(int forPreview, bool colour) const {
    if (forPreview) return 0;
    auto check = [](const CustomFilterSet& s) -> unsigned {
        if (!ProtectionSetModel::InOrder(s.protection)) return kMsgThresholdOrder;
        if (s.divisor == 0.0) return kMsgDivideByZero;
        return 0;
    };
    if (values.PerChannel(colour)) {
        for (std::size_t i = 1; i <= 3; ++i)
            if (const unsigned m = check(values.records[i])) return m;
        return 0;
    }
    return check(values.current);
}

// The per-channel form writes three divisors separated by commas, and that comma in Div is what
// SetScriptParam looks for. Kernels are written undivided next to their divisor, so reading the
// line back restores both.
std::string CustomFilterModel::ScriptLine(bool colour) const {
    std::string line = std::string(kCommand) + " ";
    if (values.PerChannel(colour)) {
        const CustomFilterSet &r = values.records[1], &g = values.records[2], &b = values.records[3];
        line += "MatrixR=" + Joined(r.kernel) + " MatrixG=" + Joined(g.kernel) + " MatrixB=" + Joined(b.kernel) + " ";
        line += "Div=" + Num(r.divisor) + "," + Num(g.divisor) + "," + Num(b.divisor) + " ";
        auto flag = [](int on) { return on ? "True" : "False"; };
        line += std::string("Normalize=") + flag(r.normalise) + "," + flag(g.normalise) + "," + flag(b.normalise) + " ";
        line += ProtectionSetModel::PerChannelPieces(r.protection, g.protection, b.protection);
    } else {
        const CustomFilterSet& s = values.records[0];
        line += "Matrix=" + Joined(s.kernel) + " Div=" + Num(s.divisor) + " ";
        line += std::string("Normalize=") + (s.normalise ? "True" : "False") + " ";
        line += ProtectionSetModel::SinglePieces(s.protection);
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The longer names "MatrixR", "MatrixG" and "MatrixB" stand ahead of "Matrix", which is the start
// of each of them. Keep that order when adding pairs, so that the short name does not match inside
// a long one.
std::string CustomFilterModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"Custom", "カスタムフィルタ"},
                                   {"MatrixR", "行列(R)"},
                                   {"MatrixG", "行列(G)"},
                                   {"MatrixB", "行列(B)"},
                                   {"Matrix", "行列"},
                                   {"Div", "係数"},
                                   {"Normalize", "正規化"},
                                   {"True", "行う"},
                                   {"False", "行わない"},
                                   {"ThresholdMin", "しきい値最小"},
                                   {"MarginMin", "緩衝幅最小"},
                                   {"ThresholdMax", "しきい値最大"},
                                   {"MarginMax", "緩衝幅最大"},
                                   {"AntiBlackRing", "黒縁抑制率"}});
}

// Loads the registry first, then overwrites the records the script addresses. Div alone decides
// the form: "Div=1,2,3" on a colour image selects the three-channel one, while without a comma, or
// on a grey image, record 0 is filled. Returns the channel chosen, 0 or 1.
int CustomFilterModel::SetScriptParam(const std::string& params, bool colour) {
    UpdateRegistry(0);
    const std::string div = CScript::Read(params, "Div");
    const bool perChannel = colour && div.find(',') != std::string::npos;
    values.channel = perChannel ? 1 : 0;
    if (perChannel) {
        const char* matrices[3] = {"MatrixR", "MatrixG", "MatrixB"};
        const auto divs = ChannelList(params, "Div");
        const auto norms = ChannelList(params, "Normalize");
        ProtectionSet sets[3];
        ProtectionSetModel::ReadPerChannel(params, sets);
        for (std::size_t i = 0; i < 3; ++i) {
            CustomFilterSet& s = values.records[i + 1];
            // A channel matrix that is missing or holds no comma becomes all zeros here, whereas
            // the single form below falls back to the default kernel with its centre weight.
            if (!ReadMatrix(CScript::Read(params, matrices[i]), s.kernel)) s.kernel.fill(0.0);
            const double d = EntryNumber(divs[i]);
            // A divisor of 0 is replaced by 1, so a script cannot bring in a division by zero.
            s.divisor = d == 0.0 ? 1.0 : d;
            s.normalise = IsTrue(norms[i]) ? 1 : 0;
            s.protection = sets[i];
            RateOffIsZero(s.protection);
        }
    } else {
        CustomFilterSet& s = values.records[0];
        if (!ReadMatrix(CScript::Read(params, "Matrix"), s.kernel)) s.kernel = CustomFilterSet::Default().kernel;
        const double d = CScript::Read(params, "Div", 1.0);
        // Same replacement as in the per-channel form, and this value, read directly as a number,
        // is also tested for infinity and NaN.
        s.divisor = d == 0.0 || !std::isfinite(d) ? 1.0 : d;
        s.normalise = IsTrue(CScript::Read(params, "Normalize")) ? 1 : 0;
        s.protection = ProtectionSetModel::ReadSingle(params);
        RateOffIsZero(s.protection);
    }
    // The current set has to reflect the new channel and records before the sum is taken from it.
    values.UpdateParam(0);
    UpdateSum();
    return values.channel;
}

// Works on a copy, so the stored weights stay as entered. With divisor 4 a weight of 3 becomes
// 0.75. A divisor of 0 is passed over and leaves the weights undivided, and 1 would change
// nothing.
std::array<double, 81> CustomFilterModel::Divided(const CustomFilterSet& set) {
    std::array<double, 81> k = set.kernel;
    if (set.divisor != 0.0 && set.divisor != 1.0)
        for (double& w : k) w /= set.divisor;
    return k;
}

// Describes the settings for the history entry. The single form leaves out a protection side that
// is switched off, so absence means off; the per-channel form records arrays of three, with
// separate switches, because the channels may differ.
ImageParameters CustomFilterModel::HistoryParameters(bool colour) const {
    ImageParameters p;
    auto kernelOf = [&](const CustomFilterSet& s, const std::string& suffix) {
        auto [radius, filter] = CImgFilterMisc::ReductionCustomFilter(4, s.kernel.data());
        p.set("radius" + suffix, std::int32_t(radius));
        p.set("filter" + suffix, filter);
        // The filter is recorded undivided, so the divisor goes along as "scale" under the same
        // condition as in Divided: a divisor of 0 or 1 is left out because it is not applied.
        if (s.divisor != 0.0 && s.divisor != 1.0) p.set("scale" + suffix, s.divisor);
    };
    if (values.PerChannel(colour)) {
        kernelOf(values.records[1], "_r");
        kernelOf(values.records[2], "_g");
        kernelOf(values.records[3], "_b");
        const ProtectionSet &r = values.records[1].protection, &g = values.records[2].protection,
                            &b = values.records[3].protection;
        p.set("use_dark_threshold", std::vector<bool>{r.useDark != 0, g.useDark != 0, b.useDark != 0});
        p.set("dark_threshold", std::vector<double>{r.dark, g.dark, b.dark});
        p.set("dark_buffer", std::vector<double>{r.darkBuf, g.darkBuf, b.darkBuf});
        p.set("use_highlight_threshold", std::vector<bool>{r.useHigh != 0, g.useHigh != 0, b.useHigh != 0});
        p.set("highlight_threshold", std::vector<double>{r.high, g.high, b.high});
        p.set("highlight_buffer", std::vector<double>{r.highBuf, g.highBuf, b.highBuf});
        p.set("use_brighter", std::vector<bool>{r.useBrighter != 0, g.useBrighter != 0, b.useBrighter != 0});
        p.set("brighter", std::vector<double>{r.brighter, g.brighter, b.brighter});
        return p;
    }
    const CustomFilterSet& s = values.current;
    kernelOf(s, "");
    if (s.protection.useDark) {
        p.set("dark_threshold", s.protection.dark);
        p.set("dark_buffer", s.protection.darkBuf);
    }
    if (s.protection.useHigh) {
        p.set("highlight_threshold", s.protection.high);
        p.set("highlight_buffer", s.protection.highBuf);
    }
    if (s.protection.useBrighter) p.set("brighter", s.protection.brighter);
    return p;
}

// Uses records 1 to 3 in per-channel mode and the current set otherwise. The history entry is
// prepared before the filter runs and committed after it, and the result is 1 in either mode.
int CustomFilterModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context, int final,
                             CustomFilterCalls& calls) const {
    const bool perChannel = values.PerChannel(target.IsColor());
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, source, HistoryParameters(target.IsColor()), context);
    if (perChannel) {
        std::array<std::array<double, 81>, 3> k = {Divided(values.records[1]), Divided(values.records[2]),
                                                   Divided(values.records[3])};
        // These pointers refer to the local copies in k, which must live until the call below has
        // returned.
        double* const kernels[3] = {k[0].data(), k[1].data(), k[2].data()};
        const ProtectionArrays p = ProtectionArrays::From(values.records[1].protection, values.records[2].protection,
                                                          values.records[3].protection);
        calls.PerChannel(target, kernels, p, source, context, final);
    } else {
        std::array<double, 81> k = Divided(values.current);
        calls.Single(target, k.data(), values.current.protection, source, context, final);
    }
    committer.commit();
    return 1;
}

// --- The window-less host ---

bool CustomFilterHost::Colour() const { return GetImage() && GetImage()->IsColor(); }

// Prefers the undo image when it has planes, so a repeated run does not filter the output of the
// previous one, which Apply wrote into GetImage().
CZylImage* CustomFilterHost::Source() const {
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

// The current set and the sum are refreshed whatever the outcome, because a version 5 file fills
// only the stored records. For a refused or ignored file this works from the unchanged records.
CustomFilterFile::Outcome CustomFilterHost::UpdateParamter(const std::string& path, int save) {
    const CustomFilterFile::Outcome out = CustomFilterFile::Update(*this, path, model_.values, save);
    model_.values.UpdateParam(0);
    model_.UpdateSum();
    return out;
}

// Turns the model's message id into a message box and the result into 1 for valid and 0 for
// invalid.
int CustomFilterHost::CheckValues(int forPreview) {
    const unsigned m = model_.CheckValues(forPreview, Colour());
    if (m == CustomFilterModel::kMsgThresholdOrder)
        (void)ShowMessage("しきい値の最小値、最大値の大小関係に誤りがあります。", MB_OK | MB_ICONINFORMATION);
    else if (m == CustomFilterModel::kMsgDivideByZero)
        (void)ShowMessage("0で割ることはできません。", MB_OK | MB_ICONINFORMATION);
    return m == 0 ? 1 : 0;
}

// The base class check comes first, and if it fails no message about the filter values is shown.
// The 0 asks for the full check, not the preview one, which would pass anything.
int CustomFilterHost::CheckValue() {
    if (!ImageDialogCore::CheckValue()) return 0;
    return CheckValues(0);
}

void CustomFilterHost::SetScriptParam(std::string& param) {
    SetDispChannelPalette(model_.SetScriptParam(param, Colour()), 1);
}

// The base class result is not used; without an image there is nothing to replay and 0 is
// returned.
int CustomFilterHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    return ReplayImageProc(param);
}

// A calls_ object, when set, replaces the real filter calls; the local one only has to last for
// this call.
int CustomFilterHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    CustomFilterCalls real;
    return model_.Apply(*GetImage(), Source(), context, final, calls_ ? *calls_ : real);
}

void CustomFilterHost::ScriptToCmd(std::string& script, std::string& display) {
    display = CustomFilterModel::ScriptToCmd(script);
}

// Unlike the blur host, there is no empty case to handle, since the line starts with the command
// name whatever the settings. The display text is made from script_, so that is set first.
int CustomFilterHost::SetCmd() {
    script_ = model_.ScriptLine(Colour());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
