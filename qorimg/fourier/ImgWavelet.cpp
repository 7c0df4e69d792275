// The Daubechies wavelet passes: filters, one line forward and inverse, the
// region passes with their weights, and the buffer transfers.
#include "qorimg/ImgWavelet.h"

#include "qorcim/EnumManager.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace {

// Splits an image into wavelet bands over several levels and joins them again with a weight for
// each band. SetDaubechyParams comes first, since it fills the filters that the line transforms
// read. CalcBufferSize and CopyToBuffer prepare a padded working image whose sides halve evenly;
// decomposition then works in place, each level treating the top left quarter left by the one
// before. Composition walks the same regions from smallest to largest, and CopyFromBuffer takes
// the wanted area out. Both directions go through Pass, which shares the lines among threads and
// reports progress.
constexpr const char* kCaptionDecompose = "多重解像度サブバンド分解中...";
constexpr const char* kCaptionCompose = "多重解像度サブバンド合成中...";

// The orthonormal Daubechies scaling filters of 4 to 20 taps (sum sqrt 2,
// sum of squares 1); Haar is formed in float below.
const float kScaling[10][20] = {
    {4.829629131e-01f, 8.365163037e-01f, 2.241438680e-01f, -1.294095226e-01f},
    {3.326705530e-01f, 8.068915093e-01f, 4.598775021e-01f, -1.350110200e-01f, -8.544127388e-02f, 3.522629189e-02f},
    {2.303778133e-01f, 7.148465706e-01f, 6.308807679e-01f, -2.798376942e-02f, -1.870348117e-01f, 3.084138184e-02f,
     3.288301167e-02f, -1.059740179e-02f},
    {1.601023980e-01f, 6.038292698e-01f, 7.243085284e-01f, 1.384281459e-01f, -2.422948871e-01f, -3.224486958e-02f,
     7.757149384e-02f, -6.241490213e-03f, -1.258075200e-02f, 3.335725285e-03f},
    {1.115407434e-01f, 4.946238904e-01f, 7.511339080e-01f, 3.152503517e-01f, -2.262646940e-01f, -1.297668676e-01f,
     9.750160559e-02f, 2.752286553e-02f, -3.158203932e-02f, 5.538422012e-04f, 4.777257511e-03f, -1.077301085e-03f},
    {7.785205409e-02f, 3.965393195e-01f, 7.291320908e-01f, 4.697822874e-01f, -1.439060039e-01f, -2.240361850e-01f,
     7.130921927e-02f, 8.061260915e-02f, -3.802993694e-02f, -1.657454163e-02f, 1.255099856e-02f, 4.295779729e-04f,
     -1.801640704e-03f, 3.537138000e-04f},
    {5.441584224e-02f, 3.128715909e-01f, 6.756307363e-01f, 5.853546837e-01f, -1.582910526e-02f, -2.840155430e-01f,
     4.724845739e-04f, 1.287474266e-01f, -1.736930100e-02f, -4.408825393e-02f, 1.398102792e-02f, 8.746094047e-03f,
     -4.870352993e-03f, -3.917403734e-04f, 6.754494065e-04f, -1.174767841e-04f},
    {3.807794736e-02f, 2.438346746e-01f, 6.048231237e-01f, 6.572880781e-01f, 1.331973858e-01f, -2.932737833e-01f,
     -9.684078322e-02f, 1.485407493e-01f, 3.072568148e-02f, -6.763282906e-02f, 2.509471148e-04f, 2.236166212e-02f,
     -4.723204758e-03f, -4.281503682e-03f, 1.847646883e-03f, 2.303857635e-04f, -2.519631889e-04f, 3.934732032e-05f},
    {2.667005790e-02f,  1.881768001e-01f,  5.272011889e-01f,  6.884590395e-01f,  2.811723437e-01f,
     -2.498464243e-01f, -1.959462744e-01f, 1.273693403e-01f,  9.305736460e-02f,  -7.139414717e-02f,
     -2.945753682e-02f, 3.321267406e-02f,  3.606553567e-03f,  -1.073317548e-02f, 1.395351747e-03f,
     1.992405295e-03f,  -6.858566950e-04f, -1.164668551e-04f, 9.358867032e-05f,  -1.326420289e-05f},
};

