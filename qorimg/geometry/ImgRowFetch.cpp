// Whole output rows of a shifted or rotated source: the three-output,
// one-output and median forms of the three shift kinds.
#include "qorimg/ImgInterpolation.h"

#include <algorithm>
#include <cmath>
#include <vector>

// A source without colour has its samples in plane 0, so any requested plane is redirected there.
int CInterp::SourcePlane(int plane) const { return m_nColor ? plane : 0; }

// Fills the half-open range [from, to) and does nothing when from >= to, which lets callers pass
// an empty or reversed range. m_fOutside is written as it is, without the level scaling of Put3. q
// and r are touched just when m_nPlaneSel is -1.
void CInterp::Fill3(float* p, float* q, float* r, int from, int to) const {
    for (int k = from; k < to; ++k) {
        p[k] = m_fOutside;
        if (m_nPlaneSel == -1) q[k] = m_fOutside, r[k] = m_fOutside;
    }
}

// s must hold three values even for a source without colour; the callers repeat the single one.
// With normalising on, a level minimum of 100 and a range of 200, the sample 150 becomes 0.25 *
// 255 = 63.75 in the double branch. The integer fetch takes the float branch and the other two the
// double one, so changing the flag can change results.
void CInterp::Put3(float* p, float* q, float* r, int k, const float* s, bool inFloat) const {
    float v[3];
    for (int i = 0; i < 3; ++i) {
        if (!m_bNormalize)
            v[i] = s[i];
        else if (inFloat)
            v[i] = (s[i] - m_fLevelMin[i]) * m_fLevelFactor[i];
        else
            v[i] = float((double(s[i]) - m_fLevelMinD[i]) / m_fLevelRangeD[i] * 255.0);
    }
    if (m_nPlaneSel == -1) {
        p[k] = v[0], q[k] = v[1], r[k] = v[2];
    } else {
        // Any selection other than -1 yields one grey value in p. The selection does not pick a
        // plane here, as it does in the one-output form. The weights add up to 1 and act on the
        // already normalised values.
        p[k] = m_nColor ? float(0.299 * double(v[0]) + 0.587 * double(v[1]) + 0.114 * double(v[2])) : v[0];
    }
}

// --- Three-output form ---

void CInterp::GetBLine(double y, float* p, float* q, float* r) const {
    // A shift kind outside these three writes nothing, so the buffers keep their former contents.
    switch (m_ShiftMethod) {
        case SHIFT_INT: GetBLine_int(y, p, q, r); break;
        case SHIFT_FLOAT: GetBLine_float(y, p, q, r); break;
        case SHIFT_ROTATE: GetBLine_rotate(y, p, q, r); break;
        default: break;
    }
}

// Copies whole pixels for the columns [m_nStartX, m_nEndX), end excluded. With start -2, end 6 and
// width 5, outputs 0 and 1 are outside values, 2 to 6 take columns 0 to 4, and 7 is outside again.
// The cast cuts y towards zero, so 2.9 reads row 2.
void CInterp::GetBLine_int(double y, float* p, float* q, float* r) const {
    const int row = int(y), n = m_nEndX - m_nStartX;
    if (n <= 0) return;
    if (!m_pSrc || m_nStartX >= m_nWidth || row < 0 || row >= m_nHeight) return Fill3(p, q, r, 0, n);
    const int first = std::max(m_nStartX, 0), last = std::min(m_nEndX, m_nWidth);
    // The leading run is capped at n, because a window lying wholly left of the source has first -
    // m_nStartX larger than the output.
    Fill3(p, q, r, 0, std::min(first - m_nStartX, n));
    if (last > first) {
        // One pinned row per plane read, released at the end of the call.
        const int planes = m_nColor ? 3 : 1;
        CVmImage::AutoReleaseHandle pins[3] = {m_pSrc->ScopedHandle(), m_pSrc->ScopedHandle(), m_pSrc->ScopedHandle()};
        const float* rows[3];
        for (int i = 0; i < planes; ++i)
            rows[i] = m_pSrc->GetImageAdr(0, row, i, CZylImage::ModeReadLock, pins[i].handle());
        // Without colour, all three pointers name the one pinned row, so the loop below needs no
        // case of its own.
        for (int i = planes; i < 3; ++i) rows[i] = rows[0];
        for (int c = first; c < last; ++c) {
            const float s[3] = {rows[0][c], rows[1][c], rows[2][c]};
            Put3(p, q, r, c - m_nStartX, s, true);
        }
    }
    Fill3(p, q, r, std::max(last, first) - m_nStartX, n);
}

