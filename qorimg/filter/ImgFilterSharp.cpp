// The sharpening operations and the six-band unsharp mask.
#include "qorimg/ImgFilterSharp.h"

#include "FilterFrame.h"
#include "MirroredBlur.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/FilterKernels.h"
#include "qorimg/FilterMatrix.h"
#include "qorimg/FilterProc.h"
#include "qorimg/ImgLevels.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cmath>
#include <optional>
#include <vector>

namespace lf = lumivex::img::filter;
namespace lv = lumivex::img::levels;
using lumivex::filter::BandWeight;
using lumivex::filter::InBand;

namespace {

// The brighter-only arguments of the per-plane forms.
struct BrighterArgs {
    // Both pointers are borrowed and indexed by plane, so the arrays must outlive the call. A zero
    // in use switches the rule off for that plane, whatever brighter holds there.
    const int* use;
    const double* brighter;
};

// A view of the caller's per-plane arrays that owns nothing. The public array overloads build it
// straight from their arguments and the single-value overloads get it from SingleSharp::Args, so
// ThresholdSharp needs only one signature for both.
struct SharpArgs {
    const double* radius;
    const double* weight;
    lf::ThresholdArgs t;
    BrighterArgs b;

    // Writes the brighter entries even for planes whose flag is 0, with the flags beside them,
    // whereas the single-value record leaves the value out when the rule is off.
    void Record(lumivex::ImageParameters& params) const {
        params.set("radius", lf::Doubles(radius));
        params.set("weight", lf::Doubles(weight));
        t.Record(params, "dark_buffer", "highlight_buffer");
        params.set("use_brighter", lf::Flags(b.use));
        params.set("brighter", lf::Doubles(b.brighter));
    }
};

// The single values of a threshold form and their arrays.
struct SingleSharp {
    // These members are the storage that Args points into.
    lf::Triple radius, weight, brighter;
    lf::IntTriple useBrighter;
    lf::SingleThreshold t;
    // Takes its values in the argument order of the public single-value overloads. They are all
    // plain numbers that convert into one another without an error, so a swapped pair would still
    // compile.
    SingleSharp(double r, double w, int ud, double d, double db, int uh, double h, double hb, int ub, double b)
        : radius(r), weight(w), brighter(b), useBrighter(ub), t(ud, d, db, uh, h, hb) {}
    // The result points into this object and is valid only while the object lives. Callers
    // therefore keep the SingleSharp as a named local until the filter has returned.
    SharpArgs Args() const { return {radius.v, weight.v, t.Args(), {useBrighter.v, brighter.v}}; }
    // Reads entry 0 because the three entries come from one number. The brighter flag itself is
    // not recorded: the presence of the brighter key says that the rule was on.
    void Record(lumivex::ImageParameters& params) const {
        params.set("radius", radius.v[0]);
        params.set("weight", weight.v[0]);
        t.Record(params, "dark_buffer", "highlight_buffer");
        if (useBrighter.v[0]) params.set("brighter", brighter.v[0]);
    }
};

// Rows through a plane's convolution on every thread of its team. Each
// thread's ring slides down a run of consecutive rows and is filled afresh
// at the next run; the runs go to the threads as they come free, so a
// thread slowed by other work on the machine holds up no other. A small
// rectangle stays on the calling thread. Every value is the same whichever
// thread computes it.
template <class Rows>
void ConvolutionRows(const CFilterProc& proc, int top, int bottom, int width, Rows&& rows) {
    // The lower bound of 1 keeps the division by 4 * threads valid and the team size positive,
    // whatever the thread count reports.
    const int threads = std::max(1, proc.GetThreadCount()), height = bottom - top;
    if (height <= 0) return;
    // A run is at least four times GetD() rows long, so that the cost of filling the ring afresh
    // is spread over many rows, and otherwise about a quarter of a thread's share. With 1000 rows,
    // 4 threads and GetD() of 9 it is max(36, 1000 / 16 + 1) = 63 rows. The + 1 keeps the length
    // above zero for very low rectangles.
    const int run = std::max(4 * proc.GetD(), height / (4 * threads) + 1);
    // Rounds up so that a partial last run is counted: 1000 rows in runs of 63 give 1062 / 63 = 16
    // runs.
    const int runs = (height + run - 1) / run;
    // An exception must not leave an OpenMP region, so each run goes through errors.Run and
    // Rethrow follows after the loop, back on the calling thread. The size test multiplies in
    // double because width times height could overflow an int; 256 by 256 pixels is just enough to
    // use the team.
    lv::LineErrors errors;
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (double(width) * height >= 65536.0)
    // The end is clamped to bottom because the last run is usually shorter: in the example above
    // run 15 starts at row 945 and covers 55 rows instead of 63.
    for (int i = 0; i < runs; ++i) errors.Run([&] { rows(top + i * run, std::min(bottom, top + (i + 1) * run)); });
    errors.Rethrow();
}

// Selects the kernels, the recorded name and the route through ThresholdSharp. Unsharp uses the
// convolution objects kept in the destination image, while the other two apply their kernels to a
// window block that is set for each row.
enum class Kind { Unsharp, Sharp, SharpEdge };

// The strings are the operation names handed to the history committer, so changing one changes
// what new history entries are called.
const char* Name(Kind k) {
    return k == Kind::Unsharp ? "unsharp_masking" : k == Kind::Sharp ? "sharp_filter" : "sharp_edge_filter";
}

// The kernels of one plane of the window-block filters.
struct BlockKernels {
    // The integer radius also sizes the window block, so callers must pass this same r to
    // BlockSource::Set before they apply the kernels. For Kind::Sharp the laplacian stays as
    // constructed, and BlockValues returns before it would use it.
    int r = 1;
    CFilterMatrix sharp, laplacian;
};

// Sharp builds its kernel from the integer radius. SharpEdge gives the sharpening kernel the
// radius as passed in and needs both forms for the Laplacian: the integer one and the original
// one.
BlockKernels MakeBlockKernels(Kind kind, double radius, double weight) {
    BlockKernels k;
    k.r = lf::IntRadius(radius);
    if (kind == Kind::Sharp) {
        (void)k.sharp.MakeSharp(double(k.r), weight);  // always 1
    } else {
        (void)k.sharp.MakeSharp(radius, weight);       // always 1
        (void)k.laplacian.MakeLaplacian(k.r, radius);  // always 1
    }
    return k;
}

// The filtered values of a window-block filter over the row's rectangle.
void BlockValues(Kind kind, const BlockKernels& k, const CFilterBlock& block, const lf::Rect& rect, const float* m,
                 double range, std::vector<float>& out, std::vector<float>& work) {
    // The arrays m, out and work are indexed from the rectangle's left edge, so index 0 stands for
    // column rect.left. The two vectors are resized here, which lets a caller reuse them from row
    // to row.
    const int n = rect.Width();
    out.resize(std::size_t(n));
    // Both kinds need the sharpened row. For Sharp it is already the result; for SharpEdge it is
    // the value that the loop below mixes with the source.
    block.CalcFilterRow(&k.sharp, rect.left, rect.right, out.data());
    if (kind == Kind::Sharp) return;
    // A plane of display range 0 has no edge scale: the source value stays.
    if (range == 0.0) {
        // Overwrites the sharpened row. Going on would divide by zero, and the NaN from 0 / 0
        // would pass both clamp comparisons and end up in the output.
        std::copy(m, m + n, out.begin());
        return;
    }
    work.resize(std::size_t(n));
    block.CalcFilterRow(&k.laplacian, rect.left, rect.right, work.data());
    for (int i = 0; i < n; ++i) {
        // The Laplacian is measured against the plane's display range and clamped to 0..1, so a
        // negative response counts as no edge and leaves the source value.
        double e = double(work[std::size_t(i)]) / range;
        e = e > 1.0 ? 1.0 : e < 0.0 ? 0.0 : e;
        // Squaring holds back weak edges more than strong ones. With a range of 1000, a Laplacian
        // of 500 gives e = 0.5 and a share of 0.25, so a source of 100 and a sharpened value of
        // 140 become 75 + 35 = 110.
        const float kk = float(e * e);
        out[std::size_t(i)] = (1.0f - kk) * m[i] + kk * out[std::size_t(i)];
    }
}

// The threshold forms of the three filters.
void ThresholdSharp(CImgFilterSharp& dst, Kind kind, const SharpArgs& a, CZylImage* source,
                    lumivex::ImageProcExecuteContext* context, int progress) {
    // Checked before a record is made or a row is touched, so an unusable pair of images leaves no
    // trace in the history.
    if (!lf::Usable(dst, source)) return;
    lumivex::ImageParameters params;
    a.Record(params);
    // Set up before any destination pixel is written. Commit is the last statement, so an
    // exception during filtering leaves it uncalled.
    auto record = lumivex::make_unary_history_committer(&dst, Name(kind), source, params, context);
    // All pixel reads below go through src and not through source. It comes from read, which
    // therefore has to stay in scope until the last row is done.
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const int planes = dst.GetPlanes();
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    // The convolutions of all planes are prepared here and merely selected in the plane loop. The
    // block filters need no such step, as they build their kernels plane by plane.
    if (kind == Kind::Unsharp)
        for (int p = 0; p < planes; ++p) {
            CFilterMatrix g;
            (void)g.MakeGaussian(a.radius[p]);        // always 1
            (void)dst.MakeFilterProc(src, &g, p, 1);  // the source was checked above
        }
    // One step is one row of one plane, so 100 rows in 3 planes make 300 steps. The bound of 0
    // keeps an inverted rectangle from giving a negative total.
    dst.ShowProgressInit(progress, kind == Kind::Unsharp ? lf::kCaptionUnsharp : lf::kCaptionSharp,
                         std::max(rect.Height(), 0) * planes);
    // An empty rectangle skips all planes, but the progress is still ended and the record still
    // committed.
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        const tagThresholdBand band = a.t.Band(*src, p);
        const bool useBrighter = a.b.use[p] != 0;
        const float fraction = lf::SafeBrighterFraction(a.b.brighter[p]);
        const float w = float(a.weight[p]);
        const double range = dst.GetLevelRange(p);
        const lf::PlaneRows drows(dst, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        if (kind == Kind::Unsharp) {
            // The selected plane is state of the destination image, so it must be set before the
            // convolution is fetched. This is also why planes are handled one after another and
            // only the rows inside a plane are shared out.
            dst.SetFilterProcPln(p);
            CFilterProc& proc = dst.GetFilterProc(p);
            ConvolutionRows(proc, rect.top, rect.bottom, rect.Width(), [&](int y0, int y1) {
                const int n = rect.Width();
                // Allocated inside the callback so that each run has its own blur row; runs of one
                // plane may be computed at the same time.
                std::vector<float> blur(static_cast<std::size_t>(n));
                for (int y = y0; y < y1; ++y) {
                    // The holders are declared inside the loop, so whatever Row places in them
                    // lasts exactly as long as the row pointers are used.
                    std::optional<lf::HeldRow> dh, sh;
                    float* d = drows.Row(rect.left, y, dh);
                    const float* s = srows.Row(rect.left, y, sh);
                    // Rows are asked for in ascending order without gaps, which is what lets the
                    // ring slide by one row instead of being refilled.
                    proc.CalcRow(y, rect.left, rect.right, blur.data());
                    for (int i = 0; i < n; ++i) {
                        const float m = s[i];
                        // Outside the band the source value is copied without any arithmetic, so
                        // it stays exact. The copy is needed because the destination row would
                        // otherwise keep its previous content.
                        if (!InBand(band, m)) {
                            d[i] = m;
                            continue;
                        }
                        // The weight carries the zone's share J.
                        const float ww =
                            (band.fDarkThreshold <= m && m <= band.fHighlightThreshold) ? w : w * BandWeight(band, m);
                        // Moves the pixel away from its blur. With m = 100 and ww = 1.5, a blur of
                        // 90 gives 115 and a blur of 110 gives 85.
                        float f = m + ww * (m - blur[std::size_t(i)]);
                        // Softens only pixels that were made darker, by giving back a fraction of
                        // the loss. With 100 turned into 85 and a fraction of 0.4 the result is 85
                        // + 15 * 0.4 = 91; a fraction of 1 would restore the source value.
                        if (useBrighter && f < m) f = f + (m - f) * fraction;
                        d[i] = f;
                    }
                    (void)dst.ShowProgress(1);  // the operation always runs to its end
                }
            });
        } else {
            // Built once per plane and only read by the row callback, so the rows can share it.
            const BlockKernels k = MakeBlockKernels(kind, a.radius[p], a.weight[p]);
            // The block and both work vectors are locals of the callback, because rows may be
            // computed at the same time and must not share scratch memory.
            lf::ParallelRows(rect.top, rect.bottom, [&](int y) {
                std::optional<lf::HeldRow> dh, sh;
                float* d = drows.Row(rect.left, y, dh);
                const float* s = srows.Row(rect.left, y, sh);
                CFilterBlock block;
                (void)blocks.Set(block, k.r, y);  // the plane was checked with the source
                std::vector<float> f, work;
                BlockValues(kind, k, block, rect, s, range, f, work);
                for (int i = 0; i < rect.Width(); ++i) {
                    const float m = s[i];
                    // The band's ramp and the brighter rule are both left to SharpRule here, which
                    // gets the source and the filtered value. Pixels outside the band are copied
                    // unchanged.
                    d[i] = InBand(band, m) ? lf::SharpRule(band, useBrighter, fraction, m, f[std::size_t(i)]) : m;
                }
                (void)dst.ShowProgress(1);  // the operation always runs to its end
            });
        }
    }
    dst.ShowProgressEnd();
    record.commit();
}

// Adds a record of single numbers around ThresholdSharp, which makes its own from the three-entry
// arrays. The outer committer is created first and committed last.
void SingleThresholdSharp(CImgFilterSharp& dst, Kind kind, const SingleSharp& s, CZylImage* source,
                          lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(dst, source)) return;
    lumivex::ImageParameters params;
    s.Record(params);
    auto record = lumivex::make_unary_history_committer(&dst, Name(kind), source, params, context);
    // The arguments point into s, which the calling overload keeps alive until this returns.
    ThresholdSharp(dst, kind, s.Args(), source, context, progress);
    record.commit();
}

