#!/usr/bin/env python3
"""ESC during an image restoration, on the real program: the restoration
dialog ("menu:ID_DECONV") with the Richardson-Lucy method and 9999
iterations stored, OK by Return; while the run's first iteration computes,
ESC as a user presses it. The run stops and tells so once, in a
box of its own: "処理がキャンセルされました。" with the information icon (as
the program's dialog record, LUMIVEX_DIALOG_REPORT, reads the box), not a
lack of memory, and nothing goes to the console instead. The image is kept:
saved as a new file afterwards, it holds the original pixels and no
restoration step.

The program's progress record (LUMIVEX_PROGRESS_REPORT) says when the first
iteration starts, when an ESC is taken while it runs and whether it ended on
the cancel; its hold (LUMIVEX_PROGRESS_HOLD) keeps that iteration at its
start until the ESC has been taken.

usage (on a virtual display): check_deconv_cancel.py LUMIVEX WORKDIR
"""
import os
import sys

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import DriveError, Program, fail, progress_events, reported_boxes, saved_statements

N = 1500
SECTION = "Dialog\\Deconv"
CANCELLED = "処理がキャンセルされました。"
MB_ICONINFORMATION = 0x40
MB_ICONMASK = 0xF0
# The caption of the restoration's first iteration.
FIRST_ITERATION = "ルーシー＆リチャードソン法(ESC：キャンセル) - 処理中 1回目"


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", os.path.basename(work) + "-image.fits")
    data = np.random.default_rng(11).uniform(100, 200, (N, N)).astype(np.float32)
    fits.PrimaryHDU(data).writeto(image, overwrite=True)
    report = os.path.join(os.path.abspath(work), "dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    record = os.path.join(os.path.abspath(work), "progress.jsonl")
    hold = os.path.join(os.path.abspath(work), "hold")
    for path in (record, hold):
        if os.path.exists(path):
            os.remove(path)
    os.environ["LUMIVEX_PROGRESS_REPORT"] = record
    os.environ["LUMIVEX_PROGRESS_HOLD"] = hold
    settings = {(SECTION, "Method"): "2", (SECTION, "Iteration"): "9999", (SECTION, "Sigma"): "2",
                (SECTION, "AutoLevel"): "no"}
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=150, settings=settings)
    except DriveError as e:
        fail(str(e))
    replies = []
    answered = []
    try:
        with open(hold, "w", encoding="utf-8") as f:
            f.write(FIRST_ITERATION)
        dialog, sender = p.open_by_command("menu:ID_DECONV", "the restoration dialog", replies)
        if not p.name(dialog).startswith("画像復元"):
            fail("the new window is %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the restoration dialog")
        before = set(p.all_windows())
        # OK: the dialog stays while the restoration runs.
        p.keys(dialog, "Return")
        p.wait_condition(lambda: {"event": "held", "caption": FIRST_ITERATION} in progress_events(record),
                         "the restoration's first iteration")
        held = len(progress_events(record))
        running = p.screenshot()
        Image.fromarray(running).save(os.path.join(work, "running.png"))

        def new_windows():
            return [w for w in p.all_windows() if w not in before and w != dialog]

        if new_windows():
            fail("OK opened %r" % [p.name(w) for w in new_windows()], p)
        # ESC as a user presses it, where the keyboard is, again when the
        # program took none (a key that reached no window of its own).
        while not any(e["event"] == "escape" for e in progress_events(record)[held:]):
            p.xdotool("key", "--clearmodifiers", "Escape")
            p.poll(lambda: any(e["event"] == "escape" for e in progress_events(record)[held:]), patience=10)
            p._check_time("no ESC taken while the restoration ran")
        os.remove(hold)
        # Every box the run shows is answered until the dialog has gone (a
        # box holds it open).
        while True:
            p.wait_condition(lambda: dialog not in p.all_windows() or new_windows(),
                             "the restoration's end after ESC")
            new = new_windows()
            if not new:
                break
            Image.fromarray(p.settled_screenshot(what="the box")).save(
                os.path.join(work, "box%d.png" % len(answered)))
            answered.append(p.name(new[-1]))
            p.press_until_gone(new[-1], "Return")
        p.join(sender)
        shown = reported_boxes(report)
        taken = progress_events(record)
        saved = os.path.join(os.path.abspath(work), "saved.fits")
        if os.path.exists(saved):
            os.remove(saved)
        p.save_as(saved, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the restoration")
    if not replies:
        fail("menu:ID_DECONV was not answered")
    # The first iteration's start, its hold, the ESC, its release and its
    # end on the cancel, with no iteration after it.
    names = [e["event"] for e in taken]
    start = taken.index({"event": "begin", "caption": FIRST_ITERATION})
    released = names.index("released", start)
    if names[start + 1] != "held" or "escape" not in names[start + 2:released]:
        fail("no ESC while the first iteration ran: %r" % taken)
    ends = [e for e in taken[released:] if e["event"] == "end"]
    if not ends or ends[0].get("cancelled") is not True:
        fail("the first iteration was not cancelled: %r" % taken)
    if any(e["event"] == "begin" and e.get("caption", "").startswith(FIRST_ITERATION[:-3]) for e in taken[released:]):
        fail("the restoration went on after the cancel: %r" % taken)
    # The record reads a box again when it moves or grows.
    texts = sorted(set("".join(b["text"].split()) for b in shown))
    if len(answered) != 1 or not shown:
        fail("ESC was answered by %d boxes %r (texts %r), not one" % (len(answered), answered, texts))
    if texts != [CANCELLED]:
        fail("the box says %r, not %r" % (texts, CANCELLED))
    if any(b["type"] & MB_ICONMASK != MB_ICONINFORMATION for b in shown):
        fail("the box's type is 0x%x, without the information icon" % shown[0]["type"])
    if CANCELLED in p.log():
        fail("the cancel also went to the console:\n" + p.log())
    statements = saved_statements(saved)
    if any("deconvolution_lucy" in s for s in statements):
        fail("the saved history holds the cancelled restoration: %r" % statements)
    pixels = fits.getdata(saved).astype(np.float32)
    if pixels.shape != data.shape or not np.array_equal(pixels, data):
        fail("the saved pixels differ from the original (largest difference %r)" %
             float(np.abs(pixels.astype(np.float64) - data).max()))
    print("ok: ESC ended the restoration with one box %r (type 0x%x); the image kept" %
          (shown[0]["text"], shown[0]["type"]))


if __name__ == "__main__":
    main()