// The wavelet of a multi-band step is recorded by name: registered while the
// library loads, so that every saved history can name it.
__attribute__((constructor(200))) void QorImgRegisterWaveletEnums() {
    auto def = lumivex::EnumManager::define<CImgWavelet::WaveletType>("WaveletType");
    def->add("Haar", CImgWavelet::Haar);
    for (int t = CImgWavelet::Daubechies2; t <= CImgWavelet::Daubechies10; ++t)
        def->add("Daubechies" + std::to_string(t + 1), static_cast<CImgWavelet::WaveletType>(t));
}

bool Valid(const CZylImage* image) {
    return image && image->GetWidth() > 0 && image->GetHeight() > 0 && image->GetPlanes() > 0 &&
           image->GetImageAdr(0, 0, 0, CZylImage::ModeRead, nullptr) != nullptr;
}

// 29 is the highest level count CalcBufferSize can serve: its smallest side is then 1 << 30,
// exactly its upper limit.
void CheckLevels(int levels) {
    if (levels < 1 || levels > 29) throw std::invalid_argument("CImgWavelet: levels out of range");
}

}  // namespace

CImgWavelet::CImgWavelet(const CImgWavelet& other) : CZylImage(other, ProgressPtr{}), m_nLength(other.m_nLength) {
    std::copy(other.m_h, other.m_h + 20, m_h);
    std::copy(other.m_g, other.m_g + 20, m_g);
    std::copy(other.m_ha, other.m_ha + 20, m_ha);
    std::copy(other.m_ga, other.m_ga + 20, m_ga);
}

CImgWavelet& CImgWavelet::operator=(const CImgWavelet& other) {
    if (this == &other) return *this;
    CZylImage::operator=(other);
    m_nLength = other.m_nLength;
    std::copy(other.m_h, other.m_h + 20, m_h);
    std::copy(other.m_g, other.m_g + 20, m_g);
    std::copy(other.m_ha, other.m_ha + 20, m_ha);
    std::copy(other.m_ga, other.m_ga + 20, m_ga);
    return *this;
}

void CImgWavelet::SetDaubechyParams(WaveletType type) {
    const int t = static_cast<int>(type);
    // Value 0 is Haar, and 1 to 9 pick row t - 1 of the table. An unknown type throws before any
    // filter is changed.
    if (t < 0 || t > 9) throw std::invalid_argument("CImgWavelet: unknown wavelet type");
    const int N = 2 * t + 2;
    float c[20] = {};
    if (t == 0) {
        c[0] = c[1] = 1.0f / std::sqrt(2.0f);
    } else {
        std::copy(kScaling[t - 1], kScaling[t - 1] + N, c);
    }
    const float root2 = std::sqrt(2.0f);
    // Clears old taps beyond N in case a longer filter was set before.
    for (int i = 0; i < 20; ++i) m_h[i] = m_g[i] = m_ha[i] = m_ga[i] = 0.0f;
    // The table rows sum to sqrt 2, so m_h sums to 2 and the halved m_ha to 1. A constant line
    // thus keeps its value in the low half at every level, and the low band stays comparable with
    // the image's levels.
    for (int i = 0; i < N; ++i) m_h[i] = c[i] * root2;
    // The low filter reversed, with alternating signs: for Haar m_h is 1, 1 and m_g is 1, -1, up
    // to rounding. These taps cancel on a flat line, so it gives no detail.
    for (int i = 0; i < N; ++i) m_g[i] = ((i % 2) ? -1.0f : 1.0f) * m_h[N - 1 - i];
    for (int i = 0; i < N; ++i) {
        m_ha[i] = m_h[i] / 2.0f;
        m_ga[i] = m_g[i] / 2.0f;
    }
    m_nLength = N;
}

void CImgWavelet::CalcBufferSize(const CRect* area, int levels, CRect* buffer) const {
    CheckLevels(levels);
    if (!area || !buffer) return;
    const long long f = 1LL << levels, minimum = 1LL << (levels + 1);
    auto side = [&](int n) {
        // Rounds up to a multiple of 2^levels so that every level halves an even side, and to no
        // less than twice that, which leaves the last level at least 4 samples. With 3 levels a
        // side of 100 becomes 104, and a side of 5 becomes 16 rather than 8.
        long long s = (std::max(n, 0) + f - 1) / f * f;
        s = std::max(s, minimum);
        if (s > (1LL << 30)) throw std::invalid_argument("CImgWavelet: buffer too large");
        return int(s);
    };
    *buffer = CRect{0, 0, side(area->right - area->left), side(area->bottom - area->top)};
}