// The plain sharpening kernels: no record, the calling thread.
void PlainSharp(CImgFilterSharp& dst, Kind kind, const double radius[3], const double weight[3], CZylImage* source,
                lumivex::ImageProcExecuteContext* context, int progress) {
    // Replaces every pixel of the rectangle, as there is no band and no brighter rule to leave one
    // out.
    if (!lf::Usable(dst, source)) return;
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const int planes = dst.GetPlanes();
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(progress, lf::kCaptionSharp, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        const BlockKernels k = MakeBlockKernels(kind, radius[p], weight[p]);
        const double range = dst.GetLevelRange(p);
        const lf::PlaneRows drows(dst, p, true), srows(*src, p);
        const lf::BlockSource blocks(*src, p);
        // Shared by all rows of the plane, which is possible only because the rows run one after
        // another here. If they were shared out to threads, each row would need its own pair, as
        // in ThresholdSharp.
        std::vector<float> f, work;
        for (int y = rect.top; y < rect.bottom; ++y) {
            std::optional<lf::HeldRow> dh, sh;
            float* d = drows.Row(rect.left, y, dh);
            const float* s = srows.Row(rect.left, y, sh);
            CFilterBlock block;
            (void)blocks.Set(block, k.r, y);  // the plane was checked with the source
            BlockValues(kind, k, block, rect, s, range, f, work);
            // BlockValues has sized f to the rectangle's width, so this fills exactly the
            // destination row from rect.left on.
            std::copy(f.begin(), f.end(), d);
            (void)dst.ShowProgress(1);  // the operation always runs to its end
        }
    }
    dst.ShowProgressEnd();
}

}  // namespace

