// The colour development's interior in AVX2 rows (see BayerRgbRows.h).
//
// The kernel computes every stage for every pixel and picks the site's
// colour lane by lane; here a row's parity fixes which lanes hold its red or
// blue sites (vectors start on even columns), so each choice is one blend
// with a constant mask. A task develops a band of rows over a chunk of
// columns: the diagonal means, the brightness and the three colour
// differences live in rings of three rows of the chunk, which stay in the
// cache while the band passes over them.
//
// Every value is formed by the kernel's float operations in its grouping:
// no multiply-add (the functions are built for AVX2 without FMA, so the
// compiler has none to contract to) and no reordering of a sum. Only a
// NaN's sign may come out otherwise: where two NaNs meet in a sum, x86 keeps
// the first operand's, and the kernel's compiler is free to swap them.
#include "BayerRgbRows.h"

#include "qorimg/BayerKernels.h"

#include <HalideRuntime.h>
#include <immintrin.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace lumivex::img {
namespace {

// A task's rows: each band computes two rows of diagonal means and two of
// brightness beyond its own, and 64 rows give the threads about four bands
// each on a 6000 x 4000 mosaic.
constexpr int kBandRows = 64;
// Columns of a task at most: rows as long as this keep the task's working
// rows (15 of them) within a core's 512 KiB second-level cache. Whole rows
// where they fit: chunks of 1024 or 2048 columns ran 2.5 times slower on
// 6000 columns at 15 threads, their rows read in pieces of a page or two.
constexpr int kChunkColumns = 6144;
// Pieces of the frame: columns of the bands above and below, rows of the
// bands left and right.
constexpr int kFrameColumns = 512;
constexpr int kFrameRows = 256;
const float kThird = float(1.0 / 3.0);
const float kNinth = float(1.0 / 9.0);

}  // namespace

#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif

