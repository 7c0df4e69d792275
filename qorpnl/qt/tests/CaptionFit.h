// Whether each caption of a panel fits its control in the installed fonts:
// the widest line of its text (the mnemonic mark left out) and the lines'
// height, measured with the control's own font, against the room the
// control's frame, indicator and margins leave.
#pragma once

#include <QAbstractButton>
#include <QCheckBox>
#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStringList>
#include <QStyle>
#include <QToolButton>
#include <QWidget>

#include <algorithm>

namespace lumivex::test {

inline QStringList CaptionLines(QString text) {
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.split(QLatin1Char('\n'));
}

// One line per caption that does not fit: "<text>: needs WxH in WxH".
inline QStringList CutCaptions(QWidget* root) {
    QStringList cut;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(root)) continue;
        QString text;
        int roomW = w->width(), roomH = w->height();
        if (auto* t = qobject_cast<QToolButton*>(w);
            t && t->toolButtonStyle() == Qt::ToolButtonIconOnly && !t->icon().isNull()) {
            continue;  // its caption is its tip, not drawn
        }
        if (auto* b = qobject_cast<QAbstractButton*>(w)) {
            text = b->text();
            const int frame = b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
            if (qobject_cast<QPushButton*>(w)) {
                roomW -= 2 * frame + 2;
                roomH -= 2 * frame;
                if (!b->icon().isNull()) roomW -= b->iconSize().width() + 4;
            } else {
                const bool check = qobject_cast<QCheckBox*>(w) != nullptr;
                roomW -= b->style()->pixelMetric(check ? QStyle::PM_IndicatorWidth : QStyle::PM_ExclusiveIndicatorWidth,
                                                 nullptr, b) +
                         b->style()->pixelMetric(
                             check ? QStyle::PM_CheckBoxLabelSpacing : QStyle::PM_RadioButtonLabelSpacing, nullptr, b);
            }
        } else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText) {
            text = l->text();
            const int inset = l->frameWidth() + l->margin();
            roomW -= 2 * inset + std::max(0, l->indent());
            roomH -= 2 * inset;
        }
        if (text.isEmpty()) continue;
        const QFontMetrics fm(w->font());
        const QStringList lines = CaptionLines(text);
        int needW = 0;
        for (const QString& line : lines) needW = std::max(needW, fm.horizontalAdvance(line));
        const int needH = lines.size() == 1 ? fm.height() : static_cast<int>(lines.size()) * fm.lineSpacing();
        // A control right of it on its row covers what reaches under it.
        const int textRight = w->x() + (w->width() - roomW) + needW;
        for (QObject* o : w->parent()->children()) {
            auto* s = qobject_cast<QWidget*>(o);
            if (!s || s == w || s->isWindow() || !s->isVisibleTo(root) || s->x() <= w->x()) continue;
            if (s->y() < w->y() + w->height() && w->y() < s->y() + s->height() && s->x() < textRight)
                cut << QStringLiteral("%1 \"%2\": covered by %3 from x %4 (text to %5)")
                           .arg(w->objectName(), text, s->objectName())
                           .arg(s->x())
                           .arg(textRight);
        }
        if (needW > roomW || needH > roomH)
            cut << QStringLiteral("%1 \"%2\": needs %3x%4 in %5x%6")
                       .arg(w->objectName(), text)
                       .arg(needW)
                       .arg(needH)
                       .arg(roomW)
                       .arg(roomH);
    }
    return cut;
}

}  // namespace lumivex::test
