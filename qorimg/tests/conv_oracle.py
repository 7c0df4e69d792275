#!/usr/bin/python3
"""Expected results of qorimg's convolution engine and its blur and
sharpening operations, from numpy (and scipy.ndimage for the rank filters).

Usage: conv_oracle.py <folder>

<folder>/cases.txt holds one JSON case per line:
    {"id": n, "op": name, "w": width, "h": height, "planes": p,
     "in": file, "init": file (destination before the run), "rect": [l, t, r, b],
     "levels": [[min, range], ...], "params": {...}}
Files are float32 planes, plane after plane, row after row.

For every case the script writes <id>.out (the expected destination, float32)
and <id>.tol (the allowed absolute difference per pixel, float32).

The models are written from the rules, not from the C++ code: edges by
np.pad ('reflect' mirrors without the edge, 'symmetric' repeats it, 'edge'
clamps) or, where a window reaches beyond what np.pad's modes describe, by
the index rule itself; sums in float64.
"""
import json
import math
import os
import sys

import numpy as np

f32 = np.float32
LOWEST = float(np.finfo(np.float32).min)
HIGHEST = float(np.finfo(np.float32).max)


# --- kernels ---------------------------------------------------------------

def seq_sum(values):
    s = f32(0)
    for v in np.asarray(values, dtype=f32).ravel():
        s = f32(s + v)
    return s


def normalise(m):
    s = seq_sum(m)
    if s == 0:
        return m
    return (m / s).astype(f32)


def gaussian_nr(sigma):
    n = math.trunc(sigma * 2.8 + 1.0) if math.isfinite(sigma) else 0
    return n if n >= 2 else 1


def d2(n):
    y, x = np.mgrid[-n:n + 1, -n:n + 1]
    return (x.astype(np.float64) ** 2 + y.astype(np.float64) ** 2), x, y


def gaussian(sigma, n=None):
    n = gaussian_nr(sigma) if n is None else n
    if sigma == -1:
        sigma = n
    if sigma == 0:
        m = np.zeros((2 * n + 1, 2 * n + 1), dtype=f32)
        m[n, n] = 1
        return m
    dd, _, _ = d2(n)
    return normalise(np.exp(dd / (sigma * -2.0 * sigma)).astype(f32))


def mean(n, radius, weight):
    if radius == -1:
        radius = n
    dd, x, y = d2(n)
    m = np.where(dd <= radius * radius, f32(weight), f32(0)).astype(f32)
    m[n, n] = 1
    return normalise(m)


def int_radius(r):
    t = math.trunc(r) if math.isfinite(r) else 0
    return max(1, t)


def sharp(radius, strength):
    n = int_radius(radius)
    if radius == -1:
        radius = n
    dd, x, y = d2(n)
    sel = (dd <= radius) & ~((x == 0) & (y == 0))
    m = np.where(sel, f32(-strength), f32(0)).astype(f32)
    m[n, n] = f32(sel.sum() * strength + 1.0)
    return normalise(m)


def laplacian(n, radius):
    if radius == -1:
        radius = n
    dd, x, y = d2(n)
    sel = (dd <= radius) & ~((x == 0) & (y == 0))
    m = np.where(sel, f32(-1), f32(0)).astype(f32)
    m[n, n] = f32(sel.sum())
    return m


def centre_row(m, norm=True):
    n = m.shape[0] // 2
    row = m[n].astype(f32).copy()
    if norm:
        s = seq_sum(row)
        if s != 0:
            row = (row / s).astype(f32)
    return row


# --- edge rules ------------------------------------------------------------

def ring_rows(h, n):
    """Row indices -n .. h - 1 + n of the row-ring convolution: the top
    mirrors without the edge row, the bottom repeats it."""
    idx = np.arange(h)
    if n < h:  # np.pad describes it: 'reflect' above, 'symmetric' below
        top = np.pad(idx, (n, 0), mode="reflect")[:n]
        bottom = np.pad(idx, (0, n), mode="symmetric")[h:]
        return np.concatenate([top, idx, bottom])
    out = []
    for r in range(-n, h + n):
        m = int(math.fmod(r, 2 * h))
        m = -m if m < 0 else m
        if m >= h:
            m = 2 * h - m - 1
        out.append(m)
    return np.array(out)


