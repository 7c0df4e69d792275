#!/usr/bin/python3
"""Expected results of pixel-type conversions, modelled in numpy float64.

Usage: convert_oracle.py MANIFEST INPUT EXPECTED_PIXELS EXPECTED_TEXT

Each manifest line describes one conversion:
  id offset source destination mapping width height planes bscale bzero
  mean0 lmin*planes lmax*planes lrange*planes gamma*planes
with the stored samples of the source (plane after plane, line after line,
little-endian) at byte `offset` of INPUT. `mapping` is raw, cooked, gamma,
minmax, auto or real; `mean0` is the mean of plane 0 as the image's
statistics measured it (checked here against numpy). The raw shift uses the
exact mean instead: math.fsum of plane 0 divided by its pixel count, which
no summation order changes.

For each case the expected stored samples are appended to EXPECTED_PIXELS
and one line is written to EXPECTED_TEXT:
  id offset bytes bscale bzero lmin*planes lmax*planes lrange*planes gamma*planes
Numbers are written with repr(), which reads back exactly.

The rules modelled:
- statistics: minimum and maximum of the stored values over all planes, NaN
  ignored (no number at all: 0 and 0);
- raw: shift 0 when the data fit the destination (every value less than
  one beyond either end: its whole part is in the range), else the whole
  shift lo - ceil(min) when that brings the maximum below hi + 1 (the
  minimum lands less than one below lo, on it for a whole minimum), else
  the whole shift whose window holds the most values (each less than one
  beyond the range after it), tried at every whole shift where that count
  can change: minus the exact mean of plane 0 (0 when that is not finite:
  NaN, infinities, a sum beyond the double range) where that window holds
  as many, else the fullest whose low end lies nearest 0; stored + shift clamped, NaN
  to hi, truncated; BZERO - shift * BSCALE. Where the stored range is wider
  than the destination's and |BSCALE| < 1, the same in whole physical
  units: minimum and maximum physical, the shift's minimum and the mean
  rounded (ties to even), physical + shift rounded, clamped; BSCALE 1,
  BZERO -shift;
- auto: raw where the display window fits (its width, the largest maximum
  less the smallest minimum, at most 2^bits) and raw's shift brings every
  value into the range (the data fit, or the whole shift does), else
  cooked;
- cooked: t = (physical - window min) / (window max - window min), limited
  to [0, 1] (NaN counts as 1), t * (hi - lo) + lo truncated;
- gamma: r as t but only negative values raised to 0, pow(r, gamma) * (hi - lo)
  + lo clamped (NaN to hi) and truncated;
- minmax: t on the stored values between the data's minimum and maximum
  (constant data: maximum +infinity, so they land on lo);
- cooked and gamma: BSCALE and BZERO make lo and hi stand for the ends of
  the window every plane shares (both finite and apart, the scale neither 0
  nor infinite); for planes with windows of their own, or a window without
  such a scale, for the data's physical minimum and maximum; every window
  becomes the physical values of lo and hi (lo * BSCALE + BZERO first, so a
  window from its larger end to its smaller one stays so); minmax: lo and
  hi stand for the physical values of the data's minimum and maximum; a zero
  or non-finite scale gives BSCALE 1 with lo standing for the minimum;
- real: the stored values converted (nearest, ties to even).
"""

import math
import sys

import numpy as np

DTYPES = {
    "uint8": np.dtype("<u1"),
    "int16": np.dtype("<i2"),
    "uint16": np.dtype("<u2"),
    "int32": np.dtype("<i4"),
    "uint32": np.dtype("<u4"),
    "float": np.dtype("<f4"),
    "double": np.dtype("<f8"),
}
RANGES = {
    "uint8": (0.0, 255.0),
    "int16": (-32768.0, 32767.0),
    "uint16": (0.0, 65535.0),
    "int32": (-2147483648.0, 2147483647.0),
    "uint32": (0.0, 4294967295.0),
}
BITS = {"uint8": 8, "int16": 16, "uint16": 16, "int32": 32, "uint32": 32}


def clamp_truncate(v, lo, hi, dtype):
    v = np.where(v <= hi, v, hi)  # NaN fails the test: hi
    v = np.where(v < lo, lo, v)
    return np.trunc(v).astype(dtype)


def range_scale(low, high, lo, hi):
    bscale = (high - low) / (hi - lo)
    if bscale != 0.0 and math.isfinite(bscale):
        return bscale, low - bscale * lo
    bzero = low - lo
    return 1.0, (bzero if math.isfinite(bzero) else 0.0)


