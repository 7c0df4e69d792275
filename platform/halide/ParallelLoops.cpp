// The library's loop workers (see the header).
#include "ParallelLoops.h"

#include <immintrin.h>
#include <pthread.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>
#include <vector>

#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
#include <cstdio>
#include <ctime>
#endif

namespace lumivex::kernel_runtime {
namespace {

#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
// A record of every loop and task, for finding where a loop's time goes on a
// busy machine: written to the file LUMIVEX_PARALLEL_LOOPS_TRACE names at exit.
namespace trace {
int64_t Now(clockid_t clock) {
    timespec t{};
    ::clock_gettime(clock, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
int64_t Wall() { return Now(CLOCK_MONOTONIC); }
int64_t Cpu() { return Now(CLOCK_THREAD_CPUTIME_ID); }
struct TaskRecord {
    int64_t loop, wall0, wall1, cpu0, cpu1;
    int slot, index;
};
struct LoopRecord {
    int64_t loop, posted, callerDone, lastEnd, returned;
    int size, threads, callerTasks, slept;
};
constexpr size_t kTasks = 4 << 20, kLoops = 1 << 20;
std::atomic<int64_t> g_tasks{0}, g_loops{0};
std::atomic<int> g_slots{0};
TaskRecord* g_task = nullptr;
LoopRecord* g_loop = nullptr;
const char* g_file = nullptr;
thread_local int t_slot = -1;
int Slot() {
    if (t_slot < 0) t_slot = g_slots.fetch_add(1);
    return t_slot;
}
void Dump() {
    FILE* f = std::fopen(g_file, "w");
    if (!f) return;
    const int64_t loops = std::min<int64_t>(g_loops.load(), kLoops), tasks = std::min<int64_t>(g_tasks.load(), kTasks);
    for (int64_t i = 0; i < loops; ++i) {
        const LoopRecord& r = g_loop[i];
        std::fprintf(f, "L %lld %d %d %d %d %lld %lld %lld %lld\n", (long long)r.loop, r.size, r.threads, r.callerTasks,
                     r.slept, (long long)r.posted, (long long)r.callerDone, (long long)r.lastEnd,
                     (long long)r.returned);
    }
    for (int64_t i = 0; i < tasks; ++i) {
        const TaskRecord& r = g_task[i];
        std::fprintf(f, "T %lld %d %d %lld %lld %lld %lld\n", (long long)r.loop, r.slot, r.index, (long long)r.wall0,
                     (long long)r.wall1, (long long)r.cpu0, (long long)r.cpu1);
    }
    std::fclose(f);
}
bool On() {
    static const bool on = [] {
        g_file = std::getenv("LUMIVEX_PARALLEL_LOOPS_TRACE");
        if (!g_file || !*g_file) return false;
        g_task = new TaskRecord[kTasks];
        g_loop = new LoopRecord[kLoops];
        std::atexit(&Dump);
        return true;
    }();
    return on;
}
std::atomic<int64_t> g_loopIds{0};
}  // namespace trace
#endif

// The most threads a loop uses, as Halide's pool allows.
constexpr int kMaxThreads = 256;

// How long a thread that has run out of tasks watches for more on its own
// core before it sleeps: long enough to carry a worker from one kernel call
// straight into the next one, or the caller to the end of its last tasks,
// short enough that an idle library holds no core.
constexpr auto kSpinTime = std::chrono::microseconds(50);

// One parallel loop. Shared between its caller and the workers that help
// with it, so that a worker that finished the last task may still wake the
// caller after the caller has seen the count reach zero.
struct Loop {
    halide_task_t task = nullptr;
    void* userContext = nullptr;
    uint8_t* closure = nullptr;
    int min = 0;
    int size = 0;
    // The next task to take; may pass `size` by one per taking thread.
    std::atomic<int64_t> next{0};
    // Tasks taken or not that have not ended yet.
    std::atomic<int> unfinished{0};
    std::atomic<int> error{0};
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
    int64_t id = 0;
    std::atomic<int64_t> lastEnd{0};
#endif

    bool Open() const { return next.load(std::memory_order_relaxed) < size; }
};

// Runs tasks of `loop` until none is left to take; returns how many this
// thread took.
int TakeTasks(Loop& loop) {
    int taken = 0;
    while (loop.Open()) {
        const int64_t i = loop.next.fetch_add(1, std::memory_order_relaxed);
        if (i >= loop.size) break;
        ++taken;
        if (loop.error.load(std::memory_order_relaxed) != 0) continue;
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
        const int64_t wall0 = trace::Wall(), cpu0 = trace::Cpu();
#endif
        const int code = loop.task(loop.userContext, loop.min + int(i), loop.closure);
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
        if (trace::On()) {
            const int64_t k = trace::g_tasks.fetch_add(1);
            if (size_t(k) < trace::kTasks)
                trace::g_task[k] = {loop.id, wall0, trace::Wall(), cpu0, trace::Cpu(), trace::Slot(), int(i)};
        }
#endif
        if (code != 0) {
            int none = 0;
            (void)loop.error.compare_exchange_strong(none, code);  // a failure already kept stays the answer
        }
    }
    return taken;
}

// Counts `taken` tasks of `loop` as ended; the thread that ends the last one
// wakes the caller.
void EndTasks(Loop& loop, int taken) {
    if (taken > 0 && loop.unfinished.fetch_sub(taken, std::memory_order_acq_rel) == taken) {
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
        loop.lastEnd.store(trace::Wall(), std::memory_order_relaxed);
#endif
        loop.unfinished.notify_all();
    }
}

int DefaultThreadCount() {
    if (const char* v = std::getenv("HL_NUM_THREADS")) {
        const int n = std::atoi(v);
        if (n > 0) return std::min(n, kMaxThreads);
    }
    const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
    return int(std::clamp(online, 1L, long(kMaxThreads)));
}

class Pool;
Pool& ThePool();

class Pool {
public:
    Pool() { (void)::pthread_atfork(&BeforeFork, &AfterForkInParent, &AfterForkInChild); }

    int Run(void* userContext, halide_task_t task, int min, int size, uint8_t* closure) {
        if (size <= 0) return 0;
        const int threads = StartWorkers();
        if (threads <= 1 || size == 1) {
            for (int i = min; i < min + size; ++i)
                if (const int code = task(userContext, i, closure); code != 0) return code;
            return 0;
        }
        auto loop = std::make_shared<Loop>();
        loop->task = task;
        loop->userContext = userContext;
        loop->closure = closure;
        loop->min = min;
        loop->size = size;
        loop->unfinished.store(size, std::memory_order_relaxed);
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
        const bool tracing = trace::On();
        trace::LoopRecord record{};
        if (tracing) {
            loop->id = ++trace::g_loopIds;
            record.loop = loop->id;
            record.size = size;
            record.threads = threads;
            record.posted = trace::Wall();
        }
#endif
        {
            std::lock_guard lock(mutex_);
            open_.push_back(loop);
            posted_.fetch_add(1, std::memory_order_release);
        }
        // No more workers than the loop has tasks besides the caller's first.
        for (int i = std::min(size - 1, threads - 1); i > 0; --i) wake_.notify_one();
        const int taken = TakeTasks(*loop);
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
        if (tracing) {
            record.callerTasks = taken;
            record.callerDone = trace::Wall();
        }
#endif
        EndTasks(*loop, taken);
        {
            std::lock_guard lock(mutex_);
            std::erase(open_, loop);
        }
#ifdef LUMIVEX_PARALLEL_LOOPS_TRACE
        record.slept = WaitForTasks(*loop);
        if (tracing) {
            record.returned = trace::Wall();
            record.lastEnd = loop->lastEnd.load(std::memory_order_relaxed);
            const int64_t k = trace::g_loops.fetch_add(1);
            if (size_t(k) < trace::kLoops) trace::g_loop[k] = record;
        }
#else
        (void)WaitForTasks(*loop);
#endif
        return loop->error.load(std::memory_order_relaxed);
    }

    int SetThreadCount(int threads) {
        int previous = 0;
        // The count changes with the workers stopped, so that a loop started
        // meanwhile cannot start workers for the old count.
        Stop([&] {
            previous = threads_ > 0 ? threads_ : DefaultThreadCount();
            threads_ = threads > 0 ? std::min(threads, kMaxThreads) : 0;
        });
        return previous;
    }

    void Stop() {
        Stop([] {});
    }

private:
    // Stops the workers, with `change` made under the mutex as they are told.
    template <class Change>
    void Stop(Change change) {
        // One stop at a time: a second one would clear `stopping_` before the
        // first one's workers had seen it, and they would sleep again while
        // the first one waits for them to end.
        std::lock_guard stopLock(stopMutex_);
        std::vector<std::thread> workers;
        {
            std::lock_guard lock(mutex_);
            change();
            stopping_ = true;
            workers.swap(workers_);
        }
        wake_.notify_all();
        for (std::thread& w : workers) w.join();
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }

    // Starts the workers a loop needs, once; returns the threads the loop
    // has, the caller included.
    int StartWorkers() {
        std::lock_guard lock(mutex_);
        // Workers started during a stop would see it and end at once, yet
        // stay in `workers_` as if they ran, and no later loop would start
        // others: this loop runs on its caller alone.
        if (stopping_) return 1;
        const int threads = threads_ > 0 ? threads_ : DefaultThreadCount();
        while (int(workers_.size()) < threads - 1) {
            try {
                workers_.emplace_back([this] { Work(); });
            } catch (const std::system_error&) {
                break;  // out of threads: the loop runs on those there are
            }
        }
        return std::min(threads, int(workers_.size()) + 1);
    }

    // A child process has only the thread that forked: the parent's workers
    // are not there to wake, to join or to end tasks they had taken. The
    // mutex is held across the fork so that the child finds the pool whole;
    // the child forgets the workers (their `std::thread`s are kept, never
    // destroyed, as they cannot be joined) and the loops of the parent's
    // threads, and starts workers of its own at its first loop.
    static void BeforeFork() { ThePool().mutex_.lock(); }
    static void AfterForkInParent() { ThePool().mutex_.unlock(); }
    static void AfterForkInChild() {
        Pool& pool = ThePool();
        (void)new std::vector<std::thread>(std::move(pool.workers_));
        pool.workers_.clear();
        pool.open_.clear();
        pool.stopping_ = false;
        // The parent's workers may have been asleep on it, or stopping.
        new (&pool.wake_) std::condition_variable;
        new (&pool.stopMutex_) std::mutex;
        pool.mutex_.unlock();
    }

    // The caller: on its core while the remaining tasks are likely to end
    // soon, then asleep until the thread that ends the last one wakes it.
    static int WaitForTasks(Loop& loop) {
        const auto until = std::chrono::steady_clock::now() + kSpinTime;
        int left = loop.unfinished.load(std::memory_order_acquire);
        for (int round = 0; left != 0; ++round) {
            if (round % 64 == 63 && std::chrono::steady_clock::now() > until) break;
            _mm_pause();
            left = loop.unfinished.load(std::memory_order_acquire);
        }
        const int slept = left != 0;
        while (left != 0) {
            loop.unfinished.wait(left, std::memory_order_acquire);
            left = loop.unfinished.load(std::memory_order_acquire);
        }
        return slept;
    }

    // The newest loop with tasks left (inner loops of a task come first, so
    // that their caller's task ends soon); drops the loops that have none.
    // Under the mutex.
    std::shared_ptr<Loop> OpenLoop() {
        std::erase_if(open_, [](const std::shared_ptr<Loop>& l) { return !l->Open(); });
        return open_.empty() ? nullptr : open_.back();
    }

    void Work() {
        uint64_t seen = posted_.load(std::memory_order_acquire);
        std::unique_lock lock(mutex_);
        for (;;) {
            std::shared_ptr<Loop> loop = OpenLoop();
            if (stopping_) return;
            if (!loop) {
                lock.unlock();
                // A short watch for the next loop on this core: a kernel's
                // calls follow one another closely.
                const auto until = std::chrono::steady_clock::now() + kSpinTime;
                for (int round = 0; posted_.load(std::memory_order_acquire) == seen; ++round) {
                    if (round % 64 == 63 && std::chrono::steady_clock::now() > until) break;
                    _mm_pause();
                }
                lock.lock();
                wake_.wait(lock, [&] { return stopping_ || (loop = OpenLoop()) != nullptr; });
                if (stopping_) return;
            }
            seen = posted_.load(std::memory_order_acquire);
            lock.unlock();
            EndTasks(*loop, TakeTasks(*loop));
            loop.reset();
            lock.lock();
        }
    }

    std::mutex stopMutex_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<std::shared_ptr<Loop>> open_;
    std::vector<std::thread> workers_;
    std::atomic<uint64_t> posted_{0};
    int threads_ = 0;
    bool stopping_ = false;
};

// Never destroyed: the library stops the workers from its unload, and a
// static destructor could run after that, or before a late kernel call.
Pool& ThePool() {
    static Pool* pool = new Pool;
    return *pool;
}

}  // namespace

int RunParallelLoop(void* userContext, halide_task_t task, int min, int size, uint8_t* closure) {
    return ThePool().Run(userContext, task, min, size, closure);
}

int SetParallelThreadCount(int threads) { return ThePool().SetThreadCount(threads); }

void StopParallelWorkers() { ThePool().Stop(); }

}  // namespace lumivex::kernel_runtime
