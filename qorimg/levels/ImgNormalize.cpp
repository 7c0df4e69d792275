// Normalisation of plane means and deviations, and posterisation.
#include "LevelFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

// written = (read - c) x s + c, or read + offset when `shift` (all lines in
// order, one progress step each).
void Walk(CZylImage& progressOf, const CZylImage& read, CZylImage& write, int plane, bool shift, double a, double c) {
    // `read` and `write` may be one image, as in the second walk of a plane in Do: a pixel depends
    // only on the value at its own position, so it can be replaced in place.
    const lv::PlaneRows rrows(read, plane), wrows(write, plane, true);
    const int w = write.GetWidth();
    for (int y = 0; y < write.GetHeight(); ++y) {
        std::optional<lv::HeldRow> rh, wh;
        const float* r = rrows.Row(0, y, rh);
        float* d = wrows.Row(0, y, wh);
        // `a` is the offset in the first form and the factor in the second, which leaves c where
        // it is: with c = 100 and a = 2, a pixel of 110 becomes 120.
        if (shift)
            for (int x = 0; x < w; ++x) d[x] = float(double(r[x]) + a);
        else
            for (int x = 0; x < w; ++x) d[x] = float((double(r[x]) - c) * a + c);
        (void)progressOf.ShowProgress(1);  // the operation always runs to its end
    }
}

}  // namespace

// Null `means` keeps a plane's own mean and null `sigmas` its own deviation; an array that is
// given needs one entry for each plane. With both null the record is left uncommitted.
void CImgNormalize::Do(CZylImage* source, const float* means, const float* sigmas, int progress) {
    if (!lv::SourceUsable(*this, source)) return;
    const lumivex::ImageParameters params;
    auto record = lumivex::make_unary_history_committer(this, "normalize", source, params, nullptr);
    if (!means && !sigmas) return;
    const int w = GetWidth(), h = GetHeight(), planes = GetPlanes();
    // One pass gathers the statistics, and shift and scale take one pass each.
    const int passes = means && sigmas ? 3 : 2;
    ShowProgressInit(progress, 6197, passes * h * planes);
    // Statistics of every plane written (not only three).
    std::vector<double> mean(static_cast<std::size_t>(planes)), sigma(static_cast<std::size_t>(planes));
    const double n = double(w) * double(h);
    for (int i = 0; i < planes; ++i) {
        const lv::PlaneRows rows(*source, i);
        // s1 sums the pixels and s2 their squares, so the variance is s2 / n less the squared
        // mean: pixels 1 and 3 give 5 - 4 = 1.
        double s1 = 0.0, s2 = 0.0;
        for (int y = 0; y < h; ++y) {
            std::optional<lv::HeldRow> held;
            const float* r = rows.Row(0, y, held);
            for (int x = 0; x < w; ++x) s1 += r[x], s2 += double(r[x]) * double(r[x]);
            (void)ShowProgress(1);  // the operation always runs to its end
        }
        mean[std::size_t(i)] = s1 / n;
        // A constant plane's rounding residue can be slightly negative.
        sigma[std::size_t(i)] = std::sqrt(std::max(0.0, s2 / n - mean[std::size_t(i)] * mean[std::size_t(i)]));
    }
    for (int i = 0; i < planes; ++i) {
        const double m = mean[std::size_t(i)], sd = sigma[std::size_t(i)];
        if (means && !sigmas) {
            Walk(*this, *source, *this, i, true, double(means[i]) - m, 0.0);
        } else if (!means) {
            // A constant plane has no spread to stretch, and its zero deviation must not become a
            // divisor.
            if (sd != 0.0) Walk(*this, *source, *this, i, false, double(sigmas[i]) / sd, m);
        } else {
            Walk(*this, *source, *this, i, true, double(means[i]) - m, 0.0);
            // The shift has already moved the mean to means[i], so this walk reads the shifted
            // pixels and scales about the new mean. From mean 100 and deviation 10 to 120 and 20,
            // a pixel of 110 goes to 130, then 140.
            if (sd != 0.0) Walk(*this, *this, *this, i, false, double(sigmas[i]) / sd, double(means[i]));
        }
    }
    if (progress) ShowProgressEnd();
    record.commit();
}

void CImgReduceTone::Do(int step, CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lv::SourceUsable(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("step", std::int32_t(step));
    auto record = lumivex::make_unary_history_committer(this, "posterize", source, params, context);
    const lv::Rect r = lv::ProcessingRect(*this, context);
    ShowProgressInit(progress, 6144, std::max(r.Height(), 0) * GetPlanes());
    const double N = std::clamp(step, 1, 256);
    for (int p = 0; p < GetPlanes() && !r.Empty(); ++p) {
        const double m = GetLevelMin(p), k = 255.0 / GetLevelRange(p);
        const lv::PlaneRows drows(*this, p, true), srows(*source, p);
        lv::LineErrors errors;
#pragma omp parallel for schedule(static)
        for (int y = r.top; y < r.bottom; ++y) {
            // An exception may not leave the body of an OpenMP loop, so the work of a line runs
            // inside errors.Run and Rethrow waits until the loop has ended.
            errors.Run([&] {
                std::optional<lv::HeldRow> dh, sh;
                const float* s = srows.Row(r.left, y, sh);
                float* d = drows.Row(r.left, y, dh);
#pragma omp simd
                for (int x = 0; x < r.Width(); ++x) {
                    const double o = std::clamp((double(s[x]) - m) * k, 0.0, 255.0);
                    // The factor is 1 / 256, so even o = 255 stays below N and falls into the top
                    // step, N - 1. With N = 4, o = 200 gives floor(3.125) = 3 and comes out as
                    // 191.25.
                    d[x] = float(std::floor(o * 0.00390625 * N) / N * 255.0 / k + m);
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            });
        }
        errors.Rethrow();
    }
    ShowProgressEnd();
    record.commit();
}
