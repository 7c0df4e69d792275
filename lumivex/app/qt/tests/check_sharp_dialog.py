#!/usr/bin/env python3
"""The sharpen dialog of the real program, opened as a user opens it
("menu:ID_SHARP", "シャープ(&S)...") with the unsharp mask and a weight
stored: a radius typed into its field and OK sharpen the stars of the image
view, and the file saved afterwards holds the "unsharp_masking" step with
that radius and the stored weight. A lone "-" in the radius field and
Return first is refused with a box, the dialog staying open.

usage (on a virtual display): check_sharp_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, run

SECTION = "Dialog\\Sharp"
CHECK = DialogCheck(
    command="menu:ID_SHARP",
    title="シャープ",
    what="the sharpen dialog",
    step="unsharp_masking",
    text="3.5",  # the radius field holds the focus when the dialog opens
    settings={(SECTION, "Filter"): "2", (SECTION, "WeightRGB"): "4", (SECTION, "Channel"): "0"},
    refused_keys=("minus",),
)


def verify(got, step, statements):
    if got.get("radius") != 3.5 or got.get("weight") != 4.0:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
