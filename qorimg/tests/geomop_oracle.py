#!/usr/bin/python3
"""Expected planes of qorimg's geometric operations, from numpy, scipy and
OpenCV.

Usage: geomop_oracle.py <command> <input.f32> <height> <width> <output.f32> [args...]

The input file holds float32 planes (little-endian, plane after plane, line
after line); the output file receives the expected planes (float32), or for
"interp" one value per point. The sampling commands other than rotate use
the first plane; rotate and the moving commands (crop, pad, flip, roll,
rot90) every plane. Commands:
  interp <method> <points.f64>   CInterp::Do at each (x, y) pair: float64
                                 models of bilinear, Keys (a = -0.5) and
                                 Lanczos with clamped taps, each axis's
                                 Lanczos weights divided by their sum
  map_coords <W'> <H'>           scipy map_coordinates(order=1, nearest) at
                                 (j * (W / W'), i * (H / H')) in float32
  bilinear_own <W'> <H'>         the resolution change's own bilinear rule,
                                 float32 step by step
  bicubic_own <W'> <H'>          Keys a = -0.1, mirrored taps, divided by
                                 the weight sum
  rotate <deg> <W'> <H'> <outside>  scipy affine_transform(order=1,
                                 constant) about the integer centre, every
                                 plane (outside values comma-separated, one
                                 per plane or one for all); a second
                                 file <output>.cls gets per pixel 0 (not
                                 covered: exactly the outside value),
                                 1 (covered, at least 1 px inside), 2 (near
                                 an edge: not compared)
  rowfetch <form> <kind> <start x> <end x> <normalise> <outside> <selector>
           <sin> <cos> <y> <colour>
                                 a row fetch of the interpolator (bilinear,
                                 centre (W x 0.5, H x 0.5)): form 3 writes
                                 p, q, r (untouched entries 1e30), form 1 p,
                                 form m the median values then the flags
  crop <l> <t> <r> <b>           slicing
  pad <W'> <H'> <v> <u> <fills>  padding (one fill per plane, comma-separated)
                                 and slicing at offset (v, u)
  flip <0|1>                     np.flip along y (0) or x (1)
  roll <shift> <horizontal>      np.roll(a, s, axis=1) or np.roll(a, -s, axis=0)
  rot90 <k>                      np.rot90(a, k) (k = -1 clockwise on screen)
"""
import math
import sys

import numpy as np

f32 = np.float32


def keys(t, a):
    t = abs(t)
    if t <= 1:
        return 1 - (a + 3) * t * t + (a + 2) * t ** 3
    if t <= 2:
        return a * (t ** 3 - 5 * t * t + 8 * t - 4)
    return 0.0


def lanczos(t, a):
    t = abs(t)
    if t == 0:
        return 1.0
    if t > a:
        return 0.0
    pt = math.pi * t
    return a * math.sin(pt) * math.sin(pt / a) / (pt * pt)


def interp_point(img, method, x, y):
    h, w = img.shape
    if method != 4 and (x < 0 or x > w or y < 0 or y > h):
        return 0.0
    if method == 4:
        c = min(max(int(x + 0.5), 0), w - 1)
        r = min(max(int(y + 0.5), 0), h - 1)
        return float(img[r, c])
    i, j = int(x), int(y)
    fx, fy = x - i, y - j
    if method == 0:
        c0, c1 = min(i, w - 1), min(i + 1, w - 1)
        r0, r1 = min(j, h - 1), min(j + 1, h - 1)
        p = img.astype(np.float64)
        return ((1 - fx) * (1 - fy) * p[r0, c0] + fx * (1 - fy) * p[r0, c1] +
                (1 - fx) * fy * p[r1, c0] + fx * fy * p[r1, c1])
    taps, before = (6, 2) if method == 3 else (4, 1)
    kern = {1: lambda t: keys(t, -0.5), 2: lambda t: lanczos(t, 2.0), 3: lambda t: lanczos(t, 3.0)}[method]
    cw = np.array([kern(fx + before - k) for k in range(taps)])
    rw = np.array([kern(fy + before - k) for k in range(taps)])
    if method in (2, 3):
        cw, rw = cw / cw.sum(), rw / rw.sum()
    cols = np.clip(np.arange(i - before, i - before + taps), 0, w - 1)
    rows = np.clip(np.arange(j - before, j - before + taps), 0, h - 1)
    s = img[np.ix_(rows, cols)].astype(np.float64)
    return float(rw @ (s @ cw))


