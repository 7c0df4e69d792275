"""What the checks of the batch dialogs share: the dialog opened through
its menu command (the workflow batch's through the bar after a recorded
左右反転, the interpreter batch's with its script chosen), files listed
through "ファイルから追加(&M)..." and the front's file dialog as a user
lists them, OK pressed with the questions and reports of the run answered,
the result saved, the program's end checked, a save at a whole-number type
made first (which the program remembers for the run), a run of a script
that gives each image back unchanged, the file a save through the dialog
wrote as astropy reads it, and the numpy model of the median of a pixel and
its four edge neighbours.
"""
import os
import re
import sys
import threading
import time

import numpy as np
from astropy.io import fits
from PIL import Image

from check_workflow_active_image import click, run_row
from program_driver import BOX_CAPTION, ID_MIRROR, DriveError, fail, menu, reported_boxes, unwrapped
from save_back_checks import start

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qorios", "tests"))
from save_back_files import fitsverify_clean  # noqa: E402 - found through the path above

# The titles of the file dialogs the batch dialogs open: the image files'
# (the file front's), a script's or a map's (the toolkit's own open dialog),
# and the output folder's.
OPEN_IMAGE = "画像ファイルを開く"
OPEN_FILE = "開く"
OUTPUT_FOLDER = "保存先フォルダ："

# The settings that make the file front show its plain file dialog for
# files chosen as references (the thumbnail browser is its other dialog).
PLAIN_REFERENCE_DIALOG = {("General", "ThumbnailDialog_Ref"): "no"}

# The settings section of the common dark/flat dialog.
COMMON_DARKFLAT = "Dialog\\BatchCommonDarkFlat"

# Where the FITS save options show 整数 and its 8 ビット and 16 ビット (the
# bits of 整数 are enabled once it is chosen), offsets from their corner.
INTEGER, EIGHT_BITS, SIXTEEN_BITS = (50, 55), (50, 128), (140, 128)

# The question a save asks where the type chosen cannot hold the values as
# they are.
CONVERSION = "FITS形式データ変換"

# The workflow bar's title, followed by its state while recording or once
# a workflow is recorded.
WORKFLOW_BAR = "ワークフロー"


def open_by_command(p, command, title, what):
    """Gives the main window the keyboard and sends `command` from a thread
    of its own (the command answers once the dialog it opens has closed).
    Returns the dialog, whose title must begin with `title`, the thread and
    the list its answer goes to (as do those of the saves that follow)."""
    p.focus(p.main_window())
    before = set(p.all_windows())
    replies = []
    sender = threading.Thread(target=lambda: replies.append(p.take(command)))
    sender.start()
    dialog = p.wait_new_window(before, what)
    if not p.name(dialog).startswith(title):
        fail("%s showed %r" % (command, p.name(dialog)), p)
    return dialog, sender, replies


def dated_frame(path, data, date):
    """Writes `data` to `path` as a FITS image taken at `date` (DATE-OBS)."""
    hdu = fits.PrimaryHDU(data)
    hdu.header["DATE-OBS"] = date
    hdu.writeto(path)


def interpreter_into(out):
    """The settings with which the interpreter batch writes into the folder
    `out` (別のフォルダに保存), files listed through the plain file dialog."""
    settings = dict(PLAIN_REFERENCE_DIALOG)
    settings.update({("Dialog\\BatchWorkFlow", "Result"): "2", ("Dialog\\BatchWorkFlow", "Directory0"): out + "/"})
    return settings


def frame_to_save(files, rng, shape):
    """A plain 16-bit frame for the program to open and save at 16 bits
    before a batch (opened.fits in `files`, dated before the files the batch
    lists), and the name it is saved as (saved16.fits): their paths."""
    opened, saved = os.path.join(files, "opened.fits"), os.path.join(files, "saved16.fits")
    dated_frame(opened, rng.integers(100, 30000, shape).astype(np.int16), "2024-01-01T00:00:00")
    return opened, saved


