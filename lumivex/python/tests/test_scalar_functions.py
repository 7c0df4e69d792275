"""Arithmetic with a constant, the thresholds and the Gaussian blur of
lumivex.processing and lumivex.processing.inplace against numpy and scipy:
new images leave their source alone, in-place forms return None and give
the same pixels; the plane rule of the thresholds."""
import sys

import numpy as np
from scipy import ndimage

import lumivex

P, I = lumivex.processing, lumivex.processing.inplace
Image = lumivex.Image
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def img(a):
    return Image.fromarray(np.ascontiguousarray(a, dtype=np.float32))


def both(name, a, *args, **kw):
    """The new-image form's pixels and the in-place form's pixels, checking
    that the source stays and that the in-place form returns None."""
    src = img(a)
    out = getattr(P, name)(src, *args, **kw).ToArray()
    check(np.array_equal(src.ToArray(), a, equal_nan=True), name + " leaves its source unchanged")
    target = img(a)
    check(getattr(I, name)(target, *args, **kw) is None, name + " in place returns None")
    check(np.array_equal(target.ToArray(), out, equal_nan=True), name + ": in place equals the new image")
    return out


rng = np.random.default_rng(3)
a = rng.uniform(-100, 100, (3, 37, 53)).astype(np.float32)
v = np.float32(0.1)
for name, want in (("add", a + v), ("sub", a - v), ("mul", a * v), ("div", a / v)):
    got = both(name, a, 0.1)
    check(np.allclose(got, want, rtol=1e-6, atol=1e-5), name + " against numpy float32")
check(np.allclose(both("sub", a, 0.1, bFloorZero=True), np.maximum(a - v, 0), rtol=1e-6, atol=1e-5),
      "sub with bFloorZero cuts at 0")

cond = {"threshold_lt": np.less, "threshold_le": np.less_equal, "threshold_gt": np.greater,
        "threshold_ge": np.greater_equal, "threshold_eq": np.equal, "threshold_ne": np.not_equal}
t = np.round(a / 10) * 10  # repeated values, so that equality occurs
for name, fn in cond.items():
    everywhere = np.where(fn(t, np.float32(20)), np.float32(-7), t)
    check(np.array_equal(both(name, t, 20.0, -7.0), everywhere), name + " on every plane by default")
    one = t.copy()
    one[1] = everywhere[1]
    check(np.array_equal(both(name, t, 20.0, -7.0, 1), one), name + " on plane 1 only")
    check(np.array_equal(both(name, t, 20.0, -7.0, nPlane=3), everywhere), name + ": nPlane 3 means every plane")
mono = t[0]
check(np.array_equal(both("threshold_gt", mono, 0.0, 1.0, 5), np.where(mono > 0, np.float32(1), mono)),
      "a one-plane image uses plane 0 whatever nPlane")

# Gaussian blur against scipy away from the borders.
smooth = rng.uniform(0, 1000, (80, 90)).astype(np.float32)
got = both("gaussian_blur", smooth, 2.0)
want = ndimage.gaussian_filter(smooth.astype(np.float64), 2.0)
inner = (slice(12, -12), slice(12, -12))
err = np.abs(got[inner] - want[inner]).max()
check(err <= 1e-3 * 1000, "gaussian_blur against scipy inside: %g" % err)

names = list(vars(P))
order = ["add", "sub", "mul", "div"] + list(cond) + ["gaussian_blur", "digital_development"]
check([n for n in names if n in order] == order, "processing's order")
check(names.index("clamp") < names.index("add") and names[-1] == "inplace", "after clamp, before inplace")
check([n for n in vars(I) if not n.startswith("_")] == order, "inplace holds the same functions in order")
check(P.add.__doc__.count("演算結果画像") == 1 and "演算結果画像" not in I.add.__doc__, "Returns only for new images")
try:
    I.add(None, 1.0)
    failures.append("add(None) raised nothing")
except TypeError:
    pass

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
