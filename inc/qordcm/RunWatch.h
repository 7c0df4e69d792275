// What a failed processing run still has to tell the user.
//
// Operations answer the user's cancel as they answer a lack of memory (0),
// and some show their own message before they return (the restorations
// show their memory or cancel message). A watch made before the run notes
// the cancel requests taken and the message boxes shown so far; after a
// failure ReportFailure adds what the user has not been told, so that every
// failure ends with exactly one message, of the kind that happened. The
// dialog bases, the dialog-less runner and the program's own runs of an
// operation all report through it.
#pragma once

#include "qordcm_core/Export.h"

#include "qorcim/Progress.h"

#include <cstdint>

namespace lumivex::dcm {

class QORDCM_CORE_EXPORT RunWatch {
public:
    RunWatch() noexcept;

    // The run took the user's cancel request (ESC).
    bool Cancelled() const noexcept { return cancel_.cancelled(); }
    // A message box was shown since the watch was made.
    bool Told() const noexcept;
    // The message a failure ends with: none when the run told the user
    // itself (or `reported` says so); after a cancel string 6149
    // "処理がキャンセルされました。" with the information icon; otherwise the
    // lack-of-memory message `memoryText` with a warning icon (the dialog
    // library's 7106 when null). Answers the message shown: 0 none, 6149,
    // or 7106 for the memory message.
    int ReportFailure(bool reported = false, const char* memoryText = nullptr) const;

private:
    CancelWatch cancel_;
    std::uint64_t shown_;
};

}  // namespace lumivex::dcm
