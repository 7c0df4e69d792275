"""The history panel of the side bar as the screen shows it: its list's
selected row and the run buttons under the list, found by their colours,
and clicks on them through XTEST; and the saved pixels the history checks
compare."""
import os
import threading

import numpy as np
from astropy.io import fits

from program_driver import BOX_CAPTION, DriveError, fail

BUTTON = (55, 76, 129)  # the face of the panel's buttons
UNREPRODUCIBLE_SELECTED = (215, 215, 215)


def near(shot, colour, tolerance):
    return np.all(np.abs(shot.astype(int) - colour) <= tolerance, axis=2)


def selection(shot):
    """The pixels of the history list's selected row: its blue, lighter
    while the list has the keyboard."""
    r, g, b = (shot[..., i].astype(int) for i in range(3))
    return (r <= 40) & (g >= 100) & (g <= 150) & (b >= 200)


def unreproducible_selection(shot):
    """The pixels of the history list's selected row when its step cannot
    run again: such a row keeps a light grey of its own when selected."""
    return near(shot, UNREPRODUCIBLE_SELECTED, 3)


def has_selected_row(shot):
    return bool((selection(shot).sum(axis=1) > 50).any())


def selected_row(shot, band=None):
    """(top, bottom, left, right) of the history list's selected row, found
    by its blue (or by the pixels of `band`)."""
    band = selection(shot) if band is None else band
    rows = np.nonzero(band.sum(axis=1) > 50)[0]
    if len(rows) == 0:
        raise DriveError("the history list shows no selected row")
    cols = np.nonzero(band[rows.min():rows.max() + 1].any(axis=0))[0]
    return int(rows.min()), int(rows.max()), int(cols.min()), int(cols.max())


def button_rows(shot, row):
    """The rows of buttons under the history list ("編集...", the two undo
    buttons, the two run buttons) before the white parameter table, each as
    its (first, last) line, and the mask of the button face over the list's
    columns."""
    top, bottom, left, right = row
    column = shot[:, left:right + 1]
    face = near(column, BUTTON, 8)
    lines = [y for y in range(bottom + 1, len(column)) if face[y].sum() > 20]
    runs = []
    for y in lines:
        if runs and y == runs[-1][1] + 1:
            runs[-1][1] = y
        else:
            runs.append([y, y])
    light = (column.min(axis=2) > 200).mean(axis=1) > 0.9
    table = next((y for y in range(runs[0][0], len(column)) if light[y]), None) if runs else None
    above = [r for r in runs if table is not None and r[1] < table]
    if not above:
        raise DriveError("no buttons under the history list")
    return above, face


