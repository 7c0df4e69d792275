// The blur operations.
#include "qorimg/ImgFilterBlur.h"

#include "FilterFrame.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/FilterKernels.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/ImgLevels.h"

#include "MirroredBlur.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;
using lumivex::filter::BlendThreshold;
using lumivex::filter::InBand;

namespace {

// Ascending with NaN after every number (the order of the footprint sort).
inline bool Less(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// One row of the separable convolution of the plane into the destination
// row, blended by the band when one is given.
void EngineRow(CFilterProc& proc, const float* s, float* d, int y, const lf::Rect& r, const tagThresholdBand* band,
               std::vector<float>& work) {
    // s and d start at r.left and hold n pixels. The convolution itself is asked for in image
    // columns, from r.left up to but not including r.right.
    const int n = r.Width();
    // The caller passes the same buffer for every row, so after the first row of a rectangle this
    // changes no size and allocates nothing.
    work.resize(std::size_t(n));
    // The result goes to the work buffer and not straight to d, because the blend needs the source
    // value and the blurred value of a pixel together.
    proc.CalcRow(y, r.left, r.right, work.data());
    if (band)
        for (int i = 0; i < n; ++i) d[i] = BlendThreshold(*band, s[i], work[std::size_t(i)]);
    else
        std::copy(work.begin(), work.end(), d);
}

// The rows of plane p on the calling thread through the plane's convolution.
void EngineRowsSerial(CZylImage& dst, CZylImage& src, int p, const lf::Rect& r, const tagThresholdBand* band) {
    // MakeFilterProc must already have run for plane p, and SetFilterProcPln comes before the
    // first CalcRow.
    CFilterProc& proc = dst.GetFilterProc(p);
    dst.SetFilterProcPln(p);
    const lf::PlaneRows drows(dst, p, true), srows(src, p);
    std::vector<float> work;
    for (int y = r.top; y < r.bottom; ++y) {
        // The holders are declared inside the loop, so whatever Row puts in them lives until the
        // end of this pass. The pointers d and s must not be used after it.
        std::optional<lf::HeldRow> dh, sh;
        float* d = drows.Row(r.left, y, dh);
        const float* s = srows.Row(r.left, y, sh);
        EngineRow(proc, s, d, y, r, band, work);
        (void)dst.ShowProgress(1);  // the operation always runs to its end
    }
}

// The guarded blend of the threshold kernel, in its own arithmetic (the
// band's rule, with the ramp written as the kernel writes it): pixels
// outside the band keep their value, pixels on a ramp move toward the blur
// by their place on it, the rest take the blur. Only strict comparisons, so
// that NaN keeps its pixel.
inline float KernelBlend(const tagThresholdBand& b, float t, float f) {
    // The outer limits themselves still belong to the ramps: a pixel equal to fDarkThresholdMin
    // gets past this test, but its ramp place is 0 and it keeps its value.
    if (t < b.fDarkThresholdMin || b.fHighlightThresholdMax < t) return t;
    const bool inDark = t < b.fDarkThreshold;
    // A pixel equal to either inner threshold counts as inside the band and takes the full blur.
    if (!inDark && !(b.fHighlightThreshold < t)) return f;
    // Neither division can meet a zero divisor: the dark ramp is reached only with min <= t <
    // threshold, the highlight ramp only with threshold < t <= max. With a dark ramp from 10 to
    // 20, t = 15 gives r = 0.5, and a blur of 25 then yields 15 + 10 * 0.5 = 20. With a highlight
    // ramp from 200 to 220, t = 215 gives r = 0.25.
    const float r = inDark ? (t - b.fDarkThresholdMin) / (b.fDarkThreshold - b.fDarkThresholdMin)
                           : (b.fHighlightThresholdMax - t) / (b.fHighlightThresholdMax - b.fHighlightThreshold);
    return t + (f - t) * r;
}

// The Gaussian's rows of plane p over `r` where the filter kernel does not
// run, as the kernel computes them (MirroredBlur, then its blend where a
// band is given).
void MirroredRowsSerial(CZylImage& dst, CZylImage& src, int p, const lf::Rect& r, const std::vector<float>& w,
                        const tagThresholdBand* band) {
    // One blur object serves all rows of the plane. It is built from the source, the rectangle and
    // the taps, which Gaussian has already normalised.
    lf::MirroredBlur blur(src, p, r, w);
    const lf::PlaneRows drows(dst, p, true), srows(src, p);
    const int n = r.Width();
    for (int y = r.top; y < r.bottom; ++y) {
        // The row returned here is used up before the next one is asked for, so nothing relies on
        // it staying valid across calls.
        const float* out = blur.Row(y);
        std::optional<lf::HeldRow> dh, sh;
        float* d = drows.Row(r.left, y, dh);
        const float* s = srows.Row(r.left, y, sh);
        // The band is judged on the source value s[i], never on the blurred one.
        for (int i = 0; i < n; ++i) d[i] = band ? KernelBlend(*band, s[i], out[i]) : out[i];
        (void)dst.ShowProgress(1);  // the operation always runs to its end
    }
}

// The disc offsets of the median: |dx|, |dy| <= r and dx^2 + dy^2 <=
// radius^2 (the untruncated radius), row by row.
struct Offset {
    // Displacement from the centre pixel, in whole pixels. MedianRow turns dy into a block row by
    // adding r, so dy must stay within -r to r.
    int dx, dy;
};
std::vector<Offset> Disc(int r, double radius) {
    std::vector<Offset> v;
    const double r2 = radius * radius;
    // With dy in the outer loop the offsets come out row by row, so the sampling in MedianRow
    // walks each image row in one go.
    for (int dy = -r; dy <= r; ++dy)
        for (int dx = -r; dx <= r; ++dx)
            if (double(dx) * dx + double(dy) * dy <= r2) v.push_back({dx, dy});
    // The list must never be empty: MiddleValue reads index n / 2 and so needs at least one
    // sample.
    if (v.empty()) v.push_back({0, 0});  // a NaN radius still holds the centre
    return v;
}

// The value at index n / 2 of the n samples in ascending order (NaN after
// every number): an insertion sort for the small windows of the usual
// radii, a selection for larger ones.
inline float MiddleValue(float* v, std::size_t n) {
    // A disc of radius 3 has 29 offsets and is sorted in place, one of radius 4 has 49 and goes to
    // the selection. The choice follows the samples actually gathered, so a large disc cut off by
    // the image border can still take the short way.
    if (n <= 32) {
        // Before each pass v[0] to v[i - 1] are in order. The pass shifts the larger ones up by
        // one and drops x into the gap.
        for (std::size_t i = 1; i < n; ++i) {
            const float x = v[i];
            std::size_t j = i;
            // Less is strict, so equal values and pairs of NaN stop the shifting.
            for (; j > 0 && Less(x, v[j - 1]); --j) v[j] = v[j - 1];
            v[j] = x;
        }
    } else {
        // Less rather than a plain < is required here: with NaN among the samples < is no strict
        // weak ordering, which nth_element demands. Afterwards only index n / 2 is sure to hold
        // its sorted value; the rest of the buffer is merely partitioned around it.
        std::nth_element(v, v + n / 2, v + n, Less);
    }
    // For an even count this is the upper of the two middle samples, with no averaging: 1, 2, 3, 4
    // gives index 2 and so 3. The samples 7, 3, 9, NaN, 1 sort to 1, 3, 7, 9, NaN and give 7.
    return v[n / 2];
}

// The median of one row: the samples of the disc inside the image, the
// value at index n / 2 in ascending order.
void MedianRow(const CFilterBlock& block, const std::vector<Offset>& disc, int r, int y, int width, int height,
               const float* s, float* d, const lf::Rect& rect, const tagThresholdBand* band,
               std::vector<float>& values) {
    // Room for the full disc. Near the border fewer entries are filled, and n below tells how many
    // count.
    values.resize(disc.size());
    // Rows of the disc's offsets, and whether every row lies in the image.
    const bool rowsInside = y - r >= 0 && y + r < height;
    // x is an image column, as the block rows and the border tests need it, while s and d start at
    // rect.left and are indexed by the difference.
    for (int x = rect.left; x < rect.right; ++x) {
        const float m = s[x - rect.left];
        // Only the centre pixel is tested against the band. Its neighbours enter the median even
        // when they lie outside the band. Testing first also spares the sampling for pixels that
        // keep their value.
        if (band && !InBand(*band, m)) {
            d[x - rect.left] = m;
            continue;
        }
        std::size_t n = 0;
        // Here the whole disc lies in the image and no sample needs a test of its own. In an image
        // 100 pixels wide with r = 2 this holds for x from 2 to 97, on rows that pass the same
        // condition vertically.
        if (rowsInside && x - r >= 0 && x + r < width) {
            // Block row 0 is image row y - r, so o.dy + r runs from 0 to 2 * r.
            for (const Offset& o : disc) values[n++] = block.GetRow(o.dy + r)[x + o.dx];
        } else {
            // Near the border the samples outside the image are left out, not mirrored or
            // repeated, so the median is taken over fewer values. At a corner the 5-point disc
            // keeps 3 samples and the value at index 1 is taken. The centre is inside the image,
            // so n is at least 1.
            for (const Offset& o : disc) {
                const int xx = x + o.dx, yy = y + o.dy;
                if (xx < 0 || xx >= width || yy < 0 || yy >= height) continue;
                values[n++] = block.GetRow(o.dy + r)[xx];
            }
        }
        // MiddleValue reorders the buffer, which does no harm because it is filled anew for the
        // next pixel.
        const float w = MiddleValue(values.data(), n);
        // Pixels outside the band have already been dealt with, so the blend only has to tell the
        // ramps from the inside of the band.
        d[x - rect.left] = band ? BlendThreshold(*band, m, w) : w;
    }
}

}  // namespace

// --- Mean ---

int CImgFilterBlur::MeanFilter(const double radius[3], const double weight[3], CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress) {
    // An unusable image or source ends the call with 0 before progress is shown or a pixel is
    // written.
    if (!lf::Usable(*this, source)) return 0;
    // src is obtained from read, so read has to stay in scope until the last row is done.
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const lf::Rect r = lv::ProcessingRect(*this, context);
    const int planes = GetPlanes();
    // One step is counted for each row of each plane, matching the ShowProgress(1) per row. The
    // height is held at 0 or above so that an empty rectangle cannot give a negative total.
    ShowProgressInit(progress, lf::kCaptionMean, std::max(r.Height(), 0) * planes);
    // The convolutions of all planes are set up before the first row is computed, since
    // EngineRowsSerial fetches the one belonging to its plane.
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix kernel;
        // A radius below 1 gives a size of 1, and so does NaN, because its comparison with 1.0 is
        // false. From 1 upward the size is twice the whole part of the radius, at most 16384.
        // MakeMean is also handed the untruncated radius.
        const double t = std::trunc(radius[p]);
        const int n = t >= 1.0 ? std::min(2 * lf::IntRadius(t), 16384) : 1;
        (void)kernel.MakeMean(n, radius[p], weight[p]);  // always 1
        (void)MakeFilterProc(src, &kernel, p, 1);        // the source was checked above
    }
    if (!r.Empty())
        for (int p = 0; p < planes; ++p) EngineRowsSerial(*this, *src, p, r, nullptr);
    // Reached for an empty rectangle too, so each ShowProgressInit gets its end; the call then
    // still returns 1.
    ShowProgressEnd();
    return 1;
}

