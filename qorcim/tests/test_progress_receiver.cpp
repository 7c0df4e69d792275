// The receiving model of WM_PROGRESS, alone and behind the sinks.
#include "qorcim/ProgressReceiver.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <variant>
#include <vector>

using namespace lumivex;
using msg::LPARAM;
using msg::LRESULT;
using msg::WPARAM;

namespace {

// One code with its argument: a number, a text, or a null text.
struct Op {
    WPARAM code;
    // A code written alone, such as {PROGRESS_CLEAR_HEADER}, carries the number 0. Spelling the
    // zero as LPARAM selects the number alternative, since a bare 0 could also be read as a null
    // pointer.
    std::variant<LPARAM, const char*> arg = LPARAM{0};
    LPARAM value() const {
        // A text goes to the model the way a window message carries it, as its address in an
        // integer. The texts in the table are string literals, so the addresses stay valid for the
        // whole run.
        return std::holds_alternative<LPARAM>(arg) ? std::get<LPARAM>(arg)
                                                   : reinterpret_cast<LPARAM>(std::get<const char*>(arg));
    }
};

// Fixes the argument's type to const char*, so that Text(code, nullptr) holds a null text and not
// a number.
Op Text(WPARAM code, const char* text) { return {code, text}; }

struct Expected {
    std::string status;
    std::string second;
    bool active;
    bool indicator;
    // Ending an operation does not reset this: after PROGRESS_POS 30 and an end code, 30 is still
    // expected.
    int position;
    LRESULT result;  // of the last code
};

struct ModelCase {
    const char* name;
    // The answer the probe gives throughout the case. It is constant, so a change in the cancel
    // flag comes from the codes and not from the key.
    bool escape_down;
    std::vector<Op> ops;
    Expected expected;
};

// Every case starts from status "前" and second text "副" with the idle text
// "レディ".
const std::vector<ModelCase>& ModelCases() {
    // The ESC cases rely on the flag being kept once it is set. In "the cancel flag outlives the
    // operation" nobody queries while the operation runs; PROGRESS_POS 5 already looks at the key
    // and sets the flag, so the query after the end still answers 1. Enabling or disabling the
    // detection sets it back to 0.
    static const std::vector<ModelCase> cases = {
        {"begin shows header and caption, empties the second text",
         false,
         {Text(PROGRESS_SET_HEADER, "[1/3] "), Text(PROGRESS_BEGIN, "読込中")},
         {"[1/3] 読込中", "", true, true, 0, 0}},
        {"begin without caption keeps the status text",
         false,
         {Text(PROGRESS_BEGIN, nullptr)},
         {"前", "", true, true, 0, 0}},
        {"percentages are clamped",
         false,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_POS, 150}},
         {"a", "", true, true, 100, 0}},
        {"negative percentage",
         false,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_POS, 30}, {PROGRESS_POS, -5}},
         {"a", "", true, true, 0, 0}},
        {"end without text shows the idle text",
         false,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_POS, 30}, Text(PROGRESS_END, nullptr)},
         {"レディ", "", false, false, 30, 0}},
        {"end with text keeps the header",
         false,
         {Text(PROGRESS_SET_HEADER, "H:"), Text(PROGRESS_BEGIN, "a"), Text(PROGRESS_END_ALT, "完了")},
         {"H:完了", "", false, false, 0, 0}},
        {"messages follow the header",
         false,
         {Text(PROGRESS_SET_HEADER, "H:"),
          Text(PROGRESS_MESSAGE, "m1"),
          {PROGRESS_CLEAR_HEADER},
          Text(PROGRESS_MESSAGE, "m2")},
         {"m2", "副", false, false, 0, 0}},
        {"message without text shows the idle text, unless frozen",
         false,
         {Text(PROGRESS_SET_HEADER, "H:"), Text(PROGRESS_MESSAGE, "m"), Text(PROGRESS_MESSAGE, nullptr)},
         {"レディ", "副", false, false, 0, 0}},
        {"frozen message without text",
         false,
         {{PROGRESS_LOCK_TEXT}, Text(PROGRESS_MESSAGE, nullptr)},
         {"前", "副", false, false, 0, 0}},
        {"frozen text ignores begin, message and end",
         false,
         {{PROGRESS_LOCK_TEXT}, Text(PROGRESS_BEGIN, "x"), Text(PROGRESS_MESSAGE, "y"), Text(PROGRESS_END, nullptr)},
         {"前", "副", false, false, 0, 0}},
        {"unfrozen text changes again",
         false,
         {{PROGRESS_LOCK_TEXT}, Text(PROGRESS_MESSAGE, "y"), {PROGRESS_UNLOCK_TEXT}, Text(PROGRESS_MESSAGE, "z")},
         {"z", "副", false, false, 0, 0}},
        {"restore brings back both saved texts",
         false,
         {{PROGRESS_SAVE_TEXT}, Text(PROGRESS_BEGIN, "x"), Text(PROGRESS_MESSAGE, "y"), {PROGRESS_RESTORE_TEXT}},
         {"前", "副", true, true, 0, 0}},
        {"ESC during an operation that allows cancelling",
         true,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_ENABLE_CANCEL}, {PROGRESS_QUERY_CANCEL}},
         {"a", "", true, true, 0, 1}},
        {"enabling clears a cancel seen before",
         true,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_ENABLE_CANCEL}, {PROGRESS_QUERY_CANCEL}, {PROGRESS_ENABLE_CANCEL}},
         {"a", "", true, true, 0, 0}},
        {"the cancel flag outlives the operation",
         true,
         {Text(PROGRESS_BEGIN, "a"),
          {PROGRESS_ENABLE_CANCEL},
          {PROGRESS_POS, 5},
          Text(PROGRESS_END, nullptr),
          {PROGRESS_QUERY_CANCEL}},
         {"レディ", "", false, false, 5, 1}},
        {"no cancel without detection",
         true,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_QUERY_CANCEL}},
         {"a", "", true, true, 0, 0}},
        {"no cancel outside an operation",
         true,
         {{PROGRESS_ENABLE_CANCEL}, {PROGRESS_QUERY_CANCEL}},
         {"前", "副", false, false, 0, 0}},
        {"disabling clears the flag",
         true,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_ENABLE_CANCEL}, {PROGRESS_QUERY_CANCEL}, {PROGRESS_DISABLE_CANCEL}},
         {"a", "", true, true, 0, 0}},
        {"unknown codes change nothing and answer the flag",
         true,
         {Text(PROGRESS_BEGIN, "a"), {PROGRESS_ENABLE_CANCEL}, {PROGRESS_QUERY_CANCEL}, {18, 55}},
         {"a", "", true, true, 0, 1}},
    };
    return cases;
}

