/*
 * Draws and measures menu items through a Qt proxy style. Painting and sizing both turn the Qt
 * option into an owner item with ItemOf(), so the icon cell, label and shortcut that are drawn
 * match those that were measured. Colours come from the table of the item's scheme, with the
 * option's palette filling in where an entry is negative. Elements that are not ordinary menu
 * items go on to QProxyStyle. One style instance is shared, and the attaching functions walk down
 * the submenus to set it.
 */
#include "lumivex/qt/OwnerMenuStyle.h"

#include "lumivex/LightenColor.h"

#include "qorcst/qt/QorStyle.h"
#include "qorcst/ResScale.h"
#include "qorreg/Registry.h"

#include <QAction>
#include <QApplication>
#include <QBitmap>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QStyleOptionMenuItem>

namespace lumivex {
namespace {

// A negative entry means "take the system colour", so the sign is tested before the cast to
// Colour. Callers that pass {} offer no palette colour and count on a table entry of zero or more.
QColor Of(long long colour, const QColor& system) {
    return colour < 0 ? system : ToQColor(static_cast<Colour>(colour));
}

// A paler shade: saturation halved, lightness raised by the percentage.
QColor Lighten(const QColor& c, int percent) {
    const Colour lighter =
        LightenColor(MakeColour(std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())), percent);
    // Colour keeps red in the lowest byte: 0x123456 gives red 0x56, green 0x34 and blue 0x12.
    return QColor(int(lighter & 0xFF), int((lighter >> 8) & 0xFF), int((lighter >> 16) & 0xFF));
}

// Scales the 16 x 15 base cell to the widget's DPI. Without a widget 96 is assumed, so an item can
// be measured before it has one.
Size UiScaledCell(const QWidget* w) {
    CResScale scale(16, 15, 0);
    scale.SetUISizeEnable(CResScale::UISIZE_TOOLBAR);
    return scale.GetImageSize(w ? LogicalDpiOf(w) : std::optional<int>(96), 0);
}

}  // namespace

COwnerMenuStyle::COwnerMenuStyle() = default;

void COwnerMenuStyle::drawPrimitive(PrimitiveElement pe, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
    int scheme = 0;
    // Read again on every call, so a changed scheme shows at the next paint. Scheme 0, also the
    // default, is the dark one.
    CRegistry::Read("General", "ColorScheme", 0, &scheme, CRegistry::TYPE_INT);
    if (scheme == 0 && (pe == PE_PanelMenu || pe == PE_FrameMenu)) {
        // The menu's own area in the dark scheme: the item colour inside a
        // frame of the background colour.
        if (pe == PE_PanelMenu) p->fillRect(opt->rect, ToQColor(0x444444));
        p->setPen(ToQColor(0x282828));
        p->setBrush(Qt::NoBrush);
        // A one-pixel pen paints one pixel beyond a rectangle's width and height, so the rectangle
        // is shrunk by one to keep the right and bottom lines inside.
        p->drawRect(opt->rect.adjusted(0, 0, -1, -1));
        return;
    }
    QProxyStyle::drawPrimitive(pe, opt, p, w);
}

// The text goes in whole; label and shortcut are later asked back from the item separately. Qt's
// checked flag counts only when the entry is checkable.
COwnerMenuItem COwnerMenuStyle::ItemOf(const QStyleOptionMenuItem& opt, const QWidget* w) {
    OwnerMenuItemFlags f;
    f.separator = opt.menuItemType == QStyleOptionMenuItem::Separator;
    f.checked = opt.checkType != QStyleOptionMenuItem::NotCheckable && opt.checked;
    f.disabled = !(opt.state & QStyle::State_Enabled);
    f.defaultItem = opt.menuItemType == QStyleOptionMenuItem::DefaultItem;
    return COwnerMenuItem(opt.text.toStdString(), f, !opt.icon.isNull(), UiScaledCell(w));
}

