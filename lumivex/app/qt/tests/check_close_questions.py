#!/usr/bin/env python3
"""The save questions of the real program, answered by their letters as a
user presses them (without ALT). Three images are open; the active one is
changed and closed ("menu:ID_FILE_CLOSE"): its question takes the key N
("いいえ(&N)") and the image closes without being written. In a second run
with two images the second is changed and the program is quit
("menu:ID_APP_EXIT"): its question offers "すべていいえ(&A)" since two images
are open while it is asked, and the key A answers it, so the program ends
with status 0 and no file written.

usage (on a virtual display): check_close_questions.py LUMIVEX SAMPLE WORKDIR
"""
import os
import shutil
import sys
import time

from program_driver import BOX_CAPTION, DriveError, Program, digest, fail


def answer(p, key, what):
    """Waits for the question box, presses the key (as long as the box has
    not taken the keyboard yet) and waits for the box to go."""
    box = p.wait_window(BOX_CAPTION, what)
    deadline = time.time() + p.patience(60)
    while box in p.all_windows():
        if not p.alive():
            return
        if time.time() > deadline:
            fail("%s did not take the key %s" % (what, key), p)
        p.keys(box, key)
        if p.poll(lambda: box not in p.all_windows(), patience=3) or not p.alive():
            return


def main():
    program, sample, work = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3])
    p = None
    try:
        os.makedirs(work, exist_ok=True)
        folder = os.path.join(os.path.dirname(work), os.path.basename(work) + "-files")
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        files = []
        for name in ("a.fits", "b.fits", "c.fits"):
            files.append(os.path.join(folder, name))
            shutil.copyfile(sample, files[-1])
        sums = [digest(f) for f in files]
        # The last one opened is active: changed, then closed with N.
        p = Program(program, work, files, timeout=150)
        if p.take("proc:invert") != b"1\n":
            fail("the inversion was refused", p)
        if p.take("menu:ID_FILE_CLOSE") != b"1\n":
            fail("the close command was refused", p)
        answer(p, "n", "the save question of the closed image")
        if not p.alive():
            fail("the program ended after the close question", p)
        reply, status = p.exit()  # the two left are unchanged: nothing to ask
        if status != 0:
            fail("the first run ended with status %d" % status, p)

        # The second of two images changed: the exit asks about it while
        # both are open, and A answers for all.
        p = Program(program, work, files[:2], timeout=150)
        if p.take("proc:invert") != b"1\n":
            fail("the second inversion was refused", p)
        p.take("menu:ID_APP_EXIT")
        answer(p, "a", "the exit's save question")
        try:
            p.proc.wait(timeout=max(5.0, p.deadline - time.time()))
        except Exception:
            fail("the program did not end after No to all", p)
        if p.proc.returncode != 0:
            fail("the program ended with status %d" % p.proc.returncode, p)
        written = [os.path.basename(f) for f, s in zip(files, sums) if digest(f) != s]
        if written:
            fail("files written although no save was asked for: %r" % written)
        print("ok: N closed the changed image unsaved, A (No to all) ended the program")
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