def frame_and_sum(files, out, rng, shape):
    """A plain 16-bit frame holding 0 and 65535 among its values and, dated
    after it, a sum of frames in whole numbers from 0 to 500,000 (a -32
    file), written into `files` as frame16.fits and sum.fits with a dark of
    zeros; and the settings with which the common dark/flat dialog
    subtracts that dark alone and writes into `out`. Returns the frame's and
    the sum's paths, the frame's values and the settings."""
    light16, light_sum = os.path.join(files, "frame16.fits"), os.path.join(files, "sum.fits")
    dark = os.path.join(files, "dark.fits")
    frame16 = rng.integers(0, 65536, shape).astype(np.uint16)
    frame16[0, 0], frame16[1, 1] = 0, 65535
    dated_frame(light16, frame16, "2024-01-02T00:00:00")
    total = rng.integers(0, 500001, shape).astype(np.float32)
    total[0, 0], total[1, 1] = 0, 500000
    dated_frame(light_sum, total, "2024-01-03T00:00:00")
    fits.PrimaryHDU(np.zeros(shape, np.float32)).writeto(dark)
    settings = dict(PLAIN_REFERENCE_DIALOG)
    section = COMMON_DARKFLAT
    settings.update({(section, "DarkFileCheck"): "yes", (section, "FlatFileCheck"): "no",
                     (section, "DarkFileForFlatCheck"): "no", (section, "DarkProtectedMinusCount"): "no",
                     (section, "DarkLibrary"): "no", (section, "Result"): "2", (section, "Directory0"): out + "/",
                     ("DarkFlat", "DarkFile0"): dark})
    return light16, light_sum, frame16, settings


def click_options(p, work, options, points):
    """Clicks the FITS save options at each of `points` (offsets from its
    corner) in turn, and keeps their screenshot as options.png in `work`."""
    x, y, _, _ = p.geometry(options)
    p.focus(options)
    for at in points:
        p.xdotool("mousemove", str(x + at[0]), str(y + at[1]))
        p.xdotool("click", "1")
    shot = p.settled_screenshot(options, lambda s: s.std() >= 10, "the FITS save options")
    keep(shot, os.path.join(work, "options.png"))


def save_as_integer(p, work, target, bits, conversion=None):
    """名前を付けて保存 of the open image as `target` with 整数 and `bits`
    (EIGHT_BITS, SIXTEEN_BITS) clicked on the FITS save options, which the
    program then remembers. With `conversion`, the keys pressed on it before
    Return (() for none), 「FITS形式データ変換」 is to follow, its screenshot
    kept as conversion.png in `work`. Returns once the file is written."""
    replies = []
    options, saver = p.save_options(target, replies)
    click_options(p, work, options, (INTEGER, bits))
    before = set(p.all_windows())
    p.press_until_gone(options, "Return")
    if conversion is not None:
        question = p.wait_new_window(before, "the conversion question", CONVERSION)
        if conversion:
            p.keys(question, *conversion)
        keep(p.settled_screenshot(question, lambda s: s.std() >= 10, "the conversion question"),
             os.path.join(work, "conversion.png"))
        p.press_until_gone(question, "Return")
    p.wait_file(target)
    saver.join(max(1.0, p.deadline - time.time()))


def save_at_sixteen_bits(p, work, target):
    """The open image saved as `target` at 整数 16 ビット (save_as_integer),
    which the program then remembers, 切り詰め with it: the file must hold
    BITPIX 16."""
    save_as_integer(p, work, target, SIXTEEN_BITS)
    with fits.open(target) as f:
        if f[0].header["BITPIX"] != 16:
            fail("名前を付けて保存 at 16 ビット wrote BITPIX %d" % f[0].header["BITPIX"], p)


def close_image(p):
    """Closes the open image from the main window: a batch dialog lists the
    open documents too, and the run is to be of the files alone."""
    p.focus(p.main_window())
    if p.command("menu:ID_FILE_CLOSE") != b"1\n":
        fail("the image did not close", p)


