"""lumivex.processing's per-pixel math against numpy float32: planes of
1031 x 517 (tiles), 63 x 31 (rows) and 1 x 1; the special values; the
overloads and their argument names; the dimension messages; clamp."""
import sys

import numpy as np

import lumivex
import pyhost

P = lumivex.processing
Image = lumivex.Image
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def raises(exc, fn, text=None):
    try:
        fn()
    except exc as e:
        if text is not None and str(e) != text:
            print("  message:", str(e))
            return False
        return True
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        print("  raised", type(e).__name__, e)
        return False
    return False


def img(a):
    return Image.fromarray(np.ascontiguousarray(a, dtype=np.float32))


def ulps(a, b):
    """Distance in representable floats; NaN against NaN is 0."""
    ia = a.view(np.int32).astype(np.int64)
    ib = b.view(np.int32).astype(np.int64)
    ia = np.where(ia < 0, -(ia & 0x7FFFFFFF), ia)
    ib = np.where(ib < 0, -(ib & 0x7FFFFFFF), ib)
    d = np.abs(ia - ib)
    both = np.isnan(a) & np.isnan(b)
    return np.where(both, 0, np.where(np.isnan(a) | np.isnan(b), 1 << 40, d))


def same_bits(a, b):
    return a.shape == b.shape and np.array_equal(a.view(np.uint32), b.view(np.uint32))


rng = np.random.default_rng(11)
SIZES = [(517, 1031), (31, 63), (1, 1)]


def plane(shape, lo, hi):
    return rng.uniform(lo, hi, shape).astype(np.float32)


# name: (domain, numpy float64 model, kind); kind "bits" is compared bit for
# bit, "ulp" within 4 ulp of the float64 result rounded, "rel" within 2e-6.
UNARY = {
    "abs": ((-100, 100), np.abs, "bits"),
    "ceil": ((-100, 100), np.ceil, "bits"),
    "floor": ((-100, 100), np.floor, "bits"),
    "trunc": ((-100, 100), np.trunc, "bits"),
    "round": ((-100, 100), np.rint, "bits"),
    "sqrt": ((0, 1000), np.sqrt, "bits"),
    "acos": ((-1, 1), np.arccos, "ulp"),
    "asin": ((-1, 1), np.arcsin, "ulp"),
    "atan": ((-50, 50), np.arctan, "ulp"),
    "acosh": ((1, 100), np.arccosh, "ulp"),
    "asinh": ((-100, 100), np.arcsinh, "ulp"),
    "atanh": ((-0.99, 0.99), np.arctanh, "ulp"),
    "cos": ((-10, 10), np.cos, "ulp"),
    "sin": ((-10, 10), np.sin, "ulp"),
    "tan": ((-1.5, 1.5), np.tan, "ulp"),
    "cosh": ((-80, 80), np.cosh, "ulp"),
    "sinh": ((-80, 80), np.sinh, "ulp"),
    "tanh": ((-10, 10), np.tanh, "ulp"),
    "exp": ((-80, 80), np.exp, "rel"),
    "log": ((1e-30, 1e30), np.log, "rel"),
    "log2": ((1e-30, 1e30), np.log2, "rel"),
    "log10": ((1e-30, 1e30), np.log10, "rel"),
}

# Blocks of the configured size (the large plane spans several: gathered and
# scattered) and one block per plane (planes used where they are).
CASES_BY_POLICY = [(policy, shape) for policy in (0, 1) for shape in SIZES]
for name, ((lo, hi), model, kind) in UNARY.items():
    for policy, shape in CASES_BY_POLICY:
        pyhost.set_allocation_policy(policy)
        x = plane(shape, lo, hi)
        if name in ("log", "log2", "log10"):
            x = np.exp(rng.uniform(np.log(lo), np.log(hi), shape)).astype(np.float32)
        if kind == "bits" and name != "sqrt":
            x.flat[::7] = np.round(x.flat[::7]) + 0.5  # halfway values
        src = img(x)
        got = getattr(P, name)(src).ToArray()
        want = model(x.astype(np.float64)).astype(np.float32)
        if kind == "bits":
            want = model(x)
            ok = same_bits(got, want)
        elif kind == "ulp":
            ok = got.shape == want.shape and ulps(got, want).max() <= 4
        else:
            ok = got.shape == want.shape and np.allclose(got, want, rtol=2e-6, atol=0)
        check(ok, "%s on %r (policy %d) against numpy" % (name, shape, policy))
        check(np.array_equal(src.ToArray(), x), "%s leaves its argument unchanged" % name)

