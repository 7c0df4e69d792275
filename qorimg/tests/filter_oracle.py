#!/usr/bin/python3
"""Expected results of qorimg's filter kernels, computed with numpy (and
scipy.ndimage for the independent separable cross-check).

Usage: filter_oracle.py <folder>

<folder>/cases.json is a list of cases:
    {"id": n, "kernel": name, "out": [x0, y0, width, height] (or for spectra
     [c0, x0, y0, nc, nx, ny]), "args": {name: value}}
where a value is "f32:<hex bits>", "f64:<hex bits>", "i32:<decimal>",
"b:<0|1>" or an array {"file": f, "min": [...], "extent": [...]} of float32
samples (dimension 0 fastest, little-endian).

For every case the script writes <folder>/<id>.out: the expected output
region as float32, dimension 0 fastest; to_log_polar also writes <id>.tol,
the allowed difference per sample (from the spread of exp's last bits).

Every formula is written step by step in float32 (float64 where the kernels
work in float64), in the kernels' order of operations: each tap's product is
rounded and added to a sum that starts at +0, taps in increasing order.
numpy rounds every step and never fuses or regroups.
"""
import ctypes
import json
import os
import sys

import numpy as np

f32 = np.float32
f64 = np.float64


def scalar(text):
    kind, value = text.split(":", 1)
    if kind == "f32":
        return np.array([int(value, 16)], dtype=np.uint32).view(np.float32)[0]
    if kind == "f64":
        return np.array([int(value, 16)], dtype=np.uint64).view(np.float64)[0]
    if kind == "i32":
        return int(value)
    if kind == "b":
        return value == "1"
    raise ValueError(kind)


class Array:
    """A buffer in absolute coordinates: get(y, x) (or get(c, x, y))."""

    def __init__(self, folder, spec):
        self.min = spec["min"]
        self.extent = spec["extent"]
        data = np.fromfile(os.path.join(folder, spec["file"]), dtype=np.float32)
        self.data = data.reshape(list(reversed(self.extent)))  # last dimension fastest

    def get(self, *coords):
        """coords in the order (.., dimension 1, dimension 0)."""
        n = len(coords)
        idx = []
        for i, c in enumerate(coords):
            d = n - 1 - i
            k = np.asarray(c, dtype=np.int64) - self.min[d]
            if np.any(k < 0) or np.any(k >= self.extent[d]):
                raise IndexError("read outside the buffer in dimension %d" % d)
            idx.append(k)
        return self.data[tuple(idx)]


def mirror(c, base, extent):
    c = np.asarray(c, dtype=np.int64)
    if extent == 1:
        return np.full_like(c, base)
    period = 2 * (extent - 1)
    m = np.mod(c - base, period)
    return base + np.where(m >= extent, period - m, m)


def zeros(shape):
    return np.zeros(shape, dtype=f32)


def taps(w, r):
    return [w.get(k) for k in range(2 * r + 1)] if r >= 0 else []


def hpass(sample, rows, cols, wt, r):
    """Row sums: out[i, j] = sum_k wt[k] sample(rows[i], cols[j] + k - r)."""
    acc = zeros((len(rows), len(cols)))
    for k, wk in enumerate(wt):
        acc = acc + wk * sample(rows[:, None], cols[None, :] + (k - r))
    return acc


def vpass(rowsums, ny, wt, r, weight_first=True):
    """out[i] = sum_k wt[k] rowsums[i + k] (rowsums cover ny + 2r rows)."""
    acc = zeros((ny, rowsums.shape[1]))
    for k, wk in enumerate(wt):
        term = wk * rowsums[k:k + ny] if weight_first else rowsums[k:k + ny] * wk
        acc = acc + term
    return acc


def separable(sample, x0, y0, nx, ny, wt, r):
    """Horizontal pass of `sample` (already folded), then the vertical one."""
    if r < 0:
        return zeros((ny, nx))
    cols = np.arange(x0, x0 + nx)
    rows = np.arange(y0 - r, y0 + ny + r)
    return vpass(hpass(sample, rows, cols, wt, r), ny, wt, r)


def plane_sampler(inp, base_x=0, base_y=0, ex=None, ey=None):
    W = inp.extent[0] if ex is None else ex
    H = inp.extent[1] if ey is None else ey
    return lambda yy, xx: inp.get(mirror(yy, base_y, H), mirror(xx, base_x, W))


