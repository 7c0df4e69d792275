"""The files of the save-back tests, written and read back by independent
libraries: TIFF through tifffile (OpenCV where its codecs lack the file's
compression), PNG through OpenCV (both keep 16-bit colour samples, which
Pillow does not), FITS through astropy.

  save_back_files.py make KIND PATH
      writes PATH (the format by its extension) and PATH.npy, the numpy
      mirror (left to right) of its pixels, rows first and colour last.
      KIND: grey8, grey16, rgb8, rgb16 (TIFF or PNG, grey16 also FITS);
      signed16, grey32, signed32 (signed 16-bit, unsigned and signed 32-bit
      TIFF, beyond the 16 bits below them); float (a 32-bit float TIFF or
      FITS); double (a 64-bit float TIFF); doublenan (the same with an
      undefined pixel); wide32, wideu32 (signed and unsigned 32-bit values
      beyond float's 24 bits); third (64-bit floats float does not hold:
      1/3, 1e300); rgba (an 8-bit RGBA TIFF); pages
      (a 16-bit TIFF of three pages); greyalpha (an 8-bit grey and alpha
      PNG).
  save_back_files.py equal PATH EXPECTED.npy
      exit 0 when PATH holds exactly the expected samples in their type.
  save_back_files.py rendered PATH EXPECTED.npy BITS
      exit 0 when PATH holds the expected samples mapped from each plane's
      range onto 0 ... 2^BITS - 1 (within one step).
"""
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


def make(kind, path):
    if kind in RANGES:
        dtype, ranges = RANGES[kind]
        data = planes(dtype, ranges, len(kind) + len(path))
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
    saved, expected = read(sys.argv[2]), np.load(sys.argv[3])
    if what == "equal":
        undefined = saved.dtype.kind == "f"  # an undefined pixel stays one
        # (astropy gives FITS data in the file's big-endian order)
        if saved.dtype.newbyteorder("=") != expected.dtype.newbyteorder("=") or not np.array_equal(
                saved, expected, equal_nan=undefined):
            print("saved %s %s\n%s\nexpected %s\n%s" % (saved.dtype, saved.shape, saved, expected.dtype, expected))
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
