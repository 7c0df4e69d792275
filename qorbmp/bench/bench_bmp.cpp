// Reading a 6000 x 4000 24-bit BMP with qorbmp against OpenCV's imread in
// the same run, and writing it back:
//
//   read/rgb24/qorbmp     CBmp::Read: header checks, three planes, levels
//   read/rgb24/opencv     cv::imread, one interleaved BGR buffer
//   write/rgb24/qorbmp    CBmp::Write of a processing image: its 24-bit
//                         bitmap, new file, fsync, rename
//   write/rgb24/opencv    cv::imwrite of the BGR buffer, then fsync
//
// After the run the program prints each of our times over OpenCV's.
// LUMIVEX_BENCH_SIZE (WxH) makes smaller images for iterating.
#include "qorbmp/Bmp.h"

#include "qorimg/ZylImage.h"

#include "BenchSupport.h"

#include <benchmark/benchmark.h>
#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// The defaults can be changed only before the first TheSample call, which builds its image from
// them once; main reads the environment first.
int g_width = 6000, g_height = 4000;

// Makes the directory on the first call and returns the same one afterwards; main removes it at
// the end. mkdtemp replaces the X characters in the string's own buffer.
fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-bmp-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

// The same pixels in each library's form, plus the file that both readers open.
struct Sample {
    std::unique_ptr<CZylImage> image;  // float, as the program's documents
    cv::Mat bgr;
    fs::path file;
};

// Built on the first call. The benchmarks call it before they start timing, so building and
// writing the sample is not measured.
Sample& TheSample() {
    static Sample s;
    if (s.image) return s;
    s.image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, g_width, g_height, 3, 1.0, 0.0, false);
    s.bgr.create(g_height, g_width, CV_8UC3);
    // The fixed seed gives the same pixels in each run of the same size.
    std::mt19937 rng(3);
    for (int y = 0; y < g_height; ++y) {
        auto* out = s.bgr.ptr<std::uint8_t>(y);
        for (int p = 0; p < 3; ++p) {
            auto* line = reinterpret_cast<float*>(s.image->GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < g_width; ++x) {
                // A slow wave plus noise from -12 to 11. The values stay within 26 and 229, so the
                // clamp changes nothing. The wave depends on the plane, which makes the sample a
                // colour image and sends Read through its three-plane branch.
                const int v = 128 + int(90 * std::sin(0.003 * x * (p + 1) + 0.002 * y)) + int(rng() % 24) - 12;
                line[x] = float(std::clamp(v, 0, 255));
                // OpenCV keeps blue first: plane 0, red, goes to byte 2 of the pixel and plane 2
                // to byte 0.
                out[3 * x + 2 - p] = static_cast<std::uint8_t>(line[x]);
            }
        }
    }
    s.image->AllocLevel();
    for (int p = 0; p < 3; ++p) (void)s.image->SetLevel(p, 0.0, 255.0, 1.0);
    s.file = Folder() / "sample.bmp";
    if (CBmp::Write(s.image.get(), s.file, 24) != 0) std::abort();
    return s;
}

// CBmp::Write includes an fsync in its time, so OpenCV's file gets one too. It works through a new
// descriptor because imwrite has closed its own.
bool Sync(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// The row name is the key under which main looks the time up again, so the two spellings must
// match.
template <class F>
void Time(benchmark::State& state, const std::string& row, F body) {
    lumivex::bench::TimeMean(state, row, [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

// A new image for each pass, so allocating and releasing the planes is part of the time.
void BM_ReadQorbmp(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, "read/rgb24/qorbmp", [&] {
        CImage image;
        return CBmp::Read(Manager(), &image, s.file) == 0;
    });
}

void BM_ReadOpenCv(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, "read/rgb24/opencv", [&] { return !cv::imread(s.file.string(), cv::IMREAD_COLOR).empty(); });
}

void BM_WriteQorbmp(benchmark::State& state) {
    Sample& s = TheSample();
    // The name stays the same, so each pass after the first replaces an existing file.
    Time(state, "write/rgb24/qorbmp", [&] { return CBmp::Write(s.image.get(), Folder() / "out-qorbmp.bmp", 24) == 0; });
}

void BM_WriteOpenCv(benchmark::State& state) {
    Sample& s = TheSample();
    const fs::path out = Folder() / "out-opencv.bmp";
    Time(state, "write/rgb24/opencv", [&] { return cv::imwrite(out.string(), s.bgr) && Sync(out); });
}

// Wall-clock time, because waiting for the disk in fsync would not show up as processor time.
#define BMP_BENCH(fn) BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
BMP_BENCH(BM_ReadQorbmp);
BMP_BENCH(BM_ReadOpenCv);
BMP_BENCH(BM_WriteQorbmp);
BMP_BENCH(BM_WriteOpenCv);

}  // namespace

int main(int argc, char** argv) {
    // What does not parse keeps its default: "800" alone changes the width and leaves the height
    // at 4000.
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_width, &g_height);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& t = lumivex::bench::Times();
    // Gives 0 when either row is absent, as after a filter that ran only some benchmarks, and when
    // the divisor is not positive.
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\n%d x %d, 24 bits, time over OpenCV's\nread  %6.2f\nwrite %6.2f\n", g_width, g_height,
                ratio("read/rgb24/qorbmp", "read/rgb24/opencv"), ratio("write/rgb24/qorbmp", "write/rgb24/opencv"));
    // The error code overload does not throw for a file system error, so a failed cleanup does not
    // change the exit status.
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
