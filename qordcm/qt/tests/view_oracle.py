"""numpy renderings of a stretch copy, the preview window's picture.

Arguments: RAW (uint8 h x w x 3, red green blue) H W OUT_H OUT_W
sx sy sw sh dx dy dw dh MODE, MODE "nearest" or "area". The source
rectangle (sx, sy, sw, sh) is stretched onto (dx, dy, dw, dh) of a black
OUT_W x OUT_H picture; source pixels outside the image are not drawn.
Prints the picture as raw uint8 red green blue on stdout.
"""
import sys

import numpy as np

raw, h, w, oh, ow = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
sx, sy, sw, sh, dx, dy, dw, dh = (int(v) for v in sys.argv[6:14])
mode = sys.argv[14]
img = np.fromfile(raw, dtype=np.uint8).reshape(h, w, 3).astype(np.float64)
out = np.zeros((oh, ow, 3), dtype=np.float64)
drawn = np.zeros((oh, ow), dtype=bool)
fx, fy = sw / dw, sh / dh
for Y in range(max(dy, 0), min(dy + dh, oh)):
    for X in range(max(dx, 0), min(dx + dw, ow)):
        if mode == "nearest":
            u = sx + int(np.floor((X - dx + 0.5) * fx))
            v = sy + int(np.floor((Y - dy + 0.5) * fy))
            if 0 <= u < w and 0 <= v < h:
                out[Y, X] = img[v, u]
                drawn[Y, X] = True
        else:
            # The mean of the source area the pixel covers, partial pixels
            # weighted by their share.
            a0, a1 = sx + (X - dx) * fx, sx + (X - dx + 1) * fx
            b0, b1 = sy + (Y - dy) * fy, sy + (Y - dy + 1) * fy
            acc, wsum = np.zeros(3), 0.0
            for v in range(int(np.floor(b0)), int(np.ceil(b1))):
                wy = min(b1, v + 1) - max(b0, v)
                for u in range(int(np.floor(a0)), int(np.ceil(a1))):
                    wx = min(a1, u + 1) - max(a0, u)
                    if 0 <= u < w and 0 <= v < h and wx > 0 and wy > 0:
                        acc += img[v, u] * wx * wy
                        wsum += wx * wy
            if wsum > 0:
                out[Y, X] = acc / wsum
                drawn[Y, X] = True
sys.stdout.buffer.write(np.rint(out).astype(np.uint8).tobytes())
sys.stdout.buffer.write(drawn.astype(np.uint8).tobytes())
