#!/usr/bin/env python3
"""The history panel follows every step, whatever command made it: the
sample opened with the side bar on its history page, "画像サイズ" and then
"画像解像度" opened through their menu commands, a new width typed into
each ("幅(&X)") and OK pressed. After each OK, with no other command sent,
the list gains a row: its selected last row moves one row down.

usage (on a virtual display): check_history_refresh.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import threading

from history_panel import has_selected_row, selected_row
from program_driver import DriveError, Program, fail

SETTINGS = {("Dialog\\Sidebar", "InitialFolder"): "ヒストリー"}
# The command, its dialog's title and the width typed (the sample is 256 wide).
STEPS = (("menu:ID_SIZE", "画像サイズ", "300"), ("menu:ID_RESOLUTION", "画像解像度", "150"))


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "starfield.fits")
    shutil.copyfile(sample, image)
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [image], timeout=240, settings=SETTINGS)
        window = p.main_window()
        shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the opened image")
        for command, title, width in STEPS:
            top, bottom, _, _ = selected_row(shot)
            before, replies = set(p.all_windows()), []
            sender = threading.Thread(target=lambda: replies.append(p.take(command)))
            sender.start()
            dialog = p.wait_new_window(before, "the dialog of " + command)
            if not p.name(dialog).startswith(title):
                fail("%s opened %r" % (command, p.name(dialog)), p)
            p.keys(dialog, "alt+x", "End", "shift+Home")
            p.type(dialog, width)
            p.press_until_gone(dialog, "Return")
            p.join(sender)
            if replies != [b"1\n"]:
                fail("%s answered %r" % (command, replies), p)
            # One row more: the selected last row one row height lower.
            height = bottom - top + 1
            shot = p.settled_screenshot(
                window, accept=lambda s: has_selected_row(s) and abs(selected_row(s)[0] - (top + height)) <= 2,
                what="the history panel after " + title, patience=60)
            if not (has_selected_row(shot) and abs(selected_row(shot)[0] - (top + height)) <= 2):
                fail("after OK in %s the history panel shows no new step (selected row at %r, was %r)" %
                     (title, selected_row(shot) if has_selected_row(shot) else None, (top, bottom)), p)
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: the history panel showed the steps of %s" % ", ".join(t for _, t, _ in STEPS))


if __name__ == "__main__":
    main()
