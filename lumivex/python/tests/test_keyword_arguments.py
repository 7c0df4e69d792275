"""Keyword arguments into operation parameters (one probe parameter of every
type, and an overloaded probe) and into the selection context of a call."""
import sys

import lumivex
import pyhost

failures = []
CFA = lumivex.CFAPattern


def check(cond, what):
    if not cond:
        failures.append(what)


def converted(which="every", **kwargs):
    return pyhost.parameters(which, **kwargs)


def gen(*items):
    yield from items


class Lookalike:
    """Has the attributes of an enum member, of a class the registry does not know."""
    name = "RGGB"


# (keyword, value, type number, script text); None: the argument is dropped.
TYPES = [
    ("bool", True, 1, "True"),
    ("bool", 0, 1, "False"),
    ("int32", 5, 2, "5"),
    ("int32", -(1 << 31), 2, str(-(1 << 31))),
    ("int64", 1 << 40, 3, str(1 << 40)),
    ("uint32", 7, 4, "7"),
    ("uint64", (1 << 64) - 1, 5, str((1 << 64) - 1)),
    ("float32", 0.1, 6, "0.1"),
    ("float32", 2, 6, "2.0"),
    ("float64", 2, 7, "2.0"),
    ("float64", 0.1, 7, "0.1"),
    ("string", "abc", 8, '"abc"'),
    ("enum", CFA.RGGB, 10, "lumivex.CFAPattern.RGGB"),
    ("bool_array", [True, False], 11, "[True, False]"),
    ("int32_array", (3, 1, 2), 12, "[3, 1, 2]"),
    ("int32_array", gen(4, 5), 12, "[4, 5]"),
    ("int64_array", [1 << 40], 13, "[%d]" % (1 << 40)),
    ("uint32_array", range(3), 14, "[0, 1, 2]"),
    ("uint64_array", [], 15, "[]"),
    ("float32_array", [0.5, 2], 16, "[0.5, 2.0]"),
    ("float64_array", (x / 4 for x in range(2)), 17, "[0.0, 0.25]"),
    ("string_array", "abc", 18, '["a", "b", "c"]'),
    ("string_array", ["xy", "z"], 18, '["xy", "z"]'),
    ("enum_array", [CFA.RGGB, CFA.GBRG], 20, "[lumivex.CFAPattern.RGGB, lumivex.CFAPattern.GBRG]"),
    # "[]" names no value: the registry makes it a null value.
    ("enum_array", [], 0, "None"),
    ("null", 1, None, None),
    ("node", 1, None, None),
    ("node_array", [1], None, None),
    ("Int32", 1, None, None),
    ("unknown", 1, None, None),
]
for key, value, number, text in TYPES:
    values, _ = converted(**{key: value})
    label = "%s=%r" % (key, value)
    if number is None:
        check(values == {}, label + " dropped: %r" % values)
    else:
        check(values.get(key) == (number, text), label + ": %r" % (values.get(key),))

# Several at once keep the call's order.
values, kwargs = converted(float64=1.5, int32=3, unknown=2, bool=True)
check(kwargs == "float64=1.5, int32=3, bool=True", "call order: %r" % kwargs)

# Values that do not convert raise before anything is stored, naming the
# keyword and what it takes: a TypeError for a value of another type, a
# ValueError for an int outside the parameter's range.
INT32 = "int from -2147483648 to 2147483647"
ERRORS = [
    ("int32 from 1.5", dict(int32=1.5), TypeError, "argument 'int32' must be %s, not float (1.5)" % INT32),
    ("uint32 from -1", dict(uint32=-1), ValueError, "argument 'uint32' must be int from 0 to 4294967295, not int (-1)"),
    ("int32 too large", dict(int32=1 << 31), ValueError,
     "argument 'int32' must be %s, not int (2147483648)" % INT32),
    ("uint64 from 0.5", dict(uint64=0.5), TypeError,
     "argument 'uint64' must be int from 0 to 18446744073709551615, not float (0.5)"),
    ("float64 from a str", dict(float64="2"), TypeError, "argument 'float64' must be float, not str ('2')"),
    ("bool from a list", dict(bool=[1]), TypeError, "argument 'bool' must be bool, not list ([1])"),
    ("string from 5", dict(string=5), TypeError, "argument 'string' must be str, not int (5)"),
    ("array from 5", dict(int32_array=5), TypeError, None),
    ("array item 1.5", dict(int32_array=[1, 1.5]), TypeError,
     "argument 'int32_array' must be a sequence of %s, not list ([1, 1.5])" % INT32),
    ("long repr cut", dict(float64_array=["x" * 100]), TypeError,
     "argument 'float64_array' must be a sequence of float, not list (['%s...)" % ("x" * 55)),
    ("array item too large", dict(uint32_array=[1, 1 << 32]), ValueError,
     "argument 'uint32_array' must be a sequence of int from 0 to 4294967295, not list ([1, 4294967296])"),
    # An enum parameter takes a member its registry knows: an int, a str, a
    # lookalike of an unknown class or a number no member has would be
    # dropped, and the run would take the default or answer None.
    ("enum from a str", dict(enum="RGGB"), TypeError, "argument 'enum' must be an enum member, not str ('RGGB')"),
    ("enum from 0", dict(enum=0), TypeError, "argument 'enum' must be an enum member, not int (0)"),
    ("enum from a lookalike", dict(enum=Lookalike()), TypeError, None),
    ("enum from a number no member has", dict(enum=CFA(99)), TypeError, None),
    ("enum of another class", dict(enum=lumivex.FlipMethod.MIRROR), TypeError,
     "argument 'enum' must be a member of lumivex.CFAPattern, not FlipMethod (<FlipMethod.MIRROR: 1>)"),
    ("enum array with an int", dict(enum_array=[CFA.RGGB, 5, CFA.GBRG]), TypeError,
     "argument 'enum_array' must be a sequence of enum members, not list "
     "([<CFAPattern.RGGB: 1>, 5, <CFAPattern.GBRG: 4>])"),
]
for label, kwargs, exc, text in ERRORS:
    try:
        converted(**kwargs)
        failures.append(label + ": nothing raised")
    except exc as e:
        check(text is None or str(e) == text, label + ": %s" % e)
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        failures.append("%s: %s %s" % (label, type(e).__name__, e))


