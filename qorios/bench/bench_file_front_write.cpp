// Saving a 6000 x 4000 float image through the file front as 16-bit FITS,
// 16-bit LZW TIFF and 16-bit PNG (copy, conversion, write: the whole save)
// against cfitsio's fits_write_img and OpenCV's imwrite of the same
// converted data, in the same run; the ratios are printed after the run.
//
//   fits16/front    CZylImageIO::WriteImageFile, option set: FITS 16-bit,
//                   values that fit (raw conversion), history cards written
//   fits16/cfitsio  fits_create_file + fits_write_img(TSHORT) of the
//                   converted 16-bit rows (BZERO 32768)
//   tiff16/front    option set: TIFF 16-bit LZW, Intel order
//   tiff16/opencv   cv::imwrite of the converted 16-bit data, LZW
//   png16/front     option set: PNG 16-bit, level 6 (option value 7)
//   png16/opencv    cv::imwrite of the converted data, level 6
//
// The peers are handed data already converted; the front's times include
// its own min/max pass and conversion. Files go to a private folder under
// TMPDIR (page cache). Settings come from a private store.
#include "qorios/WriteParam.h"
#include "qorios/ZylImageIO.h"

#include "qorimg/ZylImage.h"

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

void Front(benchmark::State& state, const char* name, void (*set)(CWriteParam&)) {
    CZylImage& image = Source();
    const std::string path = (Folder() / name).string();
    CWriteParam param;
    param.m_bShowDialog = 0;
    param.m_bQuiet = 1;
    set(param);
    for (auto _ : state) {
        if (!CZylImageIO::WriteImageFile(&image, path, &param)) {
            state.SkipWithError("WriteImageFile failed");
            break;
        }
    }
}

void BM_FitsFront(benchmark::State& state) {
    Front(state, "front.fits", [](CWriteParam& p) { p.m_nFitsBitsPixel = DataTypeInt16; });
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

void BM_FitsCfitsio(benchmark::State& state) {
    const cv::Mat& m = Converted();
    const std::string path = "!" + (Folder() / "cfitsio.fits").string();  // "!" overwrites
    for (auto _ : state) {
        fitsfile* f = nullptr;
        int status = 0;
        long axes[2] = {kWidth, kHeight};
        fits_create_file(&f, path.c_str(), &status);
        fits_create_img(f, USHORT_IMG, 2, axes, &status);
        fits_write_img(f, TUSHORT, 1, std::int64_t{kWidth} * kHeight,
                       const_cast<std::uint16_t*>(m.ptr<std::uint16_t>(0)), &status);
        fits_close_file(f, &status);
        if (status != 0) {
            state.SkipWithError("cfitsio failed");
            break;
        }
    }
}

void Opencv(benchmark::State& state, const char* name, std::vector<int> params) {
    const cv::Mat& m = Converted();
    const std::string path = (Folder() / name).string();
    for (auto _ : state) {
        if (!cv::imwrite(path, m, params)) {
            state.SkipWithError("imwrite failed");
            break;
        }
    }
}
void BM_TiffOpencv(benchmark::State& state) { Opencv(state, "opencv.tif", {cv::IMWRITE_TIFF_COMPRESSION, 5}); }
void BM_PngOpencv(benchmark::State& state) { Opencv(state, "opencv.png", {cv::IMWRITE_PNG_COMPRESSION, 6}); }

}  // namespace

BENCHMARK(BM_FitsFront)->Name("fits16/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FitsCfitsio)->Name("fits16/cfitsio")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffFront)->Name("tiff16/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_TiffOpencv)->Name("tiff16/opencv")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngFront)->Name("png16/front")->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PngOpencv)->Name("png16/opencv")->Unit(benchmark::kMillisecond)->UseRealTime();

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
    std::printf("\n%-8s %14s\n", "format", "front/peer");
    for (const char* f : {"fits16", "tiff16", "png16"}) {
        const std::string front = std::string(f) + "/front/real_time";
        double peer = 0;
        for (const auto& [k, v] : reporter.times)
            if (k.rfind(std::string(f) + "/", 0) == 0 && k.find("/front") == std::string::npos) peer = v;
        const auto it = reporter.times.find(front);
        if (it != reporter.times.end() && peer > 0) std::printf("%-8s %14.2f\n", f, it->second / peer);
    }
    fs::remove_all(Folder());
    return 0;
}
