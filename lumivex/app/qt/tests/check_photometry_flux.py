#!/usr/bin/env python3
"""Photometry on the real program measures the stars it is given: a
noiseless 16-bit field of Gaussian stars on a flat sky (the case where the
automatic width measurement once found no sky and every click placed
nothing), at 100 %. The hand's menu chooses "光度測定" by keys; then, as a
person does it with XTEST input, a single click on one star (the window
starts on the standard stars), a click on "天体" and a double click on a
second star, a press and a release on a third, which takes the object's
place.
Each click draws its marks around its star, in the colour of its target.
The window's "テキスト出力" writes the report as CSV, and every measured
star's row is checked against numpy: the aperture's and the annulus' pixel
counts and totals over the pixels of the marks' rule, the sky-subtracted
flux, and that flux against the star's own synthetic total.

usage (on a virtual display): check_photometry_flux.py LUMIVEX WORKDIR
"""
import csv
import os
import sys
import time

import numpy as np
from astropy.io import fits

from program_driver import DriveError, Program, fail
from star_field import at_full_size

W, H = 1800, 1400
SKY = 100
SIGMA = 1.8
AMPLITUDE = 6000.0
SPACING = 150

# The marks' colours on the screen: the standard stars' and the object's.
GREEN = np.array([0, 255, 0], dtype=np.uint8)
OBJECT = np.array([255, 0, 192], dtype=np.uint8)

# Where "天体" sits in the photometry window (fractions of its size).
OBJECT_RADIO = (0.08, 0.075)


def make_image(path):
    """Integer stars on a flat integer sky, so that the marks' truncation
    keeps every value; returns the image and the stars' centres and
    totals."""
    stars = []
    star = np.zeros((H, W))
    yy, xx = np.mgrid[0:H, 0:W]
    # A sheared grid: no two stars share a row or a column, so that each
    # star's walks along its row and column cross only the flat sky.
    for j in range(8):
        for i in range(11):
            x, y = 100 + SPACING * i + 13 * j, 100 + SPACING * j + 11 * i
            box = (slice(y - 15, y + 16), slice(x - 15, x + 16))
            one = np.rint(AMPLITUDE * np.exp(-((xx[box] - x) ** 2 + (yy[box] - y) ** 2) / (2 * SIGMA**2)))
            star[box] += one
            stars.append((x, y, float(one.sum())))
    data = (SKY + star).astype(np.uint16)
    fits.PrimaryHDU(data).writeto(path, overwrite=True)
    return data.astype(np.float64), stars


def extents(r):
    """The row extents of a disc of whole radius r by the marks' midpoint
    circle: for each row offset, the largest column offset inside."""
    row = [-1] * (r + 1)
    col = [-1] * (r + 1)
    x, err, j = r, r, 0
    while x >= j:
        row[j] = max(row[j], x)
        col[x] = max(col[x], j)
        row[x] = max(row[x], j)
        col[j] = max(col[j], x)
        err -= 2 * j + 1
        if err < 0:
            err += 2 * x - 2
            x -= 1
        j += 1
    return row


def mark_mask(cx, cy, outer, inner=None):
    """The pixels of a mark centred on (cx, cy) (fractional) with the outer
    radius and, for an annulus, the radius of its hole."""
    px, py = int(cx + 0.5), int(cy + 0.5)
    r = int(outer)
    row = np.array(extents(r))
    hole = np.full(r + 1, -1)
    if inner is not None and int(inner) >= 0:
        h = extents(int(inner))
        hole[:len(h)] = h
    yy, xx = np.mgrid[0:H, 0:W]
    dx, dy = np.abs(xx - px), np.abs(yy - py)
    near = (dx <= r) & (dy <= r)
    mask = np.zeros((H, W), dtype=bool)
    mask[near] = (dx[near] <= row[dy[near]]) & (dx[near] > hole[dy[near]])
    return mask


