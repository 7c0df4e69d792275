#!/usr/bin/python3
"""Independent models of the composites and the stacker for the qorimg tests.

Usage: composite_oracle.py REQUEST.json

The request names the raw float32 planes the test wrote (plane after plane, row
after row) and the parameters; the script writes the expected planes (float32)
to request["out"] and, for the composites, a class per pixel (float32: 1 compare,
2 outside of the second image, 0 too near its border to compare) to
request["out"] + ".cls".

Composite geometry: destination (x, y) reads B at u = x - shift_x,
v = y - shift_y, turned about (cx, cy): bx = cx + cos(u - cx) - sin(cy - v),
by = cy - (sin(u - cx) + cos(cy - v)). Samples come from
scipy.ndimage.map_coordinates (order 1) or the nearest pixel; the rules are
written from the method table in float32.
"""
import json
import sys

import numpy as np
from scipy import ndimage

F = np.float32


def load(path, planes, h, w):
    return np.fromfile(path, dtype=np.float32).reshape(planes, h, w)


def rule(method, a, b, w, round_zero, level):
    a = F(a)
    b = F(b)
    w = F(w)
    one, c255 = F(1), F(255)
    if method == 0:
        return (a + b) * F(0.5)
    if method == 1:
        return a + b
    if method == 2:
        return a * (one - w) + b * w
    if method == 3:
        return np.maximum(a - b, F(0)) if round_zero else a - b
    if method == 4:
        return a * np.clip(b, F(0), c255) / c255 if level else a * b
    if method == 5:
        if level:
            return np.where(b > c255, a, a / (np.maximum(b, F(0.001)) / c255))
        with np.errstate(divide="ignore", invalid="ignore"):
            return np.where(b == 0, a, a / np.where(b == 0, one, b))
    if method == 6:
        return np.abs(a - b)
    if method == 7:
        return np.maximum(a, b)
    if method == 8:
        return np.minimum(a, b)
    if method == 9:
        return (one - (one - np.clip(a / c255, F(0), one)) * (one - np.clip(b / c255, F(0), one))) * c255
    if method == 10:
        eps = F(2.0 ** -23)
        return (one - np.clip(one - a / c255, F(0), one) / np.clip(one - b / c255, eps, one)) * c255
    return a


def forced_level(method, use_level):
    return bool(use_level) or not (0 <= method <= 8 or method == 11)


def mapped_points(s, h, w, bw, bh):
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    u = x - s["shift_x"]
    v = y - s["shift_y"]
    if s["rotate"] == 0:
        return u, v
    t = s["rotate"] * np.pi / 180.0
    cx, cy = s["cx"], s["cy"]
    bx = cx + np.cos(t) * (u - cx) - np.sin(t) * (cy - v)
    by = cy - (np.sin(t) * (u - cx) + np.cos(t) * (cy - v))
    return bx, by


