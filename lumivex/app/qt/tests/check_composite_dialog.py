#!/usr/bin/env python3
"""The composite dialog of the real program, opened as a user opens it
("menu:ID_COMPOSIT", "コンポジット(&C)...") with two copies of the sample
open: method "Add" chosen in its list and OK brighten the view (the sum
under the levels the image had), and the file saved afterwards holds the
"stack" step naming the method and the other image.

usage (on a virtual display): check_composite_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import ast
import os
import shutil
import sys
import threading
import time

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements


def view_part(shot):
    """The main window left of the side bar, whose channel palette shows the
    new levels in its own colours."""
    return shot[:, :shot.shape[1] * 2 // 3]


def lighter_and_darker(before_shot, after_shot):
    before_grey = view_part(before_shot).astype(int).max(axis=2)
    after_grey = view_part(after_shot).astype(int).max(axis=2)
    return int(np.count_nonzero(after_grey > before_grey + 30)), int(np.count_nonzero(after_grey < before_grey - 30))


def follows(before_shot, after_shot):
    if before_shot.shape != after_shot.shape:
        return False
    lighter, darker = lighter_and_darker(before_shot, after_shot)
    return lighter >= 200 and darker <= lighter // 20


def changed_shot(p, window, shot, what):
    """The window once it has redrawn after the keys sent since `shot` and
    settled: the keys' reaction shows only on the screen."""
    return p.settled_screenshot(window, lambda s: s.shape != shot.shape or not np.array_equal(s, shot), what)


def main():
    lumivex, sample, work = sys.argv[1:4]
    os.makedirs(work, exist_ok=True)
    images = [os.path.join(work, "..", os.path.basename(work) + "-%s.fits" % n) for n in ("a", "b")]
    for image in images:
        shutil.copyfile(sample, image)
    stamps = [os.stat(i).st_mtime_ns for i in images]
    try:
        p = Program(lumivex, os.path.join(work, "run"), images)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the views")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_COMPOSIT")))
        sender.start()
        dialog = p.wait_new_window(before, "the composite dialog")
        if not p.name(dialog).startswith("コンポジット"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the composite dialog")
        if shot.std() < 10:
            fail("the composite dialog shows no content", p)
        # "合成方法(&C)：" takes the focus to the method list; the row after
        # the first ("加算平均") is "加算".
        p.focus(dialog)
        p.keys(dialog, "alt+c", "Down")
        chosen = changed_shot(p, dialog, shot, "the chosen method")
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: follows(before_shot, s), "the view", 30)
        before = set(p.all_windows())
        saver = threading.Thread(target=lambda: replies.append(p.take("menu:ID_FILE_SAVE")))
        saver.start()
        deadline = time.time() + p.patience(40)
        while time.time() < deadline and all(os.stat(i).st_mtime_ns == s for i, s in zip(images, stamps)):
            extra = [w for w in p.all_windows() if w not in before]
            if extra:
                p.press_until_gone(extra[0], "Return")
                before = set(p.all_windows())
            time.sleep(0.2)
        p.join(saver)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_COMPOSIT was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("chosen", chosen), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    lighter, darker = lighter_and_darker(before_shot, after_shot)
    if lighter < 200 or darker > lighter // 20:
        fail("the view did not show the sum: %d pixels lighter, %d darker" % (lighter, darker))
    saved = [i for i, s in zip(images, stamps) if os.stat(i).st_mtime_ns != s]
    if len(saved) != 1:
        fail("%d images were saved" % len(saved))
    other = [i for i in images if i not in saved][0]
    statements = saved_statements(saved[0])
    steps = [s for s in statements if "stack(" in s]
    if len(steps) != 1:
        fail("the saved history holds %d stack steps: %r" % (len(steps), statements))
    call = ast.parse(steps[0]).body[0].value
    words = {k.arg: ast.unparse(k.value) for k in call.keywords}
    if "ADD" not in words.get("method", ""):
        fail("the saved step is %r" % steps[0])
    if not any(os.path.basename(other) in s for s in statements):
        fail("the saved history does not name %s: %r" % (os.path.basename(other), statements))
    print("ok: the sum lightened %d pixels; saved %s" % (lighter, steps[0]))


if __name__ == "__main__":
    main()
