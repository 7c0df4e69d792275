#!/usr/bin/python3
"""Filter library files as another program sees them.

filter_oracle.py read PATH      prints General's three values and FILTER's R G B
filter_oracle.py write PATH OWNER ID VERSION R G B
                                writes an entry with other key case and CR LF
"""
import configparser
import sys


def main():
    kind, path = sys.argv[1:3]
    if kind == "read":
        c = configparser.ConfigParser(interpolation=None)
        c.optionxform = str
        c.read(path, encoding="utf-8")
        g, f = c["General"], c["FILTER"]
        print(g["FileOwner"], g["FileId"], g["FileVersion"], f["R"], f["G"], f["B"])
    else:
        owner, fid, version, r, g, b = sys.argv[3:9]
        with open(path, "w", newline="\r\n") as out:
            out.write("[general]\nfileowner=%s\nfileid=%s\nfileversion=%s\n" % (owner, fid, version))
            out.write("[filter]\nr=%s\ng=%s\nb=%s\n" % (r, g, b))


if __name__ == "__main__":
    main()
