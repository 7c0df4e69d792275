#!/usr/bin/env python3
"""The flattening dialog of the real program, opened as a user opens it
("menu:ID_FLAT", "周辺減光/カブリ補正(&F)..."): the kind "カブリ" chosen in
its combo box, point mode switched on, five sample points clicked on star-free sky of the
point thumbnail and OK flatten the sample's sloping sky (the view changes; the saved file's sky
corners agree, by astropy), and the file holds one "planar_flattening" step
with five points.

The point thumbnail is found on the dialog's screenshot: it is the topmost
block of rows, in the dialog's left part, that are almost all unlike the
dialog's own background.

usage (on a virtual display): check_flat_dialog.py LUMIVEX SAMPLE WORKDIR
"""
import os
import re
import shutil
import sys
import threading

import numpy as np

from program_driver import DriveError, Program, fail, saved_statements


def changed(before_shot, after_shot):
    # The view shows the sky near black, so flattening it moves the dark
    # pixels by a level or two; a still view does not move at all.
    if before_shot.shape != after_shot.shape:
        return 0
    d = np.abs(after_shot.astype(int) - before_shot.astype(int)).max(axis=2)
    return int(np.count_nonzero(d > 0))


def sky_spread(path):
    """Largest difference of the sky's median between the four corners."""
    from astropy.io import fits
    data = fits.getdata(path).astype(float)
    plane = data if data.ndim == 2 else data[0]
    h, w = plane.shape
    s = 24
    corners = [plane[:s, :s], plane[:s, w - s:], plane[h - s:, :s], plane[h - s:, w - s:]]
    medians = [float(np.median(c)) for c in corners]
    return max(medians) - min(medians)


def green(shot):
    """Pixels in the plane's curve colour."""
    return int(np.count_nonzero(np.all(shot == (0, 255, 0), axis=2)))


def runs(mask):
    """(start, end) of the runs of True in a 1-D mask, end exclusive."""
    out, start = [], None
    for i, v in enumerate(list(mask) + [False]):
        if v and start is None:
            start = i
        elif not v and start is not None:
            out.append((start, i))
            start = None
    return out


def thumbnail_box(shot):
    """(left, top, right, bottom) of the point thumbnail in the dialog."""
    h, w, _ = shot.shape
    # The dialog's background: the commonest colour of its right edge.
    edge = shot[:, w - 6:w - 2].reshape(-1, 3)
    colours, counts = np.unique(edge, axis=0, return_counts=True)
    background = colours[counts.argmax()]
    left_part = shot[:, : int(w * 0.6)]
    foreign = np.any(left_part != background, axis=2)
    rows = runs(foreign.mean(axis=1) > 0.5)
    rows = [r for r in rows if r[1] - r[0] > 60]
    if not rows:
        return None
    top, bottom = rows[0]
    cols = runs(foreign[top:bottom].mean(axis=0) > 0.9)
    cols = [c for c in cols if c[1] - c[0] > 60]
    if not cols:
        return None
    left, right = max(cols, key=lambda c: c[1] - c[0])
    return left, top, right, bottom


def star_free_points(path):
    """Five sample points (image x, y, rows from the top as the program
    reads the file) near the corners and the centre whose surroundings
    hold no star: a box median on a star would tilt the fitted plane."""
    from astropy.io import fits
    plane = fits.getdata(path).astype(float)
    plane = plane if plane.ndim == 2 else plane[0]
    h, w = plane.shape
    points = []
    for fx, fy in ((0.15, 0.15), (0.85, 0.15), (0.15, 0.85), (0.85, 0.85), (0.5, 0.5)):
        best = None
        cx, cy = int(w * fx), int(h * fy)
        for y in range(max(8, cy - 20), min(h - 8, cy + 20)):
            for x in range(max(8, cx - 20), min(w - 8, cx + 20)):
                peak = plane[y - 7:y + 8, x - 7:x + 8].max()
                if best is None or peak < best[0]:
                    best = (peak, x, y)
        points.append((best[1], best[2]))
    return points, (h, w)


