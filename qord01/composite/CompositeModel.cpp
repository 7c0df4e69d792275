/*
 * Combines a target image with the document image by one of twelve methods, after shifting,
 * rotating and scaling it. CompositeModel holds the settings and moves them between script line,
 * registry and dialog, works out the alignment, and runs the merge. CompositeSession owns the
 * target image and keeps the image being written from also being read as the target. For replay it
 * loads the file named in the script, fits it, and only then applies the script values, so that
 * these win. A merge runs under the document levels saved beforehand and puts the current levels
 * back afterwards.
 */
#include "qord01/CompositeModel.h"

#include "SpinSteps.h"

#include "qord01/ScriptText.h"
#include "qordcm/Script.h"
#include "qorimg/Alignment.h"
#include "qorimg/ImgInterpolation.h"

#include <algorithm>
#include <iterator>
#include <utility>
#include <vector>

namespace lumivex::dlg {

namespace {

// The script name goes into script lines and the display name into the readable text. The method
// number is what the settings and the registry keep.
struct MethodRow {
    int method;
    const char* script;
    const char* display;
};

// The array size is kMethodCount, so a surplus row does not compile, but a missing one would leave
// null names that the lookups then read. Code elsewhere tests the numbers directly, as
// MergeObservation does with 1 for "Add", so existing numbers must not be reassigned.
constexpr MethodRow kMethods[CompositeModel::kMethodCount] = {
    {0, "Avr", "加算平均"},
    {1, "Add", "加算"},
    {2, "WeightedAvr", "加重平均"},
    {3, "Sub", "減算"},
    {4, "Mul", "乗算"},
    {5, "Div", "除算"},
    {6, "AbsSub", "差の絶対値"},
    {7, "Brighter", "比較明"},
    {8, "Dimmer", "比較暗"},
    {9, "Screen", "スクリーン"},
    {10, "Unscreen", "アンスクリーン"},
    {11, "NBR", "ノンブルーミング回転"},
};

const char* TrueFalse(int v) { return v ? "True" : "False"; }

// Removes one quote at each end independently. A text that is a lone quote is empty after the
// first step, which the second test allows for.
std::string TrimQuotes(std::string s) {
    if (!s.empty() && s.front() == '"') s.erase(0, 1);
    if (!s.empty() && s.back() == '"') s.pop_back();
    return s;
}

// Missing items read 0.
void ReadList(const std::string& params, const char* key, double* out, int count) {
    std::vector<std::string> items;
    const int n = CScript::Read(params, key, items, count);
    // Fills out completely even when the key is missing. Both the returned count and the real size
    // of the vector limit the index.
    for (int i = 0; i < count; ++i) out[i] = i < n && i < int(items.size()) ? LeadingReal(items[i]) : 0.0;
}

}  // namespace

// Searches by number instead of using it as an index, and gives -1 for a number the table does not
// have.
int CompositeModel::MethodType2Index(int method) noexcept {
    for (int i = 0; i < kMethodCount; ++i)
        if (kMethods[i].method == method) return i;
    return -1;
}

// Takes any index, including the -1 of an empty choice, which gives the first method.
int CompositeModel::Index2MethodType(int index) noexcept {
    return kMethods[std::clamp(index, 0, kMethodCount - 1)].method;
}

// An unknown or missing name falls back to the first row, "Avr", so the result is always a method
// from the table.
int CompositeModel::ScriptValueString2MethodType(const std::string& text) {
    int found = kMethods[0].method;
    for (const MethodRow& row : kMethods)
        if (CScript::Same(text, row.script)) found = row.method;
    return found;
}

std::string CompositeModel::ScriptValueString2Description(const std::string& text) {
    return DisplayName(ScriptValueString2MethodType(text));
}

std::string CompositeModel::ScriptName(int method) {
    const int i = MethodType2Index(method);
    return i < 0 ? "" : kMethods[i].script;
}

std::string CompositeModel::DisplayName(int method) {
    const int i = MethodType2Index(method);
    return i < 0 ? "" : kMethods[i].display;
}

// Tests whether a path survives being written into a line and read back. Quotes and control
// characters are refused at once; the rest is decided by writing a trial line and reading it with
// the real parser.
bool CompositeModel::PathCarriable(const std::string& path) {
    if (path.empty()) return false;
    // The cast matters where char is signed: the bytes of a Japanese name would be negative and
    // would count as control characters.
    for (const char c : path)
        if (c == '"' || static_cast<unsigned char>(c) < 0x20 || c == 0x7f) return false;
    // The reader must give back the path, and every other key what a line
    // with a plain path gives.
    CompositeModel probe;
    probe.method = kMethodNbr;  // the line with the most keys
    // Both lines come from the same probe and differ only in the path, so any other difference
    // after reading was caused by the path.
    const std::string plain = probe.ScriptLine("x");
    const std::string line = probe.ScriptLine(path);
    std::string cmd, withPath, withPlain;
    if (!CScript::SplitCmd(line, cmd, withPath) || !CScript::SplitCmd(plain, cmd, withPlain)) return false;
    if (ScriptFile(withPath) != path) return false;
    // A path can contain text that looks like a key, for example " Method=Add", and so change what
    // the reader finds for that key. Comparing each key with the plain line catches this. A key
    // added to ScriptLine belongs in this list too.
    for (const char* key : {"Method", "Factor", "Shift", "Rotate", "Size", "UseLevel", "NBRThreshold", "DarkBandPixel",
                            "Interp", "Align", "Points", "Center"})
        if (CScript::Read(withPath, key) != CScript::Read(withPlain, key)) return false;
    return true;
}

// Keys that do not apply to the method are left out, and SetScriptParam then uses its fallback or
// leaves the member alone. The path is quoted because it may contain blanks.
std::string CompositeModel::ScriptLine(const std::string& path) const {
    std::string s = std::string(kCommand) + " ";
    s += "File=\"" + path + "\" ";
    s += "Method=" + ScriptName(method) + " ";
    if (RateUsed()) s += "Factor=" + RealText(rate) + " ";
    s += "Shift=" + RealText(shiftX) + "," + RealText(shiftY) + " Rotate=" + RealText(rotation) +
         ", Size = " + RealText(size) + " ";
    if (LevelUsed()) s += std::string("UseLevel=") + TrueFalse(useLevel) + " ";
    if (method == kMethodSub) s += std::string("KeepPositive=") + TrueFalse(keepPositive) + " ";
    if (method == kMethodNbr) {
        s += "NBRThreshold=" + RealText(saturationLevel) + " ";
        s += "DarkBandPixel=" + std::to_string(darkBandWidth) + " ";
    }
    s += "Interp=" + CInterp::GetEngString(static_cast<CInterp::Method>(interpolation)) + " ";
    s += "Align=" + CAlignment::GetEngString(alignment) + " ";
    s += "Points=" + RealText(points[0]) + "," + RealText(points[1]) + "," + RealText(points[2]) + "," +
         RealText(points[3]) + " Center=" + RealText(center[0]) + "," + RealText(center[1]) + " ";
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Builds the readable text by replacing words in the finished line. UseLevel and KeepPositive are
// replaced together with their value, so that True and False can read differently for each key.
std::string CompositeModel::ScriptToCmd(const std::string& line) {
    std::vector<std::pair<std::string, std::string>> pairs = {
        {"Composite", "コンポジット"},
        {"File", "ターゲット画像"},
        {"Method", "合成方法"},
        {"NBRThreshold", "飽和レベル"},
        {"DarkBandPixel", "ダークバンド幅"},
        {"Factor", "合成率"},
        {"Shift", "移動量"},
        {"Rotate", "角度"},
        {"Size", "サイズ"},
        {"UseLevel=True", "レベル調整した値=使用する"},
        {"UseLevel=False", "レベル調整した値=使用しない"},
        {"KeepPositive=True", "0以下=切り捨てる"},
        {"KeepPositive=False", "0以下=そのまま"},
        {"Interp", "補間"},
    };
    // Counts through the enumeration, so the values from BILINEAR to NEAREST must stay
    // consecutive.
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        pairs.emplace_back(CInterp::GetEngString(static_cast<CInterp::Method>(m)),
                           CInterp::GetString(static_cast<CInterp::Method>(m)));
    pairs.emplace_back("Align", "位置合わせ");
    for (int a = 0; a <= 3; ++a) pairs.emplace_back(CAlignment::GetEngString(a), CAlignment::GetString(a));
    pairs.emplace_back("Points", "基準点");
    pairs.emplace_back("Center", "回転中心");
    // A name is never replaced inside a longer one: the longer names first.
    std::vector<const MethodRow*> rows;
    for (const MethodRow& row : kMethods) rows.push_back(&row);
    // "WeightedAvr" must go before "Avr", or the tail of the longer name would be replaced on its
    // own; "AbsSub" and "Sub" are the same case. The method names also come after the keys,
    // because "NBR" is part of "NBRThreshold". The stable sort keeps names of equal length in
    // table order.
    std::stable_sort(rows.begin(), rows.end(), [](const MethodRow* a, const MethodRow* b) {
        return std::char_traits<char>::length(a->script) > std::char_traits<char>::length(b->script);
    });
    for (const MethodRow* row : rows) pairs.emplace_back(row->script, row->display);
    return ReplaceInOrder(line, pairs);
}

std::string CompositeModel::ScriptFile(const std::string& params) { return TrimQuotes(CScript::Read(params, "File")); }

// Every setting is given a value, so nothing remains from an earlier script, except KeepPositive
// and the two NBR settings, which are read for their own methods alone. The fallbacks for missing
// keys match the registry defaults: rate 50, interpolation 1, alignment 0.
void CompositeModel::SetScriptParam(const std::string& params) {
    method = ScriptValueString2MethodType(CScript::Read(params, "Method"));
    rate = CScript::Read(params, "Factor", 50.0);
    double shift[2];
    ReadList(params, "Shift", shift, 2);
    shiftX = shift[0];
    shiftY = shift[1];
    rotation = std::clamp(CScript::Read(params, "Rotate", 0.0), -360.0, 360.0);
    size = CScript::Read(params, "Size", 1.0);
    useLevel = CScript::Same(CScript::Read(params, "UseLevel"), "True") ? 1 : 0;
    if (method == kMethodSub) {
        const std::string keep = CScript::Read(params, "KeepPositive");
        // Anything but "False", including a missing key, cuts values at 0. UseLevel works the
        // other way round and needs an explicit "True".
        keepPositive = CScript::Same(keep, "False") ? 0 : 1;
    }
    if (method == kMethodNbr) {
        saturationLevel = std::clamp(CScript::Read(params, "NBRThreshold", 95.0), 0.0, 100.0);
        darkBandWidth = std::clamp(CScript::Read(params, "DarkBandPixel", 0, 0), 0, 2);
    }
    const std::string interp = CScript::Read(params, "Interp");
    // Set before the search, so a missing or unknown name leaves 1. The names are compared exactly
    // here, not with CScript::Same.
    interpolation = 1;
    for (int m = CInterp::BILINEAR; m <= CInterp::NEAREST; ++m)
        if (interp == CInterp::GetEngString(static_cast<CInterp::Method>(m))) interpolation = m;
    const std::string align = CScript::Read(params, "Align");
    alignment = 0;
    for (int a = 0; a <= 3; ++a)
        if (align == CAlignment::GetEngString(a)) alignment = a;
    ReadList(params, "Points", points, 4);
    ReadList(params, "Center", center, 2);
}

}  // namespace lumivex::dlg

// ---------------------------------------------------------------------------

#include "qorcim/Header.h"
#include "qorcst/MessageBoxModel.h"
#include "qorcst/Services.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/PrcMatching.h"
#include "qordcm/PrcStarAlign.h"
#include "qorimg/ImgComposit.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorreg/Registry.h"

#include <cfloat>
#include <cmath>

namespace lumivex::dlg {

namespace {

constexpr const char* kNoPoints =
    "基準点が設定されていない画像があります。\n位置合わせを行うすべての画像に基準点を設定してください。";
constexpr const char* kNotFound = "位置合わせができませんでした。\n移動量と回転は 0 のままです。";

using steps::Signed;
using steps::Step;
using steps::Tiny0;

// Distance from the second reference point to the centre, so the image must have two points.
// MagSize checks that before calling.
double PointDistance(const CZylImage* image) {
    const CfPoint p = image->GetStdPt(1);
    const CfPoint c = image->GetStdCtr();
    return std::hypot(p.fx - c.fx, p.fy - c.fy);
}

}  // namespace

CompositeMeasure::~CompositeMeasure() = default;

// Uses a new aligner per call, so window and sky settings do not carry over. Align passes a null
// angle when rotation is not to be measured.
int CompositeMeasure::StarAlign(CZylImage* target, CZylImage* reference, int window, int skySubtract, double* x,
                                double* y, double* angle) {
    CPrcStarAlign align;
    align.SetRectSize(window);
    align.SetSkySubtract(skySubtract);
    return align.CalcBySinglePOC(target, reference, x, y, angle);
}

int CompositeMeasure::Match(CZylImage* target, CZylImage* reference, int maxGap, int subpixel, double* x, double* y) {
    CPrcMatching matching;
    matching.SetGap(maxGap);
    matching.SetSubPixel(subpixel);
    return matching.Calc(target, reference, x, y, 1);
}

// Starts from the number as displayed, so hidden digits do not show up after a step. The upper
// limit is 500 for methods that use the rate and 100 for the others.
void CompositeModel::StepRate(int delta, int modifiers) {
    const double v = EditRoundTrip("%f", rate) + Signed(delta, Step(modifiers, 1, 10, 0.1));
    rate = std::clamp(v, 0.0, RateUsed() ? 500.0 : 100.0);
}

// The field shows two decimals, so a held angle of 10.004 moves on from 10.
void CompositeModel::StepRotation(int delta, int modifiers) {
    const double v = EditRoundTrip("%.2f", rotation) + Signed(delta, Step(modifiers, 1, 10, 0.1));
    rotation = std::clamp(v, -360.0, 360.0);
}

// Four decimals are needed here, because the finest step is 0.0001 and a shorter format would drop
// it at the next step.
void CompositeModel::StepSize(int delta, int modifiers) {
    size = EditRoundTrip("%.4f", size) + Signed(delta, Step(modifiers, 1, 0.01, 0.0001));
}

void CompositeModel::StepSaturation(int delta, int modifiers) {
    const double v = EditRoundTrip("%f", saturationLevel) + Signed(delta, Step(modifiers, 1, 10, 0.1));
    saturationLevel = std::clamp(v, 0.0, 100.0);
}

// A delta below 1 raises the width, and the value stops at 0 and 2 without wrapping round.
void CompositeModel::StepDarkBand(int delta) { darkBandWidth = std::clamp(darkBandWidth + (delta < 1 ? 1 : -1), 0, 2); }

// Codes 0 and 1 move the image up and down, 2 and 3 move it right and left. Both coordinates are
// rounded to the displayed value, also the one that does not move. An unknown code changes
// nothing, because x and y are stored only inside the cases.
void CompositeModel::Pad(int code, int modifiers) {
    const double step = Step(modifiers, 1, 10, 0.1);
    const double x = EditRoundTrip("%.2f", shiftX);
    const double y = EditRoundTrip("%.2f", shiftY);
    switch (code) {
        case 0: shiftX = x, shiftY = y - step; break;
        case 1: shiftX = x, shiftY = y + step; break;
        case 2: shiftX = x + step, shiftY = y; break;
        case 3: shiftX = x - step, shiftY = y; break;
        default: break;
    }
}

// A typed rate may reach 500 with any method, while StepRate stops at 100 when the method does not
// use the rate.
double CompositeModel::ClampRateEdit(double v) noexcept { return std::clamp(v, 0.0, 500.0); }
double CompositeModel::ClampSaturationEdit(double v) noexcept { return std::clamp(v, 0.0, 100.0); }
int CompositeModel::ClampDarkBandEdit(int v) noexcept { return std::clamp(v, 0, 2); }

CompositeModel::Enabling CompositeModel::Enabled(int documentPoints, int targetPoints) const noexcept {
    Enabling e{};
    e.useLevel = MethodType2Index(method) >= 0;
    e.keepPositive = method == kMethodSub;
    e.nbr = method == kMethodNbr;
    e.rate = RateUsed();
    // Automatic size needs two reference points in both images, the same condition under which
    // MagSize measures something.
    e.autoSize = documentPoints == 2 && targetPoints == 2;
    return e;
}

// Stores the choices that make sense for the next pair of images. Shift, rotation, size and
// reference points depend on the images at hand and are left out.
void CompositeModel::UpdateRegistry(int save) {
    if (save) {
        // A setting that cannot be stored keeps its old value.
        (void)CRegistry::Write(kSection, "CutMinus", std::string(keepPositive ? "yes" : "no"));
        (void)CRegistry::Write(kSection, "UseLevel", std::string(useLevel ? "yes" : "no"));
        (void)CRegistry::Write(kSection, "LevelNBR", saturationLevel);
        (void)CRegistry::Write(kSection, "PixelNBR", darkBandWidth, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "Method", method, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "Interp", interpolation, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "Align", alignment, CRegistry::TYPE_INT);
        (void)CRegistry::Write(kSection, "Rate", rate);
        // Saving and loading share no code here, so a key name must be changed in both halves.
        return;
    }
    (void)CRegistry::Read(kSection, "CutMinus", 1, &keepPositive, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "UseLevel", 0, &useLevel, CRegistry::TYPE_BOOL);
    (void)CRegistry::Read(kSection, "LevelNBR", 95.0, &saturationLevel);
    (void)CRegistry::Read(kSection, "PixelNBR", 0, &darkBandWidth, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Method", 0, &method, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Interp", 1, &interpolation, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Align", 0, &alignment, CRegistry::TYPE_INT);
    (void)CRegistry::Read(kSection, "Rate", 50.0, &rate);
}

// The scale that makes the target's point distance equal the document's: 200 in the document and
// 100 in the target give 2. A missing image, a point count other than two, or a target point lying
// on its centre gives 1, which means no scaling.
double CompositeModel::MagSize(const CZylImage* document, const CZylImage* target) {
    if (!document || !target || document->GetStdPtNum() != 2 || target->GetStdPtNum() != 2) return 1.0;
    const double t = PointDistance(target);
    return t == 0.0 ? 1.0 : PointDistance(document) / t;
}

// The values are reset before the null test, so without a pair of images the model still ends at
// size 1 with no shift. The document is asked for its fit to the target, so the result is used as
// it comes, while Align asks the other way round and negates.
void CompositeModel::InitialFit(CZylImage* document, CZylImage* target) {
    size = MagSize(document, target);
    shiftX = shiftY = rotation = 0.0;
    if (!document || !target) return;
    (void)document->GetFitPrm(target, shiftX, shiftY, rotation);
}

// Measures how the target lies against the reference and stores the opposite as the correction.
// Methods 0 and 2 count as done whatever their call returns; only the measurements in 1 and 3 can
// report NotFound. Size is not changed.
CompositeModel::AlignResult CompositeModel::Align(CZylImage* reference, CZylImage* target, CompositeMeasure& measure) {
    // Whatever a method does not measure stays 0. Matching, for example, gives no angle, so the
    // rotation is reset to 0.
    double x = 0.0, y = 0.0, angle = 0.0;
    int ok = 1;
    switch (alignment) {
        case 0: (void)target->GetFitPrm(reference, x, y, angle); break;
        case 1: {
            const CPrcAlignSetting settings;
            ok = measure.StarAlign(target, reference, settings.GetAutoLimit(), CPrcAlignSetting::GetSkySubtract(), &x,
                                   &y, settings.IsAutoCalcRotate() ? &angle : nullptr);
            break;
        }
        case 2: (void)target->GetFitPrmFromCentroid(reference, x, y); break;
        case 3: {
            const CPrcAlignSetting settings;
            ok = measure.Match(target, reference, settings.GetMatchingGap(), settings.IsMatchingCalcSubpixel(), &x, &y);
            break;
        }
        default: break;
    }
    if (!ok) {
        // What a failed measurement leaves behind is no alignment.
        shiftX = shiftY = rotation = 0.0;
        return AlignResult::NotFound;
    }
    // The signs are turned because the target has to move against its offset: a measured shift of
    // 3,-2 is stored as -3,2.
    shiftX = Tiny0(-x);
    shiftY = Tiny0(-y);
    rotation = Tiny0(-angle);
    return AlignResult::Done;
}

CompositeModel::AlignResult CompositeModel::RunAlignment(CZylImage* reference, CZylImage* target,
                                                         CompositeMeasure& measure,
                                                         const std::function<void(bool)>& enableWindows) {
    // A missing image is reported to the caller without a message; the user is told only when a
    // measurement was tried and failed.
    if (!reference || !target) return AlignResult::NotFound;
    // Only method 0 works from reference points, so the others run without any. The test stands
    // before the windows are disabled, so this exit has nothing to undo.
    if (alignment == 0 && (!reference->GetStdPtNum() || !target->GetStdPtNum())) {
        (void)ShowMessage(kNoPoints, MB_OK | MB_ICONINFORMATION);
        return AlignResult::NoPoints;
    }
    // The windows are disabled before the progress pump starts and enabled after it stops, so they
    // cannot be operated while Align changes the settings. The callback may be empty, and calling
    // an empty std::function would throw.
    if (enableWindows) enableWindows(false);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_ON, 0);
    const AlignResult r = Align(reference, target, measure);
    (void)dcm::SendToMain(WM_PROGRESS, PROGRESS_PUMP_OFF, 0);
    if (enableWindows) enableWindows(true);
    if (r == AlignResult::NotFound) (void)ShowMessage(kNotFound, MB_OK | MB_ICONINFORMATION);
    return r;
}

// Gives the merged image the earlier start, the later end and a combined exposure. Exposures of 60
// and 120 give 180 from 2 frames for "Add", and 90 from 1 frame for every other method; the
// exposure per frame is 90 in both cases. If any of the six times cannot be read, it returns 0 and
// leaves the document's times alone.
int CompositeModel::MergeObservation(CHeader* document, const CHeader* target) const {
    if (!document || !target) return 0;
    double s1 = 0, e1 = 0, x1 = 0, s2 = 0, e2 = 0, x2 = 0;
    if (!document->GetDateTime(&s1) || !document->GetEndDateTime(&e1) || !document->GetExposureTime(&x1)) return 0;
    if (!target->GetDateTime(&s2) || !target->GetEndDateTime(&e2) || !target->GetExposureTime(&x2)) return 0;
    const double each = (x1 + x2) * 0.5;
    const bool add = method == 1;
    return document->SetMidDateTime(std::min(s1, s2), std::max(e1, e2), add ? x1 + x2 : each, add ? 2 : 1, each);
}

// The levels on screen may have changed since the dialog opened, so the merge runs under the saved
// ones and the current ones are kept aside. The saved arrays must hold at least as many entries as
// planes, up to three.
void CompositeModel::Process(CZylImage* document, CZylImage* undo, CZylImage* target, ImageProcExecuteContext* context,
                             int final, int planes, const double* savedMin, const double* savedMax) const {
    double curMin[3] = {0, 0, 0}, curMax[3] = {0, 0, 0};
    for (int p = 0; p < planes && p < 3; ++p) {
        curMin[p] = document->GetLevelMin(p);
        curMax[p] = document->GetLevelMax(p);
        (void)document->SetLevel(p, savedMin[p], savedMax[p]);
    }
    const auto m = static_cast<CImgComposit::Method>(method);
    const auto interp = static_cast<CInterp::Method>(interpolation);
    {
        // The inner block ends the life of dest before the levels are put back below. The
        // percentages become fractions here, so a rate of 50 is passed as 0.5.
        lumivex::LentImage<CImgComposit> dest(document);
        if (!Magnifies())
            dest->Do(dest.Arg(undo), dest.Arg(target), shiftX, shiftY, rotation, UseCenter(), m, interp, rate / 100.0,
                     useLevel, keepPositive, saturationLevel / 100.0, darkBandWidth, context, final, -1);
        else
            dest->DoMag(dest.Arg(undo), dest.Arg(target), shiftX, shiftY, rotation, UseCenter(), Scale(), m, interp,
                        rate / 100.0, useLevel, keepPositive, saturationLevel / 100.0, darkBandWidth, context, final,
                        -1);
    }
    for (int p = 0; p < planes && p < 3; ++p) (void)document->SetLevel(p, curMin[p], curMax[p]);
}

}  // namespace lumivex::dlg

// ---------------------------------------------------------------------------

#include "qordcm/PrcAutoLevel.h"
#include "qordcm/QorDoc.h"
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

namespace lumivex::dlg {

namespace {

// MakeCmd replaces the "%s" with the path. Without it the search would fail and
// std::string::replace would throw, so the marker must stay in the text.
constexpr const char* kPathRefused =
    "この工程で指定されたファイル：\n\n%s\n\nはワークフローに記録できない文字を含んでいます。\n"
    "ファイル名を変更してからワークフローの記録を行ってください。";

}  // namespace

void CompositeSession::SetTarget(ImagePtr target) {
    // The dialog's image is overwritten by each run, so choosing it as its own target would read
    // half-merged pixels. The undo image holds the unprocessed state and stands in for it.
    if (target && target == dialog_.GetImage()) target = dialog_.GetUndoImage();
    target_ = std::move(target);
}

// The shift and rotation are cleared even when there is no target, so values fitted to an earlier
// one do not remain. The swap of SetTarget is made here as well, because target_ may have become
// the dialog's image since.
void CompositeSession::InitTargetImage() {
    model_.shiftX = model_.shiftY = model_.rotation = 0.0;
    if (target_ && target_ == dialog_.GetImage()) target_ = dialog_.GetUndoImage();
    if (!target_ || target_->IsEmpty()) return;
    target_->CalcMinMax();
    model_.InitialFit(dialog_.GetImage().get(), target_.get());
}

void CompositeSession::SaveLevels() {
    // Zero means that nothing is saved, and ImageProc takes it as the sign to call this again.
    savedPlanes_ = 0;
    const CZylImage* image = dialog_.GetImage().get();
    if (!image || image->IsEmpty()) return;
    // An image with two planes is handled like a grey one, and planes beyond the third are
    // ignored.
    savedPlanes_ = image->GetPlanes() > 2 ? 3 : 1;
    for (int p = 0; p < savedPlanes_; ++p) {
        savedMin_[p] = image->GetLevelMin(p);
        savedMax_[p] = image->GetLevelMax(p);
    }
}

// The old target is dropped first, so a failure leaves no target at all and the former image
// cannot be merged by mistake. Running out of memory is reported as a plain failure.
bool CompositeSession::CreateTargetImage(const std::string& nameWithTag) {
    DeleteTargetImage();
    // A copy, because the next call works on the string itself to separate the file name from its
    // reading parameters.
    std::string path = nameWithTag;
    CReadParam param;
    (void)CQorDoc::GetFileNameAndPrm(path, &param);
    try {
        auto image = std::make_shared<CZylImage>();
        const auto manager = dialog_.GetImage() ? dialog_.GetImage()->VmManager() : nullptr;
        int autoLevel = 0;
        // The reader shows its own message.
        if (!manager ||
            CZylImageIO::ReadFile(manager, image.get(), path, &param, DataTypeReal32, &autoLevel, 1, 1) != 1)
            return false;
        // Automatic levels apply only when the reader asks for them and the file brought no levels
        // of its own.
        if (autoLevel && !image->HasOwnLevel()) CPrcAutoLevel::Do(image.get(), nullptr, nullptr);
        target_ = std::move(image);
        return true;
    } catch (const std::bad_alloc&) {
        target_.reset();
        return false;
    }
}

void CompositeSession::DeleteTargetImage() { target_.reset(); }

void CompositeSession::OnUpdateRefPoint() {
    // The undo image can serve as the target, and its points then decide the fit and go into the
    // script, so it has to follow changes made on the visible image.
    if (dialog_.GetImage() && dialog_.GetUndoImage()) dialog_.GetUndoImage()->CopyStdPtCtr(dialog_.GetImage().get());
}

// If the file cannot be loaded, the model and the remembered path stay as they were, but the old
// target is gone.
void CompositeSession::SetScriptParam(const std::string& param) {
    const std::string path = CompositeModel::ScriptFile(param);
    if (!CreateTargetImage(path)) return;
    targetPath_ = path;
    InitTargetImage();
    // Must come after InitTargetImage, which resets and fits the shift, rotation and size and
    // would overwrite the script's values.
    model_.SetScriptParam(param);
    const double* p = model_.points;
    // The recorded points are put onto the newly loaded image, as the file itself need not contain
    // the points that were set when the step was recorded.
    target_->SetStdPt(0, CfPoint(p[0], p[1]));
    target_->SetStdPt(1, CfPoint(p[2], p[3]));
    target_->SetStdCtr(model_.center[0], model_.center[1]);
}

int CompositeSession::ImageProc(ImageDialogCore::Context* context, int final) {
    CZylImage* image = dialog_.GetImage().get();
    CZylImage* undo = dialog_.GetUndoImage().get();
    if (!image || !undo || undo->IsEmpty() || !target_ || target_->IsEmpty()) return 0;
    // The statistics of the undo image are worked out once and reused for later previews.
    // ClearUndoStatistics has to be called when that image changes, as ScriptProc does.
    if (!undoStatistics_) {
        undoStatistics_ = 1;
        undo->CalcMinMax();
    }
    // Normally the levels are saved already; this covers a first run without an earlier
    // SaveLevels.
    if (!savedPlanes_) SaveLevels();
    // The image being written never serves as the target.
    CZylImage* target = target_.get() == image ? undo : target_.get();
    model_.Process(image, undo, target, context, final, savedPlanes_, savedMin_, savedMax_);
    return 1;
}

// Returns 0 and leaves script and display untouched when the step cannot be recorded. Both path
// tests come before the model is changed.
int CompositeSession::MakeCmd(std::string& script, std::string& display) {
    if (!dialog_.IsSavedForWorkFlow(targetPath_)) return 0;
    if (!CompositeModel::PathCarriable(targetPath_)) {
        std::string text = kPathRefused;
        text.replace(text.find("%s"), 2, targetPath_);
        (void)ShowMessage(text, MB_OK | MB_ICONINFORMATION);
        return 0;
    }
    if (target_) {
        const int n = target_->GetStdPtNum();
        // At most two points are recorded, as x,y pairs: point 1 goes to entries 2 and 3.
        for (int i = 0; i < n && i < 2; ++i) {
            const CfPoint pt = target_->GetStdPt(i);
            model_.points[2 * i] = pt.fx;
            model_.points[2 * i + 1] = pt.fy;
        }
        const CfPoint c = target_->GetStdCtr();
        model_.center[0] = c.fx;
        model_.center[1] = c.fy;
    }
    script = model_.ScriptLine(targetPath_);
    // Derived from the finished script line, so the readable text cannot disagree with what is
    // replayed.
    display = CompositeModel::ScriptToCmd(script);
    return 1;
}

int CompositeDialogHost::ScriptProc(std::string& param) {
    (void)ImageDialogCore::ScriptProc(param);
    // Levels and statistics belong to the image of the step being replayed, so what an earlier
    // step left is replaced before processing starts.
    session_.SaveLevels();
    session_.ClearUndoStatistics();
    const int ok = ReplayImageProc(param);
    // Has to be asked before the target is deleted. Without a target, meaning the file could not
    // be loaded, the step counts as failed whatever ReplayImageProc returned.
    const bool hadTarget = session_.Target() != nullptr;
    session_.DeleteTargetImage();
    return hadTarget ? ok : 0;
}

void CompositeDialogHost::ScriptToCmd(std::string& script, std::string& display) {
    display = CompositeModel::ScriptToCmd(script);
}

}  // namespace lumivex::dlg
