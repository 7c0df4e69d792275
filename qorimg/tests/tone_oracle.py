#!/usr/bin/python3
"""Expected results of qorimg's statistics and tone kernels, from numpy.

Usage: tone_oracle.py <folder>

<folder>/cases.txt holds one case per line: "<id> <kernel> <arg> <arg> ...",
each arg "name=value" with value
- <file>:<dtype>:<layout>: a buffer's whole memory block (dtype f32, u8 or
  i32, little-endian); layout <channels>/<x0>/<y0>/<w>/<h>/<sx>/<sy>/<offset>
  puts element (c, x, y) at offset + c + (x - x0) * sx + (y - y0) * sy; a
  one-dimensional buffer (a table, a histogram) has layout 0/<x0>/0/<w>/1/1/0/0;
- f32:<hex bits>, f64:<hex bits>, i32:<decimal>, or a bare word (build=avx).

For each case the script writes <folder>/<id>.out:
- plane kernels: the output block as the kernel must leave it (sentinels
  outside the written region included);
- histograms: the int32 counts of each output's region, outputs in order;
- minimum and maximum: two float32 values.

Everything is computed in the kernels' precision and order: float32 where
they work in float32 (numpy rounds every operation and never fuses), float64
for the histogram binning, the bitmap levels and the brightness histogram,
uint32 arithmetic for the dither hash.
"""
import os
import sys

import numpy as np

f32 = np.float32
f64 = np.float64
DTYPES = {"f32": "<f4", "u8": "u1", "i32": "<i4"}
M32 = np.uint64(0xFFFFFFFF)


class Buffer:
    def __init__(self, folder, spec):
        file, dtype, layout = spec.split(":")
        self.data = np.fromfile(os.path.join(folder, file), dtype=DTYPES[dtype])
        c, x0, y0, w, h, sx, sy, off = (int(v) for v in layout.split("/"))
        self.channels, self.x0, self.y0, self.w, self.h = c, x0, y0, w, h
        self.sx, self.sy, self.off = sx, sy, off

    def index(self, x, y, c=0):
        return self.off + c + (x - self.x0) * self.sx + (y - self.y0) * self.sy

    def at(self, x, y):
        """Values at absolute coordinates (arrays of equal shape)."""
        return self.data[self.index(x, y)]

    def rect(self, x0, y0, w, h):
        ys, xs = np.meshgrid(np.arange(y0, y0 + h), np.arange(x0, x0 + w), indexing="ij")
        return xs, ys, self.at(xs, ys)

    def region(self):
        return self.rect(self.x0, self.y0, self.w, self.h)

    def table(self):
        return self.data[self.off:self.off + self.w]


def parse(folder, text):
    name, value = text.split("=", 1)
    if value.count(":") == 2:
        return name, Buffer(folder, value)
    if ":" not in value:
        return name, value
    kind, v = value.split(":", 1)
    if kind == "f32":
        return name, np.array([int(v, 16)], dtype=np.uint32).view(np.float32)[0]
    if kind == "f64":
        return name, np.array([int(v, 16)], dtype=np.uint64).view(np.float64)[0]
    if kind == "i32":
        return name, int(v)
    raise ValueError(text)


# ---------------------------------------------------------------------------
# Dither


def permute(z):
    z = np.asarray(z, dtype=np.uint64) & M32
    return (((np.uint64(1040796640) * z + np.uint64(1121052041)) & M32) * z + np.uint64(576942909)) & M32


def seed_of(kind, build):
    k = {"gray": (0, 2, 2, 7), "rgb": (0, 3, 2, 22), "brightness": (0, 5, 2, 13)}[kind]
    a, b = (k[0], k[1]) if build == "avx" else (k[2], k[3])
    return permute(permute(a) + np.uint64(b))


def dither_number(seed, first, second):
    """d in [-1, 1) of the pixels whose coordinates enter in this order."""
    f = np.asarray(first, dtype=np.int64).astype(np.uint64) & M32
    s = np.asarray(second, dtype=np.int64).astype(np.uint64) & M32
    h = permute(permute(seed + f) + s)
    return (h >> np.uint64(9)).astype(f64) * f64(2.0 ** -22) - f64(1.0)


