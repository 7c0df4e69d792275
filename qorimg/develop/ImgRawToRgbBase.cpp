// The raw development's shared vocabulary: dialog-list rows, manual gains
// and display texts.
#include "platform/CLocaleText.h"
#include "qorimg/ImgBayerToRgb.h"

#include <array>
#include <cstdio>

namespace {

// Shown for a code or setting that the description functions have no text for, so an unexpected
// value yields readable text and not an empty string.
const char* const kUnknown = "不明";
// Used only by GetStringState: it fills the white balance fields when gains are off, and also when
// the method or value is outside its enum cases.
const char* const kDash = "－";

// Turns a value into its position in the list by exact match. The fallbacks run in order: the row
// of the value, then the row of def, then row 0, so the result is a valid index for any non-empty
// list. For example, 170 in kRangeRows gives row 3, while 200 is absent and gives the row of def
// 0, which is row 0.
template <class T, std::size_t N>
int ToRow(const std::array<T, N>& list, T value, T def) {
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == value) return int(i);
    for (std::size_t i = 0; i < N; ++i)
        if (list[i] == def) return int(i);
    return 0;
}

// The reverse of ToRow. An index below 0 or past the end, such as the -1 a list reports for no
// selection, gives def. The sign is tested before the cast, because a negative int cast to size_t
// would become a huge number.
template <class T, std::size_t N>
T FromRow(const std::array<T, N>& list, int index, T def) {
    return index >= 0 && std::size_t(index) < N ? list[std::size_t(index)] : def;
}

// In this and the following lists an entry's position is its dialog row in both directions, since
// ToRow and FromRow read the same array. Inserting or reordering entries renumbers the rows, so
// the dialog's items have to follow the same order. The array length is deduced, so a new entry
// needs no count changed. BayerCFA::GMYC has a description text below but no row here.
constexpr std::array kCfaRows{CFAPattern::RGGB,    CFAPattern::GRBG,    CFAPattern::BGGR,    CFAPattern::GBRG,
                              CFAPattern::HC_BGRG, CFAPattern::HC_RGBG, CFAPattern::HC_GBGR, CFAPattern::HC_GRGB};
constexpr std::array kMethodRows{eIMGRAWTORGB_WBGAIN_METHOD::LINEAR, eIMGRAWTORGB_WBGAIN_METHOD::CURVE};
constexpr std::array kValueRows{eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT, eIMGRAWTORGB_WBGAIN_VALUE::AUTO,
                                eIMGRAWTORGB_WBGAIN_VALUE::MANUAL};
constexpr std::array kSubMinRows{eIMGRAWTORGB_SUBMINCOUNT_METHOD::NONE, eIMGRAWTORGB_SUBMINCOUNT_METHOD::COMMON,
                                 eIMGRAWTORGB_SUBMINCOUNT_METHOD::PER_COLOR,
                                 eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE};
constexpr std::array kDisposeRows{eBAYER_DISPOSEMETHOD::NORMAL, eBAYER_DISPOSEMETHOD::ROUNDUP};
constexpr std::array kRoundUpRows{eBAYER_ROUNDUPGMETHOD::G1, eBAYER_ROUNDUPGMETHOD::G2, eBAYER_ROUNDUPGMETHOD::AVERAGE,
                                  eBAYER_ROUNDUPGMETHOD::MIN, eBAYER_ROUNDUPGMETHOD::MAX};
// GetStringHoneycombDynamicRange also walks this list, so a percentage added here gets both a row
// and a text. The 0 entry is the as-shot choice and has its own text.
constexpr std::array kRangeRows{0, 100, 130, 170, 230, 300, 400};
// Unlike the dynamic range, the texts for these values sit in a separate switch in
// GetStringHoneycombNoiseReduction, so a value added here needs a case there too, or it is shown
// as unknown.
constexpr std::array kNoiseRows{53248, 128, 64};

// printf-style formatting of the summary's numbers in the "C" locale.
std::string Fixed2(double v) { return lumivex::text::format_c("%.2f", v); }

}  // namespace

