"""A selection rectangle is four coordinates in the order left, top, right,
bottom, with the left edge not right of the right one and the top not below
the bottom. Anything else names the call and the argument: corners given
the other way round or of no width or height (which would leave no rectangle
and have the whole image processed), a set or a mapping of four items (which
iterate in an order of their own), a sequence of three, numbers with a
fraction or arrays of one item (which would be cut to whole numbers, as a
Python float is not), bools. A rectangle without its selection, or beside a
mask, is refused too: it would be passed over. Beside each refusal, the
rectangles that still select, each changing only its inside."""
import sys
from decimal import Decimal
from fractions import Fraction

import numpy as np

import lumivex

P, Image = lumivex.processing, lumivex.Image
failures = []

src = np.arange(64, dtype=np.float32).reshape(8, 8)
img = Image.fromarray(src)
BOX = lumivex.SelectionType.BOX
STACKED = dict(shift_x=0.0, shift_y=0.0, rotate=0.0, method=lumivex.StackingMethod.MEAN,
               interpolation_method=lumivex.InterpolationMethod.BILINEAR)
KIND = "a sequence of 4 int from -2147483648 to 2147483647 (left, top, right, bottom)"
ORDER = "must have left <= right and top <= bottom (left, top, right, bottom)"
EMPTY = "must hold a pixel (left < right and top < bottom)"

# Each row: the rectangle, the error's kind and the text after
# "<call>() argument 'selection_rect' ".
BAD = [
    ("corners swapped", [5, 5, 1, 1], ValueError, ORDER + ", not list ([5, 5, 1, 1])"),
    ("left right of right", (5, 1, 1, 5), ValueError, ORDER + ", not list ([5, 1, 1, 5])"),
    ("top below bottom", (1, 5, 5, 1), ValueError, ORDER + ", not list ([1, 5, 5, 1])"),
    ("right one left of left", (3, 0, 2, 8), ValueError, ORDER + ", not list ([3, 0, 2, 8])"),
    ("a set", {1, 2, 5, 6}, TypeError, "must be %s, not set ({1, 2, 5, 6})" % KIND),
    ("a frozenset", frozenset((1, 2, 5, 6)), TypeError, "must be %s, not frozenset (frozenset({1, 2, 5, 6}))" % KIND),
    ("a dict", {1: 0, 2: 0, 5: 0, 6: 0}, TypeError, "must be %s, not dict ({1: 0, 2: 0, 5: 0, 6: 0})" % KIND),
    ("a dict's keys", {1: 0, 2: 0, 5: 0, 6: 0}.keys(), TypeError,
     "must be %s, not dict_keys (dict_keys([1, 2, 5, 6]))" % KIND),
    ("three items", (1, 2, 5), ValueError, "must hold 4 items (left, top, right, bottom), not 3"),
    ("no width", [5, 2, 5, 15], ValueError, EMPTY + ", not list ([5, 2, 5, 15])"),
    ("no pixel at the origin", [0, 0, 0, 0], ValueError, EMPTY + ", not list ([0, 0, 0, 0])"),
    ("no height", (1, 3, 6, 3), ValueError, EMPTY + ", not list ([1, 3, 6, 3])"),
    ("a Python float", (1.0, 2, 5, 6), TypeError, "must be %s, not list ([1.0, 2, 5, 6])" % KIND),
    ("numpy float32 items", np.array([1, 2, 5, 6], dtype=np.float32), TypeError,
     "must be %s, not list ([1.0, 2.0, 5.0, 6.0])" % KIND),
    ("a float32 of a fraction", (1, np.float32(2.5), 5, 6), TypeError, "must be %s, not list ([1, 2.5, 5, 6])" % KIND),
    ("a Fraction", (Fraction(3, 2), 2, 5, 6), TypeError, "must be %s, not list ([Fraction(3, 2), 2, 5, 6])" % KIND),
    ("a whole Fraction", (1, 2, Fraction(5), 6), TypeError, "must be %s, not list ([1, 2, Fraction(5, 1), 6])" % KIND),
    ("a Decimal", (1, 2, 5, Decimal("6.7")), TypeError, "must be %s, not list ([1, 2, 5, Decimal('6.7')])" % KIND),
    ("a 4 x 1 array", np.array([[1], [2], [5], [6]]), TypeError,
     "must be %s, not list ([array([1]), array([2]), array([5]), array([6])])" % KIND),
    ("a bool", (True, 2, 5, 6), TypeError, "must be %s, not list ([True, 2, 5, 6])" % KIND),
    ("a numpy bool", (1, 2, 5, np.True_), TypeError, "must be %s, not list ([1, 2, 5, True])" % KIND),
]
# A unary, a binary and a ternary call.
CALLS = [
    ("invert", (img,), dict()),
    ("stack", (img, img), STACKED),
    ("rgb_composite", (img, img, img), dict()),
]
for name, sources, others in CALLS:
    for label, rect, kind, text in BAD:
        want = "%s() argument 'selection_rect' %s" % (name, text)
        try:
            getattr(P, name)(*sources, selection=BOX, selection_rect=rect, **others)
            failures.append("%s, %s: nothing raised" % (name, label))
        except kind as e:
            if str(e) != want:
                failures.append("%s, %s: %r, not %r" % (name, label, str(e), want))
        except BaseException as e:  # noqa: B036 - the wrong kind is the finding
            failures.append("%s, %s: %s (%s), not %s" % (name, label, type(e).__name__, e, kind.__name__))