def list_in_common_darkflat(p, work, paths):
    """Closes the open image (close_image), opens the common dark/flat
    dialog, lists `paths` through "ファイルから追加(&M)...", gives the list
    the keyboard and keeps the dialog's screenshot as dialog.png in `work`.
    Returns the dialog and the thread that sent its command."""
    close_image(p)
    dialog, sender, _ = open_by_command(p, "menu:ID_BTC_COMMON_DARKFLAT", "共通ダーク/フラット補正",
                                        "the batch dark/flat dialog")
    for path in paths:
        add_file(p, dialog, path)
    focus_list(p, dialog)
    shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch dark/flat dialog")
    keep(shot, os.path.join(work, "dialog.png"))
    return dialog, sender


def ok_and_save_as(p, dialog, sender, target, replies):
    """OK (Return) on the dialog, the wait for its command's answer, then
    "Save As" of the result as `target`; returns whether the program still
    runs."""
    p.press_until_gone(dialog, "Return")
    p.join(sender)
    p.save_as(target, replies)
    return p.alive()


def ended(p, alive, replies, what, commands):
    """Ends the program after the run: it must have lived through `what`,
    and `commands`, the commands sent in turn (the dialog's and the saves'),
    must have answered 1, their answers the first of `replies`."""
    p.kill()
    if not alive:
        fail("the program ended during %s" % what)
    if len(replies) < len(commands) or any(r != b"1\n" for r in replies[:len(commands)]):
        fail("%s answered %r" % (" then ".join(commands), replies))


def answer(p, window, key="Return", patience=5.0):
    """Presses the key on the window and waits for it to close, within the
    run's deadline, pressing again only when it is still there after
    `patience` seconds (longer under load): a key sent just after the window
    closed would reach the dialog below it and press whichever of its
    buttons has the focus. A file dialog that is given a path looks the
    path up before it closes, which on a loaded machine takes many times
    the patience."""
    while window in p.all_windows():
        p.keys(window, key)
        until = time.time() + p.patience(patience)
        while time.time() < until and window in p.all_windows():
            time.sleep(0.1)
        if not p.alive():
            raise DriveError("the program ended while window %d was answered" % window)
        p._check_time("window %d (%r) did not close" % (window, p.name(window)))


def return_on_every_box(p, dialog, report, seen, first="Return", shots=None):
    """Presses Return on every box the running dialog shows (`first` on the
    first of them) until the dialog closes, Escape on the dialog while no
    box is up (it ignores the key while it runs); keeps each box's
    screenshot as box-N.png in the folder `shots`, when one is given. Gives
    the texts of those boxes as the program recorded them after the first
    `seen`."""
    texts = []
    while dialog in p.all_windows():
        boxes = p.windows(BOX_CAPTION)
        if boxes:
            key = first if not texts else "Return"
            if shots:
                keep(p.settled_screenshot(boxes[-1], lambda s: s.std() >= 2, "a box of the run"),
                     os.path.join(shots, "box-%d.png" % (len(texts) + 1)))
            texts += [b["text"] for b in p.poll(lambda: reported_boxes(report)[seen + len(texts):])]
            answer(p, boxes[-1], key)
        else:
            # A box the run puts up meanwhile is answered in its turn.
            p.press_until_gone(dialog, "Escape", done=lambda: p.windows(BOX_CAPTION))
    return texts


def run_asking_first(p, dialog, report, written, shot=None):
    """OK (Return) on the batch dialog, whose run is to ask before it writes
    any of `written`: the wait for its question (one of them there first
    fails the check: the run wrote it unasked), the question's screenshot
    kept as `shot` where one is named, then Return on every box the run
    shows until the dialog closes (return_on_every_box). The texts of the
    run's boxes."""
    seen = len(reported_boxes(report))
    p.keys(dialog, "Return")
    p.wait_condition(lambda: p.windows(BOX_CAPTION) or any(os.path.exists(w) for w in written),
                     "the question before the run writes %s" % " or ".join(written))
    if not p.windows(BOX_CAPTION):
        fail("the run wrote %s unasked" % ", ".join(w for w in written if os.path.exists(w)), p)
    if shot:
        keep(p.settled_screenshot(p.windows(BOX_CAPTION)[-1], lambda s: s.std() >= 2, "the question"), shot)
    return return_on_every_box(p, dialog, report, seen)


