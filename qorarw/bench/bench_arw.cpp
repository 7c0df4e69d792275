// The block layout (LoadRaw3) on a 6000 x 4000 stream of random blocks and
// the lossless tiles (LoadRaw6) on an 8640 x 5760 picture of 512 x 512
// tiles, each beside a plain read of the same bytes; with
// LUMIVEX_RAW_SAMPLES, LibRaw's unpack of the first .arw file there.
//
//   LUMIVEX_BENCH_WIDTH, LUMIVEX_BENCH_HEIGHT  the block stream (6000 x 4000)
//   LUMIVEX_BENCH_TILE_SCALE                   1 for 8640 x 5760, 2 for half
#include "qorarw/Arw.h"

#include "ChildProcess.h"

#include "platform/RandomAccessFile.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <vector>

namespace {

namespace fs = std::filesystem;
using lumivex::arw::ArwContext;
using lumivex::arw::CArw;
using lumivex::arw::Mosaic;

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

fs::path Dir() {
    static const fs::path d = [] {
        auto p = fs::temp_directory_path() / ("bench_arw_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

const fs::path& BlockStream() {
    static const fs::path p = [] {
        const int w = EnvInt("LUMIVEX_BENCH_WIDTH", 6000), h = EnvInt("LUMIVEX_BENCH_HEIGHT", 4000);
        std::vector<std::uint8_t> bytes(std::size_t(w) * std::size_t(h));
        std::mt19937 rng(3);
        for (auto& b : bytes) b = std::uint8_t(rng());
        const auto path = Dir() / "blocks.bin";
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
        return path;
    }();
    return p;
}

int TileScale() { return std::max(1, EnvInt("LUMIVEX_BENCH_TILE_SCALE", 1)); }

const fs::path& TileStream() {
    static const fs::path p = [] {
        const int w = 8640 / TileScale(), h = 5760 / TileScale();
        const int count = ((w + 511) / 512) * ((h + 511) / 512);
        const auto path = Dir() / "tiles.bin";
        const auto r = lumivex::test::RunChild({"/usr/bin/python3", ARW_FIXTURE_SCRIPT, "--bench-tiles", path.string(),
                                                "512", "512", std::to_string(count)});
        if (r.exit_code != 0) std::abort();
        return path;
    }();
    return p;
}

void PlainRead(benchmark::State& state, const fs::path& path, std::size_t bytes) {
    std::vector<std::uint8_t> buf(bytes);
    lumivex::RandomAccessFile file;
    if (!file.Open(path)) std::abort();
    for (auto _ : state) benchmark::DoNotOptimize(file.ReadAt(0, buf.data(), buf.size()));
}

void BM_LoadRaw3(benchmark::State& state) {
    const int w = EnvInt("LUMIVEX_BENCH_WIDTH", 6000), h = EnvInt("LUMIVEX_BENCH_HEIGHT", 4000);
    const std::uint16_t knees[4] = {8000, 10400, 12900, 14100};
    const std::uint16_t offsets[4] = {0, 8000, 10400, 12900};
    Mosaic m{w, h, std::vector<float>(std::size_t(w) * std::size_t(h))};
    ArwContext ctx;
    lumivex::RandomAccessFile file;
    if (!file.Open(BlockStream())) std::abort();
    for (auto _ : state) {
        file.Seek(0);
        benchmark::DoNotOptimize(CArw::LoadRaw3(m, knees, offsets, file, ctx));
    }
}
void BM_ReadBlockBytes(benchmark::State& state) { PlainRead(state, BlockStream(), fs::file_size(BlockStream())); }

void BM_LoadRaw6(benchmark::State& state) {
    const int w = 8640 / TileScale(), h = 5760 / TileScale();
    Mosaic m{w, h, std::vector<float>(std::size_t(w) * std::size_t(h))};
    lumivex::RandomAccessFile file;
    if (!file.Open(TileStream())) std::abort();
    for (auto _ : state) benchmark::DoNotOptimize(CArw::LoadRaw6(m, file, 512, 512, 0));
}
// The bytes the tile walk reads: every tile once.
void BM_ReadTileBytes(benchmark::State& state) {
    const int w = 8640 / TileScale(), h = 5760 / TileScale();
    const std::size_t count = std::size_t((w + 511) / 512) * std::size_t((h + 511) / 512);
    const auto tile = fs::file_size(TileStream()) - 4 * count;
    std::vector<std::uint8_t> buf(tile);
    lumivex::RandomAccessFile file;
    if (!file.Open(TileStream())) std::abort();
    for (auto _ : state)
        for (std::size_t i = 0; i < count; ++i) benchmark::DoNotOptimize(file.ReadAt(4 * count, buf.data(), tile));
}

// LibRaw's unpack of a real ARW file, when one is given.
void BM_LibRawUnpack(benchmark::State& state) {
    const char* dir = std::getenv("LUMIVEX_RAW_SAMPLES");
    fs::path found;
    if (dir)
        for (const auto& e : fs::directory_iterator(dir))
            if (e.path().extension() == ".arw" || e.path().extension() == ".ARW") found = e.path();
    if (found.empty()) {
        state.SkipWithError("no .arw file under LUMIVEX_RAW_SAMPLES");
        return;
    }
    for (auto _ : state) {
        LibRaw raw;
        if (raw.open_file(found.c_str()) != LIBRAW_SUCCESS || raw.unpack() != LIBRAW_SUCCESS) {
            state.SkipWithError("LibRaw cannot unpack the file");
            return;
        }
    }
}

BENCHMARK(BM_LoadRaw3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBlockBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadRaw6)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadTileBytes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LibRawUnpack)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
