"""Wrong calls into the lumivex module and the kind of error each raises, as
Python's own functions and numpy raise them, so that a script can catch
them by kind: an argument of another type is a TypeError, one of the right
type with a wrong size or value a ValueError. None of them is a
RuntimeError, which is left to failures inside the program."""
import os
import signal
import sys
import tempfile
import time

import numpy as np

import lumivex

P, Image = lumivex.processing, lumivex.Image
failures = []


class Interface:
    """An object that offers only the array interface it is given."""

    def __init__(self, **iface):
        self.__array_interface__ = iface


img = Image.fromarray(np.arange(64, dtype=np.float32).reshape(8, 8))
wide = Image.fromarray(np.zeros((8, 16), dtype=np.float32))
box = lumivex.SelectionType.BOX

CALLS = [
    # Keyword values of the operations.
    ("crop left a float", lambda: P.crop(img, left=1.5, top=0, right=4, bottom=4), TypeError),
    ("crop left a str", lambda: P.crop(img, left="1", top=0, right=4, bottom=4), TypeError),
    ("crop left beyond int32", lambda: P.crop(img, left=1 << 40, top=0, right=4, bottom=4), ValueError),
    ("crop left below int32", lambda: P.crop(img, left=-(1 << 40), top=0, right=4, bottom=4), ValueError),
    # The selection of a call.
    ("selection an int", lambda: P.invert(img, selection=1, selection_rect=(0, 0, 4, 4)), TypeError),
    ("selection rectangle of three", lambda: P.invert(img, selection=box, selection_rect=(0, 0, 4)), ValueError),
    ("selection rectangle beyond int32",
     lambda: P.invert(img, selection=box, selection_rect=(0, 0, 4, 1 << 40)), ValueError),
    ("selection rectangle of strs", lambda: P.invert(img, selection=box, selection_rect=("0", 0, 4, 4)), TypeError),
    ("selection blur a str", lambda: P.invert(img, selection=box, selection_rect=(0, 0, 4, 4), selection_blur="2"),
     TypeError),
    # Arrays into images.
    ("fromarray short bytes", lambda: Image.fromarray(Interface(shape=(2, 3), typestr="<u2", version=3,
                                                                data=b"\0" * 11)), ValueError),
    ("fromarray data a list", lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=3, data=[0])),
     TypeError),
    # Its byte count wraps past 64 bits onto the 32 bytes given.
    ("fromarray shape beyond 64-bit bytes",
     lambda: Image.fromarray(Interface(shape=(1824726041, 1263665316), typestr="<f8", version=3, data=b"\0" * 32)),
     ValueError, "unsupported shape"),
    ("fromarray shape of floats",
     lambda: Image.fromarray(Interface(shape=(2.5, 3), typestr="|u1", version=3, data=b"\0" * 6)), TypeError),
    ("fromarray data address a str",
     lambda: Image.fromarray(Interface(shape=(2, 3), typestr="|u1", version=3, data=("0", False))), TypeError),
    ("fromarray version 2", lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=2, data=b"\0")),
     ValueError),
    ("fromarray four axes", lambda: Image.fromarray(np.zeros((1, 1, 1, 1), dtype=np.float32)), ValueError),
    ("fromarray two planes", lambda: Image.fromarray(np.zeros((2, 3, 3), dtype=np.float32)), ValueError),
    ("fromarray int64", lambda: Image.fromarray(np.zeros((2, 2), dtype=np.int64)), TypeError),
    ("fromarray complex", lambda: Image.fromarray(np.zeros((2, 2), dtype=np.complex64)), TypeError),
    # The Fourier functions' sizes.
    ("fft not square", lambda: P.fft(wide), ValueError),
    ("ifft sizes differ", lambda: P.ifft(img, Image.fromarray(np.zeros((4, 4), dtype=np.float32))), ValueError),
    ("fftshift side not a power of 2",
     lambda: P.fftshift(Image.fromarray(np.zeros((6, 6), dtype=np.float32))), ValueError),
    # Arguments that fit no signature, as before.
    ("fromarray interleaved a str", lambda: Image.fromarray(np.zeros((2, 2)), interleaved="yes"), TypeError),
    # Sizes and counts a script gives: refused before anything is made. A
    # number beyond 64 bits is an OverflowError, as Python's own.
    ("Image negative width", lambda: Image(-1, 4, 1), ValueError),
    ("Image negative planes", lambda: Image(4, 4, -3), ValueError),
    ("Image beyond the machine", lambda: Image(2**31 - 1, 2**31 - 1, 3), ValueError, "larger than the machine"),
    ("Image width beyond int32", lambda: Image(1 << 40, 4, 1), ValueError),
    ("Image width beyond 64 bits", lambda: Image(1 << 70, 4, 1), OverflowError),
    ("Image bscale nan", lambda: Image(4, 4, 1, float("nan")), ValueError),
    ("Image width a float", lambda: Image(4.5, 4, 1), TypeError),
    # Levels are stored in the file's cards, where NaN is no value.
    ("SetLevel min nan", lambda: img.SetLevel(0, float("nan"), 1.0), ValueError, "fMin"),
    ("SetLevel gamma nan", lambda: img.SetLevel(0, 0.0, 1.0, float("nan")), ValueError, "fGamma"),
    ("SetLevelMin nan", lambda: img.SetLevelMin(0, float("nan")), ValueError, "fMin"),
    ("SetLevelMax nan", lambda: img.SetLevelMax(0, float("nan")), ValueError, "fMax"),
    # (the bound plus one: a regression asks for 200 MB, not the 20 GB of
    # 2**31 - 1 bins)
    ("Histogram bins beyond the bound", lambda: img.Histogram(0, (1 << 24) + 1), ValueError, "nBins"),
    ("Histogram negative bins", lambda: img.Histogram(0, -1), ValueError),
    ("HistogramRaw bins beyond the bound", lambda: img.HistogramRaw(0, (1 << 24) + 1), ValueError),
    ("Histogram bins beyond int32", lambda: img.Histogram(0, 1 << 40), ValueError),
    ("Histogram bins beyond 64 bits", lambda: img.Histogram(0, 1 << 70), OverflowError),
    ("GetMinMaxMode bins beyond the bound", lambda: img.GetMinMaxMode(0, 1 << 13, 1 << 12), ValueError),
    ("GetMinMaxMode negative bins", lambda: img.GetMinMaxMode(0, -5, 4), ValueError),
    ("GetMinMax plane beyond int32", lambda: img.GetMinMax(1 << 40), ValueError),
    ("GetPixel x beyond 64 bits", lambda: img.GetPixel(1 << 70, 0, 0), OverflowError),
    ("GetPixel x beyond int32", lambda: img.GetPixel(-(1 << 33), 0, 0), ValueError),
    ("GetPixel x a float", lambda: img.GetPixel(1.5, 0, 0), TypeError),
    ("SetLevelMin plane beyond int32", lambda: img.SetLevelMin(1 << 35, 0.0), ValueError),
    ("fromarray shape beyond 64 bits",
     lambda: Image.fromarray(Interface(shape=(1 << 70, 2), typestr="|u1", version=3, data=b"\0" * 2)), OverflowError),
    ("fromarray version beyond 64 bits",
     lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=1 << 70, data=b"\0")), OverflowError),
    ("fromarray address beyond 64 bits",
     lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=3, data=(1 << 70, False))), OverflowError),
    ("fromarray negative address",
     lambda: Image.fromarray(Interface(shape=(1, 1), typestr="|u1", version=3, data=(-8, False))), ValueError),
    ("crop left beyond 64 bits", lambda: P.crop(img, left=1 << 70, top=0, right=4, bottom=4), OverflowError),
    ("selection rectangle beyond 64 bits",
     lambda: P.invert(img, selection=box, selection_rect=(0, 0, 4, 1 << 70)), OverflowError),
    # A NaN where a number is needed would give an image of NaN.
    ("gaussian_filter radius nan", lambda: P.gaussian_filter(img, radius=float("nan")), ValueError, "radius"),
    ("gaussian_blur radius nan", lambda: P.gaussian_blur(img, float("nan")), ValueError),
    ("inplace gaussian_blur radius nan", lambda: P.inplace.gaussian_blur(img, float("nan")), ValueError),
    ("selection blur nan",
     lambda: P.invert(img, selection=box, selection_rect=(0, 0, 4, 4), selection_blur=float("nan")), ValueError,
     "selection_blur"),
    ("selection blur inf",
     lambda: P.invert(img, selection=box, selection_rect=(0, 0, 4, 4), selection_blur=float("inf")), ValueError,
     "selection_blur"),
    # A radius whose kernel no matrix holds: refused, not tried as gigabytes.
    ("gaussian_filter radius inf", lambda: P.gaussian_filter(img, radius=float("inf")), ValueError, "radius"),
    ("gaussian_filter radius 1e308", lambda: P.gaussian_filter(img, radius=1e308), ValueError, "radius"),
    ("gaussian_filter radius 2**70", lambda: P.gaussian_filter(img, radius=2**70), ValueError, "radius"),
    ("gaussian_filter radius per plane inf",
     lambda: P.gaussian_filter(Image.fromarray(np.zeros((3, 8, 8), dtype=np.float32)), radius=[1.0, float("inf"), 1.0],
                               use_dark_threshold=[False] * 3, dark_threshold=[0.0] * 3,
                               dark_threshold_buffer=[0.0] * 3, use_highlight_threshold=[False] * 3,
                               highlight_threshold=[0.0] * 3, highlight_threshold_buffer=[0.0] * 3),
     ValueError, "radius"),
    ("gaussian_blur radius inf", lambda: P.gaussian_blur(img, float("inf")), ValueError, "radius"),
    ("inplace gaussian_blur radius 1e308", lambda: P.inplace.gaussian_blur(img, 1e308), ValueError, "radius"),
    ("gaussian_blur radius -inf", lambda: P.gaussian_blur(img, -float("inf")), ValueError, "radius"),
]

