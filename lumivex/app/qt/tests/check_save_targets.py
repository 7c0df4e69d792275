#!/usr/bin/env python3
"""Where the real program's saves go. P.fits and A.fits open, A active and
flipped (左右反転), 名前を付けて保存 as P.fits: after "…は既に存在しています。
上書きしますか?" is answered はい, the save is refused with a box naming the
other window, P.fits keeps its bytes and A stays changed; once P's window is
closed the same Save As writes, and P.fits then holds A flipped (astropy
against numpy). A 16-bit PNG opened, flipped and saved with Ctrl+S
(上書き保存), the options taken with Return, stays a 16-bit PNG (pngcheck,
Pillow).

usage (on a virtual display): check_save_targets.py LUMIVEX WORKDIR
"""
import os
import shutil
import subprocess
import sys
import threading
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import BOX_CAPTION, DriveError, Program, fail


def run(p, name):
    """Runs a menu command by name, sent again while a command before it
    still works."""
    while True:
        reply = p.take("menu:" + name)
        if reply == b"1\n":
            return
        if time.time() > p.deadline:
            fail("%s was answered %r" % (name, reply), p)
        time.sleep(0.2)


def save_as_over(p, target):
    """名前を付けて保存 as the existing `target`, the overwrite question
    answered はい (Y). Returns the sending thread and the window that came
    after the question."""
    replies = []
    before = set(p.all_windows())
    sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_FILE_SAVE_AS")))
    sender.start()
    dialog = p.wait_new_window(before, "the file dialog")
    p.keys(dialog, "ctrl+a")
    p.type(dialog, target)
    before = set(p.all_windows())
    p.keys(dialog, "Return")
    question = p.wait_new_window(before, "the overwrite question")
    if p.name(question) != BOX_CAPTION:
        fail("the file dialog's Return showed %r, not the overwrite question" % p.name(question), p)
    before = set(p.all_windows()) - {question}
    p.press_until_gone(question, "y")
    p.wait_gone(dialog)
    return sender, p.wait_new_window(before, "the window after the overwrite question")


def fits_data(path):
    with fits.open(path) as hdul:
        return np.array(hdul[0].data, dtype=np.float64)


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    rng = np.random.default_rng(5)
    target = os.path.join(files, "P.fits")
    other = os.path.join(files, "A.fits")
    fits.PrimaryHDU(rng.uniform(0, 1000, (24, 32)).astype(np.float32)).writeto(target)
    a = rng.uniform(0, 1000, (24, 32)).astype(np.float32)
    fits.PrimaryHDU(a).writeto(other)
    with open(target, "rb") as f:
        original = f.read()
    p = None
    try:
        # A opens last and is the active image.
        p = Program(program, os.path.join(work, "run"), [target, other])
        main_window = p.main_window()
        run(p, "ID_MIRROR")
        sender, box = save_as_over(p, target)
        if p.name(box) != BOX_CAPTION:
            fail("after the overwrite question came %r, not the refusal" % p.name(box), p)
        p.press_until_gone(box, "Return")
        p.join(sender)
        with open(target, "rb") as f:
            if f.read() != original:
                fail("the refused save changed P.fits", p)

        # P's window closed (it is unchanged: no question), A saved again.
        p.keys(main_window, "ctrl+Tab")
        closed = []
        closer = threading.Thread(target=lambda: closed.append(p.take("menu:ID_FILE_CLOSE")))
        closer.start()
        asked = p.poll(lambda: closed or p.windows(BOX_CAPTION), patience=60)
        if not closed:
            fail("closing P's window asked %r: the changed A was the one closed" % asked, p)
        p.join(closer)
        stamp = os.stat(target).st_mtime_ns
        sender, options = save_as_over(p, target)
        p.press_until_gone(options, "Return")
        p.wait_condition(lambda: os.stat(target).st_mtime_ns != stamp, "P.fits written")
        p.join(sender)
        p.wait_file(target)
        saved = fits_data(target)
        if not np.array_equal(saved, a[:, ::-1].astype(np.float64)):
            fail("P.fits does not hold A flipped: largest difference %g" %
                 np.abs(saved - a[:, ::-1]).max(), p)
        reply, status = p.exit()
        if status != 0:
            fail("the FITS run ended with status %d" % status, p)

        # A 16-bit PNG saved back to itself keeps its depth.
        png = os.path.join(files, "deep.png")
        Image.fromarray(rng.integers(0, 65535, (20, 30)).astype(np.uint16)).save(png)
        p = Program(program, os.path.join(work, "png"), [png])
        run(p, "ID_MIRROR")
        replies = []
        stamp = os.stat(png).st_mtime_ns
        # The flip may still be at work: a save refused meanwhile is sent again.
        p.save(png, stamp, replies, retry_refused=True)
        if os.stat(png).st_mtime_ns == stamp:
            fail("Ctrl+S did not write the PNG (answered %r)" % replies, p)
        p.wait_file(png)
        check = subprocess.run(["/usr/bin/pngcheck", "-v", png], capture_output=True, text=True)
        if "16-bit grayscale" not in check.stdout or "No errors" not in check.stdout:
            fail("the PNG saved over itself is not a sound 16-bit one:\n" + check.stdout, p)
        with Image.open(png) as im:
            if im.mode not in ("I;16", "I"):
                fail("Pillow reads the saved PNG as mode %s" % im.mode, p)
        reply, status = p.exit()
        if status != 0:
            fail("the PNG run ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    print("ok: the save over an open document's file was refused, and the PNG kept its 16 bits")


if __name__ == "__main__":
    main()
