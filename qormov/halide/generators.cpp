// Halide generators of qormov's kernels: the samples of one plane of SER
// file lines into floats.
#include "Halide.h"

#include <cstdint>

namespace {
using namespace Halide;

// The common form: output(x, y) = float(sample(x * step, y)), `step`
// samples from one pixel to the next (1 for a mono line, 3 for an RGB line
// whose planes lie side by side). Lines are y, so a run of lines of a file
// chunk goes out in one call when the output lines are evenly spaced. The
// vector loop guards its tail: any width is written exactly, and the input
// asked for ends at the last sample used. Both usual steps are compiled as
// constants (dense or three-way interleaved loads); other steps take the
// general loop.
template <typename G>
void ScheduleLines(G& g, Func output, const Expr& step, const Var& x) {
    output.vectorize(x, g.natural_vector_size(Float(32)) * 2, TailStrategy::GuardWithIf);
    output.specialize(step == 1);
    output.specialize(step == 3);
}

// 8-bit samples, shifted right by `shift` bits first (the depth of a
// sample below 8 bits in the high bits of its byte).
class SerUint8Float : public Generator<SerUint8Float> {
public:
    Input<Buffer<uint8_t, 2>> input{"input"};
    Input<int32_t> step{"step"};
    Input<int32_t> shift{"shift"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = cast<float>(input(x * step, y) >> cast<uint8_t>(clamp(shift, 0, 7)));
        ScheduleLines(*this, output, step, x);
    }

private:
    Var x{"x"}, y{"y"};
};

// 16-bit samples in the machine's own byte order.
class SerUint16NormalFloat : public Generator<SerUint16NormalFloat> {
public:
    Input<Buffer<uint16_t, 2>> input{"input"};
    Input<int32_t> step{"step"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        output(x, y) = cast<float>(input(x * step, y));
        ScheduleLines(*this, output, step, x);
    }

private:
    Var x{"x"}, y{"y"};
};

// 16-bit samples in the other byte order: the two bytes are exchanged.
class SerUint16ReverseFloat : public Generator<SerUint16ReverseFloat> {
public:
    Input<Buffer<uint16_t, 2>> input{"input"};
    Input<int32_t> step{"step"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        Expr v = input(x * step, y);
        output(x, y) = cast<float>((v >> 8) | (v << 8));
        ScheduleLines(*this, output, step, x);
    }

private:
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(SerUint8Float, ser_uint8_float)
HALIDE_REGISTER_GENERATOR(SerUint16NormalFloat, ser_uint16_normal_float)
HALIDE_REGISTER_GENERATOR(SerUint16ReverseFloat, ser_uint16_reverse_float)
