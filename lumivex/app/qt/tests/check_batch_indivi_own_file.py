#!/usr/bin/env python3
"""The individual dark/flat batch in the real program never lets a result's
save land on a frame it read. Two numbered frames seq/light-1.fits and
seq/light-2.fits and a dark; the table filled as a person fills it (a cell
clicked, its name typed into "ファイル名(&N)："), the dark cells remembered.

- "保存後に開く", row 1 light-1 → out/cal-1.fits: OK, then Ctrl+S on the
  opened result with Return on every window the save opens: out/cal-1.fits
  is written again (light-1 − dark, the numpy model) and light-1 keeps its
  bytes.
- "保存せずに開く", the same row: Ctrl+S, then Ctrl+W, Return on every
  window: the result goes to a new file, light-1 keeps its bytes.
- "保存のみ", row 1 light-1 → seq/light-2.fits, row 2 light-2 →
  out/cal-2.fits, every box answered はい (Y, then Return where a box has
  no はい): either the run is refused and no file changes, or out/cal-2.fits
  holds light-2 − dark.
- "保存のみ", row 1 light-1 → seq/light-1.fits (its own name): OK, Return
  on every box: the question names light-1, the run is refused and light-1
  keeps its bytes.

usage (on a virtual display): check_batch_indivi_own_file.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
from astropy.io import fits

from batch_files import answer, highlight_box, keep, open_by_command
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail, reported_boxes, unwrapped

SECTION = "Dialog\\BatchIndiviDarkFlat"
TITLE = "個別ダーク/フラット補正：バッチ"
# The first line of the box that refuses a run whose result would replace a
# file a later row still reads.
REFUSAL = "以下のファイルには結果が保存されますが、後に処理する画像の読み込みにも使われています。"
# The first line of the question before a run whose results would replace
# files already there.
EXISTS = "以下のファイルが既に存在します。"


class Table:
    """The cells of the dialog's table, found from the highlighted current
    cell (row 1, column 0, where the remembered dark of row 1 leaves it)."""

    def __init__(self, p, dialog, shot):
        hx0, hy0, hx1, hy1 = highlight_box(shot)
        # The cell box lies 2 in from the column, 1 from the rows.
        self.w, self.h = hx1 - hx0 + 4, hy1 - hy0 + 3
        self.left, self.top = hx0 - 2, hy0 - 1 - self.h
        self.p, self.dialog = p, dialog

    def enter(self, row, column, path):
        """Clicks the cell (which makes it current and gives the table the
        keyboard), goes on to the name edit with Tab and types the path over
        what it shows."""
        p = self.p
        x, y, _, _ = p.geometry(self.dialog)
        p.focus(self.dialog)
        p.xdotool("mousemove", str(x + self.left + column * self.w + self.w // 2),
                  str(y + self.top + row * self.h + self.h // 2))
        # Input reaches the toolkit in the order it is sent: the keys below
        # find the clicked cell current.
        p.xdotool("click", "1")
        p.xdotool("key", "--clearmodifiers", "Tab")
        p.xdotool("key", "--clearmodifiers", "ctrl+a")
        p.xdotool("type", "--delay", "20", path)


def fill(p, rows, work, name):
    """Opens the dialog through its command and types `rows` ([(row, column,
    path)]) into its table; returns the dialog, the command's thread and
    its answers."""
    dialog, sender, replies = open_by_command(p, "menu:ID_BTC_INDIVI_DARKFLAT", TITLE, "the batch dialog")
    shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10 and highlight_box(s) is not None, "the batch dialog")
    keep(shot, os.path.join(work, name + ".png"))
    table = Table(p, dialog, shot)
    for row, column, path in rows:
        table.enter(row, column, path)
    return dialog, sender, replies


def answer_all(p, done, nudge=None, skip=(), patience=8.0, what="the save"):
    """Return on every window of the program but the main one and those of
    `skip` (a running dialog, whose OK is its abort, and the parts of it
    made windows of their own, which carry its title), until done() holds;
    when no window has come for `patience` seconds, nudge() (a key pressed
    on the main window again, as a person does when nothing happens)."""
    main = p.main_window()
    skipped = {p.name(w) for w in skip}
    quiet = time.time()
    while not done():
        others = [w for w in p.all_windows()
                  if w != main and w not in skip and p.name(w) and p.name(w) not in skipped]
        if others:
            answer(p, others[-1])
            quiet = time.time()
        elif nudge and time.time() - quiet > p.patience(patience):
            nudge()
            quiet = time.time()
        if not p.alive():
            raise DriveError("the program ended during %s" % what)
        p._check_time("%s did not end" % what)
        time.sleep(0.2)


def calibrated(path, light, dark, what):
    saved = fits.getdata(path).astype(np.float64)
    if saved.shape != light.shape or not np.allclose(saved, light - dark, rtol=1e-5, atol=1e-2):
        fail("%s is not light − dark (largest difference %g)" %
             (what, np.abs(saved - (light - dark)).max() if saved.shape == light.shape else -1))


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    seq, out = os.path.join(files, "seq"), os.path.join(files, "out")
    os.makedirs(seq)
    rng = np.random.default_rng(11)
    lights = [rng.uniform(1000, 2000, (24, 32)).astype(np.float32) for _ in range(2)]
    dark = rng.uniform(0, 50, (24, 32)).astype(np.float32)
    light1, light2 = os.path.join(seq, "light-1.fits"), os.path.join(seq, "light-2.fits")
    darkfile = os.path.join(files, "dark.fits")
    for path, data in ((light1, lights[0]), (light2, lights[1]), (darkfile, dark)):
        fits.PrimaryHDU(data).writeto(path)
    model = [l.astype(np.float64) for l in lights]
    sums = {path: digest(path) for path in (light1, light2, darkfile)}

    def settings(method):
        return {(SECTION, "Dir"): seq, (SECTION, "Method"): method, (SECTION, "DarkProtectedMinusCount"): "no",
                (SECTION, "DarkFlat000"): "000001" + darkfile, (SECTION, "DarkFlat001"): "001001" + darkfile}

    def unchanged(what):
        changed = [os.path.basename(f) for f, s in sums.items() if digest(f) != s]
        if changed:
            fail("%s: %r lost their bytes" % (what, changed))

    def fresh_out():
        shutil.rmtree(out, ignore_errors=True)
        os.makedirs(out)

    target = os.path.join(out, "cal-1.fits")
    p = None
    try:
        # Saved, then opened: Ctrl+S writes the output again.
        fresh_out()
        p = Program(lumivex, os.path.join(work, "save-open"), [light2], settings=settings("1"), timeout=200)
        dialog, sender, _ = fill(p, [(0, 0, light1), (0, 3, target)], work, "save-open")
        p.keys(dialog, "Return")
        answer_all(p, lambda: dialog not in p.all_windows() and os.path.exists(target), skip=(dialog,),
                   what="the run")
        p.join(sender)
        calibrated(target, model[0], dark, "the run's cal-1.fits")
        stamp = os.stat(target).st_mtime_ns
        main = p.main_window()
        p.keys(main, "ctrl+s")
        answer_all(p, lambda: os.stat(target).st_mtime_ns != stamp or digest(light1) != sums[light1],
                   what="Ctrl+S on the result saved and opened")
        p.kill()
        unchanged("Ctrl+S on the result saved and opened")
        calibrated(target, model[0], dark, "cal-1.fits saved again")

        # Opened without saving: Ctrl+S, then Ctrl+W and its save.
        fresh_out()
        p = Program(lumivex, os.path.join(work, "open-only"), [light2], settings=settings("2"), timeout=200)
        dialog, sender, _ = fill(p, [(0, 0, light1), (0, 3, target)], work, "open-only")
        p.keys(dialog, "Return")
        answer_all(p, lambda: dialog not in p.all_windows(), skip=(dialog,), what="the run")
        p.join(sender)
        if os.listdir(out):
            fail("保存せずに開く wrote %r" % os.listdir(out), p)
        main = p.main_window()
        p.keys(main, "ctrl+s")
        p.keys(main, "ctrl+w")

        def saved():
            """A file written into out/ (the save went through its dialog),
            or light-1 replaced."""
            if digest(light1) != sums[light1]:
                return True
            names = os.listdir(out)
            if not names or [w for w in p.all_windows() if w != main and p.name(w)]:
                return False
            p.wait_file(os.path.join(out, names[0]))
            return True

        answer_all(p, saved, lambda: p.keys(main, "ctrl+w"), what="Ctrl+S and Ctrl+W on the result opened unsaved")
        p.kill()
        unchanged("the save of the result opened unsaved")
        written = sorted(os.listdir(out))
        if len(written) != 1 or not written[0].startswith("cal-1."):
            fail("the first save of the result opened unsaved wrote %r" % written)
        calibrated(os.path.join(out, written[0]), model[0], dark, "the result's first save")

        # Row 1's output named as row 2's input. The program's record of its
        # boxes tells a refused run (the dialog stays open for another try)
        # from one still going (which closes the dialog at its end).
        fresh_out()
        cal2 = os.path.join(out, "cal-2.fits")
        report = os.path.join(work, "chain-boxes.jsonl")
        if os.path.exists(report):
            os.remove(report)
        os.environ["LUMIVEX_DIALOG_REPORT"] = report
        try:
            p = Program(lumivex, os.path.join(work, "chain"), [darkfile], settings=settings("0"), timeout=200)
        finally:
            del os.environ["LUMIVEX_DIALOG_REPORT"]

        def refusal_recorded():
            return any(REFUSAL in b["text"] for b in reported_boxes(report))

        dialog, sender, _ = fill(p, [(0, 0, light1), (0, 3, light2), (1, 0, light2), (1, 3, cal2)], work, "chain")
        p.keys(dialog, "Return")
        answered = 0
        while dialog in p.all_windows():
            shown = [w for w in p.all_windows() if p.name(w) == BOX_CAPTION]
            if shown:
                box = shown[-1]
                answered += 1
                keep(p.settled_screenshot(box, lambda s: s.std() >= 2, "a box of the run"),
                     os.path.join(work, "chain-box-%d.png" % answered))
                # はい where the box has it; a box that does not take Y has
                # one button, which Return presses.
                p.keys(box, "y")
                if not p.poll(lambda: box not in p.all_windows(), patience=3):
                    answer(p, box)
            elif refusal_recorded():
                break
            if not p.alive():
                raise DriveError("the program ended during the run")
            p._check_time("the run did not end")
            time.sleep(0.2)
        # A refused run leaves the dialog open; Escape closes it (and is
        # not taken while a run goes on, which closes the dialog itself).
        if dialog in p.all_windows():
            p.press_until_gone(dialog, "Escape")
        # The command answers once its dialog and any run of it are over.
        if not p.join(sender):
            raise DriveError("the batch command did not end")
        refused = refusal_recorded()
        p.kill()
        if refused:
            unchanged("the refused run")
            if os.listdir(out):
                fail("the refused run wrote %r" % os.listdir(out))
            print("ok: the run with row 1's output read by row 2 was refused, nothing replaced")
        else:
            if not os.path.exists(cal2):
                fail("the run ended without cal-2.fits")
            calibrated(cal2, model[1], dark, "row 2's cal-2.fits")
            print("ok: row 2 holds light-2 − dark")

        # Row 1 light-1 with light-1 itself as its 保存ファイル名: the
        # question names light-1, and Return on it (as on every box) keeps
        # light-1 and runs nothing.
        fresh_out()
        report = os.path.join(work, "own-name-boxes.jsonl")
        if os.path.exists(report):
            os.remove(report)
        os.environ["LUMIVEX_DIALOG_REPORT"] = report
        try:
            p = Program(lumivex, os.path.join(work, "own-name"), [darkfile], settings=settings("0"), timeout=200)
        finally:
            del os.environ["LUMIVEX_DIALOG_REPORT"]

        def question_recorded():
            return any(b["text"].startswith(EXISTS) and light1 in unwrapped(b["text"]) for b in reported_boxes(report))

        dialog, sender, _ = fill(p, [(0, 0, light1), (0, 3, light1)], work, "own-name")
        p.keys(dialog, "Return")
        while dialog in p.all_windows():
            shown = [w for w in p.all_windows() if p.name(w) == BOX_CAPTION]
            if shown:
                answer(p, shown[-1])
            elif question_recorded():
                break
            if not p.alive():
                raise DriveError("the program ended during the run")
            p._check_time("the run did not end")
            time.sleep(0.2)
        # Kept, the run is refused and the dialog stays for another try; a
        # run that went on closes it at its end.
        if dialog in p.all_windows():
            p.press_until_gone(dialog, "Escape")
        if not p.join(sender):
            raise DriveError("the batch command did not end")
        asked = question_recorded()
        p.kill()
        unchanged("Return on the question naming light-1")
        if not asked:
            fail("the run over light-1's own name asked nothing")
        if os.listdir(out):
            fail("the refused run wrote %r" % os.listdir(out))
        print("ok: Return on the question naming light-1 kept its bytes")
    except DriveError as e:
        fail(str(e), p)
    print("ok: Ctrl+S of the results saved and opened or opened unsaved left light-1 as it was")


if __name__ == "__main__":
    main()
