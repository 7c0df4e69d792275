// The histogram drawer's recompute on a 6000 x 4000 three-plane float
// image (GetHistogramRGB through CHistogram::Draw with the RGB overlay),
// against numpy.histogram of the three planes in the same run: the peer's
// times come from bench_histogram_numpy.py on the same values, run once
// before the benchmarks, and are reported as manual times.
#include "qord01/qt/Histogram.h"
#include "qorimg/ZylImage.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QWidget>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

constexpr int kWidth = 6000, kHeight = 4000, kBins = 256;
// The range reaches past the pixel values, which run from 0 to 65535, on both sides. NumpyTimes
// repeats these limits as text, so a change here must be made there too.
constexpr double kMin = -1000.0, kMax = 66535.0;

// Scrambles the running pixel index by a multiplication modulo 2^32 and scales the result to 0 to
// 65535. Index 0 gives 0 and index 1 gives about 40502.9, so neighbouring pixels differ widely yet
// the values are the same in each run.
float PlaneValue(std::uint64_t i) {
    const std::uint64_t z = (i * 2654435761ull) & 0xFFFFFFFFull;
    return static_cast<float>(double(z) * (65535.0 / 4294967296.0));
}

std::shared_ptr<CZylImage> MakeImage(CVmManager::AllocationPolicy policy) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->vm_drive = std::filesystem::temp_directory_path().string();
    // The images hold their manager's handle: it lives as long as they do.
    static std::shared_ptr<CVmManager> managers[3];
    // One slot per policy, so building the image for the second policy does not replace the
    // manager of the first. The policy's integer value must stay below 3.
    auto& manager = managers[int(policy)];
    manager = CVmManager::Create(std::move(c));
    manager->SetAllocationPolicy(policy);
    auto image = std::make_shared<CZylImage>(manager, DataTypeReal32, kWidth, kHeight, 3, 1.0, 0.0, 1);
    for (int p = 0; p < 3; ++p) {
        for (int y = 0; y < kHeight; ++y) {
            float* line = image->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
            // Numbers the pixels plane after plane and row after row: plane 1 starts at 24000000
            // and the last pixel is 71999999.
            const std::uint64_t base = std::uint64_t(p) * kWidth * kHeight + std::uint64_t(y) * kWidth;
            for (int x = 0; x < kWidth; ++x) line[x] = PlaneValue(base + std::uint64_t(x));
        }
        (void)image->SetLevel(p, 0.0, 65535.0, 1.0);
    }
    return image;
}

std::vector<double> NumpyTimes(int repeats) {
    std::vector<double> times;
    const std::string script = LUMIVEX_SOURCE_DIR "/qord01/bench/bench_histogram_numpy.py";
    // The script takes these by position, so their order is part of the interface between the two
    // programs.
    std::vector<std::string> args = {"/usr/bin/python3",
                                     script,
                                     std::to_string(kWidth),
                                     std::to_string(kHeight),
                                     std::to_string(kBins),
                                     "-1000",
                                     "66535",
                                     std::to_string(repeats)};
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
    // With this end closed, the child holds the last write end and read returns 0 once it exits.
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
    std::size_t pos = 0;
    while (pos < out.size()) {
        const std::size_t end = out.find('\n', pos);
        times.push_back(std::strtod(out.substr(pos, end - pos).c_str(), nullptr));
        if (end == std::string::npos) break;
        pos = end + 1;
    }
    return times;
}

// Arg 0: planes in fixed-size blocks (the manager's default), 1: one block
// per plane.
std::shared_ptr<CZylImage> Image(int arg) {
    // Each image is built on first use and then kept, so repeated entries of the benchmark share
    // it. Only 0 and 1 are valid indexes.
    static std::shared_ptr<CZylImage> images[2];
    if (!images[arg])
        images[arg] = MakeImage(arg ? CVmManager::AllocationPolicy::PerPlane : CVmManager::AllocationPolicy::FixedSize);
    return images[arg];
}

void BM_Recompute_CHistogram(benchmark::State& state) {
    const std::shared_ptr<CZylImage> image = Image(int(state.range(0)));
    QWidget window;
    window.resize(kBins + 2, 110);
    CHistogram histogram;
    histogram.SetWindow(&window);
    histogram.m_bShowProgress = 0;
    double mins[3] = {0, 0, 0}, maxs[3] = {65535, 65535, 65535};
    int posMin[3] = {3, 3, 3}, posMax[3] = {254, 254, 254};
    std::string lo, hi;
    for (auto _ : state) {
        // Redraw stands inside the loop, ahead of each Draw, so its cost is part of the measured
        // time.
        histogram.Redraw(1);
        histogram.Draw(*image, kMin, kMax, mins, maxs, -1, posMin, posMax, lo, hi, 0, 0);
        benchmark::DoNotOptimize(histogram.MemoryImage().constBits());
    }
}

void BM_Recompute_Numpy(benchmark::State& state) {
    // The script is started when this function is first entered, and later entries reuse the
    // stored times.
    static const std::vector<double> times = NumpyTimes(10);
    // This check must precede the loop, where an empty list would mean a remainder by zero. The
    // failure then shows up as an error in the report instead of a missing row.
    if (times.empty()) {
        state.SkipWithError("numpy did not run");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(times[i++ % times.size()]);
}

}  // namespace

// Wall-clock time is used for the rate, so work done on other threads is not missed or counted
// twice.
BENCHMARK(BM_Recompute_CHistogram)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(2.0);
// The count of 10 matches the repeats asked of the script, so with ten lines of output each time
// is reported once.
BENCHMARK(BM_Recompute_Numpy)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

int main(int argc, char** argv) {
    // Qt picks its platform plugin while QApplication is constructed, so the variable has to be
    // set first. The offscreen plugin needs no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // A QWidget may only be created while a QApplication exists, so this must come before the
    // benchmarks run.
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
