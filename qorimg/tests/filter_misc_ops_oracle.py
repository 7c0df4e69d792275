#!/usr/bin/env python3
"""numpy and OpenCV models of background smoothing, user kernels, contours,
the false-colour correction and the non-local-means operations.

Reads DIR/cases.txt (one JSON object a line: id, op, w, h, planes, in, init,
rect, levels, params, and for some ops kernel or lab, float32 files in DIR)
and writes DIR/<id>.out (expected image, plane after plane) and DIR/<id>.tol
(per-pixel tolerance: 0 exact, inf not compared).

Edges: the row-ring convolution mirrors the top rows without repeating row
0 and repeats the bottom row; window blocks mirror rows without repeat; both
repeat the edge column (the pads of filter_misc_oracle.py). The own
non-local-means engines pad the area by cv2.BORDER_REFLECT; the pipelines
mirror the whole plane without repeating the edge pixel and count the
pixel's own offset.
"""
import json
import math
import os
import sys

import cv2
import numpy as np

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from filter_misc_oracle import pad_block, pad_ring  # noqa: E402

np.seterr(all="ignore")
f32 = np.float32
INF = np.float32(np.inf)


def load(d, name, shape):
    return np.fromfile(os.path.join(d, name), dtype=np.float32).reshape(shape)


def correlate(padded, k, h, w):
    """sum k[j, i] * padded[y + j, x + i] in float64."""
    side = k.shape[0]
    acc = np.zeros((h, w))
    for j in range(side):
        for i in range(side):
            if k[j, i] != 0:
                acc += float(k[j, i]) * padded[j:j + h, i:i + w].astype(np.float64)
    return acc


def gauss_matrix(sigma):
    t = math.trunc(sigma * 2.8 + 1.0) if math.isfinite(sigma) else 1
    n = t if t >= 2 else 1
    if sigma == 0:
        k = np.zeros((2 * n + 1, 2 * n + 1))
        k[n, n] = 1.0
        return k
    y, x = np.mgrid[-n:n + 1, -n:n + 1]
    k = np.exp((x * x + y * y) / (-2.0 * sigma * sigma))
    return k / k.sum()


def mean_matrix(n, radius, weight):
    y, x = np.mgrid[-n:n + 1, -n:n + 1]
    k = np.where(x * x + y * y <= radius * radius, weight, 0.0)
    k[n, n] = 1.0
    return k / k.sum()


def op_bkg(case, src, out, tol):
    p = case["params"]
    h, w = case["h"], case["w"]
    l, t, r, b = case["rect"]
    for c in range(case["planes"]):
        if p["type"] == 0:
            k = gauss_matrix(p["strength"][c])
        else:
            s = p["strength"][c]
            n = max(1, 2 * math.trunc(s)) if s >= 1 else 1
            k = mean_matrix(n, s, p["weight"])
        n = k.shape[0] // 2
        # The row-ring convolution is separable: the matrix's centre row,
        # normalised, along the rows and then along the columns.
        row = k[n] / k[n].sum()
        k = np.outer(row, row)
        conv = correlate(pad_ring(src[c], n), k, h, w)
        mn, mx = case["levels"][c]
        rg = mx - mn
        T = f32(p["max"][c])
        B = f32(p["buffer"][c] / 255.0 * rg + mn - float(f32(mn)))
        L = f32(p["max"][c] - float(B))
        v = src[c]
        s_ = np.minimum(T, conv.astype(f32))
        a = ((v - L) / B).astype(f32)
        blend = ((f32(1) - a) * s_ + a * v).astype(f32)
        res = np.where(v > T, v, np.where(v <= L, s_, blend))
        out[c, t:b, l:r] = res[t:b, l:r]
        e = (2e-6 * np.abs(conv) * n + 1e-6 * np.abs(v)).astype(f32)
        tt = np.where(v > T, f32(0), e)
        tol[c, t:b, l:r] = tt[t:b, l:r]


