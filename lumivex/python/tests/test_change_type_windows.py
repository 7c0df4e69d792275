"""A script's change_type of an image whose display window is not its data's
range keeps the values the window shows: FITS files (astropy) opened by
io.open_fits, a 16-bit frame with the window set to -1000 ... 1000, a sum of
whole numbers 0 ... 500,000 in floats with the automatic level the program
opens it with and with the window narrowed to its faint part (10,000 ...
20,000), quarters from -1,000.25 to 70,000.75 with the window 1,000.5 ...
5,000.25, halves from -0.5 to 65,535.5 with the automatic level, a constant
100 with the window 0 ... 200 and an 8-bit frame with the window 50 ... 150
and gamma 2.2, each (the floats the program opens every file as) made 8, 16
and 32-bit at every match, and then back to floats and on to the other two
integer types at every match. numpy gives what each conversion must hold,
from the values the image held before it:
- Cooked, CookedGmm, and Auto unless the window fits the type and Raw holds
  every value: each value as the picture shows it, one inside the window
  within one step of the new type (through the gamma for CookedGmm), one
  outside it as the window's end, and the window afterwards from the first
  to the last of those values, each pixel keeping its place in it;
- MinMax: every value within one step;
- Raw: every value, where a whole shift brings the whole parts of the
  stored values into the type's range (or, for steps finer than a unit,
  the values rounded to whole units), each within one step."""
import os
import sys
import tempfile

import numpy as np
from astropy.io import fits

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

processing = lumivex.processing
L = lumivex.ImageChangeBitsLevel
WIDTH, HEIGHT = 64, 48
failures = []
folder = tempfile.mkdtemp()


def spread(low, high, dtype):
    """Whole numbers from low to high, both ends included, in no sorted
    order."""
    n = WIDTH * HEIGHT
    k = (np.arange(n) * 53) % n
    return np.round(low + (high - low) * k / (n - 1)).astype(dtype).reshape(HEIGHT, WIDTH)


frame16 = spread(-32735, 32635, np.int16)
frame16[0, 0] = 863  # the value the fault showed on
# (name, data, window set by the script or None for the window it opens
# with, gamma)
SOURCES = (
    ("16-bit frame, window -1000 to 1000", frame16, (-1000.0, 1000.0), 1.0),
    ("sum 0 to 500000, its own window", spread(0, 500000, np.float32), None, 1.0),
    ("sum 0 to 500000, window 10000 to 20000", spread(0, 500000, np.float32), (10000.0, 20000.0), 1.0),
    ("quarters -1000.25 to 70000.75, window 1000.5 to 5000.25", spread(-4001, 280003, np.float32) / 4,
     (1000.5, 5000.25), 1.0),
    ("halves -0.5 to 65535.5, its own window", spread(-1, 131071, np.float32) / 2, None, 1.0),
    ("constant 100, window 0 to 200", np.full((HEIGHT, WIDTH), 100, np.int16), (0.0, 200.0), 1.0),
    ("8-bit frame, window 50 to 150, gamma 2.2", spread(0, 255, np.uint8), (50.0, 150.0), 2.2),
)
TYPES = {"INT8": 8, "INT16": 16, "INT32": 32}
# The range the raw conversion moves the values into (their width is what
# matters: the shift is recorded in BZERO).
RANGES = {8: (0.0, 255.0), 16: (-32768.0, 32767.0), 32: (-2147483648.0, 2147483647.0)}


def raw_holds(image, bits):
    """Whether the raw conversion of `image` to `bits` bits brings every
    value into the range: in the image's own steps, the whole parts its
    mapping cuts, moved by a whole shift that takes the minimum to less than
    a unit below the range's bottom; where the stored values span more than
    the range in steps finer than a unit, the values in whole units, the
    minimum rounded onto the bottom. A value less than a unit beyond an end
    is clamped onto it."""
    lo, hi = RANGES[bits]
    stored = np.asarray(image.ToArray(), dtype=np.float64)
    stored = stored[~np.isnan(stored)]
    low, high = float(stored.min()), float(stored.max())
    scale, offset = image.GetBscale(), image.GetBzero()
    units = not (high - low <= hi - lo) and abs(scale) < 1.0
    if units:
        low, high = sorted((low * scale + offset, high * scale + offset))
    if low > lo - 1.0 and high < hi + 1.0:
        return True
    return high - (np.rint(low) if units else np.ceil(low)) < hi - lo + 1.0