int CImgFilterBlur::MeanFilter(double radius, double weight, CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress) {
    // The single radius and weight are used for every plane.
    const lf::Triple r(radius), w(weight);
    return MeanFilter(r.v, w.v, source, context, progress);
}

namespace {

// The thresholded mean behind both public overloads. Unlike the plain mean it sets up no
// convolution in the image, but computes each row from a block of source rows with a local kernel,
// which lets rows run in parallel. It returns 0 without writing if the image is unusable or a
// window does not fit, otherwise 1.
int ThresholdMean(CImgFilterBlur& dst, const double radius[3], const double weight[3], const lf::ThresholdArgs& t,
                  CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(dst, source)) return 0;
    const int planes = dst.GetPlanes();
    // Every plane's window must fit the image before any pixel is written,
    // so that a refusal leaves the image and its history as they were.
    for (int p = 0; p < planes; ++p)
        if (!CImgFilterBlur::MeanWindowFits(radius[p], dst.GetWidth(), dst.GetHeight())) return 0;
    lumivex::ImageParameters params;
    params.set("radius", lf::Doubles(radius));
    params.set("weight", lf::Doubles(weight));
    t.Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
    // The committer is created before any pixel changes and committed only after the last row, so
    // a call that leaves early through an exception never reaches the commit.
    auto record = lumivex::make_unary_history_committer(&dst, "mean_filter", source, params, context);
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(progress, lf::kCaptionMean, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        // No upper limit is needed here, because MeanWindowFits has already bounded r by the image
        // size for every plane.
        const int r = lf::IntRadius(radius[p]);
        CFilterMatrix kernel;
        (void)kernel.MakeMean(r, radius[p], weight[p]);  // always 1
        // The band is worked out once per plane from the source and then shared by all its rows.
        const tagThresholdBand band = t.Band(*src, p);
        const lf::PlaneRows drows(dst, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        // Rows may run at the same time. Each call therefore has its own block, row holders and
        // mean buffer and writes only row y of the destination. Moving one of these buffers out of
        // the lambda would let rows overwrite each other's values.
        lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, r, y);  // the plane was checked with the source
            const int n = rect.Width();
            std::vector<float> mean(static_cast<std::size_t>(n));
            block.CalcFilterRow(&kernel, rect.left, rect.right, mean.data());
            // The band is applied to the source value s[i], so a pixel outside it is unchanged
            // whatever its mean is.
            for (int i = 0; i < n; ++i) d[i] = BlendThreshold(band, s[i], mean[std::size_t(i)]);
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        });
    }
    dst.ShowProgressEnd();
    record.commit();
    return 1;
}

}  // namespace