# Scalar and image forms of pow, min and max on both schedule paths.
for policy, shape in CASES_BY_POLICY:
    pyhost.set_allocation_policy(policy)
    x = plane(shape, 0.1, 10)
    v = plane(shape, -5, 5)
    got = P.pow(img(x), img(v)).ToArray()
    want = np.power(x.astype(np.float64), v.astype(np.float64)).astype(np.float32)
    check(np.allclose(got, want, rtol=2e-6, atol=0), "pow with images on %r" % (shape,))
    got = P.pow(img(x), 2.5).ToArray()
    want = np.power(x.astype(np.float64), 2.5).astype(np.float32)
    check(np.allclose(got, want, rtol=2e-6, atol=0), "pow with a scalar on %r" % (shape,))
    # Negative bases to integral powers: the sign of an odd power.
    neg = -x
    k = np.round(v)
    got = P.pow(img(neg), img(k)).ToArray()
    want = np.power(neg.astype(np.float64), k.astype(np.float64)).astype(np.float32)
    check(np.allclose(got, want, rtol=2e-6, atol=0), "pow of negative bases on %r" % (shape,))

    a = plane(shape, -10, 10)
    b = plane(shape, -10, 10)
    a.flat[::5] = np.nan
    b.flat[::3] = np.nan
    for fn, cmp in (("min", np.less), ("max", np.greater)):
        # The pixel when the comparison holds, else the second operand.
        want = np.where(cmp(a, b), a, b)
        check(same_bits(getattr(P, fn)(img(a), img(b)).ToArray(), want), "%s with images on %r" % (fn, shape))
        want = np.where(cmp(a, np.float32(1.5)), a, np.float32(1.5))
        check(same_bits(getattr(P, fn)(img(a), 1.5).ToArray(), want), "%s with a scalar on %r" % (fn, shape))

pyhost.set_allocation_policy(0)

# Special values of the kernels.
nan, inf = np.float32(np.nan), np.float32(np.inf)


def one(fn, x, *args):
    return getattr(P, fn)(img(np.array([[x]], dtype=np.float32)), *args).ToArray()[0, 0]


def bits(a):
    return np.float32(a).view(np.uint32)


CASES = [
    ("round", 2.5, (), 2.0), ("round", -2.5, (), -2.0), ("round", 3.5, (), 4.0), ("round", -0.5, (), -0.0),
    ("trunc", -2.5, (), -2.0), ("floor", -2.5, (), -3.0), ("ceil", -2.5, (), -2.0), ("abs", -0.0, (), 0.0),
    ("log", 0.0, (), -inf), ("exp", 89.0, (), inf), ("exp", -88.0, (), 0.0), ("exp", inf, (), 0.0),
    ("exp", -inf, (), 0.0), ("exp", nan, (), 0.0),
    ("pow", 0.0, (-1.0,), 0.0), ("pow", nan, (0.0,), 1.0), ("pow", 0.0, (0.0,), 1.0),
    ("min", nan, (5.0,), 5.0), ("max", nan, (5.0,), 5.0),
]
for fn, x, args, want in CASES:
    got = one(fn, x, *args)
    check(bits(got) == bits(want), "%s(%r, %r) gave %r, want %r" % (fn, x, args, got, want))
for fn, x, args in (("log", -1.0, ()), ("sqrt", -1.0, ()), ("acos", 2.0, ()), ("pow", -4.0, (0.5,))):
    check(np.isnan(one(fn, x, *args)), "%s(%r, %r) is NaN" % (fn, x, args))
check(np.isfinite(one("log", nan)), "the log of NaN is finite")
check(np.isfinite(one("log", inf)), "the log of +inf is finite")
check(abs(one("log2", 8.0) - 3.0) <= 4e-7 * 3, "log2(8) is 3")
check(abs(one("pow", -2.0, 3.0) + 8.0) <= 8 * 2e-6, "pow(-2, 3) is -8")
check(abs(one("pow", -2.0, 2.0) - 4.0) <= 4 * 2e-6, "pow(-2, 2) is 4")
five = img(np.array([[5.0]], dtype=np.float32))
hole = img(np.array([[np.nan]], dtype=np.float32))
check(np.isnan(P.min(five, hole).ToArray()[0, 0]), "min of 5 and a NaN rhs is NaN")
check(np.isnan(P.max(five, hole).ToArray()[0, 0]), "max of 5 and a NaN rhs is NaN")

