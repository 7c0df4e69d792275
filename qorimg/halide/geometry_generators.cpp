// Halide generators of qorimg's geometry kernels: copy, crop and the paste
// family (windowed writes that leave the rest of the output as it was), the
// whole-pixel and fractional translations and their coverage masks.
//
// Coordinates are absolute: a pixel's coordinate is its index plus its
// dimension's minimum, and inputs are read at coordinates derived from the
// output pixel's. Pixels are moved bit for bit wherever no sampling kernel is
// involved. Every check (types, dimensions, the regions read and written,
// strides, sizes) comes before the first write, so a refused call writes
// nothing.
#include "GeneratorPieces.h"

namespace {

using namespace Halide;
using namespace lumivex::halide_pieces;

// ---------------------------------------------------------------------------
// Copy, crop and rectangle paste

// output(x, y) = input(x, y) over the output's region; the input must hold
// that region.
class CopyFloat : public Generator<CopyFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() { output(x, y) = input(x, y); }
    void schedule() { ScheduleRowCopy(output, x, y, AtLeastWide(input, kRowChunk) && AtLeastWide(output, kRowChunk)); }

private:
    Var x{"x"}, y{"y"};
};

// Writes output(x, y) = input(x + sx, y + sy) wherever the source lies in
// columns loX..hiX and rows loY..hiY (inclusive), and nothing elsewhere.
// The written pixels form one rectangle (possibly empty), an update's domain
// behind a pure definition that computes nothing. The source coordinates are
// clamped into the rectangle, so that the region required of the input is
// the clamped range of the output's own columns and rows: never outside the
// rectangle, one edge pixel when nothing is written.
void DefineWindowCopy(Func output, Func input, const Expr& loX, const Expr& hiX, const Expr& loY, const Expr& hiY,
                      const Expr& sx, const Expr& sy, RDom* r) {
    Var x{"x"}, y{"y"};
    output(x, y) = undef<float>();
    const OutputImageParam out = output.output_buffer();
    Expr wx0 = max(out.dim(0).min(), loX - sx), wx1 = min(out.dim(0).max(), hiX - sx);
    Expr wy0 = max(out.dim(1).min(), loY - sy), wy1 = min(out.dim(1).max(), hiY - sy);
    *r = RDom(wx0, wx1 - wx0 + 1, wy0, wy1 - wy0 + 1, "window");
    output(r->x, r->y) = input(clamp(r->x + sx, loX, hiX), clamp(r->y + sy, loY, hiY));
}

// Only output pixels whose source (x + offset_x, y + offset_y) lies in the
// input are written.
class CropFloat : public Generator<CropFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> offset_x{"offset_x"};
    Input<int32_t> offset_y{"offset_y"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        DefineWindowCopy(output, input, input.dim(0).min(), input.dim(0).max(), input.dim(1).min(), input.dim(1).max(),
                         offset_x, offset_y, &r);
    }
    void schedule() {
        ScheduleRowCopyUpdate(output.update(), r.x, r.y,
                              AtLeastWide(input, kRowChunk) && AtLeastWide(output, kRowChunk));
    }

private:
    RDom r;
};

// Only output pixels whose source (x + shift_x, y + shift_y) lies in the
// input rectangle [start_x, end_x) x [start_y, end_y) are written.
class PasteRectFloat : public Generator<PasteRectFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> start_x{"start_x"};
    Input<int32_t> end_x{"end_x"};
    Input<int32_t> start_y{"start_y"};
    Input<int32_t> end_y{"end_y"};
    Input<int32_t> shift_x{"shift_x"};
    Input<int32_t> shift_y{"shift_y"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        // An empty rectangle clamps every source to (start_x, start_y):
        // Halide's clamp(v, lo, hi) is max(min(v, hi), lo).
        DefineWindowCopy(output, input, start_x, end_x - 1, start_y, end_y - 1, shift_x, shift_y, &r);
    }
    void schedule() {
        ScheduleRowCopyUpdate(output.update(), r.x, r.y,
                              AtLeastWide(input, kRowChunk) && AtLeastWide(output, kRowChunk));
    }

private:
    RDom r;
};

// ---------------------------------------------------------------------------
// Window pastes: paste(x, y) = input(x - start_x + shift_x, y - start_y +
// shift_y) for the window [start_x, end_x) x [start_y, end_y) of output
// coordinates, serially on the calling thread. The window's domain has the
// extents end - start as given, so the entry checks start >= the output's
// minimum, end <= its maximum + 1 and the source window likewise even when
// the window is empty (a domain of extent <= 0 runs no iteration).

template <typename T, int D>
class Paste : public Generator<Paste<T, D>> {
public:
    GeneratorInput<Buffer<T, D>> input{"input"};
    GeneratorInput<int32_t> start_x{"start_x"};
    GeneratorInput<int32_t> end_x{"end_x"};
    GeneratorInput<int32_t> start_y{"start_y"};
    GeneratorInput<int32_t> end_y{"end_y"};
    GeneratorInput<int32_t> shift_x{"shift_x"};
    GeneratorInput<int32_t> shift_y{"shift_y"};
    GeneratorOutput<Buffer<T, D>> paste{"paste"};

