// The Canon reader against its peers in one run, the sides alternating
// round by round, medians reported as time over time:
//  - the view image of a CR2 whose embedded JPEG is 6000 x 4000 (from
//    make_canon.py --big) against djpeg decoding the same bytes;
//  - when LUMIVEX_RAW_SAMPLES holds CR2 or CR3 files: the RAW read of each
//    against LibRaw's open_file and unpack, and the development through
//    qorcrx against dcraw_emu -w -W -o 1 -6 -T.
//
//   LUMIVEX_BENCH_PREVIEW_W (6000), LUMIVEX_BENCH_PREVIEW_H (4000),
//   LUMIVEX_BENCH_ROUNDS (5)
#include "qorcrw/Crw.h"

#include "qorcim/Image.h"
#include "qorcim/VmManager.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>
#include <libraw/libraw.h>

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Times the Canon reader against peer decoders and prints, for each pair, the ratio of the two
// medians. main builds one pair for a generated CR2 and two for each sample file, then registers a
// benchmark per round, pair and side under a name that carries all three. As results come in,
// Collect files each time in the shared Runs map under the name without its round, and main later
// looks up the same names. The generated CR2 and the working files stand in one directory that is
// made on first use and removed at the end.
int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : def;
}

const fs::path& Dir() {
    static const fs::path dir = [] {
        // The process id in the name keeps two runs at the same time out of each other's files.
        const fs::path d = fs::temp_directory_path() / ("lumivex-bench-canon-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

const fs::path& BigCr2() {
    static const fs::path path = [] {
        const fs::path p = Dir() / "big.cr2";
        const auto made = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, CANON_GENERATOR, "--big", std::to_string(EnvInt("LUMIVEX_BENCH_PREVIEW_W", 6000)),
             std::to_string(EnvInt("LUMIVEX_BENCH_PREVIEW_H", 4000)), p.string()});
        // Without the generated CR2 the Preview pair has no input, so the run ends before a
        // benchmark is registered.
        if (made.exit_code != 0) std::abort();
        return p;
    }();
    return path;
}

std::shared_ptr<CVmManager> Manager() {
    // One manager serves both readers in main, so its set-up is paid once and not on each
    // iteration.
    static const auto m = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return m;
}

std::vector<fs::path> Samples() {
    std::vector<fs::path> out;
    const char* dir = std::getenv("LUMIVEX_RAW_SAMPLES");
    // An unset variable or a path that is no directory gives an empty list, and main then runs the
    // Preview pair alone.
    if (!dir || !fs::is_directory(dir)) return out;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string ext = e.path().extension().string();
        // The unsigned char parameter matters: tolower is undefined for negative values other than
        // EOF, which a plain char above 0x7F can become.
        std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (e.is_regular_file() && (ext == ".cr2" || ext == ".cr3")) out.push_back(e.path());
    }
    // A directory is listed in no fixed order; sorting keeps the pairs in the same order from run
    // to run.
    std::sort(out.begin(), out.end());
    return out;
}

bool Child(const std::vector<std::string>& argv) { return lumivex::test::RunChild(argv).exit_code == 0; }

std::map<std::string, std::vector<double>>& Runs() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // A run stopped by SkipWithError has no time worth counting and must not pull the
            // median down.
            if (r.error_occurred) continue;
            std::string name = r.benchmark_name();
            // The cut drops the round and whatever the library appends after it:
            // BM_Preview_qorcrw/round:3 and its suffixes become BM_Preview_qorcrw. A file name
            // cannot hold a slash, so a sample's name never causes an early cut.
            Runs()[name.substr(0, name.find("/round"))].push_back(r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double Median(std::vector<double> v) {
    // Zero stands for no results at all, and main tests the peer's median for it before dividing.
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    // With five values this is index 2, the middle one; with four it is also index 2, the upper of
    // the two middle values.
    return v[v.size() / 2];
}

// Both callables do one whole read or development per call and return false on failure, which ends
// that benchmark run.
struct Pair {
    std::string name;
    std::function<bool()> ours, peer;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<Pair> pairs;
    const fs::path big = BigCr2();
    pairs.push_back(
        {"Preview",
         [big] {
             CImage image;
             return CCrw::ReadViewImage(Manager(), &image, big, {}, nullptr, 0) == 0;
         },
         [big] {
             return Child({"/usr/bin/djpeg", "-ppm", "-outfile", "/dev/null", big.string() + ".preview.jpg"});
         }});
    for (const fs::path& file : Samples()) {
        const std::string stem = file.filename().string();
        pairs.push_back({"Mosaic_" + stem,
                         [file] {
                             CImage image;
                             return CCrw::Read(Manager(), &image, file, 0, RawReadType::RAW, nullptr, {}, nullptr) == 0;
                         },
                         [file] {
                             LibRaw raw;
                             return raw.open_file(file.c_str()) == LIBRAW_SUCCESS && raw.unpack() == LIBRAW_SUCCESS;
                         }});
        const fs::path out = Dir() / "develop.tmp";
        const fs::path peerCopy = Dir() / ("peer" + file.extension().string());
        fs::copy_file(file, peerCopy, fs::copy_options::overwrite_existing);
        pairs.push_back({"Develop_" + stem,
                         [file, out] {
                             // Both sides of this pair run as child processes, so both times
                             // include a process start.
                             return Child({QORCRX, file.string(), out.string()});
                         },
                         [peerCopy] {
                             return Child({"/usr/bin/dcraw_emu", "-w", "-W", "-o", "1", "-6", "-T", peerCopy.string()});
                         }});
    }
    const int rounds = EnvInt("LUMIVEX_BENCH_ROUNDS", 5);
    // Benchmarks are registered in the order they are to run: round 0 has ours then the peer for
    // each pair, round 1 the peer then ours.
    for (int round = 0; round < rounds; ++round) {
        for (const Pair& p : pairs) {
            for (int side = 0; side < 2; ++side) {
                // The order turns every round, so no side always goes first.
                const bool ours = (side + round) % 2 == 0;
                const std::string name =
                    "BM_" + p.name + (ours ? "_qorcrw" : "_peer") + "/round:" + std::to_string(round);
                auto run = ours ? p.ours : p.peer;
                benchmark::RegisterBenchmark(name.c_str(),
                                             [run](benchmark::State& state) {
                                                 for (auto _ : state)
                                                     if (!run()) {
                                                         // The error mark makes Collect leave this run out,
                                                         // and the loop has to be left once it is set.
                                                         state.SkipWithError("the read failed");
                                                         break;
                                                     }
                                             })
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime()
                    ->MinTime(0.5);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\nmedians of %d rounds, ours over the peer's\n", rounds);
    for (const Pair& p : pairs) {
        // These keys must match the registered names up to the round. A side with no good run gets
        // an empty vector from the map, hence a median of 0.
        const double ours = Median(Runs()["BM_" + p.name + "_qorcrw"]), peer = Median(Runs()["BM_" + p.name + "_peer"]);
        // A ratio below 1 means ours took less time; 0.000 is printed when the peer has no median.
        std::printf("  %-40s %.3f\n", p.name.c_str(), peer > 0 ? ours / peer : 0.0);
    }
    // With the error code a failed removal does not throw, and the results already printed still
    // end in exit code 0.
    std::error_code ec;
    fs::remove_all(Dir(), ec);
    return 0;
}
