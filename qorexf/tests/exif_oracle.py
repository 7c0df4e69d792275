#!/usr/bin/python3
"""The cards and camera members that a camera file's Exif should give, as
exiftool (and, for JPEG and TIFF, python3-exifread) reads the file. The time
is turned into UTC by Python's own time functions under the process's TZ.

For each FILE it writes FILE.exiftool.txt (and FILE.exifread.txt), lines of
    card <80 characters>
    maker <text> / model <text>
    shutter <numerator> <denominator> / fnumber <value> / focal <value> / iso <n>
in that order, a member's line only when the file has its tag.

    /usr/bin/python3 exif_oracle.py BITPIX WIDTH HEIGHT FILE...
"""
import datetime
import json
import pathlib
import subprocess
import sys
import time

# Files whose 8-bit texts are Latin-1, which exiftool is told.
LATIN1 = ("model_latin1",)


def fits_text(text, width):
    out = ""
    for ch in text:
        piece = "''" if ch == "'" else ch if " " <= ch <= "~" else "?"
        if len(out) + len(piece) > width:
            break
        out += piece
    return out


def utc_fields(stamp, subsec):
    stamp = stamp.strip()
    if len(stamp) < 19:
        return None
    try:
        shot = datetime.datetime.strptime(stamp[:19], "%Y:%m:%d %H:%M:%S")
    except ValueError:
        return None
    if shot.year < 1970:
        return None
    seconds = time.mktime(shot.timetuple()[:8] + (-1,))
    utc = time.gmtime(seconds)
    millis = 0
    digits = "".join(c for c in str(subsec).strip()[:3]) if subsec is not None else ""
    lead = ""
    for c in digits:
        if not c.isdigit():
            break
        lead += c
    if lead:
        millis = int((lead + "000")[:3])
    return utc, millis


def lines_for(facts, bitpix, width, height):
    """facts: make, model, date, subsec, exposure, fnumber, focal, iso; each
    None when the file lacks it. exposure, fnumber and focal are (n, d)."""
    cards = [
        "SIMPLE  = %20.20s" % "T",
        "BITPIX  = %20d / # of bits storing pixel values" % bitpix,
        "NAXIS   = %20d / # of axes in frame" % 2,
        "NAXIS1  = %20d / # of pixels/row" % width,
        "NAXIS2  = %20d / # of rows in frame" % height,
    ]
    if facts["date"] is not None:
        when = utc_fields(facts["date"], facts["subsec"])
        if when:
            utc, millis = when
            date = "%04d-%02d-%02d" % (utc.tm_year, utc.tm_mon, utc.tm_mday)
            ut = "%02d:%02d:%06.3f" % (utc.tm_hour, utc.tm_min, utc.tm_sec + millis / 1000.0)
            cards.append("DATE-OBS= '%-10.10s'         / Observation start date (YYYY-MM-DD)" % date)
            cards.append("UT      = '%-12.12s'       / Typical UTC at exposure (HH:MM:SS.S)" % ut)
            cards.append("TIMESYS = 'UTC     '           / Time System used in this header")
    members = []
    exposure = facts["exposure"]
    if exposure is not None and exposure[1] != 0 and exposure[0] / exposure[1] >= 0:
        t = exposure[0] / exposure[1]
        cards.append("EXPTIME = %20.2f / Exposure time (sec)" % t)
        shutter = (1.0, 1.0 / t) if 0 < t < 1 else (t, 1.0)
    else:
        shutter = None
    model = facts["model"].strip() if facts["model"] is not None else None
    if model:
        cards.append("INSTRUME= '%-20.20s' / Name of instrument" % fits_text(model, 20))
    fnumber = facts["fnumber"]
    fvalue = fnumber[0] / fnumber[1] if fnumber is not None and fnumber[0] > 0 and fnumber[1] > 0 else None
    if fvalue is not None:
        cards.append("F-RATIO = %20.2f / Monochromatic F-Ratio" % fvalue)
    focal = facts["focal"]
    lvalue = focal[0] / focal[1] if focal is not None and focal[0] > 0 and focal[1] > 0 else None
    if lvalue is not None:
        cards.append("FOC-LEN = %20.3f / Focal length of telescope (mm)" % lvalue)
    out = ["card " + ("%-80.80s" % c) for c in cards]
    if facts["make"] is not None:
        out.append("maker " + facts["make"].strip())
    if model is not None:
        out.append("model " + model)
    if shutter:
        out.append("shutter %.17g %.17g" % shutter)
    if fvalue is not None:
        out.append("fnumber %.17g" % fvalue)
    if lvalue is not None:
        out.append("focal %.17g" % lvalue)
    if facts["iso"] is not None and 1 <= facts["iso"] <= 65535:
        out.append("iso %d" % facts["iso"])
    return out


