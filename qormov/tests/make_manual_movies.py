#!/usr/bin/env python3
"""SER movies for the manual composite, with what numpy makes of compositing
chosen frames.

rgb.ser (8-bit RGB, stamped) and mono.ser (8-bit mono, no stamps) hold FRAMES
frames of W x H (H not a multiple of 20) of noise over a faint star; pixel
(0, 0) of frame k (1-based) is 10 k in every plane, so the pixels tell which
frames went in. For every further argument "NAME MOVIE METHOD FRAMES..." (FRAMES the
1-based frames to composite), NAME.f32 is written: float32 planes (plane,
row, column) of

  add, lighten, darken, mean: sum, maximum, minimum, sum / count;
  median: numpy's median over the frames;
  sigmaT-S: the sigma rule with normalisation type T and factor S/10.
"""
import pathlib
import struct
import sys

import numpy as np

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
from make_ser_files import T0, header  # noqa: E402

W, H, FRAMES = 33, 47, 7


def movie(planes, seed):
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:H, 0:W]
    out = np.empty((FRAMES, planes, H, W), dtype=np.uint8)
    for k in range(FRAMES):
        star = 120 * np.exp(-((x - 15 - k) ** 2 + (y - 20) ** 2) / (2 * 2.0 ** 2))
        for p in range(planes):
            # Each frame and plane has its own background level.
            base = 20 + 7 * k + 11 * p
            out[k, p] = np.clip(np.round(base + rng.integers(0, 40, size=(H, W)) + star), 0, 255)
        out[k, :, 0, 0] = 10 * (k + 1)
    return out


def sigma_rule(stack, factor, keep_only):
    """stack: frames x pixels. Median t, population deviation s about the
    mean; [t - f s, t + f s] accepted (t alone when none is)."""
    n = stack.shape[0]
    t = np.median(stack, axis=0)
    s = stack.std(axis=0)
    acc = np.abs(stack - t) <= factor * s
    none = ~acc.any(axis=0)
    acc_sum = np.where(acc, stack, 0).sum(axis=0)
    acc_n = acc.sum(axis=0)
    acc_sum = np.where(none, t, acc_sum)
    acc_n = np.where(none, 1, acc_n)
    if keep_only:
        return acc_sum / acc_n
    return (acc_sum + (n - acc_n) * t) / n


def composite(data, name, frames):
    v = data[[f - 1 for f in frames]].astype(np.float64)  # frames, planes, H, W
    if name == "add":
        return v.sum(axis=0)
    if name == "mean":
        return v.sum(axis=0) / len(frames)
    if name == "lighten":
        return v.max(axis=0)
    if name == "darken":
        return v.min(axis=0)
    if name == "median":
        return np.median(v, axis=0)
    kind, factor = name[5:].split("-")
    kind, factor = int(kind), int(factor) / 10.0
    if kind == 2:
        # Medians of the whole frame (an odd pixel count: the middle value);
        # every frame moved so that its median is the mean of them all.
        med = np.median(v.reshape(v.shape[0], v.shape[1], -1), axis=2).astype(np.float32)
        offsets = med.mean(axis=0, dtype=np.float32) - med
        v = (v.astype(np.float32) + offsets[:, :, None, None]).astype(np.float64)
    out = np.empty(v.shape[1:])
    for p in range(v.shape[1]):
        out[p] = sigma_rule(v[:, p].reshape(v.shape[0], -1), factor, kind == 0).reshape(H, W)
    return out


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    movies = {"rgb": movie(3, 5), "mono": movie(1, 6)}
    stamps = [T0 + k * 2_000_000 for k in range(FRAMES)]
    rgb = np.moveaxis(movies["rgb"], 1, 3)  # frame, row, column, plane
    (out / "rgb.ser").write_bytes(header(100, 0, W, H, 8, FRAMES) + rgb.tobytes() +
                                  struct.pack("<%dq" % FRAMES, *stamps))
    (out / "mono.ser").write_bytes(header(0, 0, W, H, 8, FRAMES, utc=-1, local=-1) + movies["mono"].tobytes())
    for case in sys.argv[2:]:
        words = case.split()
        if not words:
            continue
        name, which, method, frames = words[0], words[1], words[2], [int(w) for w in words[3:]]
        result = composite(movies[which], method, frames).astype("<f4")
        (out / (name + ".f32")).write_bytes(result.tobytes())


if __name__ == "__main__":
    main(sys.argv[1])
