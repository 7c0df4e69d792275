"""numpy model of the honeycomb development, for qorimg_test.

Reads a list of cases, one per line: "develop OUT key=value ...", and writes
each case's result planes (float32, plane after plane) to OUT. Every formula
is evaluated in float64 from float32 values and stored as float32, in the
order the development states it; the band rules are applied to whole rows
through shifted copies of the band and masks of the positions each rule
covers.
"""
import sys

import numpy as np

F32, F64 = np.float32, np.float64
EMPTY, RED, GREEN, BLUE = 0, 1, 2, 3
CLASSES = np.array([[EMPTY, BLUE, EMPTY, RED], [GREEN, EMPTY, GREEN, EMPTY],
                    [EMPTY, RED, EMPTY, BLUE], [GREEN, EMPTY, GREEN, EMPTY]])
OFFSETS = {11: (0, 0), 12: (2, 0), 13: (3, 1), 14: (1, 1)}
ROWS = 14


def index_map(h, w):
    """Index k of every position (-1 where there is no sample)."""
    y = np.arange(h)[:, None]
    x = np.arange(w)[None, :]
    first = np.where(y % 2 == 0, 1, 0)
    k = np.where((x - first) % 4 == 0, y % 4, 4 + y % 4)
    return np.where((x + y) % 2 == 1, k, -1)


def sh(a, dr, dc):
    """b[r, x] = a[r + dr, x + dc], zero outside."""
    p = np.pad(a, 4)
    r, w = a.shape
    return p[4 + dr:4 + dr + r, 4 + dc:4 + dc + w]