class Band:
    def __init__(self, lo, rg, ud, d, db, uh, hi, hb):
        raw = lambda v: f32(v / 255.0 * rg + lo)
        big = np.finfo(np.float32).max
        if ud:
            self.dt, self.dmin = raw(d), raw(d - db)
        else:
            self.dt = self.dmin = f32(-big)
        self.db = f32(self.dt - self.dmin)
        if uh:
            self.ht, self.hmax = raw(hi), raw(hi + hb)
        else:
            self.ht = self.hmax = f32(big)
        self.hb = f32(self.hmax - self.ht)

    def apply(self, m, wv):
        inside = (m >= self.dmin) & (m <= self.hmax)
        full = (m >= self.dt) & (m <= self.ht)
        a_dark = ((m - self.dmin) / self.db).astype(f32)
        a_high = ((self.hmax - m) / self.hb).astype(f32)
        a = np.where(full, f32(1), np.where(m < self.dt, a_dark, a_high)).astype(f32)
        blend = ((f32(1) - a) * m + a * wv).astype(f32)
        return inside, np.where(full, wv, blend).astype(f32)


def op_custom(case, src, out, tol, kernels):
    p = case["params"]
    h, w = case["h"], case["w"]
    l, t, r, b = case["rect"]
    for c in range(case["planes"]):
        k = kernels[c]
        n = k.shape[0] // 2
        conv = correlate(pad_block(src[c], n), k, h, w)
        wv = conv.astype(f32)
        v = src[c]
        if p.get("plain"):
            res = wv
        else:
            lo, hi = case["levels"][c]
            band = Band(lo, hi - lo, p["ud"][c], p["d"][c], p["db"][c], p["uh"][c], p["h"][c], p["hb"][c])
            inside, D = band.apply(v, wv)
            if p["ub"][c]:
                fr = f32(f32(min(max(p["br"][c], 0.0), 100.0)) / f32(100))
                D = np.where(D < v, (D + (v - D) * fr).astype(f32), D)
            res = np.where(inside, D, v)
        out[c, t:b, l:r] = res[t:b, l:r]
        e = (3e-7 * correlate(pad_block(np.abs(src[c]), n), np.abs(k), h, w) * (2 * n + 1) + 1e-7 * np.abs(v))
        tol[c, t:b, l:r] = np.where(res == v, np.maximum(e, 0), e).astype(f32)[t:b, l:r]
        if p.get("cv"):
            # OpenCV's correlation in the interior, where no edge rule enters.
            cvr = cv2.filter2D(src[c], -1, k.astype(np.float32), borderType=cv2.BORDER_REFLECT_101)
            inner = np.full((h, w), False)
            inner[n:h - n, n:w - n] = True
            sel = np.zeros((h, w), bool)
            sel[t:b, l:r] = True
            out[c][sel & inner] = cvr[sel & inner]
            tol[c][sel & ~inner] = INF


def positions(v):
    s, c = [], v - 0.666666
    for _ in range(4):
        s.append(math.trunc(c))
        c += 0.333333
    return s


