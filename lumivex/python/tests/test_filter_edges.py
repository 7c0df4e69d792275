"""A filter's statement, as the history writes it, gives the step's pixels
again when it runs as a script, at the image's edges as inside, however the
pixels are held: in one block per plane (the program's default) or in
blocks of lines (its other memory setting, and any image too large for one
block), where the filters whose fast kernels cannot read the image take
another path. Each row is run on an image held both ways, large enough for
the kernels and below the window they take with dark and highlight guards,
grey and colour; the step's own result, the result under the other memory
layout and the replay of the statement the step recorded are the same bits.
The Gaussian is also scipy's mirror-boundary Gaussian (truncated at three
sigma) at every pixel."""
import sys

import numpy as np
from scipy import ndimage

import lumivex
import pyhost

P = lumivex.processing
failures = []

BLOCKS, PLANES = 0, 1
GUARDS = dict(dark_threshold=50.0, dark_threshold_buffer=20.0, highlight_threshold=5000.0,
              highlight_threshold_buffer=500.0)
ROWS = [  # (what, function, keywords, the sigma of a plain Gaussian or None)
    ("gaussian 1", "gaussian_filter", dict(radius=1.0), 1.0),
    ("gaussian 2.5", "gaussian_filter", dict(radius=2.5), 2.5),
    ("gaussian 3 guarded", "gaussian_filter", dict(radius=3.0, **GUARDS), None),
    ("gaussian per plane", "gaussian_filter",
     dict(radius=[1.5] * 3, use_dark_threshold=[True] * 3, dark_threshold=[50.0] * 3,
          dark_threshold_buffer=[20.0] * 3, use_highlight_threshold=[False] * 3, highlight_threshold=[0.0] * 3,
          highlight_threshold_buffer=[0.0] * 3), None),
    ("multiband", "multiband_sharp", dict(radius1=2.0, weight1=1.0, radius3=4.0, weight3=0.5), None),
    ("mean", "mean_filter", dict(radius=2.0, weight=1.0), None),
    ("mean without edges", "mean_without_edge_filter", dict(radius=2.0, weight=1.0), None),
    ("median", "median_filter", dict(radius=2.0), None),
    ("sharp", "sharp_filter", dict(radius=2.0, weight=1.0), None),
    ("unsharp", "unsharp_masking", dict(radius=2.0, weight=1.0), None),
    ("unsharp guarded", "unsharp_masking", dict(radius=2.5, weight=0.8, threshold=10.0), None),
    # The rank counts from 1 over the 13 pixels of the disc of radius 2.
    ("minimum", "rank_filter", dict(radius=2.0, index=1), None),
    ("maximum", "rank_filter", dict(radius=2.0, index=13), None),
    ("hot pixels", "defective_pixel_correction", dict(radius=1.0, hot_threshold=10.0), None),
]

rng = np.random.default_rng(7)
SHAPES = [("256 x 192", (192, 256)), ("40 x 24", (24, 40)), ("colour 72 x 40", (3, 40, 72))]
pictures = {name: (rng.random(shape) * 6000 + 20).astype(np.float32) for name, shape in SHAPES}


def run(policy, call):
    # The images made and processed while the layout is in force: the
    # layout follows the memory setting of the moment.
    pyhost.set_allocation_policy(policy)
    try:
        return call()
    finally:
        pyhost.set_allocation_policy(PLANES)


def replay(result, source):
    # The statement the step recorded, run as a script runs it.
    name, kwargs = pyhost.head(result)[:2]
    return eval("P.%s(source%s)" % (name, ", " + kwargs if kwargs else ""), {"P": P, "lumivex": lumivex,
                                                                              "source": source})


def pixels(img):
    return np.array(img, dtype=np.float32, copy=True)


def edges_named(a, b):
    rows, cols = np.nonzero(np.any(a != b, axis=0) if a.ndim == 3 else a != b)
    if not len(rows):
        return ""
    h, w = a.shape[-2:]
    away = np.minimum.reduce([rows, cols, h - 1 - rows, w - 1 - cols])
    return "%d pixels, %d to %d px from an edge" % (len(rows), away.min(), away.max())


for what, function, kwargs, sigma in ROWS:
    for shape, picture in pictures.items():
        if picture.ndim == 2 and any(isinstance(v, list) for v in kwargs.values()):
            continue
        results = {}
        for layout, policy in (("planes", PLANES), ("blocks", BLOCKS)):
            step = run(policy, lambda: getattr(P, function)(lumivex.Image.fromarray(picture), **kwargs))
            if step is None:
                failures.append("%s on %s (%s): no result" % (what, shape, layout))
                continue
            results[layout] = pixels(step)
            for other, other_policy in (("planes", PLANES), ("blocks", BLOCKS)):
                again = run(other_policy, lambda: pixels(replay(step, lumivex.Image.fromarray(picture))))
                moved = edges_named(again, results[layout])
                if moved:
                    failures.append("%s on %s: the statement of the step on %s replayed on %s moves %s" %
                                    (what, shape, layout, other, moved))
        if len(results) == 2:
            moved = edges_named(results["blocks"], results["planes"])
            if moved:
                failures.append("%s on %s: blocks and planes differ at %s" % (what, shape, moved))
        if sigma is not None:
            for layout, got in results.items():
                sigmas = (0.0, sigma, sigma) if picture.ndim == 3 else sigma
                want = ndimage.gaussian_filter(picture.astype(np.float64), sigmas, mode="mirror", truncate=3.0)
                if not np.allclose(got, want, rtol=1e-6, atol=1e-3):
                    far = np.abs(got - want)
                    failures.append("%s on %s (%s): %d pixels off scipy's mirror Gaussian (up to %g)" %
                                    (what, shape, layout, int((far > 1e-3 + 1e-6 * np.abs(want)).sum()),
                                     far.max()))

for failure in failures:
    print("FAIL:", failure)
sys.exit(1 if failures else 0)
