// Halide generator of the byte-order reversal between big-endian data and
// memory, compiled into the generator program of every library that reverses
// byte order (qorcim for its byte helpers, qorfts for FITS pixels); each
// library builds its own pipelines from it.
#include "Halide.h"

namespace {
using namespace Halide;

// Reverses the bytes of every element of 16, 32 or 64 bits (`element_bits`).
// The reversal is written with shifts and masks on whole elements, so that
// every vector is one dense load and one dense store of its own elements:
// nothing outside the buffers is ever touched (a byte-indexed formulation
// lowers to strided loads that read a few bytes before a vector's start).
// One thread runs the buffer in vectors of 64 bytes: the callers hand over
// pieces of a few megabytes at most, for which waking the thread pool costs
// more than it saves. The last vector moves back to end at the last element
// and so rewrites elements of its neighbour; for a length that is a multiple
// of 64 bytes nothing moves back and every element is read and written by
// the same vector, which makes the pipeline safe to run in place on such
// lengths.
class ReverseByteOrder : public Generator<ReverseByteOrder> {
public:
    GeneratorParam<int> element_bits{"element_bits", 16};

    Input<Buffer<void, 1>> input{"input"};
    Output<Buffer<void, 1>> reversed{"reversed"};

    void configure() {
        const int bits = element_bits;
        _halide_user_assert(bits == 16 || bits == 32 || bits == 64) << "element_bits must be 16, 32 or 64";
        input.set_type(UInt(bits));
        reversed.set_type(UInt(bits));
    }

    void generate() {
        const int bits = element_bits;
        const Type t = UInt(bits);
        Expr v = input(i);
        Expr out = cast(t, 0);
        for (int b = 0; b < bits / 8; ++b) {
            // byte b moves to byte (n - 1 - b)
            const int from = 8 * b;
            const int to = bits - 8 - from;
            Expr byte = (v >> from) & cast(t, 0xff);
            out = out | (byte << to);
        }
        reversed(i) = out;
    }

    void schedule() {
        const int vector = 64 / (int(element_bits) / 8);
        reversed.specialize(reversed.width() >= vector && input.width() >= vector)
            .vectorize(i, vector, TailStrategy::ShiftInwards);
    }

private:
    Var i{"i"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(ReverseByteOrder, reverse_byte_order)
