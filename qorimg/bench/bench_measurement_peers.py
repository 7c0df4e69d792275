"""Peers of bench_measurement, timed inside this process on the frames the
benchmark wrote: numpy region statistics and the numpy model of the sky
selection, photutils' DAOStarFinder and SExtractor on the star field.

argv: folder width height repeats. Prints "name milliseconds" lines and
"positions_<peer> x y ..." lines of the stars found in the guide windows.
"""
import os
import subprocess
import sys
import tempfile
import time
import warnings

import numpy as np


def best(f, repeats):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        times.append(time.perf_counter() - t0)
    return min(times) * 1e3


def rect(img):
    h, w = img.shape
    s = min(1000, w // 2, h // 2)
    return img[h // 2 - s // 2:h // 2 - s // 2 + s, w // 2 - s // 2:w // 2 - s // 2 + s]


def region(img):
    v = rect(img)
    flat = v.ravel()
    n = flat.size
    return flat.max(), flat.min(), flat.mean(), flat.std(), np.partition(flat, n // 2)[n // 2]


def sky(img):
    flat = np.sort(rect(img).ravel())
    half = flat[: flat.size // 2]
    return half.max(), half.min(), half.mean(), half.std(), half[half.size // 2]


def auto_select(img):
    h, w = img.shape
    w8, h8 = w // 8, h // 8
    area = (w8, h8, w - w8, h - h8)
    ex = (w // 2 - w8, h // 2 - h8, w // 2 + w8, h // 2 + h8)

    def blocks(a, k):
        out = []
        pitch = a * k
        for y in range(area[1], area[3] - pitch, pitch):
            for x in range(area[0], area[2] - pitch, pitch):
                if ex[0] <= x < ex[2] and ex[1] <= y < ex[3]:
                    continue
                b = img[y:y + a, x:x + a]
                out.append((x, y, b.mean(), b.std()))
        return out

    m = max(w, h) // 2048
    stats = blocks(8, 2 if m == 0 else 2 * m)
    D = sorted(s[3] for s in stats)[len(stats) // 2]
    M = sorted(s[2] for s in stats)[len(stats) // 2]
    for a in (128, 64, 32, 16):
        for x, y, mean, sd in blocks(a, max(1, max(w, h) // 2048)):
            if mean <= M and sd <= D:
                return x, y
    return None


def main():
    folder, w, h, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    img = np.fromfile(os.path.join(folder, 'field.f32'), dtype=np.float32).reshape(h, w).astype(np.float64)
    print('numpy_calc_median', best(lambda: region(img), repeats))
    print('numpy_calc_sky', best(lambda: sky(img), repeats))
    print('numpy_auto_select', best(lambda: auto_select(img), 1))

    from photutils.detection import DAOStarFinder
    found = []

    def dao():
        with warnings.catch_warnings():
            warnings.simplefilter('ignore')
            t = DAOStarFinder(fwhm=4.7, threshold=50.0)(img - np.median(img))
        found[:] = [] if t is None else list(zip(t['xcentroid'], t['ycentroid']))

    print('photutils_dao', best(dao, 1))
    print('positions_dao', ' '.join('%.3f %.3f' % p for p in found))

    from astropy.io import fits
    with tempfile.TemporaryDirectory() as d:
        fits.PrimaryHDU(img.astype(np.float32)).writeto(os.path.join(d, 'f.fits'))
        with open(os.path.join(d, 'p.param'), 'w') as f:
            f.write('XWIN_IMAGE\nYWIN_IMAGE\n')
        with open(os.path.join(d, 'c.conv'), 'w') as f:
            f.write('CONV NORM\n1 2 1\n2 4 2\n1 2 1\n')
        cmd = ['source-extractor', 'f.fits', '-CATALOG_NAME', 'c.txt', '-CATALOG_TYPE', 'ASCII', '-PARAMETERS_NAME',
               'p.param', '-FILTER_NAME', 'c.conv', '-VERBOSE_TYPE', 'QUIET', '-CHECKIMAGE_TYPE', 'NONE',
               '-NTHREADS', os.environ.get('HL_NUM_THREADS', '8')]
        print('sextractor', best(lambda: subprocess.run(cmd, cwd=d, check=True, stderr=subprocess.DEVNULL), 1))
        pos = []
        for line in open(os.path.join(d, 'c.txt')):
            if not line.startswith('#'):
                x, y = (float(v) - 1.0 for v in line.split()[:2])
                pos.append((x, y))
        print('positions_sextractor', ' '.join('%.3f %.3f' % p for p in pos))


if __name__ == '__main__':
    main()
