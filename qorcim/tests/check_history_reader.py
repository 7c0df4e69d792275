"""Checks the history script statement reader against Python's own parser.

Random statements in the form the history writer produces (assignments of
scoped calls with names, quoted paths, keyword values of every written kind,
chained calls and trailing comments), and random mutations of them, are
given to history_reader_printer, which prints how the reader takes each line
apart. Every generated statement must be accepted. Every accepted line must
parse with the ast module as the same statement: the same targets, dotted
function name, positional argument texts, keyword names and value texts,
chained calls and comment; and each keyword value must be typed as Python's
literal value says (integers by range: 32-bit, else 64-bit; floats equal bit
for bit; strings after the reader's escape decoding of "\\x", "\\u" and
"\\U" has run on Python's unquoted text).

Statements that give a keyword of one call twice, which Python's compiler
refuses, must be rejected.

The reader's form is Python's but for three texts that the writer produces
and Python rejects: integers with leading zeros, a keyword with nothing after
"=" and an enum name with nothing after its last point. Accepted lines with
one of these are not compared.

Usage: check_history_reader.py <history_reader_printer> [seed]
"""

import ast
import io
import json
import keyword
import math
import random
import re
import struct
import subprocess
import sys
import tokenize
import warnings

INT32 = (-(2**31), 2**31 - 1)
INT64 = (-(2**63), 2**63 - 1)
UINT64_MAX = 2**64 - 1


# ---- the writer's forms ----------------------------------------------------

def float_text(v):
    if math.isnan(v):
        return "nan"
    if math.isinf(v):
        return "inf" if v > 0 else "-inf"
    s = "%g" % v
    if "." not in s and "e" not in s:
        s += ".0"
    return s


def spells_escape(units, i):
    """Whether the units from i on, after a backslash, read as an escape."""
    if i >= len(units):
        return False
    digits = {ord("x"): 2, ord("u"): 4, ord("U"): 8}.get(units[i], 0)
    if digits == 0 or len(units) - (i + 1) < digits:
        return False
    return all(chr(u) in "0123456789abcdefABCDEF" for u in units[i + 1:i + 1 + digits])


