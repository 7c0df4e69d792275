// Reading a 6000 x 4000 16-bit RGB image as TIFF (plain and LZW) and PNG
// through CTiff and CPng against OpenCV's imread, and a 6000 x 4000 16-bit
// FITS image opened to float through the file front against cfitsio's
// fits_read_img into a float buffer, in the same run; the ratios are
// printed after the run.
//
//   tiff_plain/ctiff, tiff_plain/opencv   uncompressed, Intel order
//   tiff_lzw/ctiff,   tiff_lzw/opencv     LZW
//   png/cpng,         png/opencv          level 6, not interlaced
//   fits_float/front   CZylImageIO::ReadFile to float: the FITS read with
//                      its "open_fits" step (the file's SHA-1), the
//                      conversion and the BZERO fold
//   fits_float/front_no_history  the same with the History setting
//                      InheritHistory off and no digest (settings store)
//   fits_float/cfitsio fits_open_file + fits_read_img(TFLOAT) into a new
//                      buffer, BZERO applied by cfitsio
//
// The images are noise-like in their low bits over smooth ramps (so that
// LZW and deflate have some work), written once into a private folder under
// TMPDIR and read from the page cache. Settings come from a private store.
#include "qorios/ReadParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"
#include "qorpng/Png.h"
#include "qortif/Tiff.h"
#include "qorreg/Registry.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>

namespace fs = std::filesystem;

namespace {

// At this size one 16-bit plane takes 48 MB, the three-plane source 144 MB, and the FITS image as
// floats 96 MB.
constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

// The folder is made on the first call and the same path is returned from then on. mkdtemp fills
// in the XXXXXX in place, so it needs the string's own writable buffer.
fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-front-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

// One manager is shared by the source images and by the images that the benchmarks read into.
std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

// Images are cached by plane count: the TIFF and PNG writers ask for three planes, the FITS writer
// for one. Each is filled on its first request, and the fixed seed gives the same pixels in each
// run of the program.
CImage& Source(int planes) {
    static std::map<int, std::unique_ptr<CImage>> images;
    auto& image = images[planes];
    if (!image) {
        image = std::make_unique<CImage>(Manager(), DataTypeInt16, kWidth, kHeight, planes, 1.0, 0.0, false);
        std::mt19937 rng(42);
        for (int p = 0; p < planes; ++p) {
            for (int y = 0; y < kHeight; ++y) {
                auto* line = reinterpret_cast<std::uint16_t*>(image->GetVmImage()->GetImageAdr(0, y, p, false, false));
                for (int x = 0; x < kWidth; ++x) {
                    // The largest ramp value is 5999 * 7 + 3999 * 3 + 2 * 1000 = 55990, so the
                    // modulo does not wrap at this size. The noise adds 0 to 63, for at most
                    // 56053, which fits 16 unsigned bits.
                    line[x] = static_cast<std::uint16_t>((x * 7 + y * 3 + p * 1000) % 60000 + (rng() & 0x3F));
                }
            }
        }
        image->AllocLevel();
    }
    return *image;
}

// An empty path in the map marks a file not written yet. The returned reference stays valid when
// the other compression is added later, because std::map does not move its elements.
const fs::path& TiffFile(int compression) {
    static std::map<int, fs::path> files;
    auto& path = files[compression];
    if (path.empty()) {
        path = Folder() / (compression ? "lzw.tif" : "plain.tif");
        if (CTiff::Write(&Source(3), path, compression, 0) != 0) std::abort();
    }
    return path;
}

const fs::path& PngFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "image.png";
        if (CPng::Write(&Source(3), p, 6, 0, 16) != 0) std::abort();
        return p;
    }();
    return path;
}