void CInterp::GetBLine_float(double y, float* p, float* q, float* r) const {
    const int n = m_nEndX - m_nStartX;
    if (n <= 0) return;
    // Rows count as inside from 0 up to and including m_nHeight - 1: with 10 rows, y = 9 is
    // interpolated and y = 9.5 is filled with the outside value.
    if (!m_pSrc || (m_nStartX < 0 && m_nEndX < 0) || m_nStartX >= m_nWidth || y > m_nHeight - 1 || std::floor(y) < 0)
        return Fill3(p, q, r, 0, n);
    const int first = std::max(m_nStartX, 0), last = std::min(m_nEndX, m_nWidth);
    Fill3(p, q, r, 0, std::min(first - m_nStartX, n));
    if (last > first) {
        const int count = last - first, from = first - m_nStartX;
        // DoRow delivers one plane's row at a time while Put3 needs all channels of one pixel, so
        // the rows are buffered one after the other, count values each.
        std::vector<float> samples(std::size_t(count) * (m_nColor ? 3 : 1));
        // Clipping works on the integer columns, but DoRow gets the fractional start m_fStartX
        // together with the index of the first output column, so the sub-pixel shift is kept.
        for (int i = 0; i < (m_nColor ? 3 : 1); ++i)
            DoRow(m_fStartX, from, count, y, i, samples.data() + std::size_t(i) * std::size_t(count));
        for (int k = 0; k < count; ++k) {
            float s[3];
            s[0] = samples[std::size_t(k)];
            if (m_nColor) {
                s[1] = samples[std::size_t(count) + std::size_t(k)];
                s[2] = samples[2 * std::size_t(count) + std::size_t(k)];
            } else {
                s[1] = s[2] = s[0];
            }
            Put3(p, q, r, from + k, s, false);
        }
    }
    Fill3(p, q, r, std::max(last, first) - m_nStartX, n);
}

void CInterp::GetBLine_rotate(double y, float* p, float* q, float* r) const {
    const int n = m_nEndX - m_nStartX;
    if (n <= 0) return;
    if (!m_pSrc) return Fill3(p, q, r, 0, n);
    const double cx = m_Center.fx, cy = m_Center.fy;
    for (int k = 0; k < n; ++k) {
        const double X = m_fStartX + k;
        // Turns (X, y) about m_Center back into the source; cy - y makes the vertical offset point
        // upwards. With sine 1, cosine 0 and centre (2, 2), output (4, 2) reads source (2, 0):
        // what lay above the centre appears to its right.
        const double sx = cx + m_fCos * (X - cx) - m_fSin * (cy - y);
        const double sy = cy - m_fSin * (X - cx) - m_fCos * (cy - y);
        // A turned row can enter and leave the source anywhere, so each pixel is tested by itself
        // instead of clipping the window once.
        if (sx >= 0 && sx <= m_nWidth - 1 && sy >= 0 && sy <= m_nHeight - 1) {
            float s[3];
            s[0] = Do(sx, sy, 0);
            if (m_nColor) {
                s[1] = Do(sx, sy, 1);
                s[2] = Do(sx, sy, 2);
            } else {
                s[1] = s[2] = s[0];
            }
            Put3(p, q, r, k, s, false);
        } else {
            Fill3(p, q, r, k, k + 1);
        }
    }
}

// --- One-output form ---

void CInterp::GetBLine(double y, float* p) const {
    // These forms write the fetched samples without going through Put3, so m_bNormalize has no
    // effect at this level, and m_nPlaneSel names the plane to read.
    switch (m_ShiftMethod) {
        case SHIFT_INT: GetBLine_int(y, p); break;
        case SHIFT_FLOAT: GetBLine_float(y, p); break;
        case SHIFT_ROTATE: GetBLine_rotate(y, p); break;
        default: break;
    }
}

