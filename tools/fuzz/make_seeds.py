#!/usr/bin/python3
"""Makes the seed corpus of every fuzz target from the test fixtures: the
hostile fixtures of the readers' tests as they are committed, the valid
files the tests' own scripts write (astropy, Pillow), and the text literals
of the tests of the text readers (history statements, script lines, list
and parameter file lines). Seeds are named by the digest of their bytes, so
a rerun makes the same folders.

    /usr/bin/python3 make_seeds.py SOURCE_DIR OUTPUT_DIR
"""
import ast
import hashlib
import pathlib
import re
import shutil
import subprocess
import struct
import sys
import tempfile

# One picker byte, as the targets that take one read it: the first byte of
# the input picks the name, library or options.
FRONT_EXTENSIONS = ["fts", "fit", "FITS", "tif", "tiff", "png"]
BATCH_NAMES = ["fts", "tif", "png"]

LITERAL = re.compile(r'(?<![A-Za-z0-9_])(u8)?"((?:[^"\\\n]|\\.)*)"')
RAW_LITERAL = re.compile(r'R"([A-Za-z]*)\((.*?)\)\1"', re.S)


def literals(path):
    """The string literals of a C++ source, escapes decoded; adjacent
    literals are not joined (each piece is a seed of its own)."""
    text = path.read_text(encoding="utf-8")
    out = [m.group(2) for m in RAW_LITERAL.finditer(text)]
    text = RAW_LITERAL.sub("", text)
    for m in LITERAL.finditer(text):
        body = m.group(2)
        try:
            value = ast.literal_eval('"' + body + '"')
        except (SyntaxError, ValueError):
            value = body
        out.append(value)
    return [v for v in out if v]


class Corpus:
    def __init__(self, root, name):
        self.dir = root / name
        if self.dir.exists():
            shutil.rmtree(self.dir)
        self.dir.mkdir(parents=True)
        self.count = 0

    def add(self, data):
        if isinstance(data, str):
            data = data.encode("utf-8", "surrogatepass")
        # libFuzzer's own default size limit on later inputs is the largest seed.
        if len(data) > 1 << 20:
            return
        (self.dir / hashlib.sha1(data).hexdigest()).write_bytes(data)
        self.count += 1

    def add_files(self, files, prefix=b""):
        for f in files:
            self.add(prefix + f.read_bytes())


def run_script(script, out):
    subprocess.run(["/usr/bin/python3", str(script), str(out)], check=True, stdout=subprocess.DEVNULL)


def palette_movies(src, out):
    """Small movies whose palette the container holds: grey AVIs of 8, 4 and
    1 bits a pixel as capture programs write them (the 8-bit one changing
    its palette twice), and ffmpeg's pal8 AVI and MOV, grey raw MOV and
    QuickTime Graphics."""
    sys.path.insert(0, str(src / "qormov/tests"))
    import palette_avi
    out.mkdir()
    w, h, n = 16, 12, 4
    levels = [bytes((x * 16 + y * 5 + 40 * k) % 256 for y in range(h) for x in range(w)) for k in range(n)]
    changes = {1: (8, [(255, 0, 0)] * 8), 2: (0, [(255 - i, 255 - i, 255 - i) for i in range(256)])}
    palette_avi.write(out / "grey8.avi", w, h, levels, palette_avi.grey_palette(8), 8, changes)
    for bits in (4, 1):
        palette_avi.write(out / ("grey%d.avi" % bits), w, h, [bytes(v >> (8 - bits) for v in f) for f in levels],
                          palette_avi.grey_palette(bits), bits)
    source = ["-f", "lavfi", "-i", "testsrc2=size=%dx%d:rate=5,format=rgb24" % (w, h), "-frames:v", str(n)]
    for name, args in [("pal8.avi", ["-pix_fmt", "pal8", "-c:v", "rawvideo"]),
                       ("pal8.mov", ["-pix_fmt", "pal8", "-c:v", "rawvideo"]),
                       ("gray.mov", ["-pix_fmt", "gray", "-c:v", "rawvideo"]),
                       ("smc.mov", ["-pix_fmt", "pal8", "-c:v", "smc"])]:
        subprocess.run(["ffmpeg", "-v", "error", "-y", *source, *args, str(out / name)], check=True)


