#!/usr/bin/env python3
"""A workflow batch that writes over its sources keeps each file's depth and
values, whatever the stored save options say (at their defaults, 8 bits).
In the real program: the workflow bar shown through "設定(S)" →
"ワークフロー(W)", 左右反転 recorded on an open image (記録開始, the image
menu's 左右反転, 記録終了), the bar's バッチ実行 clicked; two 16-bit TIFFs
and a 32-bit float TIFF (values up to 1e6) listed through
"ファイルから追加(&M)...", output 上書き保存, OK: the one question
「上書き保存をしますか？」 answered with Return (Yes) and nothing else asked;
each file then holds numpy's mirror of its samples in its own dtype.

usage (on a virtual display): check_batch_workflow_depth.py LUMIVEX WORKDIR
"""
import os
import re
import shutil
import sys
import time

import numpy as np
import tifffile
from astropy.io import fits

from batch_files import PLAIN_REFERENCE_DIALOG, add_file, focus_list, run
from check_workflow_active_image import click, run_row
from program_driver import ID_MIRROR, CommandRecord, DriveError, Program, digest, fail, menu, reported_boxes

BAR = "ワークフロー"


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    rng = np.random.default_rng(17)
    sources = {
        "a.tif": rng.integers(1000, 60001, (24, 32)).astype(np.uint16),
        "b.tif": rng.integers(0, 65536, (24, 32)).astype(np.uint16),
        "c.tif": np.linspace(-1234.5, 1e6, 24 * 32, dtype=np.float32).reshape(24, 32),
    }
    paths = {name: os.path.join(files, name) for name in sources}
    for name, data in sources.items():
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
    p = None
    try:
        p = Program(lumivex, work, [recorded], settings=settings, timeout=300)
        main_window = p.main_window()
        p.keys(main_window, "alt+s")
        p.xdotool("key", "w")
        bar = p.wait_window(re.escape(BAR), "the workflow bar")
        record, _, batch = run_row(p, bar)
        click(p, bar, record)
        p.wait_window(re.escape(BAR + " - 記録中..."), "the recording title")
        menu(p, commands, ["alt+i", "i"], ID_MIRROR)
        click(p, bar, record)
        bar = p.wait_window(re.escape(BAR + " - * workflow1"), "the title after recording")
        # The recording left its preview on; the bar's check box ends it.
        p.keys(bar, "alt+p")

        # The bar's buttons follow the program's state once it is idle: a
        # click that came before バッチ実行 was offered is made again after
        # a while, as a person would.
        before = set(p.all_windows())
        shown = None
        while not shown:
            click(p, bar, batch)
            shown = p.poll(lambda: [w for w in p.all_windows()
                                    if w not in before and p.name(w).startswith("ワークフロー：バッチ")], patience=10)
            if time.time() > p.deadline:
                fail("バッチ実行 opened no batch dialog", p)
        dialog = shown[-1]
        for name in sorted(paths):
            add_file(p, dialog, paths[name])
        focus_list(p, dialog)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the workflow batch dialog")
        answered = run(p, dialog, lambda: all(digest(path) != sums[name] for name, path in paths.items()),
                       "the workflow batch", seconds=120, keep_open=(BAR,))
        texts = [b["text"] for b in reported_boxes(report)]
        if len(answered) != 1 or len(texts) != 1 or "上書き保存をしますか" not in texts[0]:
            fail("the run asked %r, not the one overwrite question" % texts, p)
        if not p.alive():
            fail("the program ended during the run", p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    for name, data in sources.items():
        saved = tifffile.imread(paths[name])
        if saved.dtype != data.dtype or not np.array_equal(saved, data[:, ::-1]):
            fail("%s holds %s %s .. %s, not the mirror of its %s samples" %
                 (name, saved.dtype, saved.min(), saved.max(), data.dtype))
    print("ok: after the one overwrite question the two 16-bit TIFFs and the float TIFF hold their mirrors "
          "in their own types")


if __name__ == "__main__":
    main()
