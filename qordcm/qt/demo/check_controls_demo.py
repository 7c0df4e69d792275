#!/usr/bin/env python3
"""The controls' demo on a virtual X display: the screen must show each
control as the control renders itself (the two linked preview windows, the
profile and the surface of the bundled sample).

usage (on a virtual display): check_controls_demo.py DEMO SAMPLE.fits WORKDIR
"""
import os
import shutil
import subprocess
import sys
import time

import numpy as np
from astropy.io import fits
from PIL import Image


def fail(message):
    print("FAIL:", message)
    sys.exit(1)


def main():
    demo, sample, work = sys.argv[1:4]
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    data = np.asarray(fits.getdata(sample), dtype=np.float32)
    if data.ndim != 2:
        data = data[0]
    h, w = data.shape
    raw = os.path.join(work, "sample.raw")
    data.tofile(raw)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb")
    proc = subprocess.Popen([demo, raw, str(w), str(h), os.path.join(work, "out")], env=env)
    try:
        ready = os.path.join(work, "out", "ready")
        # Waits end on their conditions; only a demo that is really stuck
        # (not one slowed by a loaded machine) reaches this deadline, below
        # the test's own limit.
        deadline = time.monotonic() + 150
        while not os.path.exists(ready):
            if proc.poll() is not None:
                fail("the demo ended with %d" % proc.returncode)
            if time.monotonic() > deadline:
                fail("the demo never showed its controls")
            time.sleep(0.2)
        shot_path = os.path.join(work, "screen.png")
        # The window may still be mapping: tries until the deadline, each
        # compared whole.
        problems = []
        while True:
            subprocess.run(["import", "-window", "root", shot_path], check=True, timeout=60)
            shot = np.asarray(Image.open(shot_path).convert("RGB")).astype(int)
            problems = []
            for line in open(os.path.join(work, "out", "layout.txt")):
                name, x, y, cw, ch = line.split()
                x, y, cw, ch = int(x), int(y), int(cw), int(ch)
                own = np.asarray(Image.open(os.path.join(work, "out", name + ".png")).convert("RGB")).astype(int)
                part = shot[y:y + ch, x:x + cw]
                if part.shape != own.shape:
                    problems.append("%s lies off the screen" % name)
                    continue
                differ = np.any(part != own, axis=2).mean()
                if differ > 0.002:
                    problems.append("%s differs on %.2f %% of its pixels" % (name, 100 * differ))
                # Each control draws something besides its background,
                # the commonest colour.
                flat = own.reshape(-1, 3)
                colours, counts = np.unique(flat, axis=0, return_counts=True)
                if counts.max() > 0.995 * len(flat):
                    problems.append("%s is blank" % name)
            if not problems or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        if problems:
            fail("; ".join(problems))
        print("ok: the four controls on the screen match their own renderings")
    finally:
        proc.terminate()
        try:
            proc.wait(timeout=30)
        except subprocess.TimeoutExpired:
            proc.kill()


if __name__ == "__main__":
    main()
