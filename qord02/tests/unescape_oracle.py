#!/usr/bin/python3
"""The history line escapes decoded by Python itself: every argument (a
line of bytes given as hexadecimal) becomes its UTF-16 code units in
hexadecimal, one line per argument. An escape is two backslashes and u with
four, U with eight or x with two hexadecimal digits; anything else stands
for itself."""
import re
import sys

ESCAPE = re.compile(rb"\\\\(u[0-9A-Fa-f]{4}|U[0-9A-Fa-f]{8}|x[0-9A-Fa-f]{2})")

for arg in sys.argv[1:]:
    line = bytes.fromhex(arg)
    text = ""
    at = 0
    for m in ESCAPE.finditer(line):
        text += line[at:m.start()].decode("latin-1")
        text += chr(int(m.group(1)[1:], 16))
        at = m.end()
    text += line[at:].decode("latin-1")
    units = text.encode("utf-16-le", "surrogatepass")
    print(" ".join("%04x" % int.from_bytes(units[i:i + 2], "little") for i in range(0, len(units), 2)))
