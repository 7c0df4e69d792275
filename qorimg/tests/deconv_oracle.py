#!/usr/bin/python3
"""numpy and scikit-image models for the deconvolution tests.

Usage:
  deconv_oracle.py gauss SIGMA W H OUT
      OUT (float64, row-major H x W): the Gaussian exp(-r^2 / (2 s^2)) /
      (2 pi s^2) about (W / 2, H / 2) with the constant 6.28318, normalised
      to sum 1.
  deconv_oracle.py lucy1 DIR W H ADU NOISE
      Reads DIR/plane.raw (float32 H x W) and DIR/psf.raw (float32 64 x 64)
      and writes DIR/model.raw (float64 H x W): one accelerated
      Richardson-Lucy step in float64: the frame max(W, 64) x max(H, 64)
      with the block centred, rejection below -5 noise sigmas, the flat
      first estimate, circular convolutions with the PSF rotated so that its
      maximum is the origin and scaled to sum 1, the normalisation image with
      its 0.1 % floor, the plain correction and the Newton line search on
      the likelihood with the step bounds of the first iteration.
  deconv_oracle.py skimage DIR W H ITER MARGIN
      Reads DIR/blurred.raw, DIR/truth.raw (float32 H x W) and DIR/psf.raw
      (float32 K x K, K odd, from the first line of DIR/psf.txt) and prints
      the RMS error to the truth of richardson_lucy(blurred, psf, ITER,
      clip=False) over the pixels at least MARGIN from the edges (its
      convolutions pad with zeros).
"""
import sys

import numpy as np


def gauss(s, w, h):
    j = np.arange(w)[None, :] - 0.5 * w
    i = np.arange(h)[:, None] - 0.5 * h
    g = np.exp(-(j * j + i * i) / ((s + s) * s)) / (s * 6.28318 * s)
    g = g.astype(np.float32).astype(np.float64)
    return g / g.sum()


def lucy1(d, w, h, adu, noise):
    plane = np.fromfile(d + "/plane.raw", dtype=np.float32).reshape(h, w).astype(np.float64)
    psf = np.fromfile(d + "/psf.raw", dtype=np.float32).reshape(64, 64).astype(np.float64)
    G, F = max(w, 64), max(h, 64)
    m, l = (G - w) // 2, (F - h) // 2
    data = np.zeros((F, G))
    data[l:l + h, m:m + w] = plane
    mask = np.zeros((F, G))
    mask[l:l + h, m:m + w] = 1.0
    t = 5.0 * np.sqrt(max(noise * noise / adu / adu, 0.0))
    mask[(data < -t) & (mask > 0)] = 0.0
    mean = (mask * data).sum() / mask.sum()
    if mean < 0:
        mean = 1.0
    pf = np.zeros((F, G))
    pf[(F - 64) // 2:(F - 64) // 2 + 64, (G - 64) // 2:(G - 64) // 2 + 64] = np.maximum(psf, 0)
    r0, c0 = np.unravel_index(np.argmax(pf), pf.shape)
    rot = np.roll(pf, (-r0, -c0), axis=(0, 1))
    T = np.fft.fft2(rot)
    T = T / T[0, 0].real

    def conv(x):
        return np.real(np.fft.ifft2(np.fft.fft2(x) * T))

    def corr(x):
        return np.real(np.fft.ifft2(np.fft.fft2(x) * np.conj(T)))

    n = corr(mask)
    e = np.zeros((F, G))
    e[l:l + h, m:m + w] = np.float32(mean)
    low = n < 0.001 * n.max()
    n[low] = 1.0
    e[low] = 0.0
    model = conv(e)
    wo = noise * noise / adu
    b = model + wo
    b[b == 0] = 1.0
    r = (data + wo) / b * mask
    D = e * corr(r) / n - e
    p = conv(D)
    neg = D < 0
    upper = (-(e[neg] / D[neg])).min() if neg.any() else 100.0
    lower = 1.0
    lam = 1.0
    sel = mask > 0
    R = data[sel] * mask[sel] + wo
    for _ in range(20):
        S = (model[sel] + lam * p[sel]) * mask[sel] + wo
        U = p[sel] * mask[sel]
        g = ((R / S - 1) * U).sum()
        hh = ((U / S) * R * (U / S)).sum()
        delta = g / hh
        if lam + delta >= upper:
            delta = (upper - lam) * 0.5
        elif lam + delta <= lower:
            delta = (lower - lam) * 0.5
        lam += delta
        if abs(delta) <= 0.01:
            break
    out = e + lam * D
    out[l:l + h, m:m + w].astype(np.float64).tofile(d + "/model.raw")


def peer(d, w, h, iters, margin):
    from skimage.restoration import richardson_lucy
    k = int(open(d + "/psf.txt").readline())
    blurred = np.fromfile(d + "/blurred.raw", dtype=np.float32).reshape(h, w).astype(np.float64)
    truth = np.fromfile(d + "/truth.raw", dtype=np.float32).reshape(h, w).astype(np.float64)
    psf = np.fromfile(d + "/psf.raw", dtype=np.float32).reshape(k, k).astype(np.float64)
    out = richardson_lucy(blurred, psf, num_iter=iters, clip=False)
    sl = np.s_[margin:h - margin, margin:w - margin]
    print("%.9g" % np.sqrt(((out[sl] - truth[sl]) ** 2).mean()))


def main():
    cmd = sys.argv[1]
    if cmd == "gauss":
        s, w, h = float(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
        gauss(s, w, h).tofile(sys.argv[5])
    elif cmd == "lucy1":
        lucy1(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
    elif cmd == "skimage":
        peer(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]))
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
