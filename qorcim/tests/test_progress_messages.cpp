// The message layer under the progress sinks: send, post, dispatch, threads.
#include "qorcim/WindowMessage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace lumivex::msg;

namespace {

constexpr std::uint32_t kA = WM_USER + 1;
constexpr std::uint32_t kB = WM_USER + 2;

struct Received {
    std::uint32_t message;
    WPARAM wparam;
    std::string text;  // LPARAM read as text when the message carries one
    std::thread::id thread;
};

// Records what it receives; messages kA carry numbers, kB texts.
class Recorder : public MessageTarget {
public:
    LRESULT on_message(std::uint32_t message, WPARAM wparam, LPARAM lparam) override {
        std::string text = message == kB && lparam ? reinterpret_cast<const char*>(lparam) : std::to_string(lparam);
        got.push_back({message, wparam, std::move(text), std::this_thread::get_id()});
        if (on_receive) on_receive(message, wparam);
        return static_cast<LRESULT>(wparam) * 10;
    }
    std::vector<Received> got;
    std::function<void(std::uint32_t, WPARAM)> on_receive;
};

std::string Summary(const std::vector<Received>& got) {
    std::string s;
    for (const Received& r : got)
        s += std::to_string(r.message - WM_USER) + ":" + std::to_string(r.wparam) + ":" + r.text + " ";
    return s;
}

// Runs the calling thread's message loop until done is set.
void PumpUntil(const std::atomic<bool>& done) {
    while (!done.load()) {
        dispatch_messages();
        if (!done.load()) wait_message();
    }
    dispatch_messages();
}

}  // namespace

TEST(MessageLayer, SendOnTheOwningThreadCallsTheHandlerAtOnce) {
    Recorder r;
    EXPECT_TRUE(r.handle());
    EXPECT_TRUE(is_target(r.handle()));
    EXPECT_EQ(send_message(r.handle(), kA, 4, 7), 40);
    EXPECT_EQ(Summary(r.got), "1:4:7 ");
}

TEST(MessageLayer, PostedMessagesWaitForDispatchAndKeepTheirOrder) {
    Recorder r;
    ASSERT_TRUE(post_message(r.handle(), kA, 1, 11));
    {
        std::string text = "第一";
        ASSERT_TRUE(post_message_text(r.handle(), kB, 2, text));
        text.assign("overwritten");  // the message holds its own copy
    }
    ASSERT_TRUE(post_message(r.handle(), kA, 3, 33));
    EXPECT_TRUE(r.got.empty());
    EXPECT_EQ(dispatch_messages(), 3u);
    EXPECT_EQ(Summary(r.got), "1:1:11 2:2:第一 1:3:33 ");
    EXPECT_EQ(dispatch_messages(), 0u);
}

TEST(MessageLayer, FilteredDispatchLeavesOtherMessagesQueued) {
    Recorder r;
    ASSERT_TRUE(post_message(r.handle(), kA, 1, 0));
    ASSERT_TRUE(post_message_text(r.handle(), kB, 2, "x"));
    ASSERT_TRUE(post_message(r.handle(), kA, 3, 0));
    ASSERT_TRUE(post_message_text(r.handle(), kB, 4, "y"));
    EXPECT_EQ(dispatch_messages(kB), 2u);
    EXPECT_EQ(Summary(r.got), "2:2:x 2:4:y ");
    r.got.clear();
    EXPECT_EQ(dispatch_messages(), 2u);
    EXPECT_EQ(Summary(r.got), "1:1:0 1:3:0 ");
}

TEST(MessageLayer, MessagesPostedByAHandlerWaitForTheNextDispatch) {
    Recorder r;
    r.on_receive = [&](std::uint32_t, WPARAM w) {
        if (w < 3) (void)post_message(r.handle(), kA, w + 1, 0);
    };
    ASSERT_TRUE(post_message(r.handle(), kA, 1, 0));
    EXPECT_EQ(dispatch_messages(), 1u);
    EXPECT_EQ(dispatch_messages(), 1u);
    EXPECT_EQ(dispatch_messages(), 1u);
    EXPECT_EQ(dispatch_messages(), 0u);
    EXPECT_EQ(Summary(r.got), "1:1:0 1:2:0 1:3:0 ");
}

