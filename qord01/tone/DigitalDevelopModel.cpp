/*
 * Holds the levels, highlight, edge, gamma and channel masks of a digital development step,
 * converts them to and from script text and image parameters, and runs the step on an image. In
 * the four-entry arrays, entry 0 is the linked value and entries 1 to 3 belong to planes 0 to 2,
 * while channel tells which entry is in use. A loader fills these arrays, PassArrays turns them
 * into one value per plane, and Prepare and Process hand those to the filter. Prepare has to come
 * before Process, since the dvlp members link the two. The host at the end drives this order for a
 * script.
 */
#include "qord01/DigitalDevelopModel.h"

#include "qord01/ScriptText.h"

#include "qorcim/ImageParameterValue.h"
#include "qordcm/Script.h"
#include "qorimg/ImageProcExecuteContext.h"
#include "qorimg/ImgFilterSpecial.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"

#include <algorithm>
#include <optional>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <vector>

namespace lumivex::dlg {

namespace {

// The leading number of a list element in the "C" locale; text that is
// not a number (an empty text included) reads as 0.
double LeadingReal(const std::string& text) {
    // Created once and kept for the life of the process, so that a decimal comma in the user's
    // locale cannot change how a script is read.
    static const locale_t c = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const double v = strtod_l(text.c_str(), nullptr, c);
    // Infinity and NaN would spread through the level arithmetic, so they too become 0.
    return std::isfinite(v) ? v : 0.0;
}

// Three texts of a list; a value without a comma gives three empty texts.
std::array<std::string, 3> List3(const std::string& params, const char* key) {
    // A failed read may leave some items behind, so they are dropped. A short list such as "12,34"
    // leaves the third text empty, which LeadingReal later turns into 0.
    std::vector<std::string> items;
    if (!CScript::Read(params, key, items, 3)) items.clear();
    std::array<std::string, 3> out;
    for (std::size_t i = 0; i < 3 && i < items.size(); ++i) out[i] = items[i];
    return out;
}

// std::clamp returns NaN unchanged because its comparisons are false, hence the separate test
// first.
double ClampGamma(double g) { return std::isnan(g) ? 0.1 : std::clamp(g, 0.1, 10.0); }

// A parameter as a single float64, or else as a float64 array (an absent
// or other parameter reads as an empty array).
struct Taken {
    bool single = false;
    // Set for a parameter of an unsupported type as well; SetImageParameters switches develop and
    // gammaOn by presence, not by value.
    bool present = false;
    double value = 0.0;
    std::vector<double> array;
};

Taken Take(const ImageParameters& params, const char* name) {
    Taken t;
    t.present = params.contains(name);
    const ImageParameterValue v = params.get(name);
    if (v.is_float64()) {
        t.single = true;
        t.value = v.get_float64();
    } else if (v.is_float64_array()) {
        t.array = v.get_float64_array();
    }
    return t;
}

// Drops the linked entry 0 and keeps the plane entries in plane order.
std::vector<double> Entries123(const DigitalDevelopModel::Array4& a) { return {a[1], a[2], a[3]}; }

}  // namespace

// Gives the index into R, G, B, s, which is the same numbering ScriptLine uses to write the
// letters. Text that matches none of them, such as a missing key, gives def.
int DigitalDevelopModel::GetMask(const std::string& text, int def) {
    static const char* const kLetters[4] = {"R", "G", "B", "s"};
    for (int i = 0; i < 4; ++i)
        if (CScript::Same(text, kLetters[i])) return i;
    return def;
}

// Moves a level from plane 0's range to the same relative position in another plane's range. With
// plane 0 at minimum 0 and range 100, and the other plane at minimum 1000 and range 400, 25
// becomes 0.25 * 400 + 1000 = 1100.
double DigitalDevelopModel::Carry(const CZylImage& target, double v, int plane) {
    const double range0 = target.GetLevelRange(0);
    // A flat plane 0 has no relative position to carry over, and the division below would fail, so
    // v is kept.
    if (range0 == 0.0) return v;
    return (v - target.GetLevelMin(0)) / range0 * target.GetLevelRange(plane) + target.GetLevelMin(plane);
}

// Writes the text that SetScriptParam reads back. Keys are left out on purpose when a stage is
// off, since the reader takes a missing HighLight or Gamma as "off".
std::string DigitalDevelopModel::ScriptLine(int planes, int paletteChannel) const {
    // The comma lists written in this case are also the sign by which SetScriptParam recognises
    // per-channel values.
    const bool perChannel = planes == 3 && paletteChannel > 0;
    ScriptLineBuilder b(kCommand);
    auto item = [&](const char* key, const Array4& a) {
        if (perChannel)
            b.Text(key, FormatReal("%g", a[1]) + "," + FormatReal("%g", a[2]) + "," + FormatReal("%g", a[3]));
        else
            b.Text(key, FormatReal("%g", a[0]));
    };
    item("LevelMin", levelMinCh);
    item("LevelMax", levelMaxCh);
    if (develop) {
        b.Text("HighLight", FormatReal("%g", highLightVal));
        item("Edge", edgeCh);
        if (planes == 3) {
            static const char* const kLetters[4] = {"R", "G", "B", "s"};
            // SetImageParameters takes mask numbers as they come, so the clamp keeps the index
            // inside the four letters.
            auto letter = [](int m) { return std::string(kLetters[std::clamp(m, 0, 3)]); };
            b.Text("RMask", letter(maskR)).Text("GMask", letter(maskG)).Text("BMask", letter(maskB));
        }
    }
    if (gammaOn) {
        item("Gamma", gammaCh);
        b.Text("GammaAfterDDP", gammaAfterDDP ? "True" : "False");
    }
    return b.Line(false);
}

// The order of the pairs matters: GammaAfterDDP contains both DDP and Gamma, so it has to be
// replaced before either of them.
std::string DigitalDevelopModel::ScriptToCmd(const std::string& script) {
    return ReplaceInOrder(script, {{"GammaAfterDDP", "デジタル現像後にガンマ調整"},
                                   {"DDP", "デジタル現像/色彩強調/ガンマ調整"},
                                   {"LevelMin", "レベル補正最小値"},
                                   {"LevelMax", "レベル補正最大値"},
                                   {"HighLight", "デジタル現像:ハイライト"},
                                   {"Edge", "デジタル現像:エッジ"},
                                   {"RMask", "色彩強調マスク(R)"},
                                   {"GMask", "色彩強調マスク(G)"},
                                   {"BMask", "色彩強調マスク(B)"},
                                   {"Gamma", "ガンマ調整値"},
                                   {"True", "オン"},
                                   {"False", "オフ"}});
}

// Loads the values from a script and returns the channel to show: 0 for linked values, 1 for
// per-channel ones. The image supplies the levels that the script does not give.
int DigitalDevelopModel::SetScriptParam(const std::string& params, const CZylImage& target) {
    // One comma anywhere in the parameters marks the whole script as per-channel.
    const bool perChannel = params.find(',') != std::string::npos;
    const bool colour = target.GetPlanes() == 3;
    // A grey image reads the linked form even from a script with commas, though channel still
    // becomes 1.
    const bool split = perChannel && colour;
    channel = perChannel ? 1 : 0;

    const double min0 = target.GetLevelMin(0);
    const double max0 = target.GetLevelMax(0);
    if (!split) {
        for (int p = 0; p < 3; ++p) {
            // The script's single levels go into entry 0 only; the plane entries start from the
            // image's own levels, and a grey image repeats plane 0 in all three.
            const int plane = colour ? p : 0;
            levelMinCh[p + 1] = restoreMinCh[p + 1] = target.GetLevelMin(plane);
            levelMaxCh[p + 1] = restoreMaxCh[p + 1] = target.GetLevelMax(plane);
        }
        levelMinCh[0] = restoreMinCh[0] = CScript::Read(params, "LevelMin", min0);
        levelMaxCh[0] = restoreMaxCh[0] = CScript::Read(params, "LevelMax", max0);
    } else {
        const auto mins = List3(params, "LevelMin");
        const auto maxs = List3(params, "LevelMax");
        for (std::size_t p = 0; p < 3; ++p) {
            levelMinCh[p + 1] = restoreMinCh[p + 1] = LeadingReal(mins[p]);
            levelMaxCh[p + 1] = restoreMaxCh[p + 1] = LeadingReal(maxs[p]);
        }
        // The lists have no linked value, so entry 0 falls back to the image's plane 0 levels.
        levelMinCh[0] = restoreMinCh[0] = min0;
        levelMaxCh[0] = restoreMaxCh[0] = max0;
    }

    if (CScript::Read(params, "HighLight").empty()) {
        develop = 0;
        highLight = 0.0;
        edge = 0.0;
        // Each plane is its own mask, the neutral setting.
        maskR = mask[0] = 0;
        maskG = mask[1] = 1;
        maskB = mask[2] = 2;
    } else {
        develop = 1;
        if (!split) {
            highLightVal = CScript::Read(params, "HighLight", 0.0);
            edgeCh[0] = CScript::Read(params, "Edge", 0.0);
        } else {
            const auto highs = List3(params, "HighLight");
            // SetCmd writes the highlight once: the list then stays empty
            // and the single value is the one meant.
            highLightVal = highs[0].empty() ? CScript::Read(params, "HighLight", 0.0) : LeadingReal(highs[0]);
            const auto edges = List3(params, "Edge");
            for (std::size_t p = 0; p < 3; ++p) edgeCh[p + 1] = LeadingReal(edges[p]);
        }
        highLight = highLightVal;
        if (colour) {
            // A missing or unknown letter leaves the plane as its own mask.
            maskR = mask[0] = GetMask(CScript::Read(params, "RMask"), 0);
            maskG = mask[1] = GetMask(CScript::Read(params, "GMask"), 1);
            maskB = mask[2] = GetMask(CScript::Read(params, "BMask"), 2);
        } else {
            maskR = mask[0] = 0;
            maskG = mask[1] = 1;
            maskB = mask[2] = 2;
        }
    }

    if (CScript::Read(params, "Gamma").empty()) {
        gammaOn = 0;
        // gammaCh keeps its old entries here; PassArrays passes 1.0 for as long as gammaOn is 0.
        gamma = 1.0;
        return channel;
    }
    gammaOn = 1;
    if (!split) {
        gammaCh[0] = gamma = ClampGamma(CScript::Read(params, "Gamma", 1.0));
    } else {
        const auto gammas = List3(params, "Gamma");
        for (std::size_t p = 0; p < 3; ++p) gammaCh[p + 1] = ClampGamma(LeadingReal(gammas[p]));
    }
    const std::string after = CScript::Read(params, "GammaAfterDDP");
    // Only an explicit False puts gamma before development, so a script without the key gets gamma
    // afterwards. SetImageParameters has the opposite default.
    gammaAfterDDP = CScript::Same(after, "False") ? 0 : 1;
    return channel;
}

// Loads the values from stored parameters, the counterpart of HistoryParameters, and returns the
// channel to show. A single number fills all four entries, so linked and per-channel processing
// both find usable values.
int DigitalDevelopModel::SetImageParameters(const ImageParameters& params, const CZylImage& target) {
    const Taken lmin = Take(params, "level_min");
    const Taken lmax = Take(params, "level_max");
    const Taken high = Take(params, "highlight");
    const Taken edg = Take(params, "edge");
    const Taken gam = Take(params, "gamma");
    // One array or one absent parameter is enough to select per-channel mode. Single levels are
    // still right there, because levels() has already carried them to each plane.
    const bool perChannel = !lmin.single || !lmax.single || !high.single || !edg.single || !gam.single;
    const bool colour = target.GetPlanes() == 3;

    for (int p = 0; p < 3; ++p) {
        const int plane = colour && channel > 0 ? p : 0;
        restoreMinCh[p + 1] = target.GetLevelMin(plane);
        restoreMaxCh[p + 1] = target.GetLevelMax(plane);
    }
    restoreMinCh[0] = target.GetLevelMin(0);
    restoreMaxCh[0] = target.GetLevelMax(0);

    // A single level belongs to plane 0 and is carried to the other planes of a colour image. An
    // array is taken only with exactly three entries; otherwise the old values stay.
    auto levels = [&](const Taken& t, Array4& into) {
        if (t.single) {
            into[0] = into[1] = t.value;
            into[2] = colour ? Carry(target, t.value, 1) : t.value;
            into[3] = colour ? Carry(target, t.value, 2) : t.value;
        } else if (t.array.size() == 3) {
            into[0] = into[1] = t.array[0];
            into[2] = t.array[1];
            into[3] = t.array[2];
        }
    };
    levels(lmin, levelMinCh);
    levels(lmax, levelMaxCh);
    // Rounded to float precision, so 0.1 becomes about 0.1000000015. Processing reads the arrays,
    // which keep the full value.
    levelMin = static_cast<double>(static_cast<float>(levelMinCh[1]));
    levelMax = static_cast<double>(static_cast<float>(levelMaxCh[1]));

    if (high.single)
        highLightVal = high.value;
    else if (!high.array.empty())
        highLightVal = high.array[0];

    // Edge and gamma are not positions in a level range, so a single number is copied unchanged to
    // each entry instead of being carried.
    auto spread = [](const Taken& t, Array4& into) {
        if (t.single) {
            into.fill(t.value);
        } else if (t.array.size() == 3) {
            into[0] = into[1] = t.array[0];
            into[2] = t.array[1];
            into[3] = t.array[2];
        }
    };
    spread(edg, edgeCh);

    const ImageParameterValue m = params.get("channel_mask");
    if (m.is_int32_array()) {
        const std::vector<std::int32_t> a = m.get_int32_array();
        if (a.size() == 3)
            for (std::size_t i = 0; i < 3; ++i) mask[i] = a[i];
    }
    spread(gam, gammaCh);
    const ImageParameterValue post = params.get("post_gamma");
    // An absent or non-bool value means gamma comes before development.
    gammaAfterDDP = post.is_bool() && post.get_bool() ? 1 : 0;

    channel = perChannel ? 1 : 0;
    for (std::size_t k = 0; k < 4; ++k) {
        // The histogram range only grows here, so that the levels and the highlight stay visible.
        // A range of 0 to 100 with levels 10 and 150 and highlight 120 becomes 0 to 150.
        histMinCh[k] = std::min({levelMinCh[k], histMinCh[k], highLightVal});
        histMaxCh[k] = std::max({levelMaxCh[k], histMaxCh[k], highLightVal});
    }
    histMin = histMinCh[static_cast<std::size_t>(channel)];
    histMax = histMaxCh[static_cast<std::size_t>(channel)];

    develop = high.present || edg.present ? 1 : 0;
    highLight = highLightVal;
    edge = edgeCh[static_cast<std::size_t>(channel)];
    if (colour) {
        maskR = mask[0];
        maskG = mask[1];
        maskB = mask[2];
    } else {
        maskR = mask[0] = 0;
        maskG = mask[1] = 1;
        maskB = mask[2] = 2;
    }
    gammaOn = gam.present ? 1 : 0;
    gamma = gammaCh[0];
    // Makes the next Prepare measure the source again.
    minMaxDone = 0;
    return channel;
}

// Highlight, edge and gamma are stored only when their stage is on, because SetImageParameters
// takes their mere presence as the switch.
ImageParameters DigitalDevelopModel::HistoryParameters() const {
    ImageParameters p;
    p.set("channel_mask", std::vector<std::int32_t>{maskR, maskG, maskB});
    auto put = [&](const char* name, const Array4& a) {
        if (PerChannel())
            p.set(name, Entries123(a));
        else
            p.set(name, a[0]);
    };
    put("level_min", levelMinCh);
    put("level_max", levelMaxCh);
    if (develop) {
        p.set("highlight", highLightVal);
        put("edge", edgeCh);
    }
    if (gammaOn) {
        p.set("post_gamma", gammaAfterDDP != 0);
        put("gamma", gammaCh);
    }
    return p;
}

// Fills one value per plane from either the plane entries or the linked entry. Gamma is 1.0, which
// changes nothing, while gammaOn is 0.
void DigitalDevelopModel::PassArrays(const CZylImage& target, double gammas[3], double mins[3], double maxs[3],
                                     double edges[3]) const {
    const bool colour = target.GetPlanes() == 3;
    // A grey image has no per-channel entries to process: plane 0 takes
    // the linked values.
    if (PerChannel() && colour) {
        for (std::size_t p = 0; p < 3; ++p) {
            gammas[p] = gammaOn ? gammaCh[p + 1] : 1.0;
            mins[p] = levelMinCh[p + 1];
            maxs[p] = levelMaxCh[p + 1];
            edges[p] = edgeCh[p + 1];
        }
        return;
    }
    for (int p = 0; p < 3; ++p) {
        gammas[p] = gammaOn ? gammaCh[0] : 1.0;
        // Carry reads the target's current levels, so the result depends on when this runs;
        // Prepare first gives the target the source's levels.
        mins[p] = colour && p > 0 ? Carry(target, levelMinCh[0], p) : levelMinCh[0];
        maxs[p] = colour && p > 0 ? Carry(target, levelMaxCh[0], p) : levelMaxCh[0];
        edges[p] = edgeCh[0];
    }
}

// Sets the target's levels, computes the constants for development and records the step in the
// history. It changes no masks and leaves the pixel pass to Process.
void DigitalDevelopModel::Prepare(CZylImage& target, CZylImage& source, ImageProcExecuteContext* context) {
    if (!minMaxDone) {
        minMaxDone = 1;
        source.CalcMinMax();
    }
    // The local arrays have three entries, so further planes are left out.
    const int planes = std::min(target.GetPlanes(), 3);
    // Has to come before PassArrays, which carries linked levels through the target's ranges.
    for (int i = 0; i < planes; ++i) (void)target.SetLevel(i, source.GetLevelMin(i), source.GetLevelMax(i));

    double gammas[3], mins[3], maxs[3], edges[3];
    PassArrays(target, gammas, mins, maxs, edges);
    ImageHistoryCommitter committer =
        make_unary_history_committer(&target, kOperation, &source, HistoryParameters(), context);

    // Made on first use and kept, so that Process borrows the same filter object.
    if (!work_) work_ = std::make_shared<CImgFilterSpecial>();
    {
        // The enclosing block ends the loan of the target before the history is committed.
        lumivex::LentImage<CImgFilterSpecial> lent(target, *work_);
        auto& op = *lent;
        CZylImage* const src = lent.Arg(&source);
        // The same three conditions choose the filter call in Process; the two tests have to stay
        // alike.
        const bool after = gammaAfterDDP && gammaOn && develop;
        if (!after) op.DigitalDvlpGetLevel(gammas, gammaRange, src, mins, maxs);
        for (int i = 0; i < planes; ++i) (void)op.SetLevel(i, mins[i], maxs[i]);
        // Has to follow DigitalDvlpGetLevel, which takes the real gammas. Process fetches its own
        // gammas again, so this only affects the call below.
        if (gammaAfterDDP) gammas[0] = gammas[1] = gammas[2] = 1.0;
        op.DigitalDvlp1(highLightVal, 0, edges, 0.0, gammas, gammaRange, src, dvlpMin, dvlpRange, dvlpHighLight,
                        dvlpNumerator, gammaAfterDDP);
    }
    committer.commit();
}

// Applies the constants left by Prepare. Of the four arrays only gammas is used here, since levels
// and edges were already handed over in Prepare.
void DigitalDevelopModel::Process(CZylImage& target, CZylImage& source, const CRect* rect, int progress) const {
    double gammas[3], mins[3], maxs[3], edges[3];
    PassArrays(target, gammas, mins, maxs, edges);
    std::optional<lumivex::LentImage<CImgFilterSpecial>> lent;
    if (work_)
        lent.emplace(target, *work_);
    else
        lent.emplace(target);
    auto& op = **lent;
    CZylImage* const src = lent->Arg(&source);
    if (gammaAfterDDP && gammaOn && develop)
        op.DigitalDvlpGmAftrDdp(develop, gammas, src, mask.data(), dvlpMin, dvlpRange, dvlpHighLight, dvlpNumerator,
                                rect, progress);
    else
        op.DigitalDvlp2(develop, gammas, src, mask.data(), dvlpMin, dvlpRange, dvlpHighLight, dvlpNumerator, rect,
                        progress);
}

// --- The window's value rules ---

int DigitalDevelopModel::CheckValues() const {
    // The first rule broken decides the code returned, and 0 means the values can be used. Equal
    // levels count as crossed because they leave no range.
    if (levelMin >= levelMax) return kLevelsCrossed;
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected too.
    if (!(gamma >= 0.1 && gamma <= 10.0)) return kGammaOutOfRange;
    if (!(edge >= 0.0 && edge <= 30.0)) return kEdgeOutOfRange;
    return 0;
}

// Starts a session from the image's own levels with development on and gamma neutral. Edges and
// masks keep their earlier values.
void DigitalDevelopModel::OpenInteractive(const CZylImage& target, int paletteChannel) {
    develop = 1;
    const bool colour = target.GetPlanes() == 3;
    const int last = colour ? 3 : 0;
    for (int k = 0; k <= last; ++k) {
        // Entries 0 and 1 both describe plane 0; entries 2 and 3 describe planes 1 and 2. A grey
        // image fills entry 0 only.
        const int plane = k == 0 ? 0 : k - 1;
        const double lo = target.GetLevelMin(plane), hi = target.GetLevelMax(plane);
        const auto i = static_cast<std::size_t>(k);
        histMinCh[i] = lo;
        // The view is twice as wide as the levels, leaving room above the maximum: levels 100 to
        // 300 give a view of 100 to 500.
        histMaxCh[i] = lo + 2.0 * (hi - lo);
        levelMinCh[i] = restoreMinCh[i] = lo;
        levelMaxCh[i] = restoreMaxCh[i] = hi;
    }
    channel = colour ? std::clamp(paletteChannel, 0, 3) : 0;
    highLight = highLightVal = target.GetLevelMax(0);
    gammaCh.fill(1.0);
    const auto c = static_cast<std::size_t>(channel);
    edge = edgeCh[c];
    gamma = 1.0;
    histMin = histMinCh[c];
    histMax = histMaxCh[c];
    levelMin = levelMinCh[c];
    levelMax = levelMaxCh[c];
    mask = {maskR, maskG, maskB};
    minMaxDone = 0;
}

// Maps a value to a horizontal position in the histogram. In a view of 0 to 200 that is 400 wide,
// 50 lands at 100; values outside the view give positions outside it.
int DigitalDevelopModel::ValueToPos(double value, int histWidth) const {
    const double w = histMax - histMin;
    if (!(w != 0.0)) return 0;
    return static_cast<int>(std::trunc((value - histMin) / w * histWidth));
}

// Zooming in makes sense only while the view is wider than the span from the minimum to the higher
// of highlight and maximum.
bool DigitalDevelopModel::CanZoomIn() const { return histMax - histMin > std::max(highLight, levelMax) - levelMin; }

// Stops zooming out once the two level markers are 10 positions or less apart.
bool DigitalDevelopModel::CanZoomOut(int histWidth) const {
    return ValueToPos(levelMin, histWidth) + 10 < ValueToPos(levelMax, histWidth);
}

// Halves the view around the middle of the levels but never cuts off a level. A view of 0 to 400
// with levels 100 and 200 becomes 50 to 250; with levels 50 and 350 it becomes 50 to 350.
void DigitalDevelopModel::ZoomIn() {
    const double w = histMax - histMin, c = (levelMin + levelMax) / 2.0;
    histMin = std::min(c - w / 4.0, levelMin);
    histMax = std::max(c + w / 4.0, levelMax);
    const auto k = static_cast<std::size_t>(std::clamp(channel, 0, 3));
    histMinCh[k] = histMin;
    histMaxCh[k] = histMax;
}

void DigitalDevelopModel::ZoomOut() {
    // Taken before either end moves, so both move by the same amount: 0 to 100 becomes -20 to 120.
    const double w = histMax - histMin;
    histMin -= 0.2 * w;
    histMax += 0.2 * w;
    const auto k = static_cast<std::size_t>(std::clamp(channel, 0, 3));
    histMinCh[k] = histMin;
    histMaxCh[k] = histMax;
}

// Gamma before development uses a logarithmic scale, with 0.1, 1 and 10 at -1000, 0 and 1000.
// Gamma after development uses two linear halves that meet at 1.0, because 0.8 and 2.5 lie at
// unequal distances from it.
int DigitalDevelopModel::GammaSliderPos(double g, bool after) {
    if (!after) return static_cast<int>(std::trunc(1000.0 * std::log10(g)));
    if (g >= 1.0) return static_cast<int>(std::trunc(1500.0 * (g - 1.0) / 1.5));
    return static_cast<int>(std::trunc(1500.0 * (1.0 - g) / -(1.0 - 0.8)));
}

double DigitalDevelopModel::GammaFromSlider(int pos, bool after) {
    // Cut to three decimals: position 300 gives 1.995.
    if (!after) return std::trunc(std::pow(10.0, pos / 1000.0) * 1000.0) / 1000.0;
    // The end stops return their limits directly, so truncation cannot shift them.
    if (pos >= 1500) return 2.5;
    if (pos <= -1500) return 0.8;
    // The sign of k sets the direction. Position 750 gives (1000 + 750) / 1000 = 1.75, and -700
    // gives (1000 - 93) / 1000 = 0.907.
    const double k = pos < 0 ? 1000.0 * (1.0 - 0.8) : 1000.0 * -1.5;
    return (1000.0 - std::trunc(std::abs(pos) / 1500.0 * k)) / 1000.0;
}

double DigitalDevelopModel::GammaSpin(double g, int delta, bool after) {
    // A delta of zero or below raises gamma.
    const bool up = delta < 1;
    if (!after) {
        g += up ? 0.001 : -0.001;
    } else if (up) {
        // Steps are 0.01 below 1.0 and 0.1 above it, and a step that would cross 1.0 stops there:
        // 0.995 goes up to 1.0, and 1.05 goes down to 1.0.
        g = g < 1.0 ? std::min(g + 0.01, 1.0) : g + 0.1;
    } else {
        g = g > 1.0 ? std::max(g - 0.1, 1.0) : g - 0.01;
    }
    return std::clamp(g, 0.1, 10.0);
}

// Writes the shown value back to its array entry. The linked entry also updates the three planes
// when seamless is set, with levels carried to each plane's range and edge or gamma copied.
void DigitalDevelopModel::StoreShown(const CZylImage& target, Linked what, bool seamless) {
    const auto c = static_cast<std::size_t>(std::clamp(channel, 0, 3));
    Array4* a = nullptr;
    double v = 0.0;
    switch (what) {
        case Linked::LevelMin: a = &levelMinCh, v = levelMin; break;
        case Linked::LevelMax: a = &levelMaxCh, v = levelMax; break;
        case Linked::Edge: a = &edgeCh, v = edge; break;
        // While gamma is off, the neutral 1.0 is stored in place of the shown number.
        case Linked::Gamma: a = &gammaCh, v = gammaOn ? gamma : 1.0; break;
    }
    (*a)[c] = v;
    if (c != 0 || !seamless) return;
    const bool level = what == Linked::LevelMin || what == Linked::LevelMax;
    const bool colour = target.GetPlanes() == 3;
    (*a)[1] = v;
    (*a)[2] = level && colour ? Carry(target, v, 1) : v;
    (*a)[3] = level && colour ? Carry(target, v, 2) : v;
}

// --- The window-less host ---

CZylImage* DigitalDevelopHost::Source() const {
    // A filled undo image is preferred, so that repeated runs start from its pixels and not from
    // the previous result. The pointer is only borrowed, and is null when there is no image
    // either.
    if (GetUndoImage() && GetUndoImage()->GetPlanes() > 0) return GetUndoImage().get();
    return GetImage().get();
}

void DigitalDevelopHost::SetScriptParam(std::string& param) {
    if (!GetImage()) return;
    SetDispChannelPalette(model_.SetScriptParam(param, *GetImage()), 1);
}

// Runs a whole script step: load the values, prepare, then process. It returns 1 only if both
// later stages succeed.
int DigitalDevelopHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    if (!GetImage()) return 0;
    SetScriptParam(param);
    // The image may have changed since the last run, so Prepare has to measure it again.
    model_.minMaxDone = 0;
    Context context = Context::make_partial_context(&GetSelectionRect());
    const int prepared = PreImageProc(nullptr, 1);
    const int processed = RunImageProc(&context, 1);
    return prepared && processed ? 1 : 0;
}

int DigitalDevelopHost::PreImageProc(Context* context, int) {
    if (!GetImage()) return 0;
    model_.Prepare(*GetImage(), *Source(), context);
    return 1;
}

int DigitalDevelopHost::ImageProc(Context* context, int final) {
    if (!GetImage()) return 0;
    model_.Process(*GetImage(), *Source(), context ? context->partial_rect() : nullptr, final);
    return 1;
}

void DigitalDevelopHost::ScriptToCmd(std::string& script, std::string& display) {
    display = DigitalDevelopModel::ScriptToCmd(script);
}

int DigitalDevelopHost::SetCmd() {
    // Without an image the line is written as for a grey one, with linked values only.
    const int planes = GetImage() ? GetImage()->GetPlanes() : 1;
    script_ = model_.ScriptLine(planes, GetDispChannelPalette());
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
