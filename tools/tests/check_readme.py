#!/usr/bin/env python3
"""Checks that the README's commands work as written.

usage: check_readme.py README.md BIN PYHOST [--tour]

Every ```python block runs through PYHOST (the program's interpreter set-up
with its module "lumivex") in a fresh folder holding the repository's
samples/, and must end with status 0. Every command a ```bash block starts
must exist: a repository script as an executable file, a build/bin/ program
in BIN. Every menu path ("A" → "B") names an entry of that menu in the main
window's menu table, as the menu bar shows it, and every other quoted
Japanese caption is a text of the program. With --tour tools/make-tour.sh makes
the tour picture again under Xvfb, and it must have the committed picture's
width (its height follows the main window's parts as they change); the FITS
file the tour saved, read with astropy, must hold the sample sharpened: of
its shape, with pixels that differ from the sample's.
"""
import os
import re
import shlex
import subprocess
import sys
import tempfile

BLOCK = re.compile(r"^```(\w+)\n(.*?)^```", re.M | re.S)
MENU_TOKEN = re.compile(r'\bP\("([^"]*)"|\bC\(\d+, "([^"]*)"|([{}])')
QUOTED = re.compile(r'"([^"\n]*[^\x00-\x7f][^"\n]*)"')
PATH = re.compile(r'"([^"\n]+)"(?:\s*→\s*"[^"\n]+")+')


def shown(caption):
    """A caption as the menu bar shows it: the Alt letter's marker dropped."""
    return caption.replace("&", "")


def menu_table(root):
    """The main menu as {popup caption: [entry captions]}, read from the
    table the main window builds its menu bar from."""
    text = open(os.path.join(root, "lumivex", "frame", "FrameTables.cpp"), encoding="utf-8").read()
    start = text.index("MakeMainMenu()")
    body = text[text.index("return {", start) + len("return"):text.index("\n}\n", start)]
    menus, stack, pending = {"": []}, [], None
    for popup, command, brace in MENU_TOKEN.findall(body):
        if popup:
            menus[stack[-1] if stack else ""].append(shown(popup))
            pending = shown(popup)
        elif command:
            menus[stack[-1] if stack else ""].append(shown(command))
        elif brace == "{":
            stack.append(pending if pending is not None else (stack[-1] if stack else ""))
            menus.setdefault(stack[-1], [])
            pending = None
        elif stack:
            stack.pop()
    return menus


def program_texts(root):
    """Every string literal of the program's sources, as shown (no "&")."""
    texts = set()
    for top, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith(("build", ".")) and d != "tests"]
        for name in files:
            if name.endswith((".cpp", ".h")):
                for literal in re.findall(r'"((?:[^"\\\n]|\\.)*)"', open(os.path.join(top, name), encoding="utf-8",
                                                                           errors="replace").read()):
                    texts.add(shown(literal))
    return texts


def caption_failures(text, root):
    failures = []
    menus = menu_table(root)
    for m in PATH.finditer(text):
        names = re.findall(r'"([^"\n]+)"', m.group(0))
        for parent, child in zip(names, names[1:]):
            if child not in menus.get(parent, []):
                failures.append("the README's menu path %s → %s is not in the menu bar" % (parent, child))
    texts = program_texts(root)
    for caption in sorted(set(QUOTED.findall(text))):
        if caption not in texts and not any(caption in t for t in texts):
            failures.append("the README quotes %r, which is no text of the program" % caption)
    return failures


def blocks(text, language):
    return [m.group(2) for m in BLOCK.finditer(text) if m.group(1) == language]


def commands(block):
    """The program each command of a shell block starts (after `&&` too)."""
    for line in block.splitlines():
        lex = shlex.shlex(line, posix=True, punctuation_chars=True)
        lex.commenters = "#"
        start = True
        for word in lex:
            if word in ("&&", "||", ";", "|", "&"):
                start = True
            elif start and not re.match(r"^[A-Z_]+=", word):
                start = False
                yield word


