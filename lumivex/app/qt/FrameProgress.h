// The main window as the target of WM_PROGRESS: the status-bar model
// (ProgressReceiverModel) drawn into the frame's status bar, and the guard
// of a busy program.
//
// While an operation runs and pumps events (a progress is running, or the
// program marked itself busy), the guard, an application-wide event filter,
// drops user input except ESC, the input of the abort controls named with
// AllowWhileBusy and that of a modal window the busy scope itself opens (a
// message box, a load question), which asks the user and must be answered
// for the scope to go on. ESC is the cancel key: Qt cannot ask the keyboard
// whether a key is down, so the guard remembers each ESC press until the
// model looks (a press before cancelling is enabled, code 9, is forgotten).
//
// For the checks that drive the real program on a virtual display, which
// cannot tell from the screen whether an operation was still running when a
// key came: with LUMIVEX_PROGRESS_REPORT naming a file, each progress's
// start (with its caption), each ESC taken while busy and each progress's end
// (whether the operation took a cancel request meanwhile) append a JSON line
// there. With LUMIVEX_PROGRESS_HOLD naming a file as well, a progress that
// starts while that file exists, with the caption the file holds (any
// caption when it holds none), waits at its start, the events still
// handled, until the file is removed: a key sent meanwhile comes while the
// operation runs, however fast the machine. Without the variables nothing is
// written or held.
#pragma once

#include "lumivex_app/Export.h"

#include "qorcim/ProgressReceiver.h"
#include "qorcim/WindowMessage.h"

#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>

#include <vector>

namespace lumivex {

class CMainFrame;

// The idle prompt of the status bar.
LUMIVEX_APP_EXPORT const char* IdlePrompt();

class LUMIVEX_APP_EXPORT CFrameProgress : public QObject, public msg::MessageTarget {
    Q_OBJECT
public:
    explicit CFrameProgress(CMainFrame* frame);
    ~CFrameProgress() override;

    ProgressReceiverModel& Model() noexcept { return model_; }
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM wparam, msg::LPARAM lparam) override;

    // Busy while a progress runs or a scope of the program holds it.
    bool Busy() const noexcept { return model_.active() || busy_ > 0; }
    void EnterBusy() noexcept { ++busy_; }
    void LeaveBusy() noexcept { --busy_; }
    // A control (and its children) that stays usable while busy.
    void AllowWhileBusy(QObject* control);

    // How often the status bar's progress control was set (each distinct
    // percentage once).
    int ProgressSets() const noexcept { return progressSets_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void Draw();
    bool IsAllowed(QObject* target) const;
    void NoteWindowShown(QObject* watched, QEvent::Type type);
    void Record(const char* event, const QString& caption = {}, int cancelled = -1) const;
    void HoldAtStart(const QString& caption) const;

    QPointer<CMainFrame> frame_;
    ProgressReceiverModel model_;
    int busy_ = 0;
    bool escPressed_ = false;
    int shownPos_ = -1;
    int progressSets_ = 0;
    std::vector<QPointer<QObject>> allowed_;
    // The modal windows shown while busy, until they hide again.
    std::vector<QPointer<QObject>> asking_;
    // The progress record and the hold (empty: none).
    QString recordPath_;
    QString holdPath_;
    // The cancel requests taken before the running progress started.
    std::uint64_t takenAtStart_ = 0;
    // The cancel requests taken when the last recorded ESC came.
    std::uint64_t escRecordedAt_ = ~std::uint64_t{0};
};

}  // namespace lumivex