void CInterp::GetBLine_int(double y, float* p) const {
    const int row = int(y), n = m_nEndX - m_nStartX;
    if (n <= 0) return;
    if (!m_pSrc || m_nStartX >= m_nWidth || row < 0 || row >= m_nHeight) {
        std::fill(p, p + n, m_fOutside);
        return;
    }
    const int first = std::max(m_nStartX, 0), last = std::min(m_nEndX, m_nWidth);
    std::fill(p, p + std::min(first - m_nStartX, n), m_fOutside);
    // Without a plane index only the leading outside values are written.
    if (m_nPlaneSel < 0) return;
    if (last > first) {
        CVmImage::AutoReleaseHandle pin = m_pSrc->ScopedHandle();
        const float* src = m_pSrc->GetImageAdr(0, row, SourcePlane(m_nPlaneSel), CZylImage::ModeReadLock, pin);
        std::copy(src + first, src + last, p + (first - m_nStartX));
    }
    std::fill(p + (std::max(last, first) - m_nStartX), p + n, m_fOutside);
}

void CInterp::GetBLine_float(double y, float* p) const {
    const int n = m_nEndX - m_nStartX;
    if (n <= 0) return;
    if (!m_pSrc || (m_nStartX < 0 && m_nEndX < 0) || m_nStartX >= m_nWidth || y > m_nHeight - 1 || std::floor(y) < 0) {
        std::fill(p, p + n, m_fOutside);
        return;
    }
    const int first = std::max(m_nStartX, 0), last = std::min(m_nEndX, m_nWidth);
    std::fill(p, p + std::min(first - m_nStartX, n), m_fOutside);
    // As in the integer fetch, a negative plane index ends the call here, and the rest of p keeps
    // what the caller had in it.
    if (m_nPlaneSel < 0) return;
    const int plane = SourcePlane(m_nPlaneSel);
    if (last > first) DoRow(m_fStartX, first - m_nStartX, last - first, y, plane, p + (first - m_nStartX));
    std::fill(p + (std::max(last, first) - m_nStartX), p + n, m_fOutside);
}

void CInterp::GetBLine_rotate(double y, float* p) const {
    const int n = m_nEndX - m_nStartX;
    if (n <= 0) return;
    const double cx = m_Center.fx, cy = m_Center.fy;
    // With a negative selection this index can be negative too. It is used just in the last branch
    // below, which such a selection does not reach.
    const int plane = SourcePlane(m_nPlaneSel);
    for (int k = 0; k < n; ++k) {
        const double X = m_fStartX + k;
        const double sx = cx + m_fCos * (X - cx) - m_fSin * (cy - y);
        const double sy = cy - m_fSin * (X - cx) - m_fCos * (cy - y);
        const bool inside = m_pSrc && sx >= 0 && sx <= m_nWidth - 1 && sy >= 0 && sy <= m_nHeight - 1;
        if (!inside) {
            p[k] = m_fOutside;
        } else if (m_nPlaneSel < 0) {
            return;  // the first column read from the source ends a fetch without a plane
        } else {
            p[k] = Do(sx, sy, plane);
        }
    }
}

// --- Median form ---

void CInterp::GetBLineMed(double y, float* values, int* flags) const {
    // In the median forms m_nPlaneSel is the number of planes, not an index, and m_nEndX is
    // included, so a row has m_nEndX - m_nStartX + 1 values. Both buffers must hold that many
    // entries per plane, plane after plane; a flag is 1 for a value from the source and 0 for an
    // outside value.
    switch (m_ShiftMethod) {
        case SHIFT_INT: GetBLineMed_int(y, values, flags); break;
        case SHIFT_FLOAT: GetBLineMed_float(y, values, flags); break;
        case SHIFT_ROTATE: GetBLineMed_rotate(y, values, flags); break;
        default: break;
    }
}

namespace {

void FillRun(float* v, int* f, int from, int to, float outside) {
    for (int k = from; k < to; ++k) v[k] = outside, f[k] = 0;
}

}  // namespace

