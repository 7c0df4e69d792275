"""Star fields and independent estimates for the star alignment tests.

render CASES OUTDIR
    Each line of CASES: name refw refh imgw imgh ox oy dx dy angle seed sky noise
    [hot]. The optional hot count puts that many hot pixels at the same
    places and values into both frames, as a sensor's fixed pattern does.
    The reference shows a field of Gaussian stars; the image shows the same
    sky turned by `angle` degrees about the reference's centre (clockwise
    on screen, y pointing down), moved by (dx, dy) and cut out at (ox, oy)
    of the reference's pixel grid. Writes NAME_ref.raw and NAME_img.raw
    (float32, row-major) and prints one line per case:
        name truth_x truth_y cv_x cv_y sk_x sk_y
    truth is where a star of the reference lies in the image after the
    image has been turned back about its own centre; cv is OpenCV's
    phaseCorrelate with a Hanning window, sk scikit-image's
    phase_cross_correlation with upsample_factor 100, both as the
    displacement of the image against the reference ("nan" where the two
    do not apply: different sizes or a rotation).

mosaic OUTDIR W H FRAMES SEED
    Undeveloped frames of a colour sensor, FRAMES of them, of one field:
    Gaussian stars of signal-to-noise ratio 100 to 1000 (pixel-integrated,
    sigma 1.1 to 1.8 px) on a sky with a mild gradient, each pixel scaled by
    the gain of its site in the sensor's 2 x 2 cell (1, 0.6 / 0.6, 0.35),
    then photon noise and read noise. Frame 0 is the reference; frame k
    shows a star of the reference at C + Rot(angle) (p + (x, y) - C), C the
    centre (W / 2, H / 2), y down. Writes mosaicK.raw (float32) and prints
    one line per frame: k x y angle.

roundness IN W H INNER OUTER
    The stars of a stacked field (float32, row-major): isolated bright
    stars found by scipy, each measured by the second moments of its pixels
    above the local sky within 5 px. Prints the median elongation (the
    square root of the moments' eigenvalue ratio) and the median FWHM
    (2.3548 x the root of their mean) of the stars within INNER px of the
    centre, then of those farther than OUTER, then the two counts.

sky IN W H LEVEL RATIO HEADROOM MAXIMUM OUT
    The sky treatment of the grey copy given the sky level: the lower
    spread about LEVEL, the threshold (halved against the headroom when
    HEADROOM is 1), the subtraction cut at 0 and the raise to the
    threshold. Writes OUT (float32) and prints the mode by the coarse and
    fine histograms, then the threshold.
"""
import math
import sys

import numpy as np


def render(w, h, stars, sky, noise, rng):
    img = np.full((h, w), sky, np.float64)
    for x, y, amp, sig in stars:
        r = int(math.ceil(5 * sig))
        ix, iy = int(math.floor(x)), int(math.floor(y))
        x0, x1 = max(ix - r, 0), min(ix + r + 1, w)
        y0, y1 = max(iy - r, 0), min(iy + r + 1, h)
        if x0 >= x1 or y0 >= y1:
            continue
        xs = np.arange(x0, x1, dtype=np.float64)
        ys = np.arange(y0, y1, dtype=np.float64)
        img[y0:y1, x0:x1] += amp * np.exp(-((xs[None, :] - x) ** 2 + (ys[:, None] - y) ** 2) / (2 * sig * sig))
    if noise > 0:
        img += rng.normal(0.0, noise, img.shape)
    return img.astype(np.float32)


