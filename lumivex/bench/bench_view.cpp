// The display bitmap of a 6000 x 4000 float image, grey and colour, gamma off
// and on: built by the kernel path, the four-wide row path and the per-pixel
// row path, against a plain conversion of the same planes into a QImage (a
// straightforward level loop, then convertToFormat) with its drawImage, all
// in the same run; then one progressive-redraw band of about 200 000 pixels
// and one full progressive pass over a 1920 x 1080 view. Ratios are printed
// after the run; last, the bitmap a view holds for what it shows against a
// bitmap of the whole image, rendered and drawn.
#include "BenchSupport.h"
#include "lumivex/ImageBuffer.h"
#include "lumivex/PreviewBands.h"
#include "lumivex/ViewInfo.h"
#include "qorcim/VmManager.h"
#include "qorimg/ZylImage.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

namespace {

using lumivex::CImageBuffer;
using Path = CImageBuffer::Path;

constexpr int kW = 6000, kH = 4000;
constexpr int kClientW = 1920, kClientH = 1080;

std::shared_ptr<CVmManager> Manager(CVmManager::AllocationPolicy policy) {
    static std::map<int, std::shared_ptr<CVmManager>> managers;
    auto& m = managers[int(policy)];
    if (!m) {
        auto c = CVmManagerConfiguration::DefaultConfiguration();
        c->memory_ratio = 0;
        c->min_memory_size = 4096;
        c->avail_phys_memory = false;
        c->vm_drive = std::filesystem::temp_directory_path().string();
        m = CVmManager::Create(std::move(c));
        m->SetAllocationPolicy(policy);
    }
    return m;
}

// One image per shape and policy, made once: values -100 .. 1099 against the
// levels 0 .. 1000, gamma 2.2 with per-colour curves when asked.
std::shared_ptr<CZylImage> Image(int planes, bool kernel, bool gamma) {
    static std::map<int, std::shared_ptr<CZylImage>> images;
    auto& im = images[planes * 2 + (kernel ? 1 : 0)];
    if (!im) {
        const auto policy = kernel ? CVmManager::AllocationPolicy::PerPlane : CVmManager::AllocationPolicy::FixedSize;
        im = std::make_shared<CZylImage>(Manager(policy), DataTypeReal32, kW, kH, planes, 1.0, 0.0, 1);
        for (int p = 0; p < planes; ++p) {
            for (int y = 0; y < kH; ++y) {
                float* row = im->GetImageAdr(0, y, p, CZylImage::ModeWrite, nullptr);
                for (int x = 0; x < kW; ++x) row[x] = float((x * 7 + y * 13 + p * 101) % 1200) - 100.f;
            }
            im->SetLevel(p, 0.0, 1000.0);
        }
    }
    CGamma* g = im->GetGammaPtr();
    g->SetGamma(2.2);
    g->SetColor(1.0, 0.9, 1.1);
    g->Calc();
    im->SetGammaEnable(gamma ? 1 : 0);
    return im;
}

QImage Wrap(const lumivex::DisplayBitmap& b) {
    return QImage(b.store.data(), b.width, b.height, qsizetype(b.Stride()), QImage::Format_BGR888);
}

// The bitmap built by a path, then drawn as the view draws it at code 1.
void Build(benchmark::State& state, int planes, bool gamma, Path path) {
    const auto im = Image(planes, path == Path::Kernel, gamma);
    CImageBuffer buf;
    if (!buf.Create(kW, kH, 24)) return state.SkipWithError("no bitmap");
    buf.SetPath(path);
    QImage canvas(kClientW, kClientH, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!buf.Render(im, 0, 0, nullptr, 0)) return state.SkipWithError("render failed");
        QPainter p(&canvas);
        p.drawImage(QRect(0, 0, kClientW, kClientH), Wrap(*buf.Bitmap()), QRect(0, 0, kClientW, kClientH));
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kW) * kH);
}

// What a straightforward program does: levels by a plain loop into a 24-bit
// QImage (std::pow for the gamma), convertToFormat, drawImage.
void Plain(benchmark::State& state, int planes, bool gamma) {
    const auto im = Image(planes, true, gamma);
    QImage canvas(kClientW, kClientH, QImage::Format_RGB32);
    const float mn = 0.f, range = 1000.f;
    for (auto _ : state) {
        QImage out(kW, kH, QImage::Format_RGB888);
        const float* plane[3];
        for (int p = 0; p < 3; ++p) plane[p] = im->GetImageAdr(0, 0, planes >= 3 ? p : 0, CZylImage::ModeRead, nullptr);
        for (int y = 0; y < kH; ++y) {
            uchar* o = out.scanLine(y);
            for (int x = 0; x < kW; ++x) {
                for (int c = 0; c < 3; ++c) {
                    float n = (plane[c][std::size_t(y) * kW + x] - mn) / range;
                    n = n < 1.f ? n : 1.f;
                    n = n > 0.f ? n : 0.f;
                    if (gamma) n = std::pow(n, 2.2f);
                    o[3 * x + c] = uchar(n * 255.f);
                }
            }
        }
        const QImage shown = out.convertToFormat(QImage::Format_RGB32);
        QPainter p(&canvas);
        p.drawImage(QRect(0, 0, kClientW, kClientH), shown, QRect(0, 0, kClientW, kClientH));
        benchmark::DoNotOptimize(shown.constBits());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(kW) * kH);
}

