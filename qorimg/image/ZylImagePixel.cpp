// Pixel access of the processing image: addresses, bilinear, buffered,
// direct and transformed reads, level ranges and the display gamma.
#include "qorimg/ZylImage.h"

#include <cmath>
#include <new>

namespace {

// Column (row) index and position of the bilinear read: at or beyond the
// last column the position is the last column, read from the one before it
// with full weight.
inline void BilinearAxis(double& v, int extent, int& i) {
    // The cast drops the fraction, which gives the floor for v >= 0; the transformed reads test
    // for that before they sample. A NaN fails the comparison and takes the last-column branch.
    if (v < extent - 1) {
        i = static_cast<int>(v);
    } else {
        // With extent 10 and v = 9.0 this gives i = 8 and v = 9, so the weight v - i is 1 and the
        // neighbour i + 1 = 9 is still inside. With extent 1 both become 0 and the weight is 0.
        i = extent < 2 ? 0 : extent - 2;
        v = extent - 1;
    }
}

// The bilinear formula of the reads, in double.
inline float Blend(double a, double b, double p00, double p10, double p01, double p11) {
    // a is the weight along x and b along y; p10 is the neighbour in x, p01 the one in y. The four
    // weights add up to 1: a = 0.25 and b = 0.5 give 0.375 for p00 and p01, and 0.125 for p10 and
    // p11.
    return float((1 - b) * (1 - a) * p00 + (b - b * a) * p01 + (a - b * a) * p10 + b * a * p11);
}

}  // namespace

// Returns null when the image has no store. When a lock is asked for, the handle receives the pin,
// and its holder has to keep it for as long as the address is used.
float* CZylImage::GetImageAdr(int x, int y, int plane, Mode mode, CVmImage::AddressHandle* handle) const {
    CVmImage* store = GetVmImage();
    if (!store) return nullptr;
    return reinterpret_cast<float*>(
        store->GetImageAdr(x, y, plane, (mode & ModeRead) != 0, (mode & ModeLock) != 0, handle));
}

// x and y are taken by value because BilinearAxis moves them onto the last column or row. The
// integer arguments further down select the overload that reads one stored pixel, so this is not a
// recursion.
float CZylImage::GetPixelGrayRaw(double x, double y, int plane) const {
    const int w = GetWidth();
    const int h = GetHeight();
    int ix = 0, iy = 0;
    BilinearAxis(x, w, ix);
    BilinearAxis(y, h, iy);
    // A position on a whole pixel needs one read instead of four. The last column does not come
    // this way in a wider image: its index is one lower, and it goes through the blend with full
    // weight.
    if (x == ix && y == iy) return GetPixelGrayRaw(ix, iy, plane);
    // BilinearAxis keeps ix at w - 2 or below when w is at least 2, so this limit takes effect for
    // an image one pixel wide, where the same column is used twice. The row limit works alike.
    const int ix1 = ix + 1 < w ? ix + 1 : ix;
    const int iy1 = iy + 1 < h ? iy + 1 : iy;
    // Each value is read before the next address is fetched.
    const double p00 = GetPixelGrayRaw(ix, iy, plane);
    const double p10 = GetPixelGrayRaw(ix1, iy, plane);
    const double p01 = GetPixelGrayRaw(ix, iy1, plane);
    const double p11 = GetPixelGrayRaw(ix1, iy1, plane);
    return Blend(x - ix, y - iy, p00, p10, p01, p11);
}

// Maps a raw value to a byte by the levels of its plane. The result is cut, not rounded: with
// minimum 0, maximum 1000 and range 1000, a value of 500 gives 127.5 and returns 127.
std::uint8_t CZylImage::GetPixelGray256(const float* p, int plane) const {
    const double v = *p;
    const double min = GetLevelMin(plane);
    // The two limits come before the division. If minimum and maximum are equal, any ordinary
    // number ends in one of them and the range is not used as a divisor.
    if (v <= min) return 0;
    if (v >= GetLevelMax(plane)) return 255;
    return static_cast<std::uint8_t>((v - min) / GetLevelRange(plane) * 255.0);
}

