"""scipy's natural cubic spline through 64 points, built and evaluated at
32638 inputs held inside the end points and clipped: the peer of rebuilding
a tone-curve table. Prints "name milliseconds" (mean of the runs)."""
import time

import numpy as np
from scipy.interpolate import CubicSpline

N, M, RUNS = 32638, 64, 200
rng = np.random.default_rng(93)
x = np.sort(rng.uniform(0.0, 1.0, M))
x[0], x[-1] = 0.0, 1.0
y = rng.uniform(0.0, 1.0, M)
t = np.arange(N, dtype=np.float64) / (N - 1)
best = []
for _ in range(RUNS):
    start = time.perf_counter()
    s = CubicSpline(x, y, bc_type="natural")
    table = np.clip(s(np.clip(t, x[0], x[-1])), 0.0, 1.0).astype(np.float32)
    best.append(time.perf_counter() - start)
print(f"scipy_cubic_spline {np.mean(best) * 1e3:.4f}")
