"""Independent measurements of photometry marks on a float32 image.

Usage: aperture_oracle.py RAW WIDTH HEIGHT MARKS_JSON
MARKS_JSON is a list of {"cx", "cy", "r", "ri", "star"}: centre, outer and
inner radius (ri < 0: no hole) and the index of the star mark whose pixels
are left out of the sky ("star" < 0: none). Optional "photutils": [r, r_in,
r_out] asks for the photutils flux of a circular aperture and annulus
(method "center", sky by the annulus mean).

Membership is rebuilt from the integer midpoint circle: per row offset the
largest column offset on the circle; a pixel belongs when its column offset
is within the outer extent of its row offset and beyond the hole's.
Prints one line per mark: count, total, std (ddof=0), the outside count and
total and the photutils flux (nan where not asked).
"""
import json
import sys

import numpy as np

nan = float("nan")


def extents(r):
    ext = np.full(r + 1, -1, dtype=int)
    x, err, j = r, r, 0
    while x >= j:
        for a, b in ((j, x), (x, j)):
            if a <= r:
                ext[a] = max(ext[a], b)
        err -= 2 * j + 1
        if err < 0:
            err += 2 * x - 2
            x -= 1
        j += 1
    return ext


def mask(shape, m):
    h, w = shape
    cx, cy = int(m["cx"] + 0.5), int(m["cy"] + 0.5)
    r = int(m["r"])
    outer = extents(r)
    inner = np.full(r + 1, -1, dtype=int)
    if m["ri"] >= 0:
        e = extents(int(m["ri"]))
        n = min(len(e), r + 1)
        inner[:n] = e[:n]
    yy, xx = np.mgrid[0:h, 0:w]
    dx, dy = np.abs(xx - cx), np.abs(yy - cy)
    inside = (dx <= r) & (dy <= r)
    dyc = np.clip(dy, 0, r)
    return inside & (dx <= outer[dyc]) & (dx > inner[dyc])


def main():
    raw, w, h, marks = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), json.loads(sys.argv[4])
    img = np.fromfile(raw, dtype="<f4").reshape(h, w).astype(np.float64)
    masks = [mask(img.shape, m) for m in marks]
    for m, k in zip(marks, masks):
        v = img[k]
        rec = [int(k.sum()), float(v.sum()), float(v.std()) if v.size else 0.0, -1, nan, nan]
        if m["star"] >= 0:
            o = k & ~masks[m["star"]]
            rec[3], rec[4] = int(o.sum()), float(img[o].sum())
        if "photutils" in m:
            from photutils.aperture import CircularAnnulus, CircularAperture, aperture_photometry

            r, rin, rout = m["photutils"]
            pos = (m["cx"], m["cy"])
            ap, an = CircularAperture(pos, r=r), CircularAnnulus(pos, r_in=rin, r_out=rout)
            star = aperture_photometry(img, ap, method="center")["aperture_sum"][0]
            sky = aperture_photometry(img, an, method="center")["aperture_sum"][0]
            sky_mean = sky / an.area_overlap(img, method="center")
            rec[5] = float(star - sky_mean * ap.area_overlap(img, method="center"))
        print(" ".join(repr(x) for x in rec))


main()
