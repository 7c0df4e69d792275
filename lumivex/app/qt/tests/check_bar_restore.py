#!/usr/bin/env python3
"""The folder bar comes back at the width the user dragged it to: a first
run with the bar shown drags its strip (the separator between the bar and
the image area) 70 pixels to the right with the pointer; the exit stores
the bar state in the settings; a second run on the same settings shows the
bar at that width, the strip where the drag left it.

usage (on a virtual display): check_bar_restore.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np

from program_driver import DriveError, Program, fail, read_settings

DRAG = 70


def area_edge(shot):
    """The first column of the image area, on a row below the image
    windows: where a run of the area's own colour begins."""
    row = shot[shot.shape[0] * 3 // 4, :, :3].astype(int)
    area = row[shot.shape[1] // 2]
    for x in range(40, shot.shape[1] // 2):
        if (np.abs(row[x:x + 20] - area).sum(axis=1) == 0).all():
            return x
    return None


def main():
    lumivex, sample, work = sys.argv[1:4]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "image.fits")
    shutil.copyfile(sample, image)
    run = os.path.join(work, "run")
    # Not a first start, which never loads a stored layout.
    settings = {("DlgBar", "Folder"): "yes", ("General", "LumivexCount"): "1"}
    try:
        p = Program(lumivex, run, [image], settings=settings)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        shot = p.settled_screenshot(main_window, lambda s: area_edge(s) is not None, "the folder bar")
        before = area_edge(shot)
        x0, y0, _, _ = p.geometry(main_window)
        y = y0 + shot.shape[0] * 3 // 4
        # The strip lies just left of the area; the pointer drags it in steps
        # as a hand does, each step once the strip has followed the one
        # before: the window moves its strip a moment after the pointer, and
        # a release taken before that moment ends the drag where the strip
        # stood.
        p.xdotool("mousemove", str(x0 + before - 3), str(y))
        p.xdotool("mousedown", "1")
        for step in range(1, 8):
            p.xdotool("mousemove", str(x0 + before - 3 + step * DRAG // 7), str(y))
            if not p.poll(lambda: area_edge(p.screenshot(main_window)) == before + step * DRAG // 7, patience=60):
                fail("the strip drag's step %d left the image area at column %r (from %d)" %
                     (step, area_edge(p.screenshot(main_window)), before), p)
        p.xdotool("mouseup", "1")
        shot = p.settled_screenshot(main_window, what="the folder bar after the drag")
        if area_edge(shot) != before + DRAG:
            fail("the strip drag left the image area at column %r (from %d)" % (area_edge(shot), before), p)
        reply, status = p.exit()
        if reply != b"1\n" or status != 0:
            fail("the exit was answered %r with status %d" % (reply, status), p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        p.kill()
    stored = read_settings(os.path.join(run, "user.reg"))
    if not stored.get(("ControlBar", "State")):
        fail("the exit stored no bar state: %r" % sorted(k for k in stored if k[0] == "ControlBar"))

    try:
        q = Program(lumivex, run, [image], keep=True)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = q.main_window()
        shot = q.settled_screenshot(main_window, lambda s: area_edge(s) is not None, "the restored folder bar")
        if area_edge(shot) != before + DRAG:
            fail("the folder bar came back with the image area at column %r, not %d" %
                 (area_edge(shot), before + DRAG), q)
        reply, status = q.exit()
        if reply != b"1\n" or status != 0:
            fail("the second exit was answered %r with status %d" % (reply, status), q)
    except DriveError as e:
        fail(str(e), q)
    finally:
        q.kill()
    print("folder bar: image area from column %d, dragged and restored at %d" % (before, before + DRAG))


if __name__ == "__main__":
    main()