// g and b are not touched for a grey image, so a caller may leave them unset there. The weights
// add up to 1: R = 100, G = 200, B = 50 give 117.4 + 29.9 + 5.7 = 153.
float CZylImage::GetPixelBright256f(const float* r, const float* g, const float* b) const {
    if (!IsColor()) return GetPixelGray256f(r, 0);
    const float R = GetPixelGray256f(r, 0);
    const float G = GetPixelGray256f(g, 1);
    const float B = GetPixelGray256f(b, 2);
    return float(0.587 * double(G) + 0.299 * double(R) + 0.114 * double(B));
}

// Same weighting as the pointer version, with the values fetched by coordinates. The planes are
// scaled by their own levels before they are mixed.
float CZylImage::GetPixelBright256f(int x, int y) const {
    if (!IsColor()) return GetPixelGray256f(x, y, 0);
    const float R = GetPixelGray256f(x, y, 0);
    const float G = GetPixelGray256f(x, y, 1);
    const float B = GetPixelGray256f(x, y, 2);
    return float(0.587 * double(G) + 0.299 * double(R) + 0.114 * double(B));
}

// The brightness is turned back with the levels of plane 0, for colour images too, so the result
// belongs to the raw scale of that plane and not to a mean of the three.
float CZylImage::GetPixelBrightRaw(int x, int y) const { return ToRaw(GetPixelBright256f(x, y), 0); }

float CZylImage::GetPixelBrightRaw(const float* r, const float* g, const float* b) const {
    return ToRaw(GetPixelBright256f(r, g, b), 0);
}

// --- Buffered read ---

void CZylImage::ReleaseRowCache() noexcept {
    // The cache holds a weak reference to the store it was filled from. Locking it keeps that
    // handle alive during the comparison; pins are handed back when the current store is still the
    // same one, and are otherwise just forgotten, since they mean nothing to another store.
    const std::shared_ptr<CVmHandle> owner = m_BufStore.lock();
    CVmImage* store = GetVmImage();
    const bool same = owner && store && store->GetVmHandle() == owner;
    for (int k = 0; k < 2; ++k) {
        if (same && m_BufPin[k].block >= 0) {
            try {
                // A pin this cache holds; a refusal means it is already gone.
                (void)store->Unlock(m_BufPin[k]);
            } catch (...) {
                // the manager is gone: nothing left to unlock
            }
        }
        // A block of -1 marks a slot without a pin. Pointer and row number are cleared with it
        // because the buffered read takes a matching row with a non-null pointer as a hit.
        m_BufPin[k].block = -1;
        m_pBufRow[k] = nullptr;
        m_nBufRowY[k] = -1;
    }
    // With the reference gone, the next buffered read finds a different store and binds the cache
    // anew.
    m_BufStore.reset();
}

// Call this before a run of buffered reads and when changing to another plane: the cache
// recognises a row by its number and does not record the plane.
void CZylImage::GetPixelGrayRawBufInit() { ReleaseRowCache(); }

// Gives the same result as the unbuffered bilinear read but keeps the two rows it needs pinned
// between calls, so reads along a row fetch their lines once. It changes the members of the image,
// so threads must not share one image for it. The image must have a store.
float CZylImage::GetPixelGrayRawBuf(double x, double y, int plane) {
    const int w = GetWidth();
    const int h = GetHeight();
    int ix = 0, iy = 0;
    BilinearAxis(x, w, ix);
    BilinearAxis(y, h, iy);
    // Whole positions bypass the cache and leave its rows as they are.
    if (x == ix && y == iy) return GetPixelGrayRaw(ix, iy, plane);
    const int ix1 = ix + 1 < w ? ix + 1 : ix;
    const int iy1 = iy + 1 < h ? iy + 1 : iy;

    CVmImage* store = GetVmImage();
    // Rows cached for another store (the pixels were replaced) are dropped.
    if (m_BufStore.lock() != store->GetVmHandle()) {
        // ReleaseRowCache also clears m_BufStore, so the new store has to be recorded after it.
        ReleaseRowCache();
        m_BufStore = store->GetVmHandle();
    }
    // Slot 0 holds the upper row and slot 1 the lower one. Going from y = 4.5 to 5.5 changes the
    // pair from 4, 5 to 5, 6, so both slots are loaded again. In an image of one row both slots
    // hold row 0.
    const int rows[2] = {iy, iy1};
    for (int k = 0; k < 2; ++k) {
        if (m_nBufRowY[k] == rows[k] && m_pBufRow[k]) continue;
        // The old row's pin goes first; each row is pinned while cached, so
        // fetching the other row cannot swap it out.
        if (m_BufPin[k].block >= 0) (void)store->Unlock(m_BufPin[k]);  // held by this cache
        // The slot is emptied before the fetch, so if the fetch throws, the next call finds no
        // half-valid row here.
        m_BufPin[k].block = -1;
        m_pBufRow[k] = nullptr;
        m_nBufRowY[k] = -1;
        m_pBufRow[k] = reinterpret_cast<float*>(store->GetImageAdr(0, rows[k], plane, true, true, &m_BufPin[k]));
        // Recorded after the fetch has returned; from here on the slot can count as a hit.
        m_nBufRowY[k] = rows[k];
    }
    // The pointers address column 0, so the pixel columns index them directly.
    const float* r0 = m_pBufRow[0];
    const float* r1 = m_pBufRow[1];
    return Blend(x - ix, y - iy, r0[ix], r0[ix1], r1[ix], r1[ix1]);
}

