// Saving a 6000 x 4000 float image through the file front as 16-bit FITS,
// 16-bit LZW TIFF and 16-bit PNG, and a colour one with fractions as 16-bit
// FITS (copy, conversion, write: the whole save)
// against cfitsio's fits_write_img and OpenCV's imwrite of the same
// converted data, in the same run; the ratios are printed after the run.
//
//   fits16/front          CZylImageIO::WriteImageFile, option set: FITS
//                         16-bit, values that fit (raw conversion), history
//                         cards written
//   fits16/cfitsio        fits_create_file + fits_write_img(TUSHORT) of the
//                         converted 16-bit rows (BZERO 32768)
//   fits16rgb/front       option set: FITS 16-bit, raw conversion, of a
//                         6000 x 4000 x 3 float frame with fractions on a
//                         sky of 1000 +- 20 (each plane measured for what
//                         the rounding takes away, nothing asked)
//   fits16rgb/cfitsio     fits_write_img(TSHORT) of its converted planes
//   fits16rgb/whole       the same save of that frame in whole numbers (its
//                         values cut, held as 16-bit samples), which has no
//                         fractions to measure: the float save beside it
//                         shows what measuring the rounding costs
//   tiff16/front          option set: TIFF 16-bit LZW, Intel order
//   tiff16/opencv         cv::imwrite of the converted 16-bit data, LZW
//   png16/front           option set: PNG 16-bit, level 6 (option value 7)
//   png16/opencv          cv::imwrite of the converted data, level 6
//   <format>/<peer>_fsync the peer's write, then fsync(2) of its file
//
// The front writes a new file beside the target, puts it on the disk with
// fsync and renames it over the target, so that a failed or interrupted
// save never costs the user the file that was there; on a real disk that
// flush is most of a FITS save's time. The peers write in place and leave
// their data in the page cache, so the fair peer is the "_fsync" one: the
// first ratio printed compares with it, the second with the bare peer.
//
// The peers are handed data already converted; the front's times include
// its own min/max pass and conversion. Files go to a private folder under
// TMPDIR; their sizes are printed after the run. Settings come from a
// private store.
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"

#include <benchmark/benchmark.h>
#include <fitsio.h>
#include <opencv2/imgcodecs.hpp>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 6000;
constexpr int kHeight = 4000;

fs::path Folder() {
    static const fs::path dir = [] {
        std::string tmpl = (fs::temp_directory_path() / "bench-front-write-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) std::abort();
        return fs::path(tmpl);
    }();
    return dir;
}

std::shared_ptr<CVmManager> Manager() {
    static const auto manager = CVmManager::Create(CVmManagerConfiguration::DefaultConfiguration());
    return manager;
}

// Smooth ramps with noise in the low bits, 0 ... 60000.
CZylImage& Source() {
    static const std::unique_ptr<CZylImage> image = [] {
        auto im = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, 1, 1.0, 0.0, 1);
        std::mt19937 rng(42);
        for (int y = 0; y < kHeight; ++y) {
            auto* line = reinterpret_cast<float*>(im->GetVmImage()->GetImageAdr(0, y, 0, false, false));
            for (int x = 0; x < kWidth; ++x) line[x] = static_cast<float>((x * 7 + y * 3) % 60000 + (rng() & 0x3F));
        }
        double mn = 0, mx = 0;
        im->GetMinMax(0, &mn, &mx);
        if (!im->SetLevel(0, mn, mx, 1.0)) std::abort();
        return im;
    }();
    return *image;
}

// Three planes of a sky of 1000 +- 20 (a plane's own level) with
// fractions.
CZylImage& ColourSource() {
    static const std::unique_ptr<CZylImage> image = [] {
        auto im = std::make_unique<CZylImage>(Manager(), DataTypeReal32, kWidth, kHeight, 3, 1.0, 0.0, 1);
        std::mt19937 rng(43);
        std::normal_distribution<float> sky(0.0f, 20.0f);
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < kHeight; ++y) {
                auto* line = reinterpret_cast<float*>(im->GetVmImage()->GetImageAdr(0, y, p, false, false));
                for (int x = 0; x < kWidth; ++x) line[x] = 1000.0f + 100.0f * static_cast<float>(p) + sky(rng);
            }
            double mn = 0, mx = 0;
            im->GetMinMax(p, &mn, &mx);
            if (!im->SetLevel(p, mn, mx, 1.0)) std::abort();
        }
        return im;
    }();
    return *image;
}

