"""Reads a file the front wrote with an independent reader and prints its
facts: one line of "name value" pairs, then one line of values: for FITS (astropy) BITPIX and the physical values, for TIFF
and PNG (Pillow) the mode, size and pixel values."""
import sys

path = sys.argv[1]
kind = sys.argv[2]
if kind == "fits":
    import numpy as np
    from astropy.io import fits

    with fits.open(path) as hdul:
        hdu = hdul[0]
        # Scaled data turn the header's BITPIX into the float type once read.
        bitpix = hdu.header["BITPIX"]
        data = np.asarray(hdu.data, dtype=np.float64)
        print("bitpix", bitpix, "dims", data.ndim)
        print(" ".join(repr(float(v)) for v in data.ravel()))
else:
    from PIL import Image

    with Image.open(path) as im:
        im.load()
        print("mode", im.mode, "width", im.size[0], "height", im.size[1])
        flat = []
        for p in im.getdata():
            flat.extend(p if isinstance(p, tuple) else [p])
        print(" ".join(str(v) for v in flat))