// Both comparisons are strict: with r = 2 the window is 5 wide, and the image must be at least 6
// by 6. An image exactly as wide or high as the window is refused.
bool CImgFilterBlur::MeanWindowFits(double radius, int width, int height) noexcept {
    const int r = lf::IntRadius(radius);
    return 2 * r + 1 < width && 2 * r + 1 < height;
}

int CImgFilterBlur::MeanFilter(const double radius[3], const double weight[3], const int useDark[3],
                               const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                               const double highlightThreshold[3], const double highlightBuffer[3], CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress) {
    // The arrays go in by position: switch, threshold and buffer for the dark side, then the same
    // three for the highlights.
    const lf::ThresholdArgs t{useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer};
    return ThresholdMean(*this, radius, weight, t, source, context, progress);
}

int CImgFilterBlur::MeanFilter(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                               int useHighlight, double highlightThreshold, double highlightBuffer, CZylImage* source,
                               lumivex::ImageProcExecuteContext* context, int progress) {
    // Tested here as well as in ThresholdMean, because the committer below is built before that
    // function gets to its own test.
    if (!lf::Usable(*this, source)) return 0;
    const lf::SingleThreshold t(useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer);
    lumivex::ImageParameters params;
    // Recorded as single numbers, where ThresholdMean records three values per parameter.
    params.set("radius", radius);
    params.set("weight", weight);
    t.Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
    auto record = lumivex::make_unary_history_committer(this, "mean_filter", source, params, context);
    const lf::Triple r(radius), w(weight);
    const int result = ThresholdMean(*this, r.v, w.v, t.Args(), source, context, progress);
    // ThresholdMean can still refuse a window that is too large. The record is then left
    // uncommitted.
    if (result == 1) record.commit();
    return result;
}

