// Progress reporting of the processing image against a recording message
// target: both modes, the exact message sequence, steps from OpenMP workers,
// and the cancel request on the owning thread and on a worker.
#include "ZylTestSupport.h"
#include "qorcim/Progress.h"

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Message {
    lumivex::msg::WPARAM code;
    std::string text;  // for the text codes
    lumivex::msg::LPARAM value;
    friend bool operator==(const Message&, const Message&) = default;
};

class Recorder : public lumivex::msg::MessageTarget {
public:
    lumivex::msg::LRESULT on_message(std::uint32_t message, lumivex::msg::WPARAM w, lumivex::msg::LPARAM l) override {
        if (message != lumivex::WM_PROGRESS) return 0;
        Message m{w, "", l};
        if (w != lumivex::PROGRESS_POS) {
            m.value = 0;
            m.text = l ? reinterpret_cast<const char*>(l) : "<null>";
        }
        log.push_back(m);
        return 0;
    }
    std::vector<int> Percentages() const {
        std::vector<int> out;
        for (const auto& m : log)
            if (m.code == lumivex::PROGRESS_POS) out.push_back(static_cast<int>(m.value));
        return out;
    }
    std::vector<Message> log;
};

// The OpenMP runtime's fork and join are not visible to ThreadSanitizer. The
// region therefore shares nothing through the runtime (only globals) and
// orders itself with two atomics, so that only races inside ShowProgress
// are reported.
CZylImage* g_image = nullptr;
std::atomic<int> g_fork{0}, g_join{0};

void ProgressSteps(CZylImage* image, int lines) {
    g_image = image;
    g_join.store(0, std::memory_order_relaxed);
    g_fork.store(lines, std::memory_order_release);
#pragma omp parallel num_threads(8)
    {
        const int n = g_fork.load(std::memory_order_acquire);
#pragma omp for schedule(static)
        for (int y = 0; y < n; ++y) g_image->ShowProgress(1);
        g_join.fetch_add(1, std::memory_order_acq_rel);
    }
    while (g_join.load(std::memory_order_acquire) != 8) {
    }
}

class ZylProgress : public ::testing::Test {
protected:
    void SetUp() override {
        lumivex::EscapeMonitor::clear();
        image.SetProgressHandle(recorder.handle());
    }
    void TearDown() override {
        lumivex::EscapeMonitor::clear();
        lumivex::EscapeMonitor::set_event_pump({});
        lumivex::msg::dispatch_messages();
    }
    Recorder recorder;
    CZylImage image;
};

}  // namespace

TEST_F(ZylProgress, StepModeOverOneHundredPostsOddPercentages) {
    image.ShowProgressInit(1, "counting", 100);
    for (int i = 0; i < 100; ++i) ASSERT_EQ(image.ShowProgress(1), 1);
    image.ShowProgressEnd("done");
    image.ShowProgressEnd("again");  // no second end
    lumivex::msg::dispatch_messages();
    ASSERT_GE(recorder.log.size(), 2u);
    EXPECT_EQ(recorder.log.front(), (Message{lumivex::PROGRESS_BEGIN, "counting", 0}));
    EXPECT_EQ(recorder.log.back(), (Message{lumivex::PROGRESS_END, "done", 0}));
    std::vector<int> expect;
    for (int p = 1; p <= 99; p += 2) expect.push_back(p);
    EXPECT_EQ(recorder.Percentages(), expect);
    EXPECT_EQ(recorder.log.size(), expect.size() + 2);
}

TEST_F(ZylProgress, StepModeOverThirtyPostsEveryStep) {
    image.ShowProgressInit(1, 6172, 30);
    for (int i = 0; i < 30; ++i) image.ShowProgress(1);
    std::vector<int> expect;
    for (int c = 1; c <= 30; ++c) expect.push_back(static_cast<int>(double(c) / 30 * 100));
    EXPECT_EQ(recorder.Percentages(), expect);
    EXPECT_EQ(recorder.log.front().text, "切り抜き処理中...");
}

