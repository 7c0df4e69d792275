#!/usr/bin/env python3
"""The interpreter batch in the real program: "インタプリタ(&I)..." of the
batch menu opened through its command with the bundled sample open (and so
listed), a script with two filter functions chosen through "開く(&S)...",
and a copy of the sample listed through "ファイルから追加(&M)..." as a user
lists it. The screenshot of the dialog is kept for the reviewer and must
show its controls; OK in output mode 2 ("別のフォルダに保存") runs the first
function (by name order) on both: the listed file is written into the
output folder and the open image changed in place, and both, as astropy
reads them, hold the sample plus 42.

usage (on a virtual display): check_batch_interpreter.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from batch_files import interpreter_into, list_in_interpreter_batch, run
from program_driver import DriveError, Program, fail

SCRIPT = '''import lumivex


@lumivex.filter_method
def add_forty_two(image):
    return lumivex.processing.add(image, 42)


@lumivex.filter_method
def unchanged(image):
    return image
'''


def pixels(path):
    with fits.open(path) as f:
        return np.asarray(f[0].data, dtype=np.float64)


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    target = os.path.join(files, "target.fits")
    shutil.copy(sample, target)
    listed = os.path.join(files, "listed.fits")
    shutil.copy(sample, listed)
    out = os.path.join(files, "out")
    os.makedirs(out)
    written = os.path.join(out, "listed.fits")
    settings = interpreter_into(out)
    script = os.path.join(files, "filters.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    original = pixels(sample)
    p = None
    try:
        p = Program(program, work, [target], settings=settings, timeout=150)
        dialog = list_in_interpreter_batch(p, script, [listed], os.path.join(work, "batch-interpreter.png"))

        # OK (the default button) runs and, every target done, closes.
        answered = run(p, dialog, lambda: os.path.exists(written), "the interpreter batch")
        for i, (_, picture) in enumerate(answered):
            Image.fromarray(picture).save(os.path.join(work, "answered%d.png" % i))
        if sorted(os.listdir(out)) != ["listed.fits"]:
            fail("the output folder holds %r" % sorted(os.listdir(out)), p)
        got = pixels(written)
        if got.shape != original.shape or not np.allclose(got, original + 42, atol=0.5):
            fail("the file written into the output folder is not the sample plus 42", p)
        if not np.array_equal(pixels(listed), original):
            fail("the listed source file changed", p)
        replies = []
        stamp = os.stat(target).st_mtime_ns
        p.save(target, stamp, replies)
        after = pixels(target)
        if after.shape != original.shape or not np.allclose(after, original + 42, atol=0.5):
            fail("the saved image is not the sample plus 42", p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the interpreter batch ran add_forty_two on the open image and the listed file (%d questions)" %
              len(answered))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