def composite(s):
    ap, ah, aw = s["a_shape"]
    bp, bh, bw = s["b_shape"]
    A = load(s["a"], ap, ah, aw)
    B = load(s["b"], bp, bh, bw)
    method = s["method"]
    level = forced_level(method, s["use_level"])
    intshift = s["rotate"] == 0 and float(s["shift_x"]).is_integer() and float(s["shift_y"]).is_integer()
    bx, by = mapped_points(s, ah, aw, bw, bh)
    outside = 255.0 if method in (4, 5) else 0.0
    margin = 3 if s["interpolation"] in (1, 2, 3) else 1
    if intshift:
        ix, iy = bx.astype(np.int64), by.astype(np.int64)
        inside = (ix >= 0) & (ix < bw) & (iy >= 0) & (iy < bh)
        cls = np.where(inside, 1.0, 2.0)
    else:
        interior = (bx >= margin) & (bx <= bw - 1 - margin) & (by >= margin) & (by <= bh - 1 - margin)
        far = (bx < -1.5) | (bx > bw + 0.5) | (by < -1.5) | (by > bh + 0.5)
        inside = interior
        cls = np.where(interior, 1.0, np.where(far, 2.0, 0.0))

    def sample(plane):
        if intshift:
            ix = np.clip(bx.astype(np.int64), 0, bw - 1)
            iy = np.clip(by.astype(np.int64), 0, bh - 1)
            return B[plane][iy, ix].astype(np.float64)
        if s["interpolation"] == 4:
            ix = np.clip(np.trunc(bx + 0.5).astype(np.int64), 0, bw - 1)
            iy = np.clip(np.trunc(by + 0.5).astype(np.int64), 0, bh - 1)
            return B[plane][iy, ix].astype(np.float64)
        return ndimage.map_coordinates(B[plane].astype(np.float64), [by, bx], order=1, mode="nearest")

    bmin, brange = s["b_level_min"], s["b_level_range"]
    amin, arange = s["a_level_min"], s["a_level_range"]

    def scaled(plane):
        v = sample(plane)
        if level and intshift:
            # Copied rows are scaled in single precision.
            v = ((v.astype(np.float32) - F(bmin[plane])) * F(255.0 / brange[plane])).astype(np.float64)
        elif level:
            v = (v - bmin[plane]) / brange[plane] * 255.0
        return v

    planes = []
    if ap == 1 and bp == 3:
        r, g, b = scaled(0), scaled(1), scaled(2)
        planes.append(0.299 * r + 0.587 * g + 0.114 * b)
    else:
        for p in range(ap):
            planes.append(scaled(min(p, bp - 1)))
    out = np.empty((ap, ah, aw), np.float32)
    for p in range(ap):
        bs = planes[min(p, len(planes) - 1)]
        outv = outside
        if level and s.get("kernel_level_outside"):
            outv = min(outside * 255.0 / brange[min(p, bp - 1)], 255.0)
        bs = np.where(inside, bs, outv).astype(np.float32)
        a = A[p]
        if level:
            pa = p if ap == 3 else 0
            aa = (a - F(amin[pa])) * F(255.0 / arange[pa])
            r = rule(method, aa, bs, s["weight"], s["round_zero"], True)
            out[p] = r * F(arange[p]) / F(255) + F(amin[p])
        else:
            out[p] = rule(method, a, bs, s["weight"], s["round_zero"], False)
    out.astype(np.float32).tofile(s["out"])
    np.broadcast_to(cls, (ap, ah, aw)).astype(np.float32).tofile(s["out"] + ".cls")


def do65_rows(s):
    """The own samplers of the unrecorded composite, step by step, into ADD on
    a zero A (raw): the output is the sample rows themselves."""
    bp, bh, bw = s["b_shape"]
    B = load(s["b"], bp, bh, bw)[0].astype(np.float32)
    h, w = s["out_shape"]
    sx, sy, rot = s["shift_x"], s["shift_y"], s["rotate"]
    out = np.zeros((h, w), np.float32)
    for y in range(h):
        if rot != 0:
            t = rot * np.pi / 180.0
            sn, cs = float(F(np.sin(t))), float(F(np.cos(t)))
            x0 = float(F(0 - sx))
            yy = float(F(y - sy))
            cx, cy = s["cx"], s["cy"]
            Fp = (x0 - cx) * cs - (cy - yy) * sn + cx
            G = cy - ((cy - yy) * cs + (x0 - cx) * sn)
            for k in range(w):
                if 0 <= Fp <= bw - 1 and 0 <= G <= bh - 1:
                    I, J = int(np.floor(Fp)), int(np.floor(G))
                    fx, fy = F(Fp - I), F(G - J)
                    I1 = min(I + 1, bw - 1) if fx != 0 else I
                    J1 = min(J + 1, bh - 1) if fy != 0 else J
                    one = F(1)
                    w00, w01, w10, w11 = (one - fy) * (one - fx), fy - fx * fy, fx - fx * fy, fx * fy
                    out[y, k] = w00 * B[J, I] + w01 * B[J1, I] + w10 * B[J, I1] + w11 * B[J1, I1]
                Fp += cs
                G -= sn
            continue
        x0, x1, yy = F(0 - sx), F(w - sx), F(y - sy)
        X0, X1, Y0 = int(np.floor(x0)), int(np.floor(x1)), int(np.floor(yy))
        fx, fy = F(x0 - F(X0)), F(yy - F(Y0))
        if X0 >= bw or yy > bh - 1 or Y0 < 0:
            continue
        Y1 = Y0 + 1 if fy != 0 else Y0
        one = F(1)
        w00, w01, w10, w11 = (one - fy) * (one - fx), fy - fx * fy, fx - fx * fy, fx * fy
        E = min(X1, bw)
        for i in range(max(X0, 0), E):
            nb = i - 1 if i == E - 1 else i + 1
            if nb < 0 or fx == 0:
                nb = i
            if fx == 0 and fy == 0:
                v = B[Y0, i]
            else:
                v = w00 * B[Y0, i] + w01 * B[Y1, i] + w10 * B[Y0, nb] + w11 * B[Y1, nb]
            if i - X0 < w:
                out[y, i - X0] = v
    out.tofile(s["out"])