def asked_once(texts, line, written, marker="失われます"):
    """Among the texts of a run's boxes, the questions (those with `marker`,
    their rows joined again) must be one, and it must name `line` and the
    output `written`."""
    asked = [unwrapped(t) for t in texts if marker in t]
    if len(asked) != 1:
        fail("%s: the values were asked about %d times: %r" % (written, len(asked), texts))
    if line not in asked[0] or written not in asked[0]:
        fail("the question does not name %r and the output %s: %r" % (line, written, asked[0]))


def wrote_nothing(out):
    """Return at the run's question (No, the default) left the output folder
    `out` empty."""
    left = sorted(n for n in os.listdir(out) if not n.startswith("."))
    if left:
        fail("Return at the question wrote %r" % left)


def choose(p, dialog, keys, path, what, title):
    """Presses `keys` (one key, or a tuple pressed in turn) on the dialog,
    types `path` into the file dialog they open, known by its exact
    `title`, and presses Enter."""
    before = set(p.all_windows())
    # A dialog just given the front back by a closed file dialog may not take
    # the keyboard yet on a loaded machine: the keys are pressed again when
    # no window has come after a while (a modal file dialog, once shown,
    # takes any later press itself). The file dialog is known by its title
    # alone: other windows come and go meanwhile (a bar that the program
    # shows again, parts of the dialog made windows of their own), and one
    # taken for it would be given the path and the Enter.
    chooser = None
    # Keys before the toolkit has taken the dialog as active again (after an
    # earlier file dialog) would reach the control it gives the focus back to.
    p.wait_active(dialog)
    while chooser is None:
        p.keys(dialog, *(keys if isinstance(keys, tuple) else (keys,)))
        until = time.time() + p.patience(15)
        while chooser is None and time.time() < until:
            new = [w for w in p.all_windows() if w not in before and p.name(w) == title]
            chooser = new[-1] if new else None
            if chooser is None:
                if not p.alive():
                    raise DriveError("the program ended while waiting for %s" % what)
                p._check_time("no %s (%r)" % (what, title))
                time.sleep(0.1)
    p.type(chooser, path)
    answer(p, chooser)


def add_file(p, dialog, path):
    """Lists `path` in the batch dialog's target list through
    "ファイルから追加(&M)...": the path typed into the file dialog, Enter."""
    choose(p, dialog, "alt+m", path, "the add-file dialog", OPEN_IMAGE)


def focus_list(p, dialog):
    """Gives the keyboard to the target list (at the top of every batch
    dialog), so that Enter reaches the default button, not the push button
    that had the focus."""
    x, y, _, _ = p.geometry(dialog)
    # After a file dialog closes, a click before the toolkit has taken the
    # dialog as active again would lose the list its focus to the control
    # the toolkit gives it back to (the button that opened the file dialog).
    p.wait_active(dialog)
    p.xdotool("mousemove", str(x + 60), str(y + 70))
    # Input reaches the toolkit in the order it is sent: the keys sent after
    # this click find the list focused.
    p.xdotool("click", "1")


