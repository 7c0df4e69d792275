"""A mosaic moved by whole pixels states the pattern its samples form.

Each fixture's samples carry their colour (red 1000, green 2000, blue 3000;
0 where a honeycomb holds no sample), so the pattern a saved file states
can be checked against the samples themselves: astropy reads the file, and
every card that states a pattern (QO-CFAPT, BAYERPAT read with its offsets
the way capture programs mean them) must name each sample's colour. The
file is then opened again and saved once more, so the pattern the reader
takes is checked too. Operations that resample leave the pattern as it was;
a move after which no one pattern names the samples leaves a monochrome
image with no pattern cards."""
import os
import subprocess
import sys
import tempfile
import warnings

import numpy as np
from astropy.io import fits

import lumivex

io, P = lumivex.io, lumivex.processing
VALUE = {"R": 1000, "G": 2000, "B": 3000}
BAYER = ["RGGB", "GRBG", "BGGR", "GBRG"]
# Column offset and line phase of each honeycomb layout, as its development
# places the colours: lines of phase 1 and 3 green, phase 0 blue then red at
# the columns 1 and 3 past the offset, phase 2 red then blue.
HONEYCOMB = {"BGRG": (0, 0), "RGBG": (2, 0), "GBGR": (3, 1), "GRGB": (1, 1)}
failures = []
folder = tempfile.mkdtemp()


def colour(pattern, x, y):
    if pattern in BAYER:
        return pattern[(y % 2) * 2 + x % 2]
    if (x + y) % 2 == 0:
        return None
    c0, r0 = HONEYCOMB[pattern]
    a, b = (y - r0) % 4, (x - c0) % 4
    if a % 2:
        return "G"
    return "B" if (a == 0) == (b == 1) else "R"


def mosaic(pattern, w, h):
    a = np.zeros((h, w), np.int16)
    for y in range(h):
        for x in range(w):
            c = colour(pattern, x, y)
            a[y, x] = VALUE[c] if c else 0
    return a


def flip_bayer(name, h, v):
    if h:
        name = {"RGGB": "GRBG", "GRBG": "RGGB", "BGGR": "GBRG", "GBRG": "BGGR"}[name]
    if v:
        name = {"RGGB": "GBRG", "GBRG": "RGGB", "GRBG": "BGGR", "BGGR": "GRBG"}[name]
    return name


def bayerpat_pattern(header):
    """BAYERPAT with its offsets, as capture programs write them."""
    name = str(header["BAYERPAT"]).strip().upper()
    def odd(key, other):
        value = header.get(key, header.get(other, 0))
        return int(value) % 2 == 1
    h, v = odd("XBAYROFF", "BAYOFFX"), odd("YBAYROFF", "BAYOFFY")
    created = str(header.get("SWCREATE", ""))
    if created.startswith("SharpCap"):
        major = int(created.split("v")[1].split(".")[0])
        if major < 4:
            h, v = False, True
    return flip_bayer(name, h, v)


def fits_samples(a, pattern):
    """Whether every sample holds its colour's value under the pattern
    (pixels of a canvas fill, value 0 outside a honeycomb's sites, are
    left out for a Bayer pattern)."""
    h, w = a.shape
    for y in range(h):
        for x in range(w):
            c = colour(pattern, x, y)
            if pattern in BAYER and a[y, x] == 0:
                continue
            if c is None:
                if a[y, x] != 0:
                    return False
            elif a[y, x] != VALUE[c]:
                return False
    return True


STYLES = {  # how the source file states its pattern (the samples' pattern p)
    "plain": lambda p: [("BAYERPAT", p)],
    "lower case": lambda p: [("BAYERPAT", p.lower())],
    "XBAYROFF": lambda p: [("BAYERPAT", flip_bayer(p, True, False)), ("XBAYROFF", 1), ("YBAYROFF", 0)],
    "BAYOFFX/Y": lambda p: [("BAYERPAT", flip_bayer(p, True, True)), ("BAYOFFX", 1), ("BAYOFFY", 3)],
    "SharpCap 3": lambda p: [("BAYERPAT", flip_bayer(p, False, True)), ("YBAYROFF", 0),
                             ("SWCREATE", "SharpCap v3.2.6482.0, 64 bit")],
    "QO-CFAPT": lambda p: [("QO-CFAPT", p)],
}