// A 16-bit unsigned FITS file (BZERO 32768) written by cfitsio.
const fs::path& FitsFile() {
    static const fs::path path = [] {
        const fs::path p = Folder() / "image.fits";
        fitsfile* f = nullptr;
        int status = 0;
        // FITS lists the fastest-varying axis first, so the width comes before the height.
        long axes[2] = {kWidth, kHeight};
        fits_create_file(&f, p.c_str(), &status);
        fits_create_img(f, USHORT_IMG, 2, axes, &status);
        std::vector<std::uint16_t> row(kWidth);
        for (int y = 0; y < kHeight; ++y) {
            const auto* line =
                reinterpret_cast<const std::uint16_t*>(Source(1).GetVmImage()->GetImageAdr(0, y, 0, true, false));
            // The line is copied because the source is read through a const pointer, while row is
            // a plain writable buffer to hand to cfitsio.
            std::copy(line, line + kWidth, row.begin());
            // cfitsio counts pixels from 1, so row 0 starts at element 1 and row 1 at 6001.
            fits_write_img(f, TUSHORT, std::int64_t{y} * kWidth + 1, kWidth, row.data(), &status);
        }
        fits_close_file(f, &status);
        // A cfitsio call that receives an error status passes it on without doing its work, so one
        // check after the close covers the whole sequence.
        if (status != 0) std::abort();
        return p;
    }();
    return path;
}

// The file is written before the loop starts, so making it is not timed. The benchmark's argument
// is the compression code handed to TiffFile.
void BM_TiffCtiff(benchmark::State& state) {
    const fs::path& path = TiffFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        // A new image for each pass keeps allocation and release inside the measured time.
        CImage image;
        if (CTiff::Read(Manager(), &image, path) != 0) {
            // The loop must be left after SkipWithError. Ratios drops a run with an error, so no
            // ratio is computed from it.
            state.SkipWithError("CTiff::Read failed");
            break;
        }
        benchmark::DoNotOptimize(image.GetVmImage());
    }
}

void BM_TiffOpencv(benchmark::State& state) {
    const std::string path = TiffFile(static_cast<int>(state.range(0))).string();
    for (auto _ : state) {
        // IMREAD_UNCHANGED keeps the 16-bit samples; the default mode would reduce them to 8 bits
        // and make the comparison unequal. On failure imread returns an empty matrix, hence the
        // test below.
        cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (m.empty()) {
            state.SkipWithError("imread failed");
            break;
        }
        benchmark::DoNotOptimize(m.data);
    }
}

void BM_PngCpng(benchmark::State& state) {
    const fs::path& path = PngFile();
    for (auto _ : state) {
        CImage image;
        if (CPng::Read(Manager(), &image, path) != 0) {
            state.SkipWithError("CPng::Read failed");
            break;
        }
        benchmark::DoNotOptimize(image.GetVmImage());
    }
}

void BM_PngOpencv(benchmark::State& state) {
    // The string is built once outside the loop, so the path conversion is not timed.
    const std::string path = PngFile().string();
    for (auto _ : state) {
        cv::Mat m = cv::imread(path, cv::IMREAD_UNCHANGED);
        if (m.empty()) {
            state.SkipWithError("imread failed");
            break;
        }
        benchmark::DoNotOptimize(m.data);
    }
}

// The flag sets both the stored InheritHistory value and the last argument of ReadFile. The value
// is written before each run, so neither variant inherits the setting of the one before it.
void FitsFront(benchmark::State& state, bool history) {
    const std::string path = FitsFile().string();
    (void)CRegistry::Write("History", "InheritHistory", history ? 1 : 0, CRegistry::TYPE_BOOL);
    for (auto _ : state) {
        CZylImage image;
        CReadParam param;
        param.SetFileTypeDefaulted(path);
        int autoLevel = 0;
        // ReadFile reports success with a nonzero result, the opposite of CTiff::Read and
        // CPng::Read, where 0 is success.
        if (!CZylImageIO::ReadFile(Manager(), &image, path, &param, DataTypeReal32, &autoLevel, 0, history ? 1 : 0)) {
            state.SkipWithError("ReadFile failed");
            break;
        }
        benchmark::DoNotOptimize(image.GetVmImage());
    }
}

