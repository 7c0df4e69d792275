#!/usr/bin/env python3
"""A duplicate's first save in the real program, as a person makes one. Two
frames of a night, seq/light-1 and seq/light-2 (FITS, and TIFF), the
program started on light-2, 画像 → 複製 through the menu keys and its
dialog taken with Return; then the duplicate saved by Ctrl+S, by Ctrl+W
answered はい and by すべて閉じる, Return pressed on every window the save
opens.

The duplicate holds no file until that save: the dialog proposes a name no
file has (light-3), Ctrl+S opens nothing, and the save through the file
dialog writes light-3, which then holds light-2's pixels. A title typed
over the proposal that names a file there (light-3 beside the two) is asked
about before it is taken, No (Return) keeping the dialog open; taken with
Yes, the save at the close asks again, its question naming the file and No
its default, so that Return keeps light-3 and Escape leaves the file
dialog. In every run every frame keeps its bytes.

usage (on a virtual display): check_duplicate_first_save.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import BOX_CAPTION, UNTITLED, DriveError, digest, fail, record_lines, walk_keys
from save_back_checks import start

ID_DUPLICATE = 22827
MB_DEFBUTTON2 = 0x100
FILE_DIALOG = "画像ファイルの保存"
W, H = 48, 32


def write_frame(path, k):
    """A frame unlike the others: whole numbers from 100 * k on."""
    yy, xx = np.mgrid[0:H, 0:W]
    data = (100 * k + 3 * xx + 5 * yy + (xx * yy) % 7).astype(np.uint16)
    if not path.endswith(".tif"):
        fits.PrimaryHDU(data.astype(np.float32)).writeto(path)
    else:
        Image.fromarray(data).save(path)
    return data


def new_files(folder, sources):
    """The files in the folder that are none of the sources (a writer's
    hidden temporary file, which takes the target's place, left out)."""
    return sorted(n for n in os.listdir(folder) if os.path.join(folder, n) not in sources and not n.startswith("."))


def read_frame(path):
    if os.path.splitext(path)[1] in (".fits", ".fts", ".fit"):
        return fits.getdata(path).astype(np.float64)
    return np.asarray(Image.open(path)).astype(np.float64)


def record_of(p, report, seen, name):
    """The record of the window titled `name` that has just shown: the first
    record after the `seen` ones with that title."""
    def found():
        return [r for r in record_lines(report)[seen:] if r.get("title") == name]
    got = p.poll(found)
    if not got:
        fail("the program recorded no dialog %r" % name, p)
    return got[0]


def close_question(p, report, what):
    """Ctrl+W on the image window, and the question its close asks: the
    question's window and its text as the program recorded it, on one
    line."""
    seen = len(record_lines(report))
    p.keys(p.main_window(), "ctrl+w")
    question = p.wait_window(BOX_CAPTION, what)
    return question, record_of(p, report, seen, BOX_CAPTION).get("text", "").replace("\n", "")


def walk_menu(p, keys):
    """Opens a menu with its Alt key and walks it with the access keys, each
    pressed once the menu it is meant for shows."""
    p.focus(p.main_window())
    walk_keys(p, keys)


def duplicate(p, commands, report, work, label, typed):
    """画像 → 複製, the dialog's screenshot and record checked, and its title
    taken: the proposal with Return, or `typed` (a file there) asked about,
    Return (No) keeping the dialog, then Yes."""
    before = set(p.all_windows())
    walk_menu(p, ["alt+i", "d"])
    dialog = p.wait_new_window(before, "the duplicate dialog", title="複製")
    if ID_DUPLICATE not in commands.taken():
        fail("%sthe menu keys did not reach 複製" % label, p)
    shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the duplicate dialog")
    Image.fromarray(shot).save(os.path.join(work, label.strip(": ") + "-dialog.png"))
    entry = record_of(p, report, 0, "複製")
    if entry.get("short"):
        fail("%sthe duplicate dialog's captions do not fit: %r" % (label, entry["short"]), p)
    if not typed:
        p.press_until_gone(dialog, "Return")
        return
    p.keys(dialog, "ctrl+a")
    p.type(dialog, typed)
    seen = len(record_lines(report))
    p.keys(dialog, "Return")
    p.wait_condition(lambda: p.windows(BOX_CAPTION) or dialog not in p.all_windows(), "an answer to OK")
    boxes = p.windows(BOX_CAPTION)
    if not boxes:
        fail("%sthe title %s, a file there, was taken without a word" % (label, typed), p)
    entry = record_of(p, report, seen, BOX_CAPTION)
    text = entry.get("text", "").replace("\n", "")
    if typed + " は既に存在しています" not in text or entry.get("type", 0) & 0xF00 != MB_DEFBUTTON2:
        fail("%sthe question for %s reads %r (type %#x)" % (label, typed, text, entry.get("type", 0)), p)
    p.press_until_gone(boxes[-1], "Return")
    if dialog not in p.all_windows():
        fail("%sNo (Return) on the question closed the duplicate dialog" % label, p)
    p.keys(dialog, "Return")
    box = p.wait_window(BOX_CAPTION, "the question again")
    p.press_until_gone(box, "y")
    p.wait_gone(dialog)


def answer_save(p, report, seen, main, before, sources, written):
    """Return on every window the save opens (the record holding `seen`
    dialogs before it; はい on the close-all question), until `written` holds, or until the question that a
    file is there comes: answered with Return, its file dialog is then left
    with Escape. Returns what was answered: (window name, record) pairs."""
    answered = []
    while True:
        changed = [os.path.basename(s) for s, d in sources.items() if digest(s) != d]
        if changed:
            fail("the duplicate's save replaced %r, answered %r" %
                 (changed, [(n, r.get("text")) for n, r in answered]), p)
        if written():
            return answered
        new = [w for w in p.all_windows() if w not in before and p.name(w) not in UNTITLED + (main,)]
        if not new:
            if not p.alive():
                fail("the program ended during the save", p)
            p._check_time("the save did not end (windows %r, answered %r, the last record %r)" %
                          ([(w, p.name(w)) for w in p.all_windows()], [n for n, _ in answered],
                           (record_lines(report) or [None])[-1]))
            time.sleep(0.2)
            continue
        window = new[-1]
        name = p.name(window)
        entry = record_of(p, report, seen, name)
        seen = record_lines(report).index(entry) + 1
        answered.append((name, entry))
        others = before | {window}
        # The close-all question has no default button: はい by its letter,
        # as a person presses it.
        key = "y" if entry.get("class") == "lumivex::CDlgCloseMsg" else "Return"
        # The key until the window goes or shows another over it (the file
        # dialog's question); a window that has just shown may not take the
        # keyboard yet, so the key goes again after a while.
        while not written():
            p.keys(window, key)
            if p.poll(lambda: written() or window not in p.all_windows() or
                      [w for w in p.all_windows() if w not in others and p.name(w) not in UNTITLED + (main,)],
                      patience=10):
                break
            p._check_time("%r did not take %s" % (name, key))
        # The box breaks a long line (a deep work folder's path) where it likes.
        if "は既に存在しています" in entry.get("text", "").replace("\n", ""):
            dialogs = p.windows(FILE_DIALOG)
            if not dialogs:
                fail("No on the question closed the file dialog", p)
            p.press_until_gone(dialogs[-1], "Escape")
            return answered
        before = before | {window}


def run(program, work, ext, route, typed=None, asked=False):
    """One run: the frames of `ext`, the duplicate's title the proposal or
    `typed`, saved by `route`; `asked`: the save's file dialog offers the
    name of a file there and must ask before replacing it."""
    label = "%s %s%s: " % (ext, route, " typed" if typed else "")
    run_work = os.path.join(work, "%s-%s%s" % (ext, route, "-typed" if typed else ""))
    seq = os.path.join(run_work, "seq")
    shutil.rmtree(run_work, ignore_errors=True)
    os.makedirs(seq)
    frames = {}
    for k in (1, 2, 3) if typed else (1, 2):
        path = os.path.join(seq, "light-%d.%s" % (k, ext))
        frames[path] = write_frame(path, k)
    sources = {path: digest(path) for path in frames}
    light2 = os.path.join(seq, "light-2." + ext)
    light3 = os.path.join(seq, "light-3." + ext)
    p = None
    try:
        p, report, commands = start(program, run_work, "run", light2)
        main = p.name(p.main_window())
        duplicate(p, commands, report, run_work, label, typed)
        seen = len(record_lines(report))
        before = set(p.all_windows())
        window = p.main_window()
        if route == "ctrl+s":
            # Ctrl+S first: the duplicate has no file to save over. Ctrl+W
            # then closes it, its question coming once Ctrl+S was taken.
            p.keys(window, "ctrl+s")
            p.keys(window, "ctrl+w")
        elif route == "ctrl+w":
            p.keys(window, "ctrl+w")
        else:
            walk_menu(p, ["alt+f", "l"])
        # The file dialog may give the name its filter entry's extension
        # (light-3.fits becomes light-3.fts).
        answered = answer_save(p, report, seen, main, before, sources, lambda: new_files(seq, sources))
        if new_files(seq, sources):
            saved = os.path.join(seq, new_files(seq, sources)[0])
            p.wait_file(saved)
        alive = p.alive()
    except DriveError as e:
        fail(label + str(e), p)
    p.kill()
    if not alive:
        fail(label + "the program ended during the save")
    names = [n for n, _ in answered]
    texts = [r.get("text", "").replace("\n", "") for _, r in answered]
    changed = [os.path.basename(s) for s, d in sources.items() if digest(s) != d]
    if changed:
        fail(label + "the duplicate's save replaced %r" % changed)
    if not names or FILE_DIALOG not in names:
        fail(label + "the save asked for no name: %r" % list(zip(names, texts)))
    if names.index(FILE_DIALOG) != 1:
        fail(label + "the save opened %r before the file dialog" % names)
    if route != "close-all" and "への変更を保存しますか" not in texts[0]:
        fail(label + "the close asked %r" % texts[0])
    if typed:
        # The close names the duplicate by its title, not as if the file
        # there were its own.
        if route != "close-all" and not texts[0].startswith(typed + " への変更"):
            fail(label + "the close's question names %r" % texts[0])
    question = answered[-1][1]
    if "は既に存在しています" in texts[-1]:
        # The file dialog's question says the file is there, No its default.
        if not asked or question.get("type", 0) & 0xF00 != MB_DEFBUTTON2 or light3 not in texts[-1]:
            fail(label + "the question before replacing reads %r (type %#x)" % (texts[-1], question.get("type", 0)))
        if new_files(seq, sources):
            fail(label + "No and Escape wrote %r" % new_files(seq, sources))
        print("ok: %sasked before the title was taken and before the save would replace it; Return kept it" % label)
        return
    if asked:
        fail(label + "the save of the duplicate named %s asked nothing about the file there: %r" %
             (typed, list(zip(names, texts))))
    if os.path.splitext(os.path.basename(saved))[0] != "light-3" or len(new_files(seq, sources)) != 1:
        fail(label + "the save wrote %r, not light-3" % new_files(seq, sources))
    got = read_frame(saved)
    want = frames[light2].astype(np.float64)
    # A TIFF is written as its options offer (8 bits of the display levels
    # unless chosen otherwise): of the frame's size; a FITS holds its values.
    if got.shape != want.shape or (ext != "tif" and not np.array_equal(got, want)):
        fail(label + "%s does not hold light-2's pixels (%r)" % (os.path.basename(saved), got.shape))
    print("ok: %sthe duplicate saved as light-3 through %r, every frame kept" % (label, names))


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    run(program, work, "fits", "ctrl+s")
    run(program, work, "fits", "close-all")
    run(program, work, "fits", "ctrl+w", typed="light-3.fits")
    run(program, work, "fts", "ctrl+w", typed="light-3.fts", asked=True)
    run(program, work, "tif", "ctrl+s")
    run(program, work, "tif", "close-all", typed="light-3.tif", asked=True)


if __name__ == "__main__":
    main()
