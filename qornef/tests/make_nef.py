#!/usr/bin/env python3
"""Writes synthetic Nikon NEF files for the reader's tests.

Each file is a TIFF as the cameras lay it out: the first directory holds a
small RGB picture, the maker and model and the sub-directories (an embedded
JPEG preview made by cjpeg and the uncompressed Bayer mosaic); the Exif
directory holds the exposure, the camera clock and a Nikon maker note with
the as-shot white balance. A manifest (manifest.json) names what each file
holds, computed here and not by the reader.

usage: make_nef.py OUTDIR [--bench W H]
"""
import json
import os
import pathlib
import struct
import subprocess
import sys
import tempfile

TYPE_SIZE = {1: 1, 2: 1, 3: 2, 4: 4, 8: 2, 5: 8, 7: 1, 9: 4, 10: 8, 12: 8}


class Tiff:
    """A TIFF laid out front to back; directories are written last."""

    def __init__(self, order):
        self.order = order
        self.e = ">" if order == "MM" else "<"
        self.data = bytearray(order.encode() + struct.pack(self.e + "HI", 42, 0))

    def align(self):
        if len(self.data) % 2:
            self.data += b"\0"

    def blob(self, raw):
        self.align()
        at = len(self.data)
        self.data += raw
        return at

    def pack_values(self, type_, values):
        e = self.e
        if type_ in (1, 7):
            return bytes(values)
        if type_ == 2:
            return values if isinstance(values, bytes) else values.encode() + b"\0"
        if type_ == 3:
            return b"".join(struct.pack(e + "H", v) for v in values)
        if type_ == 4:
            return b"".join(struct.pack(e + "I", v) for v in values)
        if type_ == 8:
            return b"".join(struct.pack(e + "h", v) for v in values)
        if type_ == 9:
            return b"".join(struct.pack(e + "i", v) for v in values)
        if type_ == 5:
            return b"".join(struct.pack(e + "II", n, d) for n, d in values)
        if type_ == 10:
            return b"".join(struct.pack(e + "ii", n, d) for n, d in values)
        if type_ == 12:
            return b"".join(struct.pack(e + "d", v) for v in values)
        raise ValueError(type_)

    def ifd(self, entries, next_ifd=0):
        """entries: (tag, type, values); returns the directory's offset."""
        packed = []
        for tag, type_, values in sorted(entries, key=lambda t: t[0]):
            raw = self.pack_values(type_, values)
            count = len(raw) // TYPE_SIZE[type_]
            if len(raw) <= 4:
                field = raw + b"\0" * (4 - len(raw))
            else:
                field = struct.pack(self.e + "I", self.blob(raw))
            packed.append(struct.pack(self.e + "HHI", tag, type_, count) + field)
        self.align()
        at = len(self.data)
        self.data += struct.pack(self.e + "H", len(packed)) + b"".join(packed) + struct.pack(self.e + "I", next_ifd)
        return at

    def set_first(self, offset):
        struct.pack_into(self.e + "I", self.data, 4, offset)


def maker_note(levels, iso, order="MM", settings=()):
    """A Nikon type-2 maker note: its own TIFF after the tag (big-endian as
    the cameras write it unless told), the directory right after that header
    (where readers expect it), values that do not fit an entry after the
    directory. settings: further (tag, type, values) entries."""
    e = ">" if order == "MM" else "<"
    entries = [(0x0001, 7, list(b"0210")), (0x0002, 3, [0, iso]),
               (0x000C, 5, [(int(v * 256), 256) for v in levels])] + list(settings)
    entries.sort(key=lambda t: t[0])
    packer = Tiff(order)
    data_at = 8 + 2 + 12 * len(entries) + 4
    fields, data = [], b""
    for tag, type_, values, *offset in entries:
        if offset:
            # An entry that points where it is told: values gives its count.
            fields.append(struct.pack(e + "HHII", tag, type_, values, offset[0]))
            continue
        raw = packer.pack_values(type_, values)
        count = len(raw) // TYPE_SIZE[type_]
        if len(raw) <= 4:
            field = raw + b"\0" * (4 - len(raw))
        else:
            field = struct.pack(e + "I", data_at + len(data))
            data += raw + b"\0" * (len(raw) % 2)
        fields.append(struct.pack(e + "HHI", tag, type_, count) + field)
    tiff = order.encode() + struct.pack(e + "HI", 42, 8) + struct.pack(e + "H", len(entries)) + b"".join(fields)
    tiff += struct.pack(e + "I", 0) + data
    return b"Nikon\0\x02\x10\0\0" + tiff