def held(image):
    """The values the image holds, in double."""
    return np.asarray(image.ToArray(), dtype=np.float64) * image.GetBscale() + image.GetBzero()


def check(what, before, values, after, bits, level, gamma):
    """The faults of `after`, made from `before` (which held `values`) by
    `level` into an integer type of `bits` bits."""
    got = held(after)
    step = abs(after.GetBscale()) * (1 + 1e-9) + np.abs(values).max() * 1e-12
    low, high = before.GetLevelMin(0), before.GetLevelMax(0)
    if level == L.Auto:
        level = L.Raw if high - low <= 2.0 ** bits and raw_holds(before, bits) else L.Cooked
    place = np.clip((values - low) / (high - low), 0.0, 1.0)
    if level in (L.Cooked, L.CookedGmm):
        if level == L.CookedGmm:
            place = place ** gamma
        want = low + place * (high - low)
    elif level == L.MinMax or raw_holds(before, bits):
        want = values
    else:
        return
    moved = np.abs(got - want) > step
    if moved.any():
        i = np.flatnonzero(moved.ravel())[0]
        failures.append("%s: %d of %d values moved, e.g. %r for %r (held %r), step %g" %
                        (what, moved.sum(), moved.size, got.ravel()[i], want.ravel()[i], values.ravel()[i], step))
    if level in (L.Cooked, L.CookedGmm):
        new_low, new_high = after.GetLevelMin(0), after.GetLevelMax(0)
        if abs(new_low - low) > step or abs(new_high - high) > step:
            failures.append("%s: window %r to %r, was %r to %r" % (what, new_low, new_high, low, high))
        elif (np.abs((got - new_low) / (new_high - new_low) - place) > step / (new_high - new_low) + 1e-9).any():
            failures.append("%s: pixels left their place in the window" % what)


for n, (name, data, window, gamma) in enumerate(SOURCES):
    path = os.path.join(folder, "source-%d.fits" % n)
    fits.PrimaryHDU(data).writeto(path)
    source = lumivex.io.open_fits(path)
    if window:
        source.SetLevel(0, window[0], window[1], gamma)
    else:
        # The automatic level the program gives an image it opens.
        source = processing.auto_level_adjustment(source)
    values = held(source)
    if not np.array_equal(np.sort(values.ravel()), np.sort(data.astype(np.float64).ravel())):
        failures.append(name + ": the image does not hold the file's values")
        continue
    low, high = source.GetLevelMin(0), source.GetLevelMax(0)
    if low == values.min() and high == values.max():
        failures.append("%s: the window %r to %r is the data's range" % (name, low, high))
    for type_name, bits in TYPES.items():
        for there in L.__members__.values():
            what = "%s to %s %s" % (name, type_name, there.name)
            first = processing.change_type(source, type=getattr(lumivex.DataType, type_name), signed=True,
                                           match=there)
            check(what, source, values, first, bits, there, gamma)
            kept = held(first)
            # Back to floats, as the image opened, and on to every integer
            # type at every match (its own type converts nothing).
            second = processing.change_type(first, type=lumivex.DataType.REAL32, signed=True, match=L.Raw)
            # A float holds a stored value to 2^-24 of it.
            fine = np.abs(np.asarray(first.ToArray(), np.float64)).max() * 2.0 ** -23 * abs(first.GetBscale())
            if np.abs(held(second) - kept).max() > fine + np.abs(kept).max() * 1e-12:
                failures.append("%s, then back to floats: values moved" % what)
            for other, other_bits in TYPES.items():
                if other == type_name:
                    continue
                for back in L.__members__.values():
                    second = processing.change_type(first, type=getattr(lumivex.DataType, other), signed=True,
                                                    match=back)
                    check("%s, then %s %s" % (what, other, back.name), first, kept, second, other_bits, back, gamma)

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
