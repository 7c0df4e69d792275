#!/usr/bin/env python3
"""A recording stopped inside its last frame, opened by name as a user opens
it (`lumivex cut.avi`): a monochrome camera's uncompressed AVI of 64 × 48,
five frames of 8-bit grey indices (qormov/tests/palette_avi.py), the file
ending a byte before the fifth frame's end. In the movie window, 実行(&R)
(clicked) composites the range, all five frames: the frame pass
meets the fifth, which the file does not hold whole, and says so with the
one box 「grab failed.」 (read from the program's dialog record); Return
closes it, and the program lives on and ends by its exit command with
status 0.

usage (on a virtual display): check_movie_composite_cut.py LUMIVEX WORKDIR
"""
import os
import sys

import numpy as np

from batch_files import answer
from check_movie_capture import close_movie_window
from program_driver import BOX_CAPTION, DriveError, Program, fail, reported_boxes

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "..", "qormov", "tests"))
import palette_avi  # noqa: E402 - the movie writer of the reader's tests, found through the path above

W, H, FRAMES = 64, 48, 5
# The centre of 実行(&R) as parts of the movie window's width and height.
RUN = (382 / 446, 538 / 682)


def write_movie(path):
    x, y = np.meshgrid(np.arange(W), np.arange(H))
    frames = [((x * 4 + y + 40 * k) % 256).astype(np.uint8).tobytes() for k in range(FRAMES)]
    palette_avi.write(path, W, H, frames, palette_avi.grey_palette(8))
    palette_avi.cut_last_frame(path, 1)


def main():
    lumivex, work = sys.argv[1], os.path.abspath(sys.argv[2])
    os.makedirs(work, exist_ok=True)
    movie = os.path.join(work, "cut.avi")
    write_movie(movie)
    report = os.path.join(work, "dialogs.jsonl")
    if os.path.exists(report):
        os.remove(report)
    os.environ["LUMIVEX_DIALOG_REPORT"] = report
    p = None
    try:
        p = Program(lumivex, os.path.join(work, "run"), [movie], wait_image=False)
        dialog = p.wait_window("動画 \\[ cut.avi \\]", "the movie window")
        p.settled_screenshot(dialog, lambda s: s.std() >= 2, "the movie window")
        seen = len(reported_boxes(report))
        # 実行(&R) shares its access key with 切り抜き(&R), which Alt+R only
        # focuses in turn: the button is clicked, at its place in the
        # window's layout (the right of the コンポジット group's row).
        x, y, w, h = p.geometry(dialog)
        p.xdotool("mousemove", str(x + round(w * RUN[0])), str(y + round(h * RUN[1])))
        p.xdotool("click", "1")
        p.wait_condition(lambda: p.windows(BOX_CAPTION), "message box after 実行(&R)")
        texts = [b["text"] for b in p.poll(lambda: reported_boxes(report)[seen:])]
        answer(p, p.windows(BOX_CAPTION)[-1])
        if not p.alive():
            fail("the program ended after the composite (status %d)" % p.proc.returncode, p)
        # Escape leaves the program without documents.
        close_movie_window(p, dialog)
        texts += [b["text"] for b in reported_boxes(report)[seen + len(texts):]]
        _, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    # The record holds a box's text as the box lays it out, in lines.
    texts = [t.replace("\n", "") for t in texts]
    if texts != ["grab failed."]:
        fail("実行 over the cut frame showed the boxes %r, not the one 「grab failed.」" % texts)
    if status != 0:
        fail("the program ended with status %d:\n%s" % (status, p.log()))
    print("ok: 実行 over a frame the movie does not hold whole said 「grab failed.」")


if __name__ == "__main__":
    main()
