// The WM_PROGRESS sink, the scoped percent reporting and the ESC test.
#include "qorcim/Progress.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace lumivex;
using msg::LPARAM;
using msg::LRESULT;
using msg::WPARAM;

namespace {

// Records WM_PROGRESS as "code:argument"; the text codes' arguments are read
// as texts ("null" for none), the others as numbers.
class ProgressLog : public msg::MessageTarget {
public:
    // Runs during the call for a sent message and during the dispatch for a posted one, so the
    // text is copied into the log at once and no pointer is kept.
    LRESULT on_message(std::uint32_t message, WPARAM code, LPARAM arg) override {
        if (message != WM_PROGRESS) {
            other.push_back(message);
            return 0;
        }
        // PROGRESS_END is logged as a number although a receiver also takes a text with it. The
        // sink passes no text there, which reads as "2:0".
        const bool text = code == PROGRESS_BEGIN || code == PROGRESS_MESSAGE;
        std::string a = !text ? std::to_string(arg) : arg ? reinterpret_cast<const char*>(arg) : "null";
        log += std::to_string(code) + ":" + a + " ";
        return 1;  // a receiver's cancel flag, which the sink ignores
    }
    std::string log;
    std::vector<std::uint32_t> other;
};

struct SinkCase {
    const char* name;
    const char* caption;
    std::function<void(Progress&)> run;
    // Every entry ends with a space, the last one too.
    const char* expected;
};

// The sink compares each percentage with the last one it sent, and that starts at 0. This is why a
// first update with 0 leaves the log empty.
const SinkCase kSinkCases[] = {
    {"begin with caption", "画像を読み込み中...", [](Progress& p) { p.initialize(); }, "0:画像を読み込み中... "},
    {"begin without caption", nullptr, [](Progress& p) { p.initialize(); }, "0:null "},
    {"end", "c", [](Progress& p) { p.finalize(); }, "2:0 "},
    {"status text", "c", [](Progress& p) { p.message("ステータス"); }, "4:ステータス "},
    {"first update with 0 sends nothing", "c", [](Progress& p) { p.update(0); }, ""},
    {"only changed percentages", "c",
     [](Progress& p) {
         // The second 5 equals the last percentage sent and is dropped; 6 differs and goes out.
         p.update(5);
         p.update(5);
         p.update(6);
     },
     "1:5 1:6 "},
    {"begin and end keep the last percentage", "c",
     [](Progress& p) {
         // Neither finalize nor initialize resets the last percentage. After 40 the second 40 is
         // dropped even in the new operation, while 0 now differs from 40 and is sent as "1:0".
         p.update(40);
         p.finalize();
         p.initialize();
         p.update(40);
         p.update(0);
     },
     "1:40 2:0 0:c 1:0 "},
    {"a whole operation", "c",
     [](Progress& p) {
         p.initialize();
         p.update(50);
         p.message("m");
         p.update(100);
         p.finalize();
     },
     "0:c 1:50 4:m 1:100 2:0 "},
};

TEST(ProgressWin, CodesSentAndPosted) {
    for (const SinkCase& c : kSinkCases) {
        for (const bool post : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (post ? " (posted)" : " (sent)"));
            ProgressLog log;
            auto sink = ProgressWin::Create(log.handle(), c.caption, post);
            ASSERT_TRUE(sink);
            c.run(*sink);
            // Sent messages arrive during the calls, posted ones on dispatch.
            EXPECT_EQ(log.log, post ? "" : c.expected);
            msg::dispatch_messages();
            EXPECT_EQ(log.log, c.expected);
        }
    }
}

TEST(ProgressWin, TextsOutliveTheCallersBuffers) {
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "posted" : "sent");
        ProgressLog log;
        std::string caption = "caption";
        auto sink = ProgressWin::Create(log.handle(), caption.c_str(), post);
        // Comes before initialize, so "0:caption" in the log shows that the sink took its own copy
        // of the caption when it was created.
        caption.assign("changed after creation");
        sink->initialize();
        {
            // The text is changed and then destroyed before the dispatch, so a posted message has
            // to carry a copy of its own.
            std::string text = "status";
            sink->message(text);
            text.assign("changed after the call");
        }
        msg::dispatch_messages();
        EXPECT_EQ(log.log, "0:caption 4:status ");
    }
}

