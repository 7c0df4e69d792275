#!/usr/bin/python3
"""Runs rawprobe on generated files and checks what it prints and writes.

    check_rawprobe.py RAWPROBE SOURCE_DIR WORK_DIR

The CR3 tree of the generator's normal file (the kind, the locations, the
tree text), and a FITS mosaic written by astropy developed as COLOR, GRAY
and RAW with a dark: the output passes astropy and fitsverify, a developed
one has three planes (one for GRAY), the RAW one is numpy's
np.maximum(mosaic - dark, 0).
"""
import pathlib
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits


def run(args):
    p = subprocess.run(args, capture_output=True, text=True)
    return p.returncode, p.stdout


def check(cond, what):
    if not cond:
        print("FAILED:", what)
        sys.exit(1)


def main():
    probe, src, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    subprocess.run([sys.executable, str(src / "qorcrw/tests/fixtures/make_cr3.py"), str(work / "cr3")], check=True)
    rc, out = run([probe, "cr3", str(work / "cr3/normal.cr3"), "--tree"])
    check(rc == 0, "cr3 result %d" % rc)
    for line in ["kind 3 (Canon CR3)", "result 0", 'model "Canon EOS RP"', "raw: offset 65536 size 4096",
                 "image size 5904x3976, crop size 5984x3984", "0 - [moov] StartPos : 0x18(Size : 2275(0x8E3))"]:
        check(line in out, line)
    rc, out = run([probe, "cr3", str(work / "cr3/more_ccdt_than_trak.cr3")])
    check(rc == 7 and "result 7" in out, "unmatched tracks give 7")

    rng = np.random.default_rng(3)
    mosaic = rng.integers(1000, 3000, size=(24, 32)).astype(np.uint16)
    dark = rng.integers(0, 1500, size=(24, 32)).astype(np.float32)
    header = fits.Header()
    header["BAYERPAT"] = "RGGB"
    fits.PrimaryHDU(mosaic, header=header).writeto(work / "mosaic.fts")
    fits.PrimaryHDU(dark).writeto(work / "dark.fts")
    fitsverify = shutil.which("fitsverify")
    for raw_type, planes in [("COLOR", 3), ("GRAY", 1), ("RAW", 1)]:
        out_path = work / ("out_%s.fts" % raw_type)
        args = [probe, "mosaic", str(work / "mosaic.fts"), "--raw-type", raw_type, "--out", str(out_path)]
        if raw_type == "RAW":
            args += ["--dark", str(work / "dark.fts")]
        rc, out = run(args)
        check(rc == 0, "%s result %d: %s" % (raw_type, rc, out))
        check("history:" in out, "%s prints its history" % raw_type)
        with fits.open(out_path) as f:
            f.verify("exception")
            data = f[0].data
        check(data.ndim == (3 if planes == 3 else 2), "%s planes %s" % (raw_type, data.shape))
        if raw_type == "RAW":
            want = np.maximum(mosaic.astype(np.float32) - dark, np.float32(0))
            check(np.array_equal(data.astype(np.float32), want), "RAW with dark is numpy's")
        if fitsverify:
            p = subprocess.run([fitsverify, "-q", str(out_path)], capture_output=True, text=True)
            check("0 error" in p.stdout or p.returncode == 0, "fitsverify %s: %s" % (raw_type, p.stdout))
    # The Sony reader on a generated file (LibRaw's own readers do not take
    # it, so only the reader's lines are checked).
    subprocess.run([sys.executable, str(src / "qorarw/tests/make_arw.py"), str(work / "arw")], check=True)
    rc, out = run([probe, "camera", "--type", "RAW", str(work / "arw/arw_packed.arw")])
    for line in ["readable: 40", "preview: 0 96x64x3", "read: 0 64x8x1 bits -32 source 12", "record open_sony"]:
        check(line in out, "arw: " + line)
    # The Nikon reader on a generated file, which LibRaw reads too.
    subprocess.run([sys.executable, str(src / "qornef/tests/make_nef.py"), str(work / "nef")], check=True)
    rc, out = run([probe, "camera", "--type", "RAW", str(work / "nef/plain.nef")])
    check(rc == 0, "nef: every read succeeds")
    for line in ["readable: 1", "raw size: 0 64x48", "preview: 0 48x32x3", "read: 0 64x48x1 bits -32",
                 "pattern RGGB", "record open_nikon"]:
        check(line in out, "nef: " + line)
    # The Fujifilm reader on generated files: a mosaic and an S2Pro honeycomb.
    subprocess.run([sys.executable, str(src / "qorraf/tests/fixtures/make_raf.py"), str(work / "raf")], check=True)
    rc, out = run([probe, "fujifilm", "--type", "RAW", "--helper", str(work / "raf/gfx100_p14_lsb.raf"),
                   str(work / "raf/s2pro.raf")])
    check(rc == 0, "fujifilm result %d: %s" % (rc, out))
    for line in ["class: 1 0x1000", "component: 2", "preview: 0 32x24x3 bits -32 source 24",
                 "read: 0 37x4x1 bits -32 source 14 original 37x4 camera \"GFX100\" pattern 4 record open_fujifilm",
                 "class: 1 0x1", "component: 1", "read: 0 4384x2944x1 bits -32 source 12"]:
        check(line in out, "raf: " + line + "\n" + out)
    rc, out = run([probe, "fujifilm", str(work / "raf/xtrans.raf")])
    check(rc == 1 and "read: 17" in out, "x-trans: " + out)
    print("rawprobe checks passed")


if __name__ == "__main__":
    main()
