#!/usr/bin/python3
"""numpy model of the display bitmap builder, one rule per conversion path.

Reads cases.txt in the folder given as the argument; each line is
  id rule bits colour plane invert gamma left right planes.f32 W H levels gammaset
with rule one of single (per-pixel row path), four (four-wide row path) or
kernel (display kernels), levels as 9 comma-separated doubles (min, max,
range of planes 0..2) and gammaset as 10 doubles (on, gamma, colour x3,
white x3, black x3). Writes <id>.want (the whole bitmap) and <id>.tol (1
where a kernel's gamma value lies within 1e-4 of a rounding boundary, so
that it may differ by one).
"""
import os
import sys

import numpy as np

f32 = np.float32


def tables(gs):
    """The gamma set's three tables: truncated entries of the power curve."""
    _, gamma, c0, c1, c2, w0, w1, w2, b0, b1, b2 = gs
    out = []
    for c, w, b in ((c0, w0, b0), (c1, w1, b1), (c2, w2, b2)):
        i = np.arange(256, dtype=np.float64)
        t = np.clip(np.power(i / 255.0, gamma * c), 0.0, 1.0)
        out.append(np.trunc(t * (w - b) + b))
    return out


def table_value(tbl, pos):
    """Entry at the truncated, limited position (NaN: the top), + 0.5, truncated."""
    pos = np.asarray(pos, dtype=np.float64)
    with np.errstate(invalid="ignore"):
        idx = np.where(np.isnan(pos) | (pos >= 255), 255, np.where(pos > 0, np.trunc(np.nan_to_num(pos)), 0))
    v = np.trunc(tbl[idx.astype(np.int64)] + 0.5)
    return np.clip(v, 0, 255).astype(np.int64)


def level_single(v, mn, mx, sc):
    with np.errstate(invalid="ignore", over="ignore"):
        f = (v - f32(mn)) * f32(sc)
        f = np.nan_to_num(f, nan=0.0, posinf=255.0, neginf=0.0)
        l = np.trunc(np.minimum(f, f32(255)))
        return np.where(v <= f32(mn), 0, np.where((v >= f32(mx)) | np.isnan(v), 255, l)).astype(np.int64)


def level_four(v, mn, mx, sc):
    """Returns the level before truncation."""
    with np.errstate(invalid="ignore", over="ignore"):
        p = (v - f32(mn)) * f32(sc)
        f = np.where(np.isnan(p), f32(0), np.maximum(p, f32(0))).astype(f32)
        lim = np.minimum(f, f32(255))
        return np.where((v >= f32(mx)) | np.isnan(v), f32(255), lim).astype(f32)


def position(v, lmin, lrange):
    with np.errstate(invalid="ignore", over="ignore", divide="ignore"):
        return ((v.astype(np.float64) - lmin) / lrange * 255.0).astype(f32)


def kernel_level(v, mn, rng):
    with np.errstate(invalid="ignore", over="ignore", divide="ignore"):
        n = (v - f32(mn)) / f32(rng)
        n = np.where(n < f32(1), n, f32(1))
        n = np.where(n > f32(0), n, f32(0)).astype(f32)
        return np.trunc(n * f32(255)).astype(np.int64)


def kernel_gamma(l, e, rng, black):
    t = l.astype(f32) * f32(0.003921569)
    with np.errstate(invalid="ignore", over="ignore", divide="ignore"):
        q = np.power(t, f32(e)).astype(f32)
        if e == 0:
            q = np.ones_like(q)
        q = np.where(t == 0, f32(1) if e == 0 else f32(0), q)
        q = np.clip(q, f32(0), f32(1))
        g = q * f32(rng) + f32(black) + f32(0.5)
        g64 = q.astype(np.float64) * float(f32(rng)) + float(f32(black)) + 0.5
    frac = g64 - np.floor(g64)
    near = (frac < 1e-4) | (frac > 1 - 1e-4)
    return np.clip(np.trunc(np.clip(g, 0, 255)), 0, 255).astype(np.int64), near


def pack(bits, x, y, r, g, b, index8):
    if bits == 8:
        return index8.astype(np.uint8)
    if bits == 16:
        even = ((x + y) % 2) == 0
        r, g, b = (np.where(even, np.minimum(c + 4, 255), c) for c in (r, g, b))
        return ((r >> 3) << 10 | (g >> 3) << 5 | (b >> 3)).astype("<u2").view(np.uint8).reshape(r.shape + (2,))
    return np.stack([b, g, r], axis=-1).astype(np.uint8)


