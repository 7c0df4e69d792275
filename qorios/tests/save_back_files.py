"""The files of the save-back tests, written and read back by independent
libraries: TIFF through tifffile (OpenCV where its codecs lack the file's
compression), PNG through OpenCV (both keep 16-bit colour samples, which
Pillow does not), BMP through Pillow, FITS through astropy.

  save_back_files.py make KIND PATH
      writes PATH (the format by its extension) and PATH.npy, the numpy
      mirror (left to right) of its pixels, rows first and colour last.
      KIND: grey8, grey16, rgb8, rgb16 (TIFF or PNG, grey16 also FITS;
      grey8 and rgb8 also BMP, an 8-bit grey palette and 24-bit colour);
      signed16, grey32, signed32 (signed 16-bit, unsigned and signed 32-bit
      TIFF, beyond the 16 bits below them); float (a 32-bit float TIFF or
      FITS); double (a 64-bit float TIFF); doublenan (the same with an
      undefined pixel); wide32, wideu32 (signed and unsigned 32-bit values
      beyond float's 24 bits); third (64-bit floats float does not hold:
      1/3, 1e300); rgba (an 8-bit RGBA TIFF); pages
      (a 16-bit TIFF of three pages); greyalpha (an 8-bit grey and alpha
      PNG).
      fits8, fits8signed, fits8scaled, fits8offset, fits16, fits16unsigned,
      fits16low, fits16scaled, fits16offset, fits16half, fits16flat,
      fits16sky, fits16dark, fits32,
      fits32unsigned, fits32scaled, fits32offset, fits32wide,
      fitsreal32, fitsreal32offset, fitsreal32half (FITS_FORMS),
      fits8far, fits8near, fits16far, fits16thirty, fits16fine,
      fits16milli, fits16near, fits32thirty, fitsreal32far, fitsreal32near
      (ROUNDING_FORMS): a FITS file of each stored form with PATH.cards
      (its BITPIX, BSCALE and BZERO) and
      PATH.held.npy (the mirror of the values a document holds: each stored
      value times BSCALE plus BZERO in double, as a float, or as a double for
      fits32wide, whose values a float does not hold).
      fits8blank, fits8blankscaled, fits16blank, fits16blankscaled,
      fits16blankunsigned, fits32blank, fits32blankscaled,
      fits32blankunsigned, fits32blankwide (BLANK_FORMS): integer FITS files
      with undefined pixels marked by BLANK; bscaleabc, bscalenan,
      bscalelogical, bscalezero, bscalezerofar, bscalezeronear, bscalehuge,
      bzerohuge, bzeroabc, bscaleabcblank (SCALE_CARDS): 16-bit files whose
      BSCALE or BZERO card is no number, zero or beyond the real range, as
      the card is written. Each with PATH.stored.npy (the mirror of the
      stored values) and PATH.form (BITPIX, BSCALE, BZERO, BLANK as the file
      writes them); a BLANK_FORMS file also with PATH.npy (the mirror of its
      values as astropy reads them, undefined pixels NaN).
  save_back_files.py kept PATH MADE [BZERO]
      exit 0 when PATH holds exactly the stored values and the cards the
      file MADE had when it was made (MADE.stored.npy, MADE.form; BZERO: in
      place of its BZERO card) and fitsverify finds nothing.
  save_back_files.py equal PATH EXPECTED.npy [turned]
      exit 0 when PATH holds exactly the expected samples (turned: with
      their rows in the reverse order) in their type; for
      a FITS kind with its .cards beside EXPECTED.npy also when PATH has the
      same BITPIX, BSCALE and BZERO and fitsverify finds nothing.
  save_back_files.py times PATH HELD.npy FACTOR BITPIX [double]
      exit 0 when PATH is a FITS file of BITPIX holding exactly the held
      values times FACTOR, in the held values' type (double: as doubles).
  save_back_files.py form PATH HELD.npy BITPIX BSCALE BZERO
      exit 0 when PATH is a FITS file of that BITPIX, BSCALE and BZERO
      whose stored values times BSCALE plus BZERO, in double, are exactly
      the held values in their type, and fitsverify finds nothing.
  save_back_files.py rendered PATH EXPECTED.npy BITS
      exit 0 when PATH holds the expected samples mapped from each plane's
      range onto 0 ... 2^BITS - 1 (within one step).
"""
import os
import sys