# Camera settings of the maker note for the setting items (exiftool names
# them Quality, WhiteBalance, Sharpness, FocusMode, FlashSetting, FlashType,
# WhiteBalanceFineTune, ProgramShift, ExposureDifference, ImageAdjustment,
# ToneComp, AuxiliaryLens, LensType, Lens, AFInfo, ColorHue, NEFCompression,
# SaturationAdj, DateStampMode).
SETTINGS = {
    "a": [(0x0004, 2, "RAW"), (0x0005, 2, "SHADE"), (0x0006, 2, "MED.H"), (0x0007, 2, "AF-C"),
          (0x0008, 2, "REAR SLOW"), (0x0009, 2, "Optional,TTL"), (0x000B, 8, [-3]), (0x000D, 7, [2, 1, 6, 0]),
          (0x000E, 7, [0xFD, 1, 6, 0]), (0x0080, 2, "CONTRAST+"), (0x0081, 2, "MED.L"), (0x0082, 2, "OFF"),
          (0x0083, 1, [6]), (0x0084, 5, [(240, 10), (700, 10), (28, 10), (40, 10)]), (0x0088, 7, [1, 4, 0, 0]),
          (0x008D, 2, "MODE2"), (0x0093, 3, [3]), (0x0094, 8, [2]), (0x009D, 3, [1])],
    # Other values, a white balance no one names, a lens without D.
    "b": [(0x0004, 2, "FINE "), (0x0005, 2, "WARM LIGHT"), (0x0006, 2, "AUTO"), (0x0007, 2, "MANUAL"),
          (0x0008, 2, "NORMAL"), (0x0009, 2, "NEW_TTL"), (0x000B, 8, [5]), (0x000D, 7, [0, 1, 6, 0]),
          (0x000E, 7, [6, 1, 6, 0]), (0x0080, 2, "SEPIA"), (0x0081, 2, "CS"), (0x0082, 2, "FISHEYE 2"),
          (0x0083, 1, [0]), (0x0084, 5, [(500, 10), (500, 10), (14, 10), (14, 10)]), (0x0088, 7, [0, 2, 0, 0]),
          (0x008D, 2, "MODE3a"), (0x0094, 8, [-1]), (0x009D, 3, [3])],
    # Numbers given as more values than an entry holds: the first one
    # counts, read from where the entry points.
    "c": [(0x0083, 1, [6, 0, 0, 0, 0]), (0x0094, 8, [-2, 9, 9]), (0x009D, 3, [1, 7, 7])],
}


def cjpeg(width, height, pixel, grayscale=False):
    head = b"P6\n%d %d\n255\n" % (width, height)
    body = bytes(c for y in range(height) for x in range(width) for c in pixel(x, y))
    with tempfile.NamedTemporaryFile(suffix=".ppm") as f:
        f.write(head + body)
        f.flush()
        cmd = ["cjpeg", "-quality", "90"] + (["-grayscale"] if grayscale else []) + [f.name]
        return subprocess.run(cmd, check=True, capture_output=True).stdout


PATTERNS = {"RGGB": [0, 1, 1, 2], "GRBG": [1, 0, 2, 1], "BGGR": [2, 1, 1, 0], "GBRG": [1, 2, 0, 1]}


def sample(x, y):
    return (x * 37 + y * 101 + ((x * y) % 13) * 7) % 3900 + 64


