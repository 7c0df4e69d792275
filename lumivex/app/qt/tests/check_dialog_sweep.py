#!/usr/bin/env python3
"""Every processing command of the menu bar whose caption ends in "..."
opened in one run of the real program, with a monochrome and a colour image
open, one after another as a user opens them (its menu command), each closed
by Escape before the next: the command opens a window of its own (not the
one before it), the window lies wholly inside the screen's available area
and every caption of its buttons, labels and lists is as wide as its text
needs, as the program's dialog record (LUMIVEX_DIALOG_REPORT) reads it from
the toolkit once the dialog is shown.

usage (on a virtual display): check_dialog_sweep.py LUMIVEX WORKDIR [COMMAND;COMMAND... | shard=I/N]

With shard=I/N the run takes the I-th of N consecutive runs of the list
(counted from 0), so that the sweep's entries share the cores; each shard
starts a program of its own.
"""
import os
import sys
import threading
import time

import numpy as np
from astropy.io import fits

from program_driver import BOX_CAPTION, DriveError, Program, fail, record_lines

# The commands in the order they are sent, each with what it is given
# first: None (the monochrome image active), "colour" (the colour image
# active), "select" (the whole image selected, and no longer after it). The
# composites come last: their dialogs open on a new image of their own.
# Every dialog leaves its own image active: one that leaves another image
# active (a window it made and closed handing the front to the wrong one)
# falls short.
COMMANDS = [
    ("ID_DARKFLAT2", None), ("ID_DARKLIBRARY", None), ("ID_FLATLIBRARY", None), ("ID_PIXELMAPPING", None),
    ("ID_PIXELMAPPINGLIBRARY", None), ("ID_CALCULATE", None), ("ID_RESOLUTION", None), ("ID_SIZE", None),
    ("ID_SOFT_BINNING", None), ("ID_ROTATE", None), ("ID_SCROLL", None), ("ID_BAYER_TO_RGB", None),
    ("ID_DUPLICATE", None), ("ID_INFORMATION", None), ("ID_IMG_LVL", None), ("ID_LEVEL_AUTO_SETTING", None),
    ("ID_TONE_CURVE", None), ("ID_PINPOINT_TONE_CURVE", None), ("ID_BRIGHTNESS", None), ("ID_DIGITALDVLP", None),
    ("ID_FALSE_COLOR", None), ("ID_REDUCE_TONE", None), ("ID_SELECT_SET", None),
    ("ID_SELECT_BLUR", "select"), ("ID_IMAGE_MASK_MAKE", None), ("ID_IMAGE_MASK_SELECT", None), ("ID_BLUR", None),
    ("ID_BKGSMOOTH", None), ("ID_NEBULA_SMOOTH", None), ("ID_SHARP", None), ("ID_STAR_SHARP", None),
    ("ID_STAR_ENHANCE", None), ("ID_DUST_REMOVAL", None), ("ID_MULTIBAND_SHARP", None), ("ID_WAVELET", None),
    ("ID_SMART_MBUSM", None), ("ID_CUSTOMFILTER", None), ("ID_GUIDEERROR_CANCELLER", None), ("ID_FOURIER", None),
    ("ID_POC", None), ("ID_MINMAXFILTER", None), ("ID_NOISECUT", None), ("ID_DECONV", None), ("ID_CALC_PSF", None),
    ("ID_BTC_STACK", None), ("ID_BTC_BRIGHTER", None), ("ID_BTC_METCALF", None), ("ID_BTC_CUSTOM", None),
    ("ID_BTC_PIXELMAPPING", None), ("ID_BTC_WORKFLOW", None), ("ID_BTC_INTERPRETER", None),
    ("ID_BTC_POSITION", None), ("ID_BTC_NOISECUT", None), ("ID_BTC_INDIVI_DARKFLAT", None),
    ("ID_BTC_COMMON_DARKFLAT", None), ("ID_BTC_BAYERTORGB", None), ("ID_BLINK", None), ("ID_CONTOUR", None),
    ("ID_EDGE", None), ("ID_PLANET_EXPANSION", None), ("ID_HALPHA", None), ("ID_ROT_GRADIENT", None),
    ("ID_SELF_FLAT", None), ("ID_FLAT", None),
    ("ID_AUTOSTRETCH", "colour"), ("ID_SEP_RGB", "colour"), ("ID_SEP_CMY", "colour"), ("ID_COLOR_BALANCE", "colour"),
    ("ID_COLOR_LEVEL_BALANCE", "colour"), ("ID_LAB_CLR_ENHNC", "colour"), ("ID_MTX_COLOR", "colour"),
    ("ID_HUE_ADJUST", "colour"), ("ID_COLORNOISECUT", "colour"), ("keys:alt+l,k", "colour"), ("ID_FALSECOLOR_CUT", "colour"),
    ("ID_COLOR_SCROLL", "colour"), ("ID_BLURXTERMINATOR", "colour"), ("ID_STARXTERMINATOR", "colour"),
    ("ID_NOISEXTERMINATOR", "colour"),
    ("ID_COMPOSIT", None), ("ID_MOSAIC", None), ("ID_RGB", None), ("ID_CMY", None), ("ID_LRGB", None),
]