def positions(n_out, n_in):
    return np.arange(n_out, dtype=f32) * f32(f32(n_in) / f32(n_out))


def bilinear_own(img, W2, H2):
    H, W = img.shape
    out = np.zeros((H2, W2), dtype=f32)
    sy, sx = f32(f32(H) / f32(H2)), f32(f32(W) / f32(W2))
    one = f32(1)
    for i in range(H2):
        e = f32(sy * f32(i))
        f = int(e)
        g = f32(e - f32(f))
        if g != 0 and H != 1:
            if f >= H - 1:
                r0, r1, g = f - 1, f, f32(e - f32(f - 1))
            else:
                r0, r1 = f, f + 1
        else:
            r0 = r1 = f
            g = f32(0)
        for j in range(W2):
            x = f32(f32(j) * sx)
            k = int(x)
            u = f32(x - f32(k))
            k0, k1 = k, k + 1
            if W == 1:
                k0 = k1 = 0
                u = f32(0)
            elif k >= W - 1:
                k0, k1, u = k - 1, k, f32(x - f32(k - 1))
            if u == 0 and g == 0:
                out[i, j] = img[r0, k0]
            else:
                a = f32(f32(f32(one - u) * f32(one - g)) * img[r0, k0])
                b = f32(f32(u * f32(one - g)) * img[r0, k1])
                c = f32(f32(f32(one - u) * g) * img[r1, k0])
                d = f32(f32(u * g) * img[r1, k1])
                out[i, j] = f32(f32(f32(a + b) + c) + d)
    return out


def w01(t):
    if t < 1:
        return 1 - 2.9 * t * t + 1.9 * t ** 3
    if t < 2:
        return 0.4 - 0.8 * t + 0.5 * t * t - 0.1 * t ** 3
    return 0.0


def mirror(k, n):
    if k < 0:
        k = -k
    elif k > n - 1:
        k = 2 * (n - 1) - k
    return 0 if (k < 0 or k > n - 1) else k


def bicubic_own(img, W2, H2):
    H, W = img.shape
    rx, ry = W / W2, H / H2
    out = np.zeros((H2, W2), dtype=f32)
    for i in range(H2):
        sy = i * ry
        ty = int(sy)
        for l in range(W2):
            sx = l * rx
            tx = int(sx)
            s = ws = 0.0
            for k in range(ty - 1, ty + 3):
                for m in range(tx - 1, tx + 3):
                    wt = w01(abs(k - sy)) * w01(abs(m - sx))
                    if wt == 0:
                        continue
                    s += wt * float(img[mirror(k, H), mirror(m, W)])
                    ws += wt
            out[i, l] = f32(s) / f32(ws)
    return out