TEST(ProgressReceiverModel, Codes) {
    for (const ModelCase& c : ModelCases()) {
        SCOPED_TRACE(c.name);
        ProgressReceiverModel m("レディ");
        m.set_status_text("前");
        m.set_second_text("副");
        m.set_escape_key_probe([&] { return c.escape_down; });
        // No case expects -1, so a case whose list of codes is empty fails here and does not pass
        // by accident.
        LRESULT last = -1;
        // Only the answer to the last code is kept, so a case that checks an answer has to end
        // with the code that gives it.
        for (const Op& op : c.ops) last = m.handle(op.code, op.value());
        EXPECT_EQ(m.status_text(), c.expected.status);
        EXPECT_EQ(m.second_text(), c.expected.second);
        EXPECT_EQ(m.active(), c.expected.active);
        EXPECT_EQ(m.indicator_visible(), c.expected.indicator);
        EXPECT_EQ(m.indicator_position(), c.expected.position);
        EXPECT_EQ(last, c.expected.result);
    }
}

TEST(ProgressReceiverModel, PumpsOnPercentagesWhilePumpingIsOn) {
    ProgressReceiverModel m;
    int pumps = 0;
    int position_seen_by_pump = -1;
    // The pump reads the model back while the code is still being handled. Seeing 20 below shows
    // that the position is stored before the messages are pumped.
    m.set_pump([&] {
        ++pumps;
        position_seen_by_pump = m.indicator_position();
    });
    m.handle(PROGRESS_BEGIN, 0);
    m.handle(PROGRESS_POS, 10);
    // Pumping starts switched off, so the percentage 10 does not reach the pump.
    EXPECT_EQ(pumps, 0);
    m.handle(PROGRESS_PUMP_ON, 0);
    m.handle(PROGRESS_POS, 20);
    // A message code does not pump even while pumping is on; the count of 1 below comes from
    // percentage 20 alone.
    m.handle(PROGRESS_MESSAGE, reinterpret_cast<LPARAM>("m"));
    EXPECT_EQ(pumps, 1);
    EXPECT_EQ(position_seen_by_pump, 20);
    m.handle(PROGRESS_PUMP_OFF, 0);
    m.handle(PROGRESS_POS, 30);
    EXPECT_EQ(pumps, 1);
}

