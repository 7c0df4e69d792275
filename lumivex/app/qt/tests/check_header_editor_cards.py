#!/usr/bin/env python3
"""The FITS header editor keeps no card other tools cannot read. On a copy
of the sample: 画像情報 (ID_INFORMATION), FITSヘッダ, 追加 with
"BADQ    = 'unterminated" typed and OK: a box names BADQ and, once it is
answered, the line editor is still open with the text; the closing quote
typed and OK keeps the card. A HIERARCH card with an open string and a
bare CONTINUE are refused in the same way, each box (as the program's
dialog record, LUMIVEX_DIALOG_REPORT, reads it) naming the keyword, and
Escape leaves the editor without them. The dialogs closed with OK, 上書き保存
(ID_FILE_SAVE) writes the file: fitsverify reports no error and astropy
reads BADQ as the completed string and holds neither refused card. The
exit command then ends the program with status 0.

usage (on a virtual display): check_header_editor_cards.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import subprocess
import sys
import time
import warnings

from astropy.io import fits

from program_driver import BOX_CAPTION, DriveError, Program, fail, reported_boxes

TYPED = "BADQ    = 'unterminated"
# Cards no reader takes, with the keyword their refusal names.
REFUSED = [("HIERARCH ESO X = 'open", "HIERARCH ESO X"), ("CONTINUE", "CONTINUE")]


def refuse(p, header, report, text, keyword):
    """Types a card the editor must refuse: one box naming the keyword, the
    editor still open after it; Escape then leaves the editor."""
    shown = len(reported_boxes(report))
    p.keys(header, "alt+a")
    editor = p.wait_window("ヘッダ追加", "the card editor for %s" % keyword)
    p.type(editor, text)
    p.keys(editor, "Return")
    p.wait_condition(lambda: p.windows(BOX_CAPTION) or editor not in p.all_windows(), "an answer to OK")
    if not p.windows(BOX_CAPTION):
        fail("the card editor took %r without a box" % text, p)
    texts = p.poll(lambda: [b["text"] for b in reported_boxes(report)[shown:]])
    if len(texts) != 1 or ("キーワード %s " % keyword) not in texts[0].replace("\n", ""):
        fail("the refusal of %r reads %r" % (text, texts), p)
    p.press_until_gone(p.windows(BOX_CAPTION)[0], "Return")
    if editor not in p.all_windows():
        fail("the card editor closed with the refused %r" % text, p)
    p.press_until_gone(editor, "Escape")


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    path = os.path.join(work, "edited.fits")
    shutil.copyfile(sample, path)
    stamp = os.stat(path).st_mtime_ns
    report = os.path.join(work, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [path], timeout=200)
        replies = []
        info, sender = p.open_by_command("menu:ID_INFORMATION", "the image information", replies)
        if not p.name(info).startswith("画像情報"):
            fail("ID_INFORMATION showed %r" % p.name(info), p)
        before = set(p.all_windows())
        p.keys(info, "alt+f")
        header = p.wait_new_window(before, "the FITS header editor")
        if not p.name(header).startswith("FITSヘッダ"):
            fail("the header button showed %r" % p.name(header), p)
        before = set(p.all_windows())
        p.keys(header, "alt+a")
        editor = p.wait_window("ヘッダ追加", "the card editor")
        p.type(editor, TYPED)
        p.keys(editor, "Return")
        # The refusal's box, or the editor gone with the card taken.
        p.wait_condition(lambda: p.windows(BOX_CAPTION) or editor not in p.all_windows(), "an answer to OK")
        if not p.windows(BOX_CAPTION):
            fail("the card editor closed on OK with the open string, no box", p)
        p.press_until_gone(p.windows(BOX_CAPTION)[0], "Return")
        if editor not in p.all_windows():
            fail("the card editor closed with the refused card", p)
        # The editor kept the text: the quote typed at its end completes it.
        p.keys(editor, "End")
        p.type(editor, "'")
        p.press_until_gone(editor, "Return")
        if p.windows(BOX_CAPTION):
            fail("the completed card was refused too", p)
        for text, keyword in REFUSED:
            refuse(p, header, report, text, keyword)
        p.press_until_gone(header, "Return")
        p.press_until_gone(info, "Return")
        sender.join(max(1.0, p.deadline - time.time()))
        p.save(path, stamp, replies)
        p.wait_file(path)
        verify = subprocess.run(["fitsverify", "-q", "-e", path], capture_output=True, text=True)
        if verify.returncode != 0:
            fail("fitsverify on the saved file: %s" % (verify.stdout + verify.stderr), p)
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            with fits.open(path) as f:
                f.verify("exception")
                value = f[0].header.get("BADQ")
                left = [c.image for c in f[0].header.cards if c.image.startswith(("HIERARCH", "CONTINUE"))]
        if left:
            fail("the saved header holds the refused cards %r" % left, p)
        if value != "unterminated":
            fail("astropy reads BADQ = %r" % (value,), p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the open string refused with the editor open, completed, saved; the HIERARCH and CONTINUE cards "
              "refused by name; fitsverify and astropy agree")
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
