#!/usr/bin/python3
"""Replays the history of a saved FITS file in numpy and compares the result
with the file's pixels.

Usage: history_replay.py PATH NAME=OFFSET...

The statements are those of the file's history blocks as the FITS tests
read them from the HISTORY cards (astropy, warnings as errors), run as
Python with a stand-in for the
program's module: an opened file NAME (its last path element) holds
x + 100 y + OFFSET at pixel (x, y), row y of the data being image line y,
whether or not it is still there; "plus" adds k, "minus" takes the second
image from the first, and "additive_stack" sums the images added to it. The
image of the last statement must equal the file's data exactly. Exit status
0 when it does; the reason is printed otherwise. Run with Debian's python3.
"""
import os
import sys
import types
import warnings

import numpy
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorfts", "tests"))
import check_saved_history  # noqa: E402


def fail(text):
    print(text)
    sys.exit(1)


class Stack:
    def __init__(self):
        self.sum = None

    def add(self, image, **_):
        self.sum = image if self.sum is None else self.sum + image
        return self


def pixels(image):
    return image.sum if isinstance(image, Stack) else image


def module(offsets, shape):
    def open_fits(path, **_):
        name = os.path.basename(path)
        if name not in offsets:
            fail("the history opens %s, whose values are not given" % path)
        y, x = numpy.indices(shape, dtype=numpy.float64)
        return x + 100 * y + offsets[name]

    lumivex = types.SimpleNamespace()
    lumivex.FitsPlaneMethod = types.SimpleNamespace(AUTO="AUTO")
    lumivex.io = types.SimpleNamespace(open_fits=open_fits)
    lumivex.processing = types.SimpleNamespace(plus=lambda image, k: pixels(image) + k,
                                               minus=lambda a, b: pixels(a) - pixels(b))
    lumivex.stacking = types.SimpleNamespace(additive_stack=lambda **_: Stack())
    return lumivex


def main(path, pairs):
    offsets = {}
    for pair in pairs:
        name, offset = pair.rsplit("=", 1)
        offsets[name] = float(offset)
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as hdul:
            hdul.verify("exception")
            data = numpy.asarray(hdul[0].data, dtype=numpy.float64)
            cards = [card.image for card in hdul[0].header.cards if card.keyword == "HISTORY"]
    statements = [s for _, block in check_saved_history.blocks_of(cards) for s in block]
    if not statements:
        fail("%s holds no history" % path)
    names = {"lumivex": module(offsets, data.shape)}
    last = None
    for statement in statements:
        exec(statement, names)
        target = statement.split("=", 1)[0].strip()
        if target.isidentifier() and target in names:
            last = names[target]
    last = pixels(last)
    if last is None:
        fail("the history of %s makes no image: %r" % (path, statements))
    if last.shape != data.shape or not numpy.array_equal(last, data):
        fail("the history of %s does not give its pixels: %r gives %r, the file holds %r" %
             (path, statements, last.ravel()[:4].tolist(), data.ravel()[:4].tolist()))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], sys.argv[2:]))
