#!/usr/bin/python3
"""Writes three small float FITS frames for the batch stacking dialog's test
and their mean (numpy) as mean.fts.

Usage: make_stack_frames.py DIR
"""
import sys

import numpy as np
from astropy.io import fits


def main():
    out = sys.argv[1]
    rng = np.random.default_rng(7)
    frames = [rng.uniform(10.0, 1000.0, size=(23, 31)).astype(np.float32) for _ in range(3)]
    for i, frame in enumerate(frames):
        fits.PrimaryHDU(frame).writeto(f"{out}/frame{i}.fts", overwrite=True)
    mean = np.mean(np.stack(frames).astype(np.float64), axis=0).astype(np.float32)
    fits.PrimaryHDU(mean).writeto(f"{out}/mean.fts", overwrite=True)


if __name__ == "__main__":
    main()