def stars_on_screen(shot, area, hidden):
    """The centres of the white star images inside the area and outside
    the hidden rectangles (each widened by 40 pixels)."""
    x0, y0, x1, y1 = area
    white = np.all(shot >= 250, axis=2)
    core = np.zeros_like(white)
    core[1:-1, 1:-1] = white[1:-1, 1:-1] & white[:-2, 1:-1] & white[2:, 1:-1] & white[1:-1, :-2] & white[1:-1, 2:]
    keep = np.zeros_like(core)
    keep[y0:y1, x0:x1] = core[y0:y1, x0:x1]
    for hx, hy, hw, hh in hidden:
        keep[max(0, hy - 40):hy + hh + 40, max(0, hx - 40):hx + hw + 40] = False
    ys, xs = np.nonzero(keep)
    found = []
    for x, y in zip(xs, ys):
        if all(abs(x - fx) > 20 or abs(y - fy) > 20 for fx, fy in found):
            near = (np.abs(xs - x) < 8) & (np.abs(ys - y) < 8)
            found.append((int(round(xs[near].mean())), int(round(ys[near].mean()))))
    return found


def choose_from_popup(p, x, y, keys):
    """Opens the view's popup with the right button at (x, y), waits until
    it is drawn there (a light menu on the dark field) and presses the keys
    in it."""
    p.xdotool("mousemove", str(x), str(y))
    p.xdotool("click", "3")

    def drawn(shot):
        box = shot[y + 5:y + 60, x + 5:x + 150]
        return box.size > 0 and np.all(box >= 230, axis=2).mean() > 0.6

    p.settled_screenshot(accept=drawn, what="the view's popup")
    for k in keys:
        p.xdotool("key", k)


def marks_near(shot, colour, x, y):
    return int(np.all(shot[y - 40:y + 41, x - 40:x + 41] == colour, axis=2).sum())


def wait_marks(p, colour, x, y, what):
    shot = p.settled_screenshot(accept=lambda s: marks_near(s, colour, x, y) >= 30, what=what)
    return shot


def read_report(path):
    """The rows of the report's tables by section ("天体", "標準星")."""
    tables, section = {}, None
    with open(path, encoding="utf-8", newline="") as f:
        for line in f.read().split("\r\n"):
            if line.startswith("■"):
                section = line[1:]
                continue
            fields = next(csv.reader([line], skipinitialspace=True), [])
            if section and len(fields) >= 18 and fields[0].strip().isdigit():
                tables.setdefault(section, []).append(fields)
    return tables


def check_row(data, stars, fields, what):
    """A report row against numpy over the marks' pixels."""
    number, ox, oy, orad, opix, otot = fields[0], *map(float, fields[1:6])
    sx, sy, sin, swidth, spix, stot = map(float, fields[8:14])
    flux = float(fields[16])
    star = mark_mask(ox, oy, orad)
    sky = mark_mask(sx, sy, sin + swidth, sin)
    want = {
        "star pixel count": (opix, star.sum()),
        "star total": (otot, np.trunc(data[star]).sum()),
        "sky pixel count": (spix, sky.sum()),
        "sky total": (stot, np.trunc(data[sky]).sum()),
    }
    for name, (got, expected) in want.items():
        if abs(got - expected) > 0.006:
            fail("%s: the report's %s is %r, numpy gives %r" % (what, name, got, expected))
    outside = sky & ~star
    expected_flux = np.trunc(data[star]).sum() - data[outside].mean() * star.sum()
    if abs(flux - expected_flux) > 0.006:
        fail("%s: the report's flux is %r, numpy's aperture sum gives %r" % (what, flux, expected_flux))
    # The star it measured, by the centre: its own synthetic total.
    x, y, total = min(stars, key=lambda s: (s[0] - ox) ** 2 + (s[1] - oy) ** 2)
    if abs(x - ox) > 1.0 or abs(y - oy) > 1.0:
        fail("%s: the aperture's centre (%.2f, %.2f) is not on the star at (%d, %d)" % (what, ox, oy, x, y))
    if abs(flux - total) > 0.01 * total:
        fail("%s: the flux %.2f is not the star's total %.0f" % (what, flux, total))
    return (x, y, flux)