import numpy as np

WIDTH, HEIGHT = 7, 5

# Each plane's smallest and largest value; both occur in the image.
RANGES = {
    "grey8": (np.uint8, [(10, 200)]),
    "grey16": (np.uint16, [(1000, 25430)]),
    "rgb8": (np.uint8, [(10, 200), (0, 255), (30, 180)]),
    "rgb16": (np.uint16, [(1000, 25430), (500, 60000), (2000, 40000)]),
    # 32-bit values a document's float samples hold exactly.
    "signed16": (np.int16, [(-1430, 1380)]),
    "grey32": (np.uint32, [(70000, 16000000)]),
    "signed32": (np.int32, [(-9000000, 16000000)]),
    # 32-bit values float rounds.
    "wide32": (np.int32, [(-2000000001, 2000000001)]),
    "wideu32": (np.uint32, [(7, 4000000007)]),
}


def planes(dtype, ranges, seed):
    rng = np.random.default_rng(seed)
    out = []
    for lo, hi in ranges:
        p = rng.integers(lo, hi + 1, (HEIGHT, WIDTH)).astype(dtype)
        p[0, 0], p[HEIGHT - 1, WIDTH - 1] = lo, hi
        out.append(p)
    return np.dstack(out) if len(out) > 1 else out[0]


def write(path, data):
    if path.endswith(".tif"):
        import tifffile

        tifffile.imwrite(path, data, photometric="rgb" if data.ndim == 3 else "minisblack")
    elif path.endswith(".bmp"):
        from PIL import Image

        Image.fromarray(data).save(path)
    elif path.endswith(".png"):
        import cv2

        if data.ndim == 3:
            data = data[:, :, ::-1]  # OpenCV's order is BGR
        if not cv2.imwrite(path, data):
            sys.exit("cannot write " + path)
    else:
        from astropy.io import fits

        fits.PrimaryHDU(data).writeto(path, overwrite=True)


def read(path):
    if path.endswith((".fits", ".fts")):
        from astropy.io import fits

        return fits.getdata(path)
    if path.endswith(".bmp"):
        from PIL import Image

        with Image.open(path) as image:
            # A palette of greys is a grey image; any other palette its colours.
            if image.mode == "P":
                image = image.convert("RGB")
            return np.asarray(image)
    if path.endswith(".tif"):
        import tifffile

        try:
            return tifffile.imread(path)
        except ValueError:
            pass  # a compression whose codec this tifffile lacks (LZW): OpenCV's libtiff reads it
    import cv2

    data = cv2.imread(path, cv2.IMREAD_UNCHANGED)
    if data is None:
        sys.exit("OpenCV cannot read " + path)
    return data[:, :, ::-1] if data.ndim == 3 else data


