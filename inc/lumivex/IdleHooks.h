// The idle hooks of the main window: views and command states register work
// that runs when the event queue has nothing left; the application's idle
// handler runs through them.
//
// A hook gets the idle count (0 for the first pass after events, then
// counting up) and returns true when it wants another pass. Hooks may add or
// remove hooks while they run; a removed hook is not called again.
#pragma once

#include "lumivex_frame_core/Export.h"

#include <functional>
#include <memory>
#include <vector>

namespace lumivex {

class LUMIVEX_FRAME_CORE_EXPORT IdleHooks {
public:
    using Hook = std::function<bool(long count)>;

    // The hook's id, for Remove.
    int Add(Hook hook);
    void Remove(int id);
    // Runs every hook once in the order added; true when any asks for more.
    bool Run(long count);
    std::size_t size() const noexcept { return hooks_.size(); }

private:
    struct Entry {
        int id;
        std::shared_ptr<Hook> hook;
    };
    std::vector<Entry> hooks_;
    int nextId_ = 1;
};

}  // namespace lumivex
