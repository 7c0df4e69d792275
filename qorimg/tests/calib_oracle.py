#!/usr/bin/python3
"""numpy (and, where installed, ccdproc) models of the processing image's
calibration, histogram and measurement members.

Usage: calib_oracle.py <folder>

<folder>/cases.json is a list of cases; each names its kind, its inputs
(raw little-endian float32 files of planes x height x width samples, shape
given) and its scalars. For case <id> the script writes <folder>/<id>.out:
float32 samples for images, int64 counts for histograms, float64 values for
the rest.
"""
import json
import os
import sys

import numpy as np

f32 = np.float32
f64 = np.float64


def load(folder, plane):
    if plane is None:
        return None
    a = np.fromfile(os.path.join(folder, plane["file"]), dtype="<f4")
    return a.reshape(plane["planes"], plane["height"], plane["width"])


def flat_gamma(v, m, b, g):
    v = np.asarray(v, dtype=f64)
    return ((v - f64(b)) / (f64(m) - f64(b))) ** g * (f64(m) - f64(b)) + f64(b)


def dark_flat(folder, c):
    """Float64 reference of the one-pass calibration, rounded to float32."""
    src = load(folder, c["src"]).astype(f64)
    dark = load(folder, c.get("dark"))
    flat = load(folder, c.get("flat"))
    out = load(folder, c["initial"]).copy()
    l, t, r, b = c["rect"]
    protect, gamma, offset = c["protect"], c["gamma"], f64(f32(c["offset"]))
    use_flat = flat is not None
    for p in range(out.shape[0]):
        w = src[p, t:b, l:r].copy()
        if dark is not None:
            d = dark[p if dark.shape[0] > 1 else 0, t:b, l:r].astype(f64)
            w = w - d
            if not protect:
                w = np.where(w < 0, 0.0, w)
        if use_flat:
            e = p if flat.shape[0] > 1 else 0
            fmin, fmax, fmean = (f32(c[k][e]) for k in ("fmin", "fmax", "fmean"))
            if fmin == fmax:
                use_flat = False
            else:
                gm0 = f64(f32(2.0 * f64(fmin) - f64(fmax)))
                f = flat[e, t:b, l:r].astype(f64)
                mean = f64(fmean)
                if gamma > 0:
                    f = flat_gamma(f, fmax, gm0, gamma)
                    mean = flat_gamma(fmean, fmax, gm0, gamma)
                den = f + mean * offset
                with np.errstate(divide="ignore", invalid="ignore"):
                    w = np.where(den > 0, mean * w / den, w)
        out[p, t:b, l:r] = w.astype(f32)
    return out.astype("<f4")


def ccdproc_dark_flat(folder, c):
    """ccdproc's subtract_dark and flat_correct with the flat's own mean."""
    import astropy.units as u
    from astropy.nddata import CCDData
    import ccdproc

    src = load(folder, c["src"])
    dark = load(folder, c["dark"])
    flat = load(folder, c["flat"])
    out = np.empty_like(src)
    for p in range(src.shape[0]):
        ccd = CCDData(src[p].astype(f64), unit="adu")
        dk = CCDData(dark[p if dark.shape[0] > 1 else 0].astype(f64), unit="adu")
        fl = CCDData(flat[p if flat.shape[0] > 1 else 0].astype(f64), unit="adu")
        sub = ccdproc.subtract_dark(ccd, dk, dark_exposure=1 * u.s, data_exposure=1 * u.s, scale=False)
        fc = ccdproc.flat_correct(sub, fl, norm_value=float(c["fmean"][p if flat.shape[0] > 1 else 0]))
        out[p] = np.asarray(fc.data, dtype=f32)
    return out.astype("<f4")


def histogram(folder, c):
    """The line paths' rule through np.histogram: [min, max] closed, the
    maximum in the last bin, values outside dropped."""
    img = load(folder, c["src"]).astype(f64)
    l, t, r, b = c["rect"]
    lo, hi, n = c["min"], c["max"], c["count"]
    if c["plane"] < 0:
        lv = c["levels"]
        v = sum(w * (img[p] - lv[p][0]) / (lv[p][1] - lv[p][0]) for p, w in enumerate((76.245, 149.685, 29.07)))
        m0, r0 = lv[0][0], lv[0][1] - lv[0][0]
        lo, hi = (lo - m0) / r0 * 255.0, (hi - m0) / r0 * 255.0
        planes = [v]
    elif c["plane"] == 99:
        planes = [img[0], img[1], img[2]]
    else:
        planes = [img[c["plane"]]]
    out = []
    for v in planes:
        v = v[t:b, l:r].ravel()
        if c.get("half_open"):
            v = v[v < hi]
        h, _ = np.histogram(v, bins=n, range=(lo, hi))
        out.append(h)
    return np.concatenate(out).astype("<i8")


def lagrange(c):
    """The six-point polynomial by numpy's fit, at the query points."""
    coef = np.polynomial.polynomial.polyfit(np.array(c["xs"]), np.array(c["ys"]), 5)
    return np.polynomial.polynomial.polyval(np.array(c["at"]), coef).astype("<f8")