# Commands that stay greyed in this run, with what they wait for: the sweep
# gives them no stars measured and no recorded workflow.
KNOWN = {
    "ID_CALC_PSF": "greyed until stars are marked with the photometry tool",
    "ID_BTC_POSITION": "greyed until the image holds reference points of the photometry tool",
    "ID_BTC_WORKFLOW": "greyed until the workflow bar holds a recorded workflow",
}

# How long one dialog may take to show, and its command to end once it is
# closed, on a loaded machine.
PATIENCE = 90

W, H = 320, 240
PROBE = "ID_INFORMATION"  # its title names the active image



def make_images(work):
    rng = np.random.default_rng(5)
    mono = rng.uniform(100, 400, (H, W)).astype(np.float32)
    yy, xx = np.mgrid[0:H, 0:W]
    for y in range(30, H, 60):
        for x in range(30, W, 60):
            mono += 3000 * np.exp(-((xx - x) ** 2 + (yy - y) ** 2) / 8.0)
    colour = np.stack([mono, mono * 0.8, mono * 0.6]).astype(np.float32)
    paths = os.path.join(work, "mono.fits"), os.path.join(work, "colour.fits")
    fits.PrimaryHDU(mono).writeto(paths[0], overwrite=True)
    fits.PrimaryHDU(colour).writeto(paths[1], overwrite=True)
    return paths


def inside(frame, area):
    x, y, w, h = frame
    ax, ay, aw, ah = area
    return ax <= x and ay <= y and x + w <= ax + aw and y + h <= ay + ah


class Sweep:
    def __init__(self, p, report):
        self.p = p
        self.report = report
        self.main = p.main_window()
        self.main_title = p.name(self.main)

    def open(self, command):
        """Sends the command and waits for the window it opens and for the
        program's record of that window at the size the display shows.
        Returns (sender, replies, window, record); window None: nothing
        opened."""
        p = self.p
        p.focus(self.main)
        before = set(p.all_windows())
        seen = len(record_lines(self.report))
        replies = []
        if command.startswith("keys:"):
            # A command without a name is reached through its menu.
            sender = threading.Thread(target=lambda: p.keys(self.main, *command[5:].split(",")))
        else:
            sender = threading.Thread(target=lambda: replies.append(p.command("menu:" + command)))
        sender.start()
        until = time.time() + p.patience(PATIENCE)
        window = None
        settled = False
        while time.time() < until and p.alive():
            if command in KNOWN and not sender.is_alive() and window is None:
                # A command expected to stay greyed has been answered: a
                # window of its own would have been made while it was
                # handled, so once the screen is still the search below is
                # the last (waiting out the patience cost 90 s a command).
                if settled:
                    break
                p.settled_screenshot(what="the screen after %s" % command, patience=30)
                settled = True
            for w in [w for w in p.all_windows() if w not in before]:
                try:
                    title, (_, _, width, height) = p.name(w), p.geometry(w)
                except (KeyError, ValueError):  # gone between the search and the query
                    continue
                if not title or title == self.main_title:
                    continue
                if title == BOX_CAPTION:
                    return sender, replies, w, None
                window = w
                for r in record_lines(self.report)[seen:]:
                    if r["title"] == title and r["frame"][2:] == [width, height]:
                        return sender, replies, w, r
            time.sleep(0.1)
        return sender, replies, window, None

    def close(self, sender, window):
        """Escape on the window, then the command's end; any window the
        command still leaves is closed the same way and named."""
        p = self.p
        left = []
        if window is not None:
            # Escape while a preview is being computed cancels that instead.
            p.settled_screenshot(window, what="the dialog", patience=30)
            until = time.time() + p.patience(PATIENCE)
            while window in p.all_windows():
                if time.time() > until:
                    left.append("Escape leaves it open")
                    break
                boxes = [w for w in p.windows(BOX_CAPTION) if w != window]
                if boxes:
                    # The batch dialogs ask before they close, and a preview
                    # cut short says so: the box is answered with its first
                    # button (OK), as a person who meant to close does.
                    print("  (a box after Escape)")
                    p.press_until_gone(boxes[-1], "Return")
                    continue
                p.keys(window, "Escape")
                p.poll(lambda: window not in p.all_windows() or p.windows(BOX_CAPTION), patience=2)
                p._check_time("window %d did not close" % window)
        sender.join(p.patience(PATIENCE))
        extra = [w for w in p.all_windows() if p.name(w) != self.main_title]
        for w in extra:
            left.append(p.name(w))
            p.press_until_gone(w, "Escape")
        return left

    def active_image(self):
        sender, _, window, _ = self.open(PROBE)
        title = self.p.name(window) if window is not None else ""
        self.close(sender, window)
        return title

    def activate(self, name):
        """Ctrl+Tab in the main window until the active image is name."""
        for _ in range(4):
            if ("[ %s ]" % name) in self.active_image():
                return True
            self.p.keys(self.main, "ctrl+Tab")
        return False