// The colour frame in whole numbers, held as unsigned 16-bit samples.
CZylImage& WholeColourSource() {
    static const std::unique_ptr<CZylImage> image = [] {
        auto im = std::make_unique<CZylImage>(Manager(), DataTypeInt16, kWidth, kHeight, 3, 1.0, 0.0, 0);
        for (int p = 0; p < 3; ++p) {
            for (int y = 0; y < kHeight; ++y) {
                const auto* from =
                    reinterpret_cast<const float*>(ColourSource().GetVmImage()->GetImageAdr(0, y, p, true, false));
                auto* line = reinterpret_cast<std::uint16_t*>(im->GetVmImage()->GetImageAdr(0, y, p, false, false));
                for (int x = 0; x < kWidth; ++x) line[x] = static_cast<std::uint16_t>(from[x]);
            }
            double mn = 0, mx = 0;
            im->GetMinMax(p, &mn, &mx);
            if (!im->SetLevel(p, mn, mx, 1.0)) std::abort();
        }
        return im;
    }();
    return *image;
}

// Its planes as the raw conversion writes them: whole parts, signed.
const std::vector<std::int16_t>& ColourConverted() {
    static const std::vector<std::int16_t> data = [] {
        std::vector<std::int16_t> out;
        out.reserve(std::size_t{3} * kWidth * kHeight);
        for (int p = 0; p < 3; ++p)
            for (int y = 0; y < kHeight; ++y) {
                const auto* line =
                    reinterpret_cast<const float*>(ColourSource().GetVmImage()->GetImageAdr(0, y, p, true, false));
                for (int x = 0; x < kWidth; ++x) out.push_back(static_cast<std::int16_t>(line[x]));
            }
        return out;
    }();
    return data;
}

// The source converted once for the peers: unsigned 16-bit values.
const cv::Mat& Converted() {
    static const cv::Mat mat = [] {
        cv::Mat m(kHeight, kWidth, CV_16UC1);
        for (int y = 0; y < kHeight; ++y) {
            const auto* line = reinterpret_cast<const float*>(Source().GetVmImage()->GetImageAdr(0, y, 0, true, false));
            auto* out = m.ptr<std::uint16_t>(y);
            for (int x = 0; x < kWidth; ++x) out[x] = static_cast<std::uint16_t>(line[x]);
        }
        return m;
    }();
    return mat;
}

// `fresh`: each save as the first, to a file that is not the image's own (a
// save back over it would keep its form instead).
void Front(benchmark::State& state, const char* name, void (*set)(CWriteParam&), CZylImage& image = Source(),
           bool fresh = false) {
    const std::string path = (Folder() / name).string();
    CWriteParam param;
    param.m_bShowDialog = 0;
    param.m_bQuiet = 1;
    set(param);
    for (auto _ : state) {
        if (fresh) image.SetOrgFileName({});
        if (!CZylImageIO::WriteImageFile(&image, path, &param)) {
            state.SkipWithError("WriteImageFile failed");
            break;
        }
    }
}

void BM_FitsFront(benchmark::State& state) {
    Front(state, "front.fits", [](CWriteParam& p) { p.m_nFitsBitsPixel = DataTypeInt16; });
}
void BM_FitsRgbFront(benchmark::State& state) {
    Front(
        state, "front_rgb.fits",
        [](CWriteParam& p) {
            p.m_nFitsBitsPixel = DataTypeInt16;
            p.m_nFitsBitsLevel = ImageChangeBitsLevel::Raw;
        },
        ColourSource(), true);
}
void BM_FitsRgbWhole(benchmark::State& state) {
    Front(
        state, "front_rgb_whole.fits",
        [](CWriteParam& p) {
            p.m_nFitsBitsPixel = DataTypeInt16;
            p.m_nFitsBitsLevel = ImageChangeBitsLevel::Raw;
        },
        WholeColourSource(), true);
}
void BM_TiffFront(benchmark::State& state) {
    Front(state, "front.tif", [](CWriteParam& p) {
        p.m_nTiffBitsPixel = 16;
        p.m_nTiffCompress = 1;
    });
}
void BM_PngFront(benchmark::State& state) {
    Front(state, "front.png", [](CWriteParam& p) {
        p.m_nPngBitsPixel = 16;
        p.m_nPngCompression = 7;
    });
}

// The file's data on the disk, as the front's writers leave theirs.
bool Sync(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void Cfitsio(benchmark::State& state, const char* name, bool sync) {
    const cv::Mat& m = Converted();
    const std::string file = (Folder() / name).string();
    const std::string path = "!" + file;  // "!" overwrites
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        long axes[2] = {kWidth, kHeight};
        fits_create_file(&f, path.c_str(), &status);
        fits_create_img(f, USHORT_IMG, 2, axes, &status);
        fits_write_img(f, TUSHORT, 1, std::int64_t{kWidth} * kHeight,
                       const_cast<std::uint16_t*>(m.ptr<std::uint16_t>(0)), &status);
        fits_close_file(f, &status);
        if (status != 0 || (sync && !Sync(file))) {
            state.SkipWithError("cfitsio failed");
            break;
        }
    }
}
void CfitsioRgb(benchmark::State& state, const char* name, bool sync) {
    const std::vector<std::int16_t>& data = ColourConverted();
    const std::string file = (Folder() / name).string();
    const std::string path = "!" + file;
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        long axes[3] = {kWidth, kHeight, 3};
        fits_create_file(&f, path.c_str(), &status);
        fits_create_img(f, SHORT_IMG, 3, axes, &status);
        fits_write_img(f, TSHORT, 1, static_cast<LONGLONG>(data.size()), const_cast<std::int16_t*>(data.data()),
                       &status);
        fits_close_file(f, &status);
        if (status != 0 || (sync && !Sync(file))) {
            state.SkipWithError("cfitsio failed");
            break;
        }
    }
}
void BM_FitsCfitsio(benchmark::State& state) { Cfitsio(state, "cfitsio.fits", false); }
void BM_FitsCfitsioFsync(benchmark::State& state) { Cfitsio(state, "cfitsio_fsync.fits", true); }
void BM_FitsRgbCfitsio(benchmark::State& state) { CfitsioRgb(state, "cfitsio_rgb.fits", false); }
void BM_FitsRgbCfitsioFsync(benchmark::State& state) { CfitsioRgb(state, "cfitsio_rgb_fsync.fits", true); }

