#!/usr/bin/env python3
"""The image menu of the real program, opened with Alt+I over an open image:
every document command of the menu whose dialog class is not loaded is
drawn greyed, while the turn submenu, the duplicate command (the
application's), the commands of the dialog-less runner and the loaded
arithmetic, resolution, size, scroll, binning, Bayer-to-RGB, dark/flat,
pixel-mapping and information dialogs stay in the normal text colour (grey
mode waits for a colour image). The screenshot's text lines are read by
their brightest pixel: the menu's background, the greyed text and the
normal text are three levels far apart in the program's dark scheme.

usage (on a virtual display): check_image_menu_greyed.py LUMIVEX IMAGE WORKDIR
"""
import sys

import numpy as np

from program_driver import DriveError, Program, fail

# The menu's items in their order (separators left out), and the ones that
# are enabled on the grey sample.
ITEMS = ["ダーク/フラット補正", "ダークライブラリ", "フラットライブラリ", "ピクセルマッピング",
         "ピクセルマッピングライブラリ", "演算", "画像解像度", "画像サイズ", "ソフトビニング", "左右反転",
         "上下反転", "画像回転", "スクロール", "カラーモード", "モノクロモード", "ベイヤー・RGB変換", "複製",
         "画像情報"]
NORMAL = {"画像回転", "複製", "演算", "画像解像度", "画像サイズ", "ソフトビニング", "左右反転", "上下反転", "スクロール", "カラーモード",
          "ベイヤー・RGB変換", "ダーク/フラット補正", "ピクセルマッピング", "画像情報"}
# The calibration libraries' items belong to another part of the program.
UNCHECKED = {"ダークライブラリ", "フラットライブラリ", "ピクセルマッピングライブラリ"}


def text_lines(menu):
    """(first row, brightest value) of each run of rows that hold text."""
    lum = menu.astype(float).mean(axis=2)
    background = float(np.median(lum))
    peak = lum.max(axis=1)
    lines, start, top = [], None, 0.0
    for i, v in enumerate(peak):
        if v > background + 20:
            if start is None:
                start, top = i, v
            top = max(top, v)
        elif start is not None:
            lines.append((start, top))
            start = None
    if start is not None:
        lines.append((start, top))
    return background, lines


def main():
    lumivex, image, work = sys.argv[1:4]
    try:
        p = Program(lumivex, work, [image])
    except DriveError as e:
        fail(str(e))
    try:
        p.xdotool("mousemove", "5", "5")  # no item under the pointer
        p.focus(p.main_window())
        # The view draws its bands when idle: the picture the menu is told
        # from is one that has stopped changing, and so is the open menu's.
        before = p.settled_screenshot(what="the first view")
        p.xdotool("key", "alt+i")
        shot = p.settled_screenshot(accept=lambda s: np.any(s != before, axis=2).sum() > 5000, what="the open menu",
                                    patience=30)
        diff = np.any(shot != before, axis=2)
        ys, xs = np.nonzero(diff)
        if len(xs) == 0:
            fail("Alt+I opened nothing", p)
        x0, y0, x1, y1 = xs.min(), ys.min(), xs.max(), ys.max()
        # Below the menu title, between the icons and the keys' column.
        menu = shot[y0 + 25:y1 - 2, x0 + 30:x1 - 90]
        background, lines = text_lines(menu)
        if len(lines) != len(ITEMS):
            fail("the menu shows %d text lines, %d items expected" % (len(lines), len(ITEMS)), p)
        normal = [v for (_, v), name in zip(lines, ITEMS) if name in NORMAL]
        greyed = [v for (_, v), name in zip(lines, ITEMS) if name not in NORMAL | UNCHECKED]
        if min(normal) - max(greyed) < 40:
            fail("greyed %r and normal %r text lines are not apart" % (greyed, normal), p)
        if max(greyed) - background < 20:
            fail("the greyed lines do not show", p)
        p.xdotool("key", "Escape")
        p.exit()
    except DriveError as e:
        fail(str(e), p)
    print("ok: %d greyed items at most %d, normal ones at least %d, background %d" %
          (len(greyed), max(greyed), min(normal), background))


if __name__ == "__main__":
    main()
