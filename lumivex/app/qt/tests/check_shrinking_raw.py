#!/usr/bin/env python3
"""A camera file that another program shortens while this one reads its
metadata costs that file alone. The program runs with a preloaded shim
(shrink_on_whole_read.c) that cuts one NEF written by the reader's
generator to nothing the moment the program maps it or reads it whole.
On the sample, the open command's dialog takes the NEF's path: the read is
refused with a box naming the file (the update hint after it), the program
is still there once the boxes are answered, with the sample's window, and
the exit command ends it with status 0.

usage (on a virtual display): check_shrinking_raw.py LUMIVEX SAMPLE WORKDIR SHIM MAKE_NEF
"""
import os
import shutil
import subprocess
import sys

from program_driver import BOX_CAPTION, DriveError, Program, fail

TITLE = "画像ファイルを開く"


def main():
    program, sample, work, shim, make_nef = sys.argv[1:6]
    work = os.path.abspath(work)
    shutil.rmtree(work, ignore_errors=True)
    raws = os.path.join(work, "raws")
    os.makedirs(raws)
    # Larger than the readers' first small reads, so the whole-file read is
    # the metadata reader's.
    subprocess.run([sys.executable, make_nef, raws, "--bench", "400", "300"], check=True)
    nef = os.path.join(raws, "bench.nef")
    os.environ["LD_PRELOAD"] = shim
    os.environ["LUMIVEX_SHRINK_FILE"] = nef
    # The sanitizers' runtime is then not the first library of the list.
    os.environ["ASAN_OPTIONS"] = ":".join(filter(None, [os.environ.get("ASAN_OPTIONS"), "verify_asan_link_order=0"]))
    p = None
    try:
        p = Program(program, os.path.join(work, "run"), [sample], timeout=200,
                    settings={("General", "ThumbnailDialog_Open"): "no"})
        main_window = p.main_window()
        p.focus(main_window)
        before = set(p.all_windows())
        reply = p.take("menu:ID_FILE_OPEN")
        if reply != b"1\n":
            fail("the open command was answered %r" % reply, p)
        dialog = p.wait_new_window(before, "the open dialog")
        if p.name(dialog) != TITLE:
            fail("the open command showed %r" % p.name(dialog), p)
        p.type(dialog, nef)
        before = set(p.all_windows())
        p.keys(dialog, "Return")
        # The NEF load settings (its title names the file), taken as they are.
        load = p.wait_new_window(before | {dialog}, "the NEF load settings")
        if p.name(load) != "NEF形式・読み込み設定 [ bench.nef ]":
            fail("the NEF's open showed %r" % p.name(load), p)
        p.press_until_gone(load, "Return")
        box = p.wait_window(BOX_CAPTION, "the box of the shortened file")
        if "cut to 0 bytes" not in p.log():
            fail("the shim did not cut the file before the read was refused", p)
        p.press_until_gone(box, "Return")
        # A camera file refused as unsupported brings the update hint after.
        hint = p.wait_window(BOX_CAPTION, "the update hint")
        p.press_until_gone(hint, "Return")
        if not p.alive():
            fail("the program ended (status %d) after the shortened file" % p.proc.returncode, p)
        if main_window not in p.all_windows():
            fail("the sample's window is gone after the shortened file", p)
        if os.path.getsize(nef) != 0:
            fail("the NEF was not cut (%d bytes)" % os.path.getsize(nef), p)
        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: the NEF cut under the metadata reader was refused with a box; the program went on")
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
