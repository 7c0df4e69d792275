// The row-ring convolution.
#include "qorimg/FilterProc.h"

#include "RowMath.h"

#include "qorimg/ZylImage.h"
#include "qorsys/QorSys.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lf = lumivex::img::filter;

// Convolves one image plane in two passes, using the middle row of the matrix as the kernel along
// x and again along y. MakeBuf must run first, outside the parallel loop, since it sizes one ring
// of filtered rows for each thread. Calc and CalcRow bring the calling thread's ring to the wanted
// row through ProcHorizontal and then sum across its rows. Threads write only to their own slot,
// so no lock is needed. Moving down in small steps is cheap because rows already in the ring are
// kept.
CFilterProc::CFilterProc(CZylImage* source, CFilterMatrix* matrix, int plane) {
    (void)MakeBuf(source, matrix, plane, 1);  // an unusable source leaves the object empty
}

CFilterProc::~CFilterProc() { Empty(); }

void CFilterProc::Init() noexcept {
    m_nR = m_nSide = 0;
    m_pSource = nullptr;
    m_pMatrix = nullptr;
    m_nRingSize = 0;
    m_nPlane = 0;
    m_nWidth = m_nHeight = 0;
    m_nThreads = 0;
}

// Swapping with temporaries gives the memory back, which clear() would not promise.
void CFilterProc::Empty() noexcept {
    std::vector<std::unique_ptr<float[]>>().swap(m_Rings);
    std::vector<int>().swap(m_LastRow);
    std::vector<int>().swap(m_Head);
    std::vector<float>().swap(m_Kernel);
    Init();
}

int CFilterProc::IsEmpty() const noexcept { return m_Rings.empty() || !m_Rings[0] ? 1 : 0; }

// The source is kept as a bare pointer and must outlive the use of this object, whereas the kernel
// row is copied. A refused call also drops what an earlier call had built.
int CFilterProc::MakeBuf(CZylImage* source, CFilterMatrix* matrix, int plane, int normalize) {
    if (!source || !matrix || !matrix->GetValues() || source->IsEmpty() || source->GetBitsPixel() != DataTypeReal32 ||
        source->GetWidth() <= 0 || source->GetHeight() <= 0 || plane < 0 || plane >= source->GetPlanes()) {
        Empty();
        return 0;
    }
    const int threads = std::max(1, CParallel::GetMaxThreads());
    m_nPlane = plane;
    m_pSource = source;
    m_pMatrix = matrix;
    m_nR = matrix->GetR();
    m_nSide = 2 * m_nR + 1;
    m_nWidth = source->GetWidth();
    m_nHeight = source->GetHeight();
    const long long ring = (long long)m_nSide * m_nWidth;
    if (ring > 0x7fffffffLL) throw std::bad_alloc();
    // Rings are reused when their total size and the thread count match. A side of 3 with width
    // 500 and a side of 5 with width 300 both need 1500 floats, and the layout follows the new
    // width.
    if (int(ring) != m_nRingSize || threads != m_nThreads || m_Rings.size() != std::size_t(threads)) {
        std::vector<std::unique_ptr<float[]>>().swap(m_Rings);
        m_Rings.resize(std::size_t(threads));
        for (auto& r : m_Rings) r = std::make_unique<float[]>(std::size_t(ring));
        m_nRingSize = int(ring);
    }
    m_nThreads = threads;
    // Reused rings may hold rows of another source, so each slot is marked as having no row.
    m_LastRow.assign(std::size_t(threads), -1000);
    m_Head.assign(std::size_t(threads), 0);
    // Only the middle row is used, so the result equals the full matrix only where that is the
    // product of this row with itself, as for a Gaussian.
    const float* row = matrix->GetMtxPtr(-m_nR, 0);
    m_Kernel.assign(row, row + m_nSide);
    float sum = 0.0f;
    for (float k : m_Kernel) sum += k;
    // A row summing to 0 (a Laplacian below radius 1) stays as it is: there
    // is nothing to divide by.
    if (normalize && sum != 0.0f)
        for (float& k : m_Kernel) k /= sum;
    return 1;
}

// The rings were laid out for the size seen by MakeBuf, so a source resized since then is refused.
bool CFilterProc::Usable() const noexcept {
    return !m_Rings.empty() && m_pSource && m_pSource->GetWidth() == m_nWidth && m_pSource->GetHeight() == m_nHeight &&
           !m_pSource->IsEmpty();
}

int CFilterProc::ThreadSlot() const noexcept {
    const int t = CParallel::GetThreadNum();
    return t >= 0 && t < m_nThreads ? t : -1;
}

// Rows above mirror without repeating the edge, rows below repeat it. With height 10, -1 gives 1,
// 10 gives 9 and 12 gives 7. The remainder by 2h lets a radius exceed the height.
int CFilterProc::MirrorRow(int r) const noexcept {
    const int h = m_nHeight;
    int m = int((long long)r % (2LL * h));
    if (m < 0) m = -m;
    if (m >= h) m = 2 * h - m - 1;
    return m;
}

