// ExifRead over a folder of camera files as the thumbnail browser opens
// them (JPEGs, DNGs and a TIFF-based raw file of 50 MB), against exiv2's
// bare readMetadata of the same files; and the raw file and a CR3 file of
// the same size at twice the size, which must cost the same. Ours and the peer alternate, round after round,
// and the closing table gives the medians' ratios.
//
//   bench_exif [--benchmark_filter=...]
//   LUMIVEX_BENCH_RAW_MB   size of the raw file in MB (50); the large one is twice that
//   LUMIVEX_BENCH_ROUNDS   rounds of the alternation (5)
#include "qorexf/Exif.h"

#include "ChildProcess.h"

#include <benchmark/benchmark.h>

#include <exiv2/exiv2.hpp>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Created at the first call and removed at the end of main. The process id in the name keeps runs
// side by side apart.
const fs::path& Folder() {
    static const fs::path dir = [] {
        const char* base = std::getenv("LUMIVEX_BENCH_TMP");
        fs::path d = fs::path(base ? base : fs::temp_directory_path().string()) /
                     ("lumivex-bench-exif-" + std::to_string(getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

// Unset, non-numeric, zero and negative values all give the fallback.
int EnvInt(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v && std::atoi(v) > 0 ? std::atoi(v) : fallback;
}

std::string ReadAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// A TIFF-based raw file: the camera file's directories, then `megabytes`
// of pixel data after them.
fs::path MakeRaw(const fs::path& source, int megabytes, const std::string& name) {
    const fs::path out = Folder() / name;
    std::ofstream f(out, std::ios::binary);
    const std::string head = ReadAll(source);
    // The camera file goes first and unchanged, so the offsets in its directories, which count
    // from the file's start, still hold once the filler is appended.
    f.write(head.data(), static_cast<std::streamsize>(head.size()));
    // One block is 1 MiB, so 50 megabytes add 52,428,800 bytes to the head.
    std::string block(1 << 20, '\0');
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<char>(i * 31 + 7);
    for (int i = 0; i < megabytes; ++i) f.write(block.data(), static_cast<std::streamsize>(block.size()));
    return out;
}

// A CR3 file: the camera file's boxes up to its media box, then a media box
// of `megabytes`.
fs::path MakeCr3(const fs::path& source, int megabytes, const std::string& name) {
    const std::string boxes = ReadAll(source);
    // A box starts with its four-byte length, just ahead of the type, hence the 4. The last "mdat"
    // in the file is taken, and the source must contain one.
    const std::size_t media = boxes.rfind("mdat") - 4;
    const fs::path out = Folder() / name;
    std::ofstream f(out, std::ios::binary);
    f.write(boxes.data(), static_cast<std::streamsize>(media));
    // The length counts the 8 header bytes and is stored big-endian: 50 megabytes give 52,428,808,
    // or 03 20 00 08. The 32-bit field holds less than 4096 megabytes, and the large sample
    // doubles the configured size.
    const std::uint32_t length = 8u + (static_cast<std::uint32_t>(megabytes) << 20);
    const char head[8] = {static_cast<char>(length >> 24),
                          static_cast<char>(length >> 16),
                          static_cast<char>(length >> 8),
                          static_cast<char>(length),
                          'm',
                          'd',
                          'a',
                          't'};
    f.write(head, 8);
    std::string block(1 << 20, '\x5A');
    for (int i = 0; i < megabytes; ++i) f.write(block.data(), static_cast<std::streamsize>(block.size()));
    return out;
}

struct Samples {
    std::vector<fs::path> folder;  // the thumbnail browser's folder
    fs::path raw, rawLarge, cr3, cr3Large;
};

// Built once, before any benchmark is registered, so making the files is never timed. The
// benchmarks keep pointers into this object, which stays alive because it is static.
const Samples& TheSamples() {
    static const Samples s = [] {
        Samples out;
        const fs::path made = Folder() / "made";
        const auto r = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, std::string(EXIF_TEST_DIR) + "/make_exif_files.py", made.string()});
        // Without the generated files there is nothing to measure.
        if (r.exit_code != 0) std::abort();
        for (int i = 0; i < 24; ++i) {
            const fs::path p = Folder() / ("shot" + std::to_string(i) + ".jpg");
            // Even numbers copy exiftool_written.jpg and odd ones base.jpg, twelve of each.
            fs::copy_file(made / (i % 2 ? "base.jpg" : "exiftool_written.jpg"), p);
            out.folder.push_back(p);
        }
        for (int i = 0; i < 6; ++i) {
            const fs::path p = Folder() / ("shot" + std::to_string(i) + ".dng");
            fs::copy_file(made / "minimal.dng", p);
            out.folder.push_back(p);
        }
        const int mb = EnvInt("LUMIVEX_BENCH_RAW_MB", 50);
        out.raw = MakeRaw(made / "camera.nef", mb, "raw.nef");
        out.rawLarge = MakeRaw(made / "camera.nef", 2 * mb, "raw_large.nef");
        out.cr3 = MakeCr3(made / "camera.cr3", mb, "raw.cr3");
        out.cr3Large = MakeCr3(made / "camera.cr3", 2 * mb, "raw_large.cr3");
        // The folder thus holds 24 JPEGs, 6 DNGs and one raw file, 31 in all; the CR3 files and
        // the large raw file are measured only on their own.
        out.folder.push_back(out.raw);
        return out;
    }();
    return s;
}

// Has the same signature as Peer, so both are timed by the same loop.
int Ours(CImage& image, const fs::path& p) { return CExif::ExifRead(&image, p, 0); }

int Peer(CImage&, const fs::path& p) {
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(p.string());
        image->readMetadata();
        // A file counts as read only if it yielded Exif data; an exception counts as not read.
        return image->exifData().empty() ? 0 : 1;
    } catch (...) {
        return 0;
    }
}

// Filled by the reporter while the benchmarks run, then read by main for the closing table.
std::map<std::string, std::vector<double>>& Runs() {
    static std::map<std::string, std::vector<double>> runs;
    return runs;
}

class Collect : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs) {
            // A run that ended in an error has no usable time and must not pull the median.
            if (r.error_occurred) continue;
            std::string name = r.benchmark_name();
            // The part from "/round" on is cut off, so "BM_Raw_qorexf/round:0" and
            // "BM_Raw_qorexf/round:1" gather under one name and give one median.
            name = name.substr(0, name.find("/round"));
            Runs()[name].push_back(r.GetAdjustedRealTime());
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

// Takes a copy, since sorting would reorder the collected runs. An even count gives the upper of
// the two middle values: of four, the third smallest.
double Median(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Give either files or one; files wins when it is set. The lambda copies the pointers and not the
// paths, so what they point to must live until the benchmarks have run.
void Register(const std::string& name, int (*read)(CImage&, const fs::path&), const std::vector<fs::path>* files,
              const fs::path* one, int round) {
    benchmark::RegisterBenchmark((name + "/round:" + std::to_string(round)).c_str(),
                                 [=](benchmark::State& state) {
                                     const std::vector<fs::path> list = files ? *files : std::vector<fs::path>{*one};
                                     int found = 0;
                                     for (auto _ : state) {
                                         // The caller's images are made outside the timing:
                                         // the thumbnail browser has them before it reads.
                                         state.PauseTiming();
                                         // New images for each iteration, so no read finds what an
                                         // earlier one left in them.
                                         std::vector<CImage> images(list.size());
                                         state.ResumeTiming();
                                         for (std::size_t i = 0; i < list.size(); ++i)
                                             found += read(images[i], list[i]);
                                         // Destroying the images is kept out of the timing as
                                         // well.
                                         state.PauseTiming();
                                         images.clear();
                                         state.ResumeTiming();
                                     }
                                     // The count runs over all iterations, so this fires only when
                                     // not a single read succeeded; Collect then leaves the run
                                     // out.
                                     if (found == 0) state.SkipWithError("no file read");
                                     state.counters["files"] = static_cast<double>(list.size());
                                 })
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->MinTime(0.3);
}

}  // namespace

int main(int argc, char** argv) {
    Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
    // The peer needs exiv2's ISO base-media reader switched on for the CR3 samples.
    Exiv2::enableBMFF(true);
    const Samples& s = TheSamples();
    const int rounds = EnvInt("LUMIVEX_BENCH_ROUNDS", 5);
    for (int round = 0; round < rounds; ++round) {
        // The order flips every round, so neither side always goes first.
        const bool oursFirst = round % 2 == 0;
        for (int side = 0; side < 2; ++side) {
            // In round 0 side 0 is ours and side 1 the peer; in round 1 oursFirst is false, so
            // side 0 is the peer.
            const bool ours = (side == 0) == oursFirst;
            const auto read = ours ? &Ours : &Peer;
            const std::string who = ours ? "qorexf" : "exiv2";
            // The closing table looks these names up as plain strings, so a name changed here must
            // change there too.
            Register("BM_Folder_" + who, read, &s.folder, nullptr, round);
            Register("BM_Raw_" + who, read, nullptr, &s.raw, round);
            Register("BM_RawTwice_" + who, read, nullptr, &s.rawLarge, round);
            Register("BM_Cr3_" + who, read, nullptr, &s.cr3, round);
            Register("BM_Cr3Twice_" + who, read, nullptr, &s.cr3Large, round);
        }
    }
    benchmark::Initialize(&argc, argv);
    // Initialize has taken the library's own flags out of argv; whatever is left is unknown and
    // ends the program before anything runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collect reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    // A benchmark left out by the filter has no runs, so its median is 0.
    const auto m = [](const std::string& n) { return Median(Runs()[n]); };
    // A missing divisor prints as 0.000 instead of dividing by zero.
    const auto ratio = [](double a, double b) { return b > 0 ? a / b : 0.0; };
    std::printf("\nmedians of %d rounds, time over time\n", rounds);
    std::printf("%-28s %12s\n", "folder qorexf/exiv2", "");
    // Below 1 ours is the faster: 0.500 means half of exiv2's time.
    std::printf("%-28s %12.3f\n", "  folder", ratio(m("BM_Folder_qorexf"), m("BM_Folder_exiv2")));
    std::printf("%-28s %12.3f\n", "  raw file", ratio(m("BM_Raw_qorexf"), m("BM_Raw_exiv2")));
    // Here a side is compared with itself: about 1 means the cost does not grow with the file,
    // about 2 that it grows in step with the size.
    std::printf("%-28s %12.3f\n", "raw twice the size / raw", ratio(m("BM_RawTwice_qorexf"), m("BM_Raw_qorexf")));
    std::printf("%-28s %12.3f\n", "  exiv2 the same", ratio(m("BM_RawTwice_exiv2"), m("BM_Raw_exiv2")));
    std::printf("%-28s %12.3f\n", "CR3 qorexf/exiv2", ratio(m("BM_Cr3_qorexf"), m("BM_Cr3_exiv2")));
    std::printf("%-28s %12.3f\n", "CR3 twice the size / CR3", ratio(m("BM_Cr3Twice_qorexf"), m("BM_Cr3_qorexf")));
    std::printf("%-28s %12.3f\n", "  exiv2 the same", ratio(m("BM_Cr3Twice_exiv2"), m("BM_Cr3_exiv2")));
    std::error_code ec;
    // With the error code, a folder that cannot be removed does not throw after the results are
    // printed.
    fs::remove_all(Folder(), ec);
    return 0;
}
