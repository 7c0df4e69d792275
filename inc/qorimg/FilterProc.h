// The convolution objects that a processing image holds for filter code: one
// prepared plane and a separable kernel row, evaluated pixel by pixel.
//
// This is the small direct convolution (clamped edges, double sums); the
// filter library's line-buffered engine takes over these classes with the
// same interface.
#pragma once

#include <vector>

class CZylImage;

// A separable kernel: one row of 2 x radius + 1 weights, applied along x and
// along y.
class CFilterMatrix {
public:
    CFilterMatrix() = default;
    explicit CFilterMatrix(std::vector<double> row) : m_Row(std::move(row)) {}
    const std::vector<double>& Row() const noexcept { return m_Row; }
    // (size - 1) / 2.
    int Radius() const noexcept { return m_Row.empty() ? 0 : static_cast<int>((m_Row.size() - 1) / 2); }

private:
    std::vector<double> m_Row;
};

class CFilterProc {
public:
    CFilterProc() = default;
    // Frees the buffers; the object is unprepared again.
    void Empty();
    bool IsPrepared() const noexcept { return m_bPrepared; }

    // Takes a copy of the source's plane and the kernel row (divided by its
    // sum when normalize is not 0 and the sum is not 0). Returns 1; 0 for a
    // missing source or kernel, an even-length or empty row, or a plane the
    // source does not have.
    int MakeBuf(CZylImage* source, CFilterMatrix* kernel, int plane, int normalize);
    // The convolved value at (x, y), edges repeated; 0 when unprepared.
    // Reads only, so workers may call it at once.
    float Calc(int x, int y) const;

private:
    bool m_bPrepared = false;
    int m_nWidth = 0;
    int m_nHeight = 0;
    std::vector<float> m_Plane;
    std::vector<double> m_Row;
};

// Three convolution objects (one per plane) and a selected one.
class CFilterProcEx {
public:
    CFilterProcEx() = default;
    // Empties the three objects; object 0 selected.
    void Clear();
    // 0 for a plane outside 0..2; 1 without work when that plane's object is
    // already prepared; else its MakeBuf.
    int Make(CZylImage* source, CFilterMatrix* kernel, int plane, int normalize);
    // Selects the object of the plane (0 outside 0..2).
    void SetPln(int plane) noexcept { m_nSelected = plane >= 0 && plane <= 2 ? plane : 0; }
    float Calc(int x, int y) const { return m_Proc[m_nSelected].Calc(x, y); }
    // Plane 0..2.
    float Calc(int x, int y, int plane) const { return m_Proc[plane].Calc(x, y); }

private:
    CFilterProc m_Proc[3];
    int m_nSelected = 0;
};
