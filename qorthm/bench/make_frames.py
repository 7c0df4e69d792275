"""Writes the benchmark's FITS frames with astropy.

usage: make_frames.py FOLDER COUNT WIDTH HEIGHT PREFIX
16-bit frames of smooth ramps with noise, each with DATE-OBS, EXPTIME,
CCD-TEMP and INSTRUME, one second apart.
"""
import datetime as dt
import os
import sys

import numpy as np
from astropy.io import fits

folder, count, width, height, prefix = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]
os.makedirs(folder, exist_ok=True)
rng = np.random.default_rng(1)
y, x = np.mgrid[0:height, 0:width]
base = (x * 7 + y * 3) % 20000
start = dt.datetime(2024, 6, 15, 20, 0, 0)
for i in range(count):
    data = (base + rng.integers(0, 64, size=base.shape) + i).astype(np.int16)
    hdu = fits.PrimaryHDU(data)
    hdu.header['DATE-OBS'] = (start + dt.timedelta(seconds=i)).isoformat(timespec='milliseconds')
    hdu.header['EXPTIME'] = 30.0
    hdu.header['CCD-TEMP'] = -10.0 - (i % 7) * 0.5
    hdu.header['INSTRUME'] = 'ST-8'
    hdu.writeto(os.path.join(folder, '%s%05d.fts' % (prefix, i)), overwrite=True)