// --- Mean without edges ---

namespace {

// Blurs flat areas and spares edges: each pixel is a mix of the mean and its own value, weighted
// by the square of the Laplacian response. A null t means no band, no history record and rows
// computed one after the other.
void MeanWithoutEdge(CImgFilterBlur& dst, const double radius[3], const double weight[3], const lf::ThresholdArgs* t,
                     CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(dst, source)) return;
    // Optional because the committer exists only for the threshold variants. It has to outlive the
    // block that builds it, up to the commit at the end.
    std::optional<lumivex::ImageHistoryCommitter> record;
    if (t) {
        lumivex::ImageParameters params;
        params.set("radius", lf::Doubles(radius));
        params.set("weight", lf::Doubles(weight));
        t->Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
        record.emplace(
            lumivex::make_unary_history_committer(&dst, "mean_without_edge_filter", source, params, context));
    }
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const int planes = dst.GetPlanes();
    // Each plane gets two convolutions with the same radius: the mean in its normal place and the
    // Laplacian in extra slot 0. Both must exist before the row loop fetches them.
    for (int p = 0; p < planes; ++p) {
        const int r = lf::IntRadius(radius[p]);
        CFilterMatrix mean, laplacian;
        (void)mean.MakeMean(r, radius[p], weight[p]);          // always 1
        (void)laplacian.MakeLaplacian(r, radius[p]);           // always 1
        (void)dst.MakeFilterProc(src, &mean, p, 1);            // the source was checked above
        (void)dst.MakeFilterProcEx(0, src, &laplacian, p, 1);  // kept when slot 0 already holds a kernel
    }
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(progress, lf::kCaptionMean, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        // Both convolutions are switched to plane p before any of its rows is computed, and so
        // before the threads start.
        dst.SetFilterProcPln(p);
        dst.SetFilterProcPlnEx(0, p);
        CFilterProc& meanProc = dst.GetFilterProc(p);
        CFilterProc& edgeProc = dst.GetFilterProcEx(0).Get(p);
        const double range = dst.GetLevelRange(p);
        // Without thresholds this is only a placeholder; each use of band below is guarded by t.
        const tagThresholdBand band = t ? t->Band(*src, p) : tagThresholdBand{};
        const lf::PlaneRows drows(dst, p, true), srows(*src, p);
        auto row = [&](int y) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            const int n = rect.Width();
            // Allocated per row because the lambda may run on several threads at once.
            std::vector<float> a(static_cast<std::size_t>(n)), e(static_cast<std::size_t>(n));
            meanProc.CalcRow(y, rect.left, rect.right, a.data());
            edgeProc.CalcRow(y, rect.left, rect.right, e.data());
            for (int i = 0; i < n; ++i) {
                const float m = s[i];
                // A pixel outside the band is copied through and skips the edge mix.
                if (t && !InBand(band, m)) {
                    d[i] = m;
                    continue;
                }
                float value = m;
                // A plane of display range 0 has no edge scale: the source
                // value stays.
                if (range != 0.0) {
                    // The response is taken as a share of the level range and held to 0 to 1.
                    // Negative or zero responses give the plain mean, responses of the full range
                    // or more keep the source pixel.
                    double q = double(e[std::size_t(i)]) / range;
                    q = q > 1.0 ? 1.0 : q < 0.0 ? 0.0 : q;
                    // Squaring weakens small responses, so slight texture is still smoothed. With
                    // a response of 128 and a range of 256, q = 0.5 and g = 0.25; a mean of 100
                    // and a source of 140 then give 0.75 * 100 + 0.25 * 140 = 110.
                    const float g = float(q * q);
                    value = (1.0f - g) * a[std::size_t(i)] + g * m;
                }
                // On a ramp of the band the edge-aware value is blended a second time, against the
                // source pixel.
                d[i] = t ? BlendThreshold(band, m, value) : value;
            }
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        };
        // In the threaded case both convolutions are shared: CalcRow runs on the same objects from
        // several threads, each with its own row number and output buffer. The thread count is the
        // one of the mean's convolution.
        if (t)
            lf::ParallelRows(rect.top, rect.bottom, meanProc.GetThreadCount(), row);
        else
            for (int y = rect.top; y < rect.bottom; ++y) row(y);
    }
    dst.ShowProgressEnd();
    if (record) record->commit();
}

}  // namespace

