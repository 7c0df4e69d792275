#!/usr/bin/python3
"""Runs every raw reader through rawprobe on its generated files cut short.

    check_truncated.py RAWPROBE SOURCE_DIR WORK_DIR

The readers' own fixture scripts make the files (DNG with the Pentax,
Minolta and Olympus shells, Sony, Nikon, Canon CRW and CR2, CR3, Fujifilm).
Each file is read whole first; then copies cut to half, nine tenths and one
byte short are read as RAW and as COLOR, and every read of a cut copy must
be refused (a code other than 0). The readers named in MUST_READ must read
at least one of their files whole, so that their cuts test the data and
not only the header; the generated Canon, Pentax, Minolta and Olympus files
are shells the general decoder does not take whole, so their cuts show only
that nothing short of a file is taken either.
"""
import pathlib
import re
import shutil
import subprocess
import sys

# (mode, script relative to the source, files it writes that the table takes)
TABLE = [
    ("camera", "qordng/tests/fixtures/make_fixtures.py",
     ["cfa_rggb.dng", "active_area.dng", "linear.dng", "pentax.pef", "ricoh.pef", "minolta.mrw",
      "olympus_ro.orf", "olympus_rs.orf"]),
    ("camera", "qorarw/tests/make_arw.py", ["arw_packed.arw", "arw_301.arw", "arw_ilce1.arw"]),
    ("camera", "qornef/tests/make_nef.py", ["plain.nef", "intel.nef", "three_subs.nef"]),
    ("canon", "qorcrw/tests/fixtures/make_canon.py", ["rgb.crw", "rgb_mm.crw", "rgb.cr2"]),
    ("canon", "qorcrw/tests/fixtures/make_cr3.py", ["normal.cr3"]),
    ("fujifilm", "qorraf/tests/fixtures/make_raf.py",
     ["xa3_w16_ii.raf", "xa3_p14_40x24.raf", "gfx100_p14_lsb.raf"]),
]

MUST_READ = {".dng", ".arw", ".nef", ".raf"}


def read_codes(probe, mode, path):
    """The read code of each raw type, from rawprobe's "read: N" line."""
    codes = {}
    for raw_type in ("RAW", "COLOR"):
        p = subprocess.run([probe, mode, "--type", raw_type, str(path)], capture_output=True, text=True,
                           timeout=600)
        m = re.search(r"^read: (-?\d+)", p.stdout, re.M)
        codes[raw_type] = int(m.group(1)) if m else None
    return codes


def main():
    probe, src, work = sys.argv[1], pathlib.Path(sys.argv[2]), pathlib.Path(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    work.mkdir(parents=True)
    failures = []
    read_whole = set()
    for n, (mode, script, names) in enumerate(TABLE):
        folder = work / ("set%d" % n)
        subprocess.run([sys.executable, str(src / script), str(folder)], check=True, capture_output=True)
        for name in names:
            whole = folder / name
            if not whole.exists():
                failures.append("%s: not written by %s" % (name, script))
                continue
            codes = read_codes(probe, mode, whole)
            if codes["RAW"] == 0:
                read_whole.add(whole.suffix)
            data = whole.read_bytes()
            for keep in (len(data) // 2, len(data) * 9 // 10, len(data) - 1):
                cut = folder / ("cut_%d_%s" % (keep, name))
                cut.write_bytes(data[:keep])
                for raw_type, code in read_codes(probe, mode, cut).items():
                    print("%s cut to %d of %d, %s: %s (whole %s)" % (name, keep, len(data), raw_type, code,
                                                                   codes[raw_type]))
                    if code is None or code == 0:
                        failures.append("%s cut to %d of %d bytes reads as %s with %s" %
                                        (name, keep, len(data), raw_type, code))
    for suffix in sorted(MUST_READ - read_whole):
        failures.append("no %s file of the table reads whole" % suffix)
    for f in failures:
        print("FAILED:", f)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
