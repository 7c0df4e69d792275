// CFftd's planes: sizes, the 2-D and per-row transforms, the quadrant swap,
// the form conversions and the radial window.
#include "qorimg/Fftd.h"

#include "FftdLanes.h"
#include "FourierMemory.h"
#include "SplitRadix.h"
#include "qorimg/ZylImage.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fm = lumivex::img::fourier;
namespace sr = lumivex::img::fourier::sr;

namespace {

// Four lines' components side by side; the 2-D transform's columns go in
// groups of two such lane groups (one cache line of every row).
typedef float Lane __attribute__((vector_size(16)));
constexpr int kLanes = 4;
constexpr int kColumnGroup = 2 * kLanes;

}  // namespace

int CFftd::GetCeilPowerOf2(int n) {
    if (n <= 0) return 0;
    if (n > (1 << 30)) return 0;
    int p = 1;
    while (p < n) p <<= 1;
    return p;
}

int CFftd::GetFloorPowerOf2(int n) {
    if (n <= 0) return 0;
    int p = 1;
    while (p <= n / 2) p <<= 1;
    return p;
}

CFftd::CFftd() = default;

CFftd::~CFftd() { Release(); }

void CFftd::Release() noexcept {
    fm::FreeAligned(pA);
    fm::FreeAligned(pB);
    pA = pB = nullptr;
    DeleteWorkArea();
    DeleteTables();
}

CFftd::CFftd(CFftd&& other) noexcept { *this = std::move(other); }

CFftd& CFftd::operator=(CFftd&& other) noexcept {
    if (this == &other) return *this;
    Release();
    nWidth = std::exchange(other.nWidth, 0);
    nWidthBits = std::exchange(other.nWidthBits, 0);
    nHeight = std::exchange(other.nHeight, 0);
    nHeightBits = std::exchange(other.nHeightBits, 0);
    pProgressImg = std::exchange(other.pProgressImg, nullptr);
    pA = std::exchange(other.pA, nullptr);
    pB = std::exchange(other.pB, nullptr);
    pWork1 = std::exchange(other.pWork1, nullptr);
    pWork2 = std::exchange(other.pWork2, nullptr);
    pWork3 = std::exchange(other.pWork3, nullptr);
    bAmpPhaseA = std::exchange(other.bAmpPhaseA, 0);
    bAmpPhaseB = std::exchange(other.bAmpPhaseB, 0);
    nWorkLen = std::exchange(other.nWorkLen, 0);
    pTable = std::exchange(other.pTable, nullptr);
    pIndex = std::exchange(other.pIndex, nullptr);
    nTableLen = std::exchange(other.nTableLen, 0);
    nTableN = std::exchange(other.nTableN, 0);
    return *this;
}

void CFftd::ShowProgress() {
    // These transforms never stop half-way, so the cancel poll is not read.
    if (pProgressImg) (void)pProgressImg->ShowProgress(1);
}

int CFftd::Create(int w, int h) {
    if (!CreateUnfilled(w, h)) return 0;
    Init();
    return 1;
}

int CFftd::CreateUnfilled(int w, int h) {
    Release();
    nWidth = nHeight = nWidthBits = nHeightBits = 0;
    bAmpPhaseA = bAmpPhaseB = 0;
    if (w < 1 || h < 1) return 0;
    const int W = GetCeilPowerOf2(w);
    const int H = GetCeilPowerOf2(h);
    if (W == 0 || H == 0) return 0;
    const std::size_t count = std::size_t(W) * std::size_t(H);
    if (count > fm::kMaxElements) return 0;
    pA = static_cast<dcomplex*>(fm::AllocAligned(count * sizeof(dcomplex)));
    pB = static_cast<dcomplex*>(fm::AllocAligned(count * sizeof(dcomplex)));
    if (!pA || !pB) {
        Release();
        return 0;
    }
    nWidth = W;
    nHeight = H;
    nWidthBits = fm::Log2(W);
    nHeightBits = fm::Log2(H);
    return 1;
}

void CFftd::Init() {
    if (!pA || !pB) return;
    const std::size_t row = std::size_t(nWidth);
    // On the workers: a fresh plane's pages are first touched here.
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) {
        std::memset(pA + std::size_t(y) * row, 0, row * sizeof(dcomplex));
        std::memset(pB + std::size_t(y) * row, 0, row * sizeof(dcomplex));
        ShowProgress();
    }
}