# Every radius, size and length of the operations: an infinite one either
# way and one beyond the largest the filter builds are refused before
# anything is made (each was tried as gigabytes, minutes of work, a
# MemoryError, or taken silently). Each row: the function, its other
# keywords, the keyword of the size, and its values.
inf = float("inf")
WIDE = (inf, -inf, 1e6)
M = lumivex.MaskSize.SMALL
SIZES = [
    ("mean_filter", dict(weight=1.0), "radius", WIDE),
    ("mean_without_edge_filter", dict(weight=1.0), "radius", WIDE),
    ("median_filter", {}, "radius", WIDE),
    ("gaussian_filter", {}, "radius", (-inf, 9000.0)),
    ("sharp_filter", dict(weight=1.0), "radius", WIDE),
    ("sharp_edge_filter", dict(weight=1.0), "radius", WIDE),
    ("unsharp_masking", dict(weight=1.0), "radius", WIDE + (9000.0,)),
    ("unsharp_masking", dict(weight=1.0, threshold=0.0), "radius", (inf,)),
    ("rank_filter", dict(index=1), "radius", WIDE),
    ("custom_filter", dict(filter=[1.0]), "radius", (2**31 - 1,)),
    ("denoise", dict(weight=1.0, laplacian_radius=1), "radius", WIDE),
    ("denoise", dict(radius=1.0, weight=1.0), "laplacian_radius", (2**31 - 1,)),
    ("lab_denoise", dict(l_blur_radius=10.0, l_min_trimmed=0.0, l_max_trimmed=100.0), "ab_blur_radius", WIDE),
    ("lab_denoise", dict(ab_blur_radius=10.0, l_min_trimmed=0.0, l_max_trimmed=100.0), "l_blur_radius", (inf,)),
    ("nl_means_denoise", dict(strength=1.0, threshold=1.0), "radius", WIDE),
    ("nebula_smoothing", dict(mask_size=M, threshold=10.0), "radius", WIDE),
    ("star_sharp", dict(size=0.5, threshold=10.0, leave_center=False), "radius", (inf, -inf)),
    ("star_sharp", dict(radius=2.0, threshold=10.0, leave_center=False), "size", (inf, -inf)),
    ("star_enhance", dict(weight=1.0, threshold=10.0), "radius", WIDE),
    ("star_removal", dict(edge_detection=10, brightness_threshold=50, mask_threshold=50, inpaint_radius=3.0),
     "mask_size", (2**31 - 1,)),
    ("star_removal", dict(edge_detection=10, brightness_threshold=50, mask_size=1, mask_threshold=50),
     "inpaint_radius", WIDE),
    ("inpaint", dict(blur_radius=1.0, blur_weight=1.0, selection=box, selection_rect=(1, 1, 5, 5)), "radius", WIDE),
    ("inpaint", dict(radius=1.0, blur_weight=1.0, selection=box, selection_rect=(1, 1, 5, 5)), "blur_radius", WIDE),
    ("multiband_sharp", dict(weight1=1.0), "radius1", WIDE),
    ("smart_multiband_sharp", dict(weight=1.0, detail=0.0), "radius", (inf, -inf)),
    ("rotational_gradient", dict(angle=1.0, strength=1.0, center_x=4.0, center_y=4.0), "radius", WIDE),
    ("rotational_unsharp_masking", dict(angle=1.0, strength=1.0, step=1, lrgb=False, center_x=4.0, center_y=4.0),
     "radius", WIDE),
    ("guide_error_correction", dict(angle=1.0, brighter=0.0, strength=1.0), "radius", WIDE),
    ("defective_pixel_correction", dict(hot_threshold=10.0), "radius", WIDE),
    ("starry_mask", dict(multiplier=1.0, threshold=10.0), "radius", WIDE),
    ("self_flat", dict(level_max=10.0), "radius", WIDE),
    ("planetary_projection", dict(width=8, height=8, center_x=4.0, center_y=4.0, center_latitude=0.0, roll=0.0),
     "radius", (inf, -inf)),
    ("deconvolution_wiener", dict(gamma=0.1), "radius", WIDE),
    ("deconvolution_mem", dict(noise=1.0, iteration=1), "radius", WIDE),
    ("deconvolution_lucy", dict(adu=1.0, noise=1.0, iteration=1), "radius", WIDE),
    ("draw_points", dict(points=[1, 1], type=lumivex.DrawPointsType.MEDIAN), "radius", WIDE),
]
for name, others, key, values in SIZES:
    for value in values:
        CALLS.append(("%s %s=%r" % (name, key, value),
                      (lambda f, kw: lambda: f(img, **kw))(getattr(P, name), dict(others, **{key: value})),
                      ValueError, key))