// One band of the progressive redraw at amount 100: MulDiv(100, 2000, 6000)
// = 33 rows of the whole width, 198 000 pixels, rendered and drawn.
void Band(benchmark::State& state, int planes, Path path) {
    const auto im = Image(planes, path == Path::Kernel, true);
    CImageBuffer buf;
    if (!buf.Create(kW, kH, 24)) return state.SkipWithError("no bitmap");
    buf.SetPath(path);
    const int rows = lumivex::MulDiv(100, 2000, kW);
    const lumivex::Rect band{0, 1000, kW, 1000 + rows};
    QImage canvas(kClientW, kClientH, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!buf.Render(im, 0, 0, &band, 0)) return state.SkipWithError("render failed");
        QPainter p(&canvas);
        p.drawImage(QRect(0, 0, kClientW, rows), Wrap(*buf.Bitmap()), QRect(0, 1000, kClientW, rows));
    }
    state.counters["pixels"] = double(band.Width()) * band.Height();
}

// A full pass of the idle redraw over a 1920 x 1080 view at code 1, bands of
// amount 40 (MulDiv(40, 2000, 6000) = 13 rows).
void Pass(benchmark::State& state, int planes, Path path) {
    const auto im = Image(planes, path == Path::Kernel, true);
    CImageBuffer buf;
    if (!buf.Create(kW, kH, 24)) return state.SkipWithError("no bitmap");
    buf.SetPath(path);
    lumivex::CViewInfo view;
    view.SetImageSize(kW, kH);
    view.SetClientSize(kClientW, kClientH);
    QImage canvas(kClientW, kClientH, QImage::Format_RGB32);
    for (auto _ : state) {
        lumivex::CPreviewBands bands;
        bands.Begin(40, 0, view.m_rcSource, {kW, kH}, 1);
        lumivex::Rect band;
        int more = 1;
        while (more) {
            more = bands.Next(view.m_rcSource, {kW, kH}, band);
            if (!buf.Render(im, 0, 0, &band, 0)) return state.SkipWithError("render failed");
            lumivex::Rect src, dst;
            if (view.BlitRects(&band, kW, kH, src, dst)) {
                QPainter p(&canvas);
                p.drawImage(QRect(dst.left, dst.top, dst.Width(), dst.Height()), Wrap(*buf.Bitmap()),
                            QRect(src.left, src.top, src.Width(), src.Height()));
            }
        }
    }
}

// A 1920 x 1080 view's bitmap rendered and drawn as the view draws it: the
// bitmap it holds (at code 1 the visible part and its margin, at the fit code
// 1/4 every second sample of the whole image), or a bitmap of the whole image
// at full resolution as the view held before, scaled smoothly when zoomed
// out.
void Shown(benchmark::State& state, int planes, Path path, int code, bool whole) {
    const auto im = Image(planes, path == Path::Kernel, true);
    lumivex::CViewInfo view;
    view.SetImageSize(kW, kH);
    view.SetClientSize(kClientW, kClientH);
    (void)view.SetZoom(code);
    CImageBuffer buf;
    const bool made = whole ? buf.Create(kW, kH, 24) != 0 : buf.Create(lumivex::PlanDisplayArea(view, kW, kH), 24) != 0;
    if (!made) return state.SkipWithError("no bitmap");
    buf.SetPath(path);
    QImage canvas(kClientW, kClientH, QImage::Format_RGB32);
    for (auto _ : state) {
        if (!buf.Render(im, 0, 0, nullptr, 0)) return state.SkipWithError("render failed");
        lumivex::Rect src, dst;
        if (view.BlitRects(nullptr, kW, kH, src, dst)) {
            QPainter p(&canvas);
            p.setRenderHint(QPainter::SmoothPixmapTransform, code <= 0);
            double x = 0, y = 0, w = 0, h = 0;
            buf.Bitmap()->SourceOf(src, x, y, w, h);
            p.drawImage(QRectF(dst.left, dst.top, dst.Width(), dst.Height()), Wrap(*buf.Bitmap()), QRectF(x, y, w, h));
        }
    }
    state.counters["MiB"] = double(buf.Bitmap()->store.size()) / (1 << 20);
}