# A rectangle that no selection takes: the call named with what is missing.
MISUSED = [
    ("no selection", dict(selection_rect=(1, 2, 5, 6)), "is given without 'selection' (a lumivex.SelectionType)"),
    ("no selection, blurred", dict(selection_rect=[1, 2, 5, 6], selection_blur=2.0),
     "is given without 'selection' (a lumivex.SelectionType)"),
    ("beside a mask", dict(mask=img, selection=BOX, selection_rect=(1, 2, 5, 6)), "cannot be given with 'mask'"),
    ("beside a mask, no selection", dict(mask=img, selection_rect=(1, 2, 5, 6)), "cannot be given with 'mask'"),
]
for name, sources, others in CALLS:
    for label, given, text in MISUSED:
        want = "%s() argument 'selection_rect' %s" % (name, text)
        try:
            getattr(P, name)(*sources, **given, **others)
            failures.append("%s, %s: nothing raised" % (name, label))
        except TypeError as e:
            if str(e) != want:
                failures.append("%s, %s: %r, not %r" % (name, label, str(e), want))
        except BaseException as e:  # noqa: B036 - the wrong kind is the finding
            failures.append("%s, %s: %s (%s), not TypeError" % (name, label, type(e).__name__, e))


def gen(*items):
    yield from items


class Index:
    """An integer by the index protocol alone, as Python's slices take one."""

    def __init__(self, value):
        self.value = value

    def __index__(self):
        return self.value


# Rectangles that select: the inverted image inside them (numpy's own
# negation over the whole image, cut to the rectangle), the source outside.
whole = P.invert(img).ToArray()
GOOD = [
    ("a tuple", (1, 2, 5, 6), (1, 2, 5, 6)),
    ("a list", [0, 0, 8, 3], (0, 0, 8, 3)),
    ("a generator", gen(2, 1, 7, 7), (2, 1, 7, 7)),
    ("a range", range(2, 6), (2, 3, 4, 5)),
    ("a numpy array", np.array([3, 3, 6, 4]), (3, 3, 6, 4)),
    ("a uint8 array", np.array([0, 1, 8, 2], dtype=np.uint8), (0, 1, 8, 2)),
    ("numpy integer scalars", (np.int16(1), np.int64(1), np.uint32(7), np.int8(8)), (1, 1, 7, 8)),
    ("0-d integer arrays", [np.array(2), np.array(0), np.array(3), np.array(8)], (2, 0, 3, 8)),
    ("a one-pixel rectangle", (4, 4, 5, 5), (4, 4, 5, 5)),
    ("an index object", (Index(1), 2, Index(6), 7), (1, 2, 6, 7)),
]
for label, rect, (left, top, right, bottom) in GOOD:
    try:
        got = P.invert(img, selection=BOX, selection_rect=rect).ToArray()
    except BaseException as e:  # noqa: B036 - any error is the finding
        failures.append("%s: %s (%s)" % (label, type(e).__name__, e))
        continue
    inside = np.zeros(got.shape, dtype=bool)
    inside[..., top:bottom, left:right] = True
    before = src.reshape(got.shape)
    if not np.array_equal(got[inside], whole[inside]):
        failures.append("%s: the inside is not inverted" % label)
    if not np.array_equal(got[~inside], before[~inside]):
        failures.append("%s: the outside changed" % label)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