// --- Direct copy ---

int CZylImage::MakeDirectImage() {
    // Copies up to three planes into plain memory for GetPixelDirectRaw, which then needs no pins.
    // Returns 1 on success and 0 for an empty image or when memory runs out.
    if (IsEmpty()) return 0;
    const int planes = std::min(GetPlanes(), 3);
    const std::size_t w = static_cast<std::size_t>(GetWidth());
    // Both factors are widened before the product: 50000 by 50000 pixels is 2.5 billion, more than
    // an int holds.
    const std::size_t n = w * static_cast<std::size_t>(GetHeight());
    for (int p = 0; p < planes; ++p) {
        // The nothrow form turns a failed allocation into a null pointer and so into the return
        // value 0. The floats start uninitialised and are filled by the copy loop below.
        m_pDirect[p].reset(new (std::nothrow) float[n]);
        if (!m_pDirect[p]) return 0;
    }
    for (int p = 0; p < planes; ++p)
        for (int y = 0; y < GetHeight(); ++y) {
            // The pin lasts for one pass of the loop, so the copy holds one line at a time,
            // however large the image is.
            CVmImage::AutoReleaseHandle pin = ScopedHandle();
            const float* line = GetImageAdr(0, y, p, ModeReadLock, pin);
            std::copy(line, line + w, m_pDirect[p].get() + static_cast<std::size_t>(y) * w);
        }
    return 1;
}

// Frees the dark and flat caches together with the copies. Direct reads return 0 afterwards, until
// MakeDirectImage is called again.
void CZylImage::DeleteDirectImage() {
    for (auto& plane : m_pDirect) plane.reset();
    m_pDarkCache.reset();
    m_pFlatCache.reset();
}

// A missing copy or a position outside the image reads as 0. The copy does not follow later
// changes of the pixels, and the index uses the current width, so it has to be rebuilt after
// either changes.
float CZylImage::GetPixelDirectRaw(int x, int y, int plane) const {
    if (plane < 0 || plane > 2 || !m_pDirect[plane]) return 0.0f;
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight()) return 0.0f;
    // The copy is stored line by line without gaps: in an image 100 wide, pixel (5, 2) is element
    // 205.
    return m_pDirect[plane]
                    [static_cast<std::size_t>(y) * static_cast<std::size_t>(GetWidth()) + static_cast<std::size_t>(x)];
}

float CZylImage::GetPixelDirectRaw(double x, double y, int plane) const {
    const int w = GetWidth();
    const int h = GetHeight();
    int ix = 0, iy = 0;
    BilinearAxis(x, w, ix);
    BilinearAxis(y, h, iy);
    if (x == ix && y == iy) return GetPixelDirectRaw(ix, iy, plane);
    const int ix1 = ix + 1 < w ? ix + 1 : ix;
    const int iy1 = iy + 1 < h ? iy + 1 : iy;
    // The four reads may stand in one call, in any order, because they return values from plain
    // memory and no fetch can displace another.
    return Blend(x - ix, y - iy, GetPixelDirectRaw(ix, iy, plane), GetPixelDirectRaw(ix1, iy, plane),
                 GetPixelDirectRaw(ix, iy1, plane), GetPixelDirectRaw(ix1, iy1, plane));
}

