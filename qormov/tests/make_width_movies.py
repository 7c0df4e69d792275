#!/usr/bin/env python3
"""Movies of ffmpeg's test picture (testsrc2, a few frames of detail in
every colour) at the widths where converters' vector code runs past a row
(8, 24, 40, 41, 136, 1288, 1304, 1305 pixels), in each codec that keeps the
width, with ffmpeg's own rgb24 decode of each as the oracle: NAME holds the
movie, NAME.rgb every frame as rgb24 in presentation order, and list.txt a
line NAME width height frames per movie.

The oracle is the ffmpeg program's conversion, with the flags of the
reader's (bicubic) named: the same converter on the same frame with the
frame's own matrix and range, so the bytes agree exactly.

MJPEG and FFV1 take 4:4:4 at odd widths (4:2:0 needs an even width, and
ffmpeg would cut the column off); MPEG-4 holds only 4:2:0, so it has no odd
width. Raw RGB is rgb24 in NUT (AVI refuses it) and bgr24 in AVI, the
common uncompressed AVI.

The palette forms, whose frames are indices into a palette the container
holds (AVI and MOV hand it to the decoder beside the first frame's bytes,
once): ffmpeg's pal8 in AVI and MOV, 8-bit grey raw in MOV (whose sample
description holds a grey palette, decoded as pal8), QuickTime Graphics
(SMC) and QuickTime Animation (RLE) of grey in MOV, pal8 AVI with a new
palette in every frame, and the grey picture as capture programs write it
for monochrome cameras (palette_avi.py): 8, 4 and 1 bits a pixel with a
grey palette, and six frames whose palette changes ahead of frames 2
(entries 0 to 63), 4 (all) and 5 (entries 128 to 143). Y800 grey AVI and
pal8 NUT, which carries its palette in every frame, are their controls. At
the widths whose rows of 8 bits a DIB pads, the grey picture is also written
with its rows unpadded, as some writers leave them.

The forms whose frames between key frames hold only what changed: the grey
picture in Microsoft RLE (8 bits, palette_avi.py) and ffmpeg's Microsoft
Video 1 (whose frames are multiples of 4 pixels each way, so 32 rows), ten
frames with key frames at 0, 4 and 8, each with its index, without it (as a
recording stopped before its index was written, where the demuxer flags
every frame key) and with an index that flags every frame key, as some
writers leave it; ffmpeg's oracle decodes each from its start, and the
three of a set decode alike.

The forms whose frames are shown in another order than they are coded, in
AVI, which stamps the packets in decode order only: MPEG-4 with two B-frames
between its other frames (an ordinary DivX-style file, its groups open: the
B-frames after a key frame in the file are shown before it) and H.264 with
B-frames, closed groups and open ones (key frames that are no IDR frames),
ten frames, key frames at 0, 4 and 8 (MPEG-4 places its own), each with its
index and without it; and the MPEG-4 movie 40 pixels wide with an empty
chunk after its sixth frame, as capture programs write a frame they dropped
(the demuxer skips it, the stamps after it go on a frame later).

MPEG program and transport streams with B-frames, 40 pixels wide and 120
high (frames that span several of a program stream's packs), thirty frames
with a key frame every twelve: H.264 with three B-frames in an MPEG-2
transport stream with timecodes (.m2ts, as camcorders record AVCHD), MPEG-2
with two in a program stream (.mpg) and MPEG-4 with two in a transport
stream (.ts). The demuxers' timestamp seeks go by decode stamps and land
on any packet, not a key packet.

Such streams whose stamps start again or that start inside a group:
two recordings joined end to end (each starting at stamp 0, the second
mirrored so that no frame of one is a frame of the other), thirty frames
and thirty of the .mpg and of H.264 in .ts and .m2ts, and twelve and
twenty-four in .ts and .mpg; and sixty frames at 25 a second trimmed by a
stream copy from 0.3 s on, the frames before the first key frame copied
too (H.264 in .ts and MPEG-2 in .mpg), and H.264 in .ts whose first bytes
were cut off at a packet inside a group. ffmpeg decodes every frame of a
joined one, and of a cut one those from the first key frame on; the
frames listed are what it decodes, as many as ffprobe counts.

Movies of key frames alone (keys.txt, a line NAME width height frames
KEYS per movie, KEYS "all" where every frame is known to be a key frame,
"first" where only the first is): H.264 and FFV1 coded with every frame a
key frame, with a sound track, in Matroska, MP4 (H.264 only) and AVI with
its index, and in AVIs without their index, whose frames the demuxer flags
key whatever they are.

Recordings stopped hard inside their last frame (cut.txt, a line NAME width
height frames per movie, frames counting the cut one): ffmpeg's pal8 AVI, its
pal8 MOV (the index ahead of the frames, so that the cut leaves it), its
bgr24 AVI and the capture programs' 8, 4 and 1 bits, 40, 41 and 1304 pixels
wide, the last frame short by a byte, by a row and a byte, and by half of
it, and the 8 bits with unpadded rows 41 pixels wide cut alike; grey under
the FourCC Y800 and RGB 5:6:5 as BI_BITFIELDS, their rows padded to four
bytes, cut alike; and bgr24 AVIs of one padded frame cut by a byte, 41 and
1305 pixels wide. ffmpeg's
decoder takes most of the cut frames (a palette frame's rows worked out of
what the packet holds, what is missing filled with whatever its buffer held;
a padded bgr24 frame a byte short as one of unpadded rows); NAME.rgb holds
the whole frames before the cut one as ffmpeg decodes them."""
import concurrent.futures
import os
import pathlib
import struct
import subprocess
import sys

