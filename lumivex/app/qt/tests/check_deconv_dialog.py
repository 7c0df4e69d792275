#!/usr/bin/env python3
"""The image restoration dialog of the real program, opened as a user opens
it ("menu:ID_DECONV", "画像復元(&D)...") with the Wiener filter stored: a PSF
radius typed into its field and OK restore the image view, and the file
saved afterwards holds the "deconvolution_wiener" step with that radius.

usage (on a virtual display): check_deconv_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, run

SECTION = "Dialog\\Deconv"
CHECK = DialogCheck(
    command="menu:ID_DECONV",
    title="画像復元",
    what="the restoration dialog",
    step="deconvolution_wiener",
    text="2.5",
    keys=("Tab", "End", "shift+Home"),  # the method list holds the focus; the radius comes next
    settings={(SECTION, "Method"): "0", (SECTION, "Gamma"): "0.01", (SECTION, "AutoLevel"): "no"},
    level=10,
    pixels=5,
)


def verify(got, step, statements):
    if got.get("radius") != 2.5 or got.get("gamma") != 0.01 or "auto_level" in got:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