// --- Transformed reads ---

float CZylImage::SampleAt(double sx, double sy, int ix, int iy, int plane, bool nearest, bool scaled) const {
    // Reads one plane, either at the rounded pixel (ix, iy) or bilinear at (sx, sy), and scales it
    // on request. Interpolation runs on raw values; the scaling follows it.
    const auto one = [&](int p) -> float {
        const float raw = nearest ? GetPixelGrayRaw(ix, iy, p) : GetPixelGrayRaw(sx, sy, p);
        return scaled ? To256(raw, p) : raw;
    };
    // A grey image has one plane to read, so the plane argument is ignored, negative values
    // included.
    if (!IsColor()) return one(0);
    // A negative plane asks for brightness. Without scaling, the weights are applied to raw
    // values, whatever the levels of the three planes are.
    if (plane < 0) {
        const float R = one(0);
        const float G = one(1);
        const float B = one(2);
        return float(0.587 * double(G) + 0.299 * double(R) + 0.114 * double(B));
    }
    return one(plane);
}

namespace {

// The source position of destination (x, y).
inline void SourcePosition(int x, int y, double dx, double dy, double sinR, double cosR, double scale, double cx,
                           double cy, double& sx, double& sy) {
    // u and v are the offsets from the centre after the shift is taken off; v counts upwards while
    // image rows count downwards, hence the reversed sign.
    const double u = x - cx - dx;
    const double v = cy - y + dy;
    if (cosR != 1 || sinR != 0) {
        // With centre (50, 50), sinR = 1, cosR = 0, scale 1 and no shift, destination (60, 50) has
        // u = 10 and v = 0 and reads source (50, 40).
        sx = (u * cosR - v * sinR) * scale + cx;
        sy = cy - (u * sinR + v * cosR) * scale;
    } else if (scale != 1) {
        // The scale multiplies source distances, so a value above 1 shrinks the picture: with
        // centre 50 and scale 2, destination column 60 reads column 70.
        sx = u * scale + cx;
        sy = (y - cy - dy) * scale + cy;
    } else {
        // A pure shift does not go through the centre, so whole shifts stay whole and the bilinear
        // read can take a single pixel.
        sx = x - dx;
        sy = y - dy;
    }
}

}  // namespace

// The body shared by the single-value transformed reads. The source position is written out even
// when it lies outside. A bilinear position between the last column and the width counts as
// inside: at width 100, 99.4 is read as column 99. The nearest read rounds first and tests the
// rounded pixel, so 99.6 becomes 100 and is outside.
#define LUMIVEX_TRANSFORMED_READ(NAME, SCALED)                                                                         \
    float CZylImage::NAME(int x, int y, double dx, double dy, double sinR, double cosR, int centre_mode, double scale, \
                          int plane, double outside, int nearest, int* is_outside, double* src_x, double* src_y)       \
        const {                                                                                                        \
        const double cx = centre_mode ? m_StdCtr.fx : GetWidth() * 0.5;                                                \
        const double cy = centre_mode ? m_StdCtr.fy : GetHeight() * 0.5;                                               \
        double sx = 0, sy = 0;                                                                                         \
        SourcePosition(x, y, dx, dy, sinR, cosR, scale, cx, cy, sx, sy);                                               \
        if (is_outside) *is_outside = 0;                                                                               \
        if (src_x) *src_x = sx;                                                                                        \
        if (src_y) *src_y = sy;                                                                                        \
        int ix = 0, iy = 0;                                                                                            \
        bool inside = false;                                                                                           \
        if (nearest) {                                                                                                 \
            ix = static_cast<int>(sx + 0.5);                                                                           \
            iy = static_cast<int>(sy + 0.5);                                                                           \
            inside = ix >= 0 && ix < GetWidth() && iy >= 0 && iy < GetHeight();                                        \
        } else {                                                                                                       \
            inside = sx >= 0 && sx < GetWidth() && sy >= 0 && sy < GetHeight();                                        \
        }                                                                                                              \
        if (inside) return SampleAt(sx, sy, ix, iy, plane, nearest != 0, SCALED);                                      \
        if (is_outside) *is_outside = 1;                                                                               \
        return float(outside);                                                                                         \
    }

