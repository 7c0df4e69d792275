#!/usr/bin/env python3
"""Writes the star catalogue and the star fields that the solver tests use.

  make_star_fixtures.py OUT_DIR

Reference stars are Tycho-2 stars read with query-starkd from the index files
of Debian's astrometry-data-tycho2 around a few centres (near 0h and near the
north pole among them). They are written as a catalogue in the installed
catalogue's formats (a description file and two file pairs split at
magnitude 9), with every 17th star marked unusable, next to:

  stars.txt    every star as "ra dec mag usable", the position as the
               catalogue's fixed-point vector gives it back;
  queries.txt  searches ("ra dec D limit") each followed by the number of
               usable stars within D/2 no fainter than the limit, found by
               brute force over stars.txt, and their positions;
  field-*.raw  synthetic fields (little-endian uint16, top row first),
               rendered through known gnomonic WCSs from the catalogue's
               stars, and field-*.txt with the WCS's truth: size, hint, the
               centre, the scale in arcseconds per pixel, the position angle
               of up (towards smaller y), whether mirrored, and the sky
               positions of the four corner pixels;
  prep-*.f32   grey planes (float32, values 0 to 65000) for the image
               preparation, with prep-*.u16 the engine pixels numpy expects
               (k x k block sums over k^2, the border replaced by the
               truncated mean where cropped, truncated and clamped to 16
               bits) and prep-*.txt "width height maxres crop k";
  solvefield-*.txt  what astrometry.net's solve-field finds for two of the
               fields with the same hint, scale bounds and Tycho-2 index
               files: the centre and the sky positions of the corner pixels;
  sep-*.txt    the 50 brightest sources that sep (SExtractor's library)
               extracts from each field, "x y flux", same pixel convention.
"""
import glob
import math
import os
import struct
import subprocess
import sys

import numpy as np
from astropy.wcs import WCS
from astropy.coordinates import SkyCoord
import astropy.units as u

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "catalog"))
import make_gsc_regions as regions  # noqa: E402

CENTRES = [(83.8, -5.4, 4.5), (10.7, 41.3, 4.5), (359.5, 20.0, 4.0), (30.0, 88.0, 5.0), (1.0, 1.0, 3.0)]


def query_tycho():
    stars = {}
    for path in sorted(glob.glob("/usr/share/astrometry/index-tycho2-*.fits")):
        for ra, dec, radius in CENTRES:
            out = subprocess.run(["query-starkd", "-r", str(ra), "-d", str(dec), "-R", str(radius), "-T", path],
                                 capture_output=True, text=True, check=True).stdout
            for line in out.splitlines():
                if not line[:1].isdigit() and not line.startswith("-"):
                    continue
                a, d, m = (float(v) for v in line.split(",")[:3])
                stars[(round(a, 5), round(d, 5))] = m
    return sorted((a, d, m) for (a, d), m in stars.items())