# ---------------------------------------------------------------------------
# Separable blurs

def apply_filter(a, out):
    x0, y0, nx, ny = out
    inp = a["input"]
    return separable(plane_sampler(inp), x0, y0, nx, ny, taps(a["weight"], a["nR"]), a["nR"])


def apply_filter_with_threshold(a, out):
    x0, y0, nx, ny = out
    inp = a["input"]
    f = apply_filter(a, out)
    ys, xs = np.mgrid[y0:y0 + ny, x0:x0 + nx]
    t = plane_sampler(inp)(ys, xs)
    dThr, dMin = a["fDarkThreshold"], a["fDarkThresholdMin"]
    hThr, hMax = a["fHighlightThreshold"], a["fHighlightThresholdMax"]
    with np.errstate(all="ignore"):
        keep = (t < dMin) | (hMax < t)
        in_dark = t < dThr
        ramp = in_dark | (hThr < t)
        r = np.where(in_dark, (t - dMin) / f32(dThr - dMin), (hMax - t) / f32(hMax - hThr))
        mixed = t + (f - t) * r
    return np.where(keep, t, np.where(ramp, mixed, f)).astype(f32)


def digital_developing_simple(a, out):
    x0, y0, nx, ny = out
    inp = a["input"]
    b = apply_filter(a, out).astype(f64)
    ys, xs = np.mgrid[y0:y0 + ny, x0:x0 + nx]
    v32 = inp.get(ys, xs)
    v = v32.astype(f64)
    fMin, fRange, s, fA, fMul = a["fMin"], a["fRange"], a["fStrength"], a["fA"], a["fMul"]
    with np.errstate(all="ignore"):
        n = (f64(255.0) * (b - fMin)) / f64(fRange)
        d = fA + n.astype(f32).astype(f64)
        q = ((((v - fMin) * f64(255.0)) * fMul) * f64(0.00392156862745098)) / d
        dev = q + fMin
        tiled = min(inp.extent[0], nx) >= 64 and min(inp.extent[1], ny) >= 32
        if tiled:
            o = (f64(1.0) - s) * v + s * dev
        else:
            o = v + s * (dev - v)
        return np.where(d > 0.0, o.astype(f32), v32)


def sub_band_unsharp_mask(a, out):
    x0, y0, nx, ny = out
    inp = a["input"]
    I = plane_sampler(inp)
    ys, xs = np.mgrid[y0:y0 + ny, x0:x0 + nx]
    c = I(ys, xs)
    terms = []
    with np.errstate(all="ignore"):
        for k in range(6):
            fw = a["fW%d" % k]
            r = a["nR%d" % k]
            if not fw > 0:
                terms.append(c)
                continue
            if r < 0:
                b = zeros((ny, nx))
            else:
                wt = taps(a["weights%d" % k], r)
                cols = np.arange(x0 - r, x0 + nx + r)
                rows = np.arange(y0, y0 + ny)
                # vertical pass first: blur1[i, j] = sum_i w(i) I(y - r + i, x)
                blur1 = zeros((ny, len(cols)))
                for i, wi in enumerate(wt):
                    blur1 = blur1 + wi * I(rows[:, None] + (i - r), cols[None, :])
                b = zeros((ny, nx))
                for i, wi in enumerate(wt):
                    b = b + wi * blur1[:, i:i + nx]
            terms.append(c + fw * (c - b))
        S = terms[0]
        for t in terms[1:]:
            S = S + t
        S = S * np.array([0x3E2AAAAB], dtype=np.uint32).view(np.float32)[0]
        R = np.where(a["bBrighter"] & (S < c), S + a["fBPrm"] * (c - S), S)
        dThr, dMin, dBuf = a["fDarkThreshold"], a["fDarkThresholdMin"], a["fDarkThresholdBuf"]
        hThr, hMax, hBuf = a["fHighlightThreshold"], a["fHighlightThresholdMax"], a["fHighlightThresholdBuf"]
        f = np.where(c < dThr, (c - dMin) / dBuf, (hMax - c) / hBuf)
        Z = c + f * (R - c)
        full = ~np.isnan(c) & (dThr <= c) & (c <= hThr)
        return np.where((c < dMin) | (hMax < c), c, np.where(full, R, Z)).astype(f32)


