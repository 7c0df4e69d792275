#!/usr/bin/python3
"""astropy's times for bench_fits: reading a FITS file into new memory, or
writing an image into a new file (no fsync).

    bench_fits_astropy.py read FILE REPEATS
    bench_fits_astropy.py write FILE OUT REPEATS

FILE is the sample that bench_fits wrote; `write` first reads it into native
byte order, as an image in memory is held. Prints one time in seconds a line,
one line a repeat. Run by bench_fits with Debian's /usr/bin/python3.
"""
import os
import sys
import time

import numpy as np
from astropy.io import fits


def read(path, repeats):
    for _ in range(repeats):
        t0 = time.perf_counter()
        # memmap=False: the pixels are read into new memory (with astropy's
        # own handling of BZERO 32768 as unsigned 16-bit).
        data = fits.getdata(path, memmap=False)
        elapsed = time.perf_counter() - t0
        assert data.size > 0
        print(elapsed, flush=True)
        del data


def write(path, out, repeats):
    data = fits.getdata(path, memmap=False)
    data = data.astype(data.dtype.newbyteorder("="))
    for _ in range(repeats):
        if os.path.exists(out):
            os.remove(out)
        t0 = time.perf_counter()
        fits.writeto(out, data)
        print(time.perf_counter() - t0, flush=True)
    os.remove(out)


def main():
    if sys.argv[1] == "read":
        read(sys.argv[2], int(sys.argv[3]))
    else:
        write(sys.argv[2], sys.argv[3], int(sys.argv[4]))


if __name__ == "__main__":
    main()