def run_buttons(shot, row):
    """The centres of "指定行まで" and "最後まで": the last row of buttons
    under the history list."""
    above, face = button_rows(shot, row)
    left = row[2]
    first, last = above[-1]
    y = (first + last) // 2
    xs = np.nonzero(face[first:last + 1].any(axis=0))[0]
    gap = int(np.argmax(np.diff(xs)))
    return (left + (xs[0] + xs[gap]) // 2, y), (left + (xs[gap + 1] + xs[-1]) // 2, y)


def edit_button(shot, row):
    """The centre of "編集...", the first row of buttons under the history
    list, as wide as the list."""
    above, face = button_rows(shot, row)
    first, last = above[0]
    xs = np.nonzero(face[first:last + 1].any(axis=0))[0]
    return row[2] + (xs[0] + xs[-1]) // 2, (first + last) // 2


def click(p, window, point):
    """A click at the window's point; the pointer then leaves the panel."""
    wx, wy, _, _ = p.geometry(window)
    p.xdotool("mousemove", str(wx + point[0]), str(wy + point[1]), "click", "1")
    p.xdotool("mousemove", str(wx + 5), str(wy + 5))


def run_to_row_above_last(p, window, what, patience):
    """Selects the row above the history list's last one (the saved file)
    with the keyboard and clicks "指定行まで"; the message boxes that came up,
    after waiting up to patience seconds for one."""
    shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of %s" % what)
    top, bottom, left, right = selected_row(shot)
    to_step, _ = run_buttons(shot, (top, bottom, left, right))
    # The list takes the keyboard with a click on its last row. A row that
    # cannot run again keeps its own colours when selected, so the move
    # shows as the last row's change.
    click(p, window, ((left + right) // 2, (top + bottom) // 2))
    clicked = p.settled_screenshot(window, what="the list after the click")
    last = (slice(top, bottom + 1), slice(left, right + 1))
    p.xdotool("key", "Up")
    p.settled_screenshot(window, accept=lambda s: not np.array_equal(s[last], clicked[last]),
                         what="the row above the last of %s" % what)
    before = set(p.all_windows())
    click(p, window, to_step)
    return p.poll(lambda: [w for w in p.all_windows() if w not in before and p.name(w) == BOX_CAPTION],
                  patience=patience)


def pixels(path):
    with fits.open(path) as f:
        return np.array(f[0].data)


def run_dialog(p, command, key="Return"):
    """A command that opens a window, which the key accepts; its answer."""
    before, replies = set(p.all_windows()), []
    t = threading.Thread(target=lambda: replies.append(p.take(command)))
    t.start()
    p.press_until_gone(p.wait_new_window(before, "the window of " + command), key)
    p.join(t)
    return replies[0] if replies else b""


def levels(p, minimum):
    """The level dialog on the active image: the minimum typed, Return."""
    before, replies = set(p.all_windows()), []
    sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_IMG_LVL")))
    sender.start()
    dialog = p.wait_new_window(before, "the level dialog")
    p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the level dialog")
    p.focus(dialog)
    p.keys(dialog, "alt+i", "End", "shift+Home")
    p.type(dialog, str(minimum))
    p.press_until_gone(dialog, "Return")
    p.join(sender)
    if replies != [b"1\n"]:
        fail("menu:ID_IMG_LVL was answered %r" % replies, p)


def first_row(p, window):
    """The history list of a reopened image, its keyboard taken with a click
    on its last (selected) row and Home pressed: the last row's region (as
    `press` takes it) and the screenshot with the first row selected."""
    shot = p.settled_screenshot(window, accept=has_selected_row, what="the history of the reopened image")
    top, bottom, left, right = selected_row(shot)
    click(p, window, ((left + right) // 2, (top + bottom) // 2))
    p.xdotool("key", "Home")
    chosen = p.settled_screenshot(
        window, accept=lambda s: has_selected_row(s) and selected_row(s)[0] < top, what="the first row")
    return (slice(top, bottom + 1), slice(left, right + 1)), chosen


def saved_copy(p, target, close=True):
    """The active image duplicated and the duplicate saved as FITS (then
    closed, unless close is False); the saved pixels."""
    if run_dialog(p, "menu:ID_DUPLICATE") != b"1\n":
        fail("the duplicate was refused", p)
    replies = []
    p.save_as(target, replies)
    if replies != [b"1\n"] or not os.path.exists(target):
        fail("the save of the duplicate answered %r" % replies, p)
    if close and p.take("menu:ID_FILE_CLOSE") != b"1\n":
        fail("the duplicate did not close", p)
    return pixels(target)


def press(p, window, point, region, baseline, what):
    """A run button pressed; returns once the list's region differs from
    the baseline, failing when a message box opens instead."""
    before_windows = set(p.all_windows())
    click(p, window, point)
    boxes = []

    def done(shot):
        boxes[:] = [w for w in p.all_windows() if w not in before_windows and p.name(w) == BOX_CAPTION]
        return bool(boxes) or not np.array_equal(shot[region], baseline[region])

    p.settled_screenshot(window, accept=done, what=what)
    if boxes:
        fail("%s showed a message box" % what, p)
