// Reading and writing a 60-megapixel FITS image, 16-bit and float, with
// qorfts against cfitsio in the same run, and a plain read or write of the
// same number of bytes as the limit.
//
//   read/qorfts_full     CFits::Read: pixels, levels, the "open_fits" step
//                        (whose SHA-1 waits for the history's first
//                        request); the file's time is changed before each
//                        read, so that every read is a first open
//   read/qorfts_full_digest  the same without the sample's own history
//                        block, then the open step's digest asked for (a
//                        first open whose history is saved: the file hashed)
//   read/astropy         astropy.io.fits.getdata(memmap=False), timed in a
//                        spawned /usr/bin/python3 (bench_fits_astropy.py)
//   read/qorfts_pixels   header and pixels only (ReadHeader + ReadImage)
//   read/cfitsio         fits_read_img into a new buffer of the file's type
//   read/plain           read(2) of the whole file into new memory
//   read/plain_hot_buffer  the same into memory touched before (the cost of
//                        first touching new memory shows as the difference)
//   write/qorfts_full    CFits::Write: new file, payload digest of the
//                        history, fsync, rename
//   write/qorfts_nosync  the header and pixels of CFits::Write (the payload
//                        digest beside the pixel write) into a new file,
//                        without fsync and rename
//   write/cfitsio        fits_create_img + fits_write_img
//   write/astropy        astropy.io.fits.writeto of the image in native
//                        byte order (no fsync), in the spawned Python
//   write/plain(_fsync)  write(2) of the same bytes (then fsync)
//
// The files live in a private folder under TMPDIR (about 1 GB while the
// program runs), read from the page cache after the first pass. Settings are
// read from a private, empty store unless LUMIVEX_SETTINGS_USER is set.
// Compare the ratios of the times within one run.
#include "qorfts/Fits.h"

#include "ChildProcess.h"
#include "FitsInternal.h"
#include "qorcim/ImageHistoryNodes.h"
#include "qorreg/Registry.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 9600;
constexpr int kHeight = 6250;  // 60,000,000 pixels

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-fits-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

ImageDataType TypeOf(const benchmark::State& state) { return state.range(0) == 16 ? DataTypeInt16 : DataTypeReal32; }

// One image of each type with noise-like pixels, and its file.
struct Sample {
    std::unique_ptr<CImage> image;
    fs::path path;
};

Sample& SampleOf(ImageDataType type) {
    static Sample samples[2];
    Sample& s = samples[type == DataTypeInt16 ? 0 : 1];
    if (!s.image) {
        s.image = std::make_unique<CImage>(Manager(), type, kWidth, kHeight, 1, 1.0,
                                           type == DataTypeInt16 ? 32768.0 : 0.0, type != DataTypeInt16);
        std::mt19937 rng(7);
        for (int y = 0; y < kHeight; ++y) {
            std::uint8_t* line = s.image->GetVmImage()->GetImageAdr(0, y, 0, false, false);
            for (int x = 0; x < kWidth; ++x) {
                if (type == DataTypeInt16) {
                    const std::uint16_t v = std::uint16_t(rng());
                    std::memcpy(line + 2 * x, &v, 2);
                } else {
                    const float v = float(rng() % 100000) * 0.25f;
                    std::memcpy(line + 4 * x, &v, 4);
                }
            }
        }
        s.image->SetDefaultLevel();
        s.path = Folder() / (type == DataTypeInt16 ? "sample16.fits" : "sample32.fits");
        if (CFits::Write(s.image.get(), s.path, 0) != FitsResult::kOk) std::abort();
    }
    return s;
}

void Report(benchmark::State& state, const fs::path& path) {
    state.SetBytesProcessed(state.iterations() * std::int64_t(fs::file_size(path)));
}

// The times of astropy's runs, one per repeat, from the spawned script.
std::vector<double> AstropyTimes(const std::vector<std::string>& arguments) {
    std::vector<std::string> argv = {"/usr/bin/python3", LUMIVEX_BENCH_FITS_ASTROPY};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto run = lumivex::test::RunChild(argv);
    std::vector<double> times;
    if (run.exit_code != 0) return times;
    std::istringstream lines(run.out);
    for (std::string line; std::getline(lines, line);) times.push_back(std::strtod(line.c_str(), nullptr));
    return times;
}

constexpr int kAstropyRepeats = 8;

void ReportAstropy(benchmark::State& state, const Sample& s, const std::vector<double>& times) {
    if (times.size() != kAstropyRepeats) {
        state.SkipWithError("astropy run failed");
        return;
    }
    std::size_t i = 0;
    for (auto _ : state) state.SetIterationTime(times[i++ % times.size()]);
    Report(state, s.path);
}

