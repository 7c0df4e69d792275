#!/usr/bin/env python3
"""The self-flat dialog of the real program, opened as a user opens it
("menu:ID_SELF_FLAT", "セルフフラット補正(&S)..."): a radius typed into its
field (reached by its caption's mnemonic) and OK even out the image view,
and the file saved afterwards holds one "self_flat" step with that radius.

usage (on a virtual display): check_self_flat_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, run

CHECK = DialogCheck(
    command="menu:ID_SELF_FLAT",
    title="セルフフラット補正",
    what="the self-flat dialog",
    step="self_flat",
    text="35",
    keys=("alt+i", "End", "shift+Home"),  # the radius field is reached by its caption's mnemonic
    # The flat keeps the sky's mean, so the starfield's dark view moves by a
    # few levels only; a still view does not move at all.
    level=2,
    pixels=200,
)


def verify(got, step, statements):
    if got.get("radius") != 35.0:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
