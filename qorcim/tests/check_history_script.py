"""Checks history script statements and their FITS blocks with Python's own
parser and with astropy and fitsverify.

Statements (history_script_printer statements): every line must parse with
the ast module as one assignment (or, for a payload line, as a comment
alone) and have the structure of the model the printer built from the node
graph: target names, the function's dotted name, positional arguments,
keyword names in order, chained method calls, literal values and the
trailing comment. String literals are compared after Python has undone the
quoting and the history reader's escape decoding ("\\x", "\\u", "\\U") has
run; floats against Python's own "%g" of the value where six digits carry it,
else as a text that reads back to the value.

Blocks (history_script_printer cards): every card must be the card that the
block rules give for the raw lines (header and footer with the id, statements
cut into pieces of 66 characters, padded to 80, bytes outside printable ASCII
as "?"), must be a valid HISTORY card for astropy, and a FITS file holding
the cards must pass fitsverify.

Recorded histories (history_script_printer recorded): the blocks of the
histories that the image class records itself, with only the enumerations
the library registers: every statement must parse with the ast module, and
every enumeration value must be written by its registered name.

Usage: check_history_script.py <history_script_printer> [seed]
"""

import ast
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import tokenize

from history_escapes import decode_escapes

import numpy as np


class Mismatch(Exception):
    pass


def expect(cond, what):
    if not cond:
        raise Mismatch(what)


def dotted(node):
    if isinstance(node, ast.Name):
        return node.id
    if isinstance(node, ast.Attribute):
        base = dotted(node.value)
        return None if base is None else base + "." + node.attr
    return None


def negated(node):
    """(True, operand) for a unary minus, else (False, node)."""
    if isinstance(node, ast.UnaryOp) and isinstance(node.op, ast.USub):
        return True, node.operand
    return False, node


def check_value(node, model, where):
    t, v = model["t"], model.get("v")
    dump = ast.dump(node)
    if t == "name":
        expect(isinstance(node, ast.Name) and node.id == v, "%s: name %s expected, got %s" % (where, v, dump))
    elif t == "none":
        expect(isinstance(node, ast.Constant) and node.value is None, "%s: None expected, got %s" % (where, dump))
    elif t == "bool":
        expect(isinstance(node, ast.Constant) and node.value is v, "%s: %s expected, got %s" % (where, v, dump))
    elif t == "int":
        neg, inner = negated(node)
        expect(isinstance(inner, ast.Constant) and type(inner.value) is int, "%s: int expected, got %s" % (where, dump))
        got = -inner.value if neg else inner.value
        expect(got == int(v), "%s: %s expected, got %s" % (where, v, got))
    elif t == "float":
        x = float(v)
        neg, inner = negated(node)
        if math.isnan(x):
            expect(not neg and isinstance(inner, ast.Name) and inner.id == "nan",
                   "%s: nan expected, got %s" % (where, dump))
        elif math.isinf(x):
            expect(isinstance(inner, ast.Name) and inner.id == "inf" and neg == (x < 0),
                   "%s: %s expected, got %s" % (where, v, dump))
        else:
            # A float is written with a "." or an exponent, so Python reads a float.
            expect(isinstance(inner, ast.Constant) and type(inner.value) is float,
                   "%s: float expected, got %s" % (where, dump))
            got = -inner.value if neg else inner.value
            want = float("%g" % x)
            if want == x:
                expect(got == want and math.copysign(1, got) == math.copysign(1, want),
                       "%s: %r expected (%%g of %r), got %r" % (where, want, x, got))
            else:
                # Six digits do not carry the value: the text must read back
                # to it, a float32 parameter's once narrowed.
                single = float(np.float32(x)) == x
                expect(got == x or (single and np.float32(got) == np.float32(x)),
                       "%s: a text reading back to %r expected, got %r" % (where, x, got))
    elif t == "str":
        expect(isinstance(node, ast.Constant) and type(node.value) is str, "%s: text expected, got %s" % (where, dump))
        got = decode_escapes(node.value)
        expect(got == v, "%s: units %s expected, got %s" % (where, v, got))
    elif t == "attr":
        expect(dotted(node) == v, "%s: %s expected, got %s" % (where, v, dump))
    elif t == "list":
        expect(isinstance(node, ast.List) and len(node.elts) == len(v),
               "%s: list of %d expected, got %s" % (where, len(v), dump))
        for k, (element, m) in enumerate(zip(node.elts, v)):
            check_value(element, m, "%s[%d]" % (where, k))
    else:
        raise Mismatch("%s: unknown model kind %s" % (where, t))