def ratio(value):
    """exiftool -n gives a number (or "inf", "undef"); as (n, d)."""
    if value is None:
        return None
    if isinstance(value, (int, float)):
        return (float(value), 1.0)
    text = str(value)
    if text == "inf":
        return (1.0, 0.0)
    if text == "undef":
        return (0.0, 0.0)
    return (float(text), 1.0)


def exiftool_tags(paths):
    """exiftool's tags of every file, read in one run per character set."""
    out = {}
    latin = [p for p in paths if any(mark in p.name for mark in LATIN1)]
    plain = [p for p in paths if p not in latin]
    for group, extra in ((plain, []), (latin, ["-charset", "exif=Latin"])):
        if not group:
            continue
        cmd = ["exiftool", "-j", "-n", "-G1"] + extra + [str(p) for p in group]
        for tags in json.loads(subprocess.run(cmd, check=True, capture_output=True).stdout):
            out[tags["SourceFile"]] = tags
    return out


def exiftool_facts(tags):
    def get(*names):
        for name in names:
            if name in tags:
                return tags[name]
        return None

    make, model = get("IFD0:Make"), get("IFD0:Model")
    date, subsec = get("ExifIFD:DateTimeOriginal"), get("ExifIFD:SubSecTimeOriginal")
    iso = get("ExifIFD:ISO")
    return {
        "make": None if make is None else str(make),
        "model": None if model is None else str(model),
        "date": None if date is None else str(date),
        "subsec": None if subsec is None else str(subsec),
        "exposure": ratio(get("ExifIFD:ExposureTime")),
        "fnumber": ratio(get("ExifIFD:FNumber")),
        "focal": ratio(get("ExifIFD:FocalLength")),
        "iso": None if iso is None else int(iso),
    }


def exifread_facts(path):
    import exifread

    with open(path, "rb") as f:
        tags = exifread.process_file(f, details=False)

    def text(name):
        return str(tags[name].values) if name in tags else None

    def rat(name):
        if name not in tags:
            return None
        r = tags[name].values[0]
        return (float(r.numerator), float(r.denominator)) if hasattr(r, "numerator") else (float(r), 1.0)

    iso = tags["EXIF ISOSpeedRatings"].values[0] if "EXIF ISOSpeedRatings" in tags else None
    return {
        "make": text("Image Make"),
        "model": text("Image Model"),
        "date": text("EXIF DateTimeOriginal"),
        "subsec": text("EXIF SubSecTimeOriginal"),
        "exposure": rat("EXIF ExposureTime"),
        "fnumber": rat("EXIF FNumber"),
        "focal": rat("EXIF FocalLength"),
        "iso": None if iso is None else int(iso),
    }


def main(argv):
    bitpix, width, height = int(argv[1]), int(argv[2]), int(argv[3])
    paths = [pathlib.Path(name) for name in argv[4:]]
    tags = exiftool_tags(paths)
    for path in paths:
        name = str(path)
        lines = lines_for(exiftool_facts(tags[name]), bitpix, width, height)
        pathlib.Path(name + ".exiftool.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")
        if path.suffix.lower() in (".jpg", ".jpeg", ".tif", ".tiff") and not any(m in path.name for m in LATIN1):
            lines = lines_for(exifread_facts(path), bitpix, width, height)
            pathlib.Path(name + ".exifread.txt").write_text("\n".join(lines) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main(sys.argv)