import palette_avi

WIDTHS = (8, 24, 40, 41, 136, 1288, 1304, 1305)
HEIGHT = 30
FRAMES = 3
CHANGING_FRAMES = 6
KEYED_FRAMES = 10
KEYS = (0, 4, 8)
# Microsoft Video 1 codes blocks of 4 × 4 pixels.
MSVIDEO1_HEIGHT = 32
CUT_WIDTHS = (40, 41, 1304)
PALETTE_CHANGES = {
    2: (0, [(4 * i, 0, 0) for i in range(64)]),
    4: (0, [(255 - i, 255 - i, 255 - i) for i in range(256)]),
    5: (128, [(0, 16 * i, 255 - 16 * i) for i in range(16)]),
}


def codecs(width):
    odd = width % 2 == 1
    yield "mjpeg.avi", ("yuvj444p" if odd else "yuvj420p"), ["-c:v", "mjpeg", "-q:v", "2"]
    if not odd:
        yield "mpeg4.avi", "yuv420p", ["-c:v", "mpeg4", "-q:v", "2"]
    yield "ffv1.avi", ("yuv444p" if odd else "yuv420p"), ["-c:v", "ffv1"]
    yield "rgb24.nut", "rgb24", ["-c:v", "rawvideo"]
    yield "bgr24.avi", "bgr24", ["-c:v", "rawvideo"]
    yield "pal8.avi", "pal8", ["-c:v", "rawvideo"]
    yield "pal8.mov", "pal8", ["-c:v", "rawvideo"]
    yield "gray.mov", "gray", ["-c:v", "rawvideo"]
    yield "smc.mov", "pal8", ["-c:v", "smc"]
    # The encoder codes grey in groups of four pixels.
    if width % 4 == 0:
        yield "qtrle-gray.mov", "gray", ["-c:v", "qtrle"]
    yield "gray.avi", "gray", ["-c:v", "rawvideo"]
    yield "pal8.nut", "pal8", ["-c:v", "rawvideo"]


def source(width, height, pixels):
    # The picture source draws no pal8 of its own: asked for it, it draws
    # 4:2:0, which has no odd width, and the converter keeps that width.
    drawn = "rgb24,format=pal8" if pixels == "pal8" else pixels
    return "testsrc2=size=%dx%d:rate=5,format=%s" % (width, height, drawn)


def oracle(out, name, width, height, frames):
    """ffmpeg's rgb24 decode of the movie, kept beside it; the list line."""
    path = out / name
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-sws_flags", "bicubic", "-fps_mode",
                          "passthrough", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"], check=True,
                         capture_output=True).stdout
    if len(rgb) != width * height * 3 * frames:
        raise SystemExit("%s: ffmpeg decoded %d bytes" % (name, len(rgb)))
    (out / (name + ".rgb")).write_bytes(rgb)
    return "%s %d %d %d" % (name, width, height, frames)


def make(out, width, height, frames, name, pixels, args):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source(width, height, pixels), "-frames:v",
                    str(frames), *args, str(out / name)], check=True)
    return oracle(out, name, width, height, frames)


def make_new_palettes(out, width, height, frames, name):
    """pal8 AVI with a palette of each frame's own colours."""
    graph = source(width, height, "rgb24") + ",split[a][b];[a]palettegen=stats_mode=single[p];[b][p]paletteuse=new=1"
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", graph, "-frames:v", str(frames), "-c:v",
                    "rawvideo", str(out / name)], check=True)
    return oracle(out, name, width, height, frames)


