#!/usr/bin/env python3
"""The interpreter batch in the real program with a filter function that
returns a new image made from an array (`lumivex.Image.fromarray`), which
has no file format of its own and is written as <stem>.fts in 32-bit
float. "インタプリタ(&I)..." of the batch menu is opened through its command,
the script chosen through "開く(&S)...", the sources listed through
"ファイルから追加(&M)...", output mode 2 ("別のフォルダに保存"), OK pressed.

First run, src/f1.fts and src/f1.fit: both results would be out/f1.fts; the
second is refused (one box, answered with Return), out/f1.fts holds one
source plus 7 and out/f1.fit is not written. Second run in a new program,
sub/g.fit with out/g.fts already there (no row names it): the overwrite
question comes during the run, Return (No, the default) keeps out/g.fts
byte for byte and the run ends with the target reported as not saved (a
second box); OK again asks again, はい(&Y) replaces out/g.fts with g.fit plus
7 as float32 and the dialog closes. The sources stay as they were.

usage (on a virtual display): check_batch_fresh_image.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from astropy.io import fits

from batch_files import OPEN_FILE, add_file, answer, choose, focus_list, interpreter_into, keep, open_by_command
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail

SCRIPT = '''import numpy
import lumivex


@lumivex.filter_method
def plus_seven(image):
    return lumivex.Image.fromarray((numpy.asarray(image.ToArray()) + 7).astype("float32"))
'''


def pixels(path):
    with fits.open(path) as f:
        return np.asarray(f[0].data, dtype=np.float64)


def plus_seven(a):
    """The function's result as float32 arithmetic gives it."""
    return (a.astype(np.float32) + np.float32(7)).astype(np.float64)


def next_box(p, dialog, what):
    """Waits for a message box of the run (or the dialog closing); the box,
    or None when the dialog closed without one."""
    p.wait_condition(lambda: p.windows(BOX_CAPTION) or dialog not in p.all_windows(), what)
    boxes = p.windows(BOX_CAPTION)
    return boxes[-1] if boxes else None


def session(lumivex, work, files, settings, script, sources, drive):
    """Starts the program, opens the dialog with `script` and `sources`
    listed, and hands it to drive(p, dialog); returns its result."""
    p = None
    try:
        p = Program(lumivex, work, [os.path.join(files, "open.fits")], settings=settings, timeout=150)
        dialog, sender, _ = open_by_command(p, "menu:ID_BTC_INTERPRETER", "インタプリタ：バッチ",
                                            "the interpreter batch dialog")
        choose(p, dialog, "alt+s", script, "the script file dialog", OPEN_FILE)
        for path in sources:
            add_file(p, dialog, path)
        focus_list(p, dialog)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the interpreter batch dialog")
        result = drive(p, dialog)
        if dialog in p.all_windows():
            p.press_until_gone(dialog, "Escape")
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the check")
    return result


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    out = os.path.join(files, "out")
    for folder in (out, os.path.join(files, "src"), os.path.join(files, "sub")):
        os.makedirs(folder)
    rng = np.random.default_rng(5)
    sources = {name: os.path.join(files, name) for name in ("src/f1.fts", "src/f1.fit", "sub/g.fit")}
    present = os.path.join(out, "g.fts")
    others = {"open": os.path.join(files, "open.fits"), "present": present}
    for k, path in list(sources.items()) + list(others.items()):
        fits.PrimaryHDU(rng.uniform(100, 4000, (24, 32)).astype(np.float32)).writeto(path)
    originals = {k: pixels(v) for k, v in sources.items()}
    sums = {k: digest(v) for k, v in list(sources.items()) + list(others.items())}
    script = os.path.join(files, "filters.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    settings = interpreter_into(out)

    def same_stem(p, dialog):
        p.keys(dialog, "Return")
        box = next_box(p, dialog, "the end of the first run")
        if box is None:
            fail("the run closed the dialog as done; out holds %r" % sorted(os.listdir(out)), p)
        keep(p.settled_screenshot(box, lambda s: s.std() >= 2, "the refusal"), os.path.join(work, "refusal.png"))
        answer(p, box)
        if p.windows(BOX_CAPTION):
            fail("a second box followed the refusal", p)
        if dialog not in p.all_windows():
            fail("the dialog closed after the refusal", p)
        return sorted(os.listdir(out))

    written = session(lumivex, work, files, settings, script, [sources["src/f1.fts"], sources["src/f1.fit"]],
                      same_stem)
    if written != ["f1.fts", "g.fts"]:
        fail("after the refused run the output folder holds %r" % written)
    got = pixels(os.path.join(out, "f1.fts"))
    if not any(got.shape == originals[k].shape and np.array_equal(got, plus_seven(originals[k]))
               for k in ("src/f1.fts", "src/f1.fit")):
        fail("out/f1.fts holds neither source plus 7")

    def kept_then_replaced(p, dialog):
        p.keys(dialog, "Return")
        question = next_box(p, dialog, "the overwrite question")
        if question is None:
            fail("the run closed the dialog without a question; out/g.fts %s" %
                 ("kept" if digest(present) == sums["present"] else "replaced"), p)
        keep(p.settled_screenshot(question, lambda s: s.std() >= 2, "the question"),
             os.path.join(work, "question.png"))
        answer(p, question)  # Return: No, the default
        kept = digest(present) == sums["present"]
        report = next_box(p, dialog, "the not-saved report")
        if report is None:
            fail("the dialog closed after No", p)
        answer(p, report)
        if dialog not in p.all_windows():
            fail("the dialog closed after No", p)
        listed = sorted(os.listdir(out))
        p.keys(dialog, "Return")
        again = next_box(p, dialog, "the second overwrite question")
        if again is None:
            fail("the second run asked nothing", p)
        answer(p, again, "alt+y")
        p.wait_condition(lambda: dialog not in p.all_windows() or p.windows(BOX_CAPTION), "the end of the run")
        if dialog in p.all_windows():
            fail("the run after Yes did not close the dialog", p)
        return kept, listed

    kept, listed = session(lumivex, work, files, settings, script, [sources["sub/g.fit"]], kept_then_replaced)
    if not kept:
        fail("No to the overwrite question replaced out/g.fts")
    if listed != ["f1.fts", "g.fts"]:
        fail("after No the output folder holds %r" % listed)
    if sorted(os.listdir(out)) != ["f1.fts", "g.fts"]:
        fail("after Yes the output folder holds %r" % sorted(os.listdir(out)))
    with fits.open(present) as f:
        bitpix = f[0].header["BITPIX"]
    got = pixels(present)
    want = plus_seven(originals["sub/g.fit"])
    if bitpix != -32 or got.shape != want.shape or not np.array_equal(got, want):
        fail("after Yes out/g.fts is not sub/g.fit plus 7 in float32 (BITPIX %r)" % bitpix)
    changed = [k for k, v in list(sources.items()) + [("open", others["open"])] if digest(v) != sums[k]]
    if changed:
        fail("files changed: %r" % changed)
    print("ok: the second out/f1.fts refused; out/g.fts kept on No (the default) and replaced on Yes, float32")


if __name__ == "__main__":
    main()
