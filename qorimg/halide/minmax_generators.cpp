// Halide generator of qorimg's minimum and maximum filters: for every pixel,
// the minimum (erosion) or maximum (dilation) of a float plane over the disk
// of radius r around it, the plane's edge rows and columns repeating beyond
// its edges.
//
// The disk's points are folded in a fixed order (rows from top to bottom,
// each row from left to right) with the processor's compare-and-pick
// operations, acc < s ? acc : s for the minimum and acc > s ? acc : s for the
// maximum. Written out as selects, so that NaN samples give the same result
// in every build and in vector and scalar code: a NaN sample replaces the
// accumulator, and the next sample replaces a NaN accumulator.
//
// Schedule, for every size of output:
// - outputs (and inputs) at least 64 wide and 32 high go in strips of 32 rows,
//   one task per strip, each strip in tiles of 64 columns from left to right,
//   each tile row as four vectors of 16 lanes; the last strip and the last
//   tile of a strip move back to end at the region's edge (the rows or
//   columns they share with their neighbour get the same values twice);
// - other outputs go one task per row, in tiles of 64 columns, vectors of the
//   target's natural width, the columns after the last whole vector one by
//   one.
// Each tile first copies the input pixels its disks reach, edge-clamped, into
// a small scratch on the stack ((64 + 2r) x (32 + 2r) floats at most), so the
// folds read plain vectors and no plane is too wide to filter.
#include "Halide.h"

#include <limits>

namespace {
using namespace Halide;

class MinMaxFilter : public Generator<MinMaxFilter> {
public:
    GeneratorParam<int> radius{"radius", 1, 1, 10};
    GeneratorParam<bool> maximum{"maximum", false};

    Input<Buffer<float, 2>> input{"input"};
    Output<Buffer<float, 2>> output{"output"};

    void generate() {
        const int r = radius;
        const bool isMax = maximum;
        // The edge clamp is to the whole plane, whose origin is (0, 0): an
        // output rectangle inside it reads its real neighbours.
        Func clamped = BoundaryConditions::repeat_edge(input, {{0, input.dim(0).extent()}, {0, input.dim(1).extent()}});
        padded(x, y) = clamped(x, y);

        Expr acc = isMax ? Expr(-std::numeric_limits<float>::infinity()) : Expr(std::numeric_limits<float>::infinity());
        for (int dy = -r; dy <= r; ++dy) {
            for (int dx = -r; dx <= r; ++dx) {
                if (dx * dx + dy * dy > r * r) continue;
                Expr s = padded(x + dx, y + dy);
                acc = isMax ? select(acc > s, acc, s) : select(acc < s, acc, s);
            }
        }
        output(x, y) = acc;
    }

    void schedule() {
        constexpr int kTileWidth = 64, kStripHeight = 32, kLanes = 16;
        const Expr tiled = output.width() >= kTileWidth && output.height() >= kStripHeight &&
                           input.width() >= kTileWidth && input.height() >= kStripHeight;
        // Both cases share the loop names, so that the scratch sits at `tile`
        // in either.
        output.specialize(tiled)
            .split(y, strip, yi, kStripHeight, TailStrategy::ShiftInwards)
            .split(x, tile, xi, kTileWidth, TailStrategy::ShiftInwards)
            .reorder(xi, yi, tile, strip)
            .vectorize(xi, kLanes)
            .parallel(strip);
        output.split(y, strip, yi, 1)
            .split(x, tile, xi, kTileWidth, TailStrategy::GuardWithIf)
            .reorder(xi, yi, tile, strip)
            .vectorize(xi, natural_vector_size<float>())
            .parallel(strip);
        padded.compute_at(output, tile).vectorize(x, natural_vector_size<float>());
    }

private:
    Var x{"x"}, y{"y"}, strip{"strip"}, yi{"yi"}, tile{"tile"}, xi{"xi"};
    Func padded{"padded"};
};

}  // namespace

HALIDE_REGISTER_GENERATOR(MinMaxFilter, min_max_filter)