def make(path, pattern, w, h, style):
    hdu = fits.PrimaryHDU(mosaic(pattern, w, h))
    if pattern in HONEYCOMB:
        hdu.header["QO-CFAPT"] = pattern
        hdu.header["QO-MTYPE"] = "Honeycomb"
    else:
        for k, v in STYLES[style](pattern):
            hdu.header[k] = v
    hdu.header["QO-SWGR"] = 2.0
    hdu.header["QO-SWGG"] = 1.0
    hdu.header["QO-SWGB"] = 1.5
    hdu.writeto(path, overwrite=True)


def verified(path, what):
    """Whether fitsverify and astropy take the saved file without a word."""
    report = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if report.returncode != 0 or not report.stdout.startswith("verification OK"):
        failures.append("%s: fitsverify: %s" % (what, report.stdout + report.stderr))
        return False
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        try:
            with fits.open(path) as f:
                f.verify("exception")
        except Exception as e:  # noqa: BLE001 - any complaint is the failure
            failures.append("%s: astropy: %s" % (what, e))
            return False
    return True


def stated(header):
    """Every pattern the file states."""
    out = {}
    if "QO-CFAPT" in header:
        out["QO-CFAPT"] = str(header["QO-CFAPT"]).strip()
    if "BAYERPAT" in header:
        out["BAYERPAT"] = bayerpat_pattern(header)
    return out


def RIGHT_BOTTOM():
    return lumivex.ResizeAlign.RIGHT_BOTTOM


MOVES = [  # (name, the call)
    ("MIRROR", lambda im: P.flip(im, method=lumivex.FlipMethod.MIRROR)),
    ("UPDOWN", lambda im: P.flip(im, method=lumivex.FlipMethod.UPDOWN)),
    ("rotate180", lambda im: P.rotate180(im)),
    ("rotate90", lambda im: P.rotate90(im)),
    ("rotate270", lambda im: P.rotate90(im, clockwise=False)),
    ("rotate 90", lambda im: P.rotate(im, degrees=90.0, expand=True)),
    ("rotate -90", lambda im: P.rotate(im, degrees=-90.0, expand=True)),
    ("rotate 180", lambda im: P.rotate(im, degrees=180.0, expand=True)),
    ("rotate 270 kept size", lambda im: P.rotate(im, degrees=270.0, expand=False)),
    ("crop at (1, 1)", lambda im: P.crop(im, left=1, top=1, right=im.GetWidth() - 1, bottom=im.GetHeight())),
    ("crop at (1, 0)", lambda im: P.crop(im, left=1, top=0, right=im.GetWidth(), bottom=im.GetHeight() - 2)),
    ("crop at (0, 3)", lambda im: P.crop(im, left=0, top=3, right=im.GetWidth() - 3, bottom=im.GetHeight())),
    ("crop at (2, 2)", lambda im: P.crop(im, left=2, top=2, right=im.GetWidth(), bottom=im.GetHeight())),
    ("canvas one more", lambda im: P.resize(im, width=im.GetWidth() + 1, height=im.GetHeight() + 1,
                                            align=RIGHT_BOTTOM(), outside=[0.0])),
    ("roll right 1", lambda im: P.roll(im, shift=1, horizontal=True)),
    ("roll down 3", lambda im: P.roll(im, shift=3, horizontal=False)),
    ("roll left 4", lambda im: P.roll(im, shift=-4, horizontal=True)),
    # Mirrored inside a box only: outside it the samples stay where they were.
    ("MIRROR in a box", lambda im: P.flip(im, method=lumivex.FlipMethod.MIRROR, selection=lumivex.SelectionType.BOX,
                                           selection_rect=(2, 2, 10, 8))),
]
RESAMPLES = [
    ("rotate 30", lambda im: P.rotate(im, degrees=30.0, expand=True)),
    ("change_resolution", lambda im: P.change_resolution(im, width=im.GetWidth() * 2, height=im.GetHeight() * 2)),
]


def one_pattern(pattern, a):
    """Whether the moved samples still form one pattern of the family."""
    family = BAYER if pattern in BAYER else list(HONEYCOMB)
    return [p for p in family if fits_samples(a, p)]