# One value of a per-plane list is enough.
colour = Image.fromarray(np.ones((3, 8, 8), dtype=np.float32))
CALLS += [
    ("rank_filter radius per plane inf", lambda: P.rank_filter(colour, radius=[1.0, inf, 1.0], index=[1, 1, 1]),
     ValueError, "radius"),
    ("star_enhance radius per plane 1e6",
     lambda: P.star_enhance(colour, radius=[1.0, 1.0, 1e6], weight=[1.0] * 3, threshold=[10.0] * 3), ValueError,
     "radius"),
]

# An iteration count beyond the most the operation's dialog takes (9999): at
# 2**31 - 1 the run would take a week and nothing in a script stops it. Each
# row: the function, its other keywords, and the counts (one past the bound,
# so that a lost check fails here in seconds rather than hanging).
ITERATIONS = [
    ("deconvolution_lucy", dict(radius=1.0, adu=1.0, noise=1.0), (10000,)),
    ("deconvolution_mem", dict(radius=1.0, noise=1.0), (10000,)),
]
for name, others, counts in ITERATIONS:
    for count in counts:
        CALLS.append(("%s iteration=%r" % (name, count),
                      (lambda f, kw: lambda: f(img, **kw))(getattr(P, name), dict(others, iteration=count)),
                      ValueError, "iteration"))
