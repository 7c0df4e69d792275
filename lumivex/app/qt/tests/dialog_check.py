"""One filter dialog of the real program, driven as a user drives it: the
sample is copied, the program started on it, the dialog opened through its
menu command, a value typed, OK pressed, the view seen to change, the image
saved through "menu:ID_FILE_SAVE" and the saved history read back. A check
may first leave its field without a number and press Return: the dialog
must refuse it with one box (as the program's dialog record,
LUMIVEX_DIALOG_REPORT, reads it) and stay open for the value.

A check script describes its dialog with a `DialogCheck` and calls `run`
with its own check of the one saved step; `run` ends the process with a
"FAIL:" line or an "ok:" line.
"""
import ast
import os
import shutil
import sys
import threading
from dataclasses import dataclass, field

import numpy as np

from program_driver import BOX_CAPTION, DriveError, Program, fail, reported_boxes, saved_statements


@dataclass
class DialogCheck:
    command: str  # "menu:ID_BLUR"
    title: str  # the dialog's caption starts with this
    what: str  # "the blur dialog", for messages
    step: str  # the operation name of the saved step
    text: str  # typed into the field after `keys`
    keys: tuple = ("End", "shift+Home")  # reach and select the field
    settings: dict = field(default_factory=dict)
    level: int = 30  # a view pixel counts as changed above this difference
    pixels: int = 20  # this many changed pixels show the view followed
    # The minus goes as a key: xdotool would take "-30" for an option.
    minus_first: bool = False
    # Keys that leave the field without a number ("BackSpace", "minus"),
    # pressed with Return before the value; the box that refuses it must
    # read this text.
    refused_keys: tuple = ()
    refusal: str = "数値を入力してください。"


def changed(before_shot, after_shot, level):
    if before_shot.shape != after_shot.shape:
        return 0
    diff = np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2)
    return int(np.count_nonzero(diff > level))




def run(check, verify):
    """Drives `check`. `verify(got, step, statements)` is given the keyword
    arguments of the one saved step, its text and every saved statement, and
    answers what is wrong with them, or None."""
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    report = os.path.join(work, "dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], settings=check.settings or None)
    except DriveError as e:
        fail(str(e))
    replies = []
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        sender = threading.Thread(target=lambda: replies.append(p.take(check.command)))
        sender.start()
        dialog = p.wait_new_window(before, check.what)
        if not p.name(dialog).startswith(check.title):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, check.what)
        p.focus(dialog)
        if check.refused_keys:
            p.keys(dialog, *(tuple(check.keys) + tuple(check.refused_keys) + ("Return",)))
            p.wait_condition(lambda: p.windows(BOX_CAPTION) or dialog not in p.all_windows(), "an answer to OK")
            if dialog not in p.all_windows():
                fail("%s took a field without a number" % check.what, p)
            texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)])
            if [t.strip() for t in texts] != [check.refusal]:
                fail("%s refused the field with %r" % (check.what, texts), p)
            p.press_until_gone(p.windows(BOX_CAPTION)[0], "Return")
            if dialog not in p.all_windows():
                fail("%s closed after its refusal" % check.what, p)
            p.focus(dialog)
        text = check.text
        keys = tuple(check.keys)
        if check.minus_first and text.startswith("-"):
            keys += ("minus",)
            text = text[1:]
        p.keys(dialog, *keys)
        p.type(dialog, text)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(
            main_window, lambda s: changed(before_shot, s, check.level) >= check.pixels, "the view", 30
        )
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("%s was answered %r" % (check.command, replies))
    from PIL import Image

    for name, picture in (("before", before_shot), ("dialog", shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("%s shows no content" % check.what)
    n = changed(before_shot, after_shot, check.level)
    if n < check.pixels:
        fail("the view did not follow %s: %d pixels changed" % (check.what, n))
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    statements = saved_statements(image)
    for s in statements:
        ast.parse(s)
    steps = [s for s in statements if called(s) == check.step]
    if len(steps) != 1:
        fail("the saved history holds %d %s steps: %r" % (len(steps), check.step, statements))
    call = ast.parse(steps[0]).body[0].value
    got = {k.arg: ast.literal_eval(k.value) for k in call.keywords}
    problem = verify(got, steps[0], statements)
    if problem:
        fail(problem)
    print("ok: %d view pixels changed; saved %s" % (n, steps[0]))


def called(statement):
    """The name of the function a statement's call names, or None."""
    body = ast.parse(statement).body
    if not body:
        return None
    value = getattr(body[0], "value", None)
    if not isinstance(value, ast.Call):
        return None
    f = value.func
    return f.attr if isinstance(f, ast.Attribute) else getattr(f, "id", None)
