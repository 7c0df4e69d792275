"""The clipboard face against another process on an X display: pictures put
on the clipboard by xclip read as Pillow decodes them, and our copy read
back by xclip as image/png decodes in Pillow to the display bitmap."""
import io
import os
import subprocess
import sys
import tempfile

from PIL import Image

probe = sys.argv[1]
work = tempfile.mkdtemp(dir=os.environ.get("LUMIVEX_TEST_TMP"))
failures = []


def check(ok, what):
    if not ok:
        failures.append(what)
        print("FAIL", what)


def offer(png):
    # xclip stays in the background serving the selection until another
    # owner takes it.
    return subprocess.Popen(["xclip", "-selection", "clipboard", "-t", "image/png", "-i", png],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


for mode, planes in (("L", 1), ("RGB", 3)):
    picture = Image.new(mode, (29, 13))
    picture.putdata([(x * 9 + y * 3) % 256 if mode == "L" else ((x * 9) % 256, (y * 19) % 256, (x * y) % 256)
                     for y in range(13) for x in range(29)])
    png = os.path.join(work, mode + ".png")
    picture.save(png)
    server = offer(png)
    try:
        out = os.path.join(work, mode + ".out")
        rc = subprocess.run([probe, "read", out], timeout=60).returncode
        check(rc == 0, f"{mode}: read code {rc}")
        if rc == 0:
            data = open(out, "rb").read()
            head, pixels = data.split(b"\n", 1)
            check(head == f"{planes} 29 13".encode(), f"{mode}: shape {head}")
            check(pixels == Image.open(png).tobytes(), f"{mode}: pixels differ from Pillow's decode")
    finally:
        server.kill()
        server.wait()

out = os.path.join(work, "copy.rgb")
writer = subprocess.Popen([probe, "write", out], stdin=subprocess.PIPE, stdout=subprocess.PIPE)
try:
    check(writer.stdout.readline().strip() == b"ready", "write: probe not ready")
    png = subprocess.run(["xclip", "-selection", "clipboard", "-t", "image/png", "-o"], capture_output=True,
                         timeout=60).stdout
    decoded = Image.open(io.BytesIO(png)).convert("RGB")
    check(decoded.size == (37, 21), f"write: size {decoded.size}")
    check(decoded.tobytes() == open(out, "rb").read(), "write: xclip's picture differs from the display bitmap")
    targets = subprocess.run(["xclip", "-selection", "clipboard", "-t", "TARGETS", "-o"], capture_output=True,
                             timeout=60).stdout.decode()
    check("application/x-lumivex2-image" in targets.split(), f"write: targets {targets!r}")
finally:
    writer.stdin.close()
    writer.wait(timeout=60)

sys.exit(1 if failures else 0)
