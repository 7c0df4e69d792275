// The general decoder's mosaic of a large DNG against LibRaw's own unpack
// and copy and against unprocessed_raw; the pixel-dump reader on a 16-bit
// big-endian dump against numpy's fromfile and byteswap. One run, the sides
// alternating round by round; the table gives the medians' ratios.
//
//   LUMIVEX_BENCH_WIDTH, LUMIVEX_BENCH_HEIGHT  the image (6000 x 4000)
//   LUMIVEX_BENCH_ROUNDS                       rounds (5)
#include "qorraw/RawDecoder.h"
#include "qorraw/RawImage.h"

#include "qorcim/Image.h"
#include "qorcim/VmImage.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// An unset or empty variable gives def. Other text goes through atoi, so "3000" gives 3000 and a
// word without leading digits gives 0, not def.
int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v && *v ? std::atoi(v) : def;
}

// Milliseconds by series name, filled by the benchmark bodies and read by main's table. Indexing
// an unknown name creates an empty series, which Median answers with 0.
std::map<std::string, std::vector<double>>& Runs() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

// Takes a copy, so sorting leaves the stored rounds in their order. An even count gives the upper
// of the two middle values: 1, 2, 3, 4 picks index 2, that is 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Files {
    fs::path dir, dng, dump;
    int width = 0, height = 0;
};

// Built once, on the first call. main makes that call before it registers anything, so writing the
// inputs falls outside the timings.
const Files& TheFiles() {
    static const Files f = [] {
        Files r;
        r.width = EnvInt("LUMIVEX_BENCH_WIDTH", 6000);
        r.height = EnvInt("LUMIVEX_BENCH_HEIGHT", 4000);
        // The process id keeps two runs at the same time out of each other's directory; main
        // removes the directory at the end.
        r.dir = fs::temp_directory_path() / ("lumivex-bench-raw-" + std::to_string(::getpid()));
        fs::create_directories(r.dir);
        r.dng = r.dir / "big.dng";
        r.dump = r.dir / "big.raw";
        (void)lumivex::test::RunChild({"/usr/bin/python3", DNG_FIXTURE_SCRIPT, "--big", std::to_string(r.width),
                                       std::to_string(r.height), r.dng.string()});
        (void)lumivex::test::RunChild({"/usr/bin/python3", "-c",
                                       "import sys, numpy as np; w, h = int(sys.argv[1]), int(sys.argv[2]);"
                                       "np.arange(w * h, dtype='>u2').tofile(sys.argv[3])",
                                       std::to_string(r.width), std::to_string(r.height), r.dump.string()});
        return r;
    }();
    return f;
}

// One manager serves all rounds of both qorraw readers. The static's initialiser sets the policy
// before any caller gets the pointer.
std::shared_ptr<CVmManager> Manager() {
    static auto m = [] {
        auto mm = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
        mm->SetAllocationPolicy(CVmManager::AllocationPolicy::WholeImage);
        return mm;
    }();
    return m;
}

