#!/usr/bin/python3
"""The whole program's resident peak while it opens one large float FITS
image, beside astropy's process reading the same file, in the same run.

    measure_open_peak.py LUMIVEX [--width W] [--height H] [--repeats N]

LUMIVEX is the built program (build/bin/lumivex). The program runs on a
virtual display (xvfb-run) with private settings and folders, opens the file
and is read once its first screenshot is written (the image shows): its
VmHWM then is the open's peak. The peer is Debian's python3 importing astropy
and reading the file into new memory (memmap=False), its peak taken from the
accounting of /usr/bin/time. Prints both peaks in MiB per repeat,
their ratio (ours / astropy's), the medians and the 1-minute load, then
both peaks for a 64 x 64 image: what the processes hold before any image.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile

import numpy as np
from astropy.io import fits

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "tools", "sample"))
import drive_headless  # noqa: E402

PEER = """
import sys
from astropy.io import fits
data = fits.getdata(sys.argv[1], memmap=False)
assert data.size > 0
"""


def load():
    with open("/proc/loadavg") as f:
        return f.read().split()[0]


def vm_hwm_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise RuntimeError("no VmHWM for %d" % pid)


def program_pids(exe, marker):
    """The running processes of the program whose environment holds `marker`
    (xvfb-run starts it as a child of its shell, so it is found by its
    executable; other runs of the same program on the machine have other
    private folders)."""
    real = os.path.realpath(exe)
    found = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            if os.path.realpath("/proc/%s/exe" % entry) != real:
                continue
            with open("/proc/%s/environ" % entry, "rb") as f:
                if marker.encode() in f.read().split(b"\0"):
                    found.append(int(entry))
        except OSError:
            pass
    return found


def program_peak(exe, path, work):
    env = dict(os.environ)
    for name in ("runtime", "cache", "config", "data"):
        os.makedirs(os.path.join(work, name), mode=0o700, exist_ok=True)
    env.update({
        "LUMIVEX_SETTINGS_USER": os.path.join(work, "user.reg"),
        "LUMIVEX_SETTINGS_MACHINE": os.path.join(work, "machine.reg"),
        "XDG_CACHE_HOME": os.path.join(work, "cache"),
        "XDG_CONFIG_HOME": os.path.join(work, "config"),
        "XDG_DATA_HOME": os.path.join(work, "data"),
        "XDG_RUNTIME_DIR": os.path.join(work, "runtime"),
    })
    marker = "XDG_RUNTIME_DIR=" + env["XDG_RUNTIME_DIR"]
    peaks = []

    def on_screenshot(_):
        pids = program_pids(exe, marker)
        if len(pids) != 1:
            raise drive_headless.RunError("expected one program process, found %r" % pids)
        peaks.append(vm_hwm_kib(pids[0]))

    status, output, _ = drive_headless.run_headless(exe, [path], env, os.path.join(work, "window.png"),
                                                    on_screenshot=on_screenshot, timeout=300)
    if status != 0 or not peaks:
        raise RuntimeError("the program run failed (%d):\n%s" % (status, output))
    return peaks[0] / 1024.0


def peer_peak(path):
    # Through /usr/bin/time: a child forked from this script would start
    # its accounting at this process's size (the kernel keeps the high-water
    # mark of the image replaced by exec).
    r = subprocess.run(["/usr/bin/time", "-f", "peak %M", "/usr/bin/python3", "-c", PEER, path],
                       stderr=subprocess.PIPE, text=True)
    lines = [l for l in r.stderr.splitlines() if l.startswith("peak ")]
    if r.returncode != 0 or not lines:
        raise RuntimeError("astropy's read failed:\n" + r.stderr)
    return int(lines[-1].split()[1]) / 1024.0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lumivex")
    parser.add_argument("--width", type=int, default=6000)
    parser.add_argument("--height", type=int, default=4000)
    parser.add_argument("--repeats", type=int, default=3)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "large.fits")
        rng = np.random.default_rng(7)
        fits.writeto(path, rng.random((args.height, args.width), dtype=np.float32))
        ours, theirs = [], []
        for i in range(args.repeats):
            theirs.append(peer_peak(path))
            ours.append(program_peak(args.lumivex, path, os.path.join(work, "run%d" % i)))
            print("repeat %d: lumivex %.1f MiB, astropy %.1f MiB, ratio %.2f, load %s" %
                  (i, ours[-1], theirs[-1], ours[-1] / theirs[-1], load()), flush=True)
        a, b = statistics.median(ours), statistics.median(theirs)
        print("median: lumivex %.1f MiB, astropy %.1f MiB, ratio %.2f (%dx%d float)" %
              (a, b, a / b, args.width, args.height))
        # What each process holds before any image: the share of the peak
        # that the image itself adds is the difference.
        small = os.path.join(work, "small.fits")
        fits.writeto(small, np.zeros((64, 64), dtype=np.float32))
        own, peer = program_peak(args.lumivex, small, os.path.join(work, "small")), peer_peak(small)
        print("64x64 float: lumivex %.1f MiB, astropy %.1f MiB; the image adds %.1f and %.1f MiB (%.2f x %.1f MiB "
              "of pixels)" % (own, peer, a - own, b - peer, (a - own) / (args.width * args.height * 4 / 2**20),
                              args.width * args.height * 4 / 2**20))
    return 0


if __name__ == "__main__":
    sys.exit(main())
