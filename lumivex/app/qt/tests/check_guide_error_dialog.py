#!/usr/bin/env python3
"""The guide-error canceller of the real program, opened as a user opens it
("menu:ID_GUIDEERROR_CANCELLER", "ガイドエラー補正(&G)...") with a kernel
size stored: an angle typed into its field (reached by its mnemonic) and OK
change the stars of the image view, and the file saved afterwards holds the
"guide_error_correction" step with that angle and the stored size.

usage (on a virtual display): check_guide_error_dialog.py LUMIVEX SAMPLE WORKDIR
"""
from dialog_check import DialogCheck, run

SECTION = "Dialog\\GuideErrorCanceller"
CHECK = DialogCheck(
    command="menu:ID_GUIDEERROR_CANCELLER",
    title="ガイドエラー補正",
    what="the guide-error dialog",
    step="guide_error_correction",
    text="-30",
    keys=("alt+d", "End", "shift+Home"),  # the angle field is reached by its caption's mnemonic
    minus_first=True,
    settings={(SECTION, "Size"): "6", (SECTION, "Angle"): "0", (SECTION, "Mul"): "0", (SECTION, "Strength"): "1"},
)


def verify(got, step, statements):
    if got.get("angle") != -30.0 or got.get("radius") != 6.0:
        return "the saved step is %r" % step


if __name__ == "__main__":
    run(CHECK, verify)