void CImgFilterBlur::MeanWithoutEdgeFilter(const double radius[3], const double weight[3], CZylImage* source,
                                           lumivex::ImageProcExecuteContext* context, int progress) {
    MeanWithoutEdge(*this, radius, weight, nullptr, source, context, progress);
}

void CImgFilterBlur::MeanWithoutEdgeFilter(double radius, double weight, CZylImage* source,
                                           lumivex::ImageProcExecuteContext* context, int progress) {
    const lf::Triple r(radius), w(weight);
    MeanWithoutEdge(*this, r.v, w.v, nullptr, source, context, progress);
}

void CImgFilterBlur::MeanWithoutEdgeFilter(const double radius[3], const double weight[3], const int useDark[3],
                                           const double darkThreshold[3], const double darkBuffer[3],
                                           const int useHighlight[3], const double highlightThreshold[3],
                                           const double highlightBuffer[3], CZylImage* source,
                                           lumivex::ImageProcExecuteContext* context, int progress) {
    const lf::ThresholdArgs t{useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer};
    MeanWithoutEdge(*this, radius, weight, &t, source, context, progress);
}

void CImgFilterBlur::MeanWithoutEdgeFilter(double radius, double weight, int useDark, double darkThreshold,
                                           double darkBuffer, int useHighlight, double highlightThreshold,
                                           double highlightBuffer, CZylImage* source,
                                           lumivex::ImageProcExecuteContext* context, int progress) {
    // Tested before the committer is built. MeanWithoutEdge makes the same test but returns
    // nothing, so this is also what justifies the unconditional commit below.
    if (!lf::Usable(*this, source)) return;
    const lf::SingleThreshold t(useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer);
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("weight", weight);
    t.Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
    auto record = lumivex::make_unary_history_committer(this, "mean_without_edge_filter", source, params, context);
    const lf::Triple r(radius), w(weight);
    const lf::ThresholdArgs args = t.Args();
    MeanWithoutEdge(*this, r.v, w.v, &args, source, context, progress);
    record.commit();
}