void COwnerMenuStyle::drawControl(ControlElement ce, const QStyleOption* opt, QPainter* p, const QWidget* w) const {
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (ce != CE_MenuItem || !mi || mi->menuItemType == QStyleOptionMenuItem::Scroller ||
        mi->menuItemType == QStyleOptionMenuItem::TearOff || mi->menuItemType == QStyleOptionMenuItem::EmptyArea) {
        QProxyStyle::drawControl(ce, opt, p, w);
        return;
    }
    const COwnerMenuItem item = ItemOf(*mi, w);
    const OwnerMenuColours c = OwnerMenuColoursOf(item.ColorScheme());
    const QPalette& pal = mi->palette;
    const QRect R = mi->rect;
    const int cw = item.IconCell().cx, ch = item.IconCell().cy;
    const bool selected = (mi->state & State_Selected) != 0;
    const OwnerMenuItemFlags& f = item.Flags();
    // For a separator 7 pixels high at top 20 this is 47 / 2 = 23, the middle of rows 20 to 26.
    const int yMid = (R.top() + R.top() + R.height()) / 2;
    p->save();
    if (selected) {
        p->setPen(Of(c.selectedBorder, pal.color(QPalette::Highlight)));
        p->setBrush(Of(c.selectedFill, Lighten(pal.color(QPalette::Highlight), 60)));
        p->drawRect(R.adjusted(0, 0, -1, -1));
    } else {
        // The gutter is the icon cell plus 3 pixels on either side: 22 for a 16-pixel cell.
        // QRect::right() is the last pixel inside, hence the + 1 in the width of the remainder.
        const int gutterRight = R.left() + cw + 6;
        p->fillRect(QRect(R.left(), R.top(), gutterRight - R.left(), R.height()), Of(c.gutter, {}));
        p->fillRect(QRect(gutterRight, R.top(), R.right() + 1 - gutterRight, R.height()),
                    Of(c.menu, pal.color(QPalette::Window)));
    }
    if (f.separator) {
        const int x0 = R.left() + cw + 14, x1 = R.right();
        if (item.IsDark()) {
            p->fillRect(x0, yMid, x1 - x0, 1, Of(c.separator, {}));
        } else {
            p->fillRect(x0, yMid, x1 - x0, 1, pal.color(QPalette::Light));
            p->fillRect(x0, yMid - 1, x1 - x0, 1, pal.color(QPalette::Dark));
        }
        // This early return has to undo the save() above, or the painter would carry the item's
        // pen and brush on.
        p->restore();
        return;
    }
    std::string label, shortcut;
    // Box, icon and check mark are drawn inside this branch too, so an item without a label shows
    // none of them.
    if (item.GetLabel(label) > 0) {
        QFont font = p->font();
        font.setBold(f.defaultItem);
        p->setFont(font);
        p->setPen(f.disabled ? Of(c.disabledText, pal.color(QPalette::Disabled, QPalette::Text))
                             : Of(c.text, pal.color(QPalette::WindowText)));
        const QRect textRect(R.left() + cw + 14, R.top(), R.right() + 1 - (R.left() + cw + 14), R.height());
        p->drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                    QString::fromStdString(label));
        if (item.GetShortcut(shortcut) > 0)
            p->drawText(textRect.adjusted(0, 0, -12, 0), Qt::AlignRight | Qt::AlignVCenter | Qt::TextSingleLine,
                        QString::fromStdString(shortcut));
        // Both corners are inside the box. With a 16 x 15 cell in a 21-pixel row it is 18 x 17,
        // one pixel around the icon at offset 3.
        const QRect box(QPoint(R.left() + 2, R.top() + 2), QPoint(R.left() + cw + 3, R.bottom() - 2));
        QColor boxFill = f.disabled
                             ? Of(c.checkFillDisabled, {})
                             : (selected ? Of(c.checkFillSelected, pal.color(QPalette::Button)) : Of(c.checkFill, {}));
        if (f.checked) {
            p->setPen(Of(c.checkBorder, pal.color(QPalette::Light)));
            p->setBrush(boxFill);
            p->drawRect(box.adjusted(0, 0, -1, -1));
        }
        if (item.HasImage()) {
            const QPixmap icon = mi->icon.pixmap(QSize(cw, ch), QIcon::Normal);
            if (f.disabled || (selected && !f.checked)) {
                // The silhouette: the icon's shape in one colour.
                const int r = selected && !f.disabled ? 1 : 0;
                const QColor shade = f.disabled ? Of(c.silhouetteDisabled, pal.color(QPalette::Base))
                                                : Of(c.silhouetteSelected, pal.color(QPalette::Base));
                QPixmap silhouette(icon.size());
                silhouette.fill(Qt::transparent);
                QPainter sp(&silhouette);
                sp.drawPixmap(0, 0, icon);
                // SourceIn keeps the alpha already in the pixmap and replaces the colour, so the
                // fill stays within the icon's shape. This needs the transparent fill and the icon
                // drawn first.
                sp.setCompositionMode(QPainter::CompositionMode_SourceIn);
                sp.fillRect(silhouette.rect(), shade);
                sp.end();
                p->drawPixmap(QRect(R.left() + 3 + r, R.top() + 3 + r, cw, ch), silhouette);
            }
            if (!f.disabled) {
                const int off = selected && !f.checked ? 2 : 3;
                p->drawPixmap(QRect(R.left() + off, R.top() + off, cw, ch), icon);
            }
        } else if (f.checked) {
            // The check mark in the box.
            p->setPen(QPen(Of(c.text, pal.color(QPalette::WindowText)), 2));
            // For a 16-pixel cell and a 21-pixel row mw and mh are 15, and the mark runs through
            // (3,7), (6,12) and (12,3) from x, y.
            const int x = R.left() + 4, y = R.top() + 3, mw = cw - 1, mh = R.height() - 6;
            const QPoint mark[3] = {
                {x + mw / 5, y + mh / 2}, {x + mw * 2 / 5, y + mh * 4 / 5}, {x + mw * 4 / 5, y + mh / 5}};
            p->drawPolyline(mark, 3);
        }
    }
    p->restore();
}

