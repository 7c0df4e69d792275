#include "DialogReport.h"

#include "qorcst/qt/QorMessageBox.h"
#include "qorcst/qt/ZylCtrlInfo.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTimer>
#include <QVariant>
#include <QWindow>

namespace lumivex {

namespace {

// The width a caption needs now: the size is asked afresh, since a button
// keeps the size it first computed and the themed check and radio boxes grow
// with the control's height.
int NeededWidth(QWidget* w) {
    QEvent change(QEvent::StyleChange);
    QCoreApplication::sendEvent(w, &change);
    return w->sizeHint().width();
}

// A list box shows its current entry only: its size hint follows the widest
// entry of the list, which the open list shows whole however wide the box.
int ComboNeededWidth(const QComboBox* c) {
    QStyleOptionComboBox option;
    option.initFrom(c);
    option.editable = c->isEditable();
    const QSize text(c->fontMetrics().horizontalAdvance(c->currentText()), c->fontMetrics().height());
    return c->style()->sizeFromContents(QStyle::CT_ComboBox, &option, text, c).width();
}

// A push button of a fixed width (a message box's, 75 pixels as the
// platform's boxes have them) is wider than its text without being as wide
// as its size hint: its text is whole while it fits inside the frame.
int PushButtonNeededWidth(const QPushButton* b) {
    QString text = b->text();
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01")).remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    int need = b->fontMetrics().horizontalAdvance(text) +
               2 * b->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
    if (!b->icon().isNull()) need += b->iconSize().width() + 4;
    return need;
}

QJsonArray ShortCaptions(QWidget* dialog) {
    QJsonArray found;
    for (QWidget* w : dialog->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(dialog)) continue;
        QString text;
        if (auto* b = qobject_cast<QAbstractButton*>(w))
            text = b->text();
        else if (auto* l = qobject_cast<QLabel*>(w); l && !l->wordWrap() && l->textFormat() != Qt::RichText)
            text = l->text();
        else if (auto* c = qobject_cast<QComboBox*>(w); c && c->count() > 0)
            text = c->currentText();
        if (text.isEmpty()) continue;
        int need = 0;
        if (const auto* combo = qobject_cast<QComboBox*>(w))
            need = ComboNeededWidth(combo);
        else if (const auto* button = qobject_cast<QPushButton*>(w))
            need = PushButtonNeededWidth(button);
        else
            need = NeededWidth(w);
        if (need > w->width())
            found.append(QStringLiteral("%1 \"%2\": %3 > %4")
                             .arg(QString::fromLatin1(w->metaObject()->className()), text)
                             .arg(need)
                             .arg(w->width()));
    }
    return found;
}

QJsonArray RectArray(const QRect& r) { return {r.x(), r.y(), r.width(), r.height()}; }

}  // namespace

CDialogReport::CDialogReport(const QString& path, QObject* parent) : QObject(parent), path_(path) {}

bool CDialogReport::eventFilter(QObject* watched, QEvent* e) {
    // A dialog shown again is read again.
    if (e->type() == QEvent::Hide)
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow())
            dialog->setProperty("lumivexReportedFrame", QVariant());
    if (e->type() == QEvent::Show || e->type() == QEvent::Resize || e->type() == QEvent::Move)
        if (auto* dialog = qobject_cast<QDialog*>(watched); dialog && dialog->isWindow() && dialog->isVisible()) {
            // Read once the events the showing queued (a combo filled as
            // the dialog opens, a layout request) have been carried out;
            // a dialog that grows after it is shown is read again at its
            // new size, once for a run of changes.
            static const char* const kPending = "lumivexReportPending";
            if (dialog->property(kPending).toBool()) return QObject::eventFilter(watched, e);
            dialog->setProperty(kPending, true);
            QPointer<QDialog> shown(dialog);
            QTimer::singleShot(0, this, [this, shown] {
                if (!shown) return;
                shown->setProperty(kPending, false);
                if (shown->isVisible()) Report(shown);
            });
        }
    return QObject::eventFilter(watched, e);
}

void CDialogReport::Report(QWidget* dialog) {
    if (dialog->layout()) dialog->layout()->activate();
    // Reading the captions asks the controls' sizes afresh, which can post a
    // resize of the same size: a dialog is read once for each frame it takes.
    static const char* const kReported = "lumivexReportedFrame";
    if (dialog->property(kReported).toRect() == dialog->frameGeometry()) return;
    dialog->setProperty(kReported, dialog->frameGeometry());
    QJsonObject line;
    line["title"] = dialog->windowTitle();
    line["class"] = QString::fromLatin1(dialog->metaObject()->className());
    line["frame"] = RectArray(dialog->frameGeometry());
    line["available"] = RectArray(dialog->screen() ? dialog->screen()->availableGeometry() : QRect());
    line["short"] = ShortCaptions(dialog);
    // A message box says what it tells and with which buttons and icon.
    if (const auto* box = qobject_cast<CQorMessageBox*>(dialog)) {
        for (const QLabel* label : box->findChildren<QLabel*>())
            if (label->property(kControlIdProperty).toInt() == CQorMessageBox::kTextId) line["text"] = label->text();
        line["type"] = static_cast<int>(box->Model().Type());
    }
    QFile file(path_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
}

void RecordActiveWindows(const QString& path, QApplication* application) {
    QObject::connect(application, &QGuiApplication::focusWindowChanged, application, [path](QWindow* window) {
        QJsonObject line;
        line["active"] = window ? window->title() : QString();
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
        file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
    });
}

}  // namespace lumivex