def restarting_streams(out):
    """Small MPEG streams the FFmpeg reader numbers by decoding them whole:
    two recordings joined end to end, each starting at stamp 0 (H.264 in
    .ts, MPEG-2 in .mpg), and one trimmed by a stream copy that starts with
    frames nothing decodes."""
    out.mkdir()
    source = ["-f", "lavfi", "-i", "testsrc2=size=32x16:rate=25,format=yuv420p"]
    h264 = ["-c:v", "libx264", "-bf", "2", "-g", "4"]
    for name, args in [("joined.ts", h264), ("joined.mpg", ["-c:v", "mpeg2video", "-bf", "2", "-g", "4"])]:
        part = out / ("part" + name)
        subprocess.run(["ffmpeg", "-v", "error", "-y", *source, "-frames:v", "6", *args, str(part)], check=True)
        (out / name).write_bytes(part.read_bytes() * 2)
        part.unlink()
    whole = out / "whole.ts"
    subprocess.run(["ffmpeg", "-v", "error", "-y", *source, "-frames:v", "12", *h264, str(whole)], check=True)
    subprocess.run(["ffmpeg", "-v", "error", "-y", "-ss", "0.1", "-i", str(whole), "-c", "copy", "-copyinkf",
                    str(out / "trimmed.ts")], check=True)
    whole.unlink()


def files(folder, *patterns):
    result = []
    for p in patterns:
        result += sorted(folder.glob(p))
    return [f for f in result if f.is_file()]