void CImgWavelet::CopyToBuffer(CZylImage* buffer, CZylImage* source, const CRect* area) const {
    if (!Valid(buffer) || !Valid(source) || !area) return;
    // Only the area's left and top count here. The extent comes from the buffer, so real source
    // pixels to the right of and below the area are used as padding while there are any.
    const int left = std::clamp(area->left, 0, source->GetWidth());
    const int top = std::clamp(area->top, 0, source->GetHeight());
    const int cols = std::min(buffer->GetWidth(), source->GetWidth() - left);
    const int rows = std::min(buffer->GetHeight(), source->GetHeight() - top);
    if (cols <= 0 || rows <= 0) return;
    const int planes = std::min(source->GetPlanes(), buffer->GetPlanes());
    for (int p = 0; p < planes; ++p) {
        for (int j = 0; j < buffer->GetHeight(); ++j) {
            const float* s = source->GetImageAdr(left, top + std::min(j, rows - 1), p, ModeRead, nullptr);
            float* d = buffer->GetImageAdr(0, j, p, ModeWrite, nullptr);
            // Past the source's last column or row the edge pixel is repeated, which avoids a step
            // there. With 100 columns available and a buffer 104 wide, columns 100 to 103 all take
            // column 99.
            for (int x = 0; x < buffer->GetWidth(); ++x) d[x] = s[std::min(x, cols - 1)];
        }
    }
}

void CImgWavelet::CopyFromBuffer(CZylImage* destination, const CRect* area, CZylImage* buffer) const {
    if (!Valid(buffer) || !Valid(destination) || !area) return;
    const int left = area->left, top = area->top;
    const int planes = std::min(buffer->GetPlanes(), destination->GetPlanes());
    // A negative left or top skips the buffer pixels that fall before the destination: with left =
    // -3 the copy starts at x = 3, which lands in column 0.
    const int x0 = std::max(0, -left), y0 = std::max(0, -top);
    const int cols = std::min({area->right - area->left, buffer->GetWidth(), destination->GetWidth() - left});
    const int rows = std::min({area->bottom - area->top, buffer->GetHeight(), destination->GetHeight() - top});
    for (int p = 0; p < planes; ++p)
        for (int y = y0; y < rows; ++y) {
            const float* s = buffer->GetImageAdr(0, y, p, ModeRead, nullptr);
            float* d = destination->GetImageAdr(0, top + y, p, ModeWrite, nullptr);
            for (int x = x0; x < cols; ++x) d[left + x] = s[x];
        }
}

// Each worker keeps one output line between calls, so a pass allocates
// nothing per line; the sums run in the same order as the definitions.
namespace {
// The line belongs to the calling thread and is reused by its next call. resize does not clear old
// values, so a caller must write every element.
std::vector<float>& Scratch(std::size_t n) {
    thread_local std::vector<float> out;
    out.resize(n);
    return out;
}
}  // namespace

void CImgWavelet::Wavelet1d(std::vector<float>& x) const {
    const int n = int(x.size()), half = n / 2, N = m_nLength;
    std::vector<float>& out = Scratch(x.size());
    const float* v = x.data();
    for (int i = 0; i < half; ++i) {
        float lo = 0.0f, hi = 0.0f;
        const int start = 2 * i;
        // The windows near the end take their missing samples from the start of the line. The
        // modulo in the other branch also serves a line shorter than the filter, which wraps more
        // than once.
        if (start + N <= n) {
            for (int j = 0; j < N; ++j) {
                lo += m_ha[j] * v[start + j];
                hi += m_ga[j] * v[start + j];
            }
        } else {
            for (int j = 0; j < N; ++j) {
                const float s = v[(start + j) % n];
                lo += m_ha[j] * s;
                hi += m_ga[j] * s;
            }
        }
        out[std::size_t(i)] = lo;
        out[std::size_t(half + i)] = hi;
    }
    x.swap(out);
}

