#!/usr/bin/env python3
"""Every shortcut the menus show, pressed as a person does with the image
window holding the keyboard (XTEST keys to whatever has the focus), reaches
its command: the program's command record (LUMIVEX_COMMAND_REPORT) names the
menu row's id once the key is taken, and the command does what it says (its
window opens and closes on Escape, the image changes, the file is written,
the document closes, the program ends). The shortcuts are read from the
menus' own table (lumivex/frame/FrameTables.cpp), so a new one is checked
as soon as a menu shows it.

usage (on a virtual display): check_menu_shortcuts.py LUMIVEX WORKDIR
"""
import os
import re
import shutil
import sys
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail

TABLE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "frame", "FrameTables.cpp")

# xdotool's names of the keys of the menus' texts.
KEYS = {"+": "plus", "-": "minus", "Ctrl": "ctrl", "Shift": "shift", "Alt": "alt"}


def menu_shortcuts():
    """{id: (menu text, shortcut)} of every menu row that shows one."""
    with open(TABLE, encoding="utf-8") as f:
        text = f.read()
    rows = re.findall(r'C\((\d+), "([^"]*)", "([^"]+)"\)', text)
    return {int(i): (caption, key) for i, caption, key in rows}


def xdotool_key(shortcut):
    parts = shortcut.split("+")
    if shortcut.endswith("++"):
        parts = parts[:-2] + ["+"]
    # A letter by its own key ("T" would be the shifted keysym).
    return "+".join(KEYS.get(k, k.lower() if len(k) == 1 else k) for k in parts)


def make_image(path, seed):
    rng = np.random.default_rng(seed)
    planes = rng.normal(1000, 30, (3, 480, 640)).astype(np.float32)
    planes[:, 160:320, 200:440] += np.array([3000, 2000, 1000], np.float32)[:, None, None]
    fits.PrimaryHDU(planes).writeto(path, overwrite=True)


