#!/usr/bin/python3
"""qorcrx against dcraw_emu: a generated DNG in a folder whose name holds
blanks and quotes, developed by qorcrx into an output path of the same kind
(each path one argument, no shell), must give the 40-byte record and the
rows that `dcraw_emu -w -W -o 1 -6 -T` gives for the same file (and so must
every Canon file of the folder LUMIVEX_RAW_SAMPLES names); a file
LibRaw cannot open leaves the caller's empty file as it was; any other
argument count prints only the banner.

    check_qorcrx.py QORCRX SOURCE_DIR WORK_DIR
"""
import os
import pathlib
import shutil
import struct
import subprocess
import sys

import numpy
import tifffile


def develop_both(qorcrx, raw, work):
    """qorcrx's rows and dcraw_emu's of one file: (ours, peer)."""
    out = work / "out put \"file\".tmp"
    out.write_bytes(b"")
    run = subprocess.run([qorcrx, str(raw), str(out)], capture_output=True, text=True)
    assert run.returncode == 0, run.returncode
    assert run.stderr.splitlines() == ["CanonRAWDevelop Ver.1.0", "Development Success"], (raw, run.stderr)
    data = out.read_bytes()
    w, h = struct.unpack("<2I", data[:8])
    ours = numpy.frombuffer(data[40:], dtype="<u2").reshape(h, w, 3)
    peer_raw = work / ("peer" + raw.suffix)
    shutil.copy(raw, peer_raw)
    subprocess.run(["dcraw_emu", "-w", "-W", "-o", "1", "-6", "-T", str(peer_raw)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer = tifffile.imread(str(peer_raw) + ".tiff")
    os.remove(str(peer_raw) + ".tiff")
    os.remove(peer_raw)
    return ours, peer


def camera_files(qorcrx, work):
    """The Canon files of LUMIVEX_RAW_SAMPLES against dcraw_emu."""
    folder = os.environ.get("LUMIVEX_RAW_SAMPLES")
    if not folder or not os.path.isdir(folder):
        return 0
    seen = 0
    for name in sorted(os.listdir(folder)):
        raw = pathlib.Path(folder) / name
        if raw.suffix.lower() not in (".cr2", ".cr3", ".crw") or not raw.is_file():
            continue
        ours, peer = develop_both(qorcrx, raw, work)
        assert peer.shape == ours.shape, (raw, peer.shape, ours.shape)
        diff = int(numpy.abs(peer.astype(int) - ours.astype(int)).max())
        assert diff == 0, "%s: largest difference %d" % (raw, diff)
        seen += 1
    return seen


def main(qorcrx, src, work):
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    folder = work / "a folder with 'quotes' and \"doubles\""
    folder.mkdir(parents=True)
    subprocess.run(["/usr/bin/python3", str(pathlib.Path(src) / "qordng/tests/fixtures/make_fixtures.py"),
                    str(folder)], check=True, stdout=subprocess.DEVNULL)
    raw = folder / "cfa_rggb.dng"
    assert raw.is_file(), "the generator wrote no cfa_rggb.dng"
    out = folder / "out put \"file\".tmp"
    out.write_bytes(b"")
    run = subprocess.run([qorcrx, str(raw), str(out)], capture_output=True, text=True)
    assert run.returncode == 0, run.returncode
    assert run.stderr.splitlines() == ["CanonRAWDevelop Ver.1.0", "Development Success"], run.stderr

    data = out.read_bytes()
    words = struct.unpack("<10I", data[:40])
    w, h = words[0], words[1]
    assert words[2:] == (3, 16, 0, 0, w, h, 0, 0), words
    assert len(data) == 40 + w * h * 6, (len(data), w, h)
    ours = numpy.frombuffer(data[40:], dtype="<u2").reshape(h, w, 3)

    peer_raw = work / "peer.dng"
    shutil.copy(raw, peer_raw)
    subprocess.run(["dcraw_emu", "-w", "-W", "-o", "1", "-6", "-T", str(peer_raw)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer = tifffile.imread(str(peer_raw) + ".tiff")
    assert peer.shape == ours.shape, (peer.shape, ours.shape)
    diff = int(numpy.abs(peer.astype(int) - ours.astype(int)).max())
    assert diff == 0, "largest difference %d" % diff

    # A file LibRaw cannot open: the message, and the empty file stays.
    bad = folder / "not raw.cr2"
    bad.write_bytes(b"II*\0" + b"\0" * 60)
    empty = folder / "empty.tmp"
    empty.write_bytes(b"")
    run = subprocess.run([qorcrx, str(bad), str(empty)], capture_output=True, text=True)
    assert run.returncode == 0
    assert run.stderr.splitlines() == ["CanonRAWDevelop Ver.1.0", "LibRaw open_file Error"], run.stderr
    assert empty.read_bytes() == b""

    # Another argument count: only the banner.
    for args in ([], [str(raw)], [str(raw), str(empty), "extra"]):
        run = subprocess.run([qorcrx] + args, capture_output=True, text=True)
        assert run.returncode == 0 and run.stderr == "CanonRAWDevelop Ver.1.0\n", (args, run.stderr)
    assert empty.read_bytes() == b""
    print("qorcrx: %d x %d, equal to dcraw_emu" % (w, h))
    print("camera files equal to dcraw_emu: %d" % camera_files(qorcrx, work))


if __name__ == "__main__":
    main(*sys.argv[1:4])
