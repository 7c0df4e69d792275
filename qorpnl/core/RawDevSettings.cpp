/*
 * Loads and saves the development settings and translates their numeric codes into labels, method
 * names and write options. Each stored value is an entry that pairs its key with a function bound
 * to one field, and a single table of such entries serves loading, saving and the list of names. A
 * second table holds values that are read but not written back. RawDevSettings::Update walks these
 * tables for a registry section. The output type codes 1 to 10 are shared by the labels and by
 * GetParamFromOutFileOutExt, so both must keep the same order.
 */
#include "qorpnl/RawDevSettings.h"

#include <charconv>
#include <cmath>
#include <type_traits>
#include <functional>

#include "qorios/ZylImageIO.h"
#include "qorreg/Registry.h"

namespace lumivex::pnl {

namespace {

// One stored value: how it is read and written.
struct Value {
    // Only the pointer is kept, so the name has to outlive the entry; the tables pass string
    // literals.
    const char* name;
    // The function holds a reference to a field of the settings it was made from, so an entry must
    // not be used after that object is gone.
    std::function<void(const std::string& section, bool save)> update;
};

// A stored number that does not parse keeps the default (the store's own
// integer read would give 0).
template <class T>
T Parsed(const std::string& section, const char* name, T def) {
    // The number is fetched as text with an empty default, so a missing value fails to parse below
    // and ends as def.
    std::string text;
    (void)CRegistry::Read(section, name, std::string(), text);
    const char* begin = text.data();
    const char* end = begin + text.size();
    while (begin < end && (*begin == ' ' || *begin == '\t')) ++begin;
    // std::from_chars takes a minus sign but not a plus, so a leading plus is skipped by hand.
    if (begin < end && *begin == '+') ++begin;
    T value{};
    // Independent of the locale, so the decimal point is a dot everywhere. Parsing stops at the
    // first character that does not fit: "12abc" gives 12. A number too large for T sets ec and
    // leads to def.
    const auto [stop, ec] = std::from_chars(begin, end, value);
    (void)stop;
    if (ec != std::errc()) return def;
    // std::from_chars accepts "inf" and "nan" for floating types, so these have to be turned into
    // the default separately.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value)) return def;
    return value;
}

// The name and default are captured by value and the field by reference, since the function runs
// long after this call has returned.
Value Int(const char* name, int def, std::int32_t& var) {
    return {name, [name, def, &var](const std::string& s, bool save) {
                if (save)
                    (void)CRegistry::Write(s, name, int(var), CRegistry::TYPE_INT);
                else
                    var = Parsed<int>(s, name, def);
            }};
}

// The enum is stored as its integer, and the cast back on loading is why such fields cannot go
// through Int.
template <class Enum>
Value EnumInt(const char* name, int def, Enum& var) {
    return {name, [name, def, &var](const std::string& s, bool save) {
                if (save)
                    (void)CRegistry::Write(s, name, int(var), CRegistry::TYPE_INT);
                else
                    var = Enum(Parsed<int>(s, name, def));
            }};
}

// Uses the store's own boolean read and not Parsed. The value is brought to 0 or 1 in both
// directions, so a field holding another non-zero number is saved as 1.
Value Bool(const char* name, int def, std::int32_t& var) {
    return {name, [name, def, &var](const std::string& s, bool save) {
                if (save) {
                    (void)CRegistry::Write(s, name, var ? 1 : 0, CRegistry::TYPE_BOOL);
                } else {
                    int v = def;
                    (void)CRegistry::Read(s, name, def, &v, CRegistry::TYPE_BOOL);
                    var = v ? 1 : 0;
                }
            }};
}

// A stored text that is no finite number gives the default, so a load cannot put an infinity into
// the field.
Value Real(const char* name, double def, double& var) {
    return {name, [name, def, &var](const std::string& s, bool save) {
                if (save)
                    (void)CRegistry::Write(s, name, var);
                else
                    var = Parsed<double>(s, name, def);
            }};
}

// The text is taken as stored, without any check. The default is kept as a pointer and must live
// as long as the entry.
Value Text(const char* name, const char* def, std::string& var) {
    return {name, [name, def, &var](const std::string& s, bool save) {
                if (save)
                    (void)CRegistry::Write(s, name, var);
                else
                    (void)CRegistry::Read(s, name, std::string(def), var);
            }};
}

// The keys are the stored format: changing one, even to correct its spelling, makes existing
// values read as the default. The second argument is the default for loading and plays no part in
// saving. The references go into r, so the list is good only while r lives.
std::vector<Value> Written(RawDevSettings& r) {
    CImgRawDevParam& d = r.defaultImgInfo.devParam;
    tagImgRawToRgb_InterfaceDevParam& b = d.devParam;
    CRawDevMakeCorrectSet& m = r.makeCorrectSet;
    CImgRawDevCompositParam& c = r.compositInfo.param;
    // In the manual level entries the array index follows the key's ending: 0 for Normal, 1 for
    // Mean, 2 for Median and 3 for Histogram. Each has its own default range, as in 0.0005 to
    // 0.9995 for Normal against 1 to 3 for Mean.
    return {
        Int("RawDevDispose_DarkProtectedMinusCount", 1, d.bDarkProtectedMinusCount),
        Real("RawDevDispose_FlatGamma", 1, d.dFlatGamma),
        Real("RawDevDispose_FlatOffset", 0, d.dFlatOffset),
        Int("RawDevDispose_FlatDarkProtectedMinusCount", 1, d.bFlatDarkProtectedMinusCount),
        Real("RawDevDispose_Hot", 0.9, d.dHot),
        Real("RawDevDispose_Cool", 0.9, d.dCool),
        Bool("RawDevDispose_CoolImageCorrect", 0, d.bCoolImageCorrect),
        Int("RawDevDispose_LevelMethod", 1, d.nLevelMethod),
        Bool("RawDevDispose_LevelColorAdjust", 1, d.bLevelColorAdjust),
        Int("RawDevDispose_ManualLevelMethod", 3, d.nManualLevelMethod),
        Real("RawDevDispose_ManualLevelMin_Normal", 0.0005, d.dManualLevelMin[0]),
        Real("RawDevDispose_ManualLevelMax_Normal", 0.9995, d.dManualLevelMax[0]),
        Bool("RawDevDispose_ManualLevelPlane_Normal", 1, d.bManualLevelPlane[0]),
        Real("RawDevDispose_ManualLevelMin_Mean", 1, d.dManualLevelMin[1]),
        Real("RawDevDispose_ManualLevelMax_Mean", 3, d.dManualLevelMax[1]),
        Bool("RawDevDispose_ManualLevelPlane_Mean", 1, d.bManualLevelPlane[1]),
        Real("RawDevDispose_ManualLevelMin_Median", 1, d.dManualLevelMin[2]),
        Real("RawDevDispose_ManualLevelMax_Median", 3, d.dManualLevelMax[2]),
        Bool("RawDevDispose_ManualLevelPlane_Median", 1, d.bManualLevelPlane[2]),
        Real("RawDevDispose_ManualLevelMin_Histogram", 1.1, d.dManualLevelMin[3]),
        Real("RawDevDispose_ManualLevelMax_Histogram", 4.51, d.dManualLevelMax[3]),
        Bool("RawDevDispose_ManualLevelPlane_Histogram", 0, d.bManualLevelPlane[3]),
        Int("RawDevDispose_AutoWhiteBalanceMethod", 1, d.nAutoWhiteBalanceMethod),
        Int("RawDevDispose_B2RCFABayer", 0, d.nCFABayer),
        Int("RawDevDispose_B2RCFAHoneyComb", 0, d.nCFAHoneyComb),
        Bool("RawDevDispose_B2RWBGain", 1, b.WBGain),
        EnumInt("RawDevDispose_B2RWBGainMethod", 1, b.WBGainMethod),
        Real("RawDevDispose_B2RWBGainMethodCurve", 1.78, b.WBGainMethodCurve),
        EnumInt("RawDevDispose_B2RWBGainValue", 0, b.WBGainValue),
        Real("RawDevDispose_B2RWBGainValueManual_R", 1, b.WBGainValueR),
        Real("RawDevDispose_B2RWBGainValueManual_G", 1, b.WBGainValueG),
        Real("RawDevDispose_B2RWBGainValueManual_B", 1, b.WBGainValueB),
        EnumInt("RawDevDispose_B2RSubMinConutMethod", 3, b.SubMinCountMethod),
        Bool("RawDevDispose_B2RGamma", 0, b.Gamma),
        Real("RawDevDispose_B2RGammaValue", 1, b.GammaValue),
        Bool("RawDevDispose_ThumbnailAdjust", 0, b.ThumbnailAdjust),
        Bool("RawDevDispose_ASAutoStretch", 0, d.bAutoStretch),
        Real("RawDevDispose_ASFilter_R", 1, d.dASFilter[0]),
        Real("RawDevDispose_ASFilter_G", 1, d.dASFilter[1]),
        Real("RawDevDispose_ASFilter_B", 1, d.dASFilter[2]),
        Bool("RawDevDispose_OutOverWrite", 1, r.defaultImgInfo.bOverWrite),
        Int("RawDevDispose_OutFileExt", 1, r.nDevOutFileType),
        Int("RawDevDarkImage_CompositMethod", 5, m.darkMake.nMethod),
        Real("RawDevDarkImage_CompositSigma", 1.5, m.darkMake.dThreshold),
        Bool("RawDevDarkImage_CompositBufferAllForSortComposit", 1, m.darkMake.bBufferAllForSortComposit),
        Int("RawDevDarkImage_OutIOType", 0, m.darkWrite.nOutIOType),
        Text("RawDevDarkImage_FileName", "DarkResult", m.strDarkFileName),
        Int("RawDevDarkImage_FileExt", 1, m.nDarkFileType),
        Bool("RawDevDarkImage_OverWrite", 1, m.darkWrite.bOverWrite),
        Int("RawDevFlatImage_CompositMethod", 2, m.flatMake.nMethod),
        Real("RawDevFlatImage_CompositSigma", 1.5, m.flatMake.dThreshold),
        Bool("RawDevFlatImage_CompositBufferAllForSortComposit", 1, m.flatMake.bBufferAllForSortComposit),
        Int("RawDevDarkOfFlatImage_CompositMethod", 5, m.flatDarkMake.nMethod),
        Real("RawDevDarkOfFlatImage_CompositSigma", 1.5, m.flatDarkMake.dThreshold),
        Bool("RawDevDarkOfFlatImage_CompositBufferAllForSortComposit", 1, m.flatDarkMake.bBufferAllForSortComposit),
        Int("RawDevFlatImage_OutIOType", 0, m.flatWrite.nOutIOType),
        Text("RawDevFlatImage_FileName", "FlatResult", m.strFlatFileName),
        Int("RawDevFlatImage_FileExt", 1, m.nFlatFileType),
        Bool("RawDevFlatImage_OverWrite", 1, m.flatWrite.bOverWrite),
        Int("RawDevPixelMappingImage_CompositMethod", 6, m.pixelMapMake.nMethod),
        Real("RawDevPixelMappingImage_CompositSigma", 1.5, m.pixelMapMake.dThreshold),
        Bool("RawDevPixelMappingImage_CompositBufferAllForSortComposit", 1, m.pixelMapMake.bBufferAllForSortComposit),
        Real("RawDevCoolImage_Cool", 0.9, m.fCoolValue),
        Int("RawDevCoolImage_OutIOType", 0, m.coolWrite.nOutIOType),
        Text("RawDevCoolImage_FileName", "CoolFile", m.strCoolFileName),
        Int("RawDevCoolImage_FileExt", 1, m.nCoolFileType),
        Bool("RawDevCoolImage_OverWrite", 1, m.coolWrite.bOverWrite),
        Int("RawDevComposit_Method", 2, c.nMethod),
        Int("RawDevComposit_BrighterAddCount", 1, c.nBrighterAddCount),
        Real("RawDevComposit_AvrSigmaClipping", 1.5, c.dAvrSigmaClipping),
        Bool("RawDevComposit_CountRound", 1, c.bCountRound),
        Int("RawDevComposit_PosAlign", 1, c.nPosAlign),
        Bool("RawDevComposit_CalcRotate", 1, c.bCalcRotate),
        Int("RawDevComposit_PosInterpolation", 1, c.nPosInterpolation),
        Bool("RawDevComposit_Cropping", 1, c.bCropping),
        Bool("RawDevComposit_OutOverWrite", 1, r.compositInfo.bOverWrite),
        Int("RawDevComposit_OutFileExt", 1, r.nCompositOutFileType),
        Bool("RawDevComposit_CalcPositionAlignBinning", 0, c.bCalcPositionAlignBinning),
        Int("RawDevComposit_CalcPositionAlignBinningV", 2, c.nCalcPositionAlignBinningV),
        Bool("RawDevCompositOption_GuideQuality", 0, r.bGuideQuality),
        Real("RawDevCompositOption_GuideQualityLimit", 1.2, r.fGuideQualityLimit),
    };
}

// These values can be changed only in the store itself, since a save passes over them. To make one
// savable, move its entry to Written; leaving it in both would read it twice and name it in both
// lists.
std::vector<Value> ReadOnly(RawDevSettings& r) {
    CImgRawDevParam& d = r.defaultImgInfo.devParam;
    tagImgRawToRgb_InterfaceDevParam& b = d.devParam;
    CImgRawDevCompositParam& c = r.compositInfo.param;
    std::vector<Value> out = {
        EnumInt("RawDevDispose_B2RDisposeType", 0, b.DisposeMethod),
        EnumInt("RawDevDispose_B2RRoundUpGMethod", 2, b.RoundUpMethod),
        Bool("RawDevDispose_B2RBrightness", 0, b.Monochrome),
        Real("RawDEVDispose_B2RSubMinCountStdRatio", 2.6, b.SubMinCountStdRatio),
        Bool("RawDevDispose_ASBackGroundAreaAuto", 1, d.bASBackGroundAreaAuto),
        {"RawDevDispose_ASBackGroundAreaManual",
         [&d](const std::string& s, bool save) {
             // The entry has the same signature as the others but has nothing to do on a save.
             if (save) return;
             // An empty rectangle is the default for a section without a stored area.
             const lumivex::Rect none{};
             (void)CRegistry::Read(s, "RawDevDispose_ASBackGroundAreaManual", &none, &d.rcASBackGroundArea);
         }},
        Int("RawDevDispose_ASCrop", 0, d.nASCrop),
        {"RawDevComposit_RefImageNum",
         [&c](const std::string& s, bool save) {
             if (save) return;
             // Written out by hand because the field is read as 64 bits, while Int binds only
             // 32-bit fields. A missing or unreadable number gives -1.
             c.nRefImageNum = Parsed<std::int64_t>(s, "RawDevComposit_RefImageNum", -1);
         }},
        Bool("RawDevComposit_BufferAllForSortComposit", 0, c.bBufferAllForSortComposit),
        Int("IncMax", 99999, r.nIncMax),
    };
    return out;
}

}  // namespace

// Types count from 1, so type 4 reads kLabels[3], the 16-bit TIFF. A type outside 1 to 10 gives an
// empty string.
std::string OutFileTypeLabel(int type) {
    static const char* const kLabels[] = {
        "FITS(実数32ビット)", "FITS(整数16ビット)", "FITS(整数8ビット)", "TIFF(16ビット)", "TIFF(8ビット)",
        "JPEG(FINE)",         "JPEG(NORMAL)",       "JPEG(BASIC)",       "PNG(16ビット)",  "PNG(8ビット)"};
    return type >= 1 && type <= 10 ? kLabels[type - 1] : std::string();
}

// Leaves the file types at 0, which GetParamFromOutFileOutExt refuses, so SetMasterOutput builds
// no master path from a set that was only initialised. The usual names and types come from
// loading, not from here.
void CRawDevMakeCorrectSet::Init() {
    darkMake.Init();
    flatMake.Init();
    flatDarkMake.Init();
    pixelMapMake.Init();
    darkWrite.Init();
    flatWrite.Init();
    coolWrite.Init();
    strDarkFileName.clear();
    strFlatFileName.clear();
    strCoolFileName.clear();
    nDarkFileType = nFlatFileType = nCoolFileType = 0;
    fCoolValue = 0.0;
}

// Returns 0, with nothing read or written, for an empty section. A load first resets both
// parameter blocks, so fields without an entry in the tables do not keep values from before. The
// result 1 does not tell whether single reads or writes succeeded.
int RawDevSettings::Update(const std::string& section, bool save) {
    if (section.empty()) return 0;
    if (!save) {
        defaultImgInfo.devParam.Init();
        compositInfo.param.Init();
    }
    for (const Value& v : Written(*this)) v.update(section, save);
    // A save ends before the read-only table, which leaves those stored values as they are.
    if (save) return 1;
    for (const Value& v : ReadOnly(*this)) v.update(section, false);
    return 1;
}

// The probe only gives the entries fields to refer to. No update function is called, so the store
// is not touched, and the names are copied before the probe goes away.
std::vector<std::string> RawDevSettings::WrittenNames() {
    RawDevSettings probe;
    std::vector<std::string> out;
    for (const Value& v : Written(probe)) out.emplace_back(v.name);
    return out;
}

std::vector<std::string> RawDevSettings::ReadOnlyNames() {
    RawDevSettings probe;
    std::vector<std::string> out;
    for (const Value& v : ReadOnly(probe)) out.emplace_back(v.name);
    return out;
}

// Either output may be null, but not both. On a return of 0 neither string has been changed.
int GetCompositMethodString(const CImgRawDevCompositImgInfo* info, std::string* longText, std::string* shortName) {
    if (!info || (!longText && !shortName)) return 0;
    const CImgRawDevCompositParam& p = info->param;
    // The index is the method number. Slot 4 is empty because that name depends on the sigma and
    // is built below; numbers outside 0 to 7 become "Unknown".
    static const char* const kShort[] = {"Add", "AddCC", "Avg", "AvgCC", "", "Med", "Brt", "BrtHEO"};
    std::string text = CImgRawDevComposit::GetMethodString(p.nMethod);
    std::string name = p.nMethod >= 0 && p.nMethod <= 7 ? kShort[p.nMethod] : "Unknown";
    if (p.nMethod == 4) {
        char buffer[64];
        std::snprintf(buffer, sizeof buffer, "%.1f", p.dAvrSigmaClipping);
        std::string sigma = buffer;
        // snprintf follows the process locale, which may write the decimal point as a comma.
        for (char& ch : sigma)
            if (ch == ',') ch = '.';
        text = "加算平均(σ" + sigma + ")";
        // The short name ends up in file names, so the sigma is written in tenths without a point:
        // 1.5 gives floor(15 + 0.5) = 15 and "Sigma15".
        name = "Sigma" + std::to_string(static_cast<long long>(std::floor(p.dAvrSigmaClipping * 10 + 0.5)));
    }
    // The prefix is added last so that it also covers the sigma names, as in "Metcalf_Sigma15".
    // These are the alignments that RunRawDevelopment treats as following a moving object.
    if (p.nPosAlign == 2 || p.nPosAlign == 3) {
        text = "メトカーフ" + text;
        name = "Metcalf_" + name;
    }
    if (longText) *longText = text;
    if (shortName) *shortName = name;
    return 1;
}

// Each of the three outputs may be null, which lets callers ask for the extension alone. A return
// of 0 leaves all of them unchanged, whether the type is out of range or its format cannot be
// saved.
int GetParamFromOutFileOutExt(int type, std::string* extension, CWriteParam* options, int* fileType) {
    if (type < 1 || type > 10) return 0;
    // Types that differ only in depth or quality share one format number: 1 to 3 give 3, 4 and 5
    // give 7, 6 to 8 give 8, and 9 and 10 give 11.
    const int file = type == 4 || type == 5 ? 7 : type >= 6 && type <= 8 ? 8 : type >= 9 ? 11 : 3;
    std::string ext;
    if (!CZylImageIO::IsFileFormatSaveable(file, &ext)) return 0;
    if (options) {
        // Init comes first so that nothing from an earlier type stays behind; the switch then sets
        // only the fields of its own format.
        options->Init();
        options->m_bQuiet = 1;
        // The options are fixed by the type: a run never stops to ask for them.
        options->m_bShowDialog = 0;
        switch (type) {
            case 1: options->m_nFitsBitsPixel = DataTypeReal32, options->m_bFitsBottomUp = 0; break;
            case 2: options->m_nFitsBitsPixel = DataTypeInt16, options->m_bFitsBottomUp = 0; break;
            case 3: options->m_nFitsBitsPixel = DataTypeInt8, options->m_bFitsBottomUp = 0; break;
            case 4:
            case 5:
                options->m_nTiffBitsPixel = type == 4 ? 16 : 8;
                options->m_nTiffCompress = 0;
                options->m_nTiffByteOrder = 0;
                break;
            case 6:
            case 7:
            case 8:
                // Quality falls with the type, in line with the labels: 6 is FINE with 10, 7 is
                // NORMAL with 7 and 8 is BASIC with 3.
                options->m_nJpegQuality = type == 6 ? 10 : type == 7 ? 7 : 3;
                options->m_bJpegProgressive = 0;
                break;
            // Only types 9 and 10 arrive here, because the range test at the top has returned for
            // everything else.
            default:
                options->m_nPngBitsPixel = type == 9 ? 16 : 8;
                options->m_nPngCompression = 10;
                options->m_bPngInterlace = 0;
                break;
        }
    }
    if (extension) *extension = ext;
    if (fileType) *fileType = file;
    return 1;
}

}  // namespace lumivex::pnl