def check_arguments(call, args, kwargs, where):
    expect(len(call.args) == len(args),
           "%s: %d positional arguments expected, got %d" % (where, len(args), len(call.args)))
    for k, (node, m) in enumerate(zip(call.args, args)):
        check_value(node, m, "%s arg %d" % (where, k))
    names = [kw.arg for kw in call.keywords]
    wanted = [name for name, _ in kwargs]
    expect(names == wanted, "%s: keywords %s expected, got %s" % (where, wanted, names))
    for kw, (name, m) in zip(call.keywords, kwargs):
        check_value(kw.value, m, "%s %s=" % (where, name))


def comment_tokens(text):
    return [tok for tok in tokenize.generate_tokens(io.StringIO(text).readline) if tok.type == tokenize.COMMENT]


def check_statement(text, model):
    if "payload" in model:
        tree = ast.parse(text)
        expect(tree.body == [], "a payload line is a comment alone")
        expect(text == "# payload:" + bytes.fromhex(model["payload"]).decode("latin-1"), "payload line text")
        return

    comment = model["comment"]
    code = text
    if comment is not None:
        suffix = "  # " + bytes.fromhex(comment).decode("latin-1")
        expect(text.endswith(suffix), "statement ends with the comment %r" % suffix)
        code = text[:-len(suffix)]
        tokens = comment_tokens(text)
        expect(len(tokens) == 1 and tokens[0].start == (1, len(code) + 2), "one comment, after the call")
    else:
        expect(comment_tokens(text) == [], "no comment")
    expect(all(0x20 <= ord(c) <= 0x7E for c in code), "the statement before its comment is printable ASCII")

    tree = ast.parse(text)
    expect(len(tree.body) == 1 and isinstance(tree.body[0], ast.Assign), "one assignment")
    assign = tree.body[0]
    expect(len(assign.targets) == 1, "one target list")
    target = assign.targets[0]
    if isinstance(target, ast.Tuple):
        targets = [dotted(e) for e in target.elts]
    else:
        targets = [dotted(target)]
    expect(targets == model["targets"], "targets %s expected, got %s" % (model["targets"], targets))

    call = assign.value
    chain = []
    while isinstance(call, ast.Call) and isinstance(call.func, ast.Attribute) and isinstance(call.func.value, ast.Call):
        chain.insert(0, call)
        call = call.func.value
    expect(isinstance(call, ast.Call), "a call")
    expect(dotted(call.func) == model["func"], "function %s expected, got %s" % (model["func"], dotted(call.func)))
    check_arguments(call, model["args"], model["kwargs"], "call")
    expect(len(chain) == len(model["chain"]), "%d chained calls expected, got %d" % (len(model["chain"]), len(chain)))
    for k, (c, m) in enumerate(zip(chain, model["chain"])):
        expect(c.func.attr == m["method"], "chained call %d: %s expected, got %s" % (k, m["method"], c.func.attr))
        check_arguments(c, m["args"], m["kwargs"], "chained call %d (%s)" % (k, m["method"]))


def run_printer(printer, mode, seed):
    out = subprocess.run([printer, mode, seed], check=True, stdout=subprocess.PIPE).stdout
    return [json.loads(line) for line in out.decode("ascii").splitlines()]


def check_statements(printer, seed):
    failures, count, cases = 0, 0, set()
    for row in run_printer(printer, "statements", seed):
        text = bytes.fromhex(row["hex"]).decode("latin-1")
        count += 1
        cases.add(row["case"])
        try:
            check_statement(text, row["model"])
        except (Mismatch, SyntaxError, ValueError) as e:
            failures += 1
            if failures <= 20:
                print("case %s: %s\n  statement: %r" % (row["case"], e, text))
    print("%d statements of %d histories checked, %d failed" % (count, len(cases), failures))
    return failures


def printable(text):
    return "".join(c if 0x20 <= ord(c) <= 0x7E else "?" for c in text)


def expected_cards(raw, block_id):
    """The HISTORY cards of a block, from its raw lines."""
    lines = [">>> # lumivex history v10.0g id:" + block_id]
    for statement in raw[1:-1]:
        s = printable(statement)
        pieces = [s[i:i + 66] for i in range(0, max(len(s), 1), 66)]
        lines.append(">>> " + pieces[0])
        lines += ["    " + p for p in pieces[1:]]
    lines.append(">>> # end lumivex history id:" + block_id)
    return [("HISTORY   " + line).ljust(80) for line in lines]


