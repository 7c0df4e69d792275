"""Checks the script text of float and string parameter values against Python.

Floats: Python's own "%g" (correctly rounded, locale-free) where it reads back
to the value, else the shortest text that does, with ".0" added to a finite
text that holds neither "." nor an exponent.
Strings: the expected text is built from Python's UTF-16 and UTF-8 decoders
(which pair surrogates and replace ill-formed UTF-8 on their own), and every
text must also read back as the original UTF-16 units: Python's string-literal
parser undoes the quoting, then the history reader's escape decoding runs.

Usage: check_param_text.py <param_text_printer>
"""

import ast
import random
import struct
import subprocess
import sys

import numpy as np

from history_escapes import ESCAPE_DIGITS, HEX, decode_escapes

SEED = 20240601


def shortest_text(v, single):
    """The shortest text that reads back to v, laid out as C++'s std::to_chars
    lays out its shortest form: fixed or scientific, whichever is shorter,
    fixed on a tie. The digits come from numpy's unique (shortest) mode."""
    sci = np.format_float_scientific(np.float32(v) if single else np.float64(v), unique=True, trim="-")
    sign = "-" if sci.startswith("-") else ""
    mantissa, exponent = sci.lstrip("-").split("e")
    digits, e10 = mantissa.replace(".", ""), int(exponent)
    scientific = digits[0] + ("." + digits[1:] if len(digits) > 1 else "") + "e%s%02d" % (
        "-" if e10 < 0 else "+", abs(e10))
    if e10 >= 0 and len(digits) <= e10 + 1:
        # A whole number in fixed form is printed as printf's "%.0f" prints
        # it: its exact digits (as many as the shortest digits and zeros).
        fixed = "%d" % abs(int(np.float32(v) if single else v))
    elif e10 >= 0:
        fixed = digits[:e10 + 1] + "." + digits[e10 + 1:]
    else:
        fixed = "0." + "0" * (-e10 - 1) + digits
    return sign + (fixed if len(fixed) <= len(scientific) else scientific)


def float_text(v, single=False):
    """Python's own "%g" where it reads back to the value (a float32 once
    narrowed), else the shortest text that does; ".0" added to a finite text
    that holds neither "." nor an exponent."""
    finite = v == v and v not in (float("inf"), float("-inf"))
    s = "%g" % v
    if finite:
        back = float(s)
        if (np.float32(back) != np.float32(v)) if single else (back != v):
            s = shortest_text(v, single)
    if finite and "." not in s and "e" not in s:
        s += ".0"
    return s


def spells_escape(rest):
    n = ESCAPE_DIGITS.get(rest[:1])
    return n is not None and len(rest) > n and all(c in HEX for c in rest[1:1 + n])


def escape_text(text):
    out = []
    for i, ch in enumerate(text):
        c = ord(ch)
        if ch == "\\" and spells_escape(text[i + 1:]):
            out.append("\\x5c")
        elif 0x20 <= c <= 0x7E:
            out.append(ch)
        elif c < 0xFF:
            out.append("\\x%02x" % c)
        elif c >= 0x10000:
            out.append("\\U%08x" % c)
        else:
            out.append("\\u%04x" % c)
    escaped = "".join(out)
    quote = "'" if ('"' in escaped and "'" not in escaped) else '"'
    body = escaped.replace("\\", "\\\\").replace(quote, "\\" + quote)
    return quote + body + quote