// These defaults agree with the fallback values that the row conversions below pass to ToRow and
// FromRow: CURVE, AS_SHOT, BY_WHITE_BALANCE, NORMAL, AVERAGE, 0 and 53248. Change one together
// with the other, or an invalid row will select something other than the default.
tagImgRawToRgb_InterfaceDevParam CImgRawToRgbBase::DefaultDevParam() {
    // The braces value-initialise the structure, so a field that is not assigned below does not
    // hold an indeterminate value.
    tagImgRawToRgb_InterfaceDevParam p{};
    p.Monochrome = 0;
    p.WBGain = 1;
    p.WBGainMethod = eIMGRAWTORGB_WBGAIN_METHOD::CURVE;
    p.WBGainMethodCurve = 1.78;
    p.WBGainValue = eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT;
    // Gains of 1.0 are neutral, so switching the value to MANUAL without entering numbers leaves
    // the channels unscaled against each other.
    p.WBGainValueR = p.WBGainValueG = p.WBGainValueB = 1.0;
    p.SubMinCountMethod = eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE;
    p.SubMinCountStdRatio = 2.6;
    p.Gamma = 0;
    p.GammaValue = 1.0;
    p.DisposeMethod = eBAYER_DISPOSEMETHOD::NORMAL;
    p.RoundUpMethod = eBAYER_ROUNDUPGMETHOD::AVERAGE;
    p.ThumbnailAdjust = 0;
    p.DynamicRange = 0;
    p.NoiseReduction = 53248;
    return p;
}

// The caller chooses def here, whereas the other conversions fix their own fallback. If def has no
// row either, the result is row 0, RGGB.
int CImgRawToRgbBase::CFAPattern2Interface(CFAPattern value, CFAPattern def) { return ToRow(kCfaRows, value, def); }
CFAPattern CImgRawToRgbBase::Interface2CFAPattern(int index, CFAPattern def) { return FromRow(kCfaRows, index, def); }
int CImgRawToRgbBase::WBGainMethod2Interface(eIMGRAWTORGB_WBGAIN_METHOD v) {
    return ToRow(kMethodRows, v, eIMGRAWTORGB_WBGAIN_METHOD::CURVE);
}
eIMGRAWTORGB_WBGAIN_METHOD CImgRawToRgbBase::Interface2WBGainMethod(int i) {
    return FromRow(kMethodRows, i, eIMGRAWTORGB_WBGAIN_METHOD::CURVE);
}
int CImgRawToRgbBase::WBGainValue2Interface(eIMGRAWTORGB_WBGAIN_VALUE v) {
    return ToRow(kValueRows, v, eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT);
}
eIMGRAWTORGB_WBGAIN_VALUE CImgRawToRgbBase::Interface2WBGainValue(int i) {
    return FromRow(kValueRows, i, eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT);
}
int CImgRawToRgbBase::SubMinConutMethod2Interface(eIMGRAWTORGB_SUBMINCOUNT_METHOD v) {
    return ToRow(kSubMinRows, v, eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE);
}
eIMGRAWTORGB_SUBMINCOUNT_METHOD CImgRawToRgbBase::Interface2SubMinConutMethod(int i) {
    return FromRow(kSubMinRows, i, eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE);
}
int CImgRawToRgbBase::BayerDisposeMethod2Interface(eBAYER_DISPOSEMETHOD v) {
    return ToRow(kDisposeRows, v, eBAYER_DISPOSEMETHOD::NORMAL);
}
eBAYER_DISPOSEMETHOD CImgRawToRgbBase::Interface2BayerDisposeMethod(int i) {
    return FromRow(kDisposeRows, i, eBAYER_DISPOSEMETHOD::NORMAL);
}
int CImgRawToRgbBase::BayerRoundUpGMethod2Interface(eBAYER_ROUNDUPGMETHOD v) {
    return ToRow(kRoundUpRows, v, eBAYER_ROUNDUPGMETHOD::AVERAGE);
}
eBAYER_ROUNDUPGMETHOD CImgRawToRgbBase::Interface2BayerRoundUpGMethod(int i) {
    return FromRow(kRoundUpRows, i, eBAYER_ROUNDUPGMETHOD::AVERAGE);
}
// Takes the percentage itself, not an enum: 230 gives row 4, and row 4 converts back to 230. An
// unlisted percentage goes to row 0, so a round trip turns it into 0.
int CImgRawToRgbBase::HoneycombDynamicRange2Interface(int v) { return ToRow(kRangeRows, v, 0); }
int CImgRawToRgbBase::Interface2HoneycombDynamicRange(int i) { return FromRow(kRangeRows, i, 0); }
int CImgRawToRgbBase::HoneycombNoiseReduction2Interface(int v) { return ToRow(kNoiseRows, v, 53248); }
int CImgRawToRgbBase::Interface2HoneycombNoiseReduction(int i) { return FromRow(kNoiseRows, i, 53248); }