def grey_frames(width, height, frames):
    grey = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", source(width, height, "gray"), "-frames:v",
                           str(frames), "-f", "rawvideo", "-pix_fmt", "gray", "-"], check=True,
                          capture_output=True).stdout
    size = width * height
    return [grey[k * size:(k + 1) * size] for k in range(frames)]


def make_grey_palette(out, width, height, frames, name, bits, changes=None, padded=True):
    """The grey picture as indices of `bits` bits into a grey palette."""
    shift = 8 - bits
    indices = [bytes(v >> shift for v in f) for f in grey_frames(width, height, frames)]
    palette_avi.write(out / name, width, height, indices, palette_avi.grey_palette(bits), bits, changes,
                      padded=padded)
    return oracle(out, name, width, height, frames)


def make_rle(out, width, height, frames, name, index):
    """The grey picture in Microsoft RLE, key frames at KEYS; ffmpeg's decode
    of it is that picture (every grey level its own entry)."""
    grey = grey_frames(width, height, frames)
    palette_avi.write(out / name, width, height, grey, palette_avi.grey_palette(8), 8, rle_keys=set(KEYS),
                      index=bool(index))
    if index == "every-key":
        palette_avi.flag_every_frame_key(out / name)
    line = oracle(out, name, width, height, frames)
    if (out / (name + ".rgb")).read_bytes() != bytes(v for f in grey for v in f for _ in range(3)):
        raise SystemExit("%s: ffmpeg's decode is not the picture coded" % name)
    return line


def make_msvideo1(out, width, height, frames, name, index):
    """ffmpeg's Microsoft Video 1, a key frame after every three others (the
    encoder's keyint_min; a frame it codes with no block kept is a key frame
    as well)."""
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source(width, height, "rgb555le"), "-frames:v",
                    str(frames), "-c:v", "msvideo1", "-keyint_min", str(KEYS[1] - 1), str(out / name)], check=True)
    if index == "every-key":
        palette_avi.flag_every_frame_key(out / name)
    elif not index:
        palette_avi.strip_index(out / name)
    return oracle(out, name, width, height, frames)


REORDERED = {
    "mpeg4-bf.avi": ["-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", str(KEYS[1])],
    "h264-bf.avi": ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2", "-g", str(KEYS[1]), "-crf", "10"],
    # Three B-frames: the encoder then puts B-frames between a key frame
    # and the one before it, coded after it.
    "h264-open.avi": ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3", "-g", str(KEYS[1]), "-crf", "10",
                      "-x264-params", "open-gop=1"],
}


STREAM_FRAMES = 30
STREAM_HEIGHT = 120
STREAM_KEYS = 12
STREAMS = {
    "h264-bf.m2ts": ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "3", "-g", str(STREAM_KEYS), "-crf", "10"],
    "mpeg2-bf.mpg": ["-c:v", "mpeg2video", "-q:v", "2", "-bf", "2", "-g", str(STREAM_KEYS)],
    "mpeg4-bf.ts": ["-c:v", "mpeg4", "-q:v", "2", "-bf", "2", "-g", str(STREAM_KEYS)],
}


JOINED = {
    "mpg": STREAMS["mpeg2-bf.mpg"],
    "ts": STREAMS["h264-bf.m2ts"],
    "m2ts": STREAMS["h264-bf.m2ts"],
}
TRIMMED_FRAMES = 60
TRIMMED_RATE = 25


def counted_frames(path):
    """The frames ffprobe decodes from the movie."""
    return int(subprocess.run(["ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                               "stream=nb_read_frames", "-of", "csv=p=0", str(path)], check=True, capture_output=True,
                              text=True).stdout.split()[0].split(",")[0])


def stream_part(path, frames, args, mirrored=False, rate=5):
    graph = "testsrc2=size=40x%d:rate=%d,format=yuv420p%s" % (STREAM_HEIGHT, rate, ",hflip" if mirrored else "")
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", graph, "-frames:v", str(frames), *args,
                    str(path)], check=True)


def make_joined(out, name, container, first, second):
    """Two recordings of `first` and `second` frames joined end to end."""
    parts = [out / ("%s.part%d.%s" % (name, k, container)) for k in (0, 1)]
    for k, (part, frames) in enumerate(zip(parts, (first, second))):
        stream_part(part, frames, JOINED[container], mirrored=k == 1)
    (out / name).write_bytes(b"".join(p.read_bytes() for p in parts))
    for p in parts:
        p.unlink()
    if counted_frames(out / name) != first + second:
        raise SystemExit("%s: ffprobe does not count the frames of both recordings" % name)
    return oracle(out, name, 40, STREAM_HEIGHT, first + second)