void CFftd::Zero(int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return;
    const std::size_t row = std::size_t(nWidth);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) std::memset(a + std::size_t(y) * row, 0, row * sizeof(dcomplex));
}

int CFftd::NewWorkArea(int nLen) {
    DeleteWorkArea();
    const std::size_t bytes = std::size_t(nLen) * sizeof(dcomplex);
    pWork1 = static_cast<dcomplex*>(fm::AllocAligned(bytes));
    pWork2 = static_cast<dcomplex*>(fm::AllocAligned(bytes));
    pWork3 = static_cast<dcomplex*>(fm::AllocAligned(bytes));
    if (!pWork1 || !pWork2 || !pWork3) {
        DeleteWorkArea();
        return 0;
    }
    nWorkLen = nLen;
    return 1;
}

void CFftd::DeleteWorkArea() {
    fm::FreeAligned(pWork1);
    fm::FreeAligned(pWork2);
    fm::FreeAligned(pWork3);
    pWork1 = pWork2 = pWork3 = nullptr;
    nWorkLen = 0;
}

void CFftd::DeleteTables() {
    fm::FreeAligned(pTable);
    fm::FreeAligned(pIndex);
    pTable = nullptr;
    pIndex = nullptr;
    nTableLen = 0;
    nTableN = 0;
}

