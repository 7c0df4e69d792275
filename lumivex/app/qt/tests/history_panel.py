"""The history panel of the side bar as the screen shows it: its list's
selected row and the run buttons under the list, found by their colours,
and clicks on them through XTEST."""
import numpy as np

from program_driver import DriveError

BUTTON = (55, 76, 129)  # the face of the panel's buttons


def near(shot, colour, tolerance):
    return np.all(np.abs(shot.astype(int) - colour) <= tolerance, axis=2)


def selection(shot):
    """The pixels of the history list's selected row: its blue, lighter
    while the list has the keyboard."""
    r, g, b = (shot[..., i].astype(int) for i in range(3))
    return (r <= 40) & (g >= 100) & (g <= 150) & (b >= 200)


def has_selected_row(shot):
    return bool((selection(shot).sum(axis=1) > 50).any())


def selected_row(shot):
    """(top, bottom, left, right) of the history list's selected row."""
    band = selection(shot)
    rows = np.nonzero(band.sum(axis=1) > 50)[0]
    if len(rows) == 0:
        raise DriveError("the history list shows no selected row")
    cols = np.nonzero(band[rows.min():rows.max() + 1].any(axis=0))[0]
    return int(rows.min()), int(rows.max()), int(cols.min()), int(cols.max())


def run_buttons(shot, row):
    """The centres of "指定行まで" and "最後まで": the last row of buttons
    under the history list ("編集...", the two undo buttons, the two run
    buttons) before the white parameter table."""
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
    first, last = above[-1]
    y = (first + last) // 2
    xs = np.nonzero(face[first:last + 1].any(axis=0))[0]
    gap = int(np.argmax(np.diff(xs)))
    return (left + (xs[0] + xs[gap]) // 2, y), (left + (xs[gap + 1] + xs[-1]) // 2, y)


def click(p, window, point):
    """A click at the window's point; the pointer then leaves the panel."""
    wx, wy, _, _ = p.geometry(window)
    p.xdotool("mousemove", str(wx + point[0]), str(wy + point[1]), "click", "1")
    p.xdotool("mousemove", str(wx + 5), str(wy + 5))
