#!/usr/bin/python3
"""PyWavelets model of one wavelet level with its details removed.

Usage:
  wavelet_oracle.py IN GOT W H TYPE
      The float32 plane IN (H lines of W values, W and H even) is decomposed
      one level by pywt's dwt2 with periodic extension ('periodization') and
      the Daubechies filter of TYPE (0 Haar, t the filter of length 2t + 2),
      its three detail bands are set to zero and the plane is rebuilt with
      idwt2. A periodic transform's phase and the filters' direction are
      conventions, so the model is made for every circular shift of the
      plane (both axes alike) and both filter directions; prints the
      smallest largest difference to the float32 plane GOT over them, then
      the shift and direction that give it.
"""
import sys

import numpy as np
import pywt


def smooth(plane, wavelet):
    low, (dh, dv, dd) = pywt.dwt2(plane, wavelet, mode="periodization")
    zero = np.zeros_like(dh)
    return pywt.idwt2((low, (zero, zero, zero)), wavelet, mode="periodization")


def main():
    src, got, w, h, t = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    plane = np.fromfile(src, dtype=np.float32).reshape(h, w).astype(np.float64)
    ours = np.fromfile(got, dtype=np.float32).reshape(h, w).astype(np.float64)
    base = pywt.Wavelet("haar" if t == 0 else "db%d" % (t + 1))
    dec_lo, dec_hi, rec_lo, rec_hi = base.filter_bank
    flipped = pywt.Wavelet("flipped", filter_bank=(rec_lo, rec_hi, dec_lo, dec_hi))
    best = (np.inf, 0, "")
    for name, wavelet in (("forward", base), ("reversed", flipped)):
        for s in range(len(dec_lo)):
            model = np.roll(smooth(np.roll(plane, (-s, -s), axis=(0, 1)), wavelet), (s, s), axis=(0, 1))
            err = float(np.abs(model - ours).max())
            if err < best[0]:
                best = (err, s, name)
    print("%r %d %s" % best)


if __name__ == "__main__":
    main()
