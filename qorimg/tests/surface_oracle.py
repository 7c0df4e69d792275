"""float64 numpy model of the illumination surfaces, for qorimg_test.

Each line: "surface OUT in=PATH w=W h=H planes=P mode=M rect=L,T,R,B
form=NAME name=v0,v1,v2 ..." (per-plane values). Writes the processed
rectangle of every plane (float32, plane after plane) to OUT.
"""
import sys

import numpy as np


def arr(a, k):
    return [float(v) for v in a[k].split(",")]


def model(a, img):
    l, t, r, b = [int(v) for v in a["rect"].split(",")]
    y, x = np.mgrid[t:b, l:r].astype(np.float64)
    form, mode = a["form"], int(a["mode"])
    sf, mf = arr(a, "sf"), arr(a, "mf")
    out = []
    for p in range(img.shape[0]):
        i = 0 if img.shape[0] == 1 else min(p, 2)
        if form == "parabolic":
            cx, cy, k, lev = arr(a, "cx")[i], arr(a, "cy")[i], arr(a, "k")[i], arr(a, "level")[i]
            S = lev + k * ((x - cx) ** 2 + (y - cy) ** 2)
            R, s = lev, (lev if k >= 0 else sf[i])
        elif form == "flat":
            x1, y1, x2, y2 = (int(arr(a, n)[i]) for n in ("x1", "y1", "x2", "y2"))
            k, lev = arr(a, "k")[i], arr(a, "level")[i]
            dx, dy = x2 - x1, y2 - y1
            if dx != 0:
                c = np.sign(dx) * np.sqrt(1.0 / ((dy / dx) ** 2 + 1.0))
                sn = dy / dx * c
            else:
                c, sn = 0.0, (1.0 if dy > 0 else -1.0)
            mx, my = int((x1 + x2) / 2), int((y1 + y2) / 2)  # toward zero
            S = lev + k * ((x - mx) * c + (y - my) * sn)
            R, s = lev, sf[i]
        elif form == "parabolic_point":
            A, B, C, D = (arr(a, n)[i] for n in "ABCD")
            S = A * (x ** 2 + y ** 2) + B * x + C * y + D
            R = 0.0 if A == 0 else D - (B * B + C * C) / 4.0 / A
            s = R if A >= 0 else sf[i]
        elif form == "flat_point":
            ka, kb, kc = (arr(a, n)[i] for n in ("a", "b", "c"))
            S = ka * x + kb * y + kc
            R, s = kc, sf[i]
        else:
            n = 10 if form == "cubic" else 15
            q = [arr(a, "k%d" % j)[i] for j in range(n)]
            terms = [1, x, y, x ** 2, x * y, y ** 2, x ** 3, x ** 2 * y, x * y ** 2, y ** 3,
                     x ** 4, x ** 3 * y, x ** 2 * y ** 2, x * y ** 3, y ** 4][:n]
            S = sum(qj * tj for qj, tj in zip(q, terms))
            R, s = q[0], sf[i]
        m = img[min(p, img.shape[0] - 1), t:b, l:r].astype(np.float64)
        if mode == 0:
            res = m - S + R
        else:
            u = -min(s, mf[i])
            u = 1.0 if u == 0 else u
            with np.errstate(all="ignore"):
                res = np.where(S + u == 0, m, (R + u) / (S + u) * (m + u) - u)
        out.append(res.astype(np.float32))
    return np.stack(out)


def main():
    for line in open(sys.argv[1]):
        f = line.split()
        if not f:
            continue
        a = dict(kv.split("=", 1) for kv in f[2:])
        w, h, planes = int(a["w"]), int(a["h"]), int(a["planes"])
        img = np.fromfile(a["in"], np.float32).reshape(planes, h, w)
        model(a, img).tofile(f[1])


if __name__ == "__main__":
    main()
