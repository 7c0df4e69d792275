"""Star fields and the independent measures of the star tests.

Commands (one per run, arguments after it):
  field OUT W H PLANES SEED NOISE BACKGROUND STAR...
      STAR is "x,y,amplitude,sigma_x,sigma_y,theta_degrees". Writes the
      float32 planes to OUT (plane after plane; plane p has its stars scaled
      by 1 - 0.2 p) and prints, per star, the astropy Gaussian2D fit of plane
      0 around it: "x y sigma_x sigma_y theta_radians peak_x peak_y".
  dao FILE W H FWHM THRESHOLD X0 Y0 X1 Y1
      photutils DAOStarFinder positions inside the box: "x y" per line.
  sex FILE W H X0 Y0 X1 Y1
      SExtractor's windowed positions inside the box (0-based): "x y".
"""
import os
import subprocess
import sys
import tempfile
import warnings

import numpy as np


def field(out, w, h, planes, seed, noise, background, stars):
    rng = np.random.default_rng(seed)
    base = np.zeros((h, w))
    for s in stars:
        x, y, a, sx, sy, t = s
        r = int(np.ceil(8 * max(sx, sy)))
        x0, x1 = max(int(x) - r, 0), min(int(x) + r + 1, w)
        y0, y1 = max(int(y) - r, 0), min(int(y) + r + 1, h)
        yy, xx = np.mgrid[y0:y1, x0:x1].astype(np.float64)
        t = np.radians(t)
        ct, st = np.cos(t), np.sin(t)
        u = (xx - x) * ct + (yy - y) * st
        v = -(xx - x) * st + (yy - y) * ct
        base[y0:y1, x0:x1] += a * np.exp(-0.5 * ((u / sx) ** 2 + (v / sy) ** 2))
    img = np.empty((planes, h, w), dtype=np.float32)
    for p in range(planes):
        img[p] = background + base * (1 - 0.2 * p) + rng.normal(0, noise, (h, w)) if noise > 0 else \
            background + base * (1 - 0.2 * p)
    img.tofile(out)
    from astropy.modeling import models, fitting
    for s in stars:
        x, y, a, sx, sy, t = s
        r = int(np.ceil(4 * max(sx, sy)))
        x0, x1 = max(int(x) - r, 0), min(int(x) + r + 1, w)
        y0, y1 = max(int(y) - r, 0), min(int(y) + r + 1, h)
        cut = img[0, y0:y1, x0:x1].astype(np.float64)
        gy, gx = np.mgrid[y0:y1, x0:x1]
        g = models.Gaussian2D(a, x, y, sx, sy, np.radians(t)) + models.Const2D(background)
        with warnings.catch_warnings():
            warnings.simplefilter('ignore')
            fit = fitting.LevMarLSQFitter()(g, gx, gy, cut)
        iy, ix = np.unravel_index(np.argmax(cut), cut.shape)
        f = fit[0]
        print(f.x_mean.value, f.y_mean.value, abs(f.x_stddev.value), abs(f.y_stddev.value), f.theta.value,
              ix + x0, iy + y0)


def load(path, w, h):
    return np.fromfile(path, dtype=np.float32)[: w * h].reshape(h, w).astype(np.float64)


def dao(path, w, h, fwhm, threshold, box):
    from photutils.detection import DAOStarFinder
    img = load(path, w, h)
    found = DAOStarFinder(fwhm=fwhm, threshold=threshold)(img - np.median(img))
    x0, y0, x1, y1 = box
    if found is None:
        return
    for x, y in zip(found['xcentroid'], found['ycentroid']):
        if x0 <= x < x1 and y0 <= y < y1:
            print(float(x), float(y))


def sex(path, w, h, box):
    from astropy.io import fits
    img = load(path, w, h).astype(np.float32)
    with tempfile.TemporaryDirectory() as d:
        fits.PrimaryHDU(img).writeto(os.path.join(d, 'f.fits'))
        with open(os.path.join(d, 'p.param'), 'w') as f:
            f.write('XWIN_IMAGE\nYWIN_IMAGE\n')
        with open(os.path.join(d, 'c.conv'), 'w') as f:
            f.write('CONV NORM\n1 2 1\n2 4 2\n1 2 1\n')
        subprocess.run(['source-extractor', 'f.fits', '-CATALOG_NAME', 'c.txt', '-CATALOG_TYPE', 'ASCII',
                        '-PARAMETERS_NAME', 'p.param', '-FILTER_NAME', 'c.conv', '-VERBOSE_TYPE', 'QUIET',
                        '-CHECKIMAGE_TYPE', 'NONE'], cwd=d, check=True)
        x0, y0, x1, y1 = box
        for line in open(os.path.join(d, 'c.txt')):
            if line.startswith('#'):
                continue
            x, y = (float(v) - 1.0 for v in line.split()[:2])
            if x0 <= x < x1 and y0 <= y < y1:
                print(x, y)


def main(argv):
    cmd = argv[1]
    if cmd == 'field':
        out, w, h, planes, seed = argv[2], int(argv[3]), int(argv[4]), int(argv[5]), int(argv[6])
        noise, background = float(argv[7]), float(argv[8])
        stars = [tuple(float(v) for v in s.split(',')) for s in argv[9:]]
        field(out, w, h, planes, seed, noise, background, stars)
    elif cmd == 'dao':
        dao(argv[2], int(argv[3]), int(argv[4]), float(argv[5]), float(argv[6]), [float(v) for v in argv[7:11]])
    elif cmd == 'sex':
        sex(argv[2], int(argv[3]), int(argv[4]), [float(v) for v in argv[5:9]])


if __name__ == '__main__':
    main(sys.argv)