    void generate() {
        if constexpr (D == 2) {
            r = RDom(start_x, end_x - start_x, start_y, end_y - start_y, "window");
            paste(x, y) = undef<T>();
            paste(r.x, r.y) = input(r.x - start_x + shift_x, r.y - start_y + shift_y);
        } else {
            // Channels 0 to 2 of interleaved pixels; any further channel is
            // left alone.
            r = RDom(0, 3, start_x, end_x - start_x, start_y, end_y - start_y, "window");
            paste(c, x, y) = undef<T>();
            paste(r.x, r.y, r.z) = input(r.x, r.y - start_x + shift_x, r.z - start_y + shift_y);
        }
    }
    void schedule() {
        if constexpr (D == 2) {
            // Rows in order, each in vectors with a guarded last step.
            paste.update().vectorize(r.x, this->get_target().template natural_vector_size<T>() * 2,
                                     TailStrategy::GuardWithIf);
        } else {
            paste.update().unroll(r.x);
        }
    }

private:
    Var c{"c"}, x{"x"}, y{"y"};
    RDom r;
};

using PasteFloat = Paste<float, 2>;
using PasteUint32 = Paste<uint32_t, 2>;
using PasteUint16 = Paste<uint16_t, 2>;
using PasteUint8 = Paste<uint8_t, 2>;
using Paste3dUint8 = Paste<uint8_t, 3>;

// Every pixel of the output's region set to `fill` (row tasks), then the
// window pasted as paste_float does (serially, after every fill task).
class PasteWithFillFloat : public Generator<PasteWithFillFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<float> fill{"fill"};
    Input<int32_t> start_x{"start_x"};
    Input<int32_t> end_x{"end_x"};
    Input<int32_t> start_y{"start_y"};
    Input<int32_t> end_y{"end_y"};
    Input<int32_t> shift_x{"shift_x"};
    Input<int32_t> shift_y{"shift_y"};
    Output<Buffer<float, 2>> paste{"paste"};

    void generate() {
        r = RDom(start_x, end_x - start_x, start_y, end_y - start_y, "window");
        paste(x, y) = fill;
        paste(r.x, r.y) = input(r.x - start_x + shift_x, r.y - start_y + shift_y);
    }
    void schedule() {
        ScheduleRowCopy(paste, x, y, AtLeastWide(input, kRowChunk) && AtLeastWide(paste, kRowChunk));
        paste.update().vectorize(r.x, natural_vector_size<float>() * 2, TailStrategy::GuardWithIf);
    }

private:
    Var x{"x"}, y{"y"};
    RDom r;
};

// ---------------------------------------------------------------------------
// Translations and coverage masks
//
// A positive shift moves the picture right (down): output (x, y) shows the
// source at (x - shift_x, y - shift_y). The inside tests are inclusive at the
// lower limits and strict at the upper ones, and each mask uses the very
// expression of the members it describes.

Expr TilesFit(const OutputImageParam& a, const OutputImageParam& b) {
    return AtLeast(a, kTileWidth, kTileRows) && AtLeast(b, kTileWidth, kTileRows);
}

// Input pixels copied bit for bit where the source lies in the input's
// declared region, `outside` elsewhere. The source coordinate is clamped into
// that region, so the input must hold the clamped range of the output's
// columns and rows (an input without pixels is refused).
class TranslateIntshiftFloat : public Generator<TranslateIntshiftFloat> {
public:
    Input<Buffer<float, 2>> input{"input"};
    Input<int32_t> shift_x{"shift_x"};
    Input<int32_t> shift_y{"shift_y"};
    Input<float> outside{"outside"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr inside = IntShiftInside(x, y, shift_x, shift_y, input.dim(0).min(), input.dim(0).extent(),
                                     input.dim(1).min(), input.dim(1).extent());
        // `likely` lets the loops split at the covered area's edges, so that
        // its interior is a plain copy.
        Expr sx = clamp(likely(x - ClampShift(shift_x)), input.dim(0).min(), input.dim(0).max());
        Expr sy = clamp(likely(y - ClampShift(shift_y)), input.dim(1).min(), input.dim(1).max());
        output(x, y) = select(inside, input(sx, sy), outside);
    }
    void schedule() { ScheduleTiles(output, x, y, TilesFit(input, output)); }

private:
    Var x{"x"}, y{"y"};
};

class TranslateIntshiftMask : public Generator<TranslateIntshiftMask> {
public:
    Input<int32_t> width{"width"};
    Input<int32_t> height{"height"};
    Input<int32_t> shift_x{"shift_x"};
    Input<int32_t> shift_y{"shift_y"};
    Output<Buffer<int32_t, 2>> output{"output"};

