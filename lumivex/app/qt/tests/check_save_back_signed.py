#!/usr/bin/env python3
"""A save back keeps a signed TIFF signed with its values. The 16-bit TIFF
of signed samples (SampleFormat 2, values -1430 ... 1380) opened and flipped
(左右反転); Ctrl+S, Return on the TIFF options (16 ビット is offered): no
question, and the file holds numpy's mirror of its samples, int16 as
tifffile reads it.

usage (on a virtual display): check_save_back_signed.py LUMIVEX WORKDIR
"""
import os
import shutil
import sys

import numpy as np
import tifffile

from check_save_back_loss import open_tiff
from program_driver import DriveError, digest, fail
from save_back_checks import exit_cleanly, flip_and_save, saved_unasked


def main():
    program, work = sys.argv[1], os.path.abspath(sys.argv[2])
    shutil.rmtree(work, ignore_errors=True)
    files = os.path.join(work, "files")
    os.makedirs(files)
    path = os.path.join(files, "signed.tif")
    rng = np.random.default_rng(11)
    data = rng.integers(-1430, 1381, (24, 32)).astype(np.int16)
    data[0, 0], data[-1, -1] = -1430, 1380
    tifffile.imwrite(path, data, photometric="minisblack")
    original = digest(path)
    p = None
    try:
        p, window, report, commands = open_tiff(program, work, path)
        main = p.name(window)
        before = flip_and_save(p, window, commands, "TIFF")
        # The file replaced (in one rename: what is read then is the whole
        # save), or a window (a question) in its place.
        saved_unasked(p, before, main, lambda: digest(path) != original, report)
        exit_cleanly(p)
    except DriveError as e:
        fail(str(e), p)
    finally:
        if p:
            p.kill()
    saved = tifffile.imread(path)
    sample_format = tifffile.TiffFile(path).pages[0].tags["SampleFormat"].value
    if saved.dtype != np.int16 or sample_format != 2:
        fail("the file became %s (SampleFormat %r), not signed 16-bit" % (saved.dtype, sample_format))
    if not np.array_equal(saved, data[:, ::-1]):
        fail("the saved samples are not the mirror: %d of %d differ" % (np.count_nonzero(saved != data[:, ::-1]),
                                                                           data.size))
    print("ok: the signed TIFF came back signed 16-bit holding the mirror of its samples")


if __name__ == "__main__":
    main()
