#!/usr/bin/python3
"""Independent numpy model of the chroma histograms of the Lab colour
adjustment form: grid columns and the runs of the ln-scaled curve.

lab_histogram_oracle.py IN OUT
    IN: one case a line, "factor w h count0 count1 ...".
    OUT: per case one line, "grid x0 x1 ... | run x,y x,y ... | run ...".
"""
import sys

import numpy as np


def drawing(factor, w, h, counts):
    shown = []
    for x in (75, 150, 225):
        if x > w:
            break
        shown.append(x)
    counts = np.asarray(counts, dtype=np.float64)
    logs = np.where(counts > 0, np.log(np.maximum(counts, 1)), 0.0)
    top = int(np.floor(logs.max())) if len(logs) else 0
    runs = []
    if top > 0 and h > 0:
        s = h / top
        bottom = True
        for i, v in enumerate(logs):
            x = np.floor(i * factor * 1.5)
            if x > w:
                break
            y = max(h - int(np.floor(v * s)), 0)
            if bottom or not runs:
                runs.append([(int(x), y)])
            else:
                runs[-1].append((int(x), y))
            bottom = y == h
    return shown, runs


def main():
    src, dst = sys.argv[1:3]
    with open(src) as f, open(dst, "w") as out:
        for line in f:
            words = line.split()
            factor, w, h = float(words[0]), int(words[1]), int(words[2])
            grid, runs = drawing(factor, w, h, [int(c) for c in words[3:]])
            text = "grid" + "".join(" %d" % x for x in grid)
            for run in runs:
                text += " | run " + " ".join("%d,%d" % p for p in run)
            out.write(text + "\n")


if __name__ == "__main__":
    main()
