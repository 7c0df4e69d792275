// Level and tone operations: arithmetic with a constant, tone-curve tables
// with the solar H-alpha correction, and the spline interpolation of the
// batch development.
//
// Rules every operation here shares:
// - An operation object is its own destination: the caller gives it the
//   source's size and planes and the display levels the operation reads,
//   then calls Do with the source (which may be the object itself).
// - The processing rectangle is the context's partial rectangle with each
//   edge clamped into the image (null context: the whole image); edges are
//   not reordered, so left >= right or top >= bottom processes nothing.
//   Pixels outside the rectangle keep what the destination held.
// - A null source, an image without pixels, a source smaller than the
//   destination or with fewer planes is refused: nothing is written and no
//   history is recorded (int results give 0).
// - Three execution forms give the same pixels: whole planes through a
//   Halide kernel when both images keep each plane in one block, an OpenMP
//   loop over lines when the SIMD setting includes SSE, and a serial loop
//   over lines. Each operation states which it has and when.
// - Operations that record history open a unary record through
//   make_unary_history_committer before touching pixels; inside an outer
//   record on the same image (a run by name) that record stays silent.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/ParameterEnums.h"
#include "qorimg/Spline.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageHistoryCommitter.h"
#include "qorcim/ImageParameters.h"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumivex {

class ImageProcExecuteContext;

// The unary record (kind 4) of a one-source operation on the target, with
// the context's processing context (none for a null context). Nothing is
// recorded until the caller commits.
QORIMG_EXPORT ImageHistoryCommitter make_unary_history_committer(CImage* target, const std::string& name,
                                                                 CImage* source, const ImageParameters& params,
                                                                 ImageProcExecuteContext* context);

}  // namespace lumivex

// Adds, subtracts, multiplies or divides every pixel by a constant (as a
// 32-bit float) in raw scale, without regard to the levels. Records
// "arithmetic_calculation" with "value", "method" and "cut_zero".
class QORIMG_EXPORT CImgCalculation : public CZylImage {
public:
    // Registered as "ArithmeticOperator".
    enum Operator : std::int32_t { ADD = 0, SUB = 1, MUL = 2, DIV = 3 };

    CImgCalculation() = default;
    CImgCalculation(const CImgCalculation& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgCalculation() override = default;
    CImgCalculation& operator=(const CImgCalculation& other) = default;

    // SUB with cut_zero raises results below 0 to 0. DIV by 0 and an
    // operator outside ADD..DIV copy the source into the rectangle (an
    // in-place run changes nothing) and still record the step.
    void Do(double value, Operator method, int cut_zero, CZylImage* source, lumivex::ImageProcExecuteContext* context,
            int progress);
    // The same with any processing image as the destination (the operation
    // catalogue holds plain images).
    static void Run(CZylImage& destination, double value, Operator method, int cut_zero, CZylImage* source,
                    lumivex::ImageProcExecuteContext* context, int progress);
};

// Maps pixels through tone-curve tables within the destination's display
// levels: position i of a table of N entries stands for i / (N - 1) of the
// level range and holds an output fraction of it. Table 0 is the master
// curve; tables 1..3 are the colour curves of planes 0..2, read only for a
// colour image, which passes each plane through its colour curve and then
// the master curve. Lookups truncate (no interpolation); above the range a
// curve continues from its own end value with its last slope (never
// falling), below it gives 0. These members record no history: the caller
// records the step.
class QORIMG_EXPORT CImgToneCurve : public CZylImage {
public:
    CImgToneCurve() = default;
    CImgToneCurve(const CImgToneCurve& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgToneCurve() override = default;
    CImgToneCurve& operator=(const CImgToneCurve& other) = default;

    // Caption 6114 for a caption selector of 0, else 6194. Does nothing for
    // N below 2, a null table among those read, or fewer than 4 tables for a
    // colour image (1 for a grey one).
    void Do(std::span<const float* const> tables, int N, CZylImage* source, lumivex::ImageProcExecuteContext* context,
            int progress, int caption);
    // One table per curve from its points (natural cubic spline; at most the
    // first four curves), then Do. Does nothing for N below 2, no curve,
    // fewer y lists than x lists, a curve of fewer than two points or of x
    // not strictly rising, or too few curves for the image.
    void DoByPoints(int N, const std::vector<std::vector<float>>& x, const std::vector<std::vector<float>>& y,
                    CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress, int caption);
    // The 256-entry H-alpha curve: entries below trunc(255 x threshold) (at
    // most all 256) stretched by brightness / (255 x threshold); red passes
    // through it twice, green and blue through the master curve only.
    void DoHAlpha(double threshold, double brightness, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                  int progress);
    // Every plane's levels from the source's plane-0 extremes over its
    // non-zero pixels: (minimum, maximum x maximum_scale).
    void DoHAlphaLevel(double maximum_scale, CZylImage* source);

    // The table of N entries of one curve (x strictly rising, at least two
    // points, fractions 0..1): linear for two points, else the natural cubic
    // spline sampled from s = trunc(N x[0]) to e = trunc((N - 1) x[n - 1])
    // (both clamped into 0..N - 1) and clamped to 0..1; flat outside s..e.
    static std::vector<float> MakeToneTable(std::size_t N, const std::vector<float>& x, const std::vector<float>& y);
    // The table of N entries of a preset: entry j of h = float(j / double(N -
    // 1)) (h = 0 for N = 1) is h, sqrtf(h), (expf(h) - 1) / (e - 1), or h +
    // 0.1 sin(2h pi - pi) and h + 0.1 sin(2h pi) with 2h formed in float and
    // the rest in double, each stored as float. The tone-curve dialog and the
    // replay of recorded presets share these steps, so both give the same
    // bits; a value outside the enumeration gives LINEAR.
    static std::vector<float> MakePresetTable(std::size_t N, ToneCurvePreset preset);
    // One lookup on the 0..255 scale (v outside it: CalcToneCurve).
    static double CalcToneNormal(double v, int N, const float* table);
    // The continuation outside 0..255: 0 below; above, 255 x T[last] plus
    // the last slope (at least 0) times (v - 255 x T[last]).
    static double CalcToneCurve(const float* table, int last, double v);
};

// Maps pixels through spline curves (curve 0 the master, 1..3 the colour
// curves of planes 0..2, read for a colour image only; positions and values
// are fractions of the destination's level range). A value at or above the
// level maximum passes unchanged, one at or below the minimum becomes the
// minimum; inside, the curve's value limited to 0..1, or the value itself
// above the curve's last point. Records "spline_interpolation" without
// parameters.
class QORIMG_EXPORT CImgSplineInterpolation : public CZylImage {
public:
    CImgSplineInterpolation() = default;
    CImgSplineInterpolation(const CImgSplineInterpolation& other) : CZylImage(other, ProgressPtr{}) {}
    ~CImgSplineInterpolation() override = default;
    CImgSplineInterpolation& operator=(const CImgSplineInterpolation& other) = default;

    // CSpline::CalcSpline on curve 0 and, for a colour image, curves 1..3
    // (those present); always 1, since curves of two points need no
    // coefficients.
    int CalcSplineParam(std::span<SplinePoints> curves);
    // Always 0. Refused (nothing written or recorded) besides the shared
    // rules when a colour image is given fewer than 4 curves (1 for grey).
    int Do(std::span<const SplinePoints> curves, CZylImage* source, lumivex::ImageProcExecuteContext* context,
           int progress);

    // The curve stage: v >= 1 gives v, v <= 0 gives 0, else the curve's
    // value limited to 0..1, v above its last point, 0 where it has none.
    static double GetSplineValue(double v, const SplinePoints& curve);
};