def main():
    lumivex, work = sys.argv[1:3]
    os.makedirs(work, exist_ok=True)
    image = os.path.join(os.path.abspath(work), "..", "photometry-flux.fts")
    data, stars = make_image(image)
    report = os.path.join(os.path.abspath(work), "report.csv")
    if os.path.exists(report):
        os.remove(report)
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image], timeout=180)
    except DriveError as e:
        fail(str(e))
    try:
        (mx, my, mw, mh), _, (sx, sy) = at_full_size(p)
        # The image area: below the ribbon, left of the side bar.
        area = (mx + 20, my + 160, mx + int(mw * 0.72), my + mh - 60)
        windows = set(p.all_windows())
        # The hand's menu: its last entry is the cursor popup, whose third
        # entry from the end (after the two graphs) is the photometry.
        choose_from_popup(p, sx, sy, ["Up", "Right", "Up", "Up", "Up", "Return"])
        window = p.wait_new_window(windows, "the photometry window")
        if not p.name(window).startswith("光度測定"):
            fail("the new window is %r" % p.name(window), p)
        shot = p.settled_screenshot(what="the photometry window")
        # Stars the window does not cover, well apart from each other.
        found = stars_on_screen(shot, area, [p.geometry(window)])
        if len(found) < 3:
            fail("%d stars beside the photometry window" % len(found), p)
        (ax, ay), (bx, by), (cx, cy) = found[:3]

        # A single click: a standard star, the window's first target.
        p.xdotool("mousemove", str(ax), str(ay))
        p.xdotool("click", "1")
        wait_marks(p, GREEN, ax, ay, "the standard star's marks after a click")

        # "天体", then a double click on another star: the object.
        wx, wy, ww, wh = p.geometry(window)
        p.xdotool("mousemove", str(wx + int(ww * OBJECT_RADIO[0])), str(wy + int(wh * OBJECT_RADIO[1])))
        p.xdotool("click", "1")
        p.xdotool("mousemove", str(bx), str(by))
        p.xdotool("click", "--repeat", "2", "--delay", "80", "1")
        wait_marks(p, OBJECT, bx, by, "the object's marks after a double click")

        # A press held, then released, on a third star: the target is the
        # object again, so the object moves there.
        p.xdotool("mousemove", str(cx), str(cy))
        p.xdotool("mousedown", "1")
        p.xdotool("mouseup", "1")
        shot = wait_marks(p, OBJECT, cx, cy, "the object's marks after a press and release")
        if marks_near(shot, OBJECT, bx, by) > 0:
            fail("the first object's marks stayed after the second object was measured", p)
        if marks_near(shot, GREEN, ax, ay) < 30:
            fail("the standard star's marks went when the object was measured", p)

        # The report, written as CSV through the window's text output.
        windows = set(p.all_windows())
        p.keys(window, "alt+x")
        dialog = p.wait_new_window(windows, "the text output's file dialog")
        p.keys(dialog, "ctrl+a")
        p.type(dialog, report)
        p.keys(dialog, "Return")
        while not os.path.exists(report):
            p._check_time("the report %s was not written" % report)
            time.sleep(0.2)
        tables = read_report(report)
        if len(tables.get("天体", [])) != 1 or len(tables.get("標準星", [])) != 1:
            fail("the report's tables are %r" % {k: len(v) for k, v in tables.items()}, p)
        measured = [check_row(data, stars, tables["標準星"][0], "the standard star"),
                    check_row(data, stars, tables["天体"][0], "the object")]
        if measured[0][:2] == measured[1][:2]:
            fail("the object and the standard star are the same star %r" % (measured[0][:2],), p)
        # Measured stars make the close ask first; the run ends here.
        p.kill()
    except DriveError as e:
        fail(str(e), p)
    print("ok: %s" % ", ".join("star (%d, %d) flux %.1f" % m for m in measured))


if __name__ == "__main__":
    main()
