// Filter window blocks and the sort of their footprints.
#include "qorimg/FilterBlock.h"

#include "RowMath.h"

#include "qorimg/ZylImage.h"
#include "qorreg/Registry.h"
#include "qorsmd/QorSmd.h"
#include "qorsys/System.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>

namespace {

inline int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

// Ascending with NaN after every number: a strict weak order, the order of
// the vectorised sort.
inline bool Less(float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); }

// The library stays loaded for the life of the process once bound, so the
// function pointer it hands out never dangles.
struct Binding {
    SortFloatCell cell;
    std::unique_ptr<lumivex::smd::SortLibrary> library;
};

Binding* MakeBinding() {
    auto* b = new Binding;  // kept for the life of the process
    int use = 1;
    (void)CRegistry::Read("SIMD", "UseAVX2", 1, &use, CRegistry::TYPE_BOOL);  // missing: the default, on
    // The vectorised sort needs both the setting and the processor's support.
    if (use && (lumivex::System::SIMD() & lumivex::System::SIMD_AVX2) != 0) {
        // Only the copy beside this library is taken, never one found on a
        // search path.
        b->library = std::make_unique<lumivex::smd::SortLibrary>(
            lumivex::smd::SortLibrary::NextTo(reinterpret_cast<const void*>(&BindSortFloatFunction)));
        if (*b->library) b->cell.function = b->library->function();
    }
    return b;
}

}  // namespace

const SortFloatCell* BindSortFloatFunction() {
    // Built once, on the first call, even when several threads arrive together. Later calls return
    // the same address, so callers may keep the pointer.
    static Binding* const binding = MakeBinding();
    return &binding->cell;
}

SortFloatFunction GetSortFloatFunction() { return BindSortFloatFunction()->function; }

// A comparator in the form qsort expects. Two NaNs compare as equal, and a NaN counts as greater
// than any number, so the order agrees with Less.
int CompareFloatAscending(const void* a, const void* b) {
    const float x = *static_cast<const float*>(a), y = *static_cast<const float*>(b);
    if (Less(x, y)) return -1;
    if (Less(y, x)) return 1;
    return 0;
}

void SortFloatsPortable(float* data, int count) {
    // std::sort requires a strict weak order, which a bare < is not once NaNs occur.
    if (count > 1) std::sort(data, data + count, Less);
}

void SortFloats(float* data, int count) {
    // Must come before the cast below, where a negative count would turn into a huge unsigned one.
    if (count <= 1) return;
    if (const SortFloatFunction f = GetSortFloatFunction())
        f(data, std::uint64_t(count));
    else
        SortFloatsPortable(data, count);
}

// --- CFilterBlock ---

CFilterBlock::CFilterBlock(CZylImage* image, int nR, int x0, int y0, int plane, int flags) {
    (void)SetImage(image, nR, x0, y0, plane, flags);  // callers pass planes that exist
}

CFilterBlock::CFilterBlock(const float* buffer, int width, int height, int nR, int x0, int y0) {
    (void)SetBuffer(buffer, width, height, nR, x0, y0);  // always 1 for a real buffer
}

CFilterBlock::~CFilterBlock() { ReleaseLocks(); }

// Leaves m_Rows as it is; SetImage and SetBuffer refill it right after.
void CFilterBlock::ReleaseLocks() noexcept { m_Locks.clear(); }

// Reflects a row number into the image without repeating the edge row. With height 5, row -2 reads
// row 2, row 5 reads |10 - 5 - 2| = 3 and row 6 reads 2.
int CFilterBlock::Mirror(int r) const noexcept {
    const int h = m_nHeight;
    // Widened before negation because the lowest int has no positive counterpart.
    const long long a = r < 0 ? -(long long)r : r;
    int m = int(a % (2LL * h));
    if (m >= h) m = std::abs(2 * h - m - 2);
    // Matters for a one-row image, where the reflection gives 1 for odd distances.
    return Clamp(m, 0, h - 1);
}

