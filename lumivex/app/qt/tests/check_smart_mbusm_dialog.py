#!/usr/bin/env python3
"""The smart multi-band unsharp mask dialog of the real program, opened as
a user opens it ("menu:ID_SMART_MBUSM", "スマートマルチバンド・シャープ(&D)...")
with a radius and a detail stored: a strength typed into its field and OK
sharpen the stars of the image view, and the file saved afterwards holds
the "smart_multiband_sharp" step with that weight and the stored radius.

usage (on a virtual display): check_smart_mbusm_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, called, run

SECTION = "Dialog\\SmartMBUSM"
CHECK = DialogCheck(
    command="menu:ID_SMART_MBUSM",
    title="スマートマルチバンド・シャープ",
    what="the smart multi-band dialog",
    step="smart_multiband_sharp",
    text="3.5",  # the strength field holds the focus when the dialog opens
    settings={(SECTION, "SizeRGB"): "4", (SECTION, "DetailsRGB"): "0.5", (SECTION, "Channel"): "0"},
)


def verify(got, step, statements):
    if any(called(s) == "multiband_sharp" for s in statements):
        return "the nested operation left its own step: %r" % statements
    if got.get("weight") != 3.5 or got.get("radius") != 4.0 or got.get("detail") != 0.5:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