void BM_FitsFront(benchmark::State& state) { FitsFront(state, true); }
void BM_FitsFrontNoHistory(benchmark::State& state) { FitsFront(state, false); }

void BM_FitsCfitsio(benchmark::State& state) {
    const std::string path = FitsFile().string();
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0, anynul = 0;
        fits_open_file(&f, path.c_str(), READONLY, &status);
        // The buffer is allocated inside the loop because the front's image is also new on each
        // pass. Plain new[] leaves the floats uninitialised, whereas make_unique would add the
        // cost of zeroing 96 MB.
        std::unique_ptr<float[]> pixels(new float[std::size_t(kWidth) * kHeight]);
        fits_read_img(f, TFLOAT, 1, std::int64_t{kWidth} * kHeight, nullptr, pixels.get(), &anynul, &status);
        fits_close_file(f, &status);
        if (status != 0) {
            state.SkipWithError("cfitsio failed");
            break;
        }
        benchmark::DoNotOptimize(pixels.get());
    }
}

// The argument becomes part of the reported name, as in "tiff_plain/ctiff/0/real_time", which is
// why Ratios::Time looks names up by prefix. Real time is used so that work on other threads is
// counted too.
BENCHMARK(BM_TiffCtiff)->Name("tiff_plain/ctiff")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffOpencv)->Name("tiff_plain/opencv")->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffCtiff)->Name("tiff_lzw/ctiff")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffOpencv)->Name("tiff_lzw/opencv")->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngCpng)->Name("png/cpng")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngOpencv)->Name("png/opencv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsFront)->Name("fits_float/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsFrontNoHistory)->Name("fits_float/front_no_history")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsCfitsio)->Name("fits_float/cfitsio")->Unit(benchmark::kMillisecond)->UseRealTime();

// Keeps each run's time for the ratios.
class Ratios : public benchmark::ConsoleReporter {
public:
    // The base class still prints the usual table after the times are stored. All benchmarks here
    // use milliseconds, so the stored values can be divided directly.
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    // Returns the first time whose name starts with the prefix, or 0 if there is none. The map is
    // sorted and '/' comes before '_', so "fits_float/front" finds "fits_float/front/real_time"
    // ahead of the "front_no_history" entry.
    double Time(const std::string& prefix) const {
        for (const auto& [name, t] : times)
            if (name.rfind(prefix, 0) == 0) return t;
        return 0.0;
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    // A settings store already chosen by the caller is kept. Otherwise both variables are set
    // before the benchmarks run, since FitsFront writes a setting.
    if (!std::getenv("LUMIVEX_SETTINGS_USER")) {
        setenv("LUMIVEX_SETTINGS_USER", (Folder() / "user.reg").c_str(), 1);
        setenv("LUMIVEX_SETTINGS_MACHINE", (Folder() / "machine.reg").c_str(), 1);
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-30s %10s\n", "ours / peer (time)", "ratio");
    const std::pair<const char*, const char*> pairs[] = {{"tiff_plain/ctiff", "tiff_plain/opencv"},
                                                         {"tiff_lzw/ctiff", "tiff_lzw/opencv"},
                                                         {"png/cpng", "png/opencv"},
                                                         {"fits_float/front", "fits_float/cfitsio"},
                                                         {"fits_float/front_no_history", "fits_float/cfitsio"}};
    for (const auto& [ours, peer] : pairs) {
        const double a = reporter.Time(ours), b = reporter.Time(peer);
        // A benchmark that was filtered out or failed has time 0, and its line is left out. Times
        // of 30 and 40 ms print 0.75, so a value below 1 means that ours is faster.
        if (a > 0 && b > 0) std::printf("%-30s %10.2f\n", ours, a / b);
    }
    benchmark::Shutdown();
    std::error_code ec;
    // The error_code overload keeps a failed clean-up from throwing.
    fs::remove_all(Folder(), ec);
    return 0;
}