// Writes the calls into one string, so that the order of texts, positions and pumps is checked as
// well as their content.
class FakeDialog : public ProgressDialogSink {
public:
    void set_text(const std::string& t) override { log += "text " + t + ";"; }
    void set_position(int p) override { log += "pos " + std::to_string(p) + ";"; }
    void pump_messages() override {
        log += "pump;";
        // Runs in the middle of the model's handling of a code, which lets a test change the model
        // from inside the pump.
        if (on_pump) on_pump();
    }
    bool is_cancelled() const override {
        ++cancel_queries;
        return cancelled;
    }
    std::string log;
    bool cancelled = false;
    mutable int cancel_queries = 0;
    std::function<void()> on_pump;
};

TEST(ProgressReceiverModel, AttachedDialogTakesTheProgressOver) {
    ProgressReceiverModel m("idle");
    m.set_status_text("前");
    // ESC counts as held down for the whole test, so a model that looked at the key itself would
    // show it in the flag checked below.
    m.set_escape_key_probe([] { return true; });
    FakeDialog d;
    EXPECT_EQ(m.handle(PROGRESS_ATTACH_DIALOG, reinterpret_cast<LPARAM>(&d)), 0);
    EXPECT_EQ(m.dialog(), &d);
    EXPECT_EQ(m.handle(PROGRESS_BEGIN, reinterpret_cast<LPARAM>("t")), 0);
    m.handle(PROGRESS_ENABLE_CANCEL, 0);
    m.handle(PROGRESS_POS, 120);
    m.handle(PROGRESS_MESSAGE, reinterpret_cast<LPARAM>("m"));
    d.cancelled = true;
    // The 1 is the dialog's own answer, set on the line before, and not the state of the ESC key.
    EXPECT_EQ(m.handle(PROGRESS_QUERY_CANCEL, 0), 1);
    // Each code after the attach pumps once. Begin gives "text t;pump;", enabling gives "pump;",
    // 120 is clamped and gives "pos 100;pump;", the message gives "text m;pump;" and the query
    // gives the last "pump;".
    EXPECT_EQ(d.log, "text t;pump;pump;pos 100;pump;text m;pump;pump;");
    // The model itself saw none of it.
    EXPECT_EQ(m.status_text(), "前");
    EXPECT_FALSE(m.active());
    EXPECT_FALSE(m.escape_detection());
    EXPECT_EQ(m.cancel_flag(), 0);
    EXPECT_EQ(m.handle(PROGRESS_DETACH_DIALOG, 0), 0);
    EXPECT_EQ(m.dialog(), nullptr);
    // Once the dialog is detached, the same code changes the model's own status text again.
    m.handle(PROGRESS_BEGIN, reinterpret_cast<LPARAM>("own"));
    EXPECT_EQ(m.status_text(), "own");
}

