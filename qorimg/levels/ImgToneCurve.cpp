// Tone-curve tables: the truncating lookup, tables from curve points, and
// the solar H-alpha curve.
#include "LevelFrame.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

namespace lv = lumivex::img::levels;

// Continues the table beyond its ends. Entries lie 1 / last apart, so the last difference times
// `last` is the slope; a falling end is held flat. For a 256-entry identity table the slope is 1
// and v = 300 stays 300. `last` must be at least 1.
double CImgToneCurve::CalcToneCurve(const float* table, int last, double v) {
    if (v < 0.0) return 0.0;
    const double r = 255.0 * double(table[last]);
    if (table[last] == table[last - 1]) return r;
    const double s = (double(table[last]) - double(table[last - 1])) * last;
    return r + std::max(0.0, s) * (v - r);
}

double CImgToneCurve::CalcToneNormal(double v, int N, const float* table) {
    // NaN fails both comparisons and so is never converted to an index.
    if (v >= 0.0 && v <= 255.0) {
        // v x (N - 1) / 255 rather than v times a rounded scale, so that 255
        // reaches the last entry exactly.
        const auto i = std::min(std::int64_t(v * double(N - 1) / 255.0), std::int64_t(N - 1));
        return 255.0 * double(table[i]);
    }
    return CalcToneCurve(table, N - 1, v);
}

namespace {

// `colour` may be null, which leaves only the master table. Both tables must hold N entries.
void LoopPlane(CZylImage& dst, const CZylImage& src, int p, const lv::Rect& r, int N, const float* colour,
               const float* master) {
    const double m = double(float(dst.GetLevelMin(p)));
    const double range = double(float(dst.GetLevelRange(p)));
    const double scale = 255.0 / range;
    const lv::PlaneRows drows(dst, p, true), srows(src, p);
    lv::LineErrors errors;
#pragma omp parallel for schedule(static)
    for (int y = r.top; y < r.bottom; ++y) {
        errors.Run([&] {
            std::optional<lv::HeldRow> dh, sh;
            float* d = drows.Row(r.left, y, dh);
            const float* s = srows.Row(r.left, y, sh);
            for (int i = 0; i < r.Width(); ++i) {
                double v = (double(s[i]) - m) * scale;
                if (colour) v = CImgToneCurve::CalcToneNormal(v, N, colour);
                // The master table sees the output of the colour table, still on the 0 to 255
                // scale.
                v = CImgToneCurve::CalcToneNormal(v, N, master);
                // With minimum 100, range 510 and a 256-entry identity table, a pixel of 355
                // becomes 127.5, is looked up at entry 127 and is written as 354.
                d[i] = float(v * range / 255.0 + m);
            }
            (void)dst.ShowProgress(1);  // the mapping always runs to its end
        });
    }
    errors.Rethrow();
}

// Equal neighbours would give MakeToneTable a zero interval to divide by. The negated comparison
// also turns NaN down.
bool RisingPoints(const std::vector<float>& x) {
    if (x.size() < 2) return false;
    for (std::size_t i = 1; i < x.size(); ++i)
        if (!(x[i] > x[i - 1])) return false;
    return true;
}

}  // namespace

void CImgToneCurve::Do(std::span<const float* const> tables, int N, CZylImage* source,
                       lumivex::ImageProcExecuteContext* context, int progress, int caption) {
    // CalcToneCurve reads the last two entries, so a table needs at least two.
    if (!lv::SourceUsable(*this, source) || N < 2) return;
    const bool colour = IsColor();
    const std::size_t needed = colour ? 4 : 1;
    if (tables.size() < needed) return;
    for (std::size_t i = 0; i < needed; ++i)
        if (!tables[i]) return;
    const int planes = colour ? GetPlanes() : 1;
    // Plane p uses tables[p + 1], and only four tables have been checked.
    if (colour && planes > 3) return;

    const lv::Rect r = lv::ProcessingRect(*this, context);
    // Every image is mapped by the one lookup, whatever its memory layout:
    // the float kernels of one-block planes can land on the neighbouring
    // entry at an entry's edge, so a history replayed where planes are held
    // whole (the script host) gave other pixels than the dialog's OK on
    // block-wise planes. The loop is the truncating lookup itself.
    ShowProgressInit(progress, caption == 0 ? 6114 : 6194, GetHeight() * planes);
    for (int p = 0; p < planes; ++p)
        LoopPlane(*this, *source, p, r, N, colour ? tables[std::size_t(p) + 1] : nullptr, tables[0]);
    ShowProgressEnd();
}

