// Halide generators of qorfts's kernels: row thinning for previews (the
// byte-order reversal is platform/halide/byte_order_generator.cpp).
#include "Halide.h"

#include <cstdint>

namespace {
using namespace Halide;

// output(x) = input(x * nRatio): every nRatio-th element of a row, for
// unsigned elements of `element_bits` bits (8, 16, 32 or 64). The input must
// cover what the output's range reaches; Halide's bounds check refuses any
// buffer that does not, before anything is written. The strided loads are
// gathers whatever the vector width, and the loop runs at memory speed
// either way, so it stays scalar.
class ThinOut1D : public Generator<ThinOut1D> {
public:
    GeneratorParam<int> element_bits{"element_bits", 8};

    Input<Buffer<void, 1>> input{"input"};
    Input<int32_t> nRatio{"nRatio"};
    Output<Buffer<void, 1>> output{"output"};

    void configure() {
        const int bits = element_bits;
        _halide_user_assert(bits == 8 || bits == 16 || bits == 32 || bits == 64)
            << "element_bits must be 8, 16, 32 or 64";
        input.set_type(UInt(bits));
        output.set_type(UInt(bits));
    }

    void generate() { output(x) = input(x * nRatio); }

private:
    Var x{"x"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(ThinOut1D, thin_out_1d)