def nbr(s):
    """The non-blooming rule at whole-pixel shifts without rotation, where the
    sample is B's pixel itself."""
    ap, ah, aw = s["a_shape"]
    bp, bh, bw = s["b_shape"]
    A = load(s["a"], ap, ah, aw).astype(np.float64)
    B = load(s["b"], bp, bh, bw).astype(np.float64)
    D = load(s["dst"], ap, ah, aw).astype(np.float32)
    sx, sy = int(s["shift_x"]), int(s["shift_y"])
    weight = F(s["weight"])
    lvl = s["use_level"]
    L = min(s["nbr_pixel"], 2)
    amin, arange = s["a_level_min"], s["a_level_range"]
    bmin, brange = s["b_level_min"], s["b_level_range"]
    dmin, drange = s["d_level_min"], s["d_level_range"]

    def sc(v, mn, rg):
        return F((v - mn) / rg * 255.0) if lvl else F(v)

    for i in range(ap):
        pb = min(i, bp - 1)
        for y in range(ah):
            for x in range(aw):
                a = sc(A[i, y, x], amin[i], arange[i])
                bx, by = x - sx, y - sy
                res = a
                if 1 <= bx < bw - 1 and 1 <= by < bh - 1:
                    b = sc(B[pb, by, bx], bmin[pb], brange[pb])
                    k = F(b * weight)
                    if s["nbr_pixel"] == 0:
                        res = k if k < a else a
                    else:
                        O, P = a, b
                        for j in range(max(y - L, 0), min(y + L, ah - 1) + 1):
                            for m in range(max(x - L, 0), min(x + L, aw - 1) + 1):
                                O = max(O, sc(A[i, j, m], amin[i], arange[i]))
                                mm = min(max(m - sx, 0), bw - 1)
                                jj = min(max(j - sy, 0), bh - 1)
                                P = max(P, sc(B[pb, jj, mm], bmin[pb], brange[pb]))
                        if lvl:
                            T = s["nbr_level"] * 255.0
                            sa, sO, sb, sP = a > T, O > T, b > T, P > T
                        else:
                            TA, TB = s["nbr_level"] * s["a_max"], s["nbr_level"] * s["b_max"]
                            sa, sO, sb, sP = a >= TA, O >= TA, b >= TB, P >= TB
                        if not sO:
                            res = min(a, F((P if sP else b) * weight))
                        elif not sP:
                            res = min(O, F(b * weight))
                        elif sa and sb:
                            res = min(a, k)
                        else:
                            V = [D[i, max(y - 1, 0), max(x - 1, 0)], D[i, max(y - 1, 0), x], D[i, y, max(x - 1, 0)]]
                            V = [sc(v, dmin[i], drange[i]) for v in V]
                            SH = F(0)
                            SK = F(0)
                            for v in V:
                                SH += abs(a - v)
                                SK += abs(k - v)
                            res = k if SK <= SH else a
                if lvl:
                    res = F(float(res) / 255.0 * drange[i] + dmin[i])
                D[i, y, x] = res
    D.tofile(s["out"])