# NONE samples nothing: the new image would be all zeros (a rotation's
# inside too).
NONE = lumivex.InterpolationMethod.NONE
CALLS += [
    ("change_resolution method NONE", lambda: P.change_resolution(img, width=16, height=16, method=NONE), ValueError,
     "method"),
    ("change_resolution method NONE by percent",
     lambda: P.change_resolution(img, width=200.0, height=200.0, unit=lumivex.ResolutionUnit.PERCENT, method=NONE),
     ValueError, "method"),
    ("rotate interpolation_method NONE", lambda: P.rotate(img, degrees=10.0, interpolation_method=NONE), ValueError,
     "interpolation_method"),
]
# An RGB, CMY or stacking composite by NONE copies whole-pixel shifts; a
# source placed between pixels, turned or scaled would be sampled by
# nothing.
STACK = dict(shift_x=0.0, shift_y=0.0, rotate=0.0, method=lumivex.StackingMethod.MEAN, interpolation_method=NONE)
CMY = {p + k: (1.0 if k == "scale" else 0.0) for p in ("c_", "m_", "y_") for k in ("shift_x", "shift_y", "rotate",
                                                                                  "scale")}
COMPOSITES = [
    ("rgb_composite", (img, img, img), dict(interpolation=NONE), "interpolation",
     (dict(g_shift_x=0.5), dict(b_rotate=3.0), dict(r_scale=1.5))),
    ("cmy_composite", (img, img, img), dict(CMY, interpolation=NONE), "interpolation",
     (dict(m_shift_y=-0.25), dict(y_rotate=1.0))),
    # The lightness composites sample every pixel, unmoved ones too.
    ("lrgb_composite", (img, colour), dict(interpolation=NONE), "interpolation",
     ({}, dict(rgb_shift_x=0.5), dict(l_rotate=2.0), dict(scale=0.75))),
    ("lab_composit", (img, colour), dict(interpolation=NONE), "interpolation",
     ({}, dict(ab_shift_y=1.5), dict(ab_rotate=-2.0))),
    ("stack", (img, img), STACK, "interpolation_method", (dict(shift_x=0.5), dict(rotate=10.0))),
]
for name, sources, others, key, placements in COMPOSITES:
    for placement in placements:
        CALLS.append(("%s %s=NONE %r" % (name, key, placement),
                      (lambda f, a, kw: lambda: f(*a, **kw))(getattr(P, name), sources, dict(others, **placement)),
                      ValueError, key))