def main(src, out):
    src = pathlib.Path(src).resolve()
    out = pathlib.Path(out)
    out.mkdir(parents=True, exist_ok=True)
    with tempfile.TemporaryDirectory() as t:
        made = pathlib.Path(t)
        for name, script in [("fits_reader", "qorfts/tests/make_reader_cases.py"),
                             ("fits_front", "qorios/tests/make_fits_cases.py"),
                             ("fits_blank", "qorios/tests/blank_pixels.py"),
                             ("tiff", "qortif/tests/make_pillow_files.py"),
                             ("png", "qorpng/tests/make_pillow_files.py"),
                             ("cr3", "qorcrw/tests/fixtures/make_cr3.py"),
                             ("tiff_structure", "qorraw/tests/make_tiff.py"),
                             ("camera_raw", "qordng/tests/fixtures/make_fixtures.py"),
                             ("bmp", "qorbmp/tests/make_bmp_files.py"),
                             ("gif", "qorgif/tests/make_gif_files.py"),
                             ("jpeg", "qorjpg/tests/make_jpeg_files.py"),
                             ("sbig", "qorsbg/tests/make_sbig_files.py"),
                             ("ser", "qormov/tests/make_ser_files.py"),
                             ("stream_probes", "qormov/tests/make_probe_files.py"),
                             ("lav", "qormov/tests/make_lav_files.py"),
                             ("sound", "qormov/tests/make_sound_movies.py"),
                             ("photocd", "qorpcd/tests/make_pcd_files.py")]:
            (made / name).mkdir()
            run_script(src / script, made / name)
        palette_movies(src, made / "palette")
        restarting_streams(made / "streams")

        fits = files(src / "qorfts/tests/fixtures", "*.fits") + files(made / "fits_reader", "*.fits", "*.fts")
        fits += files(made / "fits_front", "*.fits", "*.fts", "*.fit")
        fits += files(made / "fits_blank", "*.fits")
        fits.append(src / "samples/starfield.fits")
        tiff = files(src / "qortif/tests/fixtures", "*.tif") + files(made / "tiff", "*.tif", "*.tiff")
        png = files(src / "qorpng/tests/fixtures", "*.png") + files(made / "png", "*.png")

        c = Corpus(out, "fits")
        c.add_files(fits)
        report = [c]
        c = Corpus(out, "tiff")
        c.add_files(tiff)
        report.append(c)
        c = Corpus(out, "png")
        c.add_files(png)
        report.append(c)

        c = Corpus(out, "cr3")
        c.add_files(files(made / "cr3", "*.cr3"))
        report.append(c)
        c = Corpus(out, "tiff_structure")
        c.add_files(files(made / "tiff_structure", "*.tif") + tiff)
        report.append(c)

        # The everyday formats: the readers' own files and hostile fixtures.
        for name, patterns in [("bmp", ("*.bmp", "*.dib")), ("gif", ("*.gif",)), ("jpeg", ("*.jpg",))]:
            lib = {"bmp": "qorbmp", "gif": "qorgif", "jpeg": "qorjpg"}[name]
            c = Corpus(out, name)
            c.add_files(files(src / lib / "tests/fixtures", *patterns) + files(made / name, *patterns))
            report.append(c)
        # The Exif reader's camera files, valid and damaged, each behind the
        # picker byte of its extension (the target's list).
        exif_extensions = ["jpg", "tif", "dng", "nef", "cr2", "orf", "mrw", "raf", "cr3", "arw", "pef"]
        for group, extra in (("exif", []), ("exif_hostile", ["--hostile"])):
            (made / group).mkdir()
            subprocess.run(["/usr/bin/python3", str(src / "qorexf/tests/make_exif_files.py"), str(made / group)] + extra,
                           check=True, stdout=subprocess.DEVNULL)
        c = Corpus(out, "exif")
        for f in files(made / "exif", "*") + files(made / "exif_hostile", "*"):
            ext = f.suffix[1:].lower()
            ext = {"jpeg": "jpg", "tiff": "tif"}.get(ext, ext)
            if ext in exif_extensions:
                c.add(bytes([exif_extensions.index(ext)]) + f.read_bytes())
        # NEF files whose maker note holds one entry beyond the file, which
        # the reader reads again without the note, and the plain one.
        (made / "exif_nef").mkdir()
        run_script(src / "qornef/tests/make_nef.py", made / "exif_nef")
        for f in files(made / "exif_nef", "plain.nef", "note_far_*.nef"):
            c.add(bytes([exif_extensions.index("nef")]) + f.read_bytes())
        report.append(c)
        # Each generated camera file behind a picker byte per reader kind
        # (the low two bits) and delivery (the next ones).
        c = Corpus(out, "camera_raw")
        for f in files(made / "camera_raw", "*.dng", "*.pef", "*.mrw", "*.orf"):
            kind = {".dng": 0, ".pef": 1, ".mrw": 2, ".orf": 3}[f.suffix]
            for delivery in range(3):
                c.add(bytes([kind | delivery << 2]) + f.read_bytes())
        report.append(c)
        # The camera formats: netpbm's and ImageMagick's files and the
        # hostile fixtures, each behind its picker byte (the SBIG name, the
        # Photo CD resolution).
        c = Corpus(out, "sbig")
        for f in files(src / "qorsbg/tests/fixtures", "*.sbig") + files(made / "sbig", "*.sbig"):
            c.add(b"\0" + f.read_bytes())
        for f in files(src / "qorsbg/tests/fixtures", "*.st4") + files(made / "sbig", "*.st4"):
            c.add(b"\1" + f.read_bytes())
        for f in files(src / "qorsbg/tests/fixtures", "*.st7"):
            c.add(b"\2" + f.read_bytes())
        report.append(c)
        # The SER movies, valid, cut short and hostile, behind the picker
        # byte (byte-order inversion, allocation policy, crop).
        c = Corpus(out, "ser")
        for f in files(made / "ser", "*.ser"):
            for picker in (0, 3, 0x25):
                c.add(bytes([picker]) + f.read_bytes())
        report.append(c)
        # The AVI and MPEG files, packed and made by ffmpeg, behind the
        # picker byte of either probe.
        c = Corpus(out, "stream_probes")
        for f in files(made / "stream_probes", "*.avi", "*.mpg"):
            for picker in (0, 1):
                c.add(bytes([picker]) + f.read_bytes())
        report.append(c)
        # The FFmpeg reader's movies, the movies with sound, the palette
        # movies and the probes' ffmpeg files, behind the picker byte
        # (policy, crop, last frames).
        c = Corpus(out, "lav")
        movies = files(made / "lav", "*.avi", "*.mpg", "*.mp4", "*.mkv") + files(made / "sound", "*.avi", "*.mp4", "*.mkv")
        movies += files(made / "palette", "*.avi", "*.mov") + files(made / "streams", "*.ts", "*.mpg")
        for f in movies + files(made / "stream_probes", "ff_*"):
            for picker in (0, 0x23):
                c.add(bytes([picker]) + f.read_bytes())
        report.append(c)
        c = Corpus(out, "photocd")
        for f in files(src / "qorpcd/tests/fixtures", "*.pcd"):
            c.add(b"\1" + f.read_bytes())
        for f in files(made / "photocd", "*.pcd"):
            for resolution in (1, 2, 3, 4):
                c.add(bytes([resolution]) + f.read_bytes())
        report.append(c)
        for name in ("bitran", "mutoh"):
            c = Corpus(out, name)
            c.add(b"")
            c.add(b"SIMPLE  =                    T")
            report.append(c)

        c = Corpus(out, "file_front")
        for i, ext in enumerate(FRONT_EXTENSIONS):
            group = fits if ext.lower().startswith("f") else tiff if ext.startswith("t") else png
            c.add_files(group, bytes([i]))
        report.append(c)

        c = Corpus(out, "photo_info")
        for i, ext in enumerate(FRONT_EXTENSIONS):
            group = fits if ext.lower().startswith("f") else tiff if ext.startswith("t") else png
            c.add_files(group, bytes([i]))
            c.add_files(group, bytes([i | 0x40]))
        report.append(c)

        c = Corpus(out, "batch_records")
        for i, ext in enumerate(BATCH_NAMES):
            c.add_files({"fts": fits, "tif": tiff, "png": png}[ext], bytes([i]))
        report.append(c)

        # The history block as header cards: the headers of the FITS files,
        # and the statements of the history tests as HISTORY cards.
        statements = []
        for f in files(src / "qorcim/tests", "test_history_*.cpp"):
            statements += literals(f)
        c = Corpus(out, "history_block")
        for f in fits:
            data = f.read_bytes()
            end = data.find(b"END     ")
            c.add(data[: end + 80] if end >= 0 else data[:2880])
        block = []
        for s in statements:
            for n, line in enumerate(s.split("\n")):
                block.append(("HISTORY " + (">>> " if n == 0 else "... ") + line)[:80].ljust(80))
        for at in range(0, len(block), 24):
            c.add("".join(block[at : at + 24]))
        c.add("\n".join(">>> " + s for s in statements[:200]))
        report.append(c)

        c = Corpus(out, "history_script")
        for s in statements:
            c.add(s)
        for at in range(0, len(statements), 16):
            c.add("\n".join(statements[at : at + 16]))
        report.append(c)

        def text_corpus(name, sources, extra=()):
            corpus = Corpus(out, name)
            for f in sources:
                for s in literals(f):
                    corpus.add(s)
            for e in extra:
                corpus.add(e)
            return corpus

        report.append(text_corpus("text_file", [src / "qorios/tests/test_zyl_file.cpp"],
                                  [b"\xef\xbb\xbfline one\r\nline two\n",
                                   b"\xff\xfel\x00i\x00n\x00e\x00\r\x00\n\x00",
                                   b"\xfe\xff\x00l\x00i\x00n\x00e\x00\r\x00\n",
                                   b"\x83e\x83X\x83g\r\nplain\r\n"]))
        report.append(text_corpus("http_reply", [src / "qorcst/tests/test_http_socket.cpp"],
                                  [b"\x00HTTP/1.0 200 OK\r\nX-Orlenwick-Updater-Uri: v\r\n\r\n",
                                   b"\x03HTTP/1.0 302 Found\r\nLocation:  http://h/  \r\n\r\nbody",
                                   b"\x01HTTP/1.1 404 x\r\nContent-Length: 12\r\n\r\n"]))
        report.append(text_corpus("script", [src / "qordcm/tests/test_script.cpp"]))
        report.append(text_corpus("workflow_file", [src / "qorflw/tests/test_workflow_file.cpp"],
                                  [b"# Lumivex Script 10.0\r\n# a\\nb\r\nSharp Value=1\r\nRotate90 Mode=CW\r\n",
                                   b"# Lumivex Script 9.5\nsharp\n#c\nFlip Mode=Vertical\n",
                                   b"# Lumivex Script 10.5\r\nSharp\r\n"]))
        # Analysis files of the pixel mapping: two size bytes (2 x 1 pixels)
        # and the file.
        c = Corpus(out, "pixel_map_csv")
        head = b"# file = /d/f00.fts\r\n# x, y, min, max, mean, median, variance\r\n"
        c.add(b"\x01\x00" + head + b"0,0,1.0,2.0,1.50,1.5,0.5000,0\r\n1,0,3.0,4.0,3.50,3.5,0.5000,1\r\n")
        c.add(b"\x01\x00" + head.replace(b"\r\n", b"\n") + b"0,0,1.0,2.0,1.50,1.5,0.5000,0\n")
        c.add(b"\x00\x00# file = a\r\n# file = b\r\n" + head[21:] + b"0,0,-1.5,1e3,nan,0,0,7\r\n")
        report.append(c)
        report.append(text_corpus("tone_curve", [src / "qord01/tests/test_tone_curve_dialog.cpp"],
                                  ["PointRGB=0,0,0.5,0.75,1,1 PresetR=Sqrt",
                                   "[General]\r\nFileOwner=Lumivex\r\nFileId=ToneCurve\r\nFileVersion=4.0\r\n"
                                   "[RGB]\r\nNum=3\r\nPos0=0,1\r\nPos1=0.5,0.2\r\nPos2=1,0\r\n"]))
        # Curve values: the exchange array's count and points (little-endian
        # floats), a whole stored value and a short one.
        c = Corpus(out, "tone_curve_value")
        tail = struct.pack("<f", 3.0) + struct.pack("<64f", *([0.0, 0.5, 1.0] + [0.0] * 61)) + \
            struct.pack("<64f", *([0.0, 0.8, 1.0] + [0.0] * 61))
        c.add(tail)
        c.add(struct.pack("<32638f", *[i / 32637 for i in range(32638)]) + tail)
        c.add(struct.pack("<f", 2.5) + tail[4:])
        c.add(tail[:40])
        report.append(c)
        report.append(text_corpus("custom_filter", [src / "qord01/tests/test_custom_filter_file.cpp"],
                                  ["[General]\nFileOwner=Lumivex\nFileId=CustomFilter\nFileVersion=5.0\n"
                                   "[RGB]\nR=3\nA000000=1.000000\nA001001=-2.5\nScale=4.000000\n"
                                   "ScaleRegularize=yes\nCheckThresholdMax=yes\nThresholdMax=200.000000\n"
                                   "[R]\nR=12\n",
                                   "[General]\r\nFileOwner=Lumivex\r\nFileId=CustomFilter\r\nFileVersion=4.0\r\n"
                                   "[ARRAY]\r\nR=5\r\nA002002=9\r\n[Scale]\r\nScale=9\r\nRegularize=no\r\n"]))
        report.append(text_corpus("rcastro_output", [src / "qord01/tests/test_rcastro.cpp"],
                                  ['{"event":"progress","done":50.5}\n{"event":"status","phase":"complete",'
                                   '"output":"/tmp/o.fits","message":"ok"}\nplain\r\n',
                                   '{"options":[{"flag":"--nsd"},{"flag":"--ansp"}]}']))
        report.append(text_corpus("flat", [src / "qord01/tests/test_flat_model.cpp"],
                                  ["SwFlat Type=Parabolic Width=100 Height=80 MaxSize=100 CenterX=50 CenterY=40 "
                                   "LeftX=5 LeftY=40 RightX=95 RightY=40",
                                   "[General]\r\nFileOwner=Lumivex\r\nFileId=Flat\r\nFileVersion=6.0\r\n"]))
        report.append(text_corpus("profile", [src / "qordcm/tests/test_param_file.cpp"],
                                  ["[General]\nFileOwner=Lumivex\nFileId=ToneCurve\nFileVersion=1\n"
                                   "[Curve]\nPoints = 0,0;1,1\n; comment\n# comment\n"]))

        c = Corpus(out, "calibration_lists")
        lines = literals(src / "qorthm/tests/test_list_files.cpp")
        for picker in range(3):
            for s in lines:
                c.add(bytes([picker]) + s.encode("utf-8", "surrogatepass"))
        c.add(b"\x00@/a.fts, ST-8, 1, 10, 20, 30.000000, -5.000000\n@/b.fts, ST-8, 1, 10, 20, 60.0, -5.0\n")
        c.add(b"\x01@/a.fts, my flat, EOS, 1, 2, 3, 4.5, -2.5\n@/missing.fts, x, EOS, 1, 2, 3, 4.5, -2.5\n")
        c.add(b"\x02# comment\n@/b.fts, map, QHY, 1, 2, 3, 4.5, -2.5\n")
        report.append(c)

    # The clipboard records of the selection settings: whole images, small
    # and reversed ellipses, feathered selections, and blobs that are not
    # records.
    c = Corpus(out, "selection_record")
    for fields in [(0, 0, 256, 192, 0, 0, -1.0), (3, 4, 33, 24, 1, 1, 3.5), (10, 20, 11, 21, 0, 1, 0.0),
                   (0, 0, 1, 1, 1, 0, 1e-300), (5, 5, 5, 9, 0, 0, -1.0)]:
        c.add(struct.pack("<6id", *fields))
    c.add(b"")
    c.add(b"\x00" * 31)
    report.append(c)

    # Clipboard image payloads: one plane and three, integer and real
    # samples, with and without cards and a colour-filter pattern.
    c = Corpus(out, "clipboard_image")

    def payload(dtype, signed, w, h, planes, cards, pattern, sample):
        head = b"LVX2IMG\0" + struct.pack("<IiIiiii", 1, dtype, signed, w, h, planes, 3 if planes > 1 else 2)
        head += struct.pack("<dd", 1.0, 0.0)
        for p in range(planes):
            head += struct.pack("<dddd", 0.0, 255.0 + p, 255.0 + p, 1.0)
        head += struct.pack("<iIiI", 8, 1 if pattern >= 0 else 0, pattern, len(cards))
        for card in cards:
            head += struct.pack("<I", len(card)) + card
        pixels = bytes((i * 7) & 0xFF for i in range(w * h * planes * sample))
        return head + struct.pack("<Q", len(pixels)) + pixels

    c.add(payload(8, 0, 5, 3, 1, [], -1, 1))
    c.add(payload(16, 1, 4, 4, 3, [b"OBJECT  = 'M 42'"], 1, 2))
    c.add(payload(-32, 1, 3, 2, 3, [b"EXPTIME = 30.0", b"GAIN    = 100"], 4, 4))
    c.add(payload(-64, 1, 2, 2, 1, [], 11, 8))
    c.add(b"LVX2IMG\0")
    report.append(c)
    # The Sony reader: the generator's whole files and raw streams.
    with tempfile.TemporaryDirectory() as t:
        run_script(src / "qorarw/tests/make_arw.py", pathlib.Path(t))
        c = Corpus(out, "arw")
        c.add_files(files(pathlib.Path(t), "*.arw"))
        report.append(c)
    # The Canon reader's CRW and CR2 files behind the picker byte of their
    # extension (the target's list).
    c = Corpus(out, "canon")
    with tempfile.TemporaryDirectory() as t:
        run_script(src / "qorcrw/tests/fixtures/make_canon.py", pathlib.Path(t))
        for f in files(pathlib.Path(t), "*.crw", "*.cr2"):
            c.add(bytes([0 if f.suffix == ".crw" else 1]) + f.read_bytes())
        for f in files(pathlib.Path(t), "*.cr3"):
            c.add(bytes([2]) + f.read_bytes())
    report.append(c)

    # The shift's element files and camera lists behind their picker byte.
    c = Corpus(out, "shift_files")
    with tempfile.TemporaryDirectory() as t:
        run_script(src / "qordcm/tests/make_element_files.py", pathlib.Path(t) / "eld")
        run_script(src / "qordcm/tests/make_camera_lists.py", pathlib.Path(t) / "cams")
        for f in files(pathlib.Path(t) / "eld", "*.eld"):
            c.add(b"\0" + f.read_bytes())
        for f in files(pathlib.Path(t) / "cams", "*.txt"):
            c.add(b"\1" + f.read_bytes())
    report.append(c)
    # The Nikon reader: the generator's files (whole, cut and not NEFs).
    with tempfile.TemporaryDirectory() as t:
        run_script(src / "qornef/tests/make_nef.py", pathlib.Path(t))
        c = Corpus(out, "nef")
        c.add_files(files(pathlib.Path(t), "*.nef"))
    # The Fujifilm reader: the generator's files but the honeycomb ones,
    # whose region alone is 12 MB.
    with tempfile.TemporaryDirectory() as t:
        run_script(src / "qorraf/tests/fixtures/make_raf.py", pathlib.Path(t))
        c = Corpus(out, "raf")
        c.add_files([f for f in files(pathlib.Path(t), "*.raf") if f.stat().st_size < 1 << 20])
        report.append(c)

    report.append(read_front_seeds(src, out))
    report.append(raw_helper_seeds(src, out))
    for c in report:
        print("%-18s %4d seeds" % (c.dir.name, c.count))


