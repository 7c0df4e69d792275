#!/usr/bin/python3
"""A FITS file with a plate solution, and how a saved copy keeps it (astropy).

Usage (or import make and compare):
  fits_rows_oracle.py make PATH      writes a 48 x 32 float image whose every
                                     pixel holds its own number and a TAN
                                     solution of about 1" per pixel
  fits_rows_oracle.py compare A B    prints "rows SEPARATION": rows is 1 when
                                     B holds A's data row for row, and
                                     SEPARATION the largest distance in
                                     arcseconds between the sky positions
                                     that A and B give one pixel value (B
                                     holds some or all of A's values)
"""
import sys

import numpy as np
from astropy.io import fits
from astropy.wcs import WCS


def make(path):
    data = np.arange(48 * 32, dtype=np.float32).reshape(32, 48)
    header = fits.Header()
    header["CTYPE1"], header["CTYPE2"] = "RA---TAN", "DEC--TAN"
    header["CRVAL1"], header["CRVAL2"] = 83.8221, -5.3911
    header["CRPIX1"], header["CRPIX2"] = 10.0, 8.0
    header["CD1_1"], header["CD1_2"] = -2.8e-4, 0.0
    header["CD2_1"], header["CD2_2"] = 0.0, 2.8e-4
    fits.PrimaryHDU(data, header).writeto(path, overwrite=True)


def sky_of_values(path):
    """The sky position (radians) of each pixel value, in value order."""
    with fits.open(path) as hdul:
        data = np.asarray(hdul[0].data, dtype=np.float64)
        wcs = WCS(hdul[0].header)
    rows, cols = np.indices(data.shape)
    ra, dec = wcs.wcs_pix2world(cols.ravel(), rows.ravel(), 0)
    order = np.argsort(data.ravel(), kind="stable")
    return data, np.radians(ra[order]), np.radians(dec[order])


def compare(a, b):
    """(rows, separation) as the command prints them."""
    da, ra1, de1 = sky_of_values(a)
    db, ra2, de2 = sky_of_values(b)
    rows = 1 if da.shape == db.shape and np.array_equal(da, db) else 0
    # Every value of B is one of A's (its own pixel number): B's positions
    # against A's positions of the same values.
    values = np.sort(db.ravel())
    index = np.searchsorted(np.sort(da.ravel()), values)
    if values.size == 0 or index.max() >= da.size or not np.array_equal(np.sort(da.ravel())[index], values):
        return rows, float("inf")
    ra1, de1 = ra1[index], de1[index]
    # The haversine distance, good to far below a milliarcsecond here.
    h = np.sin((de2 - de1) / 2) ** 2 + np.cos(de1) * np.cos(de2) * np.sin((ra2 - ra1) / 2) ** 2
    sep = np.degrees(2 * np.arcsin(np.sqrt(np.clip(h, 0.0, 1.0)))) * 3600.0
    return rows, float(sep.max())


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2])
    elif sys.argv[1] == "compare":
        rows, separation = compare(sys.argv[2], sys.argv[3])
        print(rows, "%.6f" % separation)
    else:
        raise SystemExit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