# A required keyword left out names it, as Python's own functions do, where
# the run would have answered None.
CALLS += [
    ("honeycomb_to_rgb without cfa_gain",
     lambda: P.honeycomb_to_rgb(img, cfa=lumivex.CFAPattern.RGGB, direction=lumivex.HoneycombDirection.BOTH),
     TypeError, "'cfa_gain'"),
    ("honeycomb_to_rgb without any", lambda: P.honeycomb_to_rgb(img), TypeError, "'cfa', 'cfa_gain', and 'direction'"),
    ("set_level without gamma", lambda: P.set_level(img, min=1.0, max=2.0), TypeError, "'gamma'"),
    ("stack without its shift", lambda: P.stack(img, img, **{k: v for k, v in STACK.items() if k != "shift_x"}),
     TypeError, "'shift_x'"),
    ("cmy_composite without a scale",
     lambda: P.cmy_composite(img, img, img, **{k: v for k, v in CMY.items() if k != "y_scale"},
                             interpolation=lumivex.InterpolationMethod.BILINEAR), TypeError, "'y_scale'"),
]

# An argument that one choice needs, left out, is named as a required one
# is: the run would have answered None. Each row: the
# function, its sources, its keywords and the names the error gives.
MOSAIC = dict(shift_x=0.0, shift_y=0.0, rotate=0.0, outside_color=[0.0], use_level=True)
STACKED = dict(shift_x=0.0, shift_y=0.0, rotate=0.0, interpolation_method=lumivex.InterpolationMethod.BILINEAR)
PEN = dict(points=[1, 1], radius=1.0)
WEIGHTED, NBR = lumivex.StackingMethod.WEIGHTED_MEAN, lumivex.StackingMethod.NBR
POINTS = lumivex.DrawPointsType
CHOICES = [
    ("mosaic", (img, img), dict(MOSAIC, method=lumivex.MosaicMethod.TRANSPARENT), "'transparent_color'"),
    ("stack", (img, img), dict(STACKED, method=WEIGHTED), "'weight'"),
    ("stack", (img, img), dict(STACKED, method=NBR), "2 required keyword arguments: 'nbr_level' and 'nbr_pixel'"),
    ("stack", (img, img), dict(STACKED, method=NBR, nbr_pixel=1), "1 required keyword argument: 'nbr_level'"),
    ("stack", (img, img), dict(STACKED, method=NBR, nbr_level=1.0), "1 required keyword argument: 'nbr_pixel'"),
    ("draw_points", (img,), dict(PEN, type=POINTS.MEAN), "'weight'"),
    ("draw_points", (img,), dict(PEN, type=POINTS.COLOR), "'red', 'green', and 'blue'"),
    ("draw_points", (img,), dict(PEN, type=POINTS.COLOR, red=255), "2 required keyword arguments: 'green' and 'blue'"),
]
for name, sources, others, text in CHOICES:
    CALLS.append(("%s %r" % (name, others), (lambda f, a, kw: lambda: f(*a, **kw))(getattr(P, name), sources, others),
                  TypeError, "%s() missing %s" % (name, text) if "required" in text else text))