class Rule:
    def __init__(self, a):
        self.nbins, self.fmin, self.fmax = a["nBins"], f64(a["fMin"]), f64(a["fMax"])
        with np.errstate(divide="ignore", invalid="ignore"):
            self.s = f64(self.nbins) / (self.fmax - self.fmin)
        self.D = max(self.nbins, 2)
        self.dither = bool(not np.isnan(self.s) and 0.0 < self.s <= 1.0)
        self.inverse = a["kernel"].endswith("_inverse")

    def bins(self, t):
        top = f64(self.D - 1)
        with np.errstate(invalid="ignore", over="ignore"):
            p = top + self.s * (self.fmin - t) if self.inverse else self.s * (t - self.fmin)
        p = np.where(np.isnan(p), 0.0, p)
        return np.clip(p, 0.0, top).astype(np.int64)

    def output(self, bins, out):
        counts = np.bincount(bins.ravel(), minlength=self.D).astype(np.int64)
        b = np.arange(out.x0, out.x0 + out.w)
        res = np.zeros(out.w, dtype=np.int32)
        ok = (b >= 0) & (b < self.D)
        res[ok] = counts[b[ok]]
        return res


def rect_of(a):
    return a["nStartX"], a["nStartY"], max(a["nWidth"], 0), max(a["nHeight"], 0)


def histogram_gray(a):
    rule = Rule(a)
    xs, ys, v = a["input"].rect(*rect_of(a))
    t = v.astype(f64)
    if rule.dither:
        t = t + (dither_number(seed_of("gray", a["build"]), ys, xs) * 3.0) / rule.s
    return [rule.output(rule.bins(t), a["histogram"])]


def histogram_rgb(a):
    rule = Rule(a)
    res = []
    for plane, out in (("inputR", "histogramR"), ("inputG", "histogramG"), ("inputB", "histogramB")):
        xs, ys, v = a[plane].rect(*rect_of(a))
        if rule.dither:
            disp = ((dither_number(seed_of("rgb", a["build"]), xs, ys) * 3.0) / rule.s).astype(f32)
            v = (v + disp).astype(f32)
        res.append(rule.output(rule.bins(v.astype(f64)), a[out]))
    return res


def brightness64(a, xs_ys=None):
    x0, y0, w, h = rect_of(a)
    terms = []
    for plane, weight in (("red", 76.24499872326851), ("green", 149.68500316143036), ("blue", 29.070000015199184)):
        xs, ys, v = a[plane].rect(x0, y0, w, h)
        name = plane.capitalize()
        with np.errstate(divide="ignore", invalid="ignore"):
            terms.append(((v.astype(f64) - a["f%sLevelMin" % name]) * f64(weight)) / a["f%sLevelRange" % name])
    with np.errstate(invalid="ignore"):
        gray = (terms[2] + (terms[0] + terms[1])).astype(f32)
    return xs, ys, gray


def histogram_brightness(a):
    rule = Rule(a)
    xs, ys, gray = brightness64(a)
    t = gray.astype(f64)
    if rule.dither:
        t = t + (dither_number(seed_of("brightness", a["build"]), ys, xs) * 3.0) / rule.s
    return [rule.output(rule.bins(t), a["histogram"])]


# ---------------------------------------------------------------------------
# Minimum and maximum


def last_extremes(v):
    """The serial scan's pair: NaN skipped, the last of equal extremes kept."""
    v = v.ravel()
    v = v[~np.isnan(v)]
    if v.size == 0:
        return [f32(np.inf), f32(-np.inf)]
    lo = v[np.nonzero(v == v.min())[0][-1]]
    hi = v[np.nonzero(v == v.max())[0][-1]]
    return [f32(lo), f32(hi)]


def getminmax(a):
    inp = a["input"]
    return last_extremes(inp.rect(0, 0, inp.w, inp.h)[2])


def getminmax_brightness(a):
    x0, y0, w, h = rect_of(a)
    r = a["red"].rect(x0, y0, w, h)[2]
    g = a["green"].rect(x0, y0, w, h)[2]
    b = a["blue"].rect(x0, y0, w, h)[2]
    with np.errstate(invalid="ignore", over="ignore"):
        gray = f32(0.114) * b + (f32(0.299) * r + f32(0.587) * g)
    return last_extremes(gray)


# ---------------------------------------------------------------------------
# Tone curves, gamma, stretch, bitmap


class Table:
    def __init__(self, buf):
        self.t = buf.table()
        n = self.t.size
        self.N1 = f32(n - 1)
        self.top = self.t[n - 1]
        with np.errstate(invalid="ignore", over="ignore"):
            self.slope = f32(max((self.t[n - 1] - self.t[n - 2]) * self.N1, f32(0.0)))

    def at(self, u):
        u = np.where(np.isnan(u), f32(0.0), u)
        return self.t[np.clip(u, f32(0.0), self.N1).astype(np.int64)]


K = np.array([0x3B808081], dtype=np.uint32).view(np.float32)[0]
S255 = f32(255.0)


