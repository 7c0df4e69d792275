"""scipy.ndimage.shift with linear interpolation (order 1) of a 1024 x 768
float32 image by a fractional shift, zeros outside: the peer of preparing
one aligned blink frame. Prints "name milliseconds" (mean of the runs)."""
import time

import numpy as np
from scipy import ndimage

W, H, RUNS = 1024, 768, 20
rng = np.random.default_rng(7)
image = rng.uniform(0.0, 1000.0, (H, W)).astype(np.float32)
times = []
for _ in range(RUNS):
    start = time.perf_counter()
    out = ndimage.shift(image, (-2.25, 3.5), order=1, mode="constant", cval=0.0, prefilter=False)
    times.append(time.perf_counter() - start)
print(f"scipy_ndimage_shift {np.mean(times) * 1e3:.4f}")
