// Halide generators of qorimg's colour kernels: the colour matrix on
// levelled channels, the Lab and lightness planes of three colour planes,
// the red, green and blue planes of a CMY composite, and the LRGB composite
// of a lightness frame with a colour frame given as Lab a and b planes.
//
// Rules shared by every generator here:
// - No two parallel tasks store the same pixel: strips of rows are split
//   with a guarded tail, and so are the tiles inside a strip, so every size
//   is computed and each pixel is stored once.
// - The constants are the float32 values the program's colour conversions
//   use (the float64 ones given as the float64 numbers they are), and every
//   sum is written in the order the oracles of the tests follow; with
//   strict float nothing is fused or regrouped.
// - Every outcome fixed for NaN is written with is_nan().
#include "GeneratorPieces.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

// Rows of a plane kernel with per-row tasks; when `wide` holds, each row in
// vectors of `lanes` with the last vector guarded.
void ScheduleVectorRows(Func f, const Var& x, const Var& y, const Expr& wide, int lanes) {
    f.specialize(wide).vectorize(x, lanes, TailStrategy::GuardWithIf).parallel(y);
    f.parallel(y);
}

// The update of a Func as ScheduleGuardedTiles schedules a pure definition.
void ScheduleGuardedTilesUpdate(Stage s, const Var& x, const Var& y, const Expr& big) {
    Var xo{"xo"}, xi{"xi"}, yo{"yo"}, yi{"yi"};
    s.specialize(big)
        .split(y, yo, yi, kTileRows, TailStrategy::GuardWithIf)
        .split(x, xo, xi, kTileWidth, TailStrategy::GuardWithIf)
        .reorder(xi, yi, xo, yo)
        .vectorize(xi, kTileLanes, TailStrategy::GuardWithIf)
        .parallel(yo);
    s.parallel(y);
}

// ---------------------------------------------------------------------------
// Colour matrix

// Each output channel c (matrix row i) at (x, y), in float64:
//   t_j = (A_ij (v_j - minIn_j)) / rangeIn_j, s = (t_R + t_G) + t_B,
//   corrected = minOut_c + rangeOut_c s,
// then, with `blend`, (1 - fStrength) v_c + fStrength corrected, and the
// result rounded once to float32. Nothing is clamped; a zero input range
// gives IEEE infinities or NaN.
class ColorCorrectFloat : public Generator<ColorCorrectFloat> {
public:
    GeneratorParam<bool> blend{"blend", true};

    Input<Buffer<float, 2>> red_input{"red_input"};
    Input<Buffer<float, 2>> green_input{"green_input"};
    Input<Buffer<float, 2>> blue_input{"blue_input"};
    Input<double> fA11{"fA11"}, fA12{"fA12"}, fA13{"fA13"};
    Input<double> fA21{"fA21"}, fA22{"fA22"}, fA23{"fA23"};
    Input<double> fA31{"fA31"}, fA32{"fA32"}, fA33{"fA33"};

    // fStrength sits between the matrix and the levels, so it and everything
    // after it are added here in argument order.
    void configure() {
        if (blend) fStrength = add_input<double>("fStrength");
        for (const char* c : {"Red", "Green", "Blue"}) {
            levelsIn.push_back(add_input<double>(std::string("f") + c + "LevelMinInput"));
            levelsIn.push_back(add_input<double>(std::string("f") + c + "LevelRangeInput"));
        }
        for (const char* c : {"Red", "Green", "Blue"}) {
            levelsOut.push_back(add_input<double>(std::string("f") + c + "LevelMinOutput"));
            levelsOut.push_back(add_input<double>(std::string("f") + c + "LevelRangeOutput"));
        }
    }

    Output<Buffer<float, 2>> red_output{"red_output"};
    Output<Buffer<float, 2>> green_output{"green_output"};
    Output<Buffer<float, 2>> blue_output{"blue_output"};