// --- Unsharp mask ---

void CImgFilterSharp::UnSharpMask(const double radius[3], const double weight[3], const int useDark[3],
                                  const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                                  const double highlightThreshold[3], const double highlightBuffer[3],
                                  const int useBrighter[3], const double brighter[3], CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int progress) {
    // The nested braces are matched by position to the members of SharpArgs. Many of them are
    // pointers of the same type, so an exchanged pair would compile and quietly filter with the
    // wrong values.
    const SharpArgs a{radius,
                      weight,
                      {useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer},
                      {useBrighter, brighter}};
    ThresholdSharp(*this, Kind::Unsharp, a, source, context, progress);
}

void CImgFilterSharp::UnSharpMask(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                                  int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
                                  double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                  int progress) {
    // A named local, because the arrays that the filter reads live inside it.
    const SingleSharp s(radius, weight, useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold,
                        highlightBuffer, useBrighter, brighter);
    SingleThresholdSharp(*this, Kind::Unsharp, s, source, context, progress);
}

// This form has one relative threshold per plane instead of a band: a pixel is sharpened only if
// its blur differs from it by at least that share. There is no ramp and no brighter rule, so the
// change sets in at full weight.
void CImgFilterSharp::UnSharpMask(const double radius[3], const double weight[3], const double threshold[3],
                                  CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("radius", lf::Doubles(radius));
    params.set("weight", lf::Doubles(weight));
    params.set("threshold", lf::Doubles(threshold));
    // Shares its operation name with the band form; the threshold key is what tells the two apart
    // in a record.
    auto record = lumivex::make_unary_history_committer(this, "unsharp_masking", source, params, context);
    lf::ReadSource read(*this, source);
    CZylImage* src = read.get();
    const int planes = GetPlanes();
    // Must come before the plane loop, which only selects a plane's convolution and then reads
    // rows from it.
    for (int p = 0; p < planes; ++p) {
        CFilterMatrix g;
        (void)g.MakeGaussian(radius[p]);      // always 1
        (void)MakeFilterProc(src, &g, p, 1);  // the source was checked above
    }
    const lf::Rect rect = lv::ProcessingRect(*this, context);
    ShowProgressInit(progress, lf::kCaptionUnsharp, std::max(rect.Height(), 0) * planes);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        SetFilterProcPln(p);
        CFilterProc& proc = GetFilterProc(p);
        const lf::PlaneRows drows(*this, p, true), srows(*src, p);
        ConvolutionRows(proc, rect.top, rect.bottom, rect.Width(), [&](int y0, int y1) {
            std::vector<float> blur(static_cast<std::size_t>(rect.Width()));
            for (int y = y0; y < y1; ++y) {
                std::optional<lf::HeldRow> dh, sh;
                float* d = drows.Row(rect.left, y, dh);
                const float* s = srows.Row(rect.left, y, sh);
                proc.CalcRow(y, rect.left, rect.right, blur.data());
                for (int i = 0; i < rect.Width(); ++i) {
                    const float m = s[i], b = blur[std::size_t(i)];
                    // A ratio makes the threshold independent of brightness: a pixel of 100 with a
                    // blur of 90 differs by about 0.1 and passes a threshold of 0.05. For a pixel
                    // of 0 a non-zero blur gives infinity, which passes any finite threshold,
                    // while 0 / 0 gives NaN, which fails the comparison and keeps the pixel.
                    const float q = b / m;
                    // Worked out in double and rounded to float once at the end, unlike the float
                    // arithmetic of the band form, so the two can differ in the last digits for
                    // equal weights.
                    d[i] = std::fabs(double(q) - 1.0) >= threshold[p]
                               ? float(double(m) + (double(m) - double(b)) * weight[p])
                               : m;
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            }
        });
    }
    ShowProgressEnd();
    record.commit();
}