// The size of gains depends on the pattern: the Bayer overload writes 4 doubles and the honeycomb
// overload writes 8, so a caller that does not know the kind needs room for 8. A result of 1 means
// that the manual gains were filled in.
int CImgRawToRgbBase::GetWBGainManualValue(CFAPattern cfa, const tagImgRawToRgb_InterfaceDevParam* settings,
                                           double* gains) {
    const int code = int(cfa);
    // The casts rely on CFAPattern sharing its numbers with BayerCFA for 1 to 5 and with
    // HoneycombCFA for 11 to 14. Renumbering one of these enums breaks this dispatch and the one
    // in GetDescriptionCFAPattern.
    if (code >= 1 && code <= 5) return GetWBGainManualValue(BayerCFA(code), settings, gains);
    if (code >= 11 && code <= 14) return GetWBGainManualValue(HoneycombCFA(code), settings, gains);
    return 0;
}

int CImgRawToRgbBase::GetWBGainManualValue(BayerCFA cfa, const tagImgRawToRgb_InterfaceDevParam* settings,
                                           double* gains) {
    if (!gains) return 0;
    // Neutral gains are written before settings and pattern are checked, so a return of 0 after
    // this point still leaves four usable values.
    for (int i = 0; i < 4; ++i) gains[i] = 1.0;
    if (!settings) return 0;
    const double R = settings->WBGainValueR, G = settings->WBGainValueG, B = settings->WBGainValueB;
    std::array<double, 4> g;
    // The gains follow the letters of the pattern name in order, with both greens sharing one
    // value. With R 2.0, G 1.0 and B 1.5, GRBG gives 1.0, 2.0, 1.5, 1.0.
    switch (cfa) {
        case BayerCFA::RGGB: g = {R, G, G, B}; break;
        case BayerCFA::GRBG: g = {G, R, B, G}; break;
        case BayerCFA::BGGR: g = {B, G, G, R}; break;
        case BayerCFA::GBRG: g = {G, B, R, G}; break;
        // GMYC ends here, as the settings hold gains only for red, green and blue. The caller gets
        // 0 and four gains of 1.0.
        default: return 0;
    }
    for (int i = 0; i < 4; ++i) gains[i] = g[std::size_t(i)];
    return 1;
}

int CImgRawToRgbBase::GetWBGainManualValue(HoneycombCFA cfa, const tagImgRawToRgb_InterfaceDevParam* settings,
                                           double* gains) {
    if (!gains) return 0;
    // The honeycomb sequence has eight entries, twice the Bayer length, and all of them are reset
    // to 1.0 before the remaining checks can return 0.
    for (int i = 0; i < 8; ++i) gains[i] = 1.0;
    if (!settings) return 0;
    const double R = settings->WBGainValueR, G = settings->WBGainValueG, B = settings->WBGainValueB;
    std::array<double, 8> g;
    // The codes that begin with green read their letters as the others do:
    // 13 is G, B, G, R and 14 is G, R, G, B, each repeated with red and
    // blue exchanged.
    switch (cfa) {
        // The first four gains spell the name and the next four repeat it with red and blue
        // exchanged. With R 2.0, G 1.0 and B 1.5 the result is 1.5, 1.0, 2.0, 1.0, 2.0, 1.0, 1.5,
        // 1.0.
        case HoneycombCFA::BGRG: g = {B, G, R, G, R, G, B, G}; break;
        case HoneycombCFA::RGBG: g = {R, G, B, G, B, G, R, G}; break;
        case HoneycombCFA::GBGR: g = {G, B, G, R, G, R, G, B}; break;
        case HoneycombCFA::GRGB: g = {G, R, G, B, G, B, G, R}; break;
        default: return 0;
    }
    for (int i = 0; i < 8; ++i) gains[i] = g[std::size_t(i)];
    return 1;
}

