#!/usr/bin/env python3
"""A settings file that cannot be parsed: the real program starts from the
defaults and says so once in its window, with a box that names the copy the
damaged file was kept as; the copy holds the damaged text, the program goes
on to its first image, and a second start on the new settings asks nothing.
A sound file holding values their settings do not accept (a FITS type of
4294967295, a memory block of 2147483647 KB) is told of in the same way,
once: the box (as the program's dialog record, LUMIVEX_DIALOG_REPORT, reads
it) names both values, the image opens with the default block, the values
are gone from the file and the next start says nothing.

usage (on a virtual display): check_damaged_settings.py LUMIVEX WORKDIR
"""
import glob
import os
import shutil
import sys

from astropy.io import fits

from check_program_run import pattern
from program_driver import BOX_CAPTION, PRODUCT_KEY, DriveError, Program, fail, reported_boxes

DAMAGED = "[Software\\Orlenwick]\n\"Important\"=sz:\"unterminated\n"
OUT_OF_RANGE = ("[%s\\IO]\n\"SaveFitsBitsPixel\"=dword:4294967295\n\"SaveJpegQuality\"=sz:\"9\"\n\n"
                "[%s\\VMManager]\n\"BlockSize\"=dword:2147483647\n" % (PRODUCT_KEY, PRODUCT_KEY))
TOLD = ["IO\\SaveFitsBitsPixel = 4294967295", "VMManager\\BlockSize = 2147483647"]


def check_out_of_range(program, image, work):
    """The values outside their settings' ranges, told once."""
    run = os.path.join(work, "range")
    report = os.path.join(work, "range-dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = Program(program, run, [image], settings=OUT_OF_RANGE, wait_image=False)
    box = p.wait_window(BOX_CAPTION, "the word on the values out of range")
    texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
    if len(texts) != 1 or any(t not in texts[0] for t in TOLD) or "SaveJpegQuality" in texts[0]:
        fail("the box on the values out of range reads %r" % texts, p)
    p.press_until_gone(box, "Return")
    p.wait_image()
    reply, status = p.exit()
    if status != 0:
        fail("the run on the values out of range ended with status %d" % status, p)
    with open(os.path.join(run, "user.reg"), encoding="utf-8") as f:
        kept = f.read()
    if "SaveFitsBitsPixel" in kept or "BlockSize" in kept or '"SaveJpegQuality"=sz:"9"' not in kept:
        fail("the settings file after the run holds:\n%s" % kept, p)
    p = Program(program, run, [image], keep=True)
    if p.windows(BOX_CAPTION) or len(reported_boxes(report)) != 1:
        fail("the second start spoke of the values again", p)
    reply, status = p.exit()
    if status != 0:
        fail("the second run on the mended values ended with status %d" % status, p)


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "image.fits")
    fits.PrimaryHDU(pattern()[1]).writeto(image)
    run = os.path.join(work, "run")
    p = None
    try:
        p = Program(program, run, [image], settings=DAMAGED, wait_image=False)
        box = p.wait_window(BOX_CAPTION, "the word on the damaged settings")
        kept = glob.glob(os.path.join(run, "user.reg.damaged-*"))
        if len(kept) != 1:
            fail("the damaged file was kept as %r" % kept, p)
        with open(kept[0], encoding="utf-8") as f:
            if f.read() != DAMAGED:
                fail("the kept copy does not hold the damaged text", p)
        p.settled_screenshot(box, lambda s: s.std() >= 10, "the box's text")
        p.press_until_gone(box, "Return")
        p.wait_image()
        reply, status = p.exit()
        if status != 0:
            fail("the run ended with status %d" % status, p)

        # The settings written since are sound: nothing to say.
        # The box would be up when the first image shows: it comes before
        # the start returns to its event loop.
        p = Program(program, run, [image], keep=True)
        if p.windows(BOX_CAPTION):
            fail("the second start spoke of damaged settings again", p)
        reply, status = p.exit()
        if status != 0:
            fail("the second run ended with status %d" % status, p)
        check_out_of_range(program, image, work)
    except DriveError as e:
        fail(str(e), p)
    print("ok: the damaged settings were told once, naming %s, and so were the values out of range"
          % os.path.basename(kept[0]))


if __name__ == "__main__":
    main()
