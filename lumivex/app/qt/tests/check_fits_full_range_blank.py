#!/usr/bin/env python3
"""A 16-bit FITS save of an image whose defined pixels hold every value of
16-bit integers and whose other pixels are undefined (NaN), in the real
program: no stored value is left for BLANK, so the save must not take one
of the defined values without a word.

A float FITS file holding each of -32768 ... 32767 once and 256 NaN pixels
is opened by a user whose FITS depth is 16-bit integers. "名前を付けて
保存" to a new name, Return on the FITS options: a question names the loss
(the pixel of -32768 saved as -32767), as the program's dialog record
(LUMIVEX_DIALOG_REPORT) reads it; Return, its default No, writes nothing.
The same save answered Yes (Alt+Y) writes the file: astropy and fitsverify
find BITPIX 16, BLANK -32768, the undefined pixels where they were, the one
pixel moved and every other value exact.

usage (on a virtual display): check_fits_full_range_blank.py LUMIVEX WORKDIR
"""
import os
import shutil
import subprocess
import sys
import time
import warnings

import numpy as np
from astropy.io import fits

from program_driver import UNTITLED, DriveError, Program, fail, reported_boxes, unwrapped

SHAPE = (257, 256)  # rows, columns


def make(path):
    values = np.full(SHAPE[0] * SHAPE[1], np.nan, dtype=np.float32)
    # Every 16-bit value once, spread over the image; the rest undefined.
    rng = np.random.default_rng(175)
    places = rng.permutation(values.size)[:65536]
    values[places] = np.arange(-32768, 32768, dtype=np.float32)
    values = values.reshape(SHAPE)
    fits.PrimaryHDU(values).writeto(path, output_verify="exception")
    return values.astype(np.float64)


def read(path):
    """BITPIX, BLANK and the values with BLANK pixels as NaN of a file that
    passes astropy's verification and fitsverify."""
    report = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if report.returncode != 0 or not report.stdout.startswith("verification OK"):
        raise DriveError("fitsverify on %s: %s" % (path, report.stdout + report.stderr))
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path, do_not_scale_image_data=True) as hdul:
            hdul.verify("exception")
            header = hdul[0].header
            stored = np.array(hdul[0].data)
    values = stored.astype(np.float64) * header.get("BSCALE", 1.0) + header.get("BZERO", 0.0)
    if "BLANK" in header:
        values[stored == header["BLANK"]] = np.nan
    return header["BITPIX"], header.get("BLANK"), values


def save_as(p, target, answer, report):
    """名前を付けて保存 as `target`, Return on the FITS options, then `answer`
    on the question that follows; returns the question's text, its rows
    joined, once the save command has answered."""
    seen = len(reported_boxes(report))
    replies = []
    options, sender = p.save_options(target, replies)
    before = set(p.all_windows()) - {options}
    p.press_until_gone(options, "Return")
    # The question, or the file written without one.
    main = p.name(p.main_window())

    def question():
        new = [w for w in p.all_windows() if w not in before and p.name(w) not in UNTITLED + (main,)]
        return new[-1] if new else os.path.exists(target) and "written"
    shown = p.poll(question)
    if shown == "written" or not shown:
        fail("the save wrote %s without a question" % target if shown else "no question came", p)
    p.press_until_gone(shown, answer)
    sender.join(max(1.0, p.deadline - time.time()))
    if not replies:
        fail("the save command did not answer", p)
    boxes = reported_boxes(report)[seen:]
    if len(boxes) != 1:
        fail("the save showed %d message boxes: %r" % (len(boxes), [b["text"] for b in boxes]), p)
    return unwrapped(boxes[0]["text"])


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    source = os.path.join(files, "full.fits")
    original = make(source)
    target = os.path.join(files, "saved.fits")
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [source], settings={("IO", "SaveFitsBitsPixel"): "16"})
        p.main_window()
        text = save_as(p, target, "Return", report)
        for words in (target, "16 ビット整数で保存すると", "値 -32768 のピクセル 1 個 (-32767 で保存されます"):
            if words not in text:
                fail("the question does not say %r: %r" % (words, text), p)
        if os.path.exists(target):
            fail("No wrote %s" % target, p)
        save_as(p, target, "alt+y", report)
        p.wait_file(target)
        reply, status = p.exit()
        if status != 0:
            fail("the program ended with status %d (%r)" % (status, reply), p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    try:
        bitpix, blank, saved = read(target)
    except DriveError as e:
        fail(str(e))
    if bitpix != 16 or blank != -32768:
        fail("the saved file is BITPIX %r with BLANK %r, not 16 with -32768" % (bitpix, blank))
    if not np.array_equal(np.isnan(saved), np.isnan(original)):
        fail("the undefined pixels moved: %d undefined, %d before" % (np.isnan(saved).sum(), np.isnan(original).sum()))
    want = original.copy()
    want[original == -32768] = -32767
    if not np.array_equal(saved, want, equal_nan=True):
        fail("%d defined pixels differ from the named move" % np.count_nonzero(~np.isnan(want) & (saved != want)))
    print("ok: the question named the move, No wrote nothing, Yes wrote BLANK -32768 with one pixel at -32767: %r" %
          text)


if __name__ == "__main__":
    main()