namespace {

inline __m256 Load(const float* p) { return _mm256_loadu_ps(p); }
inline __m256 Add(__m256 a, __m256 b) { return _mm256_add_ps(a, b); }
inline __m256 Mul(__m256 a, __m256 b) { return _mm256_mul_ps(a, b); }

// Vectors of 8 over [a, b) (b - a >= 8), the last one moved back to end at
// b: by an even count when a and b are even, so that it keeps the lanes'
// column parity.
template <class F>
inline void Vectors(int a, int b, F f) {
    int x = a;
    for (; x + 8 <= b; x += 8) f(x);
    if (x < b) f(b - 8);
}

// Row buffers index column x at [x - org].
struct Rows {
    const float* mosaic;
    std::ptrdiff_t stride;
    int org;
    const float* At(int y) const { return mosaic + std::ptrdiff_t(y) * stride; }
};

// The diagonal means of row y over columns [a, b).
void DiagonalRow(const Rows& m, int y, int a, int b, float* d) {
    const float* up = m.At(y - 1);
    const float* down = m.At(y + 1);
    const __m256 q = _mm256_set1_ps(0.25f);
    Vectors(a, b, [&](int x) {
        const __m256 s = Add(Add(Load(up + x - 1), Load(up + x + 1)), Add(Load(down + x - 1), Load(down + x + 1)));
        _mm256_storeu_ps(d + (x - m.org), Mul(s, q));
    });
}

// The brightness and the three colour differences of row y over [a, b)
// (a even). kSites: the blend mask of the lanes holding the row's red sites
// (a red row) or blue sites (a blue row); the other lanes are green sites.
template <bool kRedRow, int kSites>
void BrightnessRow(const Rows& m, int y, int a, int b, const float* const diagonal[3], float* brightness,
                   float* const difference[3]) {
    const float* up = m.At(y - 1);
    const float* mid = m.At(y);
    const float* down = m.At(y + 1);
    const float* du = diagonal[0] - m.org;
    const float* dm = diagonal[1] - m.org;
    const float* dd = diagonal[2] - m.org;
    const __m256 q = _mm256_set1_ps(0.25f), half = _mm256_set1_ps(0.5f), third = _mm256_set1_ps(kThird);
    Vectors(a, b, [&](int x) {
        const __m256 c = Load(mid + x), l = Load(mid + x - 1), r = Load(mid + x + 1);
        const __m256 u = Load(up + x), w = Load(down + x);
        const __m256 dc = Load(dm + x), dl = Load(dm + x - 1), dr = Load(dm + x + 1);
        const __m256 dU = Load(du + x), dD = Load(dd + x);
        const __m256 cross = Mul(Add(Add(Add(l, u), r), w), q);
        const __m256 h = Mul(Add(Add(l, dU), Add(r, dD)), q);
        const __m256 v = Mul(Add(Add(u, dl), Add(w, dr)), q);
        const __m256 across = Mul(Add(l, r), half), along = Mul(Add(u, w), half);
        const __m256 green = _mm256_blend_ps(c, cross, kSites);
        __m256 red, blue, redEstimate, blueEstimate;
        if constexpr (kRedRow) {
            red = _mm256_blend_ps(h, c, kSites);
            blue = _mm256_blend_ps(v, dc, kSites);
            redEstimate = _mm256_blend_ps(across, c, kSites);
            blueEstimate = _mm256_blend_ps(along, dc, kSites);
        } else {
            red = _mm256_blend_ps(v, dc, kSites);
            blue = _mm256_blend_ps(h, c, kSites);
            redEstimate = _mm256_blend_ps(along, dc, kSites);
            blueEstimate = _mm256_blend_ps(across, c, kSites);
        }
        const __m256 grey = Mul(Add(blue, Add(red, green)), third);
        const int i = x - m.org;
        _mm256_storeu_ps(brightness + i, grey);
        _mm256_storeu_ps(difference[0] + i, _mm256_sub_ps(redEstimate, grey));
        _mm256_storeu_ps(difference[1] + i, _mm256_sub_ps(green, grey));
        _mm256_storeu_ps(difference[2] + i, _mm256_sub_ps(blueEstimate, grey));
    });
}

// One output row of one colour over [a, b): the brightness plus a ninth of
// the 3 x 3 sum of the differences, taken row by row, left to right. The
// outputs are written once and not read again here: with `stream` they are
// stored past the cache where they are aligned, so that no line of them is
// read in first.
template <bool kCut>
void OutputRow(int org, int a, int b, const float* const difference[3], const float* brightness, float* out, float fMin,
               float fMax, bool stream) {
    const __m256 ninth = _mm256_set1_ps(kNinth), lo = _mm256_set1_ps(fMin), hi = _mm256_set1_ps(fMax);
    auto value = [&](int x) {
        const int i = x - org;
        __m256 s = Load(difference[0] + i - 1);
        s = Add(s, Load(difference[0] + i));
        s = Add(s, Load(difference[0] + i + 1));
        for (int k = 1; k < 3; ++k) {
            s = Add(s, Load(difference[k] + i - 1));
            s = Add(s, Load(difference[k] + i));
            s = Add(s, Load(difference[k] + i + 1));
        }
        __m256 o = Add(Load(brightness + i), Mul(ninth, s));
        // min(o, fMax) gives fMax for a NaN o, as the kernel's cut does;
        // then max(., fMin) lets fMin win over fMax.
        if constexpr (kCut) o = _mm256_max_ps(_mm256_min_ps(o, hi), lo);
        return o;
    };
    if (!stream || b - a < 16) {
        Vectors(a, b, [&](int x) { _mm256_storeu_ps(out + x, value(x)); });
        return;
    }
    _mm256_storeu_ps(out + a, value(a));
    int x = a + int((0u - std::uintptr_t(out + a) / sizeof(float)) & 7u);
    for (; x + 8 <= b; x += 8) _mm256_stream_ps(out + x, value(x));
    if (x < b) _mm256_storeu_ps(out + b - 8, value(b - 8));
}

using BrightnessFn = void (*)(const Rows&, int, int, int, const float* const[3], float*, float* const[3]);

// Develops output rows [y0, y1) over columns [x0, x1) of `p` (a rectangle
// that BayerRgbRowsInterior gives, at most kChunkColumns wide) on this
// thread. redColumn, redRow: the parities of the red sites.
void DevelopBand(const BayerRgbPlanes& p, int redColumn, int redRowParity, int x0, int x1, int y0, int y1,
                 bool stream) {
    const Rows m{p.mosaic, p.stride, x0 - 4};
    const std::size_t n = std::size_t(x1 - x0) + 8;

    // Rings of three rows: row y in slot y % 3 (y >= 0 here).
    thread_local std::vector<float> store;
    store.resize(15 * n);
    float* base = store.data();
    auto slot = [&](int plane, int y) { return base + (std::size_t(plane) * 3 + std::size_t(y % 3)) * n; };
    // Planes: 0 diagonal, 1 brightness, 2-4 the colour differences.

    // The lanes of a row's red or blue sites, from the row's parity.
    const bool cut = p.levelCut;
    auto brightnessRow = [&](int y) {
        const bool redRow = (y & 1) == redRowParity;
        const int siteColumn = redRow ? redColumn : 1 - redColumn;
        static constexpr BrightnessFn kRows[2][2] = {{BrightnessRow<false, 0x55>, BrightnessRow<false, 0xAA>},
                                                     {BrightnessRow<true, 0x55>, BrightnessRow<true, 0xAA>}};
        const float* const diagonal[3] = {slot(0, y - 1), slot(0, y), slot(0, y + 1)};
        float* const difference[3] = {slot(2, y), slot(3, y), slot(4, y)};
        kRows[redRow][siteColumn](m, y, x0 - 2, x1 + 2, diagonal, slot(1, y), difference);
    };
    auto outputRow = [&](int y) {
        for (int c = 0; c < 3; ++c) {
            const float* const difference[3] = {slot(2 + c, y - 1), slot(2 + c, y), slot(2 + c, y + 1)};
            float* row = p.out[c] + std::ptrdiff_t(y - p.outTop) * p.outWidth;
            (cut ? OutputRow<true> : OutputRow<false>)(m.org, x0, x1, difference, slot(1, y), row - p.outLeft, p.fMin,
                                                       p.fMax, stream);
        }
    };
    DiagonalRow(m, y0 - 2, x0 - 3, x1 + 3, slot(0, y0 - 2));
    DiagonalRow(m, y0 - 1, x0 - 3, x1 + 3, slot(0, y0 - 1));
    for (int y = y0 - 1; y <= y1; ++y) {
        DiagonalRow(m, y + 1, x0 - 3, x1 + 3, slot(0, y + 1));
        brightnessRow(y);
        if (y - 1 >= y0) outputRow(y - 1);
    }
    // The streamed stores reach memory before the task counts as done.
    if (stream) _mm_sfence();
}

// The kernel's mirror rule: coordinate c reflected into 0 .. extent - 1
// without repeating the edge pixel (so keeping its parity).
int MirrorRead(int c, int extent) {
    if (extent <= 1) return 0;
    const int period = 2 * (extent - 1);
    int m = c % period;
    if (m < 0) m += period;
    return m >= extent ? period - m : m;
}

// A piece of the frame, where the development's reads leave the mosaic.
// The rows develop it from a copy of the mosaic around it in which those
// reads are mirrored as the kernel mirrors them: the copy starts on an even
// column and row, so every site keeps its colour, and the values are the
// kernel's. They are formed in scratch planes at least 16 columns wide,
// from which the piece is copied out. The kernel leaves the stages beyond
// the second column past the last even one raw: a piece that reads there
// (the last column of an odd width) is not given to this.
void DevelopFramePiece(const BayerRgbPlanes& p, int redColumn, int redRow, const BayerRect& r) {
    const int sx0 = r.x0 - (r.x0 & 1);
    int sx1 = std::max(r.x1, sx0 + 16);
    sx1 += (sx1 - sx0) & 1;
    const int ox = sx0 - 4;
    int oy = r.y0 - 3;
    oy -= oy & 1;
    const int pw = sx1 + 4 - ox, ph = r.y1 + 3 - oy;
    const int sw = sx1 - sx0, sh = r.y1 - r.y0;
    thread_local std::vector<int> columns;
    thread_local std::vector<float> copy, scratch;
    columns.resize(std::size_t(pw));
    for (int c = 0; c < pw; ++c) columns[std::size_t(c)] = MirrorRead(ox + c, p.width);
    copy.resize(std::size_t(pw) * std::size_t(ph));
    for (int y = 0; y < ph; ++y) {
        const float* from = p.mosaic + std::ptrdiff_t(MirrorRead(oy + y, p.height)) * p.stride;
        float* to = copy.data() + std::size_t(y) * std::size_t(pw);
        for (int c = 0; c < pw; ++c) to[c] = from[columns[std::size_t(c)]];
    }
    const std::size_t area = std::size_t(sw) * std::size_t(sh);
    scratch.resize(3 * area);
    BayerRgbPlanes q = p;
    q.mosaic = copy.data();
    q.stride = pw;
    q.width = pw;
    q.height = ph;
    for (int c = 0; c < 3; ++c) q.out[c] = scratch.data() + std::size_t(c) * area;
    q.outWidth = sw;
    q.outHeight = sh;
    q.outLeft = sx0 - ox;
    q.outTop = r.y0 - oy;
    DevelopBand(q, redColumn, redRow, q.outLeft, q.outLeft + sw, q.outTop, q.outTop + sh, false);
    for (int c = 0; c < 3; ++c)
        for (int y = r.y0; y < r.y1; ++y)
            std::memcpy(p.out[c] + std::ptrdiff_t(y - p.outTop) * p.outWidth + (r.x0 - p.outLeft),
                        q.out[c] + std::size_t(y - r.y0) * std::size_t(sw) + std::size_t(r.x0 - sx0),
                        sizeof(float) * std::size_t(r.x1 - r.x0));
}

// A piece of the frame and who develops it.
struct Piece {
    BayerRect rect;
    bool kernel = false;  // the compiled kernel, else DevelopFramePiece
};

struct Job {
    const BayerRgbPlanes* p;
    BayerRect rect;
    int redColumn, redRow;  // parities of the red sites
    int bands, chunks;
    std::vector<int> chunkStart;  // chunks + 1 even columns
    // Pieces of the frame, developed as the loop's first tasks.
    std::vector<Piece> pieces;
    const std::function<int(const BayerRect&)>* kernel;
};

int DevelopTask(void*, int task, std::uint8_t* closure) {
    const Job& job = *reinterpret_cast<const Job*>(closure);
    if (task < int(job.pieces.size())) {
        const Piece& piece = job.pieces[std::size_t(task)];
        if (piece.kernel) return (*job.kernel)(piece.rect);
        DevelopFramePiece(*job.p, job.redColumn, job.redRow, piece.rect);
        return 0;
    }
    task -= int(job.pieces.size());
    const int band = task / job.chunks, chunk = task % job.chunks;
    const int y0 = job.rect.y0 + int(std::int64_t(job.rect.y1 - job.rect.y0) * band / job.bands);
    const int y1 = job.rect.y0 + int(std::int64_t(job.rect.y1 - job.rect.y0) * (band + 1) / job.bands);
    const int x0 = job.chunkStart[std::size_t(chunk)], x1 = job.chunkStart[std::size_t(chunk) + 1];
    DevelopBand(*job.p, job.redColumn, job.redRow, x0, x1, y0, y1, true);
    return 0;
}

}  // namespace

