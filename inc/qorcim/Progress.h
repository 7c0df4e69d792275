// Progress reporting of long operations.
//
// Operations report to an abstract sink, passed as
// std::shared_ptr<lumivex::Progress>; an empty pointer means that nobody
// listens, and every user checks the pointer before calling it. The one
// concrete sink, ProgressWin, turns the calls into WM_PROGRESS messages to a
// message target (normally the main frame, see ProgressReceiver.h), whose
// handler shows the progress and keeps the cancel flag. ScopedProgress
// brackets one operation: it starts the sink, reports the percentage of a
// known number of steps and ends the sink when it goes out of scope, also when
// the operation fails or throws.
//
// Texts are UTF-8.
#pragma once

#include "qorcim/Export.h"

#include "qorcim/WindowMessage.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace lumivex {

// The progress message and its codes (WPARAM; LPARAM is the argument). Every
// sender and the main frame's handler share these numbers.
inline constexpr std::uint32_t WM_PROGRESS = msg::WM_USER + 112;
static_assert(WM_PROGRESS == 1136);

enum ProgressCode : msg::WPARAM {
    PROGRESS_BEGIN = 0,    // caption text, or null
    PROGRESS_POS = 1,      // percentage
    PROGRESS_END = 2,      // closing text, or null for the idle text
    PROGRESS_END_ALT = 3,  // handled exactly as PROGRESS_END
    PROGRESS_MESSAGE = 4,  // status text, or null for the idle text
    PROGRESS_LOCK_TEXT = 5,
    PROGRESS_UNLOCK_TEXT = 6,
    PROGRESS_SAVE_TEXT = 7,
    PROGRESS_RESTORE_TEXT = 8,
    PROGRESS_ENABLE_CANCEL = 9,
    PROGRESS_DISABLE_CANCEL = 10,
    PROGRESS_QUERY_CANCEL = 11,
    PROGRESS_SET_HEADER = 12,  // header prefix text
    PROGRESS_CLEAR_HEADER = 13,
    PROGRESS_PUMP_ON = 14,
    PROGRESS_PUMP_OFF = 15,
    PROGRESS_ATTACH_DIALOG = 16,  // ProgressDialogSink*
    PROGRESS_DETACH_DIALOG = 17,
};

class QORCIM_EXPORT Progress {
public:
    Progress() = default;
    Progress(const Progress&) = default;
    Progress& operator=(const Progress&) = default;
    virtual ~Progress() = default;

    virtual void initialize() = 0;
    virtual void update(int percent) = 0;
    virtual void finalize() = 0;
    virtual void message(const std::string& text) = 0;
    // True when the user asked to cancel; also keeps the interface repainting.
    virtual bool escape() = 0;
};

// The cancel request of long loops and the interface's event pump.
//
// The user interface calls request() when the user presses ESC during an
// operation (or clear() when it ends without one), and installs on its own
// thread an event pump that processes pending input and paint events.
// ProgressWin::escape consumes the request; without one it runs the calling
// thread's pump and delivers the progress messages posted to that thread.
class QORCIM_EXPORT EscapeMonitor {
public:
    static void request() noexcept;
    static void clear() noexcept;
    // Takes the pending request: true once per request.
    static bool consume() noexcept;
    // How many requests have been taken since the start: a run that failed
    // after the count moved ended on the user's cancel (CancelWatch), not
    // for want of memory.
    static std::uint64_t taken() noexcept;
    // Installs (empty: removes) the calling thread's event pump.
    static void set_event_pump(std::function<void()> pump);
    // Runs the calling thread's event pump, when it has one.
    static void pump_events();
};

// Whether one run took the user's cancel request: made before the run,
// asked after it. Operations answer a cancel as they answer a failure (0);
// only this tells the two apart.
class CancelWatch {
public:
    CancelWatch() noexcept : start_(EscapeMonitor::taken()) {}
    bool cancelled() const noexcept { return EscapeMonitor::taken() != start_; }

private:
    std::uint64_t start_;
};

// The sink that reports through WM_PROGRESS. With post false the messages are
// sent (the receiver handles them before the call returns); with post true
// they are posted and may come from any thread, and every text goes into the
// message as a copy. The sink keeps its own copy of the caption.
class QORCIM_EXPORT ProgressWin : public Progress {
public:
    ProgressWin(msg::WindowHandle target, const char* caption, bool post);
    ProgressWin(const ProgressWin&) = default;
    ProgressWin& operator=(const ProgressWin&) = default;
    ~ProgressWin() override = default;

    // A new sink; empty when target is null.
    static std::shared_ptr<Progress> Create(msg::WindowHandle target, const char* caption, bool post);

    void initialize() override;                      // PROGRESS_BEGIN with the caption
    void update(int percent) override;               // PROGRESS_POS when percent changed
    void finalize() override;                        // PROGRESS_END with 0
    void message(const std::string& text) override;  // PROGRESS_MESSAGE with the text
    // True when a cancel request was pending (it is consumed). Otherwise pumps
    // the calling thread's interface events, delivers the WM_PROGRESS messages
    // queued for the calling thread and returns false.
    bool escape() override;

private:
    void deliver(msg::WPARAM code, msg::LPARAM arg);
    void deliver_text(msg::WPARAM code, const std::string* text);

    msg::WindowHandle target_;
    std::optional<std::string> caption_;  // empty for a null caption
    int last_percent_ = 0;
    bool post_ = false;
};

// One operation of `steps` steps on a sink that may be empty.
class QORCIM_EXPORT ScopedProgress {
public:
    ScopedProgress(std::shared_ptr<Progress> sink, int steps);
    virtual ~ScopedProgress();
    ScopedProgress(const ScopedProgress&) = delete;
    ScopedProgress& operator=(const ScopedProgress&) = delete;

    // Step `index` (from 0) is complete: reports 100 * (index + 1) / steps
    // when that differs from the last percentage reported.
    void step(int index);

    const std::shared_ptr<Progress>& sink() const noexcept { return sink_; }

protected:
    // Reports percent unless it equals the last one reported.
    void report(int percent);

    std::shared_ptr<Progress> sink_;
    int steps_ = 0;
    int last_percent_ = -1;
};

}  // namespace lumivex