void BM_ReadAstropy(benchmark::State& state) {
    const Sample& s = SampleOf(TypeOf(state));
    ReportAstropy(state, s, AstropyTimes({"read", s.path.string(), std::to_string(kAstropyRepeats)}));
}

void BM_WriteAstropy(benchmark::State& state) {
    const Sample& s = SampleOf(TypeOf(state));
    const fs::path out = Folder() / "out-astropy.fits";
    ReportAstropy(state, s, AstropyTimes({"write", s.path.string(), out.string(), std::to_string(kAstropyRepeats)}));
}

void ReadQorftsFull(benchmark::State& state, bool digest) {
    const Sample& s = SampleOf(TypeOf(state));
    // The sample's own history block would take the place of the open step
    // whose digest is asked for: the digest form reads the file as a new one.
    if (digest) (void)lumivex::CRegistry::Write("History", "InheritHistory", 0, lumivex::CRegistry::TYPE_BOOL);
    auto stamp = fs::last_write_time(s.path);
    for (auto _ : state) {
        state.PauseTiming();
        // A new last-write time: the digest cache no longer holds the file.
        stamp += std::chrono::seconds(1);
        fs::last_write_time(s.path, stamp);
        state.ResumeTiming();
        CImage image;
        if (CFits::Read(Manager(), &image, s.path, 1, 0, nullptr, CFits::Method::AUTO, 0) != FitsResult::kOk) {
            state.SkipWithError("read failed");
            break;
        }
        if (digest) {
            const auto open = image.HistoryNode() ? image.HistoryNode()->asOpenImageNode() : nullptr;
            if (!open || open->digest().empty()) {
                state.SkipWithError("no digest");
                break;
            }
        }
    }
    if (digest) (void)lumivex::CRegistry::Write("History", "InheritHistory", 1, lumivex::CRegistry::TYPE_BOOL);
    Report(state, s.path);
}
void BM_ReadQorftsFull(benchmark::State& state) { ReadQorftsFull(state, false); }
void BM_ReadQorftsFullDigest(benchmark::State& state) { ReadQorftsFull(state, true); }

void BM_ReadQorftsPixels(benchmark::State& state) {
    const Sample& s = SampleOf(TypeOf(state));
    for (auto _ : state) {
        CImage image;
        CFitsFile file;
        if (!file.OpenRead(s.path) || CFits::ReadHeader(&image, file, CFits::Method::AUTO) != FitsResult::kOk ||
            CFits::ReadImage(Manager(), &image, file, 1, 0, nullptr) != FitsResult::kOk) {
            state.SkipWithError("read failed");
            break;
        }
    }
    Report(state, s.path);
}

void BM_ReadCfitsio(benchmark::State& state) {
    const Sample& s = SampleOf(TypeOf(state));
    const bool is16 = TypeOf(state) == DataTypeInt16;
    const std::size_t bytes = std::size_t(kWidth) * kHeight * (is16 ? 2 : 4);
    for (auto _ : state) {
        // New memory for every image, as a reader of new images has.
        std::unique_ptr<std::uint8_t[]> buffer(new std::uint8_t[bytes]);
        fitsfile* f = nullptr;
        int status = 0;
        fits_open_file(&f, s.path.c_str(), READONLY, &status);
        fits_read_img(f, is16 ? TUSHORT : TFLOAT, 1, long(kWidth) * kHeight, nullptr, buffer.get(), nullptr, &status);
        fits_close_file(f, &status);
        if (status != 0) {
            state.SkipWithError("cfitsio failed");
            break;
        }
        benchmark::DoNotOptimize(buffer.get());
    }
    Report(state, s.path);
}

// `fresh`: new memory for every read (its first touch costs page faults);
// otherwise one buffer read into again and again.
void ReadPlain(benchmark::State& state, bool fresh) {
    const Sample& s = SampleOf(TypeOf(state));
    const std::size_t bytes = fs::file_size(s.path);
    std::unique_ptr<char[]> kept(new char[bytes]);
    std::memset(kept.get(), 0, bytes);
    for (auto _ : state) {
        std::unique_ptr<char[]> buffer(fresh ? new char[bytes] : nullptr);
        char* target = fresh ? buffer.get() : kept.get();
        CFitsFile file;
        if (!file.OpenRead(s.path) || !file.Read(target, std::int64_t(bytes))) {
            state.SkipWithError("read failed");
            break;
        }
        benchmark::DoNotOptimize(target);
    }
    Report(state, s.path);
}
void BM_ReadPlain(benchmark::State& state) { ReadPlain(state, true); }
void BM_ReadPlainHot(benchmark::State& state) { ReadPlain(state, false); }