#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif

bool BayerRgbRowsUsable() {
    static const bool usable = [] {
        const char* forced = std::getenv("LUMIVEX_HALIDE_FORCE_SSE41");
        return __builtin_cpu_supports("avx2") && !(forced && forced[0] != '\0' && std::strcmp(forced, "0") != 0);
    }();
    return usable;
}

BayerRect BayerRgbRowsInterior(const BayerRgbPlanes& p, const BayerRect& want) {
    BayerRect r;
    r.x0 = std::max(want.x0, 4);
    r.x0 += r.x0 & 1;
    r.x1 = std::min(want.x1, p.width - 4);
    r.y0 = std::max(want.y0, 3);
    r.y1 = std::min(want.y1, p.height - 3);
    if (r.x1 - r.x0 < 16 || r.y1 <= r.y0) return {};
    r.x1 -= (r.x1 - r.x0) & 1;
    return r;
}

namespace {

int RunRows(const BayerRgbPlanes& p, const BayerRect& rect, std::vector<Piece> pieces,
            const std::function<int(const BayerRect&)>* kernel) {
    if (rect.Empty()) return 0;
    if (p.cfa < 1 || p.cfa > 4) return -1;
    // Red at (even, even) for RGGB, (odd, even) GRBG, (odd, odd) BGGR,
    // (even, odd) GBRG.
    const int redColumn = p.cfa == 2 || p.cfa == 3 ? 1 : 0, redRow = p.cfa == 3 || p.cfa == 4 ? 1 : 0;
    Job job{&p, rect, redColumn, redRow, 0, 0, {}, std::move(pieces), kernel};
    const int pairs = (rect.x1 - rect.x0) / 2;
    job.chunks = std::max(1, (rect.x1 - rect.x0 + kChunkColumns - 1) / kChunkColumns);
    job.bands = std::max(1, (rect.y1 - rect.y0 + kBandRows / 2) / kBandRows);
    for (int k = 0; k <= job.chunks; ++k)
        job.chunkStart.push_back(rect.x0 + 2 * int(std::int64_t(pairs) * k / job.chunks));
    return halide_do_par_for(nullptr, DevelopTask, 0, int(job.pieces.size()) + job.bands * job.chunks,
                             reinterpret_cast<std::uint8_t*>(&job));
}

// A float plane window of a rectangle whose rows lie `stride` apart, its
// first pixel at `host`.
class PlaneWindow {
public:
    PlaneWindow(float* host, const BayerRect& at, int stride) {
        dim_[0] = halide_dimension_t(at.x0, at.x1 - at.x0, 1);
        dim_[1] = halide_dimension_t(at.y0, at.y1 - at.y0, stride);
        buf_.host = reinterpret_cast<std::uint8_t*>(host);
        buf_.type = halide_type_t(halide_type_float, 32);
        buf_.dimensions = 2;
        buf_.dim = dim_;
    }
    PlaneWindow(const PlaneWindow&) = delete;
    PlaneWindow& operator=(const PlaneWindow&) = delete;
    halide_buffer_t* get() noexcept { return &buf_; }

private:
    halide_dimension_t dim_[2];
    halide_buffer_t buf_{};
};

}  // namespace