def utf16_units(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    return list(struct.unpack("<%dH" % (len(raw) // 2), raw))


def random_doubles(rng):
    specials = [0.0, -0.0, 1.0, -1.0, 2.0, -250.0, 0.1, 3.14159265, 1234567.0, 1e-5, 1e6, 1e20,
                100000.0, 999999.0, 999999.5, 9999995.0, 0.0001, 0.00001, 5e-324, 2.2250738585072014e-308,
                1.7976931348623157e308, float("inf"), float("-inf"), float("nan"), 123456.5, 0.5, 1e-300]
    out = [struct.unpack("<Q", struct.pack("<d", v))[0] for v in specials]
    for _ in range(8000):  # every bit pattern: subnormal, huge, NaN payloads
        out.append(rng.getrandbits(64))
    for _ in range(6000):  # ordinary decimals, where rounding ties and ".0" matter
        kind = rng.randrange(4)
        if kind == 0:
            v = float(rng.randint(-10**9, 10**9))
        elif kind == 1:
            v = round(rng.uniform(-1e7, 1e7), rng.randrange(0, 4))
        elif kind == 2:
            v = rng.randint(100000, 999999) + 0.5 * rng.randrange(2)
            v *= 10.0 ** rng.randint(-12, 12)
        else:
            v = rng.choice([-1, 1]) * 10.0 ** rng.randint(-30, 30)
        out.append(struct.unpack("<Q", struct.pack("<d", v))[0])
    return out


def random_floats(rng):
    out = [rng.getrandbits(32) for _ in range(4000)]
    for _ in range(2000):
        v = round(rng.uniform(-1e5, 1e5), rng.randrange(0, 3))
        out.append(struct.unpack("<I", struct.pack("<f", v))[0])
    return out


def random_units(rng):
    pools = [
        lambda: rng.randrange(0x20, 0x7F),
        lambda: rng.choice([0x22, 0x27, 0x5C]),  # quotes and backslash
        lambda: rng.choice([0x78, 0x75, 0x55, 0x61, 0x46, 0x30, 0x39]),  # x u U and hex digits
        lambda: rng.randrange(0x00, 0x20),
        lambda: rng.randrange(0x7F, 0x100),
        lambda: rng.randrange(0x100, 0xD800),
        lambda: rng.randrange(0xE000, 0x10000),
        lambda: rng.randrange(0xD800, 0xDC00),  # high surrogate
        lambda: rng.randrange(0xDC00, 0xE000),  # low surrogate
    ]
    units = []
    for _ in range(rng.randrange(0, 14)):
        if rng.randrange(8) == 0:  # a backslash that looks like an escape, complete or not
            form = rng.choice(["x", "u", "U"])
            digits = ESCAPE_DIGITS[form] - rng.randrange(2)
            units += [0x5C, ord(form)] + [ord(rng.choice(HEX)) for _ in range(digits)]
        elif rng.randrange(5) == 0:  # a proper pair
            units += [rng.randrange(0xD800, 0xDC00), rng.randrange(0xDC00, 0xE000)]
        else:
            units.append(rng.choice(pools)())
    return units


def random_utf8(rng):
    parts = []
    for _ in range(rng.randrange(0, 10)):
        kind = rng.randrange(6)
        if kind == 0:
            parts.append(bytes([rng.randrange(1, 0x80)]))
        elif kind == 1:
            cp = rng.choice([rng.randrange(0x80, 0x800), rng.randrange(0x800, 0xD800),
                             rng.randrange(0xE000, 0x10000), rng.randrange(0x10000, 0x110000)])
            parts.append(chr(cp).encode("utf-8"))
        elif kind == 2:  # a valid sequence cut short
            enc = chr(rng.randrange(0x800, 0x110000) if rng.randrange(2) else rng.randrange(0x10000, 0x110000))
            enc = enc.encode("utf-8", "surrogatepass")
            parts.append(enc[: rng.randrange(1, len(enc))])
        elif kind == 3:  # stray lead or continuation bytes, overlong and out-of-range leads
            parts.append(bytes([rng.choice([rng.randrange(0x80, 0xC0), 0xC0, 0xC1, rng.randrange(0xF5, 0x100)])]))
        elif kind == 4:  # encoded surrogates and overlongs
            parts.append(rng.choice([b"\xed\xa0\x80", b"\xed\xbf\xbf", b"\xe0\x80\x80", b"\xf0\x80\x80\x80",
                                     b"\xf4\x90\x80\x80", b"\xc0\xaf"]))
        else:
            parts.append(bytes([rng.randrange(1, 0x100) for _ in range(rng.randrange(1, 4))]))
    return b"".join(parts)


def main():
    printer = sys.argv[1]
    rng = random.Random(SEED)
    requests, expected, originals = [], [], []

    for bits in random_doubles(rng):
        requests.append("f64 %016x" % bits)
        expected.append(float_text(struct.unpack("<d", struct.pack("<Q", bits))[0]))
        originals.append(None)
    for bits in random_floats(rng):
        requests.append("f32 %08x" % bits)
        expected.append(float_text(struct.unpack("<f", struct.pack("<I", bits))[0], single=True))
        originals.append(None)
    for _ in range(4000):
        units = random_units(rng)
        text = struct.pack("<%dH" % len(units), *units).decode("utf-16-le", "surrogatepass")
        requests.append("s16 " + "".join("%04x" % u for u in units))
        expected.append(escape_text(text))
        originals.append(text)
    for _ in range(4000):
        raw = random_utf8(rng)
        text = raw.decode("utf-8", "replace")
        requests.append("s8 " + raw.hex())
        expected.append(escape_text(text))
        originals.append(text)

    run = subprocess.run([printer], input="\n".join(requests) + "\n", capture_output=True, text=True,
                         check=False)
    if run.returncode != 0:
        print("printer failed (%d): %s" % (run.returncode, run.stderr))
        return 1
    answers = run.stdout.split("\n")[:-1]
    if len(answers) != len(requests):
        print("printer gave %d answers to %d requests" % (len(answers), len(requests)))
        return 1

    failures = 0
    for req, want, got, original in zip(requests, expected, answers, originals):
        problem = None
        if got != want:
            problem = "expected %r" % want
        elif original is not None:
            if any(not (0x20 <= ord(c) <= 0x7E) for c in got):
                problem = "not printable ASCII"
            elif decode_escapes(ast.literal_eval(got)) != utf16_units(original):
                problem = "does not read back as the original text"
        if problem:
            failures += 1
            if failures <= 20:
                print("%s -> %r: %s" % (req, got, problem))
    print("%d of %d texts wrong (seed %d)" % (failures, len(requests), SEED))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
