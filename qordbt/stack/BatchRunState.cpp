/*
 * Keeps a running flag and an abort flag for each run number and lets one run go at a time. Press
 * just raises the abort flag; the working loop finds it through ShouldStop, which calls pump_ or
 * dispatches messages first so that a press can arrive. End clears both flags.
 */
#include "qordbt/BatchRunState.h"

#include "qorcim/Progress.h"

#include <algorithm>

namespace lumivex::bt {

bool BatchRunState::IsRunning(int run) const { return Valid(run) && running_[std::size_t(run)]; }

bool BatchRunState::IsBusy() const {
    return std::any_of(running_.begin(), running_.end(), [](bool r) { return r; });
}

bool BatchRunState::IsAbortRequested(int run) const { return Valid(run) && abort_[std::size_t(run)]; }

void BatchRunState::Pump(int code) const {
    if (main_) (void)msg::send_message(main_, WM_PROGRESS, msg::WPARAM(code), 0);
}

bool BatchRunState::Begin(int run) {
    if (!Valid(run) || IsBusy()) return false;
    running_[std::size_t(run)] = true;
    abort_[std::size_t(run)] = false;
    if (run != kRunEval) Pump(PROGRESS_PUMP_ON);
    return true;
}

bool BatchRunState::Press(int run) {
    if (!IsRunning(run)) return false;
    abort_[std::size_t(run)] = true;
    return true;
}

bool BatchRunState::ShouldStop(int run) {
    if (pump_)
        pump_();
    else
        msg::dispatch_messages();
    if (!IsAbortRequested(run)) return false;
    // The run gives up its running state here, while the abort flag stays up until End or the next
    // Begin of that run.
    running_[std::size_t(run)] = false;
    return true;
}

void BatchRunState::End(int run) {
    if (!Valid(run)) return;
    const bool pumped = run != kRunEval;
    running_[std::size_t(run)] = false;
    abort_[std::size_t(run)] = false;
    if (pumped) Pump(PROGRESS_PUMP_OFF);
}

}  // namespace lumivex::bt