def make_trimmed(out, name, container, how):
    """A recording trimmed by a stream copy from 0.3 s on ("copy"), or with
    its first bytes cut off at the packet of its fifth frame in decode
    order ("cut"); ffmpeg's decode of it, as many frames as ffprobe
    counts."""
    whole = out / ("%s.whole.%s" % (name, container))
    stream_part(whole, TRIMMED_FRAMES, JOINED[container], rate=TRIMMED_RATE)
    if how == "copy":
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "0.3", "-i", str(whole), "-c", "copy", "-copyinkf",
                        str(out / name)], check=True)
    else:
        packets = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                                  "packet=pos,flags", "-of", "csv=p=0", str(whole)], check=True, capture_output=True,
                                 text=True).stdout.split()
        pos, flags = packets[4].split(",")[:2]
        if flags.startswith("K"):
            raise SystemExit("%s: the cut is at a key frame" % name)
        (out / name).write_bytes(whole.read_bytes()[int(pos):])
    whole.unlink()
    packets = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags",
                              "-of", "csv=p=0", str(out / name)], check=True, capture_output=True,
                             text=True).stdout.split()
    if packets[0].startswith("K"):
        raise SystemExit("%s: it starts with a key frame" % name)
    frames = counted_frames(out / name)
    if not 0 < frames < len(packets):
        raise SystemExit("%s: ffprobe decodes %d frames of %d packets" % (name, frames, len(packets)))
    return oracle(out, name, 40, STREAM_HEIGHT, frames)


def make_reordered(out, width, height, frames, name, args, index):
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source(width, height, "yuv420p"),
                    "-frames:v", str(frames), *args, str(out / name)], check=True)
    if not index:
        palette_avi.strip_index(out / name)
    return oracle(out, name, width, height, frames)


KEY_FRAMES = 12
ALL_KEYS = {
    "h264": ["-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "1", "-crf", "10"],
    "ffv1": ["-c:v", "ffv1", "-g", "1"],
}


def make_all_keys(out, width, height, frames, codec, container, index):
    """A movie of `codec` with every frame a key frame and a sound track;
    its keys.txt line."""
    name = "w%d-%s-keys%s.%s" % (width, codec, "" if index else "-noindex", container)
    sound = {"mp4": ["-c:a", "aac"]}.get(container, ["-c:a", "pcm_s16le"])
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source(width, height, "yuv420p"), "-f", "lavfi",
                    "-i", "sine=frequency=440:sample_rate=8000", "-frames:v", str(frames), "-shortest",
                    *ALL_KEYS[codec], *sound, str(out / name)], check=True)
    if not index:
        palette_avi.strip_index(out / name)
    return oracle(out, name, width, height, frames) + (" all" if index else " first")


def make_dropped(out, width, height, name, source_name):
    """The movie `source_name` rewritten with an empty frame chunk after its
    sixth frame."""
    data = (out / source_name).read_bytes()
    flags = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=flags", "-of",
                            "csv=p=0", str(out / source_name)], check=True, capture_output=True, text=True).stdout.split()
    chunks = palette_avi.frame_chunks(data)
    if len(chunks) != len(flags):
        raise SystemExit("%s: %d chunks, %d packets" % (source_name, len(chunks), len(flags)))
    coded = []
    for k, ((at, size), flag) in enumerate(zip(chunks, flags)):
        coded.append((b"00dc", flag.startswith("K"), data[at:at + size]))
        if k == 5:
            coded.append((b"00dc", False, b""))
    palette_avi.write_chunks(out / name, width, height, coded, 24, b"FMP4", width * height * 3)
    return oracle(out, name, width, height, len(chunks))


def same_decode(out, a, b):
    if (out / (a + ".rgb")).read_bytes() != (out / (b + ".rgb")).read_bytes():
        raise SystemExit("%s and %s decode differently" % (a, b))


def cut_movie(path, short):
    """Ends the movie `short` bytes before the end of its last video packet
    (where ffprobe finds it)."""
    packets = subprocess.run(["ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries", "packet=pos,size",
                              "-of", "csv=p=0", str(path)], check=True, capture_output=True, text=True).stdout.split()
    pos, size = (int(v) for v in packets[-1].split(","))
    if not 0 < short < size:
        raise SystemExit("%s: a cut of %d bytes in a frame of %d" % (path, short, size))
    data = path.read_bytes()
    path.write_bytes(data[:pos + size - short])