int CFftd::Do(int nDirection, int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return 0;
    const int W = nWidth;
    const int H = nHeight;
    // Everything is reserved before the first line changes: the scratch
    // lines, one table set that serves both lengths (the shorter line reads
    // the longer table's later sections) and one column line per worker.
    if (!NewWorkArea(std::max(W, H))) return -1;
    if (!MakeTableSR(std::max(W, H))) {
        DeleteWorkArea();
        return -1;
    }
    const int threads = std::max(1, omp_get_max_threads());
    // Lines travel in groups of kLanes side by side, one line per lane of
    // every vector element, through the vector form of the line transform
    // (each lane gets the bits of its own scalar transform). A group of
    // columns is gathered from whole cache lines of every row; a group of
    // rows from consecutive samples of each. What is left over from the
    // groups goes through the scalar transform.
    const std::size_t scratch = std::size_t(kColumnGroup) * std::size_t(std::max(W, H));
    // 64-byte blocks: the eight-lane vectors need 32-byte alignment.
    const std::size_t bytes = std::size_t(threads) * scratch * sizeof(dcomplex);
    dcomplex* lines = static_cast<dcomplex*>(std::aligned_alloc(64, (bytes + 63) & ~std::size_t(63)));
    if (!lines) {
        DeleteWorkArea();
        DeleteTables();
        return -1;
    }
    const bool back = nDirection != 0;
    const float* w = pTable;
    const std::int32_t* ip = pIndex;
    static const bool wide = __builtin_cpu_supports("avx");
    // The lines are handed out one group at a time as threads come free: in
    // equal shares fixed in advance, one worker that another process keeps
    // off its core for a while holds the whole transform. Each line is
    // transformed alone, so the share a thread takes changes no value. A
    // loop with nothing to do starts no team: every team waits at its end
    // for its last thread to get a core, even one that had no line to do.

    const int wideRows = wide && W > 1 ? H / fm::kWideLanes * fm::kWideLanes : 0;
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (wideRows > 0)
    for (int g = 0; g < wideRows / fm::kWideLanes; ++g) {
        fm::WideRowGroup(a, W, g * fm::kWideLanes, back, w, ip,
                         reinterpret_cast<float*>(lines + std::size_t(omp_get_thread_num()) * scratch));
        for (int l = 0; l < fm::kWideLanes; ++l) ShowProgress();
    }
    const int rowGroups = W > 1 ? (H - wideRows) / kLanes : 0;
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (rowGroups > 0)
    for (int g = 0; g < rowGroups; ++g) {
        Lane* v = reinterpret_cast<Lane*>(lines + std::size_t(omp_get_thread_num()) * scratch);
        dcomplex* rows[kLanes];
        for (int l = 0; l < kLanes; ++l) rows[l] = a + std::size_t(wideRows + g * kLanes + l) * std::size_t(W);
        for (int x = 0; x < W; ++x) {
            v[2 * x] = Lane{rows[0][x].re, rows[1][x].re, rows[2][x].re, rows[3][x].re};
            v[2 * x + 1] = Lane{rows[0][x].im, rows[1][x].im, rows[2][x].im, rows[3][x].im};
        }
        sr::Line(v, W, back, w, ip);
        for (int x = 0; x < W; ++x)
            for (int l = 0; l < kLanes; ++l) rows[l][x] = dcomplex{v[2 * x][l], v[2 * x + 1][l]};
        for (int l = 0; l < kLanes; ++l) ShowProgress();
    }
#pragma omp parallel for schedule(dynamic) num_threads(threads) if (wideRows + rowGroups * kLanes < H)
    for (int y = wideRows + rowGroups * kLanes; y < H; ++y) {
        (void)LineFFT_SR(a + std::size_t(y) * std::size_t(W), W, nDirection);
        ShowProgress();
    }

    const int groups = (W + kColumnGroup - 1) / kColumnGroup;
#pragma omp parallel for schedule(dynamic) num_threads(threads)
    for (int g = 0; g < groups; ++g) {
        const int x0 = g * kColumnGroup;
        const int n = std::min(kColumnGroup, W - x0);
        dcomplex* mine = lines + std::size_t(omp_get_thread_num()) * scratch;
        if (n == kColumnGroup && H > 1 && wide) {
            fm::WideColumnGroup(a, W, H, x0, back, w, ip, reinterpret_cast<float*>(mine));
            for (int b = 0; b < n; ++b) ShowProgress();
            continue;
        }
        if (n == kColumnGroup && H > 1) {
            // Two lane groups of four columns, each element one row's four
            // samples split into their real and imaginary parts.
            Lane* v0 = reinterpret_cast<Lane*>(mine);
            Lane* v1 = v0 + 2 * std::size_t(H);
            for (int y = 0; y < H; ++y) {
                const float* row = reinterpret_cast<const float*>(a + std::size_t(y) * std::size_t(W) + x0);
                Lane p0, p1, p2, p3;
                std::memcpy(&p0, row, sizeof p0);
                std::memcpy(&p1, row + 4, sizeof p1);
                std::memcpy(&p2, row + 8, sizeof p2);
                std::memcpy(&p3, row + 12, sizeof p3);
                v0[2 * y] = __builtin_shufflevector(p0, p1, 0, 2, 4, 6);
                v0[2 * y + 1] = __builtin_shufflevector(p0, p1, 1, 3, 5, 7);
                v1[2 * y] = __builtin_shufflevector(p2, p3, 0, 2, 4, 6);
                v1[2 * y + 1] = __builtin_shufflevector(p2, p3, 1, 3, 5, 7);
            }
            sr::Line(v0, H, back, w, ip);
            sr::Line(v1, H, back, w, ip);
            for (int y = 0; y < H; ++y) {
                float* row = reinterpret_cast<float*>(a + std::size_t(y) * std::size_t(W) + x0);
                const Lane p0 = __builtin_shufflevector(v0[2 * y], v0[2 * y + 1], 0, 4, 1, 5);
                const Lane p1 = __builtin_shufflevector(v0[2 * y], v0[2 * y + 1], 2, 6, 3, 7);
                const Lane p2 = __builtin_shufflevector(v1[2 * y], v1[2 * y + 1], 0, 4, 1, 5);
                const Lane p3 = __builtin_shufflevector(v1[2 * y], v1[2 * y + 1], 2, 6, 3, 7);
                std::memcpy(row, &p0, sizeof p0);
                std::memcpy(row + 4, &p1, sizeof p1);
                std::memcpy(row + 8, &p2, sizeof p2);
                std::memcpy(row + 12, &p3, sizeof p3);
            }
            for (int b = 0; b < n; ++b) ShowProgress();
            continue;
        }
        for (int y = 0; y < H; ++y) {
            const dcomplex* row = a + std::size_t(y) * std::size_t(W) + std::size_t(x0);
            for (int b = 0; b < n; ++b) mine[std::size_t(b) * std::size_t(H) + std::size_t(y)] = row[b];
        }
        for (int b = 0; b < n; ++b) {
            (void)LineFFT_SR(mine + std::size_t(b) * std::size_t(H), H, nDirection);
            ShowProgress();
        }
        for (int y = 0; y < H; ++y) {
            dcomplex* row = a + std::size_t(y) * std::size_t(W) + std::size_t(x0);
            for (int b = 0; b < n; ++b) row[b] = mine[std::size_t(b) * std::size_t(H) + std::size_t(y)];
        }
    }

    std::free(lines);
    DeleteWorkArea();
    DeleteTables();
    return 0;
}

