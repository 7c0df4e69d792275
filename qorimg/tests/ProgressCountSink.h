// A progress window for the tests that counts an operation's steps.
//
// The processing image posts a percentage each time its step counter passes
// the next fiftieth of the total, and every call of a step total of 100
// posts at least every second step: the largest percentage then is the
// number of steps counted (or one less). An optional trigger asks the user's
// cancel from inside the sink, as the ESC key does, the first time a
// percentage reaches it.
#pragma once

#include "qorcim/Progress.h"
#include "qorcim/WindowMessage.h"
#include "qorimg/ZylImage.h"

#include <algorithm>

namespace zyltest {

class ProgressCountSink : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        if (w == lumivex::PROGRESS_BEGIN) ++begins;
        if (w == lumivex::PROGRESS_END) ++ends;
        if (w != lumivex::PROGRESS_POS) return 0;
        ++posts;
        highest = std::max(highest, static_cast<long long>(l));
        if (cancelAt >= 0 && l >= cancelAt && !cancelled) {
            cancelled = true;
            lumivex::EscapeMonitor::request();
        }
        return 0;
    }

    // Delivers what the workers posted and gives the largest percentage.
    long long Highest() {
        lumivex::msg::dispatch_messages();
        return highest;
    }

    void Attach(CZylImage& image) { image.SetProgressHandle(handle()); }

    long long highest = -1;
    int posts = 0;
    int begins = 0;
    int ends = 0;
    long long cancelAt = -1;
    bool cancelled = false;
};

}  // namespace zyltest
