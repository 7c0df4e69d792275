// What keeps a window from the look of the program's themed dialogs in the
// dark scheme: the shared dark style missing on the window or one of its
// widgets, or a label that draws its mnemonic mark as a literal "&" (a
// label without a buddy shows it as it stands).
#pragma once

#include "qorcst/qt/QorStyle.h"

#include <QLabel>
#include <QRegularExpression>
#include <QStringList>
#include <QWidget>

namespace lumivex::test {

inline QStringList UnthemedParts(QWidget* window) {
    QStringList found;
    QStyle* dark = SharedDarkStyle();
    if (window->style() != dark) found << QStringLiteral("the window's own style");
    for (QWidget* w : window->findChildren<QWidget*>()) {
        if (w->isWindow()) continue;
        const QString name =
            w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->objectName();
        // A widget with a style sheet of its own is drawn through it, over
        // the style it was given.
        if (w->style() != dark && w->styleSheet().isEmpty())
            found << QStringLiteral("%1: not the dark style").arg(name);
        const auto* l = qobject_cast<QLabel*>(w);
        if (l && !l->buddy() && l->textFormat() != Qt::RichText &&
            l->text().contains(QRegularExpression(QStringLiteral("&[^&]"))))
            found << QStringLiteral("%1 \"%2\": a literal &").arg(name, l->text());
    }
    return found;
}

}  // namespace lumivex::test
