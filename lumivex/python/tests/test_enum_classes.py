"""The scripting module's enumeration classes against the registered table.

TABLE is an independent copy of the registered enumerations (name, values
with numbers, in their order); Python itself is the oracle for str, repr,
hash and pickling.
"""
import pickle
import sys

import lumivex
import pyhost

TABLE = [
    ("DataType", [("INT8", 8), ("INT16", 16), ("INT32", 32), ("REAL32", -32), ("REAL64", -64)]),
    ("SourceType", [("BINARY", 1), ("INT2", 2), ("INT4", 4), ("INT8", 8), ("INT12", 12), ("INT14", 14),
                    ("INT16", 16), ("INT24", 24), ("INT32", 32), ("INT64", 64), ("REAL32", -32), ("REAL64", -64)]),
    ("RawReadType", [("COLOR", 0), ("GRAY", 1), ("RAW", 2)]),
    ("SelectionType", [("NONE", 0), ("BOX", 1), ("ELLIPSE", 2)]),
    ("FitsPlaneMethod", [("AUTO", 0), ("FORCE_MONO", 1), ("FORCE_RAW", 2)]),
    ("AutoLevelMethod", [("NORMAL", 0), ("MEAN", 1), ("MEDIAN", 2), ("HISTOGRAM", 3), ("ALL", 4)]),
    ("AutoLevelColor", [("LEVEL_COLOR", 0), ("LEVEL", 1), ("COLOR", 2), ("NON", 3)]),
    ("AutoWhiteBalance", [("NONE", 0), ("MODE", 1), ("MEAN", 2)]),
    ("CFAPattern", [("NONE", 0), ("RGGB", 1), ("GRBG", 2), ("BGGR", 3), ("GBRG", 4), ("GMYC", 5),
                    ("HC_BGRG", 11), ("HC_RGBG", 12), ("HC_GBGR", 13), ("HC_GRGB", 14)]),
    ("BayerDisposeMethod", [("NORMAL", 0), ("ROUNDUP", 1)]),
    ("BayerRoundUpGMethod", [("G1", 0), ("G2", 1), ("AVERAGE", 2), ("MIN", 3), ("MAX", 4)]),
    ("HoneycombDirection", [("DEFAULT", 0), ("VERTICAL", 1), ("HORIZONTAL", 2), ("BOTH", 3)]),
    ("ArithmeticOperator", [("ADD", 0), ("SUB", 1), ("MUL", 2), ("DIV", 3)]),
    ("InterpolationMethod", [("NONE", -1), ("BILINEAR", 0), ("BICUBIC", 1), ("LANCZOS2", 2), ("LANCZOS3", 3),
                             ("NEAREST", 4)]),
    ("StackingMethod", [("MEAN", 0), ("ADD", 1), ("WEIGHTED_MEAN", 2), ("SUB", 3), ("MUL", 4), ("DIV", 5),
                        ("ABS_DIFF", 6), ("BRIGHTER", 7), ("DARKER", 8), ("NBR", 11), ("SCREEN", 9),
                        ("UNSCREEN", 10)]),
    ("ToneMode", [("NONE", 0), ("MIN", 1), ("VALUE", 2)]),
    ("FlipMethod", [("UPDOWN", 0), ("MIRROR", 1)]),
    ("MosaicMethod", [("OVERLAP", 0), ("TRANSPARENT", 1), ("BRIGHT", 2), ("DARK", 3)]),
    ("ResizeAlign", [("LEFT_TOP", 0), ("CENTER_TOP", 1), ("RIGHT_TOP", 2), ("LEFT_CENTER", 3),
                     ("CENTER_CENTER", 4), ("RIGHT_CENTER", 5), ("LEFT_BOTTOM", 6), ("CENTER_BOTTOM", 7),
                     ("RIGHT_BOTTOM", 8)]),
    ("SelectChannel", [("RED", 0), ("GREEN", 1), ("BLUE", 2), ("CYAN", 3), ("MAGENTA", 4), ("YELLOW", 5)]),
    ("PseudoColorPalette", [("RAINBOW1", 0), ("RAINBOW2", 1), ("BLUE", 2), ("CYAN", 3), ("CINNABAR", 4),
                            ("BLACK_BODY", 5)]),
    ("MaskSize", [("NONE", 0), ("SMALL", 1), ("MEDIUM", 2), ("LARGE", 3)]),
    ("StarSeparationMethod", [("SUBTRACT", 0), ("UNSCREEN", 1)]),
    ("WaveletType", [("Haar", 0), ("Daubechies2", 1), ("Daubechies3", 2), ("Daubechies4", 3), ("Daubechies5", 4),
                     ("Daubechies6", 5), ("Daubechies7", 6), ("Daubechies8", 7), ("Daubechies9", 8),
                     ("Daubechies10", 9)]),
    ("MetcalfTimeUnit", [("DAY", 0), ("HOUR", 1), ("MIN", 2), ("SEC", 3)]),
    ("MetcalfFlip", [("NORMAL", 0), ("HORIZON", 1), ("VERTICAL", 2)]),
    ("EdgeFilterType", [("LAPLACIAN1", 0), ("LAPLACIAN2", 1), ("LAPLACIAN3", 2)]),
    ("ToneCurvePreset", [("LINEAR", 0), ("SQRT", 1), ("LOG", 2), ("HIGH_CONTRAST", 3), ("LOW_CONTRAST", 4)]),
    ("ResolutionUnit", [("PIXEL", 0), ("PERCENT", 1)]),
    ("FontWeight", [("DONTCARE", 0), ("THIN", 100), ("EXTRALIGHT", 200), ("LIGHT", 300), ("NORMAL", 400),
                    ("MEDIUM", 500), ("SEMIBOLD", 600), ("BOLD", 700), ("EXTRABOLD", 800), ("HEAVY", 900)]),
    ("FontHeightUnit", [("CELL", 0), ("EM", 1)]),
    ("DrawPointsType", [("COLOR", 0), ("MEAN", 1), ("MEDIAN", 2)]),
    ("EasyStackingImageType", [("LIGHT", 0), ("DARK", 1), ("FLAT", 2), ("FLAT_DARK", 3), ("PIXEL_MAPPING", 4)]),
    ("ImageChangeBitsLevel", [("Raw", 0), ("Auto", 1), ("Cooked", 2), ("CookedGmm", 3), ("MinMax", 4)]),
]

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