// --- Gaussian ---

namespace {

// A radius whose kernel no matrix holds, or one that is no number at all,
// is refused before anything is recorded, allocated or written: it comes
// only from a script or a history (the dialog holds the radius to 100), and
// held to the largest matrix it would still ask for gigabytes and give a
// blur of another radius.
void CheckGaussianRadii(const double radius[3], int planes) {
    // Only planes the image has are checked, so an odd value in an unused entry does no harm. The
    // bound of 3 keeps the index inside the array.
    for (int p = 0; p < planes && p < 3; ++p)
        CFilterMatrix::RequireSize("the Gaussian radius", radius[p], CFilterMatrix::kLargestGaussianSigma, "radius");
}

// Tries the filter kernel plane by plane and computes the remaining planes row by row with
// MirroredRowsSerial. Callers must have tested the image and source with Usable, since nothing
// here does.
void Gaussian(CImgFilterBlur& dst, const double radius[3], const lf::ThresholdArgs* t, CZylImage* source,
              lumivex::ImageProcExecuteContext* context, int progress) {
    CheckGaussianRadii(radius, dst.GetPlanes());
    std::optional<lumivex::ImageHistoryCommitter> record;
    if (t) {
        lumivex::ImageParameters params;
        params.set("radius", lf::Doubles(radius));
        t->Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
        record.emplace(lumivex::make_unary_history_committer(&dst, "gaussian_filter", source, params, context));
    }
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const int planes = dst.GetPlanes();
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    // Filled only when thresholds are given.
    std::vector<tagThresholdBand> bands(static_cast<std::size_t>(planes));
    // Each plane's taps, normalised to a sum of 1; both paths use them.
    std::vector<std::vector<float>> taps(static_cast<std::size_t>(planes));
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix k;
        (void)k.MakeGaussian(radius[p]);  // always 1
        const int nR = k.GetR();
        std::vector<float>& weights = taps[std::size_t(p)];
        // The middle row of the matrix, from -nR to nR, is the one-dimensional kernel. It is
        // copied because k is gone at the end of this pass.
        weights.assign(k.GetMtxPtr(-nR, 0), k.GetMtxPtr(-nR, 0) + 2 * nR + 1);
        float sum = 0.0f;
        for (float w : weights) sum += w;
        // Taps of 1, 2, 1 become 0.25, 0.5, 0.25, so a flat area keeps its level. A sum of 0 is
        // left alone to avoid dividing by it.
        if (sum != 0.0f)
            for (float& w : weights) w /= sum;
        // All bands are taken from the source in this loop, before the first plane is written.
        if (t) bands[std::size_t(p)] = t->Band(*src, p);
    }
    // The kernel needs whole planes and a rectangle that is not empty. With thresholds it also
    // needs at least 64 columns and 32 rows: a rectangle of 63 by 500 goes to the row path with
    // thresholds but may use the kernel without them.
    const bool kernelPath =
        lv::WholePlanes(dst, *src) && (!t || (rect.Width() >= 64 && rect.Height() >= 32)) && !rect.Empty();
    // Planes still to be computed by the row path, either because the kernel was ruled out or
    // because it failed on them.
    std::vector<int> rows;
    for (int p = 0; p < planes; ++p) {
        if (!kernelPath) {
            rows.push_back(p);
            continue;
        }
        const std::vector<float>& weights = taps[std::size_t(p)];
        // The number of taps is odd, so the integer division gives back the radius: 7 taps, nR =
        // 3.
        const int nR = int(weights.size()) / 2;
        lv::FloatTable table(weights.data(), int(weights.size()));
        const tagThresholdBand& b = bands[std::size_t(p)];
        const bool ok = lv::RunPlaneKernel(*src, dst, p, rect, [&](halide_buffer_t* in, halide_buffer_t* out) {
            if (!t) return lumivex::kernels::apply_filter_float(in, table.get(), nR, out);
            // The limits are passed by position, the inner threshold before the outer limit on
            // each side. A swapped pair would still compile.
            return lumivex::kernels::apply_filter_with_threshold_float(in, table.get(), nR, b.fDarkThreshold,
                                                                       b.fDarkThresholdMin, b.fHighlightThreshold,
                                                                       b.fHighlightThresholdMax, out);
        });
        // A failed kernel leaves the plane to the rows computed here.
        if (!ok) rows.push_back(p);
    }
    // An empty rectangle also rules out the kernel and so puts every plane in the list, which is
    // why it is tested again. Progress is shown only for this path and counts only the listed
    // planes.
    if (!rows.empty() && !rect.Empty()) {
        dst.ShowProgressInit(progress, lf::kCaptionGaussian, rect.Height() * int(rows.size()));
        for (int p : rows)
            MirroredRowsSerial(dst, *src, p, rect, taps[std::size_t(p)], t ? &bands[std::size_t(p)] : nullptr);
        dst.ShowProgressEnd();
    }
    if (record) record->commit();
}

}  // namespace

