#!/usr/bin/env python3
"""A settings dialog of the composite panel's control bar in the real
program: the bar's composite "詳細設定..." opens "コンポジット・詳細設定",
its count-rounding box is switched with its mnemonic, OK is pressed, and the
value the dialog set is in the settings file the program writes as it ends.

usage (on a virtual display): check_raw_dev_settings.py LUMIVEX IMAGE WORKDIR
"""
import os
import re
import sys

import numpy as np
from PIL import Image

from program_driver import DriveError, Program, fail
from raw_dev_checks import last_band, open_panel

TITLE = "コンポジット・詳細設定"
SECTION = "PanelRawDevFrame"
VALUE = "RawDevComposit_CountRound"


def composite_settings_button(shown):
    """The composite block's "詳細設定...": 174 pixels above the top of the
    bar's last band ("保存/編集"), 16 to 136 from the bar's left edge."""
    left, top = last_band(shown)
    return left + 16 + 60, top - 174 + 10


def stored(path, name):
    """The text a settings file holds for the panel's value, or None."""
    with open(path, encoding="utf-8") as f:
        text = f.read()
    section = None
    for line in text.splitlines():
        line = line.strip()
        if line.startswith("["):
            section = line[1:-1].rsplit("\\", 1)[-1]
        elif section == SECTION:
            m = re.match(r'"%s"=(?:dword:(-?\d+)|sz:"([^"]*)")$' % name, line)
            if m:
                return m.group(1) or m.group(2)
    return None


def main():
    lumivex, image, work = sys.argv[1:4]
    image = os.path.abspath(image)
    work = os.path.abspath(work)
    try:
        p = Program(lumivex, work, [image], timeout=100, settings={
            ("General", "ThumbnailDialog_Ref"): "no",
            (SECTION, VALUE): "yes",
        })
    except DriveError as e:
        fail(str(e))
    try:
        window, shown = open_panel(p, 0.3)
        x, y = composite_settings_button(shown)
        before = set(p.all_windows())
        p.xdotool("mousemove", "--window", str(window), str(x), str(y))
        p.xdotool("click", "1")
        dialog = p.wait_new_window(before, "the composite settings dialog")
        if p.name(dialog) != TITLE:
            fail("the bar's button opened %r, not %r" % (p.name(dialog), TITLE), p)
        opened = p.settled_screenshot(dialog, lambda s: s.std() >= 10, "the composite settings dialog")
        p.keys(dialog, "alt+r")
        switched = p.settled_screenshot(dialog, lambda s: not np.array_equal(s, opened), "the switched box",
                                        patience=10)
        if np.array_equal(switched, opened):
            fail("the count-rounding box did not change in the dialog", p)
        p.press_until_gone(dialog, "Return")
        reply, status = p.exit()
    except DriveError as e:
        fail(str(e), p)
    Image.fromarray(opened).save(os.path.join(work, "raw-dev-settings-opened.png"))
    Image.fromarray(switched).save(os.path.join(work, "raw-dev-settings-switched.png"))
    if status != 0:
        fail("the program ended with status %d (%r)" % (status, reply))
    value = stored(os.path.join(work, "user.reg"), VALUE)
    # The store writes its switches as "yes" and "no".
    if value != "no":
        fail("%s is %r after OK, not \"no\"" % (VALUE, value))
    print("ok: %r opened from the bar; count rounding switched off, OK, stored %s = no" % (TITLE, VALUE))


if __name__ == "__main__":
    main()
