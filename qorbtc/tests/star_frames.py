"""Writes synthetic star frames as 32-bit float FITS files.

Usage: star_frames.py DIR WIDTH HEIGHT SEED NAME:DX:DY:ANGLE:DATE ...

Every frame shows the same star field. A frame's content is the reference
field turned about the frame's middle (WIDTH / 2, HEIGHT / 2) by ANGLE
degrees, clockwise on the screen with y running down, then moved by
(DX, DY) pixels: a star at p of the reference lies at
c + R(ANGLE) (p - c) + (DX, DY) with R = [[cos, -sin], [sin, cos]].
DATE is DATE-OBS (ISO, with a 30 s EXPTIME) or "none" for no date at all.
"""
import math
import os
import sys

import numpy as np
from astropy.io import fits


def main():
    out, w, h, seed = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    rng = np.random.default_rng(seed)
    n = 160
    # Stars over a field larger than the frame so moved frames stay full.
    sx = rng.uniform(-0.3 * w, 1.3 * w, n)
    sy = rng.uniform(-0.3 * h, 1.3 * h, n)
    amp = rng.uniform(300.0, 3000.0, n)
    sigma = 1.4
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    cx, cy = w * 0.5, h * 0.5
    for spec in sys.argv[5:]:
        name, dx, dy, angle, date = spec.split(":", 4)
        dx, dy, a = float(dx), float(dy), math.radians(float(angle))
        c, s = math.cos(a), math.sin(a)
        px = cx + c * (sx - cx) - s * (sy - cy) + dx
        py = cy + s * (sx - cx) + c * (sy - cy) + dy
        img = np.full((h, w), 100.0)
        for x0, y0, a0 in zip(px, py, amp):
            if -10 < x0 < w + 10 and -10 < y0 < h + 10:
                x1, x2 = max(int(x0) - 8, 0), min(int(x0) + 9, w)
                y1, y2 = max(int(y0) - 8, 0), min(int(y0) + 9, h)
                if x1 < x2 and y1 < y2:
                    img[y1:y2, x1:x2] += a0 * np.exp(
                        -((xx[y1:y2, x1:x2] - x0) ** 2 + (yy[y1:y2, x1:x2] - y0) ** 2) / (2 * sigma * sigma))
        img += rng.normal(0.0, 2.0, img.shape)
        hdu = fits.PrimaryHDU(img.astype(np.float32))
        if date != "none":
            hdu.header["DATE-OBS"] = date
            hdu.header["EXPTIME"] = 30.0
        hdu.writeto(os.path.join(out, name), overwrite=True)


if __name__ == "__main__":
    main()