# The FITS kinds: the stored type, the range of the stored values k, and
# the BSCALE and BZERO of the file (None: the type's own convention, as
# astropy writes unsigned 16 and 32-bit and signed 8-bit data).
FITS_FORMS = {
    "fits8": (np.uint8, 0, 255, None),
    "fits8signed": (np.int8, -128, 127, None),
    "fits8scaled": (np.uint8, 0, 255, (0.1, 0.0)),
    "fits8offset": (np.uint8, 0, 255, (0.5, -60.25)),
    "fits16": (np.int16, -32768, 32767, None),
    "fits16unsigned": (np.uint16, 0, 65535, None),
    # Unsigned, all below 32768: still the unsigned form.
    "fits16low": (np.uint16, 100, 32000, None),
    # -150.0 ... 150.0 in steps of 0.1.
    "fits16scaled": (np.int16, -1500, 1500, (0.1, 0.0)),
    "fits16offset": (np.int16, -32768, 32767, (0.5, 1000.25)),
    # -50.0 ... 250.0 in steps of 0.5.
    "fits16half": (np.int16, -300, 300, (0.5, 100.0)),
    # 67232 ... 132767, far from zero.
    "fits16bzero": (np.int16, -32768, 32767, (1.0, 100000.0)),
    # A flat frame (30000 +- 300), a sky (a spread of 200) and a dark
    # (1000 +- 50).
    "fits16flat": (np.uint16, 29700, 30300, None),
    "fits16sky": (np.uint16, 1000, 1200, None),
    "fits16dark": (np.uint16, 950, 1050, None),
    "fits32": (np.int32, -9000000, 16000000, None),
    "fits32unsigned": (np.uint32, 7, 7660007, None),
    "fits32scaled": (np.int32, -1000000, 1000000, (0.1, 0.0)),
    "fits32offset": (np.int32, -4000000, 4000000, (0.5, 12345.75)),
    "fits32wide": (np.int32, -2000000000, 2000000000, None),
    # Real samples in quarters, plain, with their BZERO, and with a BSCALE
    # too.
    "fitsreal32": (np.float32, -4000, 4000, (1.0, 0.0)),
    "fitsreal32offset": (np.float32, -4000, 4000, (1.0, 1024.0)),
    "fitsreal32half": (np.float32, -4000, 4000, (0.5, 1024.0)),
}

# FITS files whose BSCALE and BZERO put the values where float's steps are
# coarser than the file's (a float holds 1e8 + k only to a multiple of 8,
# 3e7 + k to one of 2), and, in the "near" kinds, where they are not.
ROUNDING_FORMS = {
    "fits8far": (np.uint8, 0, 255, (1.0, 1e8)),
    "fits8near": (np.uint8, 0, 255, (0.001, 100.0)),
    "fits16far": (np.int16, -32768, 32767, (1.0, 1e8)),
    "fits16thirty": (np.int16, -32768, 32767, (1.0, 3e7)),
    "fits16fine": (np.int16, -32768, 32767, (1e-8, 1.0)),
    "fits16milli": (np.int16, -32768, 32767, (0.001, 20000.0)),
    "fits16near": (np.int16, -32768, 32767, (1.0, 1e7)),
    "fits32thirty": (np.int32, -32768, 32767, (1.0, 3e7)),
    # Real samples in quarters (k / 4), their BZERO on the stored floats.
    "fitsreal32far": (np.float32, -4000, 4000, (1.0, 1e7)),
    "fitsreal32near": (np.float32, -4000, 4000, (1.0, 1024.0)),
}


# FITS integer files with undefined pixels: the stored type, the range of
# the defined stored values, the BSCALE and BZERO cards (None: none) and the
# stored BLANK value. Every value of the exact ones lies on the file's grid
# where a float holds it; fits32blankwide holds values beyond float's 24
# bits.
BLANK_FORMS = {
    "fits8blank": (np.uint8, 0, 254, None, 255),
    "fits8blankscaled": (np.uint8, 0, 254, (0.1, 0.0), 255),
    "fits16blank": (np.int16, -32767, 32767, None, -32768),
    "fits16blankscaled": (np.int16, -1500, 1500, (0.1, 0.0), -32768),
    "fits16blankunsigned": (np.int16, -32767, 32767, (1.0, 32768.0), -32768),
    "fits32blank": (np.int32, -9000000, 16000000, None, -2147483648),
    "fits32blankscaled": (np.int32, -1000000, 1000000, (0.1, 0.0), -2147483648),
    "fits32blankwide": (np.int32, -2000000000, 2000000000, None, -2147483648),
    "fits32blankunsigned": (np.int32, -2147483647, -2139823641, (1.0, 2147483648.0), -2147483648),
}
BLANK_PIXELS = [(0, 1), (2, 3), (4, 6)]