void CImgFilterBlur::GaussianFilter(const double radius[3], CZylImage* source,
                                    lumivex::ImageProcExecuteContext* context, int progress) {
    // Gaussian relies on this test having been made.
    if (!lf::Usable(*this, source)) return;
    Gaussian(*this, radius, nullptr, source, context, progress);
}

void CImgFilterBlur::GaussianFilter(double radius, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                    int progress) {
    const lf::Triple r(radius);
    // Goes through the public overload, not straight to Gaussian, and so gets its Usable test.
    GaussianFilter(r.v, source, context, progress);
}

void CImgFilterBlur::GaussianFilter(const double radius[3], const int useDark[3], const double darkThreshold[3],
                                    const double darkBuffer[3], const int useHighlight[3],
                                    const double highlightThreshold[3], const double highlightBuffer[3],
                                    CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(*this, source)) return;
    const lf::ThresholdArgs t{useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer};
    Gaussian(*this, radius, &t, source, context, progress);
}

int CImgFilterBlur::GaussianFilter(double radius, int useDark, double darkThreshold, double darkBuffer,
                                   int useHighlight, double highlightThreshold, double highlightBuffer,
                                   CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(*this, source)) return 0;
    const lf::Triple r(radius);
    // Checked before the committer is built, so a refused radius leaves no record behind. Gaussian
    // checks again for the overload that does not do it beforehand.
    CheckGaussianRadii(r.v, GetPlanes());
    const lf::SingleThreshold t(useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer);
    lumivex::ImageParameters params;
    params.set("radius", radius);
    t.Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
    auto record = lumivex::make_unary_history_committer(this, "gaussian_filter", source, params, context);
    const lf::ThresholdArgs args = t.Args();
    Gaussian(*this, r.v, &args, source, context, progress);
    record.commit();
    return 1;
}