def op_contour(case, src, out, tol):
    p = case["params"]
    h, w = case["h"], case["w"]
    l, t, r, b = case["rect"]
    N = f32(max(2, p["step"]))
    Q = f32(N / f32(255))
    colour = case["planes"] >= 3 and p["colour"]
    lv = case["levels"]

    def scale(v, c):
        mn, mx = lv[c]
        rg = mx - mn
        if rg == 0:
            return np.zeros_like(v, dtype=f32)
        return ((v.astype(np.float64) - mn) / rg * 255.0).astype(f32)

    if colour:
        R, G, B = scale(src[0], 0), scale(src[1], 1), scale(src[2], 2)
        bright = (0.587 * G.astype(np.float64) + 0.299 * R.astype(np.float64) + 0.114 * B.astype(np.float64)).astype(f32)
    else:
        bright = scale(src[0], 0)
    v = (bright * Q).astype(f32)
    if not p["outside"]:
        v = np.clip(v, f32(0), N)
    level = np.trunc(v)
    rows = [positions(y) for y in range(h)]
    cols = [positions(x) for x in range(w)]
    S = np.zeros((h, w), f32)
    for y in range(t, b):
        ry = rows[y]
        for x in range(l, r):
            cx = cols[x]
            g = level[np.ix_(ry, cx)]
            s = f32(0)
            for i in range(3):
                for j in range(3):
                    tl, tr, bl, br = g[i, j], g[i, j + 1], g[i + 1, j], g[i + 1, j + 1]
                    e = int(tl != tr) + int(bl != br) + int(tr != bl) + int(tl != br)
                    s = f32(s + f32(255 * e))
            S[y, x] = f32(s * f32(0.11111111))
    outp = case["planes"] if p["colour"] else 1
    for c in range(min(outp, 3)):
        mn, mx = p["dlevels"][c]
        unit, base = f32((mx - mn) / 255.0), f32(mn)
        out[c, t:b, l:r] = ((S * unit).astype(f32) + base).astype(f32)[t:b, l:r]


def op_falsecolor(case, src, out, tol):
    p = case["params"]
    l, t, r, b = case["rect"]
    rr, gg, bb, th, wt = p["r"], p["g"], p["b"], p["threshold"], p["weight"]
    tg, tb = gg / rr, bb / rr
    v = src.astype(np.float64)
    gr, br = v[1] / v[0], v[2] / v[0]
    inside = (gr > tg - tg * th) & (gr < tg + tg * th) & (br > tb - tb * th) & (br < tb + tb * th)
    dom = 0 if rr >= gg and rr >= bb else (1 if gg > rr and gg >= bb else 2)
    new = v.copy()
    others = [c for c in range(3) if c != dom]
    new[dom] = np.where(inside, (v[others[0]] + v[others[1]]) * 0.5, v[dom])
    res = ((1.0 - wt) * v + wt * new).astype(f32)
    out[:, t:b, l:r] = res[:, t:b, l:r]


# --- non-local means -------------------------------------------------------

def box_sum(a, r):
    """Sum over the (2r + 1)^2 window of each interior position of a."""
    c = np.cumsum(np.cumsum(np.pad(a, ((1, 0), (1, 0))), axis=0), axis=1)
    s = 2 * r + 1
    return c[s:, s:] - c[:-s, s:] - c[s:, :-s] + c[:-s, :-s]


def nlm(P, H, W, rS, rT, weight, pipeline, channels=1):
    """P: padded float64 (channels, H + 2b, W + 2b), b = rS + rT. weight(d)
    maps the list of per-group distances to the weights."""
    b = rS + rT
    acc = np.zeros((channels, H, W))
    s = np.zeros((H, W))
    groups = [[0]] if channels == 1 else [[0], [1, 2]]
    for dy in range(-rS, rS + 1):
        for dx in range(-rS, rS + 1):
            if not pipeline and dx == 0 and dy == 0:
                continue
            ds = []
            for g in groups:
                d2 = 0
                for ch in g:
                    sh = P[ch, rS + dy:rS + dy + H + 2 * rT, rS + dx:rS + dx + W + 2 * rT]
                    ce = P[ch, rS:rS + H + 2 * rT, rS:rS + W + 2 * rT]
                    d2 = d2 + (sh - ce) ** 2
                ds.append(box_sum(d2, rT))
            wgt = weight(ds)
            if not pipeline:
                wgt = np.where(wgt > 1e-5, wgt, 0.0)
            cand = P[:, b + dy:b + dy + H, b + dx:b + dx + W]
            acc += wgt * cand
            s += wgt
    own = P[:, b:b + H, b:b + W]
    if pipeline:
        return acc / np.maximum(s, 1e-12)
    return np.where(s > 1e-5, acc / np.where(s > 0, s, 1), own)


