// One point drag of the flat sample-point graph on a 1024 x 683 reduced
// colour image: the 100 points measured (box medians), the quartic fit and
// the fitted surface at every grid node of magnification 1 (step 6),
// against numpy doing the same (sort-based medians, lstsq, vectorised
// evaluation) in the same run: the peer's times come from
// bench_flat_surface_numpy.py, run once before the benchmarks, and are
// reported as manual times.
#include "qord01/SurfaceGraphModel.h"
#include "qorimg/ZylImage.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kW = 1024, kH = 683;

// Each call puts a new manager in the static, which then lets go of the one before. The static
// keeps a handle after the function returns.
std::shared_ptr<CZylImage> MakeImage() {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = std::filesystem::temp_directory_path().string();
    static std::shared_ptr<CVmManager> manager;
    manager = CVmManager::Create(std::move(c));
    manager->SetAllocationPolicy(CVmManager::AllocationPolicy::PerPlane);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, kW, kH, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p)
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                // A dome with its top at (500, 300), raised by 30 per plane and overlaid with a
                // ripple of 0 to 10. In plane 0 the top is 1000, and the corner (0, 0) is 1000 -
                // 0.0004 * 340000 = 864.
                const double v = 1000.0 - 0.0004 * ((x - 500.0) * (x - 500.0) + (y - 300.0) * (y - 300.0)) + 30 * p +
                                 ((x * 7 + y * 3 + p) % 11);
                image->SetPixelGrayRaw(x, y, float(v), p);
            }
    return image;
}

std::vector<double> NumpyTimes(int repeats) {
    std::vector<double> times;
    std::vector<std::string> args = {LUMIVEX_PYTHON, LUMIVEX_FLAT_SURFACE_PEER, std::to_string(repeats)};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    int fd[2];
    if (pipe(fd) != 0) return times;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe, so whatever the script prints arrives in the
    // read loop below.
    posix_spawn_file_actions_adddup2(&actions, fd[1], 1);
    posix_spawn_file_actions_addclose(&actions, fd[0]);
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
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
    // Waiting comes after the pipe has been drained: a child blocked on a full pipe could not
    // exit, and both sides would wait for each other. The call also reaps the child.
    waitpid(pid, &status, 0);
    for (std::size_t pos = 0; pos < out.size();) {
        const std::size_t end = out.find('\n', pos);
        const std::string line = out.substr(pos, end - pos);
        // Blank lines are dropped rather than read as 0.0. A last line without a newline still
        // counts, since substr cuts the oversized length at the end of the text.
        if (!line.empty()) times.push_back(std::strtod(line.c_str(), nullptr));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return times;
}

// The library may enter this function several times while it settles on an iteration count. Image,
// model and points are then built again, but outside the timed loop.
void BM_Drag_SurfaceGraphModel(benchmark::State& state) {
    lumivex::dlg::SurfaceGraphModel m;
    m.Init(MakeImage(), 1.0);
    m.SetFittingFunc(3);
    std::vector<CPoint> points;
    // The remainders keep each point inside the image and scatter them: i = 11 gives x = 1067 -
    // 1024 = 43 and y = 662.
    for (int i = 0; i < 100; ++i) points.push_back({(i * 97) % kW, (i * 59 + 13) % kH});
    std::vector<float> surface;
    for (auto _ : state) {
        // The order matters: the points are set, then the surface is fitted, and only then is it
        // evaluated.
        m.SetPoints(points, 1.0);
        m.CalcFitting();
        // clear keeps the capacity, so the vector grows in the first pass and later passes do not
        // allocate for it.
        surface.clear();
        // Steps of 6 give 171 columns (0 to 1020) and 114 rows (0 to 678), so Evaluate is called
        // 19494 times per pass.
        for (int y = 0; y < kH; y += 6)
            for (int x = 0; x < kW; x += 6) surface.push_back(m.Evaluate(x, y));
        benchmark::DoNotOptimize(surface.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_Drag_SurfaceGraphModel);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const std::vector<double> peer = NumpyTimes(5);
    // Without peer times nothing is registered here, which also keeps the remainder by peer.size()
    // from dividing by zero.
    if (!peer.empty())
        benchmark::RegisterBenchmark("BM_Drag_numpy",
                                     [peer](benchmark::State& state) {
                                         std::size_t k = 0;
                                         for (auto _ : state) state.SetIterationTime(peer[k++ % peer.size()]);
                                     })
            ->UseManualTime()
            ->Iterations(std::int64_t(peer.size()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
