#include "qordbt/BatchRunState.h"

#include "qorcim/Progress.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace lumivex::bt;
namespace msg = lumivex::msg;

class Main : public msg::MessageTarget {
public:
    std::vector<msg::WPARAM> codes;
    msg::LRESULT on_message(std::uint32_t message, msg::WPARAM w, msg::LPARAM) override {
        if (message == lumivex::WM_PROGRESS) codes.push_back(w);
        return 0;
    }
};

// A frame loop as the dialog runs it, with a press of the button arriving
// through the event pump on the given pump call (0: never).
int RunFrames(BatchRunState& state, int run, int frames, int pressOnPump) {
    int pumped = 0, done = 0;
    state.SetEventPump([&] {
        if (++pumped == pressOnPump) EXPECT_TRUE(state.Press(run));
        EXPECT_TRUE(state.IsBusy());  // close is ignored inside the loop
    });
    EXPECT_TRUE(state.Begin(run));
    for (int f = 0; f < frames; ++f) {
        if (state.ShouldStop(run)) break;
        ++done;
    }
    state.End(run);
    return done;
}

TEST(BatchRunState, AbortBetweenFramesAndPumpCodes) {
    Main main;
    BatchRunState state;
    state.SetMainWindow(main.handle());
    EXPECT_EQ(RunFrames(state, kRunComposit, 5, 3), 2);
    EXPECT_FALSE(state.IsBusy());
    EXPECT_FALSE(state.IsAbortRequested(kRunComposit));
    EXPECT_EQ(main.codes, (std::vector<msg::WPARAM>{14, 15}));
    // A new run finishes after an aborted one.
    EXPECT_EQ(RunFrames(state, kRunAlign, 4, 0), 4);
    // The evaluation sends no pump codes.
    main.codes.clear();
    EXPECT_EQ(RunFrames(state, kRunEval, 3, 1), 0);
    EXPECT_TRUE(main.codes.empty());
}

TEST(BatchRunState, OneRunAtATime) {
    BatchRunState state;
    EXPECT_FALSE(state.Press(kRunSave));  // nothing to abort
    EXPECT_TRUE(state.Begin(kRunSave));
    EXPECT_FALSE(state.Begin(kRunComposit));
    EXPECT_FALSE(state.Press(kRunComposit));
    EXPECT_TRUE(state.IsRunning(kRunSave));
    state.End(kRunSave);
    EXPECT_TRUE(state.Begin(kRunComposit));
    EXPECT_FALSE(state.Begin(7));
    state.End(kRunComposit);
    EXPECT_FALSE(state.IsBusy());
}

}  // namespace
