"""A script's arguments that the operations cannot use are a TypeError naming
the call and the argument, as Python's own functions word it, on every path
that reaches the operations: the selection keywords, enum arguments given
anything but a member of their own class, the centres of the composites
(all of them or none, each a point), and the arguments a choice needs
(draw_points by its type). None stands for a nullable argument left out;
for any other it is a value of the wrong kind. Beside each refusal, the
calls that must still work."""
import sys

import numpy as np

import lumivex

P, Image = lumivex.processing, lumivex.Image
failures = []

img = Image.fromarray(np.arange(64, dtype=np.float32).reshape(8, 8))
colour = Image.fromarray(np.arange(3 * 64, dtype=np.float32).reshape(3, 8, 8))
BOX, RECT = lumivex.SelectionType.BOX, (1, 2, 5, 6)
SEL = dict(selection=BOX, selection_rect=RECT)
INT32 = "int from -2147483648 to 2147483647"
RECT_KIND = "a sequence of 4 %s (left, top, right, bottom)" % INT32
POINTS, FLIP, SMALL = lumivex.DrawPointsType, lumivex.FlipMethod, lumivex.MaskSize.SMALL
BILINEAR = lumivex.InterpolationMethod.BILINEAR
STACKED = dict(shift_x=0.0, shift_y=0.0, rotate=0.0, method=lumivex.StackingMethod.MEAN,
               interpolation_method=BILINEAR)
CMY = {p + k: (1.0 if k == "scale" else 0.0) for p in ("c_", "m_", "y_")
       for k in ("shift_x", "shift_y", "rotate", "scale")}
CMY["interpolation"] = BILINEAR
XY = [3.0, 4.0]
GUARDS3 = dict(use_dark_threshold=[False] * 3, dark_threshold=[0.0] * 3, dark_threshold_buffer=[0.0] * 3,
               use_highlight_threshold=[False] * 3, highlight_threshold=[0.0] * 3,
               highlight_threshold_buffer=[0.0] * 3)
SMART3 = dict(radius=[1.0] * 3, weight=[1.0] * 3, detail=[0.0] * 3, use_dark_threshold=[False] * 3,
              dark_threshold=[0.0] * 3, dark_buffer=[0.0] * 3, use_highlight_threshold=[False] * 3,
              highlight_threshold=[0.0] * 3, highlight_buffer=[0.0] * 3, brighter=[0.0] * 3)
PLANAR3 = dict(left_r=[2, 2], left_g=[2, 2], left_b=[2, 2], right_r=[6, 6], right_g=[6, 6], right_b=[6, 6],
               coefficient=[1.0] * 3, constant=[0.0] * 3)
BAYER = dict(cfa=lumivex.CFAPattern.RGGB, bits=lumivex.SourceType.INT8, color_bits=lumivex.SourceType.INT8,
             cfa_gain=[1.0] * 4, level_cut=False, subtract_min=False, cfa_min=[0.0] * 4,
             dispose_method=next(iter(lumivex.BayerDisposeMethod.__members__.values())),
             roundup_g_method=next(iter(lumivex.BayerRoundUpGMethod.__members__.values())))
SHARP3 = dict(radius=[1.0] * 3, weight=[1.0] * 3, use_dark_threshold=[False] * 3, dark_threshold=[0.0] * 3,
              dark_buffer=[0.0] * 3, use_highlight_threshold=[False] * 3, highlight_threshold=[0.0] * 3,
              highlight_buffer=[0.0] * 3, use_brighter=[False] * 3, brighter=[0.0] * 3)
RGB3 = (img, img, img)
CENTRES = dict(r_center=XY, g_center=XY, b_center=XY)