# 16-bit files whose scale cards (written as they stand) the reader cannot
# take as the file meant: no number, zero, or beyond the real range.
SCALE_CARDS = {
    "bscaleabc": [("BSCALE", "'abc'")],
    "bscalenan": [("BSCALE", "NAN")],
    "bscalelogical": [("BSCALE", "T")],
    "bscalezero": [("BSCALE", "0.0")],
    "bscalezerofar": [("BSCALE", "0.0"), ("BZERO", "100000001.0")],
    "bscalezeronear": [("BSCALE", "0"), ("BZERO", "5.0")],
    "bscalehuge": [("BSCALE", "1E400")],
    "bzerohuge": [("BZERO", "1E400")],
    "bzeroabc": [("BZERO", "'abc'")],
    "bscaleabcblank": [("BSCALE", "'abc'"), ("BLANK", "-32768")],
}


def put_cards(path, cards):
    """The header cards of `cards` (keyword, value text) written into the
    FITS file at `path` as they stand, over a card of the keyword or over
    the blank card before END."""
    with open(path, "r+b") as f:
        head = bytearray(f.read(2880))
        for keyword, value in cards:
            card = ("%-8s= %20s" % (keyword, value)).ljust(80).encode("ascii")
            at = next((i for i in range(0, 2880, 80) if head[i:i + 8] == keyword.ljust(8).encode()), None)
            if at is None:
                end = next(i for i in range(0, 2880, 80) if head[i:i + 8] == b"END     ")
                head[end + 80:end + 160] = head[end:end + 80]
                at = end
            head[at:at + 80] = card
        f.seek(0)
        f.write(head)


def make_stored(kind, path):
    """A BLANK_FORMS or SCALE_CARDS file, its sidecars beside it."""
    from astropy.io import fits

    if kind in BLANK_FORMS:
        dtype, lo, hi, scale, blank = BLANK_FORMS[kind]
        cards = [("BLANK", str(blank))]
        if scale:
            cards += [("BSCALE", repr(scale[0])), ("BZERO", repr(scale[1]))]
    else:
        dtype, lo, hi, blank = np.int16, -1500, 1500, None
        cards = SCALE_CARDS[kind]
    rng = np.random.default_rng(len(kind) + len(path))
    stored = rng.integers(lo, hi + 1, (HEIGHT, WIDTH), dtype=np.int64)
    stored[0, 0], stored[HEIGHT - 1, WIDTH - 1] = lo, hi
    stored = stored.astype(dtype)
    for keyword, value in cards:
        if keyword == "BLANK":
            for y, x in BLANK_PIXELS:
                stored[y, x] = int(value)
    fits.PrimaryHDU(stored, do_not_scale_image_data=True).writeto(path, overwrite=True)
    put_cards(path, cards)
    # astropy reads no file whose card is no number: the data block itself,
    # after the one header block.
    with open(path, "rb") as f:
        raw = f.read()[2880:2880 + stored.nbytes]
    if not np.array_equal(np.frombuffer(raw, dtype=stored.dtype.newbyteorder(">")).reshape(stored.shape), stored):
        sys.exit("astropy did not store the values of " + kind)
    np.save(path + ".stored.npy", stored[:, ::-1])
    with open(path + ".form", "w") as out:
        out.write(repr(stored_form(path)))
    if kind in BLANK_FORMS:
        # The values as astropy gives them, undefined pixels NaN.
        np.save(path + ".npy", fits.getdata(path)[:, ::-1])


def stored_form(path):
    """BITPIX, BSCALE, BZERO and BLANK as the file's cards write them."""
    found = {}
    with open(path, "rb") as f:
        cards = []
        while not any(c.startswith("END ") for c in cards):
            block = f.read(2880).decode("latin-1")
            if len(block) < 2880:
                break
            cards += [block[i:i + 80] for i in range(0, 2880, 80)]
    for card in cards:
        if card.startswith("END "):
            break
        keyword = card[:8].strip()
        if keyword in ("BITPIX", "BSCALE", "BZERO", "BLANK") and card[8:10] == "= ":
            found[keyword] = card[10:].split("/")[0].strip()
    return tuple(found.get(k) for k in ("BITPIX", "BSCALE", "BZERO", "BLANK"))