def do_render(cases_path, outdir):
    import cv2
    from skimage.registration import phase_cross_correlation

    for line in open(cases_path):
        parts = line.split()
        if not parts:
            continue
        name = parts[0]
        refw, refh, imgw, imgh, ox, oy = (int(v) for v in parts[1:7])
        dx, dy, angle = (float(v) for v in parts[7:10])
        seed = int(parts[10])
        sky, noise = float(parts[11]), float(parts[12])
        rng = np.random.default_rng(seed)
        margin = 0.3 * max(refw, refh)
        n = int(450 * (refw + 2 * margin) * (refh + 2 * margin) / (1024.0 * 1024.0))
        sx = rng.uniform(-margin, refw + margin, n)
        sy = rng.uniform(-margin, refh + margin, n)
        amp = 10.0 ** rng.uniform(1.7, 3.6, n)
        sig = rng.uniform(1.2, 2.0, n)
        ref = render(refw, refh, zip(sx, sy, amp, sig), sky, noise, rng)

        cx, cy = refw * 0.5, refh * 0.5
        t = math.radians(angle)
        c, s = math.cos(t), math.sin(t)
        px = cx + c * (sx - cx) - s * (sy - cy) + dx - ox
        py = cy + s * (sx - cx) + c * (sy - cy) + dy - oy
        img = render(imgw, imgh, zip(px, py, amp, sig), sky, noise, rng)
        hot = int(parts[13]) if len(parts) > 13 else 0
        if hot:
            prng = np.random.default_rng(seed + 7919)
            w, h = min(refw, imgw), min(refh, imgh)
            hx = prng.integers(0, w, hot)
            hy = prng.integers(0, h, hot)
            hv = prng.uniform(5000.0, 20000.0, hot).astype(np.float32)
            ref[hy, hx] = hv
            img[hy, hx] = hv
        ref.tofile(f"{outdir}/{name}_ref.raw")
        img.tofile(f"{outdir}/{name}_img.raw")

        # Turned back about the image's centre, which is the reference's
        # when the sizes agree (the only case with a rotation).
        tx = c * dx + s * dy - ox
        ty = -s * dx + c * dy - oy
        cvx = cvy = skx = sky_ = float("nan")
        if angle == 0.0 and (refw, refh) == (imgw, imgh):
            win = cv2.createHanningWindow((refw, refh), cv2.CV_64F)
            (cvx, cvy), _ = cv2.phaseCorrelate(ref.astype(np.float64), img.astype(np.float64), win)
            shift, _, _ = phase_cross_correlation(ref, img, upsample_factor=100)
            skx, sky_ = -float(shift[1]), -float(shift[0])
        print(f"{name} {tx!r} {ty!r} {cvx!r} {cvy!r} {skx!r} {sky_!r}")


def do_mosaic(outdir, w, h, frames, seed):
    from scipy.special import erf

    rng = np.random.default_rng(seed)
    n = int(400 * w * h / (2000.0 * 1500.0)) + 40
    sx, sy = rng.uniform(-60, w + 60, n), rng.uniform(-60, h + 60, n)
    snr = 10.0 ** rng.uniform(2.0, 3.0, n)
    sig = rng.uniform(1.1, 1.8, n)
    sky, read = 600.0, 8.0
    # The flux whose ratio to its noise (its own photons and the sky's over
    # the star's 4 pi sigma^2 pixels) is the star's.
    area = 4 * math.pi * sig ** 2
    flux = 0.5 * (snr ** 2 + np.sqrt(snr ** 4 + 4 * snr ** 2 * area * (sky + read * read)))
    yy, xx = np.mgrid[0:h, 0:w]
    gain = np.ones((h, w))
    gain[0::2, 1::2] = 0.6
    gain[1::2, 0::2] = 0.6
    gain[1::2, 1::2] = 0.35
    cx, cy = w * 0.5, h * 0.5
    for k in range(frames):
        a, tx, ty = (0.0, 0.0, 0.0) if k == 0 else (rng.uniform(-1.0, 1.0), *rng.uniform(-20.0, 20.0, 2))
        c, s = math.cos(math.radians(a)), math.sin(math.radians(a))
        px = cx + c * (sx + tx - cx) - s * (sy + ty - cy)
        py = cy + s * (sx + tx - cx) + c * (sy + ty - cy)
        img = sky + 60.0 * xx / w + 30.0 * yy / h
        for x, y, f, g in zip(px, py, flux, sig):
            r = int(math.ceil(6 * g)) + 2
            ix, iy = int(math.floor(x)), int(math.floor(y))
            x0, x1, y0, y1 = max(ix - r, 0), min(ix + r + 1, w), max(iy - r, 0), min(iy + r + 1, h)
            if x0 >= x1 or y0 >= y1:
                continue
            ex = np.diff(erf((np.arange(x0, x1 + 1) - 0.5 - x) / (math.sqrt(2) * g))) * 0.5
            ey = np.diff(erf((np.arange(y0, y1 + 1) - 0.5 - y) / (math.sqrt(2) * g))) * 0.5
            img[y0:y1, x0:x1] += f * ey[:, None] * ex[None, :]
        img = rng.poisson(img * gain).astype(np.float64) + rng.normal(0.0, read, img.shape)
        img.astype(np.float32).tofile(f"{outdir}/mosaic{k}.raw")
        print(f"{k} {tx!r} {ty!r} {a!r}")


