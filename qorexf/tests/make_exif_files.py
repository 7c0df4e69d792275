#!/usr/bin/python3
"""Writes camera files that carry one Exif set, for the Exif reader tests.

The same directories (IFD0 with the maker and model, the Exif directory with
the shooting facts and an Interoperability directory, a GPS directory, an
IFD1) go into every container: a JPEG (Pillow's pixels, our APP1), the same
JPEG with the tags written by exiftool instead, TIFF in both byte orders, a
minimal DNG, NEF, PEF and ARW (TIFF under their names), a CR2 (TIFF with
Canon's header), an ORF (TIFF with the "RO" magic), an MRW (the TIFF inside
a TTW block), a RAF (the JPEG at the header's offset) and a CR3 (a box file
whose Canon box holds CMT1, CMT2 and CMT4). JPEG variants carry the dates
and values that the time and text rules are about.

With --hostile the damaged files of the robustness tests are written
instead, each named after its fault. Deterministic.

    /usr/bin/python3 make_exif_files.py OUTPUT_FOLDER [--hostile]
"""
import io
import pathlib
import struct
import subprocess
import sys

from PIL import Image

ASCII, BYTE, SHORT, LONG, RATIONAL, UNDEFINED = 2, 1, 3, 4, 5, 7
SIZES = {BYTE: 1, ASCII: 1, SHORT: 2, LONG: 4, RATIONAL: 8, UNDEFINED: 1}

BASE = {
    "make": b"TestMaker",
    "model": b"Model X",
    "date": b"2023:07:15 21:08:09",
    "subsec": b"25",
    "exposure": (1, 250),
    "fnumber": (56, 10),
    "focal": (50, 1),
    "iso": 800,
}


def encode(order, kind, value):
    """The value bytes of one entry and its count."""
    if kind in (ASCII, UNDEFINED, BYTE):
        data = bytes(value) + (b"\0" if kind == ASCII else b"")
        return data, len(data)
    if kind == SHORT:
        return b"".join(struct.pack(order + "H", v) for v in value), len(value)
    if kind == LONG:
        return b"".join(struct.pack(order + "I", v) for v in value), len(value)
    if kind == RATIONAL:
        return b"".join(struct.pack(order + "II", n, d) for n, d in value), len(value)
    raise ValueError(kind)


class Tiff:
    """A TIFF structure laid out front to back: header, directories, then
    the values that do not fit an entry, then any trailing data."""

    def __init__(self, order):
        self.order = order  # "<" or ">"

    def build(self, ifds, magic=42, header=None, tail=b""):
        """ifds: list of (name, entries, next_name, children) where entries
        are (tag, type, value) and children maps a pointer tag to an IFD name.
        The first IFD is IFD0. Returns the bytes."""
        o = self.order
        mark = b"II" if o == "<" else b"MM"
        head = header if header is not None else mark + struct.pack(o + "HI", magic, 8)
        # First pass: sizes of each IFD with its pointer entries.
        layout = {}
        pos = len(head)
        for name, entries, _next, children in ifds:
            count = len(entries) + len(children)
            layout[name] = pos
            pos += 2 + 12 * count + 4
        data_at = pos
        blob = bytearray()
        out = bytearray(head)
        for name, entries, next_name, children in ifds:
            full = [(t, k, v) for t, k, v in entries]
            full += [(tag, LONG, "@" + child) for tag, child in children.items()]
            full.sort(key=lambda e: e[0])
            out += struct.pack(o + "H", len(full))
            for tag, kind, value in full:
                if isinstance(value, str) and value.startswith("@"):
                    data, count = encode(o, LONG, [layout[value[1:]]])
                elif isinstance(value, str) and value == "#tail":
                    data, count = encode(o, LONG, [0])  # patched below
                else:
                    data, count = encode(o, kind, value)
                if len(data) <= 4:
                    field = data.ljust(4, b"\0")
                else:
                    field = struct.pack(o + "I", data_at + len(blob))
                    blob += data
                    if len(blob) % 2:
                        blob += b"\0"
                out += struct.pack(o + "HHI", tag, kind, count) + field
            out += struct.pack(o + "I", layout[next_name] if next_name else 0)
        out += blob
        return bytes(out) + tail


