#!/usr/bin/python3
"""Writes the orbital-element files of the small-body tests.

    make_element_files.py OUTDIR

Records are 415 characters and CR LF, columns counted from 0:
  0 type, 2-7 number, 9-18 designation, 20-49 name, 51-65 perihelion date
  (YYYYMMDD.ddddd), 67-121 five elements, 123-155 six values, 188-202
  identifier, 204-250 epoch and validity dates, 252-311 display name,
  313-412 attributes.
"""
import os
import sys


def put(line, column, text):
    data = text.encode("cp932")
    line[column:column + len(data)] = data


def pad(text, width):
    """The text padded with blanks to `width` bytes of the file."""
    return text + " " * (width - len(text.encode("cp932")))


def record(kind, number="", designation="", name="", date="20200703.67880", elements=(0.29, 0.999, 37.3, 61.0, 128.9),
           values=None, identifier="", epoch="", valid_from="", valid_until="", display="", attributes=""):
    line = bytearray(b" " * 415)
    put(line, 0, kind)
    put(line, 2, number.rjust(6))
    put(line, 9, designation.rjust(10))
    put(line, 20, pad(name, 30))
    put(line, 51, date)
    widths = (10, 11, 10, 10, 10)
    starts = (67, 78, 90, 101, 112)
    for value, start, width in zip(elements, starts, widths):
        put(line, start, f"{value:>{width}.6f}"[:width])
    if values is not None:
        for value, start, width in zip(values, (123, 130, 137, 143, 148, 153), (6, 6, 5, 4, 4, 3)):
            put(line, start, f"{value:>{width}}"[:width])
    put(line, 188, identifier.ljust(15))
    for column, text in ((204, epoch), (220, valid_from), (236, valid_until)):
        if text:
            put(line, column, text.ljust(15))
    put(line, 252, pad(display, 60))
    put(line, 313, pad(attributes, 100))
    assert len(line) == 415
    return bytes(line) + b"\r\n"


def main():
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    comets = [
        # Two element sets valid over different intervals.
        record("C", designation="C/2020 F3", name="NEOWISE", identifier="      C/2020 F3", values=(2000, 6.5, 8, 0.1, 0.2, 3),
               valid_from="20200101.0", valid_until="20200701.0", attributes="class=LPC;"),
        record("+", designation="C/2020 F3", name="NEOWISE", identifier="      C/2020 F3", date="20200703.70000",
               valid_from="20200701.5", valid_until="20210101.0", epoch="20200801.5"),
        # Blank validity and values, names only in the identifier.
        record("C", identifier="2P", attributes="type=periodic; class=JFC;"),
        # A long class and a display name in the file's code page.
        record("C", number="1", name="Halley", identifier="1P", display="ハレー彗星",
               attributes="class=ABCDEFGHIJ;"),
    ]
    with open(os.path.join(out, "comets.eld"), "wb") as f:
        f.write(b"".join(comets))
    # What another program appends later: one comet of three sets.
    with open(os.path.join(out, "append.eld"), "wb") as f:
        f.write(record("C", identifier="C/2023 A3", name="Tsuchinshan-ATLAS") + record("+", identifier="C/2023 A3") +
                record("+", identifier="C/2023 A3"))
    # The second object of the file with one set more (for rereading).
    with open(os.path.join(out, "modified.eld"), "wb") as f:
        f.write(b"".join(comets[:2]) + record("C", identifier="2P", name="Encke") + record("+", identifier="2P") +
                comets[3])
    with open(os.path.join(out, "badtype.eld"), "wb") as f:
        f.write(comets[0] + comets[1] + b"X" + comets[2][1:])
    with open(os.path.join(out, "orphan.eld"), "wb") as f:
        f.write(record("+", identifier="lost") + record("M", identifier="433", name="Eros", attributes="class=AMO;"))
    # The four record lengths of one-record reads.
    with open(os.path.join(out, "lengths.eld"), "wb") as f:
        full = record("C", identifier="1P", name="Halley")
        for n in (187, 203, 254, 415):
            f.write(full[:n] + b"\r\n")
        f.write(full[:300])  # a record cut short


if __name__ == "__main__":
    main()