def run(p, dialog, done, what, seconds=60, keep_open=()):
    """Presses Enter on the dialog (OK) and answers every window the run
    opens with Enter until `done()` holds and the dialog is closed (within
    `seconds` on an idle machine, longer under load); windows
    whose title begins with one of `keep_open` (a bar the run retitles) are
    left alone. Returns [(title, screenshot)] of the windows answered."""
    answered = []
    before = set(p.all_windows())
    # Not the dialog itself, nor a window that carries its title or the
    # main window's (parts of them made windows of their own).
    own = (p.name(p.main_window()), p.name(dialog))
    p.keys(dialog, "Return")
    deadline = time.time() + p.patience(seconds)
    while not (done() and dialog not in p.all_windows()):
        extra = [w for w in p.all_windows() if w not in before and w != dialog and p.name(w) not in own and
                 not any(p.name(w).startswith(k) for k in keep_open)]
        if extra:
            w = extra[0]
            try:
                # The window as drawn: its picture once it stops changing.
                shot = p.settled_screenshot(w, lambda s: s.std() >= 2, "the window of %s" % what, 30)
                answered.append((p.name(w), shot))
            except Exception:  # closed between the search and the shot
                pass
            answer(p, w)
            # Only the window answered joins the ones left alone: a question
            # the run puts up while this one closes is answered in its turn
            # (taking every window there now would pass it over for good).
            before.add(w)
        if not p.alive():
            raise DriveError("the program ended during %s" % what)
        if time.time() > deadline:
            raise DriveError("%s did not end in time" % what)
        time.sleep(0.2)
    return answered


def open_workflow_batch(p, commands):
    """左右反転 recorded on the open image through the workflow bar (shown
    through "設定(S)" → "ワークフロー(W)": 記録開始, the image menu's
    左右反転, 記録終了, the preview left on by the recording ended), then
    the bar's バッチ実行: the workflow batch dialog."""
    main_window = p.main_window()
    p.keys(main_window, "alt+s")
    p.xdotool("key", "w")
    bar = p.wait_window(re.escape(WORKFLOW_BAR), "the workflow bar")
    record, _, batch = run_row(p, bar)
    click(p, bar, record)
    p.wait_window(re.escape(WORKFLOW_BAR + " - 記録中..."), "the recording title")
    menu(p, commands, ["alt+i", "i"], ID_MIRROR)
    click(p, bar, record)
    bar = p.wait_window(re.escape(WORKFLOW_BAR + " - * workflow1"), "the title after recording")
    # The recording left its preview on; the bar's check box ends it.
    p.keys(bar, "alt+p")
    # バッチ実行 is offered once the program is idle: a click that came
    # before is made again after a while, as a person would.
    before = set(p.all_windows())
    shown = None
    while not shown:
        click(p, bar, batch)
        shown = p.poll(lambda: [w for w in p.all_windows()
                                if w not in before and p.name(w).startswith("ワークフロー：バッチ")], patience=10)
        if time.time() > p.deadline:
            fail("バッチ実行 opened no batch dialog", p)
    return shown[-1]


def open_interpreter_batch(p, script):
    """The interpreter batch dialog opened through its command with the main
    window active, `script` chosen through "開く(&S)..."."""
    p.focus(p.main_window())
    before = set(p.all_windows())
    p.poll(lambda: p.take("menu:ID_BTC_INTERPRETER") == b"1\n", 0.2)
    dialog = p.wait_new_window(before, "the interpreter batch dialog")
    if p.name(dialog) != "インタプリタ：バッチ":
        fail("the batch menu command showed %r" % p.name(dialog), p)
    choose(p, dialog, "alt+s", script, "the script file dialog", OPEN_FILE)
    return dialog


