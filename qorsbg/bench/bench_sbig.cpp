// Reading and writing a 4096 x 4096 16-bit SBIG frame, raw and compressed,
// with qorsbg against netpbm's sbigtopgm and pgmtosbig and numpy in the
// same run:
//
//   read/raw/qorsbg         CSbig::Read: header checks, rows into the plane
//   read/raw/sbigtopgm      sbigtopgm of the file, its PGM to a pipe
//   read/packed/qorsbg      CSbig::Read of the compressed file
//   read/packed/sbigtopgm   sbigtopgm of the compressed file
//   write/raw/qorsbg        CSbig::Write: new file, fsync, rename
//   write/raw/pgmtosbig     pgmtosbig of the frame's PGM, to a pipe
//   write/packed/qorsbg     CSbig::Write with compressed rows
//   read/raw/numpy, write/raw/numpy  (peers_sbig.py, after the runs)
//
// After the run the program prints each of our times over the peers'.
// LUMIVEX_BENCH_SBIG_SIDE makes a smaller square frame for iterating;
// LUMIVEX_BENCH_REPEATS sets numpy's repeats (3).
#include "qorsbg/Sbig.h"

#include "qorcim/VmImage.h"

#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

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

int g_side = 4096;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-sbig-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = lumivex::test::MakeFixedMemoryManager(CVmManager::AllocationPolicy::WholeImage, 1024);
    return manager;
}

struct Sample {
    std::unique_ptr<CImage> image;
    fs::path raw, packed, pgm;
};

// A star field's frame: a smooth sky with noise and a few bright stars, so
// that compressed rows hold small differences and a few escapes.
Sample& TheSample() {
    static Sample s;
    if (s.image) return s;
    s.image = std::make_unique<CImage>(Manager(), DataTypeInt16, g_side, g_side, 1, 1.0, 0.0, false);
    std::mt19937 rng(5);
    std::string pgm = "P5\n" + std::to_string(g_side) + " " + std::to_string(g_side) + "\n65535\n";
    const std::size_t head = pgm.size();
    pgm.resize(head + std::size_t(g_side) * g_side * 2);
    for (int y = 0; y < g_side; ++y) {
        auto* line = reinterpret_cast<std::uint16_t*>(s.image->GetVmImage()->GetImageAdr(0, y, 0, false, false));
        for (int x = 0; x < g_side; ++x) {
            int v = 1200 + int(300 * std::sin(0.001 * x + 0.0007 * y)) + int(rng() % 41) - 20;
            if (rng() % 4000 == 0) v = 30000 + int(rng() % 30000);
            line[x] = static_cast<std::uint16_t>(std::clamp(v, 0, 65535));
            pgm[head + 2 * (std::size_t(y) * g_side + x)] = static_cast<char>(line[x] >> 8);
            pgm[head + 2 * (std::size_t(y) * g_side + x) + 1] = static_cast<char>(line[x] & 0xff);
        }
    }
    s.raw = Folder() / "raw.sbig";
    s.packed = Folder() / "packed.sbig";
    s.pgm = Folder() / "frame.pgm";
    std::ofstream(s.pgm, std::ios::binary) << pgm;
    if (CSbig::Write(s.image.get(), s.raw, 16) != 0) std::abort();
    if (CSbig::Write(s.image.get(), s.packed, 16 | CSbig::kCompressionBit) != 0) std::abort();
    return s;
}

const char* Kind(const benchmark::State& state) { return state.range(0) ? "packed" : "raw"; }

template <class F>
void Time(benchmark::State& state, const std::string& row, F body) {
    lumivex::bench::TimeMean(state, row, [&] {
        if (!body()) state.SkipWithError("failed");
    });
}

void BM_ReadQorsbg(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, std::string("read/") + Kind(state) + "/qorsbg", [&] {
        CImage image;
        return CSbig::Read(Manager(), &image, state.range(0) ? s.packed : s.raw) == 0;
    });
}

void BM_ReadSbigtopgm(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, std::string("read/") + Kind(state) + "/sbigtopgm", [&] {
        return lumivex::test::RunChild({"/usr/bin/sbigtopgm", (state.range(0) ? s.packed : s.raw).string()})
                   .exit_code == 0;
    });
}

void BM_WriteQorsbg(benchmark::State& state) {
    Sample& s = TheSample();
    const unsigned long subtype = 16 | (state.range(0) ? CSbig::kCompressionBit : 0);
    Time(state, std::string("write/") + Kind(state) + "/qorsbg",
         [&] { return CSbig::Write(s.image.get(), Folder() / "out.sbig", subtype) == 0; });
}

void BM_WritePgmtosbig(benchmark::State& state) {
    Sample& s = TheSample();
    Time(state, "write/raw/pgmtosbig", [&] {
        return lumivex::test::RunChild({"/usr/bin/pgmtosbig", s.pgm.string()}).exit_code == 0;
    });
}

// Ours and netpbm's alternate, form by form.
#define SBIG_BENCH(fn) BENCHMARK(fn)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)
SBIG_BENCH(BM_ReadQorsbg);
SBIG_BENCH(BM_ReadSbigtopgm);
SBIG_BENCH(BM_WriteQorsbg);
BENCHMARK(BM_WritePgmtosbig)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0);

}  // namespace

int main(int argc, char** argv) {
    if (const char* side = std::getenv("LUMIVEX_BENCH_SBIG_SIDE")) g_side = std::max(16, std::atoi(side));
    const char* repeats = std::getenv("LUMIVEX_BENCH_REPEATS");
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    auto& t = lumivex::bench::Times();
    Sample& s = TheSample();
    const std::string side = std::to_string(g_side);
    std::istringstream lines(lumivex::test::RunChild({LUMIVEX_PYTHON, LUMIVEX_SBIG_PEERS, s.raw.string(), side, side,
                                                      Folder().string(), repeats ? repeats : "3"})
                                 .out);
    std::string name, ms;
    while (lines >> name >> ms) t[name] = lumivex::text::strtod_c(ms.c_str());
    const auto ratio = [&](const std::string& a, const std::string& b) {
        const auto x = t.find(a), y = t.find(b);
        return x != t.end() && y != t.end() && y->second > 0 ? x->second / y->second : 0.0;
    };
    std::printf("\n%d x %d 16-bit, time over the peer's (0: no such peer row)\n%-14s %10s %10s %10s\n", g_side, g_side,
                "row", "sbigtopgm", "pgmtosbig", "numpy");
    for (const char* row : {"read/raw", "read/packed", "write/raw", "write/packed"}) {
        const std::string r = row;
        std::printf("%-14s %10.3f %10.3f %10.3f\n", row, ratio(r + "/qorsbg", r + "/sbigtopgm"),
                    ratio(r + "/qorsbg", "write/raw/pgmtosbig") * (r == "write/raw"),
                    ratio(r + "/qorsbg", r + "/numpy"));
    }
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
