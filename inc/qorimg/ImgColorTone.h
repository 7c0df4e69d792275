// Colour and tone adjustments: brightness and contrast, cut-off, inversion,
// correction curve, automatic stretch and colour, colour balance and colour
// levels, the colour matrix, hue and Lab adjustments, false colour,
// histogram equalisation, channel separation, the pinpoint tone curve,
// normalisation and posterisation.
//
// The rules of ImgLevels.h hold here (the object is the destination; the
// processing rectangle comes from the context; a null source, an image
// without float pixels, a source smaller than the destination or with fewer
// planes is refused: nothing written, nothing recorded, int results 0).
// Where an operation adds refusals of its own, its comment says so. Every
// operation that records history opens its unary record before touching
// pixels and commits it at the end; inside an outer record on the same
// image (a run by name) it stays silent.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ZylImage.h"

#include <array>
#include <cstdint>
#include <vector>

namespace lumivex {
class ImageProcExecuteContext;

// The same direction as `angle` (degrees) within [0, 360); a tiny negative
// angle gives 0, never 360. Not finite: returned unchanged.
QORIMG_EXPORT double degmal(double angle);
}  // namespace lumivex

// Brightness (an offset on the 0..255 display scale) and contrast (a factor
// in 1/256 units of the distance from `average`) per plane, through the
// destination's levels; not clamped. Records "brightness_adjustment".
class QORIMG_EXPORT CImgBright : public CZylImage {
public:
    CImgBright() = default;
    CImgBright(const CImgBright& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgBright() override = default;
    CImgBright& operator=(const CImgBright& other) = default;

    void Do(const float brightness[3], const float contrast[3], double average, CZylImage* source,
            lumivex::ImageProcExecuteContext* context, int progress);
};

// Values at or below the source's level minimum become `min`, the others at
// or above its maximum `max`. Records "cutoff".
class QORIMG_EXPORT CImgCutOff : public CZylImage {
public:
    CImgCutOff() = default;
    CImgCutOff(const CImgCutOff& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgCutOff() override = default;
    CImgCutOff& operator=(const CImgCutOff& other) = default;

    void Do(CZylImage* source, float min, float max, lumivex::ImageProcExecuteContext* context, int progress);
};

// The source's level window mapped reversed onto the destination's. Records
// "invert" without parameters.
class QORIMG_EXPORT CImgInvert : public CZylImage {
public:
    CImgInvert() = default;
    CImgInvert(const CImgInvert& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgInvert() override = default;
    CImgInvert& operator=(const CImgInvert& other) = default;

    void Do(CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
};

// A power curve between two bounds that keeps both fixed; no history. 1
// done, 0 refused (power not above 0 or not finite, low > high, an
// unreadable source, an empty rectangle).
class QORIMG_EXPORT CImgCorrectCurve : public CZylImage {
public:
    CImgCorrectCurve() = default;
    CImgCorrectCurve(const CImgCorrectCurve& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgCorrectCurve() override = default;
    CImgCorrectCurve& operator=(const CImgCorrectCurve& other) = default;

    // Bounds on the display scale of each plane of the source.
    [[nodiscard]] int Do(double power, double low, double high, CZylImage* source, const CRect* rect, int progress);
    // Bounds in raw values, one plane.
    [[nodiscard]] int Do(double power, double low, double high, int plane, CZylImage* source, const CRect* rect,
                         int progress);
};

// Stretch of each colour about its sky background so that its spread
// matches the largest spread times a weight.
class QORIMG_EXPORT CImgAutoStretch : public CZylImage {
public:
    CImgAutoStretch() = default;
    CImgAutoStretch(const CImgAutoStretch& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgAutoStretch() override = default;
    CImgAutoStretch& operator=(const CImgAutoStretch& other) = default;

    // 1 when measured; 0 for a null image, an empty given sky rectangle, no
    // sky found, or a sky rectangle empty once clamped inside the margin
    // (then bg_mean 0 and sigma 1).
    [[nodiscard]] static int CalcAutoStretchParam(CZylImage* image, int margin, int autoSelect, CRect sky,
                                                  const double filter[3], double gains[3], double bg_mean[3],
                                                  double sigma[3], int progress);
    // 0 when either image is null.
    [[nodiscard]] static int AutoStretchAdjustLevel(CZylImage* destination, CZylImage* source, const double gains[3],
                                                    const double bg_mean[3], const double sigma[3]);
    // Stretches the planes both images have; no progress, no history. A
    // deviation of 0 (or not finite) in any colour makes every gain 1.
    void DoStretch(CZylImage* source, int neutral_gray, const double filter[3], const double bg_mean[3],
                   const double sigma[3], const double offset[3], lumivex::ImageProcExecuteContext* context);
};

// Measures the image and stretches it in place with neutral grey and the
// weights and offset of the "Dialog\AutoStretch" settings. 1 done; 0 for a
// grey image or when no sky is found (nothing changed or recorded).
// Records "auto_color".
class QORIMG_EXPORT CImgAutoColor : public CZylImage {
public:
    CImgAutoColor() = default;
    CImgAutoColor(const CImgAutoColor& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgAutoColor() override = default;
    CImgAutoColor& operator=(const CImgAutoColor& other) = default;

    [[nodiscard]] int Do(int progress);
};

// Each plane shifted by its percentage of plane 0's level range (a grey
// image uses red only). Records "color_balance".
class QORIMG_EXPORT CImgColorBalance : public CZylImage {
public:
    CImgColorBalance() = default;
    CImgColorBalance(const CImgColorBalance& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgColorBalance() override = default;
    CImgColorBalance& operator=(const CImgColorBalance& other) = default;

    void Do(double red, double green, double blue, CZylImage* source, lumivex::ImageProcExecuteContext* context,
            int progress);
};

// Display levels of each colour from the source's divided by a factor; no
// pixels, no history. A factor of 0 or NaN keeps that colour's levels.
class QORIMG_EXPORT CImgColorLevelBalance : public CZylImage {
public:
    CImgColorLevelBalance() = default;
    CImgColorLevelBalance(const CImgColorLevelBalance& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgColorLevelBalance() override = default;
    CImgColorLevelBalance& operator=(const CImgColorLevelBalance& other) = default;

    void Do(double red, double green, double blue, CZylImage* source, int progress);
    void Do(double red, double green, double blue, int progress) { Do(red, green, blue, this, progress); }
    // Green and blue of the image given get red's ratio of minimum to
    // maximum.
    void MatchMinLevel(CZylImage* image, int progress);
};

// Row-major 3 x 3 colour matrix; row i gives output colour i.
struct tagMATRIX {
    double a11, a12, a13, a21, a22, a23, a31, a32, a33;
};

// Registered as "ToneMode".
enum class ToneOffset : std::int32_t { NONE = 0, MIN = 1, VALUE = 2 };

// A colour matrix with a strength. Records "color_adjustment".
class QORIMG_EXPORT CImgColorCorrect : public CZylImage {
public:
    CImgColorCorrect() = default;
    CImgColorCorrect(const CImgColorCorrect& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgColorCorrect() override = default;
    CImgColorCorrect& operator=(const CImgColorCorrect& other) = default;

    // In place about the tone offset over the whole image. 0 for a null
    // matrix, a grey image or a tone outside NONE..VALUE; 1 without a
    // record for strength <= 0 (or NaN).
    [[nodiscard]] int Do(const tagMATRIX* matrix, double strength, ToneOffset tone, float tone_offset, int round_zero,
                         int progress);
    // From the source through both images' levels over the rectangle. 0 for
    // a null matrix, a grey destination or a tone outside NONE..VALUE.
    [[nodiscard]] int Do(const tagMATRIX* matrix, double strength, ToneOffset tone, float tone_offset, int round_zero,
                         CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
};

// Moves the centre of a band of hue angles by `adjust` (limited to
// 0.4 x |range|) while its edges stay. The source must have three planes.
// Records "hue_adjustment" (also for a grey destination, which is left as
// it was).
class QORIMG_EXPORT CImgHueAdjust : public CZylImage {
public:
    CImgHueAdjust() = default;
    CImgHueAdjust(const CImgHueAdjust& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgHueAdjust() override = default;
    CImgHueAdjust& operator=(const CImgHueAdjust& other) = default;

    void Do(double hue, double range, double adjust, CZylImage* source, lumivex::ImageProcExecuteContext* context,
            int progress);
};

// Scales a* and b* of a Lab source (the scale of MakeLabPlane) by separate
// factors for their signs and writes RGB. Both images need three planes.
// Records "lab_color_adjustment".
class QORIMG_EXPORT CImgLabColorEnhance : public CZylImage {
public:
    CImgLabColorEnhance() = default;
    CImgLabColorEnhance(const CImgLabColorEnhance& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgLabColorEnhance() override = default;
    CImgLabColorEnhance& operator=(const CImgLabColorEnhance& other) = default;

    void Do(CZylImage* source, double ap, double am, double bp, double bm, lumivex::ImageProcExecuteContext* context,
            int progress);
    void Do(CZylImage* source, double a, double b, lumivex::ImageProcExecuteContext* context, int progress) {
        Do(source, a, a, b, b, context, progress);
    }
};

// Brightness through a false-colour palette across a window. The
// destination must be colour. Records "pseudo_color".
class QORIMG_EXPORT CImgFalseColor : public CZylImage {
public:
    // Registered as "PseudoColorPalette".
    enum Palette : std::int32_t { RAINBOW1 = 0, RAINBOW2 = 1, BLUE = 2, CYAN = 3, CINNABAR = 4, BLACK_BODY = 5 };

    CImgFalseColor() = default;
    CImgFalseColor(const CImgFalseColor& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgFalseColor() override = default;
    CImgFalseColor& operator=(const CImgFalseColor& other) = default;

    void Do(double min, double max, Palette palette, int repeat, CZylImage* source,
            lumivex::ImageProcExecuteContext* context, int progress);

    // The palette colour (0..255 each) at a position; NaN and -inf count as
    // 0, +inf as 255. Another palette value gives a grey ramp.
    static void GetFalseColor(float value, Palette palette, int repeat, float* red, float* green, float* blue);
    // The 256-entry table of CINNABAR or CYAN (red, green, blue bytes).
    static const std::array<std::array<std::uint8_t, 3>, 256>& Table(Palette palette);
};

// Exact rank equalisation of each plane; writes at the source's coordinates
// and sets the source's levels to each plane's range. Refused (0) besides
// the shared rules when the destination is smaller than the source or has
// fewer planes. Records "histogram_equalization" ("DEBUG" only when set).
class QORIMG_EXPORT CImgHstEql : public CZylImage {
public:
    CImgHstEql() = default;
    CImgHstEql(const CImgHstEql& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgHstEql() override = default;
    CImgHstEql& operator=(const CImgHstEql& other) = default;

    // With debug, equal values keep raster order (exact and repeatable);
    // otherwise they are ordered by random keys.
    [[nodiscard]] int Do(CZylImage* source, bool debug);
};

// One RGB or CMY channel of a colour source into a one-plane destination of
// its size. Records "select_channel".
class QORIMG_EXPORT CImgSeparation : public CZylImage {
public:
    // Registered as "SelectChannel".
    enum SelectChannel : std::int32_t { RED = 0, GREEN = 1, BLUE = 2, CYAN = 3, MAGENTA = 4, YELLOW = 5 };

    CImgSeparation() = default;
    CImgSeparation(const CImgSeparation& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgSeparation() override = default;
    CImgSeparation& operator=(const CImgSeparation& other) = default;

    void Do(CZylImage* source, SelectChannel channel, int progress);
};

// A generalised hyperbolic stretch about a stretch point with straight
// continuations below the shadow and above the highlight point (points in
// pixel values, normalised by the destination's plane-0 levels). Records
// "pinpoint_tone_curve_adjustment"; writes and records nothing when the
// normalised points are not finite or not shadow <= stretch <= highlight.
class QORIMG_EXPORT CImgPinpointToneCurve : public CZylImage {
public:
    CImgPinpointToneCurve() = default;
    CImgPinpointToneCurve(const CImgPinpointToneCurve& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgPinpointToneCurve() override = default;
    CImgPinpointToneCurve& operator=(const CImgPinpointToneCurve& other) = default;

    void Do(double strength, double local_contrast, double stretch_point, double shadow, double highlight,
            CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
    // 1001 entries T(i / 1000).
    void GetToneCurve(double strength, double local_contrast, double stretch_point, double shadow, double highlight,
                      std::vector<double>* curve) const;
    static double CalculatePINPOINT(double x, double D, double B, double SP, double HP, double LP);
};

// Each plane given a target mean, deviation or both. Records "normalize".
class QORIMG_EXPORT CImgNormalize : public CZylImage {
public:
    CImgNormalize() = default;
    CImgNormalize(const CImgNormalize& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgNormalize() override = default;
    CImgNormalize& operator=(const CImgNormalize& other) = default;

    // One target per destination plane; both null: nothing done.
    void Do(CZylImage* source, const float* means, const float* sigmas, int progress);
};

// Posterisation into N steps of each plane's level range (N limited to
// 1..256). Records "posterize".
class QORIMG_EXPORT CImgReduceTone : public CZylImage {
public:
    CImgReduceTone() = default;
    CImgReduceTone(const CImgReduceTone& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgReduceTone() override = default;
    CImgReduceTone& operator=(const CImgReduceTone& other) = default;

    void Do(int step, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress);
};