# Each row: the function, its sources, its keywords, the error's kind and
# its whole text (or, ending in "...", its beginning).
ROWS = [
    # The selection keywords, by a unary, a binary and a ternary call.
    ("invert", (img,), dict(SEL, selection_reversed=None), TypeError,
     "invert() argument 'selection_reversed' must be bool, not None"),
    ("invert", (img,), dict(SEL, selection_reversed="yes"), TypeError,
     "invert() argument 'selection_reversed' must be bool, not str ('yes')"),
    ("invert", (img,), dict(selection=BOX, selection_rect=None), TypeError,
     "invert() argument 'selection_rect' must be %s, not None" % RECT_KIND),
    ("invert", (img,), dict(selection=BOX, selection_rect=5), TypeError,
     "invert() argument 'selection_rect' must be %s, not int (5)" % RECT_KIND),
    ("invert", (img,), dict(selection=BOX, selection_rect=("1", 2, 5, 6)), TypeError,
     "invert() argument 'selection_rect' must be %s, not list (['1', 2, 5, 6])" % RECT_KIND),
    ("invert", (img,), dict(selection=BOX, selection_rect=(1, 2, 5, 1 << 40)), ValueError,
     "invert() argument 'selection_rect' must be %s, not list ([1, 2, 5, %d])" % (RECT_KIND, 1 << 40)),
    ("invert", (img,), dict(selection=BOX, selection_rect=(1, 2, 5)), ValueError,
     "invert() argument 'selection_rect' must hold 4 items (left, top, right, bottom), not 3"),
    # A fifth number would be passed over unread: a rectangle of five is as
    # wrong as one of three, in any sequence and by any kind of call.
    ("invert", (img,), dict(selection=BOX, selection_rect=[1, 2, 5, 6, 99]), ValueError,
     "invert() argument 'selection_rect' must hold 4 items (left, top, right, bottom), not 5"),
    ("invert", (img,), dict(selection=BOX, selection_rect=iter(range(6))), ValueError,
     "invert() argument 'selection_rect' must hold 4 items (left, top, right, bottom), not 6"),
    ("gaussian_filter", (img,), dict(selection=BOX, selection_rect=(1, 2, 5, 6, 7), radius=1.0), ValueError,
     "gaussian_filter() argument 'selection_rect' must hold 4 items (left, top, right, bottom), not 5"),
    ("stack", (img, img), dict(STACKED, selection=BOX, selection_rect=(1, 2, 5, 6, 7)), ValueError,
     "stack() argument 'selection_rect' must hold 4 items (left, top, right, bottom), not 5"),
    ("rgb_composite", RGB3, dict(selection=BOX, selection_rect=(1, 2, 5, 6, 7)), ValueError,
     "rgb_composite() argument 'selection_rect' must hold 4 items (left, top, right, bottom), not 5"),
    ("invert", (img,), dict(selection=None, selection_rect=RECT), TypeError,
     "invert() argument 'selection' must be lumivex.SelectionType, not None"),
    ("invert", (img,), dict(selection=1, selection_rect=RECT), TypeError,
     "invert() argument 'selection' must be lumivex.SelectionType, not int (1)"),
    ("invert", (img,), dict(SEL, selection_blur=None), TypeError,
     "invert() argument 'selection_blur' must be float, not None"),
    ("invert", (img,), dict(SEL, selection_blur="2"), TypeError,
     "invert() argument 'selection_blur' must be float, not str ('2')"),
    ("invert", (img,), dict(SEL, selection_blur=float("nan")), ValueError,
     "invert() argument 'selection_blur' must be a number, not nan"),
    ("gaussian_filter", (img,), dict(SEL, radius=1.0, selection_reversed=None), TypeError,
     "gaussian_filter() argument 'selection_reversed' must be bool, not None"),
    ("stack", (img, img), dict(STACKED, selection=BOX, selection_rect=None), TypeError,
     "stack() argument 'selection_rect' must be %s, not None" % RECT_KIND),
    ("rgb_composite", RGB3, dict(SEL, selection_reversed=None), TypeError,
     "rgb_composite() argument 'selection_reversed' must be bool, not None"),
    # An enum argument given an int, a str, a member of another class or a
    # number no member has: required, defaulted, in an overload, a list.
    ("flip", (img,), dict(method=1), TypeError, "flip() argument 'method' must be an enum member, not int (1)"),
    ("flip", (img,), dict(method="MIRROR"), TypeError,
     "flip() argument 'method' must be an enum member, not str ('MIRROR')"),
    ("flip", (img,), dict(method=FLIP(7)), TypeError,
     "flip() argument 'method' must be an enum member, not FlipMethod..."),
    ("flip", (img,), dict(method=lumivex.CFAPattern.RGGB), TypeError,
     "flip() argument 'method' must be a member of lumivex.FlipMethod, not CFAPattern..."),
    ("rotate", (img,), dict(degrees=10.0, interpolation_method=1), TypeError,
     "rotate() argument 'interpolation_method' must be an enum member, not int (1)"),
    ("rgb_composite", RGB3, dict(interpolation=0), TypeError,
     "rgb_composite() argument 'interpolation' must be an enum member, not int (0)"),
    ("draw_points", (img,), dict(points=[1, 1], type=0, red=1, green=2, blue=3), TypeError,
     "draw_points() argument 'type' must be an enum member, not int (0)"),
    ("nebula_smoothing", (img,), dict(radius=1.0, mask_size=1, threshold=10.0), TypeError,
     "nebula_smoothing() argument 'mask_size' must be an enum member, not int (1)"),
    ("nebula_smoothing", (colour,), dict(radius=[1.0] * 3, mask_size=[SMALL, 1, SMALL], threshold=[10.0] * 3),
     TypeError,
     "nebula_smoothing() argument 'mask_size' must be a sequence of enum members, not list..."),
    # The centres of a composite: all of them or none, each a point.
    ("rgb_composite", RGB3, dict(r_center=XY), TypeError,
     "rgb_composite() missing 2 required keyword arguments: 'g_center' and 'b_center'"),
    ("rgb_composite", RGB3, dict(b_center=XY, r_center=XY), TypeError,
     "rgb_composite() missing 1 required keyword argument: 'g_center'"),
    ("rgb_composite", RGB3, dict(CENTRES, g_center=None), TypeError,
     "rgb_composite() argument 'g_center' must be a sequence of float, not None"),
    ("rgb_composite", RGB3, dict(CENTRES, r_center=[1.0]), TypeError,
     "rgb_composite() argument 'r_center' must be a sequence of float of length 2, not list ([1.0])"),
    ("rgb_composite", RGB3, dict(CENTRES, b_center=(1.0, 2.0, 3.0)), TypeError,
     "rgb_composite() argument 'b_center' must be a sequence of float of length 2, not tuple ((1.0, 2.0, 3.0))"),
    ("cmy_composite", RGB3, dict(CMY, m_center=XY), TypeError,
     "cmy_composite() missing 2 required keyword arguments: 'c_center' and 'y_center'"),
    ("cmy_composite", RGB3, dict(CMY, c_center=XY, m_center=XY, y_center=[]), TypeError,
     "cmy_composite() argument 'y_center' must be a sequence of float of length 2, not list ([])"),
    ("lrgb_composite", (img, colour), dict(l_center=XY), TypeError,
     "lrgb_composite() missing 1 required keyword argument: 'rgb_center'"),
    ("lab_composit", (img, colour), dict(ab_center=XY), TypeError,
     "lab_composit() missing 1 required keyword argument: 'l_center'"),
    ("lrgb_composite_preview", (img, colour), dict(l_center=[1.0], rgb_center=XY), TypeError,
     "lrgb_composite_preview() argument 'l_center' must be a sequence of float of length 2, not list ([1.0])"),
    ("stack", (img, img), dict(STACKED, center=[1.0, 2.0, 3.0]), TypeError,
     "stack() argument 'center' must be a sequence of float of length 2, not list ([1.0, 2.0, 3.0])"),
    # One value per channel of a colour image: lists of three, each named
    # for another length, whichever list it is.
    ("gaussian_filter", (colour,), dict(GUARDS3, radius=[1.0, 1.0]), TypeError,
     "gaussian_filter() argument 'radius' must be a sequence of float of length 3, not list ([1.0, 1.0])"),
    ("mean_filter", (colour,), dict(GUARDS3, radius=[1.0] * 3, weight=[1.0] * 3, use_dark_threshold=[False] * 2),
     TypeError, "mean_filter() argument 'use_dark_threshold' must be a sequence of bool of length 3, "
     "not list ([False, False])"),
    ("rank_filter", (colour,), dict(radius=[1.0] * 3, index=[1] * 4), TypeError,
     "rank_filter() argument 'index' must be a sequence of %s of length 3, not list ([1, 1, 1, 1])" % INT32),
    ("star_enhance", (colour,), dict(radius=[1.0] * 3, weight=[1.0], threshold=[10.0] * 3), TypeError,
     "star_enhance() argument 'weight' must be a sequence of float of length 3, not list ([1.0])"),
    ("star_sharp", (colour,), dict(radius=[2.0] * 3, size=[0.5] * 3, threshold=[10.0] * 2, leave_center=False),
     TypeError, "star_sharp() argument 'threshold' must be a sequence of float of length 3, not list ([10.0, 10.0])"),
    ("nebula_smoothing", (colour,), dict(radius=[1.0] * 3, mask_size=[lumivex.MaskSize.SMALL] * 2,
                                         threshold=[10.0] * 3), TypeError,
     "nebula_smoothing() argument 'mask_size' must be a sequence of enum members of length 3, not list..."),
    ("unsharp_masking", (colour,), dict(radius=[1.0] * 3, weight=[1.0] * 3, threshold=[0.0] * 4), TypeError,
     "unsharp_masking() argument 'threshold' must be a sequence of float of length 3, not list..."),
    # None for an argument that takes none, of an operation with a form of
    # one value and one of a list per plane: named as Python names it.
    ("unsharp_masking", (img,), dict(radius=None, weight=1.0), TypeError,
     "unsharp_masking() argument 'radius' must be float, not None"),
    ("unsharp_masking", (colour,), dict(radius=None, weight=[1.0] * 3, threshold=[0.0] * 3), TypeError,
     "unsharp_masking() argument 'radius' must be float, not None"),
    ("unsharp_masking", (img,), dict(radius=1.0, weight=None), TypeError,
     "unsharp_masking() argument 'weight' must be float, not None"),
    ("sharp_filter", (colour,), dict(SHARP3, brighter=[0.0] * 2), TypeError,
     "sharp_filter() argument 'brighter' must be a sequence of float of length 3, not list ([0.0, 0.0])"),
    ("multiband_sharp", (colour,), dict(radius1=[1.0] * 2, weight1=[1.0] * 3), TypeError,
     "multiband_sharp() argument 'radius1' must be a sequence of float of length 3, not list ([1.0, 1.0])"),
    ("smart_multiband_sharp", (colour,), dict(SMART3, detail=[0.0] * 4), TypeError,
     "smart_multiband_sharp() argument 'detail' must be a sequence of float of length 3, not list..."),
    ("brightness_adjustment", (colour,), dict(brightness=[0.0] * 2, contrast=[1.0] * 3), TypeError,
     "brightness_adjustment() argument 'brightness' must be a sequence of float of length 3, not list ([0.0, 0.0])"),
    ("auto_stretch", (colour,), dict(neutral_gray=False, filter=[1.0] * 3, bg_mean=[0.0] * 2, sigma=[1.0] * 3,
                                     offset=[0.0] * 3), TypeError,
     "auto_stretch() argument 'bg_mean' must be a sequence of float of length 3, not list ([0.0, 0.0])"),
    ("auto_stretch", (colour,), dict(filter_r=1.0, filter_g=1.0, filter_b=1.0, background=[0, 0, 0], crop=0,
                                     offset=[0.0] * 3), TypeError,
     "auto_stretch() argument 'background' must be a sequence of %s of length 4, not list ([0, 0, 0])" % INT32),
    # Other lists of a fixed length: a matrix, a point, a rectangle.
    ("color_adjustment", (colour,), dict(matrix=[1.0] * 8, strength=1.0, tone=lumivex.ToneMode.NONE,
                                         round_zero=False), TypeError,
     "color_adjustment() argument 'matrix' must be a sequence of float of length 9, not list..."),
    ("simple_parabolic_flattening", (img,), dict(center=[4], coefficient=1.0, constant=0.0), TypeError,
     "simple_parabolic_flattening() argument 'center' must be a sequence of %s of length 2, not list ([4])" % INT32),
    ("simple_planar_flattening", (colour,), dict(PLANAR3, constant=[0.0] * 2), TypeError,
     "simple_planar_flattening() argument 'constant' must be a sequence of float of length 3, not list ([0.0, 0.0])"),
    ("color_adjustment", (colour,), dict(matrix=[1.0] * 9, strength=1.0, tone=lumivex.ToneMode.VALUE,
                                         round_zero=False), TypeError,
     "color_adjustment() missing 1 required keyword argument: 'tone_offset'"),
    ("bayer_to_rgb", (img,), dict(BAYER, cut_exterior=[0, 0, 0]), TypeError,
     "bayer_to_rgb() argument 'cut_exterior' must be a sequence of %s of length 4, not list ([0, 0, 0])" % INT32),
    # What draw_points needs follows its type: none of what another type
    # takes is named.
    ("draw_points", (img,), dict(type=POINTS.COLOR), TypeError,
     "draw_points() missing 4 required keyword arguments: 'blue', 'green', 'points', and 'red'"),
    ("draw_points", (img,), dict(points=[1, 1], type=POINTS.COLOR), TypeError,
     "draw_points() missing 3 required keyword arguments: 'blue', 'green', and 'red'"),
    ("draw_points", (img,), dict(type=POINTS.COLOR, red=1, green=2, blue=3), TypeError,
     "draw_points() missing 1 required keyword argument: 'points'"),
    ("draw_points", (img,), dict(type=POINTS.MEAN), TypeError,
     "draw_points() missing 3 required keyword arguments: 'points', 'radius', and 'weight'"),
    ("draw_points", (img,), dict(type=POINTS.MEDIAN), TypeError,
     "draw_points() missing 2 required keyword arguments: 'points' and 'radius'"),
    ("draw_points", (img,), dict(type=None), TypeError,
     "draw_points() argument 'type' must be an enum member, not None"),
    ("draw_points", (img,), dict(type=2, radius=1.0), TypeError,
     "draw_points() argument 'type' must be an enum member, not int (2)"),
]
# An open's list too, refused before the file is looked for.
ROWS.append(("movie_frame", ("no such movie.avi",), dict(frame=0, crop=[0, 0, 4]), TypeError,
             "movie_frame() argument 'crop' must be a sequence of %s of length 4, not list ([0, 0, 4])" % INT32))
