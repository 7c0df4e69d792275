// Raw development of Bayer mosaics: the shared vocabulary of the raw
// development (settings record, argument record, colour-filter layouts and
// the other enumerations, their dialog-list rows and Japanese display
// texts), and the Bayer development itself.
//
// Rules shared by the development:
// - The four per-site values of a 2 x 2 cell (gains, minima) are in raster
//   order: (even row, even column), (even row, odd column), (odd row, even
//   column), (odd row, odd column); in a row of odd width the last column
//   takes the even-column value.
// - The object is the destination; the mosaic is its plane 0 (float) when
//   the in-place form starts. Every check runs before a pixel changes: a
//   refused run returns 0 with the image as it was.
// - Whole-block images (any allocation policy but block-wise) are developed
//   by the compiled kernels; block-wise ones, and any failed kernel call, by
//   the row-window path, which works on eight mosaic rows per thread. Both
//   read the mosaic mirrored about its edges (the edge pixel not repeated),
//   so every result pixel is developed whatever the margins. Values are
//   interpolated over the mosaic's columns -2 to W' + 1, W' its width rounded
//   down to even, as the development's window of three mirrored columns on
//   each side gives; of an odd width the second mirrored column on the right
//   keeps the raw value.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include "qorcim/CFAPattern.h"

#include <cstdint>
#include <string>
#include <vector>

// The layouts are CFAPattern's codes (qorcim/CFAPattern.h, registered as
// "CFAPattern"); BayerCFA and HoneycombCFA are its two subsets.
enum class BayerCFA : std::int32_t { NONE = 0, RGGB = 1, GRBG = 2, BGGR = 3, GBRG = 4, GMYC = 5 };
enum class HoneycombCFA : std::int32_t { BGRG = 11, RGBG = 12, GBGR = 13, GRGB = 14 };

enum class eIMGRAWTORGB_WBGAIN_METHOD : std::int32_t { LINEAR = 0, CURVE = 1 };
enum class eIMGRAWTORGB_WBGAIN_VALUE : std::int32_t { AS_SHOT = 0, AUTO = 1, MANUAL = 2 };
enum class eIMGRAWTORGB_SUBMINCOUNT_METHOD : std::int32_t { NONE = 0, COMMON = 1, PER_COLOR = 2, BY_WHITE_BALANCE = 3 };
// Registered as "BayerDisposeMethod".
enum class eBAYER_DISPOSEMETHOD : std::int32_t { NORMAL = 0, ROUNDUP = 1 };
// Registered as "BayerRoundUpGMethod".
enum class eBAYER_ROUNDUPGMETHOD : std::int32_t { G1 = 0, G2 = 1, AVERAGE = 2, MIN = 3, MAX = 4 };

// The development settings that readers and dialogs persist. No
// constructor: callers fill it with DefaultDevParam() and read the stored
// settings over it.
struct tagImgRawToRgb_InterfaceDevParam {
    int Monochrome;
    int WBGain;
    eIMGRAWTORGB_WBGAIN_METHOD WBGainMethod;
    double WBGainMethodCurve;
    eIMGRAWTORGB_WBGAIN_VALUE WBGainValue;
    double WBGainValueR, WBGainValueG, WBGainValueB;
    eIMGRAWTORGB_SUBMINCOUNT_METHOD SubMinCountMethod;
    double SubMinCountStdRatio;
    int Gamma;
    double GammaValue;
    eBAYER_DISPOSEMETHOD DisposeMethod;
    eBAYER_ROUNDUPGMETHOD RoundUpMethod;
    int ThumbnailAdjust;
    int DynamicRange;
    int NoiseReduction;
};

struct tagImgRawToRgb_StringState {
    std::string Image, WBGain, WBGainMethod, WBGainValue, Gamma, SubMinCountMethod, DisposeMethod, ThumbnailAdjust,
        DynamicRange, NoiseReduction;
};

