#!/usr/bin/python3
"""numpy peer of bench_stack: the same 20 frames (read from the benchmark's
FITS files with astropy, not timed) stacked by np.median(axis=0) and by the
one-pass sigma rule that keeps the values within 3 deviations of the median;
then the largest differences between our results and the peers' (Siril's
output files and numpy's). Prints "name value" lines: times in ms, then
differences."""
import glob
import os
import sys
import time

import numpy as np
from astropy.io import fits


def load(path):
    """The data with its first row at the bottom, whichever row order the
    writer declared."""
    with fits.open(path, memmap=False) as f:
        data = f[0].data.astype(np.float32)
        if str(f[0].header.get("ROWORDER", "")).strip().upper() == "TOP-DOWN":
            data = data[::-1]
        return data


def main():
    d = sys.argv[1]
    frames = sorted(glob.glob(os.path.join(d, "fr[0-9][0-9].fits")))
    stack = np.stack([load(p) for p in frames])
    t = time.perf_counter()
    med = np.median(stack, axis=0)
    print("numpy_median", (time.perf_counter() - t) * 1000)
    t = time.perf_counter()
    srt = np.sort(stack, axis=0)
    center = np.median(srt, axis=0)
    mean = stack.mean(axis=0, dtype=np.float64)
    sd = np.sqrt(((stack - mean) ** 2).mean(axis=0))
    keep = (srt >= center - 3 * sd) & (srt <= center + 3 * sd)
    n = keep.sum(axis=0)
    s = np.where(keep, srt, 0).sum(axis=0, dtype=np.float64)
    sig = np.where(n > 0, s / np.maximum(n, 1), center)
    print("numpy_sigma_one_pass", (time.perf_counter() - t) * 1000)
    del srt, keep

    def diff(ours, peer):
        a = os.path.join(d, ours)
        if not os.path.exists(a):
            return float("nan")
        x = load(a)
        y = peer if isinstance(peer, np.ndarray) else (load(os.path.join(d, peer)) if os.path.exists(os.path.join(d, peer)) else None)
        if y is None or y.shape != x.shape:
            return float("nan")
        return float(np.max(np.abs(x.astype(np.float64) - y)))

    print("diff_median_numpy", diff("our_median.fits", med))
    print("diff_sigmakeep_numpy", diff("our_sigmakeep.fits", sig))
    for ours, peer, name in [("our_median.fits", "sir_median.fits", "median"),
                             ("our_sigmakeep.fits", "sir_sigma.fits", "sigmakeep"),
                             ("our_sigma.fits", "sir_sigma.fits", "sigma"),
                             ("our_max.fits", "sir_max.fits", "max"), ("our_min.fits", "sir_min.fits", "min"),
                             ("our_mean.fits", "sir_mean.fits", "mean")]:
        print("diff_%s_siril" % name, diff(ours, peer))


if __name__ == "__main__":
    main()