    void generate() {
        const Expr v[3] = {cast<double>(red_input(x, y)), cast<double>(green_input(x, y)),
                           cast<double>(blue_input(x, y))};
        const Expr a[3][3] = {{fA11, fA12, fA13}, {fA21, fA22, fA23}, {fA31, fA32, fA33}};
        Func outs[3] = {red_output, green_output, blue_output};
        for (int c = 0; c < 3; ++c) {
            Expr t[3];
            for (int j = 0; j < 3; ++j) t[j] = (a[c][j] * (v[j] - *levelsIn[2 * j])) / *levelsIn[2 * j + 1];
            Expr s = (t[0] + t[1]) + t[2];
            Expr corrected = *levelsOut[2 * c] + *levelsOut[2 * c + 1] * s;
            Expr result = corrected;
            if (blend) result = (Expr(1.0) - *fStrength) * v[c] + *fStrength * corrected;
            outs[c](x, y) = cast<float>(result);
        }
    }

    void schedule() {
        // One task per row; rows of 32 or more in vectors of 32 (widened to
        // float64 in the arithmetic), the last one guarded.
        const OutputImageParam ins[3] = {red_input, green_input, blue_input};
        Func outs[3] = {red_output, green_output, blue_output};
        const OutputImageParam outParams[3] = {red_output, green_output, blue_output};
        for (int c = 0; c < 3; ++c)
            ScheduleVectorRows(outs[c], x, y, AtLeastWide(outParams[c], kRowChunk) && AtLeastWide(ins[c], kRowChunk),
                               kRowChunk);
    }

private:
    Var x{"x"}, y{"y"};
    Input<double>* fStrength = nullptr;
    std::vector<Input<double>*> levelsIn, levelsOut;
};

// ---------------------------------------------------------------------------
// Lab planes

// The program's Lab: XYZ on the CIE 1931 RGB primaries with the equal-energy
// white (every matrix row sums to 5.6508), after a brightness factor on the
// channel mean, the cube-root law above 0.008856 with the linear slopes
// 903.29 (L) and 7.78 (f). The white normalisation and the thresholds are
// folded into the float64 constants below. Cube roots and the brightness
// power are the math library's float64 pow.
struct LabFromRgb {
    Expr L, a, b;
};

constexpr double kLabThreshold = 0.050043488960336724;   // 0.008856f * 5.6508f
constexpr double kWhiteReciprocal = 0.1769660861525256;  // 1 / 5.6508f
constexpr double kThird = 0.3333333333333333;

// f(V) for a tristimulus value V (not yet divided by the white).
Expr LabF(const Expr& v) {
    return select(v > Expr(kLabThreshold), pow(v * Expr(kWhiteReciprocal), Expr(kThird)),
                  Expr(1.3767961873956116) * v + Expr(0.13793103396892548));
}

// The float64 tristimulus values of float32 channels, after the floor and
// the brightness factor.
struct Tristimulus {
    Expr X, Y, Z;
};
Tristimulus TristimulusOf(Expr r, Expr g, Expr b, const Expr& floor0) {
    if (floor0.defined()) {
        // NaN and values not above 0 count as 0.
        auto floored = [&](const Expr& v) { return select(floor0 && (is_nan(v) || !(v > 0.0f)), Expr(0.0f), v); };
        r = floored(r);
        g = floored(g);
        b = floored(b);
    }
    Expr s = cast<double>((r + g) + b);
    Expr k =
        select(is_nan(s), Expr(1.0),
               select(s < Expr(3.0000000350582923e-7), Expr(1.0), pow(s * Expr(kThird), Expr(1.2000000476837158))));
    Expr R = k * cast<double>(r), G = k * cast<double>(g), B = k * cast<double>(b);
    auto c = [](float v) { return Expr(double(v)); };
    return {(c(2.7689f) * R + c(1.7517f) * G) + c(1.1302f) * B, (c(1.0f) * R + c(4.5907f) * G) + c(0.0601f) * B,
            c(0.0565f) * G + c(5.5943f) * B};
}

class ToLabFloat : public Generator<ToLabFloat> {
public:
    GeneratorParam<bool> l_only{"l_only", false};