# The read front's names (fuzz_read_front.cpp's list, in its order): a
# seed's picker byte is its name's place, plus the list's length for the
# second delivery (grey) and twice it for the third (colour).
READ_FRONT_EXTENSIONS = ["fts", "tif", "png", "bmp", "jpg", "gif", "sbig", "st4", "st7", "mtf", "bin", "ccd",
                         "pcd", "dng", "pef", "mrw", "arw", "nef", "crw", "cr2", "cr3", "raf", "dib", "FITS"]
READ_FRONT_RAW = {"dng", "pef", "mrw", "arw", "nef", "crw", "cr2", "cr3", "raf"}
SEED_NAMES = {"fits": "fts", "fit": "fts", "tiff": "tif", "jpeg": "jpg"}


def read_front_seeds(src, out):
    """Every reader's fixtures and generated files behind the picker of
    their extension."""
    c = Corpus(out, "read_front")
    with tempfile.TemporaryDirectory() as t:
        t = pathlib.Path(t)
        folders = [src / d / "tests/fixtures" for d in ("qorfts", "qortif", "qorpng", "qorbmp", "qorgif", "qorjpg",
                                                         "qorsbg", "qorpcd", "qordng")]
        for name, script in [("fits", "qorfts/tests/make_reader_cases.py"), ("tiff", "qortif/tests/make_pillow_files.py"),
                             ("png", "qorpng/tests/make_pillow_files.py"), ("bmp", "qorbmp/tests/make_bmp_files.py"),
                             ("gif", "qorgif/tests/make_gif_files.py"), ("jpeg", "qorjpg/tests/make_jpeg_files.py"),
                             ("sbig", "qorsbg/tests/make_sbig_files.py"), ("photocd", "qorpcd/tests/make_pcd_files.py"),
                             ("camera_raw", "qordng/tests/fixtures/make_fixtures.py"),
                             ("arw", "qorarw/tests/make_arw.py"), ("nef", "qornef/tests/make_nef.py"),
                             ("canon", "qorcrw/tests/fixtures/make_canon.py"), ("cr3", "qorcrw/tests/fixtures/make_cr3.py"),
                             ("raf", "qorraf/tests/fixtures/make_raf.py")]:
            (t / name).mkdir()
            run_script(src / script, t / name)
            folders.append(t / name)
        for folder in folders:
            for f in sorted(folder.rglob("*")):
                ext = f.suffix[1:]
                ext = SEED_NAMES.get(ext.lower(), ext.lower())
                if not f.is_file() or ext not in READ_FRONT_EXTENSIONS:
                    continue
                place = READ_FRONT_EXTENSIONS.index(ext)
                for variant in ((0, 2) if ext in READ_FRONT_RAW else (0,)):
                    c.add(bytes([place + variant * len(READ_FRONT_EXTENSIONS)]) + f.read_bytes())
    return c


