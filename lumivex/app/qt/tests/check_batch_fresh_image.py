#!/usr/bin/env python3
"""The interpreter batch in the real program with a filter function that
returns a new image made from an array (`lumivex.Image.fromarray`), which
has no file format of its own. "インタプリタ(&I)..." of the batch menu is
opened through its command, the script chosen through "開く(&S)...", and
src/f1.fts, src/f1.fit and sub/g.fit listed through "ファイルから追加(&M)...";
the output folder already holds g.fts, which no row names. OK in output
mode 2 ("別のフォルダに保存") runs the function on every row: each result is
written under its own source's name, out/f1.fts, out/f1.fit and out/g.fit,
each holding its source plus 7 as astropy reads it, and out/g.fts and the
sources stay byte for byte as they were.

usage (on a virtual display): check_batch_fresh_image.py LUMIVEX WORKDIR
"""
import hashlib
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import PLAIN_REFERENCE_DIALOG, add_file, choose, focus_list, keep, open_by_command, run
from program_driver import DriveError, Program, fail

SCRIPT = '''import numpy
import lumivex


@lumivex.filter_method
def plus_seven(image):
    return lumivex.Image.fromarray((numpy.asarray(image.ToArray()) + 7).astype("float32"))
'''


def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha1(f.read()).hexdigest()


def pixels(path):
    with fits.open(path) as f:
        return np.asarray(f[0].data, dtype=np.float64)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    out = os.path.join(files, "out")
    for folder in (out, os.path.join(files, "src"), os.path.join(files, "sub")):
        os.makedirs(folder)
    rng = np.random.default_rng(5)
    sources = {name: os.path.join(files, name) for name in ("src/f1.fts", "src/f1.fit", "sub/g.fit")}
    others = {"open": os.path.join(files, "open.fits"), "present": os.path.join(out, "g.fts")}
    for k, path in list(sources.items()) + list(others.items()):
        fits.PrimaryHDU(rng.uniform(100, 4000, (24, 32)).astype(np.float32)).writeto(path)
    originals = {k: pixels(v) for k, v in sources.items()}
    sums = {k: digest(v) for k, v in list(sources.items()) + list(others.items())}
    expected = {"f1.fts": "src/f1.fts", "f1.fit": "src/f1.fit", "g.fit": "sub/g.fit"}
    script = os.path.join(files, "filters.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("Dialog\\BatchWorkFlow", "Result"): "2", ("Dialog\\BatchWorkFlow", "Directory0"): out + "/"})
    p = None
    try:
        p = Program(lumivex, work, [others["open"]], settings=settings, timeout=150)
        dialog, sender, replies = open_by_command(p, "menu:ID_BTC_INTERPRETER", "インタプリタ：バッチ",
                                                  "the interpreter batch dialog")
        choose(p, dialog, "alt+s", script, "the script file dialog")
        for path in sources.values():
            add_file(p, dialog, path)
        focus_list(p, dialog)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the interpreter batch dialog")
        keep(shot, os.path.join(work, "dialog.png"))
        # OK (the default button): every window the run opens is answered
        # until the dialog closes, every target done.
        answered = run(p, dialog, lambda: True, "the interpreter batch")
        for i, (_, picture) in enumerate(answered):
            keep(picture, os.path.join(work, "answered%d.png" % i))
        sender.join(30)
        written = sorted(os.listdir(out))
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    if written != sorted(list(expected) + ["g.fts"]):
        fail("the output folder holds %r (after %d questions)" % (written, len(answered)))
    for name, source in expected.items():
        got = pixels(os.path.join(out, name))
        want = originals[source] + 7
        if got.shape != want.shape or not np.allclose(got, want, atol=1e-3):
            fail("out/%s is not %s plus 7" % (name, source))
    changed = [k for k, v in list(sources.items()) + list(others.items()) if digest(v) != sums[k]]
    if changed:
        fail("files changed: %r" % changed)
    print("ok: the fresh images went to out/f1.fts, out/f1.fit and out/g.fit; out/g.fts kept (%d questions)" %
          len(answered))


if __name__ == "__main__":
    main()
