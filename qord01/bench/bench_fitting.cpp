// One point drag of the flat-field sample graph: a 99-point parabolic fit
// and a 100-point quartic fit, against numpy.linalg.lstsq on the same
// samples (design matrix built and solved, as the fit does) in the same
// run: the peer's times come from bench_fitting_numpy.py, run once before
// the benchmarks, and are reported as manual times.
#include "noise/fitting/Fitting.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// POSIX leaves this declaration to the program; it is passed to posix_spawn so that the child
// inherits this process's environment.
extern char** environ;

namespace {

// x[i], y[i] and z[i] make up one sample, so the three vectors must keep equal lengths: Fit hands
// Solve a single point count for all of them.
struct Samples {
    std::vector<double> x, y, z;
};

// No random source is used, so the same n gives the same samples. The first has x = 0 and y = 11,
// hence u = -0.5, v = -0.49725 and z of about 840.8.
Samples MakeSamples(int n) {
    Samples s;
    for (int i = 0; i < n; ++i) {
        const double x = std::fmod(i * 61.0, 6000.0), y = std::fmod(i * 37.0 + 11.0, 4000.0);
        const double u = x / 6000.0 - 0.5, v = y / 4000.0 - 0.5;
        s.x.push_back(x);
        s.y.push_back(y);
        s.z.push_back(1000.0 - 300.0 * (u * u + v * v) + 20.0 * u + (i % 7));
    }
    return s;
}

// Alternating lines: parabolic, quartic.
std::vector<double> NumpyTimes(int repeats) {
    std::vector<double> times;
    std::vector<std::string> args = {LUMIVEX_PYTHON, LUMIVEX_FITTING_PEER, std::to_string(repeats)};
    // These pointers lead into the strings of args, which must therefore stay unchanged until the
    // spawn. posix_spawn needs the closing null and does not search PATH, so the first entry has
    // to be a path.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fd[2];
    if (pipe(fd) != 0) return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's copy of the write end has to go before the read loop; while it is open, read
    // would keep waiting after the child has exited.
    close(fd[1]);
    if (rc != 0) {
        close(fd[0]);
        return times;
    }
    std::string out;
    char buf[256];
    for (ssize_t n; (n = read(fd[0], buf, sizeof buf)) > 0;) out.append(buf, std::size_t(n));
    close(fd[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t end = out.find('\n', pos);
        times.push_back(std::strtod(out.substr(pos, end - pos).c_str(), nullptr));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return times;
}

template <class Kind>
void Fit(benchmark::State& state, int points, int terms) {
    const Samples s = MakeSamples(points);
    // The solver and the coefficient buffer are made once and reused, so their construction stays
    // out of the measured time.
    Kind fit;
    std::vector<double> c(static_cast<std::size_t>(terms));
    for (auto _ : state) {
        benchmark::DoNotOptimize(fit.Solve(s.x.data(), s.y.data(), s.z.data(), points, c.data(), terms));
        benchmark::ClobberMemory();
    }
}

void BM_Parabolic99_CFitting(benchmark::State& state) { Fit<lumivex::dlg::CFittingParabolic>(state, 99, 4); }
void BM_Quartic100_CFitting(benchmark::State& state) { Fit<lumivex::dlg::CFittingQuartic>(state, 100, 15); }
BENCHMARK(BM_Parabolic99_CFitting);
BENCHMARK(BM_Quartic100_CFitting);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::vector<double> peer = NumpyTimes(5);
    for (int kind = 0; kind < 2; ++kind) {
        std::vector<double> mine;
        // Splits the alternating list by parity: kind 0 takes entries 0, 2, 4 and kind 1 takes 1,
        // 3, 5. An empty peer list leaves both kinds unregistered, and the fits still run.
        for (std::size_t i = std::size_t(kind); i < peer.size(); i += 2) mine.push_back(peer[i]);
        if (mine.empty()) continue;
        // The lambda holds its own copy of mine, because the vector ends with this pass of the
        // loop and the benchmark runs later. The iteration count equals the number of times, so
        // each is reported once.
        benchmark::RegisterBenchmark(kind ? "BM_Quartic100_numpy_lstsq" : "BM_Parabolic99_numpy_lstsq",
                                     [mine](benchmark::State& state) {
                                         std::size_t k = 0;
                                         for (auto _ : state) state.SetIterationTime(mine[k++ % mine.size()]);
                                     })
            ->UseManualTime()
            ->Iterations(std::int64_t(mine.size()));
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
