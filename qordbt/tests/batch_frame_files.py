"""Fixture files and checks of the batch frame's and the calibration tests.

  write DIR NAME...            small FITS images, pixel value = 10 * (index + 1) + column
  same DIR SOURCE RESULT ADD   exits 0 when RESULT's pixels are SOURCE's plus ADD
  frames DIR                   lights a.fts, b.fts, libdark.fts (with camera cards), dark.fts, flat.fts,
                               flatdark.fts (8 x 6) and small.fts (4 x 3)
  equal RESULT EXPECTED STEP...  exits 0 when the pixels are equal bit for bit, the file passes
                               fitsverify and its history statements, which parse as Python,
                               name the steps in this order
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "qorfts", "tests"))
import check_saved_history  # noqa: E402


def frames(folder):
    rng = np.random.default_rng(7)
    shape = (6, 8)
    # The lights and the library's dark carry the camera, exposure and
    # temperature cards the dark library matches them by.
    cards = fits.Header([("INSTRUME", "ST-8"), ("EXPTIME", 30.0), ("CCD-TEMP", -10.0)])
    for name in ("a.fts", "b.fts", "libdark.fts"):
        low, high = (20, 60) if name == "libdark.fts" else (200, 900)
        fits.PrimaryHDU(rng.uniform(low, high, shape).astype(np.float32), cards).writeto(f"{folder}/{name}",
                                                                                          overwrite=True)
    fits.PrimaryHDU(rng.uniform(20, 60, shape).astype(np.float32)).writeto(f"{folder}/dark.fts", overwrite=True)
    fits.PrimaryHDU(rng.uniform(800, 1200, shape).astype(np.float32)).writeto(f"{folder}/flat.fts", overwrite=True)
    fits.PrimaryHDU(rng.uniform(5, 30, shape).astype(np.float32)).writeto(f"{folder}/flatdark.fts", overwrite=True)
    fits.PrimaryHDU(rng.uniform(5, 30, (3, 4)).astype(np.float32)).writeto(f"{folder}/small.fts", overwrite=True)


def equal(result, expected, steps):
    a, b = fits.getdata(result), fits.getdata(expected)
    if a.dtype != b.dtype or a.shape != b.shape or a.tobytes() != b.tobytes():
        print("pixels differ:", a, b)
        return 1
    verify = subprocess.run(["fitsverify", "-q", "-e", result], capture_output=True, text=True)
    if verify.returncode != 0 or "OK" not in verify.stdout:
        print("fitsverify:", verify.stdout, verify.stderr)
        return 1
    cards = [c.image for c in fits.getheader(result).cards if c.keyword == "HISTORY"]
    statements = [s for _, block in check_saved_history.blocks_of(cards) for s in block]
    for s in statements:
        check_saved_history.check_statement(s)
    named = [step for s in statements for step in dict.fromkeys(steps) if f"'{step}'" in s or f'"{step}"' in s or f"{step}(" in s]
    flat = [s for s in statements if "flat_calibration" in s]
    if any("offset" not in s or "gamma" not in s for s in flat):
        print("flat step without its parameters:", flat)
        return 1
    if named != steps:
        print("steps:", named, "in", statements)
        return 1
    return 0


def main():
    if sys.argv[1] == "write":
        for i, name in enumerate(sys.argv[3:]):
            data = np.tile(np.arange(4, dtype=np.float32), (3, 1)) + 10.0 * (i + 1)
            fits.PrimaryHDU(data).writeto(f"{sys.argv[2]}/{name}", overwrite=True)
        return 0
    if sys.argv[1] == "frames":
        frames(sys.argv[2])
        return 0
    if sys.argv[1] == "equal":
        return equal(sys.argv[2], sys.argv[3], sys.argv[4:])
    folder, source, result, add = sys.argv[2], sys.argv[3], sys.argv[4], float(sys.argv[5])
    a = fits.getdata(f"{folder}/{source}").astype(np.float64)
    b = fits.getdata(result).astype(np.float64)
    if a.shape != b.shape or not np.allclose(a + add, b, atol=1e-4):
        print("differs:", a, b)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
