// Reading and writing a 6000 x 4000 RGB JPEG at quality 90, baseline and
// progressive, with qorjpg against OpenCV's imread and imwrite in the same
// run, and against Pillow (peers_jpeg.py, run after them):
//
//   read/<kind>/qorjpg     CJpeg::Read: decode, three planes, levels, Exif
//   read/<kind>/opencv     cv::imread, one interleaved BGR buffer
//   write/<kind>/qorjpg    CJpeg::Write: new file, fsync, rename
//   write/<kind>/opencv    cv::imwrite, then fsync of the file
//
// <kind>: baseline or progressive. The codec underneath is the same, so the
// ratios show what the plumbing costs. After the run the program prints each
// of our times over OpenCV's and Pillow's. LUMIVEX_BENCH_SIZE (WxH) makes
// smaller images for iterating; LUMIVEX_BENCH_REPEATS the peer script's runs.
#include "qorjpg/Jpeg.h"

#include "BenchSupport.h"
#include "ChildProcess.h"

#include "platform/CLocaleText.h"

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
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

int g_width = 6000, g_height = 4000;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-jpeg-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

// A picture with gradients and noise, and its files written by qorjpg.
struct Sample {
    std::unique_ptr<CImage> image;
    cv::Mat bgr;
    fs::path file[2];
};

Sample& TheSample() {
    static Sample s;
    if (s.image) return s;
    s.image = std::make_unique<CImage>(Manager(), DataTypeInt8, g_width, g_height, 3, 1.0, 0.0, false);
    s.bgr.create(g_height, g_width, CV_8UC3);
    std::mt19937 rng(3);
    for (int y = 0; y < g_height; ++y) {
        auto* out = s.bgr.ptr<std::uint8_t>(y);
        for (int p = 0; p < 3; ++p) {
            std::uint8_t* line = s.image->GetVmImage()->GetImageAdr(0, y, p, false, false);
            for (int x = 0; x < g_width; ++x) {
                const int v = 128 + int(90 * std::sin(0.003 * x * (p + 1) + 0.002 * y)) + int(rng() % 24) - 12;
                line[x] = static_cast<std::uint8_t>(std::clamp(v, 0, 255));
                out[3 * x + 2 - p] = line[x];
            }
        }
    }
    s.image->AllocLevel();
    for (int p = 0; p < 3; ++p) (void)s.image->SetLevel(p, 0.0, 255.0, 1.0);
    for (int k = 0; k < 2; ++k) {
        s.file[k] = Folder() / (k ? "sample-progressive.jpg" : "sample-baseline.jpg");
        if (CJpeg::Write(s.image.get(), s.file[k], 90, k) != 0) std::abort();
    }
    return s;
}

bool Sync(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

const char* Kind(const benchmark::State& state) { return state.range(0) ? "progressive" : "baseline"; }

template <class F>
void Time(benchmark::State& state, const std::string& row, F body) {
    lumivex::bench::TimeMean(state, row, [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

void BM_ReadQorjpg(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, std::string("read/") + Kind(state) + "/qorjpg", [&] {
        CImage image;
        return CJpeg::Read(Manager(), &image, s.file[state.range(0)]) == 0;
    });
}

void BM_ReadOpenCv(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, std::string("read/") + Kind(state) + "/opencv",
         [&] { return !cv::imread(s.file[state.range(0)].string(), cv::IMREAD_COLOR).empty(); });
}

void BM_WriteQorjpg(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, std::string("write/") + Kind(state) + "/qorjpg",
         [&] { return CJpeg::Write(s.image.get(), Folder() / "out-qorjpg.jpg", 90, int(state.range(0))) == 0; });
}

void BM_WriteOpenCv(benchmark::State& state) {
    Sample& s = TheSample();
    const fs::path out = Folder() / "out-opencv.jpg";
    Time(state, std::string("write/") + Kind(state) + "/opencv", [&] {
        return cv::imwrite(out.string(), s.bgr,
                           {cv::IMWRITE_JPEG_QUALITY, 90, cv::IMWRITE_JPEG_PROGRESSIVE, int(state.range(0))}) &&
               Sync(out);
    });
}

// Ours and OpenCV's alternate, kind by kind.
#define JPEG_BENCH(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
JPEG_BENCH(BM_ReadQorjpg);
JPEG_BENCH(BM_ReadOpenCv);
JPEG_BENCH(BM_WriteQorjpg);
JPEG_BENCH(BM_WriteOpenCv);

}  // namespace

int main(int argc, char** argv) {
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_width, &g_height);
    const char* repeats = std::getenv("LUMIVEX_BENCH_REPEATS");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    Sample& s = TheSample();
    std::istringstream lines(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_JPEG_PEERS, s.file[0].string(),
                                                      s.file[1].string(), Folder().string(), repeats ? repeats : "3"})
                                 .out);
    std::string name, ms;
    while (lines >> name >> ms) t[name] = lumivex::text::strtod_c(ms.c_str());
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\n%d x %d RGB, quality 90, time over the peer's\n%-20s %10s %10s\n", g_width, g_height, "row",
                "opencv", "pil");
    for (const char* op : {"read", "write"}) {
        for (const char* kind : {"baseline", "progressive"}) {
            const std::string row = std::string(op) + "/" + kind;
            std::printf("%-20s %10.2f %10.2f\n", row.c_str(), ratio(row + "/qorjpg", row + "/opencv"),
                        ratio(row + "/qorjpg", row + "/pil"));
        }
    }
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