def check_cards(printer, seed):
    from astropy.io import fits
    import warnings

    failures = 0
    all_cards = []
    for row in run_printer(printer, "cards", seed):
        cards = [bytes.fromhex(h).decode("latin-1") for h in row["cards"]]
        raw = [bytes.fromhex(h).decode("latin-1") for h in row["raw"]]
        problems = []
        if raw[0] != "# lumivex history v10.0g id:" + row["id"] or raw[-1] != "# end lumivex history id:" + row["id"]:
            problems.append("raw framing lines")
        if cards != expected_cards(raw, row["id"]):
            problems.append("cards differ from the block rules")
        with warnings.catch_warnings():
            warnings.simplefilter("error")
            for c in cards:
                try:
                    card = fits.Card.fromstring(c)
                    card.verify("exception")
                    if card.keyword != "HISTORY" or card.value != c[8:].rstrip():
                        problems.append("astropy reads %r as %s %r" % (c, card.keyword, card.value))
                except Exception as e:  # astropy's verification errors and warnings
                    problems.append("astropy rejects %r: %s" % (c, e))
        if problems:
            failures += 1
            print("case %s: %s" % (row["case"], "; ".join(problems[:3])))
        all_cards += cards

    # All blocks in one primary header: a valid FITS file, read back alike.
    fitsverify = shutil.which("fitsverify") or "/usr/bin/fitsverify"
    if failures == 0 and os.path.exists(fitsverify):
        header = fits.Header()
        for c in all_cards:
            header.append(fits.Card.fromstring(c))
        with tempfile.TemporaryDirectory() as folder:
            path = os.path.join(folder, "history.fits")
            fits.PrimaryHDU(header=header).writeto(path)
            read_back = [str(v) for v in fits.getheader(path)["HISTORY"]]
            if read_back != [c[8:].rstrip() for c in all_cards]:
                failures += 1
                print("astropy reads back other HISTORY values from the file")
            verify = subprocess.run([fitsverify, "-q", "-e", path], stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            if verify.returncode != 0:
                failures += 1
                print("fitsverify: %s" % verify.stdout.decode("latin-1").strip())
    print("%d cards checked, %d histories failed" % (len(all_cards), failures))
    return failures


def block_statements(cards):
    """The statements of a block of HISTORY cards, cut lines joined."""
    statements = []
    for card in cards:
        line = card[10:].rstrip()
        if line.startswith(">>> "):
            statements.append(line[4:])
        elif line.startswith("... ") and statements:
            statements[-1] += "\n" + line[4:]
        elif card[10:14] == "    " and statements:
            statements[-1] += card[14:].rstrip()
    return statements


RECORDED_ENUMS = {
    "DataType": {"INT8", "INT16", "INT32", "REAL32", "REAL64"},
    "ImageChangeBitsLevel": {"Raw", "Auto", "Cooked", "CookedGmm", "MinMax"},
}


def check_recorded_statement(text):
    if text.startswith("#"):
        return
    tree = ast.parse(text, mode="exec")
    expect(len(tree.body) == 1 and isinstance(tree.body[0], ast.Assign), "not one assignment")
    call = tree.body[0].value
    expect(isinstance(call, ast.Call), "the value is no call")
    name = dotted(call.func) or ""
    if name.endswith(".change_type"):
        keys = [k.arg for k in call.keywords]
        expect(keys == ["type", "signed", "match"], "change_type keywords %r" % keys)
    for k in call.keywords:
        value = dotted(k.value)
        if value and value.startswith("lumivex.") and value.count(".") == 2:
            _, enum, member = value.split(".")
            expect(member in RECORDED_ENUMS.get(enum, {member}), "%s=%s is no registered name" % (k.arg, value))


def check_recorded(printer):
    failures, count, histories = 0, 0, 0
    for row in run_printer(printer, "recorded", ""):
        histories += 1
        cards = [bytes.fromhex(h).decode("latin-1") for h in row["cards"]]
        for text in block_statements(cards):
            count += 1
            try:
                check_recorded_statement(text)
            except (Mismatch, SyntaxError, ValueError) as e:
                failures += 1
                if failures <= 20:
                    print("case %s: %s\n  statement: %r" % (row["case"], e, text))
    expect_some = histories > 100
    if not expect_some:
        failures += 1
        print("only %d recorded histories" % histories)
    print("%d statements of %d recorded histories parsed, %d failed" % (count, histories, failures))
    return failures


def main():
    printer = sys.argv[1]
    seed = sys.argv[2] if len(sys.argv) > 2 else "20240611"
    failures = check_statements(printer, seed) + check_cards(printer, seed) + check_recorded(printer)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