TEST(ProgressWin, NullTargetMakesNoSinkAndGoneTargetsAreHarmless) {
    EXPECT_FALSE(ProgressWin::Create(msg::WindowHandle(), "c", false));
    msg::WindowHandle stale;
    {
        ProgressLog log;
        // The handle is kept beyond the life of its target, which ends with this block.
        stale = log.handle();
    }
    for (const bool post : {false, true}) {
        auto sink = ProgressWin::Create(stale, "c", post);
        // Create refuses only the null handle. A handle whose target is gone still gives a sink,
        // and the calls on it simply have no effect.
        ASSERT_TRUE(sink);
        sink->initialize();
        sink->update(3);
        sink->message("m");
        sink->finalize();
    }
    // Nothing was queued for the gone target, not even by the posting sink.
    EXPECT_EQ(msg::dispatch_messages(), 0u);
}

TEST(ProgressWin, CopiesKeepTheLastPercentage) {
    ProgressLog log;
    ProgressWin a(log.handle(), "c", false);
    a.update(7);
    // The copy begins with 7 as its last percentage and not with 0, and it reports to the same
    // target.
    ProgressWin b(a);
    b.update(7);  // already the last one
    b.update(8);
    EXPECT_EQ(log.log, "1:7 1:8 ");
}

TEST(ProgressWin, PostsFromAWorkerThreadReachTheOwner) {
    ProgressLog log;
    auto sink = ProgressWin::Create(log.handle(), "worker", true);
    // The join comes before the dispatch, so all messages are already queued for the thread that
    // owns the log, and they must come out in the order in which they were posted.
    std::thread([&] {
        sink->initialize();
        // Gives 0, 25, 50, 75 and 100. The 0 equals the sink's initial percentage and is missing
        // from the log.
        for (int i = 0; i <= 100; i += 25) sink->update(i);
        sink->message("半分");
        sink->finalize();
    }).join();
    msg::dispatch_messages();
    EXPECT_EQ(log.log, "0:worker 1:25 1:50 1:75 1:100 4:半分 2:0 ");
}

// A sink that records the calls it gets.
class CallLog : public Progress {
public:
    void initialize() override { calls.push_back("init"); }
    // Records every call without dropping repeats, so that a percentage reported twice by
    // ScopedProgress would show up.
    void update(int percent) override { calls.push_back(std::to_string(percent)); }
    void finalize() override { calls.push_back("end"); }
    void message(const std::string& text) override { calls.push_back("msg " + text); }
    bool escape() override { return false; }
    std::vector<std::string> calls;
};

// Both ends are included: Percentages(0, 100) holds 101 texts.
std::vector<std::string> Percentages(int from, int to) {
    std::vector<std::string> v;
    for (int i = from; i <= to; ++i) v.push_back(std::to_string(i));
    return v;
}