def kept(path, made, bzero=None):
    """What keeps the FITS file at `path` from holding the stored values
    and cards the file `made` was made with (`bzero`: that BZERO in place of
    its card); None when it holds them and fitsverify finds nothing."""
    from astropy.io import fits

    with fits.open(path, do_not_scale_image_data=True) as f:
        stored = f[0].data
    wanted = np.load(made + ".stored.npy")
    with open(made + ".form") as f:
        form = eval(f.read())
    if bzero is not None:
        form = form[:2] + (bzero,) + form[3:]
    saved = stored_form(path)
    # The cards' numbers as numbers ("0.1" and "1.0E-01" are one scale), a
    # missing BSCALE 1 and a missing BZERO 0.
    def numbers(cards):
        bitpix, bscale, bzero, blank = cards
        return (int(bitpix), float(bscale or 1.0), float(bzero or 0.0), None if blank is None else int(blank))
    if numbers(saved) != numbers(form):
        return "BITPIX, BSCALE, BZERO, BLANK %r, expected %r" % (saved, form)
    if stored.dtype.newbyteorder("=") != wanted.dtype.newbyteorder("=") or not np.array_equal(stored, wanted):
        return "stored %s\n%s\nexpected %s\n%s" % (stored.dtype, stored, wanted.dtype, wanted)
    if not fitsverify_clean(path):
        return "fitsverify"
    return None


def make_fits(kind, path):
    from astropy.io import fits

    dtype, lo, hi, scale = FITS_FORMS[kind] if kind in FITS_FORMS else ROUNDING_FORMS[kind]
    rng = np.random.default_rng(len(kind) + len(path))
    k = rng.integers(lo, hi + 1, (HEIGHT, WIDTH), dtype=np.int64)
    k[0, 0], k[HEIGHT - 1, WIDTH - 1] = lo, hi
    real = np.dtype(dtype).kind == "f"
    if real:
        # astropy scales only integers: the cards go onto the stored floats.
        k = k / 4
        bscale, bzero = scale
        fits.PrimaryHDU(k.astype(dtype)).writeto(path, overwrite=True)
        if scale != (1.0, 0.0):
            with fits.open(path, mode="update", do_not_scale_image_data=True) as f:
                f[0].header["BSCALE"] = bscale
                f[0].header["BZERO"] = bzero
    elif scale is None:
        hdu = fits.PrimaryHDU(k.astype(dtype))
        bscale, bzero = 1.0, 0.0
    else:
        bscale, bzero = scale
        hdu = fits.PrimaryHDU(k * bscale + bzero)
        hdu.scale(np.dtype(dtype).name, bscale=bscale, bzero=bzero)
    if not real:
        hdu.writeto(path, overwrite=True)
    with fits.open(path, do_not_scale_image_data=True) as f:
        header = f[0].header
        stored = f[0].data.astype(np.float64 if real else np.int64)
        cards = (header["BITPIX"], float(header.get("BSCALE", 1.0)), float(header.get("BZERO", 0.0)))
    value = stored * cards[1] + cards[2]
    if not np.array_equal(value, k * bscale + bzero):
        sys.exit("astropy did not store the values of " + kind)
    held = value if kind == "fits32wide" else value.astype(np.float32)
    np.save(path + ".held.npy", held[:, ::-1])
    with open(path + ".cards", "w") as out:
        out.write(" ".join(repr(c) for c in cards))
    return fits.getdata(path)


def fits_cards(path):
    from astropy.io import fits

    header = fits.getheader(path)
    return (header["BITPIX"], float(header.get("BSCALE", 1.0)), float(header.get("BZERO", 0.0)))