// Records the three numbers as single values, then runs the array form, which makes a record of
// its own before this one is committed.
void CImgFilterSharp::UnSharpMask(double radius, double weight, double threshold, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(*this, source)) return;
    lumivex::ImageParameters params;
    params.set("radius", radius);
    params.set("weight", weight);
    params.set("threshold", threshold);
    auto record = lumivex::make_unary_history_committer(this, "unsharp_masking", source, params, context);
    // Named locals, since the array form receives pointers into them and reads them until it
    // returns.
    const lf::Triple r(radius), w(weight), t(threshold);
    UnSharpMask(r.v, w.v, t.v, source, context, progress);
    record.commit();
}

// --- Sharpening kernel and edge sharpening ---

void CImgFilterSharp::SharpFilter(const double radius[3], const double weight[3], const int useDark[3],
                                  const double darkThreshold[3], const double darkBuffer[3], const int useHighlight[3],
                                  const double highlightThreshold[3], const double highlightBuffer[3],
                                  const int useBrighter[3], const double brighter[3], CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int progress) {
    // Same packing as in UnSharpMask. Only the kind differs, and it leads ThresholdSharp to the
    // window-block route.
    const SharpArgs a{radius,
                      weight,
                      {useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer},
                      {useBrighter, brighter}};
    ThresholdSharp(*this, Kind::Sharp, a, source, context, progress);
}

