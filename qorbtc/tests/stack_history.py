"""Prints what the saved history of a stacked FITS file says about its
stacking step, as JSON on stdout.

Usage: stack_history.py HISTORY_READER_DIR FILE OPERATION

The history block is taken from the HISTORY cards with the FITS writer's
own checker (HISTORY_READER_DIR holds check_saved_history.py). Every call
of lumivex.stacking.OPERATION is reported: its keyword arguments in order
and the source of each .add() entry, a string as it is and a variable
through the statement that assigned it (its first string argument).
"""
import ast
import json
import sys

from astropy.io import fits


def chain(call):
    """The calls of a.b(...).c(...).d(...), innermost first."""
    calls = []
    node = call
    while isinstance(node, ast.Call):
        calls.append(node)
        node = node.func.value if isinstance(node.func, ast.Attribute) else None
    return list(reversed(calls))


def dotted(func):
    parts = []
    while isinstance(func, ast.Attribute):
        parts.append(func.attr)
        func = func.value
    if isinstance(func, ast.Name):
        parts.append(func.id)
    return ".".join(reversed(parts))


def first_string(call):
    for c in chain(call):
        for a in c.args:
            if isinstance(a, ast.Constant) and isinstance(a.value, str):
                return a.value
    return None


def main():
    sys.path.insert(0, sys.argv[1])
    from check_saved_history import blocks_of

    with fits.open(sys.argv[2]) as f:
        cards = [c.image for c in f[0].header.cards if c.keyword == "HISTORY"]
    names, steps = {}, []
    for _, statements in blocks_of(cards):
        for text in statements:
            if text.startswith("#"):
                continue
            tree = ast.parse(text).body[0]
            calls = chain(tree.value)
            target = tree.targets[0]
            if isinstance(target, ast.Name):
                names[target.id] = first_string(tree.value)
            if not calls or dotted(calls[0].func) != "lumivex.stacking." + sys.argv[3]:
                continue
            params = [[k.arg, ast.literal_eval(k.value)] for k in calls[0].keywords]
            sources = []
            for c in calls[1:]:
                if isinstance(c.func, ast.Attribute) and c.func.attr == "add" and c.args:
                    a = c.args[0]
                    sources.append(a.value if isinstance(a, ast.Constant) else names.get(getattr(a, "id", ""), None))
            steps.append({"params": params, "sources": sources})
    print(json.dumps(steps))


if __name__ == "__main__":
    main()
