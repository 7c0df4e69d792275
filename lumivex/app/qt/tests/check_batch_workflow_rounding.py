#!/usr/bin/env python3
"""A workflow batch that writes over files whose values the read rounded
asks before each such write, and No (the default, Return) leaves the file
as it was. In the real program: the workflow bar shown through "設定(S)" →
"ワークフロー(W)", 左右反転 recorded on an open image, the bar's バッチ実行
clicked; a signed and an unsigned 32-bit TIFF with values beyond float's 24
bits, a 64-bit float TIFF holding 1/3 and 1e300, a 16-bit FITS with BZERO
1e8 (a float holds 1e8 + k only to a multiple of 8), and a signed 32-bit
TIFF whose values float holds, listed through "ファイルから追加(&M)...", output
上書き保存, OK: the overwrite question answered with Return (Yes), then one
question per rounded file naming it and 「読み込み時に丸められた値」, No the
default, each answered with Return. The four files stay byte for byte; the
exact one holds numpy's mirror of its samples in its own dtype.

usage (on a virtual display): check_batch_workflow_rounding.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys
import time

import numpy as np
import tifffile
from astropy.io import fits

from batch_files import PLAIN_REFERENCE_DIALOG, WORKFLOW_BAR, answer, focus_list, open_workflow_batch, run
from program_driver import CommandRecord, DriveError, Program, digest, fail, reported_boxes, unwrapped

# The front's file dialogs for images to list (plain, or by given format).
FILE_DIALOGS = ("画像ファイルを開く", "指定形式で画像ファイルを開く")
MB_YESNO, MB_DEFBUTTON2 = 0x4, 0x100
INTEGERS = "読み込み時に丸められた値 (32 ビット整数)"
REALS = "読み込み時に丸められた値 (64 ビット浮動小数点)"
SHORTS = "読み込み時に丸められた値 (16 ビット整数)"


def add_file(p, dialog, path):
    """Lists `path` through "ファイルから追加(&M)...": the keys are pressed
    again only while no file dialog (known by its title) has come; the path
    is typed into it and Enter pressed."""
    before = set(p.all_windows())
    chooser = None
    while chooser is None:
        p.keys(dialog, "alt+m")
        until = time.time() + p.patience(15)
        while chooser is None and time.time() < until:
            new = [w for w in p.all_windows() if w not in before and p.name(w) in FILE_DIALOGS]
            chooser = new[-1] if new else None
            if chooser is None:
                if not p.alive():
                    raise DriveError("the program ended while waiting for the add-file dialog")
                p._check_time("no add-file dialog")
                time.sleep(0.1)
    p.type(chooser, path)
    answer(p, chooser)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    rng = np.random.default_rng(178)
    third = np.arange(1, 24 * 32 + 1, dtype=np.float64).reshape(24, 32) / 3
    third[5, 7] = 1e300
    sources = {
        "a.tif": (rng.integers(-2000000001, 2000000002, (24, 32)).astype(np.int32), INTEGERS),
        "b.tif": (rng.integers(7, 4000000008, (24, 32)).astype(np.uint32), INTEGERS),
        "c.tif": (third, REALS),
        "d.tif": (rng.integers(-9000000, 16000001, (24, 32)).astype(np.int32), None),
        # Listed first: its own BZERO is the one its read meets.
        "0.fits": (rng.integers(-32768, 32768, (24, 32)) + 1e8, SHORTS),
    }
    paths = {name: os.path.join(files, name) for name in sources}
    for name, (data, _) in sources.items():
        if name.endswith(".fits"):
            hdu = fits.PrimaryHDU(data)
            hdu.scale("int16", bscale=1.0, bzero=1e8)
            hdu.writeto(paths[name])
        else:
            tifffile.imwrite(paths[name], data, photometric="minisblack")
    sums = {name: digest(path) for name, path in paths.items()}
    recorded = os.path.join(files, "record.fits")
    fits.PrimaryHDU(rng.uniform(100, 4000, (24, 32)).astype(np.float32)).writeto(recorded)
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("General", "ThumbnailDialog_Open"): "no", ("Dialog\\BatchWorkFlow", "Result"): "1"})
    rounded = [name for name, (_, loss) in sources.items() if loss]
    p = None
    try:
        p = Program(lumivex, work, [recorded], settings=settings, timeout=300)
        dialog = open_workflow_batch(p, commands)
        for name in sorted(paths):
            add_file(p, dialog, paths[name])
        focus_list(p, dialog)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the workflow batch dialog")

        def done():
            # The exact file written, and a question after the overwrite
            # question for each rounded file (or a rounded file written).
            asked = len(reported_boxes(report)) >= 1 + len(rounded)
            return digest(paths["d.tif"]) != sums["d.tif"] and (
                asked or any(digest(paths[n]) != sums[n] for n in rounded))
        run(p, dialog, done, "the workflow batch", seconds=120, keep_open=(WORKFLOW_BAR,))
        if not p.alive():
            fail("the program ended during the run", p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    boxes = reported_boxes(report)
    texts = [b["text"] for b in boxes]
    if len(boxes) != 1 + len(rounded) or "上書き保存をしますか" not in texts[0]:
        fail("the run asked %r, not the overwrite question and one question per rounded file" % texts)
    for name in rounded:
        loss = sources[name][1]
        asked = [b for b in boxes[1:] if paths[name] in unwrapped(b["text"])]
        if len(asked) != 1 or loss not in unwrapped(asked[0]["text"]):
            fail("%s: asked %r, not once about %s" % (name, [b["text"] for b in asked], loss))
        if asked[0]["type"] & 0xF0F != MB_YESNO | MB_DEFBUTTON2:
            fail("%s: the question's type is %#x, not Yes/No with No the default" % (name, asked[0]["type"]))
        if digest(paths[name]) != sums[name]:
            fail("%s changed although its question was answered No" % name)
    exact, _ = sources["d.tif"]
    saved = tifffile.imread(paths["d.tif"])
    if saved.dtype != exact.dtype or not np.array_equal(saved, exact[:, ::-1]):
        fail("d.tif holds %s %s .. %s, not the mirror of its int32 samples" % (saved.dtype, saved.min(), saved.max()))
    print("ok: each 32-bit and 64-bit TIFF and the 16-bit FITS whose values the read rounded was asked about, No "
          "its default, and kept byte for byte; the exact 32-bit TIFF holds its mirror")


if __name__ == "__main__":
    main()
