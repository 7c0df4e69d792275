// The compositing family of the processing library qorimg: 252 pipelines
// that combine a base plane `a` with a second plane `b`, pixel by pixel. The
// declarations come from the library's member table (generated into
// qorimg/CompositMembers.h); each function is the dispatcher of the pipeline
// of the same name, exported by qorimg as Halide generates it (AVX or SSE4.1
// build, chosen once per pipeline; see qorimg/KernelRuntime.h).
//
// Names: composit_<kind>[_level | _with_scale][_<sampler>]_<mode>_float.
// - kind: `intshift` (int32 shift), `floatshift` (float shift), `rotate`
//   (rotation about a centre after the shift); the scale variant exists for
//   `floatshift` and `rotate` with the mode `add` only.
// - sampler: nearest, bilinear, bicubic, lanczos2, lanczos3 (none for
//   `intshift`).
// - mode: average, add, sub, sub_cutminus, mult, div, diff, brighter,
//   darker, default, weight.
// Arguments: a, b, then shift_x, shift_y, [center_x, center_y], [cosR, sinR],
// [scale], outside, [weight], [level_min_a, level_range_a, level_min_b,
// level_range_b], and the output composit last.
//
// Rules all members share:
// - Buffers are two-dimensional float32 planes (x with stride 1, then y) over
//   the caller's memory. `composit`'s region is exactly the set of positions
//   computed; its coordinates are absolute and shared with `a`, whose region
//   must contain it. `b` is passed with its region at (0, 0) (the whole-pixel
//   kind tests and reads against b's actual region); W and H are its extents.
// - Output (x, y) combines a(x, y) with the placed sample P: the sample of
//   `b` at the placed position where that position is in range, `outside`
//   elsewhere. The shift is subtracted: with dx = (x - shift_x) - center_x,
//   `floatshift` reads b at (x - shift_x, y - shift_y) where shift_x <= x <
//   W + shift_x (rows likewise); `rotate` reads at center_x + cosR dx +
//   sinR dy, center_y - sinR dx + cosR dy, in range when 0 <= xb < W and
//   0 <= yb < H; the scale variants multiply the offset from the centre by
//   `scale`.
// - Modes (plain): average (P + a) * 0.5, add P + a, sub a - P, sub_cutminus
//   max(a - P, 0), mult P * a, div a / P (a where P is zero of either sign),
//   diff |a - P|, brighter / darker the greater / smaller of P and a, weight
//   a + weight (P - a), default a bit for bit (neither `b` nor its scalars
//   are read).
// - Level members combine on the 0..255 scale of each plane's display levels
//   (minimum, range) and map back into the levels of `a`; `outside` is a
//   level-scale value there. Level mult clamps the placed value to 0..255,
//   level div to 0.001..255; level default is a through its own levels and
//   back. Callers pass `outside` 255 for mult and div, 0 otherwise.
// - The result is 0 or the Halide runtime's negative error code of the first
//   failing entry check (element type, dimensions, regions, unit x stride,
//   sizes); then nothing has been written. A buffer without host memory makes
//   the call a bounds query.
// - Thread-safe; no state between calls. Concurrent calls must not write the
//   same output pixels.
#pragma once

#include "qorimg/CompositMembers.h"
