#!/usr/bin/env python3
"""The three open commands of the File menu that name a file's kind, in the
real program and by the keyboard as a person uses the menu: "フォトCD(P)..."
opens a Photo CD pack (ImageMagick's, as the reader's tests make it) at
each of the three plain resolutions chosen in its question; "符号なし
FITS(U)..." opens a FITS file of unsigned 16-bit values written without
BZERO; 4Base, offered by the question but not decoded, is refused with a
message and makes no window; "バイトイメージ(B)..." opens a headerless file of big-endian 16-bit
values laid out through its question, and so does "開く(O)..." chosen with
Alt held. Each opened image is saved as FITS and its pixels are checked with
numpy: the Photo CD images against ImageMagick's decode of the same
resolution (mean difference at most 2 of 255), the others exactly. The two
questions' pictures are kept for the reviewer. The packs are listed in the
recent files with their resolution tags, and the Base/16 entry reopens at
Base/16 without a question.

usage (on a virtual display): check_special_opens.py LUMIVEX SAMPLE WORKDIR PCD_SCRIPT
"""
import os
import shutil
import subprocess
import sys
import warnings

import numpy as np
from astropy.io import fits
from PIL import Image

from program_driver import UNTITLED, DriveError, Program, fail, read_settings

OPEN_TITLE = "画像ファイルを開く"
PCD_TITLE = "フォトCD読み込み設定"
RAW_TITLE = "バイトイメージ読み込み設定"
SIZES = {1: (192, 128), 2: (384, 256), 3: (768, 512)}


def ppm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    width, height = int(fields[1]), int(fields[2])
    pixels = np.frombuffer(data[at + 1:at + 1 + width * height * 3], dtype=np.uint8)
    return pixels.reshape(height, width, 3)


