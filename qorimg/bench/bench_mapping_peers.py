#!/usr/bin/python3
"""numpy peers of bench_mapping on a 6000 x 4000 three-plane float32 image of
whole numbers: the block sums of 2 x 2 and 3 x 3 bins by a reshape-sum of the
zero-padded planes (summed in float32); the best of three runs each, as
"name ms" lines (numpy runs on one thread)."""
import time

import numpy as np

W, H, P = 6000, 4000, 3


def best(f, n=3):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def reshape_sum(image, b):
    nh, nw = -(-H // b), -(-W // b)
    pad = np.zeros((P, nh * b, nw * b), dtype=np.float32)
    pad[:, :H, :W] = image
    return pad.reshape(P, nh, b, nw, b).sum(axis=(2, 4), dtype=np.float32)


def main():
    rng = np.random.default_rng(1)
    image = rng.integers(0, 1000, size=(P, H, W)).astype(np.float32)
    for b in (2, 3):
        print("numpy_reshape_sum_%dx%d %.3f" % (b, b, best(lambda: reshape_sum(image, b))), flush=True)


if __name__ == "__main__":
    main()
