#!/usr/bin/env python3
"""A batch that writes over FITS files reads each one as it is, whatever
the file listed before or after it declares. In the real program, for each
row of a table of listed orders: the workflow batch (the workflow bar shown
through "設定(S)" → "ワークフロー(W)", 左右反転 recorded on an open image,
the bar's バッチ実行) or the interpreter batch ("インタプリタ(&I)..." through
its command, a script whose one filter mirrors, chosen through
"開く(&S)..."), the files listed through "ファイルから追加(&M)..." in the
row's order, output 上書き保存, OK: the one question 「上書き保存をしますか？」
answered with Return (Yes) and nothing else asked. The files: a 16-bit one
without BSCALE or BZERO, a 16-bit one with BSCALE 0.1 and an unsigned one
(BZERO 32768). Each then passes fitsverify and holds, as astropy reads it,
numpy's mirror of its stored values in its own BITPIX, BSCALE and BZERO.

usage (on a virtual display): check_batch_scale_order.py LUMIVEX WORKDIR workflow|interpreter
"""
import os
import shutil
import subprocess
import sys

import numpy as np
from astropy.io import fits

from batch_files import (PLAIN_REFERENCE_DIALOG, WORKFLOW_BAR, add_file, focus_list, open_interpreter_batch,
                         open_workflow_batch, run)
from program_driver import CommandRecord, DriveError, Program, digest, fail, reported_boxes

SCRIPT = '''import lumivex


@lumivex.filter_method
def mirror(image):
    return lumivex.processing.flip(image, method=lumivex.FlipMethod.MIRROR)
'''
# The orders the files are listed in: a file without the cards before and
# after one with them.
ORDERS = (
    ("b_plain.fits", "s_b01.fits"),
    ("s_b01.fits", "b_plain.fits"),
    ("b_plain.fits", "u_b32768.fits"),
)


def sources(rng):
    """Each file's stored values and its scale cards."""
    return {
        "b_plain.fits": (rng.integers(-1430, 1381, (32, 48)).astype(np.int16), {}),
        "s_b01.fits": (rng.integers(-20000, 20001, (32, 48)).astype(np.int16), {"BSCALE": 0.1}),
        "u_b32768.fits": (rng.integers(-32768, 32768, (32, 48)).astype(np.int16), {"BZERO": 32768}),
    }


def write_source(path, stored, cards):
    hdu = fits.PrimaryHDU(stored)
    hdu.header["BSCALE"] = cards.get("BSCALE", 1)
    hdu.header["BZERO"] = cards.get("BZERO", 0)
    if not cards:
        del hdu.header["BSCALE"]
        del hdu.header["BZERO"]
    # The stored integers as given, the cards written as they are.
    hdu.writeto(path, output_verify="exception")
    with fits.open(path, do_not_scale_image_data=True) as f:
        if not np.array_equal(f[0].data, stored) or any(k in f[0].header for k in ("BSCALE", "BZERO")) != bool(cards):
            raise SystemExit("setup: %s does not hold the stored values and cards asked for" % path)


def check_file(path, stored, cards, what):
    """fitsverify and astropy over a file the batch wrote."""
    verify = subprocess.run(["fitsverify", "-q", path], capture_output=True, text=True)
    if verify.returncode != 0 or not verify.stdout.startswith("verification OK"):
        fail("%s: fitsverify reports %s" % (what, (verify.stdout + verify.stderr).strip()))
    with fits.open(path, do_not_scale_image_data=True) as f:
        f.verify("exception")
        header, saved = f[0].header, np.array(f[0].data)
    form = (header.get("BITPIX"), float(header.get("BSCALE", 1)), float(header.get("BZERO", 0)))
    want = (16, float(cards.get("BSCALE", 1)), float(cards.get("BZERO", 0)))
    if form != want:
        fail("%s: written as BITPIX %s, BSCALE %r, BZERO %r, not as the file was (%s, %r, %r)" % ((what,) + form + want))
    mirror = stored[:, ::-1]
    if saved.shape != mirror.shape or not np.array_equal(saved, mirror):
        changed = int(np.count_nonzero(saved != mirror)) if saved.shape == mirror.shape else saved.size
        fail("%s: %d of %d stored values differ from the mirror of the file's (%s .. %s for %s .. %s)" %
             (what, changed, mirror.size, saved.min(), saved.max(), mirror.min(), mirror.max()))


def run_order(lumivex, work, kind, order, index):
    row = "%s %d (%s)" % (kind, index, ", ".join(order))
    base = os.path.join(work, "%s-%d" % (kind, index))
    files = base + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    rng = np.random.default_rng(181 + index)
    table = sources(rng)
    paths = {name: os.path.join(files, name) for name in order}
    for name in order:
        write_source(paths[name], *table[name])
    sums = {name: digest(path) for name, path in paths.items()}
    recorded = os.path.join(files, "record.fits")
    fits.PrimaryHDU(rng.uniform(100, 4000, (24, 32)).astype(np.float32)).writeto(recorded)
    script = os.path.join(files, "mirror.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(SCRIPT)
    os.makedirs(base, exist_ok=True)
    report = os.path.join(base, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(base, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("General", "ThumbnailDialog_Open"): "no", ("Dialog\\BatchWorkFlow", "Result"): "1"})
    p = None
    try:
        p = Program(lumivex, base, [recorded], settings=settings, timeout=300)
        dialog = open_workflow_batch(p, commands) if kind == "workflow" else open_interpreter_batch(p, script)
        for name in order:
            add_file(p, dialog, paths[name])
        focus_list(p, dialog)
        p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the %s batch dialog" % kind)
        run(p, dialog, lambda: all(digest(path) != sums[name] for name, path in paths.items()),
            "the %s batch" % kind, seconds=120, keep_open=(WORKFLOW_BAR,))
        texts = [b["text"] for b in reported_boxes(report)]
        if len(texts) != 1 or "上書き保存をしますか" not in texts[0]:
            fail("%s: the run asked %r, not the one overwrite question" % (row, texts), p)
        if not p.alive():
            fail("%s: the program ended during the run" % row, p)
    except DriveError as e:
        fail("%s: %s" % (row, e), p)
    finally:
        if p:
            p.kill()
    for name in order:
        check_file(paths[name], *table[name], "%s: %s" % (row, name))


def main():
    lumivex, work, kind = sys.argv[1], os.path.abspath(sys.argv[2]), sys.argv[3]
    if kind not in ("workflow", "interpreter"):
        raise SystemExit("usage: check_batch_scale_order.py LUMIVEX WORKDIR workflow|interpreter")
    for index, order in enumerate(ORDERS):
        run_order(lumivex, work, kind, order, index)
    print("ok: the %s batch wrote every file back as the mirror of its own stored values in its own BITPIX, "
          "BSCALE and BZERO, in each listed order" % kind)


if __name__ == "__main__":
    main()
