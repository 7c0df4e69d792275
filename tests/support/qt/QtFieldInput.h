// Typing into a dialog's field as a user ends it: by leaving the field,
// which is when the field shows the value its dialog checked.
#pragma once

#include <QApplication>
#include <QFocusEvent>
#include <QWidget>

namespace lumivex::test {

inline void LeaveField(QWidget* field) {
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(field, &out);
}

}  // namespace lumivex::test