def scipy_separable(a, out):
    """scipy.ndimage.correlate1d along x, then along y, mode 'mirror'."""
    from scipy import ndimage
    x0, y0, nx, ny = out
    inp = a["input"]
    w = np.array(taps(a["weight"], a["nR"]), dtype=f32)
    h = ndimage.correlate1d(inp.data, w, axis=1, mode="mirror", output=np.float32)
    v = ndimage.correlate1d(h, w, axis=0, mode="mirror", output=np.float32)
    return v[y0 - inp.min[1]:y0 - inp.min[1] + ny, x0 - inp.min[0]:x0 - inp.min[0] + nx]


# ---------------------------------------------------------------------------
# Star enhancement and starry masks

def grow(lo, hi, r, extent):
    if hi < lo:
        return lo, hi
    if lo - r >= 0 and hi + r <= extent - 1:
        return lo - r, hi + r
    return 0, extent - 1


def blur2d(sample, x0, y0, nx, ny, wt, r):
    """The row sums, then the vertical sum of row sum times its weight."""
    if r < 0:
        return zeros((ny, nx))
    cols = np.arange(x0, x0 + nx)
    rows = np.arange(y0 - r, y0 + ny + r)
    return vpass(hpass(sample, rows, cols, wt, r), ny, wt, r, weight_first=False)


def laplacian_terms(F, ys, xs):
    return [F(ys - 1, xs - 1), F(ys - 1, xs), F(ys - 1, xs + 1), F(ys, xs - 1), F(ys, xs + 1),
            F(ys + 1, xs - 1), F(ys + 1, xs), F(ys + 1, xs + 1)]


def star_enhance_common(a, out):
    x0, y0, nx, ny = out
    inp = a["input"]
    W, H = inp.extent
    R1, R2 = a["nFirstGaussianR"], a["nLastGaussianR"]
    hx = grow(x0, x0 + nx - 1, max(R2, 0), W)
    hy = grow(y0, y0 + ny - 1, max(R2, 0), H)
    fx = grow(hx[0], hx[1], 1, W)
    fy = grow(hy[0], hy[1], 1, H)
    sample = plane_sampler(inp)
    f0 = blur2d(sample, fx[0], fy[0], fx[1] - fx[0] + 1, fy[1] - fy[0] + 1, taps(a["firstGaussian"], R1), R1)

    def F(yy, xx):
        return f0[mirror(yy, 0, H) - fy[0], mirror(xx, 0, W) - fx[0]]

    ys, xs = np.mgrid[hy[0]:hy[1] + 1, hx[0]:hx[1] + 1]
    with np.errstate(all="ignore"):
        v = f32(8.0) * F(ys, xs)
        for t in laplacian_terms(F, ys, xs):
            v = v - t
        mag = np.abs(v)
        thr = a["fThresholdHp"]
        hp = np.where(mag < thr, f32(0.0), mag).astype(f32)

    def P(yy, xx):
        return hp[mirror(yy, 0, H) - hy[0], mirror(xx, 0, W) - hx[0]]

    f1 = blur2d(P, x0, y0, nx, ny, taps(a["lastGaussian"], R2), R2)
    return f1, sample


def star_enhance(a, out):
    x0, y0, nx, ny = out
    f1, sample = star_enhance_common(a, out)
    ys, xs = np.mgrid[y0:y0 + ny, x0:x0 + nx]
    with np.errstate(all="ignore"):
        return a["fMag"] * f1 + sample(ys, xs)


def star_enhance_show_mask(a, out):
    f1, _ = star_enhance_common(a, out)
    with np.errstate(all="ignore"):
        return a["fLevelMin"] + a["fMag"] * f1