int CFilterBlock::SetImage(CZylImage* image, int nR, int x0, int y0, int plane, int flags) {
    // Every check comes before the first change, so a rejected call leaves the previous window and
    // its locks in place.
    if (!image || image->IsEmpty() || image->GetBitsPixel() != DataTypeReal32 || image->GetWidth() <= 0 ||
        image->GetHeight() <= 0 || plane < 0 || plane >= image->GetPlanes() || nR < 0)
        return 0;
    ReleaseLocks();
    m_pImage = image;
    m_pBuffer = nullptr;
    m_nWidth = image->GetWidth();
    // Mirror reads m_nHeight, so it must be set before the row loop.
    m_nHeight = image->GetHeight();
    m_nX0 = x0;
    m_nY0 = y0;
    m_nR = nR;
    m_Rows.assign(std::size_t(2 * nR + 1), nullptr);
    const bool lock = (flags & 2) != 0;
    // Reserving the full number keeps emplace_back from reallocating and moving handles that
    // already hold rows.
    if (lock) m_Locks.reserve(std::size_t(2 * nR + 1));
    for (int i = 0; i <= 2 * nR; ++i) {
        // Entry i stands for row y0 - nR + i, so the centre row is entry nR. With nR = 1 and y0 =
        // 0 the entries are rows 1, 0, 1 in an image of two or more rows.
        const int m = Mirror(y0 - nR + i);
        if (lock) {
            m_Locks.emplace_back(image->ScopedHandle());
            m_Rows[std::size_t(i)] = image->GetImageAdr(0, m, plane, CZylImage::ModeReadLock, m_Locks.back());
        } else {
            m_Rows[std::size_t(i)] = image->GetImageAdr(0, m, plane, CZylImage::ModeRead, nullptr);
        }
    }
    return 1;
}

// Points the rows straight into the caller's buffer, which must stay alive and in place while the
// block is used. Rows are taken as packed, width floats apart.
int CFilterBlock::SetBuffer(const float* buffer, int width, int height, int nR, int x0, int y0) {
    if (!buffer || width <= 0 || height <= 0 || nR < 0) return 0;
    ReleaseLocks();
    m_pImage = nullptr;
    m_pBuffer = buffer;
    m_nWidth = width;
    m_nHeight = height;
    m_nX0 = x0;
    m_nY0 = y0;
    m_nR = nR;
    m_Rows.assign(std::size_t(2 * nR + 1), nullptr);
    for (int i = 0; i <= 2 * nR; ++i)
        m_Rows[std::size_t(i)] = buffer + std::size_t(Mirror(y0 - nR + i)) * std::size_t(width);
    return 1;
}

// Returns the plain sum of coefficient times sample, without dividing by the coefficients' total.
// The column c is counted from the start of the rows, not from m_nX0.
float CFilterBlock::CalcFilter(const CFilterMatrix* matrix, int c) const {
    if (!matrix || !matrix->GetValues() || m_Rows.empty()) return 0.0f;
    const int R = m_nR, r = matrix->GetR();
    // With equal radii and the whole window inside the row, the coefficients can be walked
    // directly, without clamping each column.
    if (R == r && c - R >= 0 && c + R < m_nWidth) {
        const float* m = matrix->GetValues();
        float s = 0.0f;
        for (int j = 0; j <= 2 * R; ++j) {
            const float* row = m_Rows[std::size_t(j)] + (c - R);
            const float* w = m + std::size_t(j) * std::size_t(2 * R + 1);
            for (int k = 0; k <= 2 * R; ++k) s += w[k] * row[k];
        }
        return s;
    }
    // With unequal radii only the common centre is used: a smaller matrix takes the middle rows,
    // and a larger one loses its outer coefficients. Columns beyond an edge repeat the edge
    // sample, whereas rows were mirrored.
    const int rr = std::min(r, R);
    if (rr == 0) return 0.0f;
    float s = 0.0f;
    for (int j = -rr; j <= rr; ++j) {
        const float* row = m_Rows[std::size_t(j + R)];
        for (int k = -rr; k <= rr; ++k) s += matrix->GetPrm(k, j) * row[Clamp(c + k, 0, m_nWidth - 1)];
    }
    return s;
}

