"""The catalogue's replay corpus once more, each row called through its
generated function with the row's parameters as keyword arguments: the same
pixels, levels and history step as the registry's direct run, and the step
made from Python replays to the same image."""
import sys

import lumivex
import pyhost
import corpus

failures = []
# The script texts of values are Python, but for the non-finite floats.
NAMES = {"lumivex": lumivex, "inf": float("inf"), "nan": float("nan")}


def check(cond, what):
    if not cond:
        failures.append(what)


def same(a, b):
    return (a.GetAxes() == b.GetAxes() and a.__array_interface__["data"] == b.__array_interface__["data"] and
            a.GetLevelMin() == b.GetLevelMin() and a.GetLevelMax() == b.GetLevelMax())


opens = set(pyhost.operations("open"))
called = 0
for index, (op, files, params, records) in enumerate(corpus.rows()):
    label = "%s row %d" % (op, index)
    kwargs = {k: eval(v, NAMES) for k, v in params.items()}  # noqa: S307 - the corpus's own texts
    if op in opens:
        got = getattr(lumivex.io, op)(files[0], **kwargs)
    elif hasattr(lumivex.processing, op):
        sources = [lumivex.io.open_fits(f) for f in files]
        got = getattr(lumivex.processing, op)(*sources, **kwargs)
    else:
        continue  # a generate operation: no function
    called += 1
    want = corpus.direct(index)
    if want is None or got is None:
        check(want is None and got is None, label + ": direct %r, from Python %r" % (want, got))
        continue
    check(same(got, want), label + ": the image differs from the direct run")
    head, direct_head = pyhost.head(got), pyhost.head(want)
    check(head[0] == direct_head[0] and head[2:] == direct_head[2:],
          label + ": step %r against %r" % (head, direct_head))
    if records:
        check(head[0] == op, label + ": the step is named %r" % head[0])
        regen = pyhost.regenerate(got)
        check(regen is not None and same(regen, got), label + ": the step made from Python does not replay")
check(called > 20, "rows called: %d" % called)

for f in failures:
    print("FAIL:", f)
sys.exit(1 if failures else 0)
