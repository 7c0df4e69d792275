// Reading and writing a 2000 x 2000 GIF with qorgif against Pillow
// (peers_gif.py, run after ours):
//
//   read/gif/qorgif    CGif::Read: the first image on its screen, three
//                      planes, levels
//   read/gif/pil       Image.open(...).convert("RGB")
//   write/gif/qorgif   CGif::Write of a processing image: its quantised
//                      8-bit bitmap, new file, fsync, rename
//   write/gif/pil      the RGB picture saved as GIF (quantised), then fsync
//
// After the run the program prints each of our times over Pillow's.
// LUMIVEX_BENCH_SIZE (WxH) makes smaller images for iterating;
// LUMIVEX_BENCH_REPEATS the peer script's runs.
#include "qorgif/Gif.h"

#include "qorimg/ZylImage.h"

#include "BenchSupport.h"
#include "ChildProcess.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

// Both must be final before the first TheSample call, which builds its picture once at this size.
int g_width = 2000, g_height = 2000;

// Made on the first call and kept for the whole run. mkdtemp fills in the XXXXXX in place, so the
// template has to be a writable string.
fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-gif-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

// One picture in three forms: `file` is what our reader is timed on, `source` is a PPM for the
// peer script.
struct Sample {
    std::unique_ptr<CZylImage> image;  // float, as the program's documents
    fs::path file, source;
};

// A set `image` marks the sample as built. The benchmarks call this ahead of their timed bodies,
// so building it is not measured.
Sample& TheSample() {
    static Sample s;
    if (s.image) return s;
    s.image = std::make_unique<CZylImage>(Manager(), DataTypeReal32, g_width, g_height, 3, 1.0, 0.0, false);
    std::string ppm = "P6\n" + std::to_string(g_width) + " " + std::to_string(g_height) + "\n255\n";
    const std::size_t head = ppm.size();
    ppm.resize(head + std::size_t(g_width) * g_height * 3);
    // The fixed seed gives the same noise on each run, so times are taken on the same picture.
    std::mt19937 rng(3);
    for (int y = 0; y < g_height; ++y) {
        for (int p = 0; p < 3; ++p) {
            auto* line = reinterpret_cast<float*>(s.image->GetVmImage()->GetImageAdr(0, y, p, false, false));
            for (int x = 0; x < g_width; ++x) {
                // The wave gives -90 to 90 and the noise -12 to 11, so v runs from 26 to 229 and
                // fits a byte.
                const int v = 128 + int(90 * std::sin(0.003 * x * (p + 1) + 0.002 * y)) + int(rng() % 24) - 12;
                line[x] = float(std::clamp(v, 0, 255));
                // The image keeps separate planes, the PPM interleaves them: at width 2000, x = 2,
                // y = 1, p = 1 lands (2000 + 2) * 3 + 1 = 6007 bytes past the header.
                ppm[head + (std::size_t(y) * g_width + x) * 3 + p] = static_cast<char>(line[x]);
            }
        }
    }
    s.image->AllocLevel();
    for (int p = 0; p < 3; ++p) (void)s.image->SetLevel(p, 0.0, 255.0, 1.0);
    s.file = Folder() / "sample.gif";
    s.source = Folder() / "sample.ppm";
    // The temporary stream closes at the end of this statement, so the data is flushed before the
    // peer script opens the file.
    std::ofstream(s.source, std::ios::binary) << ppm;
    // Kind 2 is GIF89a without interlace, so reading it back takes the path that puts each row
    // straight on the screen.
    if (CGif::Write(s.image.get(), s.file, 2) != 0) std::abort();
    return s;
}

template <class F>
void Time(benchmark::State& state, const std::string& row, F body) {
    lumivex::bench::TimeMean(state, row, [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

void BM_ReadQorgif(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, "read/gif/qorgif", [&] {
        // A new image for each run keeps allocation inside the measured time.
        CImage image;
        return CGif::Read(Manager(), &image, s.file) == 0;
    });
}

void BM_WriteQorgif(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, "write/gif/qorgif", [&] { return CGif::Write(s.image.get(), Folder() / "out-qorgif.gif", 2) == 0; });
}

// Wall-clock time also counts waiting on the disk, which CPU time would miss.
BENCHMARK(BM_ReadQorgif)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);
BENCHMARK(BM_WriteQorgif)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    // "500x400" sets both sides; "500" alone sets the width and leaves the height at 2000.
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_width, &g_height);
    const char* repeats = std::getenv("LUMIVEX_BENCH_REPEATS");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    // Builds the sample here if a benchmark filter left out both of ours, since the script needs
    // its files.
    Sample& s = TheSample();
    std::istringstream lines(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_GIF_PEERS, s.file.string(),
                                                      s.source.string(), Folder().string(), repeats ? repeats : "3"})
                                 .out);
    std::string name, ms;
    while (lines >> name >> ms) t[name] = lumivex::text::strtod_c(ms.c_str());
    // 30 ms against 20 ms gives 1.50, so above 1 we are slower; 0.00 means a time is missing or
    // the peer's is not positive.
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\n%d x %d GIF, time over Pillow's\nread  %6.2f\nwrite %6.2f\n", g_width, g_height,
                ratio("read/gif/qorgif", "read/gif/pil"), ratio("write/gif/qorgif", "write/gif/pil"));
    // With an error code, a failed removal does not throw.
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