// Filters the columns x0 up to but not including x1, with out[0] belonging to x0.
void CFilterBlock::CalcFilterRow(const CFilterMatrix* matrix, int x0, int x1, float* out) const {
    if (x1 <= x0) return;
    const int R = m_nR;
    if (!matrix || !matrix->GetValues() || m_Rows.empty() || matrix->GetR() != R) {
        for (int x = x0; x < x1; ++x) out[x - x0] = CalcFilter(matrix, x);
        return;
    }
    // Columns whose window lies inside the rows: every column adds its
    // products in CalcFilter's order (rows, then offsets), one tap at a
    // time across the span.
    const int a = std::max(x0, R), b = std::min(x1, m_nWidth - R);
    for (int x = x0; x < std::min(a, x1); ++x) out[x - x0] = CalcFilter(matrix, x);
    for (int x = std::max(b, a); x < x1; ++x) out[x - x0] = CalcFilter(matrix, x);
    if (a >= b) return;
    float* o = out + (a - x0);
    const int n = b - a, side = 2 * R + 1;
    const float* m = matrix->GetValues();
    // The taps are added onto o, so it has to start at zero.
    for (int i = 0; i < n; ++i) o[i] = 0.0f;
    for (int j = 0; j < side; ++j) {
        // Column a's window begins R columns to its left, hence the shift.
        const float* row = m_Rows[std::size_t(j)] + (a - R);
        const float* w = m + std::size_t(j) * std::size_t(side);
        lumivex::img::filter::RowAddTaps(o, row, w, side, n);
    }
}

// Limits each sample before weighting, not the finished sum: with low 0 and high 1, a sample of 3
// counts as 1 and one of -0.5 as 0. A NaN fails both comparisons and passes through into the sum.
float CFilterBlock::CalcFilterClamp(const CFilterMatrix* matrix, int c, float low, float high) const {
    if (!matrix || !matrix->GetValues() || m_Rows.empty()) return 0.0f;
    const int R = m_nR, rr = std::min(matrix->GetR(), R);
    if (rr == 0) return 0.0f;
    float s = 0.0f;
    for (int j = -rr; j <= rr; ++j) {
        const float* row = m_Rows[std::size_t(j + R)];
        for (int k = -rr; k <= rr; ++k) {
            float v = row[Clamp(c + k, 0, m_nWidth - 1)];
            if (v > high)
                v = high;
            else if (v < low)
                v = low;
            s += matrix->GetPrm(k, j) * v;
        }
    }
    return s;
}

// Takes image coordinates, unlike the filter methods, which take a column only. A row past the
// image's edge but within the radius gives its mirrored sample. A 0 can be a real value or mean
// outside the window.
float CFilterBlock::GetPixel(int x, int y) const {
    if (m_Rows.empty()) return 0.0f;
    const int dy = y - m_nY0;
    if (dy < -m_nR || dy > m_nR) return 0.0f;
    const int dx = x - m_nX0;
    if (dx < 0 || dx >= m_nWidth || x < 0 || x >= m_nWidth) return 0.0f;
    return m_Rows[std::size_t(dy + m_nR)][x];
}

// Collects the samples under coefficients of exactly 1 and sorts them, NaNs last. The block owns
// the returned array and reuses it, so the next call overwrites or replaces it.
float* CFilterBlock::GetSortedBlock(const CFilterMatrix* matrix, int c) {
    if (!matrix || !matrix->GetValues() || m_Rows.empty()) return m_pSorted.get();
    const int R = m_nR, rr = std::min(matrix->GetR(), R);
    if (rr == 0) return m_pSorted.get();
    // The array has room for GetCount values, so a matrix must not have more coefficients of 1
    // than that. It is kept between calls while the count stays the same.
    if (matrix->GetCount() != m_nCapacity) {
        m_pSorted = std::make_unique<float[]>(std::size_t(matrix->GetCount()));
        m_nCapacity = matrix->GetCount();
    }
    m_nCount = 0;
    float* out = m_pSorted.get();
    for (int j = -rr; j <= rr; ++j) {
        const float* row = m_Rows[std::size_t(j + R)];
        // At the edges a sample is taken repeatedly: a full 3x3 matrix at column 0 uses that
        // column twice in each row and still collects nine values.
        for (int k = -rr; k <= rr; ++k)
            if (matrix->GetPrm(k, j) == 1.0f) out[m_nCount++] = row[Clamp(c + k, 0, m_nWidth - 1)];
    }
    SortFloats(out, m_nCount);
    return out;
}

// The rank counts from 0 for the smallest, so rank 4 of nine samples is the median. A rank outside
// the collected samples gives 0.
float CFilterBlock::GetRank(const CFilterMatrix* matrix, int c, int rank) {
    const float* sorted = GetSortedBlock(matrix, c);
    return sorted && rank >= 0 && rank < m_nCount ? sorted[rank] : 0.0f;
}
