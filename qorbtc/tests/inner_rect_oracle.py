"""Checks trimming rectangles against shapely.

Each input line: aw ah bw bh x y r s found left top right bottom, for the
frame rectangle A = (0, 0, aw, ah), the reference B = (0, 0, bw, bh) moved
by the shift (x, y), the rotation r (degrees, clockwise on the screen with
y down) and the scale s about its centre, and the rectangle that was found.
The expected rectangle is the largest one centred in A whose corners lie on
A's diagonals inside both A and the placed B, truncated toward zero and
moved one pixel inward. Prints one line per disagreement; exit status 1
when there is any.
"""
import math
import sys

from shapely.geometry import LineString, Point, Polygon, box


def placed_outline(bw, bh, x, y, r, s):
    hw, hh = bw * 0.5, bh * 0.5
    c, sn = math.cos(math.radians(r)), math.sin(math.radians(r))
    pts = []
    for ux, uy in ((-hw, -hh), (hw, -hh), (hw, hh), (-hw, hh)):
        pts.append((s * (c * ux - sn * uy) + x + hw, s * (sn * ux + c * uy) + y + hh))
    return Polygon(pts)


def expected(aw, ah, b):
    a = box(0, 0, aw, ah)
    cx, cy = aw * 0.5, ah * 0.5
    if not b.buffer(1e-6).contains(Point(cx, cy)):
        return "empty"
    both = a.intersection(b)
    t = 1.0
    for corner in ((0, 0), (aw, 0), (0, ah), (aw, ah)):
        ray = LineString([(cx, cy), corner])
        t = min(t, both.intersection(ray).length / ray.length)
    dx, dy = t * cx, t * cy
    rect = (math.trunc(cx - dx) + 1, math.trunc(cy - dy) + 1, math.trunc(cx + dx) - 1, math.trunc(cy + dy) - 1)
    return t, rect


def main():
    failures = 0
    for n, line in enumerate(open(sys.argv[1])):
        v = line.split()
        aw, ah, bw, bh = (int(q) for q in v[:4])
        x, y, r, s = (float(q) for q in v[4:8])
        found = int(v[8])
        got = tuple(int(q) for q in v[9:13])
        b = placed_outline(bw, bh, x, y, r, s)
        exp = expected(aw, ah, b)
        why = None
        if exp == "empty":
            if found != 1 or got != (0, 0, 0, 0):
                why = "centre uncovered: want an empty rectangle"
        else:
            t, rect = exp
            usable = rect[2] - rect[0] > 0 and rect[3] - rect[1] > 0
            if not found:
                # Nothing found is right when B covers A or nothing fits.
                if usable and t < 1.0 - 1e-9:
                    why = "nothing found, want %s (t %.9f)" % (rect, t)
            elif not usable:
                why = "found a rectangle where none fits"
            else:
                if max(abs(g - e) for g, e in zip(got, rect)) > 1:
                    why = "want %s" % (rect,)
                inside = box(*got)
                if not a_contains(aw, ah, inside) or not b.buffer(1e-6).contains(inside):
                    why = (why or "") + " not inside A and the placed B"
        if why:
            failures += 1
            print("case %d (%s): got %d %s: %s" % (n, " ".join(v[:8]), found, got, why))
    return 1 if failures else 0


def a_contains(aw, ah, rect):
    return box(0, 0, aw, ah).buffer(1e-9).contains(rect)


if __name__ == "__main__":
    sys.exit(main())