# With what the choice needs, or by a choice that needs nothing more, each
# runs.
for name, sources, others in [
    ("mosaic", (img, img), dict(MOSAIC, method=lumivex.MosaicMethod.TRANSPARENT, transparent_color=[0.0])),
    ("mosaic", (img, img), dict(MOSAIC, method=lumivex.MosaicMethod.OVERLAP)),
    ("stack", (img, img), dict(STACKED, method=WEIGHTED, weight=0.25)),
    ("stack", (img, img), dict(STACKED, method=NBR, nbr_level=1.0, nbr_pixel=1)),
    ("stack", (img, img), dict(STACKED, method=lumivex.StackingMethod.MEAN)),
    ("draw_points", (img,), dict(PEN, type=POINTS.MEAN, weight=1.0)),
    ("draw_points", (img,), dict(PEN, type=POINTS.MEDIAN)),
    ("draw_points", (img,), dict(points=[1, 1], type=POINTS.COLOR, red=255, green=0, blue=0)),
]:
    try:
        if getattr(P, name)(*sources, **others) is None:
            failures.append("%s %r: None" % (name, others))
    except BaseException as e:  # noqa: B036 - any error is the finding
        failures.append("%s %r: %s (%s)" % (name, others, type(e).__name__, e))

# None (or a value of another kind) where an argument cannot be None is a
# TypeError naming the call and the argument, as Python's own functions
# word it: a bool would have read None as False, an enum its default, a
# list "'NoneType' object is not iterable". Each row: the function, its
# sources, its keywords and the whole message.
TRANSPARENT, OVERLAP = lumivex.MosaicMethod.TRANSPARENT, lumivex.MosaicMethod.OVERLAP
INT32_RANGE = "int from -2147483648 to 2147483647"
NONES = [
    ("mosaic", (img, img), dict(MOSAIC, method=TRANSPARENT, transparent_color=None),
     "mosaic() argument 'transparent_color' must be a sequence of float, not None"),
    ("mosaic", (img, img), dict(MOSAIC, method=TRANSPARENT, transparent_color=5),
     "mosaic() argument 'transparent_color' must be a sequence of float, not int (5)"),
    ("mosaic", (img, img), dict(MOSAIC, method=OVERLAP, outside_color=None),
     "mosaic() argument 'outside_color' must be a sequence of float, not None"),
    ("mosaic", (img, img), dict(MOSAIC, method=None), "mosaic() argument 'method' must be an enum member, not None"),
    ("mosaic", (img, img), dict(MOSAIC, method=OVERLAP, use_level=None),
     "mosaic() argument 'use_level' must be bool, not None"),
    ("mosaic", (img, None), dict(MOSAIC, method=OVERLAP), "mosaic() argument 2 must be lumivex.Image, not None"),
    ("stack", (img, img), dict(STACKED, method=WEIGHTED, weight=None),
     "stack() argument 'weight' must be float, not None"),
    ("stack", (img, img), dict(STACKED, method=NBR, nbr_level=1.0, nbr_pixel=None),
     "stack() argument 'nbr_pixel' must be %s, not None" % INT32_RANGE),
    ("stack", (img, img), dict(STACKED, method=None), "stack() argument 'method' must be an enum member, not None"),
    ("draw_points", (img,), dict(PEN, type=POINTS.MEAN, weight=None),
     "draw_points() argument 'weight' must be float, not None"),
    ("gaussian_filter", (img,), dict(radius=None), "gaussian_filter() argument 'radius' must be float, not None"),
    ("crop", (img,), dict(left=None, top=0, right=4, bottom=4),
     "crop() argument 'left' must be %s, not None" % INT32_RANGE),
    ("rotate", (img,), dict(degrees=10.0, interpolation_method=None),
     "rotate() argument 'interpolation_method' must be an enum member, not None"),
    ("rotate", (img,), dict(degrees=10.0, expand=None), "rotate() argument 'expand' must be bool, not None"),
    ("draw_text", (img,), dict(x=1, y=1, text=None), "draw_text() argument 'text' must be str, not None"),
    ("invert", (None,), {}, "invert() argument 1 must be lumivex.Image, not None"),
]
for name, sources, others, text in NONES:
    label = "%s%r %r" % (name, tuple(None if s is None else "img" for s in sources), others)
    try:
        getattr(P, name)(*sources, **others)
        failures.append("%s: nothing raised" % label)
    except TypeError as e:
        if str(e) != text:
            failures.append("%s: %r, not %r" % (label, str(e), text))
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        failures.append("%s: %s (%s), not TypeError" % (label, type(e).__name__, e))
# None for an argument that may be left out, and that the choice does not
# need, is one left out: each runs, as without it.
for name, sources, others in [
    ("mosaic", (img, img), dict(MOSAIC, method=OVERLAP, transparent_color=None)),
    ("stack", (img, img), dict(STACKED, method=lumivex.StackingMethod.MEAN, weight=None, nbr_level=None)),
    ("draw_points", (img,), dict(PEN, type=POINTS.MEDIAN, weight=None)),
    ("gaussian_filter", (img,), dict(radius=1.0, dark_threshold=None)),
    ("rotate", (img,), dict(degrees=10.0, outside=None)),
]:
    try:
        got = getattr(P, name)(*sources, **others)
        alone = getattr(P, name)(*sources, **{k: v for k, v in others.items() if v is not None})
        if got is None or not np.array_equal(got.ToArray(), alone.ToArray()):
            failures.append("%s %r: not the image made without the None" % (name, others))
    except BaseException as e:  # noqa: B036 - any error is the finding
        failures.append("%s %r: %s (%s)" % (name, others, type(e).__name__, e))

