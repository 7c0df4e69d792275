#!/usr/bin/env python3
"""The blur dialog of the real program, opened as a user opens it
("menu:ID_BLUR", "ぼかし(&L)...") with the Gaussian stored: a radius typed
into its field and OK blur the stars of the image view, and the file saved
afterwards holds the "gaussian_filter" step with that radius and no
strength. The radius field emptied and Return first is refused with a box,
the dialog staying open.

usage (on a virtual display): check_blur_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, run

SECTION = "Dialog\\Blur"
CHECK = DialogCheck(
    command="menu:ID_BLUR",
    title="ぼかし",
    what="the blur dialog",
    step="gaussian_filter",
    text="2.5",  # the radius field holds the focus when the dialog opens
    settings={(SECTION, "Filter"): "3", (SECTION, "WeightRGB"): "4", (SECTION, "Channel"): "0"},
    refused_keys=("BackSpace",),
)


def verify(got, step, statements):
    if got.get("radius") != 2.5 or "weight" in got:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
