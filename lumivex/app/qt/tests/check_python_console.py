#!/usr/bin/env python3
"""The Python console of the real program, opened as a user opens it
("menu:ID_INTERPRETER", "インタプリタ(&I)...", shown with "EnableInterpreter"
on): the dialog "Python" shows the two start-up lines of the history; 1+1
entered adds its echo and the result 2 (two more text lines); a statement
writes what app sees of the open document (the count, the active title, the
active image's size, against the sample's read with astropy); Escape leaves it open;
"閉じる(&C)" closes it and the command is answered.

usage (on a virtual display): check_python_console.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail


def text_lines(shot):
    """The text lines of the history pane (the dialog's upper part, light
    text on the dark pane): runs of rows holding light pixels, a gap of
    fewer than three rows (a thin stroke of a glyph) inside a run."""
    h, w = shot.shape[:2]
    pane = shot[int(h * 0.04):int(h * 0.7), int(w * 0.02):int(w * 0.85)].max(axis=2)
    lit = np.flatnonzero((pane > 110).any(axis=1))
    if lit.size == 0:
        return 0
    runs = np.split(lit, np.flatnonzero(np.diff(lit) > 3) + 1)
    return sum(1 for r in runs if 4 <= r[-1] - r[0] + 1 <= 40)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings={("Menu", "EnableInterpreter"): "yes"})
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.settled_screenshot(main_window, lambda s: s.std() >= 10, "the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_INTERPRETER")))
        sender.start()
        dialog = p.wait_new_window(before, "the Python console")
        if p.name(dialog) != "Python":
            fail("the new window is %r" % p.name(dialog), p)
        opened = p.settled_screenshot(dialog, lambda s: text_lines(s) >= 2, "the start-up lines", 20)
        p.type(dialog, "1+1")
        p.keys(dialog, "Return")
        entered = p.settled_screenshot(dialog, lambda s: text_lines(s) >= text_lines(opened) + 2, "the result", 20)
        copy = os.path.abspath(os.path.join(work, "seen.txt"))
        p.type(dialog, "i=app.ActiveImage();open(%r,'w').write(repr((app.GetImageCount(),"
                       "app.ActiveDocument().GetTitle(),i.GetWidth(),i.GetHeight())))" % copy)
        p.keys(dialog, "Return")
        while not os.path.exists(copy) and time.time() < p.deadline:
            time.sleep(0.2)
        p.keys(dialog, "Escape")
        still = dialog in p.all_windows()
        p.press_until_gone(dialog, "alt+c")
        p.join(sender)
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    for name, picture in (("opened", opened), ("entered", entered)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if text_lines(opened) != 2:
        fail("the console opened with %d text lines, not the two start-up lines" % text_lines(opened))
    if text_lines(entered) != 4:
        fail("after 1+1 the console shows %d text lines, not 4" % text_lines(entered))
    if not os.path.exists(copy):
        fail("the statement wrote nothing")
    with open(copy) as f:
        seen = f.read()
    height, width = fits.getdata(sample).shape[-2:]
    if seen != repr((1, os.path.basename(image), width, height)):
        fail("app saw %s, not one document %r of %dx%d" % (seen, os.path.basename(image), width, height))
    if not still:
        fail("Escape closed the console")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_INTERPRETER was answered %r" % replies)
    if status != 0:
        fail("exit status %d (%r)" % (status, reply))
    print("ok")


if __name__ == "__main__":
    main()