    void generate() { output(x, y) = select(IntShiftInside(x, y, shift_x, shift_y, 0, width, 0, height), 1, 0); }
    void schedule() { ScheduleTiles(output, x, y, AtLeast(output, kTileWidth, kTileRows)); }

private:
    Var x{"x"}, y{"y"};
};

class TranslateFloatshiftMask : public Generator<TranslateFloatshiftMask> {
public:
    Input<int32_t> width{"width"};
    Input<int32_t> height{"height"};
    Input<float> shift_x{"shift_x"};
    Input<float> shift_y{"shift_y"};
    Output<Buffer<int32_t, 2>> output{"output"};

    void generate() { output(x, y) = select(FloatShiftInside(x, y, shift_x, shift_y, width, height), 1, 0); }
    void schedule() { ScheduleTiles(output, x, y, AtLeast(output, kTileWidth, kTileRows)); }

private:
    Var x{"x"}, y{"y"};
};

// The sample of `input` at (X - shift_x, Y - shift_y) where the shifted
// plane covers the pixel, `outside` elsewhere. The sample is evaluated for
// every pixel (its taps are clamped, so every read stays in the input); a
// NaN shift counts as 0 for the position and as outside for the test, so no
// pixel keeps a sample of a position that is not a number. Nearest, bilinear
// and bicubic clamp their taps into columns 0..W-1 and rows 0..H-1, the
// Lanczos kernels into the input's declared region; the inside test takes
// the input to begin at (0, 0) for all.
class TranslateFloatshift : public Generator<TranslateFloatshift> {
public:
    GeneratorParam<Sampler> sampler{"sampler", Sampler::Bilinear, kSamplerNames};

    Input<Buffer<float, 2>> input{"input"};
    Input<float> shift_x{"shift_x"};
    Input<float> shift_y{"shift_y"};
    Input<float> outside{"outside"};
    Output<Buffer<float, 2>> composit{"composit"};

    void generate() {
        Expr inside = FloatShiftInside(x, y, shift_x, shift_y, input.width(), input.height());
        Expr px = cast<float>(x) - NanToZero(shift_x);
        Expr py = cast<float>(y) - NanToZero(shift_y);
        const SamplePlane zeroBased{input, 0, input.width() - 1, 0, input.height() - 1};
        const SamplePlane declared{input, input.dim(0).min(), input.dim(0).max(), input.dim(1).min(),
                                   input.dim(1).max()};
        Expr v;
        switch (Sampler(sampler)) {
            case Sampler::Nearest: v = SampleNearest(zeroBased, px, py); break;
            case Sampler::Bilinear: v = SampleBilinear(zeroBased, px, py); break;
            // The horizontal position depends on x alone: its taps and
            // weights are computed once per column of a tile (the same
            // values as per pixel).
            case Sampler::Bicubic:
                columns(x) = WeightTuple(BicubicAxis(px, -0.5));
                v = BicubicFromAxes(zeroBased, AxisFrom(BicubicAxis(px, -0.5).i, columns(x), 4), BicubicAxis(py, -0.5));
                break;
            case Sampler::Lanczos2:
                columns(x) = WeightTuple(LanczosAxis(px, 2));
                v = LanczosFromAxes(declared, AxisFrom(LanczosAxis(px, 2).i, columns(x), 4), LanczosAxis(py, 2));
                break;
            case Sampler::Lanczos3:
                columns(x) = WeightTuple(LanczosAxis(px, 3));
                v = LanczosFromAxes(declared, AxisFrom(LanczosAxis(px, 3).i, columns(x), 6), LanczosAxis(py, 3));
                break;
        }
        composit(x, y) = select(inside, v, outside);
    }
    void schedule() {
        if (columns.defined()) {
            ScheduleTilesWithColumns(composit, columns, x, y, TilesFit(input, composit));
        } else {
            ScheduleTiles(composit, x, y, TilesFit(input, composit));
        }
    }

private:
    Var x{"x"}, y{"y"};
    Func columns{"columns"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(CopyFloat, copy_float)
HALIDE_REGISTER_GENERATOR(CropFloat, crop_float)
HALIDE_REGISTER_GENERATOR(PasteRectFloat, paste_rect_float)
HALIDE_REGISTER_GENERATOR(PasteFloat, paste_float)
HALIDE_REGISTER_GENERATOR(PasteUint32, paste_uint32)
HALIDE_REGISTER_GENERATOR(PasteUint16, paste_uint16)
HALIDE_REGISTER_GENERATOR(PasteUint8, paste_uint8)
HALIDE_REGISTER_GENERATOR(Paste3dUint8, paste3d_uint8)
HALIDE_REGISTER_GENERATOR(PasteWithFillFloat, paste_with_fill_float)
HALIDE_REGISTER_GENERATOR(TranslateIntshiftFloat, translate_intshift_float)
HALIDE_REGISTER_GENERATOR(TranslateIntshiftMask, translate_intshift_mask)
HALIDE_REGISTER_GENERATOR(TranslateFloatshiftMask, translate_floatshift_mask)
HALIDE_REGISTER_GENERATOR(TranslateFloatshift, translate_floatshift)
