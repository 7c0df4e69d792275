"""A script's io.save of an image whose header holds UTF-8 text (OBJECT and
COMMENT written by another program) refuses the save, naming the text a
FITS header cannot hold, and writes nothing: neither a new file nor over
the image's own, which keeps its bytes (qorios' header_text.py makes the
file)."""
import os
import sys
import tempfile

import lumivex
import pyhost  # noqa: F401 - the host's module, imported as every test does

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "qorios", "tests"))
import header_text  # noqa: E402 - found through the path above

LOSS = "\n・ヘッダーの ASCII 以外の文字 (OBJECT、COMMENT)"

failures = []
folder = tempfile.mkdtemp()
source = os.path.join(folder, "m42.fits")
header_text.make(source)
with open(source, "rb") as f:
    kept = f.read()

for what, target in (("a new file", os.path.join(folder, "new.fits")), ("the image's own file", source)):
    image = lumivex.io.open_fits(source)
    try:
        saved = lumivex.io.save(image, target)
        failures.append("%s: written unasked, %r returned" % (what, saved))
    except lumivex.LumivexException as e:
        text = str(e)
        if not text.startswith("保存すると次の内容が失われるため、保存しません: " + target) or not text.endswith(LOSS):
            failures.append("%s: refused as %r" % (what, text))
    if target != source and os.path.exists(target):
        failures.append(what + ": refused, yet written")
    with open(source, "rb") as f:
        if f.read() != kept:
            failures.append(what + ": the source changed")

for f in failures:
    print(f)
sys.exit(1 if failures else 0)