def saved_pixels(path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as f:
            f.verify("exception")
            return np.asarray(f[0].data, dtype=np.float64)


def recent(work):
    """The recent files as the settings keep them, newest first."""
    values = read_settings(os.path.join(work, "user.reg"))
    key = "Recent File List"
    return [values[(key, "File%d" % i)] for i in range(1, 11) if (key, "File%d" % i) in values]


def shown(p, window, path):
    """The question's picture, once drawn, kept for the reviewer; a window
    that shows nothing fails."""
    picture = p.settled_screenshot(window, lambda s: s.std() >= 10, "the picture of %r" % p.name(window), 30)
    Image.fromarray(picture).save(path)
    if picture.std() < 10:
        fail("%r shows no content" % p.name(window), p)


def wait_opened(p, main_window, before, name):
    """Waits until the main window, settled, differs from its picture before
    the command: the new image's window shows (the dialogs closed before
    leave the picture as it was)."""
    def shows(shot):
        return shot.shape != before.shape or np.count_nonzero(np.any(shot != before, axis=2)) > 2000
    p.settled_screenshot(main_window, shows, "the window of %s" % name)


def menu_keys(*keys):
    """A File-menu command chosen by its keys."""
    def choose(p, main_window):
        p.keys(main_window, "alt+f")
        for k in keys:
            p.xdotool("key", k)
    return choose


def open_with_alt(p, main_window):
    """"開く(O)..." clicked with Alt held: Alt goes down before the menu
    opens (Alt pressed over an open menu closes it), the item is reached
    with Down and clicked where the menu highlights it."""
    before = set(p.all_windows())
    p.focus(main_window)
    p.xdotool("keydown", "alt")
    try:
        p.xdotool("key", "f")
        p.wait_condition(lambda: [w for w in p.all_windows() if w not in before], "the File menu")
        menu = [w for w in p.all_windows() if w not in before][-1]
        p.xdotool("key", "Down")
        x, y, width, _ = p.geometry(menu)

        def highlight():
            shot = p.screenshot(menu)
            rows = np.nonzero(shot[:, 20:min(200, width)].mean(axis=(1, 2)) < 35)[0]
            # The first item's highlight has moved down to the second one.
            return (int(rows.min()) + int(rows.max())) // 2 if len(rows) and rows.min() > 10 else None
        centre = p.poll(highlight)
        if centre is None:
            fail("the File menu does not highlight its second item", p)
        p.xdotool("mousemove", str(x + 60), str(y + centre), "click", "1")
    finally:
        p.xdotool("keyup", "alt")


def choose_file(p, main_window, command, path):
    """Chooses a File-menu command and the file in the front's dialog; the
    windows before the dialog closed and the main window's picture before
    the command."""
    picture = p.settled_screenshot(main_window, what="the main window")
    before = set(p.all_windows())
    command(p, main_window)
    # The File menu, closing, may still be a window as the dialog opens.
    dialog = p.wait_new_window(before, "the front's image dialog for " + os.path.basename(path), OPEN_TITLE)
    p.type(dialog, path)
    before = set(p.all_windows())
    p.keys(dialog, "Return")
    p.wait_gone(dialog)
    return before, picture


def main():
    program, sample, work, make_pcd = sys.argv[1], sys.argv[2], os.path.abspath(sys.argv[3]), sys.argv[4]
    files = work + "-files"
    shutil.rmtree(files, ignore_errors=True)
    os.makedirs(files)
    subprocess.run([sys.executable, make_pcd, files], check=True, capture_output=True)
    packs = {}
    for r in SIZES:
        packs[r] = os.path.join(files, "pack%d.pcd" % r)
        shutil.copy(os.path.join(files, "landscape.pcd"), packs[r])

    # Unsigned 16-bit values stored as FITS's signed 16 bits, without the
    # BZERO that would say so: read as signed they would be wrong above 32767.
    rng = np.random.default_rng(159)
    unsigned = rng.integers(0, 65536, size=(24, 40), dtype=np.uint16)
    unsigned[0, :4] = [0, 32767, 32768, 65535]
    usf = os.path.join(files, "unsigned.fits")
    fits.PrimaryHDU(unsigned.view(np.int16)).writeto(usf)
    with fits.open(usf, do_not_scale_image_data=True) as f:
        if "BZERO" in f[0].header or f[0].header["BITPIX"] != 16:
            fail("the unsigned FITS fixture carries BZERO or another BITPIX")

    # Headerless big-endian unsigned 16-bit samples, 37 x 21 (the question
    # remembers the sample layout; the size is typed into it).
    raw_values = rng.integers(0, 65536, size=(21, 37), dtype=np.uint16)
    raw = os.path.join(files, "frame.raw")
    raw_values.astype(">u2").tofile(raw)
    alt_raw = os.path.join(files, "alt.raw")
    shutil.copy(raw, alt_raw)

    settings = {
        ("General", "ThumbnailDialog_Open"): "no",
        ("Dialog\\LoadByteImage", "Bits"): "1",
        ("Dialog\\LoadByteImage", "ByteOrder"): "1",
        ("Dialog\\LoadByteImage", "Sign"): "1",
    }
    p = None
    try:
        p = Program(program, work, [sample], settings=settings, timeout=300)
        main_window = p.main_window()
        replies = []

        # Photo CD: the question offers the five resolutions; Home and Down
        # choose one of the three plain ones.
        for r, path in packs.items():
            before, picture = choose_file(p, main_window, menu_keys("p", "Return"), path)
            question = p.wait_new_window(before, "the Photo CD question", PCD_TITLE)
            shown(p, question, os.path.join(work, "photo-cd-question.png"))
            p.keys(question, "Home", *(["Down"] * (r - 1)))
            p.press_until_gone(question, "Return")
            wait_opened(p, main_window, picture, os.path.basename(path))
            target = os.path.join(files, "pack%d-saved.fits" % r)
            p.save_as(target, replies)
            got = saved_pixels(target)
            width, height = SIZES[r]
            if got.shape != (3, height, width):
                fail("resolution %d opened as %r, not 3 x %d x %d" % (r, got.shape, height, width), p)
            expect = np.moveaxis(ppm(os.path.join(files, "landscape.%d.ppm" % r)).astype(np.float64), 2, 0)
            mean = np.abs(got - expect).mean()
            if mean > 2.0:
                fail("resolution %d differs from ImageMagick's decode by %.2f on average" % (r, mean), p)

        # Each pack is listed in the recent files with the tag of its
        # resolution, newest first; the Base/16 one, chosen there (its
        # document now bears the saved FITS file's name), opens again at its
        # resolution without a question.
        listed = recent(work)
        tagged = [e for e in listed if ".pcd<" in e]
        expect = [packs[3] + "<PCD-0>", packs[2] + "<PCD-4M>", packs[1] + "<PCD-16M>"]
        if tagged != expect:
            fail("the recent files list %r, not the packs with their resolution tags" % listed, p)
        picture = p.settled_screenshot(main_window, what="the main window")
        before = set(p.all_windows())
        p.keys(main_window, "alt+f")
        p.xdotool("key", str(listed.index(expect[2]) + 1))
        wait_opened(p, main_window, picture, "the recent Base/16 pack")
        # A question has a title; the closing File menu has none.
        if [w for w in p.all_windows() if w not in before and p.name(w) not in UNTITLED + (p.name(main_window),)]:
            fail("the recent Photo CD entry asked a question", p)
        target = os.path.join(files, "recent-saved.fits")
        p.save_as(target, replies)
        if saved_pixels(target).shape != (3, 128, 192):
            fail("the recent Base/16 entry opened as %r" % (saved_pixels(target).shape,), p)

        # 4Base is offered but not decoded: the read is refused with a
        # message box, and no window is made for it.
        big = os.path.join(files, "pack4.pcd")
        shutil.copy(os.path.join(files, "landscape.pcd"), big)
        before, picture = choose_file(p, main_window, menu_keys("p", "Return"), big)
        question = p.wait_new_window(before, "the Photo CD question", PCD_TITLE)
        p.keys(question, "Home", "Down", "Down", "Down")
        before = set(p.all_windows())
        p.press_until_gone(question, "Return")
        box = p.wait_new_window(before - {question}, "the refusal of 4Base")
        p.press_until_gone(box, "Return")
        after = p.settled_screenshot(main_window, what="the main window after the refusal")
        if np.count_nonzero(np.any(after != picture, axis=2)) > 2000:
            fail("a window was made for the refused 4Base read", p)

        # Unsigned FITS: no question.
        _, picture = choose_file(p, main_window, menu_keys("u", "Return"), usf)
        wait_opened(p, main_window, picture, "unsigned.fits")
        target = os.path.join(files, "unsigned-saved.fits")
        p.save_as(target, replies)
        got = saved_pixels(target)
        if got.shape != unsigned.shape or not np.array_equal(got, unsigned.astype(np.float64)):
            fail("the unsigned FITS file did not open with its unsigned values", p)

        # Byte images: through the command, then through Open with Alt held.
        for how, command, path in (("バイトイメージ(B)", menu_keys("b"), raw), ("Alt+開く(O)", open_with_alt, alt_raw)):
            before, picture = choose_file(p, main_window, command, path)
            question = p.wait_new_window(before, "the byte-image question of " + how, RAW_TITLE)
            shown(p, question, os.path.join(work, "byte-image-question.png"))
            # The width field holds the keyboard first.
            p.keys(question, "ctrl+a")
            p.type(question, "37")
            p.keys(question, "Tab", "ctrl+a")
            p.type(question, "21")
            p.press_until_gone(question, "Return")
            wait_opened(p, main_window, picture, os.path.basename(path))
            target = os.path.join(files, os.path.basename(path) + "-saved.fits")
            p.save_as(target, replies)
            got = saved_pixels(target)
            if got.shape != raw_values.shape or not np.array_equal(got, raw_values.astype(np.float64)):
                fail("the byte image opened by %s does not hold the file's values" % how, p)

        reply, status = p.exit()
        if status != 0:
            fail("exit status %d" % status, p)
        print("ok: Photo CD at Base/16, Base/4 and Base, unsigned FITS, and byte images by the command and by "
              "Alt+Open, each saved and checked with numpy")
    except DriveError as e:
        fail(str(e), p)


if __name__ == "__main__":
    main()