def exif_ifds(values, order, with_image):
    """The Exif set's directories, with an 8 x 6 grey strip when with_image."""
    ifd0 = [(0x010F, ASCII, values["make"]), (0x0110, ASCII, values["model"])]
    if with_image:
        ifd0 += [
            (256, SHORT, [8]),
            (257, SHORT, [6]),
            (258, SHORT, [8]),
            (259, SHORT, [1]),
            (262, SHORT, [1]),
            (277, SHORT, [1]),
            (278, SHORT, [6]),
            (279, LONG, [48]),
        ]
    exif = [(36864, UNDEFINED, b"0231")]
    if values.get("exposure"):
        exif.append((33434, RATIONAL, [values["exposure"]]))
    if values.get("fnumber"):
        exif.append((33437, RATIONAL, [values["fnumber"]]))
    if values.get("iso"):
        exif.append((34855, SHORT, [values["iso"]]))
    if values.get("date") is not None:
        exif.append((36867, ASCII, values["date"]))
    if values.get("subsec") is not None:
        exif.append((37521, ASCII, values["subsec"]))
    if values.get("focal"):
        exif.append((37386, RATIONAL, [values["focal"]]))
    gps = [(0, BYTE, b"\x02\x03\x00\x00"), (1, ASCII, b"N")]
    iop = [(1, ASCII, b"R98")]
    ifd1 = [(0x010E, ASCII, b"Thumb IFD"), (259, SHORT, [6])]
    return [
        ("ifd0", ifd0, "ifd1", {34665: "exif", 34853: "gps"}),
        ("exif", exif, None, {40965: "iop"}),
        ("iop", iop, None, {}),
        ("gps", gps, None, {}),
        ("ifd1", ifd1, None, {}),
    ]


def tiff_file(values, order, magic=42, header=None, extra_ifd0=()):
    """A complete TIFF (an image strip included) with the Exif set."""
    ifds = exif_ifds(values, order, True)
    name, entries, nxt, children = ifds[0]
    # The strip follows everything else: its offset is the final length,
    # found by building once with a stand-in.
    entries = list(entries) + list(extra_ifd0) + [(273, LONG, [0])]
    ifds[0] = (name, entries, nxt, children)
    first = Tiff(order).build(ifds, magic, header)
    entries[-1] = (273, LONG, [len(first)])
    ifds[0] = (name, entries, nxt, children)
    body = Tiff(order).build(ifds, magic, header)
    assert len(body) == len(first)
    return body + bytes(range(48))


def app1_tiff(values, order="<"):
    """The TIFF structure of an APP1 block (no image data)."""
    return Tiff(order).build(exif_ifds(values, order, False))


def pillow_jpeg():
    img = Image.new("RGB", (64, 48))
    for y in range(48):
        for x in range(64):
            img.putpixel((x, y), ((x * 4) % 256, (y * 5) % 256, ((x + y) * 3) % 256))
    buf = io.BytesIO()
    img.save(buf, "JPEG", quality=90)
    return buf.getvalue()


def jpeg_with_exif(values, order="<"):
    """SOI, our APP1 Exif block, then Pillow's JPEG after its SOI."""
    base = pillow_jpeg()
    payload = b"Exif\0\0" + app1_tiff(values, order)
    app1 = b"\xFF\xE1" + struct.pack(">H", len(payload) + 2) + payload
    return base[:2] + app1 + base[2:]


def box(kind, payload):
    return struct.pack(">I", 8 + len(payload)) + kind + payload


CANON_UUID = bytes.fromhex("85c0b687820f11e08111f4ce462b6a48")


def cr3_file(values):
    """ftyp "crx ", then moov with Canon's uuid box: CMT1 (IFD0), CMT2 (the
    Exif directory as a TIFF of its own), CMT4 (GPS), and a small mdat."""
    ifds = {name: (entries, children) for name, entries, _n, children in exif_ifds(values, "<", False)}
    cmt1 = Tiff("<").build([("ifd0", ifds["ifd0"][0], None, {})])
    cmt2 = Tiff("<").build([("exif", ifds["exif"][0], None, {})])
    cmt4 = Tiff("<").build([("gps", ifds["gps"][0], None, {})])
    ftyp = box(b"ftyp", b"crx " + struct.pack(">I", 1) + b"crx isom")
    canon = box(b"uuid", CANON_UUID + box(b"CMT1", cmt1) + box(b"CMT2", cmt2) + box(b"CMT4", cmt4))
    moov = box(b"moov", canon)
    mdat = box(b"mdat", bytes(64))
    return ftyp + moov + mdat


def mrw_file(values):
    """"\\0MRM" with the length of its blocks: a PRD block, then the TTW block
    that holds the TIFF (big-endian, as the cameras write it)."""
    tiff = Tiff(">").build(exif_ifds(values, ">", False))
    prd = b"\0PRD" + struct.pack(">I", 24) + b"21810002" + struct.pack(">HHHHBBBBHH", 6, 8, 6, 8, 12, 12, 0x59, 0, 1, 0)
    ttw = b"\0TTW" + struct.pack(">I", len(tiff)) + tiff
    blocks = prd + ttw
    return b"\0MRM" + struct.pack(">I", len(blocks)) + blocks + bytes(96)


