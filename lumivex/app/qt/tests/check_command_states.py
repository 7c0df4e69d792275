#!/usr/bin/env python3
"""The commands' states of the real program after runs, dialogs and panels,
read from the docked ribbon's buttons (the band of the window they fill)
and from what the commands do:

1. On the image just opened nothing can be undone; after an inversion
   ("proc:invert") the ribbon shows its undo button enabled, so the band
   differs from the one of the opened image.
2. The batch stacking dialog, opened ("menu:ID_BTC_STACK") and closed with
   its question answered, leaves the ribbon as it was before it opened.
3. In a second run, the image-adjustment panel hands its result to the
   image just opened ("画像ウィンドウで編集"): the ribbon then shows undo
   enabled, as an inversion afterwards shows it, and the undo command
   ("menu:ID_EDIT_UNDO") gives the picture from before the panel back.

usage (on a virtual display): check_command_states.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from PIL import Image

from check_proc_panel import BAR_WIDTH, EDIT_BUTTON, MIDTONE_Y, SLIDER_LEFT, SLIDER_RIGHT
from check_ribbon_captions import buttons
from program_driver import DriveError, Program, fail

BATCH_TITLE = "コンポジット：バッチ"


def changed(a, b):
    """The fraction of pixels that differ by more than 10 levels."""
    return float((np.abs(a.astype(int) - b).max(axis=2) > 10).mean())


class Ribbon:
    def __init__(self, p):
        self.p = p
        self.window = p.main_window()
        shot = p.settled_screenshot(self.window, what="the window with the ribbon")
        found = buttons(shot, min(shot.shape[0], 320))
        if len(found) < 12:
            fail("%d ribbon buttons found" % len(found), p)
        self.rows = slice(min(f[1] for f in found), max(f[3] for f in found))

    def band(self, accept=None, what="the ribbon"):
        """The ribbon's band once it has settled (and accept holds, waited
        for a while before the caller's check reports)."""
        shot = self.p.settled_screenshot(self.window, accept=(lambda s: accept(s[self.rows])) if accept else None,
                                         what=what, patience=30 if accept else None)
        return shot[self.rows], shot