void Opencv(benchmark::State& state, const char* name, std::vector<int> params, bool sync) {
    const cv::Mat& m = Converted();
    const std::string path = (Folder() / name).string();
    for (auto _ : state) {
        if (!cv::imwrite(path, m, params) || (sync && !Sync(path))) {
            state.SkipWithError("imwrite failed");
            break;
        }
    }
}
void BM_TiffOpencv(benchmark::State& state) { Opencv(state, "opencv.tif", {cv::IMWRITE_TIFF_COMPRESSION, 5}, false); }
void BM_TiffOpencvFsync(benchmark::State& state) {
    Opencv(state, "opencv_fsync.tif", {cv::IMWRITE_TIFF_COMPRESSION, 5}, true);
}
void BM_PngOpencv(benchmark::State& state) { Opencv(state, "opencv.png", {cv::IMWRITE_PNG_COMPRESSION, 6}, false); }
void BM_PngOpencvFsync(benchmark::State& state) {
    Opencv(state, "opencv_fsync.png", {cv::IMWRITE_PNG_COMPRESSION, 6}, true);
}

}  // namespace

BENCHMARK(BM_FitsFront)->Name("fits16/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsCfitsio)->Name("fits16/cfitsio")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsCfitsioFsync)->Name("fits16/cfitsio_fsync")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsRgbFront)->Name("fits16rgb/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsRgbWhole)->Name("fits16rgb/whole")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsRgbCfitsio)->Name("fits16rgb/cfitsio")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsRgbCfitsioFsync)->Name("fits16rgb/cfitsio_fsync")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffFront)->Name("tiff16/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffOpencv)->Name("tiff16/opencv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffOpencvFsync)->Name("tiff16/opencv_fsync")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngFront)->Name("png16/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngOpencv)->Name("png16/opencv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngOpencvFsync)->Name("png16/opencv_fsync")->Unit(benchmark::kMillisecond)->UseRealTime();

namespace {

// Keeps each run's time for the ratios.
class Ratios : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& r : runs)
            if (!r.error_occurred) times[r.benchmark_name()] = r.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
    const fs::path store = Folder() / "settings";
    setenv("LUMIVEX_SETTINGS_USER", (store / "user.reg").c_str(), 1);
    setenv("LUMIVEX_SETTINGS_MACHINE", (store / "machine.reg").c_str(), 1);
    benchmark::Initialize(&argc, argv);
    Ratios reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::printf("\n%-8s %20s %14s\n", "format", "front/(peer+fsync)", "front/peer");
    const auto time = [&](const std::string& name) {
        const auto it = reporter.times.find(name + "/real_time");
        return it == reporter.times.end() ? 0.0 : it->second;
    };
    for (const auto& [format, peer] :
         {std::pair{"fits16", "cfitsio"}, {"fits16rgb", "cfitsio"}, {"tiff16", "opencv"}, {"png16", "opencv"}}) {
        const std::string f = format, p = peer;
        const double front = time(f + "/front"), synced = time(f + "/" + p + "_fsync"), bare = time(f + "/" + p);
        if (front > 0 && synced > 0 && bare > 0)
            std::printf("%-8s %20.2f %14.2f\n", format, front / synced, front / bare);
    }
    // The colour frame with fractions against the same frame in whole
    // numbers: what the measure of the rounding adds to the save.
    if (const double frac = time("fits16rgb/front"), whole = time("fits16rgb/whole"); frac > 0 && whole > 0)
        std::printf("\nfits16rgb front/whole %.2f\n", frac / whole);
    std::printf("\n%-20s %12s\n", "file", "bytes");
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(Folder(), ec))
        if (entry.is_regular_file(ec)) {
            std::printf("%-20s %12ju\n", entry.path().filename().c_str(),
                        static_cast<std::uintmax_t>(entry.file_size(ec)));
        }
    fs::remove_all(Folder());
    return 0;
}
