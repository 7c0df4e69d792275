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
import shutil
import sys

import numpy as np
import tifffile
from astropy.io import fits

from batch_files import PLAIN_REFERENCE_DIALOG, WORKFLOW_BAR, add_file, focus_list, open_workflow_batch, run
from program_driver import CommandRecord, DriveError, Program, digest, fail, reported_boxes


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
        dialog = open_workflow_batch(p, commands)
        for name in sorted(paths):
            add_file(p, dialog, paths[name])
        focus_list(p, dialog)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the workflow batch dialog")
        answered = run(p, dialog, lambda: all(digest(path) != sums[name] for name, path in paths.items()),
                       "the workflow batch", seconds=120, keep_open=(WORKFLOW_BAR,))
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