def mag(s):
    ap, ah, aw = s["a_shape"]
    bp, bh, bw = s["b_shape"]
    A = load(s["a"], ap, ah, aw).astype(np.float64)
    B = load(s["b"], bp, bh, bw).astype(np.float64)
    y, x = np.mgrid[0:ah, 0:aw].astype(np.float64)
    u, v = x - s["shift_x"], y - s["shift_y"]
    cx, cy, k = s["cx"], s["cy"], s["scale"]
    t = s["rotate"] * np.pi / 180.0
    if s["rotate"] == 0:
        bx, by = cx + k * (u - cx), cy + k * (v - cy)
    else:
        bx = cx + k * (np.cos(t) * (u - cx) - np.sin(t) * (cy - v))
        by = cy - k * (np.sin(t) * (u - cx) + np.cos(t) * (cy - v))
    interior = (bx >= 1) & (bx <= bw - 2) & (by >= 1) & (by <= bh - 2)
    far = (bx < -1.5) | (bx > bw + 0.5) | (by < -1.5) | (by > bh + 0.5)
    out = np.empty((ap, ah, aw), np.float32)
    for p in range(ap):
        b = ndimage.map_coordinates(B[min(p, bp - 1)], [by, bx], order=1, mode="nearest")
        b = np.where(interior, b, 0.0)
        r = rule(s["method"], A[p], b, s["weight"], s["round_zero"], False)
        out[p] = np.asarray(r, np.float64)
    out.tofile(s["out"])
    np.broadcast_to(np.where(interior, 1.0, np.where(far, 2.0, 0.0)), (ap, ah, aw)).astype(np.float32).tofile(
        s["out"] + ".cls")


def stack(s):
    """Frames placed by whole-pixel shifts; for every output pixel the
    covering values in slot order, merged by the rule."""
    P, H, W = s["t_shape"]
    first, last = s["first"], s["last"]
    k_sig = s.get("factor", 0.0)
    frames = []
    for f in s["frames"]:
        fp, fh, fw = f["shape"]
        frames.append((load(f["path"], fp, fh, fw), f["dx"], f["dy"], f["stored"]))
    items = s.get("items")
    ref_loc, ref_scale = s.get("ref_location", [0, 0, 0]), s.get("ref_scale", [0, 0, 0])
    n = len(frames) if s["rule"] != "sigma_norm" else min(len(frames), len(items or []))
    out = np.zeros((P, last - first + 1, W), np.float32)
    use_astropy = s["rule"] == "sigma_keep" and s.get("astropy")
    if use_astropy:
        from astropy.stats import sigma_clipped_stats
    for y in range(first, last + 1):
        for p in range(P):
            for x in range(W):
                vals, dvals = [], []
                for k in range(n):
                    img, dx, dy, stored = frames[k]
                    if not stored:
                        continue
                    fx, fy = x - dx, y - dy
                    if 0 <= fx < img.shape[2] and 0 <= fy < img.shape[1]:
                        v = float(img[min(p, img.shape[0] - 1), fy, fx])
                        if s["rule"] == "sigma_norm":
                            Lk, Sk = items[k]["location"][p], items[k]["scale"][p]
                            Lr, Sr = ref_loc[p], ref_scale[p]
                            if Sr < 0 or Sk < 0:
                                pass
                            elif Sr == 0:
                                v = Lr
                            elif Sk != 0:
                                v = (v - Lk) * (Sr / Sk) + Lr
                        dvals.append(v)
                        vals.append(F(v))
                m = len(vals)
                r = 0.0
                if m == 1:
                    r = vals[0]
                elif m >= 2:
                    srt = np.sort(np.array(vals, np.float32))
                    if s["rule"] == "median":
                        r = np.median(srt)
                    elif s["rule"] == "max":
                        r = srt[-1]
                    elif s["rule"] == "min":
                        r = srt[0]
                    elif s["rule"] == "sigma_norm" and m == 2:
                        r = (vals[0] + vals[1]) * F(0.5)
                    elif use_astropy:
                        mean, _, _ = sigma_clipped_stats(srt.astype(np.float64), sigma=k_sig, maxiters=1,
                                                         cenfunc="median", stdfunc="std")
                        r = mean
                    else:
                        t = float(np.median(srt))
                        mu = sum(dvals) / m
                        sig = np.sqrt(sum((float(v) - mu) ** 2 for v in srt) / m)
                        kept = [float(v) for v in srt if t - k_sig * sig <= float(v) <= t + k_sig * sig]
                        C, S = len(kept), sum(kept)
                        if C == 0:
                            C, S = 1, t
                        r = S / C if s["rule"] == "sigma_keep" else (S + t * (m - C)) / m
                elif m == 0 and s["rule"] in ("max", "min"):
                    r = 0.0
                out[p, y - first, x] = r
    out.tofile(s["out"])


