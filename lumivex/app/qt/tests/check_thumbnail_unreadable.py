#!/usr/bin/env python3
"""A file the thumbnail browser cannot read is told by its slide alone: the
open command's thumbnail dialog on a folder of a few FITS frames written by
astropy and a 0-byte zero.fits shows the frames' thumbnails; a click on
zero.fits's slide (the first, by name) selects it; no message box comes at
any time, and Escape closes the dialog (a box over it would take the key).
The exit command then ends the program with status 0.

usage (on a virtual display): check_thumbnail_unreadable.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

from astropy.io import fits
from PIL import Image

from check_thumbnail_dialog import frame, open_on_folder, outlines
from program_driver import BOX_CAPTION, DriveError, Program, fail

FRAMES = 3  # with zero.fits, slides that fit the dialog's first screen


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        shutil.rmtree(work, ignore_errors=True)
        folder = os.path.join(work, "frames")
        os.makedirs(folder)
        # "zero" sorts before "zz…": its slide is the first one.
        for i in range(FRAMES):
            fits.PrimaryHDU(frame(i + 1)).writeto(os.path.join(folder, "zz%d.fits" % i), overwrite=True)
        open(os.path.join(folder, "zero.fits"), "wb").close()
        p = Program(program, os.path.join(work, "run"), [sample], timeout=150)

        def no_box(what):
            if p.windows(BOX_CAPTION):
                fail("a message box showed %s" % what, p)

        dialog = open_on_folder(p, folder)

        def filled(shot):
            no_box("while the thumbnails were made")
            return len(outlines(shot)) == FRAMES

        shot = p.settled_screenshot(dialog, filled, "the frames' thumbnails", patience=60)
        Image.fromarray(shot).save(os.path.join(work, "thumbnails.png"))
        seen = sorted(outlines(shot), key=lambda item: (item[0][1], item[0][0]))
        if len(seen) != FRAMES:
            fail("%d thumbnails found, not %d, in %s" % (len(seen), FRAMES, os.path.join(work, "thumbnails.png")), p)
        no_box("once the thumbnails showed")
        # zero.fits's slide: one slide pitch left of the first frame's, in
        # its row (the frames fill the slides after it); the pitch is that
        # of two thumbnails side by side.
        (l0, t0, r0, b0), _ = seen[0]
        pitches = [b[0][0] - a[0][0] for a in seen for b in seen if b[0][1] == a[0][1] and b[0][0] > a[0][0]]
        if not pitches:
            fail("no two thumbnails side by side: %r" % [s[0] for s in seen], p)
        pitch = min(pitches)
        if l0 - pitch < 0:
            fail("the first frame's slide %r is the first of its row" % ((l0, t0, r0, b0),), p)
        x, y, _, _ = p.geometry(dialog)
        p.focus(dialog)
        p.xdotool("mousemove", str(x + (l0 + r0) // 2 - pitch), str(y + (t0 + b0) // 2))
        before = p.screenshot()
        p.xdotool("click", "1")
        # The selection's redraw: the slide's frame takes the highlight.
        p.settled_change(before, what="zero.fits's slide selected")
        no_box("after zero.fits was selected")
        # A box over the dialog would keep it open: the wait ends on either.
        p.keys(dialog, "Escape")
        p.wait_condition(lambda: dialog not in p.all_windows() or p.windows(BOX_CAPTION), "the dialog closed")
        no_box("after Escape")
        if not p.alive():
            fail("the program ended in the thumbnail dialog", p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: %d thumbnails, zero.fits selected, no message box, the dialog closed on Escape" % len(seen))
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
