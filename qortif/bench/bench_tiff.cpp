// Saving and copying 6000 x 4000 TIFF images with qortif against libtiff and
// tiffcp in the same run, and the save beside another process busy on one
// core:
//
//   write/<kind>/qortif        CTiff::Write: new file, fsync, rename
//   write/<kind>/libtiff       the same tags written with libtiff from one
//                              buffer of the whole image, strip by strip,
//                              then fsync(2)
//   copy/<kind>/qortif         CTiff::Read of a file, then CTiff::Write of
//                              the image to another
//   copy/<kind>/tiffcp         /usr/bin/tiffcp of the same file, then fsync
//                              of its output (the process start included)
//   write/<kind>/qortif_busy   CTiff::Write with a busy core beside it
//
// <kind>: float (one float plane), rgb16 (three 16-bit planes, interleaved
// in the file), both uncompressed and Intel order. After the run the program
// prints each of our times over the peer's, and the busy save over the quiet
// one. LUMIVEX_BENCH_SIZE (WxH) makes smaller images for iterating. Files go
// to a private folder under TMPDIR; settings come from a private store.
#include "qortif/Tiff.h"

#include "BenchSupport.h"
#include "ThreadWaits.h"

#include <benchmark/benchmark.h>
#include <tiffio.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

int g_width = 6000, g_height = 4000;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-tiff-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

// One image of a kind, its pixels as the file holds them (interleaved) and
// a file of it written by qortif.
struct Sample {
    std::unique_ptr<CImage> image;
    std::vector<std::uint8_t> interleaved;
    int planes = 1, bytes = 4;
    fs::path path;
};

Sample& SampleOf(bool rgb) {
    static Sample samples[2];
    Sample& s = samples[rgb ? 1 : 0];
    if (s.image) return s;
    s.planes = rgb ? 3 : 1;
    s.bytes = rgb ? 2 : 4;
    s.image = std::make_unique<CImage>(Manager(), rgb ? DataTypeInt16 : DataTypeReal32, g_width, g_height, s.planes,
                                       1.0, 0.0, !rgb);
    s.interleaved.resize(std::size_t(g_width) * std::size_t(g_height) * std::size_t(s.planes * s.bytes));
    std::mt19937 rng(3);
    for (int p = 0; p < s.planes; ++p)
        for (int y = 0; y < g_height; ++y) {
            std::uint8_t* line = s.image->GetVmImage()->GetImageAdr(0, y, p, false, false);
            for (int x = 0; x < g_width; ++x) {
                std::uint8_t* at = s.interleaved.data() +
                                   ((std::size_t(y) * std::size_t(g_width) + std::size_t(x)) * std::size_t(s.planes) +
                                    std::size_t(p)) *
                                       std::size_t(s.bytes);
                if (rgb) {
                    const std::uint16_t v = std::uint16_t((x * 7 + y * 3 + p * 1000) % 60000 + (rng() & 0x3F));
                    std::memcpy(line + 2 * x, &v, 2);
                    std::memcpy(at, &v, 2);
                } else {
                    const float v = float(rng() % 100000) * 0.25f;
                    std::memcpy(line + 4 * x, &v, 4);
                    std::memcpy(at, &v, 4);
                }
            }
        }
    s.image->SetDefaultLevel();
    s.path = Folder() / (rgb ? "sample-rgb16.tif" : "sample-float.tif");
    if (CTiff::Write(s.image.get(), s.path, 0, 0) != 0) std::abort();
    return s;
}

bool Sync(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    const bool ok = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0) ::close(fd);
    return ok;
}

// libtiff's own save of the same tags (the rows per strip its default, as
// ours), from the whole image in memory.
bool LibtiffWrite(const Sample& s, const fs::path& out) {
    TIFF* t = TIFFOpen(out.c_str(), "wl");
    if (!t) return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(g_width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(g_height));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, std::uint16_t(s.planes));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, std::uint16_t(s.bytes * 8));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, std::uint16_t(s.planes == 3 ? SAMPLEFORMAT_UINT : SAMPLEFORMAT_IEEEFP));
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, std::uint16_t(s.planes == 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, std::uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, std::uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_ORIENTATION, std::uint16_t(ORIENTATION_TOPLEFT));
    const std::uint32_t rows = TIFFDefaultStripSize(t, 0);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rows);
    const std::size_t rowBytes = std::size_t(g_width) * std::size_t(s.planes * s.bytes);
    bool ok = true;
    for (std::uint32_t y = 0, k = 0; ok && y < std::uint32_t(g_height); y += rows, ++k) {
        const std::uint32_t n = std::min(rows, std::uint32_t(g_height) - y);
        ok = TIFFWriteEncodedStrip(t, k, const_cast<std::uint8_t*>(s.interleaved.data() + y * rowBytes),
                                   tmsize_t(n * rowBytes)) >= 0;
    }
    TIFFClose(t);
    return ok && Sync(out);
}

