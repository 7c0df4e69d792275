#!/usr/bin/env python3
"""Every batch that opens its results (output mode ファイルを開く), in the
real program, over a source whose name leaves no room for a number: a file
of 254 bytes (FITS; for the Bayer development a DNG that MAKE_DNG makes,
the FITS name its result would take there already). Each batch is opened
through its command (the workflow batch through the bar after a recorded
左右反転), the long-named file listed through "ファイルから追加(&M)..." as
a user lists it, and OK pressed with every window of the run answered by
Return.

The run ends each time. Its result is open under a new image's name: the
close (Ctrl+W) asks to save "NewImage.fts", はい opens the file dialog
that asks for a name (Escape keeps the image), and the program still
answers a command afterwards. The sources keep their bytes and no file is
added beside them.

Batches: pixel mapping (a map chosen through "ファイルから参照(&R)..."),
共通ダーク/フラット補正 (a dark remembered), ベイヤー・RGB変換, the
interpreter batch (a script chosen through "開く(&S)...") and the
workflow batch.

usage (on a virtual display): check_batch_long_names.py LUMIVEX MAKE_DNG WORKDIR [BATCH...]
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits

from batch_files import (OPEN_FILE, PLAIN_REFERENCE_DIALOG, WORKFLOW_BAR, add_file, choose, focus_list, keep,
                         open_by_command, open_interpreter_batch, open_workflow_batch, run)
from check_duplicate_first_save import FILE_DIALOG, close_question
from program_driver import CommandRecord, DriveError, Program, digest, fail

W, H = 40, 30
LONG = "m" * 249 + ".fits"  # 254 bytes: "-1" makes it 256
LONG_RAW = "m" * 250 + ".dng"  # the Bayer development's source, as long
RGGB = "1"  # the mosaics' layout, as the manual colour filter stores it
SCRIPT = '''import lumivex


@lumivex.filter_method
def add_five(image):
    return lumivex.processing.add(image, 5)
'''


def pixel_mapping(p, files, commands):
    dialog, sender, _ = open_by_command(p, "menu:ID_BTC_PIXELMAPPING", "ピクセルマッピング：バッチ",
                                        "the batch pixel mapping dialog")
    choose(p, dialog, "alt+r", os.path.join(files, "map.fits"), "the map's file dialog", OPEN_FILE)
    return dialog, sender


def common_dark_flat(p, files, commands):
    return open_by_command(p, "menu:ID_BTC_COMMON_DARKFLAT", "共通ダーク/フラット補正",
                           "the batch dark/flat dialog")[:2]


def bayer(p, files, commands):
    return open_by_command(p, "menu:ID_BTC_BAYERTORGB", "ベイヤー・RGB変換：バッチ",
                           "the batch Bayer development dialog")[:2]


def interpreter(p, files, commands):
    return open_interpreter_batch(p, os.path.join(files, "add_five.py")), None


def workflow(p, files, commands):
    return open_workflow_batch(p, commands), None


# (label, opener, whether the open image stays open, the source, settings)
BATCHES = [
    ("pixel-mapping", pixel_mapping, False, LONG, {("Dialog\\PixelMappingBatch", "Result"): "0"}),
    ("common-dark-flat", common_dark_flat, False, LONG,
     {("Dialog\\BatchCommonDarkFlat", k): v for k, v in (
         ("DarkFileCheck", "yes"), ("FlatFileCheck", "no"), ("DarkFileForFlatCheck", "no"),
         ("DarkProtectedMinusCount", "no"), ("DarkLibrary", "no"), ("Result", "0"))}),
    ("bayer", bayer, False, LONG_RAW,
     {("Dialog\\BatchBayerToRgb", "Result"): "0", ("Dialog\\BatchBayerToRgb", "Filter"): "1",
      ("Dialog\\BatchBayerToRgb", "FilterManual"): RGGB}),
    # The interpreter's and the workflow's batch run over the open image too
    # (the workflow is recorded on it); it is changed in place.
    ("interpreter", interpreter, True, LONG, {("Dialog\\BatchWorkFlow", "Result"): "0"}),
    ("workflow", workflow, True, LONG,
     {("Dialog\\BatchWorkFlow", "Result"): "0", ("General", "ThumbnailDialog_Open"): "no"}),
]


def make_files(files, make_dng, name):
    shutil.rmtree(files, ignore_errors=True)
    src = os.path.join(files, "src")
    os.makedirs(src)
    rng = np.random.default_rng(11)
    if name.endswith(".dng"):
        r = subprocess.run([sys.executable, make_dng, os.path.join(files, "dng")], capture_output=True, text=True)
        if r.returncode != 0:
            fail("%s: %s%s" % (make_dng, r.stdout, r.stderr))
        shutil.copyfile(os.path.join(files, "dng", "cfa_rggb.dng"), os.path.join(src, name))
        # The development's result is a FITS file of the source's stem.
        fits.PrimaryHDU(rng.uniform(500, 4000, (H, W)).astype(np.float32)).writeto(
            os.path.join(src, os.path.splitext(name)[0] + ".fts"))
    else:
        fits.PrimaryHDU(rng.uniform(500, 4000, (H, W)).astype(np.float32)).writeto(os.path.join(src, name))
    fits.PrimaryHDU(rng.uniform(500, 4000, (H, W)).astype(np.float32)).writeto(os.path.join(files, "open.fits"))
    marks = np.zeros((H, W), np.float32)
    marks[4, 5] = marks[15, 20] = 255
    fits.PrimaryHDU(marks).writeto(os.path.join(files, "map.fits"))
    fits.PrimaryHDU(rng.uniform(5, 30, (H, W)).astype(np.float32)).writeto(os.path.join(files, "dark.fits"))
    with open(os.path.join(files, "add_five.py"), "w") as f:
        f.write(SCRIPT)
    return src


def check(program, make_dng, work, label, opener, keep_open, name, extra):
    run_work = os.path.join(work, label)
    files = run_work + "-files"
    src = make_files(files, make_dng, name)
    source = os.path.join(src, name)
    sums = {name: digest(os.path.join(src, name)) for name in os.listdir(src)}
    report = os.path.join(work, label + "-dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, label + "-commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings[("DarkFlat", "DarkFile0")] = os.path.join(files, "dark.fits")
    settings.update(extra)
    p = None
    try:
        p = Program(program, run_work, [os.path.join(files, "open.fits")], settings=settings, timeout=300)
        if not keep_open:
            # The open image would be listed too: the run is of the file alone.
            p.focus(p.main_window())
            if p.take("menu:ID_FILE_CLOSE") != b"1\n":
                fail("%s: the open image did not close" % label, p)
        dialog, sender = opener(p, files, commands)
        add_file(p, dialog, source)
        focus_list(p, dialog)
        keep(p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the %s batch dialog" % label),
             os.path.join(work, label + "-dialog.png"))
        run(p, dialog, lambda: True, "the %s batch" % label, seconds=120, keep_open=(WORKFLOW_BAR,))
        if sender:
            p.join(sender)
        # The result, the newest window, is named as a new image: its close
        # asks to save it, and the save asks for a file's name.
        question, text = close_question(p, report, "the result's close question")
        if not text.startswith("NewImage.fts への変更を保存しますか"):
            fail("%s: the close of the result asked %r" % (label, text), p)
        before = set(p.all_windows())
        p.press_until_gone(question, "y")
        chooser = p.wait_new_window(before, "the result's file dialog", title=FILE_DIALOG)
        p.press_until_gone(chooser, "Escape")
        reply = p.take("menu:ID_ZOOM_UP")
        alive = p.alive()
    except DriveError as e:
        fail("%s: %s" % (label, e), p)
    p.kill()
    if not alive or reply != b"1\n":
        fail("%s: after the run the program answered %r (running: %s)" % (label, reply, alive))
    now = {name: digest(os.path.join(src, name)) for name in os.listdir(src)}
    if now != sums:
        fail("%s: the source folder went from %r to %r" % (label, sorted(sums), sorted(now)))
    print("ok: %s: the run over a 254-byte name ended; its result asks for a name at its first save" % label)


def main():
    program, make_dng, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    os.makedirs(work, exist_ok=True)
    only = sys.argv[4:]
    for label, opener, keep_open, name, extra in BATCHES:
        if not only or label in only:
            check(program, make_dng, work, label, opener, keep_open, name, extra)


if __name__ == "__main__":
    main()