// Each output sums the taps that reach it from both halves. From the Haar pair 8, 2, position 0
// gets 8 + 2 = 10 and position 1 gets 8 - 2 = 6, which undoes Wavelet1d.
void CImgWavelet::InvWavelet1d(std::vector<float>& x) const {
    const int n = int(x.size()), half = n / 2, N = m_nLength;
    std::vector<float>& out = Scratch(x.size());
    const float* v = x.data();
    for (int m = 0; m < n; ++m) {
        float s = 0.0f;
        for (int j = 0; j < N; ++j) {
            int k = m - j;
            // Wraps as the forward direction does, also over several line lengths: with n = 4, k =
            // -6 becomes 2. An even n keeps the parity of k, which the next test relies on.
            if (k < 0) k = ((k % n) + n) % n;
            if (k % 2) continue;  // the odd up-sampled positions are 0
            s += m_h[j] * v[k / 2] + m_g[j] * v[half + k / 2];
        }
        out[std::size_t(m)] = s;
    }
    x.swap(out);
}

template <class F>
bool CImgWavelet::Pass(CZylImage* buffer, int plane, int w, int h, bool bRows, F transform) {
    const int lines = bRows ? h : w, len = bRows ? w : h;
    // A plane held in one block is read and written through one pointer
    // (rows at the buffer width's stride); otherwise one address request per
    // row, or per pixel of a column.
    float* whole = nullptr;
    if (buffer->GetVmImage() && buffer->GetAllocationPolicy() != CVmManager::AllocationPolicy::FixedSize)
        whole = buffer->GetImageAdr(0, 0, plane, ModeWrite, nullptr);
    const std::size_t stride = static_cast<std::size_t>(buffer->GetWidth());
    std::atomic<bool> cancelled{false};
    // Work not yet reported. With 200 lines the loop reports at i = 64, 128 and 192, and the last
    // 8 lines are reported after it, so a full pass adds up to lines * len.
    std::atomic<long long> remainder{static_cast<long long>(lines) * len};
#pragma omp parallel
    {
        std::vector<float> line(static_cast<std::size_t>(len));
#pragma omp for schedule(static)
        for (int i = 0; i < lines; ++i) {
            if (bRows) {
                float* r = whole ? whole + static_cast<std::size_t>(i) * stride
                                 : buffer->GetImageAdr(0, i, plane, ModeWrite, nullptr);
                std::copy(r, r + len, line.begin());
                transform(line);
                // line.begin() is asked for again because the transform has swapped the vector's
                // storage.
                std::copy(line.begin(), line.end(), r);
            } else if (whole) {
                float* c = whole + i;
                for (int y = 0; y < len; ++y) line[std::size_t(y)] = c[static_cast<std::size_t>(y) * stride];
                transform(line);
                for (int y = 0; y < len; ++y) c[static_cast<std::size_t>(y) * stride] = line[std::size_t(y)];
            } else {
                for (int y = 0; y < len; ++y)
                    line[std::size_t(y)] = *buffer->GetImageAdr(i, y, plane, ModeRead, nullptr);
                transform(line);
                for (int y = 0; y < len; ++y)
                    *buffer->GetImageAdr(i, y, plane, ModeWrite, nullptr) = line[std::size_t(y)];
            }
            if (i > 0 && i % 64 == 0) {
                remainder.fetch_sub(64LL * len);
                // A cancel is only noted here. The OpenMP loop cannot be left early, so the
                // remaining lines are still transformed before Pass returns false.
                if (!ShowProgress(64 * len)) cancelled.store(true);
            }
        }
    }
    const long long rest = std::max(0LL, remainder.load());
    const bool stop = !ShowProgress(int(std::min<long long>(rest, 1 << 30)));
    return !(cancelled.load() || stop);
}

int CImgWavelet::Wavelet2d(CZylImage* buffer, const CRect* region) {
    const int w = region->right, h = region->bottom;
    auto fwd = [this](std::vector<float>& l) { Wavelet1d(l); };
    for (int p = 0; p < buffer->GetPlanes(); ++p) {
        // Rows split into left and right, columns into top and bottom, so the averages of both
        // gather in the top left quarter. A cancel leaves the buffer partly transformed.
        if (!Pass(buffer, p, w, h, true, fwd)) return 0;
        if (!Pass(buffer, p, w, h, false, fwd)) return 0;
    }
    return 1;
}