def list_in_interpreter_batch(p, script, paths, shot=None):
    """The interpreter batch dialog with `script` chosen
    (open_interpreter_batch), `paths` listed through "ファイルから追加(&M)..."
    and the list given the keyboard, its screenshot kept as `shot` where one
    is named. Returns the dialog."""
    dialog = open_interpreter_batch(p, script)
    for path in paths:
        add_file(p, dialog, path)
    focus_list(p, dialog)
    if shot:
        keep(p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the interpreter batch dialog"), shot)
    return dialog


# A filter that gives each image back as it came: the run's questions and
# what it writes come from the save at a whole-number type alone.
UNCHANGED_SCRIPT = '''import lumivex


@lumivex.filter_method
def unchanged(image):
    return lumivex.processing.arithmetic_calculation(image, value=1.0, method=lumivex.ArithmeticOperator.MUL)
'''


def unchanged_run(lumivex, work, files, rng, shape, paths):
    """The frame of frame_to_save (`rng`, `shape`) saved at 16 bits and
    closed, then the interpreter batch of UNCHANGED_SCRIPT over `paths`,
    writing into the folder out in `files`: Return on the dialog, はい (Y)
    on the first box the run shows and Return on each after it. Returns the
    texts of the boxes the run showed and the folder it wrote into."""
    out = os.path.join(files, "out")
    os.makedirs(out)
    opened, saved = frame_to_save(files, rng, shape)
    script = os.path.join(files, "unchanged.py")
    with open(script, "w", encoding="utf-8") as f:
        f.write(UNCHANGED_SCRIPT)
    p = None
    texts = []
    try:
        p, report, _ = start(lumivex, work, "batch", opened, settings=interpreter_into(out))
        save_at_sixteen_bits(p, work, saved)
        close_image(p)
        dialog = list_in_interpreter_batch(p, script, paths, os.path.join(work, "dialog.png"))
        seen = len(reported_boxes(report))
        p.keys(dialog, "Return")
        # はい (Y) on the first box, Return (the default) on each after it,
        # until the run is over and the dialog closed.
        texts += return_on_every_box(p, dialog, report, seen, first="y", shots=work)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the batch")
    return texts, out


def written_fits(target):
    """The header and the values (as float64) of the FITS file a save wrote
    as `target`; fails where fitsverify refuses it. The header is the
    file's, taken before the values are read: astropy's scaled read sets
    BITPIX to the type it reads into and drops BSCALE and BZERO."""
    if not fitsverify_clean(target):
        fail("fitsverify refuses %s" % target)
    with fits.open(target) as f:
        header = f[0].header.copy()
        return header, np.asarray(f[0].data, np.float64)


def saved_in_dialog_run(lumivex, work, source, target, bits):
    """`source` opened in a run of its own and saved as `target` at 整数
    `bits` (EIGHT_BITS, SIXTEEN_BITS) with Return on the conversion
    question; the file as written_fits reads it."""
    p = None
    try:
        p, _, _ = start(lumivex, work, "dialog", source)
        save_as_integer(p, work, target, bits, conversion=())
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the save")
    return written_fits(target)


def keep(picture, path):
    Image.fromarray(picture).save(path)


def median5(a, border):
    """Each pixel's median of itself and its four edge neighbours: beyond
    the border the edge pixel is repeated ("edge"), or the neighbours
    outside are left out and the element n / 2 of the n sorted values
    taken ("inside")."""
    h, w = a.shape
    b = np.pad(a.astype(np.float64), 1, mode="edge") if border == "edge" else np.pad(
        a.astype(np.float64), 1, constant_values=np.nan)
    five = np.sort(np.stack([b[1:h + 1, 1:w + 1], b[0:h, 1:w + 1], b[2:h + 2, 1:w + 1], b[1:h + 1, 0:w],
                             b[1:h + 1, 2:w + 2]]), axis=0)  # NaN last
    n = np.sum(np.isfinite(five), axis=0)
    return np.take_along_axis(five, (n // 2)[None], axis=0)[0].astype(a.dtype)


def highlight_box(shot):
    """The box of a batch table's highlighted current cell: the most
    frequent colour that is not a grey."""
    rgb = shot.astype(int)
    tinted = (rgb.max(axis=2) - rgb.min(axis=2)) > 12
    if not tinted.any():
        return None
    colours, counts = np.unique(rgb[tinted].reshape(-1, 3), axis=0, return_counts=True)
    colour = colours[np.argmax(counts)]
    ys, xs = np.nonzero(np.all(rgb == colour, axis=2))
    return xs.min(), ys.min(), xs.max(), ys.max()
