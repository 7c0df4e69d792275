"""A file whose name is as long as a file's may be (255 bytes) is saved like
any other, by every writer: new, and again over itself, by the program's own
save and by io.save. Each file is read back by a reader of its own (astropy
and fitsverify, tiffinfo, pngcheck, Pillow, the program's SBIG reader), and
nothing else is left in the folder. A name of 256 bytes is refused, naming
the file, and writes nothing."""
import os
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits
from PIL import Image as PilImage

import lumivex
import pyhost

failures = []
src = (np.arange(48, dtype=np.int16).reshape(6, 8) * 5 + 10)
img = lumivex.Image.fromarray(src)
# An SBIG file is written only of an image read from one: netpbm's of the
# same pixels.
work = tempfile.mkdtemp(dir=os.environ.get("LUMIVEX_TEST_RUN_DIR"))
pgm = b"P5\n8 6\n65535\n" + src.astype(">u2").tobytes()
sbig = subprocess.run(["pgmtosbig"], input=pgm, capture_output=True, check=True).stdout
with open(os.path.join(work, "source.sbig").encode(), "wb") as f:
    f.write(sbig)
sbig_img = lumivex.io.open(os.path.join(work, "source.sbig"))


# The file system is reached by bytes: the interpreter may run with an
# ASCII file system encoding, and the names hold UTF-8.
def b(path):
    return path.encode("utf-8")


def run(*argv):
    r = subprocess.run(list(argv[:-1]) + [b(argv[-1])], capture_output=True)
    return r.returncode, (r.stdout + r.stderr).decode("utf-8", "replace")


def fits_ok(path):
    code, out = run("/usr/bin/fitsverify", "-q", path)
    if code != 0 or "OK" not in out:
        return "fitsverify: " + out
    with open(b(path), "rb") as f:
        data = fits.getdata(f)
    return None if np.array_equal(np.asarray(data, dtype=np.float64), src) else "astropy reads %r" % data


def tiff_ok(path):
    code, out = run("/usr/bin/tiffinfo", path)
    if code != 0 or "Image Width: 8 Image Length: 6" not in out:
        return "tiffinfo: " + out
    return pillow_ok(path)


def png_ok(path):
    code, out = run("/usr/bin/pngcheck", path)
    if code != 0 or not out.startswith("OK"):
        return "pngcheck: " + out
    return pillow_ok(path)


def pillow_ok(path):
    with open(b(path), "rb") as f, PilImage.open(f) as p:
        p.load()
        return None if p.size == (8, 6) else "Pillow reads %r" % (p.size,)


def sbig_ok(path):
    back = lumivex.io.open(path).ToArray()
    return None if np.array_equal(np.asarray(back, dtype=np.float64).reshape(src.shape), src) else "read %r" % back


# Each writer: the extension, the check of its file, whether io.save writes
# it, the image it is given.
WRITERS = [
    (".fits", fits_ok, True),
    (".fts", fits_ok, True),
    (".tif", tiff_ok, False),
    (".png", png_ok, True),
    (".jpg", pillow_ok, True),
    (".bmp", pillow_ok, False),
    (".gif", pillow_ok, False),
    (".sbig", sbig_ok, False),
]


def name_of(length, unit, extension):
    name = ""
    while len((name + unit + extension).encode()) <= length:
        name += unit
    while len((name + extension).encode()) < length:
        name += "a"
    return name + extension


def others(folder, name):
    return sorted(n for n in os.listdir(b(folder)) if n != b(name))


# The program's save (every writer) and io.save (its three types).
def program_save(path):
    written, boxes = pyhost.write_file(sbig_img if path.endswith(".sbig") else img, path)
    return written == 1, boxes


def script_save(path):
    return lumivex.io.save(img, path), []


for length in (235, 240, 254, 255):
    for unit in ("n", "オ"):
        for extension, check, scripted in WRITERS:
            routes = [("program", program_save)] + ([("io.save", script_save)] if scripted else [])
            for route, save in routes:
                folder = tempfile.mkdtemp(dir=os.environ.get("LUMIVEX_TEST_RUN_DIR"))
                name = name_of(length, unit, extension)
                path = os.path.join(folder, name)
                label = "%s %d bytes (%s) by %s" % (extension, length, unit, route)
                assert len(name.encode()) == length, label
                for when in ("new", "in place"):
                    try:
                        done, boxes = save(path)
                    except BaseException as e:  # noqa: B036 - any error is the finding
                        failures.append("%s, %s: %s (%s)" % (label, when, type(e).__name__, e))
                        break
                    if not done or boxes:
                        failures.append("%s, %s: not saved %r" % (label, when, boxes))
                        break
                    wrong = check(path)
                    if wrong:
                        failures.append("%s, %s: %s" % (label, when, wrong))
                    if others(folder, name):
                        failures.append("%s, %s: left %r" % (label, when, others(folder, name)))
                    if when == "new":
                        os.chmod(b(path), 0o640)
                if os.path.exists(b(path)) and os.stat(b(path)).st_mode & 0o777 != 0o640:
                    failures.append("%s: mode %o after the save in place" % (label, os.stat(b(path)).st_mode & 0o777))

# A name beyond the limit: the program says it cannot create the file.
folder = tempfile.mkdtemp(dir=os.environ.get("LUMIVEX_TEST_RUN_DIR"))
for extension, _, _ in WRITERS:
    path = os.path.join(folder, name_of(256, "n", extension))
    done, boxes = program_save(path)
    if done or len(boxes) != 1 or path not in boxes[0] or "ファイルを作成できません。" not in boxes[0]:
        failures.append("%s 256 bytes: %r %r" % (extension, done, boxes))
if os.listdir(b(folder)):
    failures.append("256 bytes: left %r" % os.listdir(b(folder)))

for f in failures:
    print("FAIL:", f.encode("ascii", "backslashreplace").decode())
sys.exit(1 if failures else 0)