def chosen_commands(arg):
    """The commands of this run: all, the ones named, or one shard's run
    of consecutive ones (the composites stay last within theirs)."""
    if arg is None:
        return [c for c, _ in COMMANDS]
    if arg.startswith("shard="):
        index, count = (int(v) for v in arg[len("shard="):].split("/"))
        if not 0 <= index < count:
            fail("shard %d of %d does not exist" % (index, count))
        per = -(-len(COMMANDS) // count)
        return [c for c, _ in COMMANDS[index * per:(index + 1) * per]]
    return arg.split(";")


def main():
    lumivex, work = sys.argv[1:3]
    only = chosen_commands(sys.argv[3] if len(sys.argv) > 3 else None)
    known = {c: why for c, why in KNOWN.items() if c in only}
    work = os.path.abspath(work)
    os.makedirs(work, exist_ok=True)
    images = os.path.join(work, "images")
    os.makedirs(images, exist_ok=True)
    mono, colour = make_images(images)
    report = os.path.join(work, "dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    try:
        # The interpreter's batch entries show only when the interpreter is
        # enabled. The monochrome image is opened last, so it is active.
        p = Program(lumivex, os.path.join(work, "run"), [colour, mono], timeout=3600,
                    settings={("Menu", "EnableInterpreter"): "yes"})
    except DriveError as e:
        fail(str(e))
    problems = {}
    opened = []
    try:
        s = Sweep(p, report)
        active = None
        unchecked = []  # the dialogs closed since one opened on its named image
        for command, need in COMMANDS:
            if command not in only:
                continue
            want = os.path.basename(colour if need == "colour" else mono)
            if want != active:
                if not s.activate(want):
                    fail("%s could not be made the active image" % want, p)
                active = want
            if need == "select":
                p.command("menu:ID_SELECT_ALL")
            sender, replies, window, record = s.open(command)
            title = p.name(window) if window is not None else None
            images = [os.path.basename(mono), os.path.basename(colour)]
            named = [n for n in images if title and ("[ %s ]" % n) in title]
            if named and named != [want]:
                # A dialog since the last one that named its image left
                # another image active: it falls short (its name among them),
                # and this command is given its image again.
                if unchecked:
                    problems.setdefault(unchecked[-1], []).append(
                        "%s left %s the active image" % (" or ".join(unchecked), named[0]))
                s.close(sender, window)
                if not s.activate(want):
                    fail("%s could not be made the active image again" % want, p)
                print("  (%s opened on another image: %r)" % (command, title))
                sender, replies, window, record = s.open(command)
                title = p.name(window) if window is not None else None
            found = []
            if window is None:
                found.append("opened nothing (answered %r)" % replies)
            elif title == BOX_CAPTION:
                found.append("showed a message box")
            elif record is None:
                found.append("%r: no record of the dialog at the size shown" % title)
            else:
                frame = list(p.geometry(window))
                if not inside(frame, record["available"]):
                    found.append("%r: frame %r outside the available area %r" % (title, frame, record["available"]))
                if record["short"]:
                    found.append("%r: cut captions: %s" % (title, "; ".join(record["short"])))
                opened.append((command, title))
            left = s.close(sender, window)
            if left:
                found.append("left %r open" % left)
            print("%s: %s%s" % (command, title, "".join("\n  " + f for f in found)))
            sys.stdout.flush()
            if need == "select":
                p.command("menu:ID_SELECT_CANCEL")
            if found:
                problems.setdefault(command, []).extend(found)
            # A dialog that names its image shows which one was active when
            # it opened; what it and the ones after it leave shows next time.
            unchecked = [command] if named else unchecked + [command]
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the sweep")
    unexpected = {c: f for c, f in problems.items() if c not in known}
    if unexpected:
        fail("%d of %d commands fall short:\n%s" % (len(unexpected), len(only), "\n".join(
            "%s: %s" % (c, "; ".join(f)) for c, f in unexpected.items())))
    mended = [c for c in known if c not in problems]
    if mended:
        fail("%s pass now: take them out of the known exceptions" % ", ".join(mended))
    print("ok: %d of %d dialogs opened wholly on screen with whole captions; not opened: %s" %
          (len(opened), len(only), "; ".join("%s (%s)" % (c, known[c]) for c in sorted(known)) or "none"))


if __name__ == "__main__":
    main()
