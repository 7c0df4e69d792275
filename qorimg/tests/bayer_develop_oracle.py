"""numpy model of the Bayer development, for qorimg_test.

Reads a list of cases (one per line: "develop OUT key=value ...") and
writes each case's result planes (float32, plane after plane) to OUT.
The model works on the whole mosaic mirrored by three pixels (numpy's
'reflect' padding, the edge pixel not repeated), interpolating columns 1 to
W' - 2 of that plane (W' its width rounded down to even), with the precision of
each step as the development states it: means summed in float64 and stored
as float32, the brightness summed in float32 and divided in float64.
"""
import sys

import numpy as np

F32, F64 = np.float32, np.float64
SITES = {1: "RGGB", 2: "GRBG", 3: "BGGR", 4: "GBRG"}


def site_colours(cfa, h, w):
    """Colour letter of every pixel of the padded plane (rows -3..h+2)."""
    pattern = SITES[cfa]
    ys = (np.arange(-3, h + 3) & 1)[:, None]
    xs = (np.arange(-3, w + 3) & 1)[None, :]
    idx = ys * 2 + xs
    letters = np.array(list(pattern))
    return letters[idx]


def nb(a, dy, dx):
    """a[y + dy, x + dx] on the interior; the outer ring keeps a."""
    out = a.copy()
    h, w = a.shape
    out[1:-1, 1:-1] = a[1 + dy:h - 1 + dy, 1 + dx:w - 1 + dx]
    return out


def mean4(a, offsets):
    s = np.zeros(a.shape, F64)
    for dy, dx in offsets:
        s = s + nb(a, dy, dx).astype(F64)
    return (s * 0.25).astype(F32)


DIAG = [(-1, -1), (-1, 1), (1, -1), (1, 1)]
ORTH = [(-1, 0), (0, -1), (0, 1), (1, 0)]


