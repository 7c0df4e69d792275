#!/usr/bin/python3
"""qorrax against dcraw_emu on a generated DNG (LibRaw refuses synthetic
RAF files, and the helper is LibRaw's development whatever the file), in a
folder whose name holds blanks and quotes, with an output path of the same
kind (each path one argument, no shell):

- the preview file is exactly 940 rows of 4232 bytes, bottom row first,
  blue, green, red, two zero bytes a row: the nearest samples of
  `dcraw_emu -h -w -o 1 -T`;
- the full development is the 16-bit TIFF `dcraw_emu -w -W -o 1 -6 -T`
  gives (tiffinfo names 16 bits and RGB), or its 0.299/0.587/0.114 grey
  when integer 9 is 1 (tiffinfo names min-is-black);
- a file LibRaw cannot open leaves the caller's empty file as it was;
- any other argument count prints only the banner.

    check_qorrax.py QORRAX SOURCE_DIR WORK_DIR
"""
import pathlib
import shutil
import subprocess
import sys

import numpy
import tifffile

BANNER = "FujiFilmRAWDevelop Ver.1.0"
INTS = ["6", "256", "5", "53248", "53248", "53248", "0"]


def run(qorrax, raw, mode, out, raw_type="0"):
    args = [qorrax, str(raw), mode] + INTS + [raw_type, "53248", str(out)]
    assert len(args) == 13
    return subprocess.run(args, capture_output=True, text=True)


def main(qorrax, src, work):
    work = pathlib.Path(work)
    shutil.rmtree(work, ignore_errors=True)
    folder = work / "a folder with 'quotes' and \"doubles\""
    folder.mkdir(parents=True)
    subprocess.run(["/usr/bin/python3", str(pathlib.Path(src) / "qordng/tests/fixtures/make_fixtures.py"),
                    str(folder)], check=True, stdout=subprocess.DEVNULL)
    raw = folder / "cfa_rggb.dng"
    assert raw.is_file(), "the generator wrote no cfa_rggb.dng"
    peer_raw = work / "peer.dng"
    shutil.copy(raw, peer_raw)

    # Preview.
    out = folder / "pre view \"file\".tmp"
    out.write_bytes(b"")
    r = run(qorrax, raw, "1", out)
    assert r.returncode == 0, r.returncode
    assert r.stderr.splitlines() == [BANNER, "Development Success"], r.stderr
    data = out.read_bytes()
    assert len(data) == 940 * 4232, len(data)
    rows = numpy.frombuffer(data, dtype=numpy.uint8).reshape(940, 4232)
    assert not rows[:, 4230:].any(), "padding bytes are not zero"
    ours = rows[::-1, :4230].reshape(940, 1410, 3)[:, :, ::-1]
    subprocess.run(["dcraw_emu", "-h", "-w", "-o", "1", "-t", "0", "-T", str(peer_raw)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer = tifffile.imread(str(peer_raw) + ".tiff")
    h, w = peer.shape[:2]
    ys = numpy.arange(940) * h // 940
    xs = numpy.arange(1410) * w // 1410
    expect = peer[ys][:, xs]
    diff = int(numpy.abs(expect.astype(int) - ours.astype(int)).max())
    assert diff == 0, "preview: largest difference %d" % diff

    # Full development, RGB and grey.
    subprocess.run(["dcraw_emu", "-w", "-W", "-o", "1", "-6", "-t", "0", "-T", str(peer_raw)], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    peer = tifffile.imread(str(peer_raw) + ".tiff").astype(numpy.float64)
    for raw_type, photometric in (("0", "RGB color"), ("1", "min-is-black")):
        out = folder / ("full 'tiff' %s.tmp" % raw_type)
        out.write_bytes(b"")
        r = run(qorrax, raw, "2", out, raw_type)
        assert r.stderr.splitlines() == [BANNER, "Development Success"], r.stderr
        info = subprocess.run(["tiffinfo", str(out)], capture_output=True, text=True, check=True).stdout
        assert "Bits/Sample: 16" in info, info
        assert "Photometric Interpretation: %s" % photometric in info, info
        ours = tifffile.imread(str(out)).astype(numpy.float64)
        if raw_type == "1":
            expect = numpy.minimum(numpy.round(0.299 * peer[..., 0] + 0.587 * peer[..., 1] + 0.114 * peer[..., 2]),
                                   65535)
        else:
            expect = peer
        assert ours.shape == expect.shape, (ours.shape, expect.shape)
        diff = numpy.abs(ours - expect).max()
        assert diff == 0, "full %s: largest difference %g" % (raw_type, diff)

    # A file LibRaw does not know.
    bad = folder / "not raw.raf"
    bad.write_bytes(b"FUJIFILMCCD-RAW 0201" + b"\0" * 200)
    out = folder / "bad.tmp"
    out.write_bytes(b"")
    r = run(qorrax, bad, "1", out)
    assert r.returncode == 0 and r.stderr.splitlines() == [BANNER, "RAFOpen Error"], r.stderr
    assert out.read_bytes() == b""

    # Eleven and thirteen arguments.
    for extra in ([], ["x", "y"]):
        args = [qorrax, str(raw), "1"] + INTS + ["0"] + extra + [str(out)]
        r = subprocess.run(args, capture_output=True, text=True)
        assert r.returncode == 0 and r.stderr.splitlines() == [BANNER], (len(args), r.stderr)
    assert out.read_bytes() == b""
    print("qorrax agrees with dcraw_emu")


if __name__ == "__main__":
    main(*sys.argv[1:])
