// Where a screen point lies in an image view's drawing area, for the
// dialogs that follow the pointer over the view they work on.
#pragma once

#include "qorcim/WindowMessage.h"

#include <QApplication>
#include <QPoint>
#include <QWidget>

namespace lumivex::dlg {

// The point in the drawing area of `view` under `screen`: false when the
// pointer is over another window or outside the area.
inline bool ViewClientPoint(msg::WindowHandle view, QPoint screen, QPoint& client) {
    if (!view) return false;
    for (QWidget* w = QApplication::widgetAt(screen); w; w = w->parentWidget()) {
        auto* target = dynamic_cast<msg::MessageTarget*>(w);
        if (!target) continue;
        if (target->handle() != view) return false;
        // The view's points are those of the widget under the pointer (its
        // drawing area).
        QWidget* area = QApplication::widgetAt(screen);
        client = area->mapFromGlobal(screen);
        return area->rect().contains(client);
    }
    return false;
}

}  // namespace lumivex::dlg
