#!/usr/bin/env python3
"""The custom filter dialog of the real program, opened as a user opens it
("menu:ID_CUSTOMFILTER", "カスタム(&C)..."): a weight typed into the kernel's
centre cell (which holds the focus) and OK brighten the image view, and the
file saved afterwards holds the "custom_filter" step with that one weight as
its reduced kernel.

usage (on a virtual display): check_custom_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, run

CHECK = DialogCheck(
    command="menu:ID_CUSTOMFILTER",
    title="カスタム",
    what="the custom filter dialog",
    step="custom_filter",
    text="3",  # the centre cell holds the focus when the dialog opens
    settings={("Dialog\\Custom", "Channel"): "0"},
)


def verify(got, step, statements):
    if got.get("radius") != 0 or got.get("filter") != [3.0] or "scale" in got:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