def small_region(ra, dec, first, n):
    zone = min(int(abs(dec) // 7.5), 11) + (12 if dec < 0 else 0)
    centre, count, first_large = regions.ZONES[zone]
    w = 360.0 / count
    i = min(int((ra % 360.0) // w), count - 1)
    large = first_large + i
    d = n[large - 1]
    near = centre - 3.75 if centre > 0 else centre + 3.75
    frac_dec = min((abs(dec) - abs(near)) / 7.5, 0.999999)
    row = min(int(frac_dec * d), d - 1)
    col = min(int(((ra % 360.0) - i * w) / w * d), d - 1)
    return first[large - 1] + row * d + col


def back(vec):
    x, y, z = (v / float(1 << 30) for v in vec)
    ra = math.degrees(math.atan2(y, x)) % 360.0
    dec = math.degrees(math.atan2(z, math.hypot(x, y)))
    return ra, dec


def write_catalogue(out, stars):
    n = regions.divisions()
    first = []
    k = 1
    for d in n:
        first.append(k)
        k += d * d
    bands = {"bright": [], "faint": []}
    table = []
    for idx, (ra, dec, mag) in enumerate(stars):
        vec = regions.vector(ra, dec)
        usable = idx % 17 != 5
        m100 = int(round(mag * 100))
        region = small_region(ra, dec, first, n)
        bands["bright" if m100 < 900 else "faint"].append((region, m100, vec, usable))
        a, d = back(vec)
        table.append((a, d, m100 / 100.0, usable))
    for name, recs in bands.items():
        recs.sort(key=lambda r: (r[0], r[1]))
        offsets = [0] * 9538
        data = bytearray()
        per = {}
        for r in recs:
            per.setdefault(r[0], []).append(r)
        for s in range(1, 9538):
            offsets[s - 1] = len(data)
            for region, m100, vec, usable in per.get(s, []):
                data += struct.pack("<I3ihBB", 0, *vec, m100, 0, 1 if usable else 0)
        offsets[9537] = len(data)
        with open(os.path.join(out, name + ".dat"), "wb") as f:
            f.write(data)
        with open(os.path.join(out, name + ".idx"), "wb") as f:
            f.write(struct.pack("<9538q", *offsets))
    with open(os.path.join(out, "catalog.txt"), "w") as f:
        f.write("# test catalogue\nFileVersion=2\nName=Test\nLocalName=Test\nFormatType=GSC\nID=TEST\n"
                "MinMag=0\nLabelFormat=%d\n\nbright.dat, bright.idx, 0, 900\nfaint.dat, faint.idx, 900, 1300\n")
    with open(os.path.join(out, "stars.txt"), "w") as f:
        for a, d, m, us in table:
            f.write("%.9f %.9f %.2f %d\n" % (a, d, m, 1 if us else 0))
    return table


def write_queries(out, table):
    arr = np.array([(a, d, m, us) for a, d, m, us in table])
    sky = SkyCoord(arr[:, 0] * u.deg, arr[:, 1] * u.deg)
    queries = [(83.8, -5.4, 4.0, 12.0), (83.8, -5.4, 3.0, 8.0), (359.5, 20.0, 4.0, 12.0), (0.2, 20.5, 3.0, 12.0),
               (30.0, 88.0, 6.0, 12.0), (200.0, 89.5, 3.0, 12.0), (1.0, 1.0, 2.0, 12.0), (10.7, 41.3, 5.0, 9.5)]
    with open(os.path.join(out, "queries.txt"), "w") as f:
        for ra, dec, diameter, limit in queries:
            sep = sky.separation(SkyCoord(ra * u.deg, dec * u.deg)).deg
            L = math.trunc(math.floor(limit * 100 + 0.000001))
            keep = (sep <= diameter / 2) & (np.round(arr[:, 2] * 100) <= L) & (arr[:, 3] > 0)
            f.write("%r %r %r %r %d\n" % (ra, dec, diameter, limit, int(keep.sum())))
            for a, d in arr[keep][:, :2]:
                f.write("%.9f %.9f\n" % (a, d))


FIELDS = [
    # name, width, height, centre ra, dec, arcsec/px, rotation, mirrored, hint offset (fraction of width, height)
    ("orion", 3000, 2000, 83.8, -5.4, 4.8, 30.0, False, (0.15, -0.1)),
    ("orion-mirrored", 3000, 2000, 83.6, -5.2, 4.8, 120.0, True, (-0.1, 0.1)),
    ("andromeda", 2400, 1600, 10.7, 41.3, 6.0, -10.0, False, (0.05, 0.2)),
    ("zero-hour", 2000, 2000, 359.7, 20.0, 6.5, 200.0, False, (0.0, 0.0)),
    ("large", 6000, 4000, 83.7, -5.3, 2.4, 300.0, False, (0.1, 0.1)),
]


def make_wcs(w, h, ra, dec, scale, rot, mirrored):
    wcs = WCS(naxis=2)
    wcs.wcs.ctype = ["RA---TAN", "DEC--TAN"]
    wcs.wcs.crval = [ra, dec]
    wcs.wcs.crpix = [(w + 1) / 2.0, (h + 1) / 2.0]
    s = scale / 3600.0
    c, sn = math.cos(math.radians(rot)), math.sin(math.radians(rot))
    cd = np.array([[-s * c, s * sn], [s * sn, s * c]])
    if mirrored:
        cd[:, 0] = -cd[:, 0]
    wcs.wcs.cd = cd
    return wcs


def render(wcs, w, h, table, rng, random_dots=False):
    img = rng.normal(1000.0, 12.0, size=(h, w))
    if random_dots:
        n = 150
        xs, ys = rng.uniform(10, w - 10, n), rng.uniform(10, h - 10, n)
        mags = rng.uniform(5, 11, n)
    else:
        arr = np.array([(a, d, m) for a, d, m, _ in table])
        xs, ys = wcs.all_world2pix(arr[:, 0], arr[:, 1], 0)
        mags = arr[:, 2]
    sigma = 1.6
    for x, y, m in zip(xs, ys, mags):
        if not (np.isfinite(x) and np.isfinite(y)) or x < -10 or y < -10 or x > w + 10 or y > h + 10:
            continue
        flux = 2.0e5 * 10 ** (-0.4 * (m - 6.0))
        x0, x1 = max(0, int(x) - 8), min(w, int(x) + 9)
        y0, y1 = max(0, int(y) - 8), min(h, int(y) + 9)
        if x0 >= x1 or y0 >= y1:
            continue
        gx = np.arange(x0, x1) - x
        gy = np.arange(y0, y1) - y
        g = np.exp(-(gy[:, None] ** 2 + gx[None, :] ** 2) / (2 * sigma ** 2)) / (2 * math.pi * sigma ** 2)
        img[y0:y1, x0:x1] += flux * g
    return np.clip(np.round(img), 0, 65535).astype("<u2")


def write_field(out, name, img, wcs, w, h, hint, mirrored, k=1):
    img.tofile(os.path.join(out, "field-%s.raw" % name))
    cx, cy = (w - 1) / 2.0, (h - 1) / 2.0
    c = wcs.pixel_to_world(cx, cy)
    up = wcs.pixel_to_world(cx, cy - 10.0)
    pa = c.position_angle(up).deg % 360.0
    scale = math.sqrt(abs(np.linalg.det(wcs.wcs.cd))) * 3600.0
    with open(os.path.join(out, "field-%s.txt" % name), "w") as f:
        f.write("%d %d\n" % (w, h))
        f.write("%r %r %r %r\n" % (hint[0], hint[1], w * scale / 3600, h * scale / 3600))
        f.write("%r %r %r %r %d\n" % (c.ra.deg, c.dec.deg, scale, pa, 1 if mirrored else 0))
        # Corners of the engine image, reduced k times: its pixel (x, y) is
        # the mean of the block whose centre is (k x + (k - 1)/2, ...).
        rw, rh = -(-w // k), -(-h // k)
        for x, y in ((0, 0), (rw - 1, 0), (0, rh - 1), (rw - 1, rh - 1)):
            p = wcs.pixel_to_world(k * x + (k - 1) / 2.0, k * y + (k - 1) / 2.0)
            f.write("%r %r %r %r\n" % (float(x), float(y), p.ra.deg, p.dec.deg))


def write_sep(out, name, img):
    import sep
    data = img.astype(np.float64)
    bkg = sep.Background(data)
    objs = sep.extract(data - bkg.back(), 5.0, err=bkg.globalrms, minarea=4)
    objs = objs[(objs["flag"] == 0)]
    objs = objs[np.argsort(-objs["flux"])][:50]
    with open(os.path.join(out, "sep-%s.txt" % name), "w") as f:
        for o in objs:
            f.write("%r %r %r\n" % (float(o["x"]), float(o["y"]), float(o["flux"])))


PREPS = [("bin3", 203, 150, 100, 0), ("bin2", 64, 48, 32, 0), ("crop3", 1000, 800, 0, 3), ("crop1", 97, 61, 0, 1),
         ("none", 50, 40, 50, 0)]


def write_preps(out, rng):
    for name, w, h, maxres, crop in PREPS:
        plane = np.round(rng.uniform(0.0, 65000.0, size=(h, w))).astype(np.float32)
        plane.tofile(os.path.join(out, "prep-%s.f32" % name))
        L = max(w, h)
        k = 1
        if 1 <= maxres < L:
            k = 2
            while L // k > maxres:
                k += 1
        work = plane.astype(np.float64)
        if k > 1:
            H, W = -(-h // k), -(-w // k)
            pad = np.zeros((H * k, W * k))
            pad[:h, :w] = work
            work = pad.reshape(H, k, W, k).sum(axis=(1, 3)) / (k * k)
        px = np.clip(np.trunc(work), 0, 65535)
        if crop in (1, 2, 3):
            f = {1: 0.125, 2: 1.0 / 6.0, 3: 0.25}[crop]
            hh, ww = px.shape
            top, left = int(hh * f), int(ww * f)
            bottom, right = hh - top, ww - left
            fill = np.trunc(px.mean())
            keep = np.zeros_like(px, dtype=bool)
            keep[top:bottom + 1, left:right + 1] = True
            px = np.where(keep, px, fill)
        px.astype("<u2").tofile(os.path.join(out, "prep-%s.u16" % name))
        with open(os.path.join(out, "prep-%s.txt" % name), "w") as f:
            f.write("%d %d %d %d %d %d %d\n" % (w, h, maxres, crop, k, px.shape[1], px.shape[0]))


def write_solve_field(out, name, img, hint, radius, scale, k=1):
    import tempfile
    from astropy.io import fits
    with tempfile.TemporaryDirectory() as t:
        path = os.path.join(t, "f.fits")
        fits.PrimaryHDU(img.astype(np.int32)).writeto(path)
        cfg = os.path.join(t, "a.cfg")
        with open(cfg, "w") as f:
            f.write("add_path /usr/share/astrometry\nautoindex\n")
        subprocess.run(["solve-field", "--config", cfg, "--overwrite", "--no-plots", "--no-verify", "-D", t,
                        "--ra", repr(hint[0]), "--dec", repr(hint[1]), "--radius", repr(radius),
                        "--scale-units", "arcsecperpix", "--scale-low", repr(scale * 0.8),
                        "--scale-high", repr(scale * 1.25), "--cpulimit", "120", path],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wcs = WCS(fits.getheader(os.path.join(t, "f.wcs")))
        h, w = img.shape
        with open(os.path.join(out, "solvefield-%s.txt" % name), "w") as f:
            c = wcs.pixel_to_world((w - 1) / 2.0, (h - 1) / 2.0)
            f.write("%r %r\n" % (c.ra.deg, c.dec.deg))
            # FITS pixel 1 of row 1 is the first array element: origin 0 of
            # astropy is the engine's own convention.
            rw, rh = -(-w // k), -(-h // k)
            for x, y in ((0, 0), (rw - 1, 0), (0, rh - 1), (rw - 1, rh - 1)):
                p = wcs.pixel_to_world(k * x + (k - 1) / 2.0, k * y + (k - 1) / 2.0)
                f.write("%r %r %r %r\n" % (float(x), float(y), p.ra.deg, p.dec.deg))


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    table = write_catalogue(out, query_tycho())
    write_queries(out, table)
    rng = np.random.default_rng(20261228)
    write_preps(out, rng)
    for name, w, h, ra, dec, scale, rot, mirrored, off in FIELDS:
        wcs = make_wcs(w, h, ra, dec, scale, rot, mirrored)
        hint = wcs.pixel_to_world((w - 1) / 2.0 + off[0] * w, (h - 1) / 2.0 + off[1] * h)
        img = render(wcs, w, h, table, rng)
        write_field(out, name, img, wcs, w, h, (hint.ra.deg, hint.dec.deg), mirrored, 2 if w > 4096 else 1)
        write_sep(out, name, img)
        if name in ("orion", "orion-mirrored", "large"):
            write_solve_field(out, name, img, (hint.ra.deg, hint.dec.deg), max(w, h) * scale / 3600, scale,
                              2 if w > 4096 else 1)
    wcs = make_wcs(3000, 2000, 83.8, -5.4, 4.8, 0.0, False)
    write_field(out, "random", render(wcs, 3000, 2000, table, rng, random_dots=True), wcs, 3000, 2000,
                (83.8, -5.4), False)


if __name__ == "__main__":
    main()
