#!/usr/bin/python3
"""Independent models of the image information lines.

  info_oracle.py file PATH            the file's lines from os.stat and
                                      time.localtime (creation line left out)
  info_oracle.py stats RAW W H P      numpy's population statistics of a raw
                                      float32 plane-after-plane file
  info_oracle.py header OUT           writes an astropy FITS file with an
                                      exposure and prints the lines it implies
"""
import os
import sys
import time

WEEK = ["月曜日", "火曜日", "水曜日", "木曜日", "金曜日", "土曜日", "日曜日"]  # tm_wday: Monday 0


def comma(n):
    return "{:,}".format(n)


def size_line(n):
    if n < 1024:
        return "ファイルサイズ %s(バイト)" % comma(n)
    kb = n < 1048576
    v = n / (1024.0 if kb else 1048576.0)
    fmt = "%.0f" if v >= 100 else "%.1f" if v >= 10 else "%.2f"
    return "ファイルサイズ " + (fmt % v) + ("KB (" if kb else "MB (") + comma(n) + " バイト)"


def stamp(caption, t, with_time=True):
    tm = time.localtime(t)
    s = "%s%d年 %02d月 %02d日 %s" % (caption, tm.tm_year, tm.tm_mon, tm.tm_mday, WEEK[tm.tm_wday])
    if with_time:
        s += " %02d:%02d:%02d" % (tm.tm_hour, tm.tm_min, tm.tm_sec)
    return s


def file_lines(path):
    st = os.stat(path)
    lines = ["■ファイル情報", "ファイル名     " + os.path.basename(path), "場所           " + os.path.dirname(path),
             "ファイル形式   FITS 整数16ビット 1プレーン",
             stamp("更新日時       ", st.st_mtime), stamp("アクセス日時   ", st.st_atime, False), size_line(st.st_size)]
    if not os.access(path, os.W_OK):
        lines.append("ファイル属性   読み取り専用")
    lines.append("")
    print("\n".join(lines))


def stats(raw, w, h, p):
    import numpy as np
    a = np.fromfile(raw, dtype=np.float32).reshape(p, h * w)
    for plane in a:
        print(repr(float(plane.min())), repr(float(plane.max())), repr(float(plane.mean(dtype=np.float64))),
              repr(float(plane.std(dtype=np.float64))))


def header(out):
    import numpy as np
    from astropy.io import fits
    hdu = fits.PrimaryHDU(np.zeros((4, 6), dtype=np.int16))
    h = hdu.header
    h["INSTRUME"] = "ASI2600MM"
    h["DATE-OBS"] = "2024-03-10T12:34:56.789"
    h["EXPTIME"] = 30.0
    h["COADD"] = 4
    h["EXP1TIME"] = 7.5
    h["CCD-TEMP"] = -10.25
    hdu.writeto(out, overwrite=True)
    y, mo, d, hh, mi, s = 2024, 3, 10, 12, 34, 56.789
    print("               %04d/%02d/%02d %02d:%02d:%06.3f, %04d/%02d/%08.5f UT"
          % (y, mo, d, hh, mi, s, y, mo, d + (hh + mi / 60 + s / 3600) / 24))
    print("露出時間       %.2f秒 (%.2f秒 × %d枚)" % (30.0, 7.5, 4))
    print("冷却温度       %.1f度" % -10.25)


if sys.argv[1] == "file":
    file_lines(sys.argv[2])
elif sys.argv[1] == "stats":
    stats(sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5]))
elif sys.argv[1] == "header":
    header(sys.argv[2])
