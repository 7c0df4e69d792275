// The measurements against their peers in one run: the focus measure of a
// 6000 x 4000 frame by both paths against two cv::GaussianBlur with
// cv::absdiff and cv::mean; the matching search (window 16, refined) on
// 2048 x 2048 against cv::matchTemplate (TM_SQDIFF) over the same shifts;
// the guide-error evaluation of a 6000 x 4000 star field against
// SExtractor and photutils' DAOStarFinder (with the positions' agreement);
// Calc with median and CalcSky of a 1000 x 1000 rectangle and AutoSelect of
// the frame against numpy (bench_measurement_peers.py, timed inside
// Python). After the run each time over its peer's is printed.
//
// LUMIVEX_BENCH_MEASURE_WIDTH / _HEIGHT give another frame size (quick
// runs); HL_NUM_THREADS the thread count of every side (default 8).
#include "BenchSupport.h"
#include "ChildProcess.h"
#include "ThreadWaits.h"
#include "platform/CLocaleText.h"
#include "qorcim/VmManager.h"
#include "qorimg/ImgEvaluateFocus.h"
#include "qorimg/ImgEvaluateGuideError.h"
#include "qorimg/ImgMatching.h"
#include "qorimg/ImgPixelInfo.h"
#include "qorimg/ImgSkySelect.h"
#include "qorimg/KernelRuntime.h"
#include "qorsys/QorSys.h"

#include <benchmark/benchmark.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Policy = CVmManager::AllocationPolicy;
using lumivex::bench::TimeMean;
using lumivex::bench::Times;

// An unset variable gives the fallback. Text that is not a number reads as 0 and, like any small
// value, is raised to 64, a size at which StarField still places one star.
int Env(const char* name, int fallback) {
    const char* v = std::getenv(name);
    return v ? std::max(64, std::atoi(v)) : fallback;
}

std::filesystem::path MakeTempDir(const char* stem) {
    std::string pattern = (std::filesystem::temp_directory_path() / (std::string(stem) + "-XXXXXX")).string();
    // mkdtemp replaces the six X characters in place, so it needs the string's own writable
    // buffer. The changed string is then the path returned.
    if (!mkdtemp(pattern.data())) std::abort();
    return pattern;
}

// Each manager gets its own temporary swap directory, so the two that Data keeps side by side do
// not share one.
std::shared_ptr<CVmManager> Manager(Policy policy) {
    auto c = CVmManagerConfiguration::DefaultConfiguration();
    c->memory_ratio = 0;
    c->min_memory_size = 4096;
    c->block_size = 1 << 20;
    c->avail_phys_memory = false;
    c->vm_drive = MakeTempDir("measure-swap").string();
    auto m = CVmManager::Create(std::move(c));
    m->SetAllocationPolicy(policy);
    return m;
}

// Mixes the bits of an index into a repeatable pseudo-random number. Since there is no generator
// state, a pixel's noise depends only on its index and not on the order of filling. The unsigned
// multiplications are meant to wrap around.
std::uint32_t Hash(std::uint32_t v) {
    v ^= v >> 16;
    v *= 0x7feb352dU;
    v ^= v >> 15;
    v *= 0x846ca68bU;
    return v ^ (v >> 16);
}

// A star field: background 100 with noise of about 2, a star of sigma 2
// every 60 pixels on a jittered grid, brightness between 300 and 1500.
std::vector<float> StarField(int w, int h) {
    std::vector<float> v(std::size_t(w) * h);
    // The noise is uniform from 0 to 6.993, which has a standard deviation of 7 / sqrt(12), about
    // 2.02. It only adds, so the mean background is near 103.5.
    for (std::size_t i = 0; i < v.size(); ++i) v[i] = 100.0f + float(Hash(std::uint32_t(i)) % 1000) / 1000.0f * 7.0f;
    for (int gy = 30; gy < h - 30; gy += 60)
        for (int gx = 30; gx < w - 30; gx += 60) {
            // One hash supplies three values, split off like digits. For k = 1000 these are 13, 5
            // and 2, so the star sits 3.3 pixels right of and 5.2 above its grid point with
            // brightness 302. The fractions 0.3 and 0.2 keep the centres off whole pixels.
            const std::uint32_t k = Hash(std::uint32_t(gy * 7919 + gx));
            const double cx = gx + (k % 21) - 10 + 0.3, cy = gy + (k / 21 % 21) - 10 - 0.2;
            const double a = 300.0 + (k / 441 % 1200);
            // The box reaches 9 pixels, or 4.5 sigma, and the divisor 8 is twice sigma squared. No
            // bounds check is needed: grid points stay 30 pixels from the edges, and jitter and
            // box together use up about 20 of them.
            for (int y = int(cy) - 9; y <= int(cy) + 9; ++y)
                for (int x = int(cx) - 9; x <= int(cx) + 9; ++x)
                    v[std::size_t(y) * w + x] +=
                        float(a * std::exp(-((x - cx) * (x - cx) + (y - cy) * (y - cy)) / 8.0));
        }
    return v;
}

