"""What the checks of the composite panel share: the panel opened through
its command, the light pane's add button found on its screenshot and a frame
added through it, and the control bar's last band ("保存/編集"), which the
bar's buttons are found from.
"""
import numpy as np

from program_driver import DriveError, fail

PANEL_GREY = (40, 40, 40)
BAND_GREY = (70, 70, 70)


def grey_fraction(shot):
    return float(np.all(shot == PANEL_GREY, axis=2).mean())


def open_panel(p, grey):
    """Shows the composite panel ("menu:ID_PANEL_RAWDEV", which must answer
    1); returns the main window and its screenshot once more than `grey` of
    it is the panel's grey (or 30 s have passed)."""
    window = p.main_window()
    if p.take("menu:ID_PANEL_RAWDEV") != b"1\n":
        fail("the composite panel's command was refused", p)
    shown = p.settled_screenshot(window, accept=lambda s: grey_fraction(s) > grey, what="the panel", patience=30)
    return window, shown


def add_button(shown):
    """The light pane's add button "+" in the window's screenshot. The file
    area lies below the black image view; the pane's left edge holds the
    folder button "…" and below it the add button: the lowest light glyph
    there is the add button's."""
    h, w, _ = shown.shape
    black = np.all(shown[:, 80:w - 340] == 0, axis=2).mean(axis=1)
    view_rows = np.nonzero(black > 0.9)[0]
    if len(view_rows) == 0:
        raise DriveError("no image view in the panel")
    pane_top = view_rows.max() + 1
    edge = np.all(shown[pane_top:, 0:40] > 150, axis=2)
    rows = np.nonzero(edge.any(axis=1))[0]
    if len(rows) == 0:
        raise DriveError("no buttons at the light pane's left edge")
    bands = [[rows[0], rows[0]]]
    for r in rows[1:]:
        if r <= bands[-1][1] + 2:
            bands[-1][1] = r
        else:
            bands.append([r, r])
    if len(bands) < 2:
        raise DriveError("the light pane's edge shows %d glyphs, not the folder and add buttons" % len(bands))
    y0, y1 = bands[-1]
    ys, xs = np.nonzero(edge[y0:y1 + 1])
    return int(xs.mean()), pane_top + y0 + int(ys.mean())


def add_frame(p, window, x, y, path):
    """Clicks the add button at (x, y) of the window and chooses `path` in
    the open-file front it opens (the plain file dialog, whose name field
    takes a typed path)."""
    before = set(p.all_windows())
    p.xdotool("mousemove", "--window", str(window), str(x), str(y))
    p.xdotool("click", "1")
    chooser = p.wait_new_window(before, "the open-file front of the add button")
    p.settled_screenshot(chooser, lambda s: s.std() >= 10, "the open-file front")
    p.type(chooser, '"%s"' % path)
    p.keys(chooser, "Return")
    p.wait_gone(chooser)


def last_band(shown):
    """The control bar's last band ("保存/編集"): the bar's left edge and the
    band's top row in the window's screenshot."""
    h, w, _ = shown.shape
    band = np.all(shown[:, w - 280:w - 20] == BAND_GREY, axis=2).mean(axis=1)
    rows = np.nonzero(band > 0.5)[0]
    if len(rows) == 0:
        raise DriveError("no bands in the control bar")
    top = rows[-1]
    while top - 1 in rows:
        top -= 1
    cols = np.nonzero(np.all(shown[rows[-1]] == BAND_GREY, axis=1))[0]
    return cols.min() - 4, top