def histogram_mode(v, coarse, fine):
    lo, hi = float(v.min()), float(v.max())
    span = hi - lo
    ci = np.minimum(((v - lo) / span * coarse).astype(np.int64), coarse - 1)
    best = int(np.argmax(np.bincount(ci, minlength=coarse)))
    fi = np.minimum(((v - lo) / span * (coarse * fine)).astype(np.int64), coarse * fine - 1)
    inside = fi[(fi >= best * fine) & (fi < (best + 1) * fine)]
    fbest = int(np.argmax(np.bincount(inside - best * fine, minlength=fine))) + best * fine
    return lo + (fbest + 0.5) * span / (coarse * fine)


def do_sky(path, w, h, level, ratio, headroom, maximum, out):
    v = np.fromfile(path, dtype=np.float32).reshape(h, w)
    span = float(v.max()) - float(v.min())
    coarse, fine = (256, 128) if span > 0 and math.log2(span) <= 20 else (1024, 512)
    mode = histogram_mode(v.astype(np.float64).ravel(), coarse, fine)
    level32 = np.float32(level)
    low = v[(v >= 0) & (v <= level32)].astype(np.float64)
    sigma = math.sqrt(np.mean((low - float(level32)) ** 2)) if low.size else 0.0
    threshold = sigma * ratio
    if headroom:
        room = maximum - float(level32)
        if threshold > room:
            threshold /= 2
            if threshold > room:
                threshold = room / 2
    g = np.maximum(v - level32, np.float32(0))
    thr32 = np.float32(threshold)
    g = np.where(g < thr32, thr32, g).astype(np.float32)
    g.tofile(out)
    print(f"{mode!r} {threshold!r}")


def do_roundness(path, w, h, inner_radius, outer_radius):
    from scipy import ndimage

    v = np.fromfile(path, dtype=np.float32).reshape(h, w).astype(np.float64)
    sky = float(np.median(v))
    noise = 1.4826 * float(np.median(np.abs(v - sky)))
    peaks = (v == ndimage.maximum_filter(v, size=25)) & (v > sky + 40 * noise)
    r = 5
    inner, outer = [], []
    for y, x in zip(*np.nonzero(peaks)):
        if x < 12 or y < 12 or x >= w - 12 or y >= h - 12:
            continue
        box = v[y - 8:y + 9, x - 8:x + 9]
        ring = np.concatenate([box[0], box[-1], box[1:-1, 0], box[1:-1, -1]])
        patch = v[y - r:y + r + 1, x - r:x + r + 1] - float(np.median(ring))
        yy, xx = np.mgrid[-r:r + 1, -r:r + 1]
        wgt = np.clip(patch, 0, None) * ((xx * xx + yy * yy) <= r * r)
        total = wgt.sum()
        mx, my = (wgt * xx).sum() / total, (wgt * yy).sum() / total
        cxx = (wgt * (xx - mx) ** 2).sum() / total
        cyy = (wgt * (yy - my) ** 2).sum() / total
        cxy = (wgt * (xx - mx) * (yy - my)).sum() / total
        ev = np.linalg.eigvalsh(np.array([[cxx, cxy], [cxy, cyy]]))
        if ev[0] <= 0:
            continue
        row = (math.sqrt(ev[1] / ev[0]), 2.3548 * math.sqrt(0.5 * (ev[0] + ev[1])))
        d = math.hypot(x - w / 2, y - h / 2)
        if d <= inner_radius:
            inner.append(row)
        elif d > outer_radius:
            outer.append(row)
    def med(rows, k):
        return float(np.median([q[k] for q in rows])) if rows else float("nan")
    print(f"{med(inner, 0)!r} {med(inner, 1)!r} {med(outer, 0)!r} {med(outer, 1)!r} {len(inner)} {len(outer)}")


if __name__ == "__main__":
    if sys.argv[1] == "render":
        do_render(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "mosaic":
        do_mosaic(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]), int(sys.argv[6]))
    elif sys.argv[1] == "roundness":
        do_roundness(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6]))
    elif sys.argv[1] == "sky":
        a = sys.argv
        do_sky(a[2], int(a[3]), int(a[4]), float(a[5]), float(a[6]), int(a[7]), float(a[8]), a[9])