int CFftd::Do1D(int nDirection, int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return 0;
    const int W = nWidth;
    const int H = nHeight;
    if (!NewWorkArea(std::max(W, H))) return -1;
    if (!MakeTable(W)) {
        DeleteWorkArea();
        return -1;
    }
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y) {
        (void)LineFFT(a + std::size_t(y) * std::size_t(W), W, nDirection);
        ShowProgress();
    }
    DeleteWorkArea();
    DeleteTables();
    return 0;
}

void CFftd::SwapX(int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return;
    const int W = nWidth;
    const int half = W / 2;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) {
        dcomplex* row = a + std::size_t(y) * std::size_t(W);
        for (int x = 0; x < half; ++x) std::swap(row[x], row[x + half]);
        ShowProgress();
    }
}

void CFftd::Swap(int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return;
    SwapX(nArray);
    const std::size_t W = std::size_t(nWidth);
    const int halfH = nHeight / 2;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < halfH; ++y) {
        std::swap_ranges(a + std::size_t(y) * W, a + std::size_t(y + 1) * W, a + std::size_t(y + halfH) * W);
        ShowProgress();
    }
}

void CFftd::ToAmpPhase(int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return;
    const std::size_t W = std::size_t(nWidth);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < nHeight; ++y) {
        dcomplex* row = a + std::size_t(y) * W;
        for (std::size_t x = 0; x < W; ++x) {
            const double re = row[x].re;
            const double im = row[x].im;
            row[x].re = float(std::sqrt(re * re + im * im));
            row[x].im = std::atan2(float(im), float(re));
        }
        ShowProgress();
    }
    Swap(nArray);
    (nArray == 0 ? bAmpPhaseA : bAmpPhaseB) = 1;
}

void CFftd::ToReIm(int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return;
    Swap(nArray);
    const std::size_t W = std::size_t(nWidth);
    for (int y = 0; y < nHeight; ++y) {
        dcomplex* row = a + std::size_t(y) * W;
        for (std::size_t x = 0; x < W; ++x) {
            const float amp = row[x].re;
            const float phi = row[x].im;
            row[x].re = amp * std::cos(phi);
            row[x].im = amp * std::sin(phi);
        }
        ShowProgress();
    }
    (nArray == 0 ? bAmpPhaseA : bAmpPhaseB) = 0;
}

namespace {

// One quadrant of the radial window, w(|x - W / 2|, |y - H / 2|): the
// distance is symmetric in both signs, so the quadrant gives every pixel the
// value the per-pixel formula would.
struct WindowQuadrant {
    int width = 0;
    int height = 0;
    int columns = 0;
    std::vector<double> weights;
};

double WindowWeight(double dx, double dy, double R) {
    const double d = std::sqrt(dx * dx + dy * dy);
    return d < R ? 0.5 + 0.5 * std::cos(M_PI * d / R) : 0.0;
}

// The alignments of a run window many planes of one size: the quadrant of
// the last size stays for the next call. Null when its memory cannot be
// had; the caller then computes every weight.
std::shared_ptr<const WindowQuadrant> QuadrantFor(int W, int H) {
    static std::mutex guard;
    static std::shared_ptr<const WindowQuadrant> last;
    std::lock_guard<std::mutex> lock(guard);
    if (last && last->width == W && last->height == H) return last;
    try {
        auto q = std::make_shared<WindowQuadrant>();
        q->width = W;
        q->height = H;
        q->columns = W / 2 + 1;
        const int rows = H / 2 + 1;
        q->weights.resize(std::size_t(q->columns) * std::size_t(rows));
        const double R = double(std::min(W, H) / 2);
        double* w = q->weights.data();
        const int columns = q->columns;
#pragma omp parallel for schedule(static)
        for (int y = 0; y < rows; ++y)
            for (int x = 0; x < columns; ++x)
                w[std::size_t(y) * std::size_t(columns) + std::size_t(x)] = WindowWeight(double(x), double(y), R);
        last = std::move(q);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return last;
}

}  // namespace

namespace {
// The window's weights of one frame size, row by row: from the quadrant
// table when one could be made, from the formula otherwise.
class WindowRows {
public:
    WindowRows(int W, int H)
        : R_(double(std::min(W, H) / 2)),
          cx_(W / 2),
          cy_(H / 2),
          quadrant_(QuadrantFor(W, H)),
          table_(quadrant_ ? quadrant_->weights.data() : nullptr),
          columns_(quadrant_ ? std::size_t(quadrant_->columns) : 0) {}

