// The Fujifilm reader's costs, each beside its peer in the same run:
//   - unpacking 14-bit packed samples at GFX100S size (11664 x 8750) against
//     numpy's vectorised unpacking of the same bytes (unpack_peer.py), run
//     between our rounds;
//   - a 24 Mpx raw read through the raw-read helper against the same read in
//     process, the price of the helper's crash isolation;
//   - with a real RAF under LUMIVEX_RAW_SAMPLES, our raw read against
//     LibRaw's open_file and unpack of the same file.
// Ratios are ours over the peer's.
//
//   LUMIVEX_BENCH_RAF_SCALE (1.0; 0.25 for a quarter of the pixels),
//   LUMIVEX_BENCH_ROUNDS (3)
#include "qorraf/Raf.h"

#include "Handover.h"

#include "ChildProcess.h"
#include "ImageTestSupport.h"

#include "qorimg/ZylImage.h"

#include "platform/CLocaleText.h"

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <libraw/libraw.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

namespace {

namespace fs = std::filesystem;

// The scale is a share of the pixels, not of a side, and main takes its square root: 0.25 halves
// both sides, 11664 x 8750 becoming 5832 x 4375.
double Scale() {
    const char* v = std::getenv("LUMIVEX_BENCH_RAF_SCALE");
    return v ? lumivex::text::strtod_c(v) : 1.0;
}

// Milliseconds per benchmark name, filled by Collect and by the numpy runs and read by Ratio.
// Looking up a name that never ran adds an empty list, whose median is 0.
std::map<std::string, std::vector<double>>& Times() {
    static std::map<std::string, std::vector<double>> t;
    return t;
}

// Takes a copy because sorting would otherwise reorder the stored times. With an even count it
// gives the upper of the two middle values: 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Keeps the times while still printing the usual console table. The name is cut at "/round", so
// BM_Unpack14_ours/round:0 and /round:1 share one list and the median runs over the rounds.
class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const std::string n = run.benchmark_name();
            // The adjusted time is in the unit the benchmark was registered with, milliseconds
            // here, which is the unit the numpy script's times are stored in too.
            Times()[n.substr(0, n.find("/round"))].push_back(run.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Above 1 means ours is slower: 30 ms against 20 ms prints 1.500. If either side has no times its
// median is 0 and no line is printed, which also keeps the division from a zero peer.
void Ratio(const char* what, const std::string& ours, const std::string& peer) {
    const double a = Median(Times()[ours]), b = Median(Times()[peer]);
    if (a > 0 && b > 0) std::printf("ratio %-28s %.3f (ours %.2f ms, peer %.2f ms)\n", what, a / b, a, b);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    const char* r = std::getenv("LUMIVEX_BENCH_ROUNDS");
    // atoi gives 0 for text that is not a number, so the lower limit of 1 keeps at least one
    // round.
    const int rounds = r ? std::max(1, std::atoi(r)) : 3;
    const double s = std::sqrt(Scale());
    const int width = std::max(16, int(11664 * s)), height = std::max(2, int(8750 * s));
    std::string folder = (fs::temp_directory_path() / "bench_raf_XXXXXX").string();
    // mkdtemp writes the final name over the X's in place, so the string must be mutable and dir
    // can be built only afterwards.
    if (!::mkdtemp(folder.data())) return 1;
    const fs::path dir = folder;

    // The packed samples, least significant bits first.
    const std::size_t rowBytes = std::size_t(CRaf::RowBytes(width, 14, 4));
    std::vector<std::uint8_t> packed(rowBytes * std::size_t(height));
    // A fixed seed gives the same bytes in each run. The top byte is taken because the low bits of
    // such a generator repeat after short periods; the unsigned product wraps by definition.
    std::uint32_t state = 12345;
    for (auto& b : packed) b = std::uint8_t((state = state * 1103515245u + 12345u) >> 24);
    const auto packedFile = dir / "packed14.bin";
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the numpy script opens the file.
    std::ofstream(packedFile, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), std::streamsize(packed.size()));
    std::vector<float> plane(std::size_t(width) * std::size_t(height));

    // A 24 Mpx file for the hand-over.
    const auto big = dir / "big.raf";
    (void)lumivex::test::RunChild({"/usr/bin/python3", RAF_FIXTURE_SCRIPT, "--big", std::to_string(int(6000 * s)),
                                   std::to_string(int(4000 * s)), big.string()});
    const auto manager = lumivex::test::MakeManager(CVmManager::AllocationPolicy::WholeImage, 1 << 16);

    fs::path real;
    if (const char* samples = std::getenv("LUMIVEX_RAW_SAMPLES")) {
        std::error_code ec;
        // With an error code passed, a folder that cannot be opened yields an empty walk instead
        // of an exception. The first Bayer file found is used, and the order of a directory walk
        // is unspecified, so keep a single sample there for comparable runs.
        for (const auto& e : fs::recursive_directory_iterator(samples, ec)) {
            std::string ext = e.path().extension().string();
            std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
            if (ext == ".raf" && CRaf::GetComponentType(e.path()) == CRaf::COMPONENT_BAYER) {
                real = e.path();
                break;
            }
        }
    }

    // Each round registers its own copies under its own tag, which lets the loop further down run
    // one round at a time. The lambdas hold references to main's locals, so these must outlive the
    // runs.
    for (int round = 0; round < rounds; ++round) {
        const std::string tag = "/round:" + std::to_string(round);
        benchmark::RegisterBenchmark(("BM_Unpack14_ours" + tag).c_str(),
                                     [&](benchmark::State& st) {
                                         // One iteration unpacks a whole frame. The source
                                         // advances by rowBytes, the target by width floats, and
                                         // the buffers are allocated outside the timing.
                                         for (auto _ : st)
                                             for (int y = 0; y < height; ++y)
                                                 CRaf::UnpackRow(&packed[std::size_t(y) * rowBytes], width, 14, 4,
                                                                 false, &plane[std::size_t(y) * std::size_t(width)]);
                                         benchmark::DoNotOptimize(plane.data());
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        benchmark::RegisterBenchmark(("BM_Read24Mpx_in_process" + tag).c_str(),
                                     [&](benchmark::State& st) {
                                         for (auto _ : st) {
                                             CZylImage image;
                                             // A new image per iteration keeps one read from
                                             // reusing what the previous one left; a result other
                                             // than 0 counts as failure.
                                             if (CRaf::Read(manager, &image, big, 0, RawReadType::RAW, 0, nullptr))
                                                 st.SkipWithError("read failed");
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        // Wall-clock time is essential here, because the helper's work happens in another process
        // and would be missing from this one's CPU time.
        benchmark::RegisterBenchmark(("BM_Read24Mpx_through_helper" + tag).c_str(),
                                     [&](benchmark::State& st) {
                                         for (auto _ : st) {
                                             CZylImage image;
                                             if (ReadThroughHelper(manager, &image, big.string()))
                                                 st.SkipWithError("read failed");
                                         }
                                     })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(3);
        if (!real.empty()) {
            benchmark::RegisterBenchmark(("BM_RealRaf_ours" + tag).c_str(),
                                         [&](benchmark::State& st) {
                                             for (auto _ : st) {
                                                 CZylImage image;
                                                 (void)CRaf::Read(manager, &image, real, 0, RawReadType::RAW, 0,
                                                                  nullptr);
                                             }
                                         })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
            benchmark::RegisterBenchmark(
                ("BM_RealRaf_libraw" + tag).c_str(),
                [&](benchmark::State& st) {
                    for (auto _ : st) {
                        // LibRaw objects are large, hence the heap. Opening has to succeed before
                        // unpacking, and the || skips the second call when the first fails.
                        auto raw = std::make_unique<LibRaw>();
                        if (raw->open_file(real.c_str()) != LIBRAW_SUCCESS || raw->unpack() != LIBRAW_SUCCESS)
                            st.SkipWithError("LibRaw failed");
                    }
                })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(3);
        }
    }
    Collect reporter;
    for (int round = 0; round < rounds; ++round) {
        // numpy between our rounds, before the odd ones.
        if (round % 2) {
            std::istringstream lines(lumivex::test::RunChild({"/usr/bin/python3", UNPACK_PEER, packedFile.string(),
                                                              std::to_string(width), std::to_string(height), "3"})
                                         .out);
            // The script prints pairs of a name and milliseconds. The prefix makes unpack14 into
            // numpy_unpack14, the key Ratio is given below.
            std::string name, ms;
            while (lines >> name >> ms) Times()["numpy_" + name].push_back(lumivex::text::strtod_c(ms.c_str()));
        }
        // The filter is a search within the name, so the closing slash matters: without it round 1
        // would also run round 10. The iteration count that the library appends to the name
        // supplies that slash.
        benchmark::RunSpecifiedBenchmarks(&reporter, std::string("/round:" + std::to_string(round) + "/"));
        if (!(round % 2)) {
            std::istringstream lines(lumivex::test::RunChild({"/usr/bin/python3", UNPACK_PEER, packedFile.string(),
                                                              std::to_string(width), std::to_string(height), "3"})
                                         .out);
            std::string name, ms;
            while (lines >> name >> ms) Times()["numpy_" + name].push_back(lumivex::text::strtod_c(ms.c_str()));
        }
    }
    std::printf("\n%dx%d packed samples, %d rounds\n", width, height, rounds);
    Ratio("unpack14 / numpy", "BM_Unpack14_ours", "numpy_unpack14");
    Ratio("helper / in process", "BM_Read24Mpx_through_helper", "BM_Read24Mpx_in_process");
    if (!real.empty())
        Ratio("raw read / LibRaw unpack", "BM_RealRaf_ours", "BM_RealRaf_libraw");
    else
        std::printf("no real RAF under LUMIVEX_RAW_SAMPLES: the LibRaw comparison is not run\n");
    benchmark::Shutdown();
    // Removes the packed samples and the generated file together, after the last benchmark that
    // reads them.
    fs::remove_all(dir);
    return 0;
}