def colour(s):
    """Three channels, each resampled by its own placement (bilinear by
    map_coordinates, nearest, or whole pixels), then for CMY converted as
    R = M + Y - C, G = C + Y - M, B = C + M - Y."""
    h, w = s["out_shape"]
    y, x = np.mgrid[0:h, 0:w].astype(np.float64)
    out = np.zeros((3, h, w), np.float64)
    cls = np.ones((3, h, w), np.float32)
    for k, c in enumerate(s["channels"]):
        cp, ch, cw = c["shape"]
        src = load(c["path"], cp, ch, cw)[c["plane"]].astype(np.float64)
        cx, cy, sc, t = c["cx"], c["cy"], c["scale"], c["rotate"] * np.pi / 180.0
        u, v = x - c["shift_x"] - cx, cy - (y - c["shift_y"])
        if c["rotate"] != 0:
            bx, by = cx + sc * (np.cos(t) * u - np.sin(t) * v), cy - sc * (np.sin(t) * u + np.cos(t) * v)
        elif sc != 1:
            bx, by = cx + sc * u, cy + sc * (y - c["shift_y"] - cy)
        else:
            bx, by = x - c["shift_x"], y - c["shift_y"]
        whole = c["rotate"] == 0 and sc == 1 and float(c["shift_x"]).is_integer() and float(c["shift_y"]).is_integer()
        if whole:
            ix, iy = bx.astype(np.int64), by.astype(np.int64)
            inside = (ix >= 0) & (ix < cw) & (iy >= 0) & (iy < ch)
            val = src[np.clip(iy, 0, ch - 1), np.clip(ix, 0, cw - 1)]
            cls[k] = 1.0
        else:
            margin = 3 if s["interpolation"] in (1, 2, 3) else 1
            inside = (bx >= margin) & (bx <= cw - 1 - margin) & (by >= margin) & (by <= ch - 1 - margin)
            far = (bx < -1.5) | (bx > cw + 0.5) | (by < -1.5) | (by > ch + 0.5)
            cls[k] = np.where(inside | far, 1.0, 0.0)
            if s["interpolation"] == 4:
                val = src[np.clip(np.trunc(by + 0.5).astype(np.int64), 0, ch - 1),
                          np.clip(np.trunc(bx + 0.5).astype(np.int64), 0, cw - 1)]
            else:
                val = ndimage.map_coordinates(src, [by, bx], order=1, mode="nearest")
        out[k] = np.where(inside, val, 0.0)
    if s["cmy"]:
        C, M, Y = out[0].astype(np.float32).astype(np.float64), out[1].astype(np.float32), out[2].astype(np.float32)
        out = np.stack([M + Y - C, C + Y - M, C + M - Y])
        both = np.minimum(np.minimum(cls[0], cls[1]), cls[2])
        cls = np.stack([both, both, both])
    out.astype(np.float32).tofile(s["out"])
    cls.tofile(s["out"] + ".cls")


