// A small window-message layer without a user-interface toolkit.
//
// Libraries without a user interface talk to the interface (progress, preview
// requests) through numbered messages, as the program always has: a message
// number, a WPARAM and an LPARAM go to a message target named by an opaque
// WindowHandle, and the target's handler returns an LRESULT. The message
// numbers and codes are the program's own (WM_USER-based) and stay fixed.
//
// Threads. Every target belongs to the thread that created it, and its
// handler runs only on that thread. Each thread has one message queue,
// created on first use.
//   - send_message runs the handler and returns its result. From the owning
//     thread it calls the handler directly; from another thread it queues the
//     message to the owner and blocks until the owner dispatches it (while it
//     waits, messages sent to the waiting thread are dispatched, so two
//     threads sending to each other do not deadlock).
//   - post_message and post_message_text queue the message and return at
//     once; the owner delivers it when it calls dispatch_messages. A posted
//     text is copied into the message, and the handler receives a pointer to
//     that copy (a NUL-terminated UTF-8 text) valid while it runs.
// A message to a target that no longer exists is lost without error: sending
// returns 0 and posting returns false. A target must be destroyed on its
// owning thread; messages still queued for it are then dropped.
//
// The user interface integrates by installing a wake hook on its thread
// (called from the posting thread whenever something is queued there) that
// schedules a call of dispatch_messages on its own event loop.
#pragma once

#include "qorcim/Export.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace lumivex::msg {

using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;

// First message number of the program's own messages.
inline constexpr std::uint32_t WM_USER = 0x0400;

// Names a message target; the null handle names none. Handles are never
// reused within a process, so a stale handle cannot reach a newer target.
class QORCIM_EXPORT WindowHandle {
public:
    constexpr WindowHandle() noexcept = default;
    constexpr explicit WindowHandle(std::uint64_t id) noexcept : id_(id) {}
    constexpr std::uint64_t id() const noexcept { return id_; }
    constexpr explicit operator bool() const noexcept { return id_ != 0; }
    friend constexpr bool operator==(WindowHandle, WindowHandle) noexcept = default;

private:
    std::uint64_t id_ = 0;
};

// A receiver of messages, the counterpart of a window.
class QORCIM_EXPORT MessageTarget {
public:
    MessageTarget();
    virtual ~MessageTarget();
    MessageTarget(const MessageTarget&) = delete;
    MessageTarget& operator=(const MessageTarget&) = delete;

    WindowHandle handle() const noexcept { return handle_; }

    // The handler; runs on the owning thread only.
    virtual LRESULT on_message(std::uint32_t message, WPARAM wparam, LPARAM lparam) = 0;

private:
    WindowHandle handle_;
};

// True while the handle names a live target.
QORCIM_EXPORT bool is_target(WindowHandle target);

QORCIM_EXPORT LRESULT send_message(WindowHandle target, std::uint32_t message, WPARAM wparam, LPARAM lparam);

[[nodiscard]] QORCIM_EXPORT bool post_message(WindowHandle target, std::uint32_t message, WPARAM wparam, LPARAM lparam);

// Posts with LPARAM pointing at the message's own copy of text.
[[nodiscard]] QORCIM_EXPORT bool post_message_text(WindowHandle target, std::uint32_t message, WPARAM wparam,
                                                   std::string text);

// Delivers the messages queued for the calling thread before the call (the
// ones their handlers post wait for the next call). Returns how many were
// delivered.
QORCIM_EXPORT std::size_t dispatch_messages();

// The same, restricted to posted messages of one number; the others stay
// queued in their order. Messages sent from other threads are always
// delivered.
QORCIM_EXPORT std::size_t dispatch_messages(std::uint32_t message);

// Blocks until the calling thread's queue holds a message.
QORCIM_EXPORT void wait_message();

// Installs (or, with an empty function, removes) the calling thread's wake
// hook. It runs on the posting or sending thread, so it must be thread-safe
// and must not block.
QORCIM_EXPORT void set_wake_hook(std::function<void()> hook);

}  // namespace lumivex::msg