// Samples a curve through the points into N entries. Entries before the first and after the last
// point repeat the nearest computed one; fewer than two points give a table of zeros.
std::vector<float> CImgToneCurve::MakeToneTable(std::size_t N, const std::vector<float>& x,
                                                const std::vector<float>& y) {
    std::vector<float> t(N, 0.0f);
    const std::size_t n = std::min(x.size(), y.size());
    if (N == 0 || n < 2) return t;
    const auto clampIndex = [N](float v) {
        // Written so that NaN also ends at index 0.
        if (!(v > 0.0f)) return std::int64_t(0);
        return std::min(std::int64_t(v), std::int64_t(N - 1));
    };
    const std::int64_t s = clampIndex(float(N) * x[0]);
    // The maximum keeps at least one entry to fill. With N = 256 and points from 0.25 to 0.75, s
    // is 64, e is 191 and K is 128.
    const std::int64_t e = std::max(clampIndex(float(N - 1) * x[n - 1]), s);
    const std::int64_t K = e - s + 1;
    // Two points get a straight line: there is no inner point to solve for, and the unsigned n - 3
    // below would wrap around.
    if (n == 2) {
        for (std::int64_t j = 0; j < K; ++j) t[std::size_t(s + j)] = y[0] + float(j) * (y[1] - y[0]) / float(K);
    } else {
        // This is a natural cubic spline. M holds the second derivatives and stays 0 at both end
        // points; D holds the slopes.
        std::vector<float> h(n - 1), mu(n, 0.f), la(n, 0.f), d(n, 0.f), diag(n, 2.f), M(n, 0.f), D(n, 0.f);
        for (std::size_t k = 0; k + 1 < n; ++k) h[k] = x[k + 1] - x[k];
        for (std::size_t k = 1; k + 1 < n; ++k) {
            mu[k] = h[k - 1] / (h[k - 1] + h[k]);
            la[k] = 1.0f - mu[k];
            // For the points (0, 0), (0.5, 0.75) and (1, 1), d[1] is -6, which leads to M[1] = -3
            // and D[0] = 1.75.
            d[k] = 6.0f * ((y[k + 1] - y[k]) / h[k] - (y[k] - y[k - 1]) / h[k - 1]) / (h[k - 1] + h[k]);
        }
        // Forward elimination of the tridiagonal system: row k - 1 must be divided by its diagonal
        // before row k uses it. Three points have one inner row, and the loop does not run.
        for (std::size_t k = 2; k + 1 < n; ++k) {
            la[k - 1] /= diag[k - 1];
            d[k - 1] /= diag[k - 1];
            diag[k] -= mu[k] * la[k - 1];
            d[k] -= mu[k] * d[k - 1];
        }
        M[n - 2] = d[n - 2] / diag[n - 2];
        // Back substitution needs M[k + 1] first, hence the downward order. Stopping at 1 keeps
        // M[0] at 0 and the unsigned k from wrapping.
        for (std::size_t k = n - 3; k >= 1; --k) M[k] = d[k] - la[k] * M[k + 1];
        D[0] = (y[1] - y[0]) / h[0] - h[0] * M[1] / 6.0f;
        for (std::size_t k = 0; k + 1 < n; ++k) D[k + 1] = D[k] + h[k] * (M[k] + M[k + 1]) / 2.0f;
        std::vector<float> c2(n, 0.f), c3(n, 0.f);
        for (std::size_t k = 0; k + 1 < n; ++k) {
            c2[k] = M[k] / 2.0f;
            c3[k] = (M[k + 1] - M[k]) / (6.0f * h[k]);
        }
        const float step = e > s ? (x[n - 1] - x[0]) / float(e - s) : 0.0f;
        std::size_t k = 0;
        for (std::int64_t j = 0; j < K; ++j) {
            const float X = x[0] + float(j) * step;
            // At the last point k can reach n - 1, where c2 and c3 are 0, so the entry comes out
            // at y[n - 1].
            if (k + 1 < n && x[k + 1] <= X) ++k;
            const float tt = X - x[k];
            const float v = y[k] + D[k] * tt + c2[k] * tt * tt + c3[k] * tt * tt * tt;
            // A cubic can overshoot between points that themselves lie within 0 to 1.
            t[std::size_t(s + j)] = std::clamp(v, 0.0f, 1.0f);
        }
    }
    for (std::int64_t i = 0; i < s; ++i) t[std::size_t(i)] = t[std::size_t(s)];
    for (std::size_t i = std::size_t(e) + 1; i < N; ++i) t[i] = t[std::size_t(e)];
    return t;
}