QSize COwnerMenuStyle::sizeFromContents(ContentsType ct, const QStyleOption* opt, const QSize& size,
                                        const QWidget* w) const {
    const auto* mi = qstyleoption_cast<const QStyleOptionMenuItem*>(opt);
    if (ct != CT_MenuItem || !mi) return QProxyStyle::sizeFromContents(ct, opt, size, w);
    const COwnerMenuItem item = ItemOf(*mi, w);
    if (item.Flags().separator) return {item.IconCell().cx + 20, 7};
    QFont font = mi->font;
    auto measure = [&font](const std::string& text, bool bold) {
        QFont f = font;
        f.setBold(bold);
        return QFontMetrics(f).horizontalAdvance(QString::fromStdString(text));
    };
    const int label = item.GetLabelWidth(measure);
    const int shortcut = item.GetShortcutWidth(measure);
    // Follows the offsets used in drawControl(): text starts at cell + 14 and the shortcut ends 12
    // before the edge. Cell 16, label 80 and shortcut 40 give 16 + 14 + 80 + 64 + 12 = 186.
    const int width = item.IconCell().cx + 14 + label + (shortcut > 0 ? 24 + shortcut : 0) + 12;
    const int height = std::max(item.IconCell().cy + 6, QFontMetrics(font).height() + 6);
    return {width, height};
}

COwnerMenuStyle* SharedOwnerMenuStyle() {
    // The application owns the style, and the QPointer turns null when that deletes it, so a later
    // call makes a new one instead of returning a dead pointer.
    static QPointer<COwnerMenuStyle> style;
    if (!style) {
        style = new COwnerMenuStyle;
        if (QCoreApplication* app = QCoreApplication::instance()) style->setParent(app);
    }
    return style;
}

// QWidget::setStyle() neither takes ownership nor reaches other widgets, so each submenu is
// visited. Submenus added after the call need another one.
void UseOwnerMenuItems(QMenu* menu) {
    if (!menu) return;
    menu->setStyle(SharedOwnerMenuStyle());
    for (QAction* a : menu->actions())
        if (a->menu()) UseOwnerMenuItems(a->menu());
}

void UseOwnerMenuItems(QMenuBar* bar) {
    if (!bar) return;
    for (QAction* a : bar->actions())
        if (a->menu()) UseOwnerMenuItems(a->menu());
}

}  // namespace lumivex