// The arguments of one Bayer development run, passed by value; the two
// pointers stay the caller's and live for the call.
struct tagBayerStruct {
    BayerCFA cfa = BayerCFA::RGGB;
    ImageSourceType bits = SourceTypeReal32;
    ImageSourceType color_bits = SourceTypeReal32;
    std::int32_t cut_exterior[4] = {0, 0, 0, 0};  // left, top, right, bottom
    int brightness = 0;
    int dynamic_range = 0;
    int subtract_min = 0;
    float cfa_min[4] = {0, 0, 0, 0};
    int gain_correction = 0;
    int manufacturer_curve = 0;
    double* cfa_gain = nullptr;  // four gains or null
    int correction_curve = 0;
    double pre_gamma = 1.0;
    int level_cut = 0;
    int use_post_gamma = 0;
    double post_gamma = 1.0;
    eBAYER_DISPOSEMETHOD dispose_method = eBAYER_DISPOSEMETHOD::NORMAL;
    eBAYER_ROUNDUPGMETHOD roundup_g_method = eBAYER_ROUNDUPGMETHOD::AVERAGE;
    int thumbnail_adjust = 0;
    CImage* thumbnail_image = nullptr;  // three planes of 0-255 floats
};

class QORIMG_EXPORT CImgRawToRgbBase : public CZylImage {
public:
    CImgRawToRgbBase() = default;
    CImgRawToRgbBase(const CImgRawToRgbBase& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgRawToRgbBase() override = default;

    // The defaults every caller starts from.
    static tagImgRawToRgb_InterfaceDevParam DefaultDevParam();

    // Value to dialog-list row (the default's row when the value is not
    // listed, 0 when neither is) and row to value (the default outside the
    // list).
    static int CFAPattern2Interface(CFAPattern value, CFAPattern def);
    static CFAPattern Interface2CFAPattern(int index, CFAPattern def);
    static int WBGainMethod2Interface(eIMGRAWTORGB_WBGAIN_METHOD);
    static eIMGRAWTORGB_WBGAIN_METHOD Interface2WBGainMethod(int);
    static int WBGainValue2Interface(eIMGRAWTORGB_WBGAIN_VALUE);
    static eIMGRAWTORGB_WBGAIN_VALUE Interface2WBGainValue(int);
    static int SubMinConutMethod2Interface(eIMGRAWTORGB_SUBMINCOUNT_METHOD);
    static eIMGRAWTORGB_SUBMINCOUNT_METHOD Interface2SubMinConutMethod(int);
    static int BayerDisposeMethod2Interface(eBAYER_DISPOSEMETHOD);
    static eBAYER_DISPOSEMETHOD Interface2BayerDisposeMethod(int);
    static int BayerRoundUpGMethod2Interface(eBAYER_ROUNDUPGMETHOD);
    static eBAYER_ROUNDUPGMETHOD Interface2BayerRoundUpGMethod(int);
    static int HoneycombDynamicRange2Interface(int);
    static int Interface2HoneycombDynamicRange(int);
    static int HoneycombNoiseReduction2Interface(int);
    static int Interface2HoneycombNoiseReduction(int);

    // The manual gains laid out per site (four for Bayer, eight for
    // honeycomb). 1 on success; 0 for a null pointer, a null settings record
    // (gains 1.0) or a layout without gains (gains 1.0; the CFAPattern form
    // leaves them untouched for codes that are neither).
    [[nodiscard]] static int GetWBGainManualValue(CFAPattern cfa, const tagImgRawToRgb_InterfaceDevParam* settings,
                                                  double* gains);
    [[nodiscard]] static int GetWBGainManualValue(BayerCFA cfa, const tagImgRawToRgb_InterfaceDevParam* settings,
                                                  double* gains);
    [[nodiscard]] static int GetWBGainManualValue(HoneycombCFA cfa, const tagImgRawToRgb_InterfaceDevParam* settings,
                                                  double* gains);

    // Display texts (UTF-8); "不明" for a value that is not listed.
    static std::string GetDescriptionCFAPattern(CFAPattern);
    static std::string GetDescriptionCFAPattern(BayerCFA);
    static std::string GetDescriptionCFAPattern(HoneycombCFA);
    static std::string GetStringWBGainMethod(eIMGRAWTORGB_WBGAIN_METHOD);
    static std::string GetStringWBGainValue(eIMGRAWTORGB_WBGAIN_VALUE);
    static std::string GetStringSubMinCountMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD);
    static std::string GetStringBayerDisposeMethod(eBAYER_DISPOSEMETHOD);
    static std::string GetStringBayerRoundUpGMethod(eBAYER_ROUNDUPGMETHOD);
    static std::string GetStringHoneycombDynamicRange(int);
    static std::string GetStringHoneycombNoiseReduction(int);
    // The ten-line summary of a settings record; nothing for a null summary,
    // empty strings for a null settings record.
    static void GetStringState(const tagImgRawToRgb_InterfaceDevParam* settings, tagImgRawToRgb_StringState* state);

protected:
    // The minimum method the Bayer and honeycomb subtractions take: the
    // white-balance choice resolved by `asShot`, the per-colour form only for
    // a pattern code in [firstCode, lastCode]; NONE for none or an unknown
    // method. Each decision adds its log line.
    static eIMGRAWTORGB_SUBMINCOUNT_METHOD ChooseSubMinMethod(eIMGRAWTORGB_SUBMINCOUNT_METHOD method, int asShot,
                                                              int code, int firstCode, int lastCode,
                                                              std::vector<std::string>* log);
};