// Evaluates the pattern at x - shiftX and y - shiftY, so it moves by exactly the given shift
// without interpolation. With 5 and -3, what the reference shows at 100, 100 appears at 105, 97.
std::vector<float> Smooth(int n, int shiftX, int shiftY) {
    std::vector<float> v(std::size_t(n) * n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            const double sx = x - shiftX, sy = y - shiftY;
            v[std::size_t(y) * n + x] = float(500.0 + 200.0 * std::sin(0.05 * sx) * std::cos(0.07 * sy) +
                                              50.0 * std::sin(0.013 * sx * 0.7 + 0.021 * sy));
        }
    return v;
}

std::unique_ptr<CZylImage> Image(const std::shared_ptr<CVmManager>& m, int w, int h, const std::vector<float>& v) {
    auto image = std::make_unique<CZylImage>(m, DataTypeReal32, w, h, 1, 1.0, 0.0, 1);
    for (int y = 0; y < h; ++y) {
        // The handle holds one row and lets it go at the end of the loop body, so rows are locked
        // one after another and not all together.
        CVmImage::AutoReleaseHandle pin = image->ScopedHandle();
        float* row = image->GetImageAdr(0, y, 0, CZylImage::ModeLock, pin);
        std::copy(v.begin() + std::ptrdiff_t(y) * w, v.begin() + std::ptrdiff_t(y + 1) * w, row);
    }
    (void)image->SetLevel(0, 0.0, 2000.0);
    return image;
}

// The order of the members matters, as each is initialised from earlier ones: the size before the
// field, the managers and the field before the images. fieldMat wraps the memory of field without
// copying, so field must not be resized later. Both images of the field hold the same pixels and
// differ only in their layout.
struct Data {
    int w = Env("LUMIVEX_BENCH_MEASURE_WIDTH", 6000), h = Env("LUMIVEX_BENCH_MEASURE_HEIGHT", 4000);
    int m = 2048;
    std::filesystem::path dir = MakeTempDir("measure-frames");
    std::shared_ptr<CVmManager> whole = Manager(Policy::PerPlane), blocks = Manager(Policy::FixedSize);
    std::vector<float> field = StarField(w, h);
    std::unique_ptr<CZylImage> wholeField = Image(whole, w, h, field), blockField = Image(blocks, w, h, field);
    cv::Mat fieldMat = cv::Mat(h, w, CV_32F, field.data());
    std::vector<float> ref = Smooth(m, 0, 0), moved = Smooth(m, 5, -3);
    std::unique_ptr<CZylImage> refImage = Image(whole, m, m, ref), movedImage = Image(whole, m, m, moved);
    // Filled by BM_GuideError_Ours and read by main after the run. It stays empty if that
    // benchmark is filtered out.
    CStarPosEx stars;
    // The measured rectangle: 1000 x 1000 about the centre (smaller on
    // small frames); the peers script takes the same.
    CRect Region() const {
        // The full frame gives columns 2500 to 3500 and rows 1500 to 2500. A frame of 640 x 480
        // limits the side to 240 and gives 200 to 440 and 120 to 360.
        const int s = std::min({1000, w / 2, h / 2});
        return CRect{w / 2 - s / 2, h / 2 - s / 2, w / 2 - s / 2 + s, h / 2 - s / 2 + s};
    }

    Data() {
        // Raw floats, row after row, for the Python peers. The temporary stream closes at the end
        // of the statement, so the file is complete long before they read it.
        std::ofstream(dir / "field.f32", std::ios::binary)
            .write(reinterpret_cast<const char*>(field.data()), std::streamsize(field.size() * sizeof(float)));
    }
};

Data& Shared() {
    static Data d;
    return d;
}

void BM_Focus_Pipeline(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "focus_pipeline",
             [&] { benchmark::DoNotOptimize(CImgEvaluateFocus::Do(*d.wholeField, nullptr, 0)); });
}

