/*
 * Turns progress messages into status-bar text and an indicator, and filters the application's
 * input while an operation runs. A WM_PROGRESS message goes through on_message into the model,
 * whose observer calls Draw, whose pump runs the event loop and whose ESC probe reads escPressed_.
 * The events pumped this way pass eventFilter, which sets that flag and drops input that IsAllowed
 * does not admit. With a report path set, on_message and the filter also append JSON lines, and a
 * begin may wait in HoldAtStart.
 */
#include "FrameProgress.h"

#include "lumivex/qt/MainFrame.h"

#include "qorcim/Progress.h"

#include <QApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QThread>
#include <QWidget>

namespace lumivex {

const char* IdlePrompt() { return "ヘルプを表示するには [F1] を押してください。"; }

CFrameProgress::CFrameProgress(CMainFrame* frame) : frame_(frame), model_(IdlePrompt()) {
    model_.set_status_text(IdlePrompt());
    // The hold path is read only when a report path is set, so LUMIVEX_PROGRESS_HOLD on its own
    // has no effect.
    recordPath_ = qEnvironmentVariable("LUMIVEX_PROGRESS_REPORT");
    if (!recordPath_.isEmpty()) holdPath_ = qEnvironmentVariable("LUMIVEX_PROGRESS_HOLD");
    // Reading the flag clears it, so one press is reported to the model once.
    model_.set_escape_key_probe([this] {
        const bool pressed = escPressed_;
        escPressed_ = false;
        return pressed;
    });
    model_.set_pump([] { QCoreApplication::processEvents(QEventLoop::AllEvents); });
    model_.set_observer([this] { Draw(); });
    qApp->installEventFilter(this);
    Draw();
}

CFrameProgress::~CFrameProgress() {
    // qApp is null once the application object is gone, and then there is no filter left to take
    // off.
    if (qApp) qApp->removeEventFilter(this);
}

msg::LRESULT CFrameProgress::on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) {
    if (message != WM_PROGRESS) return 0;
    // Only a press after cancelling was enabled cancels.
    if (wparam == PROGRESS_ENABLE_CANCEL) escPressed_ = false;
    if (recordPath_.isEmpty()) return model_.handle(wparam, lparam);
    const bool begin = wparam == PROGRESS_BEGIN;
    // Whether a progress was running has to be read before the model handles the message, since
    // handling an end may make it inactive. An end that arrives with none running is not recorded.
    const bool end = (wparam == PROGRESS_END || wparam == PROGRESS_END_ALT) && model_.active();
    // A begin inside a running progress keeps the earlier count, so cancel requests are compared
    // with the start of the outermost one.
    if (begin && !model_.active()) takenAtStart_ = EscapeMonitor::taken();
    // The model handles the message first, so a hold waits after the begin has been taken in, not
    // before.
    const msg::LRESULT result = model_.handle(wparam, lparam);
    if (begin) {
        const QString caption = lparam ? QString::fromUtf8(reinterpret_cast<const char*>(lparam)) : QString();
        Record("begin", caption);
        HoldAtStart(caption);
    } else if (end) {
        // Taken requests are compared as counts: 3 at the start and 4 now gives cancelled true, 3
        // and 3 gives false.
        Record("end", {}, EscapeMonitor::taken() != takenAtStart_ ? 1 : 0);
    }
    return result;
}

// The cancelled argument has three states: -1 leaves the key out, 0 writes false and a positive
// value writes true. The file is opened and closed for each line, so a reader finds an event once
// the call returns. If it cannot be opened, the line is dropped and the operation goes on.
void CFrameProgress::Record(const char* event, const QString& caption, int cancelled) const {
    QJsonObject line;
    line["event"] = QString::fromLatin1(event);
    if (!caption.isEmpty()) line["caption"] = caption;
    if (cancelled >= 0) line["cancelled"] = cancelled != 0;
    QFile file(recordPath_);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) return;
    file.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + "\n");
}