def same(a, b):
    return a.shape == b.shape and changed(a, b) == 0.0


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        os.makedirs(work, exist_ok=True)
        image = os.path.join(os.path.dirname(work), os.path.basename(work) + "-image.fits")
        shutil.copyfile(sample, image)
        p = Program(program, work, [image], timeout=300)
        p.xdotool("mousemove", "5", "5")  # nothing hovered
        ribbon = Ribbon(p)

        # 1. Nothing to undo, then a step that can be undone.
        opened, _ = ribbon.band(what="the ribbon of the opened image")
        if p.command("proc:invert") != b"1\n":
            fail("the inversion was refused", p)
        stepped, _ = ribbon.band(accept=lambda b: not same(b, opened), what="the ribbon after the inversion")
        if same(stepped, opened):
            fail("the ribbon after the inversion looks as on the image just opened (undo unchanged)", p)

        # 2. The batch stacking dialog and back.
        p.focus(ribbon.window)
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_BTC_STACK")))
        sender.start()
        dialog = p.wait_new_window(before, "the batch stacking dialog")
        if not p.name(dialog).startswith(BATCH_TITLE):
            fail("the batch command showed %r" % p.name(dialog), p)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch stacking dialog")
        before = set(p.all_windows())
        p.keys(dialog, "Escape")
        question = p.wait_new_window(before | {dialog}, "the batch dialog's closing question")
        p.press_until_gone(question, "Return")
        p.wait_gone(dialog)
        p.join(sender)
        p.xdotool("mousemove", "5", "5")
        after_batch, _ = ribbon.band(accept=lambda b: same(b, stepped), what="the ribbon after the batch dialog")
        if not same(after_batch, stepped):
            Image.fromarray(after_batch).save(os.path.join(work, "after-batch.png"))
            Image.fromarray(stepped).save(os.path.join(work, "before-batch.png"))
            fail("the ribbon after the batch dialog differs from before it (%.1f %% of its band)" %
                 (changed(after_batch, stepped) * 100), p)

        # 3. The panel's result in the image, and its undo, on an image
        # just opened in a run of its own.
        p.kill()
        shutil.copyfile(sample, image)
        p = Program(program, os.path.join(work, "panel"), [image], timeout=300)
        p.xdotool("mousemove", "5", "5")
        ribbon = Ribbon(p)
        opened, before_panel = ribbon.band(what="the ribbon of the image for the panel")
        window = ribbon.window
        if p.command("menu:ID_PANEL_PROC") != b"1\n":
            fail("the image-adjustment panel's command was refused", p)
        shown = p.settled_screenshot(window, accept=lambda s: changed(s[:60], before_panel[:60]) > 0.05,
                                     what="the panel", patience=30)
        h, w, _ = shown.shape
        bar = w - BAR_WIDTH
        rows = np.nonzero(np.all(shown[:, 100:bar - 100] == 0, axis=2).mean(axis=1) > 0.9)[0]
        if len(rows) == 0:
            fail("the panel shows no processed view", p)
        top = int(rows.min())
        wx, wy, _, _ = p.geometry(window)
        y = wy + top + MIDTONE_Y
        p.xdotool("mousemove", str(wx + bar + SLIDER_LEFT), str(y), "mousedown", "1")
        p.xdotool("mousemove", str(wx + bar + (SLIDER_LEFT + SLIDER_RIGHT) // 2), str(y))
        p.xdotool("mousemove", str(wx + bar + SLIDER_RIGHT), str(y), "mouseup", "1")
        view = (slice(top + 40, top + 500), slice(80, bar - 20))
        p.xdotool("mousemove", str(wx + 5), str(wy + top + 5))
        p.settled_screenshot(window, accept=lambda s: changed(s[view], shown[view]) > 0.01,
                             what="the processed view after the slider", patience=30)
        x, yb = EDIT_BUTTON
        p.xdotool("mousemove", str(wx + bar + x), str(wy + top + yb), "click", "1")
        p.xdotool("mousemove", "5", "5")
        edited = p.settled_screenshot(window, accept=lambda s: changed(s[:60], before_panel[:60]) < 0.01,
                                      what="the document after the panel", patience=30)
        if changed(edited, before_panel) < 0.001:
            fail("the panel's result did not reach the image", p)
        after_panel, _ = ribbon.band(accept=lambda b: not same(b, opened), what="the ribbon after the panel")
        if p.command("menu:ID_EDIT_UNDO") != b"1\n":
            fail("the undo command was refused", p)
        # Below the ribbon, whose undo button now offers the redo.
        below = slice(ribbon.rows.stop, None)
        undone = p.settled_screenshot(window, accept=lambda s: changed(s[below], before_panel[below]) < 0.001,
                                      what="the image after the undo", patience=30)
        if changed(undone[below], before_panel[below]) >= 0.001:
            Image.fromarray(undone).save(os.path.join(work, "undone.png"))
            Image.fromarray(before_panel).save(os.path.join(work, "before-panel.png"))
            ys, xs = np.nonzero((np.abs(undone[below].astype(int) - before_panel[below]).max(axis=2) > 10))
            fail("the undo after the panel did not give the image back (%.2f %% differ, rows %d-%d, columns %d-%d)" %
                 (changed(undone[below], before_panel[below]) * 100, ys.min(), ys.max(), xs.min(), xs.max()), p)
        # The look of a step that can be undone, in this run: the panel's
        # result showed it.
        if p.command("proc:invert") != b"1\n":
            fail("the inversion was refused", p)
        stepped, _ = ribbon.band(accept=lambda b: not same(b, opened), what="the ribbon after the inversion")
        if same(after_panel, opened) or not same(after_panel, stepped):
            fail("after the panel's result the ribbon does not show undo enabled (%.1f %% of its band differ "
                 "from the ribbon after an inversion)" % (changed(after_panel, stepped) * 100), p)
    except DriveError as e:
        fail(str(e), p)
    p.kill()  # the image holds the panel's change, taken back: no question wanted here
    print("ok: the ribbon follows the undo state and the dialogs; the panel's result is undone")


if __name__ == "__main__":
    main()