def raises(exc, fn):
    try:
        fn()
    except exc:
        return True
    except BaseException as e:  # the wrong kind counts as a failure
        failures.append("%r raised %r" % (fn, e))
        return True
    return False


check(len(TABLE) == 34, "34 classes")
# The registered 167 and the two composite methods SCREEN and UNSCREEN.
check(sum(len(v) for _, v in TABLE) == 169, "169 values")
module_names = [n for n in vars(lumivex) if not n.startswith("__")]
check([n for n in module_names if n in dict(TABLE)] == [n for n, _ in TABLE], "class order in the module")
every_value = {v for _, values in TABLE for v, _ in values}
check(not (every_value & set(vars(lumivex))), "no value exported to the module")

for name, values in TABLE:
    cls = getattr(lumivex, name, None)
    if cls is None:
        failures.append(name + " missing")
        continue
    where = name
    check((cls.__name__, cls.__qualname__, cls.__module__) == (name, name, "lumivex"), where + " names")
    members = cls.__members__
    check(list(members) == [v for v, _ in values], where + " member names")
    check([m.value for m in members.values()] == [n for _, n in values], where + " numbers")
    check(members is not cls.__members__, where + " __members__ is a new dict")
    check(cls.__doc__ == "Members:" + "".join("\n\n  " + v for v, _ in values), where + " __doc__")
    numbers = {n for _, n in values}
    with_integers = name == "AutoWhiteBalance"
    for vname, number in values:
        row = "%s.%s" % (name, vname)
        v = getattr(cls, vname)
        check(type(v) is cls, row + " type")
        check(v.name == vname and v.value == number and int(v) == number, row + " name and number")
        check(v.__index__() == number, row + " __index__")
        check(str(v) == row, row + " str")
        check(repr(v) == "<%s: %d>" % (row, number), row + " repr")
        check(hash(v) == hash(number), row + " hash")
        made = cls(number)
        check(made == v and not (made != v) and made is not v, row + " made from its number")
        back = pickle.loads(pickle.dumps(v))
        check(back == v and back.value == number and type(back) is cls, row + " pickled")
        check((v == number) is with_integers and (number == v) is with_integers, row + " against an int")
        check((v != number) is (not with_integers), row + " != int")
        check(not (v == None) and (v != None), row + " against None")  # noqa: E711
        check(not (v == row) and v != 1.5, row + " against other objects")
        check(pyhost.registered("lumivex." + row) == (name, vname), row + " registered")
        check(raises(TypeError, lambda: v < v), row + " ordering refused")
        check(raises(TypeError, lambda: v + 1), row + " arithmetic refused")
        if number >= 0:
            check(list(range(1000))[v] == number, row + " as a list index")
    for other_name, other_values in TABLE:
        if other_name == name:
            continue
        other = getattr(lumivex, other_name)
        for vname, number in values:
            for oname, onumber in other_values:
                if onumber == number:
                    check(getattr(cls, vname) != getattr(other, oname), "%s.%s vs %s.%s" %
                          (name, vname, other_name, oname))
    unknown = next(n for n in range(7, 1000) if n not in numbers)
    u = cls(unknown)
    check(u.name == "???" and str(u) == name + ".???" and u == cls(unknown), where + " unlisted number")
    check(repr(u) == "<%s.???: %d>" % (name, unknown), where + " unlisted repr")
    for bad in (1.0, "1", None, 2 ** 31, -2 ** 31 - 1):
        check(raises(TypeError, lambda: cls(bad)), "%s(%r) refused" % (name, bad))
    check(cls(2 ** 31 - 1).value == 2 ** 31 - 1 and cls(-2 ** 31).value == -2 ** 31, where + " int32 range")

