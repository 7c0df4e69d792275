// The camera-colour development of a NEF (CNef::Read with the camera's
// colours) against dcraw_emu -w -W -o 1 -6 -T on the same file, and against
// the same LibRaw calls made in this process (dcraw_emu without its process
// start and its TIFF); our own development of the mosaic for tracking. The
// file is the first .nef of LUMIVEX_RAW_SAMPLES, else a generated one.
//
//   LUMIVEX_BENCH_WIDTH, LUMIVEX_BENCH_HEIGHT  the generated file (3000 x 2000)
#include "qornef/Nef.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "qorimg/ZylImage.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>

namespace {

namespace fs = std::filesystem;
using lumivex::nef::CNef;

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

fs::path Dir() {
    static const fs::path d = [] {
        auto p = fs::temp_directory_path() / ("bench_nef_" + std::to_string(::getpid()));
        fs::create_directories(p);
        return p;
    }();
    return d;
}

const fs::path& File() {
    static const fs::path p = []() -> fs::path {
        if (const char* dir = std::getenv("LUMIVEX_RAW_SAMPLES"); dir && fs::is_directory(dir)) {
            std::vector<fs::path> found;
            for (const auto& e : fs::directory_iterator(dir)) {
                std::string ext = e.path().extension().string();
                std::transform(ext.begin(), ext.end(), ext.begin(),
                               [](unsigned char c) { return char(std::tolower(c)); });
                if (e.is_regular_file() && ext == ".nef") found.push_back(e.path());
            }
            std::sort(found.begin(), found.end());
            if (!found.empty()) return found.front();
        }
        const std::string w = std::to_string(EnvInt("LUMIVEX_BENCH_WIDTH", 3000));
        const std::string h = std::to_string(EnvInt("LUMIVEX_BENCH_HEIGHT", 2000));
        (void)lumivex::test::RunChild({"/usr/bin/python3", NEF_FIXTURE_SCRIPT, Dir().string(), "--bench", w, h});
        return Dir() / "bench.nef";
    }();
    return p;
}

const std::shared_ptr<CVmManager>& Manager() {
    static const auto m = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 20);
    return m;
}

void BM_NefCameraColour(benchmark::State& state) {
    for (auto _ : state) {
        CZylImage image;
        if (CNef::Read(Manager(), &image, File(), 1, RawReadType::COLOR, nullptr) != 0) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(image.GetVmImage());
    }
    state.SetLabel(File().filename().string());
}

void BM_DcrawEmu(benchmark::State& state) {
    const fs::path copy = Dir() / ("emu" + File().extension().string());
    fs::copy_file(File(), copy, fs::copy_options::overwrite_existing);
    for (auto _ : state) {
        const auto r =
            lumivex::test::RunChild({"/usr/bin/dcraw_emu", "-w", "-W", "-o", "1", "-6", "-T", copy.string()});
        if (r.exit_code != 0) {
            state.SkipWithError("dcraw_emu failed");
            return;
        }
    }
}

void BM_LibRawSameCalls(benchmark::State& state) {
    for (auto _ : state) {
        auto raw = std::make_unique<LibRaw>();
        if (raw->open_file(File().c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS) {
            state.SkipWithError("LibRaw failed");
            return;
        }
        auto& p = raw->imgdata.params;
        p.use_camera_wb = 1;
        p.use_camera_matrix = 1;
        p.output_color = 1;
        p.output_bps = 16;
        p.no_auto_bright = 1;
        p.user_flip = 0;
        (void)raw->dcraw_process();
        int rc = 0;
        libraw_processed_image_t* image = raw->dcraw_make_mem_image(&rc);
        benchmark::DoNotOptimize(image);
        if (image) LibRaw::dcraw_clear_mem(image);
    }
}

void BM_NefOurDevelopment(benchmark::State& state) {
    for (auto _ : state) {
        CZylImage image;
        if (CNef::Read(Manager(), &image, File(), 0, RawReadType::COLOR, nullptr) != 0) {
            state.SkipWithError("read failed");
            return;
        }
        benchmark::DoNotOptimize(image.GetVmImage());
    }
}

}  // namespace

// Three rounds of the four, alternated, so that a change of the machine's
// load falls on all of them.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // The file is made before any timing.
    if (!std::filesystem::exists(File())) return 1;
    for (int round = 0; round < 3; ++round) {
        benchmark::RegisterBenchmark("NefCameraColour", BM_NefCameraColour)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("DcrawEmu", BM_DcrawEmu)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("LibRawSameCalls", BM_LibRawSameCalls)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("NefOurDevelopment", BM_NefOurDevelopment)->Unit(benchmark::kMillisecond);
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