void CFrameProgress::HoldAtStart(const QString& caption) const {
    if (holdPath_.isEmpty()) return;
    QFile hold(holdPath_);
    if (!hold.open(QIODevice::ReadOnly)) return;
    // The wanted caption is read once, before the wait, and trimmed so that a trailing newline
    // does not spoil the match.
    const QString wanted = QString::fromUtf8(hold.readAll()).trimmed();
    hold.close();
    if (!wanted.isEmpty() && wanted != caption) return;
    Record("held", caption);
    // Pumping lets an ESC reach eventFilter during the wait; the short sleep keeps the polling
    // from occupying a processor.
    while (QFile::exists(holdPath_)) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        QThread::msleep(10);
    }
    Record("released", caption);
}

void CFrameProgress::AllowWhileBusy(QObject* control) { allowed_.emplace_back(control); }

bool CFrameProgress::IsAllowed(QObject* target) const {
    // Input reaches a toolkit window first and then the widget under it,
    // through this filter again: the widget decides.
    if (target && target->isWindowType()) return true;
    // Climbs the parents, so a button inside an allowed dialog is admitted by the dialog's entry.
    // A destroyed control leaves a null pointer, which matches nothing.
    for (QObject* o = target; o; o = o->parent()) {
        for (const std::vector<QPointer<QObject>>* list : {&allowed_, &asking_}) {
            for (const QPointer<QObject>& a : *list) {
                if (a && a == o) return true;
            }
        }
    }
    return false;
}

void CFrameProgress::NoteWindowShown(QObject* watched, QEvent::Type type) {
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !widget->isWindow()) return;
    // Runs for showing and hiding alike: a hidden window loses its entry, and one shown again is
    // not entered twice.
    std::erase_if(asking_, [widget](const QPointer<QObject>& w) { return !w || w == widget; });
    // A modal window that appears while busy was opened by the busy scope:
    // the scope waits on its answer.
    if (type == QEvent::Show && Busy() && widget->isModal()) asking_.emplace_back(widget);
}

bool CFrameProgress::eventFilter(QObject* watched, QEvent* e) {
    // As after every input, the command states are brought up to date once
    // the queue is empty.
    if ((e->type() == QEvent::MouseButtonRelease || e->type() == QEvent::KeyRelease) && frame_ && !Busy())
        frame_->RequestIdle();
    switch (e->type()) {
        case QEvent::Show:
        case QEvent::Hide: NoteWindowShown(watched, e->type()); return false;
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
            if (static_cast<QKeyEvent*>(e)->key() == Qt::Key_Escape) {
                if (e->type() == QEvent::KeyPress && Busy()) {
                    // One line for a press, which reaches its window and
                    // then the widget under it: a request still untaken is
                    // not recorded again.
                    if (!recordPath_.isEmpty() && escRecordedAt_ != EscapeMonitor::taken()) {
                        Record("escape");
                        escRecordedAt_ = EscapeMonitor::taken();
                    }
                    escPressed_ = true;
                    EscapeMonitor::request();
                }
                // ESC is passed on even while busy, so an open message box still receives it.
                return false;
            }
            [[fallthrough]];
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::Drop:
        case QEvent::TouchBegin: return Busy() && !IsAllowed(watched);
        default: return false;
    }
}

void CFrameProgress::Draw() {
    if (!frame_ || !frame_->GetStatusBar()) return;
    CQorStatusBar* bar = frame_->GetStatusBar();
    bar->SetPaneText(0, QString::fromStdString(model_.status_text()));
    bar->SetPaneText(1, QString::fromStdString(model_.second_text()));
    if (model_.indicator_visible() != bar->IsProgressShown()) bar->ShowProgress(model_.indicator_visible());
    if (model_.indicator_visible() && model_.indicator_position() != shownPos_) {
        shownPos_ = model_.indicator_position();
        (void)bar->SetProgressPos(shownPos_);  // the previous position is of no use here
        ++progressSets_;
    }
    // Forgetting the position makes the next indicator set its first value even when it equals the
    // last one shown, such as 40 after 40.
    if (!model_.indicator_visible()) shownPos_ = -1;
    // The bar shows the change now, before the operation goes on.
    bar->repaint();
}

}  // namespace lumivex
