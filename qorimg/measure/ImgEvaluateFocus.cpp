// Focus as the detail between a narrow and a wide Gaussian blur.
#include "qorimg/ImgEvaluateFocus.h"

#include "../levels/LevelFrame.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/MeasureKernels.h"
#include "qorreg/Registry.h"

#include <HalideRuntime.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

namespace lv = lumivex::img::levels;

constexpr const char* kCaption = "画質評価中...";

struct Window {
    int x0, y0, x1, y1;
    bool Empty() const { return x1 <= x0 || y1 <= y0; }
};

struct Sigmas {
    int min = 1, max = 10;
};

Sigmas ReadSigmas() {
    Sigmas s;
    int v = 0;
    (void)lumivex::CRegistry::Read("Eval", "Min", 1, &v, lumivex::CRegistry::TYPE_INT);  // the default on failure
    s.min = v > 0 ? v : 1;                                                               // a zero sigma divides by zero
    (void)lumivex::CRegistry::Read("Eval", "Max", 10, &v, lumivex::CRegistry::TYPE_INT);
    s.max = v > 0 ? v : 10;
    return s;
}

Window Evaluated(const CZylImage& image, const CRect* rect, int margin) {
    const int W = image.GetWidth(), H = image.GetHeight();
    if (!rect) return {margin, margin, W - margin, H - margin};
    return {std::max(margin, rect->left + margin), std::max(margin, rect->top + margin),
            std::min(W - margin, rect->right - margin), std::min(H - margin, rect->bottom - margin)};
}

bool Readable(const CZylImage& image) {
    return !image.IsEmpty() && image.GetBitsPixel() == DataTypeReal32 && image.GetWidth() > 0 &&
           image.GetHeight() > 0 && image.GetPlanes() >= 1;
}

// Convolution objects 0 (narrow) and 1 (wide) of every plane.
bool BuildConvolutions(CZylImage& image, const Sigmas& s) {
    image.ClearFilterProc();
    bool ok = true;
    for (int p = 0; p < std::min(image.GetPlanes(), 3); ++p) {
        CFilterMatrix narrow, wide;
        ok = narrow.MakeGaussian(double(s.min)) && wide.MakeGaussian(double(s.max)) &&
             image.MakeFilterProcEx(0, &image, &narrow, p, 1) && image.MakeFilterProcEx(1, &image, &wide, p, 1) && ok;
    }
    return ok;
}

class Scalar64 {
public:
    Scalar64() {
        buf_.host = reinterpret_cast<std::uint8_t*>(&value_);
        buf_.type = halide_type_t(halide_type_float, 64);
        buf_.dimensions = 0;
    }
    halide_buffer_t* get() { return &buf_; }
    double value() const { return value_; }

private:
    double value_ = 0.0;
    halide_buffer_t buf_{};
};

// The pipeline over each whole plane: the mean of the planes' results, or
// false when a plane cannot be handed to it.
bool Pipeline(CZylImage& image, const Window& w, const Sigmas& s, double& measure) {
    if (image.GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize) return false;
    const GaussianKernel1D narrow = MakeGaussianKernel1D(float(s.min));
    const GaussianKernel1D wide = MakeGaussianKernel1D(float(s.max));
    lv::FloatTable narrowTaps(narrow.weights.data(), narrow.size), wideTaps(wide.weights.data(), wide.size);
    const int planes = std::min(image.GetPlanes(), 3);
    double sum = 0.0;
    for (int p = 0; p < planes; ++p) {
        const lv::HeldRow plane(image, 0, 0, p);
        if (!plane.get()) return false;
        lv::FloatPlane input(plane.get(), image.GetWidth(), image.GetHeight());
        Scalar64 result;
        if (lumivex::kernels::evaluate_focus_float(input.get(), narrow.radius, narrowTaps.get(), wide.radius,
                                                   wideTaps.get(), w.x0, w.x1, w.y0, w.y1, result.get()) != 0)
            return false;
        sum += result.value() / planes;
    }
    measure = sum;
    return true;
}

double Rows(CZylImage& image, const Window& w, int progress) {
    const int planes = std::min(image.GetPlanes(), 3);
    image.ShowProgressInit(progress, kCaption, planes * image.GetHeight());
    double sum = 0.0, count = 0.0;
    if (!w.Empty()) {
        const int lines = w.y1 - w.y0;
        std::vector<double> sums(std::size_t(lines), 0.0);
        for (int p = 0; p < planes; ++p) {
            image.SetFilterProcPlnEx(0, p);
            image.SetFilterProcPlnEx(1, p);
#pragma omp parallel for schedule(static)
            for (int i = 0; i < lines; ++i) {
                const int y = w.y0 + i;
                double s = 0.0;
                for (int x = w.x0; x < w.x1; ++x) {
                    const float d = image.CalcFilterProcEx(0, x, y) - image.CalcFilterProcEx(1, x, y);
                    s += std::fabs(d);
                }
                sums[std::size_t(i)] = s;
                (void)image.ShowProgress(1);  // the evaluation always runs to its end
            }
            // Lines added in order: the thread count never shows.
            for (const double s : sums) sum += s;
            count += double(lines) * double(w.x1 - w.x0);
        }
    }
    image.ShowProgressEnd();
    return count > 0.0 ? sum / count : 0.0;
}

}  // namespace

double CImgEvaluateFocus::Do(CZylImage& image, CRect* rect, int progress) {
    if (!Readable(image)) return 0.0;
    const Sigmas s = ReadSigmas();
    const Window w = Evaluated(image, rect, s.max);
    const bool built = BuildConvolutions(image, s);
    double measure = 0.0;
    if (Pipeline(image, w, s, measure)) return measure;
    return built ? Rows(image, w, progress) : 0.0;
}

double CImgEvaluateFocus::DoRows(CZylImage& image, CRect* rect, int progress) {
    if (!Readable(image)) return 0.0;
    const Sigmas s = ReadSigmas();
    const Window w = Evaluated(image, rect, s.max);
    if (!BuildConvolutions(image, s)) return 0.0;
    return Rows(image, w, progress);
}