def fitsverify_clean(path):
    import subprocess

    r = subprocess.run(["/usr/bin/fitsverify", "-q", path], capture_output=True, text=True)
    if "verification OK" not in r.stdout:
        print(r.stdout + r.stderr)
        return False
    return True


def form_differs(path, held, cards):
    """What keeps the FITS file at `path` from holding the `held` values
    under `cards` (BITPIX, BSCALE, BZERO): its stored values times BSCALE
    plus BZERO, in double, as the held values' type; None when it does and
    fitsverify finds nothing."""
    from astropy.io import fits

    with fits.open(path, do_not_scale_image_data=True) as f:
        stored = f[0].data.astype(np.float64)
    values = (stored * cards[1] + cards[2]).astype(held.dtype)
    if fits_cards(path) != tuple(cards) or not np.array_equal(values, held):
        return "saved BITPIX, BSCALE, BZERO %r, values\n%s\nexpected %r, values\n%s" % (
            fits_cards(path), values, tuple(cards), held)
    if not fitsverify_clean(path):
        return "fitsverify"
    return None


def make(kind, path):
    if kind in BLANK_FORMS or kind in SCALE_CARDS:
        make_stored(kind, path)
        return
    if kind in FITS_FORMS or kind in ROUNDING_FORMS:
        data = make_fits(kind, path)
    elif kind in RANGES:
        dtype, ranges = RANGES[kind]
        data = planes(dtype, ranges, len(kind) + len(path))
        write(path, data)
    elif kind == "sum":
        # A sum of frames: whole numbers beyond 16 bits, in floats.
        rng = np.random.default_rng(5)
        data = rng.integers(0, 500001, (HEIGHT, WIDTH)).astype(np.float32)
        data[0, 0], data[HEIGHT - 1, WIDTH - 1] = 0, 500000
        write(path, data)
    elif kind == "normalisedflat":
        # A flat divided by its mean, in floats: 0.97 ... 1.03, every value
        # within a unit of the next.
        data = np.linspace(0.97, 1.03, WIDTH * HEIGHT, dtype=np.float32).reshape(HEIGHT, WIDTH)
        write(path, data)
    elif kind == "halves":
        # Whole numbers 1 ... 65536 in floats, and 0.5 and 65536.5: every
        # value fits 16 bits within its fraction once moved by 32769.
        rng = np.random.default_rng(9)
        data = rng.integers(1, 65537, (HEIGHT, WIDTH)).astype(np.float32)
        data[0, 0], data[HEIGHT - 1, WIDTH - 1] = 0.5, 65536.5
        write(path, data)
    elif kind == "hotpixels":
        # A frame of whole numbers 20000 ... 60000 with a dead and a hot
        # pixel, 0 and 400000, in floats: all but those two fit 16 bits
        # about their mean.
        rng = np.random.default_rng(7)
        data = rng.integers(20000, 60001, (HEIGHT, WIDTH)).astype(np.float32)
        data[0, 0], data[HEIGHT - 1, WIDTH - 1] = 0, 400000
        write(path, data)
    elif kind == "zero":
        data = np.zeros((HEIGHT, WIDTH), dtype=np.float32)
        write(path, data)
    elif kind == "float":
        data = np.linspace(-1234.5, 1e6, WIDTH * HEIGHT, dtype=np.float32).reshape(HEIGHT, WIDTH)
        write(path, data)
    elif kind == "double":
        # Quarters, which a document's float samples hold exactly.
        data = (np.arange(WIDTH * HEIGHT, dtype=np.float64).reshape(HEIGHT, WIDTH) * 12345.25 - 9876.5)
        write(path, data)
    elif kind == "doublenan":
        data = (np.arange(WIDTH * HEIGHT, dtype=np.float64).reshape(HEIGHT, WIDTH) * 12345.25 - 9876.5)
        data[2, 3] = np.nan
        write(path, data)
    elif kind == "third":
        data = np.arange(1, WIDTH * HEIGHT + 1, dtype=np.float64).reshape(HEIGHT, WIDTH) / 3
        data[1, 1] = 1e300
        write(path, data)
    elif kind == "rgba":
        import tifffile

        data = planes(np.uint8, [(10, 200), (0, 255), (30, 180), (0, 255)], 4)
        tifffile.imwrite(path, data, photometric="rgb", extrasamples=["unassalpha"])
        data = data[:, :, :3]
    elif kind == "pages":
        import tifffile

        data = planes(np.uint16, [(1000, 25430)], 3)
        with tifffile.TiffWriter(path) as t:
            for k in range(3):
                t.write(data + k, photometric="minisblack")
    elif kind == "greyalpha":
        from PIL import Image

        data = planes(np.uint8, [(10, 200), (0, 255)], 2)
        Image.fromarray(data, "LA").save(path)
        data = data[:, :, 0]
    else:
        sys.exit("unknown kind " + kind)
    np.save(path + ".npy", data[:, ::-1])