def block_rows(h, n):
    """The window block: both edges mirror without the edge row; a one-row
    plane reads row 0."""
    idx = np.arange(h)
    if h == 1:
        return np.zeros(h + 2 * n, dtype=np.int64)
    if n <= h - 1:
        return np.pad(idx, (n, n), mode="reflect")
    out = []
    for r in range(-n, h + n):
        m = abs(r) % (2 * h)
        if m >= h:
            m = abs(2 * h - m - 2)
        out.append(min(max(m, 0), h - 1))
    return np.array(out)


def edge_cols(w, n):
    return np.pad(np.arange(w), (n, n), mode="edge")


def kernel_rows(h, n):
    """The separable kernels' rule on both axes: mirror without the edge
    pixel (period 2h - 2; an extent of 1 maps everything to 0)."""
    if h == 1:
        return np.zeros(h + 2 * n, dtype=np.int64)
    c = np.arange(-n, h + n)
    period = 2 * (h - 1)
    m = np.mod(c, period)
    return np.where(m >= h, period - m, m)


# --- convolutions ----------------------------------------------------------

def separable(plane, row, rows_idx, cols_idx):
    n = len(row) // 2
    p = plane.astype(np.float64)[rows_idx][:, cols_idx]
    h, w = plane.shape
    k = row.astype(np.float64)
    across = sum(k[i] * p[:, i:i + w] for i in range(2 * n + 1))
    return sum(k[i] * across[i:i + h, :] for i in range(2 * n + 1))


def ring(plane, row):
    h, w = plane.shape
    n = len(row) // 2
    return separable(plane, row, ring_rows(h, n), edge_cols(w, n))


def block(plane, m):
    h, w = plane.shape
    n = m.shape[0] // 2
    p = plane.astype(np.float64)[block_rows(h, n)][:, edge_cols(w, n)]
    out = np.zeros((h, w))
    for j in range(2 * n + 1):
        for i in range(2 * n + 1):
            out += float(m[j, i]) * p[j:j + h, i:i + w]
    return out


def abs_block(plane, m):
    h, w = plane.shape
    n = m.shape[0] // 2
    p = np.abs(plane.astype(np.float64))[block_rows(h, n)][:, edge_cols(w, n)]
    out = np.zeros((h, w))
    for j in range(2 * n + 1):
        for i in range(2 * n + 1):
            out += abs(float(m[j, i])) * p[j:j + h, i:i + w]
    return out


def abs_ring(plane, row):
    h, w = plane.shape
    n = len(row) // 2
    return separable(np.abs(plane), np.abs(row), ring_rows(h, n), edge_cols(w, n))


# --- threshold band ---------------------------------------------------------

class Band:
    def __init__(self, lo, rng, ud, d, db, uh, hh, hb):
        raw = lambda v: float(f32(v / 255.0 * rng + lo))
        if ud:
            self.D = raw(d)
            self.Dmin = raw(d - db)
            self.Dw = float(f32(f32(self.D) - f32(self.Dmin)))
        else:
            self.D = self.Dmin = LOWEST
            self.Dw = 0.0
        if uh:
            self.H = raw(hh)
            self.Hmax = raw(hh + hb)
            self.Hw = float(f32(f32(self.Hmax) - f32(self.H)))
        else:
            self.H = self.Hmax = HIGHEST
            self.Hw = 0.0

    def inside(self, m):
        with np.errstate(invalid="ignore"):
            return (m >= self.Dmin) & (m <= self.Hmax)

    def full(self, m):
        with np.errstate(invalid="ignore"):
            return (m >= self.D) & (m <= self.H)

    def weight(self, m):
        with np.errstate(invalid="ignore", divide="ignore"):
            a = np.where(m < self.D, (m - self.Dmin) / (self.Dw if self.Dw else 1.0),
                         (self.Hmax - m) / (self.Hw if self.Hw else 1.0))
        return np.where(self.full(m), 1.0, a)

    def blend(self, m, w):
        a = self.weight(m)
        r = (1 - a) * m + a * w
        return np.where(self.inside(m), np.where(self.full(m), w, r), m)


def band_of(p, params, lo, rng, dark_key, high_key):
    g = lambda k: params[k][p]
    return Band(lo, rng, g("use_dark"), g("dark"), g(dark_key), g("use_high"), g("high"), g(high_key))


def brighter_rule(band, m, f, use, b):
    if use:
        f = np.where(f < m, f + (m - f) * b, f)
    a = band.weight(m)
    r = (1 - a) * m + a * f
    return np.where(band.inside(m), np.where(band.full(m), f, r), m)


# --- operations --------------------------------------------------------------