# The raw helper's names (fuzz_raw_helper.cpp's list, in its order): a
# seed's picker byte is its name's place plus the list's length times the
# delivery.
RAW_HELPER_EXTENSIONS = ["cr2", "crw", "cr3", "tif", "raf", "orf"]


def raw_helper_seeds(src, out):
    """The Canon, Fujifilm and Olympus files behind the picker of their
    extension, as raw and as colour."""
    c = Corpus(out, "raw_helper")
    with tempfile.TemporaryDirectory() as t:
        t = pathlib.Path(t)
        for name, script in [("canon", "qorcrw/tests/fixtures/make_canon.py"), ("cr3", "qorcrw/tests/fixtures/make_cr3.py"),
                             ("raf", "qorraf/tests/fixtures/make_raf.py"),
                             ("orf", "qordng/tests/fixtures/make_fixtures.py")]:
            (t / name).mkdir()
            run_script(src / script, t / name)
        for f in sorted(t.rglob("*")):
            ext = f.suffix[1:].lower()
            if not f.is_file() or ext not in RAW_HELPER_EXTENSIONS:
                continue
            # CR3 trees under the Olympus name too: that reader hands any
            # content to the general decoder.
            for name in ([ext, "orf"] if ext == "cr3" else [ext]):
                for delivery in (0, 2):
                    picker = RAW_HELPER_EXTENSIONS.index(name) + len(RAW_HELPER_EXTENSIONS) * delivery
                    c.add(bytes([picker]) + f.read_bytes())
    return c


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])

    # The star catalogue: description files and one file pair of the solver
    # tests' catalogue.
    _src = pathlib.Path(sys.argv[1]).resolve()
    _c = Corpus(pathlib.Path(sys.argv[2]), "star_catalog")
    with tempfile.TemporaryDirectory() as _t:
        run_script(_src / "qorimp/tests/make_star_fixtures.py", pathlib.Path(_t) / "stars")
        _stars = pathlib.Path(_t) / "stars"
        _c.add(b"\0" + (_stars / "catalog.txt").read_bytes())
        _c.add(b"\0FileVersion=2\nName=N\nLocalName=L\nFormatType=TYCHO\nID=I\nMinMag=-999\nLabelFormat=x\n")
        _c.add(b"\0\xef\xbb\xbfFileVersion=2\r\nName=N\r\nLocalName=L\r\nFormatType=GSC\r\nID=I\r\nLabelFormat=x\r\n"
               b"\r\na.dat, a.idx, 0, 900\r\n")
        _c.add(b"\1" + (_stars / "bright.idx").read_bytes() + (_stars / "bright.dat").read_bytes())
    print("%-18s %4d seeds" % (_c.dir.name, _c.count))

    # The plate solution files of the solver tests.
    _c = Corpus(pathlib.Path(sys.argv[2]), "wcs_solution")
    with tempfile.TemporaryDirectory() as _t:
        run_script(_src / "qorimp/tests/make_wcs_fixtures.py", pathlib.Path(_t) / "wcs")
        for _p in sorted((pathlib.Path(_t) / "wcs").glob("*.wcs"))[:12]:
            _c.add(_p.read_bytes())
    print("%-18s %4d seeds" % (_c.dir.name, _c.count))
