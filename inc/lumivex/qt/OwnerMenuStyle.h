// The main window's drawing of its popup menu items: the dark or light look
// of the colour scheme and, beside each command, the icon of the tool-bar
// action of the same command (menus and tool bars share one action per
// command). Each item is measured and drawn from a COwnerMenuItem.
#pragma once

#include "lumivex_frame/Export.h"
#include "lumivex/OwnerMenuItem.h"

#include <QProxyStyle>

class QMenu;
class QMenuBar;
class QStyleOptionMenuItem;

namespace lumivex {

class LUMIVEX_FRAME_EXPORT COwnerMenuStyle : public QProxyStyle {
    Q_OBJECT
public:
    COwnerMenuStyle();

    void drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p,
                       const QWidget* w = nullptr) const override;
    void drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p,
                     const QWidget* w = nullptr) const override;
    QSize sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                           const QWidget* w = nullptr) const override;

    // The record of an item as the menu describes it now.
    static COwnerMenuItem ItemOf(const QStyleOptionMenuItem& opt, const QWidget* w);
};

// The one menu style of the process (made on first use).
LUMIVEX_FRAME_EXPORT COwnerMenuStyle* SharedOwnerMenuStyle();
// Gives the menu and its submenus the owner-drawn items.
LUMIVEX_FRAME_EXPORT void UseOwnerMenuItems(QMenu* menu);
LUMIVEX_FRAME_EXPORT void UseOwnerMenuItems(QMenuBar* bar);

}  // namespace lumivex
