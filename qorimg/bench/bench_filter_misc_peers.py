#!/usr/bin/env python3
"""Peers of bench_filter_misc that are not C++: scipy's rank filter (the
radius-2 median over the 13-pixel disc, for scale), numpy's masked median of
the pixel and its four edge neighbours at 0.1 % defects (pixel mapping), and
Siril 1.0.6's cosmetic correction of a CFA image (find_cosme_cfa, timed as
the difference of two siril-cli scripts, with and without the command, so
that start-up, loading and saving cancel out).

Size as in the C++ program: LUMIVEX_BENCH_SIZE=WxH (default 6000x4000).
Prints the best of LUMIVEX_BENCH_REPEAT (default 3) runs in milliseconds;
the runs of the two Siril scripts alternate.
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

import numpy as np
import scipy.ndimage as ndi


def size():
    s = os.environ.get("LUMIVEX_BENCH_SIZE", "6000x4000")
    w, h = s.split("x")
    return int(w), int(h)


def sky(w, h):
    rng = np.random.default_rng(1)
    a = rng.normal(1000.0, 30.0, (h, w)).astype(np.float32)
    k = rng.integers(0, 1000, (h, w))
    a[k < 5] *= 3.0
    a[(k >= 5) & (k < 10)] *= 0.4
    return a


def best(f, repeat):
    times = []
    for _ in range(repeat):
        t0 = time.perf_counter()
        f()
        times.append((time.perf_counter() - t0) * 1e3)
    return min(times)


def siril_time(script, cwd):
    out = subprocess.run(["siril-cli", "-s", script], cwd=cwd, capture_output=True, text=True, timeout=600).stdout
    m = re.search(r"Total execution time: ([0-9.]+) (ms|s)", out)
    if not m:
        return None
    v = float(m.group(1))
    return v if m.group(2) == "ms" else v * 1e3


def main():
    w, h = size()
    repeat = int(os.environ.get("LUMIVEX_BENCH_REPEAT", "3"))
    a = sky(w, h)
    y, x = np.mgrid[-2:3, -2:3]
    disc2 = (x * x + y * y) <= 4
    print("%-36s %10.1f ms" % ("scipy rank_filter median r2", best(
        lambda: ndi.rank_filter(a, rank=6, footprint=disc2, mode="nearest"), repeat)))

    mask = np.random.default_rng(2).integers(0, 1000, (h, w)) == 0

    def masked_median():
        p = np.pad(a, 1, mode="edge")
        ys, xs = np.nonzero(mask)
        s = np.stack([p[ys + 1, xs + 1], p[ys, xs + 1], p[ys + 2, xs + 1], p[ys + 1, xs], p[ys + 1, xs + 2]])
        out = a.copy()
        out[ys, xs] = np.median(s, axis=0)
        return out

    print("%-36s %10.1f ms" % ("numpy masked median 0.1 %", best(masked_median, repeat)))

    if not shutil.which("siril-cli"):
        print("siril-cli not found")
        return 0
    from astropy.io import fits

    d = tempfile.mkdtemp(prefix="siril-cosme")
    hdr = fits.Header()
    hdr["BAYERPAT"] = "RGGB"
    fits.writeto(os.path.join(d, "cfa.fit"), a, hdr, overwrite=True)
    with open(os.path.join(d, "with.ssf"), "w") as f:
        f.write("requires 1.0.0\nload cfa.fit\nfind_cosme_cfa 3 3\nsave out\n")
    with open(os.path.join(d, "without.ssf"), "w") as f:
        f.write("requires 1.0.0\nload cfa.fit\nsave out\n")
    withs, withouts = [], []
    for _ in range(repeat):
        withs.append(siril_time("with.ssf", d))
        withouts.append(siril_time("without.ssf", d))
    shutil.rmtree(d, ignore_errors=True)
    if None in withs or None in withouts:
        print("siril-cli gave no execution time")
        return 1
    print("%-36s %10.1f ms  (script %.1f - %.1f)" % ("siril find_cosme_cfa 3 3", min(withs) - min(withouts),
                                                    min(withs), min(withouts)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
