"""What the checks of the view's tools on a FITS star field share: the
field, screenshots once the display is still, the stars found on them, the
view at 100 %, the view's popup driven by keys and the pixel-information
tool's windows.
"""
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, fail

W, H = 1800, 1400

# The hand's menu: its last entry is the cursor popup, whose fifth entry from
# the end (after the two graphs, the photometry and the measuring line) is
# "ピクセル情報".
PIXEL_INFO_KEYS = ["Up", "Right", "Up", "Up", "Up", "Up", "Up", "Return"]
# The view's popup in the pixel-information mode: its third entry from the
# end is "設定..." (after the cursor menu and "すべて閉じる").
PIXEL_INFO_SETTINGS_KEYS = ["Up", "Up", "Up", "Return"]


def make_image(path):
    """Noise in 0..600 and a grid of Gaussian stars (sigma 2) well above it,
    so that one of them shows wherever the view is scrolled."""
    rng = np.random.default_rng(11)
    data = rng.uniform(0, 600, (H, W)).astype(np.float32)
    yy, xx = np.mgrid[0:H, 0:W]
    for y in range(100, H, 200):
        for x in range(100, W, 200):
            box = (slice(y - 12, y + 13), slice(x - 12, x + 13))
            data[box] += 30000 * np.exp(-((xx[box] - x) ** 2 + (yy[box] - y) ** 2) / 8.0)
    fits.PrimaryHDU(data).writeto(path, overwrite=True)


def drawn(p, window, accept):
    """The window's (or the display's) settled picture once accept(picture)
    holds, or its last one when the run's time is up, for the caller's own
    check to report."""
    return p.settled_screenshot(window, accept, patience=max(1.0, p.deadline - time.time()))


def differs(a, b):
    return a.shape != b.shape or not np.array_equal(a, b)


def settled(p, window=None):
    return p.settled_screenshot(window, patience=max(1.0, p.deadline - time.time()))


def star_on_screen(shot, x0, y0, x1, y1, hide=None):
    """The centre of the bright blob nearest the middle of the given area
    (outside the hidden rectangle): white pixels with white neighbours on
    all four sides."""
    white = np.all(shot >= 250, axis=2)
    if hide is not None:
        hx, hy, hw, hh = hide
        white[max(0, hy - 40):hy + hh + 40, max(0, hx - 40):hx + hw + 40] = False
    core = white[1:-1, 1:-1] & white[:-2, 1:-1] & white[2:, 1:-1] & white[1:-1, :-2] & white[1:-1, 2:]
    ys, xs = np.nonzero(core[y0:y1, x0:x1])
    if ys.size == 0:
        raise DriveError("no star on the screen")
    cx, cy = (x0 + x1) // 2, (y0 + y1) // 2
    i = int(np.argmin((xs + x0 + 1 - cx) ** 2 + (ys + y0 + 1 - cy) ** 2))
    sx, sy = xs[i] + x0 + 1, ys[i] + y0 + 1
    near = (np.abs(xs + x0 + 1 - sx) < 8) & (np.abs(ys + y0 + 1 - sy) < 8)
    return int(round(xs[near].mean())) + x0 + 1, int(round(ys[near].mean())) + y0 + 1


def at_full_size(p):
    """Shows the image at 100 % ("menu:ID_ZOOM_X1", which must answer 1);
    returns the main window's geometry, the settled display and the star
    nearest the middle of the window's inner half. The command is sent
    again while it is refused: the program may still be busy with the open
    that showed the image."""
    if p.take("menu:ID_ZOOM_X1").strip() != b"1":
        fail("the 100 % command was refused", p)
    main_window = p.main_window()
    shot = settled(p)
    mx, my, mw, mh = p.geometry(main_window)
    star = star_on_screen(shot, mx + mw // 4, my + mh // 4, mx + 3 * mw // 4, my + 3 * mh // 4)
    return (mx, my, mw, mh), shot, star


def popup_keys(p, x, y, keys):
    """Opens the view's popup with the right button at (x, y) and presses
    the keys in it."""
    p.xdotool("mousemove", "--sync", str(x), str(y))
    shot = settled(p)
    p.xdotool("click", "3")
    # Each key moves the popup's current entry, opens a submenu or closes
    # the menus: the next key goes only once the screen shows the last one
    # taken, so that none reaches a menu not yet shown.
    # The popup opens with a corner at the pointer (to any side of it).
    shot = p.settled_change(shot, (max(0, x - 30), max(0, y - 30), x + 30, y + 30), "the view's popup")
    for k in keys:
        p.xdotool("key", k)
        shot = p.settled_change(shot, what="the popup's answer to %s" % k)
    settled(p)


def open_pixel_info(p, x, y):
    """Chooses "ピクセル情報" in the hand's menu at (x, y) and clicks there:
    returns the pixel-information window that opens."""
    popup_keys(p, x, y, PIXEL_INFO_KEYS)
    windows = set(p.all_windows())
    p.xdotool("mousemove", "--sync", str(x), str(y))
    p.xdotool("click", "1")
    return p.wait_new_window(windows, "the pixel-information window")


def open_pixel_info_settings(p, x, y):
    """Chooses "設定..." in the view's popup at (x, y) in the
    pixel-information mode: returns the dialog "ピクセル情報の設定"."""
    windows = set(p.all_windows())
    popup_keys(p, x, y, PIXEL_INFO_SETTINGS_KEYS)
    settings = p.wait_new_window(windows, "the settings dialog")
    if p.name(settings) != "ピクセル情報の設定":
        fail("the popup opened %r" % p.name(settings), p)
    settled(p, settings)
    return settings
