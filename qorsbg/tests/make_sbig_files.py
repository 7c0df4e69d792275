#!/usr/bin/python3
"""Writes the SBIG files that netpbm makes, each beside the pixels it holds.

    make_sbig_files.py OUTPUT_DIR

For each NAME: NAME.pgm (the source), NAME.sbig or NAME.st4 (netpbm's
pgmtosbig or pgmtost4 of it) and NAME.expect (the pixels as little-endian
unsigned 16-bit values, or bytes for the ST-4).
"""
import pathlib
import random
import struct
import subprocess
import sys


def pgm(width, height, maxval, values):
    head = b"P5\n%d %d\n%d\n" % (width, height, maxval)
    if maxval > 255:
        return head + struct.pack(">%dH" % len(values), *values)
    return head + bytes(values)


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    # Ramps: every row and column distinct, so a flip or a swap shows.
    for name, w, h in (("ramp_small", 6, 4), ("ramp_medium", 765, 510)):
        values = [(x * 83 + y * 131) % 65536 for y in range(h) for x in range(w)]
        (out / (name + ".pgm")).write_bytes(pgm(w, h, 65535, values))
        sbig = subprocess.run(["pgmtosbig", str(out / (name + ".pgm"))], check=True, capture_output=True).stdout
        (out / (name + ".sbig")).write_bytes(sbig)
        (out / (name + ".expect")).write_bytes(struct.pack("<%dH" % len(values), *values))
    rng = random.Random(7)
    values = [rng.randrange(256) for _ in range(192 * 165)]
    (out / "frame.pgm").write_bytes(pgm(192, 165, 255, values))
    st4 = subprocess.run(["pgmtost4", str(out / "frame.pgm")], check=True, capture_output=True).stdout
    (out / "frame.st4").write_bytes(st4)
    (out / "frame.expect").write_bytes(bytes(values))


if __name__ == "__main__":
    main(sys.argv[1])