TEST(MessageLayer, GoneTargetsLoseTheirMessages) {
    WindowHandle stale;
    auto r = std::make_unique<Recorder>();
    stale = r->handle();
    ASSERT_TRUE(post_message(stale, kA, 1, 0));
    r.reset();
    EXPECT_EQ(dispatch_messages(), 0u);  // dropped with the target
    EXPECT_FALSE(is_target(stale));
    EXPECT_EQ(send_message(stale, kA, 1, 0), 0);
    EXPECT_FALSE(post_message(stale, kA, 1, 0));
    EXPECT_FALSE(post_message_text(stale, kB, 1, "x"));
    EXPECT_EQ(send_message(WindowHandle(), kA, 1, 0), 0);
    // A new target never gets the old handle.
    Recorder fresh;
    EXPECT_NE(fresh.handle(), stale);
}

TEST(MessageLayer, SendFromAnotherThreadRunsOnTheOwnerAndReturnsItsResult) {
    Recorder r;
    std::atomic<bool> done{false};
    LRESULT result = 0;
    std::thread worker([&] {
        result = send_message(r.handle(), kA, 5, 1);
        done = true;
        // Wake the owner's loop for its last check.
        (void)post_message(r.handle(), kA, 0, 0);
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(result, 50);
    ASSERT_GE(r.got.size(), 1u);
    EXPECT_EQ(r.got[0].wparam, 5u);
    EXPECT_EQ(r.got[0].thread, std::this_thread::get_id());
}

TEST(MessageLayer, PostFromAnotherThreadIsDeliveredOnTheOwner) {
    Recorder r;
    std::atomic<int> wakes{0};
    set_wake_hook([&] { ++wakes; });
    std::thread worker([&] {
        for (const char* text : {"t1", "t2", "t3"}) ASSERT_TRUE(post_message_text(r.handle(), kB, text[1] - '0', text));
    });
    worker.join();
    set_wake_hook(nullptr);
    EXPECT_EQ(wakes.load(), 3);
    EXPECT_EQ(dispatch_messages(), 3u);
    EXPECT_EQ(Summary(r.got), "2:1:t1 2:2:t2 2:3:t3 ");
    for (const Received& g : r.got) EXPECT_EQ(g.thread, std::this_thread::get_id());
}

TEST(MessageLayer, ThreadsSendingToEachOtherDoNotDeadlock) {
    // The main thread's target answers by sending to the worker's target,
    // while the worker is blocked sending to the main thread.
    Recorder main_target;
    std::atomic<bool> done{false};
    std::atomic<WindowHandle> worker_handle{WindowHandle()};
    LRESULT inner = 0;
    main_target.on_receive = [&](std::uint32_t, WPARAM w) {
        if (w == 2) inner = send_message(worker_handle.load(), kA, 7, 0);
    };
    LRESULT outer = 0;
    std::thread worker([&] {
        Recorder worker_target;
        worker_handle = worker_target.handle();
        outer = send_message(main_target.handle(), kA, 2, 0);
        done = true;
        (void)post_message(main_target.handle(), kA, 0, 0);
    });
    PumpUntil(done);
    worker.join();
    EXPECT_EQ(outer, 20);
    EXPECT_EQ(inner, 70);
}

TEST(MessageLayer, DestroyingATargetReleasesASenderWaitingForIt) {
    // The owner destroys the target and then waits for the sender without
    // dispatching, as a frame that closes and joins its worker does.
    Recorder witness;
    auto target = std::make_unique<Recorder>();
    const WindowHandle handle = target->handle();
    std::atomic<bool> done{false};
    LRESULT result = -1;
    std::thread worker([&] {
        result = send_message(handle, kA, 5, 0);
        done = true;
        (void)post_message(witness.handle(), kA, 1, 0);
    });
    wait_message();  // the send is queued here
    target.reset();
    // A send still queued would wake this at once; the worker's note comes
    // only after its send has returned.
    wait_message();
    EXPECT_TRUE(done.load());
    dispatch_messages();  // lets a worker that is still blocked go
    worker.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(Summary(witness.got), "1:1:0 ");
}

TEST(MessageLayer, TargetsOfAnEndedThreadRefuseMessages) {
    WindowHandle orphan;
    std::unique_ptr<Recorder> leaked;
    std::thread([&] {
        leaked = std::make_unique<Recorder>();  // outlives its thread
        orphan = leaked->handle();
    }).join();
    EXPECT_EQ(send_message(orphan, kA, 1, 0), 0);
    EXPECT_FALSE(post_message(orphan, kA, 1, 0));
    EXPECT_TRUE(leaked->got.empty());
}
