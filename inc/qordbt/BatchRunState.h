// The running and abort flags of the batch stacking dialog's long
// operations (alignment, saving the aligned frames, compositing and the
// quality evaluation), which run on the user-interface thread and let
// pending events through between frames and passes.
//
// While any of them runs the dialog is busy: it ignores its close box and
// Close, so that nothing a pumped event does can end the dialog under the
// running loop. Alignment, saving and compositing also tell the main window
// to pump messages (WM_PROGRESS codes 14 before and 15 after).
#pragma once

#include "qordbt_core/Export.h"

#include "qorcim/WindowMessage.h"

#include <array>
#include <functional>

namespace lumivex::bt {

enum BatchRun : int { kRunAlign = 0, kRunSave, kRunComposit, kRunEval, kRunCount };

class QORDBT_CORE_EXPORT BatchRunState {
public:
    using EventPump = std::function<void()>;

    void SetMainWindow(msg::WindowHandle window) { main_ = window; }
    // What ShouldStop runs; by default the thread's waiting messages.
    void SetEventPump(EventPump pump) { pump_ = std::move(pump); }

    bool IsRunning(int run) const;
    bool IsBusy() const;
    bool IsAbortRequested(int run) const;
    // Starts a run; false while any run is going.
    bool Begin(int run);
    // A press of the run's button: while it runs, the abort request (true).
    bool Press(int run);
    // The check between frames: lets pending events through; true when the
    // run must stop because its abort was requested.
    bool ShouldStop(int run);
    // Ends the run, completed or aborted: its flags are cleared.
    void End(int run);

private:
    bool Valid(int run) const { return run >= 0 && run < kRunCount; }
    void Pump(int code) const;

    msg::WindowHandle main_;
    EventPump pump_;
    std::array<bool, kRunCount> running_{};
    std::array<bool, kRunCount> abort_{};
};

}  // namespace lumivex::bt