// --- Median ---

namespace {

// Replaces each pixel by the middle value of the disc around it. All public overloads end up here;
// a null t means no band, no history record and a single thread.
void Median(CImgFilterBlur& dst, const double radius[3], const lf::ThresholdArgs* t, CZylImage* source,
            lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(dst, source)) return;
    std::optional<lumivex::ImageHistoryCommitter> record;
    if (t) {
        lumivex::ImageParameters params;
        params.set("radius", lf::Doubles(radius));
        t->Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
        record.emplace(lumivex::make_unary_history_committer(&dst, "median_filter", source, params, context));
    }
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const int planes = dst.GetPlanes(), width = dst.GetWidth(), height = dst.GetHeight();
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(progress, lf::kCaptionMedian, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        // Offsets longer than the larger image side could only point outside the image, so the cap
        // loses no samples while it keeps the disc from growing with the square of a huge radius.
        // In a 100 by 80 image a radius of 5000 is scanned with r = 100.
        const int r = std::min(lf::IntRadius(radius[p]), std::max(width, height));
        const std::vector<Offset> disc = Disc(r, radius[p]);
        const tagThresholdBand band = t ? t->Band(*src, p) : tagThresholdBand{};
        const lf::PlaneRows drows(dst, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        // The sample buffer is passed in, so that the threaded and the serial path can each decide
        // who owns it.
        auto row = [&](int y, std::vector<float>& values) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            // Holds the source rows from y - r to y + r for this row; it is local because rows may
            // run in parallel.
            CFilterBlock block;
            (void)blocks.Set(block, r, y);  // the plane was checked with the source
            MedianRow(block, disc, r, y, width, height, s, d, rect, t ? &band : nullptr, values);
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        };
        if (t) {
            lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
                // One buffer per thread, kept from row to row to save allocations. Leftover
                // contents do not matter, since MedianRow sizes it to the current disc and reads
                // only what it has just written.
                thread_local std::vector<float> values;
                row(y, values);
            });
        } else {
            std::vector<float> values;
            for (int y = rect.top; y < rect.bottom; ++y) row(y, values);
        }
    }
    dst.ShowProgressEnd();
    if (record) record->commit();
}

}  // namespace

void CImgFilterBlur::MedianFilter(const double radius[3], CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                  int progress) {
    Median(*this, radius, nullptr, source, context, progress);
}

void CImgFilterBlur::MedianFilter(double radius, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                  int progress) {
    const lf::Triple r(radius);
    Median(*this, r.v, nullptr, source, context, progress);
}

void CImgFilterBlur::MedianFilter(const double radius[3], const int useDark[3], const double darkThreshold[3],
                                  const double darkBuffer[3], const int useHighlight[3],
                                  const double highlightThreshold[3], const double highlightBuffer[3],
                                  CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    const lf::ThresholdArgs t{useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer};
    Median(*this, radius, &t, source, context, progress);
}

void CImgFilterBlur::MedianFilter(double radius, int useDark, double darkThreshold, double darkBuffer, int useHighlight,
                                  double highlightThreshold, double highlightBuffer, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int progress) {
    // Past this point Median cannot turn the image down on its own identical test, so the record
    // below is committed without looking at a result.
    if (!lf::Usable(*this, source)) return;
    const lf::SingleThreshold t(useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer);
    lumivex::ImageParameters params;
    params.set("radius", radius);
    t.Record(params, "dark_threshold_buffer", "highlight_threshold_buffer");
    auto record = lumivex::make_unary_history_committer(this, "median_filter", source, params, context);
    const lf::Triple r(radius);
    const lf::ThresholdArgs args = t.Args();
    Median(*this, r.v, &args, source, context, progress);
    record.commit();
}