# Three planes: each from its own plane; overloads by keyword.
x3 = plane((3, 40, 70), -5, 5)
check(same_bits(P.abs(img(x3)).ToArray(), np.abs(x3)), "abs of three planes, plane by plane")
x = plane((31, 63), 0.5, 3)
sq = np.power(x.astype(np.float64), 2.0).astype(np.float32)
check(np.allclose(P.pow(img(x), value=2.0).ToArray(), sq, rtol=2e-6), "pow(img, value=2.0) takes the scalar form")
check(np.allclose(P.pow(lhs=img(x), rhs=img(np.full_like(x, 2))).ToArray(), sq, rtol=2e-6),
      "pow(lhs=, rhs=) takes the image form")

# Dimension messages.
g1 = img(np.zeros((480, 640)))
g3 = img(np.zeros((3, 480, 640)))
wide = img(np.zeros((480, 641)))
check(raises(lumivex.LumivexException, lambda: P.min(g1, g3),
             "Invalid dimension: `lhs` (640, 480, 1)!= `rhs` (640, 480, 3)"), "min of one and three planes")
check(raises(lumivex.LumivexException, lambda: P.clamp(g1, g1, wide),
             "Invalid dimension: `img` (640, 480, 1)!= `max_img` (641, 480, 1)"), "clamp's high image")
check(raises(lumivex.LumivexException, lambda: P.clamp(g1, g3, wide),
             "Invalid dimension: `img` (640, 480, 1)!= `min_img` (640, 480, 3)"), "clamp's low image first")
check(raises(TypeError, lambda: P.abs(None)), "abs(None) is a type error")
check(raises(TypeError, lambda: P.pow(g1, "2")), "pow with a text is a type error")

# Clamp: images, scalars, a reversed range, NaN pixels.
for shape in SIZES[:2]:
    x = plane(shape, -10, 10)
    x.flat[::9] = np.nan
    lo = plane(shape, -5, 0)
    hi = plane(shape, 0, 5)
    work = np.where(x > lo, x, lo)
    want = np.where(work < hi, work, hi)
    check(same_bits(P.clamp(img(x), img(lo), img(hi)).ToArray(), want), "clamp with images on %r" % (shape,))
    work = np.where(x > np.float32(-2), x, np.float32(-2))
    want = np.where(work < np.float32(3), work, np.float32(3))
    check(same_bits(P.clamp(img(x), -2.0, 3.0).ToArray(), want), "clamp with scalars on %r" % (shape,))
x = plane((31, 63), -10, 20)
check(np.all(P.clamp(img(x), 10.0, 5.0).ToArray() == 5), "clamp(10, 5) gives 5 everywhere")
check(one("clamp", nan, 0.0, 1.0) == 0.0, "clamp(0, 1) makes a NaN pixel 0")

# An empty history, whatever the argument's.
rot = P.rotate180(img(plane((31, 63), 1, 2)))
check(pyhost.head(rot) is not None, "rotate180 records a step")
for r in (P.sqrt(rot), P.min(rot, 1.0), P.max(rot, rot), P.clamp(rot, 0.0, 1.0)):
    check(pyhost.head(r) is None, "a math result carries no history")

# Docstrings (after the binding's signature line): title lines, round's and
# trunc's examples, the overloads' titles in their order.
title = {"abs": "絶対値関数", "round": "四捨五入関数", "trunc": "切り捨て関数", "sqrt": "平方根関数"}
for name, t in title.items():
    check(t in getattr(P, name).__doc__.split("\n"), "%s's title" % name)
check("- `2.5` => `2`" in P.round.__doc__ and "- `-2.5` => `-2`" in P.round.__doc__, "round's examples")
for fn, first, second in (("pow", "べき乗関数（スカラー版）", "べき乗関数"), ("clamp", "クランプ関数", "クランプ関数（スカラー版）")):
    lines = getattr(P, fn).__doc__.split("\n")
    check(first in lines and second in lines and lines.index(first) < lines.index(second), fn + "'s overload titles")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
