"""Writes COUNT small FITS frames with astropy, each a dark field with a
bright square at a place of its own, and one file with an image extension
that holds no image when asked for.

Usage: make_thumb_frames.py FOLDER COUNT [bad|good]
"""
import os
import sys

import numpy as np
from astropy.io import fits

folder, count = sys.argv[1], int(sys.argv[2])
for i in range(count):
    data = np.full((30, 40), 100, np.int16)
    x, y = (i * 7) % 32, (i * 5) % 22
    data[y:y + 8, x:x + 8] = 30000
    hdu = fits.PrimaryHDU(data)
    hdu.header['DATE-OBS'] = '2024-06-15T10:%02d:00.000' % (i % 60)
    hdu.header['EXPTIME'] = 30.0
    hdu.writeto(os.path.join(folder, 'f%03d.fts' % i), overwrite=True)
if sys.argv[3:] == ['bad']:
    with open(os.path.join(folder, 'zz_bad.fts'), 'w') as f:
        f.write('not an image')