int DevelopBayerRgb(const BayerRgbPlanes& p, bool rows) {
    namespace k = lumivex::kernels;
    using Rgb = int (*)(halide_buffer_t*, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
    using RgbCut = int (*)(halide_buffer_t*, float, float, halide_buffer_t*, halide_buffer_t*, halide_buffer_t*);
    static const Rgb rgb[4] = {k::bayer_to_rgb_RGGB_float, k::bayer_to_rgb_GRBG_float, k::bayer_to_rgb_BGGR_float,
                               k::bayer_to_rgb_GBRG_float};
    static const RgbCut rgbCut[4] = {k::bayer_to_rgb_level_cut_RGGB_float, k::bayer_to_rgb_level_cut_GRBG_float,
                                     k::bayer_to_rgb_level_cut_BGGR_float, k::bayer_to_rgb_level_cut_GBRG_float};
    if (p.cfa < 1 || p.cfa > 4) return -1;
    const int c = p.cfa - 1;
    halide_dimension_t dim[2] = {halide_dimension_t(0, p.width, 1), halide_dimension_t(0, p.height, int(p.stride))};
    halide_buffer_t input{};
    input.host = reinterpret_cast<std::uint8_t*>(const_cast<float*>(p.mosaic));
    input.type = halide_type_t(halide_type_float, 32);
    input.dimensions = 2;
    input.dim = dim;
    auto kernel = [&](const BayerRect& at) {
        const std::ptrdiff_t offset = std::ptrdiff_t(at.y0 - p.outTop) * p.outWidth + (at.x0 - p.outLeft);
        PlaneWindow r(p.out[0] + offset, at, p.outWidth), g(p.out[1] + offset, at, p.outWidth),
            b(p.out[2] + offset, at, p.outWidth);
        return p.levelCut ? rgbCut[c](&input, p.fMin, p.fMax, r.get(), g.get(), b.get())
                          : rgb[c](&input, r.get(), g.get(), b.get());
    };
    const BayerRect whole{p.outLeft, p.outTop, p.outLeft + p.outWidth, p.outTop + p.outHeight};
    const BayerRect inner = rows && BayerRgbRowsUsable() ? BayerRgbRowsInterior(p, whole) : BayerRect{};
    if (inner.Empty()) return kernel(whole);
    // The frame around the interior, cut into pieces of columns (the bands
    // above and below) and of rows (the bands left and right), runs as
    // tasks of the rows' own loop, beside the rows. The pieces are
    // developed by the rows too, from mirrored copies of the mosaic around
    // them: the kernel works whole tiles of 64 x 64 even for a piece a few
    // pixels across, which made this frame of 0.3 % of a 6000 x 4000 mosaic
    // take a tenth of the development's time. Only the last column of an
    // odd width, whose reads the kernel leaves raw, goes to the kernel.
    std::vector<Piece> pieces;
    const int rawColumn = p.width % 2 == 1 ? p.width - 1 : -1;
    auto add = [&](const BayerRect& piece) {
        if (!(piece.x0 <= rawColumn && rawColumn < piece.x1)) {
            pieces.push_back({piece, false});
            return;
        }
        const BayerRect left{piece.x0, piece.y0, rawColumn, piece.y1};
        if (!left.Empty()) pieces.push_back({left, false});
        pieces.push_back({{rawColumn, piece.y0, rawColumn + 1, piece.y1}, true});
    };
    auto cut = [&](const BayerRect& f, bool across, int step) {
        if (f.Empty()) return;
        const int a = across ? f.x0 : f.y0, b = across ? f.x1 : f.y1;
        for (int s = a; s < b; s += step) {
            BayerRect piece = f;
            (across ? piece.x0 : piece.y0) = s;
            (across ? piece.x1 : piece.y1) = std::min(b, s + step);
            add(piece);
        }
    };
    cut({whole.x0, whole.y0, whole.x1, inner.y0}, true, kFrameColumns);
    cut({whole.x0, inner.y1, whole.x1, whole.y1}, true, kFrameColumns);
    cut({whole.x0, inner.y0, inner.x0, inner.y1}, false, kFrameRows);
    cut({inner.x1, inner.y0, whole.x1, inner.y1}, false, kFrameRows);
    const std::function<int(const BayerRect&)> developByKernel = kernel;
    return RunRows(p, inner, std::move(pieces), &developByKernel);
}

int BayerRgbRows(const BayerRgbPlanes& p, const BayerRect& rect) { return RunRows(p, rect, {}, nullptr); }

}  // namespace lumivex::img