def tone_curve(a, colour):
    out, inp = a["output"], a["input"]
    xs, ys, _ = out.region()
    lmin, lrange = a["fLevelMin"], a["fLevelRange"]
    with np.errstate(all="ignore"):
        v = (inp.at(xs, ys) - lmin) / lrange
        g = Table(a["curve_gray"])
        if not colour:
            p = v * g.N1
            c = np.where(p > g.N1, g.top + (v - g.top) * g.slope, g.at(p))
            s = np.where(p >= 0, S255 * c, f32(0.0))
        else:
            cc = Table(a["curve_color"])
            p1 = v * cc.N1
            c1 = np.where(p1 > cc.N1, cc.top + (v - cc.top) * cc.slope, cc.at(p1))
            s1 = np.where(p1 >= 0, S255 * c1, f32(0.0)).astype(f32)
            q = s1 * g.N1
            p2 = q * K
            top255 = S255 * g.top
            s = np.where(p2 > g.N1, top255 + (s1 - top255) * g.slope, S255 * g.at(p2))
            s = np.where(q < 0, f32(0.0), s)
        res = lmin + (lrange * s.astype(f32)) * K
    data = out.data.copy()
    data[out.index(xs, ys)] = res.astype(f32)
    return data


def gamma(a):
    out = a["output"]
    xs, ys, v = out.region()
    lmin, lrange, g = a["fLevelMin"], a["fLevelRange"], a["fGamma"]
    with np.errstate(all="ignore"):
        w = (v - lmin) / lrange
        pw = np.power(np.where(w > 0, w, f32(1.0)), g)
        res = np.where(w > 0, lmin + lrange * pw, v)
        # Halide's pow may be 2 ulp off: what that moves the result by,
        # plus the result's own rounding (0 where the value is kept).
        tol = np.where(w > 0, np.abs(lrange) * f32(2.0) * np.spacing(np.abs(pw)) + np.spacing(np.abs(res)), 0.0)
    data = out.data.copy()
    data[out.index(xs, ys)] = res.astype(f32)
    tolerance = np.zeros(data.shape, dtype=f32)
    tolerance[out.index(xs, ys)] = np.nan_to_num(tol.astype(f32), posinf=0.0)
    return np.concatenate([data, tolerance])


def stretch(a):
    out, inp = a["output"], a["input"]
    xs, ys, _ = out.region()
    with np.errstate(all="ignore"):
        res = (inp.at(xs, ys) - a["fBkgMean"]) * a["fK"] + (a["fOffset"] + a["fBkg"])
    data = out.data.copy()
    data[out.index(xs, ys)] = res.astype(f32)
    return data


def todib(a):
    dib = a["dib"]
    xs, ys, _ = dib.region()
    data = dib.data.copy()
    for c, name in ((0, "Blue"), (1, "Green"), (2, "Red")):
        p = a[name.lower()]
        sx, sy = xs, (p.h - 1) - ys
        inside = (sx >= p.x0) & (sx < p.x0 + p.w) & (sy >= p.y0) & (sy < p.y0 + p.h)
        s = np.zeros(xs.shape, dtype=f64)
        s[inside] = p.at(sx[inside], sy[inside]).astype(f64)
        with np.errstate(all="ignore"):
            t = (s - a["f%sLevelMin" % name]) / a["f%sLevelRange" % name]
        t = np.where(np.isnan(t), 1.0, np.minimum(t, 1.0))
        t = np.maximum(t, 0.0)
        data[dib.index(xs, ys, c)] = np.trunc(t * 255.0).astype(np.uint8)
    return data


KERNELS = {
    "histogram_antialias": histogram_gray,
    "histogram_antialias_inverse": histogram_gray,
    "histogram_antialias_rgb": histogram_rgb,
    "histogram_antialias_rgb_inverse": histogram_rgb,
    "histogram_antialias_brightness": histogram_brightness,
    "histogram_antialias_brightness_inverse": histogram_brightness,
    "getminmax": getminmax,
    "getminmax_brightness": getminmax_brightness,
    "tone_curve_gray": lambda a: tone_curve(a, False),
    "tone_curve_color": lambda a: tone_curve(a, True),
    "gamma_correct": gamma,
    "stretch": stretch,
    "todib32": todib,
}


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            case, kernel = fields[0], fields[1]
            a = dict(parse(folder, t) for t in fields[2:])
            a["kernel"] = kernel
            res = KERNELS[kernel](a)
            with open(os.path.join(folder, case + ".out"), "wb") as out:
                if isinstance(res, list) and res and isinstance(res[0], np.ndarray):
                    for r in res:
                        out.write(r.astype("<i4").tobytes())
                elif isinstance(res, list):
                    out.write(np.array(res, dtype="<f4").tobytes())
                else:
                    out.write(res.tobytes())


if __name__ == "__main__":
    main()