# The cases scripts meet most.
L = lumivex
check(not (L.CFAPattern.RGGB == 1), "RGGB == 1 false")
check(L.AutoWhiteBalance.MODE == 1 and 1 == L.AutoWhiteBalance.MODE, "MODE == 1")
check(L.SourceType.INT8 != L.DataType.INT8, "SourceType.INT8 != DataType.INT8")
check(L.InterpolationMethod(-1) == L.InterpolationMethod.NONE, "InterpolationMethod(-1)")
check(int(L.DataType.REAL64) == -64 and L.StackingMethod.NBR.value == 11, "numbers")
check(L.CFAPattern(7).name == "???" and L.CFAPattern(7) == L.CFAPattern(7), "CFAPattern(7)")
check(str(L.WaveletType.Haar) == "WaveletType.Haar" and not hasattr(L.WaveletType, "HAAR"), "Haar")
check(repr(L.DataType.REAL32) == "<DataType.REAL32: -32>", "repr REAL32")
check(not hasattr(L, "RGGB") and not hasattr(L, "NONE"), "no export")
check(L.CFAPattern.NONE != L.MaskSize.NONE, "NONE of two classes")
check(list(L.FontWeight.__members__)[0] == "DONTCARE" and list(L.FontWeight.__members__)[-1] == "HEAVY", "FontWeight")
check(L.FlipMethod.__doc__ == "Members:\n\n  UPDOWN\n\n  MIRROR", "FlipMethod doc")
check(hasattr(L.AutoLevelColor, "NON") and not hasattr(L.AutoLevelColor, "NONE"), "AutoLevelColor.NON")
check([10, 20, 30][L.MaskSize.SMALL] == 20, "list index")
check(L.FontWeight(400) == L.FontWeight.NORMAL and L.FontWeight(400) is not L.FontWeight.NORMAL, "FontWeight(400)")
check(L.AutoWhiteBalance.MODE != L.AutoWhiteBalance.MEAN and L.AutoWhiteBalance.MODE == L.AutoWhiteBalance(1),
      "AutoWhiteBalance among its own")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