    Input<Buffer<float, 2>> red{"red"};
    Input<Buffer<float, 2>> green{"green"};
    Input<Buffer<float, 2>> blue{"blue"};
    Input<bool> with_floor0{"with_floor0"};
    Output<Buffer<float, 2>> outputL{"outputL"};

    void configure() {
        if (!l_only) {
            outputA = add_output<Buffer<float, 2>>("outputA");
            outputB = add_output<Buffer<float, 2>>("outputB");
        }
    }

    void generate() {
        const Tristimulus t = TristimulusOf(red(x, y), green(x, y), blue(x, y), with_floor0);
        // Below the threshold L has its own slope (903.29 t_Y), not 116 f - 16.
        Expr L = select(t.Y > Expr(kLabThreshold),
                        Expr(116.0) * pow(t.Y * Expr(kWhiteReciprocal), Expr(kThird)) - Expr(16.0),
                        Expr(159.85169207229987) * t.Y);
        outputL(x, y) = cast<float>(L);
        if (!l_only) {
            (*outputA)(x, y) = cast<float>(Expr(500.0) * (LabF(t.X) - LabF(t.Y)));
            (*outputB)(x, y) = cast<float>(Expr(200.0) * (LabF(t.Y) - LabF(t.Z)));
        }
    }

    void schedule() {
        // Tiles when every buffer is at least 64 x 32, else rows; each output
        // a pass of its own that re-reads the three inputs.
        std::vector<OutputImageParam> all{red, green, blue, outputL};
        std::vector<Func> outs{outputL};
        if (!l_only) {
            all.push_back(*outputA);
            all.push_back(*outputB);
            outs.push_back(*outputA);
            outs.push_back(*outputB);
        }
        Expr big = AtLeast(all[0], kTileWidth, kTileRows);
        for (size_t i = 1; i < all.size(); ++i) big = big && AtLeast(all[i], kTileWidth, kTileRows);
        for (Func f : outs) ScheduleGuardedTiles(f, x, y, big);
    }

private:
    Var x{"x"}, y{"y"};
    Output<Buffer<float, 2>>* outputA = nullptr;
    Output<Buffer<float, 2>>* outputB = nullptr;
};

// ---------------------------------------------------------------------------
// CMY to RGB

enum class CmyChannel { Red, Green, Blue };
const std::map<std::string, CmyChannel> kCmyChannels{{"red", CmyChannel::Red},
                                                     {"green", CmyChannel::Green},
                                                     {"blue", CmyChannel::Blue}};

// Each subtractive filter passes two primaries, so twice a primary's share
// is the sum of the two filters that pass it less the third. Red is formed
// directly; green and blue from half of it, in float32:
//   red (M + Y) - C, green (Y + (C - (Y + M)) 0.5) 2, blue (M + (C - (M + Y)) 0.5) 2.
class Cmy2RgbFloat : public Generator<Cmy2RgbFloat> {
public:
    GeneratorParam<CmyChannel> channel{"channel", CmyChannel::Red, kCmyChannels};

    Input<Buffer<float, 2>> cyan{"cyan"};
    Input<Buffer<float, 2>> magenta{"magenta"};
    Input<Buffer<float, 2>> yellow{"yellow"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr c = cyan(x, y), m = magenta(x, y), ye = yellow(x, y);
        switch (channel) {
            case CmyChannel::Red: output(x, y) = (m + ye) - c; break;
            case CmyChannel::Green: output(x, y) = (ye + (c - (ye + m)) * 0.5f) * 2.0f; break;
            case CmyChannel::Blue: output(x, y) = (m + (c - (m + ye)) * 0.5f) * 2.0f; break;
        }
    }

    void schedule() {
        Expr big = AtLeast(cyan, kTileWidth, kTileRows) && AtLeast(magenta, kTileWidth, kTileRows) &&
                   AtLeast(yellow, kTileWidth, kTileRows) && AtLeast(output, kTileWidth, kTileRows);
        ScheduleGuardedTiles(output, x, y, big);
    }

private:
    Var x{"x"}, y{"y"};
};

