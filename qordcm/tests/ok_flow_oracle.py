"""numpy model of a dialog's OK: the test operation adds 1 to the unprocessed
source inside the processed rectangle, then the result is blended with the
source through the selection box or the mask image.

Arguments: case.json (shape, rect, selection, mask) and the output path. The
source and the mask are raw float32 files (plane, line, column order)."""
import json
import sys

import numpy as np


def main():
    case = json.load(open(sys.argv[1]))
    planes, h, w = case["planes"], case["height"], case["width"]
    src = np.fromfile(case["source"], dtype=np.float32).reshape(planes, h, w)
    out = src.copy()
    left, top, right, bottom = case["rect"]
    left, right = min(max(left, 0), w), min(max(right, 0), w)
    top, bottom = min(max(top, 0), h), min(max(bottom, 0), h)
    proc = src.copy()
    proc[:, top:bottom, left:right] = src[:, top:bottom, left:right] + np.float32(1)
    region = np.zeros((h, w), dtype=bool)
    region[top:bottom, left:right] = True
    result = proc.copy()
    sel = case.get("selection")
    if sel is not None:
        sl, st, sr, sb = sel["box"]
        inside = np.zeros((h, w), dtype=bool)
        # A box selection spans in..out inclusive on its lines.
        inside[st:sb, sl:sr + 1] = True
        if sel["reverse"]:
            inside = ~inside
        keep = inside | ~region
        result = np.where(keep[None, :, :], proc, src)
    mask = case.get("mask")
    if mask is not None:
        m = np.fromfile(mask["file"], dtype=np.float32).reshape(h, w)
        m0, m1 = np.float32(mask["m0"]), np.float32(mask["m1"])
        wgt = np.clip((m - m0) * (np.float32(1) / (m1 - m0)), 0, 1).astype(np.float32)
        if mask["reverse"]:
            blended = proc + wgt * (src - proc)
        else:
            blended = src + wgt * (proc - src)
        result = np.where(region[None, :, :], blended, src).astype(np.float32)
    out = result.astype(np.float32)
    out.tofile(sys.argv[2])


main()
