#!/usr/bin/env python3
"""A save back keeps a FITS file's extensions, or names them and asks. A FITS
file of a 16-bit primary image, an image extension WEIGHT, an unnamed 8-bit
image and a binary table STARS (as stacking and reduction tools write them)
is opened, mirrored through the menu as a person does (Alt+I, 左右反転) and
saved over itself with Ctrl+S, Return on the FITS save options as offered:
no question, and the file holds numpy's mirror as its primary (in its own
16-bit type, offered first), every extension unchanged (header and data bytes, as
astropy reads them) and passes fitsverify. The same file cut short inside
STARS, mirrored and saved the same way: the question names the extensions,
Return (No) keeps the file byte for byte, and the image is still changed
(Ctrl+W asks to save; N closes it unsaved). The whole file once more, given
to the program by a relative name: a statement in the Python console
("menu:ID_INTERPRETER") changes the working folder to one holding another
file of that name, and the mirror saved by Ctrl+S goes to the file opened,
with its extensions and its type as before, the other file untouched.

usage (on a virtual display): check_save_back_extensions.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

from program_driver import (ID_MIRROR, CommandRecord, DriveError, Program, digest, fail, menu,
                            reported_boxes, save_in_place)
from save_back_checks import answer_no, closed_unsaved_and_kept, flip_and_save

# The fixture's maker and checker, shared with the library's tests.
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
import fits_extensions  # noqa: E402

LOSS = "拡張 HDU (WEIGHT、HDU 2、STARS)"


def start(program, run, files, path, settings=None):
    """The program on `path`, its commands and dialogs recorded in `files`:
    (program, command record, dialog record)."""
    commands = CommandRecord(os.path.join(files, "commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    report = os.path.join(files, "dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    return Program(program, run, [path], settings=settings), commands, report


def mirrored_unasked(p, commands, report, path):
    """左右反転 through the image menu and the image saved over `path` by
    Ctrl+S (Return on the save options): no message box may have come, and
    the run must then end cleanly."""
    menu(p, commands, ["alt+i", "i"], ID_MIRROR)
    save_in_place(p, path)
    asked = [b["text"] for b in reported_boxes(report)]
    if asked:
        raise DriveError("the save back asked %r" % asked)
    reply, status = p.exit()
    if status != 0:
        fail("the program ended with status %d" % status)


def kept(program, work, files):
    path = os.path.join(files, "reduced.fits")
    fits_extensions.make("whole", path)
    p = None
    try:
        p, commands, report = start(program, work, files, path)
        mirrored_unasked(p, commands, report, path)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    try:
        fits_extensions.check(path)
    except SystemExit:
        fail("the saved file does not hold the mirror followed by the file's extensions")


def asked(program, work, files):
    path = os.path.join(files, "damaged.fits")
    fits_extensions.make("damaged", path)
    original = digest(path)
    p = None
    try:
        p, commands, report = start(program, work, files, path)
        window = p.main_window()
        main = p.name(window)
        before = flip_and_save(p, window, commands, "FITS")
        texts = [b["text"] for b in answer_no(p, before, main, report, lambda: digest(path) != original, "FITS",
                                              "FITS file")]
        if not texts or "・" + LOSS not in texts[-1] or path not in texts[-1].replace("\n", ""):
            fail("the question does not name the extensions and the file: %r" % texts, p)
        closed_unsaved_and_kept(p, window, report, len(texts), lambda: digest(path) != original,
                                "No at the question changed the FITS file")
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()


def moved(program, work, files):
    path = os.path.join(files, "reduced.fits")
    fits_extensions.make("whole", path)
    other = os.path.join(files, "other")
    os.makedirs(other)
    decoy = os.path.join(other, "reduced.fits")
    shutil.copyfile(path, decoy)
    untouched = digest(decoy)
    arrived = os.path.join(other, "arrived.txt")
    p = None
    here = os.getcwd()
    try:
        # The program starts where the file is, as from a shell there.
        os.chdir(files)
        try:
            p, commands, report = start(program, work, files, "reduced.fits",
                                        settings={("Menu", "EnableInterpreter"): "yes"})
        finally:
            os.chdir(here)
        replies = []
        console, sender = p.open_by_command("menu:ID_INTERPRETER", "the Python console", replies)
        if p.name(console) != "Python":
            fail("the new window is %r, not the console" % p.name(console), p)
        p.type(console, "import os;os.chdir(%r);open('arrived.txt','w').write(os.getcwd())" % other)
        p.keys(console, "Return")
        p.wait_file(arrived)
        p.press_until_gone(console, "alt+c")
        p.join(sender)
        mirrored_unasked(p, commands, report, path)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    if digest(decoy) != untouched:
        fail("Ctrl+S changed the file of the same name in the new working folder")
    try:
        fits_extensions.check(path)
    except SystemExit:
        fail("opened by a relative name, the saved file does not hold the mirror followed by the file's extensions")


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    for name, run in (("kept", kept), ("asked", asked), ("moved", moved)):
        files = work + "-" + name
        shutil.rmtree(files, ignore_errors=True)
        os.makedirs(files)
        run(program, os.path.join(work, name), files)
    print("ok: saved back by Ctrl+S, WEIGHT, the unnamed image and STARS came back byte for byte; "
          "cut short, they were named and No kept the file; opened by a relative name, they came back after os.chdir")


if __name__ == "__main__":
    main()
