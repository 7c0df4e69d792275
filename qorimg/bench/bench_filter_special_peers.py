#!/usr/bin/env python3
"""Peers of bench_filter_special that are not C++: scipy.ndimage.rank_filter
over the disc of radius 3 (29 pixels), for scale against StarSharpFilter
radius 3; the star removal's OpenCV steps (diagonal edges, masks, dilation,
Navier-Stokes inpainting) through python3-opencv, against RemoveStars with
the same parameters; scipy.ndimage.map_coordinates of the two turned
positions, for scale against the rotational gradient.

Size as in the C++ program: LUMIVEX_BENCH_SIZE=WxH (default 6000x4000).
Prints the best of LUMIVEX_BENCH_REPEAT (default 3) runs in milliseconds.
"""
import os
import time

import numpy as np
import scipy.ndimage as ndi


def size():
    s = os.environ.get("LUMIVEX_BENCH_SIZE", "6000x4000")
    w, h = s.split("x")
    return int(w), int(h)


def main():
    w, h = size()
    rng = np.random.default_rng(1)
    sky = (rng.normal(1000.0, 30.0, (h, w)) + 3000.0 * (rng.integers(0, 400, (h, w)) == 0)).astype(np.float32)
    r = 3
    ys, xs = np.mgrid[-r:r + 1, -r:r + 1]
    disc = xs * xs + ys * ys <= r * r
    best = float("inf")
    for _ in range(int(os.environ.get("LUMIVEX_BENCH_REPEAT", "3"))):
        t = time.perf_counter()
        ndi.rank_filter(sky, 14, footprint=disc, mode="mirror")
        best = min(best, time.perf_counter() - t)
    print("rank_filter radius 3 (29 pixels): %.1f ms" % (best * 1000.0))

    import cv2
    P = (sky / 4000.0).astype(np.float32)
    k1 = np.array([[-1, -1, 0], [-1, 0, 1], [0, 1, 1]], dtype=np.float32)
    k2 = np.array([[0, -1, -1], [1, 0, -1], [1, 1, 0]], dtype=np.float32)
    best = float("inf")
    for _ in range(int(os.environ.get("LUMIVEX_BENCH_REPEAT", "3"))):
        t = time.perf_counter()
        e1 = cv2.filter2D(P, cv2.CV_32F, k1, delta=0.501960813999176, borderType=cv2.BORDER_REPLICATE)
        e2 = cv2.filter2D(P, cv2.CV_32F, k2, delta=0.501960813999176, borderType=cv2.BORDER_REPLICATE)
        hi, lo = np.float32(0.5019608 * 1.3), np.float32(0.5019608 * 0.7)
        u = np.maximum((P >= 0.6) * 255.0, np.maximum(((e1 > hi) | (e1 < lo)) * 255.0, ((e2 > hi) | (e2 < lo)) * 255.0))
        s = cv2.getStructuringElement(cv2.MORPH_ELLIPSE, (5, 5))
        d = cv2.dilate(u.astype(np.float32), s)
        _, d = cv2.threshold(d, 1.0, 1.0, cv2.THRESH_BINARY)
        ch = cv2.multiply(P, (1.0 - d).astype(np.float32))
        cv2.inpaint(ch, (d * 255).astype(np.uint8), 3.0, cv2.INPAINT_NS)
        best = min(best, time.perf_counter() - t)
    print("star removal in OpenCV (Python): %.1f ms" % (best * 1000.0))

    ys, xs = np.mgrid[0:h, 0:w].astype(np.float64)
    cx, cy, a = w / 2.0, h / 2.0, 5.0 * np.pi / 180.0
    dx, dy = xs - cx, ys - cy
    d, th = np.hypot(dx, dy), np.arctan2(dx, dy)
    coords = [np.stack([cy + d * np.cos(th + s_ * a), cx + d * np.sin(th + s_ * a)]) for s_ in (1, -1)]
    best = float("inf")
    for _ in range(int(os.environ.get("LUMIVEX_BENCH_REPEAT", "3"))):
        t = time.perf_counter()
        A = ndi.map_coordinates(sky, coords[0], order=1, mode="constant")
        D = ndi.map_coordinates(sky, coords[1], order=1, mode="constant")
        (3.1 * sky - A - D) / 1.1
        best = min(best, time.perf_counter() - t)
    print("map_coordinates of the two turned positions: %.1f ms" % (best * 1000.0))


if __name__ == "__main__":
    main()