def own_grey(area, h, S, T):
    rS, rT = S // 2, T // 2
    hh = max(float(f32(h)), 1e-5)
    k = float(f32(1) / f32(f32(hh) * f32(hh)))
    P = cv2.copyMakeBorder(area.astype(f32), rS + rT, rS + rT, rS + rT, rS + rT, cv2.BORDER_REFLECT)
    P = P.astype(np.float64)[None]
    wf = lambda ds: np.exp(np.maximum(-(ds[0] / (T * T)) * k, -50.0))
    return nlm(P, area.shape[0], area.shape[1], rS, rT, wf, False)[0]


def own_colour(area, h, hc, S, T):
    rS, rT = S // 2, T // 2
    h0, h1 = max(float(f32(h)), 1e-5), max(float(f32(hc)), 1e-5)
    P = cv2.copyMakeBorder(area.astype(f32), rS + rT, rS + rT, rS + rT, rS + rT, cv2.BORDER_REFLECT)
    P = np.moveaxis(P.astype(np.float64), 2, 0)
    wf = lambda ds: (np.exp(np.maximum(-(ds[1] / (T * T)) / (h1 * h1), -50.0)) *
                     np.exp(np.maximum(-(ds[0] / (T * T)) / (h0 * h0), -50.0)))
    res = nlm(P, area.shape[0], area.shape[1], rS, rT, wf, False, 3)
    return np.moveaxis(res, 0, 2)


def pipeline_grey(plane, x, y, w, h, hh, S, T, fmin=None, frange=None):
    rS, rT = S // 2, T // 2
    b = rS + rT
    v = plane.astype(np.float64)
    if fmin is not None:
        v = ((plane - f32(fmin)) / f32(frange)).astype(np.float64)
    P = np.pad(v, b, mode="reflect")[None]
    P = P[:, y:y + h + 2 * b, x:x + w + 2 * b]
    k = 1.0 / (hh * hh)
    wf = lambda ds: np.exp(np.maximum(-k * ds[0] / ((2 * rT + 1) ** 2), -50.0))
    res = nlm(P, h, w, rS, rT, wf, True)[0]
    if fmin is not None:
        res = fmin + frange * res
    return res


def op_engine(case, src, out, tol):
    p = case["params"]
    h, w = case["h"], case["w"]
    S, T = p["S"], p["T"]
    if case["planes"] == 1:
        res = own_grey(src[0], p["h"], S, T)
        out[0] = res.astype(f32)
        tol[0] = (2e-5 * (1 + np.abs(res))).astype(f32)
    else:
        area = np.moveaxis(src, 0, 2)
        res = own_colour(area, p["h"], p["hc"], S, T)
        out[:] = np.moveaxis(res, 2, 0).astype(f32)
        tol[:] = (2e-5 * (1 + np.abs(out))).astype(f32)


def gauss2d(n, sigma, depth):
    k = cv2.getGaussianKernel(2 * n + 1, sigma, depth)
    return (k @ k.T).astype(np.float32)


def half_size(sigma):
    t = math.trunc(sigma * 2.8 + 1.0)
    return max(1, t)


