#!/usr/bin/python3
"""Moving-object frames and their Metcalf stacks by numpy.

Usage: metcalf_oracle.py DIR [NOBASETIME]
Writes frame0.fts … frame4.fts (30 x 20): a faint noisy sky, two fixed
stars and a point source moving 2 px right and 1 px down per frame, a
minute apart with 20 s exposures (DATE-OBS, EXPTIME); with NOBASETIME the
first frame has no DATE-OBS. Expected results, every frame moved back by
whole pixels (destination (x, y) takes (x + 2k, y + k), 0 outside) and
frame 0 as it is: add.fts (sum), mean.fts (sum / 5), median.fts (median of
the frames covering each pixel), sigma0.fts and sigma1.fts (one clip by one
deviation about that median, the kept values averaged, or the rejected ones
counted as the median), plain.fts (the sum without moving).
"""
import sys
import warnings

import numpy as np
from astropy.io import fits
from astropy.time import Time, TimeDelta

N, H, W = 5, 20, 30
KAPPA = 1.0


def point(x, y, amp):
    yy, xx = np.mgrid[0:H, 0:W]
    return amp * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / 1.2)


def moved(frame, dx, dy):
    out = np.zeros_like(frame)
    cover = np.zeros(frame.shape, bool)
    ys, xs = np.mgrid[0:H, 0:W]
    sy, sx = ys - dy, xs - dx
    ok = (sx >= 0) & (sx < W) & (sy >= 0) & (sy < H)
    out[ok] = frame[sy[ok], sx[ok]]
    cover[ok] = True
    return out, cover


def main():
    out = sys.argv[1]
    no_base_time = len(sys.argv) > 2 and sys.argv[2] == "NOBASETIME"
    warnings.simplefilter("ignore")
    rng = np.random.default_rng(3)
    first = Time("2024-11-02T19:30:00", scale="utc")
    frames = []
    for k in range(N):
        f = 10 + rng.normal(0, 0.5, (H, W)) + point(5, 5, 300) + point(22, 14, 300) + point(8 + 2 * k, 6 + k, 500)
        f = f.astype(np.float32).astype(np.float64)
        frames.append(f)
        hdu = fits.PrimaryHDU(f.astype(np.float32))
        if not (no_base_time and k == 0):
            hdu.header["DATE-OBS"] = (first + TimeDelta(60 * k, format="sec")).isot
        hdu.header["EXPTIME"] = 20.0
        hdu.writeto(f"{out}/frame{k}.fts", overwrite=True)
    placed = [moved(f, -2 * k, -k) for k, f in enumerate(frames)]
    total = sum(p for p, _ in placed)
    stack = np.ma.masked_array([p for p, _ in placed], mask=[~c for _, c in placed])
    median = np.ma.median(stack, axis=0)
    # One clip about the median by KAPPA population deviations of the
    # covering values: type 0 averages the kept ones, type 1 counts the
    # rejected as the median.
    deviation = stack.std(axis=0)
    kept = np.abs(stack - median) <= KAPPA * deviation
    sigma0 = np.ma.masked_array(stack, mask=stack.mask | ~kept.filled(False)).mean(axis=0)
    sigma1 = np.ma.where(kept, stack, median).mean(axis=0)
    results = {"add": total, "mean": total / N, "median": median.filled(0), "plain": sum(frames),
               "sigma0": sigma0.filled(0), "sigma1": sigma1.filled(0)}
    for name, data in results.items():
        fits.PrimaryHDU(np.asarray(data, np.float32)).writeto(f"{out}/{name}.fts", overwrite=True)


if __name__ == "__main__":
    main()
