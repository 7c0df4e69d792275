// The letter of a button's caption ("いいえ(&N)": N) answers a dialog as a
// click of the button, also without ALT, as the system's message boxes and
// dialogs take it while a button has the focus.
#pragma once

#include "qorcst/Export.h"

class QKeyEvent;
class QWidget;

namespace lumivex {

// A key without modifiers whose character is the mnemonic of a visible,
// enabled button of the dialog clicks that button: true when one was
// clicked. A focused control that takes characters keeps the key.
QORCST_EXPORT bool PressButtonMnemonic(QWidget* dialog, const QKeyEvent* e);

}  // namespace lumivex
