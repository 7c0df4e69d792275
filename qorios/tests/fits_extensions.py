"""FITS files with extensions after their primary image, made and checked by
astropy and fitsverify, for the tests of a save back over such a file.

  fits_extensions.py make KIND PATH
      writes PATH: a 16-bit primary image (7 x 5), an image extension
      WEIGHT (float32), an unnamed 8-bit image extension and a binary table
      STARS; PATH.npy, numpy's left-to-right mirror of the primary; and
      PATH.orig, a copy of the file as made.
      KIND: whole (as astropy writes it); noextend (the primary's EXTEND
      card blanked, as some writers leave it out); damaged (the file's last
      1000 bytes cut off, so that STARS ends inside its data).
  fits_extensions.py check PATH [values]
      exit 0 when PATH holds the mirror as its primary, in the primary's
      dtype (with "values": its values in any dtype), followed by every
      extension of PATH.orig unchanged (the same header and data bytes,
      astropy's header cards and data equal), and fitsverify finds neither
      error nor warning.
"""
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits

WIDTH, HEIGHT = 7, 5


def make(kind, path):
    rng = np.random.default_rng(7)
    primary = rng.integers(0, 30000, (HEIGHT, WIDTH)).astype(np.int16)
    weight = rng.random((HEIGHT, WIDTH), dtype=np.float32)
    weight.flat[3] = np.float32(1.0 / 3.0)
    mask = (rng.random((3, 4)) > 0.5).astype(np.uint8)
    stars = fits.BinTableHDU.from_columns(
        [
            fits.Column(name="X", format="E", array=np.array([1.25, 3.5, 6.0], np.float32)),
            fits.Column(name="Y", format="E", array=np.array([0.5, 2.75, 4.0], np.float32)),
            fits.Column(name="FLUX", format="D", array=np.array([1234.5, 1e-300, 7.0 / 3.0])),
            fits.Column(name="ID", format="8A", array=np.array(["a", "star 2", "c'd"])),
        ],
        name="STARS",
    )
    stars.header["COMMENT"] = "stars found by the reduction"
    hdus = fits.HDUList(
        [
            fits.PrimaryHDU(primary),
            fits.ImageHDU(weight, name="WEIGHT"),
            fits.ImageHDU(mask),
            stars,
        ]
    )
    hdus[1].header["HISTORY"] = "weights of the stack"
    hdus.writeto(path, overwrite=True)
    if kind == "noextend":
        with open(path, "r+b") as f:
            head = f.read(2880)
            at = head.find(b"EXTEND  =")
            if at < 0 or at % 80 != 0:
                sys.exit("no EXTEND card in " + path)
            f.seek(at)
            f.write(b" " * 80)
    elif kind == "damaged":
        with open(path, "r+b") as f:
            f.seek(0, 2)
            f.truncate(f.tell() - 1000)
    elif kind != "whole":
        sys.exit("unknown kind " + kind)
    np.save(path + ".npy", primary[:, ::-1])
    shutil.copyfile(path, path + ".orig")


def after_primary(data):
    """The bytes after the primary HDU of a file's bytes."""
    at = 0
    while data[at:at + 80] != b"END".ljust(80):
        at += 80
    head = (at // 2880 + 1) * 2880
    header = fits.Header.fromstring(data[:head].decode("ascii"))
    axes = [header["NAXIS%d" % k] for k in range(1, header["NAXIS"] + 1)]
    size = abs(header["BITPIX"]) // 8 * int(np.prod(axes))
    return data[head + (size + 2879) // 2880 * 2880:]


def check(path, same_dtype=True):
    failures = []
    saved_bytes = open(path, "rb").read()
    orig_bytes = open(path + ".orig", "rb").read()
    if after_primary(saved_bytes) != after_primary(orig_bytes):
        failures.append("the bytes after the primary HDU differ")
    # As the file says it (astropy puts the card into a header it reads when
    # extensions follow).
    head = saved_bytes[:saved_bytes.find(b"END".ljust(80))]
    extend = [head[at:at + 80] for at in range(0, len(head), 80) if head[at:at + 8] == b"EXTEND  "]
    if len(extend) != 1 or fits.Card.fromstring(extend[0].decode("ascii")).value is not True:
        failures.append("the primary's EXTEND cards: %r" % extend)
    with fits.open(path) as saved, fits.open(path + ".orig") as orig:
        mirror = np.load(path + ".npy")
        dtype_differs = same_dtype and saved[0].data.dtype.name != orig[0].data.dtype.name
        if dtype_differs or not np.array_equal(saved[0].data, mirror):
            failures.append("primary %s\n%s\nexpected %s\n%s" % (saved[0].data.dtype, saved[0].data, mirror.dtype, mirror))
        if len(saved) != len(orig):
            failures.append("%d HDUs, the original %d" % (len(saved), len(orig)))
        for a, b in zip(saved[1:], orig[1:]):
            if a.header.tostring() != b.header.tostring():
                failures.append("header of %s differs" % b.name)
            if a.data.tobytes() != b.data.tobytes() or a.data.dtype != b.data.dtype:
                failures.append("data of %s differ" % b.name)
    verify = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if not verify.stdout.startswith("verification OK") or "warning" in verify.stdout:
        failures.append("fitsverify: " + verify.stdout + verify.stderr)
    if failures:
        print("\n".join(failures))
        sys.exit(1)


def main():
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "check":
        check(sys.argv[2], sys.argv[3:] != ["values"])
    else:
        sys.exit("unknown command " + sys.argv[1])


if __name__ == "__main__":
    main()