def stary_mask_common(a, out):
    x0, y0, nx, ny = out
    inp = a["input"]
    mx, my = inp.min
    ex, ey = inp.extent
    Rf, Rl = a["nR_first"], a["nR_last"]
    fMin, fMax = a["fMin"], a["fMax"]
    raw = plane_sampler(inp, mx, my, ex, ey)

    def s(yy, xx):
        v = raw(yy, xx)
        with np.errstate(all="ignore"):
            lo = np.where(np.isnan(v) | (fMax < v), fMax, v)
            return np.where(fMin < lo, lo, fMin).astype(f32)

    m = max(Rl, 0) + 1
    bx0, by0 = x0 - m, y0 - m
    B = blur2d(s, bx0, by0, nx + 2 * m, ny + 2 * m, taps(a["gauss_first"], Rf), Rf)
    B = np.abs(B)
    hx0, hy0 = x0 - max(Rl, 0), y0 - max(Rl, 0)
    hnx, hny = nx + 2 * max(Rl, 0), ny + 2 * max(Rl, 0)
    ys, xs = np.mgrid[hy0:hy0 + hny, hx0:hx0 + hnx]

    def Bat(yy, xx):
        return B[yy - by0, xx - bx0]

    with np.errstate(all="ignore"):
        terms = laplacian_terms(Bat, ys, xs)
        t = -terms[1]
        for k in (0, 2, 3, 4, 5, 6, 7):
            t = t - terms[k]
        h = np.abs(f32(8.0) * Bat(ys, xs) + t)
        hip = np.where(a["fThresholdHipass"] <= h, h, f32(0.0)).astype(f32)

    def hp(yy, xx):
        return hip[yy - hy0, xx - hx0]

    return blur2d(hp, x0, y0, nx, ny, taps(a["gauss_last"], Rl), Rl)


def stary_mask(a, out):
    acc = stary_mask_common(a, out)
    with np.errstate(all="ignore"):
        return a["fMin"] + a["fPrm"] * acc


def stary_mask_blend(a, out):
    x0, y0, nx, ny = out
    acc = stary_mask_common(a, out)
    ys, xs = np.mgrid[y0:y0 + ny, x0:x0 + nx]
    with np.errstate(all="ignore"):
        return a["fMin"] + f32(0.5) * (a["fPrm"] * acc + a["input"].get(ys, xs))


# ---------------------------------------------------------------------------
# Spectra

def log_tone(a, out):
    c0, x0, y0, nc, nx, ny = out
    init = a["initial"]
    cs, ys, xs = np.arange(c0, c0 + nc), np.arange(y0, y0 + ny), np.arange(x0, x0 + nx)
    region = init.get(ys[:, None, None], xs[None, :, None], cs[None, None, :]).copy()
    remin = a["remin"]
    v = region[:, :, 0 - c0]
    with np.errstate(all="ignore"):
        arg = f32(1.0) + (v if remin > 0 else v - remin)
        region[:, :, 0 - c0] = np.log(arg)
    return region


_libm = ctypes.CDLL("libm.so.6")
for _name in ("cosf", "sinf"):
    getattr(_libm, _name).restype = ctypes.c_float
    getattr(_libm, _name).argtypes = [ctypes.c_float]


def bilinear_at(inp, px, py, W, H):
    c0 = min(max(0, inp.min[0]), inp.min[0] + inp.extent[0] - 1)
    cm = lambda i: np.clip(i, inp.min[1], inp.min[1] + inp.extent[1] - 1)
    rm = lambda i: np.clip(i, inp.min[2], inp.min[2] + inp.extent[2] - 1)
    with np.errstate(all="ignore"):
        tx = np.where(np.isnan(px), f32(0), np.clip(px, -2.0 ** 30, 2.0 ** 30)).astype(f32)
        ty = np.where(np.isnan(py), f32(0), np.clip(py, -2.0 ** 30, 2.0 ** 30)).astype(f32)
        x0 = np.clip(np.trunc(tx).astype(np.int64), 0, W - 1)
        y0 = np.clip(np.trunc(ty).astype(np.int64), 0, H - 1)
        s00 = inp.get(rm(y0), cm(x0), c0)
        s10 = inp.get(rm(y0), cm(x0 + 1), c0)
        s01 = inp.get(rm(y0 + 1), cm(x0), c0)
        s11 = inp.get(rm(y0 + 1), cm(x0 + 1), c0)
        fx = px - x0.astype(f32)
        fy = py - y0.astype(f32)
        fxy = fx * fy
        w00 = (f32(1) - fx) * (f32(1) - fy)
        w10 = fx - fxy
        w01 = fy - fxy
        w11 = fxy
        ex = px == x0.astype(f32)
        ey = py == y0.astype(f32)
        v = np.where(ex & ey, s00,
                     np.where(ex, s01 * w11 + (s01 * w01 + s00 * (w10 + w00)),
                              np.where(ey, (s00 * w00 + s10 * w10) + (s00 * w01 + s10 * w11),
                                       (s00 * w00 + s10 * w10) + (s01 * w01 + s11 * w11))))
        limx = f32(W) + f32(-0.5)
        limy = f32(H) + f32(-0.5)
        outside = (px >= limx) | (px <= f32(-0.5)) | (py <= f32(-0.5)) | (py >= limy)
        return np.where(outside, f32(0), v).astype(f32)