void CImgFilterSharp::SharpFilter(double radius, double weight, int useDark, double darkThreshold, double darkBuffer,
                                  int useHighlight, double highlightThreshold, double highlightBuffer, int useBrighter,
                                  double brighter, CZylImage* source, lumivex::ImageProcExecuteContext* context,
                                  int progress) {
    // Owns the widened arrays for the length of the call below.
    const SingleSharp s(radius, weight, useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold,
                        highlightBuffer, useBrighter, brighter);
    SingleThresholdSharp(*this, Kind::Sharp, s, source, context, progress);
}

// Without thresholds the call goes to PlainSharp, so unlike the overloads above it leaves no
// history record.
void CImgFilterSharp::SharpFilter(const double radius[3], const double weight[3], CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int progress) {
    PlainSharp(*this, Kind::Sharp, radius, weight, source, context, progress);
}

void CImgFilterSharp::SharpFilter(double radius, double weight, CZylImage* source,
                                  lumivex::ImageProcExecuteContext* context, int progress) {
    const lf::Triple r(radius), w(weight);
    PlainSharp(*this, Kind::Sharp, r.v, w.v, source, context, progress);
}

void CImgFilterSharp::SharpEdgeFilter(const double radius[3], const double weight[3], const int useDark[3],
                                      const double darkThreshold[3], const double darkBuffer[3],
                                      const int useHighlight[3], const double highlightThreshold[3],
                                      const double highlightBuffer[3], const int useBrighter[3],
                                      const double brighter[3], CZylImage* source,
                                      lumivex::ImageProcExecuteContext* context, int progress) {
    const SharpArgs a{radius,
                      weight,
                      {useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer},
                      {useBrighter, brighter}};
    // SharpEdge differs from Sharp by the Laplacian that decides, pixel by pixel, how much of the
    // sharpened value is used.
    ThresholdSharp(*this, Kind::SharpEdge, a, source, context, progress);
}

void CImgFilterSharp::SharpEdgeFilter(double radius, double weight, int useDark, double darkThreshold,
                                      double darkBuffer, int useHighlight, double highlightThreshold,
                                      double highlightBuffer, int useBrighter, double brighter, CZylImage* source,
                                      lumivex::ImageProcExecuteContext* context, int progress) {
    const SingleSharp s(radius, weight, useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold,
                        highlightBuffer, useBrighter, brighter);
    SingleThresholdSharp(*this, Kind::SharpEdge, s, source, context, progress);
}

