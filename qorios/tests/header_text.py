"""A FITS file whose OBJECT and COMMENT hold UTF-8 text, as another program
writes it, and the check of what a save made of it.

  header_text.py make PATH    astropy writes a 16-bit image with ASCII
                              stand-ins, whose bytes are then replaced by
                              UTF-8 text of the same length (astropy
                              refuses to write text outside ASCII)
  header_text.py check PATH   fitsverify passes the file, and astropy reads
                              OBJECT and COMMENT back with each byte of that
                              text as "?"
"""
import subprocess
import sys

import numpy as np
from astropy.io import fits

OBJECT = "オリオン大星雲".encode()
COMMENT = "星野写真".encode()


def make(path):
    data = (np.arange(12 * 10, dtype=np.int32).reshape(10, 12) * 37 % 4000).astype(np.int16)
    hdu = fits.PrimaryHDU(data)
    hdu.header["OBJECT"] = "Q" * len(OBJECT)
    hdu.header["COMMENT"] = "Z" * len(COMMENT)
    hdu.writeto(path)
    with open(path, "rb") as f:
        raw = f.read()
    for stand_in, text in ((b"Q" * len(OBJECT), OBJECT), (b"Z" * len(COMMENT), COMMENT)):
        if raw.count(stand_in) != 1:
            sys.exit("the stand-in %r is not in the header once" % stand_in)
        raw = raw.replace(stand_in, text)
    with open(path, "wb") as f:
        f.write(raw)


def check(path):
    r = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if not r.stdout.startswith("verification OK"):
        sys.exit("fitsverify: %s%s" % (r.stdout, r.stderr))
    header = fits.getheader(path)
    if header.get("OBJECT") != "?" * len(OBJECT):
        sys.exit("OBJECT reads %r" % header.get("OBJECT"))
    if "?" * len(COMMENT) not in [str(c) for c in header.get("COMMENT", [])]:
        sys.exit("COMMENT reads %r" % list(header.get("COMMENT", [])))


if __name__ == "__main__":
    {"make": make, "check": check}[sys.argv[1]](sys.argv[2])
