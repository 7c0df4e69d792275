#!/usr/bin/python3
"""numpy's band-wise statistics of the pixel-mapping analysis: the FITS
files DIR/f0.fit .. f{N-1}.fit are read band by band (200 lines of every
frame, memory-mapped, reading timed as ours is), each band sorted along the
frames with numpy.sort and the median, minimum, maximum, mean and standard
deviation taken from it. Prints "ms peak_kib".

Usage: bench_pixel_map_numpy.py DIR N
"""
import resource
import sys
import time

import numpy as np
from astropy.io import fits


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    start = time.perf_counter()
    hdus = [fits.open(f"{folder}/f{i}.fit", memmap=True) for i in range(count)]
    h, w = hdus[0][0].data.shape
    median = np.empty((h, w), np.float32)
    for g in range(0, h, 200):
        band = np.stack([f[0].data[g:g + 200].astype(np.float32) for f in hdus])
        s = np.sort(band, axis=0)
        median[g:g + 200] = s[count // 2]
        _ = s[0], s[-1], s.mean(axis=0, dtype=np.float32), s.std(axis=0, dtype=np.float32)
    elapsed = (time.perf_counter() - start) * 1e3
    for f in hdus:
        f.close()
    print(f"{elapsed:.1f} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}")


if __name__ == "__main__":
    main()
