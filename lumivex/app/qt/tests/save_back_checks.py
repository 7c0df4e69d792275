"""The steps the save-back checks take in the real program as a person does:
the program started on the file with its dialogs and commands recorded, the
open image flipped and saved over its file by Ctrl+S through the save
options, and the image closed unsaved once the save's question was answered
No. A failure message starts with `label`, the row of the check it is in."""
import os
import time

from program_driver import BOX_CAPTION, ID_MIRROR, CommandRecord, Program, fail, menu, reported_boxes


def flip_and_save(p, window, commands, form, keys=(), label=""):
    """左右反転 through the image menu, Ctrl+S, on the `form` ("FITS",
    "TIFF") save options `keys` (none: the options as offered) and Return;
    the windows there were before the save's next one."""
    menu(p, commands, ["alt+i", "i"], ID_MIRROR)
    # The flip may still be at work and the key go unheeded: pressed again
    # after a while, as a person would (a press that reaches the options
    # once they are up does nothing there).
    before = set(p.all_windows())
    main = p.name(window)
    options = None
    while not options:
        p.keys(window, "ctrl+s")
        shown = p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) != main],
                       patience=10)
        options = shown[-1] if shown else None
        if time.time() > p.deadline:
            fail("%sCtrl+S opened no window" % label, p)
    if p.name(options) != form + "保存設定":
        fail("%sCtrl+S opened %r, not the %s save options" % (label, p.name(options), form), p)
    if keys:
        # The keys reach the options in the order they are sent, Return last.
        p.keys(options, *keys)
    before = set(p.all_windows()) - {options}
    p.press_until_gone(options, "Return")
    return before


def answer_no(p, before, main, report, changed, form, thing, label=""):
    """The question after the `form` save options (`before` the windows
    there were before it, `main` the main window's name) answered with
    Return, No its default; `changed` tells whether the file, `thing` in the
    messages, was replaced without one. The message boxes of the dialog
    record `report` by then (each with its text and type)."""
    # The question, or the file replaced without one.
    shown = p.poll(lambda: changed() or [w for w in p.all_windows() if w not in before and p.name(w) != main])
    if shown is True:
        fail("%sthe %s was replaced without a question" % (label, thing), p)
    if not shown:
        fail("%sno question after the %s options" % (label, form), p)
    box = shown[-1]
    if p.name(box) != BOX_CAPTION:
        fail("%sthe %s options' Return showed %r, not the question" % (label, form, p.name(box)), p)
    boxes = p.poll(lambda: reported_boxes(report))
    p.press_until_gone(box, "Return")
    return boxes or []


def saved_unasked(p, before, main, changed, report, label=""):
    """The save after the options (`before` the windows there were before
    them, `main` the main window's name) replaces the file, as `changed`
    tells (in one rename: what is read then is the whole save), with no
    window (a question) in its place."""
    shown = p.poll(lambda: changed() or [w for w in p.all_windows() if w not in before and p.name(w) != main])
    if shown is not True:
        fail("%sthe save back showed a window in place of the save: %r" %
             (label, [b["text"] for b in reported_boxes(report)]), p)


def exit_cleanly(p, label=""):
    """The exit command ends the run with status 0."""
    reply, status = p.exit()
    if status != 0:
        fail("%sthe run ended with status %d" % (label, status), p)


def close_unsaved(p, window, report, seen, label=""):
    """Ctrl+W on the image window after the save's question was answered
    No: the close asks about the image still changed (the dialog record
    `report` holding `seen` boxes before), and N closes it unsaved. The save
    has ended when that question comes."""
    p.keys(window, "ctrl+w")
    question = p.wait_window(BOX_CAPTION, "the save question of the close")
    closing = p.poll(lambda: [b["text"] for b in reported_boxes(report)][seen:])
    # The box breaks a long line (a deep work folder's path) where it likes.
    if not closing or "への変更を保存しますか" not in closing[-1].replace("\n", ""):
        fail("%sCtrl+W after No did not ask to save the changed image: %r" % (label, closing), p)
    p.press_until_gone(question, "n")


def closed_unsaved_and_kept(p, window, report, seen, changed, kept, label=""):
    """The image closed unsaved (close_unsaved), the file as it was, as
    `changed` tells (failing with `kept` after `label` where it is not),
    and the run ended cleanly (exit_cleanly)."""
    close_unsaved(p, window, report, seen, label)
    if changed():
        fail(label + kept, p)
    exit_cleanly(p, label)


def start(program, work, name, path, settings=None):
    """The program on `path`, its dialogs and commands recorded in `work`
    under `name`, its own folder beside them: (program, dialog record,
    command record)."""
    report = os.path.join(work, name + "-dialogs.jsonl")
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    commands = CommandRecord(os.path.join(work, name + "-commands.txt"))
    os.environ["LUMIVEX_COMMAND_REPORT"] = commands.path
    p = Program(program, os.path.join(work, name + "-run"), [path], settings=settings)
    return p, report, commands
