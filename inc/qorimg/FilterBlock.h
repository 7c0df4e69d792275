// The filter window block: 2 nR + 1 row pointers centred on one row of a
// plane (of an image, or of a float buffer stored row after row), from
// which the per-pixel loops of the filters take weighted sums, clamped sums,
// single samples and sorted footprints.
//
// Edges: a window row r reads row m = |r| mod 2h, m = |2h - m - 2| when
// m >= h, clamped into the plane: both edges mirror without repeating the
// edge row (row -1 reads row 1, row h reads row h - 2), and a one-row plane
// reads row 0 throughout. Columns outside the plane are clamped (the edge
// pixel repeats). Column arguments are image columns; the row pointers
// address column 0 of their rows, so every column read stays inside the row.
// Sums are single precision, row by row, offsets in increasing order.
//
// A block belongs to one thread. An image window's lines are requested for
// reading and, with flags bit 1 (value 2), stay locked until the block is
// destroyed or set up again; the block releases only the locks it took.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/FilterMatrix.h"

#include "qorcim/VmImage.h"

#include <cstdint>
#include <memory>
#include <vector>

class CZylImage;

class QORIMG_EXPORT CFilterBlock {
public:
    CFilterBlock() = default;
    CFilterBlock(CZylImage* image, int nR, int x0, int y0, int plane, int flags);
    CFilterBlock(const float* buffer, int width, int height, int nR, int x0, int y0);
    CFilterBlock(const CFilterBlock&) = delete;
    CFilterBlock& operator=(const CFilterBlock&) = delete;
    virtual ~CFilterBlock();

    // 0 (and nothing set) for a missing image, one without float pixels, a
    // plane it does not have or a negative radius.
    [[nodiscard]] int SetImage(CZylImage* image, int nR, int x0, int y0, int plane, int flags);
    // 1; 0 for a null buffer, a size below 1 or a negative radius.
    [[nodiscard]] int SetBuffer(const float* buffer, int width, int height, int nR, int x0, int y0);

    // The weighted sum with the matrix at column c over r' = min(matrix
    // radius, block radius) (0 when r' is 0 or no window is set).
    float CalcFilter(const CFilterMatrix* matrix, int c) const;
    // CalcFilter for the columns [x0, x1) into out[0 .. x1 - x0): the same
    // values, the interior computed column-parallel.
    void CalcFilterRow(const CFilterMatrix* matrix, int x0, int x1, float* out) const;
    // The same with every sample first limited to [low, high].
    float CalcFilterClamp(const CFilterMatrix* matrix, int c, float low, float high) const;
    // The sample at (x, y) when |y - y0| <= nR and 0 <= x - x0 < width, else
    // 0.
    float GetPixel(int x, int y) const;
    // The samples under the matrix elements equal to 1, sorted ascending
    // (NaN after every number); GetCount() holds their number. Valid until
    // the next sort on the block.
    float* GetSortedBlock(const CFilterMatrix* matrix, int c);
    // The sample at position `rank` (0 the smallest) of the sorted
    // footprint, or 0 for a rank outside it.
    float GetRank(const CFilterMatrix* matrix, int c, int rank);
    int GetCount() const noexcept { return m_nCount; }
    int GetR() const noexcept { return m_nR; }
    // The row pointer of window row i (0 .. 2 nR), at column 0.
    const float* GetRow(int i) const noexcept { return m_Rows[std::size_t(i)]; }

private:
    void ReleaseLocks() noexcept;
    int Mirror(int r) const noexcept;

    std::vector<const float*> m_Rows;
    int m_nR = 0;
    int m_nX0 = 0;
    int m_nY0 = 0;
    CZylImage* m_pImage = nullptr;
    const float* m_pBuffer = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::unique_ptr<float[]> m_pSorted;
    int m_nCount = 0;
    int m_nCapacity = 0;
    std::vector<CVmImage::AutoReleaseHandle> m_Locks;
};

// The sort of the sorted footprints: qorsmd's qsort_float_avx2, bound once
// from the library beside the processing library when the setting UseAVX2
// of the section "SIMD" is on (default on) and the processor has AVX2;
// otherwise none, and SortFloatsPortable sorts.
using SortFloatFunction = void (*)(float* data, std::uint64_t count);

struct SortFloatCell {
    SortFloatFunction function = nullptr;
};

// Binds on the first call (thread-safe) and returns the cell.
QORIMG_EXPORT const SortFloatCell* BindSortFloatFunction();
// The bound sort, or null.
QORIMG_EXPORT SortFloatFunction GetSortFloatFunction();
// A three-way comparator for qsort over floats: ascending, -0 equal to +0,
// NaN after every number and equal to NaN (a consistent order, which qsort
// needs).
QORIMG_EXPORT int CompareFloatAscending(const void* a, const void* b);
// Ascending in the order of qsort_float_avx2 (NaN after every number): the
// same ranks as the vectorised sort.
QORIMG_EXPORT void SortFloatsPortable(float* data, int count);
// The bound sort, else SortFloatsPortable.
QORIMG_EXPORT void SortFloats(float* data, int count);