// ---------------------------------------------------------------------------
// LRGB composite

// One frame's geometry: the destination pixel shifted, its offset from the
// centre rotated counter-clockwise in a frame whose y axis points up and
// scaled, then put back at the centre, all in float32:
//   u = (x + sx) - cx, v = cy - (y + sy),
//   xs = cx + k (u c - v s), ys = H - (k (u s + v c) + (H - cy)).
struct Frame {
    Expr sx, sy, cx, cy, cosR, sinR, scale;  // scale undefined: 1
};

// The bilinear sample of `in` at the frame's source position of (x, y), or
// `outside` where that position is NaN or outside [0, W) x [0, H) (tested in
// float, before any conversion, so (-1, 0) is outside too).
Expr SampleFrame(const GeneratorInput<Buffer<float, 2>>& in, const Frame& f, const Expr& x, const Expr& y,
                 const Expr& outside) {
    Expr w = cast<float>(in.dim(0).extent()), h = cast<float>(in.dim(1).extent());
    Expr u = (cast<float>(x) + f.sx) - f.cx;
    Expr v = f.cy - (cast<float>(y) + f.sy);
    Expr rx = u * f.cosR - v * f.sinR, ry = u * f.sinR + v * f.cosR;
    if (f.scale.defined()) {
        rx = f.scale * rx;
        ry = f.scale * ry;
    }
    Expr xs = f.cx + rx;
    Expr ys = h - (ry + (h - f.cy));
    Expr out = is_nan(xs) || is_nan(ys) || xs < 0.0f || ys < 0.0f || !(xs < w) || !(ys < h);
    // Inside, the position lies in [0, W) x [0, H), so it converts safely.
    Expr px = select(out, 0.0f, xs), py = select(out, 0.0f, ys);
    // An empty input still needs its sample 0, so the bounds check refuses
    // it instead of letting a read through.
    const SamplePlane plane{in, 0, max(in.dim(0).extent() - 1, 0), 0, max(in.dim(1).extent() - 1, 0)};
    return select(out, outside, SampleBilinearTermsLeftOut(plane, px, py));
}

// Lab (CIE L*, a, b, equal-energy white) to the linear CIE 1931 RGB
// channels after the brightness factor, in float32: the inverse of the Lab
// planes' conversion (same matrix, 903.29 and 7.78), the system solved by
// elimination, blue first, with folded constants; negative channels floored
// at 0; the mean raised to 1/2.2 (k = mean^(1/2.2 - 1)) unless it is below
// 1e-7. Channel `c` of the result.
Expr RgbFromLab(const Expr& L, const Expr& a, const Expr& b, int c) {
    Expr q = L * 0.0086206896f + 0.13793103f;
    Expr Y = select(L > 7.9995365f, (q * q) * q, L * 0.0011070642f);
    Expr fy = select(Y > 0.008856f, pow(Y, 0.33333334f), Y * 7.78f + 0.13793103f);
    Expr fx = a * 0.002f + fy;
    Expr fz = fy + b * -0.005f;
    auto finv = [](const Expr& f) { return select(f > 0.20689303f, (f * f) * f, f * 0.1285347f - 0.017728925f); };
    Expr X = finv(fx), Z = finv(fz);
    Expr t = Z * 61.929882f + (X * 5.6508f + Y * -15.646501f) * 0.0565f;  // 61.36512 blue
    Expr u = Z * 5.6508f + t * -0.091164164f;                             // 0.0565 green
    Expr r = u * -81.251335f + (Y * 5.6508f + t * -0.0009793837f);        // red
    Expr R = max(r, 0.0f), G = max(u, 0.0f) * 17.699116f, B = max(t, 0.0f) * 0.016295902f;
    Expr s = R + (G + B);
    Expr k = select(s < 2.9999998e-7f, 1.0f, pow(s * 0.33333334f, -0.54545456f));
    const Expr channel[3] = {R, G, B};
    return channel[c] * k;
}