std::vector<float> CImgToneCurve::MakePresetTable(std::size_t N, ToneCurvePreset preset) {
    std::vector<float> t(N);
    // A table of one entry would otherwise divide 0 by 0.
    const double last = N > 1 ? double(N - 1) : 1.0;
    constexpr double pi = 3.14159265358979323846;
    const double e = std::exp(1.0);
    for (std::size_t j = 0; j < N; ++j) {
        const float h = float(double(j) / last);
        float v = h;
        switch (preset) {
            case ToneCurvePreset::SQRT: v = std::sqrt(h); break;
            // The exponential is scaled to run from 0 to 1 and lies below the diagonal: h = 0.5
            // gives about 0.378.
            case ToneCurvePreset::LOG: v = float((std::exp(h) - 1.0f) / (e - 1.0)); break;
            // The sine lowers the dark half and lifts the bright half: 0.25 becomes 0.15 and 0.75
            // becomes 0.85. The next case does the reverse.
            case ToneCurvePreset::HIGH_CONTRAST: v = float(h + 0.1 * std::sin(double(2.0f * h) * pi - pi)); break;
            case ToneCurvePreset::LOW_CONTRAST: v = float(h + 0.1 * std::sin(double(2.0f * h) * pi)); break;
            default: break;
        }
        t[j] = v;
    }
    return t;
}

void CImgToneCurve::DoByPoints(int N, const std::vector<std::vector<float>>& x,
                               const std::vector<std::vector<float>>& y, CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress, int caption) {
    if (N < 2 || x.empty() || y.size() < x.size()) return;
    // Curve 0 is the master and the others belong to planes 0 to 2. Do turns down a colour image
    // that gets fewer than four.
    const std::size_t curves = std::min<std::size_t>(x.size(), 4);
    std::vector<std::vector<float>> tables;
    for (std::size_t i = 0; i < curves; ++i) {
        if (!RisingPoints(x[i]) || y[i].size() < x[i].size()) return;
        tables.push_back(MakeToneTable(std::size_t(N), x[i], y[i]));
    }
    std::vector<const float*> set;
    // `set` only points into `tables`, which must live until Do returns.
    for (const auto& t : tables) set.push_back(t.data());
    Do(set, N, source, context, progress, caption);
}

void CImgToneCurve::DoHAlpha(double threshold, double brightness, CZylImage* source,
                             lumivex::ImageProcExecuteContext* context, int progress) {
    std::vector<float> a(256), b(256);
    for (int i = 0; i < 256; ++i) a[std::size_t(i)] = b[std::size_t(i)] = float(i / 255.0);
    const double scaled = 255.0 * threshold;
    // A threshold above 1 would reach past the table: at most every entry.
    const int E = scaled >= 256.0 ? 256 : scaled > 0.0 ? int(scaled) : 0;
    // Below the threshold the entries form a ramp towards `brightness`; the rest keep the
    // identity. With threshold 0.5 and brightness 0.8, entry 64 becomes 64 / 127.5 x 0.8, about
    // 0.40. E is 0 for a threshold of 0 or less, so nothing is divided by it.
    for (int i = 0; i < E; ++i) a[std::size_t(i)] = float(i / scaled * brightness);
    // Table `a` is both the master and the table of plane 0, which therefore passes through it
    // twice; planes 1 and 2 pass through it once, after the identity in `b`.
    const float* set[4] = {a.data(), a.data(), b.data(), b.data()};
    Do(set, 256, source, context, progress, 1);
}

// Changes levels only, no pixels. All planes of this image get the range of the source's plane 0:
// a maximum of 5000 with a scale of 0.5 asks for an upper level of 2500.
void CImgToneCurve::DoHAlphaLevel(double maximum_scale, CZylImage* source) {
    if (!source || !lv::FloatPixels(*source)) return;
    source->CalcMinMax(0);
    const float mn = source->GetMinPixel(0), mx = source->GetMaxPixel(0);
    for (int p = 0; p < GetPlanes(); ++p) {
        (void)SetLevelMin(p, mn);  // the setters keep the range above 0 themselves
        (void)SetLevelMax(p, mx * maximum_scale);
    }
}