std::string CImgRawToRgbBase::GetDescriptionCFAPattern(BayerCFA cfa) {
    switch (cfa) {
        case BayerCFA::RGGB: return "ベイヤー(RGGB)";
        case BayerCFA::GRBG: return "ベイヤー(GRBG)";
        case BayerCFA::BGGR: return "ベイヤー(BGGR)";
        case BayerCFA::GBRG: return "ベイヤー(GBRG)";
        case BayerCFA::GMYC: return "ベイヤー(GMYC)";
        default: return kUnknown;
    }
}

std::string CImgRawToRgbBase::GetDescriptionCFAPattern(HoneycombCFA cfa) {
    switch (cfa) {
        case HoneycombCFA::BGRG: return "ハニカム(BGRG)";
        case HoneycombCFA::RGBG: return "ハニカム(RGBG)";
        case HoneycombCFA::GBGR: return "ハニカム(GBGR)";
        case HoneycombCFA::GRGB: return "ハニカム(GRGB)";
        default: return kUnknown;
    }
}

// Splits the code by the same ranges as GetWBGainManualValue; codes outside both ranges get the
// unknown text.
std::string CImgRawToRgbBase::GetDescriptionCFAPattern(CFAPattern cfa) {
    const int code = int(cfa);
    if (code >= 1 && code <= 5) return GetDescriptionCFAPattern(BayerCFA(code));
    if (code >= 11 && code <= 14) return GetDescriptionCFAPattern(HoneycombCFA(code));
    return kUnknown;
}

std::string CImgRawToRgbBase::GetStringWBGainMethod(eIMGRAWTORGB_WBGAIN_METHOD v) {
    switch (v) {
        case eIMGRAWTORGB_WBGAIN_METHOD::LINEAR: return "線形";
        case eIMGRAWTORGB_WBGAIN_METHOD::CURVE: return "曲線";
        default: return kUnknown;
    }
}

std::string CImgRawToRgbBase::GetStringWBGainValue(eIMGRAWTORGB_WBGAIN_VALUE v) {
    switch (v) {
        case eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT: return "撮影時";
        case eIMGRAWTORGB_WBGAIN_VALUE::AUTO: return "自動";
        case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL: return "手動";
        default: return kUnknown;
    }
}

std::string CImgRawToRgbBase::GetStringSubMinCountMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD v) {
    switch (v) {
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::NONE: return "しない";
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::COMMON: return "共通";
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::PER_COLOR: return "色別";
        case eIMGRAWTORGB_SUBMINCOUNT_METHOD::BY_WHITE_BALANCE: return "ホワイトバランス調整に依存";
        default: return kUnknown;
    }
}

std::string CImgRawToRgbBase::GetStringBayerDisposeMethod(eBAYER_DISPOSEMETHOD v) {
    switch (v) {
        case eBAYER_DISPOSEMETHOD::NORMAL: return "通常(補間あり)";
        case eBAYER_DISPOSEMETHOD::ROUNDUP: return "かき集め(補間なし)";
        default: return kUnknown;
    }
}

std::string CImgRawToRgbBase::GetStringBayerRoundUpGMethod(eBAYER_ROUNDUPGMETHOD v) {
    switch (v) {
        case eBAYER_ROUNDUPGMETHOD::G1: return "G1";
        case eBAYER_ROUNDUPGMETHOD::G2: return "G2";
        case eBAYER_ROUNDUPGMETHOD::AVERAGE: return "平均値";
        case eBAYER_ROUNDUPGMETHOD::MIN: return "最小値";
        case eBAYER_ROUNDUPGMETHOD::MAX: return "最大値";
        default: return kUnknown;
    }
}

