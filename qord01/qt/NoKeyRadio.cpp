/*
 * Keeps plain arrow keys from moving the selection between radio buttons: they are accepted and
 * dropped here, while Ctrl with an arrow and other keys reach the base class.
 */
#include "qord01/qt/NoKeyRadio.h"

#include <QKeyEvent>

CNoKeyRadio::CNoKeyRadio(const QString& text, QWidget* parent) : lumivex::CQorRadioButton(text, parent) {}

void CNoKeyRadio::keyPressEvent(QKeyEvent* e) {
    switch (e->key()) {
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down:
            if (!(e->modifiers() & Qt::ControlModifier)) {
                e->accept();
                return;
            }
            break;
        default: break;
    }
    lumivex::CQorRadioButton::keyPressEvent(e);
}
