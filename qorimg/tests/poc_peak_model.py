#!/usr/bin/python3
"""A numpy model of the shift estimate by phase-only correlation, the
oracle of its peak rule.

Usage: poc_peak_model.py DIR WIDTH HEIGHT SX:SY ...

For every shift k it writes DIR/first_k.raw and DIR/second_k.raw (float32,
row-major): white noise blurred by a Gaussian of sigma 1.5 on a level of
100, and the same content moved by (SX, SY) pixels (right and down) through
the Fourier shift theorem. It prints one line "k dx dy" per shift: what the
estimate's rule gives on those planes, worked out here in double precision:
the radial raised cosine 0.5 + 0.5 cos(pi d / R) about (W / 2, H / 2) with
R = min(W, H) / 2, the normalised cross-power spectrum, the inverse, the
quadrant swap, the 7-tap Gaussian of sigma 1 along rows and columns, the
first largest value as the integer peak, and along the peak's row and
column the least-squares fit of the peak that blur leaves of a full-band
surface (the periodic sinc under the 7 taps) to the samples within three
of the peak and of its larger neighbour."""
import os
import sys

import numpy as np
from scipy import ndimage, optimize


def planes(w, h, sx, sy, rng_seed=5):
    rng = np.random.default_rng(rng_seed)
    base = ndimage.gaussian_filter(rng.standard_normal((h, w)), 1.5, mode="wrap")
    ky = np.fft.fftfreq(h)[:, None]
    kx = np.fft.fftfreq(w)[None, :]
    moved = np.real(np.fft.ifft2(np.fft.fft2(base) * np.exp(-2j * np.pi * (kx * sx + ky * sy))))
    return (100.0 + 10.0 * base).astype(np.float32), (100.0 + 10.0 * moved).astype(np.float32)


TAPS = np.exp(-np.arange(-3, 4) ** 2 / 2.0)
TAPS /= TAPS.sum()


def blurred_peak(t, n):
    """The full-band peak of a line of n samples under the 7 taps, t
    samples from its top."""
    out = np.zeros_like(t)
    for m, w in zip(range(-3, 4), TAPS):
        d = t - m
        tan = n * np.tan(np.pi * d / n)
        small = np.abs(tan) < 1e-9
        out += w * np.where(small, 1.0, np.sin(np.pi * d) / np.where(small, 1.0, tan))
    return out


def refine(r, peak, n):
    c = n // 2
    lo, hi = peak - 1, peak + 1
    if lo < 0:
        lo = 1 - peak
    if hi >= n:
        hi = n - (hi % n) - 1
    lo, hi = min(max(lo, 0), n - 1), min(max(hi, 0), n - 1)
    g = lo if r[lo] > r[hi] else hi
    idx = np.arange(max(min(peak, g) - 3, 0), min(max(peak, g) + 3, n - 1) + 1)
    t, y = (idx - c).astype(np.float64), r[idx]

    def misfit(s):
        h = blurred_peak(t - s, n)
        return -(y @ h) ** 2 / (h @ h)

    # Within a sample either side of the integer peak: the best tenth, then
    # bounded minimisation about it.
    p = float(peak - c)
    best = min((p + 0.1 * k for k in range(-10, 11)), key=misfit)
    res = optimize.minimize_scalar(misfit, bounds=(best - 0.1, best + 0.1), method="bounded",
                                   options={"xatol": 1e-10})
    return res.x  # the offset from the middle


def estimate(first, second):
    h, w = first.shape
    y, x = np.mgrid[0:h, 0:w]
    radius = min(w, h) // 2
    d = np.hypot(x - w // 2, y - h // 2)
    window = np.where(d < radius, 0.5 + 0.5 * np.cos(np.pi * d / radius), 0.0)
    fa = np.fft.fft2(first * window)
    fb = np.fft.fft2(second * window)
    p = np.conj(fa) * fb
    mag = np.abs(p)
    p = np.where(mag > 0, p / np.where(mag > 0, mag, 1.0), p)
    surface = np.fft.fftshift(np.real(np.fft.ifft2(p)))
    blurred = ndimage.convolve1d(ndimage.convolve1d(surface, TAPS, axis=1, mode="mirror"), TAPS, axis=0,
                                 mode="mirror")
    row, col = np.unravel_index(np.argmax(blurred), blurred.shape)
    return refine(blurred[row, :], col, w), refine(blurred[:, col], row, h)


def main():
    out, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    for k, spec in enumerate(sys.argv[4:]):
        sx, sy = (float(v) for v in spec.split(":"))
        first, second = planes(w, h, sx, sy)
        first.tofile(os.path.join(out, "first_%d.raw" % k))
        second.tofile(os.path.join(out, "second_%d.raw" % k))
        dx, dy = estimate(first.astype(np.float64), second.astype(np.float64))
        print("%d %.17g %.17g" % (k, dx, dy))


if __name__ == "__main__":
    main()