// The two versions differ in whether samples pass through To256. The outside value is returned as
// given in both, so the caller states it in the scale of the result.
LUMIVEX_TRANSFORMED_READ(GetPixelGray256f, true)
LUMIVEX_TRANSFORMED_READ(GetPixelGrayRaw, false)
#undef LUMIVEX_TRANSFORMED_READ

#define LUMIVEX_TRANSFORMED_RGB(NAME, SCALED)                                                                         \
    void CZylImage::NAME(int x, int y, double dx, double dy, double sinR, double cosR, int centre_mode, double scale, \
                         double* r, double* g, double* b, double outside, int* is_outside, double* src_x,             \
                         double* src_y) const {                                                                       \
        const double cx = centre_mode ? m_StdCtr.fx : GetWidth() * 0.5;                                               \
        const double cy = centre_mode ? m_StdCtr.fy : GetHeight() * 0.5;                                              \
        double sx = 0, sy = 0;                                                                                        \
        SourcePosition(x, y, dx, dy, sinR, cosR, scale, cx, cy, sx, sy);                                              \
        if (is_outside) *is_outside = 0;                                                                              \
        if (src_x) *src_x = sx;                                                                                       \
        if (src_y) *src_y = sy;                                                                                       \
        if (!(sx >= 0 && sx < GetWidth() && sy >= 0 && sy < GetHeight())) {                                           \
            *r = *g = *b = outside;                                                                                   \
            if (is_outside) *is_outside = 1;                                                                          \
            return;                                                                                                   \
        }                                                                                                             \
        if (!IsColor()) {                                                                                             \
            *r = *g = *b = SampleAt(sx, sy, 0, 0, 0, false, SCALED);                                                  \
            return;                                                                                                   \
        }                                                                                                             \
        *r = SampleAt(sx, sy, 0, 0, 0, false, SCALED);                                                                \
        *g = SampleAt(sx, sy, 0, 0, 1, false, SCALED);                                                                \
        *b = SampleAt(sx, sy, 0, 0, 2, false, SCALED);                                                                \
    }

LUMIVEX_TRANSFORMED_RGB(GetPixelRgb256f, true)
LUMIVEX_TRANSFORMED_RGB(GetPixelRgbRaw, false)
#undef LUMIVEX_TRANSFORMED_RGB

// --- Levels and display gamma ---

bool CZylImage::SetLevel(int plane, double min, double max) {
    // For a grey image a negative plane means plane 0. For colour it means all three planes, with
    // min and max given for plane 0 and the other two moved in proportion.
    if (!IsColor()) return CImage::SetLevel(plane < 0 ? 0 : plane, min, max);
    if (plane >= 0) return CImage::SetLevel(plane, min, max);
    // The code below reads the old levels of three planes, so the arrays must have that size
    // first.
    if (GetLevelMin().size() < 3 || GetLevelMax().size() < 3 || GetLevelRange().size() < 3) AllocLevel();
    double oldMin[3], oldMax[3], oldRange[3];
    for (int p = 0; p < 3; ++p) {
        oldMin[p] = GetLevelMin(p);
        oldMax[p] = GetLevelMax(p);
        oldRange[p] = GetLevelRange(p);
    }
    // The moves of both ends are expressed as fractions of the old range of plane 0. Going from
    // 0..1000 to 100..800 gives s = 0.1 and t = -0.2; a plane at 200..700 then becomes 250..600.
    const double s = (min - oldMin[0]) / oldRange[0];
    const double t = (max - oldMax[0]) / oldRange[0];
    // The old values were saved above because this call replaces those of plane 0.
    bool ok = CImage::SetLevel(0, min, max);
    for (int k = 1; k < 3; ++k)
        ok = CImage::SetLevel(k, oldMin[k] + s * oldRange[k], oldMax[k] + t * oldRange[k]) && ok;
    return ok;
}

