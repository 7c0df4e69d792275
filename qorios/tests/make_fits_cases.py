#!/usr/bin/python3
"""Writes FITS files with astropy for the read-dispatch tests, each with the
physical values astropy reads from it (float64, little-endian, file order)
beside it as NAME.f64: every BITPIX, plain and with BZERO/BSCALE, one-plane
and three-plane. Deterministic.

    /usr/bin/python3 make_fits_cases.py OUTPUT_FOLDER
"""
import pathlib
import sys

import numpy as np
from astropy.io import fits


def main(out):
    out = pathlib.Path(out)
    rng = np.random.default_rng(20261227)
    h, w = 19, 29

    def save(name, hdu):
        hdu.header["EXPTIME"] = 30.0
        hdu.writeto(out / name, overwrite=True, output_verify="exception")
        with fits.open(out / name) as f:
            physical = np.asarray(f[0].data, dtype="<f8")
        physical.tofile(out / (name + ".f64"))

    plain = {
        "b8.fits": rng.integers(0, 256, (h, w), dtype=np.uint8),
        "b16.fits": rng.integers(-32768, 32768, (h, w), dtype=np.int16),
        "b32.fits": rng.integers(-2**31, 2**31, (h, w), dtype=np.int32),
        "bm32.fits": rng.normal(0, 1e3, (h, w)).astype(np.float32),
        "bm64.fits": rng.normal(0, 1e-2, (h, w)),
        "rgb16.fits": rng.integers(-32768, 32768, (3, h, w), dtype=np.int16),
    }
    for name, data in plain.items():
        save(name, fits.PrimaryHDU(data))

    # Unsigned data through the two's-complement offsets.
    save("u16.fits", fits.PrimaryHDU(rng.integers(0, 65536, (h, w), dtype=np.uint16)))
    save("u32.fits", fits.PrimaryHDU(rng.integers(0, 2**32, (h, w), dtype=np.uint32)))
    # Unsigned 32-bit values that float holds: the stored integers lie near
    # -2^31, where float does not hold them.
    save("u32exact.fits", fits.PrimaryHDU((7 + 20000 * np.arange(384, dtype=np.uint32)).reshape(16, 24)))

    # Stored values with a scale and an offset, for every BITPIX.
    for bitpix, dtype in ((8, np.uint8), (16, np.int16), (32, np.int32), (-32, np.float32), (-64, np.float64)):
        stored = rng.integers(0, 200, (h, w)).astype(dtype)
        hdu = fits.PrimaryHDU(stored)
        hdu.header["BSCALE"] = 0.25
        hdu.header["BZERO"] = -7.5
        name = "scaled%s.fits" % (("m%d" % -bitpix) if bitpix < 0 else bitpix)
        save(name, hdu)

    # BZERO 32768 with BSCALE 1: unsigned 16-bit samples.
    hdu = fits.PrimaryHDU(rng.integers(0, 65536, (h, w), dtype=np.uint16))
    save("bzero32768.fits", hdu)

    # Cards that set facts of the read only when present: a mosaic's
    # pattern, gain, sensor temperature and row order; and undefined pixels.
    hdu = fits.PrimaryHDU(rng.integers(0, 4096, (h, w), dtype=np.int16))
    hdu.header["BAYERPAT"] = "RGGB"
    hdu.header["GAIN"] = 120.5
    hdu.header["CCD-TEMP"] = -10.5
    hdu.header["ROWORDER"] = "TOP-DOWN"
    save("cards16.fits", hdu)
    stored = rng.integers(-1000, 1000, (h, w), dtype=np.int16)
    stored[3, 4] = -32768
    hdu = fits.PrimaryHDU(stored)
    hdu.header["BLANK"] = -32768
    save("blank16.fits", hdu)


if __name__ == "__main__":
    main(sys.argv[1])
