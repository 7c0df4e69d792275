#!/usr/bin/python3
"""numpy peer of bench_apply_mask: w = clip((m - m0) * k, 0, 1) and
s + w * (p - s) per plane of a 6000 x 4000 three-plane float32 image, whole
and over the rectangle (1000, 500)-(5000, 3500); the best of five runs, in
ms (numpy runs on one thread)."""
import time

import numpy as np

W, H, PLANES = 6000, 4000, 3


def best(f, n=5):
    times = []
    for _ in range(n):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def main():
    rng = np.random.default_rng(1)
    p = rng.uniform(0, 1000, size=(PLANES, H, W)).astype(np.float32)
    s = rng.uniform(0, 1000, size=(PLANES, H, W)).astype(np.float32)
    m = rng.uniform(-0.2, 1.2, size=(H, W)).astype(np.float32)
    m0, k = np.float32(0), np.float32(1)

    def blend(sl):
        w = np.clip((m[sl] - m0) * k, np.float32(0), np.float32(1))
        for i in range(PLANES):
            p[i][sl] = s[i][sl] + w * (p[i][sl] - s[i][sl])

    whole = best(lambda: blend((slice(None), slice(None))))
    part = best(lambda: blend((slice(500, 3500), slice(1000, 5000))))
    print("numpy float32 blend, whole image: %.1f ms" % whole)
    print("numpy float32 blend, partial rectangle: %.1f ms" % part)


if __name__ == "__main__":
    main()
