"""The peer of the RC-Astro round trip: a 6000 x 4000 three-plane float
image normalised by its levels, written as a float FITS file, read back
with astropy and scaled back, as numpy does it. Prints "name milliseconds"
(mean of the runs)."""
import os
import tempfile
import time

import numpy as np
from astropy.io import fits

W, H, RUNS = 6000, 4000, 5
x = np.arange(W, dtype=np.uint64)[None, None, :]
y = np.arange(H, dtype=np.uint64)[None, :, None]
p = np.arange(3, dtype=np.uint64)[:, None, None]
image = ((x * 2654435761 + y * 40503 + p) % 60000).astype(np.float32)
lo, span = 0.0, 65535.0
times = []
with tempfile.TemporaryDirectory() as folder:
    path = os.path.join(folder, "rci.fits")
    for _ in range(RUNS):
        start = time.perf_counter()
        header = fits.Header()
        header["ROWORDER"] = "TOP-DOWN"
        fits.PrimaryHDU(((image - np.float32(lo)) / np.float32(span)).astype(np.float32), header).writeto(
            path, overwrite=True)
        with fits.open(path, memmap=False) as hdul:
            back = hdul[0].data.astype(np.float32) * np.float32(span) + np.float32(lo)
        result = image.copy()
        result[...] = back
        times.append(time.perf_counter() - start)
print(f"astropy_round_trip {np.mean(times) * 1e3:.4f}")