def mosaic(s):
    """The base at its offset and the second image under its shift and turn
    (about its standard centre), bilinear with edge-clamped neighbours, then
    the join rules in order."""
    P, H, W = s["canvas_shape"]
    y, x = np.mgrid[0:H, 0:W].astype(np.float64)
    lvl = s["use_level"]

    def sample(img, shape, mins, ranges, px, py, outv):
        n, h, w = shape
        data = load(img, n, h, w).astype(np.float64)
        inside = (px >= 0) & (px < w) & (py >= 0) & (py < h)
        planes = []
        for p in range(n):
            v = ndimage.map_coordinates(data[p], [py, px], order=1, mode="nearest")
            if lvl:
                v = (v - mins[p]) / ranges[p] * 255.0
            planes.append(v)
        if P == 3:
            planes = planes * 3 if n == 1 else planes
        else:
            planes = [planes[0]] if n == 1 else [0.299 * planes[0] + 0.587 * planes[1] + 0.114 * planes[2]]
        return [np.where(inside, v, outv) for v in planes], ~inside

    outside = s["outside"][0]
    b, bout = sample(s["base"], s["base_shape"], s["base_min"], s["base_range"], x - s["base_x"], y - s["base_y"],
                     outside if (P == 1 and lvl) else 0.0)
    cx, cy = s["cx"], s["cy"]
    t = s["rotate"] * np.pi / 180.0
    dx, dy = s["base_x"] + s["shift_x"], s["base_y"] + s["shift_y"]
    if s["rotate"] == 0:
        px, py = x - dx, y - dy
    else:
        u, v = x - dx - cx, cy - (y - dy)
        px, py = cx + np.cos(t) * u - np.sin(t) * v, cy - (np.sin(t) * u + np.cos(t) * v)
    sec, sout = sample(s["second"], s["second_shape"], s["second_min"], s["second_range"], px, py,
                       outside if lvl else 0.0)
    tc = list(s["transparent"])
    if lvl:
        for k in range(P):
            tc[k] = (tc[k] - s["dest_min"][k]) / s["dest_range"][k] * 255.0
    thr = 1.0 if lvl else s["dest_range"][0] / 256.0
    m = s["method"]
    lum = (lambda c: 0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) if P == 3 else (lambda c: c[0])
    if m == 0:
        take_b = np.zeros_like(x, bool)
    elif m == 1:
        d = sum(np.abs(tc[k] - sec[k]) for k in range(P))
        take_b = d < thr
    elif m == 2:
        take_b = lum(b) > lum(sec)
    elif m == 3:
        take_b = lum(b) < lum(sec)
    else:
        take_b = np.ones_like(x, bool)
    take_b = np.where(sout, True, np.where(bout, False, take_b))
    out = np.empty((P, H, W), np.float32)
    for k in range(P):
        v = (b[k] + sec[k]) / 2.0 if s["blend"] else np.where(take_b, b[k], sec[k])
        if lvl:
            v = v.astype(np.float32).astype(np.float64) / 255.0 * s["dest_range"][k] + s["dest_min"][k]
        out[k] = v
    out.tofile(s["out"])


COMMANDS = {"mosaic": mosaic, "colour": colour, "composite": composite, "do65": do65_rows, "nbr": nbr, "mag": mag, "stack": stack}


def main():
    with open(sys.argv[1]) as f:
        s = json.load(f)
    # A batch runs many requests in one process, each with its own "out".
    for item in s["items"] if s["command"] == "batch" else [s]:
        COMMANDS[item["command"]](item)


if __name__ == "__main__":
    main()
