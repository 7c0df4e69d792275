#!/usr/bin/env python3
"""A quit while the start-mode question is up ends the program. The program
starts without a file and asks 「起動モード選択」; the exit command
(ルミベクスの終了) comes through the endpoint while the question waits, and
Escape goes to the question if it is still there, as a user would press it.

The process must then end by itself, with status 0, within the run's time:
a program that only closed its windows and its endpoint would wait in its
event loop for good.

The endpoint is the way a quit reaches the program while the question is
up: the question holds the whole program, so the main window takes no click
on its menu, no menu key, not its exit key (Alt+F4) and no close request
from a window manager until it is answered; the users' own scripts and tools
send their commands to the endpoint, and so does this check.

usage (on a virtual display): check_quit_start_chooser.py LUMIVEX WORKDIR
"""
import glob
import os
import subprocess
import sys
import threading
import time

from program_driver import DriveError, Program, fail

CHOOSER = "起動モード選択"


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    p = None
    try:
        p = Program(program, work, [], timeout=240, wait_image=False)
        chooser = p.wait_window(CHOOSER, "the start-mode question")
        p.wait_condition(lambda: len(glob.glob(os.path.join(p.runtime, "lumivex-*.sock"))) == 1,
                         "the endpoint")
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_APP_EXIT")), daemon=True)
        sender.start()
        # The exit's questions are none here (no document, no composite
        # folder); Escape on the question as the user of the report pressed
        # it, while it is still up.
        while p.alive() and chooser in p.all_windows():
            p.keys(chooser, "Escape")
            p.poll(lambda: not p.alive() or chooser not in p.all_windows(), patience=5)
        try:
            p.proc.wait(timeout=max(5.0, min(120.0, p.deadline - time.time())))
        except subprocess.TimeoutExpired:
            fail("the program stayed after the exit command and the question's close: windows %r" %
                 [p.name(w) for w in p.all_windows()], p)
        status = p.proc.returncode
        if status != 0:
            fail("the program ended with status %d" % status, p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    print("ok: the exit during the start-mode question ends the program")


if __name__ == "__main__":
    main()