def main():
    lumivex, sample, work = sys.argv[1:4]
    sky_points, sample_shape = star_free_points(sample)
    os.makedirs(work, exist_ok=True)
    image = os.path.join(work, "..", os.path.basename(work) + "-image.fits")
    shutil.copyfile(sample, image)
    stamp = os.stat(image).st_mtime_ns
    try:
        p = Program(lumivex, os.path.join(work, "run"), [image])
    except DriveError as e:
        fail(str(e))
    try:
        main_window = p.main_window()
        p.focus(main_window)
        before_shot = p.settled_screenshot(main_window, what="the first view")
        before = set(p.all_windows())
        replies = []
        sender = threading.Thread(target=lambda: replies.append(p.take("menu:ID_FLAT")))
        sender.start()
        dialog = p.wait_new_window(before, "the flattening dialog")
        if not p.name(dialog).startswith("周辺減光/カブリ補正"):
            fail("the new window is %r" % p.name(dialog), p)
        shot = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the flattening dialog")
        p.focus(dialog)
        # The kind combo by its caption's mnemonic: "カブリ" is the second item.
        p.keys(dialog, "alt+m", "Home", "Down")
        kind_shot = p.settled_screenshot(dialog, lambda s: green(s) > 20, "the light-pollution arrow", 10)
        # The plane's arrow is drawn in green in graph mode only: point mode
        # is then switched on by its mnemonic.
        if green(kind_shot) > 20:
            p.keys(dialog, "alt+o")
        point_shot = p.settled_screenshot(dialog, lambda s: green(s) == 0, "the point thumbnail", 10)
        if green(point_shot):
            fail("point mode did not come on", p)
        box = thumbnail_box(point_shot)
        if box is None:
            fail("no point thumbnail found on the dialog", p)
        left, top, right, bottom = box
        x0, y0, _, _ = p.geometry(dialog)
        # The image is shown reduced (never enlarged) and centred.
        h, w = sample_shape
        scale = min(1.0, (right - left) / w, (bottom - top) / h)
        ox = left + ((right - left) - w * scale) / 2
        oy = top + ((bottom - top) - h * scale) / 2
        for sx, sy in sky_points:
            x = x0 + int(ox + (sx + 0.5) * scale)
            y = y0 + int(oy + (sy + 0.5) * scale)
            # Each click is taken once its point is drawn, so that no two
            # clicks come close enough to read as a double click.
            drawn = green(p.screenshot(dialog))
            p.xdotool("mousemove", str(x), str(y))
            p.xdotool("click", "1")
            p.settled_screenshot(dialog, lambda s: green(s) > drawn, "the point at (%d, %d)" % (sx, sy))
        points_shot = p.settled_screenshot(dialog, lambda s: green(s) > 40, "the points", 10)
        if green(points_shot) <= 40:
            fail("the clicked points are not drawn", p)
        p.press_until_gone(dialog, "Return")
        p.join(sender)
        after_shot = p.settled_screenshot(main_window, lambda s: changed(before_shot, s) >= 1000, "the view", 30)
        p.save(image, stamp, replies)
        alive = p.alive()
    except DriveError as e:
        fail(str(e), p)
    p.kill()
    if not alive:
        fail("the program ended during the dialog")
    if not replies or replies[0] != b"1\n":
        fail("menu:ID_FLAT was answered %r" % replies)
    from PIL import Image
    for name, picture in (("before", before_shot), ("dialog", shot), ("points", points_shot), ("after", after_shot)):
        Image.fromarray(picture).save(os.path.join(work, name + ".png"))
    if shot.std() < 10:
        fail("the flattening dialog shows no content")
    n = changed(before_shot, after_shot)
    if n < 1000:
        fail("the view did not follow the flattening: %d pixels changed" % n)
    if os.stat(image).st_mtime_ns == stamp:
        fail("the image was not saved")
    steps = [s for s in saved_statements(image) if "planar_flattening" in s]
    if len(steps) != 1:
        fail("the saved history holds %d planar flattening steps: %r" % (len(steps), steps))
    m = re.search(r"points\s*=\s*\[([^\]]*)\]", steps[0])
    numbers = [int(v) for v in m.group(1).split(",") if v.strip()] if m else []
    if len(numbers) != 10:
        fail("the saved step does not hold five points: %r" % steps[0])
    before_spread, after_spread = sky_spread(sample), sky_spread(image)
    if not (before_spread > 50 and after_spread < 0.1 * before_spread):
        fail("the saved sky is not flat: corner medians %.1f apart, %.1f before" % (after_spread, before_spread))
    print("ok: sky corners %.1f apart, %.1f before; %d view pixels changed; thumbnail at %r; saved %s" %
          (after_spread, before_spread, n, box, steps[0]))


if __name__ == "__main__":
    main()