// The plain form still weighs the result by edge strength; what it lacks is the band, the brighter
// rule and the record.
void CImgFilterSharp::SharpEdgeFilter(const double radius[3], const double weight[3], CZylImage* source,
                                      lumivex::ImageProcExecuteContext* context, int progress) {
    PlainSharp(*this, Kind::SharpEdge, radius, weight, source, context, progress);
}

void CImgFilterSharp::SharpEdgeFilter(double radius, double weight, CZylImage* source,
                                      lumivex::ImageProcExecuteContext* context, int progress) {
    const lf::Triple r(radius), w(weight);
    PlainSharp(*this, Kind::SharpEdge, r.v, w.v, source, context, progress);
}

// --- Six-band unsharp mask ---

namespace {

// The first index is the band and the second the plane, so radius[k][p] belongs to band k of plane
// p. The pointers are borrowed from the caller.
struct Bands {
    const double* radius[6];
    const double* weight[6];
};

// Any of the three entries non-zero (NaN counts as non-zero).
inline bool AnyNonZero(const double* v) { return v[0] != 0.0 || v[1] != 0.0 || v[2] != 0.0; }
inline bool AnyNonZero(const int* v) { return v[0] != 0 || v[1] != 0 || v[2] != 0; }

// One pixel of the six-band mask in the band kernel's own arithmetic: the
// bands' unsharp masks summed in order (a band without a weight above 0
// counts as the pixel), times the float nearest 1/6, the brighter rule,
// then the guards' ramps as the kernel writes them. NaN keeps its pixel.
inline float BandsRule(const tagThresholdBand& b, bool useBrighter, float fraction, const float w[6],
                       const float* const blur[6], int i, float c) {
    // The order of the additions and the float type are part of the result: rounding in another
    // order could give values that differ from the kernel's. The first term is assigned rather
    // than added to 0, which also keeps a negative zero.
    float sum = 0.0f;
    for (int k = 0; k < 6; ++k) {
        // A band whose weight is not above 0 never has its blur read, and its pointer is null in
        // that case. This test must stay the same as the one that creates the blurs in SubBand.
        const float t = w[k] > 0.0f ? c + w[k] * (c - blur[k][i]) : c;
        sum = k == 0 ? t : sum + t;
    }
    // A multiplication, since dividing by 6 can round differently. With c = 100, one band of
    // weight 1.5 and blur 90 gives 115 and five idle bands give 100 each, so the mean is 615 / 6 =
    // 102.5: a single band acts with a sixth of its strength.
    const float S = sum * std::bit_cast<float>(std::uint32_t{0x3E2AAAAB});
    // Gives back a share of any darkening, now of the mean and not of single bands: S = 97.5 at c
    // = 100 with a fraction of 0.4 becomes 98.5.
    const float R = useBrighter && S < c ? S + fraction * (c - S) : S;
    if (c < b.fDarkThresholdMin || b.fHighlightThresholdMax < c) return c;
    // NaN fails every comparison, so it passes the test above and would also satisfy both negated
    // ones here. The explicit check sends it on to the ramp, where the arithmetic carries the NaN
    // through.
    if (!std::isnan(c) && !(c < b.fDarkThreshold) && !(b.fHighlightThreshold < c)) return R;
    // The share rises from 0 at the outer limit to 1 at the threshold: with a minimum of 10, a
    // threshold of 20 and a buffer of 10, a pixel of 15 gets 0.5. Where the outer limit equals the
    // threshold, no ordinary number gets here from that side, so a buffer of 0 is not divided by.
    const float f = c < b.fDarkThreshold ? (c - b.fDarkThresholdMin) / b.fDarkBuffer
                                         : (b.fHighlightThresholdMax - c) / b.fHighlightBuffer;
    // Scales the finished change, after the mean and the brighter rule. With c = 15, R = 25 and a
    // share of 0.5 the pixel becomes 20.
    return c + f * (R - c);
}

// Each plane is first offered to the compiled kernel and, if that does not complete, computed row
// by row with BandsRule. Both routes use the same coefficients, weights and band, so a change to
// one has to be made in the other too.
void SubBand(CImgFilterSharp& dst, const Bands& bands, const lf::ThresholdArgs& t, const BrighterArgs& br,
             CZylImage* source, lumivex::ImageProcExecuteContext* context, int progress) {
    if (!lf::Usable(dst, source)) return;
    lumivex::ImageParameters params;
    for (int k = 0; k < 6; ++k)
        if (AnyNonZero(bands.weight[k])) {
            // The keys count from 1 while k counts from 0, so band 0 is stored as radius1 and
            // weight1. Bands whose weights are 0 in all three entries are left out.
            params.set("radius" + std::to_string(k + 1), lf::Doubles(bands.radius[k]));
            params.set("weight" + std::to_string(k + 1), lf::Doubles(bands.weight[k]));
        }
    // Each group of settings is recorded whole as soon as one plane uses it, and its flags then
    // show which planes do.
    if (AnyNonZero(t.useDark)) {
        params.set("use_dark_threshold", lf::Flags(t.useDark));
        params.set("dark_threshold", lf::Doubles(t.dark));
        params.set("dark_buffer", lf::Doubles(t.darkBuffer));
    }
    if (AnyNonZero(t.useHighlight)) {
        params.set("use_highlight_threshold", lf::Flags(t.useHighlight));
        params.set("highlight_threshold", lf::Doubles(t.highlight));
        params.set("highlight_buffer", lf::Doubles(t.highlightBuffer));
    }
    if (AnyNonZero(br.use)) {
        params.set("use_brighter", lf::Flags(br.use));
        params.set("brighter", lf::Doubles(br.brighter));
    }
    auto record = lumivex::make_unary_history_committer(&dst, "multiband_sharp", source, params, context);
    lf::ReadSource read(dst, source);
    CZylImage* src = read.get();
    const int planes = dst.GetPlanes();
    const lf::Rect rect = lv::ProcessingRect(dst, context);
    dst.ShowProgressInit(progress, lf::kCaptionMultiband, std::max(rect.Height(), 0) * planes);
    // A band object that already holds a plane's kernel keeps it.
    for (int p = 0; p < planes; ++p)
        for (int k = 0; k < 6; ++k) {
            // Prepared for all six bands, even those of weight 0, because the radius and
            // coefficients of each are read below and handed to the kernel.
            CFilterMatrix g;
            (void)g.MakeGaussian(bands.radius[k][p]);      // always 1
            (void)dst.MakeFilterProcEx(k, src, &g, p, 1);  // the source was checked above
        }
    const bool whole = lv::WholePlanes(dst, *src);
    for (int p = 0; p < planes && !rect.Empty(); ++p) {
        // All six objects have to be switched to plane p before the loops below read from them.
        for (int k = 0; k < 6; ++k) dst.SetFilterProcPlnEx(k, p);
        const tagThresholdBand band = t.Band(*src, p);
        const bool useBrighter = br.use[p] != 0;
        const float fraction = lf::SafeBrighterFraction(br.brighter[p]);
        float w[6];
        for (int k = 0; k < 6; ++k) w[k] = float(bands.weight[k][p]);
        bool done = false;
        std::vector<std::vector<float>> rows(6);
        int nR[6];
        for (int k = 0; k < 6; ++k) {
            CFilterProcEx& ex = dst.GetFilterProcEx(k);
            nR[k] = ex.GetR(p);
            const float* f = ex.GetFilter(p);
            // A kernel of radius R has 2R + 1 coefficients, so a radius of 3 copies 7. The copies
            // serve both the kernel's tables and the row-wise blurs.
            rows[std::size_t(k)].assign(f, f + 2 * nR[k] + 1);
        }
        if (whole) {
            // The tables are built on the copied rows and must stay in scope until the kernel call
            // has returned.
            lv::FloatTable w0(rows[0].data(), int(rows[0].size())), w1(rows[1].data(), int(rows[1].size())),
                w2(rows[2].data(), int(rows[2].size())), w3(rows[3].data(), int(rows[3].size())),
                w4(rows[4].data(), int(rows[4].size())), w5(rows[5].data(), int(rows[5].size()));
            // A false result leads to the row-wise route, which writes every pixel of the
            // rectangle, so nothing a failed kernel may have written there remains.
            done = lv::RunPlaneKernel(*src, dst, p, rect, [&](halide_buffer_t* in, halide_buffer_t* out) {
                // The arguments are matched by position: six tables, six weights, six radii, then
                // the band. Tables, weights and radii must keep the same band order.
                return lumivex::kernels::sub_band_unsharp_mask_float(
                    in, w0.get(), w1.get(), w2.get(), w3.get(), w4.get(), w5.get(), w[0], w[1], w[2], w[3], w[4], w[5],
                    nR[0], nR[1], nR[2], nR[3], nR[4], nR[5], band.fDarkThreshold, band.fDarkThresholdMin,
                    band.fDarkBuffer, band.fHighlightThreshold, band.fHighlightThresholdMax, band.fHighlightBuffer,
                    useBrighter, fraction, out);
            });
        }
        // Block-wise memory, or a kernel that failed: the bands and their
        // mean computed as the kernel computes them, edges included.
        if (!done) {
            std::optional<lf::MirroredBlur> blurs[6];
            // Only bands that contribute get a blur, which saves the work for the others. The
            // column pass comes first because float rounding depends on the order of the passes.
            for (int k = 0; k < 6; ++k)
                if (w[k] > 0.0f)
                    blurs[k].emplace(*src, p, rect, rows[std::size_t(k)], lf::MirroredBlur::Order::ColumnsFirst);
            const lf::PlaneRows drows(dst, p, true), srows(*src, p);
            const int n = rect.Width();
            // Starts as null and stays so for bands without a blur; BandsRule relies on its weight
            // test to leave those alone.
            const float* blur[6] = {};
            for (int y = rect.top; y < rect.bottom; ++y) {
                // The pointers are fetched anew for each row, before the pixel loop uses them.
                for (int k = 0; k < 6; ++k)
                    if (blurs[k]) blur[k] = blurs[k]->Row(y);
                std::optional<lf::HeldRow> dh, sh;
                float* d = drows.Row(rect.left, y, dh);
                const float* s = srows.Row(rect.left, y, sh);
                for (int i = 0; i < n; ++i) d[i] = BandsRule(band, useBrighter, fraction, w, blur, i, s[i]);
                (void)dst.ShowProgress(1);  // the operation always runs to its end
            }
        }
    }
    dst.ShowProgressEnd();
    record.commit();
}

}  // namespace

