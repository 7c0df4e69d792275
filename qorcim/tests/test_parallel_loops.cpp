// The workers that run the kernels' parallel loops (a copy of its own in
// this program): every task once, the first failure's code, loops inside
// tasks and from several threads at once, and a loop that ends while every
// worker is held elsewhere, stops at once with other stops and with loops,
// a child process, and the threads a loop takes beside other processes.
#include "ParallelLoops.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <future>
#include <latch>
#include <limits>
#include <memory>
#include <mutex>
#include <set>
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

// Sets the thread count, with the machine seen as idle (so that a loop takes
// every thread however busy the machine running the tests is); restores the
// default count and the measured load when a test ends.
struct ThreadCount {
    explicit ThreadCount(int n, double othersBusy = 0) {
        (void)kr::SetParallelThreadCount(n);
        kr::SetOthersBusyCores(othersBusy);
    }
    ~ThreadCount() {
        kr::SetOthersBusyCores(-1);
        (void)kr::SetParallelThreadCount(0);
    }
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

// Tasks that each hold their thread a while and note which thread ran them.
struct Takers {
    std::mutex mutex;
    std::set<std::thread::id> threads;
};

int NoteThread(void* ctx, int, uint8_t*) {
    auto& t = *static_cast<Takers*>(ctx);
    {
        std::lock_guard lock(t.mutex);
        t.threads.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::microseconds(500));
    return 0;
}

// Beside other processes' busy cores a loop takes the free cores' worth of
// threads (the caller among them, alone when one core is free); when too
// few are free, every thread.
TEST(ParallelLoops, ALoopTakesTheCoresOtherProcessesLeaveFree) {
    const int cores = int(std::max(1L, ::sysconf(_SC_NPROCESSORS_ONLN)));
    if (cores < 4) GTEST_SKIP() << "needs 4 processors";
    const int most = std::min(cores, 6);
    struct Case {
        int threads;
        double busy;
        int most;
    };
    const Case cases[] = {{most, double(cores - 3), 3}, {2, double(cores - 1), 1}, {most, double(cores), most}};
    for (const Case& c : cases) {
        ThreadCount count(c.threads, c.busy);
        Takers t;
        ASSERT_EQ(kr::RunParallelLoop(&t, &NoteThread, 0, 200, nullptr), 0);
        EXPECT_LE(int(t.threads.size()), c.most)
            << c.busy << " of " << cores << " cores busy, " << c.threads << " threads";
        if (c.most == 1) {
            EXPECT_EQ(t.threads.count(std::this_thread::get_id()), 1u) << "not on the caller";
        }
    }
}

TEST(ParallelLoops, ThreadsBesideOthersTakeTheFreeCores) {
    struct Case {
        int threads, cores;
        double busy;
        int expected;
    };
    const Case cases[] = {
        {15, 15, 0.0, 15},  {15, 15, 0.4, 15},  {15, 15, 0.6, 14},
        {15, 15, 4.0, 11},  {15, 15, 7.5, 8},  // half of the threads' worth free: still cut
        {15, 15, 7.6, 15},                     // fewer: every thread shares the busy cores
        {15, 15, 15.0, 15}, {15, 15, 40.0, 15}, {4, 15, 8.0, 4},
        {1, 15, 14.0, 1},   {40, 15, 0.0, 40},  {40, 15, 1.0, 14},
        {2, 2, 0.6, 1},     {15, 15, -1.0, 15}, {15, 15, std::numeric_limits<double>::quiet_NaN(), 15},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kr::ThreadsBesideOthers(c.threads, c.cores, c.busy), c.expected)
            << c.threads << " threads, " << c.busy << " of " << c.cores << " cores busy";
}

TEST(ParallelLoops, TheThreadCountAnswersWithThePreviousOne) {
    (void)kr::SetParallelThreadCount(3);
    EXPECT_EQ(kr::SetParallelThreadCount(5), 3);
    EXPECT_EQ(kr::SetParallelThreadCount(0), 5);
    EXPECT_GE(kr::SetParallelThreadCount(0), 1);  // the default
}

}  // namespace
