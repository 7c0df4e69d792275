"""lumivex.processing.digital_development against a numpy model: each plane
on its display scale divided by its reference smoothing (a Gaussian of
sigma 5 over the source plane, or the mean of the three planes' smoothings)
plus the offset, times the multiplier, blended with the source by the
strength; both forms in both modules; the refusals."""
import sys

import numpy as np
from scipy import ndimage

import lumivex

P, I = lumivex.processing, lumivex.processing.inplace
failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


rng = np.random.default_rng(3)
SIGMA = 5.0
NR = int(SIGMA * 2.8 + 1.0)
LEVELS = [(0.0, 1000.0), (100.0, 900.0), (-50.0, 2000.0)]
INNER = (slice(NR + 1, -NR - 1), slice(NR + 1, -NR - 1))


def smooth(plane):
    x = np.arange(-NR, NR + 1)
    k = np.exp(-x * x / (2 * SIGMA * SIGMA))
    k /= k.sum()
    tmp = ndimage.convolve1d(plane.astype(np.float64), k, axis=0, mode="mirror")
    return ndimage.convolve1d(tmp, k, axis=1, mode="mirror")


def model(src, strength, channel, offset, mul):
    """src: (planes, h, w); channel, mul: one value per plane."""
    planes = src.shape[0]
    disp = []
    for p in range(planes):
        lo, hi = LEVELS[p] if planes == 3 else LEVELS[0]
        disp.append((smooth(src[p]) - lo) * 255.0 / (hi - lo))
    out = np.empty(src.shape, np.float64)
    for p in range(planes):
        lo, hi = LEVELS[p] if planes == 3 else LEVELS[0]
        scale = 255.0 / (hi - lo)
        c = 0 if planes < 3 else channel[p]
        ref = (disp[0] + disp[1] + disp[2]) / 3.0 if c > 2 else disp[c]
        v = ref + offset
        x = (src[p] - lo) * scale
        dev = x / np.where(v > 0, v, 1) * mul[p] / scale + lo
        out[p] = np.where(v > 0, dev * strength + src[p] * (1 - strength), src[p])
    return out


def image(src):
    img = lumivex.Image.fromarray(np.ascontiguousarray(src if src.shape[0] == 3 else src[0], dtype=np.float32))
    for p in range(src.shape[0]):
        img.SetLevel(p, *(LEVELS[p] if src.shape[0] == 3 else LEVELS[0]))
    return img


def planes_of(img):
    a = img.ToArray()
    return a if a.ndim == 3 else a[None]


def close(got, want, what):
    err = np.max(np.abs(got[(slice(None),) + INNER] - want[(slice(None),) + INNER]))
    check(err <= 1e-5 * np.max(np.abs(want)), "%s: %g" % (what, err))


# Noise over waves of a few pixels, so that the smoothing's width matters.
yy, xx = np.mgrid[0:72, 0:80]
waves = 250 * np.sin(xx / 3.0) * np.cos(yy / 4.0)
one = (rng.uniform(250, 750, (1, 72, 80)) + waves).astype(np.float32)
three = (rng.uniform(300, 700, (3, 72, 80)) + waves * [[[1.0]], [[-0.5]], [[0.8]]]).astype(np.float32)
# (source, strength, scalar or lists, offset), each against the model.
CASES = [
    (one, 0.7, (0, 0.0, 0.0, 1.5), 4.0),
    (three, 1.0, (1, 0.0, 0.0, 2.0), 0.0),
    (three, 0.4, ([0, 1, 2], [0.0] * 3, [0.0] * 3, [1.0, 2.0, 3.0]), 10.0),
    (three, 0.8, ([3, 0, 2, 9], [5.0] * 4, [7.0] * 4, [2.0, 1.0, 0.5, 9.0]), -2.0),
]
for src, strength, (ch, u1, u2, mul), offset in CASES:
    lists = isinstance(ch, list)
    n = src.shape[0]
    want = model(src, strength, ch if lists else [ch] * n, offset, mul if lists else [mul] * n)
    img = image(src)
    got = P.digital_development(img, strength, ch, u1, u2, offset, mul)
    close(planes_of(got), want, "processing form, lists %s, %d planes" % (lists, n))
    check(np.array_equal(planes_of(img), src), "the processing form leaves its source unchanged")
    again = P.digital_development(got, strength, ch, u1, u2, offset, mul)
    close(planes_of(P.digital_development(img, strength, ch, u1, u2, offset, mul)), want, "a second call, same result")
    check(again is not None, "a developed image develops again")
    if lists:
        res = I.digital_development(img, strength, ch, u1, u2, offset, mul)
        check(res is not None and np.array_equal(planes_of(img), src), "inplace list form returns a new image")
        close(planes_of(res), want, "inplace list form")
    else:
        check(I.digital_development(img, strength, ch, u1, u2, offset, mul) is None, "inplace returns None")
        close(planes_of(img), want, "inplace scalar form, %d planes" % n)
        # An image developed in place develops again from its new values.
        close(planes_of(P.digital_development(img, strength, ch, u1, u2, offset, mul)),
              model(planes_of(img).astype(np.float64), strength, [ch] * n, offset, [mul] * n), "after inplace")

# Refusals: None, two planes, short lists, keywords.
two = lumivex.Image(8, 8, 2)
check(P.digital_development(two, 0.5, 0, 0.0, 0.0, 0.0, 1.0) is None, "two planes give None")
check(P.digital_development(two, 0.5, [0] * 3, [0.0] * 3, [0.0] * 3, 0.0, [1.0] * 3) is None, "two planes, lists")
t3 = image(three)
check(P.digital_development(t3, 0.5, [0, 1], [0.0] * 3, [0.0] * 3, 0.0, [1.0] * 3) is None, "short list")
check(I.digital_development(t3, 0.5, [0] * 3, [0.0] * 3, [0.0] * 3, 0.0, [1.0, 1.0]) is None, "short list inplace")
for call in (lambda: P.digital_development(None, 0.5, 0, 0.0, 0.0, 0.0, 1.0),
             lambda: P.digital_development(t3, strength=0.5),
             lambda: P.digital_development(img=t3)):
    try:
        call()
        failures.append("a refused call raised nothing")
    except TypeError:
        pass
names = list(vars(P))
check(names.index("gaussian_blur") < names.index("digital_development") < names.index("inplace"), "order")

if failures:
    for f in failures:
        print("FAIL:", f)
    sys.exit(1)
print("ok")
