#!/usr/bin/env python3
"""Names that are no regular file never hold the real program. Started on
named pipes without a writer (x.fits, x.fts, and x.cr3, which asks no load
question for it), a folder named y.fits given by its absolute path and a good
file, the program shows one box for each refused name and goes on: the good
file's picture shows. A file opened and closed, then replaced by a named
pipe of the same name, is refused from ファイル → 最近使ったファイル (its
entry leaves the list), and so is the pipe opened from the Python console;
the program answers its exit command after each. Each box, as the
program's dialog record (LUMIVEX_DIALOG_REPORT) reads it, names its file
and the reason, in the order the names were given.

usage (on a virtual display): check_not_regular_files.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from check_program_run import find_pattern, pattern
from program_driver import BOX_CAPTION, DriveError, Program, fail, read_settings, reported_boxes

RAW_LOAD = "読み込み設定"  # in the title of every load question
NOT_REGULAR = "通常のファイルではありません"  # the reason each box gives


def answer_boxes(p, count, what):
    """Answers `count` message boxes with Return, one after the other; a
    window of another title that comes meanwhile (a load question) fails."""
    answered = set()
    while len(answered) < count:
        for w in p.all_windows():
            name = p.name(w)
            if RAW_LOAD in name:
                fail("%s: the load question %r came for a name that is no file" % (what, name), p)
        boxes = [w for w in p.windows(BOX_CAPTION) if w not in answered and p.geometry(w)[2] < 1000]
        if boxes:
            p.press_until_gone(boxes[0], "Return")
            answered.add(boxes[0])
            continue
        if not p.alive():
            fail("%s: the program ended after %d boxes" % (what, len(answered)), p)
        p._check_time("%s: %d of %d boxes" % (what, len(answered), count))
        time.sleep(0.1)


def recorded(work, phase):
    """The dialog record of one phase's runs, set for the runs started next."""
    report = os.path.join(work, phase + "-dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    return report


def check_texts(p, report, names, what):
    """The boxes recorded so far name the files in order, each with the
    reason; a long line may be broken where the box wraps it."""
    texts = [b["text"] for b in reported_boxes(report)]
    if len(texts) != len(names):
        fail("%s: the dialog record holds %d boxes for %d names: %r" % (what, len(texts), len(names), texts), p)
    for name, text in zip(names, texts):
        whole = text.replace("\n", "")
        if name not in whole or NOT_REGULAR not in whole:
            fail("%s: the box for %s reads %r" % (what, name, text), p)


def stored(work):
    values = read_settings(os.path.join(work, "user.reg"))
    return [values[("Recent File List", "File%d" % i)] for i in range(1, 11)
            if ("Recent File List", "File%d" % i) in values]


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    picture, data = pattern()
    good = os.path.join(files, "good.fits")
    fits.PrimaryHDU(data).writeto(good)
    pipes = [os.path.join(files, n) for n in ("x.fits", "x.fts", "x.cr3")]
    for path in pipes:
        os.mkfifo(path)
    folder = os.path.join(files, "y.fits")
    os.makedirs(folder)
    p = None
    try:
        # The command line: a box for each name, then the good file.
        report = recorded(work, "start")
        p = Program(program, os.path.join(work, "start"), pipes[:2] + [folder, pipes[2], good], wait_image=False)
        answer_boxes(p, 4, "the command line")
        p.wait_image()
        check_texts(p, report, pipes[:2] + [folder, pipes[2]], "the command line")
        shot = p.settled_screenshot(p.main_window(), lambda s: len(find_pattern(s, picture)) == 1,
                                    "the good file's picture", patience=60)
        if len(find_pattern(shot, picture)) != 1:
            fail("after the boxes the good file's picture is not shown", p)
        reply, status = p.exit()
        if status != 0:
            fail("the start on the pipes ended with status %d" % status, p)

        # A recent file replaced by a named pipe.
        recent = os.path.join(files, "recent.fits")
        fits.PrimaryHDU(data[:, ::-1, :]).writeto(recent)
        run = os.path.join(work, "recent")
        p = Program(program, run, [recent])
        reply, status = p.exit()
        if status != 0 or stored(run) != [recent]:
            fail("the first run listed %r (status %d)" % (stored(run), status), p)
        os.remove(recent)
        os.mkfifo(recent)
        report = recorded(work, "recent")
        p = Program(program, run, [good], keep=True)
        p.xdotool("mousemove", "5", "5")  # no menu item under the pointer
        main_window = p.main_window()
        shot = p.settled_screenshot(main_window, what="the window on the good file")
        p.focus(main_window)
        p.xdotool("key", "alt+f")
        p.settled_screenshot(accept=lambda s: s.shape != shot.shape or np.any(s != shot, axis=2).sum() > 5000,
                             what="the File menu")
        # The good file is entry 1 now, the pipe entry 2.
        p.xdotool("key", "2")
        answer_boxes(p, 1, "the recent file")
        p.wait_condition(lambda: stored(run) == [good], "the pipe's entry out of the list")
        check_texts(p, report, [recent], "the recent file")
        reply, status = p.exit()
        if status != 0:
            fail("the recent-file run ended with status %d" % status, p)

        # The Python console's Open of a pipe.
        report = recorded(work, "console")
        p = Program(program, os.path.join(work, "console"), [good], settings={("Menu", "EnableInterpreter"): "yes"})
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_INTERPRETER")))
        sender.start()
        console = p.wait_new_window(before, "the Python console")
        seen = os.path.join(work, "opened.txt")
        p.type(console, "r=app.Open(%r);open(%r,'w').write(repr((r,app.GetImageCount())))" % (pipes[0], seen))
        p.keys(console, "Return")
        answer_boxes(p, 1, "the console's open")
        p.wait_file(seen)
        with open(seen) as f:
            result = f.read()
        if result != "(None, 1)":
            fail("the console's Open of the pipe gave %s" % result, p)
        check_texts(p, report, [pipes[0]], "the console's open")
        p.press_until_gone(console, "alt+c")
        p.join(sender)
        reply, status = p.exit()
        if status != 0:
            fail("the console run ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    print("ok: the pipes and the folder were refused with a box each, and the program went on")


if __name__ == "__main__":
    main()