def write_padded(path, width, height, frames, form):
    """The picture as grey under the FourCC Y800 (top row first), RGB 5:6:5
    as BI_BITFIELDS or bgr24 as BI_RGB (bottom row first), rows padded to
    four bytes."""
    bits = {"y800": 8, "rgb565": 16, "bgr24-one": 24}[form]
    pixels = {"y800": "gray", "rgb565": "rgb565le", "bgr24-one": "bgr24"}[form]
    # The picture source draws 5:6:5 at even widths only.
    raw = subprocess.run(["ffmpeg", "-v", "error", "-f", "lavfi", "-i", source(width, height, "rgb24"), "-frames:v",
                          str(frames), "-f", "rawvideo", "-pix_fmt", pixels, "-"], check=True,
                         capture_output=True).stdout
    row, step = width * bits // 8, palette_avi.stride(width, bits)
    size = row * height
    if len(raw) != size * frames:
        raise SystemExit("%s: %d bytes of %s drawn" % (path, len(raw), pixels))
    coded = []
    for k in range(frames):
        rows = [raw[k * size + y * row:k * size + (y + 1) * row] for y in range(height)]
        if form != "y800":
            rows.reverse()
        coded.append((b"00dc" if form == "y800" else b"00db", True,
                      b"".join(r + b"\0" * (step - row) for r in rows)))
    compression, tail = {"y800": (b"Y800", b""), "rgb565": (3, struct.pack("<3I", 0xF800, 0x07E0, 0x001F)),
                         "bgr24-one": (0, b"")}[form]
    palette_avi.write_chunks(path, width, height, coded, bits, compression, step * height, tail)