void BM_Focus_Rows(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "focus_rows", [&] { benchmark::DoNotOptimize(CImgEvaluateFocus::Do(*d.blockField, nullptr, 0)); });
}

// Size 0, 0 lets OpenCV derive the kernel size from sigma. The matrices are local to the lambda,
// so their allocation counts in each pass.
void BM_Focus_OpenCV(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "focus_opencv", [&] {
        cv::Mat a, b, diff;
        cv::GaussianBlur(d.fieldMat, a, cv::Size(0, 0), 1.0);
        cv::GaussianBlur(d.fieldMat, b, cv::Size(0, 0), 10.0);
        cv::absdiff(a, b, diff);
        benchmark::DoNotOptimize(cv::mean(diff(cv::Rect(10, 10, d.w - 20, d.h - 20))));
    });
}

void BM_Matching_Ours(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "matching", [&] {
        // x and y receive the shift found. Only the time is of interest here, so they are not
        // compared with the known shift of 5 and -3.
        double x = 0, y = 0;
        benchmark::DoNotOptimize(CImgMatching::Do(*d.movedImage, d.refImage.get(), &x, &y, 16, 1, 0));
    });
}

void BM_Matching_OpenCV(benchmark::State& state) {
    Data& d = Shared();
    // The same 17 x 17 whole shifts: the moved image without an 8-pixel
    // border slid over the reference.
    cv::Mat ref(d.m, d.m, CV_32F, d.ref.data()), moved(d.m, d.m, CV_32F, d.moved.data());
    // Cutting 8 pixels from each side leaves 2032, and 2048 - 2032 + 1 = 17 positions per axis. No
    // shift corresponds to position 8, 8; the shift of 5 and -3 built into the data puts the best
    // match at 3, 11.
    const cv::Mat templ = moved(cv::Rect(8, 8, d.m - 16, d.m - 16));
    TimeMean(state, "matching_opencv", [&] {
        cv::Mat result;
        cv::matchTemplate(ref, templ, result, cv::TM_SQDIFF);
        double lo = 0;
        cv::Point at;
        // With squared differences the best match is the smallest value, so the position of the
        // minimum is taken.
        cv::minMaxLoc(result, &lo, nullptr, &at);
        benchmark::DoNotOptimize(at);
    });
}

void BM_GuideError_Ours(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "guide_error", [&] {
        int ok = 0;
        benchmark::DoNotOptimize(CImgEvaluateGuideError::Evaluate(d.wholeField.get(), &ok, &d.stars));
    });
}

void BM_CalcMedian_Ours(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "calc_median", [&] {
        // The result arrays have room for three planes. The field has one, so its median is in the
        // first element.
        double mx[3], mn[3], mean[3], sd[3], med[3];
        CImgPixelInfo::Calc(*d.wholeField, d.Region(), mx, mn, mean, sd, med);
        benchmark::DoNotOptimize(med[0]);
    });
}

void BM_CalcSky_Ours(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "calc_sky", [&] {
        double mx[3], mn[3], mean[3], sd[3], med[3];
        CImgPixelInfo::CalcSky(*d.wholeField, d.Region(), mx, mn, mean, sd, med);
        benchmark::DoNotOptimize(med[0]);
    });
}

void BM_AutoSelect_Ours(benchmark::State& state) {
    Data& d = Shared();
    TimeMean(state, "auto_select", [&] {
        CRect r;
        benchmark::DoNotOptimize(CImgSkySelect::AutoSelect(*d.wholeField, &r, 0));
    });
}

#define LUMIVEX_BENCH(f) BENCHMARK(f)->Unit(benchmark::kMillisecond)->UseRealTime()
LUMIVEX_BENCH(BM_Focus_Pipeline)->Iterations(5);
LUMIVEX_BENCH(BM_Focus_OpenCV)->Iterations(5);
LUMIVEX_BENCH(BM_Focus_Rows)->Iterations(2);
LUMIVEX_BENCH(BM_Matching_Ours)->Iterations(3);
LUMIVEX_BENCH(BM_Matching_OpenCV)->Iterations(3);
LUMIVEX_BENCH(BM_GuideError_Ours)->Iterations(3);
LUMIVEX_BENCH(BM_CalcMedian_Ours)->Iterations(10);
LUMIVEX_BENCH(BM_CalcSky_Ours)->Iterations(10);
LUMIVEX_BENCH(BM_AutoSelect_Ours)->Iterations(2);