def shared_window(lmin, lmax, lo, hi):
    """The window every plane shares when one scale can stand for it."""
    low, high = lmin[0], lmax[0]
    if any(a != low or b != high for a, b in zip(lmin, lmax)):
        return None
    if not (math.isfinite(low) and math.isfinite(high)) or low == high:
        return None
    scale = (high - low) / (hi - lo)
    if scale == 0.0 or not math.isfinite(scale):
        return None
    return low, high


def exact_mean(plane):
    try:
        total = math.fsum(plane.tolist())
    except (ValueError, OverflowError):  # inf + -inf; a sum beyond the range
        return math.nan
    return total / plane.size if plane.size else 0.0


def window_fits(bits, low, high):
    return not (2.0 ** bits < high - low)


def raw_plan(s, bscale, bzero, lo, hi):
    """The raw mapping of the stored values s (planes by rows) into [lo, hi]:
    (units, shift, fits), units True where it goes in whole physical units,
    fits whether every value lies in the range after the shift."""
    finite_or_inf = s[~np.isnan(s)]
    if finite_or_inf.size:
        mn, mx = float(finite_or_inf.min()), float(finite_or_inf.max())
    else:
        mn = mx = 0.0
    units = not (mx - mn <= hi - lo) and abs(bscale) < 1.0
    if units:
        a, b = mn * bscale + bzero, mx * bscale + bzero
        mn, mx = float(min(a, b)), float(max(a, b))
    if mn > lo - 1.0 and mx < hi + 1.0:
        return units, 0.0, True
    shift = lo - (float(np.rint(mn)) if units else math.ceil(mn) if math.isfinite(mn) else mn)
    fits = mx + shift < hi + 1.0
    if not fits:
        if units:
            on_mean = -float(np.rint(exact_mean(s[0]) * bscale + bzero))
        else:
            on_mean = -exact_mean(s[0])
        if not math.isfinite(on_mean):
            on_mean = 0.0
        shift = fullest_shift(s * bscale + bzero if units else s, lo, hi, on_mean)
    if not math.isfinite(shift):
        shift = 0.0
    return units, shift, fits


def held(values, shift, lo, hi):
    """How many of the finite values come back within their fraction under
    the shift: those whose shifted value lies less than one beyond the range."""
    v = values + shift
    return int(np.count_nonzero((v > lo - 1.0) & (v < hi + 1.0)))


def fullest_shift(u, lo, hi, on_mean):
    """The whole shift whose window holds the most values, tried at every
    whole shift where the count can change (a window's low end t at some
    ceil(u), at some floor(u) - (hi - lo), or at 0; a value is held under
    the shift lo - t when t - 1 < u < t + hi - lo + 1): the window on the
    mean where that holds as many, else of the fullest the one whose low end
    lies nearest 0 (the lower on a tie)."""
    u = np.sort(u[np.isfinite(u)])
    if not u.size:
        return on_mean
    width = hi - lo
    floors, ceils = np.floor(u), np.ceil(u)
    t = np.unique(np.concatenate([ceils, floors - width, [0.0]]))
    # Held where floor(u) <= t + width and ceil(u) >= t.
    counts = np.searchsorted(floors, t + width, "right") - np.searchsorted(ceils, t, "left")
    most = int(counts.max())
    if held(u, on_mean, lo, hi) >= most:
        return on_mean
    fullest = t[counts == most]
    move = np.abs(fullest)
    return lo - float(fullest[move == move.min()].min())


def gamma_power(r, g):
    out = np.empty_like(r)
    for i, x in enumerate(r.ravel()):
        try:
            out.flat[i] = math.pow(x, g)
        except OverflowError:
            out.flat[i] = math.inf
    return out


