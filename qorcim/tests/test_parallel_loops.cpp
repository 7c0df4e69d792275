// The workers that run the kernels' parallel loops (a copy of its own in
// this program): every task once, the first failure's code, loops inside
// tasks and from several threads at once, and a loop that ends while every
// worker is held elsewhere, stops at once with other stops and with loops,
// and a child process.
#include "ParallelLoops.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <latch>
#include <memory>
#include <thread>
#include <vector>

namespace {

namespace kr = lumivex::kernel_runtime;

struct Counts {
    int min = 0;
    std::vector<std::atomic<int>> runs;
    explicit Counts(int min_, int size) : min(min_), runs(std::size_t(size)) {}
};

int CountRun(void*, int i, uint8_t* closure) {
    auto& c = *reinterpret_cast<Counts*>(closure);
    c.runs[std::size_t(i - c.min)].fetch_add(1, std::memory_order_relaxed);
    return 0;
}

// Restores the default thread count when a test ends.
struct ThreadCount {
    explicit ThreadCount(int n) { (void)kr::SetParallelThreadCount(n); }
    ~ThreadCount() { (void)kr::SetParallelThreadCount(0); }
};

TEST(ParallelLoops, EveryTaskRunsOnceForAnyThreadCount) {
    for (const int threads : {1, 2, 15, 40}) {
        ThreadCount count(threads);
        for (const int size : {0, 1, 2, 15, 999, 100000}) {
            Counts c(-7, size);
            ASSERT_EQ(kr::RunParallelLoop(nullptr, &CountRun, -7, size, reinterpret_cast<uint8_t*>(&c)), 0);
            int wrong = 0;
            for (const auto& r : c.runs) wrong += r.load() != 1;
            EXPECT_EQ(wrong, 0) << size << " tasks on " << threads << " threads";
        }
    }
}

TEST(ParallelLoops, AFailureEndsTheLoopWithItsCode) {
    for (const int threads : {1, 8}) {
        ThreadCount count(threads);
        std::atomic<int> ran{0};
        const auto task = [](void* ctx, int i, uint8_t*) -> int {
            static_cast<std::atomic<int>*>(ctx)->fetch_add(1);
            return i == 10 ? -3 : 0;
        };
        EXPECT_EQ(kr::RunParallelLoop(&ran, task, 0, 5000, nullptr), -3) << threads << " threads";
        // The tasks not started when the failure came are skipped (on one
        // thread, every task after it).
        if (threads == 1) {
            EXPECT_EQ(ran.load(), 11);
        }
    }
}

// Loops inside the tasks of loops, started from several threads at once.
struct Nest {
    std::atomic<int64_t> inner{0};
};

int InnerTask(void*, int i, uint8_t* closure) {
    reinterpret_cast<Nest*>(closure)->inner.fetch_add(i + 1, std::memory_order_relaxed);
    return 0;
}

int OuterTask(void*, int, uint8_t* closure) { return kr::RunParallelLoop(nullptr, &InnerTask, 0, 100, closure); }

TEST(ParallelLoops, LoopsInsideTasksAndFromSeveralThreads) {
    ThreadCount count(6);
    constexpr int kCallers = 8, kOuter = 50;
    std::vector<Nest> nests(kCallers);
    std::vector<int> codes(kCallers, -1);
    {
        std::vector<std::jthread> callers;
        for (int t = 0; t < kCallers; ++t)
            callers.emplace_back([&, t] {
                codes[t] = kr::RunParallelLoop(nullptr, &OuterTask, 0, kOuter, reinterpret_cast<uint8_t*>(&nests[t]));
            });
    }
    for (int t = 0; t < kCallers; ++t) {
        EXPECT_EQ(codes[t], 0);
        EXPECT_EQ(nests[t].inner.load(), int64_t{kOuter} * (100 * 101 / 2)) << "caller " << t;
    }
}

// A loop needs no worker: with all of them held in the tasks of another
// loop, it ends on its caller alone.
TEST(ParallelLoops, ALoopEndsWhileEveryWorkerIsHeld) {
    constexpr int kThreads = 4;
    ThreadCount count(kThreads);
    struct Hold {
        std::latch started{kThreads};
        std::latch release{1};
    } hold;
    const auto held = [](void* ctx, int, uint8_t*) -> int {
        auto& h = *static_cast<Hold*>(ctx);
        h.started.count_down();
        h.release.wait();
        return 0;
    };
    int heldCode = -1;
    std::jthread holder([&] { heldCode = kr::RunParallelLoop(&hold, held, 0, kThreads, nullptr); });
    hold.started.wait();  // the holder and its three workers are all inside a task
    Counts c(0, 10000);
    EXPECT_EQ(kr::RunParallelLoop(nullptr, &CountRun, 0, 10000, reinterpret_cast<uint8_t*>(&c)), 0);
    int wrong = 0;
    for (const auto& r : c.runs) wrong += r.load() != 1;
    EXPECT_EQ(wrong, 0);
    hold.release.count_down();
    holder.join();
    EXPECT_EQ(heldCode, 0);
}

// Whether `work` ends within a generous while; a hung `work` is left behind.
bool EndsInTime(std::function<void()> work) {
    auto done = std::make_shared<std::promise<void>>();
    std::future<void> ended = done->get_future();
    std::thread([work = std::move(work), done] {
        work();
        done->set_value();
    }).detach();
    return ended.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
}

// Task i of a loop of `size` tasks waits until every task has started: the
// loop ends only on as many threads as it has tasks (-1 when they never came).
int MeetTheOthers(void* ctx, int, uint8_t* closure) {
    auto& started = *static_cast<std::atomic<int>*>(ctx);
    const int size = *reinterpret_cast<int*>(closure);
    started.fetch_add(1);
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (started.load() < size)
        if (std::chrono::steady_clock::now() > until) return -1;
    return 0;
}

int RunOnAllThreads(int threads) {
    std::atomic<int> started{0};
    return kr::RunParallelLoop(&started, &MeetTheOthers, 0, threads, reinterpret_cast<uint8_t*>(&threads));
}

int Nothing(void*, int, uint8_t*) { return 0; }

TEST(ParallelLoops, StopsAtOnceWithOtherStopsAndWithLoops) {
    constexpr int kThreads = 4;
    ThreadCount count(kThreads);
    // Two stops of workers still watching for the next loop.
    EXPECT_TRUE(EndsInTime([] {
        for (int round = 0; round < 300; ++round) {
            ASSERT_EQ(kr::RunParallelLoop(nullptr, &Nothing, 0, 64, nullptr), 0);
            std::jthread other([] { kr::StopParallelWorkers(); });
            kr::StopParallelWorkers();
        }
    })) << "a stop waits for workers that went back to sleep";
    // Loops that would start workers while a stop waits for the workers to
    // end their tasks (every one held in a task of another loop).
    struct Hold {
        std::latch started{kThreads};
        std::latch release{1};
    } hold;
    const auto held = [](void* ctx, int, uint8_t*) -> int {
        auto& h = *static_cast<Hold*>(ctx);
        h.started.count_down();
        h.release.wait();
        return 0;
    };
    std::jthread holder([&] { ASSERT_EQ(kr::RunParallelLoop(&hold, held, 0, kThreads, nullptr), 0); });
    hold.started.wait();
    std::jthread stopper([] { kr::StopParallelWorkers(); });
    const auto slow = [](void*, int, uint8_t*) -> int {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return 0;
    };
    for (int round = 0; round < 30; ++round) EXPECT_EQ(kr::RunParallelLoop(nullptr, slow, 0, 8, nullptr), 0);
    hold.release.count_down();
    holder.join();
    stopper.join();
    EXPECT_EQ(RunOnAllThreads(kThreads), 0) << "the loops are left without workers";
}

// A child process has none of the parent's workers: its loops end, on
// workers of its own, and so does its stop.
TEST(ParallelLoops, AChildProcessRunsLoopsAndStops) {
    constexpr int kThreads = 4;
    ThreadCount count(kThreads);
    ASSERT_EQ(RunOnAllThreads(kThreads), 0);  // the parent's workers, asleep or watching
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const int code = RunOnAllThreads(kThreads);
        kr::StopParallelWorkers();
        ::_exit(code == 0 ? 0 : 2);
    }
    int status = -1;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    pid_t ended = 0;
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        (void)::waitpid(pid, &status, 0);
        FAIL() << "the child process hung";
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's loop did not run on " << kThreads << " threads";
}

TEST(ParallelLoops, TheThreadCountAnswersWithThePreviousOne) {
    (void)kr::SetParallelThreadCount(3);
    EXPECT_EQ(kr::SetParallelThreadCount(5), 3);
    EXPECT_EQ(kr::SetParallelThreadCount(0), 5);
    EXPECT_GE(kr::SetParallelThreadCount(0), 1);  // the default
}

}  // namespace
