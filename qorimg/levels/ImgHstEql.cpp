// Exact histogram equalisation by rank. Each pixel's bin comes from the
// edge test alone (the count and the list agree, so no pixel is dropped);
// the rank of a pixel is its place in the order of bins, then values, then,
// among equal values, a random order (or raster order in debug mode). Every
// step runs on bands of rows or on bins in parallel: the bins are filled
// band by band at offsets counted beforehand, so each bin holds its pixels
// in raster order as a serial fill would, each bin is sorted by a radix
// sort on the float bits that keeps that order among equal values, and each
// run of equal values is then shuffled by a generator of its own bin, seeded
// from one draw of the calling thread's generator: the order is random,
// drawn on every core, and the same for any number of threads. On a real
// sky almost every pixel falls in a few bins, so a bin too large for one
// thread is ranked by the whole team: split by its values' top bits into
// pieces that keep their raster order, each piece sorted and shuffled on its
// own with the bin's generator moved on by the draws of the pieces before
// it, which gives the order the bin's one serial pass gives.
#include "LevelFrame.h"
#include "qorimg/ImgColorTone.h"
#include "qorimg/ImgLevels.h"
#include "qorimg/PixelSort.h"
#include "qorcim/WorkPages.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace lv = lumivex::img::levels;

namespace {

constexpr int kBins = 258;
// The fewest values a bin needs to be ranked by the whole team.
constexpr std::uint32_t kLargeBin = 1u << 15;

// The bin whose edges hold v (edge_j <= v < edge_j+1), from the counting
// quotient moved until the edge test agrees; -1 for NaN.
int BinOf(double v, double min, double diff, const double* edges) {
    if (std::isnan(v)) return -1;
    const double q = (v - min) / diff * 256.0;
    int j = std::isnan(q) || q < 0.0 ? 0 : q >= kBins ? kBins - 1 : int(q);
    while (j > 0 && v < edges[j]) --j;
    while (j < kBins - 1 && v >= edges[j + 1]) ++j;
    return v >= edges[j] && v < edges[j + 1] ? j : -1;
}

// Unsigned integers in the order of the (non-NaN) floats, -0 equal to +0.
std::uint32_t Orderable(float v) {
    const std::uint32_t u = std::bit_cast<std::uint32_t>(v == 0.0f ? 0.0f : v);
    return (u & 0x80000000u) ? ~u : (u | 0x80000000u);
}

// Work arrays of n elements on pages advised for huge pages, from the
// images' store of pages: the bins and the entries take 6 bytes a pixel,
// and their first touch at one fault per 4 KiB page costs, on many threads,
// about as much as the ranking itself. The memory reads as zero; every
// element is written before it is read all the same.
template <class T>
class Scratch {
public:
    T* Allocate(std::size_t n) {
        memory_.reset();
        memory_ = lumivex::WorkPages::Allocate(std::uint64_t(std::max<std::size_t>(n, 1)) * sizeof(T));
        if (!memory_) throw std::bad_alloc();
        return static_cast<T*>(memory_->address());
    }

private:
    std::unique_ptr<lumivex::WorkPages> memory_;
};

// Row bands: several per thread, so uneven rows still spread, taken as
// threads come free (each band has its own places), so that on a busy
// machine a thread the system holds back does not hold up the others.
struct Bands {
    int count, height;
    Bands(int h, int threads) : count(std::max(1, std::min(h, threads * 4))), height(h) {}
    int Top(int b) const { return int((long long)height * b / count); }
};

// The generator of one bin's shuffle (SplitMix64): a few operations a draw,
// so that mixing a run costs less than sorting it.
class BinGenerator {
public:
    explicit BinGenerator(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next() noexcept {
        std::uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Uniform in [0, n) for n below 2^32 (the multiply-shift map; its bias
    // of at most n / 2^32 does not matter for an order of ties).
    std::uint32_t Below(std::uint32_t n) noexcept { return std::uint32_t(((Next() >> 32) * n) >> 32); }
    // Where `draws` calls of Next leave the generator: its state only steps.
    void Skip(std::uint64_t draws) noexcept { state_ += draws * 0x9e3779b97f4a7c15ull; }

private:
    std::uint64_t state_;
};

// Each run of equal values (equal high words) of a sorted order shuffled in
// turn (Fisher-Yates), one draw for each element of a run but its first.
void ShuffleRuns(std::uint64_t* a, std::uint32_t n, BinGenerator& shuffle) {
    for (std::uint32_t i = 0; i < n;) {
        std::uint32_t j = i + 1;
        while (j < n && (a[j] >> 32) == (a[i] >> 32)) ++j;
        for (std::uint32_t k = j - i; k > 1; --k) std::swap(a[i + k - 1], a[i + shuffle.Below(k)]);
        i = j;
    }
}

// The rank order of one bin's n values: local positions 0 .. n - 1 (raster
// order) sorted by value; with a generator, each run of equal values is then
// shuffled (Fisher-Yates), else it stays in raster order (debug mode). `a`
// and `b` are scratch; the order is left in `a` as (value << 32 | position).
void OrderBin(const float* e, BinGenerator* shuffle, std::uint32_t n, std::vector<std::uint64_t>& a,
              std::vector<std::uint64_t>& b) {
    a.resize(n);
    b.resize(n);
    std::uint32_t lo = 0xffffffffu, hi = 0;
    for (std::uint32_t i = 0; i < n; ++i) {
        const std::uint32_t u = Orderable(e[i]);
        lo = std::min(lo, u), hi = std::max(hi, u);
        a[i] = std::uint64_t(u) << 32 | i;
    }
    if (n < 64) {
        std::sort(a.begin(), a.end());
    } else {
        // Least significant digit first over the bits the bin's values
        // differ in; each pass is stable, so positions stay ascending among
        // equal values.
        constexpr int kDigit = 8, kBuckets = 1 << kDigit;
        for (std::uint64_t& v : a) v -= std::uint64_t(lo) << 32;
        const int bits = std::bit_width(hi - lo);
        std::vector<std::uint32_t> count(kBuckets);
        for (int shift = 32; shift < 32 + bits; shift += kDigit) {
            std::fill(count.begin(), count.end(), 0u);
            for (std::uint64_t v : a) ++count[(v >> shift) & (kBuckets - 1)];
            std::uint32_t sum = 0;
            for (std::uint32_t& c : count) sum += std::exchange(c, sum);
            for (std::uint64_t v : a) b[count[(v >> shift) & (kBuckets - 1)]++] = v;
            a.swap(b);
        }
        for (std::uint64_t& v : a) v += std::uint64_t(lo) << 32;
    }
    if (!shuffle) return;
    ShuffleRuns(a.data(), n, *shuffle);
}

// Bin j's own seed from the plane's draw, so that the order does not depend
// on which thread sorts the bin.
std::uint64_t BinSeed(std::uint64_t draw, int j) {
    BinGenerator g(draw ^ (std::uint64_t(j) * 0xd1b54a32d192ed03ull));
    return g.Next();
}

// One large bin's n values ranked by the whole team, the same order as
// OrderBin's: e holds the values and takes the values their pixels take,
// the bin's first rank `first` (of N) spread from lo over diff.
class LargeBin {
public:
    void Rank(float* e, std::uint32_t n, BinGenerator* shuffle, std::int64_t first, float lo, float diff, double N,
              int threads) {
        if (n > room_) {
            a_ = aMemory_.Allocate(n);
            b_ = bMemory_.Allocate(n);
            room_ = n;
        }
        std::uint64_t* const a = a_;
        std::uint64_t* const b = b_;
        // Chunks taken as threads come free: on a busy machine a thread the
        // system holds back does not hold up the others.
        const int chunks = threads * 4;
        auto chunkStart = [&](int c) { return std::uint32_t(std::uint64_t(n) * std::uint64_t(c) / chunks); };
        // The bin's range of orderable values.
        const auto chunkCount = static_cast<std::size_t>(chunks);
        std::vector<std::uint32_t> chunkLo(chunkCount), chunkHi(chunkCount);
#pragma omp parallel for schedule(dynamic)
        for (int c = 0; c < chunks; ++c) {
            std::uint32_t l = 0xffffffffu, h = 0;
            for (std::uint32_t i = chunkStart(c); i < chunkStart(c + 1); ++i) {
                const std::uint32_t u = Orderable(e[i]);
                l = std::min(l, u), h = std::max(h, u);
            }
            chunkLo[std::size_t(c)] = l, chunkHi[std::size_t(c)] = h;
        }
        const std::uint32_t low = *std::min_element(chunkLo.begin(), chunkLo.end());
        const std::uint32_t high = *std::max_element(chunkHi.begin(), chunkHi.end());
        // Pieces by the top bits of the value above the bin's lowest: equal
        // values share a piece, and the pieces follow in value order.
        const int bits = std::bit_width(high - low);
        const int digit = std::min(bits, kPieceBits), shift = bits - digit;
        const std::size_t pieces = std::size_t(1) << digit;
        std::vector<std::uint32_t> place(std::size_t(chunks) * pieces);
#pragma omp parallel for schedule(dynamic)
        for (int c = 0; c < chunks; ++c) {
            std::uint32_t* count = &place[std::size_t(c) * pieces];
            std::fill(count, count + pieces, 0u);
            for (std::uint32_t i = chunkStart(c); i < chunkStart(c + 1); ++i) ++count[(Orderable(e[i]) - low) >> shift];
        }
        // Chunk after chunk within each piece, so that every piece holds its
        // positions ascending.
        std::vector<std::uint32_t> start(pieces + 1);
        std::uint32_t at = 0;
        for (std::size_t k = 0; k < pieces; ++k) {
            start[k] = at;
            for (int c = 0; c < chunks; ++c) at += std::exchange(place[std::size_t(c) * pieces + k], at);
        }
        start[pieces] = at;
#pragma omp parallel for schedule(dynamic)
        for (int c = 0; c < chunks; ++c) {
            std::uint32_t* to = &place[std::size_t(c) * pieces];
            for (std::uint32_t i = chunkStart(c); i < chunkStart(c + 1); ++i) {
                const std::uint32_t u = Orderable(e[i]) - low;
                a[to[u >> shift]++] = std::uint64_t(u) << 32 | i;
            }
        }
        // Each piece sorted; the draws its runs take.
        std::vector<std::uint64_t> draws(pieces + 1, 0);
#pragma omp parallel for schedule(dynamic)
        for (std::size_t k = 0; k < pieces; ++k) {
            const std::uint32_t m = start[k + 1] - start[k];
            if (m == 0) continue;
            std::uint64_t* p = a + start[k];
            SortPiece(p, b + start[k], m);
            std::uint32_t runs = 0;
            for (std::uint32_t i = 0; i < m; ++i) runs += i == 0 || (p[i] >> 32) != (p[i - 1] >> 32);
            draws[k + 1] = m - runs;
        }
        for (std::size_t k = 0; k < pieces; ++k) draws[k + 1] += draws[k];
#pragma omp parallel for schedule(dynamic)
        for (std::size_t k = 0; k < pieces; ++k) {
            const std::uint32_t m = start[k + 1] - start[k];
            std::uint64_t* p = a + start[k];
            if (shuffle) {
                BinGenerator g = *shuffle;
                g.Skip(draws[k]);
                ShuffleRuns(p, m, g);
            }
            for (std::uint32_t i = 0; i < m; ++i)
                e[std::uint32_t(p[i])] = float(double(lo) + double(first + start[k] + i) * double(diff) / N);
        }
    }

private:
    static constexpr int kPieceBits = 10;

    // By value (the high word), positions ascending among equal values:
    // least significant digit first over the bits the piece's values differ
    // in, each pass stable; `b` is scratch of the same length.
    static void SortPiece(std::uint64_t* a, std::uint64_t* b, std::uint32_t m) {
        std::uint32_t lo = 0xffffffffu, hi = 0;
        for (std::uint32_t i = 0; i < m; ++i) {
            const auto u = std::uint32_t(a[i] >> 32);
            lo = std::min(lo, u), hi = std::max(hi, u);
        }
        if (lo == hi) return;  // one value: raster order already
        if (m < 64) {
            std::sort(a, a + m);
            return;
        }
        constexpr int kDigit = 8, kBuckets = 1 << kDigit;
        const std::uint64_t base = std::uint64_t(lo) << 32;
        for (std::uint32_t i = 0; i < m; ++i) a[i] -= base;
        const int bits = std::bit_width(hi - lo);
        std::uint32_t count[kBuckets];
        std::uint64_t *from = a, *to = b;
        for (int shift = 32; shift < 32 + bits; shift += kDigit) {
            std::fill(count, count + kBuckets, 0u);
            for (std::uint32_t i = 0; i < m; ++i) ++count[(from[i] >> shift) & (kBuckets - 1)];
            std::uint32_t sum = 0;
            for (std::uint32_t& c : count) sum += std::exchange(c, sum);
            for (std::uint32_t i = 0; i < m; ++i) to[count[(from[i] >> shift) & (kBuckets - 1)]++] = from[i];
            std::swap(from, to);
        }
        for (std::uint32_t i = 0; i < m; ++i) a[i] = from[i] + base;
    }

    Scratch<std::uint64_t> aMemory_, bMemory_;
    std::uint64_t *a_ = nullptr, *b_ = nullptr;
    std::uint32_t room_ = 0;
};

}  // namespace

int CImgHstEql::Do(CZylImage* source, bool debug) {
    if (!lv::SourceUsable(*this, source) || GetWidth() < source->GetWidth() || GetHeight() < source->GetHeight() ||
        GetPlanes() < source->GetPlanes())
        return 0;
    lumivex::ImageParameters params;
    if (debug) params.set("DEBUG", true);
    auto record = lumivex::make_unary_history_committer(this, "histogram_equalization", source, params, nullptr);
    const int w = source->GetWidth(), h = source->GetHeight(), planes = source->GetPlanes();
    const double N = double(w) * double(h);
    ShowProgressInit(1, 6177, planes * kBins);
    // Small planes stay on the calling thread: waking a team costs more
    // than their work.
    const bool parallel = N >= 65536.0;
    const Bands bands(h, parallel ? std::max(1, CParallel::GetMaxThreads()) : 1);
    const int nb = bands.count;
    // Every element below is written before it is read: none is filled
    // beforehand.
    Scratch<std::int16_t> binMemory;
    std::int16_t* const bin = binMemory.Allocate(std::size_t(w) * std::size_t(h));
    Scratch<float> entryMemory;
    float* entries = nullptr;
    LargeBin largeBin;
    std::size_t room = 0;
    // Per band: the extremes, then the count of each bin, then its cursors.
    const auto bandCount = static_cast<std::size_t>(nb);
    std::vector<float> bandLo(bandCount), bandHi(bandCount);
    std::vector<std::int64_t> cursor(bandCount * kBins), listed(bandCount + 1);
    for (int p = 0; p < planes; ++p) {
        const lv::PlaneRows srows(*source, p);
        // The plane's extremes (NaN passed over), as the statistics keep
        // them: in float, the first of equal extremes kept.
#pragma omp parallel for schedule(dynamic) if (parallel)
        for (int b = 0; b < nb; ++b) {
            float lo = std::numeric_limits<float>::infinity(), hi = -lo;
            for (int y = bands.Top(b); y < bands.Top(b + 1); ++y) {
                std::optional<lv::HeldRow> held;
                const float* row = srows.Row(0, y, held);
                for (int x = 0; x < w; ++x) lo = std::min(lo, row[x]), hi = std::max(hi, row[x]);
            }
            bandLo[std::size_t(b)] = lo, bandHi[std::size_t(b)] = hi;
        }
        float lo = std::numeric_limits<float>::infinity(), hi = -lo;
        for (int b = 0; b < nb; ++b)
            lo = std::min(lo, bandLo[std::size_t(b)]), hi = std::max(hi, bandHi[std::size_t(b)]);
        if (!(lo <= hi)) lo = hi = 0.0f;    // no number in the plane
        (void)source->SetLevel(p, lo, hi);  // the setter keeps max above min itself
        const float diff = hi - lo;
        double edges[kBins + 1];
        for (int j = 0; j <= 256; ++j) edges[j] = double(lo) + double(diff) * 0.00390625 * j;
        edges[257] = double(hi) + 1.0;
        edges[258] = std::numeric_limits<double>::infinity();
        // A constant plane has no range to spread over: its destination stays
        // as it was.
        if (!(diff > 0.0f) || !std::isfinite(diff)) {
            (void)ShowProgress(kBins);  // the operation always runs to its end
            continue;
        }
        // Bins and their counts per band.
#pragma omp parallel for schedule(dynamic) if (parallel)
        for (int b = 0; b < nb; ++b) {
            std::int64_t* count = &cursor[std::size_t(b) * kBins];
            std::fill(count, count + kBins, 0);
            for (int y = bands.Top(b); y < bands.Top(b + 1); ++y) {
                std::optional<lv::HeldRow> held;
                const float* row = srows.Row(0, y, held);
                std::int16_t* out = &bin[std::size_t(y) * std::size_t(w)];
                for (int x = 0; x < w; ++x) {
                    const int j = BinOf(row[x], lo, diff, edges);
                    out[x] = std::int16_t(j);
                    if (j >= 0) ++count[j];
                }
            }
        }
        // Each bin's start, each band's first place in it and each band's
        // first pixel in the serial fill's order.
        std::vector<std::int64_t> start(kBins + 1, 0);
        listed[0] = 0;
        for (int b = 0; b < nb; ++b) {
            std::int64_t n = 0;
            for (int j = 0; j < kBins; ++j) n += cursor[std::size_t(b) * kBins + j];
            listed[std::size_t(b) + 1] = listed[std::size_t(b)] + n;
        }
        for (int j = 0; j < kBins; ++j) {
            std::int64_t at = start[std::size_t(j)];
            for (int b = 0; b < nb; ++b) {
                std::int64_t& c = cursor[std::size_t(b) * kBins + j];
                const std::int64_t n = c;
                c = at;
                at += n;
            }
            start[std::size_t(j) + 1] = at;
        }
        const std::int64_t total = listed[std::size_t(nb)];
        // One draw of this thread's generator seeds every bin's shuffle of
        // its equal values (debug mode keeps them in raster order).
        const std::uint64_t draw = debug ? 0 : std::uint64_t(std::uint32_t(CPixelSort::TakeKeys(1)));
        if (std::size_t(total) > room) {
            entries = entryMemory.Allocate(std::size_t(total));
            room = std::size_t(total);
        }
        std::vector<std::int64_t> fill(cursor);
#pragma omp parallel for schedule(dynamic) if (parallel)
        for (int b = 0; b < nb; ++b) {
            std::int64_t* at = &fill[std::size_t(b) * kBins];
            for (int y = bands.Top(b); y < bands.Top(b + 1); ++y) {
                std::optional<lv::HeldRow> held;
                const float* row = srows.Row(0, y, held);
                const std::int16_t* in = &bin[std::size_t(y) * std::size_t(w)];
                for (int x = 0; x < w; ++x) {
                    const int j = in[x];
                    if (j >= 0) entries[std::size_t(at[j]++)] = row[x];
                }
            }
        }
        // Each bin in rank order; its entries then hold the values their
        // pixels take. A bin that would keep one thread busy while the
        // others wait is ranked by all of them.
        const int threads = parallel ? std::max(1, CParallel::GetMaxThreads()) : 1;
        std::vector<char> large(kBins, 0);
        for (int j = 0; j < kBins; ++j) {
            const std::int64_t first = start[std::size_t(j)];
            const auto n = std::uint32_t(start[std::size_t(j) + 1] - first);
            if (threads < 2 || n < kLargeBin || std::int64_t(n) * 4 * threads < total) continue;
            large[std::size_t(j)] = 1;
            BinGenerator g(BinSeed(draw, j));
            largeBin.Rank(&entries[std::size_t(first)], n, debug ? nullptr : &g, first, lo, diff, N, threads);
            (void)ShowProgress(1);
        }
#pragma omp parallel if (parallel)
        {
            std::vector<std::uint64_t> a, b;
#pragma omp for schedule(dynamic)
            for (int j = 0; j < kBins; ++j) {
                if (large[std::size_t(j)]) continue;
                const std::int64_t first = start[std::size_t(j)];
                const auto n = std::uint32_t(start[std::size_t(j) + 1] - first);
                if (n > 0) {
                    float* e = &entries[std::size_t(first)];
                    BinGenerator g(BinSeed(draw, j));
                    OrderBin(e, debug ? nullptr : &g, n, a, b);
                    for (std::uint32_t i = 0; i < n; ++i)
                        e[std::uint32_t(a[i])] = float(double(lo) + double(first + i) * double(diff) / N);
                }
                (void)ShowProgress(1);  // the operation always runs to its end
            }
        }
        // The listed pixels of each band take their values in the order they
        // were filled in.
        const lv::PlaneRows drows(*this, p, true);
#pragma omp parallel for schedule(dynamic) if (parallel)
        for (int b = 0; b < nb; ++b) {
            std::int64_t* at = &cursor[std::size_t(b) * kBins];
            for (int y = bands.Top(b); y < bands.Top(b + 1); ++y) {
                std::optional<lv::HeldRow> held;
                float* row = drows.Row(0, y, held);
                const std::int16_t* in = &bin[std::size_t(y) * std::size_t(w)];
                for (int x = 0; x < w; ++x)
                    if (in[x] >= 0) row[x] = entries[std::size_t(at[in[x]]++)];
            }
        }
    }
    ShowProgressEnd();
    record.commit();
    return 1;
}