#define VIEW_BENCH(name, ...)                            \
    void BM_##name(benchmark::State& s) { __VA_ARGS__; } \
    BENCHMARK(BM_##name)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(0.5);

VIEW_BENCH(Grey_Off_Kernel, Build(s, 1, false, Path::Kernel))
VIEW_BENCH(Grey_Off_Four, Build(s, 1, false, Path::RowFour))
VIEW_BENCH(Grey_Off_Single, Build(s, 1, false, Path::RowSingle))
VIEW_BENCH(Grey_Off_Plain, Plain(s, 1, false))
VIEW_BENCH(Grey_On_Kernel, Build(s, 1, true, Path::Kernel))
VIEW_BENCH(Grey_On_Four, Build(s, 1, true, Path::RowFour))
VIEW_BENCH(Grey_On_Single, Build(s, 1, true, Path::RowSingle))
VIEW_BENCH(Grey_On_Plain, Plain(s, 1, true))
VIEW_BENCH(Colour_Off_Kernel, Build(s, 3, false, Path::Kernel))
VIEW_BENCH(Colour_Off_Four, Build(s, 3, false, Path::RowFour))
VIEW_BENCH(Colour_Off_Single, Build(s, 3, false, Path::RowSingle))
VIEW_BENCH(Colour_Off_Plain, Plain(s, 3, false))
VIEW_BENCH(Colour_On_Kernel, Build(s, 3, true, Path::Kernel))
VIEW_BENCH(Colour_On_Four, Build(s, 3, true, Path::RowFour))
VIEW_BENCH(Colour_On_Single, Build(s, 3, true, Path::RowSingle))
VIEW_BENCH(Colour_On_Plain, Plain(s, 3, true))
VIEW_BENCH(Band_Colour_Kernel, Band(s, 3, Path::Kernel))
VIEW_BENCH(Band_Colour_Four, Band(s, 3, Path::RowFour))
VIEW_BENCH(Pass_Colour_Kernel, Pass(s, 3, Path::Kernel))
VIEW_BENCH(Pass_Colour_Four, Pass(s, 3, Path::RowFour))
VIEW_BENCH(Shown_Colour_Kernel_Code1, Shown(s, 3, Path::Kernel, 1, false))
VIEW_BENCH(Shown_Colour_Kernel_Code1_Whole, Shown(s, 3, Path::Kernel, 1, true))
VIEW_BENCH(Shown_Colour_Kernel_Fit, Shown(s, 3, Path::Kernel, -3, false))
VIEW_BENCH(Shown_Colour_Kernel_Fit_Whole, Shown(s, 3, Path::Kernel, -3, true))
VIEW_BENCH(Shown_Grey_Kernel_Fit, Shown(s, 1, Path::Kernel, -3, false))
VIEW_BENCH(Shown_Grey_Kernel_Fit_Whole, Shown(s, 1, Path::Kernel, -3, true))
VIEW_BENCH(Shown_Colour_Four_Fit, Shown(s, 3, Path::RowFour, -3, false))
VIEW_BENCH(Shown_Colour_Four_Fit_Whole, Shown(s, 3, Path::RowFour, -3, true))

double TimeOf(const lumivex::bench::RatioReporter& r, const std::string& name) {
    for (const auto& [key, value] : r.times)
        if (key.rfind("BM_" + name, 0) == 0) return value;
    return 0.0;
}

}  // namespace

int main(int argc, char** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    lumivex::bench::KernelThreads();
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    lumivex::bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n%-14s %12s %12s %12s\n", "case", "kernel/plain", "four/plain", "single/plain");
    for (const char* c : {"Grey_Off", "Grey_On", "Colour_Off", "Colour_On"}) {
        const std::string n = c;
        const double plain = TimeOf(reporter, n + "_Plain");
        if (plain <= 0) continue;
        std::printf("%-14s %12.3f %12.3f %12.3f\n", c, TimeOf(reporter, n + "_Kernel") / plain,
                    TimeOf(reporter, n + "_Four") / plain, TimeOf(reporter, n + "_Single") / plain);
    }
    std::printf("band (ms): kernel %.3f four-wide %.3f; one frame is 16.7\n", TimeOf(reporter, "Band_Colour_Kernel"),
                TimeOf(reporter, "Band_Colour_Four"));
    std::printf("pass (ms): kernel %.3f four-wide %.3f\n", TimeOf(reporter, "Pass_Colour_Kernel"),
                TimeOf(reporter, "Pass_Colour_Four"));
    std::printf("shown / whole image bitmap:");
    for (const char* c : {"Colour_Kernel_Code1", "Colour_Kernel_Fit", "Grey_Kernel_Fit", "Colour_Four_Fit"}) {
        const std::string n = std::string("Shown_") + c;
        const double whole = TimeOf(reporter, n + "_Whole");
        if (whole > 0) std::printf(" %s %.3f", c, TimeOf(reporter, n) / whole);
    }
    std::printf("\n");
    return 0;
}
