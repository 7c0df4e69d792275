import os, sys, threading, time
import numpy as np
from astropy.io import fits
from program_driver import DriveError, Program, fail
lumivex, sample, work = sys.argv[1:4]
os.makedirs(work, exist_ok=True)
data = fits.getdata(sample).astype(np.float32)
big = np.tile(data, (4, 4))
images = []
for i, (dx, dy) in enumerate([(0, 0), (7, 3), (-5, 6), (3, -4), (2, 2), (-3, 1)]):
    image = os.path.join(work, "..", os.path.basename(work) + "-%d.fits" % i)
    fits.PrimaryHDU(np.roll(big, (dy, dx), axis=(0, 1))).writeto(image, overwrite=True)
    images.append(image)
p = Program(lumivex, os.path.join(work, "run"), images, timeout=200)
p.focus(p.main_window())
before = set(p.all_windows())
replies = []
sender = threading.Thread(target=lambda: replies.append(p.command("menu:ID_BTC_STACK")))
sender.start()
dialog = p.wait_new_window(before, "the batch stacking dialog")
start = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the batch stacking dialog")
p.keys(dialog, "alt+m", "Down", "Down")
time.sleep(0.5)
p.keys(dialog, "alt+e")
time.sleep(0.3)
p.keys(dialog, "alt+e")
print("pressed twice", flush=True)
time.sleep(3)
before = set(p.all_windows())
p.keys(dialog, "Escape")
deadline = time.time() + 30
question = None
while question is None and time.time() < deadline:
    new = [w for w in p.all_windows() if w not in before and p.name(w) not in ("", "lumivex")]
    question = new[0] if new else None
    time.sleep(0.1)
print("question", question, question and p.name(question), flush=True)
from PIL import Image
Image.fromarray(p.screenshot()).save("/work/main/build/test-tmp/abort-root.png")
p.press_until_gone(question, "Return")
p.wait_gone(dialog)
sender.join(30)
print("dialog gone; replies", replies, flush=True)
p.command("menu:ID_APP_EXIT")
t = time.time()
while time.time() - t < 20 and p.alive():
    time.sleep(0.2)
print("alive after exit:", p.alive(), [p.name(w) for w in p.all_windows()])
p.screenshot(p.main_window()) if p.alive() else None
import shutil
if p.alive():
    shutil.copy(os.path.join(p.work, "shot.png"), "/work/main/build/test-tmp/abort-shot.png")
p.kill()
