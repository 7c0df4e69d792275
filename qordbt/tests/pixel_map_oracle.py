"""Fixtures and numpy checks of the pixel-mapping analysis tests.

  frames DIR N W H          N float frames fNN.fts of W x H (fixed seed) with three planted hot pixels,
                            and odd.fts of W x (H - 1)
  stats DIR N RECORDS       exits 0 when RECORDS (float32 median, deviation, mean, min, max per pixel,
                            row-major) match numpy over the frames within float rounding
  picks W H SCALE LOG RECORDS X0 Y0 X1 Y1 ...
                            prints, per rectangle, the indices of the points inside it (one line each),
                            the points placed from the median and deviation columns of RECORDS
  mapfile MAP W H INDEX...  writes a float map of W x H holding 255 at the indices
  map MAP W H INDEX...      exits 0 when MAP is one 32-bit float plane of W x H holding 255 exactly at
                            the indices and 0 elsewhere, passes fitsverify, and its history statements
                            parse as Python and name pixel_mapping_analyze
"""
import os
import subprocess
import sys

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "qorfts", "tests"))
import check_saved_history  # noqa: E402

HOT = [(3, 5), (10, 201), (0, 449)]  # (x, y)


def stack(folder, n):
    return np.stack([fits.getdata(os.path.join(folder, "f%02d.fts" % m)).astype(np.float32) for m in range(n)])


def frames(folder, n, w, h):
    rng = np.random.default_rng(11)
    for m in range(n):
        data = rng.normal(100, 5, (h, w)).astype(np.float32)
        for x, y in HOT:
            if y < h:
                data[y, x] = 3000 + 400 * m
        fits.PrimaryHDU(data).writeto(os.path.join(folder, "f%02d.fts" % m), overwrite=True)
    fits.PrimaryHDU(rng.normal(100, 5, (h - 1, w)).astype(np.float32)).writeto(
        os.path.join(folder, "odd.fts"), overwrite=True)


def stats(folder, n, records):
    s = stack(folder, n)
    got = np.fromfile(records, np.float32).reshape(-1, 5)
    want = np.stack([np.sort(s, axis=0)[n // 2], s.std(axis=0, ddof=0, dtype=np.float32),
                     s.mean(axis=0, dtype=np.float32), s.min(axis=0), s.max(axis=0)], axis=-1).reshape(-1, 5)
    if got.shape != want.shape:
        print("shape", got.shape, want.shape)
        return 1
    for k, name in enumerate(("median", "deviation", "mean", "minimum", "maximum")):
        exact = k in (0, 3, 4)
        ok = np.array_equal(got[:, k], want[:, k]) if exact else np.allclose(got[:, k], want[:, k], rtol=2e-5,
                                                                              atol=2e-4)
        if not ok:
            i = int(np.argmax(np.abs(got[:, k] - want[:, k])))
            print("%s differs at %d: %r against %r" % (name, i, got[i, k], want[i, k]))
            return 1
    return 0


def positions(w, h, scale, log, median, deviation):
    with np.errstate(divide="ignore", invalid="ignore"):
        finite = np.isfinite(median) & np.isfinite(deviation)
        dmax, smax = float(median[finite].max()), float(deviation[finite].max())
        gx = np.log10(dmax) if dmax > 0 else 0.0
        gy = np.log10(smax) if smax > 0 else 0.0
        m, d = median.astype(np.float64), deviation.astype(np.float64)
        u = np.where(m == 0, 0.0, np.log10(m) / gx if (log and gx > 0) else m / dmax)
        v = np.where(d == 0, 0.0, np.log10(d) / gy if gy > 0 else d / smax)
        x = np.trunc((w - 70) * u * scale) + 65
        y = np.trunc((h - 65) * (1 - v)) + 10
    return x, y, np.isfinite(x) & np.isfinite(y)


def picks(w, h, scale, log, records, corners):
    r = np.fromfile(records, np.float32).reshape(-1, 5)
    x, y, ok = positions(w, h, scale, log, r[:, 0], r[:, 1])
    for x0, y0, x1, y1 in corners:
        x0, x1 = sorted((x0, x1))
        y0, y1 = sorted((y0, y1))
        inside = ok & (x >= x0) & (x <= x1) & (y >= y0) & (y <= y1)
        print(" ".join(str(i) for i in np.nonzero(inside)[0]))


def check_map(path, w, h, indices):
    with fits.open(path) as f:
        if len(f) != 1 or f[0].header["BITPIX"] != -32 or f[0].data.shape != (h, w):
            print("layout", len(f), f[0].header["BITPIX"], f[0].data.shape)
            return 1
        data = f[0].data.reshape(-1)
    want = np.zeros(w * h, np.float32)
    want[indices] = 255
    if not np.array_equal(data, want):
        print("values differ at", np.nonzero(data != want)[0][:10])
        return 1
    r = subprocess.run(["fitsverify", "-q", "-e", path], capture_output=True, text=True)
    if r.returncode != 0 or "OK" not in r.stdout:
        print(r.stdout, r.stderr)
        return 1
    cards = [c.image for c in fits.getheader(path).cards if c.keyword == "HISTORY"]
    statements = [s for _, block in check_saved_history.blocks_of(cards) for s in block]
    for s in statements:
        check_saved_history.check_statement(s)
    if not any("pixel_mapping_analyze" in s for s in statements):
        print("no pixel_mapping_analyze step in", statements)
        return 1
    return 0


def main():
    cmd, args = sys.argv[1], sys.argv[2:]
    if cmd == "frames":
        frames(args[0], int(args[1]), int(args[2]), int(args[3]))
        return 0
    if cmd == "stats":
        return stats(args[0], int(args[1]), args[2])
    if cmd == "picks":
        nums = [int(a) for a in args[5:]]
        picks(int(args[0]), int(args[1]), float(args[2]), args[3] == "1", args[4],
              [nums[i:i + 4] for i in range(0, len(nums), 4)])
        return 0
    if cmd == "mapfile":
        data = np.zeros(int(args[1]) * int(args[2]), np.float32)
        data[[int(a) for a in args[3:]]] = 255
        fits.PrimaryHDU(data.reshape(int(args[2]), int(args[1]))).writeto(args[0], overwrite=True)
        return 0
    if cmd == "map":
        return check_map(args[0], int(args[1]), int(args[2]), [int(a) for a in args[3:]])
    return 2


if __name__ == "__main__":
    sys.exit(main())
