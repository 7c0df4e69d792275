// What the blur and sharpening operations share: the refusal of unusable
// sources, a copy of a source that is the destination itself, the
// per-plane parameter arrays, the threshold band of every plane, the
// parallel row loop and the history keys of the threshold parameters.
#pragma once

#include "../levels/LevelFrame.h"
#include "qorimg/FilterBlock.h"
#include "qorimg/ThresholdBand.h"
#include "qorimg/ZylImage.h"

#include "qorcim/ImageParameters.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <utility>
#include <memory>
#include <vector>

namespace lumivex::img::filter {

using levels::HeldRow;
using levels::LineErrors;
using levels::PlaneRows;
using levels::Rect;

// Progress captions of the processing library's string table.
inline constexpr int kCaptionMean = 6119;
inline constexpr int kCaptionMedian = 6120;
inline constexpr int kCaptionSharp = 6121;
inline constexpr int kCaptionUnsharp = 6122;
inline constexpr int kCaptionGaussian = 6131;
inline constexpr int kCaptionMultiband = 6147;

// Float pixels on both, the source covers the destination with at least
// its planes, and the destination has the one or three planes the
// convolution objects serve.
inline bool Usable(const CZylImage& dst, const CZylImage* src) {
    return levels::SourceUsable(dst, src) && dst.GetPlanes() <= 3;
}

// The image the operation reads: the source, or a copy of it when it is the
// destination (a neighbourhood must not see pixels already written).
class ReadSource {
public:
    ReadSource(const CZylImage& dst, CZylImage* src) : src_(src) {
        if (src == &dst) {
            copy_ = src->Clone();
            if (!copy_ || copy_->IsEmpty()) throw std::bad_alloc();
            src_ = copy_.get();
        }
    }
    CZylImage* get() const noexcept { return src_; }

private:
    std::unique_ptr<CZylImage> copy_;
    CZylImage* src_;
};

// The source plane that window blocks read: a plane kept in one block is
// locked once and the blocks are set on it in memory (no per-row fetch);
// otherwise each block fetches and locks its rows.
class BlockSource {
public:
    BlockSource(CZylImage& src, int plane) : src_(src), plane_(plane) {
        if (src.GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize) whole_.emplace(src, 0, 0, plane);
    }
    // Window of radius r centred on row y; false only for an unusable plane.
    bool Set(CFilterBlock& block, int r, int y) const {
        if (whole_) return block.SetBuffer(whole_->get(), src_.GetWidth(), src_.GetHeight(), r, 0, y) != 0;
        return block.SetImage(&src_, r, 0, y, plane_, 2) != 0;
    }

private:
    CZylImage& src_;
    int plane_;
    std::optional<HeldRow> whole_;
};

// max(1, trunc(v)), for any double (NaN gives 1; huge values are capped far
// beyond any image).
inline int IntRadius(double v) {
    const double t = std::trunc(v);
    if (!(t >= 1.0)) return 1;
    return t > 16384.0 ? 16384 : int(t);
}

inline std::vector<double> Doubles(const double* v) { return {v[0], v[1], v[2]}; }
inline std::vector<bool> Flags(const int* v) { return {v[0] != 0, v[1] != 0, v[2] != 0}; }

// The six threshold arguments of the per-plane forms.
struct ThresholdArgs {
    const int* useDark;
    const double* dark;
    const double* darkBuffer;
    const int* useHighlight;
    const double* highlight;
    const double* highlightBuffer;

    tagThresholdBand Band(const CZylImage& source, int p) const {
        return lumivex::filter::MakeThresholdBand(source, p, useDark[p], dark[p], darkBuffer[p], useHighlight[p],
                                                  highlight[p], highlightBuffer[p]);
    }
    // Per-plane record: all six as arrays, with the given buffer key names.
    void Record(ImageParameters& params, const char* darkBufferKey, const char* highlightBufferKey) const {
        params.set("use_dark_threshold", Flags(useDark));
        params.set("dark_threshold", Doubles(dark));
        params.set(darkBufferKey, Doubles(darkBuffer));
        params.set("use_highlight_threshold", Flags(useHighlight));
        params.set("highlight_threshold", Doubles(highlight));
        params.set(highlightBufferKey, Doubles(highlightBuffer));
    }
};

// The single values of the threshold arguments and their arrays of three.
struct SingleThreshold {
    int useDark[3], useHighlight[3];
    double dark[3], darkBuffer[3], highlight[3], highlightBuffer[3];
    SingleThreshold(int ud, double d, double db, int uh, double h, double hb) {
        for (int i = 0; i < 3; ++i) {
            useDark[i] = ud, dark[i] = d, darkBuffer[i] = db;
            useHighlight[i] = uh, highlight[i] = h, highlightBuffer[i] = hb;
        }
    }
    ThresholdArgs Args() const { return {useDark, dark, darkBuffer, useHighlight, highlight, highlightBuffer}; }
    // Single-value record: the pair of an active limit only, no flags.
    void Record(ImageParameters& params, const char* darkBufferKey, const char* highlightBufferKey) const {
        if (useDark[0]) {
            params.set("dark_threshold", dark[0]);
            params.set(darkBufferKey, darkBuffer[0]);
        }
        if (useHighlight[0]) {
            params.set("highlight_threshold", highlight[0]);
            params.set(highlightBufferKey, highlightBuffer[0]);
        }
    }
};

struct Triple {
    double v[3];
    explicit Triple(double x) : v{x, x, x} {}
};
struct IntTriple {
    int v[3];
    explicit IntTriple(int x) : v{x, x, x} {}
};

// The brighter fraction: brighter clamped to [0, 100], as float, / 100.
inline float BrighterFraction(double brighter) {
    const double b = brighter < 0.0 ? 0.0 : brighter > 100.0 ? 100.0 : brighter;
    return float(b) / 100.0f;
}

// A NaN brighter counts as 0: nothing is taken back.
inline float SafeBrighterFraction(double brighter) { return std::isnan(brighter) ? 0.0f : BrighterFraction(brighter); }

// The sharpening rule for a pixel within the band: brighter correction,
// then the blend.
inline float SharpRule(const tagThresholdBand& b, bool useBrighter, float fraction, float m, float f) {
    if (useBrighter && f < m) f = f + (m - f) * fraction;
    if (b.fDarkThreshold <= m && m <= b.fHighlightThreshold) return f;
    const float j = lumivex::filter::BandWeight(b, m);
    return (1.0f - j) * m + j * f;
}

// The rows [top, bottom) of a plane in a static OpenMP loop of `threads`
// threads (the team size the convolution objects were built for); `row`
// gets y. An exception of a row is raised again on the calling thread after
// the loop.
template <class Row>
void ParallelRows(int top, int bottom, int threads, Row&& row) {
    LineErrors errors;
    threads = std::max(1, threads);
#pragma omp parallel for schedule(static) num_threads(threads)
    for (int y = top; y < bottom; ++y) errors.Run([&] { row(y); });
    errors.Rethrow();
}

template <class Row>
void ParallelRows(int top, int bottom, Row&& row) {
    ParallelRows(top, bottom, CParallel::GetMaxThreads(), std::forward<Row>(row));
}

}  // namespace lumivex::img::filter