// One source row filtered along x: out[j] = sum_i k[i] line[clamp(j - nR +
// i)], accumulated tap after tap in increasing order.
void CFilterProc::FilterRow(int r, float* out) const {
    const int w = m_nWidth, n = m_nR, side = m_nSide;
    const float* k = m_Kernel.data();
    CVmImage::AutoReleaseHandle pin = m_pSource->ScopedHandle();
    const float* line = m_pSource->GetImageAdr(0, MirrorRow(r), m_nPlane, CZylImage::ModeReadLock, pin);
    // With w 10 and n 2 the columns 2 to 7 need no clamping. With w 3 the interior is empty and
    // the edge code computes all three columns.
    const int lo = std::min(n, w), hi = std::max(lo, w - n);
    // Clamped columns at both ends.
    auto edge = [&](int j) {
        float s = 0.0f;
        for (int i = 0; i < side; ++i) s += k[i] * line[std::clamp(j - n + i, 0, w - 1)];
        out[j] = s;
    };
    for (int j = 0; j < lo; ++j) edge(j);
    for (int j = hi; j < w; ++j) edge(j);
    // The interior tap by tap over the whole span, so the inner loop runs
    // over contiguous memory; each column still adds its taps in order.
    float* o = out + lo;
    const int span = hi - lo;
    // Past this point w exceeds n, so lo equals n and src starts exactly at line.
    if (span <= 0) return;
    const float* src = line + lo - n;
    std::fill(o, o + span, 0.0f);
    lf::RowAddTaps(o, src, k, side, span);
}

int CFilterProc::ProcHorizontal(int, int y) {
    const int t = ThreadSlot();
    float* ring = m_Rings[std::size_t(t)].get();
    int& last = m_LastRow[std::size_t(t)];
    int& head = m_Head[std::size_t(t)];
    if (last == y) return 1;
    const long long delta = (long long)y - last;
    const int side = m_nSide;
    // Only the k rows that entered the window are filtered. With side 5, going from row 10 to 12
    // moves head to 2 and writes rows 13 and 14 into slots 0 and 1, which held rows 8 and 9.
    if (last != -1000 && delta > 0 && delta <= side) {
        const int k = int(delta);
        head = (head + k) % side;
        for (int i = 0; i < k; ++i) {
            const int slot = ((head - k + i) % side + side) % side;
            FilterRow(y + m_nR - k + 1 + i, ring + std::size_t(slot) * std::size_t(m_nWidth));
        }
    } else {
        // First use, a step back or a jump past the window leaves nothing to keep in order, so the
        // ring is refilled.
        head = 0;
        for (int i = 0; i < side; ++i) FilterRow(y - m_nR + i, ring + std::size_t(i) * std::size_t(m_nWidth));
    }
    last = y;
    return 1;
}

// Needs ProcHorizontal to have run for the row on this same thread. Slot head holds the topmost
// row of the window.
float CFilterProc::ProcVertical(int x) const {
    const int t = ThreadSlot();
    const float* ring = m_Rings[std::size_t(t)].get();
    const int head = m_Head[std::size_t(t)];
    float s = 0.0f;
    for (int k = 0; k < m_nSide; ++k) {
        const int slot = (head + k) % m_nSide;
        s += m_Kernel[std::size_t(k)] * ring[std::size_t(slot) * std::size_t(m_nWidth) + std::size_t(x)];
    }
    return s;
}

// Without a ring of its own (a thread number beyond the team the rings were
// made for) a thread filters the rows it needs for one value.
float CFilterProc::Direct(int x, int y) const {
    // A local buffer keeps the shared rings untouched, at the cost of filtering m_nSide whole rows
    // for one value.
    std::vector<float> row(static_cast<std::size_t>(m_nWidth));
    float s = 0.0f;
    for (int k = 0; k < m_nSide; ++k) {
        FilterRow(y - m_nR + k, row.data());
        s += m_Kernel[std::size_t(k)] * row[std::size_t(x)];
    }
    return s;
}

float CFilterProc::Calc(int x, int y) {
    if (!Usable() || x < 0 || x >= m_nWidth) return 0.0f;
    if (ThreadSlot() < 0) return Direct(x, y);
    (void)ProcHorizontal(0, y);  // always 1
    return ProcVertical(x);
}

void CFilterProc::CalcRow(int y, int x0, int x1, float* out) {
    if (x1 <= x0) return;
    if (!Usable()) {
        std::fill(out, out + (x1 - x0), 0.0f);
        return;
    }
    if (ThreadSlot() < 0) {
        for (int x = x0; x < x1; ++x) out[x - x0] = x >= 0 && x < m_nWidth ? Direct(x, y) : 0.0f;
        return;
    }
    (void)ProcHorizontal(0, y);  // always 1
    const int t = ThreadSlot();
    const float* ring = m_Rings[std::size_t(t)].get();
    const int head = m_Head[std::size_t(t)];
    const int a = std::max(x0, 0), b = std::min(x1, m_nWidth);
    for (int x = x0; x < a; ++x) out[x - x0] = 0.0f;
    for (int x = std::max(b, x0); x < x1; ++x) out[x - x0] = 0.0f;
    if (a >= b) return;
    float* o = out + (a - x0);
    const int n = b - a;
    // The ring's rows in tap order, summed tap after tap per column.
    constexpr int kRowsOnStack = 64;
    // Kernels up to radius 31 need no allocation here; side 65 is the first to use the vector.
    const float* stackRows[kRowsOnStack];
    std::vector<const float*> heapRows;
    const float** rows = stackRows;
    if (m_nSide > kRowsOnStack) heapRows.resize(std::size_t(m_nSide)), rows = heapRows.data();
    for (int k = 0; k < m_nSide; ++k)
        rows[k] = ring + std::size_t((head + k) % m_nSide) * std::size_t(m_nWidth) + std::size_t(a);
    lf::RowWeightedSum(o, rows, m_Kernel.data(), m_nSide, n);
}

// A plane already built returns 1 without looking at the arguments, so a new source or matrix
// takes effect only after Clear.
int CFilterProcEx::Make(CZylImage* source, CFilterMatrix* matrix, int plane, int normalize) {
    if (plane < 0 || plane > 2) return 0;
    if (!m_Proc[plane].IsEmpty()) return 1;
    return m_Proc[plane].MakeBuf(source, matrix, plane, normalize);
}

void CFilterProcEx::Clear() noexcept {
    for (auto& p : m_Proc) p.Empty();
}
