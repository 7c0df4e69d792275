// Pieces of qorimg's filter generators (separable blurs, sharpening, star
// masks): the regions that mirrored reads need, the mirrored read itself and
// the one-dimensional tap sums, all on top of GeneratorPieces.h.
//
// Rules these pieces keep, and that the generators using them rely on:
// - A mirrored read is promised to lie in the region that the kernel's own
//   rule gives (the window grown by the reach when that stays inside the
//   plane, the whole plane otherwise). Bounds inference intersects that
//   region with the reads' own bounds, so an input buffer needs to hold at
//   most it, whatever its minimum; the fold itself puts every coordinate
//   there. Stages must
//   therefore never be evaluated outside their window (no RoundUp tails, no
//   guarded tails whose producers run over the whole chunk).
// - An extent of 0 with a non-empty window needs pixel `base`, which such a
//   buffer does not hold: the call is refused with the coverage error. An
//   empty window needs nothing.
// - Tap sums start at +0 and add the rounded products in increasing tap
//   order; a zero weight still multiplies its sample.
#pragma once

#include "GeneratorPieces.h"

namespace lumivex::halide_pieces {

// An inclusive interval of one dimension.
struct Span {
    Expr lo, hi;
};

// The window [lo, hi] of one dimension grown by `reach` on both sides when
// that stays inside base .. base + extent - 1, else the whole of it. An
// empty window stays empty (at base, so that any buffer holds it).
inline Span Grow(const Span& w, const Expr& reach, const Expr& base, const Expr& extent) {
    Expr empty = w.hi < w.lo;
    Expr lo = w.lo - reach, hi = w.hi + reach;
    Expr inside = lo >= base && hi <= base + extent - 1;
    return {select(empty, base, inside, lo, base), select(empty, base - 1, inside, hi, base + max(extent, 1) - 1)};
}

// The window of an output in dimension d. (An output whose stages need its
// window is defined first as undef and then as one update, so that its
// buffer exists while the stages are defined.)
inline Span WindowOf(const OutputImageParam& b, int d) { return {b.dim(d).min(), b.dim(d).max()}; }

// Coordinate c folded by the mirror rule into base .. base + extent - 1 and
// promised to lie in `region` (which holds every coordinate the fold can
// give for the window the stage is asked for). Inside the plane the
// coordinate is used as it is. The inside test is written as a clamp marked
// likely, which the loops split off (a likely select condition is not): in
// the interior the clamp is dropped, the test becomes c == c and the reads
// are plain vector loads.
inline Expr MirrorRead(const Expr& c, const Expr& base, const Expr& extent, const Span& region) {
    Expr clamped = clamp(likely(c), base, base + extent - 1);
    // An empty extent folds to `base` itself, which the region then holds
    // and such a buffer does not: the coverage check refuses the call.
    Expr folded = select(extent <= 1, base, Mirror(c, base, extent));
    return unsafe_promise_clamped(select(clamped == c, c, folded), region.lo, region.hi);
}

// The number of taps of radius r: 2r + 1, none for a negative radius.
inline Expr TapCount(const Expr& r) { return max(2 * r + 1, 0); }

// The reach of radius r on either side (a negative radius reaches nothing).
inline Expr Reach(const Expr& r) { return max(r, 0); }

}  // namespace lumivex::halide_pieces