def op_nlmdenoise(case, src, out, tol):
    p = case["params"]
    H, W, planes = case["h"], case["w"], case["planes"]
    lv = case["levels"]
    t_ = np.stack([((src[c].astype(np.float64) - lv[c][0]) / (lv[c][1] - lv[c][0])).astype(f32)
                   for c in range(planes)])
    l, t, r, b = case["rect"]
    res = t_.copy()
    tolm = np.zeros((planes, H, W), f32)
    if r > l and b > t:
        M = t_[:, t:b, l:r]
        if planes == 3:
            # The matrix channels are blue, green, red: planes 2, 1, 0.
            Y = (f32(0.114) * M[2] + f32(0.587) * M[1] + f32(0.299) * M[0]).astype(f32)
        else:
            Y = M[0]
        m = (Y.astype(np.float64) < p["threshold"] / 100.0).astype(f32)
        n = half_size(p["radius"])
        K = gauss2d(n, p["radius"], cv2.CV_64F)
        g = cv2.filter2D(m, -1, K, borderType=cv2.BORDER_REPLICATE)
        f = (f32(1) - g).astype(f32)
        if p["show"]:
            D = np.stack([g] * planes)
            if p["blend"]:
                D = np.stack([cv2.addWeighted(M[c], 0.6, D[c], 0.4, 0) for c in range(planes)])
            res[:, t:b, l:r] = D
            tolm[:, t:b, l:r] = 1e-6
        else:
            hh = float(f32(p["strength"]))
            if planes == 3:
                bgr = np.moveaxis(M[::-1], 0, 2)
                e = np.moveaxis(own_colour(bgr, hh, hh, 7, 21), 2, 0)[::-1]
            elif p["halide"]:
                e = pipeline_grey(t_[0], l, t, r - l, b - t, hh, 7, 21)[None]
            else:
                e = own_grey(M[0], hh, 7, 21)[None]
            e = e.astype(f32)
            res[:, t:b, l:r] = ((f * M).astype(f32) + (g * e).astype(f32)).astype(f32)
            tolm[:, t:b, l:r] = 3e-5 * g
    for c in range(planes):
        mn, mx = lv[c]
        out[c] = (res[c].astype(np.float64) * (mx - mn) + mn).astype(f32)
        tol[c] = (tolm[c] * (mx - mn) + 1e-7 * np.abs(out[c])).astype(f32)


M_XYZ = np.array([[2.7689, 1.7517, 1.1302], [1.0, 4.5907, 0.0601], [0.0, 0.0565, 5.5943]])
WHITE, EPS, KAPPA = 5.6508, 0.008856, 903.29


def lab_f(t):
    return np.where(t > EPS, np.cbrt(t), 7.78 * t + 16.0 / 116.0)


def rgb_to_lab(rgb):
    m = rgb.sum(axis=0) / 3.0
    e = np.where(m >= 1e-7, np.abs(m)**1.2, 1.0)
    xyz = np.einsum("ij,jn->in", M_XYZ, rgb * e) / WHITE
    y = xyz[1]
    L = np.where(y > EPS, 116.0 * np.cbrt(y) - 16.0, KAPPA * y)
    return L, 500.0 * (lab_f(xyz[0]) - lab_f(y)), 200.0 * (lab_f(y) - lab_f(xyz[2]))


def lab_to_rgb(L, a, b):
    y = np.where(L > KAPPA * EPS, ((L + 16.0) / 116.0)**3, L / KAPPA)
    fy = np.where(y > EPS, np.cbrt(y), 7.78 * y + 16.0 / 116.0)
    fx, fz = a / 500.0 + fy, fy - b / 200.0
    t0 = np.cbrt(EPS)
    x = np.where(fx > t0, fx**3, (fx - 16.0 / 116.0) / 7.78)
    z = np.where(fz > t0, fz**3, (fz - 16.0 / 116.0) / 7.78)
    rgb = np.linalg.solve(M_XYZ, np.stack([x, y, z]) * WHITE)
    rgb = np.maximum(rgb, 0.0)
    m = rgb.sum(axis=0) / 3.0
    g = np.where(m >= 1e-7, np.abs(m)**(1.0 / 2.2 - 1.0), 1.0)
    return rgb * g