// Distances from each of our stars to the nearest peer position: the
// median and the largest.
void Agreement(const CStarPosEx& ours, const std::vector<double>& xy, const char* peer) {
    std::vector<double> d;
    for (const CStarPos& s : ours.stars) {
        // Compares each star with each peer position, which is quick enough for the few thousand
        // stars of a full frame. If a peer gave no positions, the distances keep their starting
        // value of 1e9 and show up as such in the output.
        double best = 1e9;
        for (std::size_t i = 0; i + 1 < xy.size(); i += 2)
            best = std::min(best, std::hypot(s.x - 0.5 - xy[i], s.y - 0.5 - xy[i + 1]));
        d.push_back(best);
    }
    if (d.empty()) return;
    std::sort(d.begin(), d.end());
    std::printf("positions against %-14s %zu stars, median %.3f px, largest %.3f px\n", peer, d.size(), d[d.size() / 2],
                d.back());
}

}  // namespace

int main(int argc, char** argv) {
    // Stands before benchmark::Initialize, which removes the flags it recognises from argv, so
    // this call still sees the full command line.
    lumivex::platform::RestartWithShortThreadWaits(argv);
    // OpenCV, the row-based code and the kernels each have a thread setting of their own. All
    // three get the same number, or the ratios would compare unequal resources.
    const int threads = lumivex::bench::KernelThreads();
    cv::setNumThreads(threads);
    CParallel::SetMaxThreads(threads);
    (void)lumivex::ImgKernelRuntime().SetThreadCount(threads);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    Data& d = Shared();
    std::map<std::string, double> peers;
    std::map<std::string, std::vector<double>> positions;
    {
        // The child process starts after the benchmarks so that they do not disturb each other. It
        // receives the directory with field.f32 and the frame size, since the raw file does not
        // contain its dimensions.
        const auto run = lumivex::test::RunChild(
            {LUMIVEX_PYTHON, LUMIVEX_MEASURE_PEERS, d.dir.string(), std::to_string(d.w), std::to_string(d.h), "3"});
        std::istringstream lines(run.out);
        std::string line;
        while (std::getline(lines, line)) {
            std::istringstream words(line);
            std::string name, value;
            words >> name;
            // The output is read line by line. A line starting with "positions_" carries a flat
            // list of x and y values; for any other line the second word is its time, as in
            // "sextractor 812.5". Lines with a single word are ignored.
            if (name.rfind("positions_", 0) == 0) {
                while (words >> value) positions[name].push_back(lumivex::text::strtod_c(value.c_str()));
            } else if (words >> value) {
                peers[name] = lumivex::text::strtod_c(value.c_str());
            }
        }
    }
    auto& t = Times();
    // Puts the Python times beside the ones measured here, so the table below finds both kinds of
    // peer in one map.
    for (const auto& [k, v] : peers) t[k] = v;
    const struct {
        const char *row, *peer;
    } ratios[] = {
        {"focus_pipeline", "focus_opencv"}, {"focus_rows", "focus_opencv"},       {"matching", "matching_opencv"},
        {"guide_error", "sextractor"},      {"guide_error", "photutils_dao"},     {"calc_median", "numpy_calc_median"},
        {"calc_sky", "numpy_calc_sky"},     {"auto_select", "numpy_auto_select"},
    };
    std::printf("\n%d threads, frame %d x %d\n%-16s %-20s %10s %10s %10s\n", threads, d.w, d.h, "run", "peer", "ms",
                "peer ms", "ratio");
    for (const auto& r : ratios) {
        // Looking with count first avoids creating empty entries. A missing time prints as 0, and
        // without a peer time the ratio is 0 as well, which avoids a division by zero. The ratio
        // is our time over the peer's, so 50 ms against 100 ms gives 0.500 and smaller is better.
        const double a = t.count(r.row) ? t[r.row] : 0.0, b = t.count(r.peer) ? t[r.peer] : 0.0;
        std::printf("%-16s %-20s %10.2f %10.2f %10.3f\n", r.row, r.peer, a, b, b > 0 ? a / b : 0.0);
    }
    // Indexing creates an empty list when the peer printed no positions, so the call is valid in
    // that case too.
    Agreement(d.stars, positions["positions_sextractor"], "SExtractor");
    Agreement(d.stars, positions["positions_dao"], "DAOStarFinder");
    return 0;
}