def main():
    args = [a for a in sys.argv[1:] if not a.startswith("--")]
    if len(args) != 3:
        print(__doc__)
        return 2
    readme, bindir, pyhost = (os.path.abspath(a) for a in args)
    root = os.path.dirname(readme)
    text = open(readme, encoding="utf-8").read()
    failures = []

    scripts = blocks(text, "python")
    if not scripts:
        failures.append("no python block")
    for n, script in enumerate(scripts, 1):
        with tempfile.TemporaryDirectory() as work:
            os.symlink(os.path.join(root, "samples"), os.path.join(work, "samples"))
            path = os.path.join(work, "block.py")
            with open(path, "w", encoding="utf-8") as f:
                f.write(script)
            env = dict(os.environ, LUMIVEX_SETTINGS_USER=os.path.join(work, "user.reg"),
                       LUMIVEX_SETTINGS_MACHINE=os.path.join(work, "machine.reg"),
                       XDG_CACHE_HOME=os.path.join(work, "cache"), PYTHONDONTWRITEBYTECODE="1")
            r = subprocess.run([pyhost, path], cwd=work, env=env, capture_output=True, text=True, timeout=300)
            if r.returncode != 0:
                failures.append("python block %d ended %d:\n%s%s" % (n, r.returncode, r.stdout, r.stderr))
            else:
                print("python block %d ran:\n%s" % (n, r.stdout))

    for block in blocks(text, "bash"):
        for word in commands(block):
            if word.startswith("build/bin/"):
                target = os.path.join(bindir, word[len("build/bin/"):])
            elif "/" in word:
                target = os.path.join(root, word)
            else:
                continue  # a system command
            if not (os.path.isfile(target) and os.access(target, os.X_OK)):
                failures.append("the README runs %s, which is no executable file (%s)" % (word, target))

    failures += caption_failures(text, root)

    if "--tour" in sys.argv:
        failures += check_tour(root, bindir)

    for f in failures:
        print("FAIL:", f)
    return 1 if failures else 0


def check_tour(root, bindir):
    from PIL import Image
    committed = os.path.join(root, "docs", "tour.png")
    with tempfile.TemporaryDirectory() as work:
        out, saved = os.path.join(work, "tour.png"), os.path.join(work, "tour.fits")
        # The script the README names, on this build.
        r = subprocess.run([os.path.join(root, "tools", "make-tour.sh"), out, saved], capture_output=True,
                           text=True, timeout=400, env=dict(os.environ, LUMIVEX_BUILD_DIR=os.path.dirname(bindir)))
        if not os.path.exists(saved):
            return ["the tour saved no FITS file (%d):\n%s%s" % (r.returncode, r.stdout, r.stderr)]
        failures = sharpen_failures(os.path.join(root, "samples", "starfield.fits"), saved)
        if failures:
            return failures
        if r.returncode != 0 or not os.path.exists(out):
            return ["the tour picture was not made (%d):\n%s%s" % (r.returncode, r.stdout, r.stderr)]
        made, kept = Image.open(out).size, Image.open(committed).size
        if made[0] != kept[0] or not 0.5 * kept[1] <= made[1] <= 2 * kept[1]:
            return ["the tour picture is %r, the committed one %r" % (made, kept)]
    return []


def sharpen_failures(sample, saved):
    """The tour's saved image against the sample: the same shape, and a
    sharpen that changed a good part of it."""
    import numpy as np
    from astropy.io import fits
    with fits.open(sample) as a, fits.open(saved) as b:
        before, after = np.asarray(a[0].data, dtype=np.float64), np.asarray(b[0].data, dtype=np.float64)
    if before.shape != after.shape:
        return ["the tour saved a %r image from the %r sample" % (after.shape, before.shape)]
    changed = int(np.count_nonzero(np.abs(after - before) > 1e-3 * max(1.0, float(np.abs(before).max()))))
    if changed < before.size // 100:
        return ["the tour's sharpen changed %d of the sample's %d pixels" % (changed, before.size)]
    print("the tour's sharpen changed %d of the sample's %d pixels" % (changed, before.size))
    return []


if __name__ == "__main__":
    sys.exit(main())