class Run:
    def __init__(self, p, report):
        self.p = p
        self.report = report
        self.main_name = p.name(p.main_window())
        self.seen = []

    def commands(self):
        if not os.path.exists(self.report):
            return []
        with open(self.report) as f:
            return [int(line) for line in f.read().split()]

    def press(self, shortcut, command, window=None, answer="Escape", done=None):
        """Gives the main window the keyboard, presses the shortcut and waits
        until the record names the command. With window (a title pattern),
        waits for the new window the command opens and closes it with
        `answer`; with done, waits until done() holds."""
        p = self.p
        p.focus(p.main_window())
        before = set(p.all_windows())
        count = len(self.commands())
        p.xdotool("key", "--clearmodifiers", xdotool_key(shortcut))
        taken = p.poll(lambda: command in self.commands()[count:], patience=60)
        if not taken:
            from PIL import Image
            Image.fromarray(p.screenshot()).save(os.path.join(p.work, "not-taken.png"))
            raise DriveError("%s did not reach command %d (the record holds %r)" %
                             (shortcut, command, self.commands()[count:]))
        if window:
            w = p.wait_new_window(before, "the window of %s" % shortcut)
            name = p.name(w)
            if not re.search(window, name):
                raise DriveError("%s opened %r, not a window matching %r" % (shortcut, name, window))
            p.press_until_gone(w, answer)
        if done:
            p.wait_condition(done, "the effect of %s" % shortcut)
        self.seen.append(shortcut)

    def answer_new(self, before, key):
        """Answers every window that was not among before with key."""
        p = self.p
        while True:
            extra = [w for w in p.all_windows() if w not in before and p.name(w) != self.main_name]
            if not extra:
                return
            p.press_until_gone(extra[0], key)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    a, b = os.path.join(files, "a.fits"), os.path.join(files, "b.fits")
    make_image(a, 1)
    make_image(b, 2)
    shortcuts = menu_shortcuts()
    report = os.path.join(files, "commands.txt")
    os.environ["LUMIVEX_COMMAND_REPORT"] = report
    p = None
    try:
        p = Program(lumivex, work, [a, b], settings={("Menu", "EnableInterpreter"): "yes"}, timeout=240)
        r = Run(p, report)
        main = p.main_window()
        # The image window takes the keyboard as a person gives it: a click
        # into the image, whose window fills the top left of the client.
        x, y, _, _ = p.geometry(main)

        def click_image():
            p.xdotool("mousemove", str(x + 250), str(y + 350))
            p.xdotool("click", "1")

        click_image()

        def shot_changes(shortcut, command):
            before = p.settled_screenshot(what="the window before %s" % shortcut)
            r.press(shortcut, command)
            after = p.changed_screenshot(before, what="the change %s makes" % shortcut, patience=60)
            if after.shape == before.shape and np.array_equal(after, before):
                raise DriveError("%s reached its command but changed nothing on the screen" % shortcut)
            # The first change is the command's start: while it runs (slowly
            # on a loaded machine) the commands are off and a shortcut pressed
            # then is dropped. The next key waits until the window is still.
            p.settled_screenshot(what="the window after %s" % shortcut)

        # Commands that open a window of their own: it opens, Escape closes it.
        # (The console keeps its window on Escape: "閉じる(&C)" closes it.)
        for command, title, close in ((22821, "画像情報", "Escape"), (22771, "レベル調整", "Escape"),
                                      (22808, "トーンカーブ", "Escape"), (22806, "カラーバランス", "Escape"),
                                      (22827, "複製", "Escape"), (57600, "新規", "Escape"), (57601, ".", "Escape"),
                                      (57604, ".", "Escape"), (57607, ".", "Escape"), (24012, "Python", "alt+c")):
            r.press(shortcuts[command][1], command, window=title, answer=close)
        # The display and the bars: each changes the window.
        shot_changes(shortcuts[22772][1], 22772)
        # The centre: the zoomed view scrolled to its left edge first. The
        # view takes this key itself when its menu row is not enabled for the
        # moment, so the oracle is the view coming back, not the record.
        for _ in range(3):
            p.xdotool("key", "--clearmodifiers", "ctrl+Left")
        scrolled = p.settled_screenshot(what="the view scrolled left")
        p.xdotool("key", "--clearmodifiers", xdotool_key(shortcuts[23009][1]))
        after = p.changed_screenshot(scrolled, what="the view centred again", patience=60)
        if np.array_equal(after, scrolled):
            fail("%s did not scroll the view back to the centre" % shortcuts[23009][1], p)
        r.seen.append(shortcuts[23009][1])
        for command in (22938, 22773, 22839, 22840, 23020, 23020, 23049, 23049, 23031):
            shot_changes(shortcuts[command][1], command)
        # The guide page that F1 opened has the keyboard now: the image
        # takes it back.
        click_image()
        # Full screen and back.
        main_geometry = p.geometry(main)
        r.press(shortcuts[22931][1], 22931)
        r.press(shortcuts[22931][1], 22931, done=lambda: p.geometry(p.main_window()) == main_geometry)
        # The image: inverted, undone, auto levels and their values.
        for command in (22810, 57643):
            shot_changes(shortcuts[command][1], command)
        r.press(shortcuts[22832][1], 22832)  # the image opened with its automatic levels
        # Each question waited for: on a slow machine it comes well after
        # the command is recorded, and a key sent before it would be lost.
        r.press(shortcuts[22887][1], 22887, window=".", answer="Return")
        # The whole image selected and copied, then pasted as a new image.
        r.press(shortcuts[22839][1], 22839)
        r.press(shortcuts[57634][1], 57634)
        r.press(shortcuts[57637][1], 57637, window=".", answer="Return")  # its title asked, OK
        # The new image closes (its question answered with No), then b.fits
        # changed, saved in place, changed again and reverted.
        r.press(shortcuts[57602][1], 57602, window=".", answer="n")
        shot_changes(shortcuts[22810][1], 22810)
        # The active image (a.fits or b.fits, whichever the close left
        # active) saved in place, its FITS options taken with Return.
        stamps = {f: os.stat(f).st_mtime_ns for f in (a, b)}

        def written():
            return any(os.stat(f).st_mtime_ns != t for f, t in stamps.items())

        before = set(p.all_windows())
        r.press(shortcuts[57603][1], 57603)
        until = time.time() + p.patience(120)
        while not written() and time.time() < until:
            extra = [w for w in p.all_windows() if w not in before and p.name(w) != r.main_name]
            if extra:
                p.press_until_gone(extra[0], "Return", written)
            time.sleep(0.2)
        if not written():
            raise DriveError("Ctrl+S wrote neither image")
        shot_changes(shortcuts[22810][1], 22810)
        # Two questions, each waited for: the image's changes are given up,
        # and the file (saved in place above) is not what was read.
        before = set(p.all_windows())
        r.press(shortcuts[22867][1], 22867, window=".", answer="Return")
        p.press_until_gone(p.wait_new_window(before, "the question on the file saved since its open"), "Return")
        # Close, close all, exit.
        before = set(p.all_windows())
        shot_changes(shortcuts[57602][1], 57602)
        r.answer_new(before, "n")
        shot_changes(shortcuts[23017][1], 23017)
        r.answer_new(before, "n")
        p.focus(p.main_window())
        count = len(r.commands())
        p.xdotool("key", "--clearmodifiers", xdotool_key(shortcuts[57665][1]))
        p.proc.wait(timeout=max(5.0, p.deadline - time.time()))
        if 57665 not in r.commands()[count:]:
            raise DriveError("Alt+F4 ended the program without its command")
        r.seen.append(shortcuts[57665][1])
    except DriveError as e:
        fail(str(e), p)
    except Exception as e:  # a wait that ran out in the program's end
        fail("%s: %s" % (type(e).__name__, e), p)
    missing = sorted({key for key in (k for _, k in shortcuts.values())} - set(r.seen))
    if missing:
        fail("shortcuts of the menus left unchecked: %r" % missing)
    if p.proc.returncode != 0:
        fail("the program ended with status %d" % p.proc.returncode)
    print("ok: %d shortcuts reached their commands: %s" % (len(set(r.seen)), ", ".join(sorted(set(r.seen)))))


if __name__ == "__main__":
    main()
