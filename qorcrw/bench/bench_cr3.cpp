// The CR3 box tree of a large synthetic file (tens of megabytes of media data
// and a main track of 100,000 samples, from make_cr3.py --large) against
// exiv2's BMFF readMetadata of the same file, in the same run, the sides
// alternating round by round. The tree reads only headers and the fields of
// known boxes and passes the media data by seeking.
//
//   LUMIVEX_BENCH_CR3_MB (40), LUMIVEX_BENCH_CR3_SAMPLES (100000),
//   LUMIVEX_BENCH_ROUNDS (5)
#include "platform/RandomAccessFile.h"
#include "qorcrw/CR3Container.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>
#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

int EnvInt(const char* name, int def) {
    const char* v = std::getenv(name);
    return v ? std::atoi(v) : def;
}

const fs::path& File() {
    static const fs::path path = [] {
        const fs::path dir = fs::temp_directory_path() / ("lumivex-bench-cr3-" + std::to_string(getpid()));
        fs::create_directories(dir);
        const fs::path p = dir / "large.cr3";
        const auto made = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, CR3_GENERATOR, "--large", std::to_string(EnvInt("LUMIVEX_BENCH_CR3_MB", 40)),
             std::to_string(EnvInt("LUMIVEX_BENCH_CR3_SAMPLES", 100000)), p.string()});
        if (made.exit_code != 0) std::abort();
        return p;
    }();
    return path;
}

// The tree alone, as the container reads it.
int Ours() {
    lumivex::RandomAccessFile file;
    if (!file.Open(File())) return 0;
    CCR3Container tree;
    tree.SetFile(&file);
    return tree.Analyze() && !tree.Boxes().empty();
}

// What the Canon reader runs: the Exif reader for the model (exiv2 inside),
// the tree and the track matching.
int OursLocating() {
    lumivex::RandomAccessFile file;
    if (!file.Open(File())) return 0;
    CCR3ReadImage image;
    image.SetCFilePointer(&file, File());
    return image.Analyze() && image.GetDataSize(CCR3ReadImage::CR3_RAW_BIG) != 0;
}

int Peer() {
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(File().string());
        image->readMetadata();
        return image->exifData().empty() ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

std::map<std::string, std::vector<double>>& Runs() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            if (r.error_occurred) continue;
            std::string name = r.benchmark_name();
            Runs()[name.substr(0, name.find("/round"))].push_back(r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    Exiv2::enableBMFF(true);
    (void)File();
    const int rounds = EnvInt("LUMIVEX_BENCH_ROUNDS", 5);
    for (int round = 0; round < rounds; ++round) {
        for (int side = 0; side < 3; ++side) {
            // The order turns every round, so no side always goes first.
            const int which = (side + round) % 3;
            static const char* const names[] = {"qorcrw", "exiv2", "qorcrw_locating"};
            int (*const runs[])() = {&Ours, &Peer, &OursLocating};
            const std::string name = std::string("BM_Cr3Tree_") + names[which] + "/round:" + std::to_string(round);
            auto run = runs[which];
            benchmark::RegisterBenchmark(name.c_str(),
                                         [run](benchmark::State& state) {
                                             int found = 0;
                                             for (auto _ : state) found += run();
                                             if (found == 0) state.SkipWithError("nothing read");
                                         })
                ->Unit(benchmark::kMicrosecond)
                ->UseRealTime()
                ->MinTime(0.3);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    const double ours = Median(Runs()["BM_Cr3Tree_qorcrw"]), peer = Median(Runs()["BM_Cr3Tree_exiv2"]);
    const double locating = Median(Runs()["BM_Cr3Tree_qorcrw_locating"]);
    std::printf("\nmedians of %d rounds, time over time\n", rounds);
    std::printf("  tree (CCR3Container::Analyze) / exiv2 readMetadata      %.3f\n", peer > 0 ? ours / peer : 0.0);
    std::printf("  locating (CCR3ReadImage::Analyze) / exiv2 readMetadata  %.3f\n", peer > 0 ? locating / peer : 0.0);
    std::error_code ec;
    fs::remove_all(File().parent_path(), ec);
    return 0;
}