def op_labdenoise(case, src, out, tol, lab):
    p = case["params"]
    H, W, planes = case["h"], case["w"], case["planes"]
    l, t, r, b = case["rect"]
    colour = planes == 3
    if r <= l or b <= t:
        return
    h_, w_ = b - t, r - l
    if lab is not None:
        L = lab[0, t:b, l:r].astype(f32)
        A = lab[1, t:b, l:r].astype(f32) if colour else None
        B = lab[2, t:b, l:r].astype(f32) if colour else None
    else:
        v = np.maximum(src[:, t:b, l:r].astype(np.float64), 0.0)
        rgb = v if colour else np.concatenate([v, v, v])
        Ls, As, Bs = rgb_to_lab(rgb.reshape(3, -1))
        L = Ls.reshape(h_, w_).astype(f32)
        A, B = As.reshape(h_, w_).astype(f32), Bs.reshape(h_, w_).astype(f32)
    hL = p["l"] / 100.0 * 0.0392156862745098
    lo, hi = p["lmin"], p["lmax"]
    rng = hi - lo
    tolL = np.zeros((h_, w_))
    if hL > 0 and rng > 0:
        if p["halide"]:
            plane = lab[0] if lab is not None else p["_made"]
            L = pipeline_grey(plane, l, t, w_, h_, float(f32(hL)), 21, 7, float(f32(lo)), float(f32(rng))).astype(f32)
        else:
            n = ((L.astype(np.float64) - lo) / rng).astype(f32)
            e = own_grey(n, hL, 21, 7).astype(f32)
            L = (e.astype(np.float64) * rng + lo).astype(f32)
        tolL = 3e-5 * rng + np.zeros((h_, w_))
    sigma = p["ab"] / 10.0
    if colour and sigma > 0:
        K = gauss2d(half_size(sigma), sigma, cv2.CV_32F)
        A = cv2.filter2D(A, -1, K, borderType=cv2.BORDER_REPLICATE)
        B = cv2.filter2D(B, -1, K, borderType=cv2.BORDER_REPLICATE)
    a = A.astype(np.float64) if colour else np.zeros((h_, w_))
    bb = B.astype(np.float64) if colour else np.zeros((h_, w_))
    rgb = lab_to_rgb(L.astype(np.float64).ravel(), a.ravel(), bb.ravel()).reshape(3, h_, w_)
    # The sensitivity of RGB to L, times the L tolerance, plus rounding.
    up = lab_to_rgb((L.astype(np.float64) + 0.01).ravel(), a.ravel(), bb.ravel()).reshape(3, h_, w_)
    slope = np.abs(up - rgb) / 0.01
    for c in range(planes):
        out[c, t:b, l:r] = rgb[c].astype(f32)
        tol[c, t:b, l:r] = (slope[c] * tolL + 2e-6 * np.abs(rgb[c]) + 1e-9).astype(f32)


def main():
    d = sys.argv[1]
    for line in open(os.path.join(d, "cases.txt")):
        line = line.strip()
        if not line:
            continue
        case = json.loads(line)
        shape = (case["planes"], case["h"], case["w"])
        src = load(d, case["in"], shape)
        out = load(d, case["init"], shape).copy()
        tol = np.full(shape, 0, dtype=np.float32)
        op = case["op"]
        if op == "bkg":
            op_bkg(case, src, out, tol)
        elif op == "custom":
            k = np.fromfile(os.path.join(d, case["kernel"]), dtype=np.float64)
            radii = case["params"]["radius"]
            ks, o = [], 0
            for n in radii:
                s = 2 * n + 1
                ks.append(k[o:o + s * s].reshape(s, s))
                o += s * s
            op_custom(case, src, out, tol, ks)
        elif op == "contour":
            op_contour(case, src, out, tol)
        elif op == "falsecolor":
            op_falsecolor(case, src, out, tol)
        elif op == "engine":
            op_engine(case, src, out, tol)
        elif op == "nlmdenoise":
            op_nlmdenoise(case, src, out, tol)
        elif op == "labdenoise":
            lab = None
            if case.get("lab"):
                lab = load(d, case["lab"], (-1, case["h"], case["w"]))
            if case.get("made"):
                case["params"]["_made"] = load(d, case["made"], (-1, case["h"], case["w"]))[0]
            op_labdenoise(case, src, out, tol, lab)
        else:
            raise SystemExit("unknown op " + op)
        out.astype(np.float32).tofile(os.path.join(d, "%d.out" % case["id"]))
        tol.astype(np.float32).tofile(os.path.join(d, "%d.tol" % case["id"]))


if __name__ == "__main__":
    main()