def failing():
    yield 1
    raise ValueError("from the generator")


try:
    converted(int32_array=failing())
    failures.append("a failing generator raised nothing")
except ValueError as e:
    check(str(e) == "from the generator", "generator error passes unchanged")

# Overloads, in registration order: (a, b int32), (a float64), (c, b optional), (),
# (a, b int32 arrays).
OVERLOADS = [
    (dict(a=1, b=2), "a=1, b=2"),
    (dict(a=2), "a=2.0"),
    # The names choose the first overload; values it cannot take go to a
    # later one that takes every name the first took.
    (dict(a=[1, 2], b=(3,)), "a=[1, 2], b=[3]"),
    (dict(c="x"), 'c="x"'),
    (dict(c="x", b=3), 'c="x", b=3'),
    (dict(a=1, b=2, c="x"), "a=1, b=2"),
    (dict(), ""),
    (dict(b=1), ""),
    (dict(zzz=1), ""),
]
for kwargs, text in OVERLOADS:
    _, got = converted("overloads", **kwargs)
    check(got == text, "overload for %r: %r" % (kwargs, got))
try:
    converted("overloads", a=1.5, b=2)
    # (a) alone would drop b: not a fallback.
    failures.append("a value no overload with both names takes raised nothing")
except TypeError as e:
    check(str(e) == "argument 'a' must be %s, not float (1.5)" % INT32, "overload cast error: %s" % e)

# --- Selection context ---
BOX = lumivex.SelectionType.BOX
RECT = (10, 20, 110, 220)
CONTEXTS = [
    ("nothing", dict(), None),
    ("selection alone", dict(selection=BOX), None),
    ("mask without a rectangle", dict(mask=1, selection=BOX), None),
    ("sharp box", dict(selection=BOX, selection_rect=RECT),
     ("selection=lumivex.SelectionType.BOX, selection_rect=[10, 20, 110, 220]", RECT)),
    ("blurred box", dict(selection=BOX, selection_rect=list(RECT), selection_blur=3.5),
     ("selection=lumivex.SelectionType.BOX, selection_rect=[10, 20, 110, 220], selection_blur=3.5", None)),
    ("sharp again", dict(selection=BOX, selection_rect=RECT, selection_blur=0),
     ("selection=lumivex.SelectionType.BOX, selection_rect=[10, 20, 110, 220]", RECT)),
    # A reversed selection keeps the outside: no partial rectangle.
    ("a generator", dict(selection=lumivex.SelectionType.ELLIPSE, selection_rect=gen(1, 2, 3, 4),
                         selection_reversed=True),
     ("selection=lumivex.SelectionType.ELLIPSE, selection_rect=[1, 2, 3, 4], selection_reversed=True", None)),
]
for label, kwargs, want in CONTEXTS:
    got = pyhost.context(**kwargs)
    check(got == want, "context %s: %r" % (label, got))

CONTEXT_ERRORS = [
    ("three items", dict(selection=BOX, selection_rect=(1, 2, 3)), ValueError),
    # A fifth item would be passed over unread.
    ("five items", dict(selection=BOX, selection_rect=(1, 2, 3, 4, 5)), ValueError),
    ("a generator of five", dict(selection=BOX, selection_rect=gen(1, 2, 3, 4, 5)), ValueError),
    ("not a sequence", dict(selection=BOX, selection_rect=5), TypeError),
    ("selection None", dict(selection=None, selection_rect=RECT), TypeError),
    ("selection an int", dict(selection=1, selection_rect=RECT), TypeError),
    ("rectangle of strs", dict(selection=BOX, selection_rect=("1", 2, 3, 4)), TypeError),
    ("blur a str", dict(selection=BOX, selection_rect=RECT, selection_blur="3"), TypeError),
    # A rectangle no selection takes, or one of no pixel, would leave the
    # whole image processed.
    ("rectangle alone", dict(selection_rect=RECT), TypeError),
    ("mask given", dict(mask=1, selection=BOX, selection_rect=RECT), TypeError),
    ("empty width", dict(selection=BOX, selection_rect=(10, 20, 10, 220)), ValueError),
]
for label, kwargs, exc in CONTEXT_ERRORS:
    try:
        pyhost.context(**kwargs)
        failures.append("context %s: nothing raised" % label)
    except exc:
        pass
    except BaseException as e:  # noqa: B036
        failures.append("context %s: %s %s" % (label, type(e).__name__, e))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
