#!/usr/bin/env python3
"""AVI and MPEG files for the stream probes: headers packed byte for byte
from the RIFF and MPEG layouts, and small movies made by ffmpeg.

facts.txt holds one line per file: NAME KEY=VALUE ...; codes are given as
hex so that blanks and zero bytes survive. For the AVI files the values are
those packed here or, for ffmpeg's files, found by walking the RIFF chunks;
for the MPEG files the codec comes from ffprobe.
"""
import json
import pathlib
import shutil
import struct
import subprocess
import sys


def avi(handler, stream_type=b"vids", bits=24, compression=None, junk=False):
    avih = struct.pack("<14I", 40000, 123456, 0, 0x10, 75, 0, 1, 65536, 320, 240, 0, 0, 0, 0)
    strh = struct.pack("<4s4sIHHIIIIIIIIhhhh", stream_type, handler, 0, 0, 0, 0, 1, 25, 0, 75, 65536, 0xFFFFFFFF, 0,
                       0, 0, 320, 240)
    strf = struct.pack("<IiiHH4sIiiII", 40, 320, 240, 1, bits, compression if compression is not None else handler,
                       320 * 240 * 3, 0, 0, 0, 0)
    strl = b"strl" + b"strh" + struct.pack("<I", len(strh)) + strh + b"strf" + struct.pack("<I", len(strf)) + strf
    hdrl = b"hdrl" + b"avih" + struct.pack("<I", len(avih)) + avih + b"LIST" + struct.pack("<I", len(strl)) + strl
    body = b"AVI " + (b"JUNK" + struct.pack("<I", 8) + bytes(8) if junk else b"")
    body += b"LIST" + struct.pack("<I", len(hdrl)) + hdrl + b"LIST" + struct.pack("<I", 4) + b"movi"
    return b"RIFF" + struct.pack("<I", len(body)) + body


def walk(data):
    """The probe's fields of an AVI file, found by walking its chunks."""
    f = {"riff": struct.unpack_from("<I", data, 4)[0]}
    pos, end, strh_seen = 12, len(data), False
    while pos + 8 <= end:
        cid, size = data[pos:pos + 4], struct.unpack_from("<I", data, pos + 4)[0]
        if cid == b"LIST":
            pos += 12
            continue
        if cid == b"avih":
            v = struct.unpack_from("<10I", data, pos + 8)
            f.update(uspf=v[0], maxbps=v[1], total=v[4], initial=v[5], streams=v[6], buffer=v[7], width=v[8],
                     height=v[9])
        elif cid == b"strh" and not strh_seen:
            strh_seen = True
            f.update(type=data[pos + 8:pos + 12].hex(), handler=data[pos + 12:pos + 16].hex(),
                     scale=struct.unpack_from("<I", data, pos + 28)[0], rate=struct.unpack_from("<I", data, pos + 32)[0])
            video = data[pos + 8:pos + 12] == b"vids"
        elif cid == b"strf" and "bits" not in f:
            if video:
                f.update(bits=struct.unpack_from("<H", data, pos + 22)[0], compression=data[pos + 24:pos + 28].hex(),
                         image=struct.unpack_from("<I", data, pos + 28)[0])
            else:
                f.update(bits=0, compression=bytes(4).hex(), image=0)
            break
        pos += 8 + size + (size & 1)
    return f


SEQ = bytes.fromhex("000001b3" "1400f013" "ffffe018")  # 320x240, 25 fps
SEQ_EXT = bytes.fromhex("000001b5" "14820001" "0000")  # extension id 1
DISPLAY_EXT = bytes.fromhex("000001b5" "23050505")  # extension id 2
PICTURE = bytes.fromhex("00000100" "000fffff")
PACK = bytes.fromhex("000001ba" "440004000401" "0189c3f8")

MPEG = {
    "es_mpeg1": (SEQ + bytes.fromhex("000001b8" "00080040") + PICTURE + SEQ_EXT, 1, 0),
    "ps_mpeg2": (PACK + SEQ + SEQ_EXT + PICTURE, 2, 1),
    "display_ext_then_picture": (SEQ + DISPLAY_EXT + PICTURE + SEQ_EXT, 1, 0),
    # A prefix after a third zero byte is not seen.
    "three_zeros": (SEQ + bytes.fromhex("00") + SEQ_EXT, 1, 0),
    "no_picture": (SEQ + bytes(range(1, 200)), 1, 0),
    "extension_at_end": (SEQ + bytes.fromhex("000001b5"), 1, 0),
}


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    facts = []
    made = {
        "mjpg_lower": avi(b"mjpg", compression=b"MJPG"),
        "uncompressed": avi(b"    ", compression=bytes(4)),
        "empty_handler": avi(bytes(4), compression=bytes(4)),
        "audio_first": avi(b"\x01\x00\x00\x00", stream_type=b"auds"),
        "dvsd": avi(b"DVSD"),
    }
    for name, data in made.items():
        (out / (name + ".avi")).write_bytes(data)
        facts.append((name + ".avi", walk(data)))
    (out / "junk_first.avi").write_bytes(avi(b"MJPG", junk=True))
    (out / "riff_wave.avi").write_bytes(b"RIFF" + struct.pack("<I", 4) + b"WAVE")
    for name, (data, kind, mpeg2) in MPEG.items():
        (out / (name + ".mpg")).write_bytes(data)
        facts.append((name + ".mpg", {"kind": kind, "mpeg2": mpeg2}))
    (out / "starts_with_extension.mpg").write_bytes(SEQ_EXT + PICTURE)

    ffmpeg = shutil.which("ffmpeg")
    if ffmpeg:
        src = ["-f", "lavfi", "-i", "testsrc=size=64x48:rate=25", "-frames:v", "6", "-g", "3"]
        movies = {
            "ff_mjpeg.avi": ["-c:v", "mjpeg", "-f", "avi"],
            "ff_raw.avi": ["-c:v", "rawvideo", "-pix_fmt", "bgr24", "-f", "avi"],
            "ff_mpeg1_ps.mpg": ["-c:v", "mpeg1video", "-f", "mpeg"],
            "ff_mpeg2_ps.mpg": ["-c:v", "mpeg2video", "-f", "vob"],
            "ff_mpeg1_es.mpg": ["-c:v", "mpeg1video", "-f", "mpeg1video"],
            "ff_mpeg2_es.mpg": ["-c:v", "mpeg2video", "-f", "mpeg2video"],
        }
        for name, args in movies.items():
            path = out / name
            subprocess.run([ffmpeg, "-v", "error", "-y", *src, *args, "-bitexact", str(path)], check=True)
            if name.endswith(".avi"):
                facts.append((name, walk(path.read_bytes())))
                continue
            probe = subprocess.run(["ffprobe", "-v", "error", "-show_streams", "-of", "json", str(path)], check=True,
                                   capture_output=True, text=True)
            codec = json.loads(probe.stdout)["streams"][0]["codec_name"]
            first = path.read_bytes()[:4].hex()
            facts.append((name, {"kind": {"000001b3": 1, "000001ba": 2}[first], "mpeg2": int(codec == "mpeg2video")}))
    (out / "facts.txt").write_text("".join(
        name + "".join(" %s=%s" % kv for kv in f.items()) + "\n" for name, f in facts))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