// Bare LibRaw: open, unpack and the visible area copied into floats.
bool BareLibRaw(const fs::path& file, std::vector<float>& out) {
    // Kept on the heap because a LibRaw object is very large for a stack frame.
    auto raw = std::make_unique<LibRaw>(0);
    if (raw->open_file(file.c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS) return false;
    const auto& s = raw->imgdata.sizes;
    // raw_pitch counts bytes and the samples take two, so 12096 bytes are a step of 6048 samples.
    const std::size_t pitch = s.raw_pitch / 2;
    // The caller's buffer keeps its size between rounds, so only the first call has to allocate.
    out.resize(std::size_t(s.width) * s.height);
    for (int y = 0; y < s.height; ++y) {
        // Skips the masked border: with a pitch of 6048, a top margin of 2 and a left margin of 8,
        // row 0 starts at sample 2 * 6048 + 8 = 12104.
        const unsigned short* in =
            raw->imgdata.rawdata.raw_image + std::size_t(y + s.top_margin) * pitch + s.left_margin;
        float* o = out.data() + std::size_t(y) * s.width;
        for (int x = 0; x < s.width; ++x) o[x] = in[x];
    }
    return true;
}

// f is copied into the benchmark's closure, as it runs long after this call returns. The round
// goes only into the displayed name; the samples are filed under the bare name, so all rounds of a
// side share one series.
template <class F>
void Register(const std::string& name, int round, F f) {
    // One iteration per registration makes each round a single sample, and the order of
    // registration sets the alternation. Real time is needed because some sides work in a child
    // process, whose CPU time is not this process's.
    benchmark::RegisterBenchmark(
        (name + "/round:" + std::to_string(round)).c_str(),
        [=](benchmark::State& state) {
            for (auto _ : state) {
                const auto t0 = std::chrono::steady_clock::now();
                // A failed call leaves before the push, so its time does not enter this series.
                if (!f()) {
                    state.SkipWithError("failed");
                    return;
                }
                Runs()[name].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
            }
        })
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Iterations(1);
}

// The image is new in each round, so allocating its store is part of the measured time.
bool Ours() {
    CImage image;
    return CDcRawImage::Read(Manager(), &image, TheFiles().dng) == 0;
}
bool Bare() {
    // The buffer outlives the rounds: only LibRaw's work and the copy count.
    static std::vector<float> out;
    return BareLibRaw(TheFiles().dng, out);
}
bool Unprocessed() {
    const auto copy = TheFiles().dir / "copy.dng";
    std::error_code ec;
    // The first round to get here makes the copy and later ones find it. A copy error goes to ec
    // instead of throwing.
    if (!fs::exists(copy)) fs::copy_file(TheFiles().dng, copy, ec);
    return lumivex::test::RunChild({"/usr/bin/unprocessed_raw", copy.string()}).exit_code == 0;
}
bool OursDump() {
    const Files& f = TheFiles();
    // The members are filled by position, so the order of these values must follow RAWIMAGE's
    // declaration.
    RAWIMAGE l{16, f.width, f.height, 1, 0, 1, 0};
    CImage image;
    return CRawImage::Read(Manager(), &image, f.dump, &l) == 0;
}

// numpy in its own process, timed inside it: the interpreter's start is not
// the reader's work.
double NumpyDumpMs() {
    const Files& f = TheFiles();
    const auto r = lumivex::test::RunChild(
        {"/usr/bin/python3", "-c",
         "import sys, time, numpy as np; t = time.perf_counter();"
         "a = np.fromfile(sys.argv[1], dtype='>u2').byteswap().view('<u2').reshape(int(sys.argv[3]), "
         "int(sys.argv[2]));"
         "lo, hi = a.min(), a.max(); print((time.perf_counter() - t) * 1e3)",
         f.dump.string(), std::to_string(f.width), std::to_string(f.height)});
    // The script prints its own milliseconds. Zero stands for a failed child, and the caller's ms
    // > 0 test turns it into a failed round.
    return r.exit_code == 0 ? std::atof(r.out.c_str()) : 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    (void)TheFiles();
    const int rounds = EnvInt("LUMIVEX_BENCH_ROUNDS", 5);
    for (int round = 0; round < rounds; ++round) {
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // In round 0 side 0 is qorraw and side 1 the references; in round 1 the comparison
            // flips and the references go first. Neither side always profits from a file cache
            // warmed by the other.
            if ((side == 0) == oursFirst) {
                Register("mosaic_qorraw", round, Ours);
                Register("dump_qorraw", round, OursDump);
            } else {
                Register("mosaic_libraw", round, Bare);
                Register("mosaic_unprocessed_raw", round, Unprocessed);
                Register("dump_numpy", round, [] {
                    const double ms = NumpyDumpMs();
                    // Register also stores the whole call under dump_numpy, interpreter start
                    // included. The table reads this inner series instead.
                    Runs()["dump_numpy_inside"].push_back(ms);
                    return ms > 0;
                });
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    const auto m = [](const char* n) { return Median(Runs()[n]); };
    // A series without samples, for example one filtered out on the command line, has median 0;
    // the guard then prints 0.000 instead of dividing by it.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\n%d x %d, medians of %d rounds, time over time\n", TheFiles().width, TheFiles().height, rounds);
    // Below 1 means qorraw took less time: 300 ms against 400 ms prints 0.750.
    std::printf("%-40s %8.3f\n", "mosaic qorraw / bare LibRaw", ratio(m("mosaic_qorraw"), m("mosaic_libraw")));
    std::printf("%-40s %8.3f\n", "mosaic qorraw / unprocessed_raw",
                ratio(m("mosaic_qorraw"), m("mosaic_unprocessed_raw")));
    std::printf("%-40s %8.3f\n", "dump qorraw / numpy (timed inside)", ratio(m("dump_qorraw"), m("dump_numpy_inside")));
    std::error_code ec;
    fs::remove_all(TheFiles().dir, ec);
    return 0;
}
