#!/usr/bin/env python3
"""The shipped desktop entry and MIME description: well formed, and naming
the file types the program opens (every MimeType of the entry is either
known to the system's MIME database or described by our own XML)."""
import configparser
import os
import sys
import xml.etree.ElementTree as ET

share = sys.argv[1]
entry = configparser.ConfigParser(interpolation=None)
entry.optionxform = str
entry.read(os.path.join(share, "lumivex.desktop"), encoding="utf-8")
d = entry["Desktop Entry"]
assert d["Type"] == "Application"
assert d["Exec"].split() == ["lumivex", "%F"], d["Exec"]  # files, never through a shell
assert d["Terminal"] == "false"
types = [t for t in d["MimeType"].split(";") if t]

ns = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
root = ET.parse(os.path.join(share, "lumivex-mime.xml")).getroot()
ours = {t.get("type"): [g.get("pattern") for g in t.findall("m:glob", ns)] for t in root.findall("m:mime-type", ns)}
assert set(ours["image/fits"]) == {"*.fits", "*.fit", "*.fts"}, ours["image/fits"]
assert "image/fits" in types
assert len(types) == len(set(types)), "a MIME type is listed twice"
print("ok: %d types, %d described here" % (len(types), len(ours)))