TEST_F(ZylProgress, DisabledInitSendsNothingAndATotalOfZeroReportsZero) {
    EXPECT_EQ(image.ShowProgress(5), 1);  // before any init
    image.ShowProgressInit(0, "quiet", 10);
    EXPECT_EQ(image.ShowProgress(1), 1);
    image.ShowProgressEnd("never");
    EXPECT_TRUE(recorder.log.empty());

    image.ShowProgressInit(1, "empty", 0);
    image.ShowProgress(1);
    image.ShowProgress(1);
    EXPECT_EQ(recorder.Percentages(), (std::vector<int>{0, 0}));
}

TEST_F(ZylProgress, PercentModeAndTextCodes) {
    image.ShowProgressInit("percent");
    image.ShowProgress(40);
    image.ShowProgress(40);  // the image posts each call; the window ignores repeats
    image.ShowProgressMsg("status");
    image.ShowProgressSetHeader("header");
    image.ShowProgressClearHeader();
    image.ShowProgressEnd(static_cast<const char*>(nullptr));
    image.ShowProgressMsg(6099);  // unknown id: empty text
    const std::vector<Message> expect{
        {lumivex::PROGRESS_BEGIN, "percent", 0},
        {lumivex::PROGRESS_POS, "", 40},
        {lumivex::PROGRESS_POS, "", 40},
        {lumivex::PROGRESS_MESSAGE, "status", 0},
        {lumivex::PROGRESS_SET_HEADER, "header", 0},
        {lumivex::PROGRESS_CLEAR_HEADER, "<null>", 0},
        {lumivex::PROGRESS_END, "<null>", 0},
        {lumivex::PROGRESS_MESSAGE, "", 0},
    };
    EXPECT_EQ(recorder.log, expect);
}

TEST_F(ZylProgress, EightWorkersCountEveryStepAndPostEachCrossingOnce) {
    constexpr int kLines = 800;
    image.ShowProgressInit(1, "parallel", kLines);
    int pumps = 0;
    lumivex::EscapeMonitor::set_event_pump([&] { ++pumps; });
    ProgressSteps(&image, kLines);
    image.ShowProgressEnd("end");
    lumivex::msg::dispatch_messages();
    std::vector<int> got = recorder.Percentages();
    std::sort(got.begin(), got.end());
    std::vector<int> expect;  // crossings at counts 1, 17, 33, ... (step 16)
    for (int c = 1; c <= kLines; c += 16) expect.push_back(static_cast<int>(double(c) / kLines * 100));
    EXPECT_EQ(got, expect);
    EXPECT_GT(pumps, 0);               // the owning thread pumped
    EXPECT_LE(pumps, kLines / 8 + 1);  // and only it
}

TEST_F(ZylProgress, EscapeStopsOnTheOwningThreadOnly) {
    image.ShowProgressInit(1, "cancel", 10);
    int pumps = 0;
    lumivex::EscapeMonitor::set_event_pump([&] { ++pumps; });
    lumivex::EscapeMonitor::request();
    int onWorker = -1;
    std::thread([&] { onWorker = image.ShowProgress(1); }).join();
    EXPECT_EQ(onWorker, 1);  // a worker neither sees nor takes the request
    EXPECT_EQ(pumps, 0);
    EXPECT_EQ(image.ShowProgress(1), 0);  // the owner does
    EXPECT_EQ(image.ShowProgress(1), 1);  // once
    EXPECT_EQ(pumps, 1);
    image.ShowProgressEnd("stopped");
    lumivex::msg::dispatch_messages();
    EXPECT_EQ(recorder.Percentages().size(), 3u);
}

TEST_F(ZylProgress, AnImageOfAWorkerSendsNowhere) {
    // The worker has no main window, so its image has no target; nothing
    // may block or reach the recorder.
    std::thread([] {
        CZylImage worker;
        worker.ShowProgressInit(1, "worker", 10);
        worker.ShowProgress(5);
        worker.ShowProgressMsg("text");
        worker.ShowProgressEnd("end");
    }).join();
    lumivex::msg::dispatch_messages();
    EXPECT_TRUE(recorder.log.empty());
}