// Sets the levels as the version without gamma does, and rebuilds the display gamma when the gamma
// value differs from the stored one.
bool CZylImage::SetLevel(int plane, double min, double max, double gamma) {
    if (GetLevelGamma().size() < static_cast<std::size_t>(std::max(GetPlanes(), 1))) AllocLevel();
    // The comparison has to come before the levels are set, since setting them overwrites the old
    // gammas.
    bool changed = false;
    if (IsColor() && plane >= 0)
        changed = GetLevelGamma(plane) != gamma;
    else if (IsColor())
        changed = GetLevelGamma(0) != gamma || GetLevelGamma(1) != gamma || GetLevelGamma(2) != gamma;
    else
        changed = GetLevelGamma(0) != gamma;

    bool ok = true;
    if (!IsColor()) {
        ok = CImage::SetLevel(plane < 0 ? 0 : plane, min, max, gamma);
    } else if (plane >= 0) {
        ok = CImage::SetLevel(plane, min, max, gamma);
    } else {
        double oldMin[3], oldMax[3], oldRange[3];
        for (int p = 0; p < 3; ++p) {
            oldMin[p] = GetLevelMin(p);
            oldMax[p] = GetLevelMax(p);
            oldRange[p] = GetLevelRange(p);
        }
        const double s = (min - oldMin[0]) / oldRange[0];
        const double t = (max - oldMax[0]) / oldRange[0];
        // The call stands before "&& ok" in the loop below, so a failure on one plane does not
        // keep the next from being set.
        ok = CImage::SetLevel(0, min, max, gamma);
        for (int k = 1; k < 3; ++k)
            ok = CImage::SetLevel(k, oldMin[k] + s * oldRange[k], oldMax[k] + t * oldRange[k], gamma) && ok;
    }
    // MakeGamma reads the stored gammas, so it runs after they have been set.
    if (changed) MakeGamma();
    return ok;
}

void CZylImage::MakeGamma() {
    const bool colour = IsColor();
    const auto& gammas = GetLevelGamma();
    // A plane without a stored gamma counts as 1.0, so this works before the levels are allocated.
    const auto level = [&](int p) { return static_cast<std::size_t>(p) < gammas.size() ? gammas[p] : 1.0; };
    const double g0 = level(0);
    const double g1 = colour ? level(1) : g0;
    const double g2 = colour ? level(2) : g0;
    m_bGammaEnable = 1;
    // Gamma is switched off when there is no monitor correction and the gammas in use are exactly
    // 1. With the monitor correction on it stays enabled, even if its values are neutral.
    if (!m_bMonitorGammaOn && g0 == 1 && (!colour || (g1 == 1 && g2 == 1))) m_bGammaEnable = 0;
    const double* m = m_fMonitorGamma;
    if (m_bMonitorGammaOn) {
        m_Gamma.SetGamma(m[0]);
        // The level gamma multiplies the monitor's colour value: 1.5 in m[2] and a level gamma of
        // 2 on plane 1 give 3. A grey image uses g0 for all three.
        m_Gamma.SetColor(m[1] * g0, m[2] * g1, m[3] * g2);
        m_Gamma.SetWhite(m[4], m[5], m[6]);
        m_Gamma.SetBlack(m[7], m[8], m[9]);
    } else {
        m_Gamma.SetGamma(1.0);
        m_Gamma.SetColor(g0, g1, g2);
        m_Gamma.SetWhite(255, 255, 255);
        m_Gamma.SetBlack(0, 0, 0);
    }
    // Calc comes after the parameters are set, and runs even when m_bGammaEnable is 0, so m_Gamma
    // matches the current settings.
    m_Gamma.Calc();
}

// Copies the settings, so the caller's object is not needed afterwards; null leaves the earlier
// ones in force. The array holds gamma, three colour values, three white and three black, in the
// order MakeGamma reads them.
void CZylImage::SetMonitorGamma(const CGamma* gamma) {
    if (!gamma) return;
    m_bMonitorGammaOn = gamma->GetState();
    double* m = m_fMonitorGamma;
    m[0] = gamma->GetGamma();
    gamma->GetColor(m[1], m[2], m[3]);
    gamma->GetWhite(m[4], m[5], m[6]);
    gamma->GetBlack(m[7], m[8], m[9]);
    MakeGamma();
}
