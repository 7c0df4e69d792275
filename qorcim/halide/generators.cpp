// Halide generators of qorcim's kernels.
//
// Every schedule here computes every size: a vector path is taken only when
// the arrays are at least one vector wide (its last vector then moves back to
// end at the last element), narrower arrays go element by element.
#include "Halide.h"

namespace {
using namespace Halide;

// Byte-wise copy of a two-dimensional byte array (a block of image lines).
class CopyUint8 : public Generator<CopyUint8> {
public:
    Input<Buffer<uint8_t, 2>> input{"input"};
    Output<Buffer<uint8_t, 2>> output{"output"};

    void generate() { output(x, y) = input(x, y); }
    void schedule() {
        constexpr int kVector = 128;
        output.parallel(y);
        output.specialize(output.width() >= kVector && input.width() >= kVector)
            .vectorize(x, kVector, TailStrategy::ShiftInwards);
    }

private:
    Var x{"x"}, y{"y"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(CopyUint8, copy_uint8)