def trimmed(folder, c):
    v = load(folder, c["src"])[c["plane"]].ravel()
    n = v.size
    s = np.sort(v)
    trim = c["trim"]
    # The histogram walk stops where the low sum reaches trunc(trim n)
    # values: at the bin of element trunc(trim n) - 1 (one below the sort's).
    a = int(trim * n)
    return np.array([s[min(a, n - 1)], s[min(int((1 - trim) * n), n - 1)], s[max(a - 1, 0)]], dtype="<f8")


def stats(folder, c):
    """Per plane: min, max, mean, and the spread sum((v - mean)^2) / ((h - 1)(w - 1))."""
    img = load(folder, c["src"]).astype(f64)
    out = []
    for p in range(img.shape[0]):
        v = img[p]
        h, w = v.shape
        out += [v.min(), v.max(), v.mean(), ((v - v.mean()) ** 2).sum() / ((h - 1) * (w - 1))]
    return np.array(out, dtype="<f8")


def centroid(folder, c):
    """Brightness centroid: squared excess over the floored mean, on the
    0..255 scale of each plane (the line path's weights)."""
    img = load(folder, c["src"]).astype(f64)
    lv = c["levels"]
    l, t, r, b = c["rect"]
    s = [((img[p] - lv[p][0]) / (lv[p][1] - lv[p][0]) * 255.0).astype(f32).astype(f64) for p in range(img.shape[0])]
    if len(s) == 1:
        bright, floored = s[0], np.maximum(s[0], 0)
    else:
        bright = 0.299 * s[0] + 0.587 * s[1] + 0.114 * s[2]
        floored = 0.299 * np.maximum(s[0], 0) + 0.587 * np.maximum(s[1], 0) + 0.114 * np.maximum(s[2], 0)
    H, W = bright.shape
    cl, ct, cr, cb = max(l, 0), max(t, 0), min(r, W), min(b, H)
    bg = floored[ct:cb, cl:cr].mean()
    wgt = np.maximum(bright[ct:cb, cl:cr] - bg, 0) ** 2
    ys, xs = np.mgrid[ct:cb, cl:cr]
    sw = wgt.sum()
    x = (wgt * xs).sum() / sw if sw > 0 else np.nan
    y = (wgt * ys).sum() / sw if sw > 0 else np.nan
    px, py = (int(x + 0.5), int(y + 0.5)) if sw > 0 else (-10**9, -10**9)
    if not (l <= px < r and t <= py < b):
        x, y = (l + r) // 2, (t + b) // 2
    return np.array([x, y], dtype="<f8")


def lab(folder, c):
    """The program's Lab of the level-scaled planes: L, a, b planes."""
    img = load(folder, c["src"]).astype(f64)
    lv = c["levels"]
    top = c["clamp"]
    if img.shape[0] >= 3:
        s = [((img[p].astype(f32) - f32(lv[p][0])) * f32(255) / f32(lv[p][1] - lv[p][0])).astype(f64) for p in range(3)]
    else:
        g = ((img[0] - lv[0][0]) * 255.0 / (lv[0][1] - lv[0][0])).astype(f32).astype(f64)
        s = [g, g, g]
    r, g, b = (np.clip(v, 0, top) / 255.0 for v in s)
    m = (r + g + b) / 3
    e = np.where(m >= 1e-7, np.abs(m) ** 1.2, 1.0)
    r, g, b = e * r, e * g, e * b
    X = 2.7689 * r + 1.7517 * g + 1.1302 * b
    Y = r + 4.5907 * g + 0.0601 * b
    Z = 0.0565 * g + 5.5943 * b
    tx, ty, tz = X / 5.6508, Y / 5.6508, Z / 5.6508

    def f(t):
        return np.where(t > 0.008856, np.cbrt(t), 7.78 * t + 16.0 / 116.0)

    L = np.where(ty > 0.008856, 116.0 * np.cbrt(ty) - 16.0, 903.29 * ty)
    a = 500.0 * (f(tx) - f(ty))
    bb = 200.0 * (f(ty) - f(tz))
    return np.stack([L, a, bb]).astype("<f4")


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.json")) as f:
        cases = json.load(f)
    for c in cases:
        kind = c["kind"]
        if kind == "darkflat":
            out = dark_flat(folder, c)
        elif kind == "ccdproc":
            try:
                out = ccdproc_dark_flat(folder, c)
            except ImportError:
                out = np.zeros(0, dtype="<f4")
        elif kind == "hist":
            out = histogram(folder, c)
        elif kind == "lagrange":
            out = lagrange(c)
        elif kind == "trimmed":
            out = trimmed(folder, c)
        elif kind == "stats":
            out = stats(folder, c)
        elif kind == "lab":
            out = lab(folder, c)
        elif kind == "centroid":
            out = centroid(folder, c)
        else:
            raise SystemExit("unknown kind " + kind)
        out.tofile(os.path.join(folder, "%d.out" % c["id"]))


if __name__ == "__main__":
    main()