void BM_WriteQorftsFull(benchmark::State& state) {
    Sample& s = SampleOf(TypeOf(state));
    const fs::path out = Folder() / "out-full.fits";
    for (auto _ : state)
        if (CFits::Write(s.image.get(), out, 0) != FitsResult::kOk) {
            state.SkipWithError("write failed");
            break;
        }
    Report(state, s.path);
}

void BM_WriteQorftsNoSync(benchmark::State& state) {
    Sample& s = SampleOf(TypeOf(state));
    const fs::path out = Folder() / "out-nosync.fits";
    for (auto _ : state) {
        fs::remove(out);
        CFitsFile file;
        if (!file.CreateNew(out) ||
            lumivex::fits::WriteHeaderAndImage(s.image.get(), file, 0, {}, nullptr) != FitsResult::kOk ||
            !file.Close()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    Report(state, s.path);
}

void BM_WriteCfitsio(benchmark::State& state) {
    Sample& s = SampleOf(TypeOf(state));
    const bool is16 = TypeOf(state) == DataTypeInt16;
    // cfitsio writes from one buffer of the whole image.
    std::vector<std::uint8_t> buffer(std::size_t(kWidth) * kHeight * (is16 ? 2 : 4));
    for (int y = 0; y < kHeight; ++y)
        std::memcpy(buffer.data() + std::size_t(y) * kWidth * (is16 ? 2 : 4),
                    s.image->GetVmImage()->GetImageAdr(0, y, 0, true, false), std::size_t(kWidth) * (is16 ? 2 : 4));
    // A leading "!" makes cfitsio replace an existing file.
    std::string out(1, '!');
    out += (Folder() / "out-cfitsio.fits").string();
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        long axes[2] = {kWidth, kHeight};
        fits_create_file(&f, out.c_str(), &status);
        fits_create_img(f, is16 ? USHORT_IMG : FLOAT_IMG, 2, axes, &status);
        fits_write_img(f, is16 ? TUSHORT : TFLOAT, 1, long(kWidth) * kHeight, buffer.data(), &status);
        fits_close_file(f, &status);
        if (status != 0) {
            state.SkipWithError("cfitsio failed");
            break;
        }
    }
    Report(state, s.path);
}

void WritePlain(benchmark::State& state, bool sync) {
    const Sample& s = SampleOf(TypeOf(state));
    std::vector<char> buffer(fs::file_size(s.path), 1);
    const fs::path out = Folder() / "out-plain.fits";
    for (auto _ : state) {
        fs::remove(out);
        CFitsFile file;
        if (!file.CreateNew(out) || !file.Write(buffer.data(), std::int64_t(buffer.size())) || (sync && !file.Sync()) ||
            !file.Close()) {
            state.SkipWithError("write failed");
            break;
        }
    }
    Report(state, s.path);
}
void BM_WritePlain(benchmark::State& state) { WritePlain(state, false); }
void BM_WritePlainFsync(benchmark::State& state) { WritePlain(state, true); }

#define FITS_BENCH(fn, name) \
    BENCHMARK(fn)->Name(name)->Arg(16)->Arg(-32)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(1.0)

FITS_BENCH(BM_ReadQorftsFull, "read/qorfts_full");
FITS_BENCH(BM_ReadQorftsFullDigest, "read/qorfts_full_digest");
FITS_BENCH(BM_ReadQorftsPixels, "read/qorfts_pixels");
FITS_BENCH(BM_ReadCfitsio, "read/cfitsio");
BENCHMARK(BM_ReadAstropy)
    ->Name("read/astropy")
    ->Arg(16)
    ->Arg(-32)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kAstropyRepeats);
FITS_BENCH(BM_ReadPlain, "read/plain");
FITS_BENCH(BM_ReadPlainHot, "read/plain_hot_buffer");
FITS_BENCH(BM_WriteQorftsFull, "write/qorfts_full");
FITS_BENCH(BM_WriteQorftsNoSync, "write/qorfts_nosync");
FITS_BENCH(BM_WriteCfitsio, "write/cfitsio");
BENCHMARK(BM_WriteAstropy)
    ->Name("write/astropy")
    ->Arg(16)
    ->Arg(-32)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(kAstropyRepeats);
FITS_BENCH(BM_WritePlain, "write/plain");
FITS_BENCH(BM_WritePlainFsync, "write/plain_fsync");

}  // namespace

int main(int argc, char** argv) {
    // A private settings store, so that a benchmark run never reads or
    // changes the user's settings.
    if (!std::getenv("LUMIVEX_SETTINGS_USER")) {
        setenv("LUMIVEX_SETTINGS_USER", (Folder() / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (Folder() / "machine.reg").c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ec;
    fs::remove_all(Folder(), ec);
    return 0;
}
