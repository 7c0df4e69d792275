/*
 * Develops a single-plane Bayer or honeycomb mosaic into a colour or grayscale image and replays
 * that step from a script line. The model gets its settings from the registry and then from the
 * script; Develop picks the mosaic family from the pattern, builds the matching argument block and
 * calls the development hook. The host loads the registry settings once before its first replay,
 * feeds in the script, and passes the undo image as source and the current image as target. After
 * a run it keeps the position of the result over the mosaic.
 */
#include "qord01/BayerToRgbModel.h"

#include "BayerViewImage.h"

#include "qord01/ResizeModel.h"
#include "qord01/ScriptText.h"

#include "qorcim/Header.h"
#include "qordcm/DialogMessages.h"
#include "qordcm/Script.h"
#include "qorimg/ImgInformation.h"
#include "qorimg/ZylImage.h"
#include "qorimg/LentImage.h"
#include "qorios/ZylImageIO.h"
#include "qorraw/RawFrame.h"
#include "qorreg/Registry.h"

#include <cstdlib>
#include <sstream>
#include <vector>

namespace lumivex::dlg {

namespace {

constexpr CFAPattern kComboPatterns[] = {CFAPattern::RGGB,    CFAPattern::GRBG,    CFAPattern::BGGR,
                                         CFAPattern::GBRG,    CFAPattern::HC_BGRG, CFAPattern::HC_RGBG,
                                         CFAPattern::HC_GBGR, CFAPattern::HC_GRGB};

struct PatternWord {
    CFAPattern pattern;
    const char* word;
};
// Shared by ScriptLine and SetScriptParam, so a word changed here changes both writing and
// reading. The h prefix marks the honeycomb patterns.
constexpr PatternWord kPatternWords[] = {
    {CFAPattern::RGGB, "RGGB"},     {CFAPattern::GRBG, "GRBG"},     {CFAPattern::BGGR, "BGGR"},
    {CFAPattern::GBRG, "GBRG"},     {CFAPattern::HC_BGRG, "hBGRG"}, {CFAPattern::HC_RGBG, "hRGBG"},
    {CFAPattern::HC_GBGR, "hGBGR"}, {CFAPattern::HC_GRGB, "hGRGB"},
};

bool HasShootingGains(const CZylImage& image) {
    const CHeader* h = image.GetHeader();
    return h && h->IsWBShootingGain();
}

// strtod in the "C" locale on the item's text.
double ToReal(const std::string& text) {
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    double v = 0.0;
    in >> v;
    // Extraction fails on overflow too, and may leave the largest double in v; the test turns that
    // into 0.
    return in.fail() ? 0.0 : v;
}

// Empty items are kept: "1,,2" gives three items and an empty text gives one. Callers that test
// the count rely on that.
std::vector<std::string> SplitCommas(const std::string& text) {
    std::vector<std::string> out;
    std::string item;
    for (char c : text) {
        if (c == ',') {
            out.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    out.push_back(item);
    return out;
}

}  // namespace

// Starts from the default settings and installs the standard hooks for development and for reading
// the view image. Develop treats an empty development hook as failure, and MakeBayerArgs goes
// without a view image when its hook is empty.
BayerToRgbModel::BayerToRgbModel() : settings_(CImgRawToRgbBase::DefaultDevParam()) {
    bayerDo = [](CZylImage& target, const tagBayerStruct& args, CZylImage* source) {
        lumivex::LentImage<CImgBayerToRgb> lent(target);
        return lent->Do(args, lent.Arg(source), 1);
    };
    honeycombDo = [](CZylImage& target, const tagHoneyCombStruct& args, CZylImage* source) {
        lumivex::LentImage<CImgHoneyCombToRgb> lent(target);
        return lent->Do(args, lent.Arg(source), 1);
    };
    viewRead = ReadBayerViewImage;
}

std::string BayerToRgbModel::SectionFor(const std::string& sourceFile) {
    std::string section = kSection;
    // The result is ignored: the default section is already in place if the lookup has nothing to
    // offer.
    if (!sourceFile.empty()) (void)CZylImageIO::GetRawFileReg(sourceFile, section);
    return section;
}

void BayerToRgbModel::UpdateRegistry(int save) {
    CRegistry::UpdateReg(section_, "Image", 0, output, CRegistry::TYPE_INT, save);
    CRegistry::UpdateReg(section_, "Filter", 0, filterMode, CRegistry::TYPE_INT, save);
    // The enum travels through an int, and is copied back only when reading.
    int cfa = static_cast<int>(pattern);
    CRegistry::UpdateReg(section_, "CFAType", 1, cfa, CRegistry::TYPE_INT, save);
    if (!save) pattern = static_cast<CFAPattern>(cfa);
    CRegistry::UpdateReg(section_, "Direct", 2, direction, CRegistry::TYPE_INT, save);
}

void BayerToRgbModel::LoadSettings() {
    // Settings from an earlier section are dropped before the new one is read.
    settings_ = CImgRawToRgbBase::DefaultDevParam();
    lumivex::raw::SettingsSection where;
    where.section = section_;
    lumivex::raw::UpdateRegistry(where, 0, &settings_);
}

// Writes the pattern only on success, so a caller has to supply its own fallback. A null out just
// asks whether a usable pattern is found.
bool BayerToRgbModel::DetectPattern(const CZylImage& image, CFAPattern* out) {
    CFAPattern p = CFAPattern::NONE;
    if (!lumivex::LentImage<CImgInformation>(image)->GetAutoCFA(&p)) return false;
    // GMYC is turned down by name; the second test drops values that belong to neither mosaic
    // family.
    if (p == CFAPattern::GMYC || PatternKind(p) == 0) return false;
    if (out) *out = p;
    return true;
}

// Sorts patterns by their numeric value: 1 for Bayer, 2 for honeycomb, 0 for neither. Develop,
// ScriptLine and DetectPattern all branch on this, so a new pattern needs a number inside the
// right range.
int BayerToRgbModel::PatternKind(CFAPattern p) {
    const int n = static_cast<int>(p);
    if (n >= 1 && n <= 5) return 1;
    if (n >= 11 && n <= 14) return 2;
    return 0;
}

int BayerToRgbModel::ComboIndex(CFAPattern p) { return CImgRawToRgbBase::CFAPattern2Interface(p, CFAPattern::RGGB); }

CFAPattern BayerToRgbModel::ComboPattern(int index) {
    return CImgRawToRgbBase::Interface2CFAPattern(index, CFAPattern::RGGB);
}

void BayerToRgbModel::AdjustForHeader(const CZylImage& image) {
    // As-shot balance needs gains in the header; without them the choice falls back to automatic.
    // Nothing changes while white balance is off.
    if (settings_.WBGain && settings_.WBGainValue == eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT && !HasShootingGains(image))
        settings_.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
}

tagImgRawToRgb_StringState BayerToRgbModel::StringState() const {
    tagImgRawToRgb_StringState state;
    CImgRawToRgbBase::GetStringState(&settings_, &state);
    return state;
}

// Writes the settings as script text, leaving out keys that don't apply. Colour output with a
// fixed GRBG order, no balance, gamma, subtraction or thumbnail gives "Output=Color
// PixelOrder=GRBG WhiteBalance=False SubMinCount=Non CorrectByThumbnail=False" after the command
// word.
std::string BayerToRgbModel::ScriptLine() const {
    std::string line = std::string(kCommand) + " ";
    line += std::string("Output=") + (output == 1 ? "GrayScale" : "Color") + " ";
    if (filterMode == 0) {
        // The detected pattern isn't written, so a replay detects it again on its own image.
        line += "PixelOrder=Auto ";
    } else {
        // Stands for a pattern that isn't in the table.
        const char* word = "RGGB";
        for (const PatternWord& w : kPatternWords)
            if (w.pattern == pattern) word = w.word;
        line += std::string("PixelOrder=") + word + " ";
    }
    // The direction matters only to the honeycomb development.
    if (PatternKind(pattern) == 2) {
        const char* dir = direction == 0 ? "Horz" : direction == 1 ? "Vert" : "HorzVert";
        line += std::string("Direction=") + dir + " ";
    }
    const tagImgRawToRgb_InterfaceDevParam& s = settings_;
    line += std::string("WhiteBalance=") + (s.WBGain ? "True" : "False") + " ";
    if (s.WBGain) {
        const bool curve = s.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
        line += std::string("WBMethod=") + (curve ? "Curve" : "Linear") + " ";
        if (curve) line += "WBMethodCurve=" + FormatReal("%g", s.WBGainMethodCurve) + " ";
        const auto v = s.WBGainValue;
        line += std::string("WBMode=") +
                (v == eIMGRAWTORGB_WBGAIN_VALUE::AUTO     ? "Auto"
                 : v == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL ? "Manual"
                                                          : "FromImage") +
                " ";
        if (v == eIMGRAWTORGB_WBGAIN_VALUE::MANUAL)
            line += "WBModeValue=" + FormatReal("%g", s.WBGainValueR) + "," + FormatReal("%g", s.WBGainValueG) + "," +
                    FormatReal("%g", s.WBGainValueB) + " ";
    }
    // There is no word for gamma being off: a missing key means just that when the line is read.
    if (s.Gamma) line += "Gamma=" + FormatReal("%g", s.GammaValue) + " ";
    const char* sub = "DependWBGain";
    switch (s.SubMinCountMethod) {
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::NONE: sub = "Non"; break;
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::COMMON: sub = "Common"; break;
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::PER_COLOR: sub = "Color"; break;
        default: break;
    }
    line += std::string("SubMinCount=") + sub + " ";
    line += std::string("CorrectByThumbnail=") + (s.ThumbnailAdjust ? "True" : "False");
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

std::string BayerToRgbModel::ScriptToCmd(const std::string& script) {
    using E = eIMGRAWTORGB_SUBMINCOUNT_METHOD;
    const std::string sub = "最小値減算=";
    // The order of the pairs matters, because some keys contain others. "SubMinCount=Color" has to
    // come before "Color", "PixelOrder=Auto" before "PixelOrder" and "HorzVert" before "Horz";
    // otherwise the short key would break up the long one. "WhiteBalance=True" and "WBMode=Manual"
    // become empty since the keys written after them already tell the user as much.
    return ReplaceInOrder(
        script,
        {
            {"BayerToRGB", "ベイヤー・RGB変換"},
            {"Output", "出力"},
            {"SubMinCount=Non", sub + CImgRawToRgbBase::GetStringSubMinCountMethod(E::NONE)},
            {"SubMinCount=Common", sub + CImgRawToRgbBase::GetStringSubMinCountMethod(E::COMMON)},
            {"SubMinCount=Color", sub + CImgRawToRgbBase::GetStringSubMinCountMethod(E::PER_COLOR)},
            {"SubMinCount=DependWBGain", sub + CImgRawToRgbBase::GetStringSubMinCountMethod(E::BY_WHITE_BALANCE)},
            {"Color", "カラー画像"},
            {"GrayScale", "モノクロ画像"},
            {"PixelOrder=Auto", "配列=自動認識"},
            {"PixelOrder", "配列"},
            {"hBGRG", "ハニカム(BGRG)"},
            {"hRGBG", "ハニカム(RGBG)"},
            {"hGBGR", "ハニカム(GBGR)"},
            {"hGRGB", "ハニカム(GRGB)"},
            {"RGGB", "ベイヤー(RGGB)"},
            {"GRBG", "ベイヤー(GRBG)"},
            {"BGGR", "ベイヤー(BGGR)"},
            {"GBRG", "ベイヤー(GBRG)"},
            {"Direction", "展開方向"},
            {"HorzVert", "水平・垂直"},
            {"Horz", "水平"},
            {"Vert", "垂直"},
            {"WhiteBalance=False", "WB調整=行わない"},
            {"WhiteBalance=True", ""},
            {"WBMethod=Linear", "WB調整(方式)=線形"},
            {"WBMethod=Curve", "WB調整(方式)=曲線"},
            {"WBMethodCurve", "WB調整(曲線値)"},
            {"WBMode=FromImage", "WB調整(値)=撮影時"},
            {"WBMode=Auto", "WB調整(値)=自動"},
            {"WBMode=Manual", ""},
            {"WBModeValue", "WB調整(値・手動)"},
            {"Gamma", "ガンマ調整値"},
            {"ToneControl=False", "色調調整=なし"},
            {"ToneControl=True", "色調調整=あり"},
            {"CorrectByThumbnail=False", "サムネイル色調=なし"},
            {"CorrectByThumbnail=True", "サムネイル色調=あり"},
        });
}

// Reads the words ScriptLine writes and gives a fallback for those missing or unknown. Settings
// without a script key, such as DisposeMethod and RoundUpMethod, keep their present values. The
// image is needed only for automatic pattern detection and may be null.
void BayerToRgbModel::SetScriptParam(const std::string& params, const CZylImage* image) {
    const std::string out = CScript::Read(params, "Output");
    output = CScript::Same(out, "Color") ? 0 : CScript::Same(out, "GrayScale") ? 1 : 0;

    const std::string order = CScript::Read(params, "PixelOrder");
    if (CScript::Same(order, "Auto")) {
        filterMode = 0;
        // With no image, or no pattern recognised, automatic mode still ends with a usable
        // pattern.
        if (!image || !DetectPattern(*image, &pattern)) pattern = CFAPattern::RGGB;
    } else {
        // Anything but Auto counts as a fixed order, even a missing key, and an unknown word means
        // RGGB.
        filterMode = 1;
        pattern = CFAPattern::RGGB;
        for (const PatternWord& w : kPatternWords)
            if (CScript::Same(order, w.word)) pattern = w.pattern;
    }

    const std::string dir = CScript::Read(params, "Direction");
    // A missing or unknown direction selects 2, which ScriptLine writes as HorzVert.
    direction = CScript::Same(dir, "Horz") ? 0 : CScript::Same(dir, "Vert") ? 1 : 2;

    tagImgRawToRgb_InterfaceDevParam& s = settings_;
    // Only an explicit False turns the balance off. The keys below are skipped in that case, and
    // the earlier method, mode and gains stay.
    s.WBGain = CScript::Same(CScript::Read(params, "WhiteBalance"), "False") ? 0 : 1;
    if (s.WBGain) {
        if (CScript::Same(CScript::Read(params, "WBMethod"), "Linear")) {
            s.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::LINEAR;
        } else {
            s.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
            // 1.78 applies when the curve is chosen without a value. The linear branch leaves the
            // stored curve value alone.
            s.WBGainMethodCurve = CScript::Read(params, "WBMethodCurve", 1.78);
        }
        const std::string mode = CScript::Read(params, "WBMode");
        if (CScript::Same(mode, "Auto")) {
            s.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AUTO;
        } else if (CScript::Same(mode, "Manual")) {
            s.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::MANUAL;
            const std::vector<std::string> v = SplitCommas(CScript::Read(params, "WBModeValue"));
            // "2,1,1.5" gives red 2, green 1 and blue 1.5. Any other count of items gives three
            // unit gains instead of a partial set.
            if (v.size() == 3) {
                s.WBGainValueR = ToReal(v[0]);
                s.WBGainValueG = ToReal(v[1]);
                s.WBGainValueB = ToReal(v[2]);
            } else {
                s.WBGainValueR = s.WBGainValueG = s.WBGainValueB = 1.0;
            }
        } else {
            // Taken for FromImage and for a missing or unknown mode.
            s.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT;
        }
    }
    // The presence of the key is the switch; its text is read again as a number for the value.
    if (!CScript::Read(params, "Gamma").empty()) {
        s.Gamma = 1;
        s.GammaValue = CScript::Read(params, "Gamma", 1.0);
    } else {
        s.Gamma = 0;
        s.GammaValue = 1.0;
    }
    // Also the result for DependWBGain, which has no test of its own below.
    s.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE;
    const std::string sub = CScript::Read(params, "SubMinCount");
    if (CScript::Same(sub, "Common"))
        s.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::COMMON;
    else if (CScript::Same(sub, "Color"))
        s.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::PER_COLOR;
    else if (CScript::Same(sub, "Non"))
        s.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::NONE;
    s.ThumbnailAdjust = CScript::Same(CScript::Read(params, "CorrectByThumbnail"), "True") ? 1 : 0;
}

void BayerToRgbModel::SetEditedOperation(const char* name) {
    // A null name leaves the flag as it is; any other name sets it to 1 or 0.
    if (!name) return;
    const std::string n = name;
    stepEdited = (n == kBayerOperation || n == kHoneycombOperation) ? 1 : 0;
}

// Fills the Bayer development arguments from the settings and the source. The result holds
// pointers into the caller's gains and to the image owned by view, so both have to outlive its
// use. Gains are worked out even with balance off, and gain_correction carries the switch.
tagBayerStruct BayerToRgbModel::MakeBayerArgs(CZylImage& source, double gains[4],
                                              std::unique_ptr<CZylImage>& view) const {
    const tagImgRawToRgb_InterfaceDevParam& s = settings_;
    tagBayerStruct a{};
    a.cfa = static_cast<BayerCFA>(static_cast<int>(pattern));
    a.bits = SourceTypeReal32;
    a.color_bits = SourceTypeReal32;
    // Block-wise pixel memory is developed by rows: the margins keep the
    // window of the interpolation inside the mosaic.
    const bool whole =
        source.GetVmImage() != nullptr && source.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize;
    // Three pixels on each side turn a 100 x 80 mosaic into 94 x 74; an image held whole keeps its
    // size.
    for (auto& m : a.cut_exterior) m = whole ? 0 : 3;
    a.brightness = output == 1 ? 1 : 0;
    a.dynamic_range = 0;
    // Gets the block as filled so far, so the pattern and margins have to be set before this call.
    a.subtract_min = lumivex::LentImage<CImgBayerToRgb>(source)->GetSubMinCount(&s, &a, nullptr);
    a.gain_correction = s.WBGain;
    const int curve = s.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE ? 1 : 0;
    a.manufacturer_curve = curve;
    a.correction_curve = curve;
    // Unit gains come first, so a source without a header ends up with no correction in as-shot
    // mode.
    for (int i = 0; i < 4; ++i) gains[i] = 1.0;
    switch (s.WBGainValue) {
        case eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT:
            if (const CHeader* h = source.GetHeader()) h->GetWBShootingGainBayer(gains);
            break;
        case eIMGRAWTORGB_WBGAIN_VALUE::AUTO:
            (void)lumivex::LentImage<CImgBayerToRgb>(source)->GetWBGainAuto(a.cfa, a.cfa_min, gains);
            break;
        case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL: (void)CImgRawToRgbBase::GetWBGainManualValue(a.cfa, &s, gains); break;
    }
    a.cfa_gain = gains;
    a.pre_gamma = s.WBGainMethodCurve;
    a.level_cut = 0;
    a.use_post_gamma = s.Gamma;
    a.post_gamma = s.GammaValue;
    a.dispose_method = s.DisposeMethod;
    a.roundup_g_method = s.RoundUpMethod;
    a.thumbnail_adjust = 0;
    a.thumbnail_image = nullptr;
    // An image left in view by an earlier call is released before a new one is considered.
    view.reset();
    if (s.ThumbnailAdjust && viewRead) {
        // The camera raw types whose view image the development can match
        // (a Minolta file's is not read for this).
        namespace T = ImageFileType;
        const int type = CZylImageIO::GetFileType(source.GetOrgFilePath());
        bool camera = false;
        for (int t : {T::kNef, T::kCrw, T::kRaf, T::kOrf, T::kPef, T::kArw, T::kDng}) camera = camera || type == t;
        if (camera) {
            view = std::make_unique<CZylImage>();
            // A failed read or an empty image isn't an error: development goes on with
            // thumbnail_adjust at 0.
            if (viewRead(source, type, view.get()) && !view->IsEmpty()) {
                a.thumbnail_adjust = 1;
                a.thumbnail_image = view.get();
            } else {
                view.reset();
            }
        }
    }
    return a;
}

// The honeycomb counterpart of MakeBayerArgs, with eight gains instead of four and no view image.
// The returned block points into the caller's gains, which have to stay alive while it is used.
tagHoneyCombStruct BayerToRgbModel::MakeHoneycombArgs(CZylImage& source, double gains[8]) const {
    const tagImgRawToRgb_InterfaceDevParam& s = settings_;
    tagHoneyCombStruct a{};
    a.cfa = static_cast<HoneycombCFA>(static_cast<int>(pattern));
    a.bits = SourceTypeReal32;
    a.color_bits = SourceTypeReal32;
    // The margin is fixed at eight here, however the source is stored: 100 pixels become 84.
    for (auto& m : a.cut_exterior) m = 8;
    a.brightness = output == 1 ? 1 : 0;
    a.dynamic_range = 0;
    // The setting counts from 0 and the argument from 1, so 0 is passed as 1 and 2 as 3.
    a.direction = static_cast<eHONEYCOMB_DIRECT>(direction + 1);
    a.subtract_min = lumivex::LentImage<CImgHoneyCombToRgb>(source)->GetSubMinCount(&s, &a, nullptr);
    // These stay in force when as-shot gains are asked for and the source has no header.
    for (int i = 0; i < 8; ++i) gains[i] = 1.0;
    switch (s.WBGainValue) {
        case eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT:
            if (const CHeader* h = source.GetHeader())
                for (int i = 0; i < 8; ++i) gains[i] = h->GetWBShootingGainHoneyComb(i);
            break;
        case eIMGRAWTORGB_WBGAIN_VALUE::AUTO:
            (void)lumivex::LentImage<CImgHoneyCombToRgb>(source)->GetWBGainAuto(a.cfa, a.cfa_min, gains);
            break;
        case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL: (void)CImgRawToRgbBase::GetWBGainManualValue(a.cfa, &s, gains); break;
    }
    a.cfa_gain = gains;
    a.gain_correction = s.WBGain;
    const int curve = s.WBGainMethod == eIMGRAWTORGB_WBGAIN_METHOD::CURVE ? 1 : 0;
    a.manufacturer_curve = curve;
    a.correction_curve = curve;
    a.pre_gamma = s.WBGainMethodCurve;
    a.level_cut = 0;
    a.use_post_gamma = s.Gamma;
    a.post_gamma = s.GammaValue;
    return a;
}

// Runs the development for the pattern's family and then settles the result: where it lies over
// the mosaic, its mosaic flags and its display levels. Returns 0 for a pattern of neither family,
// an empty hook or a failed development; the flags and levels aren't touched here in those cases.
int BayerToRgbModel::Develop(CZylImage& target, CZylImage& source) const {
    // Read before the development writes to the target, because they are put back at the end.
    const double levelMin = target.GetLevelMin(0), levelMax = target.GetLevelMax(0);
    // Cleared up front, so a failed run can't leave the position of an earlier result.
    origin_.reset();
    int ok = 0;
    const std::int32_t* cut = nullptr;
    bool window = true;
    // Owned here and not in the case block, as the Bayer arguments point to it and the hook uses
    // them.
    std::unique_ptr<CZylImage> view;
    // Both blocks live outside the switch since cut points into one of them afterwards. The zeroed
    // Bayer block also tells the end of a honeycomb run that no view image was used.
    tagBayerStruct bayer{};
    tagHoneyCombStruct honeycomb{};
    switch (PatternKind(pattern)) {
        case 1: {
            // These gains end with the case block, so bayer.cfa_gain must not be followed after
            // it.
            double gains[4];
            bayer = MakeBayerArgs(source, gains, view);
            ok = bayerDo ? bayerDo(target, bayer, &source) : 0;
            cut = bayer.cut_exterior;
            // Rounding up rules out an origin even if the sizes happen to agree.
            window = bayer.dispose_method != eBAYER_DISPOSEMETHOD::ROUNDUP;
            break;
        }
        case 2: {
            double gains[8];
            honeycomb = MakeHoneycombArgs(source, gains);
            ok = honeycombDo ? honeycombDo(target, honeycomb, &source) : 0;
            cut = honeycomb.cut_exterior;
            break;
        }
        default: return 0;
    }
    if (!ok) return 0;
    // Only a result of the mosaic's size less the margins lies pixel for
    // pixel over it.
    if (window && target.GetWidth() == source.GetWidth() - cut[0] - cut[2] &&
        target.GetHeight() == source.GetHeight() - cut[1] - cut[3])
        origin_ = CPoint{cut[0], cut[1]};
    // The target no longer holds a mosaic, so later steps must not take it for one.
    target.SetBayerImage(false);
    target.SetHoneyCombImage(false);
    // The view image's tone is the development's display range.
    if (!bayer.thumbnail_image)
        for (int p = 0; p < target.GetPlanes(); ++p) (void)target.SetLevel(p, levelMin, levelMax);
    return 1;
}

void BayerToRgbHost::SetScriptParam(std::string& param) { model_.SetScriptParam(param, GetImage().get()); }

// The mask question, then whether other documents that use this image as
// their mask may let it go (1166, and 1167 to release them).
int BayerToRgbHost::PreScriptProc() { return AskGeometryReplay(*this, "ベイヤー・RGB変換"); }

int BayerToRgbHost::AfterScriptProc() {
    const int ok = ImageDialogCore::AfterScriptProc();
    (void)dcm::SendToMain(kImageKindChanged, reinterpret_cast<msg::WPARAM>(GetDoc()), 0);
    return ok;
}

int BayerToRgbHost::ScriptProc(std::string& param) {
    // An image that is already colour has no mosaic to develop and is refused before any settings
    // are loaded.
    if (!GetImage() || GetImage()->IsColor()) return 0;
    // The registry is read once per host, from the section for this image's source file. It has to
    // happen before the replay, because the script doesn't carry all settings and would otherwise
    // run on the defaults for the rest.
    if (!loaded_) {
        model_.SetSection(BayerToRgbModel::SectionFor(GetImage()->GetOrgFileName()));
        model_.LoadSettings();
        loaded_ = true;
    }
    (void)ImageDialogCore::ScriptProc(param);
    return ReplayImageProc(param);
}

int BayerToRgbHost::ImageProc(Context*, int) {
    if (!GetImage()) return 0;
    CZylImage* source = GetUndoImage() && GetUndoImage()->GetPlanes() > 0 ? GetUndoImage().get() : nullptr;
    // The undo image is required here: the development needs the mosaic apart from the target it
    // writes to.
    if (!source) return 0;
    const int ok = model_.Develop(*GetImage(), *source);
    // Copied after a failure as well; Develop has cleared the origin by then, so no old position
    // remains.
    maskOrigin_ = model_.ResultOrigin();
    return ok;
}

void BayerToRgbHost::ScriptToCmd(std::string& script, std::string& display) {
    display = BayerToRgbModel::ScriptToCmd(script);
}

int BayerToRgbHost::SetCmd() {
    // The stored script line has to be current first, since the display text is made from it.
    script_ = model_.ScriptLine();
    ScriptToCmd(script_, cmdText_);
    return 1;
}

}  // namespace lumivex::dlg
