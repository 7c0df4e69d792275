#!/usr/bin/python3
"""numpy peers of bench_levels on a 6000 x 4000 three-plane float32 image of
values in [0, 1000): the product with a constant (into a given array, and as
the plain expression that allocates its result), the colour tone curve (two
truncating table lookups per pixel through np.take), np.median of one plane
and np.histogram of one plane with 5000 bins (alone, and per plane with the
extremes and cumulative counts of the normal automatic level); the best of
three runs each, as "name ms" lines (numpy runs on one thread)."""
import time

import numpy as np

W, H, P, N = 6000, 4000, 3, 4096


def best(f, n=3):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    image = rng.uniform(0.0, 1000.0, size=(P, H, W)).astype(np.float32)
    out = np.empty_like(image)
    c = np.float32(1.7)
    print("numpy_multiply %.3f" % best(lambda: np.multiply(image, c, out=out)), flush=True)
    # The plain expression, which allocates its result.
    print("numpy_expression %.3f" % best(lambda: image * c), flush=True)

    table = (np.arange(N, dtype=np.float32) / np.float32(N - 1)) ** np.float32(0.5)
    m, R = np.float32(0.0), np.float32(1000.0)
    n1 = np.float32(N - 1)

    def tone():
        for q in range(P):
            v = (image[q] - m) / R
            i = np.clip(v * n1, 0, n1).astype(np.int32)
            w = np.take(table, i)
            j = np.clip(w * n1, 0, n1).astype(np.int32)
            out[q] = np.take(table, j) * R + m

    print("numpy_tone_curve %.3f" % best(tone), flush=True)
    print("np_median %.3f" % best(lambda: np.median(image[0])), flush=True)
    print("np_histogram_5000 %.3f" % best(lambda: np.histogram(image[0], bins=5000, range=(0.0, 1000.0))), flush=True)

    # What the normal automatic level does per plane: the extremes, the
    # 5000-bin histogram between them and the cumulative counts.
    def normal_levels():
        for q in range(P):
            lo, hi = float(image[q].min()), float(image[q].max())
            h, _ = np.histogram(image[q], bins=5000, range=(lo, hi))
            np.cumsum(h + 1)

    print("numpy_normal_levels %.3f" % best(normal_levels), flush=True)


if __name__ == "__main__":
    main()