class Band:
    def __init__(self, w, c0):
        self.w, self.c0 = w, c0
        r = np.arange(ROWS)[:, None]
        x = np.arange(w)[None, :]
        self.r, self.x = r, x
        self.K = CLASSES[r % 4, (x - c0) % 4]
        self.lim4 = 4 * (w // 4) - 4
        self.lim2 = 2 * (w // 2) - 2

    def rows(self, a, b):
        return (self.r >= a) & (self.r <= b)

    def cols(self, a, b_excl):
        return (self.x >= a) & (self.x < b_excl)

    def mean3_luma(self, f, y):
        c0, w = self.c0, self.w
        f64, y64 = f.astype(F64), y.astype(F64)
        a = np.zeros(f.shape, F64)
        d = np.zeros(f.shape, F64)
        for dr in (-1, 0, 1):
            for dx in (-1, 0, 1):
                a = a + sh(f64, dr, dx)
        first = (a / 9.0).astype(F32)
        for dr in (-1, 0, 1):
            for dx in (-1, 0, 1):
                d = d + (sh(y64, dr, dx) - sh(f64, dr, dx))
        p = (first.astype(F64) + d / 9.0).astype(F32)
        m = self.rows(1, 12) & self.cols(c0 + 1, w - 1)
        return np.where(m, p, F32(0))

    def green_y(self, S):
        K = self.K
        red = np.zeros(S.shape, F64)
        blue = np.zeros(S.shape, F64)
        for dr in (-1, 1):
            for dx in (-1, 1):
                kd, sd = sh(K, dr, dx), sh(S, dr, dx)
                red = red + np.where(kd == RED, sd, 0.0)
                blue = blue + np.where(kd == RED, 0.0, sd)
        return 0.59 * S + 0.15 * red + 0.055 * blue

    def luminance(self, S32, vertical):
        c0, K = self.c0, self.K
        S = S32.astype(F64)
        F = S32.copy()
        rb = (K == RED) | (K == BLUE)
        odd = (self.r % 2 == 1)
        if not vertical:
            m = rb & self.rows(2, 10) & self.cols(c0 + 1, self.lim4)
            F[m] = (0.25 * sh(S, -2, 0) + 0.5 * S + 0.25 * sh(S, 2, 0)).astype(F32)[m]
            m = (K == EMPTY) & odd & self.rows(1, 11) & self.cols(c0 + 1, self.lim4)
            F[m] = (0.5 * (sh(S, -1, 0) + sh(S, 1, 0))).astype(F32)[m]
            m = ~odd & self.rows(2, 10) & self.cols(c0, self.lim2) & ((self.x - c0) % 2 == 0)
            F[m] = (0.5 * (sh(S, -1, 0) + sh(S, 1, 0))).astype(F32)[m]
        else:
            m = rb & self.rows(0, 10) & self.cols(c0 + 3, self.lim4)
            F[m] = (0.25 * sh(S, 0, -2) + 0.5 * S + 0.25 * sh(S, 0, 2)).astype(F32)[m]
            m = (K == EMPTY) & ~odd & self.rows(0, 10) & self.cols(c0 + 1, self.lim4)
            F[m] = (0.5 * (sh(S, 0, -1) + sh(S, 0, 1))).astype(F32)[m]
            m = odd & self.rows(1, 11) & self.cols(c0 + 1, self.lim2) & ((self.x - c0) % 2 == 1)
            F[m] = (0.5 * (sh(S, 0, -1) + sh(S, 0, 1))).astype(F32)[m]

        up, dn, lf, rt = sh(S, -1, 0), sh(S, 1, 0), sh(S, 0, -1), sh(S, 0, 1)
        ud = np.where(sh(K, -1, 0) == RED, 0.3 * up + 0.11 * dn, 0.3 * dn + 0.11 * up)
        lr = np.where(sh(K, 0, -1) == RED, 0.3 * lf + 0.11 * rt, 0.3 * rt + 0.11 * lf)
        Y = np.zeros(S.shape, F64)
        if not vertical:
            e_green_row = ud + 0.59 * rt
            e_rb_row = 0.295 * (up + dn) + lr
            diag = sh(S, -1, 1) + sh(S, 1, 1)
            two = sh(S, -2, 0) + sh(S, 2, 0)
        else:
            e_green_row = 0.295 * (lf + rt) + ud
            e_rb_row = 0.59 * up + lr
            diag = sh(S, -1, -1) + sh(S, -1, 1)
            two = sh(S, 0, -2) + sh(S, 0, 2)
        red = 0.3 * S + 0.295 * diag + 0.055 * two
        blue = 0.11 * S + 0.295 * diag + 0.15 * two
        Y = np.where(K == EMPTY, np.where(odd, e_green_row, e_rb_row), Y)
        Y = np.where(K == RED, red, Y)
        Y = np.where(K == BLUE, blue, Y)
        Y = np.where(K == GREEN, self.green_y(S), Y)
        m = self.rows(1, 11) & self.cols(c0 + 1, self.lim4)
        if vertical:
            m &= ~(rb & (self.x < c0 + 3))
        Y32 = np.where(m, Y.astype(F32), F32(0))
        return self.mean3_luma(F, Y32)

    def colour(self, S32, colour, vertical):
        c0, K, w = self.c0, self.K, self.w
        S = S32.astype(F64)
        C = S32.copy()
        if not vertical:
            cm = self.cols(c0 + 1, self.lim4)[0] & ((np.arange(w) - c0) % 2 == 1)
            for r in range(ROWS - 4):
                m = cm & (K[r] == colour) & (K[r + 4] == colour)
                u, l = S[r], S[r + 4]
                C[r + 1][m] = ((3.0 * u + l) / 4.0).astype(F32)[m]
                C[r + 2][m] = ((2.0 * u + 2.0 * l) / 4.0).astype(F32)[m]
                C[r + 3][m] = ((u + 3.0 * l) / 4.0).astype(F32)[m]
            xs = np.arange(c0 + 2, self.lim2, 2)
            if len(xs):
                C[:, xs] = ((C[:, xs - 1].astype(F64) + C[:, xs + 1].astype(F64)) / 2.0).astype(F32)
        else:
            for r in range(0, 11, 2):
                xs = np.nonzero(self.cols(c0 + 1, self.lim4)[0] & (K[r] == colour))[0]
                a, b = S[r, xs], S[r, xs + 4]
                C[r, xs + 1] = ((3.0 * a + b) / 4.0).astype(F32)
                C[r, xs + 2] = ((2.0 * a + 2.0 * b) / 4.0).astype(F32)
                C[r, xs + 3] = ((a + 3.0 * b) / 4.0).astype(F32)
            for r in range(1, 12, 2):
                C[r, c0:] = ((C[r - 1, c0:].astype(F64) + C[r + 1, c0:].astype(F64)) / 2.0).astype(F32)
        return C

    def combine(self, C, P, cut, low, high):
        c0, w = self.c0, self.w
        d = C.astype(F64) - P.astype(F64)
        s = np.zeros(C.shape, F64)
        for dr in range(-2, 3):
            for dx in range(-2, 3):
                wt = 2.0 if abs(dr) <= 1 and abs(dx) <= 1 else 1.0
                s = s + wt * sh(d, dr, dx)
        E = (P.astype(F64) + s / 34.0).astype(F32)
        if cut:
            E = np.clip(E.astype(F64), low, high).astype(F32)
        m = self.rows(2, 11) & (self.x >= c0 + 2) & (self.x <= w - 3)
        return np.where(m, E, F32(0))


def develop(mosaic, levels, a):
    h, w = mosaic.shape
    cfa = a["cfa"]
    c0, r0 = OFFSETS[cfa]
    left, top, right, bottom = a["cut"]
    k = index_map(h, w)
    samples = k >= 0
    cmin = np.array(a["cfa_min"], F32)
    data = np.zeros((h, w), F32)
    data[samples] = mosaic[samples] - (cmin[k[samples]] if a["subtract_min"] else F32(0))
    if a["bits"] == 12:
        low, high = 0.0, 65535.0
    elif a["dynamic_range"]:
        low, high = float(data.min()), float(data.max())
    else:
        low, high = levels
    if a["bits"] == 12:
        lo, hi = (float(data.min()), float(data.max())) if a["dynamic_range"] else (0.0, 4095.0)
        if hi > lo:
            data = np.clip((65535.0 * (data.astype(F64) - lo) / (hi - lo)).astype(F32), 0, 65535).astype(F32)
    if a["gain_correction"]:
        data = tone(data, k, a, low, high)

    band = Band(w, c0)
    wd, hd = w - left - right, h - top - bottom
    planes = 1 if a["brightness"] else 3
    out = np.zeros((planes, hd, wd), F32)
    n0 = 4 * (top // 4) + r0
    nxt = 0
    horizontal = a["direction"] in (2, 3)
    vertical = a["direction"] in (1, 3)
    cut = a["level_cut"]
    for n in range(n0, h - 4, 4):
        S = np.zeros((ROWS, w), F32)
        for r in range(ROWS):
            line = n - 4 + r
            if line < 0:
                continue
            if line >= h:
                line = h - 4 + (line - h + 1) % 4
            S[r] = data[line]
        ps = []
        if horizontal:
            ps.append(band.luminance(S, False))
        if vertical:
            ps.append(band.luminance(S, True))
        P = ps[0] if len(ps) == 1 else ((ps[0].astype(F64) + ps[1].astype(F64)) / 2.0).astype(F32)
        if not a["brightness"]:
            E = []
            for col in (RED, BLUE):
                cs = []
                if horizontal:
                    cs.append(band.colour(S, col, False))
                if vertical:
                    cs.append(band.colour(S, col, True))
                C = cs[0] if len(cs) == 1 else ((cs[0].astype(F64) + cs[1].astype(F64)) / 2.0).astype(F32)
                E.append(band.combine(C, P, cut, low, high))
            er, eb = E
            G = ((P.astype(F64) - 0.299 * er.astype(F64) - 0.114 * eb.astype(F64)) / 0.587).astype(F32)
            if cut:
                G = np.clip(G.astype(F64), low, high).astype(F32)
            gm = band.rows(4, 9) & (band.x >= 4) & (band.x <= w - 5)
            G = np.where(gm, G, F32(0))
            result = [er, G, eb]
        else:
            result = [P]
        f = top - n if n < top else 0
        for r in range(4 + f, 8):
            if nxt >= hd:
                break
            for p in range(planes):
                out[p, nxt] = result[p][r, left:left + wd]
            nxt += 1
    if a["use_post_gamma"]:
        for p in range(planes):
            if a["color_bits"] == -32:
                lo, hi = levels
            else:
                lo, hi = 0.0, 2.0 ** a["color_bits"] - 1.0
            rng = hi - lo
            if rng > 0:
                v = out[p].astype(F64)
                g = (lo + rng * ((v - lo) / rng) ** (1.0 / a["post_gamma"]))
                out[p] = np.where(v - lo > 0, g.astype(F32), out[p])
    return out


def tone(data, k, a, low, high):
    """Gains, knee curve and correction curve at the sample positions."""
    out = data.copy()
    m = k >= 0
    v = data[m].astype(F64)
    g = np.array(a["cfa_gain"], F64)[k[m]]
    D = high - low
    cut = a["level_cut"]
    if a["manufacturer_curve"] and D > 0:
        x = D / (g + 1.0)
        y = g * D / (g + 1.0)
        s = (D - y) / (D - x)
        d = v - low
        f = np.where(d < x, low + d * g, low + (d - x) * s + y).astype(F32)
        if cut:
            r = np.where(v < low, F32(low), np.where(v > high, F32(high), f))
        else:
            r = np.where((v > low) & (v < high), f, data[m])
    else:
        r = (v * g).astype(F32)
        if cut:
            r = np.clip(r.astype(F64), low, high).astype(F32)
    r = r.astype(F32)
    if a["correction_curve"] and D > 0:
        p = a["pre_gamma"]
        rv = r.astype(F64)
        inside = (rv > low) & (rv < high)
        c = (low + (D ** p - (D - (rv - low)) ** p) ** (1.0 / p)).astype(F32)
        r = np.where(inside, c, r)
    out[m] = r
    return out


def parse(fields):
    a = {}
    for f in fields:
        key, value = f.split("=", 1)
        a[key] = value
    ints = lambda s: [int(t) for t in s.split(",")]
    floats = lambda s: [float(t) for t in s.split(",")]
    return {
        "in": a["in"], "w": int(a["w"]), "h": int(a["h"]), "levels": tuple(floats(a["levels"])),
        "cfa": int(a["cfa"]), "bits": int(a.get("bits", -32)), "color_bits": int(a.get("color_bits", -32)),
        "cut": ints(a.get("cut", "0,0,0,0")), "brightness": int(a.get("brightness", 0)),
        "dynamic_range": int(a.get("dynamic", 0)), "direction": int(a.get("direction", 3)),
        "subtract_min": int(a.get("submin", 0)), "cfa_min": floats(a.get("cfa_min", "0,0,0,0,0,0,0,0")),
        "gain_correction": int(a.get("gain", 0)), "manufacturer_curve": int(a.get("knee", 0)),
        "cfa_gain": floats(a.get("gains", "1,1,1,1,1,1,1,1")), "correction_curve": int(a.get("correction", 0)),
        "pre_gamma": float(a.get("pre_gamma", 1.0)), "level_cut": int(a.get("level_cut", 0)),
        "use_post_gamma": int(a.get("post", 0)), "post_gamma": float(a.get("post_gamma", 1.0)),
    }


def main():
    with open(sys.argv[1]) as f:
        for line in f:
            fields = line.split()
            if not fields:
                continue
            out = fields[1]
            a = parse(fields[2:])
            mosaic = np.fromfile(a["in"], F32).reshape(a["h"], a["w"])
            with np.errstate(all="ignore"):
                develop(mosaic, a["levels"], a).astype(F32).tofile(out)


if __name__ == "__main__":
    main()
