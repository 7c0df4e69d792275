#!/usr/bin/python3
"""Checks FITS files that the writer saved, for the C++ round-trip tests.

For each file given: astropy opens it and verifies it with warnings taken as
errors ('exception' verification); the program's history blocks are taken
from its HISTORY cards (">>> " starts a statement, "... " continues it on a
new line, four blanks continue a cut statement), every block must have its
header and footer with the same id, and every statement that is not a
comment must parse with Python's ast module as one assignment of a call.
One line per file goes to stdout:

    F  ok  blocks  statements  message

Exit status 1 when any file fails, or with --with-history first, when a
file holds no history block. Run with Debian's python3.
"""
import ast
import sys
import warnings

from astropy.io import fits

HEADER = "# lumivex history v"
FOOTER = "# end lumivex history id:"


def blocks_of(cards):
    """[(id, [statements])] of the blocks among the HISTORY card images."""
    blocks, current = [], None
    for card in cards:
        line = card[10:].rstrip()
        if line.startswith(">>> "):
            text = line[4:]
            if text.startswith(HEADER):
                current = (text.split(" id:", 1)[-1].strip(), [])
            elif text.startswith(FOOTER):
                if current is None or text[len(FOOTER):].strip() != current[0]:
                    raise ValueError("footer without its header: %r" % text)
                blocks.append(current)
                current = None
            elif current is not None:
                current[1].append(text)
        elif current is not None and line.startswith("... ") and current[1]:
            current[1][-1] += "\n" + line[4:]
        elif current is not None and card[10:14] == "    " and current[1]:
            current[1][-1] += card[14:].rstrip()
    if current is not None:
        raise ValueError("block %s has no footer" % current[0])
    return blocks


def check_statement(text):
    if text.startswith("#"):
        return
    tree = ast.parse(text, mode="exec")
    if len(tree.body) != 1 or not isinstance(tree.body[0], ast.Assign) or not isinstance(tree.body[0].value, ast.Call):
        raise ValueError("not one assignment of a call: %r" % text)


def check(path):
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        with fits.open(path) as hdul:
            hdul.verify("exception")
            cards = [c.image for c in hdul[0].header.cards if c.keyword == "HISTORY"]
    blocks = blocks_of(cards)
    count = 0
    for _, statements in blocks:
        for text in statements:
            check_statement(text)
            count += 1
    return len(blocks), count


def main(paths):
    need_block = bool(paths) and paths[0] == "--with-history"
    if need_block:
        paths = paths[1:]
    failed = 0
    for path in paths:
        try:
            blocks, count = check(path)
            if need_block and blocks == 0:
                raise ValueError("no history block")
            print("%s\t1\t%d\t%d\t" % (path, blocks, count))
        except Exception as e:  # astropy's verification errors, warnings, syntax errors
            failed += 1
            print("%s\t0\t\t\t%s" % (path, str(e).replace("\n", " ")))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