for name, sources, others, kind, text in ROWS:
    label = "%s(%s, %r)" % (name, len(sources), others)
    try:
        got = getattr(lumivex.io if name == "movie_frame" else P, name)(*sources, **others)
        failures.append("%s: nothing raised (%s)" % (label, "None" if got is None else "an image"))
    except kind as e:
        ok = str(e).startswith(text[:-3]) if text.endswith("...") else str(e) == text
        if not ok:
            failures.append("%s: %r, not %r" % (label, str(e), text))
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        failures.append("%s: %s (%s), not %s" % (label, type(e).__name__, e, kind.__name__))


def run(name, sources, others):
    """The image of the call, or None with the failure noted."""
    try:
        got = getattr(P, name)(*sources, **others)
    except BaseException as e:  # noqa: B036 - any error is the finding
        failures.append("%s %r: %s (%s)" % (name, others, type(e).__name__, e))
        return None
    if got is None:
        failures.append("%s %r: None" % (name, others))
    return got


# Calls that must still work: each made, and where it gives the same as
# another call (None for a nullable argument as it left out, a
# non-reversed selection as its default), the same image.
RUNS = [
    ("invert", (img,), dict(SEL, selection_reversed=False), dict(SEL)),
    ("invert", (img,), dict(SEL, selection_reversed=0, selection_blur=0), dict(SEL)),
    ("invert", (img,), dict(SEL, selection_reversed=True, selection_blur=1.5), None),
    ("invert", (img,), dict(selection=BOX, selection_reversed=None), dict()),
    ("gaussian_filter", (img,), dict(SEL, radius=1.0), None),
    ("flip", (img,), dict(method=FLIP.MIRROR), None),
    ("rotate", (img,), dict(degrees=10.0, interpolation_method=lumivex.InterpolationMethod.BICUBIC), None),
    ("nebula_smoothing", (colour,), dict(radius=[1.0] * 3, mask_size=[lumivex.MaskSize.SMALL] * 3,
                                         threshold=[10.0] * 3), None),
    ("rgb_composite", RGB3, dict(r_center=None, g_center=None, b_center=None), dict()),
    ("rgb_composite", RGB3, dict(CENTRES, interpolation=BILINEAR), None),
    ("cmy_composite", RGB3, dict(CMY, c_center=XY, m_center=(3, 4), y_center=XY), None),
    ("lrgb_composite", (img, colour), dict(l_center=XY, rgb_center=XY), None),
    ("lrgb_composite", (img, colour), dict(l_center=None), dict()),
    ("lab_composit", (img, colour), dict(l_center=XY, ab_center=XY), None),
    ("stack", (img, img), dict(STACKED, center=XY), None),
    ("gaussian_filter", (colour,), dict(GUARDS3, radius=[1.0] * 3), None),
    ("mean_filter", (colour,), dict(GUARDS3, radius=[1.0] * 3, weight=[1.0] * 3), None),
    ("rank_filter", (colour,), dict(radius=[1.0] * 3, index=[1] * 3), None),
    ("star_enhance", (colour,), dict(radius=[1.0] * 3, weight=[1.0] * 3, threshold=[10.0] * 3), None),
    ("unsharp_masking", (colour,), dict(radius=[1.0] * 3, weight=[1.0] * 3, threshold=[0.0] * 3), None),
    ("unsharp_masking", (img,), dict(radius=1.0, weight=1.0, threshold=None), dict(radius=1.0, weight=1.0)),
    ("sharp_filter", (colour,), SHARP3, None),
    ("color_adjustment", (colour,), dict(matrix=[1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0], strength=1.0,
                                         tone=lumivex.ToneMode.VALUE, tone_offset=0.0, round_zero=False), None),
    ("smart_multiband_sharp", (colour,), SMART3, None),
    ("multiband_sharp", (colour,), dict(radius1=[1.0] * 3, weight1=[1.0] * 3), None),
    ("brightness_adjustment", (colour,), dict(brightness=[0.0] * 3, contrast=[1.0] * 3), None),
    ("simple_parabolic_flattening", (img,), dict(center=[4, 4], coefficient=1.0, constant=0.0), None),
    ("simple_planar_flattening", (colour,), PLANAR3, None),
    ("draw_points", (img,), dict(points=[1, 1], type=POINTS.COLOR, red=1, green=2, blue=3), None),
    ("draw_points", (img,), dict(points=[1, 1], type=POINTS.MEDIAN, radius=1.0), None),
    ("draw_points", (img,), dict(points=[1, 1], type=POINTS.MEAN, radius=1.0, weight=1.0), None),
]
for name, sources, others, same in RUNS:
    got = run(name, sources, others)
    if got is None or same is None:
        continue
    alone = run(name, sources, same)
    if alone is not None and not np.array_equal(got.ToArray(), alone.ToArray()):
        failures.append("%s %r: not the image of %r" % (name, others, same))

# The flip mirrors, by numpy's own reading.
flipped = run("flip", (img,), dict(method=FLIP.MIRROR))
if flipped is not None and not np.array_equal(flipped.ToArray(), np.flip(img.ToArray(), axis=-1)):
    failures.append("flip MIRROR: not numpy's flip of the columns")
# The selection's inside only is inverted, its outside kept; reversed, the
# other way round.
whole = img.ToArray()
inside = np.zeros(whole.shape, dtype=bool)
inside[..., RECT[1]:RECT[3], RECT[0]:RECT[2]] = True
for reversed_, changed in [(False, inside), (True, ~inside)]:
    got = run("invert", (img,), dict(SEL, selection_reversed=reversed_))
    if got is not None:
        arr = got.ToArray()
        if not np.array_equal(arr[~changed], whole[~changed]) or np.array_equal(arr[changed], whole[changed]):
            failures.append("invert selection_reversed=%r: wrong part inverted" % reversed_)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
