// The log, progress sender, abort check and sort table, with a recording
// receiver in place of the windows and a fake pump in place of the
// thread's message loop.
#include "qorbtc/RawDevLog.h"

#include "ChildProcess.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

namespace {

// Keeps what the log and the progress sender deliver, in order of arrival, so a test can count
// deliveries as well as compare them. Both callbacks copy their arguments, so an entry stays valid
// after the sender changes or drops its own record.
struct Recorder : CRawDevReceiver {
    struct Got {
        std::uint32_t message;
        std::int32_t kind;
        tagImgRawDevProgress record;
        bool posted;
    };
    std::vector<std::string> lines;
    std::vector<Got> progress;
    // Differs from the 0 that the sender returns without a receiver and the 1 it returns for a
    // post, so a 7 in a test shows that the answer came back through a direct send.
    lumivex::msg::LRESULT answer = 7;
    lumivex::msg::LRESULT OnRawDevLog(std::uint32_t, const std::string& line) override {
        lines.push_back(line);
        return 0;
    }
    lumivex::msg::LRESULT OnRawDevProgress(std::uint32_t message, std::int32_t kind, const tagImgRawDevProgress& r,
                                           bool posted) override {
        progress.push_back({message, kind, r, posted});
        return answer;
    }
};

// The local time text of a UTC second, by Python's own calendar.
std::string PythonLocalTime(std::int64_t t) {
    // The expected text comes from a separate process, so it shares no formatting code with the
    // log. Both processes must see the same time zone for the texts to match.
    const auto r = lumivex::test::RunChild(
        {LUMIVEX_PYTHON, "-c",
         "import sys,time; sys.stdout.write(time.strftime('%Y/%m/%d %H:%M:%S', time.localtime(" + std::to_string(t) +
             ")))"});
    EXPECT_EQ(r.exit_code, 0);
    return r.out;
}

TEST(RawDevLog, LinesAreStoredShownAndForwarded) {
    CImgRawDevLog log;
    Recorder window;
    log.SetSendMessage(1, &window, 0x1234);
    log.WriteLog(0, "<現像処理：開始>");
    log.WriteLog(1, "処理対象の画像が不正です");
    log.WriteLog(2, "kind two");
    ASSERT_EQ(log.GetCount(), 3);
    // Kind 2 gets the same tag as kind 1; among the three kinds written here only 0 reads as Log.
    const char* kinds[] = {"Log", "Err", "Err"};
    for (int i = 0; i < 3; ++i) {
        // The time is read back from the stored entry, so a second that passes between writing and
        // checking cannot break the comparison.
        const tagRawDevLogInfo e = log.GetLog(i);
        const std::string expected = "[" + PythonLocalTime(e.tTime) + "](" + kinds[i] + ") " + e.strText;
        EXPECT_EQ(log.GetLogString(i), expected) << i;
        ASSERT_LT(std::size_t(i), window.lines.size());
        EXPECT_EQ(window.lines[i], expected) << i;
    }
    // An index equal to the count or below zero gives empty text here, while GetLog throws for the
    // same index 3.
    EXPECT_EQ(log.GetLogString(3), "");
    EXPECT_EQ(log.GetLogString(-1), "");
    EXPECT_THROW((void)log.GetLog(3), std::invalid_argument);
    log.RemoveAll();
    EXPECT_EQ(log.GetCount(), 0);
}

TEST(RawDevLog, AGoneReceiverOnlyStores) {
    CImgRawDevLog log;
    auto window = std::make_unique<Recorder>();
    log.SetSendMessage(1, window.get(), 1);
    log.WriteLog(0, "a");
    EXPECT_EQ(window->lines.size(), 1u);
    // A first argument of 0 switches forwarding off even though the receiver is alive and still
    // passed in: "b" is stored, but the window stays at one line.
    log.SetSendMessage(0, window.get(), 1);
    log.WriteLog(0, "b");
    EXPECT_EQ(window->lines.size(), 1u);
    log.SetSendMessage(1, window.get(), 1);
    window.reset();  // the window closed while the engine kept running
    log.WriteLog(0, "c");
    EXPECT_EQ(log.GetCount(), 3);
    CImgRawDevProgress progress;
    auto target = std::make_unique<Recorder>();
    progress.SetProgressMessage(target.get(), 1, 1);
    ASSERT_EQ(progress.SendProgress(RAWDEVPROGRESS_DEVELOP, "a", 1, 2), 7);
    target.reset();
    // The result is 0 instead of the receiver's 7, and the latest record stays "a", because a
    // record that reached nobody does not replace the last one sent.
    EXPECT_EQ(progress.SendProgress(RAWDEVPROGRESS_DEVELOP, "b", 2, 2), 0);
    EXPECT_EQ(progress.GetLatestSendProgress().strText, "a");
}

TEST(RawDevProgress, SendPostAndNoReceiver) {
    CImgRawDevProgress progress;
    EXPECT_EQ(progress.SendProgress(RAWDEVPROGRESS_DEVELOP, "x", 1, 2), 0);  // no receiver
    Recorder window;
    // A receiver alone is not enough. With kNoMessage nothing is delivered and nothing is
    // remembered, so the latest text is still empty.
    progress.SetProgressMessage(&window, CImgRawDevProgress::kNoMessage, 1);
    EXPECT_EQ(progress.SendProgress(RAWDEVPROGRESS_DEVELOP, "x", 1, 2), 0);
    EXPECT_EQ(progress.GetLatestSendProgress().strText, "");

    // With 1 as the last argument the receiver is called before SendProgress returns, which is why
    // its 7 comes back and the entry can be checked at once.
    progress.SetProgressMessage(&window, 0x500, 1);
    EXPECT_EQ(progress.SendProgress(RAWDEVPROGRESS_COMPOSIT, "合成中 3/4", 3, 4), 7);
    ASSERT_EQ(window.progress.size(), 1u);
    EXPECT_EQ(window.progress[0].kind, RAWDEVPROGRESS_COMPOSIT);
    EXPECT_EQ(window.progress[0].record.strText, "合成中 3/4");
    EXPECT_FALSE(window.progress[0].posted);
    EXPECT_EQ(progress.GetLatestSendProgress().nPos, 3);

    // A posted record is the queue's own copy: the sender is gone and its
    // record changed before the receiver's thread handles it.
    {
        CImgRawDevProgress poster;
        poster.SetProgressMessage(&window, 0x501, 0);
        // With 0 as the last setting the call only queues the record and returns 1; the receiver
        // sees nothing until the messages are dispatched.
        EXPECT_EQ(poster.SendProgress(RAWDEVPROGRESS_DEVELOPALL, "現像中 -5 12 ", -5, 12), 1);
        EXPECT_EQ(poster.SendProgress(RAWDEVPROGRESS_DEVELOPALL, "later", 6, 12), 1);
    }
    EXPECT_EQ(window.progress.size(), 1u);
    lumivex::msg::dispatch_messages();
    ASSERT_EQ(window.progress.size(), 3u);
    EXPECT_TRUE(window.progress[1].posted);
    EXPECT_EQ(window.progress[1].message, 0x501u);
    EXPECT_EQ(window.progress[1].kind, RAWDEVPROGRESS_DEVELOPALL);
    EXPECT_EQ(window.progress[1].record.strText, "現像中 -5 12 ");
    EXPECT_EQ(window.progress[1].record.nPos, -5);
    EXPECT_EQ(window.progress[1].record.nRange, 12);
    EXPECT_EQ(window.progress[2].record.strText, "later");

    CRawDevReceiver* r = nullptr;
    std::uint32_t m = 0;
    std::int32_t s = -1;
    // Null output pointers are skipped, so the settings can be fetched in separate calls.
    progress.GetProgressMessage(&r, &m, nullptr);
    progress.GetProgressMessage(nullptr, nullptr, &s);
    EXPECT_EQ(r, &window);
    EXPECT_EQ(m, 0x500u);
    EXPECT_EQ(s, 1);
}

struct FakePump : IRawDevEventPump {
    // Calls are counted from 1, so the default raiseAt of -1 never matches and the flag pointer is
    // then never used.
    int calls = 0, raiseAt = -1;
    std::int32_t* flag = nullptr;
    void Pump() override {
        if (++calls == raiseAt) *flag = 1;
    }
};

TEST(RawDevAbort, PumpsThenReadsTheFlag) {
    CImgRawDevAbort abort;
    EXPECT_EQ(abort.CheckAbort(), 0);  // no flag, no pump
    std::int32_t flag = 0;
    FakePump pump;
    pump.flag = &flag;
    pump.raiseAt = 2;
    abort.SetEventPump(&pump);
    abort.SetAbortSettings(&flag, 1);
    EXPECT_EQ(abort.CheckAbort(), 0);
    EXPECT_EQ(abort.CheckAbort(), 1);  // raised inside the pump, seen at once
    EXPECT_EQ(pump.calls, 2);
    flag = 0;
    abort.SetAbortSettings(&flag, 0);
    EXPECT_EQ(abort.CheckAbort(), 0);
    EXPECT_EQ(pump.calls, 2);  // no pumping when switched off
    std::int32_t* f = nullptr;
    std::int32_t peek = -1;
    abort.GetAbortSettings(&f, &peek);
    EXPECT_EQ(f, &flag);
    EXPECT_EQ(peek, 0);
}

TEST(RawDevSortInfo, Rules) {
    CRawDevSortInfo t;
    // Length 0 is accepted but leaves nothing to read or copy, so the lookup gives -1 and the copy
    // reports 0.
    EXPECT_EQ(t.CreateSortArrayPtr(0), 1);
    EXPECT_EQ(t.GetSortedNumber(0, 0), -1);
    EXPECT_EQ(t.CopySortedNumber(), 0);
    ASSERT_EQ(t.CreateSortArrayPtr(3), 1);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.GetSortedNumber(c, 1), -1);
    t.MakeAscend(0);
    EXPECT_EQ(t.GetSortedNumber(2, 0), 2);
    // With length 3 both the index and the value must lie in 0 to 2, and the row, given last, must
    // be 0 or 1. The three refused calls each break one of these.
    EXPECT_EQ(t.SetSortedNumber(0, 3, 0), 0);  // a value equal to the length
    EXPECT_EQ(t.SetSortedNumber(3, 0, 0), 0);
    EXPECT_EQ(t.SetSortedNumber(0, 1, 2), 0);
    EXPECT_EQ(t.SetSortedNumber(0, 2, 0), 1);
    EXPECT_EQ(t.GetSortedNumber(-1, 0), -1);
    EXPECT_EQ(t.GetSortedNumber(0, 2), -1);
    // Without arguments row 0 is copied to row 1, so the 2 just set at index 0 can be read there
    // and survives the clearing of row 0.
    ASSERT_EQ(t.CopySortedNumber(), 1);
    EXPECT_EQ(t.GetSortedNumber(0, 1), 2);
    // Clearing stores -1, the mark of an unset entry, since 0 is a valid number.
    t.ZeroClearSortedNumber(0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(t.GetSortedNumber(c, 0), -1);
    EXPECT_EQ(t.CopySortedNumber(1, 0), 1);
    EXPECT_EQ(t.GetSortedNumber(1, 0), 2);
    EXPECT_EQ(t.CopySortedNumber(3, 0), 0);

    // An assigned table owns its rows: changing or freeing one leaves the
    // other as it was.
    CRawDevSortInfo u;
    u = t;
    ASSERT_EQ(u.SetSortedNumber(1, 0, 0), 1);
    EXPECT_EQ(t.GetSortedNumber(1, 0), 2);
    t.DeleteSortArrayPtr();
    EXPECT_EQ(u.GetSortedNumber(0, 1), 2);
    EXPECT_EQ(u.GetLength(), 3);
}

}  // namespace