TEST(ProgressReceiverModel, DialogClosedWhilePumpingIsNotAskedAgain) {
    // A dialog that is detached (and may be closed) by a message it pumps.
    ProgressReceiverModel m;
    FakeDialog d;
    d.cancelled = true;
    // The pump calls handle again while the outer call is still running, so the model must look at
    // its dialog pointer afresh after pumping.
    d.on_pump = [&] { m.handle(PROGRESS_DETACH_DIALOG, 0); };
    m.handle(PROGRESS_ATTACH_DIALOG, reinterpret_cast<LPARAM>(&d));
    // The dialog would answer that it is cancelled, yet the result is 0 because it is gone by the
    // time the pump returns.
    EXPECT_EQ(m.handle(PROGRESS_POS, 5), 0);
    EXPECT_EQ(m.dialog(), nullptr);
    EXPECT_EQ(d.cancel_queries, 0);
}

TEST(ProgressReceiver, SinksDriveTheModelSentAndPosted) {
    for (const bool post : {false, true}) {
        SCOPED_TRACE(post ? "posted" : "sent");
        ProgressReceiver frame("レディ");
        int updates = 0;
        frame.model().set_observer([&] { ++updates; });
        auto sink = ProgressWin::Create(frame.handle(), "保存中", post);
        sink->initialize();
        sink->update(42);
        // Posted messages are still in the queue at this point, so the state before the dispatch
        // can be checked for sent ones only.
        if (!post) {
            EXPECT_TRUE(frame.model().active());
            EXPECT_EQ(frame.model().indicator_position(), 42);
        }
        sink->message("書き込み");
        msg::dispatch_messages();
        EXPECT_EQ(frame.model().status_text(), "書き込み");
        EXPECT_EQ(frame.model().indicator_position(), 42);
        sink->finalize();
        msg::dispatch_messages();
        EXPECT_EQ(frame.model().status_text(), "レディ");
        EXPECT_FALSE(frame.model().indicator_visible());
        // One notification for each of the four sink calls: initialize, update, message and
        // finalize.
        EXPECT_EQ(updates, 4);
        EXPECT_EQ(msg::send_message(frame.handle(), msg::WM_USER + 1, 0, 0), 0);
    }
}

TEST(ProgressReceiver, WorkerSendsBlockUntilTheFrameHandlesThem) {
    ProgressReceiver frame;
    frame.model().set_escape_key_probe([] { return true; });
    std::atomic<bool> done{false};
    // A plain variable is enough, because the worker writes it and this thread reads it only after
    // the join.
    LRESULT cancel = -1;
    std::thread worker([&] {
        // A sender that reads the answers itself, as a reader's loop does.
        msg::send_message(frame.handle(), WM_PROGRESS, PROGRESS_BEGIN, reinterpret_cast<LPARAM>("w"));
        msg::send_message(frame.handle(), WM_PROGRESS, PROGRESS_ENABLE_CANCEL, 0);
        cancel = msg::send_message(frame.handle(), WM_PROGRESS, PROGRESS_QUERY_CANCEL, 0);
        ProgressWin(frame.handle(), nullptr, false).update(60);
        // The flag is set before the post that follows. That post wakes the loop below from
        // wait_message, so it looks at the flag again; without it the loop could wait for a
        // message that never comes.
        done = true;
        (void)msg::post_message(frame.handle(), msg::WM_USER, 0, 0);
    });
    // The worker's sends return only after this thread has handled them, so the loop must keep
    // dispatching until the worker is through. Joining first would leave both threads waiting for
    // each other.
    while (!done) {
        msg::wait_message();
        msg::dispatch_messages();
    }
    worker.join();
    EXPECT_EQ(cancel, 1);
    EXPECT_EQ(frame.model().status_text(), "w");
    EXPECT_EQ(frame.model().indicator_position(), 60);
}

}  // namespace