def run_case(case, folder):
    w, h, planes = case["w"], case["h"], case["planes"]
    src = np.fromfile(os.path.join(folder, case["in"]), dtype=f32).reshape(planes, h, w).astype(np.float64)
    out = np.fromfile(os.path.join(folder, case["init"]), dtype=f32).reshape(planes, h, w).astype(np.float64)
    tol = np.zeros_like(out)
    l, t, r, b = case["rect"]
    prm = case["params"]
    op = case["op"]
    for p in range(planes):
        m = src[p]
        lo, rng = case["levels"][p]
        # Every model gives the filtered plane `res` and its tolerance `err`
        # (float32 sums against float64 ones).
        scale = np.max(np.abs(m)) if m.size else 1.0
        if op == "ring":
            row = centre_row(gaussian(prm["sigma"][p]))
            res = ring(m, row)
            err = 2e-6 * max(scale, 1.0) + 0 * res
        elif op == "block":
            k = gaussian(prm["sigma"][p]) if "sigma" in prm else mean(prm["n"][p], prm["radius"][p], prm["weight"][p])
            res = block(m, k)
            err = 2e-6 * max(scale, 1.0) + 0 * res
        elif op == "rank":
            import scipy.ndimage as ndi
            n, radius, rank = prm["n"][p], prm["disc"][p], prm["rank"][p]
            dd, _, _ = d2(n)
            foot = dd <= radius * radius
            padded = m[block_rows(h, n)][:, edge_cols(w, n)]
            if 0 <= rank < int(foot.sum()):
                full = ndi.rank_filter(padded, rank, footprint=foot, mode="constant")
                res = full[n:n + h, n:n + w]
            else:
                res = np.zeros_like(m)
            err = 0 * res
        elif op in ("gaussian", "gaussian_kernel"):
            row = centre_row(gaussian(prm["radius"][p]))
            n = len(row) // 2
            if op == "gaussian":
                res = ring(m, row)
            else:
                res = separable(m, row, kernel_rows(h, n), kernel_rows(w, n))
            err = 2e-6 * max(scale, 1.0) + 0 * res
            if "use_dark" in prm:
                band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
                res = band.blend(m, res)
        elif op == "mean_plain":
            n = max(1, 2 * math.trunc(prm["radius"][p]))
            row = centre_row(mean(n, prm["radius"][p], prm["weight"][p]))
            res = ring(m, row)
            err = 2e-6 * max(scale, 1.0) + 0 * res
        elif op == "mean":
            rr = int_radius(prm["radius"][p])
            k = mean(rr, prm["radius"][p], prm["weight"][p])
            res = block(m, k)
            err = 4e-6 * max(scale, 1.0) + 0 * res
            band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
            res = band.blend(m, res)
        elif op in ("mean_without_edge", "mean_without_edge_plain"):
            rr = int_radius(prm["radius"][p])
            a = ring(m, centre_row(mean(rr, prm["radius"][p], prm["weight"][p])))
            lap = centre_row(laplacian(rr, prm["radius"][p]), norm=False)
            s = seq_sum(lap)
            lrow = (lap / s).astype(f32) if s != 0 else lap
            e = ring(m, lrow)
            if rng != 0:
                q = np.clip(e / rng, 0, 1)
                g = q * q
                res = (1 - g) * a + g * m
            else:
                res = m.copy()
            err = 1e-5 * max(scale, 1.0) * (1 + float(np.sum(np.abs(lrow))) ** 2) + 0 * res
            if op == "mean_without_edge":
                band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
                res = band.blend(m, res)
        elif op in ("median", "median_plain"):
            radius = prm["radius"][p]
            rr = int_radius(radius)
            res = np.zeros_like(m)
            offs = [(dx, dy) for dy in range(-rr, rr + 1) for dx in range(-rr, rr + 1)
                    if dx * dx + dy * dy <= radius * radius]
            for y in range(h):
                for x in range(w):
                    vals = [m[y + dy, x + dx] for dx, dy in offs if 0 <= x + dx < w and 0 <= y + dy < h]
                    vals = np.sort(np.array(vals, dtype=np.float64))  # NaN sorts last
                    res[y, x] = vals[len(vals) // 2]
            err = 0 * res
            if op == "median":
                band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
                res = band.blend(m, res)
                # The blend of the buffer zones rounds in float32.
                err = np.where(band.full(m) | ~band.inside(m), 0.0, 1e-6 * max(scale, 1.0))
        elif op in ("sharp", "sharp_edge"):
            radius, weight = prm["radius"][p], prm["weight"][p]
            rr = int_radius(radius)
            if op == "sharp":
                k = sharp(float(rr), weight)
                res = block(m, k)
                err = 4e-6 * max(scale, 1.0) * float(np.sum(np.abs(k))) + 0 * res
            else:
                k = sharp(radius, weight)
                s = block(m, k)
                lap = laplacian(rr, radius)
                l_ = block(m, lap)
                if rng != 0:
                    e = np.clip(l_ / rng, 0, 1)
                    kk = e * e
                    res = (1 - kk) * m + kk * s
                else:
                    res = m.copy()
                err = 1e-5 * max(scale, 1.0) * (float(np.sum(np.abs(k))) + float(np.sum(np.abs(lap)))) + 0 * res
            if "use_dark" in prm:
                band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
                bb = float(f32(min(max(prm["brighter"][p], 0), 100))) / 100.0
                res = brighter_rule(band, m, res, prm["use_brighter"][p], bb)
        elif op == "unsharp":
            row = centre_row(gaussian(prm["radius"][p]))
            blur = ring(m, row)
            band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
            wgt = float(f32(prm["weight"][p])) * band.weight(m)
            f = m + wgt * (m - blur)
            bb = float(f32(min(max(prm["brighter"][p], 0), 100))) / 100.0
            if prm["use_brighter"][p]:
                f = np.where(f < m, f + (m - f) * bb, f)
            res = np.where(band.inside(m), f, m)
            err = 4e-6 * max(scale, 1.0) * (1 + 2 * abs(prm["weight"][p])) + 0 * res
        elif op == "unsharp_plain":
            row = centre_row(gaussian(prm["radius"][p]))
            blur = ring(m, row)
            with np.errstate(invalid="ignore", divide="ignore"):
                q = blur / m
                dq = np.abs(q - 1)
            thr = prm["threshold"][p]
            res = np.where(dq >= thr, m + (m - blur) * prm["weight"][p], m)
            err = 4e-6 * max(scale, 1.0) * (1 + abs(prm["weight"][p])) + 0 * res
            # Pixels whose decision lies within rounding of the threshold
            # may go either way.
            with np.errstate(invalid="ignore"):
                near = np.abs(dq - thr) < 1e-4 * (1 + np.abs(q))
            err = np.where(near, np.inf, err)
        elif op == "multiband":
            total = np.zeros_like(m)
            sumw = 0.0
            for k in range(6):
                wk = float(f32(prm["weight%d" % (k + 1)][p]))
                if wk > 0:
                    row = centre_row(gaussian(prm["radius%d" % (k + 1)][p]))
                    n = len(row) // 2
                    if prm.get("kernel_edges"):
                        blur = separable(m, row, kernel_rows(h, n), kernel_rows(w, n))
                    else:
                        blur = ring(m, row)
                    total += m + wk * (m - blur)
                    sumw += abs(wk)
                else:
                    total += m
            g = total / 6.0
            band = band_of(p, prm, lo, rng, "dark_buffer", "high_buffer")
            bb = float(f32(min(max(prm["brighter"][p], 0), 100))) / 100.0
            res = brighter_rule(band, m, g, prm["use_brighter"][p], bb)
            err = 8e-6 * max(scale, 1.0) * (1 + sumw) + 0 * res
        else:
            raise ValueError(op)
        # NaN and infinite sources: the result is compared bit for bit where
        # the model says the source is kept.
        res_p = out[p].copy()
        tol_p = tol[p].copy()
        res_p[t:b, l:r] = res[t:b, l:r]
        tol_p[t:b, l:r] = err[t:b, l:r]
        out[p] = res_p
        tol[p] = tol_p
    out.astype(f32).tofile(os.path.join(folder, "%d.out" % case["id"]))
    tol.astype(f32).tofile(os.path.join(folder, "%d.tol" % case["id"]))


def kernels(folder, spec):
    """Builder check: writes the numpy matrices of the listed builders."""
    out = []
    for item in spec:
        kind = item[0]
        if kind == "gauss":
            m = gaussian(item[2], item[1])
        elif kind == "mean":
            m = mean(item[1], item[2], item[3])
        elif kind == "sharp":
            m = sharp(item[1], item[2])
        elif kind == "laplacian":
            m = laplacian(item[1], item[2])
        out.append(m.astype(f32).ravel())
    np.concatenate(out).astype(f32).tofile(os.path.join(folder, "kernels.out"))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt"), encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if not line:
                continue
            case = json.loads(line)
            if case["op"] == "kernels":
                kernels(folder, case["spec"])
            else:
                run_case(case, folder)
    return 0


if __name__ == "__main__":
    sys.exit(main())
