#!/usr/bin/env python3
"""Checks the cards of a SER frame saved as FITS (argv: fits, ser, frame
index) against the SER file's own bytes, read here with struct: the date
and time of the frame's stamp (or the UTC start time) rounded to
milliseconds, the mean frame interval, and the header texts as FITS
strings."""
import datetime
import struct
import sys

from astropy.io import fits

fits_path, ser_path, index = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = open(ser_path, "rb").read()
color, little, width, height, bits, count = struct.unpack_from("<6i", data, 18)
observer, instrument, telescope = (data[42 + 40 * k:82 + 40 * k] for k in range(3))
utc = struct.unpack_from("<q", data, 170)[0]
frame = (3 if color in (100, 101) else 1) * width * height * (1 if bits <= 8 else 2)
trailer = len(data) == 178 + count * (frame + 8)
stamps = struct.unpack_from("<%dq" % count, data, 178 + count * frame) if trailer else ()
ticks = stamps[index] if trailer else utc
when = datetime.datetime(1, 1, 1) + datetime.timedelta(milliseconds=round(ticks / 10**4))
interval = 0.0
if trailer and stamps[-1] >= stamps[0]:
    interval = (stamps[-1] - stamps[0]) / 1e7 / max(count - 1, 1)


def text(raw, width):
    s = raw.split(b"\0")[0].rstrip(b" ")
    out = ""
    for b in s:
        c = "''" if b == 0x27 else (chr(b) if 0x20 <= b < 0x7F else "_")
        if len(out) + len(c) > width:
            break
        out += c
    return out.replace("''", "'").rstrip(" ")


h = fits.getheader(fits_path)
want = {
    "DATE-OBS": when.strftime("%Y-%m-%d"),
    "UT": "%02d:%02d:%06.3f" % (when.hour, when.minute, when.second + when.microsecond / 1e6),
    "TIMESYS": "UTC",
    "EXPTIME": round(interval, 2),
    "INSTRUME": text(instrument, 20),
    "TELESCOP": text(telescope, 30),
    "OBSERVER": text(observer, 50),
}
bad = ["%s: %r, want %r" % (k, h.get(k), v) for k, v in want.items() if h.get(k) != v]
print("\n".join(bad))
sys.exit(1 if bad else 0)
