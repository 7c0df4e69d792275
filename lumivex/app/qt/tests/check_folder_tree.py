#!/usr/bin/env python3
"""The folder bar of the real program ("menu:ID_FOLDER_TREE") shows the
folder tree with the stored selection restored; the menu key opens the
tree's context menu on that folder, "フォルダの新規作成(&N)..." (its mnemonic
N) shows the name dialog, a typed name and Enter create the folder on disk;
"menu:ID_FILE_NEW" shows the new-document dialog. The screenshots of the
bar and the two dialogs must show content.

usage (on a virtual display): check_folder_tree.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, PRODUCT_KEY, Program, fail


def has_content(shot, what, min_w=120, min_h=60):
    if shot.shape[0] < min_h or shot.shape[1] < min_w or shot.std() < 8:
        fail("%s shows no content (%s, deviation %.1f)" % (what, shot.shape, shot.std()))


def main():
    lumivex, sample, work = sys.argv[1:4]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    image = os.path.join(work, "image.fits")
    shutil.copyfile(sample, image)
    run = os.path.join(work, "run")
    pics = os.path.join(run, "pics")
    os.makedirs(pics)
    shutil.copyfile(sample, os.path.join(pics, "m42.fits"))
    # The selection is stored as the path's bytes.
    with open(os.path.join(run, "user.reg"), "w", encoding="utf-8") as f:
        f.write("# Lumivex settings, UTF-8.\n\n[%s\\DlgBar]\n\"FolderExpand\"=binary:%s\n" %
                (PRODUCT_KEY, pics.encode().hex()))
    try:
        p = Program(lumivex, run, [image], keep=True)
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        without = p.settled_screenshot(main_window, what="the main window")
        reply = p.take("menu:ID_FOLDER_TREE")
        if reply != b"1\n":
            fail("menu:ID_FOLDER_TREE was answered %r" % reply, p)
        bar = p.settled_screenshot(main_window, lambda s: s.shape != without.shape or
                                   not np.array_equal(s[:, :160], without[:, :160]), "the folder bar")
        Image.fromarray(bar).save(os.path.join(work, "folder-bar.png"))  # kept for a look
        has_content(bar[:, :160], "the folder bar")

        before = set(p.all_windows())
        p.keys(main_window, "Menu")
        # The letter goes to the menu once it is up (it takes the keyboard).
        p.poll(lambda: set(p.all_windows()) - before, patience=30)
        p.xdotool("key", "n")
        dialog = p.wait_new_window(before, "the name dialog")
        if p.name(dialog) != "フォルダの新規作成":
            fail("the name dialog is titled %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 8, "the name dialog", patience=30)
        Image.fromarray(shot).save(os.path.join(work, "name-dialog.png"))
        has_content(shot, "the name dialog")
        p.type(dialog, "made")
        p.press_until_gone(dialog, "Return")
        made = os.path.join(pics, "made")
        if not p.poll(lambda: os.path.isdir(made)):
            fail("no folder %s after OK" % made, p)

        p.focus(main_window)
        before = set(p.all_windows())
        reply = p.take("menu:ID_FILE_NEW")
        if reply != b"1\n":
            fail("menu:ID_FILE_NEW was answered %r" % reply, p)
        dialog = p.wait_new_window(before, "the new-document dialog")
        if p.name(dialog) != "新規作成":
            fail("the new-document dialog is titled %r" % p.name(dialog), p)
        has_content(p.settled_screenshot(dialog, lambda s: s.std() >= 8, "the new-document dialog", patience=30),
                    "the new-document dialog")
        p.press_until_gone(dialog, "Escape")
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    if reply != b"1\n" or status != 0:
        fail("the exit command was answered %r and the program ended with status %d" % (reply, status))
    print("ok")


if __name__ == "__main__":
    main()
