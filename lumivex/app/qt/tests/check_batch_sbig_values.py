#!/usr/bin/env python3
"""The interpreter batch over an SBIG ST-7 frame in the real program, its
result saved as SBIG into another folder ("別のフォルダに保存"), as a person
drives it: "インタプリタ(&I)..." opened through its command with the sample
open, a user's script chosen through "開く(&S)...", the frame listed through
"ファイルから追加(&M)...", OK, はい (Y) on every box the run shows. An SBIG
file holds its samples without an offset, so a value goes as it is or at
the range's ends, never moved by a shift:

- a filter that subtracts 100 (a dark subtracted past zero): the run asks
  once about the values below zero, naming the file and the clip; the file
  written holds every other value exactly and 0 for those below;
- a filter that multiplies by 8 (248 ... 476,312): asked the same; only the
  values beyond 65,535 are written as 65,535, 248, 40,000 and 65,528 among
  those that come back as they were.

The written files are read by a parse of their bytes here (the 2048-byte
text header, then little-endian 16-bit rows), not by the program's reader.

usage (on a virtual display): check_batch_sbig_values.py LUMIVEX SAMPLE WORKDIR
"""
import os
import re
import shutil
import sys
import time

import numpy as np

from batch_files import answer, interpreter_into, keep, list_in_interpreter_batch
from program_driver import BOX_CAPTION, DriveError, Program, fail, reported_boxes, unwrapped

SHAPE = (30, 40)
HEADER_BYTES = 2048
SCRIPT = '''import lumivex


@lumivex.filter_method
def {name}(image):
    return lumivex.processing.{call}(image, {value})
'''


def write_sbig(path, data):
    """An uncompressed ST-7 frame of `data` (16-bit)."""
    text = ("ST-7 Image\n\rHeight = %d\n\rWidth = %d\n\rEnd\n\r\x1a" % data.shape).encode("ascii")
    with open(path, "wb") as f:
        f.write(text.ljust(HEADER_BYTES, b"\0") + data.astype("<u2").tobytes())


def read_sbig(path):
    """The frame an uncompressed SBIG file holds, from its bytes."""
    with open(path, "rb") as f:
        raw = f.read()
    head = raw[:HEADER_BYTES].split(b"\x1a")[0].decode("ascii", "replace")
    first = head.split("\n\r")[0]
    if "Compressed" in first:
        raise ValueError("%s is compressed: %r" % (path, first))
    height = int(re.search(r"Height = (\d+)", head).group(1))
    width = int(re.search(r"Width = (\d+)", head).group(1))
    pixels = np.frombuffer(raw[HEADER_BYTES:], "<u2")
    if pixels.size != width * height:
        raise ValueError("%s holds %d pixels, not %d x %d" % (path, pixels.size, width, height))
    return pixels.reshape(height, width).astype(np.float64)


def run_batch(lumivex, sample, work, name, call, value, data):
    """One run of the batch over `data` saved as NAME.ST7 with the filter
    `call`(image, `value`), every box answered はい. Returns (the texts of
    the boxes, the frame written into the output folder)."""
    files = os.path.join(work, name + "-files")
    shutil.rmtree(files, ignore_errors=True)
    out = os.path.join(files, "out")
    os.makedirs(out)
    target = os.path.join(files, "target.fits")
    shutil.copy(sample, target)
    listed = os.path.join(files, name + ".ST7")
    write_sbig(listed, data)
    written = os.path.join(out, name + ".ST7")
    script = os.path.join(files, name + ".py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT.format(name=name, call=call, value=value))
    settings = interpreter_into(out)
    report = os.path.join(work, name + "-dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    try:
        p = Program(lumivex, os.path.join(work, name + "-run"), [target], settings=settings, timeout=150)
    finally:
        del os.environ["LUMIVEX_DIALOG_REPORT"]
    try:
        dialog = list_in_interpreter_batch(p, script, [listed])
        p.keys(dialog, "Return")
        shown = 0
        # はい (Y) on every box until the run has written and closed the
        # dialog; a box without はい has one button, which Return presses.
        while not (os.path.exists(written) and dialog not in p.all_windows()):
            boxes = p.windows(BOX_CAPTION)
            if boxes:
                box = boxes[-1]
                shown += 1
                keep(p.settled_screenshot(box, lambda s: s.std() >= 2, "a box of the run"),
                     os.path.join(work, "%s-box-%d.png" % (name, shown)))
                p.keys(box, "y")
                if not p.poll(lambda: box not in p.all_windows(), patience=3):
                    answer(p, box)
            elif dialog not in p.all_windows() and not os.path.exists(written):
                raise DriveError("the run of %s ended without %s" % (name, written))
            if not p.alive():
                raise DriveError("the program ended during the run of %s" % name)
            p._check_time("the run of %s did not end" % name)
            time.sleep(0.2)
        # The program's record of the boxes answered, once it holds them all.
        texts = [b["text"] for b in p.poll(lambda: len(reported_boxes(report)) >= shown and reported_boxes(report))
                 or []] if shown else []
        got = read_sbig(written)
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    return texts, got, written


def expect(name, texts, got, written, model):
    asked = [unwrapped(t) for t in texts if "収まらない値" in unwrapped(t)]
    if len(asked) != 1:
        fail("%s: the values were asked about %d times: %r" % (name, len(asked), texts))
    if "16 ビット整数に収まらない値 (範囲の端の値で保存されます)" not in asked[0] or written not in asked[0]:
        fail("%s: the question does not name the clip and the file: %r" % (name, asked[0]))
    kept = np.clip(model, 0, 65535)
    if got.shape != kept.shape:
        fail("%s: the file holds a frame of %r, not %r" % (name, got.shape, kept.shape))
    moved = got != kept
    if moved.any():
        fail("%s: %d of %d values written moved, e.g. %r for %r" %
             (name, moved.sum(), kept.size, got[moved][:4].tolist(), model[moved][:4].tolist()))


def main():
    lumivex, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    rng = np.random.default_rng(23)
    frame = rng.integers(100, 59540, SHAPE).astype(np.float64)
    # Values below 100 (the lowest 31, 69 below zero once 100 is taken), and
    # those that come to 248, 40,000 and 65,528 times 8.
    frame.flat[:6] = 31, 40, 99, 5000, 8191, 100
    texts, got, written = run_batch(lumivex, sample, work, "dark", "sub", 100, frame)
    expect("minus 100", texts, got, written, frame - 100)
    texts, got, written = run_batch(lumivex, sample, work, "bright", "mul", 8, frame)
    expect("times 8", texts, got, written, frame * 8)
    if not (got.flat[0] == 248 and got.flat[3] == 40000 and got.flat[4] == 65528):
        fail("times 8: 248, 40,000 and 65,528 came back %r" % got.flat[[0, 3, 4]].tolist())
    print("ok: the interpreter batch asked once about the values beyond an SBIG frame's range, and はい wrote every "
          "other value as it was (minus 100 and times 8)")


if __name__ == "__main__":
    main()