def convert(case, data):
    src, dst, mapping = case["src"], case["dst"], case["mapping"]
    planes = case["planes"]
    s = data.astype(np.float64).reshape(planes, -1)
    bscale, bzero = case["bscale"], case["bzero"]
    lmin, lmax, lrange, gamma = (list(case[k]) for k in ("lmin", "lmax", "lrange", "gamma"))

    if mapping == "real":
        with np.errstate(over="ignore"):  # double to float overflows to infinity
            return data.astype(DTYPES[dst]), bscale, bzero, lmin, lmax, lrange, gamma

    lo, hi = RANGES[dst]
    dtype = DTYPES[dst]
    finite_or_inf = s[~np.isnan(s)]
    if finite_or_inf.size:
        mn, mx = float(finite_or_inf.min()), float(finite_or_inf.max())
    else:
        mn = mx = 0.0

    if mapping == "auto":
        fits = window_fits(BITS[dst], min(lmin), max(lmax)) and raw_plan(s, bscale, bzero, lo, hi)[2]
        mapping = "raw" if fits else "cooked"

    with np.errstate(all="ignore"):
        if mapping == "raw":
            mean0 = float(np.mean(s[0]))
            given = case["mean0"]
            if math.isfinite(mean0) or math.isfinite(given):
                if not math.isclose(mean0, given, rel_tol=1e-12, abs_tol=1e-9):
                    raise SystemExit(f"case {case['id']}: plane 0 mean {given!r}, numpy {mean0!r}")
            # Steps finer than a unit over more than the range: whole
            # physical units, rounded, BSCALE 1.
            units, shift, _ = raw_plan(s, bscale, bzero, lo, hi)
            if units:
                v = np.rint((s * bscale + bzero) + shift)
                return clamp_truncate(v, lo, hi, dtype), 1.0, 0.0 - shift, lmin, lmax, lrange, gamma
            out = clamp_truncate(s + shift, lo, hi, dtype)
            return out, bscale, bzero - shift * bscale, lmin, lmax, lrange, gamma

        if mapping in ("cooked", "gamma"):
            out = np.empty(s.shape, dtype)
            for p in range(planes):
                phys = s[p] * bscale + bzero
                t = (phys - lmin[p]) / (lmax[p] - lmin[p])
                if mapping == "cooked":
                    t = np.where(t <= 1.0, t, 1.0)
                    t = np.where(t < 0.0, 0.0, t)
                    out[p] = np.trunc(t * (hi - lo) + lo).astype(dtype)
                else:
                    r = np.where(t < 0.0, 0.0, t)
                    out[p] = clamp_truncate(gamma_power(r, gamma[p]) * (hi - lo) + lo, lo, hi, dtype)
            shared = shared_window(lmin, lmax, lo, hi)
            if shared:
                nb, nz = range_scale(shared[0], shared[1], lo, hi)
            else:
                a, b = mn * bscale + bzero, mx * bscale + bzero
                nb, nz = range_scale(min(a, b), max(a, b), lo, hi)
            n = planes
            low, high = lo * nb + nz, hi * nb + nz
            return out, nb, nz, [low] * n, [high] * n, [high - low] * n, gamma

        if mapping == "minmax":
            top = mx if mx > mn else math.inf
            t = (s - mn) / (top - mn)
            t = np.where(t <= 1.0, t, 1.0)
            t = np.where(t < 0.0, 0.0, t)
            out = np.trunc(t * (hi - lo) + lo).astype(dtype)
            nb, nz = range_scale(mn * bscale + bzero, mx * bscale + bzero, lo, hi)
            return out, nb, nz, lmin, lmax, lrange, gamma

    raise SystemExit(f"unknown mapping {mapping}")


def main():
    manifest, input_path, pixels_path, text_path = sys.argv[1:5]
    blob = open(input_path, "rb").read()
    out_pixels = open(pixels_path, "wb")
    out_text = open(text_path, "w")
    offset = 0
    for line in open(manifest):
        f = line.split()
        if not f:
            continue
        planes = int(f[7])
        nums = [float(x) for x in f[8:]]
        case = {
            "id": f[0], "offset": int(f[1]), "src": f[2], "dst": f[3], "mapping": f[4],
            "width": int(f[5]), "height": int(f[6]), "planes": planes,
            "bscale": nums[0], "bzero": nums[1], "mean0": nums[2],
        }
        rest = nums[3:]
        for k, name in enumerate(("lmin", "lmax", "lrange", "gamma")):
            case[name] = rest[k * planes:(k + 1) * planes]
        count = case["width"] * case["height"] * planes
        dtype = DTYPES[case["src"]]
        data = np.frombuffer(blob, dtype, count, case["offset"])
        out, bscale, bzero, lmin, lmax, lrange, gamma = convert(case, data)
        raw = np.ascontiguousarray(out).tobytes()
        out_pixels.write(raw)
        levels = " ".join(repr(float(v)) for v in (*lmin, *lmax, *lrange, *gamma))
        out_text.write(f"{case['id']} {offset} {len(raw)} {float(bscale)!r} {float(bzero)!r} {levels}\n")
        offset += len(raw)
    out_pixels.close()
    out_text.close()


if __name__ == "__main__":
    main()
