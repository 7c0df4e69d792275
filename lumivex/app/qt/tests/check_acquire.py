#!/usr/bin/env python3
"""Scanner and clipboard on the real program: "menu:ID_FILE_SELECT_TWAIN"
opens the device dialog, drawn with the test backend's two devices listed
(the current row's light band in the dark list); after xclip
puts a picture on the clipboard, "menu:ID_EDIT_PASTE" (the name question
answered with Return) makes a document whose view shows the picture's
pixels exactly.

usage (on a virtual display, SANE_CONFIG_DIR naming the test backend):
    check_acquire.py LUMIVEX IMAGE WORKDIR
"""
import os
import subprocess
import sys
import time

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail


def find(shot, picture):
    """Where the picture lies whole in the screenshot, or None."""
    h, w = picture.shape[:2]
    first = picture[0, 0]
    ys, xs = np.nonzero(np.all(shot == first, axis=2))
    for y, x in zip(ys, xs):
        if y + h <= shot.shape[0] and x + w <= shot.shape[1] and np.array_equal(shot[y:y + h, x:x + w], picture):
            return int(x), int(y)
    return None


def main():
    lumivex, image, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        p.settled_screenshot(what="the first view")
        before = set(p.all_windows())
        with p.connect() as s:
            s.sendall(b"menu:ID_FILE_SELECT_TWAIN\n")
            box = p.wait_new_window(before, "the device dialog")
            # Read once drawn: a just mapped dialog is blank for a while.
            shot = p.settled_screenshot(box, lambda s: len(np.unique(s.reshape(-1, 3), axis=0)) >= 8,
                                        "the device dialog", max(1.0, p.deadline - time.time()))
            h, w = shot.shape[:2]
            if w < 120 or h < 80:
                fail("the device dialog is only %d x %d" % (w, h), p)
            colours = len(np.unique(shot.reshape(-1, 3), axis=0))
            if colours < 8:
                fail("the device dialog looks blank (%d colours)" % colours, p)
            # The list's current row is highlighted: counting each line's
            # main colour across the middle half of the dialog, besides the
            # face and the list's background a third colour (the row under
            # its text) fills some lines.
            plain = tuple(shot[2, w // 2])
            bands = {}
            for r in shot:
                seen, counts = np.unique(r[w // 4:3 * w // 4], axis=0, return_counts=True)
                main = tuple(seen[counts.argmax()])
                bands[main] = bands.get(main, 0) + 1
            bands.pop(plain, None)
            background = max(bands, key=bands.get)
            # The highlight is a light band (drawn as a gradient, so of many
            # close colours) well above the dark list and face.
            lit = sum(n for c, n in bands.items() if c != background and sum(int(v) for v in c) > 150)
            if lit < 8:
                fail("no highlighted device row in the dialog (bands %r)" % bands, p)
            p.press_until_gone(box, "Escape")

        # A picture of distinct colours, 1:1 on the screen after the paste.
        rng = np.random.default_rng(7)
        pixels = rng.integers(0, 256, size=(40, 56, 3), dtype=np.uint8)
        png = os.path.join(work, "paste.png")
        Image.fromarray(pixels, "RGB").save(png)
        server = subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", png], env=p.env,
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            # The paste reads the clipboard once xclip has taken it.
            p.wait_condition(lambda: "image/png" in subprocess.run(
                ["xclip", "-selection", "clipboard", "-o", "-t", "TARGETS"], env=p.env, capture_output=True,
                text=True, timeout=20).stdout.split(), "the clipboard's picture")
            before = set(p.all_windows())
            with p.connect() as s:
                s.sendall(b"menu:ID_EDIT_PASTE\n")
                question = p.wait_new_window(before, "the name question")
                p.press_until_gone(question, "Return")
                reply = s.recv(64)
            if reply.strip() != b"1":
                fail("paste answered %r" % reply, p)
        finally:
            server.kill()
            server.wait()
        where = p.poll(lambda: find(p.screenshot(), pixels))
        if not where:
            fail("the pasted picture is not on the screen", p)
        # A scan with the test backend's defaults (one black pixel) opens
        # a document of its own: a new child window on the screen.
        shown = p.screenshot()
        windows = set(p.all_windows())
        reply = p.take("menu:ID_FILE_IMPORT_TWAIN")
        if reply.strip() != b"1":
            fail("scan answered %r" % reply, p)
        if not p.poll(lambda: not np.array_equal(p.screenshot(), shown)):
            fail("the scan opened no window", p)
        # A child inside the main window, not a message box of a failure:
        # one would be mapped once the display has stopped changing.
        p.settled_screenshot(what="the display after the scan")
        if set(p.all_windows()) - windows:
            fail("the scan opened a top-level window (a failure's box?)", p)
        # The pasted document is new and unsaved: an exit would ask about it.
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: device dialog %d x %d with %d colours; picture shown at %r" % (w, h, colours, where))


if __name__ == "__main__":
    main()