def make_nef(order="MM", model="NIKON D750", make="NIKON CORPORATION", software="Ver.1.00", width=64, height=48,
             pattern="RGGB", levels=(2.0, 1.5, 1.0, 1.0), iso=400, exposure=(1, 250), fnumber=(56, 10),
             focal=(500, 10), date="2024:03:05 21:14:07", subsec="25", sub_layout="two", grey_preview=False,
             bias=(-2, 3), program=3, metering=5, flash=0, settings=(), note_order="MM"):
    t = Tiff(order)
    # The preview JPEG and the mosaic come first, the directories after them.
    pw, ph = 48, 32
    jpeg = cjpeg(pw, ph, lambda x, y: (x * 5 % 256, y * 7 % 256, (x + y) * 3 % 256), grey_preview)
    jpeg_at = t.blob(jpeg)
    mosaic = b"".join(t.pack_values(3, [sample(x, y) for x in range(width)]) for y in range(height))
    raw_at = t.blob(mosaic)
    tw, th = 20, 16
    thumb = bytes(c for y in range(th) for x in range(tw) for c in (x * 12 % 256, y * 15 % 256, 128))
    thumb_at = t.blob(thumb)

    jpeg_dir = t.ifd([(254, 4, [1]), (259, 3, [6]), (513, 4, [jpeg_at]), (514, 4, [len(jpeg)])])
    raw_dir = t.ifd([(254, 4, [0]), (256, 4, [width]), (257, 4, [height]), (258, 3, [16]), (259, 3, [1]),
                     (262, 3, [32803]), (273, 4, [raw_at]), (277, 3, [1]), (278, 4, [height]),
                     (279, 4, [len(mosaic)]), (284, 3, [1]), (33421, 3, [2, 2]), (33422, 1, PATTERNS[pattern])])
    # A second JPEG directory (a larger preview in the cameras): the second
    # sub-directory of subfile type 1 is the one the reader takes.
    jpeg2 = cjpeg(pw // 2, ph // 2, lambda x, y: (200, x * 9 % 256, y * 11 % 256), grey_preview)
    jpeg2_at = t.blob(jpeg2)
    jpeg2_dir = t.ifd([(254, 4, [1]), (259, 3, [6]), (513, 4, [jpeg2_at]), (514, 4, [len(jpeg2)])])
    if sub_layout == "two":
        subs = [jpeg_dir, raw_dir]
    elif sub_layout == "three":
        subs = [jpeg_dir, raw_dir, jpeg2_dir]
    else:  # three with only one of subfile type 1 before the mosaic
        subs = [raw_dir, jpeg_dir, raw_dir]
    exif = [(33434, 5, [exposure]), (33437, 5, [fnumber]), (34850, 3, [program]), (34855, 3, [iso]),
            (36864, 7, list(b"0220")), (37380, 10, [bias]), (37383, 3, [metering]), (37385, 3, [flash]),
            (37386, 5, [focal]), (37500, 7, list(maker_note(levels, iso, note_order, settings)))]
    if date is not None:
        exif.append((36867, 2, date))
    if subsec is not None:
        exif.append((37521, 2, subsec))
    exif_dir = t.ifd(exif)
    ifd0 = [(254, 4, [1]), (256, 4, [tw]), (257, 4, [th]), (258, 3, [8, 8, 8]), (259, 3, [1]), (262, 3, [2]),
            (271, 2, make), (272, 2, model), (273, 4, [thumb_at]), (277, 3, [3]), (278, 4, [th]),
            (279, 4, [len(thumb)]), (282, 5, [(300, 1)]), (283, 5, [(300, 1)]), (284, 3, [1]),
            (305, 2, software), (306, 2, date or "2024:03:05 21:14:07"), (330, 4, subs), (34665, 4, [exif_dir])]
    first = t.ifd(ifd0)
    t.set_first(first)
    info = dict(order=order, model=model, make=make, width=width, height=height, pattern=pattern,
                levels=list(levels), iso=iso, exposure=list(exposure), fnumber=list(fnumber), focal=list(focal),
                date=date, subsec=subsec, jpeg=[jpeg_at, len(jpeg)], jpeg2=[jpeg2_at, len(jpeg2)],
                raw=[raw_at, len(mosaic)], sub_layout=sub_layout, thumb=[tw, th])
    return bytes(t.data), info


def main(out, bench=None):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    manifest = {}

    def write(name, data_info):
        data, info = data_info
        (out / name).write_bytes(data)
        manifest[name] = info

    if bench:
        write("bench.nef", make_nef(width=bench[0], height=bench[1]))
    else:
        write("plain.nef", make_nef())
        write("intel.nef", make_nef(order="II", pattern="GBRG"))
        for p in PATTERNS:
            write("pattern_%s.nef" % p.lower(), make_nef(pattern=p, levels=(2.25, 1.75, 1.0, 1.0)))
        write("d1.nef", make_nef(model="NIKON D1", levels=(2.0, 1.5, 1.0, 1.0)))
        write("three_subs.nef", make_nef(sub_layout="three"))
        write("three_one.nef", make_nef(sub_layout="three_one"))
        write("grey_preview.nef", make_nef(grey_preview=True))
        write("capture.nef", make_nef(software="Nikon Capture NX 2.0"))
        write("capture_upper.nef", make_nef(software="PICTUREPROJECT 1.7"))
        write("no_date.nef", make_nef(date=None, subsec=None))
        write("old_date.nef", make_nef(date="1969:12:31 23:59:59", subsec=None))
        write("no_subsec.nef", make_nef(subsec=None))
        write("long_exposure.nef", make_nef(exposure=(30, 1), fnumber=(8, 1), focal=(2000, 1)))
        write("bad_date.nef", make_nef(date="2024:13:45 25:61:61"))
        write("settings_a.nef", make_nef(settings=SETTINGS["a"]))
        write("settings_b.nef", make_nef(order="II", note_order="II", settings=SETTINGS["b"]))
        write("settings_c.nef", make_nef(settings=SETTINGS["c"]))
        write("settings_c_ii.nef", make_nef(order="II", note_order="II", settings=SETTINGS["c"]))
        # One maker-note entry each whose value lies where its offset and
        # the note's base pass 2^32: the lens, the quality, the focus.
        for name, entry in (("far_lens", (0x0084, 5, 4, 0xFFFFFF00)), ("far_quality", (0x0004, 2, 200, 0xFFFFFFF0)),
                            ("far_afinfo", (0x0088, 7, 8, 0xFFFFFFFE))):
            write("note_%s.nef" % name, make_nef(settings=[entry]))
        # A lens whose shortest focal length (4294967295/1) no int holds.
        write("lens_beyond_int.nef",
              make_nef(settings=[(0x0084, 5, [(0xFFFFFFFF, 1), (700, 10), (28, 10), (28, 10)])]))
        # Not a NEF, under the name of one.
        (out / "jpeg.nef").write_bytes(cjpeg(16, 16, lambda x, y: (x, y, 0)))
        half = (out / "plain.nef").read_bytes()
        (out / "half.nef").write_bytes(half[:len(half) // 2])
    (out / "manifest.json").write_text(json.dumps(manifest, indent=1))


if __name__ == "__main__":
    args = sys.argv[1:]
    if len(args) == 4 and args[1] == "--bench":
        main(args[0], (int(args[2]), int(args[3])))
    elif len(args) == 1:
        main(args[0])
    else:
        sys.exit(__doc__)
