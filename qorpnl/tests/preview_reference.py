"""Reference of the preview block grid and its hand-out order.

Usage: preview_reference.py TYPE WIDTH HEIGHT X0 Y0 X1 Y1 [PX PY]
Prints the grid ("cols rows bw bh"), then one line per handed-out block
("left top right bottom neighbours percent") until every block is done,
each block marked done before the next call.
"""
import math
import sys


def grid(kind, w, h):
    if kind == 0:
        cols, rows = math.ceil(w / 500), math.ceil(h / 500)
        bw, bh = math.ceil(w / cols), math.ceil(h / rows)
        return math.ceil(w / bw), math.ceil(h / bh), bw, bh
    if kind == 2:
        return 1, 1, w, h
    rows = math.ceil(h / 48)
    bh = math.ceil(h / rows)
    return 1, math.ceil(h / bh), w, bh


def main():
    kind, w, h = (int(a) for a in sys.argv[1:4])
    x0, y0, x1, y1 = (float(a) for a in sys.argv[4:8])
    pref = tuple(float(a) for a in sys.argv[8:10]) if len(sys.argv) > 9 else None
    cols, rows, bw, bh = grid(kind, w, h)
    print(cols, rows, bw, bh)
    done = [[False] * cols for _ in range(rows)]
    c0, c1 = max(0, int(x0) // bw), min(int(x1) // bw, cols - 1)
    r0, r1 = max(0, int(y0) // bh), min(int(y1) // bh, rows - 1)
    while True:
        percent = int(sum(map(sum, done)) / (cols * rows) * 100)
        pick = None
        if pref is not None:
            pc, pr = int(pref[0]) // bw, int(pref[1]) // bh
            if c0 <= pc <= c1 and r0 <= pr <= r1 and not done[pr][pc]:
                pick = (pc, pr)
        cells = [(c, r) for r in range(r0, r1 + 1) for c in range(c0, c1 + 1)]
        cells += [(c, r) for r in range(rows) for c in range(cols)]
        if pick is None:
            pick = next(((c, r) for c, r in cells if not done[r][c]), None)
        if pick is None:
            break
        c, r = pick

        def is_done(cc, rr):
            return 0 <= cc < cols and 0 <= rr < rows and done[rr][cc]

        flags = ((0x1000000 if is_done(c, r - 1) else 0) + (0x10000 if is_done(c - 1, r) else 0)
                 + (0x100 if is_done(c + 1, r) else 0) + (0x1 if is_done(c, r + 1) else 0))
        print(c * bw, r * bh, min((c + 1) * bw, w), min((r + 1) * bh, h), flags, percent)
        done[r][c] = True


main()
