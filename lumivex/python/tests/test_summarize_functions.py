"""lumivex.summarize against numpy: the plane rules of each function, the
grey measurements, skydev's formula and the peak search's order and start
value."""
import sys

import numpy as np

import lumivex

S = lumivex.summarize
Image = lumivex.Image
failures = []
FLT_MIN = float(np.finfo(np.float32).tiny)


def check(cond, what):
    if not cond:
        failures.append(what)


def img(a):
    return Image.fromarray(np.ascontiguousarray(a, dtype=np.float32))


def close(a, b, rtol=1e-6):
    return abs(a - b) <= rtol * max(abs(b), 1e-30)


def grey_copy(rgb):
    """The grey plane of the image's grey conversion: each plane through its
    display levels (here the extremes of all planes) to 0..255 and back."""
    lo, hi = float(rgb.min()), float(rgb.max())
    s = [(rgb[p].astype(np.float64) - lo) / (hi - lo) * 255.0 for p in range(3)]
    s = [v.astype(np.float32).astype(np.float64) for v in s]
    g = (0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2]).astype(np.float32).astype(np.float64)
    return (g / 255.0 * (hi - lo) + lo).astype(np.float32)


def luma(rgb):
    r, g, b = (rgb[p].astype(np.float64) for p in range(3))
    return (0.299 * r + 0.587 * g + 0.114 * b).astype(np.float32)


rng = np.random.default_rng(5)
rgb = rng.uniform(0, 1000, (3, 45, 70)).astype(np.float32)
mono = rng.uniform(-50, 50, (40, 60)).astype(np.float32)
c, m = img(rgb), img(mono)

# min, max, minmax, average: plane 0 by default, -1 pools the planes.
for plane, ref in ((None, rgb[0]), (1, rgb[1]), (2, rgb[2]), (-1, rgb)):
    kw = {} if plane is None else {"nPlane": plane}
    check(S.min(c, **kw) == float(ref.min()), "min %r" % plane)
    check(S.max(c, **kw) == float(ref.max()), "max %r" % plane)
    check(S.minmax(c, **kw) == (float(ref.min()), float(ref.max())), "minmax %r" % plane)
    check(close(S.average(c, **kw), float(ref.astype(np.float64).mean())), "average %r" % plane)
check(S.minmax(m) == (float(mono.min()), float(mono.max())), "minmax of one plane")

# mode: a plane where one value dominates, found within one coarse bin.
peaked = rng.uniform(0, 100, (50, 50)).astype(np.float32)
peaked.flat[::3] = 37.25
mode = S.mode(img(peaked))
check(abs(mode - 37.25) <= 100 / 256, "mode %r near 37.25" % mode)
check(abs(S.mode(img(peaked), 0, 64, 32) - 37.25) <= 100 / 64, "mode with other resolutions")

# stddev: population deviation; grey by default on colour, plane 0 on mono.
check(close(S.stddev(m), float(mono.astype(np.float64).std()), 1e-6), "stddev of one plane")
check(close(S.stddev(m, 5), float(mono.astype(np.float64).std()), 1e-6), "any nPlane on one plane is plane 0")
check(close(S.stddev(c, 1), float(rgb[1].astype(np.float64).std()), 1e-6), "stddev of plane 1")
grey = grey_copy(rgb).astype(np.float64)
for plane in (-1, 3, 7):
    check(close(S.stddev(c, plane), float(grey.std()), 1e-5), "stddev grey for nPlane %r" % plane)

# skydev: sqrt(mean((v - fMode)^2)) over fMin <= v <= fMode.
def skydev(v, lo, top):
    v = v.astype(np.float64)
    sel = v[(v >= lo) & (v <= top)]
    return float(np.sqrt(np.mean((sel - top) ** 2))) if sel.size else 0.0


check(close(S.skydev(m, -10.0, 20.0), skydev(mono, -10, 20)), "skydev of one plane")
check(close(S.skydev(c, 100.0, 600.0, 2), skydev(rgb[2], 100, 600)), "skydev of plane 2")
check(close(S.skydev(c, 100.0, 600.0), skydev(luma(rgb), 100, 600), 1e-6), "skydev grey")
check(S.skydev(m, 30.0, 10.0) == 0.0, "skydev with fMin above fMode")

# peak: first maximum in row order, from the smallest normal float.
p = np.zeros((20, 30), np.float32)
p[7, 3] = p[7, 25] = p[12, 1] = 9.5
p[0, 0] = p[7, 2] = np.nan
check(S.peak(img(p)) == (3, 7, 9.5), "peak takes the first maximum: %r" % (S.peak(img(p)),))
check(S.peak(img(-np.abs(mono))) == (-1, -1, FLT_MIN), "peak of values not above FLT_MIN")
x, y, v = S.peak(c, 2)
yy, xx = np.unravel_index(np.argmax(rgb[2]), rgb[2].shape)
check((x, y, v) == (int(xx), int(yy), float(rgb[2][yy, xx])), "peak of plane 2")
g = grey_copy(rgb)
yy, xx = np.unravel_index(np.argmax(g), g.shape)
check(S.peak(c) == (int(xx), int(yy), float(g[yy, xx])), "peak of the grey value: %r" % (S.peak(c),))
before = rgb.copy()
S.peak(c)
S.stddev(c)
check(np.array_equal(c.ToArray(), before), "the measured image is unchanged")

try:
    S.min(None)
    failures.append("min(None) raised nothing")
except TypeError:
    pass

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