void CImgFilterSharp::SubBandUnSharpMask(const double radius1[3], const double weight1[3], const double radius2[3],
                                         const double weight2[3], const double radius3[3], const double weight3[3],
                                         const double radius4[3], const double weight4[3], const double radius5[3],
                                         const double weight5[3], const double radius6[3], const double weight6[3],
                                         const int useDark[3], const double darkThreshold[3],
                                         const double darkBuffer[3], const int useHighlight[3],
                                         const double highlightThreshold[3], const double highlightBuffer[3],
                                         const int useBrighter[3], const double brighter[3], CZylImage* source,
                                         lumivex::ImageProcExecuteContext* context, int progress) {
    // The position in these lists is the band index, so radii and weights must be listed in the
    // same order.
    const Bands bands{{radius1, radius2, radius3, radius4, radius5, radius6},
                      {weight1, weight2, weight3, weight4, weight5, weight6}};
    const lf::ThresholdArgs t{useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer};
    SubBand(*this, bands, t, {useBrighter, brighter}, source, context, progress);
}

void CImgFilterSharp::SubBandUnSharpMask(double radius1, double weight1, double radius2, double weight2, double radius3,
                                         double weight3, double radius4, double weight4, double radius5, double weight5,
                                         double radius6, double weight6, int useDark, double darkThreshold,
                                         double darkBuffer, int useHighlight, double highlightThreshold,
                                         double highlightBuffer, int useBrighter, double brighter, CZylImage* source,
                                         lumivex::ImageProcExecuteContext* context, int progress) {
    // Tested here as well as in the array form, so that no record is made for images that cannot
    // be used.
    if (!lf::Usable(*this, source)) return;
    const double r[6] = {radius1, radius2, radius3, radius4, radius5, radius6};
    const double w[6] = {weight1, weight2, weight3, weight4, weight5, weight6};
    lumivex::ImageParameters params;
    // Zero-weight bands are left out of the record, yet their values are still passed on below, as
    // the array form expects all six.
    for (int k = 0; k < 6; ++k)
        if (w[k] != 0.0) {
            params.set("radius" + std::to_string(k + 1), r[k]);
            params.set("weight" + std::to_string(k + 1), w[k]);
        }
    const lf::SingleThreshold t(useDark, darkThreshold, darkBuffer, useHighlight, highlightThreshold, highlightBuffer);
    t.Record(params, "dark_buffer", "highlight_buffer");
    if (useBrighter) params.set("brighter", brighter);
    auto record = lumivex::make_unary_history_committer(this, "multiband_sharp", source, params, context);
    // These hold the arrays behind the pointers passed below, so they have to live until that call
    // returns. The same goes for t, which args points into.
    const lf::Triple r1(radius1), w1(weight1), r2(radius2), w2(weight2), r3(radius3), w3(weight3), r4(radius4),
        w4(weight4), r5(radius5), w5(weight5), r6(radius6), w6(weight6), b(brighter);
    const lf::IntTriple ub(useBrighter);
    const lf::ThresholdArgs args = t.Args();
    // The array form does the filtering and makes its own record from the widened arrays; the one
    // with the single values is committed after it.
    SubBandUnSharpMask(r1.v, w1.v, r2.v, w2.v, r3.v, w3.v, r4.v, w4.v, r5.v, w5.v, r6.v, w6.v, args.useDark, args.dark,
                       args.darkBuffer, args.useHighlight, args.highlight, args.highlightBuffer, ub.v, b.v, source,
                       context, progress);
    record.commit();
}