bool Tiffcp(const fs::path& in, const fs::path& out) {
    std::string a0 = "tiffcp", a1 = in.string(), a2 = out.string();
    char* args[] = {a0.data(), a1.data(), a2.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawn(&pid, "/usr/bin/tiffcp", nullptr, nullptr, args, environ) != 0) return false;
    int status = 0;
    if (::waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
    return Sync(out);
}

const char* Kind(const benchmark::State& state) { return state.range(0) ? "rgb16" : "float"; }

template <class F>
void Time(benchmark::State& state, const std::string& row, F body) {
    lumivex::bench::TimeMean(state, row, [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

void BM_WriteQortif(benchmark::State& state) {
    Sample& s = SampleOf(state.range(0) != 0);
    Time(state, std::string("write/") + Kind(state) + "/qortif",
         [&] { return CTiff::Write(s.image.get(), Folder() / "out-qortif.tif", 0, 0) == 0; });
}

void BM_WriteQortifBusy(benchmark::State& state) {
    Sample& s = SampleOf(state.range(0) != 0);
    const lumivex::bench::BusyCore busy;
    if (!busy.Running()) {
        state.SkipWithError("no busy process");
        return;
    }
    Time(state, std::string("write/") + Kind(state) + "/qortif_busy",
         [&] { return CTiff::Write(s.image.get(), Folder() / "out-qortif.tif", 0, 0) == 0; });
}

void BM_WriteLibtiff(benchmark::State& state) {
    const Sample& s = SampleOf(state.range(0) != 0);
    Time(state, std::string("write/") + Kind(state) + "/libtiff",
         [&] { return LibtiffWrite(s, Folder() / "out-libtiff.tif"); });
}

void BM_CopyQortif(benchmark::State& state) {
    const Sample& s = SampleOf(state.range(0) != 0);
    Time(state, std::string("copy/") + Kind(state) + "/qortif", [&] {
        CImage image;
        return CTiff::Read(Manager(), &image, s.path) == 0 &&
               CTiff::Write(&image, Folder() / "copy-qortif.tif", 0, 0) == 0;
    });
}

void BM_CopyTiffcp(benchmark::State& state) {
    const Sample& s = SampleOf(state.range(0) != 0);
    Time(state, std::string("copy/") + Kind(state) + "/tiffcp",
         [&] { return Tiffcp(s.path, Folder() / "copy-tiffcp.tif"); });
}

#define TIFF_BENCH(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
TIFF_BENCH(BM_WriteQortif);
TIFF_BENCH(BM_WriteLibtiff);
TIFF_BENCH(BM_WriteQortifBusy);
TIFF_BENCH(BM_CopyQortif);
TIFF_BENCH(BM_CopyTiffcp);

}  // namespace

int main(int argc, char** argv) {
    // The OpenMP threads wait as in the program (a policy in the
    // environment is kept).
    lumivex::platform::RestartWithShortThreadWaits(argv);
    if (!std::getenv("LUMIVEX_SETTINGS_USER")) {
        setenv("LUMIVEX_SETTINGS_USER", (Folder() / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (Folder() / "machine.reg").c_str(), 1);
    }
    if (const char* size = std::getenv("LUMIVEX_BENCH_SIZE")) (void)std::sscanf(size, "%dx%d", &g_width, &g_height);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto& t = lumivex::bench::Times();
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\n%d x %d, time over the peer's\n%-8s %16s %16s %16s\n", g_width, g_height, "kind", "write/libtiff",
                "copy/tiffcp", "busy/quiet");
    for (const char* kind : {"float", "rgb16"}) {
        const std::string k = kind;
        std::printf("%-8s %16.2f %16.2f %16.2f\n", kind, ratio("write/" + k + "/qortif", "write/" + k + "/libtiff"),
                    ratio("copy/" + k + "/qortif", "copy/" + k + "/tiffcp"),
                    ratio("write/" + k + "/qortif_busy", "write/" + k + "/qortif"));
    }
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