// The Bayer development. Records "bayer_to_rgb" (the form with a source).
class QORIMG_EXPORT CImgBayerToRgb : public CImgRawToRgbBase {
public:
    CImgBayerToRgb() = default;
    CImgBayerToRgb(const CImgBayerToRgb& other) = default;
    ~CImgBayerToRgb() override = default;

    // Copies `source` into the object, develops it and records the step
    // (committed whenever the copy succeeded). 1 on success, 0 on failure.
    [[nodiscard]] int Do(tagBayerStruct args, CZylImage* source, int progress);
    // Develops the object's plane 0 in place. 1 on success, 0 on failure.
    [[nodiscard]] int Do(tagBayerStruct args, int progress);

    // Both images hold pixels in one block per plane (or one for the whole
    // image) and the layout is one of the four Bayer layouts.
    static bool CanHalide(const tagBayerStruct& args, const CImage* work, const CImage* dest);

    // The minimum decision on the object's plane 0 (a Bayer mosaic): fills
    // `cfaMin` and returns 1 when minima are to be subtracted. Its reasoning
    // goes as log lines (UTF-8) to the end of `log` when given.
    [[nodiscard]] int GetSubMinCount(const tagImgRawToRgb_InterfaceDevParam* settings, tagBayerStruct* args,
                                     std::vector<std::string>* log);
    [[nodiscard]] int GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD method, BayerCFA cfa, int asShot, double ratio,
                                     float cfaMin[4], std::vector<std::string>* log);
    // Automatic white-balance gains from the per-site medians of the
    // object's mosaic less `cfaMin` (may be null); 0 for GMYC and NONE.
    [[nodiscard]] int GetWBGainAuto(BayerCFA cfa, const float* cfaMin, double gains[4]);

    // Half-size development without interpolation (in place).
    [[nodiscard]] int DoRoundUp(tagBayerStruct args, int progress);

    // The tone steps, public for the tests of their formulas: gains and
    // curves on plane `plane` of `work` within [fMin, fMax]; the post gamma
    // on every plane (at most three) of `image`.
    [[nodiscard]] int ToneCurveCorrect(CImage* work, int plane, const tagBayerStruct* args, float fMin, float fMax);
    [[nodiscard]] int GammaCorrect(CImage* image, const tagBayerStruct* args);
    // 12/14-bit data widened to the 16-bit range.
    [[nodiscard]] static int ChangeBitImage(CImage* work, ImageSourceType from, ImageSourceType to, int dynamic);

protected:
    [[nodiscard]] static int GetWBGainAuto(CImage* image, BayerCFA cfa, const float* cfaMin, double gains[4]);
    [[nodiscard]] int ArgCheck(const tagBayerStruct* args) const;
};
