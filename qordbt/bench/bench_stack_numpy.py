#!/usr/bin/python3
"""numpy's median over the frames in memory: the FITS files DIR/f0.fit ..
f{N-1}.fit are read first (not timed), then numpy.median(axis=0) is timed.
Prints "ms peak_kib": the median's wall time and the process's peak
resident memory.

Usage: bench_stack_numpy.py DIR N
"""
import resource
import sys
import time

import numpy as np
from astropy.io import fits


def main():
    folder, count = sys.argv[1], int(sys.argv[2])
    cube = np.stack([fits.getdata(f"{folder}/f{i}.fit").astype(np.float32) for i in range(count)])
    start = time.perf_counter()
    median = np.median(cube, axis=0)
    elapsed = (time.perf_counter() - start) * 1e3
    assert median.shape == cube.shape[1:]
    print(f"{elapsed:.1f} {resource.getrusage(resource.RUSAGE_SELF).ru_maxrss}")


if __name__ == "__main__":
    main()
