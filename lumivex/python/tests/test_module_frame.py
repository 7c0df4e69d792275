"""The module frame: its members and their order, the exception class,
Progress and the submodules' docstrings. With the argument "application" the
host has set an application object before the import."""
import pydoc
import sys

import lumivex
import pyhost

ENUMS = ["DataType", "SourceType", "RawReadType", "SelectionType", "FitsPlaneMethod", "AutoLevelMethod",
         "AutoLevelColor", "AutoWhiteBalance", "CFAPattern", "BayerDisposeMethod", "BayerRoundUpGMethod",
         "HoneycombDirection", "ArithmeticOperator", "InterpolationMethod", "StackingMethod", "ToneMode",
         "FlipMethod", "MosaicMethod", "ResizeAlign", "SelectChannel", "PseudoColorPalette", "MaskSize",
         "StarSeparationMethod", "WaveletType", "MetcalfTimeUnit", "MetcalfFlip", "EdgeFilterType",
         "ToneCurvePreset", "ResolutionUnit", "FontWeight", "FontHeightUnit", "DrawPointsType",
         "EasyStackingImageType", "ImageChangeBitsLevel"]
# The members an application adds after the frame.
APPLICATION_ONLY = ["Document", "Application", "app", "module", "utils", "filter_method", "composit_interface"]
SUBMODULES = [("io", "画像入出力モジュール"), ("processing", "画像処理モジュール"),
              ("summarize", "画像要約モジュール"), ("flow", "処理記述モジュール"),
              ("processing.inplace", "省メモリ画像処理モジュール")]

failures = []


def check(cond, what):
    if not cond:
        failures.append(what)


members = [n for n in vars(lumivex) if not n.startswith("__")]
frame = ["LumivexException", "Progress", "Image"] + ENUMS + ["io", "processing", "summarize", "flow"]
# Image is made by the image class's own builder; the frame keeps its place.
frame = [n for n in frame if n != "Image" or "Image" in members]
check(members[:len(frame)] == frame, "frame members in order: %r" % members)
with_application = sys.argv[1:] == ["application"]
for name in APPLICATION_ONLY:
    if not with_application:
        check(name not in members, name + " only with an application")
check(all(n in frame or n in APPLICATION_ONLY for n in members), "no other members: %r" % members)
if with_application:
    # In their order after the frame.
    added = APPLICATION_ONLY
    check(members[len(frame):] == added, "application members in order: %r" % members[len(frame):])
    check(lumivex.Application.Instance() is lumivex.app(), "one application object")
check(lumivex.__doc__ is None and lumivex.__name__ == "lumivex", "module doc and name")

import lumivex as again  # noqa: E402
check(again is lumivex and sys.modules["lumivex"] is lumivex, "one module object")

E = lumivex.LumivexException
check(E.__bases__ == (Exception,) and E.__module__ == "lumivex" and E.__name__ == "LumivexException",
      "LumivexException class")
check(not [n for n in vars(E) if not n.startswith("__")], "LumivexException has no attributes of its own")
try:
    raise E("x")
except Exception as e:
    check(str(e) == "x", "LumivexException text")
# A program refusal becomes the module's exception with its message unchanged;
# other program exceptions become RuntimeError with their text.
for kind, exc, text in [("lumivex", E, "File type .xyz is not supported: /a/b.xyz"),
                        ("image", RuntimeError, "image exception"),
                        ("range", IndexError, "out"),
                        ("runtime", RuntimeError, "Unsupported typestr: |b1")]:
    try:
        pyhost.throw(kind, text)
        failures.append(kind + ": nothing raised")
    except BaseException as e:
        check(type(e) is exc and str(e) == text, "%s became %r" % (kind, e))

P = lumivex.Progress
check(P.__doc__ is None and P.__module__ == "lumivex", "Progress doc")
check(not [n for n in vars(P) if not n.startswith("_")], "Progress has no methods")
try:
    P()
    failures.append("Progress() made an object")
except TypeError:
    pass

for path, doc in SUBMODULES:
    sub = lumivex
    for part in path.split("."):
        sub = getattr(sub, part)
    check(sub.__name__ == "lumivex." + path and sub.__doc__ == doc, path + " name and doc")
    check(doc in pydoc.render_doc(sub, renderer=pydoc.plaintext), path + " help shows the doc")
check(list(vars(lumivex.processing))[-1] == "inplace", "inplace is the last member of processing")

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