def make_cut(out, width, height, frames, name, form, short):
    """A movie of `form` (ffmpeg's pal8 AVI or MOV or bgr24 AVI, the
    capture programs' grey of 8, 4 or 1 bits, or padded Y800, BI_BITFIELDS
    RGB 5:6:5 or bgr24 of write_padded) whose last frame is `short`
    ("byte" a byte, "row" a row and a byte, "half" half the frame) short;
    the whole frames as ffmpeg decodes them; its cut.txt line."""
    path = out / name
    ffmpeg_forms = {"pal8": ("pal8", 8, []), "pal8mov": ("pal8", 8, ["-movflags", "+faststart"]),
                    "bgr24": ("bgr24", 24, [])}
    dib_forms = {"y800": 8, "rgb565": 16, "bgr24-one": 24}
    if form in ffmpeg_forms:
        pixels, bits, args = ffmpeg_forms[form]
        subprocess.run(["ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", source(width, height, pixels), "-frames:v",
                        str(frames), "-c:v", "rawvideo", *args, str(path)], check=True)
    elif form in dib_forms:
        bits = dib_forms[form]
        write_padded(path, width, height, frames, form)
    else:
        padded = not form.endswith("-unpadded")
        bits = int(form[len("grey"):].split("-")[0])
        shift = 8 - bits
        indices = [bytes(v >> shift for v in f) for f in grey_frames(width, height, frames)]
        palette_avi.write(path, width, height, indices, palette_avi.grey_palette(bits), bits, padded=padded)
    row = palette_avi.stride(width, bits)
    cut_movie(path, {"byte": 1, "row": row + 1, "half": row * height // 2}[short])
    rgb = subprocess.run(["ffmpeg", "-v", "error", "-i", str(path), "-f", "rawvideo", "-pix_fmt", "rgb24", "-"],
                         capture_output=True).stdout
    size = width * height * 3
    if len(rgb) not in (size * frames, size * (frames - 1)):
        raise SystemExit("%s: ffmpeg decoded %d bytes" % (name, len(rgb)))
    (out / (name + ".rgb")).write_bytes(rgb[:size * (frames - 1)])
    return "%s %d %d %d" % (name, width, height, frames)


def main(out):
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    # The movies are made side by side (each is a few ffmpeg runs), listed
    # in this order.
    with concurrent.futures.ThreadPoolExecutor(os.cpu_count() or 4) as pool:
        made = []
        for width in WIDTHS:
            for suffix, pixels, args in codecs(width):
                made.append(pool.submit(make, out, width, HEIGHT, FRAMES, "w%d-%s" % (width, suffix), pixels, args))
            made.append(pool.submit(make_new_palettes, out, width, HEIGHT, FRAMES, "w%d-pal8-new.avi" % width))
            for bits in (8, 4, 1):
                made.append(pool.submit(make_grey_palette, out, width, HEIGHT, FRAMES, "w%d-grey%d.avi" % (width, bits),
                                        bits))
            made.append(pool.submit(make_grey_palette, out, width, HEIGHT, CHANGING_FRAMES,
                                    "w%d-grey8-changes.avi" % width, 8, PALETTE_CHANGES))
            if width % 4:
                made.append(pool.submit(make_grey_palette, out, width, HEIGHT, FRAMES, "w%d-grey8-unpadded.avi" % width,
                                        8, padded=False))
            pairs = [("w%d-msrle.avi" % width, make_rle, HEIGHT)]
            if width % 4 == 0:
                pairs.append(("w%d-msvideo1.avi" % width, make_msvideo1, MSVIDEO1_HEIGHT))
            for name, maker, height in pairs:
                for index, suffix in ((True, ".avi"), (False, "-noindex.avi"), ("every-key", "-every-key.avi")):
                    made.append(pool.submit(maker, out, width, height, KEYED_FRAMES, name.replace(".avi", suffix),
                                            index))
            if width % 2 == 0:
                for name, args in REORDERED.items():
                    for index in (True, False):
                        made.append(pool.submit(make_reordered, out, width, HEIGHT, KEYED_FRAMES,
                                                "w%d-%s" % (width, name if index else name.replace(".avi", "-noindex.avi")),
                                                args, index))
        cuts = [pool.submit(make_cut, out, width, HEIGHT, FRAMES,
                            "w%d-%s-cut-%s.%s" % (width, form, short, "mov" if form == "pal8mov" else "avi"), form,
                            short)
                for width in CUT_WIDTHS for form in ("pal8", "pal8mov", "bgr24", "grey8", "grey4", "grey1")
                for short in ("byte", "row", "half")]
        cuts += [pool.submit(make_cut, out, 41, HEIGHT, FRAMES, "w41-grey8-unpadded-cut-%s.avi" % short,
                             "grey8-unpadded", short) for short in ("byte", "row", "half")]
        cuts += [pool.submit(make_cut, out, width, HEIGHT, FRAMES, "w%d-%s-cut-%s.avi" % (width, form, short), form,
                             short) for width in CUT_WIDTHS for form in ("y800", "rgb565")
                 for short in ("byte", "row", "half")]
        cuts += [pool.submit(make_cut, out, width, HEIGHT, 1, "w%d-bgr24-one-cut-byte.avi" % width, "bgr24-one",
                             "byte") for width in (41, 1305)]
        keys = [pool.submit(make_all_keys, out, 40, HEIGHT, KEY_FRAMES, codec, container, index)
                for codec in ALL_KEYS for container in ("mkv", "mp4", "avi") for index in (True, False)
                if (container == "avi" or index) and not (codec == "ffv1" and container == "mp4")]
        made += [pool.submit(make, out, 40, STREAM_HEIGHT, STREAM_FRAMES, "w40-" + name, "yuv420p", args)
                 for name, args in STREAMS.items()]
        made += [pool.submit(make_joined, out, "w40-joined-%d-%d.%s" % (first, second, container), container, first,
                             second)
                 for container, first, second in (("mpg", 30, 30), ("ts", 30, 30), ("m2ts", 30, 30), ("ts", 12, 24),
                                                  ("mpg", 12, 24))]
        made += [pool.submit(make_trimmed, out, "w40-trimmed-%s.%s" % (how, container), container, how)
                 for container, how in (("ts", "copy"), ("mpg", "copy"), ("ts", "cut"))]
        lines = [m.result() for m in made]
        lines.append(make_dropped(out, 40, HEIGHT, "w40-mpeg4-bf-dropped.avi", "w40-mpeg4-bf.avi"))
        cut_lines = [c.result() for c in cuts]
        key_lines = [k.result() for k in keys]
    for line in lines:
        name = line.split()[0]
        for suffix in ("-noindex.avi", "-every-key.avi"):
            if name.endswith(suffix):
                same_decode(out, name, name.replace(suffix, ".avi"))
    (out / "list.txt").write_text("\n".join(lines) + "\n")
    (out / "cut.txt").write_text("\n".join(cut_lines) + "\n")
    (out / "keys.txt").write_text("\n".join(key_lines) + "\n")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else ".")