def quoted_text(text):
    raw = text.encode("utf-16-le", "surrogatepass")
    units = list(struct.unpack("<%dH" % (len(raw) // 2), raw))
    out = []
    i = 0
    while i < len(units):
        u = units[i]
        if u == 0x5C and spells_escape(units, i + 1):
            out.append("\\x5c")
        elif 0x20 <= u <= 0x7E:
            out.append(chr(u))
        elif u < 0xFF:
            out.append("\\x%02x" % u)
        elif 0xD800 <= u <= 0xDBFF and i + 1 < len(units) and 0xDC00 <= units[i + 1] <= 0xDFFF:
            cp = 0x10000 + (u - 0xD800) * 0x400 + (units[i + 1] - 0xDC00)
            out.append("\\U%08x" % cp)
            i += 1
        else:
            out.append("\\u%04x" % u)
        i += 1
    escaped = "".join(out)
    q = "'" if ('"' in escaped and "'" not in escaped) else '"'
    body = "".join("\\" + c if c in ("\\", q) else c for c in escaped)
    return q + body + q


def random_text(rng):
    pool = ['a', 'Z', ' ', '"', "'", '\\', ',', '(', ')', '[', ']', '=', '#', 'x', 'u', 'U', '4', '1', 'e',
            '\t', '\x01', '\x7f', '\u00e9', '\u3042', '\U0001F600', '\ud800']
    return "".join(rng.choice(pool) for _ in range(rng.randrange(0, 12)))


def random_int(rng):
    return rng.choice([0, 1, -7, INT32[0], INT32[1], INT32[1] + 1, INT32[0] - 1, INT64[0], INT64[1],
                       INT64[1] + 1, UINT64_MAX, rng.randrange(-10**6, 10**6), rng.randrange(0, 2**64)])


def random_float(rng):
    return rng.choice([0.0, -0.0, 1e-05, 2.5, -1.5e+300, 1e+06, 0.1, float("inf"), -float("inf"), float("nan"),
                       rng.uniform(-1, 1) * 10 ** rng.randrange(-320, 300)])


def python_number_text(rng):
    """A number in one of Python's literal forms that the writer does not
    use: exponents without a sign or with a capital E, a point with no digits
    on one side, separators between digits, integers in bases 16, 8 and 2."""
    kind = rng.randrange(6)
    if kind == 0:
        v = random_float(rng)
        if not math.isfinite(v):
            v = 2.5
        return rng.choice(["%e", "%E", "%.3e", "%.17g"]) % v
    if kind == 1:
        return rng.choice(["2.5e0", "1e5", "1E5", "1.e5", "25E-1", ".5", "-.5", "5.", "+2.5", "0.0e0", "1e-320"])
    if kind == 2:
        digits = str(rng.randrange(1, 10**rng.randrange(2, 12)))
        cut = rng.randrange(1, len(digits) + 1)
        grouped = "_".join(digits[i:i + 3] for i in range(0, len(digits), 3))
        return grouped if cut == len(digits) else digits[:cut] + "." + "_".join(digits[cut:])
    if kind == 3:
        v = random_int(rng)
        form = rng.choice(["x", "X", "o", "b"])
        body = {"x": "%x", "X": "%X", "o": "%o", "b": "{:b}"}[form]
        text = body.format(abs(v)) if form == "b" else body % abs(v)
        return ("-" if v < 0 else "") + "0" + form + text
    if kind == 4:
        return "+" + str(abs(random_int(rng)))
    return "%d_%03d" % (rng.randrange(1, 1000), rng.randrange(1000))


def hand_text(rng, names):
    """A value a hand may write that Python reads as no number this program
    holds, or as an infinity: arithmetic on numbers and names, a complex
    number, an integer or a list beyond 64 bits, a float beyond the largest
    double."""
    a = python_number_text(rng) if rng.random() < 0.5 else (rng.choice(names) if names else "img1")
    op = rng.choice(["+", "-", "*", "/", "//", "%", "**", " + ", " * -", "-+"])
    return rng.choice([a + op + python_number_text(rng).lstrip("+"), "--3", "-" + a if a[:1] not in "+-" else a,
                       "2j", "1+2j", str(2**64 + rng.randrange(10**6)), "-" + str(2**63 + 1 + rng.randrange(10**6)),
                       "[1, %d]" % 2**64, "1e400", "-1.5e999", "[2.5, 1E400]", "0x1_0000_0000_0000_0000"])


def unheld_text(rng, names):
    """A value that names nothing this program holds: a name that nothing
    bound, an enum name of no registered value or cut after its last point,
    a list with such names; or a list of integers and floats."""
    bound = rng.choice(names) if names else "img1"
    return rng.choice(["nobody", "a.b", bound + ".x", "lumivex.SelectionType.NOTHING", "lumivex.Nothing.A",
                       "lumivex.SelectionType.", "[%s, nobody]" % bound, "[nobody, a.b]",
                       "[%s, %s]" % (random_int(rng), float_text(random_float(rng))),
                       "[%s, %s, %s]" % (python_number_text(rng), str(random_int(rng)), python_number_text(rng)),
                       "[9007199254740993, 0.5]", "[-1, inf]", "[0x10, 2.5e0]", "[%d, 1.5]" % 2**64])


def random_value(rng, names):
    kind = rng.randrange(14)
    if kind == 13:
        return unheld_text(rng, names)
    if kind == 12:
        return hand_text(rng, names)
    if kind == 11:
        return python_number_text(rng)
    if kind == 0:
        return str(random_int(rng))
    if kind == 1:
        return float_text(random_float(rng))
    if kind == 2:
        return rng.choice(["True", "False", "None"])
    if kind == 3:
        return quoted_text(random_text(rng))
    if kind == 4:
        return "[" + ", ".join(str(random_int(rng)) for _ in range(rng.randrange(1, 5))) + "]"
    if kind == 5:
        return "[" + ", ".join(float_text(random_float(rng)) for _ in range(rng.randrange(1, 5))) + "]"
    if kind == 6:
        return "[" + ", ".join(rng.choice(["True", "False"]) for _ in range(rng.randrange(1, 4))) + "]"
    if kind == 7:
        return "[" + ", ".join(quoted_text(random_text(rng)) for _ in range(rng.randrange(1, 4))) + "]"
    if kind == 8:
        return "[]"
    if kind == 9:
        return "lumivex.SelectionType." + rng.choice(["BOX", "ELLIPSE"])
    return rng.choice(names) if names else "img1"


def random_statement(rng):
    names = ["img%d" % n for n in range(1, rng.randrange(2, 9))]
    targets = ", ".join(rng.sample(["img%d" % n for n in range(10, 20)], rng.choice([1, 1, 1, 2, 3])))
    scope = rng.choice(["lumivex.io.", "lumivex.processing.", "lumivex.stacking.", "lumivex.", "lumivex.summarize."])
    function = scope + rng.choice(["open", "blur", "average", "Image", "rc_astro_bxt", "op_2"])
    args = []
    for _ in range(rng.randrange(0, 4)):
        args.append(rng.choice(names) if rng.random() < 0.6 else quoted_text(random_text(rng) + ".fit"))
    if scope == "lumivex.stacking." and not args and rng.random() < 0.5:
        items = [rng.choice(names) if rng.random() < 0.5 else quoted_text(random_text(rng)) for _ in
                 range(rng.randrange(1, 4))]
        args.append("[" + ", ".join(items) + "]")
    keywords = ["k%d_%s=%s" % (i, rng.choice(["a", "mask", "sel"]), random_value(rng, names))
                for i in range(rng.randrange(0, 6))]
    line = targets + " = " + function + "(" + ", ".join(args + keywords) + ")"
    if scope == "lumivex.stacking.":
        for _ in range(rng.randrange(0, 4)):
            name = rng.choice(["add", "reject", "normalize"])
            inner = []
            if name == "add":
                inner.append(rng.choice(names) if rng.random() < 0.5 else quoted_text(random_text(rng)))
            inner += ["w%d=%s" % (i, random_value(rng, names)) for i in range(rng.randrange(0, 3))]
            line += "." + name + "(" + ", ".join(inner) + ")"
    if rng.random() < 0.3:
        line += "  # " + rng.choice(["sha1:0123abcd", "RC-Astro 2.1 (AI4) = x", "note, with ) and ("])
    return line


def mutate(line, rng):
    alphabet = "()[]{}'\"\\,=#.xuU0123456789abcdefE+- _"
    for _ in range(rng.randrange(1, 4)):
        at = rng.randrange(len(line) + 1)
        op = rng.randrange(4)
        if op == 0:
            line = line[:at] + rng.choice(alphabet) + line[at:]
        elif op == 1:
            line = line[:at] + line[at + 1 + rng.randrange(3):]
        elif op == 2 and at < len(line):
            line = line[:at] + rng.choice(alphabet) + line[at + 1:]
        else:
            piece = line[at:at + rng.randrange(1, 20)]
            at2 = rng.randrange(len(line) + 1)
            line = line[:at2] + piece + line[at2:]
    return line


# ---- what Python makes of a line --------------------------------------------

def decode_escapes(text):
    """The reader's second pass over an unquoted text, as UTF-16 units."""
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c == "\\" and i + 1 < len(text):
            digits = {"x": 2, "u": 4, "U": 8}.get(text[i + 1], 0)
            h = text[i + 2:i + 2 + digits]
            if digits and len(h) == digits and all(ch in "0123456789abcdefABCDEF" for ch in h):
                v = int(h, 16)
                if v > 0x10FFFF:
                    return None
                if v > 0xFFFF:
                    out += [0xD800 + (((v - 0x10000) >> 10) & 0x3FF), 0xDC00 + (v & 0x3FF)]
                else:
                    out.append(v)
                i += 2 + digits
                continue
        raw = c.encode("utf-16-le", "surrogatepass")
        out += list(struct.unpack("<%dH" % (len(raw) // 2), raw))
        i += 1
    return "".join("%04x" % u for u in out)


FLOAT_FORM = re.compile(r"-?(?:\d+\.\d+(?:e[+-]\d+)?|\d+e[+-]\d+|inf|nan)")


def literal_type(node, line):
    """The typed form the reader must give a keyword value whose source
    is `node` of `line`. Every number Python reads is the same
    number to the reader, whatever form it is written in; a float beyond the
    largest double is Python's infinity. What Python reads as no number the
    reader holds (arithmetic, a complex number, an integer beyond 64 bits)
    is kept as its text, and so is a name that nothing bound or an enum name
    of no registered value (the printer binds no name and registers no
    enumeration), and a list of them. A list of integers and floats is read
    as the floats its integers equal, or as its text when no double equals
    one of them."""
    text = ast.get_source_segment(line, node)
    # A value kept as its text is the text as written: the escapes of a
    # quoted item in it (a list of texts and a name that nothing bound) stay.
    raw = text.encode("utf-16-le", "surrogatepass")
    as_text = ("string", "".join("%04x" % u for u in struct.unpack("<%dH" % (len(raw) // 2), raw)))
    if isinstance(node, ast.Name):
        if node.id == "inf":
            return ("float64", math.inf)
        if node.id == "nan":
            return ("float64", math.nan)
        return as_text  # a name that nothing bound
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub) and isinstance(node.operand, ast.Name):
        if node.operand.id == "inf":
            return ("float64", -math.inf)
        if node.operand.id == "nan":
            return ("float64", math.nan)
    if isinstance(node, ast.Attribute):
        if text[:1].isdigit():
            return as_text  # an attribute of a number ("1.5.real")
        return as_text  # enum names: no enumeration is registered in the printer
    if isinstance(node, ast.List):
        elements = [literal_type(e, line) for e in node.elts]
        if not elements:
            return ("array:int32", [])
        integers = []
        for e in node.elts:
            try:
                v = ast.literal_eval(e)
            except ValueError:
                break
            if not isinstance(v, int) or isinstance(v, bool):
                break
            integers.append(v)
        if len(integers) == len(elements):
            values = integers
            if all(INT32[0] <= v <= INT32[1] for v in values):
                return ("array:int32", values)
            if all(INT64[0] <= v <= INT64[1] for v in values):
                return ("array:int64", values)
            if all(0 <= v <= UINT64_MAX for v in values):
                return ("array:uint64", values)
            return as_text
        kinds = {e[0] for e in elements}
        if kinds == {"float64"}:
            return ("array:float64", [e[1] for e in elements])
        if kinds <= {"float64", "int32", "int64", "uint64"} or (
                kinds <= {"float64", "int32", "int64", "uint64", "string"} and "float64" in kinds and
                all(isinstance(e, ast.Constant) and isinstance(e.value, int) for e, k in zip(node.elts, elements)
                    if k[0] == "string")):
            values = []
            for e, k in zip(node.elts, elements):
                if k[0] == "float64":
                    values.append(k[1])
                elif k[0] != "string" and float(k[1]) == k[1]:
                    values.append(float(k[1]))
                else:
                    return as_text  # an integer that no double equals
            return ("array:float64", values)
        constants = all(isinstance(e, ast.Constant) for e in node.elts)
        if kinds == {"bool"}:
            return ("array:bool", [e[1] for e in elements])
        if kinds == {"string"} and constants:
            return ("array:string", [e[1] for e in elements])
        if "error" in kinds:
            return ("error",)
        return as_text  # names that nothing bound, or of several kinds
    try:
        value = ast.literal_eval(node)
    except ValueError:
        return as_text  # arithmetic
    if isinstance(value, bool):
        return ("bool", "True" if value else "False")
    if isinstance(value, int):
        if INT32[0] <= value <= INT32[1]:
            return ("int32", value)
        if INT64[0] <= value <= INT64[1]:
            return ("int64", value)
        if 0 <= value <= UINT64_MAX:
            return ("uint64", value)
        return as_text
    if isinstance(value, float):
        return ("float64", value)
    if isinstance(value, str):
        decoded = decode_escapes(value)
        return ("string", decoded) if decoded is not None else ("error",)
    if isinstance(value, complex):
        return as_text
    if value is None:
        return ("null",)
    return ("dropped",)


def same_float(a, b):
    if math.isnan(a) or math.isnan(b):
        return math.isnan(a) and math.isnan(b)
    return struct.pack("<d", a) == struct.pack("<d", b)


def agrees(want, got):
    kind = got[0]
    if want[0] != kind:
        return False
    if kind in ("dropped", "error", "null"):
        return True
    if kind in ("int32", "int64", "uint64"):
        return int(got[1]) == want[1]
    if kind == "float64":
        return same_float(float.fromhex(got[1]), want[1])
    if kind in ("bool", "string"):
        return got[1] == want[1]
    if kind in ("array:int32", "array:int64", "array:uint64"):
        return [int(x) for x in got[1]] == want[1]
    if kind == "array:float64":
        return len(got[1]) == len(want[1]) and all(same_float(float.fromhex(g), w) for g, w in zip(got[1], want[1]))
    return got[1] == want[1]


def dotted(node):
    parts = []
    while isinstance(node, ast.Attribute):
        parts.append(node.attr)
        node = node.value
    if not isinstance(node, ast.Name):
        return None
    parts.append(node.id)
    return ".".join(reversed(parts))


def python_view(line):
    """The statement as Python reads it, or None. What Python's compiler
    refuses beyond its parser (a keyword given twice) is no statement
    either."""
    try:
        tree = ast.parse(line)
        compile(tree, "<history>", "exec")
    except (SyntaxError, ValueError):
        return None
    if len(tree.body) != 1:
        return None
    stmt = tree.body[0]
    if isinstance(stmt, ast.Assign) and len(stmt.targets) == 1:
        t = stmt.targets[0]
        if isinstance(t, ast.Name):
            variable = t.id
        elif isinstance(t, ast.Tuple) and all(isinstance(e, ast.Name) for e in t.elts):
            variable = ", ".join(e.id for e in t.elts)
        else:
            return None
        call = stmt.value
    elif isinstance(stmt, ast.Expr):
        variable = ""
        call = stmt.value
    else:
        return None
    methods = []
    while isinstance(call, ast.Call) and isinstance(call.func, ast.Attribute) and isinstance(call.func.value, ast.Call):
        methods.append((call.func.attr, call))
        call = call.func.value
    if not isinstance(call, ast.Call):
        return None
    function = dotted(call.func)
    if function is None:
        return None
    seg = lambda n: ast.get_source_segment(line, n)
    comment = ""
    try:
        for tok in tokenize.generate_tokens(io.StringIO(line).readline):
            if tok.type == tokenize.COMMENT:
                comment = tok.string[1:].strip()
    except (tokenize.TokenError, SyntaxError):
        return None
    return {
        "variable": variable,
        "function": function,
        "positional": [seg(a) for a in call.args],
        "keywords": [(k.arg, seg(k.value), k.value) for k in call.keywords],
        "methods": [(name, [seg(a) for a in c.args] + [seg(k) for k in c.keywords]) for name, c in reversed(methods)],
        "comment": comment,
    }


LEADING_ZERO = re.compile(r"(?<![\w.])-?0\d")


def own_forms(variable, function, positional, keywords, methods):
    """Whether an accepted line holds a form of the reader's own that Python
    rejects: an integer with leading zeros, a keyword with nothing after "="
    or an enum name with nothing after its last point; or a comment line,
    which holds no call."""
    if not function:
        return True
    values = [v for _, v, _ in keywords] + list(positional)
    for name, args in methods:
        values += [a.split("=", 1)[1].strip() if re.match(r"\w+\s*=", a) else a for a in args]
    # The names of the call, its keywords, its results and its chained
    # calls are Python's (the reader takes no other): a save writes them
    # again as they stand.
    for v in values:
        if v == "" or v.endswith("."):
            return True
        if v[:1] in "\"'[" and re.search("[\"']", v):
            # Escapes that Python reads but the reader keeps ("\\U" without
            # its eight digits, "\\x" without two).
            try:
                ast.literal_eval(v)
            except (SyntaxError, ValueError):
                return True
        if v[:1] in "\"'":
            continue
        if LEADING_ZERO.search(v):
            return True
        for token in re.findall(r"[\w.]+", v):
            parts = token.split(".")
            if any(keyword.iskeyword(w) and (len(parts) > 1 or w not in ("True", "False", "None")) for w in parts):
                return True
            if len(parts) > 1 and not FLOAT_FORM.fullmatch(token) and any(w[:1].isdigit() for w in parts):
                return True  # a dotted name with a part that begins with a digit
            if parts[0][:1].isdigit() and not re.fullmatch(r"\d+(?:\.\d+)?(?:e\d+)?", token):
                return True  # a name that begins with a digit
    return False


def writer_escapes(value):
    """Whether every backslash in the quoted texts of a value escapes a
    backslash or the text's own quote, as the writer's do."""
    quote = None
    i = 0
    while i < len(value):
        c = value[i]
        if quote is None:
            if c in "\"'":
                quote = c
        elif c == "\\":
            if i + 1 >= len(value) or value[i + 1] not in ("\\", quote):
                return False
            i += 1
        elif c == quote:
            quote = None
        i += 1
    return True


def text(h):
    return bytes.fromhex(h).decode("utf-8", "surrogateescape")


def with_keyword_twice(line, rng):
    """The statement, when Python reads it, with one keyword of its call or
    of a chained call given again before itself, as Python's compiler
    refuses it; None when there is none."""
    try:
        keywords = [k for node in ast.walk(ast.parse(line)) if isinstance(node, ast.Call) for k in node.keywords]
    except SyntaxError:
        return None
    if not keywords:
        return None
    k = rng.choice(keywords)
    at = len(line.encode("utf-8")[:k.col_offset].decode("utf-8"))
    twice = line[:at] + k.arg + "=" + ast.get_source_segment(line, k.value) + ", " + line[at:]
    try:
        compile(twice, "<history>", "exec")
    except SyntaxError as e:
        return twice if "keyword argument repeated" in str(e) else None
    return None


def main():
    # Python's compiler warns of forms it still takes ("1if"); the check
    # goes by what it refuses.
    warnings.simplefilter("ignore", SyntaxWarning)
    printer = sys.argv[1]
    seed = int(sys.argv[2]) if len(sys.argv) > 2 else 1
    rng = random.Random(seed)
    generated = [random_statement(rng) for _ in range(3000)]
    mutated = [mutate(rng.choice(generated), rng) for _ in range(9000)]
    # A keyword given twice in one call is refused by Python's compiler;
    # the reader must refuse it too, or a step would keep one of its values.
    twice = [t for t in (with_keyword_twice(line, rng) for line in generated) if t is not None]
    lines = generated + mutated + twice
    encoded = "".join(line.encode("utf-8", "surrogatepass").hex() + "\n" for line in lines)
    out = subprocess.run([printer], input=encoded, capture_output=True, text=True, check=True).stdout.splitlines()
    assert len(out) == len(lines), (len(out), len(lines))

    failures = []
    compared = 0
    for index, (line, report) in enumerate(zip(lines, out)):
        r = json.loads(report)
        is_generated = index < len(generated)
        if index >= len(generated) + len(mutated):
            if r["accepted"]:
                failures.append("a keyword given twice accepted: " + line)
            continue
        if not r["accepted"]:
            if is_generated:
                failures.append("written form rejected: " + line)
            continue
        keywords = [(text(n), text(v), t) for n, v, t in r["keywords"]]
        positional = [text(p) for p in r["positional"]]
        methods = [(text(n), [text(a) for a in args]) for n, args in r["methods"]]
        stripped = line.strip(" \t\n\r\v\f")
        if any(c in stripped for c in "\n\r\x0b\x0c"):
            continue
        # What the reader says it read, written out again. When that is not
        # the whole line (text in the chain of calls that the reader passes
        # over), Python must agree with the reader on what it did read.
        variable = text(r["variable"])
        canonical = ((variable + " = ") if variable else "") + text(r["function"]) + "(" + ", ".join(
            positional + [n + "=" + v for n, v, _ in keywords]) + ")" + "".join(
            "." + n + "(" + ", ".join(a) + ")" for n, a in methods) + (
            ("  # " + text(r["comment"])) if r["comment"] else "")
        squash = lambda t: "".join(t.split())
        source = stripped
        if squash(canonical) != squash(stripped):
            if is_generated:
                failures.append("written form read in part: %r\n  as %r" % (line, canonical))
                continue
            source = canonical
        view = python_view(source)
        if view is None:
            if not own_forms(variable, text(r["function"]), positional, keywords, methods):
                failures.append("accepted, but no Python statement: " + repr(source))
            continue
        compared += 1
        mine = {
            "variable": ", ".join(v.strip() for v in text(r["variable"]).split(",")) if r["variable"] else "",
            "function": text(r["function"]),
            "positional": positional,
            "keywords": [(n, v) for n, v, _ in keywords],
            "methods": methods,
            "comment": text(r["comment"]),
        }
        theirs = {
            "variable": view["variable"],
            "function": view["function"],
            "positional": view["positional"],
            "keywords": [(n, v) for n, v, _ in view["keywords"]],
            "methods": view["methods"],
            "comment": view["comment"],
        }
        if mine != theirs:
            failures.append("different statement: %r\n  reader: %r\n  python: %r" % (source, mine, theirs))
            continue
        for (name, value, got), (_, _, node) in zip(keywords, view["keywords"]):
            if not is_generated and not writer_escapes(value):
                continue  # Python's escapes mean more than the reader's
            want = literal_type(node, source)
            if not agrees(want, got):
                failures.append("keyword %s=%s of %r: reader %r, python %r" % (name, value, source, got, want))

    print("%d lines, %d compared with Python, %d with a keyword given twice, %d failures" %
          (len(lines), compared, len(twice), len(failures)))
    for f in failures[:30]:
        print(f)
    if compared < len(generated) or len(twice) < len(generated) // 2:
        print("too few lines compared")
        return 1
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