# The same composites by NONE with whole-pixel shifts run and copy: each
# source's pixels land where the shift puts them.
shifted = P.rgb_composite(img, img, img, interpolation=NONE, g_shift_x=2.0, b_shift_y=-1.0)
if shifted is None:
    failures.append("rgb_composite by NONE with whole-pixel shifts: None")
else:
    planes = shifted.ToArray()
    source = img.ToArray()
    if not (np.array_equal(planes[0], source) and np.array_equal(planes[1][:, 2:], source[:, :-2]) and
            np.array_equal(planes[2][:-1], source[1:])):
        failures.append("rgb_composite by NONE with whole-pixel shifts is not the shifted sources")
moved = P.stack(img, img, **dict(STACK, shift_x=3.0, method=lumivex.StackingMethod.ADD))
if moved is None or not np.array_equal(moved.ToArray()[:, 3:], img.ToArray()[:, 3:] + img.ToArray()[:, :-3]):
    failures.append("stack by NONE with a whole-pixel shift is not the sum of the shifted source")

for label, call, kind, *text in CALLS:
    try:
        call()
        failures.append("%s: nothing raised" % label)
    except kind as e:
        if text and text[0] not in str(e):
            failures.append("%s: %r does not say %r" % (label, str(e), text[0]))
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        failures.append("%s: %s (%s), not %s" % (label, type(e).__name__, e, kind.__name__))

