#!/usr/bin/env python3
"""An image saved with its whole history, reopened, one of its steps edited
(編集...), and then closed, the program quit, or run to its end over a source
rewritten since, in the real program as a person drives it.

A first run opens a dark frame written here and a copy of the sample,
blurs the sample (radius 2.5), turns it left to right (左右反転), blurs it
again (2.0), subtracts the dark in the dark/flat dialog and saves the result
under a new name. A second run makes the same image with the first blur at
1.5, saved as the reference.

Each later run opens the saved file with the side bar on its history page;
the first blur's row, four above the last (the saved file's), is chosen
with the keyboard, "編集..." clicked, a radius typed over the dialog's and
Return closes the dialog. Each run starts from the file as first saved.

- Ctrl+W (閉じる) with the first blur edited to 1.5: the save question
  (「…への変更を保存しますか?」) is answered はい, and the question of a save
  while editing (「この画像は履歴を編集中です。…」) follows, answered OK. The
  file is then the reference's pixels, with a history of both blurs (1.5
  and 2.0), the mirror and the dark subtraction, as astropy reads it.
- The program's exit with the same edit: the close-all question is
  answered はい and the question of the save while editing OK. The file is
  again the reference's pixels with that history.
- The dark rewritten with another frame of its size: after the edit of the
  first blur to 1.5, "最後まで" asks before it reads the dark again, naming
  it (「…ファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？」);
  いいえ ends the edit unreached, with a box (Return). The list shows the
  rows the file opened with, nothing to undo, and Ctrl+S writes the file's
  own pixels with its own history.

The boxes are read from the program's dialog record.

usage (on a virtual display): check_history_close_while_editing.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from check_history_step_after_stack import SETTINGS
from history_panel import button_rows, click, edit_button, has_selected_row, pixels, run_buttons, selected_row
from program_driver import (BOX_CAPTION, DriveError, Program, fail, record_lines, save_in_place, saved_statements,
                            unwrapped)

BLUR = {("Dialog\\Blur", "Filter"): "3", ("Dialog\\Blur", "WeightRGB"): "4", ("Dialog\\Blur", "Channel"): "0"}
DARK = "Dialog\\DarkFlat"
SAVE_QUESTION = "への変更を保存しますか"
EDITING = "この画像は履歴を編集中です。現在の編集を全て確定して保存しますか？"
CHANGED = "ファイルの内容が処理を実行したときと異なりますが、再処理を行いますか？"


def blur_mirror_blur_subtract(program, work, dark, source, target, radius):
    """A run that makes the image (the first blur at `radius`) and saves it
    as `target`."""
    settings = dict(BLUR)
    settings.update({(DARK, "DarkFileCheck"): "1", (DARK, "FlatFileCheck"): "0",
                     (DARK, "DarkProtectedMinusCountCheck"): "0", (DARK, "DarkLibrary"): "0",
                     ("DarkFlat", "DarkFile"): os.path.basename(dark)})
    p = Program(program, work, [dark, source], timeout=300, settings=settings)
    try:
        window = p.main_window()
        for command, what, typed in (("menu:ID_BLUR", "the blur dialog", radius), ("menu:ID_MIRROR", None, None),
                                     ("menu:ID_BLUR", "the second blur dialog", "2.0"),
                                     ("menu:ID_DARKFLAT2", "the dark/flat dialog", None)):
            p.focus(window)
            if not what:
                reply = p.take(command)
                if reply != b"1\n":
                    fail("%s was answered %r" % (command, reply), p)
                continue
            before = set(p.all_windows())
            replies = []
            sender = threading.Thread(target=lambda c=command: replies.append(p.take(c)))
            sender.start()
            dialog = p.wait_new_window(before, what)
            p.settled_screenshot(dialog, lambda s: s.std() >= 10, what)
            if typed:
                # The radius field holds the focus, with the last radius.
                p.keys(dialog, "ctrl+a")
                p.type(dialog, typed)
            p.press_until_gone(dialog, "Return")
            sender.join(max(1.0, p.deadline - time.time()))
            if replies != [b"1\n"]:
                fail("%s was answered %r" % (command, replies), p)
        p.save_as(target, [])
        p.exit()
    finally:
        p.kill()


def edit_first_blur(p, radius):
    """The saved file's history shown; the first blur's row chosen and
    edited to `radius`. Returns the window, the screenshot as the file
    opened, its last row, the point of "最後まで" and the region of the undo
    buttons."""
    window = p.main_window()
    opened = p.settled_screenshot(window, accept=has_selected_row, what="the history of the saved file")
    last_row = selected_row(opened)
    # The list takes the keyboard with a click on its last row; each move
    # up shows as a change of the list (the dark subtraction's row keeps
    # its own colours when chosen, as it cannot run again).
    click(p, window, ((last_row[2] + last_row[3]) // 2, (last_row[0] + last_row[1]) // 2))
    shot = p.settled_screenshot(window, what="the list after the click")
    listing = (slice(0, last_row[1] + 1), slice(last_row[2], last_row[3] + 1))
    for row in ("the dark subtraction's row", "the second blur's row", "the mirror's row", "the first blur's row"):
        p.xdotool("key", "Up")
        shot = p.settled_screenshot(window, accept=lambda s, was=shot: not np.array_equal(s[listing], was[listing]),
                                    what=row)
    if not has_selected_row(shot) or selected_row(shot)[1] >= last_row[0]:
        fail("the row four above the last is not chosen", p)
    blur_row = selected_row(shot)
    to_end = run_buttons(shot, blur_row)[1]
    first, last = button_rows(shot, blur_row)[0][1]
    undo = (slice(first, last + 1), slice(blur_row[2], blur_row[3] + 1))

    before = set(p.all_windows())
    click(p, window, edit_button(shot, blur_row))
    dialog = p.wait_new_window(before, "the blur dialog of 編集...")
    p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the blur dialog of 編集...")
    p.keys(dialog, "ctrl+a")
    p.type(dialog, radius)
    p.press_until_gone(dialog, "Return")
    p.settled_screenshot(window, accept=lambda s: not np.array_equal(s[undo], shot[undo]),
                         what="the undo buttons of the edited step")
    return window, opened, last_row, to_end, undo


def answer_windows(p, report, seen, key_for, done):
    """Until done(): each window the dialog record names after its first
    `seen` entries gets the key key_for gives its entry (None: the window is
    left, which fails the run), until it goes. Returns the entries
    answered, in order."""
    answered = []
    while not done():
        entries = record_lines(report)
        if len(entries) > seen + len(answered):
            entry = entries[seen + len(answered)]
            key = key_for(entry)
            if key is None:
                fail("an unexpected window: %r" % entry, p)
            shown = [w for w in p.all_windows() if p.name(w) == entry.get("title")]
            if shown:
                window = shown[-1]
                while window in p.all_windows() and p.alive():
                    p.keys(window, key)
                    if p.poll(lambda: window not in p.all_windows() or not p.alive(), patience=5):
                        break
                    p._check_time("%r did not take %s" % (entry.get("title"), key))
                answered.append(entry)
                continue
        if not p.alive():
            break
        p._check_time("the windows did not end (answered %r)" % [e.get("title") for e in answered])
        time.sleep(0.2)
    return answered


def text_of(entry):
    return unwrapped(entry.get("text", ""))


def save_questions(entry):
    """はい to the save question, OK to the save while editing, Return to
    the FITS save options."""
    if entry.get("class") == "lumivex::CDlgSaveFits":
        return "Return"
    # The close-all question (its record holds no text) has no default
    # button: はい by its letter, as a person presses it.
    if entry.get("class") == "lumivex::CDlgCloseMsg" or SAVE_QUESTION in text_of(entry):
        return "y"
    if EDITING in text_of(entry):
        return "Return"
    return None


def rewritten(path, stamp):
    """Whether the file is there with another modification time."""
    try:
        return os.stat(path).st_mtime_ns != stamp
    except FileNotFoundError:
        return False


def close_while_editing(program, target, work, report, radius, route):
    """A run that edits the first blur to `radius` and then leaves the image
    by `route` ("close": Ctrl+W; "exit": the program's exit); the boxes
    answered."""
    p = Program(program, work, [target], timeout=400, settings=SETTINGS)
    try:
        window = edit_first_blur(p, radius)[0]
        seen = len(record_lines(report))
        stamp = os.stat(target).st_mtime_ns
        if route == "close":
            p.keys(window, "ctrl+w")
            answer_windows(p, report, seen, save_questions, lambda: rewritten(target, stamp))
            p.wait_file(target)
            # The image is gone: the exit asks nothing more.
            reply, status = p.exit()
            if reply != b"1\n" or status != 0:
                fail("after the close the exit answered %r with status %d" % (reply, status), p)
        else:
            replies = []
            sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_APP_EXIT")), daemon=True)
            sender.start()
            answer_windows(p, report, seen, save_questions, lambda: not p.alive())
            p.proc.wait(timeout=max(5.0, p.deadline - time.time()))
            if p.proc.returncode != 0:
                fail("the exit ended with status %d" % p.proc.returncode)
        # The close-all question's record holds no text: it is named here.
        texts = [SAVE_QUESTION if entry.get("class") == "lumivex::CDlgCloseMsg" else text_of(entry)
                 for entry in record_lines(report)[seen:]]
    except DriveError as e:
        fail("%s: %s" % (route, e), p)
    finally:
        p.kill()
    return texts


def expect_saved(target, want, radius, route):
    """The file holds `want`'s pixels and a history of every step, its first
    blur at `radius`."""
    got = pixels(target)
    if got.shape != want.shape or not np.allclose(got, want, rtol=1e-6, atol=1e-6 * float(np.abs(want).max())):
        fail("%s: the file's pixels are not those of the steps to the end (%d of %d differ)" %
             (route, int(np.count_nonzero(~np.isclose(got, want))), got.size))
    statements = saved_statements(target)
    blurs = [s for s in statements if "gaussian_filter(" in s]
    if (len(blurs) != 2 or "radius=%s" % radius not in blurs[0] or "radius=2.0" not in blurs[1] or
            not any("dark_calibration(" in s for s in statements) or
            not any("flip(" in s and "MIRROR" in s for s in statements)):
        fail("%s: the file's history is not both blurs, the mirror and the dark subtraction: %r" %
             (route, statements))
    return statements


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    source, dark = os.path.join(files, "root.fits"), os.path.join(files, "dark.fits")
    shutil.copyfile(sample, source)
    data = fits.getdata(sample).astype(np.float32)
    # A dark well inside the sample's values.
    rng = np.random.default_rng(5)
    floor = max(float(data.min()), 0.0) * 0.5
    fits.PrimaryHDU(np.full(data.shape, floor, np.float32) +
                    rng.uniform(0, 2, data.shape).astype(np.float32)).writeto(dark)
    target, reference = os.path.join(files, "calibrated.fits"), os.path.join(files, "reference.fits")
    blur_mirror_blur_subtract(program, os.path.join(work, "first"), dark, source, target, "2.5")
    blur_mirror_blur_subtract(program, os.path.join(work, "reference"), dark, source, reference, "1.5")
    first = pixels(target)
    statements = expect_saved(target, first, "2.5", "the first save")
    expect_saved(reference, pixels(reference), "1.5", "the reference")
    # Each route starts from the file as the first run saved it.
    kept = os.path.join(work, "calibrated-as-saved.fits")
    shutil.copy2(target, kept)

    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    for route in ("close", "exit"):
        shutil.copy2(kept, target)
        texts = close_while_editing(program, target, os.path.join(work, route), report, "1.5", route)
        asked = [t for t in texts if SAVE_QUESTION in t or EDITING in t]
        if len(asked) != 2 or SAVE_QUESTION not in asked[0] or EDITING not in asked[1]:
            fail("%s: the boxes were %r, not the save question and then the save while editing" % (route, texts))
        expect_saved(target, pixels(reference), "1.5", route)

    # The dark rewritten with another frame of its size.
    shutil.copy2(kept, target)
    fits.PrimaryHDU(np.full(data.shape, floor, np.float32) + rng.uniform(2, 4, data.shape).astype(np.float32)).writeto(
        dark, overwrite=True)
    p = Program(program, os.path.join(work, "changed"), [target], timeout=400, settings=SETTINGS)
    try:
        window, opened, last_row, to_end, undo = edit_first_blur(p, "1.5")
        seen = len(record_lines(report))
        click(p, window, to_end)
        if not p.poll(lambda: len(record_lines(report)) > seen, patience=120):
            fail("最後まで over the rewritten dark showed no box", p)
        answer_windows(p, report, seen, lambda e: "n" if CHANGED in text_of(e) else "Return" if "text" in e else None,
                       lambda: len(record_lines(report)) >= seen + 2 and
                       not [w for w in p.all_windows() if p.name(w) == BOX_CAPTION])
        after = p.settled_screenshot(window, accept=lambda s: has_selected_row(s) and
                                     selected_row(s)[0] == last_row[0], what="the list after 最後まで")
        rows = (slice(0, last_row[0]), slice(last_row[2], last_row[3] + 1))  # the list above its last row
        listed = np.array_equal(after[rows], opened[rows])
        undone = np.array_equal(after[undo], opened[undo])
        save_in_place(p, target)
        p.kill()
    except DriveError as e:
        fail("the rewritten dark: %s" % e, p)
    finally:
        p.kill()
    texts = [text_of(entry) for entry in record_lines(report)[seen:] if "text" in entry]
    if not texts or CHANGED not in texts[0] or dark not in texts[0]:
        fail("最後まで over the rewritten dark did not ask before reading it: %r" % texts)
    if not listed:
        fail("after いいえ the list's rows are not those the file opened with")
    if not undone:
        fail("after いいえ the undo buttons are still enabled: a step still counts as edited")
    got = pixels(target)
    if got.shape != first.shape or not np.array_equal(got, first, equal_nan=True):
        fail("Ctrl+S after いいえ wrote other pixels than the file's")
    if saved_statements(target) != statements:
        fail("Ctrl+S after いいえ wrote another history than the file's: %r" % saved_statements(target))
    print("ok: 閉じる and the exit with an edit open asked to end it and wrote every step to the end; 最後まで over "
          "the rewritten dark asked first, and いいえ left the file's image and rows")

if __name__ == "__main__":
    main()