def develop(mosaic, cfa, margins, brightness, cut, fmin, fmax):
    h, w = mosaic.shape
    p = np.pad(mosaic, 3, mode="reflect").astype(F32)
    col = site_colours(cfa, h, w)
    # Interpolated: rows 1 .. -2 and columns 1 .. W' - 2 of the padded
    # plane, W' its width rounded down to even; the rest keeps the raw value.
    inner = np.zeros(p.shape, bool)
    inner[1:-1, 1:(p.shape[1] // 2 * 2) - 1] = True
    is_r, is_g, is_b = (col == "R") & inner, (col == "G") & inner, (col == "B") & inner
    diag, orth = mean4(p, DIAG), mean4(p, ORTH)

    # Brightness: red and blue in two stages, green from the edge neighbours.
    sr, sb, sg = p.copy(), p.copy(), p.copy()
    sb[is_r] = diag[is_r]
    sr[is_b] = diag[is_b]
    r2, b2 = sr.copy(), sb.copy()
    r2[is_g] = mean4(sr, ORTH)[is_g]
    b2[is_g] = mean4(sb, ORTH)[is_g]
    sg[is_r | is_b] = orth[is_r | is_b]
    y = (((r2 + sg) + b2).astype(F64) / 3.0).astype(F32)

    top, bottom = margins[1], margins[3]
    left, right = margins[0], margins[2]
    rows = slice(3 + top, 3 + h - bottom)
    cols = slice(3 + left, 3 + w - right)

    def level(v):
        return np.minimum(F32(fmax), np.maximum(F32(fmin), v)) if cut else v

    if brightness:
        return [level(y[rows, cols])]

    # Colour estimates from raw neighbours only.
    lr = ((nb(p, 0, -1).astype(F64) + nb(p, 0, 1)) / 2.0).astype(F32)
    ud = ((nb(p, -1, 0).astype(F64) + nb(p, 1, 0)) / 2.0).astype(F32)
    red_row = np.array([(col[r] == "R").any() for r in range(col.shape[0])])[:, None] & np.ones(col.shape, bool)
    red, green, blue = p.copy(), p.copy(), p.copy()
    g_r, g_b = is_g & red_row, is_g & ~red_row
    red[g_r], red[g_b], red[is_b] = lr[g_r], ud[g_b], diag[is_b]
    blue[g_r], blue[g_b], blue[is_r] = ud[g_r], lr[g_b], diag[is_r]
    green[is_r | is_b] = orth[is_r | is_b]
    out = []
    for c in (red, green, blue):
        d = c.astype(F64) - y.astype(F64)
        s = np.zeros(p.shape, F64)
        for dy in (-1, 0, 1):
            for dx in (-1, 0, 1):
                s = s + nb(d, dy, dx)
        v = (s / 9.0 + y.astype(F64)).astype(F32)
        out.append(level(v[rows, cols]))
    return out


def tone(m, a):
    """Minima, widening, level window, gains, curves: the data plane."""
    h, w = m.shape
    site = (np.arange(h) & 1)[:, None] * 2 + (np.arange(w) & 1)[None, :]
    if a["submin"]:
        m = (m - np.array(a["mins"], F32)[site]).astype(F32)
    bits, cbits = a["bits"], a["cbits"]
    if bits in (12, 14) and cbits == 16:
        lo, hi = (float(m.min()), float(m.max())) if a["dynamic"] else (0.0, float(2 ** bits - 1))
        if hi > lo:
            m = np.clip(((m.astype(F64) - lo) * 65535.0 / (hi - lo)).astype(F32), F32(0), F32(65535))
    if a["dynamic"]:
        fmin, fmax = F32(m.min()), F32(m.max())
    elif bits == -32:
        fmin, fmax = F32(a["lmin"]), F32(a["lmax"])
    else:
        fmin, fmax = F32(0), F32(2.0 ** cbits - 1)
    if a["gain"]:
        g = np.array(a["gains"], F64)[site]
        D = float(F32(fmax - fmin))
        v = m.astype(F64)
        if a["curve"] and D > 0:
            r = D / (g + 1)
            kn = g * D / (g + 1)
            wsl = (D - kn) / (D - r)
            x = v - float(fmin)
            c = (np.where(x < r, x * g, (x - r) * wsl + kn)).astype(F32) + fmin
            if a["cut"]:
                c = np.where(m < fmin, fmin, np.where(m > fmax, fmax, c))
            else:
                c = np.where((m > fmin) & (m < fmax), c, m)
            m = c.astype(F32)
        else:
            m = (v * g).astype(F32)
            if a["cut"]:
                m = np.minimum(fmax, np.maximum(fmin, m))
        if a["corr"] and D > 0:
            pg = a["pre_gamma"]
            Dp = D ** pg
            inside = (m > fmin) & (m < fmax)
            yv = (F32(D) - (m - fmin)).astype(F32)
            c = (np.power(Dp - np.power(yv.astype(F64), pg), 1.0 / pg)).astype(F32) + fmin
            m = np.where(inside, c, m).astype(F32)
    return m, fmin, fmax


def post_gamma(planes, a, levels):
    e = 1.0 / a["post_gamma"]
    out = []
    for i, v in enumerate(planes):
        lo, hi = (levels[0], levels[1]) if a["cbits"] == -32 else (0.0, 2.0 ** a["cbits"] - 1)
        rng = hi - lo
        d = v.astype(F64) - lo
        with np.errstate(invalid="ignore"):
            g = (np.power(np.maximum(d, 0) / rng, e) * rng + lo).astype(F32)
        out.append(np.where(d > 0, g, v).astype(F32))
    return out


def main():
    for line in open(sys.argv[1]):
        parts = line.split()
        if not parts:
            continue
        out = parts[1]
        kv = dict(p.split("=", 1) for p in parts[2:])
        w, h = int(kv["w"]), int(kv["h"])
        m = np.fromfile(kv["in"], F32).reshape(h, w)
        nums = lambda k: [float(t) for t in kv[k].split(",")]
        a = {
            "submin": int(kv.get("submin", 0)), "mins": nums("mins") if "mins" in kv else [0] * 4,
            "bits": int(kv.get("bits", -32)), "cbits": int(kv.get("cbits", -32)),
            "dynamic": int(kv.get("dynamic", 0)), "lmin": float(kv.get("lmin", 0)),
            "lmax": float(kv.get("lmax", 0)), "gain": int(kv.get("gain", 0)),
            "gains": nums("gains") if "gains" in kv else [1] * 4, "curve": int(kv.get("curve", 0)),
            "cut": int(kv.get("cut", 0)), "corr": int(kv.get("corr", 0)),
            "pre_gamma": float(kv.get("pre_gamma", 1)), "post": int(kv.get("post", 0)),
            "post_gamma": float(kv.get("post_gamma", 1)),
        }
        data, fmin, fmax = tone(m, a)
        margins = [int(t) for t in kv.get("margins", "0,0,0,0").split(",")]
        planes = develop(data, int(kv["cfa"]), margins, int(kv.get("grey", 0)), a["cut"], fmin, fmax)
        if a["post"] and a["post_gamma"] != 1.0:
            planes = post_gamma(planes, a, (a["lmin"], a["lmax"]))
        np.concatenate([p.ravel() for p in planes]).astype(F32).tofile(out)


if __name__ == "__main__":
    main()