void CInterp::GetBLineMed_int(double y, float* values, int* flags) const {
    const int row = int(y), m = m_nEndX - m_nStartX + 1, planes = m_nPlaneSel;
    if (m <= 0 || planes <= 0) return;
    // Together with m > 0, the column tests mean that the window overlaps a non-empty source, so
    // first <= last holds below and no run is reversed.
    const bool inside = m_pSrc && m_nStartX < m_nWidth && m_nEndX >= 0 && row >= 0 && row < m_nHeight;
    for (int p = 0; p < planes; ++p) {
        float* v = values + std::size_t(p) * m;
        int* f = flags + std::size_t(p) * m;
        if (!inside) {
            FillRun(v, f, 0, m, m_fOutside);
            continue;
        }
        // Both ends are included: start -1, end 5 and width 4 give 7 entries, one outside value,
        // columns 0 to 3, then two outside values.
        const int first = std::max(m_nStartX, 0), last = std::min(m_nEndX, m_nWidth - 1);
        FillRun(v, f, 0, first - m_nStartX, m_fOutside);
        CVmImage::AutoReleaseHandle pin = m_pSrc->ScopedHandle();
        const float* src = m_pSrc->GetImageAdr(0, row, SourcePlane(p), CZylImage::ModeReadLock, pin);
        for (int c = first; c <= last; ++c) v[c - m_nStartX] = src[c], f[c - m_nStartX] = 1;
        FillRun(v, f, last + 1 - m_nStartX, m, m_fOutside);
    }
}

void CInterp::GetBLineMed_float(double y, float* values, int* flags) const {
    const int m = m_nEndX - m_nStartX + 1, planes = m_nPlaneSel;
    if (m <= 0 || planes <= 0) return;
    // The lower edge is wider than in the other fractional fetches: with 10 rows, y = 9.5 goes to
    // DoRow here and is flagged 1, where those write the outside value.
    const bool inside = m_pSrc && m_nStartX < m_nWidth && m_nEndX >= 0 && y >= 0 && y < m_nHeight;
    for (int p = 0; p < planes; ++p) {
        float* v = values + std::size_t(p) * m;
        int* f = flags + std::size_t(p) * m;
        if (!inside) {
            FillRun(v, f, 0, m, m_fOutside);
            continue;
        }
        const int first = std::max(m_nStartX, 0), last = std::min(m_nEndX, m_nWidth - 1);
        FillRun(v, f, 0, first - m_nStartX, m_fOutside);
        if (last >= first) {
            DoRow(m_fStartX, first - m_nStartX, last - first + 1, y, SourcePlane(p), v + (first - m_nStartX));
            std::fill(f + (first - m_nStartX), f + (last + 1 - m_nStartX), 1);
        }
        FillRun(v, f, last + 1 - m_nStartX, m, m_fOutside);
    }
}

void CInterp::GetBLineMed_rotate(double y, float* values, int* flags) const {
    const int m = m_nEndX - m_nStartX + 1, planes = m_nPlaneSel;
    if (m <= 0 || planes <= 0) return;
    const double cx = m_Center.fx, cy = m_Center.fy;
    for (int k = 0; k < m; ++k) {
        const double X = m_fStartX + k;
        const double sx = cx + m_fCos * (X - cx) - m_fSin * (cy - y);
        const double sy = cy - m_fSin * (X - cx) - m_fCos * (cy - y);
        // The limits are the full width and height, so positions beyond the last pixel centre
        // still count as inside, unlike in the other rotated fetches.
        const bool inside = m_pSrc && sx >= 0 && sx < m_nWidth && sy >= 0 && sy < m_nHeight;
        for (int p = 0; p < planes; ++p) {
            // The position is worked out once per column and shared by the planes, so a column has
            // the same flag in each. The index follows the same plane-after-plane layout as the
            // other two median fetches.
            const std::size_t at = std::size_t(p) * m + k;
            values[at] = inside ? Do(sx, sy, SourcePlane(p)) : m_fOutside;
            flags[at] = inside ? 1 : 0;
        }
    }
}