TEST(ScopedProgress, ReportsEachPercentageOnce) {
    struct Case {
        int steps;
        std::vector<int> indices;
        std::vector<std::string> updates;
    };
    std::vector<int> all300(300);
    for (int i = 0; i < 300; ++i) all300[i] = i;
    // The percentage is (index + 1) * 100 / steps, rounded down. With 3 steps the indices give 33,
    // 66 and 100. With 300 steps, index 0 gives 0, which is reported, and the indices 2, 3 and 4
    // all give 1, which is reported once. With 0 steps there is nothing to divide by and no
    // percentage is reported.
    const Case cases[] = {
        {3, {0, 1, 2}, {"33", "66", "100"}},
        {300, all300, Percentages(0, 100)},
        {1, {0, 0}, {"100"}},
        {4, {3}, {"100"}},
        {0, {0, 1}, {}},
        // (index + 1) * 100 overflows 32 bits here.
        {100000000, {49999999, 99999999}, {"50", "100"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("steps " + std::to_string(c.steps));
        auto log = std::make_shared<CallLog>();
        {
            ScopedProgress scope(log, c.steps);
            // The scope ends right after the last step, so the "end" from its destructor is in the
            // log before the comparison.
            for (int i : c.indices) scope.step(i);
        }
        std::vector<std::string> expected{"init"};
        expected.insert(expected.end(), c.updates.begin(), c.updates.end());
        expected.push_back("end");
        EXPECT_EQ(log->calls, expected);
    }
}

TEST(ScopedProgress, EndsTheOperationWhenItFails) {
    auto log = std::make_shared<CallLog>();
    EXPECT_THROW(
        {
            ScopedProgress scope(log, 2);
            scope.step(0);
            throw std::runtime_error("read error");
        },
        std::runtime_error);
    // Step 0 of 2 gives 50. The "end" comes from the destructor while the exception unwinds the
    // block, and no 100 is reported for the step that never ran.
    EXPECT_EQ(log->calls, (std::vector<std::string>{"init", "50", "end"}));
}

TEST(ScopedProgress, ReleasesTheSinkAndToleratesNone) {
    auto log = std::make_shared<CallLog>();
    {
        ScopedProgress scope(log, 2);
        // One owner is this test and the other is the scope; the count falls back to 1 when the
        // scope is left.
        EXPECT_EQ(log.use_count(), 2);
    }
    EXPECT_EQ(log.use_count(), 1);
    // Without a sink the scope can still be stepped and destroyed; neither call may touch the null
    // pointer.
    ScopedProgress none(nullptr, 3);
    none.step(0);
    none.step(2);
}

TEST(ScopedProgress, OverMessagesSkipsTheZeroThatTheSinkAlreadyHas) {
    ProgressLog log;
    {
        ScopedProgress scope(ProgressWin::Create(log.handle(), "c", false), 200);
        // With 200 steps the indices 0 to 3 give 0, 1, 1 and 2. The scope drops the second 1, and
        // the sink drops the 0 because that is its initial percentage.
        for (int i = 0; i < 4; ++i) scope.step(i);
    }
    EXPECT_EQ(log.log, "0:c 1:1 1:2 2:0 ");
}

// The request and the pump are reached through static functions and would carry over into the next
// test, so every test here ends by resetting them.
class Escape : public ::testing::Test {
protected:
    void TearDown() override {
        EscapeMonitor::clear();
        // The installed pump refers to local variables of the test body, which no longer exist at
        // this point.
        EscapeMonitor::set_event_pump(nullptr);
        // Empties this thread's queue, so that a later test that counts dispatched messages does
        // not count leftovers.
        msg::dispatch_messages();
    }
};

TEST_F(Escape, RequestIsReportedOnceWithoutPumping) {
    ProgressLog log;
    ProgressWin sink(log.handle(), "c", true);
    int pumps = 0;
    EscapeMonitor::set_event_pump([&] { ++pumps; });
    sink.update(10);  // posted, waiting in the queue
    EscapeMonitor::request();
    // A pending request is answered before anything is pumped, which is why the posted percentage
    // is still waiting in the queue afterwards.
    EXPECT_TRUE(sink.escape());
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(log.log, "");
    // The first call used the request up. This one finds none, so it runs the pump and delivers
    // the waiting "1:10".
    EXPECT_FALSE(sink.escape());
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(log.log, "1:10 ");
}

TEST_F(Escape, WithoutRequestPumpsAndDeliversOnlyProgress) {
    ProgressLog log;
    ProgressWin sink(log.handle(), "c", true);
    int pumps = 0;
    EscapeMonitor::set_event_pump([&] { ++pumps; });
    constexpr std::uint32_t kOther = msg::WM_USER + 5;
    // Posted ahead of the progress messages, so escape has to pass over it to reach them and must
    // leave it in the queue.
    ASSERT_TRUE(msg::post_message(log.handle(), kOther, 0, 0));
    sink.initialize();
    sink.message("m");
    EXPECT_FALSE(sink.escape());
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(log.log, "0:c 4:m ");
    EXPECT_TRUE(log.other.empty());
    // Only the other message was left; the two progress messages had already been taken out by
    // escape.
    EXPECT_EQ(msg::dispatch_messages(), 1u);
    EXPECT_EQ(log.other, std::vector<std::uint32_t>{kOther});
}

TEST_F(Escape, PumpBelongsToTheThreadThatInstalledIt) {
    int pumps = 0;
    EscapeMonitor::set_event_pump([&] { ++pumps; });
    ProgressLog log;
    ProgressWin sink(log.handle(), "c", true);
    // Starts as true so that the false below must come from the worker's call.
    bool worker_result = true;
    std::thread([&] { worker_result = sink.escape(); }).join();
    EXPECT_FALSE(worker_result);
    EXPECT_EQ(pumps, 0);
    EscapeMonitor::request();
    // The request was made on this thread and is seen by the worker, so unlike the pump it is
    // shared between threads. The worker's call uses it up for everyone, and the last call here
    // answers false.
    std::thread([&] { worker_result = sink.escape(); }).join();
    EXPECT_TRUE(worker_result);
    EXPECT_FALSE(sink.escape());
}

}  // namespace
