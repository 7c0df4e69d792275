#!/usr/bin/env python3
"""Makes the README's tour picture with the program itself, on a virtual
display. A first run opens the bundled star field, adjusts its levels
automatically ("自動レベル調整"), sharpens it through the sharpen dialog
("シャープ", an unsharp mask of radius 2 and strength 1.5, as the README's
Python block sharpens) and saves it as FITS; a second run opens the saved
file, whose history panel then lists the steps read back from the file, and
the main window is captured. A run whose saved pixels equal the sample's
fails: the tour would show no sharpening.

usage: make_tour.py LUMIVEX OUT.png [WIDTH [SAVED.fits]]
       (under xvfb-run, as tools/make-tour.sh runs it; SAVED.fits keeps a
       copy of the file the first run saved)
Each run keeps its settings and folders in a private temporary folder.
"""
import os
import shutil
import sys
import tempfile
import threading

from PIL import Image

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.normpath(os.path.join(here, "..", ".."))
sys.path.insert(0, os.path.join(root, "lumivex", "app", "qt", "tests"))
from program_driver import DriveError, Program, fail  # noqa: E402

# The side bar opens on its history page. The sharpen dialog opens on the
# standard filter with no strength, which would leave every pixel as it
# was: the tour's run gives it the unsharp mask and its strength.
SETTINGS = {
    ("Dialog\\Sidebar", "InitialFolder"): "ヒストリー",
    ("Dialog\\Sharp", "Filter"): "2",
    ("Dialog\\Sharp", "SizeRGB"): "2.0",
    ("Dialog\\Sharp", "WeightRGB"): "1.5",
}


def run_dialog(p, command):
    """Runs a command that opens a dialog and accepts the dialog as it opens."""
    before, replies = set(p.all_windows()), []
    t = threading.Thread(target=lambda: replies.append(p.command(command)))
    t.start()
    p.press_until_gone(p.wait_new_window(before, "the dialog of " + command), "Return")
    t.join(60)
    return replies[0] if replies else b""


def develop(program, work, sample, saved):
    p = Program(program, os.path.join(work, "first"), [sample], timeout=120, settings=SETTINGS)
    try:
        for command, reply in (("proc:auto_level_adjustment", p.command("proc:auto_level_adjustment")),
                               ("proc:unsharp_masking", run_dialog(p, "proc:unsharp_masking"))):
            if reply != b"1\n":
                fail("%s answered %r" % (command, reply), p)
        replies = []
        p.save_as(saved, replies)
        if replies != [b"1\n"] or not os.path.exists(saved):
            fail("the save answered %r" % replies, p)
        p.exit()
    finally:
        p.kill()


def capture(program, work, saved, out, width):
    p = Program(program, os.path.join(work, "second"), [saved], timeout=120, settings=SETTINGS)
    try:
        for _ in range(2):
            if p.command("menu:ID_ZOOM_UP") != b"1\n":
                fail("the zoom was refused", p)
        shot = Image.fromarray(p.settled_screenshot(p.main_window(), what="the reopened image"))
        if width and shot.width > width:
            shot = shot.resize((width, shot.height * width // shot.width), Image.LANCZOS)
        # A palette picture: the window's flat colours need few entries.
        shot.convert("P", palette=Image.ADAPTIVE, colors=192).save(out, optimize=True)
        p.exit()
    finally:
        p.kill()


def sharpened(sample, saved):
    """Whether the saved pixels differ from the sample's."""
    from astropy.io import fits
    import numpy as np
    with fits.open(sample) as a, fits.open(saved) as b:
        before, after = np.asarray(a[0].data, dtype=np.float64), np.asarray(b[0].data, dtype=np.float64)
    return before.shape == after.shape and not np.array_equal(before, after)


def main():
    if len(sys.argv) not in (3, 4, 5):
        print(__doc__)
        return 2
    program, out = sys.argv[1], os.path.abspath(sys.argv[2])
    width = int(sys.argv[3]) if len(sys.argv) >= 4 else 0
    keep = os.path.abspath(sys.argv[4]) if len(sys.argv) == 5 else None
    sample = os.path.join(root, "samples", "starfield.fits")
    with tempfile.TemporaryDirectory() as work:
        saved = os.path.join(work, "starfield-sharpened.fits")
        try:
            develop(program, work, sample, saved)
            if keep:
                shutil.copyfile(saved, keep)
            if not sharpened(sample, saved):
                fail("the tour's sharpen left every pixel of the sample as it was")
            capture(program, work, saved, out, width)
        except DriveError as e:
            fail(str(e))
    print(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