# Every path the module takes: one with an embedded NUL would name another
# file (the system ends the name at the NUL), so it is refused before
# anything is opened or written, as Python's open() refuses it.
folder = tempfile.mkdtemp()
plain = os.path.join(folder, "plain.fits")
assert lumivex.io.save(img, plain)
PATHS = [("save", lambda p: lumivex.io.save(img, p))]
PATHS += [(name, (lambda f: lambda p: f(p))(getattr(lumivex.io, name)))
          for name in sorted(dir(lumivex.io)) if name.startswith("open_")]
for name, call in PATHS:
    for path in (os.path.join(folder, "s\0x.fits"), plain + "\0x", "\0"):
        try:
            call(path)
            failures.append("%s(%r): nothing raised" % (name, path))
        except ValueError as e:
            if "null" not in str(e):
                failures.append("%s(%r): %r says nothing of the NUL" % (name, path, str(e)))
        except BaseException as e:  # noqa: B036 - the wrong kind is the finding
            failures.append("%s(%r): %s (%s), not ValueError" % (name, path, type(e).__name__, e))
if sorted(os.listdir(folder)) != ["plain.fits"]:
    failures.append("a refused path left files: %r" % sorted(os.listdir(folder)))
if len(PATHS) < 10:
    failures.append("only %d path-taking functions found" % len(PATHS))
if lumivex.io.open_fits(plain) is None:
    failures.append("the plain file does not open")

# A named pipe under a FITS or CR3 name would block the read until some
# writer came: it is refused as no regular file. Each read runs in a child,
# so that one that blocks fails here rather than hanging the test.
for name, opener in (("pipe.fits", lumivex.io.open_fits), ("pipe.cr3", lumivex.io.open_canon),
                     ("pipe.fts", lumivex.io.open)):
    pipe = os.path.join(folder, name)
    os.mkfifo(pipe)
    pid = os.fork()
    if pid == 0:
        try:
            os._exit(0 if opener(pipe) is None else 1)
        except BaseException:  # noqa: B036 - any failure is the child's answer
            os._exit(2)
    for _ in range(600):
        done, status = os.waitpid(pid, os.WNOHANG)
        if done:
            break
        time.sleep(0.05)
    else:
        os.kill(pid, signal.SIGKILL)
        os.waitpid(pid, 0)
        failures.append("%s: the read blocked" % name)
        continue
    if os.waitstatus_to_exitcode(status) != 0:
        failures.append("%s: the read answered %d, not None" % (name, os.waitstatus_to_exitcode(status)))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