int CImgWavelet::InvWavelet2d(CZylImage* buffer, const CRect* region, float low, float w1, float w2, float w3) {
    const int w = region->right, h = region->bottom;
    auto inv = [this](std::vector<float>& l) { InvWavelet1d(l); };
    for (int p = 0; p < buffer->GetPlanes(); ++p) {
        // The low quarter holds image values and is scaled about the middle of the plane's levels,
        // while detail lies around 0 and is simply multiplied. With levels 0 to 255, mid is 127.5,
        // and a value of 200 at low = 0.5 becomes 163.75.
        const float mid = float((buffer->GetLevelMin(p) + buffer->GetLevelMax(p)) / 2.0);
#pragma omp parallel for schedule(static)
        for (int y = 0; y < h; ++y) {
            float* r = buffer->GetImageAdr(0, y, p, ModeWrite, nullptr);
            for (int x = 0; x < w; ++x) {
                // The weights must go in before the passes below mix the quarters: w1 is for top
                // right, w2 for bottom left and w3 for bottom right.
                if (y < h / 2)
                    r[x] = x < w / 2 ? (r[x] - mid) * low + mid : r[x] * w1;
                else
                    r[x] = x < w / 2 ? r[x] * w2 : r[x] * w3;
            }
        }
        if (!Pass(buffer, p, w, h, false, inv)) return 0;
        if (!Pass(buffer, p, w, h, true, inv)) return 0;
    }
    return 1;
}

int CImgWavelet::DoMultiResSubbandDecomposition(CZylImage* buffer, int levels, int progress) {
    CheckLevels(levels);
    if (m_nLength < 0) throw std::invalid_argument("CImgWavelet: no wavelet set");
    if (!Valid(buffer)) return 0;
    const int W = buffer->GetWidth(), H = buffer->GetHeight();
    long long total = 0;
    for (int k = 0; k < levels; ++k) total += 2LL * (W >> k) * (H >> k) * buffer->GetPlanes();
    ShowProgressInit(progress, kCaptionDecompose, int(std::min<long long>(total, 1 << 30)));
    for (int k = 0; k < levels; ++k) {
        const CRect region{0, 0, W >> k, H >> k};
        if (region.right < 2 || region.bottom < 2) break;
        if (!Wavelet2d(buffer, &region)) {
            ShowProgressEnd();
            return 0;
        }
    }
    ShowProgressEnd();
    return 1;
}

int CImgWavelet::DoMultiResSubbandComposition(CZylImage* buffer, int levels, float lowWeight,
                                              const std::vector<float>& w1, const std::vector<float>& w2,
                                              const std::vector<float>& w3, int progress) {
    CheckLevels(levels);
    if (m_nLength < 0) throw std::invalid_argument("CImgWavelet: no wavelet set");
    const std::size_t need = static_cast<std::size_t>(levels);
    // Entry k weights level k, with 0 the finest; surplus entries are ignored.
    if (w1.size() < need || w2.size() < need || w3.size() < need)
        throw std::invalid_argument("CImgWavelet: too few weights");
    if (!Valid(buffer)) return 0;
    const int W = buffer->GetWidth(), H = buffer->GetHeight();
    long long total = 0;
    for (int k = 0; k < levels; ++k) total += 2LL * (W >> k) * (H >> k) * buffer->GetPlanes();
    ShowProgressInit(progress, kCaptionCompose, int(std::min<long long>(total, 1 << 30)));
    // Goes from the coarsest level up, since each result is the low quarter of the next larger
    // region. Regions too small to have been split are passed over.
    for (int k = levels - 1; k >= 0; --k) {
        const CRect region{0, 0, W >> k, H >> k};
        if (region.right < 2 || region.bottom < 2) continue;
        // Only the deepest low quarter is a band of its own. At the other levels it is the picture
        // just composed, and weighting it again would apply the factor once per level.
        const float low = k == levels - 1 ? lowWeight : 1.0f;
        if (!InvWavelet2d(buffer, &region, low, w1[std::size_t(k)], w2[std::size_t(k)], w3[std::size_t(k)])) {
            ShowProgressEnd();
            return 0;
        }
    }
    ShowProgressEnd();
    return 1;
}
