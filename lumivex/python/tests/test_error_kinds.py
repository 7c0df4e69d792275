"""Wrong calls into the lumivex module and the kind of error each raises, as
Python's own functions and numpy raise them, so that a script can catch
them by kind: an argument of another type is a TypeError, one of the right
type with a wrong size or value a ValueError. None of them is a
RuntimeError, which is left to failures inside the program."""
import sys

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
]

for label, call, kind, *text in CALLS:
    try:
        call()
        failures.append("%s: nothing raised" % label)
    except kind as e:
        if text and text[0] not in str(e):
            failures.append("%s: %r does not say %r" % (label, str(e), text[0]))
    except BaseException as e:  # noqa: B036 - the wrong kind is the finding
        failures.append("%s: %s (%s), not %s" % (label, type(e).__name__, e, kind.__name__))

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
