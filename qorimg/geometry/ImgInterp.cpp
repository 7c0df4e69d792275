// The interpolator's set-up, point interpolators, kernels and pixel queries.
#include "qorimg/ImgInterpolation.h"

#include "InterpWeights.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace {

using lumivex::img::geometry::CubicWeight;
using lumivex::img::geometry::LanczosWeight;
using lumivex::img::geometry::TapRule;
using lumivex::img::geometry::TapWeights;

// Taps that reach past the border repeat the edge pixel, so the samplers need no special case
// there.
inline int Clamp(int v, int hi) { return v < 0 ? 0 : (v > hi ? hi : v); }

// Compares up to the shorter length, then asks that both strings end together, so a mere prefix
// such as "Bicub" is not taken for "Bicubic". The casts to unsigned char are needed because
// tolower is undefined for negative values.
bool EqualNoCase(const std::string& a, const char* b) {
    std::size_t i = 0;
    for (; i < a.size() && b[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return i == a.size() && b[i] == 0;
}

}  // namespace

CInterp::CInterp(Method method) : m_Method(method) {}

// Binds the source at once: its size is cached and its rows are pinned where the store allows it,
// so the object can be sampled without a SetBParam call.
CInterp::CInterp(Method method, CZylImage* src, int /*unused*/)
    : m_Method(method), m_ShiftMethod(SHIFT_FLOAT), m_pSrc(src) {
    if (src) {
        m_nWidth = src->GetWidth();
        m_nHeight = src->GetHeight();
    }
    GetImageYaddress();
}

CInterp::~CInterp() = default;

// Takes the shift method from the caller, unlike the other overload, which derives it. It also
// prepares the level tables, and the row table is rebuilt last because that reads m_pSrc.
void CInterp::SetBParam(ShiftMethod kind, CZylImage* src, double startX, double endX, int normalize, float outside,
                        int planeSel, double sinR, double cosR, double scale, int useStdCentre) {
    m_ShiftMethod = kind;
    m_pSrc = src;
    m_fStartX = startX;
    m_fEndX = endX;
    // floor and not a plain cast, so that a start left of zero goes down: -0.5 gives -1, where the
    // cast would give 0.
    m_nStartX = int(std::floor(startX));
    m_nEndX = int(std::floor(endX));
    m_bNormalize = normalize;
    m_fOutside = outside;
    m_nPlaneSel = planeSel;
    m_fSin = sinR;
    m_fCos = cosR;
    m_fScale = scale;
    m_nWidth = src ? src->GetWidth() : 0;
    m_nHeight = src ? src->GetHeight() : 0;
    if (src && useStdCentre) {
        const CfPoint c = src->GetStdCtr();
        m_Center.Set(c.fx, c.fy);
    } else {
        m_Center.Set(m_nWidth * 0.5, m_nHeight * 0.5);
    }
    if (src) {
        const bool colour = src->GetDimension() >= 3;
        m_nColor = colour ? -1 : 0;
        for (int i = 0; i < 3; ++i) {
            // The three level slots are filled for any source: a one-plane image repeats plane 0,
            // and a colour image without plane i uses plane 1.
            const int plane = colour ? (i < src->GetPlanes() ? i : 1) : 0;
            m_fLevelMinD[i] = src->GetLevelMin(plane);
            m_fLevelRangeD[i] = src->GetLevelRange(plane);
            m_fLevelMin[i] = float(m_fLevelMinD[i]);
            // Factor from raw units above the minimum to the 0 to 255 scale; a range of 510 gives
            // 0.5.
            m_fLevelFactor[i] = float(255.0 / m_fLevelRangeD[i]);
        }
    }
    GetImageYaddress();
}

// Set-up for the pixel queries. The kind of shift follows from the arguments: without a turn,
// shifts (3, -2) are SHIFT_INT and (0.5, 0) is SHIFT_FLOAT; any cosine other than exactly 1 is
// SHIFT_ROTATE. The scale plays no part in this choice.
void CInterp::SetBParam(CZylImage* src, double shiftX, double shiftY, double sinR, double cosR, double scale,
                        int useStdCentre, int planeSel, float outside) {
    m_pSrc = src;
    m_fShiftX = shiftX;
    m_fShiftY = shiftY;
    m_fSin = sinR;
    m_fCos = cosR;
    m_fScale = scale;
    m_nWidth = src ? src->GetWidth() : 0;
    m_nHeight = src ? src->GetHeight() : 0;
    if (src && useStdCentre) {
        const CfPoint c = src->GetStdCtr();
        m_Center.Set(c.fx, c.fy);
    } else {
        m_Center.Set(m_nWidth * 0.5, m_nHeight * 0.5);
    }
    m_nPlaneSel = planeSel;
    m_fOutside = outside;
    if (cosR == 1.0)
        m_ShiftMethod = (shiftX == std::trunc(shiftX) && shiftY == std::trunc(shiftY)) ? SHIFT_INT : SHIFT_FLOAT;
    else
        m_ShiftMethod = SHIFT_ROTATE;
}

// Builds the table of row addresses, plane after plane. An empty table is a valid result: Pix, Do
// and DoRow then read through the store.
void CInterp::GetImageYaddress() {
    // The addresses go before the pins that keep them valid.
    m_RowTable.clear();
    m_Pins.clear();
    m_nTablePlanes = 0;
    std::fill(std::begin(m_nPlaneTop), std::end(m_nPlaneTop), 0);
    if (!m_pSrc) return;
    const int h = m_pSrc->GetHeight(), w = m_pSrc->GetWidth(), planes = m_pSrc->GetPlanes();
    m_nTablePlanes = planes;
    // Row y of plane p sits at p * h + y: with 100 lines, plane 2 starts at entry 200.
    for (int p = 0; p < planes && p < 5; ++p) m_nPlaneTop[p] = p * h;
    // Addresses are kept only for stores whose planes are single blocks:
    // those blocks are pinned here for the table's life. Block-wise stores
    // read through the store on every access.
    if (!m_pSrc->GetVmImage() || m_pSrc->GetAllocationPolicy() == CVmManager::AllocationPolicy::FixedSize) return;
    // Built in locals and moved into the members only when every plane has its address. A null
    // base on the way returns with the members still empty, and the pins taken so far are
    // released.
    std::vector<const float*> table(std::size_t(h) * std::size_t(planes));
    std::vector<std::unique_ptr<CVmImage::AutoReleaseHandle>> pins;
    for (int p = 0; p < planes; ++p) {
        pins.push_back(std::make_unique<CVmImage::AutoReleaseHandle>(m_pSrc->ScopedHandle()));
        const float* base = m_pSrc->GetImageAdr(0, 0, p, CZylImage::ModeReadLock, pins.back()->handle());
        if (!base) return;
        // Rows follow each other without padding in a single-block plane, so one address per plane
        // is enough to derive them all.
        for (int y = 0; y < h; ++y) table[std::size_t(p) * h + y] = base + std::size_t(y) * w;
    }
    m_RowTable = std::move(table);
    m_Pins = std::move(pins);
}

// The table serves only the bound source; another image passed in is read through its own store.
// The coordinates are not checked here, so the caller must keep them inside the image.
float CInterp::Pix(const CZylImage* src, int x, int y, int plane) const {
    if (src == m_pSrc && !m_RowTable.empty()) return m_RowTable[std::size_t(m_nPlaneTop[plane < 5 ? plane : 0]) + y][x];
    // Other threads may fetch blocks between the request and the read: the
    // block stays pinned until the value is read.
    CVmImage::AutoReleaseHandle pin = src->ScopedHandle();
    return *src->GetImageAdr(x, y, plane, CZylImage::ModeReadLock, pin);
}

float CInterp::GetPixData(int x, int y, int plane) const { return Pix(m_pSrc, x, y, plane); }

double CInterp::KernelBicubic(double x, double a) { return CubicWeight(x, a); }

double CInterp::KernelLanczos(double x, double a) { return LanczosWeight(x, a); }

// Weighs a taps x taps patch stored row by row: with 4 taps, row 1, column 2 is samples[6]. The
// sums run in double and are rounded to float once, at the end. The weights are not normalised
// here.
float CInterp::Calc(const double* rowWeights, const float* samples, const double* colWeights, int taps) {
    double sum = 0.0;
    for (int r = 0; r < taps; ++r) {
        double row = 0.0;
        for (int c = 0; c < taps; ++c) row += double(samples[r * taps + c]) * colWeights[c];
        sum += row * rowWeights[r];
    }
    return float(sum);
}

namespace {

// The point interpolators over a pixel reader, inlined into Do so that the
// per-pixel work stays inside this file.
template <class Read>
inline int SampleBilinear(const Read& P, int w, int h, double x, double y, float* out) {
    // Outside points return 0 and leave *out untouched. The far limits w and h are themselves
    // accepted: past the centre of the last pixel both taps clamp to it, so the edge value
    // continues.
    if (x < 0 || x > w || y < 0 || y > h) return 0;
    // The cast equals floor here, since negative coordinates have already been turned away.
    const int i = int(x), j = int(y);
    const double fx = x - i, fy = y - j;
    const int c0 = Clamp(i, w - 1), c1 = Clamp(i + 1, w - 1);
    const int r0 = Clamp(j, h - 1), r1 = Clamp(j + 1, h - 1);
    double v;
    // A zero fraction skips the neighbours it would weigh by zero. This saves reads, and it keeps
    // a NaN or infinite neighbour from spoiling the value, as 0 times either is NaN.
    if (fx == 0.0 && fy == 0.0) {
        v = P(c0, r0);
    } else if (fx == 0.0) {
        v = (1.0 - fy) * P(c0, r0) + fy * P(c0, r1);
    } else if (fy == 0.0) {
        v = (1.0 - fx) * P(c0, r0) + fx * P(c1, r0);
    } else {
        // At x = 2.25, y = 5.5 the four weights are 0.375, 0.125, 0.375 and 0.125, which add up to
        // 1.
        v = (1.0 - fx) * (1.0 - fy) * P(c0, r0) + fx * (1.0 - fy) * P(c1, r0) + (1.0 - fx) * fy * P(c0, r1) +
            fx * fy * P(c1, r1);
    }
    *out = float(v);
    return 1;
}

// The common sampler of the bicubic and Lanczos methods: weights are worked out once per axis and
// applied as a product. The weight arrays hold 6 entries, so a kernel with more taps needs them
// enlarged, here and in DoRow. Range and return value are as in SampleBilinear.
template <class Read>
inline int SampleSeparable(const Read& P, int w, int h, double x, double y, float* out, int taps, double a,
                           bool lanczos) {
    if (x < 0 || x > w || y < 0 || y > h) return 0;
    const int i = int(x), j = int(y);
    const double fx = x - i, fy = y - j;
    const TapRule rule{taps, a, lanczos};
    const int before = rule.Before();  // taps left of (above) i (j)
    double cw[6], rw[6];
    TapWeights(rule, fx, cw);
    TapWeights(rule, fy, rw);
    // Row by row (top tap row first), column sums weighted, then the rows.
    double sum = 0.0;
    for (int r = 0; r < taps; ++r) {
        // Each tap is clamped by itself: in an image of 100 lines, taps on rows 98 to 101 read 98,
        // 99, 99, 99.
        const int row = Clamp(j - before + r, h - 1);
        double rs = 0.0;
        for (int c = 0; c < taps; ++c) rs += double(P(Clamp(i - before + c, w - 1), row)) * cw[c];
        sum += rs * rw[r];
    }
    *out = float(sum);
    return 1;
}

// Has no outside: a point at any distance takes the nearest edge pixel, and the result is always
// 1. Halves round up inside the image, so x = 2.5 reads column 3.
template <class Read>
inline int SampleNearest(const Read& P, int w, int h, double x, double y, float* out) {
    *out = P(Clamp(int(x + 0.5), w - 1), Clamp(int(y + 0.5), h - 1));
    return 1;
}

template <class Read>
inline float SampleBy(CInterp::Method method, const Read& P, int w, int h, double x, double y) {
    // The samplers' return value is dropped, so a point they turn away, or a method not listed,
    // gives this 0. The caller cannot tell it from a pixel that holds 0.
    float v = 0.0f;
    switch (method) {
        case CInterp::BILINEAR: SampleBilinear(P, w, h, x, y, &v); break;
        // The tap counts and kernel parameters appear again in Bicubic, Lanczos2, Lanczos3 and
        // DoRow; they must change together, or the row and point paths give different pixels.
        case CInterp::BICUBIC: SampleSeparable(P, w, h, x, y, &v, 4, -0.5, false); break;
        case CInterp::LANCZOS2: SampleSeparable(P, w, h, x, y, &v, 4, 2.0, true); break;
        case CInterp::LANCZOS3: SampleSeparable(P, w, h, x, y, &v, 6, 3.0, true); break;
        case CInterp::NEAREST: SampleNearest(P, w, h, x, y, &v); break;
        default: break;
    }
    return v;
}

// Reads through the store, each pixel's block pinned until the value is read.
struct StoreReader {
    const CZylImage* src;
    int plane;
    float operator()(int x, int y) const {
        CVmImage::AutoReleaseHandle pin = src->ScopedHandle();
        return *src->GetImageAdr(x, y, plane, CZylImage::ModeReadLock, pin);
    }
};

// rows already points at the wanted plane's first row. There is no bounds check, as the samplers
// clamp every index before they read.
struct TableReader {
    const float* const* rows;
    float operator()(int x, int y) const { return rows[y][x]; }
};

// Rows first .. first + n - 1 of a block-stored source, pinned once for a
// whole output row instead of once per tap.
struct PinnedRowsReader {
    const float* const* rows;
    int first;
    // y must be one of the pinned rows; DoRowPinned chooses its range so that each clamped tap is.
    float operator()(int x, int y) const { return rows[y - first][x]; }
};

}  // namespace

// Needs locals or parameters named src and plane, and CALL must name its reader P. P has a
// different type in each branch, so the sampler is instantiated once per reader. Both branches
// return, so nothing placed after the macro would run.
#define LUMIVEX_INTERP_DISPATCH(CALL)                                                \
    if (src == m_pSrc && !m_RowTable.empty()) {                                      \
        const TableReader P{m_RowTable.data() + m_nPlaneTop[plane < 5 ? plane : 0]}; \
        return CALL;                                                                 \
    }                                                                                \
    const StoreReader P{src, plane};                                                 \
    return CALL

// Works on any image, not only the bound one, so the size is asked of src and not taken from the
// cached members.
int CInterp::Bilinear(const CZylImage* src, int plane, double x, double y, float* out) const {
    const int w = src->GetWidth(), h = src->GetHeight();
    LUMIVEX_INTERP_DISPATCH(SampleBilinear(P, w, h, x, y, out));
}

int CInterp::Separable(const CZylImage* src, int plane, double x, double y, float* out, int taps, double a,
                       bool lanczos) const {
    const int w = src->GetWidth(), h = src->GetHeight();
    LUMIVEX_INTERP_DISPATCH(SampleSeparable(P, w, h, x, y, out, taps, a, lanczos));
}

int CInterp::Bicubic(const CZylImage* src, int plane, double x, double y, float* out) const {
    return Separable(src, plane, x, y, out, 4, -0.5, false);
}
int CInterp::Lanczos2(const CZylImage* src, int plane, double x, double y, float* out) const {
    return Separable(src, plane, x, y, out, 4, 2.0, true);
}
int CInterp::Lanczos3(const CZylImage* src, int plane, double x, double y, float* out) const {
    return Separable(src, plane, x, y, out, 6, 3.0, true);
}

int CInterp::Nearest(const CZylImage* src, int plane, double x, double y, float* out) const {
    const int w = src->GetWidth(), h = src->GetHeight();
    LUMIVEX_INTERP_DISPATCH(SampleNearest(P, w, h, x, y, out));
}

// Samples the bound source by the method set, within the cached size. Without a source the result
// is 0.
float CInterp::Do(double x, double y, int plane) const {
    if (!m_pSrc) return 0.0f;
    const CZylImage* src = m_pSrc;
    const int w = m_nWidth, h = m_nHeight;
    LUMIVEX_INTERP_DISPATCH(SampleBy(m_Method, P, w, h, x, y));
}

#undef LUMIVEX_INTERP_DISPATCH

// The row path for a source without a row table: it pins the few source rows that one y needs,
// then samples the whole run from them. The values are those Do would give point by point.
void CInterp::DoRowPinned(double startX, int from, int count, double y, int plane, float* out) const {
    const int w = m_nWidth, h = m_nHeight;
    if (count <= 0) return;
    // With y outside there is no fixed set of rows to pin. Going through Do keeps each method's
    // own answer: 0 for most, the edge row for NEAREST.
    if (y < 0 || y > h || w <= 0 || h <= 0) {
        for (int k = 0; k < count; ++k) out[k] = Do(startX + (from + k), y, plane);
        return;
    }
    // The rows any sample of this y reads: the taps' rows for a separable
    // method, j and j + 1 for the bilinear and nearest ones, clamped as the
    // samplers clamp them.
    const bool separable = m_Method == BICUBIC || m_Method == LANCZOS2 || m_Method == LANCZOS3;
    // Two rows also cover the nearest method: y = 7.6 has j = 7 and reads row 8.
    const int taps = m_Method == LANCZOS3 ? 6 : separable ? 4 : 2;
    // This rule is built only to ask for its tap offset; its weights are not used.
    const int before = separable ? TapRule{taps, 0.0, m_Method != BICUBIC}.Before() : 0;
    const int j = int(y);
    // Clamping both ends keeps the range valid at the borders: bilinear at y = 99.5 of 100 lines
    // has lo = hi = 99 and pins one row.
    const int lo = Clamp(j - before, h - 1), hi = Clamp(j - before + taps - 1, h - 1);
    // The pins must outlive the sampling loop below, because rows holds bare addresses into the
    // pinned blocks.
    std::vector<CVmImage::AutoReleaseHandle> pins;
    std::vector<const float*> rows;
    pins.reserve(std::size_t(hi - lo + 1));
    rows.reserve(std::size_t(hi - lo + 1));
    for (int r = lo; r <= hi; ++r) {
        pins.push_back(m_pSrc->ScopedHandle());
        rows.push_back(m_pSrc->GetImageAdr(0, r, plane, CZylImage::ModeReadLock, pins.back()));
    }
    const PinnedRowsReader P{rows.data(), lo};
    // from + k is added as an integer first, so a row cut into pieces gets the same x as one done
    // whole: from 50, k 3 and from 0, k 53 both give startX + 53.
    for (int k = 0; k < count; ++k) out[k] = SampleBy(m_Method, P, w, h, startX + (from + k), y);
}

// Fills out[0] to out[count - 1] for one y by one of three routes: pinned rows when there is no
// table, point by point for methods without shared weights, and otherwise the separable loop
// below.
void CInterp::DoRow(double startX, int from, int count, double y, int plane, float* out) const {
    const bool lanczos = m_Method == LANCZOS2 || m_Method == LANCZOS3;
    if (m_pSrc && m_RowTable.empty()) {
        DoRowPinned(startX, from, count, y, plane, out);
        return;
    }
    if (!m_pSrc || (m_Method != BICUBIC && !lanczos)) {
        for (int k = 0; k < count; ++k) out[k] = Do(startX + (from + k), y, plane);
        return;
    }
    // The steps of SampleSeparable, with the row weights and rows of the
    // one y and the column weights kept while the fraction stays the same.
    const int w = m_nWidth, h = m_nHeight;
    if (y < 0 || y > h) {
        // The same 0 that SampleBy leaves for a point outside.
        std::fill(out, out + count, 0.0f);
        return;
    }
    const int taps = m_Method == LANCZOS3 ? 6 : 4;
    const double a = m_Method == BICUBIC ? -0.5 : m_Method == LANCZOS2 ? 2.0 : 3.0;
    const TapRule rule{taps, a, lanczos};
    const int before = rule.Before();
    const int j = int(y);
    const double fy = y - j;
    double rw[6], cw[6];
    const float* rows[6];
    const float* const* table = m_RowTable.data() + m_nPlaneTop[plane < 5 ? plane : 0];
    TapWeights(rule, fy, rw);
    // All points of the row share these clamped rows, so they are looked up once.
    for (int r = 0; r < taps; ++r) rows[r] = table[Clamp(j - before + r, h - 1)];
    // The flag is needed besides weightsOf: a row that starts on a whole x has fraction 0.0, equal
    // to the initial value, and would otherwise use cw before it is filled.
    bool weighted = false;
    double weightsOf = 0.0;
    for (int k = 0; k < count; ++k) {
        const double x = startX + (from + k);
        // Tested for each point, since a row may start left of the image and end right of it.
        if (x < 0 || x > w) {
            out[k] = 0.0f;
            continue;
        }
        const int i = int(x);
        const double fx = x - i;
        // An exact comparison on purpose: with startX = 0.25 the weights are computed once, while
        // with 0.1 rounding can alter the fraction as x grows, and the weights then follow it as
        // they do in SampleSeparable.
        if (!weighted || fx != weightsOf) {
            TapWeights(rule, fx, cw);
            weighted = true;
            weightsOf = fx;
        }
        int cols[6];
        for (int c = 0; c < taps; ++c) cols[c] = Clamp(i - before + c, w - 1);
        // Summed in the same order as SampleSeparable; another order could round differently and
        // set the two paths apart.
        double sum = 0.0;
        for (int r = 0; r < taps; ++r) {
            double rs = 0.0;
            for (int c = 0; c < taps; ++c) rs += double(rows[r][cols[c]]) * cw[c];
            sum += rs * rw[r];
        }
        out[k] = float(sum);
    }
}

// --- Pixel queries ---

void CInterp::SourcePoint(int x, int y, bool scaled, double* sx, double* sy) const {
    const double cx = m_Center.fx, cy = m_Center.fy;
    // Without a turn the centre matters only when scaling. The scale multiplies the distance in
    // the source: with centre 50, scale 2 and no shift, x = 60 reads from 70, so a scale above 1
    // shrinks the picture.
    const bool turned = m_fCos != 1.0 || m_fSin != 0.0;
    if (!turned && (!scaled || m_fScale == 1.0)) {
        *sx = x - m_fShiftX;
        *sy = y - m_fShiftY;
    } else if (!turned) {
        *sx = (x - cx - m_fShiftX) * m_fScale + cx;
        *sy = (y - cy - m_fShiftY) * m_fScale + cy;
    } else {
        // v points up while image lines run down, hence the reversed signs here and in the result.
        // With centre (50, 50), sine 1, cosine 0 and no shift, (60, 50) gives u = 10, v = 0 and
        // reads (50, 40).
        const double u = x - cx - m_fShiftX, v = cy - y + m_fShiftY;
        const double k = scaled ? m_fScale : 1.0;
        *sx = (m_fCos * u - m_fSin * v) * k + cx;
        *sy = cy - (m_fSin * u + m_fCos * v) * k;
    }
}

// Coordinates past the last pixel's centre are pulled back to it: 99.4 in a width of 100 becomes
// 99. Negative ones are left to Do, whose answer depends on the method.
float CInterp::GetBPixelGrayRaw(double x, double y, int plane) const {
    const int lastX = m_nWidth - 1, lastY = m_nHeight - 1;
    if (x >= lastX) x = lastX;
    if (y >= lastY) y = lastY;
    // A whole position before the last column and line returns the stored value directly,
    // whichever method is set.
    if (x == std::trunc(x) && y == std::trunc(y) && x < lastX && y < lastY && x >= 0 && y >= 0)
        return Pix(m_pSrc, int(x), int(y), plane);
    return Do(x, y, plane);
}

// Puts the raw value on the plane's 0 to 255 scale without clipping: with minimum 100 and range
// 1000, 600 gives 127.5.
float CInterp::GetBPixelGray256f(double x, double y, int plane) const {
    const double v = GetBPixelGrayRaw(x, y, plane);
    return float((v - m_pSrc->GetLevelMin(plane)) / m_pSrc->GetLevelRange(plane) * 255.0);
}

// Takes a destination pixel and finds its source point with shift and turn but not the scale. The
// point is reported through srcX and srcY even when it lies outside.
float CInterp::GetBPixelGrayRaw(int x, int y, int* outside, double* srcX, double* srcY) const {
    double sx, sy;
    SourcePoint(x, y, false, &sx, &sy);
    if (outside) *outside = 0;
    if (srcX) *srcX = sx;
    if (srcY) *srcY = sy;
    if (!m_pSrc || sx < 0 || sx >= m_nWidth || sy < 0 || sy >= m_nHeight) {
        if (outside) *outside = 1;
        return m_fOutside;
    }
    // sx and sy are double, so these calls choose the interpolating overload and do not recurse.
    if (m_pSrc->GetDimension() < 3) return GetBPixelGrayRaw(sx, sy, 0);
    // A plane selection of -1 asks for the weighted mix of planes 0 to 2. The weights add up to 1,
    // so equal planes keep their value.
    if (m_nPlaneSel != -1) return GetBPixelGrayRaw(sx, sy, m_nPlaneSel);
    return float(0.299 * GetBPixelGrayRaw(sx, sy, 0) + 0.587 * GetBPixelGrayRaw(sx, sy, 1) +
                 0.114 * GetBPixelGrayRaw(sx, sy, 2));
}

float CInterp::GetBPixelGray256f(int x, int y, int* outside, double* srcX, double* srcY) const {
    double sx, sy;
    SourcePoint(x, y, false, &sx, &sy);
    if (outside) *outside = 0;
    if (srcX) *srcX = sx;
    if (srcY) *srcY = sy;
    if (!m_pSrc || sx < 0 || sx >= m_nWidth || sy < 0 || sy >= m_nHeight) {
        if (outside) *outside = 1;
        // Returned as it was set, without the level conversion that pixels go through.
        return m_fOutside;
    }
    if (m_pSrc->GetDimension() < 3) return GetBPixelGray256f(sx, sy, 0);
    if (m_nPlaneSel != -1) return GetBPixelGray256f(sx, sy, m_nPlaneSel);
    // Each plane is converted by its own levels before mixing, so planes of different ranges are
    // weighed on one scale.
    return float(0.299 * double(GetBPixelGray256f(sx, sy, 0)) + 0.587 * double(GetBPixelGray256f(sx, sy, 1)) +
                 0.114 * double(GetBPixelGray256f(sx, sy, 2)));
}

// Unlike the GetBPixel queries this applies the scale too, and it reads plane 0 whatever plane is
// selected.
float CInterp::GetPixelL(int x, int y) const {
    double sx, sy;
    SourcePoint(x, y, true, &sx, &sy);
    if (!m_pSrc || sx < 0 || sx >= m_nWidth || sy < 0 || sy >= m_nHeight) return m_fOutside;
    return GetBPixelGrayRaw(sx, sy, 0);
}

// One source point serves both values, read from planes 0 and 1. Either pointer may be null to
// skip its plane; asking for b needs a source with a second plane.
void CInterp::GetPixelAb(int x, int y, double* a, double* b) const {
    double sx, sy;
    SourcePoint(x, y, true, &sx, &sy);
    if (!m_pSrc || sx < 0 || sx >= m_nWidth || sy < 0 || sy >= m_nHeight) {
        if (a) *a = m_fOutside;
        if (b) *b = m_fOutside;
        return;
    }
    if (a) *a = GetBPixelGrayRaw(sx, sy, 0);
    if (b) *b = GetBPixelGrayRaw(sx, sy, 1);
}

// --- Names ---

std::string CInterp::GetString(Method method) {
    switch (method) {
        case BILINEAR: return "バイリニア";
        case BICUBIC: return "バイキュービック";
        case LANCZOS2: return "ランチョス2(4x4)";
        case LANCZOS3: return "ランチョス3(6x6)";
        case NEAREST: return "ニアレストネイバー";
        default: return {};
    }
}

// These are the names GetMethod reads back; a change here must be made in its table too.
std::string CInterp::GetEngString(Method method) {
    switch (method) {
        case BILINEAR: return "Bilinear";
        case BICUBIC: return "Bicubic";
        case LANCZOS2: return "Lanczos2";
        case LANCZOS3: return "Lanczos3";
        case NEAREST: return "NearestNeighbor";
        default: return {};
    }
}

CInterp::Method CInterp::GetMethod(const std::string& name) {
    // The index is cast to Method, so the names must stand in the order of the enumeration's
    // values, starting at 0.
    static const char* const names[] = {"Bilinear", "Bicubic", "Lanczos2", "Lanczos3", "NearestNeighbor"};
    for (int i = 0; i < 5; ++i)
        if (EqualNoCase(name, names[i])) return Method(i);
    // Reached for any other text, including the Japanese names from GetString.
    return NONE;
}

// A negative length counts as 0; converted to size_t directly, it would ask for an enormous array.
CLineData::CLineData(int length)
    : m_Values(std::size_t(std::max(length, 0))), m_Flags(std::size_t(std::max(length, 0))) {}
CLineData::~CLineData() = default;
