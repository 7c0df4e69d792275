#!/usr/bin/env python3
"""The program's open command ("menu:ID_FILE_OPEN") shows the thumbnail file
dialog. On a folder of a few hundred FITS frames written by astropy, each a
bright outline around a code of blocks of its own, the screenshot shows
each fully visible slide's thumbnail with its own code, the first files of
the folder first; a double click on one opens that file as a document.

usage (on a virtual display): check_thumbnail_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from check_program_run import find_pattern
from program_driver import DriveError, Program, fail

TITLE = "画像ファイルを開く"
FRAMES = 300
W, H = 64, 48          # frame size
COLS, ROWS = 4, 3      # code blocks, one bit each
BLOCK = 10             # side of a code block, inside an 8-pixel dark margin


def frame(code):
    data = np.zeros((H, W), np.float32)
    data[:2, :] = data[-2:, :] = data[:, :2] = data[:, -2:] = 1000.0
    for b in range(COLS * ROWS):
        if code >> b & 1:
            y, x = 8 + (b // COLS) * (BLOCK + 1), 8 + (b % COLS) * (BLOCK + 2)
            data[y:y + BLOCK, x:x + BLOCK] = 1000.0
    return data


def code_of(index):
    return index + 1  # never 0, so no thumbnail is an empty outline


def outlines(shot):
    """(left, top, right, bottom) of the bright closed outlines of frame
    shape in the screenshot, and the code read inside each."""
    bright = shot.min(axis=2) > 235  # above the slide frames' grey

    def edge(strip):
        return strip.any(axis=1).mean() > 0.9

    found = []
    h, w = bright.shape
    rows = np.nonzero(bright.sum(axis=1) >= 40)[0]
    for y in rows:
        runs = np.flatnonzero(np.diff(np.concatenate(([0], bright[y].astype(np.int8), [0]))))
        for x0, x1 in zip(runs[::2], runs[1::2]):
            if x1 - x0 < 40 or any(l == x0 and t <= y < b for (l, t, _, b) in found):
                continue
            # The top edge of an outline: the same run further down closes it.
            for y1 in range(y + 20, min(h, y + 400)):
                # Smoothing leaves a few lighter or darker pixels on an edge.
                if bright[y1, x0:x1].mean() > 0.9 and edge(bright[y:y1, x0:x0 + 2]) and edge(bright[y:y1, x1 - 2:x1]):
                    ratio = (x1 - x0) / (y1 + 1 - y)
                    if abs(ratio - W / H) < 0.12 and not bright[y + 1:y1, x0 + (x1 - x0) // 2 - 1].all():
                        found.append((x0, y, x1, y1 + 1))
                    break
    results = []
    for (l, t, r, b) in found:
        sx, sy = (r - l) / W, (b - t) / H
        code = 0
        for bit in range(COLS * ROWS):
            y, x = 8 + (bit // COLS) * (BLOCK + 1) + BLOCK / 2, 8 + (bit % COLS) * (BLOCK + 2) + BLOCK / 2
            if shot[int(t + y * sy), int(l + x * sx)].min() > 235:
                code |= 1 << bit
        results.append(((l, t, r, b), code))
    return results


def open_on_folder(p, folder):
    """Opens the thumbnail dialog from the main window and shows `folder`:
    the folder typed into the folder field (ALT+D) and Enter."""
    p.focus(p.main_window())
    before = set(p.all_windows())
    reply = p.take("menu:ID_FILE_OPEN")
    if reply != b"1\n":
        fail("the open command was answered %r" % reply, p)
    dialog = p.wait_new_window(before, "the thumbnail dialog")
    if p.name(dialog) != TITLE:
        fail("the open command showed %r" % p.name(dialog), p)
    p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the thumbnail dialog")
    p.keys(dialog, "alt+d", "ctrl+a")
    p.type(dialog, folder)
    p.keys(dialog, "Return")
    return dialog


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        folder = os.path.join(work, "frames")
        os.makedirs(folder, exist_ok=True)
        for i in range(FRAMES):
            fits.PrimaryHDU(frame(code_of(i))).writeto(os.path.join(folder, "f%03d.fits" % i), overwrite=True)
        p = Program(program, os.path.join(work, "run"), [sample], timeout=150)

        dialog = open_on_folder(p, folder)

        def filled(shot):
            return len(outlines(shot)) >= 6

        shot = p.settled_screenshot(dialog, filled, "the slides' thumbnails", patience=40)
        Image.fromarray(shot).save(os.path.join(work, "thumbnail-dialog.png"))
        seen = outlines(shot)
        codes = [c for _, c in seen]
        if len(seen) < 6:
            fail("%d thumbnails found in %s" % (len(seen), os.path.join(work, "thumbnail-dialog.png")), p)
        if len(set(codes)) != len(codes) or not all(1 <= c <= FRAMES for c in codes):
            fail("the thumbnails' codes %r are not the frames' own" % codes, p)
        grey = shot.min(axis=2).astype(int)
        for (l, t, r, b), code in seen:
            # The slide's thumbnail frame: a light grey line just outside the
            # thumbnail on its left, right and top (the size text lies below).
            mx, my = (l + r) // 2, (t + b) // 2
            sides = [grey[my, l - 12:l], grey[my, r:r + 12], grey[t - 12:t, mx]]
            if not all(((side > 190) & (side < 225)).any() for side in sides):
                fail("thumbnail %d at %r is not inside a slide frame" % (code, (l, t, r, b)), p)
        if code_of(0) not in codes:
            fail("the folder's first file is not among the thumbnails shown (%r)" % sorted(codes), p)
        if max(codes) > len(codes) + 10:
            fail("thumbnails of files far down the folder came first: %r" % sorted(codes), p)

        # A double click on the third file's slide opens that file.
        (l, t, r, b), code = next(item for item in seen if item[1] == sorted(codes)[2])
        name = "f%03d.fits" % (code - 1)
        x, y, _, _ = p.geometry(dialog)
        p.xdotool("mousemove", str(x + (l + r) // 2), str(y + (t + b) // 2))
        p.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        p.wait_gone(dialog)
        picture = np.repeat(np.where(frame(code) > 0, 255, 0).astype(np.uint8)[:, :, None], 3, axis=2)
        hits = p.poll(lambda: p.all_windows() and find_pattern(p.screenshot(p.main_window()), picture), 0.2) or []
        if not p.alive():
            fail("the program ended after the double click", p)
        if len(hits) != 1:
            fail("%s was found %d times in the main window after the double click" % (name, len(hits)), p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: %d thumbnails with their own codes; the double click opened %s, shown at %r" % (len(seen), name, hits[0]))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