def raf_file(values, jpeg_offset=None):
    """The RAF header: the JPEG's offset and length at 84, the raw header's at
    92 and the raw data's at 100 (plain bytes, no TIFF)."""
    jpeg = jpeg_with_exif(values, ">")
    header = bytearray(160)
    header[0:16] = b"FUJIFILMCCD-RAW "
    header[16:20] = b"0201"
    header[20:28] = b"FF383501"
    header[28:35] = values["model"][:32]
    header[60:64] = b"0100"
    raw = bytes(32)
    off = jpeg_offset if jpeg_offset is not None else len(header)
    struct.pack_into(">II", header, 84, off, len(jpeg))
    raw_at = len(header) + len(jpeg)
    struct.pack_into(">IIII", header, 92, raw_at, 16, raw_at + 16, 16)
    return bytes(header) + jpeg + raw


def cr2_file(values):
    header = b"II" + struct.pack("<HI", 42, 16) + b"CR\x02\x00" + struct.pack("<I", 0)
    return tiff_file(values, "<", header=header)


VARIANTS = {
    # name: changes to the base set
    "date_winter.jpg": {"date": b"2023:01:15 21:08:09", "subsec": None},
    "date_zero.jpg": {"date": b"0000:00:00 00:00:00"},
    "date_blank.jpg": {"date": b"                   "},
    "date_1969.jpg": {"date": b"1969:12:31 23:00:00"},
    "date_month0.jpg": {"date": b"2023:00:15 10:00:00"},
    "date_feb30.jpg": {"date": b"2023:02:30 10:00:00"},
    "subsec_long.jpg": {"subsec": b"987654"},
    "subsec_one.jpg": {"subsec": b"5"},
    "exposure_2s.jpg": {"exposure": (2, 1)},
    "exposure_zero_over_zero.jpg": {"exposure": (0, 0), "fnumber": (0, 1), "focal": (50, 0)},
    "tags_missing.jpg": {"date": None, "subsec": None, "exposure": None, "fnumber": None, "focal": None, "iso": None},
    "model_latin1.jpg": {"model": b"Caf\xe9 Cam"},
    "model_utf8.jpg": {"model": "Caméra ß".encode("utf-8")},
    "model_quote.jpg": {"model": b"O'Neil 12345678901234567890"},
}


def write_valid(out):
    base = dict(BASE)
    (out / "base.jpg").write_bytes(jpeg_with_exif(base))
    (out / "base_mm.jpg").write_bytes(jpeg_with_exif(base, ">"))
    (out / "ii.tif").write_bytes(tiff_file(base, "<"))
    (out / "mm.tiff").write_bytes(tiff_file(base, ">"))
    (out / "minimal.dng").write_bytes(tiff_file(base, "<", extra_ifd0=[(50706, BYTE, b"\x01\x04\x00\x00")]))
    (out / "camera.nef").write_bytes(tiff_file(base, ">"))
    (out / "camera.PEF").write_bytes(tiff_file(base, "<"))
    (out / "camera.arw").write_bytes(tiff_file(base, "<"))
    (out / "camera.cr2").write_bytes(cr2_file(base))
    (out / "camera.orf").write_bytes(tiff_file(base, "<", magic=0x4F52))
    (out / "camera.mrw").write_bytes(mrw_file(base))
    (out / "camera.raf").write_bytes(raf_file(base))
    (out / "camera.cr3").write_bytes(cr3_file(base))
    # The same set written by exiftool onto Pillow's JPEG: a second writer.
    plain = out / "exiftool_written.jpg"
    plain.write_bytes(pillow_jpeg())
    subprocess.run(
        [
            "exiftool", "-q", "-overwrite_original", "-Make=TestMaker", "-Model=Model X",
            "-DateTimeOriginal=2023:07:15 21:08:09", "-SubSecTimeOriginal=25", "-ExposureTime=1/250",
            "-FNumber=5.6", "-FocalLength=50", "-ISO=800", "-GPSLatitudeRef=N", str(plain),
        ],
        check=True,
    )
    for name, change in VARIANTS.items():
        values = dict(base)
        values.update(change)
        (out / name).write_bytes(jpeg_with_exif(values))


