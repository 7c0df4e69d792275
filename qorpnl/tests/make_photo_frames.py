"""Writes FITS frames whose headers the photo information reads, and the
start times expected for them (UT + 9 h, as datetime computes them).

Usage: make_photo_frames.py DIR
DIR/expected.tsv: file name, start text.
"""
import datetime
import math
import os
import sys

import numpy as np
from astropy.io import fits

CASES = [
    ("a.fits", "2024-03-05T14:22:10.4", 30.0),
    ("b.fits", "2023-12-31T20:59:59.6", 0.25),  # carries into the next day at +9 h
    ("c.fits", "1799-12-31T10:00:00", 5.0),     # still 1799 at +9 h
    ("d.fits", "1799-12-31T15:00:00", 5.0),     # 1800 at +9 h
    ("e.fits", None, 2.0),
]


def main():
    out = sys.argv[1]
    rows = []
    for name, date, exptime in CASES:
        header = fits.Header()
        if date:
            header["DATE-OBS"] = date
        header["EXPTIME"] = exptime
        fits.PrimaryHDU(np.zeros((4, 6), dtype=np.int16), header=header).writeto(
            os.path.join(out, name), overwrite=True)
        if date is None:
            rows.append((name, "-"))
            continue
        day, clock = date.split("T")
        y, m, d = (int(v) for v in day.split("-"))
        hh, mm, ss = clock.split(":")
        sec = float(ss) + 0.5
        t = datetime.datetime(y, m, d, int(hh), int(mm)) + datetime.timedelta(seconds=math.floor(sec))
        t += datetime.timedelta(hours=9)
        rows.append((name, "-" if t.year < 1800 else t.strftime("%Y/%m/%d %H:%M:%S")))
    with open(os.path.join(out, "expected.tsv"), "w") as f:
        for name, text in rows:
            f.write(f"{name}\t{text}\n")


main()