def to_log_polar(a, out):
    c0, x0, y0, nc, nx, ny = out
    inp = a["input"]
    W, H = inp.extent[1], inp.extent[2]
    ys = np.arange(y0, y0 + ny).astype(f32)
    xs = np.arange(x0, x0 + nx).astype(f32)
    rho = ys * a["fDeltaRho"] + a["fRhoStart"]
    theta = xs * a["fDeltaTheta"] + a["fThetaStart"]
    cos = np.array([_libm.cosf(float(t)) for t in theta], dtype=f32)
    sin = np.array([_libm.sinf(float(t)) for t in theta], dtype=f32)
    with np.errstate(all="ignore"):
        r = np.exp(rho).astype(f32)
        r = np.where(np.floor(rho * f32(1.442695)) < -126, f32(0), r)
        # exp's last bits are Halide's: the sample may be that at any radius
        # within 4 ulp of numpy's.
        cx, cy = f32(W) * f32(0.5), f32(H) * f32(0.5)
        vals = []
        for steps in range(-4, 5):
            rr = r
            for _ in range(abs(steps)):
                rr = np.nextafter(rr, f32(np.inf) if steps > 0 else f32(-np.inf))
            rr = np.where(r == 0, f32(0), rr).astype(f32)
            px = rr[:, None] * cos[None, :] + cx
            py = rr[:, None] * sin[None, :] + cy
            vals.append(bilinear_at(inp, px, py, W, H))
        want = vals[4]
        tol = np.zeros_like(want)
        for v in vals:
            tol = np.maximum(tol, np.abs(v - want))
        tol = np.where(np.isfinite(tol), tol, f32(0)) + f32(4) * np.spacing(np.abs(np.where(np.isfinite(want), want, 0)).astype(f32))
    region = np.zeros((ny, nx, nc), dtype=f32)
    tols = np.zeros((ny, nx, nc), dtype=f32)
    if c0 <= 0 < c0 + nc:
        region[:, :, -c0] = want
        tols[:, :, -c0] = tol
    return region, tols


KERNELS = {
    "apply_filter": apply_filter,
    "apply_filter_with_threshold": apply_filter_with_threshold,
    "digital_developing_simple": digital_developing_simple,
    "sub_band_unsharp_mask": sub_band_unsharp_mask,
    "scipy_separable": scipy_separable,
    "star_enhance": star_enhance,
    "star_enhance_show_mask": star_enhance_show_mask,
    "stary_mask": stary_mask,
    "stary_mask_blend": stary_mask_blend,
    "log_tone": log_tone,
    "to_log_polar": to_log_polar,
}


def main():
    np.seterr(all="ignore")
    # The run's folder is removed with the test run; FILTER_ORACLE_KEEP=<dir>
    # keeps a copy of the inputs for looking into a failing case.
    if os.environ.get("FILTER_ORACLE_KEEP"):
        import shutil
        shutil.copytree(sys.argv[1], os.environ["FILTER_ORACLE_KEEP"], dirs_exist_ok=True)
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.json")) as f:
        cases = json.load(f)
    for case in cases:
        args = {}
        for name, value in case["args"].items():
            args[name] = Array(folder, value) if isinstance(value, dict) else scalar(value)
        result = KERNELS[case["kernel"]](args, case["out"])
        tol = None
        if isinstance(result, tuple):
            result, tol = result
        np.ascontiguousarray(result, dtype=f32).tofile(os.path.join(folder, "%d.out" % case["id"]))
        if tol is not None:
            np.ascontiguousarray(tol, dtype=f32).tofile(os.path.join(folder, "%d.tol" % case["id"]))


if __name__ == "__main__":
    main()