def check(pattern, w, h, style, name, move, resampled=False):
    what = "%s %dx%d (%s): %s" % (pattern, w, h, style, name)
    src = os.path.join(folder, "source.fits")
    make(src, pattern, w, h, style)
    image = move(io.open_fits(src))
    if image is None:
        failures.append(what + ": the operation failed")
        return
    saved = os.path.join(folder, "saved.fits")
    if not io.save(image, saved):
        failures.append(what + ": not saved")
        return
    if not verified(saved, what):
        return
    with fits.open(saved) as f:
        header, a = f[0].header, f[0].data.astype(np.int64)
    states = stated(header)
    # A turn onto half pixels resamples the mosaic: it is left as it was.
    resampled = resampled or not np.isin(a, [0, 1000, 2000, 3000]).all()
    if resampled:
        if states.get("QO-CFAPT") != pattern or header.get("QO-MTYPE", "").strip() not in ("Bayer", "Honeycomb"):
            failures.append("%s: the pattern of a resampled mosaic changed: %r" % (what, states))
        return
    formed = one_pattern(pattern, a)
    if not formed:
        # No one pattern names the samples: a monochrome image, no pattern.
        if header.get("QO-MTYPE", "").strip() != "Monochrome" or states:
            failures.append("%s: the samples form no pattern but the file states %r (%s)" %
                            (what, states, header.get("QO-MTYPE")))
        return
    if header.get("QO-MTYPE", "").strip() not in ("Bayer", "Honeycomb"):
        failures.append("%s: no longer a mosaic (%s)" % (what, header.get("QO-MTYPE")))
    if "QO-CFAPT" not in states:
        failures.append("%s: no QO-CFAPT" % what)
    for card, p in states.items():
        if p not in formed:
            failures.append("%s: %s states %s, the samples form %s" % (what, card, p, formed))
    # The file's own form stays: its offset and program cards as they were.
    before = dict(STYLES[style](pattern)) if style in STYLES and pattern in BAYER else {}
    for k, v in before.items():
        if k.startswith("QO-"):
            continue
        if k not in header:
            failures.append("%s: the card %s is gone" % (what, k))
        elif k != "BAYERPAT" and header[k] != v:
            failures.append("%s: the card %s changed from %r to %r" % (what, k, v, header[k]))
    if style == "lower case" and "BAYERPAT" in header and header["BAYERPAT"] != header["BAYERPAT"].lower():
        failures.append("%s: BAYERPAT lost its case: %r" % (what, header["BAYERPAT"]))
    gains = [header.get(k) for k in ("QO-SWGR", "QO-SWGG", "QO-SWGB")]
    if gains != [2.0, 1.0, 1.5]:
        failures.append("%s: the shooting gains moved to other colours: %r" % (what, gains))
    # The pattern the reader takes from the saved file.
    again = io.open_fits(saved)
    if not again.IsBayerImage() and pattern in BAYER:
        failures.append("%s: read back, not a Bayer image" % what)
    resaved = os.path.join(folder, "resaved.fits")
    if not io.save(again, resaved):
        failures.append(what + ": not saved again")
        return
    with fits.open(resaved) as f:
        p = str(f[0].header.get("QO-CFAPT", "")).strip()
    if p not in formed:
        failures.append("%s: read back, the pattern is %s, the samples form %s" % (what, p, formed))


for pattern in BAYER:
    for w, h in ((16, 12), (15, 11)):
        for name, move in MOVES:
            check(pattern, w, h, "plain", name, move)
        for name, move in RESAMPLES:
            check(pattern, w, h, "plain", name, move, resampled=True)
for style in STYLES:
    for pattern in ("RGGB", "GBRG"):
        for name, move in MOVES[:5] + MOVES[9:10]:
            check(pattern, 16, 12, style, name, move)
for pattern in HONEYCOMB:
    for w, h in ((16, 12), (15, 12), (15, 11)):
        for name, move in MOVES[:5] + MOVES[9:13] + MOVES[14:]:
            check(pattern, w, h, "honeycomb", name, move)

# An everyday case: a 16 x 12 RGGB mosaic, the pattern its samples form after each move.
EXPECTED = {"MIRROR": "GRBG", "UPDOWN": "GBRG", "rotate180": "BGGR", "rotate90": "GRBG", "crop at (1, 1)": "BGGR"}
for name, move in MOVES:
    if name not in EXPECTED:
        continue
    src = os.path.join(folder, "everyday.fits")
    make(src, "RGGB", 16, 12, "plain")
    out = os.path.join(folder, "everyday-out.fits")
    if not io.save(move(io.open_fits(src)), out):
        failures.append(name + ": not saved")
        continue
    with fits.open(out) as f:
        got = (str(f[0].header["QO-CFAPT"]).strip(), str(f[0].header["BAYERPAT"]).strip())
        if not fits_samples(f[0].data.astype(np.int64), EXPECTED[name]):
            failures.append("%s: the samples are not %s" % (name, EXPECTED[name]))
    if got != (EXPECTED[name], EXPECTED[name]):
        failures.append("%s of a 16x12 RGGB mosaic states %r, not %s" % (name, got, EXPECTED[name]))

for f in failures:
    print("FAIL:", f)
print("%d failures" % len(failures))
sys.exit(1 if failures else 0)
