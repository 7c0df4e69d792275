"""Frames for the composite tests, written by astropy, and the stacks that
numpy computes from them in float64.

composite_oracle.py DIR PLANES  writes f0.fts .. f4.fts (float32 with DATE-OBS
and EXPTIME), frames.bin (the frames as float64, planes x rows x columns) and
exp_<method>_<count>.bin for the first 1, 2 and 5 frames of the list.
composite_oracle.py DIR int16   writes i0.fts .. i3.fts, 16-bit frames bright
enough that two of them add up beyond 65535.
composite_oracle.py DIR big     writes b0.fts .. b5.fts of 600 x 400.
composite_oracle.py DIR dark    writes d0.fts .. d3.fts, odd.fts (another
width), dark.fts and the dark-corrected averages in float32 as the
composite computes them: a running float sum of frame minus dark, divided
once: exp_dark_p1.bin (negative differences kept), exp_dark_p0.bin (raised
to 0), exp_dark_odd.bin (d0 and d1 only) and exp_plain.bin (no dark).
"""
import sys

import numpy as np
from astropy.io import fits

W, H = 31, 23
NAMES = ["Delta", "alpha", "Charlie", "bravo", "echo"]
# Two frames start at the same minute, so the names decide their order.
MINUTES = [30, 10, 10, 50, 20]
EXPOSURES = [30.0, 60.0, 45.0, 60.0, 20.0]


def write(path, data, minute, exposure, bitpix=None):
    header = fits.Header()
    header["DATE-OBS"] = "2024-03-05T21:%02d:00" % minute
    header["EXPTIME"] = exposure
    hdu = fits.PrimaryHDU(data, header)
    if bitpix == 16:
        hdu.scale("int16", bzero=32768)
    hdu.writeto(path, overwrite=True)


def sigma_rule(values, k):
    # values: frames x pixels, already normalised.
    n = values.shape[0]
    if n == 1:
        return values[0]
    if n == 2:
        return values.mean(axis=0)
    m = np.median(values, axis=0)
    s = values.std(axis=0)
    lo, hi = m - k * s, m + k * s
    kept = np.where((values >= lo) & (values <= hi), values, m)
    return kept.mean(axis=0)


def normalise(frames, ref):
    out = np.empty_like(frames)
    for j in range(frames.shape[0]):
        for p in range(frames.shape[1]):
            mf, sf = frames[j, p].mean(), frames[j, p].std()
            mr, sr = frames[ref, p].mean(), frames[ref, p].std()
            out[j, p] = (frames[j, p] - mf) * (sr / sf) + mr
    return out


def stacks(frames, order):
    n = frames.shape[0]
    res = {}
    total = frames.sum(axis=0)
    top = frames.max(axis=0)
    res["add"] = total
    res["average"] = total / n
    # One frame: the division by 0 writes nothing and the frame stays.
    res["add_cc"] = frames[0] if n == 1 else (total - np.maximum(top, 0)) / ((n - 1) / n)
    res["average_cc"] = frames[0] if n == 1 else (total - np.maximum(top, 0)) / (n - 1)
    res["lighten"] = np.maximum(top, 0)
    for w in (2, n):
        if 2 <= w <= n:
            sums = [frames[p:p + w].sum(axis=0) for p in range(n - w + 1)]
            res["lighten%d" % w] = np.maximum(np.max(sums, axis=0), 0)
    ordered = frames[order]
    even = np.maximum(ordered[0::2].max(axis=0), 0)
    odd = np.maximum(ordered[1::2].max(axis=0), 0) if n > 1 else np.zeros_like(even)
    res["heo"] = even + odd
    if n == 2:
        res["median"] = res["average"]
        res["sigma1"] = res["average"]
    else:
        res["median"] = np.median(frames, axis=0)
        norm = normalise(frames, 0)
        res["sigma1"] = sigma_rule(norm, 1.0)
    return res


def main():
    d, kind = sys.argv[1], sys.argv[2]
    rng = np.random.default_rng(20240305)
    if kind == "int16":
        for j in range(4):
            data = rng.uniform(30000, 60000, (H, W)).round()
            write("%s/i%d.fts" % (d, j), data, 10 + j, 10.0, bitpix=16)
        return
    if kind == "big":
        for j in range(6):
            write("%s/b%d.fts" % (d, j), rng.uniform(0.0, 4000.0, (400, 600)).astype(np.float32), 10 + j, 30.0)
        return
    if kind == "dark":
        frames = [rng.uniform(0.0, 300.0, (13, 17)).astype(np.float32) for _ in range(4)]
        dark = rng.uniform(90.0, 110.0, (13, 17)).astype(np.float32)
        for j, f in enumerate(frames):
            write("%s/d%d.fts" % (d, j), f, 10 + j, 30.0)
        write("%s/odd.fts" % d, rng.uniform(0.0, 300.0, (13, 16)).astype(np.float32), 20, 30.0)
        write("%s/dark.fts" % d, dark, 5, 30.0)

        def average(chosen, protect, with_dark=True):
            acc = np.zeros((13, 17), np.float32)
            for f in chosen:
                diff = (f - dark).astype(np.float32) if with_dark else f
                if with_dark and not protect:
                    diff = np.where(diff < 0, np.float32(0), diff)
                acc = (acc + diff).astype(np.float32)
            return (acc / np.float32(len(chosen))).astype(np.float32)

        average(frames, True).astype(np.float64).tofile("%s/exp_dark_p1.bin" % d)
        average(frames, False).astype(np.float64).tofile("%s/exp_dark_p0.bin" % d)
        average(frames[:2], True).astype(np.float64).tofile("%s/exp_dark_odd.bin" % d)
        average(frames, True, False).astype(np.float64).tofile("%s/exp_plain.bin" % d)
        return
    planes = int(kind)
    shape = (planes, H, W) if planes > 1 else (H, W)
    frames = []
    for j in range(5):
        data = rng.uniform(100.0, 1000.0, shape).astype(np.float32)
        # Cosmic-ray hits: a few very bright pixels in every frame.
        hits = rng.integers(0, data.size, 6)
        data.flat[hits] = 60000.0
        write("%s/%s.fts" % (d, NAMES[j]), data, MINUTES[j], EXPOSURES[j])
        frames.append(data.astype(np.float64).reshape(planes, H, W))
    frames = np.array(frames)
    frames.tofile("%s/frames.bin" % d)
    for n in (1, 2, 5):
        names = [NAMES[j].lower() for j in range(n)]
        order = sorted(range(n), key=lambda j: (MINUTES[j], names[j], j))
        for name, value in stacks(frames[:n], order).items():
            np.ascontiguousarray(value, dtype=np.float64).tofile("%s/exp_%s_%d.bin" % (d, name, n))


main()