def run_case(parts, folder):
    (cid, rule, bits, colour, plane, invert, gamma_on, left, right, planes_file, w, h, levels, gset) = parts
    bits, colour, plane, invert, gamma_on = int(bits), int(colour), int(plane), int(invert), int(gamma_on)
    left, right, w, h = int(left), int(right), int(w), int(h)
    lv = [float(t) for t in levels.split(",")]
    gs = [float(t) for t in gset.split(",")]
    mn, mx, rg = lv[0:3], lv[3:6], lv[6:9]
    sc = [f32(255.0 / r) if r != 0 else f32(np.inf) for r in rg]
    data = np.fromfile(os.path.join(folder, planes_file), dtype=f32)
    nplanes = data.size // (w * h)
    planes = data.reshape(nplanes, h, w)
    y, x = np.mgrid[0:h, 0:w]
    gamma = gamma_on and bits != 8
    tb = tables(gs)
    tol = np.zeros((h, w), dtype=np.uint8)
    chans = [0, 1, 2] if colour else [plane]
    vals = [planes[p] for p in chans]
    zero = np.zeros((h, w), dtype=np.int64)

    if rule in ("single", "four"):
        def single():
            if colour:
                L = [level_single(vals[k], mn[k], mx[k], sc[k]) for k in range(3)]
                if bits == 8:
                    return zero, zero, zero, (L[2] & 0xC0) | ((L[1] >> 5) << 3) | (L[0] >> 5)
                if not gamma:
                    return L[0], L[1], L[2], zero
                S = [position(vals[k], mn[k], rg[k]).astype(np.float64) + 0.5 for k in range(3)]
                return table_value(tb[0], S[0]), table_value(tb[1], S[1]), table_value(tb[2], S[2]), zero
            L = level_single(vals[0], mn[plane], mx[plane], sc[plane])
            c = 255 - L if invert else L
            if bits == 8 or not gamma:
                return c, c, c, c
            S = position(vals[0], mn[plane], rg[plane]).astype(np.float64)
            if invert:
                i = np.clip(np.where(np.isnan(S), 0.0, 255.0 - S), 0, 255)
            else:
                i = S + 0.5
            return table_value(tb[0], i), table_value(tb[1], i), table_value(tb[2], i), c

        def four():
            def entry(t, idx):
                return np.clip(np.trunc(t[np.clip(idx, 0, 255)] + 0.5), 0, 255).astype(np.int64)
            if colour:
                F = [level_four(vals[k], mn[k], mx[k], sc[k]) for k in range(3)]
                L = [np.trunc(f).astype(np.int64) for f in F]
                G = [np.trunc(np.minimum(f + f32(0.5), f32(255))).astype(np.int64) for f in F]
                if bits == 8:
                    return zero, zero, zero, (L[2] & 0xC0) | ((L[1] >> 5) << 3) | (L[0] >> 5)
                if not gamma:
                    return L[0], L[1], L[2], zero
                return entry(tb[0], G[0]), entry(tb[1], G[1]), entry(tb[2], G[2]), zero
            F = level_four(vals[0], mn[plane], mx[plane], sc[plane])
            L = np.trunc(F).astype(np.int64)
            c = 255 - L if invert else L
            if bits == 8 or not gamma:
                return c, c, c, c
            G = np.trunc(np.minimum(F + f32(0.5), f32(255))).astype(np.int64)
            i = 255 - G if invert else G
            return entry(tb[0], i), entry(tb[1], i), entry(tb[2], i), c

        r, g, b, i8 = single()
        if rule == "four":
            a = (left + 3) // 4 * 4
            e = a + max(right - a, 0) // 4 * 4
            mask = (x >= a) & (x < e)
            r4, g4, b4, i4 = four()
            r, g, b, i8 = (np.where(mask, q4, q) for q, q4 in ((r, r4), (g, g4), (b, b4), (i8, i4)))
    else:
        e_all, co, wh, bl = gs[1], gs[2:5], gs[5:8], gs[8:11]
        pure = all(c == 1 for c in co) and all(wv - bv == 255 for wv, bv in zip(wh, bl)) and all(bv == 0 for bv in bl)
        if colour:
            L = [kernel_level(vals[k], mn[k], rg[k]) for k in range(3)]
        else:
            l0 = kernel_level(vals[0], mn[plane], rg[plane])
            L = [l0, l0, l0]
        if bits == 8:
            if colour:
                r, g, b, i8 = zero, zero, zero, (L[2] & 0xC0) | ((L[1] >> 5) << 3) | (L[0] >> 5)
            else:
                c = 255 - L[0] if invert else L[0]
                r, g, b, i8 = c, c, c, c
        elif not gamma:
            if invert and not colour:
                L = [255 - l for l in L]
            r, g, b, i8 = L[0], L[1], L[2], zero
        else:
            out = []
            for k in range(3):
                lk = L[k]
                if pure:
                    v, near = kernel_gamma(lk, e_all, 255.0, 0.0)
                    if invert and not colour:
                        v = 255 - v
                else:
                    if invert and not colour:
                        lk = 255 - lk
                    v, near = kernel_gamma(lk, f32(e_all) * f32(co[k]), f32(wh[k] - bl[k]), bl[k])
                tol |= near.astype(np.uint8)
                out.append(v)
            r, g, b, i8 = out[0], out[1], out[2], zero
    packed = pack(bits, x, y, r, g, b, i8)
    packed.tofile(os.path.join(folder, cid + ".want"))
    tol.tofile(os.path.join(folder, cid + ".tol"))


def main():
    folder = sys.argv[1]
    with open(os.path.join(folder, "cases.txt")) as f:
        for line in f:
            if line.strip():
                run_case(line.split(), folder)


if __name__ == "__main__":
    main()
