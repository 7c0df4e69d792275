// Raw development of honeycomb mosaics (photosites on a grid turned by 45
// degrees): a pixel holds a sample where its column plus its line is odd,
// and the colours repeat every four lines and four columns.
//
// The eight per-position values (minima, gains, medians) are indexed by
// k = line mod 4 for the first sample of a period of four columns (column 1
// of even lines, column 0 of odd lines) and 4 + line mod 4 for the second
// (column 3 or 2). By index the colours are
//   HC_BGRG  B G R G R G B G     HC_GBGR  G B G R G R G B
//   HC_RGBG  R G B G B G R G     HC_GRGB  G R G B G B G R
// as the manual gains read the codes' letters.
//
// The object is the destination; the mosaic is its plane 0 (float) when the
// in-place form starts. Every check runs before a pixel changes: a refused
// run returns 0 with the image as it was.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ImgBayerToRgb.h"

#include <cstdint>
#include <string>
#include <vector>

// The direction along which the luminance is estimated. Registered as
// "HoneycombDirection" ("DEFAULT", "VERTICAL", "HORIZONTAL", "BOTH").
enum eHONEYCOMB_DIRECT : int {
    HONEYCOMB_DIRECT_DEFAULT = 0,
    HONEYCOMB_DIRECT_VERTICAL = 1,
    HONEYCOMB_DIRECT_HORZONTAL = 2,
    HONEYCOMB_DIRECT_BOTH = 3,
};

// The arguments of one honeycomb development run, passed by value; the gain
// pointer stays the caller's and lives for the call.
struct tagHoneyCombStruct {
    HoneycombCFA cfa = HoneycombCFA::BGRG;
    ImageSourceType bits = SourceTypeReal32;        // 12 or -32
    ImageSourceType color_bits = SourceTypeReal32;  // 16 with bits 12, else -32
    std::int32_t cut_exterior[4] = {0, 0, 0, 0};    // left, top, right, bottom
    int brightness = 0;
    int dynamic_range = 0;
    eHONEYCOMB_DIRECT direction = HONEYCOMB_DIRECT_BOTH;
    int subtract_min = 0;
    float cfa_min[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    int gain_correction = 0;
    int manufacturer_curve = 0;
    double* cfa_gain = nullptr;  // eight gains or null
    int correction_curve = 0;
    double pre_gamma = 1.0;
    int level_cut = 0;
    int use_post_gamma = 0;
    double post_gamma = 1.0;
};

// The honeycomb development. Records "honeycomb_to_rgb" (the form with a
// source).
class QORIMG_EXPORT CImgHoneyCombToRgb : public CImgRawToRgbBase {
public:
    CImgHoneyCombToRgb() = default;
    CImgHoneyCombToRgb(const CImgHoneyCombToRgb& other) = default;
    ~CImgHoneyCombToRgb() override = default;

    // Copies `source` into the object, develops it and records the step
    // (committed whenever the copy succeeded). 1 on success, 0 on failure.
    [[nodiscard]] int Do(tagHoneyCombStruct args, CZylImage* source, int progress);
    // Develops the object's plane 0 in place. 1 on success, 0 on failure.
    [[nodiscard]] int Do(tagHoneyCombStruct args, int progress);

    // The minimum decision on the object's plane 0 (a honeycomb mosaic):
    // fills `cfaMin` and returns 1 when minima are to be subtracted. Its
    // reasoning goes as log lines (UTF-8) to the end of `log` when given.
    [[nodiscard]] int GetSubMinCount(const tagImgRawToRgb_InterfaceDevParam* settings, tagHoneyCombStruct* args,
                                     std::vector<std::string>* log);
    [[nodiscard]] int GetSubMinCount(eIMGRAWTORGB_SUBMINCOUNT_METHOD method, HoneycombCFA cfa, int asShot, double ratio,
                                     float cfaMin[8], std::vector<std::string>* log);
    // Automatic white-balance gains from the eight medians of the object's
    // mosaic less `cfaMin` (may be null). 1, or 0 when `gains` is null.
    [[nodiscard]] int GetWBGainAuto(HoneycombCFA cfa, const float* cfaMin, double gains[8]);
    // The minimum and maximum of the sample positions of one plane; of a
    // "finepixs2pro" frame only its inner part (30 lines, 48 columns in).
    static void GetMinMax(const CImage* image, int plane, double* minimum, double* maximum);

    // The steps, public for the tests of their formulas. Column offset and
    // line phase of a code (0 for a code that is not honeycomb).
    [[nodiscard]] static int GetCFAParam(HoneycombCFA cfa, int* column, int* line);
    // 12-bit data widened to the 16-bit range (every plane).
    [[nodiscard]] static int ChangeBitImage(CImage* work, const tagHoneyCombStruct* args);
    // Gains and curves on plane `plane` of `work` within [low, high].
    [[nodiscard]] static int ToneCurveCorrect(CImage* work, int plane, const tagHoneyCombStruct* args, double low,
                                              double high);
    // The post gamma on every plane of `image`.
    [[nodiscard]] int GammaCorrect(CImage* image, const tagHoneyCombStruct* args);

protected:
    [[nodiscard]] int ArgCheck(const tagHoneyCombStruct* args) const;
};
