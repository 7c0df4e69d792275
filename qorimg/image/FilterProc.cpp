// The direct separable convolution of the convolution objects.
#include "qorimg/FilterProc.h"

#include "qorimg/ZylImage.h"

#include <algorithm>

// Takes a copy of one image plane and a one-dimensional row of weights, then computes filtered
// pixels one at a time by applying that row both across and down. Calc gives 0 until MakeBuf has
// succeeded, and Empty releases the copies' memory through the swaps. CFilterProcEx holds such
// processors by plane and builds one only if it is not yet prepared.
void CFilterProc::Empty() {
    m_bPrepared = false;
    m_nWidth = m_nHeight = 0;
    std::vector<float>().swap(m_Plane);
    std::vector<double>().swap(m_Row);
}

int CFilterProc::MakeBuf(CZylImage* source, CFilterMatrix* kernel, int plane, int normalize) {
    if (!source || !kernel || source->IsEmpty() || plane < 0 || plane >= source->GetPlanes()) return 0;
    const std::vector<double>& row = kernel->Row();
    // An odd length gives the row a centre weight: five weights make r = 2 in Calc.
    if (row.empty() || row.size() % 2 == 0) return 0;
    Empty();
    m_Row = row;
    if (normalize) {
        double sum = 0.0;
        for (double w : m_Row) sum += w;
        // Weights such as -1, 0, 1 sum to zero and stay unscaled, avoiding a division by zero.
        if (sum != 0.0)
            for (double& w : m_Row) w /= sum;
    }
    m_Plane = source->CopyPlaneToVector(plane);
    m_nWidth = source->GetWidth();
    m_nHeight = source->GetHeight();
    m_bPrepared = true;
    return 1;
}

float CFilterProc::Calc(int x, int y) const {
    if (!m_bPrepared || m_nWidth <= 0 || m_nHeight <= 0) return 0.0f;
    const int r = static_cast<int>((m_Row.size() - 1) / 2);
    double sum = 0.0;
    for (int j = -r; j <= r; ++j) {
        const int yy = std::clamp(y + j, 0, m_nHeight - 1);
        const float* line = m_Plane.data() + static_cast<std::size_t>(yy) * static_cast<std::size_t>(m_nWidth);
        double inner = 0.0;
        for (int i = -r; i <= r; ++i) inner += m_Row[i + r] * line[std::clamp(x + i, 0, m_nWidth - 1)];
        sum += m_Row[j + r] * inner;
    }
    return float(sum);
}

void CFilterProcEx::Clear() {
    for (auto& proc : m_Proc) proc.Empty();
    m_nSelected = 0;
}

int CFilterProcEx::Make(CZylImage* source, CFilterMatrix* kernel, int plane, int normalize) {
    if (plane < 0 || plane > 2) return 0;
    // A prepared plane ignores new arguments until Clear.
    if (m_Proc[plane].IsPrepared()) return 1;
    return m_Proc[plane].MakeBuf(source, kernel, plane, normalize);
}