def write_hostile(out):
    base = dict(BASE)
    order = "<"
    # IFD0 whose next-directory pointer and Exif pointer point at itself.
    t = bytearray(app1_tiff(base))
    count = struct.unpack_from("<H", t, 8)[0]
    struct.pack_into("<I", t, 10 + 12 * count, 8)
    for i in range(count):
        tag = struct.unpack_from("<H", t, 10 + 12 * i)[0]
        if tag == 34665:
            struct.pack_into("<I", t, 10 + 12 * i + 8, 8)
    (out / "ifd_self_loop.tif").write_bytes(bytes(t))
    # An entry that claims 2^30 LONG values, and one 2^32 - 1 bytes of ASCII.
    t = bytearray(app1_tiff(base))
    struct.pack_into("<HHII", t, 10, 0x010F, LONG, 0x40000000, 16)
    struct.pack_into("<HHII", t, 22, 0x0110, ASCII, 0xFFFFFFFF, 16)
    (out / "huge_counts.tif").write_bytes(bytes(t))
    # The model's value offset lies past the end of the file.
    t = bytearray(app1_tiff(base))
    struct.pack_into("<HHII", t, 22, 0x0110, ASCII, 40, 0x7FFFFFF0)
    (out / "value_offset_past_end.tif").write_bytes(bytes(t))
    # IFD0 offset past the end.
    (out / "ifd0_past_end.tif").write_bytes(b"II*\0" + struct.pack("<I", 0x10000000) + bytes(8))
    # An APP1 block whose length (4) cannot hold the "Exif\0\0" mark.
    jpeg = pillow_jpeg()
    (out / "app1_too_short.jpg").write_bytes(jpeg[:2] + b"\xFF\xE1\x00\x04Ex" + jpeg[2:])
    # An APP1 length that runs past the end of the file.
    (out / "app1_past_end.jpg").write_bytes(jpeg[:2] + b"\xFF\xE1\xFF\xF0Exif\0\0II*\0")
    # CR3 boxes of size 0 (to the end), 1 (a 64-bit size, here huge) and
    # beyond the file.
    cr3 = cr3_file(base)
    ftyp_len = struct.unpack_from(">I", cr3, 0)[0]
    zero = bytearray(cr3)
    struct.pack_into(">I", zero, ftyp_len, 0)
    (out / "cr3_box_size_0.cr3").write_bytes(bytes(zero))
    one = bytearray(cr3[:ftyp_len]) + struct.pack(">I", 1) + b"moov" + struct.pack(">Q", 0xFFFFFFFFFFFF0000) + cr3[ftyp_len + 8:]
    (out / "cr3_box_size_1.cr3").write_bytes(bytes(one))
    beyond = bytearray(cr3)
    struct.pack_into(">I", beyond, ftyp_len, 0x7FFFFF00)
    (out / "cr3_box_beyond_file.cr3").write_bytes(bytes(beyond))
    # A CMT1 box shorter than its own header.
    inner = bytearray(cr3)
    at = bytes(inner).find(b"CMT1") - 4
    struct.pack_into(">I", inner, at, 3)
    (out / "cr3_cmt1_size_3.cr3").write_bytes(bytes(inner))
    # A media box that claims far more than the file holds: the metadata
    # before it is still whole.
    mdat = bytearray(cr3)
    at = bytes(mdat).rfind(b"mdat") - 4
    struct.pack_into(">I", mdat, at, 0xFFFFFFF0)
    (out / "cr3_mdat_past_end.cr3").write_bytes(bytes(mdat))
    # RAF whose JPEG offset lies past the end of the file.
    (out / "raf_offset_past_end.raf").write_bytes(raf_file(base, jpeg_offset=0x7FFF0000))
    # MRW whose TTW block claims more than the file holds.
    mrw = bytearray(mrw_file(base))
    at = bytes(mrw).find(b"\0TTW")
    struct.pack_into(">I", mrw, at + 4, 0x7FFFFFF0)
    (out / "mrw_ttw_past_end.mrw").write_bytes(bytes(mrw))
    # Truncations in the middle of the structures.
    full_jpeg = jpeg_with_exif(base)
    (out / "truncated_in_app1.jpg").write_bytes(full_jpeg[:40])
    full_tiff = tiff_file(base, ">")
    (out / "truncated_in_ifd.tif").write_bytes(full_tiff[:30])
    (out / "truncated_cr3.cr3").write_bytes(cr3[: ftyp_len + 60])
    (out / "truncated_raf.raf").write_bytes(raf_file(base)[:120])
    (out / "truncated_header.orf").write_bytes(b"IIRO")
    (out / "empty.nef").write_bytes(b"")


def main(argv):
    out = pathlib.Path(argv[1])
    out.mkdir(parents=True, exist_ok=True)
    if "--hostile" in argv[2:]:
        write_hostile(out)
    else:
        write_valid(out)


if __name__ == "__main__":
    main(sys.argv)