// Zero is answered first because it stands for the as-shot setting and must not appear as "0%".
// Other values need an exact match in kRangeRows: 130 gives "130%", while 150 gives the unknown
// text.
std::string CImgRawToRgbBase::GetStringHoneycombDynamicRange(int v) {
    if (v == 0) return "撮影時";
    for (int r : kRangeRows)
        if (r != 0 && r == v) return std::to_string(v) + "%";
    return kUnknown;
}

std::string CImgRawToRgbBase::GetStringHoneycombNoiseReduction(int v) {
    switch (v) {
        case 53248: return "撮影時";
        case 128: return "標準";
        case 64: return "しない";
        default: return kUnknown;
    }
}

// Builds the whole summary from one settings structure. The output is cleared before the settings
// are checked, so a null s leaves blank fields and no texts from an earlier call.
void CImgRawToRgbBase::GetStringState(const tagImgRawToRgb_InterfaceDevParam* s, tagImgRawToRgb_StringState* out) {
    if (!out) return;
    *out = tagImgRawToRgb_StringState{};
    if (!s) return;
    out->Image = s->Monochrome ? "モノクロ画像" : "カラー画像";
    out->WBGain = s->WBGain ? "あり" : "なし";
    // With gains switched off, the method and value have no effect on the summary, so both show a
    // dash whatever the structure still holds.
    if (!s->WBGain) {
        out->WBGainMethod = kDash;
        out->WBGainValue = kDash;
    } else {
        switch (s->WBGainMethod) {
            case eIMGRAWTORGB_WBGAIN_METHOD::LINEAR: out->WBGainMethod = "線形"; break;
            case eIMGRAWTORGB_WBGAIN_METHOD::CURVE:
                // The curve's number is shown only for CURVE, with two decimals: the default 1.78
                // appears as "曲線(1.78)". This is why the text is built here and not taken from
                // GetStringWBGainMethod, which returns the bare name.
                out->WBGainMethod = "曲線(" + Fixed2(s->WBGainMethodCurve) + ")";
                break;
            default: out->WBGainMethod = kDash; break;
        }
        switch (s->WBGainValue) {
            case eIMGRAWTORGB_WBGAIN_VALUE::AS_SHOT: out->WBGainValue = "撮影時"; break;
            case eIMGRAWTORGB_WBGAIN_VALUE::AUTO: out->WBGainValue = "自動"; break;
            case eIMGRAWTORGB_WBGAIN_VALUE::MANUAL:
                out->WBGainValue = "手動(R：" + Fixed2(s->WBGainValueR) + " G：" + Fixed2(s->WBGainValueG) + " B：" +
                                   Fixed2(s->WBGainValueB) + ")";
                break;
            default: out->WBGainValue = kDash; break;
        }
    }
    out->Gamma = s->Gamma ? "あり(" + Fixed2(s->GammaValue) + ")" : "なし";
    out->SubMinCountMethod = GetStringSubMinCountMethod(s->SubMinCountMethod);
    out->DisposeMethod = GetStringBayerDisposeMethod(s->DisposeMethod);
    // The green method is appended only for ROUNDUP, giving for example "かき集め(補間なし)(平均値)"; in
    // NORMAL mode the RoundUpMethod setting does not appear.
    if (s->DisposeMethod == eBAYER_DISPOSEMETHOD::ROUNDUP)
        out->DisposeMethod += "(" + GetStringBayerRoundUpGMethod(s->RoundUpMethod) + ")";
    out->ThumbnailAdjust = s->ThumbnailAdjust ? "あり" : "なし";
    out->DynamicRange = GetStringHoneycombDynamicRange(s->DynamicRange);
    out->NoiseReduction = GetStringHoneycombNoiseReduction(s->NoiseReduction);
}
