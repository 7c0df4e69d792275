/*
 * Holds the tone curves of the dialog, one set for a grey image or four (RGB, R, G, B) for colour,
 * and moves them between the curve control, script lines, history parameters, parameter files and
 * the image. A set is one float array shared in layout with the control: the table, the number of
 * points, then their x and y values. Reset must come first, since it takes the sizes from the
 * control and allocates the arrays. After that a set is filled by SetPresetCurve or SetPoints, and
 * Apply hands the tables to CImgToneCurve.
 */
#include "qord01/ToneCurveDialogModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/EnumManager.h"
#include "qordcm/ImageDialogCore.h"
#include "qordcm/ProfileFile.h"
#include "qordcm/Script.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <strings.h>

namespace lumivex::dlg {

namespace {

// The index is the set number throughout: 0 is the common curve, 1 to 3 the single channels. The
// history names below use the same order.
constexpr const char* kSuffixes[4] = {"RGB", "R", "G", "B"};
constexpr const char* kCurveNames[4] = {"curve", "curve_r", "curve_g", "curve_b"};
constexpr const char* kPresetNames[4] = {"preset", "preset_r", "preset_g", "preset_b"};
// The index is the preset number, which is also cast to ToneCurvePreset, so words, texts and enum
// must keep one order.
constexpr const char* kWords[5] = {"Linear", "Sqrt", "Log", "IncContrast", "DecContrast"};
constexpr const char* kTexts[5] = {"直線", "平方根", "対数", "コントラスト増", "コントラスト減"};

bool ValidPreset(int preset) { return preset >= 0 && preset < ToneCurveDialogModel::kPresets; }

// A history's preset names and the pattern list's indices are the same
// values; the library registers them so that every step it records reads
// back by name.
__attribute__((constructor(103))) void RegisterToneCurvePreset() {
    // Priority 103 makes this run before the binary's static objects that have no priority of
    // their own.
    EnumManager::define<ToneCurvePreset>("ToneCurvePreset")
        ->add("LINEAR", ToneCurvePreset::LINEAR)
        .add("SQRT", ToneCurvePreset::SQRT)
        .add("LOG", ToneCurvePreset::LOG)
        .add("HIGH_CONTRAST", ToneCurvePreset::HIGH_CONTRAST)
        .add("LOW_CONTRAST", ToneCurvePreset::LOW_CONTRAST);
}

// "%g" when it gives the float back, else enough digits for it: a replayed
// line rebuilds the very points the dialog had.
std::string PointText(float v) {
    // For 0.25 the short form is enough. One third prints as 0.333333, which reads back as another
    // float, so 0.333333343 is used; nine significant digits identify any finite float.
    std::string text = FormatReal("%g", double(v));
    if (float(LeadingReal(text)) != v) text = FormatReal("%.9g", double(v));
    return text;
}

}  // namespace

const char* ToneCurveDialogModel::Suffix(int set) { return kSuffixes[std::clamp(set, 0, 3)]; }

const char* ToneCurveDialogModel::PresetWord(int preset) { return kWords[ValidPreset(preset) ? preset : 0]; }

const char* ToneCurveDialogModel::PresetText(int preset) { return kTexts[ValidPreset(preset) ? preset : 0]; }

void ToneCurveDialogModel::Reset(IToneCurveControl& control, bool colour) {
    colour_ = colour;
    n_ = std::max(control.GetNumberOfData(), 0);
    // The array needs at least the table and the slot for the point count, even when the control
    // reports a smaller size.
    size_ = std::max(control.GetSizeOfToneCurve(), n_ + 1);
    // What is left after the table and the count is shared by x and y. A size of 1057 with a table
    // of 1024 leaves room for 16 points.
    p_ = (size_ - n_ - 1) / 2;
    channel_ = 0;
    preset_.fill(0);
    for (auto& c : curve_) c.clear();
    for (int s = 0; s < Sets(); ++s) {
        // The array must have its full size before the control writes into it.
        curve_[std::size_t(s)].assign(std::size_t(size_), 0.0f);
        control.GetToneCurve(curve_[std::size_t(s)].data());
        SetPresetCurve(s, control);
    }
}

// The count is stored as a float inside the curve array. A non-finite one reads as 0 and the rest
// is held to 0 to p_, so loops over the points stay inside the array. The set must have been
// allocated by Reset.
int ToneCurveDialogModel::PointCount(int set) const {
    const float c = curve_[std::size_t(set)][std::size_t(n_)];
    return std::isfinite(c) ? std::clamp(int(c), 0, p_) : 0;
}

// Two points at exactly (0,0) and (1,1) mark a set that follows its pattern; its shape is then
// given by preset_ and not by the points.
bool ToneCurveDialogModel::AtPreset(int set) const {
    return PointCount(set) == 2 && PointX(set, 0) == 0.0f && PointY(set, 0) == 0.0f && PointX(set, 1) == 1.0f &&
           PointY(set, 1) == 1.0f;
}

void ToneCurveDialogModel::SetPresetCurve(int set, IToneCurveControl& control) {
    std::vector<float>& a = curve_[std::size_t(set)];
    // The control fills the array first, and the pattern's table then replaces the first n_
    // entries. In the other order the pattern would be at the mercy of the initialisation.
    control.InitializeToneCurve(a.data());
    const int preset = preset_[std::size_t(set)];
    if (n_ > 0) {
        // An index without a pattern gives the straight line, while preset_ itself is left as it
        // is.
        const auto t = CImgToneCurve::MakePresetTable(
            std::size_t(n_), ValidPreset(preset) ? ToneCurvePreset(preset) : ToneCurvePreset::LINEAR);
        std::copy(t.begin(), t.end(), a.begin());
    }
    control.SetToneCurve(a.data());
    control.ModifyToneCurve(a.data(), false);
}

// Takes the control's curve into the model; Show goes the other way.
void ToneCurveDialogModel::ReadBack(int set, const IToneCurveControl& control) {
    control.GetToneCurve(curve_[std::size_t(set)].data());
}

void ToneCurveDialogModel::Show(int set, IToneCurveControl& control) {
    const std::vector<float>& a = curve_[std::size_t(set)];
    control.SetToneCurve(a.data());
    control.ModifyToneCurve(a.data(), false);
}

// Nudges the curve of the current channel between its foot and shoulder. An unknown direction
// returns false and touches nothing; a known one returns true even when the section is too short
// to change.
bool ToneCurveDialogModel::DirectionPad(int direction, IToneCurveControl& control) {
    double a = 0.5, b = 0.5;
    switch (direction) {
        case kUp: b = 0.525; break;
        case kDown: b = 0.475; break;
        case kRight: a = 0.525; break;
        case kLeft: a = 0.475; break;
        default: return false;
    }
    std::vector<float>& T = curve_[std::size_t(channel_)];
    // The loop reads from this copy, because it overwrites the table while neighbouring old
    // entries are still needed.
    const std::vector<double> D(T.begin(), T.begin() + n_);
    const int F = control.GetFootIndex(), H = control.GetShoulderIndex();
    // Needs both ends inside the table and at least one entry between them to move.
    if (F >= 0 && H < n_ && F < n_ && F + 1 < H - 1) {
        const double tF = T[std::size_t(F)], tH = T[std::size_t(H)];
        const double W = double(H - F - 1);
        // 0.5 gives an exponent of 1, which leaves that axis alone. For kRight, a = 0.525 gives ex
        // of about 1.076, and 0.525 to that power is 0.5: what stood halfway now stands at 52.5
        // percent. For kUp, ey is about 0.93, and 0.5 to that power is 0.525.
        const double ex = std::log(0.5) / std::log(a), ey = std::log(b) / std::log(0.5);
        for (int j = F + 1; j <= H - 2; ++j) {
            // The position from which this entry takes its old value. It is a fraction, so the two
            // entries around it are interpolated below.
            const double p = std::clamp(double(F) + W * std::pow(double(j - F) / W, ex), double(F + 1), double(H + 1));
            const auto i0 = std::size_t(p);
            // The position can reach H + 1, one past the table when the shoulder is its last
            // entry, so both indices are held to the last entry.
            const double d0 = D[std::min(i0, std::size_t(n_ - 1))], d1 = D[std::min(i0 + 1, std::size_t(n_ - 1))];
            const double v = d0 + (p - double(i0)) * (d1 - d0);
            // Below the foot's value the power has no real value: such an
            // entry (a falling or dipping curve) keeps what it had.
            if (!(v >= tF)) continue;
            // The tone above the foot is scaled by 1024 / W, raised to the power and scaled back.
            // With a foot value of 0 and W = 1024, kUp turns 0.5 into 0.525. The result is then
            // held between the values of foot and shoulder.
            double t = tF + (W / 1024.0) * std::pow(1024.0 * (v - tF) / W, ey);
            if (t > tH)
                t = tH;
            else if (t < tF)
                t = tF;
            T[std::size_t(j)] = float(t);
        }
    }
    control.ModifyToneCurve(T.data(), false);
    return true;
}

std::string ToneCurveDialogModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " ";
    for (int s = 0; s < Sets(); ++s) {
        const int n = PointCount(s);
        // The end points are compared as text, so a point like 0.9999999, which %g prints as 1,
        // still counts as the pattern. AtPreset compares the floats themselves.
        const bool preset = n == 2 && FormatReal("%g", PointX(s, 0)) == "0" && FormatReal("%g", PointY(s, 0)) == "0" &&
                            FormatReal("%g", PointX(s, 1)) == "1" && FormatReal("%g", PointY(s, 1)) == "1";
        if (preset) {
            line += std::string("Preset") + Suffix(s) + "=" + PresetWord(preset_[std::size_t(s)]) + " ";
            continue;
        }
        std::string list;
        // Points are written as x,y pairs in one list, for example PointRGB=0,0,0.25,0.4,1,1. The
        // comma after the last number is removed below.
        for (int k = 0; k < n; ++k) list += PointText(PointX(s, k)) + "," + PointText(PointY(s, k)) + ",";
        if (!list.empty()) list.pop_back();
        line += std::string("Point") + Suffix(s) + "=" + list + " ";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string ToneCurveDialogModel::ScriptToCmd(const std::string& line) {
    // PresetR is the beginning of PresetRGB, and PointR of PointRGB, so the longer words have to
    // be replaced first.
    return ReplaceInOrder(line, {{"ToneCurve", "トーンカーブ調整"},
                                 {"PresetRGB", "RGB(パターン)"},
                                 {"PresetR", "R(パターン)"},
                                 {"PresetG", "G(パターン)"},
                                 {"PresetB", "B(パターン)"},
                                 {"Linear", "直線"},
                                 {"Sqrt", "平方根"},
                                 {"Log", "対数"},
                                 {"IncContrast", "コントラスト増"},
                                 {"DecContrast", "コントラスト減"},
                                 {"PointRGB", "RGB(座標)"},
                                 {"PointR", "R(座標)"},
                                 {"PointG", "G(座標)"},
                                 {"PointB", "B(座標)"}});
}

void ToneCurveDialogModel::SetPoints(int set, const std::vector<float>& x, const std::vector<float>& y,
                                     IToneCurveControl& control) {
    std::vector<float>& a = curve_[std::size_t(set)];
    // The number of points is the shorter of the two lists, cut to the room in the array.
    const int n = int(std::min({x.size(), y.size(), std::size_t(p_)}));
    a[std::size_t(n_)] = float(n);
    for (int k = 0; k < p_; ++k) {
        // Slots beyond the last point are zeroed so that points of a longer earlier curve do not
        // remain.
        a[std::size_t(n_ + 1 + k)] = k < n ? x[std::size_t(k)] : 0.0f;
        a[std::size_t(n_ + 1 + p_ + k)] = k < n ? y[std::size_t(k)] : 0.0f;
    }
    control.SetToneCurve(a.data());
    // The table is not computed here: the control gets the points, and the whole array is then
    // read back from it.
    control.GetToneCurve(a.data());
}

void ToneCurveDialogModel::SetScriptParam(const std::string& param, bool colour, IToneCurveControl& control) {
    // Clears the patterns and sets p_, which limits the number of items read below.
    Reset(control, colour);
    for (int s = 0; s < Sets(); ++s) {
        std::vector<std::string> items;
        const int count = CScript::Read(param, std::string("Point") + Suffix(s), items, 2 * p_);
        // Two items make a point, and an odd one at the end is dropped: five items give two
        // points.
        const int n = std::min(count > 0 ? int(items.size()) / 2 : 0, p_);
        // A spline needs two points: fewer mean the set's pattern.
        if (n < 2) {
            const std::string word = CScript::Read(param, std::string("Preset") + Suffix(s));
            // A missing or unknown word leaves 0, the straight line. Case does not matter.
            int preset = 0;
            for (int i = 0; i < kPresets; ++i)
                if (strcasecmp(word.c_str(), kWords[i]) == 0) preset = i;
            preset_[std::size_t(s)] = preset;
            SetPresetCurve(s, control);
            continue;
        }
        std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            x[std::size_t(k)] = float(LeadingReal(items[std::size_t(2 * k)]));
            y[std::size_t(k)] = float(LeadingReal(items[std::size_t(2 * k + 1)]));
        }
        SetPoints(s, x, y, control);
    }
}

ImageParameters ToneCurveDialogModel::HistoryParameters() const {
    ImageParameters params;
    params.set("resolution", std::int32_t(n_));
    for (int s = 0; s < Sets(); ++s) {
        // A set is recorded either by its pattern or by its points, and SetImageParameters looks
        // for the same names.
        if (AtPreset(s)) {
            const int p = preset_[std::size_t(s)];
            params.set(kPresetNames[s], ValidPreset(p) ? ToneCurvePreset(p) : ToneCurvePreset::LINEAR);
            continue;
        }
        std::vector<double> points;
        for (int k = 0; k < PointCount(s); ++k) {
            // Points go in as x, y, x, y, the order in which they are taken apart again.
            points.push_back(double(PointX(s, k)));
            points.push_back(double(PointY(s, k)));
        }
        params.set(kCurveNames[s], points);
    }
    return params;
}

// Works on arrays that Reset has already sized. For each set a curve goes before a pattern.
void ToneCurveDialogModel::SetImageParameters(const ImageParameters& params, IToneCurveControl& control) {
    for (int s = 0; s < Sets(); ++s) {
        if (params.contains(kCurveNames[s])) {
            const ImageParameterValue& v = params.get(kCurveNames[s]);
            if (!v.is_float64_array()) continue;
            const std::vector<double> list = v.get_float64_array();
            // An entry of the wrong type, an empty one or one of odd length leaves the set as it
            // was.
            if (list.empty() || list.size() % 2 != 0) continue;
            const std::size_t n = std::min(list.size() / 2, std::size_t(p_));
            if (n < 2) {
                SetPresetCurve(s, control);
                continue;
            }
            std::vector<float> x(n), y(n);
            for (std::size_t k = 0; k < n; ++k) x[k] = float(list[2 * k]), y[k] = float(list[2 * k + 1]);
            SetPoints(s, x, y, control);
            continue;
        }
        // Without a readable pattern name the index already in preset_ is used.
        if (params.contains(kPresetNames[s]))
            if (const auto p = params.get(kPresetNames[s]).get_enum<ToneCurvePreset>())
                preset_[std::size_t(s)] = int(*p);
        SetPresetCurve(s, control);
    }
}

int ToneCurveDialogModel::Apply(CZylImage& target, CZylImage* source, ImageProcExecuteContext* context,
                                int final) const {
    const int sets = target.IsColor() ? 4 : 1;
    // Curves made for a grey image cannot serve a colour one, which needs four tables. The reverse
    // works: a grey target uses the common curve alone.
    if (sets > Sets() || n_ < 2) return 0;
    std::array<const float*, 4> tables{};
    // These pointers borrow the arrays of the model, which must stay unchanged until Do returns.
    for (int s = 0; s < sets; ++s) tables[std::size_t(s)] = curve_[std::size_t(s)].data();
    const std::span<const float* const> set(tables.data(), std::size_t(sets));
    // Preview passes record nothing; the pass at OK records the one step.
    if (!final) {
        lumivex::LentImage<CImgToneCurve> lent(target);
        lent->Do(set, n_, lent.Arg(source), context, 0, 0);
        return 1;
    }
    // The history step is prepared before the pass and committed after it, so a pass that ends in
    // an exception does not reach the commit. The block in between gives the lent image back
    // first.
    auto step = make_unary_history_committer(&target, kOperation, source, HistoryParameters(), context);
    {
        lumivex::LentImage<CImgToneCurve> lent(target);
        lent->Do(set, n_, lent.Arg(source), context, final, 0);
    }
    step.commit();
    return 1;
}

// Writes pattern number, point count and points of each set; the table itself is not saved and is
// built anew by ReadFile. The first failing write ends it with false.
bool ToneCurveDialogModel::WriteFile(ImageDialogCore& base, const std::string& path) const {
    return base.WriteParamFile(path, [&] {
        if (!base.SetParamFileProperty(kFileId, kFileVersion)) return false;
        for (int s = 0; s < Sets(); ++s) {
            const std::string section = Suffix(s);
            // The old section goes first, otherwise Pos entries of a longer curve would stay in
            // the file.
            if (!base.RemoveParamSection(section)) return false;
            int preset = preset_[std::size_t(s)], n = PointCount(s);
            if (!base.UpdateParam(section, "Preset", 0, preset, 1) || !base.UpdateParam(section, "Num", 0, n, 1))
                return false;
            for (int k = 0; k < n; ++k) {
                char key[16], value[96];
                std::snprintf(key, sizeof key, "Pos%d", k);
                // Points get six decimals here, so one third comes back as 0.333333; the script
                // line keeps the exact float.
                std::snprintf(value, sizeof value, "%s,%s", FormatReal("%f", PointX(s, k)).c_str(),
                              FormatReal("%f", PointY(s, k)).c_str());
                std::string text = value;
                if (!base.UpdateParam(section, key, std::string(), text, 1)) return false;
            }
        }
        return true;
    });
}

ToneCurveDialogModel::FileResult ToneCurveDialogModel::ReadFile(ImageDialogCore& base, const std::string& path,
                                                                IToneCurveControl& control) {
    base.SetParameterFile(path);
    std::string id, version, owner;
    base.GetParamFileProperty(id, version, owner);
    // A file of another owner or kind, or of a version above 4.0, is refused before any curve is
    // changed.
    if (owner != "Lumivex" || id != kFileId || LeadingReal(version) > 4.0) return FileResult::Refused;
    for (int s = 0; s < Sets(); ++s) {
        const std::string section = Suffix(s);
        int num = 0, preset = 0;
        (void)base.UpdateParam(section, "Num", 0, num, 0);
        (void)base.UpdateParam(section, "Preset", 0, preset, 0);
        // An index no pattern has acts as, and is kept as, the straight line.
        preset_[std::size_t(s)] = ValidPreset(preset) ? preset : 0;
        // The count in the file is held to the room in the array before it sizes the lists.
        const int n = std::clamp(num, 0, p_);
        std::vector<float> x(static_cast<std::size_t>(n)), y(static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) {
            char key[16];
            std::snprintf(key, sizeof key, "Pos%d", k);
            const std::string text = profile::ReadString(path, section, key, "0.0,0.0");
            const std::size_t comma = text.find(',');
            std::string rest = comma == std::string::npos ? std::string() : text.substr(comma + 1);
            // Drops further separators before y, so that "0.5,, 0.7" still reads as 0.5 and 0.7.
            rest.erase(0, rest.find_first_not_of(", \t"));
            x[std::size_t(k)] = float(LeadingReal(text.substr(0, comma)));
            y[std::size_t(k)] = float(LeadingReal(rest));
        }
        // The test for two points stands first, since the lists may be shorter than the elements
        // compared after it.
        const bool atPreset = n == 2 && x[0] == 0.0f && y[0] == 0.0f && x[1] == 1.0f && y[1] == 1.0f;
        if (atPreset || n < 2)
            SetPresetCurve(s, control);
        else
            SetPoints(s, x, y, control);
    }
    return FileResult::Read;
}

}  // namespace lumivex::dlg