def main():
    what = sys.argv[1]
    if what == "make":
        make(sys.argv[2], sys.argv[3])
        return
    if what == "kept":
        wrong = kept(sys.argv[2], sys.argv[3], *sys.argv[4:5])
        if wrong:
            print(wrong)
            sys.exit(1)
        return
    saved, expected = read(sys.argv[2]), np.load(sys.argv[3])
    if what == "equal":
        if sys.argv[4:] == ["turned"]:
            expected = expected[::-1]
        undefined = saved.dtype.kind == "f"  # an undefined pixel stays one
        # (astropy gives FITS data in the file's big-endian order)
        if saved.dtype.newbyteorder("=") != expected.dtype.newbyteorder("=") or not np.array_equal(
                saved, expected, equal_nan=undefined):
            print("saved %s %s\n%s\nexpected %s\n%s" % (saved.dtype, saved.shape, saved, expected.dtype, expected))
            sys.exit(1)
        sidecar = sys.argv[3][: -len(".npy")] + ".cards"
        if os.path.exists(sidecar):
            with open(sidecar) as f:
                cards = tuple(float(c) for c in f.read().split())
            if fits_cards(sys.argv[2]) != cards:
                print("saved BITPIX, BSCALE, BZERO %r, the original's %r" % (fits_cards(sys.argv[2]), cards))
                sys.exit(1)
            if not fitsverify_clean(sys.argv[2]):
                sys.exit(1)
        return
    if what == "times":
        if sys.argv[6:] == ["double"]:
            expected = expected.astype(np.float64)
        factor = expected.dtype.type(float(sys.argv[4]))
        wanted = expected * factor
        bitpix = fits_cards(sys.argv[2])[0]
        # The file's byte order is no matter.
        same_type = saved.dtype.newbyteorder("=") == wanted.dtype.newbyteorder("=")
        if bitpix != int(sys.argv[5]) or not same_type or not np.array_equal(saved, wanted):
            print("saved BITPIX %d %s\n%s\nexpected %s\n%s" % (bitpix, saved.dtype, saved, wanted.dtype, wanted))
            sys.exit(1)
        if not fitsverify_clean(sys.argv[2]):
            sys.exit(1)
        return
    if what == "form":
        wrong = form_differs(sys.argv[2], expected, (int(sys.argv[4]), float(sys.argv[5]), float(sys.argv[6])))
        if wrong:
            print(wrong)
            sys.exit(1)
        return
    top = 2 ** int(sys.argv[4]) - 1
    e = expected.astype(np.float64).reshape(HEIGHT, WIDTH, -1)
    lo, hi = e.min(axis=(0, 1)), e.max(axis=(0, 1))
    mapped = ((e - lo) / (hi - lo) * top).reshape(expected.shape)
    if saved.shape != expected.shape or np.abs(saved.astype(np.float64) - mapped).max() > 1.0:
        print("saved %s\n%s\nrendered\n%s" % (saved.shape, saved, np.round(mapped)))
        sys.exit(1)


if __name__ == "__main__":
    main()
