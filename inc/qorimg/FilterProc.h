// The row-ring convolution: one plane of an image convolved on demand with
// the centre row of a kernel matrix, applied along the rows and then along
// the columns (2 (2 nR + 1) multiply-adds per pixel).
//
// Edges: a row r outside the image reads row m, m = r mod 2h (sign of r),
// m = -m when negative, m = 2h - m - 1 when m >= h: the top edge mirrors
// without repeating row 0 (row -1 reads row 1) and the bottom edge repeats
// row h - 1. Columns beyond the sides repeat the edge pixel. Sums are single
// precision, taps in increasing order.
//
// Threads: every thread of an OpenMP team keeps its own ring of the
// horizontally filtered rows around the row it last asked for, chosen by
// its OpenMP thread number; the rings are made for the team size
// (CParallel::GetMaxThreads) at build time. Calc from the threads of a
// parallel loop (schedule(static), that team size) is safe; a thread whose
// number has no ring computes its value directly, with the same result.
// Rows are cached by number: a caller that changes the source rebuilds the
// convolution before calling Calc again. Building and emptying happen
// outside parallel regions.
#pragma once

#include "qorimg/Export.h"
#include "qorimg/FilterMatrix.h"

#include <memory>
#include <vector>

class CZylImage;

class QORIMG_EXPORT CFilterProc {
public:
    CFilterProc() = default;
    // Built with normalisation.
    CFilterProc(CZylImage* source, CFilterMatrix* matrix, int plane);
    CFilterProc(const CFilterProc&) = delete;
    CFilterProc& operator=(const CFilterProc&) = delete;
    virtual ~CFilterProc();

    // Every array absent, every size 0; frees nothing.
    void Init() noexcept;
    // Frees the rings, the per-thread state and the kernel, then Init.
    void Empty() noexcept;
    // 1 when no ring exists.
    int IsEmpty() const noexcept;

    // Builds the convolution over plane `plane` of the source with the
    // matrix's centre row, divided by the row's sum when `normalize` is not
    // 0 and the sum is not 0. 1; 0 (and empty) for a missing source or
    // matrix, a source without float pixels or a plane it does not have.
    [[nodiscard]] int MakeBuf(CZylImage* source, CFilterMatrix* matrix, int plane, int normalize);

    // The convolved value at (x, y): y any row (mirrored), 0 <= x < width;
    // 0 when empty, for a column outside the image or a source whose width
    // changed since the build.
    float Calc(int x, int y);
    // Calc(x, y) for x in [x0, x1) into out[0 .. x1 - x0), the same values
    // (columns outside the image give 0).
    void CalcRow(int y, int x0, int x1, float* out);

    int GetR() const noexcept { return m_nR; }
    int GetD() const noexcept { return m_nSide; }
    const float* GetFilter() const noexcept { return m_Kernel.empty() ? nullptr : m_Kernel.data(); }
    int GetThreadCount() const noexcept { return m_nThreads; }

protected:
    // Brings the calling thread's ring to the window of row y; always 1.
    int ProcHorizontal(int unused, int y);
    // The vertical sum at column x over the calling thread's ring.
    float ProcVertical(int x) const;

private:
    int ThreadSlot() const noexcept;
    bool Usable() const noexcept;
    int MirrorRow(int r) const noexcept;
    void FilterRow(int r, float* out) const;
    float Direct(int x, int y) const;

    int m_nR = 0;
    int m_nSide = 0;
    CZylImage* m_pSource = nullptr;
    CFilterMatrix* m_pMatrix = nullptr;
    int m_nRingSize = 0;
    std::vector<std::unique_ptr<float[]>> m_Rings;
    int m_nPlane = 0;
    std::vector<float> m_Kernel;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<int> m_LastRow;
    std::vector<int> m_Head;
    int m_nThreads = 0;
};

// Three convolutions, one per colour plane, and a current one.
class QORIMG_EXPORT CFilterProcEx {
public:
    CFilterProcEx() = default;
    CFilterProcEx(const CFilterProcEx&) = delete;
    CFilterProcEx& operator=(const CFilterProcEx&) = delete;

    // 0 for a plane outside 0..2. A plane whose convolution exists keeps it,
    // whatever matrix is given (1); otherwise its MakeBuf.
    [[nodiscard]] int Make(CZylImage* source, CFilterMatrix* matrix, int plane, int normalize);
    // A plane outside 0..2 selects plane 0.
    void SetPln(int plane) noexcept { m_pCurrent = &m_Proc[plane >= 0 && plane <= 2 ? plane : 0]; }
    // Empties all three.
    void Clear() noexcept;
    // The current convolution (plane 0 until one is selected).
    float Calc(int x, int y) { return m_pCurrent->Calc(x, y); }
    // 0 for a plane outside 0..2.
    float Calc(int x, int y, int plane) { return plane >= 0 && plane <= 2 ? m_Proc[plane].Calc(x, y) : 0.0f; }

    int GetR() const noexcept { return m_pCurrent->GetR(); }
    int GetD() const noexcept { return m_pCurrent->GetD(); }
    const float* GetFilter() const noexcept { return m_pCurrent->GetFilter(); }
    int GetR(int plane) const noexcept { return Proc(plane).GetR(); }
    int GetD(int plane) const noexcept { return Proc(plane).GetD(); }
    const float* GetFilter(int plane) const noexcept { return Proc(plane).GetFilter(); }
    CFilterProc& Get(int plane) noexcept { return m_Proc[plane >= 0 && plane <= 2 ? plane : 0]; }

private:
    const CFilterProc& Proc(int plane) const noexcept { return m_Proc[plane >= 0 && plane <= 2 ? plane : 0]; }
    CFilterProc m_Proc[3];
    CFilterProc* m_pCurrent = &m_Proc[0];
};
