// Pieces shared by the Google Benchmark programs that call both builds of a
// kernel (AVX and SSE4.1) and a peer in the same run: the thread count both
// sides use, the skip on machines without AVX, the timed loop of a build,
// the registration of each kernel's runs, the recorded times of a run, the
// table of ratios printed after it and a busy process beside a run. Header-only, since each benchmark is one program
// and no library should carry this.
#pragma once

#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace lumivex::bench {

// Milliseconds by row name, filled by the runs and read by the ratio table
// printed after them.
inline std::map<std::string, double>& Times() {
    static std::map<std::string, double> times;
    return times;
}

// Runs f once per iteration and records its mean wall time under name.
template <class F>
void TimeMean(benchmark::State& state, const std::string& name, F f) {
    double total = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        f();
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    Times()[name] = total * 1e3 / double(state.iterations());
}

// Both sides use 8 threads unless HL_NUM_THREADS says otherwise; the count is
// returned so the peer can be given the same.
inline int KernelThreads() {
    setenv("HL_NUM_THREADS", "8", 0);
    return std::atoi(std::getenv("HL_NUM_THREADS"));
}

// True (and the run marked as skipped) when the AVX build cannot run here.
inline bool SkipWithoutAvx(benchmark::State& state) {
    if (__builtin_cpu_supports("avx")) return false;
    state.SkipWithError("no AVX");
    return true;
}

// Times call() (a kernel build's call, 0 on success) once per iteration; a
// failing call ends the run as an error rather than timing a fault.
template <class Call>
void TimeKernel(benchmark::State& state, Call call) {
    for (auto _ : state) {
        if (call() != 0) {
            state.SkipWithError("kernel failed");
            break;
        }
        benchmark::ClobberMemory();
    }
}

// Another process busy on one core while the object lives: sha256sum
// hashing /dev/zero, which never ends and never writes, until it is
// killed, the way a compile or a render beside the program keeps one core
// from it. Start it inside the timed benchmark, before its loop, so that
// the run beside it measures the same work on a machine with one core
// taken. The process is spawned, not forked: a forked child would share
// the benchmark's pages copy-on-write, and the first write to each page
// after the fork would then fault and flush the TLB of every thread of the
// benchmark, a cost that no busy core imposes on the program.
class BusyCore {
public:
    BusyCore() {
        char program[] = "/usr/bin/sha256sum", input[] = "/dev/zero";
        char* args[] = {program, input, nullptr};
        char* noEnv[] = {nullptr};
        if (::posix_spawn(&child_, program, nullptr, nullptr, args, noEnv) != 0) child_ = -1;
    }
    BusyCore(const BusyCore&) = delete;
    BusyCore& operator=(const BusyCore&) = delete;
    ~BusyCore() {
        if (child_ <= 0) return;
        ::kill(child_, SIGKILL);
        int status = 0;
        while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    bool Running() const { return child_ > 0; }

private:
    pid_t child_ = -1;
};

// Collects every run's real time per iteration (ms) for the ratio table.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }

    // The time of BM_<name>_<build> whatever its arguments (iterations,
    // real_time), 0 when it did not run.
    double Time(const char* name, const char* build) const {
        const std::string prefix = std::string("BM_") + name + "_" + build + "/";
        for (const auto& [key, value] : times)
            if (key.rfind(prefix, 0) == 0) return value;
        return 0.0;
    }

    std::map<std::string, double> times;
};

// Prints each kernel's time over its peer's (BM_<name>_<peer>) and the AVX
// build's over the SSE4.1 build's. A kernel without a peer run is left out
// unless withoutPeer, which prints its peer ratios as 0.
inline void PrintRatios(const RatioReporter& reporter, const char* peer, const char* peerLabel,
                        std::initializer_list<const char*> names, int decimals, bool withoutPeer = false) {
    const std::string avxLabel = std::string("avx/") + peerLabel, sseLabel = std::string("sse41/") + peerLabel;
    std::printf("\n%-10s %14s %14s %14s\n", "kernel", avxLabel.c_str(), sseLabel.c_str(), "avx/sse41");
    for (const char* name : names) {
        const double avx = reporter.Time(name, "Avx"), sse = reporter.Time(name, "Sse41"),
                     other = reporter.Time(name, peer);
        if (sse > 0 && (other > 0 || withoutPeer))
            std::printf("%-10s %14.*f %14.*f %14.*f\n", name, decimals, other > 0 ? avx / other : 0.0, decimals,
                        other > 0 ? sse / other : 0.0, decimals, avx / sse);
    }
}

}  // namespace lumivex::bench

// Registers BM_<name>_Avx and BM_<name>_Sse41, in milliseconds of real time.
#define LUMIVEX_BENCH_BUILDS(name)                                            \
    BENCHMARK(BM_##name##_Avx)->Unit(benchmark::kMillisecond)->UseRealTime(); \
    BENCHMARK(BM_##name##_Sse41)->Unit(benchmark::kMillisecond)->UseRealTime();
// The same and BM_<name>_<peer> after them.
#define LUMIVEX_BENCH_BUILDS_AND_PEER(name, peer) \
    LUMIVEX_BENCH_BUILDS(name)                    \
    BENCHMARK(BM_##name##_##peer)->Unit(benchmark::kMillisecond)->UseRealTime();