    // Applies `apply(x, weight)` along row y.
    template <class Apply>
    void Row(int y, int W, Apply&& apply) const {
        const double dy = double(y - cy_);
        const double* weights = table_ ? table_ + std::size_t(std::abs(y - cy_)) * columns_ : nullptr;
        for (int x = 0; x < W; ++x)
            apply(x, weights ? weights[std::abs(x - cx_)] : WindowWeight(double(x - cx_), dy, R_));
    }

private:
    double R_;
    int cx_, cy_;
    std::shared_ptr<const WindowQuadrant> quadrant_;
    const double* table_;
    std::size_t columns_;
};
}  // namespace

void CFftd::Windowing(int nArray) {
    dcomplex* a = Array(nArray);
    if (!a) return;
    const int W = nWidth;
    const int H = nHeight;
    const WindowRows window(W, H);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y) {
        dcomplex* row = a + std::size_t(y) * std::size_t(W);
        window.Row(y, W, [row](int x, double w) {
            row[x].re = float(double(row[x].re) * w);
            row[x].im = float(double(row[x].im) * w);
        });
        ShowProgress();
    }
}

void CFftd::PutWindowed(const float* plane) { PutWindowed(plane, 0); }

void CFftd::PutWindowed(const float* plane, int nArray) {
    dcomplex* a = Array(nArray);
    if (!a || !plane) return;
    const int W = nWidth;
    const int H = nHeight;
    const WindowRows window(W, H);
    const float zero = 0.0f;
#pragma omp parallel for schedule(static)
    for (int y = 0; y < H; ++y) {
        dcomplex* row = a + std::size_t(y) * std::size_t(W);
        const float* in = plane + std::size_t(y) * std::size_t(W);
        window.Row(y, W, [row, in, zero](int x, double w) {
            row[x].re = float(double(in[x]) * w);
            row[x].im = float(double(zero) * w);
        });
        ShowProgress();
    }
}

// --- CFftdCache ---

namespace {
std::size_t CacheCount(int width, int height) {
    const long long n = static_cast<long long>(width) * static_cast<long long>(height);
    if (n < 0) throw std::length_error("CFftdCache: negative element count");
    return static_cast<std::size_t>(n);
}
}  // namespace

CFftdCache::CFftdCache(Type t, int width, int height)
    : eType(t), nWidth(width), nHeight(height), data(CacheCount(width, height), dcomplex{0.0f, 0.0f}) {}

CFftdCache::CFftdCache(Type t, int width, int height, const dcomplex* source, std::size_t available)
    : eType(t), nWidth(width), nHeight(height) {
    const std::size_t count = CacheCount(width, height);
    data.reserve(count);
    data.assign(source, source + (source ? std::min(available, count) : 0));
    data.resize(count, dcomplex{0.0f, 0.0f});
}

CFftdCache::CFftdCache(const CFftdCache& other)
    : eType(other.eType), nWidth(other.nWidth), nHeight(other.nHeight), data(other.data) {}

CFftdCache::CFftdCache(CFftdCache&& other) noexcept
    : eType(other.eType),
      nWidth(other.nWidth),
      nHeight(other.nHeight),
      data(std::move(other.data)),
      work(std::move(other.work)) {
    other.data.clear();
}

CFftdCache& CFftdCache::operator=(const CFftdCache& other) {
    eType = other.eType;
    nWidth = other.nWidth;
    nHeight = other.nHeight;
    if (this != &other) data = other.data;
    return *this;
}

CFftdCache& CFftdCache::operator=(CFftdCache&& other) noexcept {
    if (this == &other) return *this;
    eType = other.eType;
    nWidth = other.nWidth;
    nHeight = other.nHeight;
    data = std::move(other.data);
    work = std::move(other.work);
    other.data.clear();
    return *this;
}

void CFftdCache::KeepWorkspace(CFftd&& f) {
    f.SetProgressImg(nullptr);
    try {
        if (work)
            *work = std::move(f);
        else
            work = std::make_unique<CFftd>(std::move(f));
    } catch (const std::bad_alloc&) {
        // Without room for the holder the next estimate allocates its own.
    }
}
