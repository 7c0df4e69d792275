#!/usr/bin/python3
"""Peers of bench_zyl_calibration on three 6000 x 4000 float32 planes: the
dark subtraction and flat division in numpy and in ccdproc, np.histogram with
5000 and 65535 bins on one plane; the best of three runs each, "name ms"."""
import time

import numpy as np

W, H, P = 6000, 4000, 3


def best(f, n=3):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    light = rng.uniform(1000, 60000, size=(P, H, W)).astype(np.float32)
    dark = rng.uniform(0, 800, size=(P, H, W)).astype(np.float32)
    flat = rng.uniform(20000, 40000, size=(P, H, W)).astype(np.float32)
    mean = flat.mean(axis=(1, 2), dtype=np.float64).astype(np.float32)
    out = np.empty_like(light)

    def numpy_darkflat():
        np.subtract(light, dark, out=out)
        np.multiply(out, mean[:, None, None], out=out)
        np.divide(out, flat, out=out)

    print("numpy_darkflat %.3f" % best(numpy_darkflat), flush=True)
    try:
        from astropy.nddata import CCDData
        import astropy.units as u
        import ccdproc

        def ccd_darkflat():
            for p in range(P):
                c = CCDData(light[p], unit="adu")
                d = CCDData(dark[p], unit="adu")
                f = CCDData(flat[p], unit="adu")
                s = ccdproc.subtract_dark(c, d, dark_exposure=1 * u.s, data_exposure=1 * u.s, scale=False)
                ccdproc.flat_correct(s, f, norm_value=float(mean[p]))

        print("ccdproc_darkflat %.3f" % best(ccd_darkflat, 1), flush=True)
    except ImportError:
        pass
    plane = light[0]
    print("np_histogram_5000 %.3f" % best(lambda: np.histogram(plane, bins=5000, range=(0.0, 65535.0))), flush=True)
    lo, hi = float(plane.min()), float(plane.max())
    print("np_histogram_65535 %.3f" % best(lambda: np.histogram(plane, bins=65535, range=(lo, hi))), flush=True)


if __name__ == "__main__":
    main()
