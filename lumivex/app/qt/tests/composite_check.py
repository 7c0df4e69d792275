"""A composite dialog of the real program, driven as a user drives it: the
program starts on the given sources, the dialog opens through its menu
command, OK leaves a new window whose view shows warm (coloured) stars, and
the result is saved through "Save As" with the FITS options confirmed.

`run` ends the process with a "FAIL:" line, or returns the saved file's
path, its history statements and the one step of the composite.
"""
import os

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail, saved_statements


def warm(shot):
    """Where red stands well above blue."""
    s = shot.astype(int)
    return s[:, :, 0] > s[:, :, 2] + 60


def coloured(before_shot, after_shot):
    """Pixels that are warm now and were not (the ribbon's icons are)."""
    if before_shot.shape != after_shot.shape:
        return 0
    return int(np.count_nonzero(warm(after_shot) & ~warm(before_shot)))


def compose(p, command, title, what, replies, choose=None):
    """The composite dialog opened with `command` in the running program,
    set up by `choose(p, dialog)` when given, and OK pressed, until the main
    window shows the coloured result; its screenshots by name ("before",
    "dialog", "after" and those `choose` answers). The command's answer goes
    to `replies`."""
    shots = {}
    main_window = p.main_window()
    p.focus(main_window)
    shots["before"] = p.settled_screenshot(main_window, what="the views")
    dialog, sender = p.open_by_command(command, what, replies)
    if not p.name(dialog).startswith(title):
        fail("the new window is %r" % p.name(dialog), p)
    shots["dialog"] = p.settled_screenshot(dialog, lambda s: s.std() >= 10, what)
    p.focus(dialog)
    if choose:
        shots.update(choose(p, dialog))
    p.press_until_gone(dialog, "Return")
    p.join(sender)
    shots["after"] = p.settled_screenshot(
        main_window, lambda s: coloured(shots["before"], s) >= 50, "the colour view", 30
    )
    return shots


def run(lumivex, work, images, command, title, what, step, choose=None):
    """`choose(p, dialog)`, when given, sets the dialog up before OK and
    answers further screenshots by name."""
    target = os.path.join(work, "composed.fits")
    if os.path.exists(target):
        os.remove(target)
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        shots = compose(p, command, title, what, replies, choose)
        p.save_as(target, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("%s was answered %r" % (command, replies))
    for name, picture in shots.items():
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    n = coloured(shots["before"], shots["after"])
    if n < 50:
        fail("the view shows no colour result: %d coloured pixels" % n)
    if not os.path.exists(target):
        fail("Save As wrote no %s" % target)
    statements = saved_statements(target)
    steps = [s for s in statements if step + "(" in s]
    if len(steps) != 1:
        fail("the saved history holds %d %s steps: %r" % (len(steps), step, statements))
    text = "\n".join(statements)
    for image in images:
        if os.path.basename(image) not in text:
            fail("the saved history does not name %s: %r" % (os.path.basename(image), statements))
    return target, statements, steps[0], n