def rotate(img, deg, W2, H2, outside):
    from scipy import ndimage
    H, W = img.shape
    rad = deg * 3.141592653589793 / 180
    s, c = math.sin(rad), math.cos(rad)
    dx, dy = (W2 - W) * 0.5, (H2 - H) * 0.5
    cx, cy = float(W // 2), float(H // 2)
    # Source (sy, sx) of output (Y, X): the point (X - dx, Y - dy) turned.
    matrix = np.array([[c, -s], [s, c]])
    offset = np.array([cy - s * (-dx - cx) + c * (-dy - cy), cx + c * (-dx - cx) + s * (-dy - cy)])
    out = ndimage.affine_transform(img.astype(np.float64), matrix, offset=offset, output_shape=(H2, W2),
                                   order=1, mode='constant', cval=outside, prefilter=False)
    Y, X = np.mgrid[0:H2, 0:W2].astype(np.float64)
    px, py = X - dx, Y - dy
    sx = cx + c * (px - cx) - s * (cy - py)
    sy = cy - s * (px - cx) - c * (cy - py)
    eps = 1e-9
    covered = (sx >= 0) & (sx <= W - 1) & (sy >= 0) & (sy <= H - 1)
    clear_out = (sx < -eps) | (sx > W - 1 + eps) | (sy < -eps) | (sy > H - 1 + eps)
    deep = (sx >= 1) & (sx <= W - 2) & (sy >= 1) & (sy <= H - 2)
    cls = np.full((H2, W2), 2, dtype=f32)
    cls[clear_out] = 0
    cls[deep & covered] = 1
    return out.astype(f32), cls


UNTOUCHED = f32(1e30)


def rowfetch(planes, args):
    form, kind = args[0], int(args[1])
    x0, x1 = float(args[2]), float(args[3])
    norm, outside, sel = int(args[4]), f32(float(args[5])), int(args[6])
    s, c, y, colour = float(args[7]), float(args[8]), float(args[9]), int(args[10])
    H, W = planes[0].shape
    sc, ec = math.floor(x0), math.floor(x1)
    cx, cy = W * 0.5, H * 0.5
    mins = [float(v) for v in args[11].split(",")]
    ranges = [float(v) for v in args[12].split(",")]

    def plane_of(i):
        return i if colour else 0

    def do(x, yy, i):
        return f32(interp_point(planes[plane_of(i)], 0, x, yy))

    def conv(smp, in_float):
        v = []
        for i in range(3):
            j = i if colour else 0
            if not norm:
                v.append(f32(smp[i]))
            elif in_float:
                v.append(f32(f32(smp[i] - f32(mins[j])) * f32(255.0 / ranges[j])))
            else:
                v.append(f32((float(smp[i]) - mins[j]) / ranges[j] * 255.0))
        return v

    def source_point(k):
        X = x0 + k
        return cx + c * (X - cx) - s * (cy - y), cy - s * (X - cx) - c * (cy - y)

    if form in ("3", "1"):
        n = ec - sc
        p = [UNTOUCHED] * n
        q = [UNTOUCHED] * n
        r = [UNTOUCHED] * n

        def put_out(k):
            p[k] = outside
            if form == "3" and sel == -1:
                q[k] = r[k] = outside

        def put_val(k, smp, in_float):
            if form == "1":
                p[k] = smp[0]
                return
            v = conv(smp, in_float)
            if sel == -1:
                p[k], q[k], r[k] = v
            else:
                p[k] = f32(0.299 * float(v[0]) + 0.587 * float(v[1]) + 0.114 * float(v[2])) if colour else v[0]

        def samples(x, yy, exact_row=None):
            if form == "1":
                pl = sel
                if exact_row is not None:
                    return [planes[plane_of(pl)][exact_row, int(x)]]
                return [do(x, yy, pl)]
            if exact_row is not None:
                return [planes[plane_of(i)][exact_row, int(x)] for i in range(3)]
            return [do(x, yy, i) for i in range(3)]

        if kind == 2:
            for k in range(n):
                sx, sy = source_point(k)
                if 0 <= sx <= W - 1 and 0 <= sy <= H - 1:
                    if form == "1" and sel < 0:
                        break
                    put_val(k, samples(sx, sy), False)
                else:
                    put_out(k)
        else:
            row = int(y)
            if kind == 0:
                all_out = sc >= W or row < 0 or row >= H
            else:
                all_out = (sc < 0 and ec < 0) or sc >= W or y > H - 1 or math.floor(y) < 0
            if all_out:
                for k in range(n):
                    put_out(k)
            else:
                first, last = max(sc, 0), min(ec, W)
                for k in range(min(first - sc, n)):
                    put_out(k)
                if not (form == "1" and sel < 0):
                    for col in range(first, last):
                        if kind == 0:
                            put_val(col - sc, samples(col, y, exact_row=row), True)
                        else:
                            put_val(col - sc, samples(x0 + (col - sc), y), False)
                    for k in range(max(last, first) - sc, n):
                        put_out(k)
        vals = p + q + r if form == "3" else p
        return np.array(vals, dtype=f32)

    m, P = ec - sc + 1, sel
    values = np.full((P, m), outside, dtype=f32)
    flags = np.zeros((P, m), dtype=f32)
    for pl in range(P):
        for k in range(m):
            col = sc + k
            if kind == 2:
                sx, sy = source_point(k)
                if 0 <= sx < W and 0 <= sy < H:
                    values[pl, k], flags[pl, k] = do(sx, sy, pl), 1
                continue
            row = int(y)
            inside = sc < W and ec >= 0 and (0 <= row < H if kind == 0 else 0 <= y < H)
            if inside and 0 <= col <= W - 1:
                v = planes[plane_of(pl)][row, col] if kind == 0 else do(x0 + k, y, pl)
                values[pl, k], flags[pl, k] = v, 1
    return np.concatenate([values.ravel(), flags.ravel()])


def moved(cmd, img, args, plane):
    if cmd == "crop":
        l, t, r, b = (int(v) for v in args)
        return img[t:b, l:r]
    if cmd == "pad":
        W2, H2, v, u = (int(v) for v in args[:4])
        h, w = img.shape
        fills = [f32(float(v)) for v in args[4].split(",")]
        fill = fills[min(plane, len(fills) - 1)]
        big = np.pad(img, ((max(u, 0), max(H2 - u - h, 0)), (max(v, 0), max(W2 - v - w, 0))),
                     constant_values=fill)
        return big[max(-u, 0):max(-u, 0) + H2, max(-v, 0):max(-v, 0) + W2]
    if cmd == "flip":
        return np.flip(img, axis=0 if args[0] == "0" else 1)
    if cmd == "roll":
        s, horizontal = int(args[0]), args[1] == "1"
        return np.roll(img, s, axis=1) if horizontal else np.roll(img, -s, axis=0)
    if cmd == "rot90":
        return np.rot90(img, int(args[0]))
    raise SystemExit("unknown command " + cmd)


def main():
    cmd, src, h, w, dst = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
    args = sys.argv[6:]
    planes = np.fromfile(src, dtype='<f4').reshape(-1, h, w)
    img = planes[0]
    if cmd == "interp":
        method = int(args[0])
        pts = np.fromfile(args[1], dtype='<f8').reshape(-1, 2)
        out = np.array([interp_point(img, method, x, y) for x, y in pts], dtype=f32)
    elif cmd == "map_coords":
        from scipy import ndimage
        W2, H2 = int(args[0]), int(args[1])
        ys, xs = positions(H2, h), positions(W2, w)
        gy, gx = np.meshgrid(ys.astype(np.float64), xs.astype(np.float64), indexing='ij')
        out = ndimage.map_coordinates(img.astype(np.float64), [gy, gx], order=1, mode='nearest',
                                      prefilter=False).astype(f32)
    elif cmd == "bilinear_own":
        out = bilinear_own(img, int(args[0]), int(args[1]))
    elif cmd == "bicubic_own":
        out = bicubic_own(img, int(args[0]), int(args[1]))
    elif cmd == "rowfetch":
        out = rowfetch(planes, args)
    elif cmd == "rotate":
        fills = [float(v) for v in args[3].split(",")]
        turned = [rotate(p, float(args[0]), int(args[1]), int(args[2]), fills[min(i, len(fills) - 1)])
                  for i, p in enumerate(planes)]
        out = np.stack([t[0] for t in turned])
        turned[0][1].astype('<f4').tofile(dst + ".cls")
    else:
        out = np.stack([moved(cmd, p, args, i) for i, p in enumerate(planes)])
    np.ascontiguousarray(out, dtype='<f4').tofile(dst)


if __name__ == "__main__":
    main()