class LrgbCompositFloat : public Generator<LrgbCompositFloat> {
public:
    Input<Buffer<float, 2>> inputL{"inputL"};
    Input<Buffer<float, 2>> inputA{"inputA"};
    Input<Buffer<float, 2>> inputB{"inputB"};
    Input<float> shift_x_l{"shift_x_l"}, shift_y_l{"shift_y_l"}, center_x_l{"center_x_l"}, center_y_l{"center_y_l"};
    Input<float> cosR_l{"cosR_l"}, sinR_l{"sinR_l"};
    Input<float> shift_x_ab{"shift_x_ab"}, shift_y_ab{"shift_y_ab"}, center_x_ab{"center_x_ab"},
        center_y_ab{"center_y_ab"};
    Input<float> cosR_ab{"cosR_ab"}, sinR_ab{"sinR_ab"}, scale_ab{"scale_ab"};
    Input<float> outside{"outside"};
    Input<float> fLevelMinR{"fLevelMinR"}, fLevelRangeR{"fLevelRangeR"};
    Input<float> fLevelMinG{"fLevelMinG"}, fLevelRangeG{"fLevelRangeG"};
    Input<float> fLevelMinB{"fLevelMinB"}, fLevelRangeB{"fLevelRangeB"};
    Output<Buffer<float, 2>> outputR{"outputR"};
    Output<Buffer<float, 2>> outputG{"outputG"};
    Output<Buffer<float, 2>> outputB{"outputB"};

    void generate() {
        const Frame l{shift_x_l, shift_y_l, center_x_l, center_y_l, cosR_l, sinR_l, Expr()};
        const Frame ab{shift_x_ab, shift_y_ab, center_x_ab, center_y_ab, cosR_ab, sinR_ab, scale_ab};
        f0(x, y) = SampleFrame(inputL, l, x, y, outside);
        resampledA(x, y) = SampleFrame(inputA, ab, x, y, outside);
        resampledB(x, y) = SampleFrame(inputB, ab, x, y, outside);

        lrgb(c, x, y) = outside;
        for (int ch = 0; ch < 3; ++ch) lrgb(ch, x, y) = RgbFromLab(f0(x, y), resampledA(x, y), resampledB(x, y), ch);

        outputR(x, y) = fLevelMinR + fLevelRangeR * lrgb(0, x, y);
        outputG(x, y) = fLevelMinG + fLevelRangeG * lrgb(1, x, y);
        outputB(x, y) = fLevelMinB + fLevelRangeB * lrgb(2, x, y);
    }

    void schedule() {
        // Every intermediate at the root over the union of the output
        // regions, each stage a parallel pass of its own: tiles when inputL
        // is at least 64 x 32 (the choice rests on it alone), else rows.
        Expr big = AtLeast(inputL, kTileWidth, kTileRows);
        for (Func f : {f0, resampledA, resampledB}) {
            f.compute_root();
            ScheduleGuardedTiles(f, x, y, big);
        }
        lrgb.compute_root();
        {
            Var yo{"yo"}, yi{"yi"};
            lrgb.specialize(big).split(y, yo, yi, kTileRows, TailStrategy::GuardWithIf).parallel(yo);
        }
        for (int ch = 0; ch < 3; ++ch) ScheduleGuardedTilesUpdate(lrgb.update(ch), x, y, big);
        for (Func f : {Func(outputR), Func(outputG), Func(outputB)}) ScheduleGuardedTiles(f, x, y, big);
    }

private:
    Var x{"x"}, y{"y"}, c{"c"};
    Func f0{"f0"}, resampledA{"resampledA"}, resampledB{"resampledB"}, lrgb{"lrgb"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(ColorCorrectFloat, color_correct_float)
HALIDE_REGISTER_GENERATOR(ToLabFloat, tolab_float)
HALIDE_REGISTER_GENERATOR(Cmy2RgbFloat, cmy2rgb_float)
HALIDE_REGISTER_GENERATOR(LrgbCompositFloat, lrgb_composit_float)
