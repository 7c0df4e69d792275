#!/usr/bin/env python3
"""Camera-raw files developed in the real program's batch: "ベイヤー・RGB変換：
バッチ" opened through its command, a synthetic src/b.dng and src/n.nef listed
through "ファイルから追加(&M)...", output mode 2 ("別のフォルダに保存") with the
output folder chosen through "参照(&I)...", the colour filter set by hand to
the mosaics' RGGB, OK pressed.

No writer makes a camera-raw file: the run asks whether the results may be
saved as FITS, はい(&Y) answers it, and the run ends without a further box
(no "このファイル形式は扱えません。"), the dialog closed. The output folder then
holds b.fts and n.fts, three developed planes each that astropy reads and
fitsverify passes, and the sources are as they were, byte for byte. Every
box's text is read from the program's dialog record (LUMIVEX_DIALOG_REPORT).
After each file dialog closes, the keys and the click on the list wait until
the program has taken the dialog as its active window again (its record of
active windows), as a person waits for the dialog to come back: sent before
then, they would reach the button that opened the file dialog.

usage (on a virtual display):
  check_batch_raw_sources.py LUMIVEX MAKE_DNG MAKE_NEF RAW_BATCH_ORACLE WORKDIR
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits

from batch_files import (OUTPUT_FOLDER, PLAIN_REFERENCE_DIALOG, add_file, answer, choose, focus_list, keep,
                         open_by_command)
from program_driver import BOX_CAPTION, DriveError, Program, digest, fail, reported_boxes

SECTION = "Dialog\\BatchBayerToRgb"
ASKS_FITS = "FITSで保存してよろしいですか？"
CHOOSER = "保存先フォルダ："  # the output folder dialog's title
RGGB = "1"  # the mosaics' layout, as the manual colour filter stores it


def made(script, folder):
    r = subprocess.run([sys.executable, script, folder], capture_output=True, text=True)
    if r.returncode != 0:
        fail("%s: %s%s" % (script, r.stdout, r.stderr))


def main():
    lumivex, make_dng, make_nef, oracle, work = sys.argv[1:6]
    work = os.path.abspath(work)
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    out, src = os.path.join(files, "out"), os.path.join(files, "src")
    for folder in (out, src):
        os.makedirs(folder)
    made(make_dng, os.path.join(files, "dng"))
    made(make_nef, os.path.join(files, "nef"))
    sources = [os.path.join(src, "b.dng"), os.path.join(src, "n.nef")]
    shutil.copyfile(os.path.join(files, "dng", "cfa_rggb.dng"), sources[0])
    shutil.copyfile(os.path.join(files, "nef", "plain.nef"), sources[1])
    opened = os.path.join(files, "open.fits")
    fits.PrimaryHDU(np.random.default_rng(7).uniform(100, 4000, (24, 32)).astype(np.float32)).writeto(opened)
    sums = {path: digest(path) for path in sources}
    report = os.path.join(work + "-dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({(SECTION, "Result"): "2", (SECTION, "Filter"): "1", (SECTION, "FilterManual"): RGGB})
    texts = []  # of the boxes the run showed, one each, in turn
    p = None
    try:
        p = Program(lumivex, work, [opened], settings=settings, timeout=200)
        # The open image would be listed too (the dialog lists the open
        # documents): the run is of the files alone.
        p.focus(p.main_window())
        if p.take("menu:ID_FILE_CLOSE") != b"1\n":
            fail("the image did not close", p)
        dialog, sender, _ = open_by_command(p, "menu:ID_BTC_BAYERTORGB", "ベイヤー・RGB変換：バッチ",
                                            "the batch Bayer development dialog")
        # The output part takes input once a file is listed.
        add_file(p, dialog, sources[0])
        # "参照(&I)..." shares its mnemonic with "画像生成(&I)：": each Alt+I
        # gives the keyboard to the next of the two, and Space presses the
        # button once it has it (on the group's checked radio it changes
        # nothing); the press is repeated when no folder dialog comes.
        choose(p, dialog, ("alt+i", "space"), out, "the output folder dialog", OUTPUT_FOLDER)
        add_file(p, dialog, sources[1])
        focus_list(p, dialog)
        keep(p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch Bayer development dialog"),
             os.path.join(work, "dialog.png"))
        seen = len(reported_boxes(report))
        p.keys(dialog, "Return")
        while True:
            p.wait_condition(lambda: p.windows(BOX_CAPTION) or dialog not in p.all_windows() or p.windows(CHOOSER),
                             "the run's end")
            if p.windows(CHOOSER):
                fail("Return reached \"参照(&I)...\", not OK", p)
            boxes = p.windows(BOX_CAPTION)
            if not boxes:
                break
            # The record may read a box more than once: its newest line.
            shown = p.poll(lambda: reported_boxes(report)[seen:])
            seen += len(shown)
            texts.append(shown[-1]["text"] if shown else "")
            keep(p.settled_screenshot(boxes[-1], lambda s: s.std() >= 2, "the box"),
                 os.path.join(work, "box%d.png" % len(texts)))
            # Any other box (a refused write) leaves the dialog open: the
            # run has failed.
            if ASKS_FITS not in texts[-1] or len(texts) > 1:
                fail("the run showed the boxes %r" % texts, p)
            answer(p, boxes[-1], "alt+y")
        p.join(sender)
        alive = p.alive()
    except DriveError as e:
        fail("%s (boxes %r)" % (e, texts), p)
    p.kill()
    if not alive:
        fail("the program ended during the run")
    recorded = [b["text"] for b in reported_boxes(report)]
    if len(texts) != 1 or ASKS_FITS not in texts[0] or any(ASKS_FITS not in t for t in recorded):
        fail("the run showed the boxes %r, not the FITS question alone" % (texts + recorded))
    listing = sorted(os.listdir(out))
    if listing != ["b.fts", "n.fts"]:
        fail("the output folder holds %r" % listing)
    for name in listing:
        r = subprocess.run([sys.executable, oracle, "developed", os.path.join(out, name)], capture_output=True,
                           text=True)
        if r.returncode != 0:
            fail("out/%s: %s%s" % (name, r.stdout, r.stderr))
    if sorted(os.listdir(src)) != ["b.dng", "n.nef"]:
        fail("the source folder holds %r" % sorted(os.listdir(src)))
    changed = [os.path.basename(path) for path in sources if digest(path) != sums[path]]
    if changed:
        fail("sources changed: %r" % changed)
    print("ok: FITS question answered Yes; out/b.fts and out/n.fts developed, the sources unchanged")


if __name__ == "__main__":
    main()
